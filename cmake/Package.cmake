# The Debian package of an installed build (cpack -G DEB in a release build;
# scripts/package makes and checks it).
#
# Depends names the package of every shared library the binaries link and
# of the two the program loads when it needs them (libarchive, libcrypto),
# which no link step records; the suite checks the list against the
# installed binaries. The xcb platform plugin the desktop window needs is
# a package of its own. The external unpackers are only suggested: without
# them those archive kinds stay in the inbound with a message.
set(CPACK_PACKAGE_NAME harbinet)
set(CPACK_PACKAGE_VENDOR Harbinet)
set(CPACK_PACKAGE_CONTACT "Harbinet <harbinet@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FidoNet point program")
set(CPACK_PACKAGE_DESCRIPTION
    "Harbinet reads and writes FidoNet netmail and echomail offline, tosses\n"
    "incoming packets into its own message base, scans outgoing mail into\n"
    "packets and calls the uplinks over BinkP or EMSI. Every job also runs\n"
    "without a display, from cron or from systemd timers.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(HARBINET_DEB_DEPENDS
    "libc6 (>= 2.36)"
    "libstdc++6 (>= 12)"
    "libgcc-s1"
    "libqt6core6 (>= 6.4)"
    "libqt6gui6 (>= 6.4)"
    "libqt6widgets6 (>= 6.4)"
    "libqt6printsupport6 (>= 6.4)"
    "qt6-qpa-plugins"
    "libglx0"
    "libopengl0"
    "zlib1g"
    "libarchive13"
    "libssl3")
list(JOIN HARBINET_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "arj, nomarch, zip, lhasa")
include(CPack)
