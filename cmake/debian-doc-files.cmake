# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) once the install is staged: the .deb
# gets Debian's copyright file and changelog in its doc folder and lintian's
# overrides, and loses LICENSE there, whose text the copyright file holds; the
# other packages are left as the install made them.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(planet_staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(COPY ${CPACK_PLANET_DEBIAN_DOC_FILES} DESTINATION ${planet_staged}/${CPACK_PLANET_DEBIAN_DOC_DIR}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(MAKE_DIRECTORY ${planet_staged}/share/lintian/overrides)
file(COPY_FILE ${CPACK_PLANET_DEBIAN_OVERRIDES} ${planet_staged}/share/lintian/overrides/planet)
file(CHMOD ${planet_staged}/share/lintian/overrides/planet PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(REMOVE ${planet_staged}/${CPACK_PLANET_DEBIAN_DOC_DIR}/LICENSE)
