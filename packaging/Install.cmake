# What goes where: the one list of install rules that every package is
# made from (scripts/release makes them all).
#   - the POSIX build: `cmake --install` (a ~/.local or /usr/local install,
#     the static tarballs) and `cpack -G DEB` (packaging/deb);
#   - its component "freedos", installed only when asked for
#     (`cmake --install <dir> --component freedos`): the FreeDOS package's
#     tree of 8.3 names (packaging/freedos), after
#     `cmake --build <dir> --target quillo_dos`;
#   - the Windows build: the zip's folder (packaging/windows).
# A file for every package is one line in the list that fits it below.

# The samples the help names: screens to stamp and a BBS event batch file
# for DOS and one for Windows, DOS text (CR LF) on every host.
set(QUILLO_SAMPLES
    ${CMAKE_SOURCE_DIR}/packaging/samples/LOGO.ANS
    ${CMAKE_SOURCE_DIR}/packaging/samples/LOGO.ASC
    ${CMAKE_SOURCE_DIR}/packaging/samples/QU_BBS.BAT
    ${CMAKE_SOURCE_DIR}/packaging/samples/QU_BBS.CMD)

# The texts for DOS and Windows, made at configure time into
# <build>/package-texts with CR LF line ends.
set(QUILLO_TEXTS ${CMAKE_BINARY_DIR}/package-texts)
file(MAKE_DIRECTORY ${QUILLO_TEXTS})
function(quillo_dos_text from to)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${from})
  file(READ ${from} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${QUILLO_TEXTS}/${to} "${content}")
endfunction()
quillo_dos_text(${CMAKE_SOURCE_DIR}/LICENSE LICENSE.TXT)

# The manual for batch-file users, QUILLO.TXT: the man page's own source
# rendered as plain text with the register QB set, which trades the
# sections for Unix shells for those for DOS and Windows batch files;
# words are not hyphenated.
find_program(QUILLO_GROFF groff)
set(QUILLO_MANUAL)
if(QUILLO_GROFF)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/quillo.1.in)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
                          ${QUILLO_GROFF} -man -Tascii -rQB=1 -rHY=0 -P-cbou ${CMAKE_SOURCE_DIR}/doc/quillo.1.in
                  OUTPUT_FILE ${QUILLO_TEXTS}/QUILLO.LF RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "groff could not render doc/quillo.1.in as the batch-file manual")
  endif()
  quillo_dos_text(${QUILLO_TEXTS}/QUILLO.LF QUILLO.TXT)
  set(QUILLO_MANUAL ${QUILLO_TEXTS}/QUILLO.TXT)
else()
  message(STATUS "groff is missing (Debian: groff-base): the packages for DOS and Windows get no manual")
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # The zip's folder: the program, the wrapper that sets variables, the
  # texts and the samples.
  quillo_dos_text(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt README.txt)
  install(TARGETS quillo RUNTIME DESTINATION .)
  install(FILES ${CMAKE_BINARY_DIR}/quillo.cmd ${QUILLO_TEXTS}/README.txt ${QUILLO_MANUAL} DESTINATION .)
  install(FILES ${QUILLO_TEXTS}/LICENSE.TXT DESTINATION . RENAME LICENSE.txt)
  install(FILES ${QUILLO_SAMPLES} DESTINATION samples)
  return()
endif()

# The man page names the paths of the install it belongs to. The build tree
# gets one for the configured prefix (man ./build/quillo.1); the installed
# one is made again as it is installed, for the prefix of that install
# (cmake --install --prefix may differ from the configured one).
# zsh completions go where zsh looks for the site's own; the Debian package
# moves its one to vendor-completions (packaging/deb/debian-files.cmake).
set(QUILLO_ZSH_COMPLETIONS zsh/site-functions)
set(QUILLO_DATADIR ${CMAKE_INSTALL_FULL_DATADIR})
set(QUILLO_ZSH_COMPLETION_DIR ${QUILLO_DATADIR}/${QUILLO_ZSH_COMPLETIONS})
set(QUILLO_DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})
configure_file(doc/quillo.1.in ${CMAKE_BINARY_DIR}/quillo.1 @ONLY)
install(TARGETS quillo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Made straight into the destination, so that two installs at once (two
# packages built side by side) never share a file.
install(CODE "
  set(QUILLO_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  if(NOT IS_ABSOLUTE \"\${QUILLO_DATADIR}\")
    set(QUILLO_DATADIR \"\${CMAKE_INSTALL_PREFIX}/\${QUILLO_DATADIR}\")
  endif()
  set(QUILLO_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  if(NOT IS_ABSOLUTE \"\${QUILLO_DOCDIR}\")
    set(QUILLO_DOCDIR \"\${CMAKE_INSTALL_PREFIX}/\${QUILLO_DOCDIR}\")
  endif()
  set(QUILLO_ZSH_COMPLETION_DIR \"\${QUILLO_DATADIR}/${QUILLO_ZSH_COMPLETIONS}\")
  set(page \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/quillo.1\")
  message(STATUS \"Installing: \${page}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/doc/quillo.1.in\" \"\${page}\" @ONLY)
  file(CHMOD \"\${page}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${page}\")
  # The README, headed by the paths of this install.
  set(readme \"\$ENV{DESTDIR}\${QUILLO_DOCDIR}/README.md\")
  message(STATUS \"Installing: \${readme}\")
  file(READ \"${CMAKE_SOURCE_DIR}/README.md\" text)
  file(WRITE \"\${readme}\" \"This install: the program \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quillo, \"
    \"its manual page quillo(1), the shell integration \${QUILLO_DATADIR}/quillo/quillo.sh \"
    \"(. \${QUILLO_DATADIR}/quillo/quillo.sh), the completions in \${QUILLO_DATADIR}/bash-completion/completions \"
    \"and \${QUILLO_ZSH_COMPLETION_DIR}. Where the text below names files of the source tree \"
    \"(build/, shell/), these are their installed places.\\n\\n\${text}\")
  file(CHMOD \"\${readme}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${readme}\")
")
install(FILES shell/quillo.sh DESTINATION ${CMAKE_INSTALL_DATADIR}/quillo OPTIONAL)
install(FILES shell/quillo-completion.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME quillo)
install(FILES shell/_quillo DESTINATION ${CMAKE_INSTALL_DATADIR}/${QUILLO_ZSH_COMPLETIONS})
# The licence (the Debian package carries it in its copyright file
# instead) and the samples.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${QUILLO_SAMPLES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The FreeDOS package: FreeDOS installs it relative to %DOSDIR%.
set(QUILLO_SOURCE_TARBALL "" CACHE FILEPATH "The source tarball that the FreeDOS package carries (scripts/release)")
string(TIMESTAMP QUILLO_ENTERED_DATE "%Y-%m-%d" UTC)  # SOURCE_DATE_EPOCH when set
configure_file(packaging/freedos/QUILLO.LSM.in ${QUILLO_TEXTS}/QUILLO.LSM.LF @ONLY)
quillo_dos_text(${QUILLO_TEXTS}/QUILLO.LSM.LF QUILLO.LSM)
quillo_dos_text(${CMAKE_SOURCE_DIR}/packaging/freedos/README.TXT README.TXT)
set(freedos COMPONENT freedos EXCLUDE_FROM_ALL)
install(FILES ${QUILLO_TEXTS}/QUILLO.LSM DESTINATION APPINFO ${freedos})
install(FILES ${CMAKE_BINARY_DIR}/dos/QUILLO.EXE DESTINATION BIN ${freedos})
install(FILES ${QUILLO_TEXTS}/README.TXT ${QUILLO_MANUAL} ${QUILLO_TEXTS}/LICENSE.TXT ${QUILLO_SAMPLES}
        DESTINATION DOC/QUILLO ${freedos})
if(QUILLO_SOURCE_TARBALL)
  install(FILES ${QUILLO_SOURCE_TARBALL} DESTINATION SOURCE/QUILLO RENAME SOURCES.TGZ ${freedos})
endif()
