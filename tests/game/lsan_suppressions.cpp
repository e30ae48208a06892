// The game runs its sound on the engine library over SDL's audio, which keep
// a few blocks until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2\nleak:libFAudio\nleak:libdbus-1.so\n"; }
