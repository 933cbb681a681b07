# Shortcuts around CMake; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all run test bench clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program and runs it on the sample catalog in examples/.
run: all
	cd examples && ../$(BUILD)/velmar

# Builds the program and its tests and runs them all (unit tests and the end-to-end tests in tmux).
test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Builds Release with the benchmarks and prints the table of performance figures.
bench:
	python3 bench/run.py

clean:
	rm -rf $(BUILD)
