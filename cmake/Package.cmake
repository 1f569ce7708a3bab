# The Debian package (scripts/package): the program under /usr/bin, its read-only data (the icon
# lists, the asset database's template with the vendor table, the release notes and history) under
# /usr/share/quarvelin, a desktop entry and icon, and under /usr/share/doc/quarvelin NOTICE and the
# machine-readable copyright file every Debian package carries. The installed program copies the
# lists and the database into the user's data folder on its first start (core/InstalledLayout); it
# shows the notes and history from where they are installed. Its postinst gives the program the
# capabilities it needs for raw ICMP and the neighbour table, so a desktop user runs it without root.

install(TARGETS quarvelin RUNTIME DESTINATION bin)
foreach(file IL16.il IL24.il IL32.il QuarvelinDetect.db Quarvelin_Changes.txt QuarvelinReleaseHistory.txt)
  install(FILES ${PROJECT_BINARY_DIR}/${file} DESTINATION share/quarvelin PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quarvelin.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/AAA.xpm DESTINATION share/pixmaps RENAME quarvelin.xpm)
install(FILES ${PROJECT_SOURCE_DIR}/NOTICE DESTINATION share/doc/quarvelin OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/quarvelin
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quarvelin <support@quarvelin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Network discovery and inventory tool")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The libraries' packages from the program's own links; setcap for the postinst.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
