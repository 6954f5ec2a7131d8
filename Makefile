# SPDX-FileCopyrightText: Kelbrin developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Building needs packages-build.txt only; the tests and the fuzz targets
# need their own lists on top of it.
BUILD_PACKAGES := $(shell grep -v '^\#' packages-build.txt)
TEST_PACKAGES := $(shell grep -v '^\#' packages-test.txt)
FUZZ_PACKAGES := $(shell grep -v '^\#' packages-fuzz.txt)

.PHONY: run test build configure deps test-deps fuzz-deps pictures install clean deb deb-test deb-test-deps bench bench-peers sanitize fuzz fuzz-long windows-core windows-tests windows-deps

# Builds the two programs, not the tests, and starts the window on
# `make run FOLDER=~/Music/Band/Live`, else on the music folder or home.
# The folder reaches the program through the environment, blanks and all.
# Needs only what building needs: a build folder made here first is made
# without the tests, which `make test` then adds.
run: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DKELBRIN_TESTS=OFF)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kelbrin kelbrin-cli
	@folder="$${FOLDER:-$$(xdg-user-dir MUSIC 2>/dev/null)}"; \
	[ -n "$$FOLDER" ] || [ -d "$$folder" ] || folder="$$HOME"; \
	echo "$(BUILD_DIR)/src/gui/kelbrin '$$folder'"; \
	exec $(BUILD_DIR)/src/gui/kelbrin -- "$$folder"

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The build folder holds the tests too, so configuring it needs their packages.
configure: test-deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DKELBRIN_TESTS=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The README's pictures of the two windows, drawn on a virtual display, so
# that they can be made again whenever the windows change.
PICTURES_DIR ?= docs
pictures: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kelbrin-pictures
	xvfb-run -a -s "-screen 0 1280x1024x24" $(BUILD_DIR)/tools/pictures/kelbrin-pictures $(PICTURES_DIR)

# Installs only what is missing, so that a prepared machine needs no network.
define install-missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		$(SUDO) apt-get update -qq && \
		DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install-missing,$(BUILD_PACKAGES))

test-deps:
	$(call install-missing,$(BUILD_PACKAGES) $(TEST_PACKAGES))

fuzz-deps:
	$(call install-missing,$(BUILD_PACKAGES) $(FUZZ_PACKAGES))

# A Release build of its own; not part of `make test`. At -O2, as the
# installed program is built, and where g++ 12 raises no false -Wrestrict.
BENCH_DIR ?= build-bench
bench: test-deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DKELBRIN_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target kelbrin-bench startup-bare startup-kelbrin
	$(BENCH_DIR)/bench/kelbrin-bench

# Kelbrin's command line against programs that do the same work, as whole
# processes. The peers come from Debian; one that cannot be installed is
# skipped.
PEER_PACKAGES := ffmpeg mp3splt mp3wrap python3-mutagen
bench-peers: test-deps
	-$(call install-missing,$(PEER_PACKAGES))
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DKELBRIN_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target kelbrin-cli
	/usr/bin/python3 bench/peers/bench_peers.py $(BENCH_DIR)/src/cli/kelbrin-cli

install: build
	cmake --install $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# The Debian package of both programs, kelbrin_<version>_<arch>.deb in this
# folder, built as Debian builds its own (dpkg-buildflags: -O2 and all the
# hardening flags) in a build folder of its own, without the tests.
DEB_DIR ?= build-deb
deb: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
deb: deps
	cmake -S . -B $(DEB_DIR) -DCMAKE_BUILD_TYPE=Release -DKELBRIN_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
		-DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
		-DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(DEB_DIR) -j $(JOBS)
	rm -f $(DEB_DIR)/kelbrin_*.deb kelbrin_*.deb
	cd $(DEB_DIR) && cpack -G DEB
	cp $(DEB_DIR)/kelbrin_*.deb .

# Installs the package system-wide, so not part of `make test`: validates
# it, installs it with apt, runs both programs from the installed paths,
# removes it and checks that nothing of it is left.
DEB_TEST_PACKAGES := $(shell grep -v '^\#' packages-deb-test.txt)
deb-test-deps:
	$(call install-missing,$(DEB_TEST_PACKAGES))

