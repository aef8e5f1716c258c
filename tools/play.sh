#!/usr/bin/env bash
# Starts the player in the generated demo game of a build folder.
set -eu
build=${1:-build/release}
cd "$build"
if [ -d game ]; then cd game; fi
exec "$OLDPWD/quorvane" "${@:2}"
