# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu); programs built here run under qemu-aarch64
# (qemu-user) with the cross C library in /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KORVANEX_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KORVANEX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KORVANEX_CROSS_TRIPLE}-g++)
set(KORVANEX_CROSS_SYSROOT /usr/${KORVANEX_CROSS_TRIPLE})

# CTest and gtest_discover_tests start every test program through this.
# Not with qemu's -L: that maps every absolute path that also exists in the
# cross tree there, "/" among them, so a program that opens "/" and walks
# down from it would look inside /usr/aarch64-linux-gnu. The programs name
# the cross tree's dynamic loader and libraries themselves instead.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=${KORVANEX_CROSS_SYSROOT}/lib/ld-linux-aarch64.so.1 -Wl,-rpath,${KORVANEX_CROSS_SYSROOT}/lib")

# Libraries and packages come from the cross tree (and from prefixes given
# on the command line, such as the cross-built GoogleTest), never from the
# build machine's own /usr/lib.
list(APPEND CMAKE_FIND_ROOT_PATH ${KORVANEX_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
