# The two commands: `make demo` (the main job) and `make test` (the whole suite); `make fuzz` runs
# the readers' fuzz loops for as long as asked.
# Both install what is missing (as root), build, then run.
BUILD ?= build
JOBS ?= $(shell nproc)
TOOLCHAIN := cmake/mingw-i686.cmake

.PHONY: demo test fuzz setup build clean

setup:
	@bash scripts/setup.sh

build: setup
	@bash scripts/build-tiff.sh $(BUILD) $(TOOLCHAIN)
	@cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) >$(BUILD)/configure.log 2>&1 || { cat $(BUILD)/configure.log; exit 1; }
	@cmake --build $(BUILD) -j$(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD)

test: build
	@bash scripts/run-tests.sh $(BUILD)

# Every reader of outside input against ITERATIONS mutated inputs (make fuzz ITERATIONS=1000000).
ITERATIONS ?= 100000
fuzz: build
	@bash scripts/fuzz.sh $(BUILD) $(ITERATIONS) $(SEED)

clean:
	rm -rf $(BUILD) out
