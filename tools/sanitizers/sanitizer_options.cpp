// The options every program of a sanitizer build runs under, the tests, the soak, the fuzzers and
// the demo that tests start alike, compiled into each of them (cmake/sanitizers.cmake), so that
// no caller has to set them. An option set in the environment (ASAN_OPTIONS and the like) is
// read after these and wins.

extern "C" {

// Every report ends the program with a failure; leaks are checked at exit.
const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1:strict_string_checks=1"; }
const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
const char* __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }
const char* __lsan_default_options() { return "print_suppressions=0"; }

// Only the uninstrumented system libraries are named, never the program's own code: SDL keeps
// some allocations for the life of the process, and the X and D-Bus libraries do the same; TSan
// cannot see into them either.
const char* __lsan_default_suppressions() { return "leak:libSDL2\nleak:libX11\nleak:libdbus\n"; }
const char* __tsan_default_suppressions() { return "race:libSDL2\nrace:libX11\nrace:libdbus\n"; }

}
