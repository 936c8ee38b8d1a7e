# Install layout and CPack ZIP of the Windows program, included by the top level.
# cmake --install puts into one folder planet.exe, README.txt (written for
# Windows users), LICENSE.txt and THIRD-PARTY-NOTICES.txt, the three texts with
# Windows line ends, so Notepad and every other editor there shows them as text;
# the target windows-zip packs that folder into planet-VERSION-windows-ARCH.zip.

# The release's date, from the first line of NEWS ("planet VERSION (YYYY-MM-DD)"),
# which must name this version: it dates the README and every file of the zip.
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS planet_news_first LIMIT_COUNT 1)
if(NOT planet_news_first MATCHES "^planet ([^ ]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
  message(FATAL_ERROR "NEWS does not begin with \"planet VERSION (YYYY-MM-DD)\": give this release its entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS's first entry is planet ${CMAKE_MATCH_1}, project() says ${PROJECT_VERSION}: "
    "add this release's entry to NEWS")
endif()
set(PLANET_RELEASE_DATE ${CMAKE_MATCH_2})

# Writes a text file of the source tree with Windows line ends.
function(planet_write_crlf source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
  # A changed source reconfigures, so the package never carries an old copy.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

set(planet_package_texts ${PROJECT_BINARY_DIR}/package)
configure_file(${PROJECT_SOURCE_DIR}/docs/README-windows.txt.in ${planet_package_texts}/README.txt.lf @ONLY)
planet_write_crlf(${planet_package_texts}/README.txt.lf ${planet_package_texts}/README.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/docs/README-windows.txt.in ${PROJECT_SOURCE_DIR}/NEWS)
planet_write_crlf(${PROJECT_SOURCE_DIR}/LICENSE ${planet_package_texts}/LICENSE.txt)
planet_write_crlf(${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES ${planet_package_texts}/THIRD-PARTY-NOTICES.txt)

install(TARGETS planet_demo RUNTIME DESTINATION .)
install(FILES ${planet_package_texts}/README.txt ${planet_package_texts}/LICENSE.txt
  ${planet_package_texts}/THIRD-PARTY-NOTICES.txt DESTINATION .)

# x86_64 for 64-bit x86 under any of its names (MSVC says AMD64).
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" planet_package_arch)
if(planet_package_arch MATCHES "^(amd64|x86_64|x64)$")
  set(planet_package_arch x86_64)
elseif(planet_package_arch STREQUAL "" AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(planet_package_arch x86_64)
endif()

# The download: cmake --build BUILD --target windows-zip writes
# BUILD/planet-VERSION-windows-ARCH.zip, which unpacks into one folder of its own
# name. It is made with Info-ZIP's zip rather than CPack, whose archives record
# each file's change time, so that the same build gives the same zip bytes.
set(PLANET_ZIP_NAME planet-${PROJECT_VERSION}-windows-${planet_package_arch})
set(PLANET_PACKAGE_TIME "${PLANET_RELEASE_DATE} 00:00:00 UTC")
find_program(PLANET_ZIP zip)
find_program(PLANET_TOUCH touch)
if(PLANET_ZIP AND PLANET_TOUCH)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows-zip.cmake.in ${PROJECT_BINARY_DIR}/package/windows-zip.cmake @ONLY)
  add_custom_target(windows-zip
    COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/package/windows-zip.cmake
    DEPENDS planet_demo VERBATIM)
else()
  add_custom_target(windows-zip
    COMMAND ${CMAKE_COMMAND} -E echo "windows-zip: needs the zip and touch programs (Debian: zip, coreutils)"
    COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
endif()
