# The two commands of a new machine: `make run` and `make test`. `make windows` cross-builds the
# Windows zip, `make test-windows` runs the unit tests of that build under Wine.
BUILD ?= build
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 8 ] && n=8; echo $$n)
ARGS ?=

.PHONY: deps build run test clean windows-deps windows windows-tests test-windows

deps:
	./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/plc-companion $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

windows-deps:
	./scripts/install-windows-deps
	sh scripts/windows-deps $(WINDOWS_BUILD)/deps

$(WINDOWS_BUILD)/CMakeCache.txt: | windows-deps
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DPLC_BENCH=OFF

windows: windows-deps $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target plc-companion
	sh scripts/windows-zip $(WINDOWS_BUILD)/plc-companion.exe dist/plc-companion-windows-x64.zip

windows-tests: windows
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

test-windows: windows-tests
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) -L unit

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) dist
