#!/usr/bin/env bash
# Plays every stage of the folders with one qv_trace twice, with the player's
# guard of a frame's work and with no guard (--work-guard 9000000000000000000),
# and lists each run whose per-frame state (and, drawn, whose PNG frames)
# differ: the first frame that differs, the frame the guard cut (the last frame
# at or before it whose work reached the guard) and what that frame took in the
# unbounded play (thread CPU and wall ms; the least of three runs when under
# 100 ms). Usage:
#   guard_unchanged.sh <qv_trace> <game> <stage folder>... [--levels "1 10 100"] [--drawn K]
#                      [--frames N] [--jobs J] [--cores "C..."] [--keep DIR]
# Stages: *.lvlx_782 and *.lvlx files (keys from STAGE.keys beside them, else
# the play fuzzer's walk) and the play fuzzer's *.play inputs (their own keys).
# --levels: speed levels to play each stage at ("own": the stage's own level).
# --drawn K: every K-th stage is also drawn on both back-ends (qv_trace --shots,
# with and without --directdraw). --jobs J: J runs at a time, each pinned by
# taskset to its own core of --cores (default 0 to J-1). --keep DIR: the runs'
# outputs stay in DIR. Prints a line a run, then the summary; exits 1 when a run
# differs in a frame that took under 30 ms unbounded.
set -u
usage() { sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 3 ] || usage
qv=$(realpath "$1") game=$(realpath "$2")
shift 2
folders=() levels="1 10 100" drawn=0 frames=300 jobs=1 cores="" keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --levels) levels=$2; shift 2 ;;
    --drawn) drawn=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -*) usage ;;
    *) folders+=("$(realpath "$1")"); shift ;;
  esac
