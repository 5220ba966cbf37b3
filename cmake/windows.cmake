# The Windows build's settings and libraries (cross-built with cmake/mingw-w64.cmake).
#
# Header-only libraries come from the host's Debian packages through links in the cache of
# scripts/windows-deps, so the cross compiler never sees the host's C headers; yaml-cpp and
# libarchive from that cache; zlib and the system libraries from the MinGW sysroot; GoogleTest
# from the sources that Debian's libgtest-dev ships.
set(PLC_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH
    "The cache that scripts/windows-deps fills")
set(PLC_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest's sources")

if(NOT EXISTS "${PLC_WINDOWS_DEPS}/prefix/include/archive.h")
  message(FATAL_ERROR "No cross-built libraries in ${PLC_WINDOWS_DEPS}: "
                      "run sh scripts/windows-deps ${PLC_WINDOWS_DEPS} first")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${PLC_WINDOWS_DEPS}/prefix")

# Windows 10 is the oldest system the service runs on; Asio reads the same macro.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00)
# The WebSocket server's translation units hold more sections than the default object format
# allows.
add_compile_options(-Wa,-mbig-obj)
# One executable with nothing to hunt for beside it: the C and C++ runtimes and the thread
# library go inside.
add_link_options(-static)

add_library(plc_boost_headers INTERFACE)
target_include_directories(plc_boost_headers SYSTEM INTERFACE "${PLC_WINDOWS_DEPS}/include")
add_library(Boost::headers ALIAS plc_boost_headers)
add_library(nlohmann_json::nlohmann_json ALIAS plc_boost_headers)

find_package(yaml-cpp CONFIG REQUIRED)
find_library(PLC_ARCHIVE_LIBRARY NAMES libarchive_static.a REQUIRED)
find_library(PLC_ZLIB_LIBRARY NAMES libz.a REQUIRED)
add_library(plc_archive INTERFACE)
target_include_directories(plc_archive SYSTEM INTERFACE "${PLC_WINDOWS_DEPS}/prefix/include")
target_compile_definitions(plc_archive INTERFACE LIBARCHIVE_STATIC)
target_link_libraries(plc_archive INTERFACE ${PLC_ARCHIVE_LIBRARY} ${PLC_ZLIB_LIBRARY} bcrypt)

# What the platform layer uses of the system: sockets, the HTTP client, the plot's drawing and
# image encoder, the registry and the known folders.
set(PLC_WINDOWS_SYSTEM_LIBRARIES ws2_32 mswsock winhttp gdiplus ole32 shell32 uuid advapi32)

# Tests (and their discovery) run under Wine, in a prefix of the build's own.
set(PLC_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "The Wine prefix of the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR sh "${PROJECT_SOURCE_DIR}/scripts/wine-run" "${PLC_WINEPREFIX}")

# localtime_r and gmtime_r, as the POSIX side has them (MinGW's time.h maps them onto the
# runtime's _s forms).
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)
