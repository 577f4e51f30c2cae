# The Windows zip: `cpack -G ZIP` in the Windows build directory gives
# quillo-<version>-win64.zip with quillo.exe, quillo.cmd, README.txt and
# LICENSE.txt at its top, text files in CR LF.
set(QUILLO_TEXTS ${CMAKE_BINARY_DIR}/package-texts)
file(MAKE_DIRECTORY ${QUILLO_TEXTS})
foreach(text IN ITEMS README LICENSE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/windows/${text}.txt)
  file(READ ${CMAKE_SOURCE_DIR}/doc/windows/${text}.txt content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${QUILLO_TEXTS}/${text}.txt "${content}")
endforeach()
install(TARGETS quillo RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/quillo.cmd ${QUILLO_TEXTS}/README.txt ${QUILLO_TEXTS}/LICENSE.txt DESTINATION .)

set(CPACK_PACKAGE_NAME quillo)
set(CPACK_PACKAGE_VENDOR "the Quillo authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