done
[ ${#folders[@]} -gt 0 ] || usage
[ -n "$cores" ] || cores=$(seq -s ' ' 0 $((jobs - 1)))
read -r -a corelist <<< "$cores"
[ ${#corelist[@]} -ge "$jobs" ] || { echo "guard_unchanged: --jobs $jobs needs $jobs cores" >&2; exit 2; }
guard=$("$qv" --help | sed -n "s/.*the player's \([0-9][0-9]*\).*/\1/p")
[ -n "$guard" ] || { echo "guard_unchanged: cannot read the player's guard from $qv --help" >&2; exit 2; }
unbounded=9000000000000000000
if [ -n "$keep" ]; then work=$(realpath -m "$keep"); mkdir -p "$work"; else work=$(mktemp -d); trap 'rm -rf "$work"' EXIT; fi
mkdir -p "$work/stages" "$work/runs"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# The play fuzzer's walk, for stages that bring no keys.
printf '40 right\n8 right+b1\n30 right+b2\n20 left\n10 b1\n60 right+b1+b2\n' > "$work/walk.keys"

# A keys word from direction and button bits.
keyword() {
  local dir=$1 but=$2 w=""
  [ $((dir & 1)) -ne 0 ] && w+="+left"
  [ $((dir & 2)) -ne 0 ] && w+="+right"
  [ $((dir & 4)) -ne 0 ] && w+="+up"
  [ $((dir & 8)) -ne 0 ] && w+="+down"
  for b in 1 2 3 4 5 6 7 8; do [ $((but >> (b - 1) & 1)) -ne 0 ] && w+="+b$b"; done
  [ -n "$w" ] && echo "${w#+}" || echo "-"
}

# A fuzzer input: the stage file and its keys, as the play target reads them.
split_play() {
  local in=$1 stage=$2 keys=$3 size n bytes
  size=$(stat -c %s "$in")
  if [ "$(tail -c 4 "$in" | od -An -tx1 | tr -d ' \n')" = "15cd5b07" ]; then
    cp "$in" "$stage"
    cp "$work/walk.keys" "$keys"
    return 0
  fi
  n=$(tail -c 1 "$in" | od -An -tu1 | tr -d ' ')
  [ $((n * 3 + 1)) -le "$size" ] || return 1
  head -c $((size - 1 - n * 3)) "$in" > "$stage"
  read -r -a bytes <<< "$(tail -c $((n * 3 + 1)) "$in" | head -c $((n * 3)) | od -An -tu1 -v | tr '\n' ' ')"
  : > "$keys"
  for ((i = 0; i < n; i++)); do
    echo "${bytes[3 * i]} $(keyword $((bytes[3 * i + 1] & 15)) "${bytes[3 * i + 2]}")" >> "$keys"
  done
}

# The runs: stage, keys, level, back-end, one a line.
: > "$work/list"
nstage=0
for folder in "${folders[@]}"; do
  for f in "$folder"/*.lvlx_782 "$folder"/*.lvlx "$folder"/*.play; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    id="$(basename "$folder")__$name"
    stage=$f keys=""
    if [ "${name%.play}" != "$name" ]; then
      stage="$work/stages/${id%.play}.lvlx_782" keys="$work/stages/${id%.play}.keys"
      split_play "$f" "$stage" "$keys" || { echo "guard_unchanged: not a play input: $f" >&2; continue; }
    else
      stem=${f%.lvlx_782}; stem=${stem%.lvlx}
      if [ -f "$stem.keys" ]; then keys=$stem.keys; else keys=$work/walk.keys; fi
    fi
    backs="headless"
    [ "$drawn" -gt 0 ] && [ $((nstage % drawn)) -eq 0 ] && backs="headless d3d dd"
    for level in $levels; do
      for back in $backs; do echo "$id|$stage|$keys|$level|$back" >> "$work/list"; done
    done
    nstage=$((nstage + 1))
  done
done
total=$(wc -l < "$work/list")
echo 0 > "$work/next"

# One play: $1 guarded or unbounded, into files $2.*; the rest as the run's line.
play() {
  local kind=$1 out=$2 stage=$3 keys=$4 level=$5 back=$6 core=$7 opts=()
  [ "$level" != own ] && opts+=(--level "$level")
  [ "$kind" = unbounded ] && opts+=(--work-guard "$unbounded")
  if [ "$back" != headless ]; then
    rm -rf "$out.png"; mkdir -p "$out.png"
    opts+=(--shots "$out.png")
    [ "$back" = dd ] && opts+=(--directdraw)
  fi
  taskset -c "$core" "$qv" --frames "$frames" --keys "$keys" --frame-times "$out.ft" --report "$out.rep" \
    "${opts[@]}" "$game" "$stage" > "$out.out" 2> "$out.err"
  echo $? > "$out.rc"
}

# The frame of the trace's line n (the block it lies in); past the end, the frame after the last.
frame_at_line() {
  awk -v n="$2" '/^frame = /{f=$3} NR==n{print (/^frame = /? $3 : f); done=1; exit} END{if(!done) print f+1}' "$1"
}

# The first PNG frame that differs between two folders, else nothing.
first_png() {
  local a=$1 b=$2 f
  for f in $( (ls "$a"; ls "$b") | sort -u); do
    if ! cmp -s "$a/$f" "$b/$f"; then f=${f#frame-}; echo $((10#${f%.png})); return; fi
  done
}

run_one() {
  local line=$1 core=$2 id stage keys level back dir res first cut ut uw ncut nfr long png=""
  IFS='|' read -r id stage keys level back <<< "$line"
  dir="$work/runs/$id.$level.$back"
  play guarded "$dir.g" "$stage" "$keys" "$level" "$back" "$core"
  play unbounded "$dir.u" "$stage" "$keys" "$level" "$back" "$core"
  nfr=$(grep -c '^frame = ' "$dir.g.out")
  ncut=$(awk -v g="$guard" '$4 >= g' "$dir.g.ft" | wc -l)
  long=$(awk 'BEGIN{m=0} $2>m{m=$2} END{printf "%.1f", m/1e6}' "$dir.u.ft")
  first="" res=same
  if [ "$(cat "$dir.g.rc")" != 0 ] || [ "$(cat "$dir.u.rc")" != 0 ]; then
    res="failed (exit $(cat "$dir.g.rc")/$(cat "$dir.u.rc"))"
  fi
  if ! cmp -s "$dir.g.out" "$dir.u.out"; then
    local n
    n=$(cmp "$dir.g.out" "$dir.u.out" 2>/dev/null | awk '{print $NF}')
    [ -n "$n" ] || n=$(( $(wc -l < "$dir.g.out") + 1 ))
    first=$(frame_at_line "$dir.g.out" "$n")
  fi
  if [ "$back" != headless ]; then
    local p
    p=$(first_png "$dir.g.png" "$dir.u.png")
    # Where every frame of the trace is drawn once, PNG k is frame k; else the PNG is named.
    if [ -n "$p" ]; then
      if [ "$(ls "$dir.g.png" | wc -l)" -ne "$nfr" ]; then
        png=" (PNG $p)"
      elif [ -z "$first" ] || [ "$p" -lt "$first" ]; then
        first=$p
      fi
    fi
    rm -rf "$dir.g.png" "$dir.u.png"
  fi
  cut="-" ut="-" uw="-"
  [ -z "$png" ] || [ -n "$first" ] || { res="differs$png"; first=$nfr; }
  if [ -n "$first" ]; then
    [ "$res" = same ] && res="differs at $first$png"
    cut=$(awk -v g="$guard" -v f="$first" '$4 >= g && $1 <= f {c=$1} END{print c}' "$dir.g.ft")
    if [ -z "$cut" ]; then
      cut="-"
      res="$res (no cut)"
    else
      read -r ut uw <<< "$(awk -v c="$cut" '$1 == c {printf "%.1f %.1f", $2/1e6, $3/1e6}' "$dir.u.ft")"
      # Near the line the time is taken again: the least of three runs.
      if [ -n "$ut" ] && awk -v t="$ut" 'BEGIN{exit !(t < 100)}'; then
        for again in 1 2; do
          play unbounded "$dir.a" "$stage" "$keys" "$level" "$back" "$core"
          read -r ut uw <<< "$(awk -v c="$cut" -v t="$ut" -v w="$uw" \
            '$1 == c {t2=$2/1e6; w2=$3/1e6; if (t2 < t) t=t2; if (w2 < w) w=w2} END{printf "%.1f %.1f", t, w}' "$dir.a.ft")"
          rm -rf "$dir.a.png"
        done
      fi
      [ -n "$ut" ] || ut="-" uw="-"
    fi
  fi
  echo "$id|$level|$back|$res|$cut|$ut|$uw|$ncut|$nfr|$long" > "$dir.result"
  [ -n "$keep" ] || rm -f "$dir".[gua].*
}

worker() {
  local core=$1 idx
  while :; do
    idx=$(flock "$work/next" sh -c 'n=$(cat "$1"); echo $((n + 1)) > "$1"; echo "$n"' - "$work/next")
    [ "$idx" -lt "$total" ] || break
    run_one "$(sed -n "$((idx + 1))p" "$work/list")" "$core"
  done
}

for ((j = 0; j < jobs; j++)); do worker "${corelist[j]}" & done
wait

printf '%-44s %5s %-8s %-30s %5s %17s %5s %10s\n' stage level back-end result cut "unbounded ms t/w" cuts "longest ms"
cat "$work"/runs/*.result 2>/dev/null | sort -t'|' -k1,1 -k2,2n -k3,3 |
  awk -F'|' '{printf "%-44s %5s %-8s %-30s %5s %17s %5d %10s\n", $1, $2, $3, $4, $5, ($6 == "-" ? "-" : $6 " / " $7), $8, $10}'
cat "$work"/runs/*.result 2>/dev/null | awk -F'|' '
  {runs++; frames += $9; if ($8 > 0) cutruns++}
  $4 ~ /^failed/ {failed++}
  $4 ~ /differs/ {d++; if ($5 == "-") nocut++; else if ($6 + 0 < 30) d30++; else if ($6 + 0 < 50) d50++}
  END {printf "runs %d, frames %d, runs the guard cut %d, differences %d (under 30 ms: %d, 30-50 ms: %d, without a cut: %d), failed %d\n",
       runs, frames, cutruns, d, d30, d50, nocut, failed
       exit (d30 > 0 || nocut > 0)}'
