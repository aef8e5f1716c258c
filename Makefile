# The two commands of the README.
JOBS ?= $(shell nproc)

.PHONY: play test fuzz deps build-release build-dev build-fuzz

deps:
	bash deps/install.sh

build-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

build-dev: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

play: build-release
	bash tools/play.sh build/release

test: build-dev
	ctest --preset dev -j $(JOBS)

# The readers under libFuzzer (clang, ASan + UBSan): the literal check, every
# regression input, then FUZZ_SECONDS of fuzzing per target.
FUZZ_SECONDS ?= 30

build-fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	QV_CHECK_JOBS=$(JOBS) cmake --build --preset fuzz --target cp932_check

fuzz: build-fuzz
	QV_FUZZ_SECONDS=$(FUZZ_SECONDS) QV_FUZZ_JOBS=$(JOBS) bash fuzz/run.sh build/fuzz
