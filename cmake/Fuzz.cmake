# libFuzzer targets (clang only): the core and the host built with coverage
# for the fuzzer and with AddressSanitizer and UndefinedBehaviorSanitizer,
# each target in fuzz/ linked with the fuzzer's own main.
#   CXX=clang++ cmake -S . -B build-fuzz -DQUILLO_FUZZ=ON -DQUILLO_TESTS=OFF
option(QUILLO_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)
if(NOT QUILLO_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QUILLO_FUZZ needs clang (CXX=clang++)")
endif()

# Stamping in place keeps only a few bytes of field places here, so that
# inputs of a few kilobytes also take the way that reads the file again for
# the rest.
add_compile_definitions(QUILLO_STAMP_PLACE_BYTES=8u)

set(QUILLO_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
foreach(lib IN LISTS QUILLO_CORE_LIBS ITEMS quillo_platform_common quillo_posix quillo_posix_test_controls)
  get_target_property(kind ${lib} TYPE)
  if(NOT kind STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${lib} PRIVATE ${QUILLO_FUZZ_FLAGS})
  endif()
endforeach()
target_compile_options(quillo PRIVATE ${QUILLO_FUZZ_FLAGS})
target_link_options(quillo PRIVATE -fsanitize=address,undefined)

file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
set(QUILLO_FUZZ_TARGETS)
foreach(source IN LISTS fuzz_sources)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${QUILLO_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE quillo_all)
  list(APPEND QUILLO_FUZZ_TARGETS ${name})
endforeach()
add_custom_target(fuzz DEPENDS ${QUILLO_FUZZ_TARGETS})
