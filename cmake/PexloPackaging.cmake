# What an install holds, and the packages CPack makes of it: on Windows an NSIS installer and a portable
# zip, on Linux a Debian package. scripts/package builds them from release builds.

set(PEXLO_DISPLAY_NAME "VORQUIL PEXLO")
set(PEXLO_SUPPORT_CONTACT "VORQUIL support <support@vorquil.com>")

if(WIN32)
  # One folder, as the program looks for its files: the executables, assets/ and the Qt files side by side.
  set(PEXLO_INSTALL_BIN .)
  set(PEXLO_INSTALL_SHARED .)
else()
  include(GNUInstallDirs)
  set(PEXLO_INSTALL_BIN ${CMAKE_INSTALL_BINDIR})
  set(PEXLO_INSTALL_SHARED ${CMAKE_INSTALL_DATADIR}/${PEXLO_PACKAGE_NAME})
endif()

install(TARGETS pexlo pexlo-components pexlo-scenarios RUNTIME DESTINATION ${PEXLO_INSTALL_BIN})
install(FILES ${PROJECT_SOURCE_DIR}/assets/vorquil_logo.png ${PROJECT_SOURCE_DIR}/assets/vorquil.ico
  DESTINATION ${PEXLO_INSTALL_SHARED}/assets)

# The window's Qt beside it, as in the build folder, and the icon-format plugin through which the
# window reads its .ico.
if(WIN32 AND PEXLO_BUILD_UI)
  pexlo_windows_install_runtime(.)
  # Debian's libstdc++-6.dll carries its debug information (23 MB, 2 MB without): stripped in the
  # packages, as CPack strips the executables.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/libstdc++-6.dll\")
  endif()")
  if(EXISTS ${PEXLO_WINDOWS_QT_PREFIX}/plugins/imageformats/qico.dll)
    install(FILES ${PEXLO_WINDOWS_QT_PREFIX}/plugins/imageformats/qico.dll DESTINATION imageformats)
  endif()
endif()

# The desktop's view of the Linux package: its menu entry, its icon in the hicolor theme, the
# copyright and changelog files every Debian package carries, and a manual page for each program.
if(NOT WIN32)
  set(pexlo_packaging ${PROJECT_SOURCE_DIR}/packaging/linux)
  set(pexlo_generated ${PROJECT_BINARY_DIR}/packaging)
  configure_file(${pexlo_packaging}/${PEXLO_PACKAGE_NAME}.desktop.in ${pexlo_generated}/${PEXLO_PACKAGE_NAME}.desktop @ONLY)
  configure_file(${pexlo_packaging}/changelog.in ${pexlo_generated}/changelog @ONLY)
  # Compressed without a time stamp, so that the same sources give the same package.
  execute_process(COMMAND gzip -9nfk ${pexlo_generated}/changelog)
  install(FILES ${pexlo_generated}/${PEXLO_PACKAGE_NAME}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/vorquil_logo.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps
    RENAME ${PEXLO_PACKAGE_NAME}.png)
  install(FILES ${pexlo_packaging}/copyright ${pexlo_generated}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PEXLO_PACKAGE_NAME})
  foreach(program pexlo pexlo-components pexlo-scenarios)
    configure_file(${pexlo_packaging}/man/${program}.1.in ${pexlo_generated}/${program}.1 @ONLY)
    execute_process(COMMAND gzip -9nfk ${pexlo_generated}/${program}.1)
    install(FILES ${pexlo_generated}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endif()

set(CPACK_PACKAGE_NAME ${PEXLO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR VORQUIL)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hardware diagnosis for notebooks and desktops")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://${PEXLO_WEB_HOST}/")
set(CPACK_PACKAGE_CONTACT ${PEXLO_SUPPORT_CONTACT})
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PEXLO_DISPLAY_NAME})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PEXLO_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  # The Start-menu entry: pexlo.exe, named as the product.
  set(CPACK_PACKAGE_EXECUTABLES pexlo ${PEXLO_DISPLAY_NAME})
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  # A 64-bit installer, like the program: wine64 (and Windows without its 32-bit layer) runs it.
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_NSIS_PACKAGE_NAME ${PEXLO_DISPLAY_NAME})
  set(CPACK_NSIS_DISPLAY_NAME ${PEXLO_DISPLAY_NAME})
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/assets/vorquil.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/assets/vorquil.ico)
  set(CPACK_NSIS_INSTALLED_ICON_NAME pexlo.exe)
  set(CPACK_NSIS_URL_INFO_ABOUT "https://${PEXLO_WEB_HOST}/")
  set(CPACK_NSIS_HELP_LINK "https://${PEXLO_WEB_HOST}/request-help/")
  set(CPACK_NSIS_CONTACT ${PEXLO_SUPPORT_CONTACT})
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # CPack puts the summary first and indents each line of this text below it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "One button gives a full, self-contained HTML report of the
machine with advice; single components and common problem scenarios can be
checked on their own, and past diagnoses stay in a history. The window is
pexlo; the console programs are pexlo-components and pexlo-scenarios.")
  # The libraries come from the binaries; the tools the checks run come from here. Always: ip and the
  # process tools. Most machines have the rest; a check whose tool is missing says it could not run.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "iproute2, procps")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "iputils-ping, smartmontools, dmidecode, iw, nftables, systemd, xdg-utils, fonts-noto-color-emoji")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "network-manager, nvme-cli, power-profiles-daemon, iptables, ufw, firewalld")
endif()

include(CPack)
