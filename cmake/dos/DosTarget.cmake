# The DOS program: `cmake --build <dir> --target quillo_dos` builds
# QUILLO.EXE (and the DOS test tool) into <dir>/dos with the system
# compiler through scripts/build-dos, which reports the segment sizes and
# fails when one would overflow. Not part of the default build.
add_custom_target(quillo_dos
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-dos ${CMAKE_BINARY_DIR}/dos
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Building QUILLO.EXE for DOS"
  USES_TERMINAL
  VERBATIM)
