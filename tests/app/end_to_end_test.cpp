// The program binary on a data folder made by the data builder: it opens
// its window, runs paced frames until the scripted close and exits with 0,
// and says in its state log where it stood; a road it cannot play ends the
// run with the road's exit code.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "system/files/temp_folder.h"
#include "tools/demo_data_writer.h"

namespace {

// The build folder: where this test program lives, beside the game and the builder.
std::string BuildFolder()
{
    char szPath[PATH_MAX] = {};
    const ssize_t iLength = ::readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    if (iLength <= 0) {
        return ".";
    }
    return std::filesystem::path(std::string(szPath, static_cast<size_t>(iLength))).parent_path().string();
}

// Runs a program in a folder; its exit status, or -1 when it did not end
// within the limit (it is then killed) or could not be started.
int RunIn(const std::string& sFolder, const std::string& sProgram, const std::vector<std::string>& args,
          int iLimitSeconds, const std::string& sErrorFile = "")
{
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigset_t oldMask;
    pthread_sigmask(SIG_BLOCK, &childSignal, &oldMask);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(sFolder.c_str()) != 0) {
            _exit(126);
        }
        if (!sErrorFile.empty() && std::freopen(sErrorFile.c_str(), "w", stderr) == nullptr) {
            _exit(125);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(sProgram.c_str()));
        for (const std::string& s : args) {
            argv.push_back(const_cast<char*>(s.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(sProgram.c_str(), argv.data());
        _exit(127);
    }
    int iStatus = -1;
    if (pid > 0) {
        timespec limit{iLimitSeconds, 0};
        bool bEnded = false;
        while (!bEnded) {
            if (::waitpid(pid, &iStatus, WNOHANG) == pid) {
                bEnded = true;
                break;
            }
            if (::sigtimedwait(&childSignal, nullptr, &limit) < 0 && errno == EAGAIN) {
                break;  // the limit passed
            }
        }
        if (!bEnded) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &iStatus, 0);
            iStatus = -1;
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    if (iStatus == -1 || !WIFEXITED(iStatus)) {
        return -1;
    }
    return WEXITSTATUS(iStatus);
}

// A file's text; "" when it cannot be read.
std::string ReadText(const std::string& sPath)
{
    std::string sText;
    if (std::FILE* pFile = std::fopen(sPath.c_str(), "r")) {
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof(buf), pFile)) > 0) {
            sText.append(buf, n);
        }
        std::fclose(pFile);
    }
    return sText;
}

class EndToEndTest : public TempFolderTest {};

TEST_F(EndToEndTest, GameRunsOnTheDemoDataAndExitsCleanly)
{
    const std::string sBuild = BuildFolder();
    const std::string sGame = sBuild + "/orvalquent";
    const std::string sBuilder = sBuild + "/orv_databuild";
    ASSERT_TRUE(std::filesystem::exists(sGame)) << "build the target orvalquent first: " << sGame;
    ASSERT_TRUE(std::filesystem::exists(sBuilder)) << "build the target orv_databuild first: " << sBuilder;

    const std::string sData = At("demo");
    // Writing the whole demo set takes the thread checker's build well over a
    // minute on a loaded machine.
    ASSERT_EQ(RunIn(m_sRoot, sBuilder, {"demo", sData, "--quit-after", "600"}, 300), 0);
    EXPECT_TRUE(std::filesystem::exists(sData + "/ApplicationConfig.ini"));
    std::set<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(sData)) {
        before.insert(entry.path().filename().string());
    }
    const std::string sLog = At("run.log");
    EXPECT_EQ(RunIn(sData, sGame, {}, 300, sLog), 0);
    // The program writes nothing but its saves, and its first run writes the system file.
    bool bSystemFile = false;
    for (const auto& entry : std::filesystem::directory_iterator(sData)) {
        const std::string sName = entry.path().filename().string();
        EXPECT_TRUE(before.count(sName) != 0 || sName.rfind("zavd_", 0) == 0) << sName;
        bSystemFile = bSystemFile || (before.count(sName) == 0 && sName.rfind("zavd_", 0) == 0);
    }
    EXPECT_TRUE(bSystemFile) << "no save file was written";
    // Its state log: the boot, the logo sequence with its pictures and the
    // title, in that order, within the 600 passes before the close.
    const std::string sText = ReadText(sLog);
    size_t uAt = 0;
    for (const char* psz : {"scene BOOT start", "screen boot/loading", "scene BOOT end", "scene LOGO start",
                            "screen logo/picture", "scene TITLE start", "screen title/"}) {
        const size_t uFound = sText.find(psz, uAt);
        ASSERT_NE(uFound, std::string::npos) << psz << " after byte " << uAt << " of:\n" << sText;
        uAt = uFound;
    }
}

