# Shortcuts around CMake; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all run test bench deb clean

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

clean:
	rm -rf $(BUILD)
