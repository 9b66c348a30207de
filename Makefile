# The two commands of the README:
#   make run   installs what is missing, builds, and opens the price list on the sample catalogue
#   make test  installs what is missing, builds, and runs every test
# Further targets: make check-format (the C++ files changed on this branch, or by the last commit
# on main, are laid out as .clang-format says), make test-sanitize (AddressSanitizer +
# UndefinedBehaviorSanitizer build),
# make fuzz (libFuzzer targets built with clang, each run FUZZ_SECONDS over its corpus),
# make bench (Release build, benchmarks on a generated large catalogue, then make bench-server:
# zelt-server under load), make package (Release build, Debian packages in dist/), make format.

BUILD ?= build
BUILD_TYPE ?= Debug
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 20
FUZZ_TARGETS = text criteria wizard
# What building and running need (python3: the server's tests are registered when the build is
# configured; qt6-l10n-tools: lupdate writes the translation template); Qt's window and
# offscreen platforms come with qt6-base-dev's libqt6gui6.
PACKAGES = cmake g++ make pkg-config qt6-base-dev qt6-l10n-tools libsqlite3-dev libssl-dev \
           mdbtools-dev libglib2.0-dev zlib1g-dev libxxhash-dev fonts-dejavu-core python3
# What the tests use besides: the web page in headless Chromium, PDF text read back, the
# validators of the installed files, Qt's own translations (the standard buttons in German), and
# the layout check of changed sources.
FORMAT_PACKAGES = clang-format
TEST_PACKAGES = python3-selenium chromium chromium-driver poppler-utils desktop-file-utils \
                appstream systemd bash-completion lintian qt6-translations-l10n $(FORMAT_PACKAGES)
FUZZ_PACKAGES = clang-14 libclang-rt-14-dev
# cpack's Debian generator: dpkg-shlibdeps finds the dependencies, file tells it the programs.
PACKAGE_PACKAGES = dpkg-dev file
BENCH_PACKAGES = wrk nginx-light curl
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps build run test check-format test-sanitize fuzz bench bench-server package format clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -qq && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
	  echo "make run: no display (DISPLAY is not set); start it under a desktop session or xvfb-run."; exit 1; fi
	$(BUILD)/bin/zelt-pricelist TestData

test: build
	$(MAKE) deps PACKAGES="$(TEST_PACKAGES)"
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

check-format:
	$(MAKE) deps PACKAGES="$(FORMAT_PACKAGES)"
	.ci/check-format

test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DZELT_SANITIZE=ON $(CMAKE_FLAGS)"

# Each target starts from its committed seeds (fuzz/corpus/NAME) and keeps what it finds in
# build-fuzz/corpus/NAME; a crash stops the run and leaves its input in build-fuzz/artifacts
# (copy it to fuzz/regressions/NAME with the fix, so tst_fuzzregressions replays it).
fuzz: deps
	$(MAKE) deps PACKAGES="$(FUZZ_PACKAGES)"
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DZELT_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	mkdir -p build-fuzz/artifacts
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t; \
	  dict=; [ -f fuzz/$$t.dict ] && dict=-dict=fuzz/$$t.dict; \
	  build-fuzz/bin/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=2048 \
	    -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/$$t- $$dict \
	    build-fuzz/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

bench: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
	cmake --build build-release -j $(JOBS)
	cmake --build build-release --target bench
	$(MAKE) bench-server

# zelt-server under wrk on the same catalogue (SOAK_SECONDS=0 skips the 10-minute soak).
bench-server: deps
	$(MAKE) deps PACKAGES="$(BENCH_PACKAGES)"
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
	cmake --build build-release -j $(JOBS) --target zelt-server bench-data
	server/bench/server_bench.sh build-release/bin/zelt-server build-release/BenchData

# Debian packages (zelt-tools, zelt-pricelist, zelt-server) from the Release build, in dist/.
package: deps
	$(MAKE) deps PACKAGES="$(PACKAGE_PACKAGES)"
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build-release -j $(JOBS)
	rm -rf build-release/packages dist
	cpack -G DEB --config build-release/CPackConfig.cmake -B $(CURDIR)/build-release/packages
	mkdir -p dist
	cp build-release/packages/*.deb dist/

format:
	cmake --build $(BUILD) --target format

clean:
	rm -rf build build-sanitize build-release build-fuzz dist
