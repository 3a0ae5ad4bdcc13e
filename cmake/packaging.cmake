# What `cmake --install` puts where, and the Debian package made from it with
# `cpack -G DEB`. A program is installed by naming it in QORP_PROGRAMS; every
# doc/*.1 is installed as its manual page, compressed as Debian packages ship
# them (gzip -n: no name or time in the file, so that the package is the same
# from one build to the next).
include(GNUInstallDirs)

set(QORP_PROGRAMS qorplrpt qorptally mcvtool)
file(GLOB QORP_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/*.1)
set(QORP_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/qorplrpt)

install(TARGETS ${QORP_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
# The README's pictures, at the place its links name.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/doc/screens DESTINATION ${QORP_DOC_DIR}/doc)
install(FILES ${CMAKE_SOURCE_DIR}/doc/qorptally-sample.png DESTINATION ${QORP_DOC_DIR}/doc)
# The sample board as committed: not a report or log that a run left beside it.
set(QORP_SAMPLE_BOARD QORPLRPT.SPC qorpolls.mcv qorpolls.txt qorprsps.txt)
list(TRANSFORM QORP_SAMPLE_BOARD PREPEND ${CMAKE_SOURCE_DIR}/examples/board/
  OUTPUT_VARIABLE sample_board_files)
install(FILES ${sample_board_files} DESTINATION ${QORP_DOC_DIR}/examples/board)

set(CPACK_PACKAGE_NAME qorplrpt)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "qorplrpt maintainers <qorplrpt@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "report utility for a bulletin board's polls and questionnaires")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
qorplrpt reads the answers that a bulletin board's users gave to its
questionnaires and writes a plain-text report: for every question, every
answer pattern of the sysop's template with its count among male, female,
paid and free users and overall. It runs in batch mode for cron, or
interactively with a menu and a template editor on an 80x25 text screen.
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
