// The audio targets start the engine library, which starts the system's
// sound and message-bus libraries; they keep blocks until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libSDL2\nleak:libFAudio\nleak:libasound\nleak:libdbus-1.so\n";
}
