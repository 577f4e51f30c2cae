# Run by CPack on the staged install tree before it packs the .deb: the zsh
# completion in Debian's place for packages (vendor-completions, which
# Debian's zsh searches; site-functions is the local admin's), the man pages
# and the README compressed as Debian wants them, and the package's
# copyright file (the licence of LICENSE, which it replaces there) and
# changelog in /usr/share/doc/quillo.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}")
  set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()

set(site "${root}/share/zsh/site-functions")
set(vendor "${root}/share/zsh/vendor-completions")
if(EXISTS "${site}/_quillo")
  file(MAKE_DIRECTORY "${vendor}")
  file(RENAME "${site}/_quillo" "${vendor}/_quillo")
  file(REMOVE_RECURSE "${site}")  # it held only this file
  file(GLOB_RECURSE pages_naming_it "${root}/share/man/*.[1-9]" "${root}/share/doc/*/README.md")
  foreach(named IN LISTS pages_naming_it)
    file(READ "${named}" text)
    string(REPLACE "zsh/site-functions" "zsh/vendor-completions" text "${text}")
    file(WRITE "${named}" "${text}")
  endforeach()
endif()

file(GLOB_RECURSE pages "${root}/share/man/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not compress ${page}")
  endif()
endforeach()

set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(REMOVE "${doc}/LICENSE")  # its text is in the copyright file
if(EXISTS "${doc}/README.md")
  execute_process(COMMAND gzip -9nf "${doc}/README.md" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not compress the README")
  endif()
endif()
# The licence text of LICENSE from its permission notice on, each line
# indented, an empty line as " .", as the copyright format wants it.
file(READ "${CPACK_QUILLO_SOURCE_DIR}/LICENSE" license)
string(REGEX REPLACE "^.*\n(Permission )" "\\1" license "${license}")
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" license "${license}")
set(license " ${license}")
file(WRITE "${doc}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: Quillo\n"
  "\n"
  "Files: *\n"
  "Copyright: ${CPACK_QUILLO_YEAR} the Quillo authors\n"
  "License: MIT\n"
  "${license}")
file(WRITE "${doc}/changelog"
  "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n"
  "\n"
  "  * Quillo ${CPACK_PACKAGE_VERSION}.\n"
  "\n"
  " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${CPACK_QUILLO_CHANGELOG_DATE}\n")
execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not compress the changelog")
endif()
file(CHMOD_RECURSE "${doc}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
