#!/usr/bin/env bash
# Plays every stage file under a game folder's subfolder with two builds of
# qv_trace (with and without keys) and reports, stage by stage, whether their
# outputs are the same bytes; the second build may take extra options (such as
# --check-index). Usage:
#   compare_builds.sh OLD_QV_TRACE NEW_QV_TRACE GAME_FOLDER SUBFOLDER FRAMES KEYS_FILE... [-- NEW_OPTIONS...]
# Prints one line a stage and key run that differs, then the totals; exits 1 when any differs.
set -u
old=$1 new=$2 game=$3 sub=$4 frames=$5
shift 5
keys=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do keys+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
opts=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=0 differ=0 frames_played=0
for stage in "$game/$sub"/*.lvlx_782; do
  name=$(basename "$stage")
  rel="$sub\\$name"
  for k in "" "${keys[@]}"; do
    ka=(); [ -n "$k" ] && ka=(--keys "$k")
    "$old" --frames "$frames" "${ka[@]}" "$game" "$rel" > "$work/old" 2>&1
    "$new" --frames "$frames" "${ka[@]}" "${opts[@]}" "$game" "$rel" > "$work/new" 2>&1
    runs=$((runs + 1))
    frames_played=$((frames_played + $(grep -c '^frame = ' "$work/new")))
    if ! cmp -s "$work/old" "$work/new"; then
      differ=$((differ + 1))
      echo "differs: $name ${k:+keys $(basename "$k")} (first at line $(cmp "$work/old" "$work/new" | awk '{print $NF}'))"
    fi
  done
done
echo "runs $runs, frames $frames_played, differing $differ"
[ "$differ" -eq 0 ]
