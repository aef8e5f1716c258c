# The two commands of the README.
JOBS ?= $(shell nproc)

.PHONY: play test deps build-release build-dev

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
