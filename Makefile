# The two commands of a new machine: `make run` and `make test`. Each installs the Debian packages
# it needs first (nothing, and without root, once they are there). `make windows` cross-builds the
# Windows zip, `make test-windows` runs the unit tests of that build under Wine.
BUILD ?= build
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 8 ] && n=8; echo $$n)
ARGS ?=
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps deps-test build build-test run test clean windows-deps windows windows-tests \
	test-windows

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

windows-deps:
	sh scripts/install-deps windows
	sh scripts/windows-deps $(WINDOWS_BUILD)/deps

$(WINDOWS_BUILD)/CMakeCache.txt: | windows-deps
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DPLC_BENCH=OFF

windows: windows-deps $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target plc-companion
	sh scripts/windows-zip $(WINDOWS_BUILD)/plc-companion.exe dist/plc-companion-windows-x64.zip

windows-tests: windows
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The unit tests, with one Wine server serving the whole run; then the end-to-end suite against
# the Windows service, compared byte for byte with the Linux one where that is built. A test that
# Wine fails to start under load is run once more.
test-windows: windows-tests
	sh scripts/wine-session $(abspath $(WINDOWS_BUILD))/wineprefix \
	    ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) -L unit \
	    --repeat until-pass:2
	PLC_E2E_OTHER_BIN=$(if $(wildcard $(BUILD)/plc-companion),$(CURDIR)/$(BUILD)/plc-companion) \
	    ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) -L e2e \
	    --repeat until-pass:2

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) dist
