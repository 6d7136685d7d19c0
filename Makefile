# make run [ARGS="..."]   install what is missing, build, start vantok
# make test               install what is missing, build, run every test
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: run test deps build

run: build
	./$(BUILD)/vantok $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/install-deps
