# Shared part of the Linux cross toolchain files (cmake/<triplet>.cmake): Debian's cross
# compiler for PLANET_CROSS_TRIPLET, headers and libraries looked for only in its
# /usr/<triplet> and in CMAKE_PREFIX_PATH (GoogleTest built for the target), and ctest
# running the target's programs under qemu-user (PLANET_CROSS_QEMU) with that folder as
# the root of their libraries.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${PLANET_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PLANET_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${PLANET_CROSS_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(PLANET_CROSS_QEMU_PROGRAM ${PLANET_CROSS_QEMU})
  if(PLANET_CROSS_QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PLANET_CROSS_QEMU_PROGRAM} -L /usr/${PLANET_CROSS_TRIPLET})
  endif()
endif()
