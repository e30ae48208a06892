// The state label and state log (see state_label.h).
#include "platform/state_label.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>
#include <string_view>

namespace plat {

namespace {

// The pass count and the log switch are atomic and the heard list has its own lock. The sources
// and the label have neither, so they must stay on the main thread.
struct StateLabel {
    StateLabelSource pfnSource = nullptr;
    StateChecksumSource pfnChecksum = nullptr;
    StateSightSource pfnSight = nullptr;
    std::string sLabel = "-";
    // Read by LogStateEvent from other threads.
    std::atomic<std::uint32_t> uPass = 0;
    std::atomic<bool> bLog = false;
    // Set when State() is first called, and again by ResetStateLabel.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::mutex heardLock;  // stage events may come from another thread
    std::vector<std::string> heard;
};

StateLabel& State()
{
    // Built on the first call, which C++ makes safe even when two threads arrive together, and
    // which spares callers from depending on the order of static initialisation.
    static StateLabel s_state;
    return s_state;
}

// Keeps one heard voice or event for the road's seen lines.
void KeepHeard(std::string sWhat)
{
    StateLabel& s = State();
    const std::lock_guard<std::mutex> lock(s.heardLock);
    // Making room before the push keeps the list at HEARD_VOICES_KEPT entries at most: with 32
    // held, the oldest goes and the new one becomes the 32nd.
    if (s.heard.size() >= HEARD_VOICES_KEPT) {
        s.heard.erase(s.heard.begin());
    }
    s.heard.push_back(std::move(sWhat));
}

}  // namespace

void SetStateLabelSource(StateLabelSource pfnSource)
{
    State().pfnSource = pfnSource;
}

// The count goes up before the source is asked, so the first step is pass 1 and a change is logged
// under the pass that found it.
void StepStateLabel()
{
    StateLabel& s = State();
    const std::uint32_t uPass = ++s.uPass;
    const char* pszLabel = s.pfnSource ? s.pfnSource() : nullptr;
    if (pszLabel == nullptr || pszLabel[0] == '\0') {
        pszLabel = "-";
    }
    // Compares the text, not the pointer, so a source may return the same words from another
    // buffer without causing a log line.
    if (s.sLabel != pszLabel) {
        // Must run while sLabel still holds the old label. Going from "stage/play" to "title/menu"
        // takes the stage_end checksum and then logs the new screen; going from "stage/play" to
        // another "stage/..." label logs only the screen. A missing label, shown as "-", also
        // counts as leaving the stage.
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

// Refers to the live string, so the text behind the reference changes with a later step or reset;
// copy it to compare labels across passes.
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

// The entry is kept even while the log is quiet, since only the printed line depends on bLog. Null
// names become "?", which gives "voice/?/?" at worst.
void LogVoiceEvent(const char* pszBank, const char* pszCue)
{
    StateLabel& s = State();
    const std::string sBank = pszBank != nullptr ? pszBank : "?";
    const std::string sCue = pszCue != nullptr ? pszCue : "?";
    if (s.bLog) {
        std::fprintf(stderr, "state: pass %u t=%llu ms voice %s %s\n", s.uPass.load(),
                     static_cast<unsigned long long>(GetStateMilliseconds()), sBank.c_str(), sCue.c_str());
    }
    KeepHeard("voice/" + sBank + "/" + sCue);
}

void LogStageEvent(const char* pszName)
{
    const std::string sName = pszName != nullptr ? pszName : "?";
    const StateLabel& s = State();
    if (s.bLog) {
        std::fprintf(stderr, "state: pass %u t=%llu ms event %s\n", s.uPass.load(),
                     static_cast<unsigned long long>(GetStateMilliseconds()), sName.c_str());
    }
    KeepHeard("event/" + sName);
}

// The cost appears only in the log line; the kept entry carries the skill number alone.
void LogSkillEvent(int iSkill, int iCost)
{
    const StateLabel& s = State();
    if (s.bLog) {
        std::fprintf(stderr, "state: pass %u t=%llu ms skill %d sp %d\n", s.uPass.load(),
                     static_cast<unsigned long long>(GetStateMilliseconds()), iSkill, iCost);
    }
    KeepHeard("skill/" + std::to_string(iSkill));
}

std::vector<std::string> TakeHeardVoices()
{
    StateLabel& s = State();
    std::vector<std::string> heard;
    const std::lock_guard<std::mutex> lock(s.heardLock);
    // Swapping with an empty vector hands over the entries and empties the shared list in one step
    // under the lock, so an entry added meanwhile lands either in this result or in the next.
    heard.swap(s.heard);
    return heard;
}

void SetStateChecksumSource(StateChecksumSource pfnSource)
{
    State().pfnChecksum = pfnSource;
}

// Runs the source anew on each call; nothing is cached.
std::uint64_t GetStateChecksum()
{
    return State().pfnChecksum != nullptr ? State().pfnChecksum() : 0;
}

std::uint64_t LogStateChecksum(const char* pszWhere)
{
    // Computed even while the log is quiet, because the caller gets the value either way.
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

// Leaves bLog as it is, so a reset neither silences nor starts the log.
void ResetStateLabel()
{
    StateLabel& s = State();
    s.pfnSource = nullptr;
    s.pfnChecksum = nullptr;
    s.pfnSight = nullptr;
    s.sLabel.assign(1, '-');
    s.uPass = 0;
    s.start = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> lock(s.heardLock);
    s.heard.clear();
}

void SetStateLogEnabled(bool bEnabled)
{
    State().bLog = bEnabled;
}

}  // namespace plat
