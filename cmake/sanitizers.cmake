# The sanitizers a build may carry (LIGHTDEMO_SANITIZE): their compiler flags here, and the
# options their runtimes run under in tools/sanitizers/sanitizer_options.cpp, which is linked
# into every program of such a build.
set(LIGHTDEMO_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address (ASan+UBSan) or thread (TSan)")
if(LIGHTDEMO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(LIGHTDEMO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT LIGHTDEMO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LIGHTDEMO_SANITIZE must be empty, address or thread")
endif()
if(NOT LIGHTDEMO_SANITIZE STREQUAL "")
  # An object of its own, linked into every target made after it: the runtimes look for these
  # functions by name, so they must be in the program itself, not in an archive.
  add_library(sanitizer_options OBJECT ${PROJECT_SOURCE_DIR}/tools/sanitizers/sanitizer_options.cpp)
  target_compile_options(sanitizer_options PRIVATE -fno-sanitize=all)
  link_libraries(sanitizer_options)
endif()
