# Cross-compiling for big-endian 64-bit IBM Z Linux with Debian's g++-s390x-linux-gnu; ctest
# runs the programs under qemu-s390x (package qemu-user):
#   cmake -S . -B build-cross/s390x-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
# bash scripts/test-cross.sh builds and runs the planet tests this way.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(PLANET_CROSS_TRIPLET s390x-linux-gnu)
set(PLANET_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
