# Shortcuts around CMake; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all run test bench deb clean windows windows-zip windows-tests windows-e2e

# Builds the program and its tests (the unit tests need GoogleTest).
all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELMAR_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program alone (CMake and a C++ compiler are all it needs) and runs it on the
# sample catalog in examples/.
run:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELMAR_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target velmar
	cd examples && $(abspath $(BUILD))/velmar

# Builds the program and its tests and runs them all (unit tests and the end-to-end tests in
# tmux). A suite that could not be built fails here with the reason.
test: all
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# Builds Release with the benchmarks and prints the table of performance figures.
bench:
	python3 bench/run.py

# Builds the Debian source and binary packages and prints the path of the .deb.
# dpkg-buildpackage leaves them beside the tree; where that directory cannot be written, a
# copy of the tree is built in a temporary directory instead.
deb:
	@set -e; tree='$(CURDIR)'; \
	if [ ! -w "$$tree/.." ]; then \
	  tree="$$(mktemp -d)/velmar"; mkdir "$$tree"; \
	  tar -C '$(CURDIR)' --exclude='./build*' --exclude=./.git -cf - . | tar -C "$$tree" -xf -; \
	fi; \
	cd "$$tree"; dpkg-buildpackage -us -uc; \
	echo "$$(cd .. && pwd)/velmar_$$(dpkg-parsechangelog -SVersion)_$$(dpkg --print-architecture).deb"

# Cross-builds build-windows/velmar.exe for 64-bit Windows with mingw-w64, linked statically
# (no DLL beyond the system's). Debian: g++-mingw-w64-x86-64-posix.
WINDOWS_BUILD ?= build-windows
# One configuration of the Windows build serves the program and its tests.
WINDOWS_CONFIGURE = cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DVELMAR_GTEST_SOURCE=/usr/src/googletest $(CMAKE_FLAGS)
windows:
	$(WINDOWS_CONFIGURE)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target velmar

# Packs velmar.exe with the README for Windows users, the licence, the manual page as text and the
# sample catalog into build-windows/velmar-VERSION-windows-x86_64.zip, text files with CR LF line
# ends, and checks the zip: its files, their line ends, and velmar.exe's version, icon and
# manifest as windres reads them back. Debian: groff-base for the manual page.
windows-zip: windows
	@set -e; version=$$(sed -n 's/^project(velmar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt); \
	name=velmar-$$version-windows-x86_64; stage=$(WINDOWS_BUILD)/$$name; \
	rm -rf "$$stage" "$$stage.zip"; mkdir -p "$$stage"; \
	cp $(WINDOWS_BUILD)/velmar.exe examples/VELMAR.DAT "$$stage"/; \
	x86_64-w64-mingw32-strip "$$stage/velmar.exe"; \
	sed 's/$$/\r/' doc/README-Windows.txt > "$$stage/README.txt"; sed 's/$$/\r/' LICENSE > "$$stage/LICENSE.txt"; \
	groff -man -Tutf8 -P-cbou doc/velmar.1 | sed 's/$$/\r/' > "$$stage/velmar.txt"; \
	(cd $(WINDOWS_BUILD) && python3 -m zipfile -c $$name.zip $$name); \
	python3 cmake/check_windows_zip.py "$$stage.zip" "$$version"; echo "$$stage.zip"

# Runs the Windows build's unit tests under wine, then stops wine's server.
# Debian: g++-mingw-w64-x86-64-posix wine wine64 googletest.
# Now and then wine fails to start a program at all (no output, no test run) while many start
# side by side, so a test that fails is run once more; one that fails twice fails the run.
windows-tests:
	$(WINDOWS_CONFIGURE)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target velmar_tests
	status=0; ctest --test-dir $(WINDOWS_BUILD) -L unit --output-on-failure --no-tests=error \
	  --repeat until-pass:2 -j $(JOBS) || status=$$?; cmake/wine-run $(WINDOWS_BUILD)/wine --stop; exit $$status

# velmar.exe end to end under wine in tmux, its export beside the Linux build's ($(BUILD)/velmar,
# built here when missing), in a wine prefix of its own (the printers its spooler tests give wine
# stay out of the unit tests' prefix); then stops wine's server.
windows-e2e: windows
	cmake --build $(BUILD) -j $(JOBS) --target velmar 2>/dev/null || \
	  { cmake -S . -B $(BUILD) $(CMAKE_FLAGS) && cmake --build $(BUILD) -j $(JOBS) --target velmar; }
	status=0; python3 tests/e2e/test_wine.py $(BUILD)/velmar $(WINDOWS_BUILD)/velmar.exe || \
	  status=$$?; cmake/wine-run $(WINDOWS_BUILD)/wine-e2e --stop; exit $$status

clean:
	rm -rf $(BUILD)
