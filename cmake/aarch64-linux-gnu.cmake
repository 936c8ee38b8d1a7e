# Cross-compiling for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; ctest runs the
# programs under qemu-aarch64 (package qemu-user):
#   cmake -S . -B build-cross/aarch64-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# bash scripts/test-cross.sh builds and runs the planet tests this way.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PLANET_CROSS_TRIPLET aarch64-linux-gnu)
set(PLANET_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
