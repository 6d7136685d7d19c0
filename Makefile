# make run [ARGS="..."]   install what is missing, build, start vantok
# make test               install what is missing, build, run every test
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: run test deps configure build

# Only the program: tests and benchmarks are built by `make test`.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target vantok
	./$(BUILD)/vantok $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	@scripts/install-deps
