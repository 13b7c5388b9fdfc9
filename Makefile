# Top-level entry points. `make run` and `make test` install the Debian packages
# they need first (scripts/install-deps), so both work on a fresh machine.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_WIN  ?= build-windows
# `make run` and `make demo` build the application alone, without tests or benchmarks.
BUILD_RUN  ?= build-run
JOBS       ?= $(shell nproc)
# End-to-end cases each run a whole desktop session (X server, engine processes).
E2E_JOBS   ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)
CMAKE_ARGS ?=
# `make test` builds its tree without the unit tests (see there).
UNIT_TESTS ?= ON

.PHONY: all deps deps-run configure build build-app have-display run demo test test-unit test-e2e test-sanitize windows test-windows test-package fuzz fuzz-long bench package clean

all: build

deps:
	scripts/install-deps all

deps-run:
	scripts/install-deps run

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANVIR_UNIT_TESTS=$(UNIT_TESTS) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The display is checked before anything is installed or built.
have-display:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: run it under an X server, e.g. 'xvfb-run make run'." >&2; exit 1; fi

APP_DEPS ?= run
build-app:
	@scripts/install-deps $(APP_DEPS)
	@scripts/build-app $(BUILD_RUN) $(JOBS) $(CMAKE_ARGS)

# Closing the window or Ctrl+C in the terminal ends the application, and make with
# status 0 (scripts/run-app).
run: have-display
	@$(MAKE) --no-print-directory build-app
	@echo "Starting Sanvir ($(BUILD_RUN)/sanvir); close its window or press Ctrl+C to stop it."
	@scripts/run-app $(BUILD_RUN)/sanvir

# The application on a small local stand-in of the platform (over HTTPS on
# loopback, in a private network namespace; no internet needed): a page that
# lists what it does, a lesson, a video, a PDF, a download, a link handed to the
# browser, a permission question, in the language LANG names. Closing the window
# or Ctrl+C ends it, and make with status 0 (scripts/run-app).
demo: have-display
	@$(MAKE) --no-print-directory build-app APP_DEPS=demo
	@scripts/run-app tests/e2e/demo.py --binary $(BUILD_RUN)/sanvir

# Every unit and end-to-end test, a bounded fuzzing run, the Windows build with
# its checks under Wine, and the packages. The unit tests run under the
# sanitizers and, built for Windows, under Wine; the application's own tree here
# leaves them out rather than compile them a third time.
test: deps
	$(MAKE) build UNIT_TESTS=OFF
	$(MAKE) test-sanitize
	$(MAKE) fuzz
	$(MAKE) test-windows
	$(MAKE) test-package
	ctest --test-dir $(BUILD) --output-on-failure -j $(E2E_JOBS) --timeout 600

test-unit: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L unit

test-e2e: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L e2e

test-sanitize:
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DSANVIR_SANITIZE=ON -DSANVIR_UNIT_TESTS=ON -DSANVIR_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(BUILD_ASAN) -j $(JOBS) --target unit_tests
	ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS) -L unit

windows:
	cmake --preset windows $(CMAKE_ARGS)
	cmake --build $(BUILD_WIN) -j $(JOBS)

test-windows:
	tests/windows/run

test-package:
	tests/packaging/run

# Every fuzz target briefly (about two minutes in all), or each for ten million inputs.
fuzz:
	fuzz/run brief 110

fuzz-long:
	fuzz/run long 10000000 6

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target sanvir_mem_variants
	bench/run

package:
	scripts/package

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_WIN) build-fuzz dist
