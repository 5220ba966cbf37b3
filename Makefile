# The two commands of a new machine: `make run` and `make test`. Each installs the Debian packages
# it needs first (nothing, and without root, once they are there).
BUILD ?= build
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 8 ] && n=8; echo $$n)
ARGS ?=
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps deps-test build build-test run test clean

# Building and running the service.
deps:
	sh scripts/install-deps run

# Also the tests and the benchmarks.
deps-test:
	sh scripts/install-deps test

# The service alone: the test frameworks need not be there.
build: deps
	$(CONFIGURE) -DPLC_TESTS=OFF -DPLC_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target plc-companion

build-test: deps-test
	$(CONFIGURE) -DPLC_TESTS=ON -DPLC_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/plc-companion $(ARGS)

test: build-test
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
