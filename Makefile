# The two commands: `make demo` (the main job) and `make test` (the whole suite); `make fuzz` runs
# the readers' and the engine's fuzz loops for as long as asked.
# Both install what is missing (as root), build, then run. The product is 32-bit (BUILD); the same
# sources are also built for x86-64 (BUILD64), whose suite runs on every machine, also on those
# that cannot run 32-bit x86 code.
BUILD ?= build
BUILD64 ?= $(BUILD)64
JOBS ?= $(shell nproc)
TOOLCHAIN := cmake/mingw-i686.cmake
TOOLCHAIN64 := cmake/mingw-x86_64.cmake

.PHONY: demo test fuzz setup build clean test32-emulated

setup:
	@bash scripts/setup.sh $(BUILD) $(BUILD64)

# Each build's suite is built where it runs: the 32-bit one where this machine runs 32-bit x86
# code, else the x86-64 one, and then the 32-bit build is the product with the few test programs
# that make test runs under emulation (scripts/check32-emulated.sh). BOTH_SUITES=1 builds (and
# `make test` then runs) both suites. The two folders' libtiff builds run side by side first: most
# of their time is configure checks and unpacking, on one core each.
BOTH_SUITES ?=
build: setup
	@runs32=$$(cat $(BUILD)/runs-32bit); \
	 suite32=CHECKS; suite64=OFF; \
	 if [ "$$runs32" = yes ] || [ -n "$(BOTH_SUITES)" ]; then suite32=ON; fi; \
	 if [ "$$runs32" != yes ] || [ -n "$(BOTH_SUITES)" ]; then suite64=ON; fi; \
	 JOBS=$(JOBS) bash scripts/build-tiff.sh $(BUILD) $(TOOLCHAIN) & tiff32=$$!; \
	 JOBS=$(JOBS) bash scripts/build-tiff.sh $(BUILD64) $(TOOLCHAIN64) & tiff64=$$!; \
	 wait $$tiff32; r32=$$?; wait $$tiff64; r64=$$?; [ $$r32 = 0 ] && [ $$r64 = 0 ] && \
	 JOBS=$(JOBS) SUITE=$$suite32 bash scripts/build.sh $(BUILD) $(TOOLCHAIN) && \
	 JOBS=$(JOBS) SUITE=$$suite64 bash scripts/build.sh $(BUILD64) $(TOOLCHAIN64)

demo: build
	@bash scripts/demo.sh $(BUILD) $(BUILD64)

test: build
	@bash scripts/test-all.sh $(BUILD) $(BUILD64)

# Every reader of outside input and every engine loop against ITERATIONS mutated inputs
# (make fuzz ITERATIONS=1000000).
ITERATIONS ?= 100000
# With the 32-bit build where 32-bit code runs, else with the x86-64 build.
fuzz: build
	@bash scripts/fuzz.sh $$(if [ "$$(cat $(BUILD)/runs-32bit)" = yes ]; then echo $(BUILD); else echo $(BUILD64); fi) $(ITERATIONS) $(SEED)

# The 32-bit suite under user-mode emulation, for a machine that cannot run 32-bit x86 code (as
# root; scripts/test32-emulated.sh says how). Not part of make test: it checks correctness only.
BUILD32EMU ?= $(BUILD)-emu32
test32-emulated: build
	@bash scripts/test32-emulated.sh $(BUILD) $(BUILD32EMU)

clean:
	rm -rf $(BUILD) $(BUILD64) $(BUILD32EMU) out
