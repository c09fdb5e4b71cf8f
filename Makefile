# Two entry points: `make run` builds and starts Kestrovin, `make test` builds
# and runs every test. Both install the Debian packages they need first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: run test build deps test-deps asan bench clean

deps:
	@scripts/ensure-packages.sh packages.txt

test-deps:
	@scripts/ensure-packages.sh packages.txt test-packages.txt

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

# A build folder that `make run` makes holds the program alone (it needs no
# test packages); `make test` turns the tests on in it.
$(BUILD)/build.ninja:
	$(CONFIGURE) -DKV_BUILD_TESTS=OFF

# kestrovin_launcher is the program as started (src/app/kestrovin); it
# builds kestrovin-app, the whole program, too.
build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --target kestrovin_launcher -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)/src/app/kestrovin

test: test-deps
	$(CONFIGURE) -DKV_BUILD_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory asan

# The display-free logic again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
asan: test-deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_WITH_QT=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: test-deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench
