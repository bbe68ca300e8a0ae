# Run at install time: writes the manual page and the systemd units with the
# paths of this install's prefix (as "cmake --install --prefix" gives it, not
# the prefix configured) and installs them; file(INSTALL) honours DESTDIR.
# Set by the caller: HARBINET_TEMPLATE_DIR (dist/ of the source),
# HARBINET_WRITE_DIR (a directory of the build tree) and the install
# directories HARBINET_BINDIR, HARBINET_DATADIR and HARBINET_MANDIR.
function(harbinet_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

harbinet_full_path(CMAKE_INSTALL_FULL_BINDIR "${HARBINET_BINDIR}")
harbinet_full_path(harbinet_full_datadir "${HARBINET_DATADIR}")
harbinet_full_path(harbinet_full_mandir "${HARBINET_MANDIR}")
set(HARBINET_FULL_DATA_DIR "${harbinet_full_datadir}/harbinet")

configure_file("${HARBINET_TEMPLATE_DIR}/harbinet.1.in" "${HARBINET_WRITE_DIR}/harbinet.1" @ONLY)
# harbinet-desktop is described on the same page.
file(INSTALL "${HARBINET_WRITE_DIR}/harbinet.1" "${HARBINET_TEMPLATE_DIR}/harbinet-desktop.1"
     DESTINATION "${harbinet_full_mandir}/man1")

# The units name the installed binary by its full path.
set(harbinet_units)
foreach(unit harbinet-answer.service harbinet-poll.service harbinet-poll.timer)
  configure_file("${HARBINET_TEMPLATE_DIR}/systemd/${unit}.in" "${HARBINET_WRITE_DIR}/systemd/${unit}" @ONLY)
  list(APPEND harbinet_units "${HARBINET_WRITE_DIR}/systemd/${unit}")
endforeach()
file(INSTALL ${harbinet_units} DESTINATION "${HARBINET_FULL_DATA_DIR}/systemd")
