# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu). The programs built run under qemu-user, with the
# ARM C library of the cross compiler's sysroot: the tests and CTest start
# them through CMAKE_CROSSCOMPILING_EMULATOR. scripts/test-arm64 installs
# what this needs and runs the whole suite so.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(QUILLO_SYSROOT /usr/${CMAKE_LIBRARY_ARCHITECTURE})
find_program(QUILLO_QEMU qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLO_QEMU} -L ${QUILLO_SYSROOT})

# Libraries and headers are the sysroot's or the multiarch ones of the
# system (libgtest-dev:arm64 in /usr/lib/aarch64-linux-gnu); programs the
# build and the tests run are the machine's own.
set(CMAKE_FIND_ROOT_PATH ${QUILLO_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
