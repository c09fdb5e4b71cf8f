# Two entry points: `make run` builds and starts Kestrovin, `make test` builds
# and runs every test. Both install the Debian packages they need first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
# `make install` and `make uninstall`: where, and under which staging root.
PREFIX     ?= /usr/local
DESTDIR    ?=
DEB_BUILD  ?= build-deb

.PHONY: run test build deps test-deps asan bench clean install uninstall deb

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

# The launcher in bin/, the whole program in libexec/kestrovin/, the desktop
# entry, the icons and the AppStream file under share/ (HACKING.md, Install).
install: build
	cmake --build $(BUILD) --target kestrovin_icons -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall: build
	cmake --build $(BUILD) --target kestrovin_icons -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake -DKV_BUILD="$(abspath $(BUILD))" -DKV_PREFIX="$(PREFIX)" -P cmake/KvUninstall.cmake

# A Debian package of the same layout under /usr, built in a folder of its
# own: kestrovin_<version>_<arch>.deb here, for `apt-get install ./kestrovin_*.deb`.
deb: deps
	@scripts/ensure-packages.sh deb-packages.txt
	cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_ARGS)
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB
	cp $(DEB_BUILD)/kestrovin_*.deb .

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
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench $(DEB_BUILD)