TEST_F(EndToEndTest, ARoadThatCannotBePlayedEndsTheRunWithItsCode)
{
    const std::string sBuild = BuildFolder();
    const std::string sData = At("demo");
    ASSERT_EQ(RunIn(m_sRoot, sBuild + "/orv_databuild", {"demo", sData, "--quit-after", "600"}, 300), 0);
    // A wait that cannot be met ends the run with the road's code before the close.
    {
        std::FILE* pFile = std::fopen((sData + "/road.txt").c_str(), "w");
        ASSERT_NE(pFile, nullptr);
        std::fputs("orvalquent-road 1\nwait title/menu 20\n", pFile);
        std::fclose(pFile);
    }
    const std::string sLog = At("road.log");
    EXPECT_EQ(RunIn(sData, sBuild + "/orvalquent", {}, 120, sLog), 3);
    const std::string sText = ReadText(sLog);
    EXPECT_NE(sText.find("road: line 2: waited 20 passes for 'title/menu', found 'boot/loading'"), std::string::npos)
        << sText;
}

TEST_F(EndToEndTest, ARoadClosesTheTitlesNoticesAndReachesItsMenu)
{
    const std::string sBuild = BuildFolder();
    const std::string sData = At("demo");
    ASSERT_EQ(RunIn(m_sRoot, sBuild + "/orv_databuild", {"demo", sData, "--quit-after", "3000"}, 300), 0);
    // Decide until the press to start, then to the menu, and quit there.
    {
        std::FILE* pFile = std::fopen((sData + "/road.txt").c_str(), "w");
        ASSERT_NE(pFile, nullptr);
        std::fputs("orvalquent-road 1\nuntil title/press_start 1800\n  tap k\n  idle 20\nend\n"
                   "tap k\nwait title/menu 600\nquit\n",
                   pFile);
        std::fclose(pFile);
    }
    const std::string sLog = At("road.log");
    EXPECT_EQ(RunIn(sData, sBuild + "/orvalquent", {}, 300, sLog), 0);
    // The content notice waits for decide, then the press to start and the
    // menu; the demo's tower is open from the start without a notice of its
    // own (an unlock notice would stand in the road's way).
    const std::string sText = ReadText(sLog);
    size_t uAt = 0;
    for (const char* psz : {"scene TITLE start", "screen title/notice\n", "screen title/press_start\n",
                            "screen title/menu\n"}) {
        const size_t uFound = sText.find(psz, uAt);
        ASSERT_NE(uFound, std::string::npos) << psz << " after byte " << uAt << " of:\n" << sText;
        uAt = uFound;
    }
    EXPECT_EQ(sText.find("screen title/unlock\n"), std::string::npos) << sText;
}

TEST_F(EndToEndTest, BuilderRefusesBadArguments)
{
    const std::string sBuilder = BuildFolder() + "/orv_databuild";
    ASSERT_TRUE(std::filesystem::exists(sBuilder));
    EXPECT_EQ(RunIn(m_sRoot, sBuilder, {"demo"}, 60), 2);
    EXPECT_EQ(RunIn(m_sRoot, sBuilder, {"demo", At("x"), "--quit-after", "soon"}, 60), 2);
    EXPECT_EQ(RunIn(m_sRoot, sBuilder, {"other", At("x")}, 60), 2);
}

TEST(DemoData, WriterTexts)
{
    EXPECT_EQ(MakeSettingsText("."), "[database]\npath=.\n");
    EXPECT_EQ(MakeQuitScriptText(30), "orvalquent-headless-script 1\n# close the window in pass 30\n30 close\n");
}

}  // namespace
