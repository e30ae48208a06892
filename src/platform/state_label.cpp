// The state label and state log (see state_label.h).
#include "platform/state_label.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string_view>

namespace plat {

namespace {

struct StateLabel {
    StateLabelSource pfnSource = nullptr;
    StateChecksumSource pfnChecksum = nullptr;
    StateSightSource pfnSight = nullptr;
    std::string sLabel = "-";
    // Read by LogStateEvent from other threads.
    std::atomic<std::uint32_t> uPass = 0;
    std::atomic<bool> bLog = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::vector<std::string> heard;
};

StateLabel& State()
{
    static StateLabel s_state;
    return s_state;
}

}  // namespace

void SetStateLabelSource(StateLabelSource pfnSource)
{
    State().pfnSource = pfnSource;
}

void StepStateLabel()
{
    StateLabel& s = State();
    const std::uint32_t uPass = ++s.uPass;
    const char* pszLabel = s.pfnSource ? s.pfnSource() : nullptr;
    if (pszLabel == nullptr || pszLabel[0] == '\0') {
        pszLabel = "-";
    }
    if (s.sLabel != pszLabel) {
        if (s.sLabel.starts_with("stage/") && !std::string_view(pszLabel).starts_with("stage/")) {
            LogStateChecksum("stage_end");
        }
        s.sLabel = pszLabel;
        if (s.bLog) {
            std::fprintf(stderr, "state: pass %u t=%llu ms screen %s\n", uPass,
                         static_cast<unsigned long long>(GetStateMilliseconds()), s.sLabel.c_str());
        }
    }
}

const std::string& GetStateLabel()
{
    return State().sLabel;
}

std::uint32_t GetStatePass()
{
    return State().uPass;
}

std::uint64_t GetStateMilliseconds()
{
    const auto elapsed = std::chrono::steady_clock::now() - State().start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void LogSceneEvent(const char* pszScene, const char* pszWhat)
{
    const StateLabel& s = State();
    if (!s.bLog) {
        return;
    }
    std::fprintf(stderr, "state: pass %u t=%llu ms scene %s %s\n", s.uPass.load(),
                 static_cast<unsigned long long>(GetStateMilliseconds()), pszScene ? pszScene : "?",
                 pszWhat ? pszWhat : "");
}

void LogStateEvent(const char* pszWhat)
{
    const StateLabel& s = State();
    if (!s.bLog) {
        return;
    }
    std::fprintf(stderr, "state: pass %u t=%llu ms %s\n", s.uPass.load(),
                 static_cast<unsigned long long>(GetStateMilliseconds()), pszWhat ? pszWhat : "");
}

void LogVoiceEvent(const char* pszBank, const char* pszCue)
{
    StateLabel& s = State();
    const std::string sBank = pszBank != nullptr ? pszBank : "?";
    const std::string sCue = pszCue != nullptr ? pszCue : "?";
    if (s.bLog) {
        std::fprintf(stderr, "state: pass %u t=%llu ms voice %s %s\n", s.uPass.load(),
                     static_cast<unsigned long long>(GetStateMilliseconds()), sBank.c_str(), sCue.c_str());
    }
    if (s.heard.size() >= HEARD_VOICES_KEPT) {
        s.heard.erase(s.heard.begin());
    }
    s.heard.push_back("voice/" + sBank + "/" + sCue);
}

std::vector<std::string> TakeHeardVoices()
{
    std::vector<std::string> heard;
    heard.swap(State().heard);
    return heard;
}

void SetStateChecksumSource(StateChecksumSource pfnSource)
{
    State().pfnChecksum = pfnSource;
}

std::uint64_t GetStateChecksum()
{
    return State().pfnChecksum != nullptr ? State().pfnChecksum() : 0;
}

std::uint64_t LogStateChecksum(const char* pszWhere)
{
    const std::uint64_t uSum = GetStateChecksum();
    const StateLabel& s = State();
    if (s.bLog) {
        std::fprintf(stderr, "state: pass %u t=%llu ms checksum %s %016llx\n", s.uPass.load(),
                     static_cast<unsigned long long>(GetStateMilliseconds()), pszWhere ? pszWhere : "?",
                     static_cast<unsigned long long>(uSum));
    }
    return uSum;
}

void SetStateSightSource(StateSightSource pfnSource)
{
    State().pfnSight = pfnSource;
}

FoeSight GetFoeSight()
{
    return State().pfnSight != nullptr ? State().pfnSight() : FoeSight{};
}

void ResetStateLabel()
{
    StateLabel& s = State();
    s.pfnSource = nullptr;
    s.pfnChecksum = nullptr;
    s.pfnSight = nullptr;
    s.sLabel.assign(1, '-');
    s.uPass = 0;
    s.start = std::chrono::steady_clock::now();
    s.heard.clear();
}

void SetStateLogEnabled(bool bEnabled)
{
    State().bLog = bEnabled;
}

}  // namespace plat
