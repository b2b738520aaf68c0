# The Debian package (scripts/package.sh runs CPack): what `cmake --install` puts in place,
# stripped, under /usr, with the shared libraries it needs found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's own revision: its changelog (data/debian/changelog) names this version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time music visualiser: waves and flames drawn to the sound")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Morvane samples sound (the desktop's output, the line input or microphone,\n\
an audio file, or a tune of its own) and turns it into moving 256-colour\n\
graphics: waves, flames that smear and fade the history, mirrored and rotated\n\
displays, palettes and pictures. It plays albums as audio CDs in its own CD-ROM\n\
drive and renders songs to videos.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Morvane developers <morvane@morvane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
