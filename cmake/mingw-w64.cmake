# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DCMAKE_PREFIX_PATH=/where/glew/is/installed
# Libraries, headers and packages are looked for only under CMAKE_PREFIX_PATH
# and the compiler's own sysroot, never in the build machine's /usr. Where Wine is
# installed, ctest runs the Windows test programs under it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
# The POSIX thread model where Debian offers the choice: its C++ library has
# std::mutex and std::thread (GoogleTest needs them); winpthread is then linked
# statically with the rest of the run-time (see the top-level CMakeLists.txt).
find_program(MINGW_GXX_POSIX ${MINGW_TRIPLE}-g++-posix)
if(MINGW_GXX_POSIX)
  set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${MINGW_GXX_POSIX})
else()
  set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++)
endif()
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# The folders of CMAKE_PREFIX_PATH count as roots too, so packages installed
# there (GLEW, GoogleTest) are found as they are.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(MINGW_WINE_PROGRAM wine)
  if(MINGW_WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MINGW_WINE_PROGRAM})
  endif()
endif()
