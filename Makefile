# The two commands of the README, and the fuzzing and benchmark runs.
JOBS ?= $(shell nproc)

.PHONY: play test bench fuzz deps build-release build-dev build-bench build-fuzz run-tests

deps:
	bash deps/install.sh

# The player and the demo game only: nothing of the tests or benchmarks is built
# before the first picture.
build-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target quorvane demo_game

# Everything of the sanitizer build: the programs, every test and the benchmarks
# (built so that they keep compiling; `make bench` runs them optimised).
build-dev: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

play: build-release
	bash tools/play.sh build/release

test: build-dev
	$(MAKE) run-tests

run-tests:
	ctest --preset dev -j $(JOBS)

# The benchmarks, optimised, each run once.
build-bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target benches

bench: build-bench
	set -e; for b in build/release/bench_*; do echo "== $$b"; SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy $$b; done

# The readers under libFuzzer (clang, ASan + UBSan): the literal check, every
# regression input, then FUZZ_SECONDS of fuzzing per target. The seed corpus
# comes from the demo game of the sanitizer build (made there when missing), and
# the literal check takes its compile commands from that build.
FUZZ_SECONDS ?= 30
FUZZ_GAME ?= build/dev/game

.PHONY: check-literals run-fuzz

build-fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

check-literals: build-fuzz
	test -f build/dev/compile_commands.json || cmake --preset dev
	QV_CHECK_JOBS=$(JOBS) cmake --build --preset fuzz --target cp932_check

$(FUZZ_GAME):
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS) --target demo_game

run-fuzz: | $(FUZZ_GAME)
	QV_FUZZ_SECONDS=$(FUZZ_SECONDS) QV_FUZZ_JOBS=$(JOBS) QV_FUZZ_GAME=$(abspath $(FUZZ_GAME)) bash fuzz/run.sh build/fuzz

fuzz: build-fuzz check-literals
	$(MAKE) run-fuzz
