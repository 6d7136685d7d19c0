# make run [ARGS="..."]   install what the program needs, build it, start vantok
# make test               install what the tests need too, build everything, run every test
# make sanitize           build under AddressSanitizer + UndefinedBehaviorSanitizer, run every test
# make fuzz [FUZZ_SECONDS=60]  build the libFuzzer harnesses of fuzz/ and run each for a bounded time
# make fuzz-long [FUZZ_LONG_SECONDS=600] [FUZZ_JOBS=n] [FUZZ_MERGE=1]  the overlay's and the renderer's
#                         harnesses for long, several at once, new inputs optionally merged into fuzz/corpus
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_LONG_SECONDS ?= 600
# Harnesses run at once: each takes a core.
FUZZ_JOBS ?= $(shell n=$$(nproc); echo $$(( n > 1 ? n / 2 : 1 )))
FUZZ_MERGE ?= 0
# What child output and terminal replies reach: the overlay's and the renderer's parsers.
FUZZ_LONG_HARNESSES ?= input_decoder probe_replies output_scanner scanner_screen screen_model mouse_router \
  settings_differential terminal_reader

.PHONY: run test deps run-deps configure run-configure build sanitize fuzz fuzz-long fuzz-configure

# Only the program: tests and benchmarks are built by `make test`.
run: run-configure
	cmake --build $(BUILD) -j $(JOBS) --target vantok
	$(BUILD)/vantok $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON

# A first configure for `make run` leaves the tests out, so that their packages
# are not needed; a build that `make test` configured keeps them.
run-configure: run-deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF)

deps:
	@scripts/install-deps

run-deps:
	@scripts/install-deps run

sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOK_SANITIZE=ON \
	  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

fuzz: fuzz-configure
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_harnesses
	FUZZ_JOBS=$(FUZZ_JOBS) fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Long enough to reach faults a short run misses: before a change to the
# overlay, the scanner or a parser lands.
fuzz-long: fuzz-configure
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_LONG_HARNESSES))
	FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_MERGE=$(FUZZ_MERGE) fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_LONG_SECONDS) $(FUZZ_LONG_HARNESSES)

# Under AddressSanitizer and UndefinedBehaviorSanitizer, as VANTOK_FUZZ builds.
fuzz-configure:
	@scripts/install-deps fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOK_FUZZ=ON -DBUILD_TESTING=OFF \
	  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
