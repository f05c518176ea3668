# The sanitizers a build may carry (LIGHTDEMO_SANITIZE): their compiler flags and the options
# their runtimes run under, written here alone. Every test, the soak and the fuzzers of such a
# build run with LIGHTDEMO_SANITIZER_ENVIRONMENT (a list of NAME=value).
set(LIGHTDEMO_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address (ASan+UBSan) or thread (TSan)")
set(suppressions ${PROJECT_SOURCE_DIR}/tools/sanitizers)
set(LIGHTDEMO_SANITIZER_ENVIRONMENT "")
if(LIGHTDEMO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(LIGHTDEMO_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    "LSAN_OPTIONS=suppressions=${suppressions}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
elseif(LIGHTDEMO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(LIGHTDEMO_SANITIZER_ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${suppressions}/tsan.supp")
elseif(NOT LIGHTDEMO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LIGHTDEMO_SANITIZE must be empty, address or thread")
endif()
