# The test programs. Each is configured only when everything its tests
# need is on the machine; otherwise configure says once which Debian
# packages are missing (scripts/install-deps installs them) and the program
# builds without those tests.
#   -DQUILLO_TESTS=OFF            no tests at all
#   -DQUILLO_TESTS_REQUIRED=ON    this configure fails when a test program
#                                 cannot be built (scripts/test sets it)
option(QUILLO_TESTS "Build the tests" ON)
set(tests_required ${QUILLO_TESTS_REQUIRED})
unset(QUILLO_TESTS_REQUIRED CACHE)  # for one configure only
if(NOT QUILLO_TESTS)
  return()
endif()

# The Debian packages of what the tests need that the machine lacks.
set(tests_missing)
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  list(APPEND tests_missing libgtest-dev)
endif()
# An independent calendar library that the date checks compare with.
find_path(QUILLO_DATE_ORACLE_INCLUDE date/julian.h)
if(NOT QUILLO_DATE_ORACLE_INCLUDE)
  list(APPEND tests_missing libhowardhinnant-date-dev)
endif()
# The clock library of the architecture the program is built for (a machine
# may hold several: libfaketime:arm64 beside the native one), in the
# multiarch directory the compiler names (gcc -print-multiarch).
if(CMAKE_LIBRARY_ARCHITECTURE)
  find_file(QUILLO_FAKETIME_LIBRARY libfaketime.so.1
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()
find_program(QUILLO_FAKETIME faketime)
if(NOT QUILLO_FAKETIME_LIBRARY OR NOT QUILLO_FAKETIME)
  list(APPEND tests_missing faketime)
endif()
# Programs the end-to-end and terminal tests run.
foreach(tool_package IN ITEMS tmux:tmux zsh:zsh bash:bash groff:groff-base
                              dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev)
  string(REPLACE ":" ";" tool_package ${tool_package})
  list(GET tool_package 0 tool)
  list(GET tool_package 1 package)
  string(MAKE_C_IDENTIFIER "QUILLO_PROGRAM_${tool}" variable)
  find_program(${variable} ${tool})
  if(NOT ${variable})
    list(APPEND tests_missing ${package})
  endif()
endforeach()

# The packages a test program needs that are missing.
function(quillo_missing_for dir out)
  set(needs libgtest-dev)
  if(dir STREQUAL "datelib")
    list(APPEND needs libhowardhinnant-date-dev)
  elseif(dir STREQUAL "platform/posix")
    list(APPEND needs tmux)
  elseif(dir STREQUAL "e2e")
    list(APPEND needs faketime tmux zsh bash groff-base dpkg dpkg-dev)
  endif()
  list(JOIN needs "|" alternatives)
  set(missing ${tests_missing})
  list(FILTER missing INCLUDE REGEX "^(${alternatives})$")
  set(${out} ${missing} PARENT_SCOPE)
endfunction()

set(test_dirs ${QUILLO_SUBSYSTEMS} platform/common platform/posix e2e)
set(skipped_tests)
set(skipped_packages)
set(buildable_dirs)
foreach(dir IN LISTS test_dirs)
  quillo_missing_for(${dir} packages)
  string(REPLACE "/" "_" name "${dir}")
  if(packages)
    list(APPEND skipped_tests test_${name})
    list(APPEND skipped_packages ${packages})
  else()
    list(APPEND buildable_dirs ${dir})
  endif()
endforeach()
if(skipped_tests)
  list(REMOVE_DUPLICATES skipped_packages)
  list(JOIN skipped_tests " " skipped_text)
  list(JOIN skipped_packages " " packages_text)
  string(CONCAT note "Not building the tests ${skipped_text}: the Debian packages ${packages_text} are missing "
                     "(scripts/install-deps installs them; scripts/test installs them and runs every test)")
  if(tests_required)
    message(FATAL_ERROR "${note}")
  endif()
  message(STATUS "${note}")
endif()
if(NOT buildable_dirs)
  return()
endif()

enable_testing()
include(GoogleTest)
file(GLOB test_support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(quillo_test_support STATIC ${test_support})
target_include_directories(quillo_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(quillo_test_support PUBLIC quillo_all GTest::gtest)
target_compile_definitions(quillo_test_support PUBLIC
  QUILLO_BINARY="$<TARGET_FILE:quillo>"
  QUILLO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QUILLO_CPACK="${CMAKE_CPACK_COMMAND}")
# How the tests start the built program and freeze its clock: the clock
# library found above and, in a cross build, the emulator that runs the
# program (the test programs themselves run under it too, see below).
set(QUILLO_TEST_LAUNCHER)
foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
  string(APPEND QUILLO_TEST_LAUNCHER "\"${word}\", ")
endforeach()
if(NOT QUILLO_FAKETIME_LIBRARY)
  set(QUILLO_FAKETIME_LIBRARY "")
endif()
if(QUILLO_STATIC)
  set(QUILLO_STATIC_PROGRAM true)
else()
  set(QUILLO_STATIC_PROGRAM false)
endif()
configure_file(${CMAKE_SOURCE_DIR}/tests/support/build_setup.h.in
               ${CMAKE_BINARY_DIR}/tests/support/build_setup.h @ONLY)
target_include_directories(quillo_test_support PUBLIC ${CMAKE_BINARY_DIR}/tests)
# One test program per subsystem (tests beside their sources), and one for
# the end-to-end tests that run the built binary.
foreach(dir IN LISTS buildable_dirs)
  if(dir STREQUAL "e2e")
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
  else()
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*_test.cpp)
  endif()
  if(tests)
    string(REPLACE "/" "_" name "${dir}")
    add_executable(test_${name} ${tests})
    target_link_libraries(test_${name} PRIVATE quillo_test_support GTest::gtest_main)
    add_dependencies(test_${name} quillo)
    # Under qemu-user a dynamically linked guest hangs in fork(); the test
    # programs fork for every run, so a cross build links them statically.
    # The program itself stays dynamic: the clock library is preloaded
    # into its C library.
    if(CMAKE_CROSSCOMPILING)
      target_link_options(test_${name} PRIVATE -static)
    endif()
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60)
  endif()
endforeach()
if(TARGET test_datelib)
  target_include_directories(test_datelib SYSTEM PRIVATE ${QUILLO_DATE_ORACLE_INCLUDE})
endif()
