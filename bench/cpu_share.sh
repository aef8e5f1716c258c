#!/usr/bin/env bash
# Share of one core the player takes on a screen, as a person would run it:
# a copy of the demo game, one Xvfb server, SETTLE seconds to start, then the
# process's user + system time over SECONDS seconds of /proc/PID/stat.
#   [PERF=FILE] bench/cpu_share.sh BUILD D3D WINDOWMODE [STAGE]
#     D3D 1 Direct3D, 0 DirectDraw; WINDOWMODE 1 window, 0 full screen;
#     STAGE a file under default/lvlx for a test play, none for the title.
# Prints one line: the share in per cent, then the figures it came from.
set -eu
build=$(cd "${1:?build folder}" && pwd)
d3d=${2:?0 or 1}
mode=${3:?0 or 1}
stage=${4:-}
settle=${SETTLE:-5}
span=${SECONDS_MEASURED:-10}
screen=${SCREEN:-1280x1024x24}

work=$(mktemp -d)
trap 'kill $player $xvfb 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
cp -rL "$build/game" "$work/game"
# The first start asks to make data\ from default\; a person answers yes once.
[ -d "$work/game/data" ] || cp -r "$work/game/default" "$work/game/data"
ini="$work/game/System.ini"
sed -i -e "s/^Direct3D=.*/Direct3D=$d3d/" -e "s/^WindowMode=.*/WindowMode=$mode/" "$ini"

# A display nobody holds.
for n in $(seq 700 799); do
  [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break
done
Xvfb :$n -screen 0 "$screen" -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done

cd "$work/game"
args=()
[ -n "$stage" ] && args=("default/lvlx/$stage")
DISPLAY=:$n "$build/quorvane" "${args[@]}" >"$work/out" 2>&1 &
player=$!
sleep "$settle"
ticks() { awk '{print $14 + $15}' /proc/$player/stat; }
hz=$(getconf CLK_TCK)
t0=$(ticks); s0=$(date +%s.%N)
if [ -n "${PERF:-}" ]; then
  # A profile of the same span, for `perf report -i $PERF`.
  perf record -q -e cpu-clock -F 997 -g -o "$PERF" -p $player -- sleep "$span" >/dev/null 2>&1
else
  sleep "$span"
fi
t1=$(ticks); s1=$(date +%s.%N)
kill -0 $player 2>/dev/null || { echo "the player ended early:"; cat "$work/out"; exit 1; }
awk -v a=$t0 -v b=$t1 -v s=$s0 -v e=$s1 -v hz=$hz \
  'BEGIN { printf "%.1f %% (%d ticks over %.2f s)\n", 100 * (b - a) / hz / (e - s), b - a, e - s }'
