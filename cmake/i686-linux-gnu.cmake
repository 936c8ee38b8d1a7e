# Cross-compiling for 32-bit x86 Linux with Debian's g++-i686-linux-gnu, whose default is
# the x87 unit (the planet target adds -msse2 -mfpmath=sse); ctest runs the programs under
# qemu-i386 (package qemu-user):
#   cmake -S . -B build-cross/i686-linux-gnu -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
# bash scripts/test-cross.sh builds and runs the planet tests this way.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PLANET_CROSS_TRIPLET i686-linux-gnu)
set(PLANET_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
