# Install layout and CPack ZIP of the Windows program, included by the top level.
# The README goes in as README.txt with Windows line ends, so Notepad and every
# other editor there shows it as text.
file(READ ${PROJECT_SOURCE_DIR}/README.md planet_readme)
string(REPLACE "\r\n" "\n" planet_readme "${planet_readme}")
string(REPLACE "\n" "\r\n" planet_readme "${planet_readme}")
file(WRITE ${PROJECT_BINARY_DIR}/package/README.txt "${planet_readme}")
# A changed README reconfigures, so the package never carries an old copy.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)

install(TARGETS planet_demo RUNTIME DESTINATION bin)
install(FILES ${PROJECT_BINARY_DIR}/package/README.txt DESTINATION .)

# x86_64 for 64-bit x86 under any of its names (MSVC says AMD64).
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" planet_package_arch)
if(planet_package_arch MATCHES "^(amd64|x86_64|x64)$")
  set(planet_package_arch x86_64)
elseif(planet_package_arch STREQUAL "" AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(planet_package_arch x86_64)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME planet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME planet-${PROJECT_VERSION}-windows-${planet_package_arch})
# The zip unpacks into one folder of its own name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Procedural planet demo")
include(CPack)
