# Top-level entry points. `make run` and `make test` install the Debian packages
# they need first (scripts/install-deps), so both work on a fresh machine.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_WIN  ?= build-windows
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps deps-run configure build run test test-unit test-e2e test-sanitize windows test-windows fuzz bench package clean

all: build

deps:
	scripts/install-deps all

deps-run:
	scripts/install-deps run

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: deps-run build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: run it under an X server, e.g. 'xvfb-run make run'." >&2; exit 1; fi
	./$(BUILD)/sanvir

# Every unit and end-to-end test, the Windows build and its checks under Wine,
# the sanitizer run of the unit tests and a bounded fuzzing run.
test: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

test-unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L unit

test-e2e: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L e2e

test-sanitize:
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DSANVIR_SANITIZE=ON -DSANVIR_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD_ASAN) -j $(JOBS) --target unit_tests
	ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS) -L unit

windows:
	cmake --preset windows $(CMAKE_ARGS)
	cmake --build $(BUILD_WIN) -j $(JOBS)

fuzz:
	fuzz/run 60

bench: build
	bench/run

package:
	scripts/package

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_WIN) dist
