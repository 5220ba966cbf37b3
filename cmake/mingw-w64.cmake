# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which the
# C++ standard threads need).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLC_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLC_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLC_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PLC_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot and the cross-built cache only, never from
# the host's own folders.
set(CMAKE_FIND_ROOT_PATH /usr/${PLC_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
