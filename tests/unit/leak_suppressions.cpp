// Fontconfig keeps its font patterns for the life of the process (cairo and poppler find fonts through it); the
// leak checker of the sanitizer build would report them at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
