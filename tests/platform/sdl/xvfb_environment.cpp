// The window backend's tests need an X display, and one that no other
// program shares: a window of another client on the same display takes the
// input focus from the game's window (which then pauses) and covers the
// pixels a test reads back. This program starts a virtual display of its own
// (Xvfb) for its tests, whatever DISPLAY says, and stops it at the end; when
// none can be had, every test fails (none is skipped).
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dlfcn.h>
#include <link.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <poll.h>
#include <string>

// The system's display and OpenGL libraries keep blocks until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libSDL2\nleak:_dri.so\nleak:libLLVM\nleak:libgallium\n"
           "leak:libGLX_mesa\nleak:libglapi\n";
}

namespace {

// The OpenGL driver is unloaded when the last window goes, before the leak
// check at exit could name it: after each test every library loaded is
// kept loaded, so that the suppressions above can match its frames. The
// thread checker has no leak check, and there each of these loads makes it
// list every library again (seconds per test): nothing is pinned.
#if defined(__SANITIZE_THREAD__)
constexpr bool PIN_LIBRARIES = false;
#else
constexpr bool PIN_LIBRARIES = true;
#endif

int PinLibrary(dl_phdr_info* pInfo, size_t, void*)
{
    const char* pszName = pInfo->dlpi_name;
    if (pszName != nullptr && pszName[0] == '/') ::dlopen(pszName, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

void PinAll()
{
    if (PIN_LIBRARIES) ::dl_iterate_phdr(&PinLibrary, nullptr);
}

class PinDriverListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { PinAll(); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { PinAll(); }
};

}  // namespace

std::string StartVirtualDisplay(pid_t* pPid, const char* pszScreen)
{
    *pPid = -1;
    int aPipe[2] = {-1, -1};
    if (::pipe(aPipe) != 0) {
        return "";
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(aPipe[0]);
        ::close(aPipe[1]);
        return "";
    }
    if (pid == 0) {
        ::close(aPipe[0]);
        // The server ends with the program that started it, and keeps its
        // output to itself.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int iNull = ::open("/dev/null", O_RDWR);
        if (iNull >= 0) {
            ::dup2(iNull, 0);
            ::dup2(iNull, 1);
            ::dup2(iNull, 2);
        }
        const std::string sFd = std::to_string(aPipe[1]);
        // No reset when the last client goes: each test connects anew.
        ::execlp("Xvfb", "Xvfb", "-displayfd", sFd.c_str(), "-screen", "0", pszScreen, "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    *pPid = pid;
    ::close(aPipe[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string sNumber;
    pollfd fd{aPipe[0], POLLIN, 0};
    char c = 0;
    while (::poll(&fd, 1, 20000) > 0 && ::read(aPipe[0], &c, 1) == 1 && c != '\n') {
        sNumber += c;
    }
    ::close(aPipe[0]);
    return sNumber.empty() ? "" : ":" + sNumber;
}

namespace {

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::testing::UnitTest::GetInstance()->listeners().Append(new PinDriverListener);
        const std::string sDisplay = StartVirtualDisplay(&m_pid, "1920x1080x24");
        ASSERT_FALSE(sDisplay.empty()) << "Xvfb could not be started (install xvfb)";
        setenv("DISPLAY", sDisplay.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    void TearDown() override
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int iStatus = 0;
            ::waitpid(m_pid, &iStatus, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

}  // namespace

void PinLoadedLibraries() { PinAll(); }

namespace {

[[maybe_unused]] ::testing::Environment* const g_pXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace
