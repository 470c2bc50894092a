// Default options of the sanitizer runtimes for the test executables of a sanitizer build. The runtimes
// read these before their *_OPTIONS environment variables, which can still override any of them, so the
// suppressions apply however the tests are started (CTest, or a test executable run by hand).
#define TARVOLIN_SANITIZER_OPTION extern "C" __attribute__((visibility("default"), used)) const char*

// AddressSanitizer stops at the first fault and reports leaks at exit (through LeakSanitizer).
TARVOLIN_SANITIZER_OPTION __asan_default_options() { return "halt_on_error=1:detect_leaks=1"; }
TARVOLIN_SANITIZER_OPTION __lsan_default_options() {
  return "suppressions=" TARVOLIN_SANITIZER_SUPPRESSIONS "/lsan.supp:print_suppressions=0";
}
TARVOLIN_SANITIZER_OPTION __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
// ThreadSanitizer reports every race and lock-order inversion with both stacks; the test fails at exit.
// Threads left unjoined at exit are not reported: the shared thread pool lives as long as the process and
// its threads are never joined by design (the application drains the pool, then exits).
TARVOLIN_SANITIZER_OPTION __tsan_default_options() {
  return "suppressions=" TARVOLIN_SANITIZER_SUPPRESSIONS
         "/tsan.supp:second_deadlock_stack=1:print_suppressions=0:report_thread_leaks=0";
}
