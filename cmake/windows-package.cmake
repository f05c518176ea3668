# The ZIP people download: the program, its picture and the keys, in one folder.
install(TARGETS lightdemo RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/ow.bmp DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/docs/keys.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
