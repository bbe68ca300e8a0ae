// Fontconfig keeps its font configuration for the life of the process; the
// leak checker would report it as soon as a test shows a window.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
