# Shortcuts around CMake; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all run test bench deb clean windows-tests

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

# Cross-builds for 64-bit Windows with mingw-w64 what builds there today (the code that
# includes no POSIX header) and runs its unit tests under wine, then stops wine's server.
# Debian: g++-mingw-w64-x86-64-posix wine wine64 googletest.
WINDOWS_BUILD ?= build-windows
windows-tests:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
	  -DVELMAR_GTEST_SOURCE=/usr/src/googletest $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target velmar_tests
	status=0; ctest --test-dir $(WINDOWS_BUILD) -L unit --output-on-failure --no-tests=error \
	  -j $(JOBS) || status=$$?; cmake/wine-run $(WINDOWS_BUILD)/wine --stop; exit $$status

clean:
	rm -rf $(BUILD)
