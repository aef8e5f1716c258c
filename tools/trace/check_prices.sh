#!/usr/bin/env bash
# Plays every stage of the folders given with `qv_trace --check-price` and prints
# one line a stage: its verdict (fair, underpaid, overpaid, or how the run
# failed), the frame, the pass the verdict names with that pass's release time
# in ms and the units it paid (for a fair stage: the longest pass of its longest
# play frame), and the factors that frame was judged with (this build's time
# for a release ns on the reference core of each kernel: compute, objects,
# records, allocation), with where they were measured: "start", or "fN" right
# after frame N. With --runs N
# each stage is played N times and its line gives each different verdict once,
# with how many runs gave it (for example "underpaid x10", or "fair x7
# underpaid x3" when the runs disagree), and the pass, frame and figures of the
# first run that gave the first.
#
#   tools/trace/check_prices.sh [options] <game folder> <stage or folder>...
#     --qv-trace PATH   the qv_trace to run (default: build/release/qv_trace beside this script)
#     --frames N        frames to play (default 300)
#     --level L         play at speed level L, but a stage named l<N>_... at its own level
#     --drawn           draw every frame as the player does (qv_trace --shots, no frame kept)
#     --directdraw      with --drawn, the DirectDraw back-end
#     --runs N          play each stage N times (default 1)
#     --timeout S       seconds a stage may take (default 600)
#
# A verdict marked + was given by the watch of a frame that had not ended (qv_trace --check-price).
# A stage STAGE.lvlx_782 is played with the keys of STAGE.keys beside it, when there
# is one (qv_trace --keys). The exit code is 0 when every run of every stage is fair, else 1.
set -u
here=$(cd "$(dirname "$0")" && pwd)
trace=$here/../../build/release/qv_trace
frames=300 level="" drawn=0 directdraw="" timeout=600 runs=1
while [ $# -gt 0 ]; do
  case $1 in
    --qv-trace) trace=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --level) level=$2; shift 2 ;;
    --drawn) drawn=1; shift ;;
    --directdraw) directdraw=--directdraw; shift ;;
    --runs) runs=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    -*) echo "check_prices: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || { sed -n '2,25p' "$0" >&2; exit 2; }
game=$(cd "$1" && pwd) || exit 2
shift
trace=$(cd "$(dirname "$trace")" && pwd)/$(basename "$trace")
[ -x "$trace" ] || { echo "check_prices: no qv_trace at $trace" >&2; exit 2; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

stages=()
for a in "$@"; do
  if [ -d "$a" ]; then
    while IFS= read -r f; do stages+=("$f"); done < <(find "$a" -type f \( -name '*.lvlx_[0-9]*' -o -name '*.lvlx' \) | sort)
  else
    stages+=("$a")
  fi
done

printf '%-48s %-22s %6s %-28s %9s %11s %s\n' stage verdict frame pass ms units factors
status=0
for s in "${stages[@]}"; do
  s=$(cd "$(dirname "$s")" && pwd)/$(basename "$s")
  args=(--check-price --frames "$frames")
  name=$(basename "$s")
  if [ -n "$level" ] && ! [[ $name =~ ^l[0-9]+_ ]]; then args+=(--level "$level"); fi
  keys=${s%.*}.keys
  [ -f "$keys" ] && args+=(--keys "$keys")
  if [ $drawn = 1 ]; then args+=(--shots "$scratch/shots" --every 1000000000 $directdraw); fi
  verdicts=() first=""
  for ((run = 1; run <= runs; ++run)); do
    [ $drawn = 1 ] && { rm -rf "$scratch/shots" && mkdir -p "$scratch/shots"; }
    (cd "$scratch" && timeout "$timeout" "$trace" "${args[@]}" "$game" "$s" > "$scratch/out" 2> "$scratch/err")
    rc=$?
    line=$(grep -E '^price check: (frame|[0-9]+ play frames)' "$scratch/err" | tail -n 1)
    verdict=? frame=- pass=- ms=- units=-
    if [[ $line =~ frame\ ([0-9]+)\ (underpaid|overpaid):\ pass\ (.*),\ ([0-9.]+)\ ms\ of\ release.*\ for\ ([0-9]+)\ units\;\ the\ frame ]]; then
      frame=${BASH_REMATCH[1]} verdict=${BASH_REMATCH[2]} pass=${BASH_REMATCH[3]} ms=${BASH_REMATCH[4]} units=${BASH_REMATCH[5]}
      [[ $line == *"not yet ended"* ]] && verdict="$verdict+"
    elif [[ $line =~ longest,\ frame\ ([0-9]+),.*its\ longest\ pass\ (.*),\ ([0-9.]+)\ ms\ of\ release\ time\ for\ ([0-9]+)\ units ]] && [ $rc = 0 ]; then
      frame=${BASH_REMATCH[1]} verdict=fair pass=${BASH_REMATCH[2]} ms=${BASH_REMATCH[3]} units=${BASH_REMATCH[4]}
    elif [ $rc = 124 ]; then
      verdict=timeout
    else
      verdict="exit$rc"
    fi
    [ "$verdict" = fair ] || status=1
    verdicts+=("$verdict")
    if [ -z "$first" ]; then
      factor=$(sed -n 's/.*; judged with \(.*\), measured \(at start\|after frame [0-9]*\) in .*/\1 \2/p' <<< "$line" |
        sed 's/ ([a-z]*)//g; s/,//g; s/at start$/start/; s/after frame /f/')
      first=$(printf '%6s %-28s %9s %11s %s' "$frame" "${pass// /_}" "$ms" "$units" "${factor:--}")
    fi
  done
  tally=$(printf '%s\n' "${verdicts[@]}" | awk '!n[$0]++ { order[++k] = $0 } END { for (i = 1; i <= k; ++i) printf "%s%s x%d", (i > 1 ? " " : ""), order[i], n[order[i]] }')
  label=$(basename "$(dirname "$s")")/$name
  printf '%-48s %-22s %s\n' "$label" "$tally" "$first"
done
exit $status
