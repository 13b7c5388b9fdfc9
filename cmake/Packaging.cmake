# Installable packages.
#
# Linux: everything a desktop needs to show and start the application goes into the
# install tree next to the binary and the navigation guard (desktop entry, AppStream
# metadata, hicolor icons, manual page, Debian docs), and CPack makes a .deb of it:
#   cmake -S . -B build-pkg -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-pkg && cpack --config build-pkg/CPackConfig.cmake
# scripts/package does that with Debian's hardening flags.
#
# Windows: the NSIS script in packaging/windows makes the per-user installer; this file
# only writes the identity header it includes (build-dir/packaging/identity.nsh), so
# both packages take name, version and publisher from here.

set(SANVIR_PRODUCT_NAME "Sanvir")
set(SANVIR_APP_ID "com.sanvir.desktop")
set(SANVIR_PACKAGE_NAME "sanvir-desktop")
set(SANVIR_PUBLISHER "Sanvir Platform")
set(SANVIR_HOMEPAGE "https://sanvir.com")
set(SANVIR_PACKAGE_MAINTAINER "Sanvir Platform <desktop@sanvir.com>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")

set(_pkg_src "${CMAKE_CURRENT_LIST_DIR}/../packaging")
set(_pkg_out "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${_pkg_out}")

configure_file("${_pkg_src}/windows/identity.nsh.in" "${_pkg_out}/identity.nsh" @ONLY)

if(WIN32)
  return()
endif()

include(GNUInstallDirs)

install(FILES "${_pkg_src}/linux/${SANVIR_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${_pkg_src}/linux/${SANVIR_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The icon theme: every raster size made from the artwork, the double-density 128,
# and the artwork itself for any other size. The name is the desktop entry's Icon=.
set(_icons "${CMAKE_CURRENT_LIST_DIR}/../icons")
foreach(size 16 24 32 48 64 128 256)
  install(FILES "${_icons}/png/${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME "${SANVIR_APP_ID}.png")
endforeach()
install(FILES "${_icons}/128x128@2x.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128@2/apps"
        RENAME "${SANVIR_APP_ID}.png")
install(FILES "${_icons}/icon.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${SANVIR_APP_ID}.svg")

# Debian wants the manual page and the changelog compressed with gzip -9, without
# a name or time stamp in the header, so the package is the same on every build.
find_program(SANVIR_GZIP gzip REQUIRED)
configure_file("${_pkg_src}/linux/changelog.in" "${_pkg_out}/changelog" @ONLY)
add_custom_command(
  OUTPUT "${_pkg_out}/sanvir.1.gz" "${_pkg_out}/changelog.gz"
  COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" "${SANVIR_GZIP}"
          "${_pkg_src}/linux/sanvir.1" "${_pkg_out}/sanvir.1.gz"
  COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" "${SANVIR_GZIP}"
          "${_pkg_out}/changelog" "${_pkg_out}/changelog.gz"
  DEPENDS "${_pkg_src}/linux/sanvir.1" "${_pkg_out}/changelog"
  VERBATIM)
add_custom_target(sanvir-package-docs ALL
  DEPENDS "${_pkg_out}/sanvir.1.gz" "${_pkg_out}/changelog.gz")
install(FILES "${_pkg_out}/sanvir.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${_pkg_src}/linux/copyright" "${_pkg_out}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${SANVIR_PACKAGE_NAME}")

# The .deb.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${SANVIR_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${SANVIR_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "${SANVIR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${SANVIR_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop application of the Sanvir learning platform")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Sanvir is an online platform for teaching the Islamic (Sharia) sciences.
This application opens the platform in a window of its own: platform
pages and the video and sign-in services they rely on load in the window,
every other link opens in the user's own browser, mail program or dialler,
and the sign-in is kept between sessions.
.
منصة سنفير لتعليم العلوم الشرعية — تطبيق سطح المكتب")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SANVIR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "education")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Libraries come from dpkg-shlibdeps. What the engine loads at run time is named here:
# GIO's TLS backend (without it no https page loads), the engine's content sandbox
# (bubblewrap, and the filter of its session bus), Amiri (the Quranic marks and the
# ornate parentheses around every verse, which the system's DejaVu faces lack, and
# classical Naskh for vocalised text), and the media plugins the platform's videos
# play through. The Noto Arabic faces (Naskh, and Sans for interface text) come
# recommended: without them Amiri still shows every verse.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "glib-networking, bubblewrap, xdg-dbus-proxy, fonts-hosny-amiri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-noto-core, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
