# The Debian package: `cpack -G DEB` in a build directory gives
# quillo_<version>_<arch>.deb, installed under /usr, its dependencies
# found by dpkg-shlibdeps. A script run on the staged files before they
# are packed adds what a Debian package carries beyond `cmake --install`:
# compressed man pages, the copyright file and a changelog.
set(QUILLO_PACKAGE_MAINTAINER "Quillo authors <quillo@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME quillo)
set(CPACK_PACKAGE_VENDOR "the Quillo authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "date and time utility for shell scripts and bulletin-board systems")
set(CPACK_PACKAGE_DESCRIPTION [[
Quillo runs one command per call: it shows or converts dates and Julian
day numbers, tells the day of the week through its exit code, renames
files after the date, stamps the date and time into screen files and
offers a calendar in the terminal. Scripts test its exit codes, and the
shell integration leaves the date and time in shell variables.]])
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUILLO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The completions work without it; with it, bash offers the command words.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
# The architecture the program was built for: a cross build's is not the
# machine's.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
else()
  execute_process(COMMAND dpkg --print-architecture
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(TARGET quillo_test_support)
  target_compile_definitions(quillo_test_support PUBLIC
    QUILLO_PACKAGE_ARCHITECTURE="${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
endif()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/deb/debian-files.cmake)
set(CPACK_QUILLO_SOURCE_DIR ${CMAKE_SOURCE_DIR})
# The changelog's date and the copyright year: the moment of the build,
# SOURCE_DATE_EPOCH when set.
string(TIMESTAMP CPACK_QUILLO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP CPACK_QUILLO_YEAR "%Y" UTC)
include(CPack)
