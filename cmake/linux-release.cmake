# The Linux release. cmake --install adds to the program and its manual page:
#   share/applications/planet.desktop            the desktop's menu entry
#   share/metainfo/ID.metainfo.xml               AppStream: software centres
#   share/icons/hicolor/{NxN,scalable}/apps/planet.{png,svg}
#   share/doc/planet/{LICENSE,THIRD-PARTY-NOTICES,NEWS}
# and CPack makes a .deb and an .rpm of that install under /usr
# (cmake --build build --target package): the Debian package also carries
# share/doc/planet/copyright (machine-readable) and changelog.Debian.gz, the
# rpm its %changelog, both from NEWS (cmake/release-notes.cmake).

include(${PROJECT_SOURCE_DIR}/cmake/release-notes.cmake)

# Where the project lives and who answers for the packages; the metainfo's
# screenshot is docs/planet.png under the home page.
set(PLANET_HOMEPAGE "https://example.org/planet" CACHE STRING "The project's home page, named by the packages and the metainfo")
set(PLANET_MAINTAINER "The planet demo authors <planet@example.org>" CACHE STRING
  "The packages' maintainer, \"Name <address>\"")
set(PLANET_SCREENSHOT_URL "${PLANET_HOMEPAGE}/docs/planet.png")
set(PLANET_APPSTREAM_ID org.planetdemo.planet)
set(PLANET_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
file(MAKE_DIRECTORY ${PLANET_RELEASE_DIR})

# The copyright line of LICENSE ("Copyright (c) YEAR the planet demo authors").
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE planet_license_lines ENCODING UTF-8)
set(PLANET_COPYRIGHT "")
foreach(line IN LISTS planet_license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(PLANET_COPYRIGHT "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
if(NOT PLANET_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()

# The text with XML's special characters escaped.
function(planet_xml_escape text out_var)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The metainfo: its <releases> from NEWS, newest first, one <li> per item.
set(PLANET_RELEASES_XML "")
foreach(version IN LISTS PLANET_RELEASES)
  string(APPEND PLANET_RELEASES_XML
    "    <release version=\"${version}\" date=\"${PLANET_RELEASE_${version}_DATE}\">\n"
    "      <description>\n        <ul>\n")
  foreach(item IN LISTS PLANET_RELEASE_${version}_ITEMS)
    string(REPLACE "\n" " " item "${item}")
    planet_xml_escape("${item}" item)
    string(APPEND PLANET_RELEASES_XML "          <li>${item}</li>\n")
  endforeach()
  string(APPEND PLANET_RELEASES_XML "        </ul>\n      </description>\n    </release>\n")
endforeach()
set(PLANET_METAINFO ${PLANET_RELEASE_DIR}/${PLANET_APPSTREAM_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/data/planet.metainfo.xml.in ${PLANET_METAINFO} @ONLY)

install(FILES ${PROJECT_SOURCE_DIR}/data/planet.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PLANET_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/planet.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/hicolor/scalable/apps/planet.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(planet_notices ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NEWS)
if(EXISTS ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES)
  list(APPEND planet_notices ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES)
endif()
install(FILES ${planet_notices} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian's copyright file in its machine-readable format, the licence's text
# from LICENSE (a blank line becomes " .").
set(planet_copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: planet\n"
  "Upstream-Contact: ${PLANET_MAINTAINER}\n"
  "Source: ${PLANET_HOMEPAGE}\n\n"
  "Files: *\n"
  "Copyright: ${PLANET_COPYRIGHT}\n"
  "License: Expat\n\n"
  "License: Expat\n")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE planet_license_text)
string(REGEX REPLACE "^.*Copyright \\(c\\)[^\n]*\n\n" "" planet_license_text "${planet_license_text}")
string(REGEX REPLACE "\n+$" "" planet_license_text "${planet_license_text}")
string(REPLACE "\n\n" "\n.\n" planet_license_text "${planet_license_text}")
string(REPLACE "\n" "\n " planet_license_text " ${planet_license_text}")
string(APPEND planet_copyright "${planet_license_text}\n")
string(CONCAT planet_copyright ${planet_copyright})
file(WRITE ${PLANET_RELEASE_DIR}/copyright "${planet_copyright}")

# The changelogs: Debian's (NEWS's items are already in its form) and rpm's.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(planet_debian_changelog "")
set(planet_rpm_changelog "")
foreach(version IN LISTS PLANET_RELEASES)
  planet_release_dates(${PLANET_RELEASE_${version}_DATE} rfc2822 rpm_date)
  string(APPEND planet_debian_changelog "planet (${version}-1) unstable; urgency=medium\n\n")
  string(APPEND planet_rpm_changelog "* ${rpm_date} ${PLANET_MAINTAINER} - ${version}-1\n")
  foreach(item IN LISTS PLANET_RELEASE_${version}_ITEMS)
    string(REPLACE "\n" "\n    " debian_item "${item}")
    string(APPEND planet_debian_changelog "  * ${debian_item}\n")
    string(REPLACE "\n" "\n  " rpm_item "${item}")
    string(APPEND planet_rpm_changelog "- ${rpm_item}\n")
  endforeach()
  string(APPEND planet_debian_changelog "\n -- ${PLANET_MAINTAINER}  ${rfc2822}\n\n")
  string(APPEND planet_rpm_changelog "\n")
endforeach()
string(REGEX REPLACE "\n+$" "\n" planet_debian_changelog "${planet_debian_changelog}")
string(REGEX REPLACE "\n+$" "\n" planet_rpm_changelog "${planet_rpm_changelog}")
file(WRITE ${PLANET_RELEASE_DIR}/changelog.Debian "${planet_debian_changelog}")
file(WRITE ${PLANET_RELEASE_DIR}/rpm-changelog "${planet_rpm_changelog}")
# gzip -n: no name or time stamp inside, so the same NEWS gives the same bytes.
add_custom_command(OUTPUT ${PLANET_RELEASE_DIR}/changelog.Debian.gz
  COMMAND gzip -9nkf ${PLANET_RELEASE_DIR}/changelog.Debian
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS
  COMMENT "Compressing the Debian changelog")
add_custom_target(planet_release_files ALL DEPENDS ${PLANET_RELEASE_DIR}/changelog.Debian.gz)

# The packages.
set(CPACK_GENERATOR DEB RPM)
set(CPACK_PACKAGE_NAME planet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the planet demo authors")
set(CPACK_PACKAGE_CONTACT "${PLANET_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PLANET_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "procedural planet drawn in real time, full screen")
set(CPACK_PACKAGE_DESCRIPTION
  "A full-screen, real-time OpenGL demonstration. At start-up it builds a
planet from value noise: a cube whose faces are sampled on fine grids,
pushed out onto a sphere and displaced, the same planet bit for bit on
every run. Every frame it draws three copies of it under a circling light
and shows the frame rate, while the mouse and the keyboard fly a free
camera around them.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian's games section is for programs in /usr/games; this one is a
# graphics demonstration in /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Amusements/Graphics")
set(CPACK_RPM_PACKAGE_URL "${PLANET_HOMEPAGE}")
set(CPACK_RPM_PACKAGE_SUMMARY "Procedural planet drawn in real time, full screen")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${PLANET_MAINTAINER}")
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_CHANGELOG_FILE ${PLANET_RELEASE_DIR}/rpm-changelog)
# The folders every system already owns stay out of the rpm's file list.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/libexec /usr/share/applications /usr/share/metainfo /usr/share/icons /usr/share/icons/hicolor
  /usr/share/man /usr/share/man/man6 /usr/share/doc)

# The Debian-only files join the .deb's staging folder before it is packed:
# the copyright file and the changelog in the doc folder, and lintian's
# override of the one tag that only an upload to Debian can answer (a first
# upload closes its "intent to package" bug; this package is not uploaded).
file(WRITE ${PLANET_RELEASE_DIR}/lintian-overrides
  "# Not uploaded to Debian, so there is no intent-to-package bug to close.\n"
  "planet: initial-upload-closes-no-bugs\n")
set(CPACK_PLANET_DEBIAN_DOC_FILES ${PLANET_RELEASE_DIR}/copyright ${PLANET_RELEASE_DIR}/changelog.Debian.gz)
set(CPACK_PLANET_DEBIAN_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PLANET_DEBIAN_OVERRIDES ${PLANET_RELEASE_DIR}/lintian-overrides)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian-doc-files.cmake)
include(CPack)
