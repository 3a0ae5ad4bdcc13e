# What `cmake --install` puts where, and the Debian package made from it with
# `cpack -G DEB`. A program is installed by naming it in QORP_PROGRAMS; every
# doc/*.1 is installed as its manual page, compressed as Debian packages ship
# them (gzip -n: no name or time in the file). Two packages made from the same
# build are identical when SOURCE_DATE_EPOCH is set (cpack then gives every file
# that time); without it they differ in the files' times.
include(GNUInstallDirs)

set(CPACK_PACKAGE_VERSION 1.0.0)
set(QORP_MAINTAINER "qorplrpt maintainers <qorplrpt@example.org>" CACHE STRING
  "The package's Maintainer: a name and a mail address")

set(QORP_PROGRAMS qorplrpt qorptally mcvtool)
file(GLOB QORP_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/*.1)
set(QORP_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/qorplrpt)

install(TARGETS ${QORP_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cpack, or cmake --install --strip) also drops the sections
# that only name the compiler, as Debian's own packaging tools do.
foreach(program ${QORP_PROGRAMS})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endforeach()
set(compressed_pages)
foreach(page ${QORP_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${page} ${compressed}
    DEPENDS ${page} VERBATIM)
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${QORP_DOC_DIR})
# The licence in Debian's machine-readable form, and the changelog that Debian
# packages carry, naming the maintainer set above.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${QORP_DOC_DIR})
set(changelog ${CMAKE_BINARY_DIR}/debian/changelog)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${changelog} @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${changelog} ${changelog}.gz
  DEPENDS ${changelog} VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${QORP_DOC_DIR})
# The README's pictures, at the place its links name.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/doc/screens DESTINATION ${QORP_DOC_DIR}/doc)
install(FILES ${CMAKE_SOURCE_DIR}/doc/qorptally-sample.png DESTINATION ${QORP_DOC_DIR}/doc)
# The sample board as committed: not a report or log that a run left beside it.
set(QORP_SAMPLE_BOARD QORPLRPT.SPC qorpolls.mcv qorpolls.txt qorprsps.txt)
list(TRANSFORM QORP_SAMPLE_BOARD PREPEND ${CMAKE_SOURCE_DIR}/examples/board/
  OUTPUT_VARIABLE sample_board_files)
install(FILES ${sample_board_files} DESTINATION ${QORP_DOC_DIR}/examples/board)

set(CPACK_PACKAGE_NAME qorplrpt)
set(CPACK_PACKAGE_CONTACT "${QORP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "report utility for a bulletin board's polls and questionnaires")
# cpack puts the summary on the Description line itself: this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "qorplrpt reads the answers that a bulletin board's users gave to its
questionnaires and writes a plain-text report: for every question, every
answer pattern of the sysop's template with its count among male, female,
paid and free users and overall. It runs in batch mode for cron, or
interactively with a menu and a template editor in a text terminal of at
least 80 columns and 24 lines.
.
qorptally writes the same numbers as JSON, CSV or a web page with charts.
.
mcvtool builds and lists the board's compiled message files (.MCV).")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
# dpkg-shlibdeps (dpkg-dev) names the libraries the programs link: ncurses, libc,
# the C++ run-time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