deb-test:
	@if ! command -v dpkg-deb >/dev/null || ! command -v apt-get >/dev/null; then \
		echo "deb-test: skipped: no dpkg-deb or apt-get, so this system installs no .deb packages"; \
		exit 0; \
	fi; \
	$(MAKE) --no-print-directory deb deb-test-deps && packaging/deb-test.sh kelbrin_*.deb

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# in a build folder of its own.
SANITIZE_DIR ?= build-sanitize
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
sanitize: test-deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)"
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each, built with clang in its own folder.
# New inputs go to the build folder; the seeds in fuzz/corpus stay as they are.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := mp3data loadedstream tag waveheader cutjoin id3v2 journal
fuzz: fuzz-deps
	cmake -S fuzz -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for target in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_DIR)/corpus/$$target && \
		echo "== $$target for $(FUZZ_SECONDS) s" && \
		$(FUZZ_DIR)/fuzz-$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			$(FUZZ_DIR)/corpus/$$target fuzz/corpus/$$target > $(FUZZ_DIR)/$$target.log 2>&1; \
		status=$$?; \
		grep -E '^stat::(number_of_executed_units|new_units_added)' $(FUZZ_DIR)/$$target.log; \
		if [ $$status -ne 0 ]; then tail -n 60 $(FUZZ_DIR)/$$target.log; exit 1; fi; \
	done

# Every fuzz target for FUZZ_RUNS executions (10 million), two at a time on
# the machine's two cores; the files of the inputs go to memory (/dev/shm).
# Prints each target's executions and executions per second.
FUZZ_RUNS ?= 10000000
FUZZ_PARALLEL ?= 2
fuzz-long: fuzz-deps
	cmake -S fuzz -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(FUZZ_PARALLEL) -I{} sh -c '\
		mkdir -p $(FUZZ_DIR)/corpus/{} && \
		start=$$(date +%s.%N) && \
		$(FUZZ_DIR)/fuzz-{} -runs=$(FUZZ_RUNS) -print_final_stats=1 \
			$(FUZZ_DIR)/corpus/{} fuzz/corpus/{} > $(FUZZ_DIR)/{}-long.log 2>&1; \
		status=$$?; end=$$(date +%s.%N); \
		runs=$$(sed -n "s/^stat::number_of_executed_units: *//p" $(FUZZ_DIR)/{}-long.log); \
		awk -v t={} -v r="$${runs:-0}" -v a=$$start -v b=$$end -v s=$$status \
			"BEGIN { printf \"== %s: %d runs in %.0f s, %.0f exec/s, exit %d\\n\", t, r, b - a, r / (b - a), s }"; \
		if [ $$status -ne 0 ]; then tail -n 60 $(FUZZ_DIR)/{}-long.log; exit 255; fi'

# The core and kelbrin-cli cross-compiled for 64-bit Windows with mingw-w64,
# without Qt, in a build folder of its own; not part of `make test`.
# `windows-tests` adds the core tests (GoogleTest built from its Debian
# sources) and runs them under wine, then kelbrin-cli.exe on names beyond ASCII.
WINDOWS_DIR ?= build-windows
WINDOWS_PACKAGES := $(shell grep -v '^\#' packages-windows.txt)
WINDOWS_FLAGS := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DKELBRIN_CORE_ONLY=ON
# Debian's wine64 package keeps its loader out of the PATH.
WINE ?= $(shell command -v wine64 || echo /usr/lib/wine/wine64)
windows-deps:
	$(call install-missing,$(WINDOWS_PACKAGES))

windows-core: windows-deps
	cmake -S . -B $(WINDOWS_DIR) $(WINDOWS_FLAGS) -DKELBRIN_TESTS=OFF
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target kelbrin-core kelbrin-cli

windows-tests: windows-deps test-deps
	cmake -S . -B $(WINDOWS_DIR) $(WINDOWS_FLAGS) -DKELBRIN_TESTS=ON
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target kelbrin-core kelbrin-cli core-tests
	WINEDEBUG=-all WINEPREFIX=$(CURDIR)/$(WINDOWS_DIR)/wine $(WINE) $(WINDOWS_DIR)/tests/core-tests.exe
	WINEPREFIX=$(CURDIR)/$(WINDOWS_DIR)/wine tests/cli/windows_check.sh $(WINE) $(WINDOWS_DIR)/src/cli/kelbrin-cli.exe
