// The road script: input played into the running program from a text file,
// pass by pass, with waits on the program's state label (state_label.h).
// Both backends play it the same way: its events go into the same input
// devices that the window backend fills from the real keyboard and pads, so
// the game cannot tell them apart.
//
// The program reads ROAD_SCRIPT_FILE from the working directory at its start
// when the file is there; without it, nothing is played.
//
// Format (our own):
//     orvalquent-road 1
//     # a comment; blank lines are skipped
//     wait title/menu 600      wait until the label is title/menu; fail after 600 passes
//     expect title/menu        fail unless the label is title/menu now
//     expect checksum 0123456789abcdef   fail unless the state checksum
//                              (state_label.h) is that value now
//     seen stage/scene_caption fail unless some pass since the last seen line
//                              (or the road's start) had a matching label
//     seen voice/SYS_VOICEen/*  the same over the voices started since then
//                              (LogVoiceEvent, state_label.h)
//     seen event/Effect0       the same over the stage events begun since
//                              then (LogStageEvent, state_label.h)
//     idle 30                  let 30 passes go by
//     tap k [n]                key down for n passes (4), then up for 6
//     hold w 90                key down for 90 passes, then up
//     press w / release w      key down / up, no pass taken
//     aim numpad6 240          key down while a fight's nearest living foe is
//                              not ahead in the back camera's view (a camera
//                              key turns the view), then up; at most 240
//                              passes; no pass when a foe is ahead already,
//                              none is alive or the camera is another one
//                              (state_label.h)
//     seek 90 150              the walk keys (w, a, s, d) pressed towards
//                              the fight's nearest living foe (w while none
//                              is alive), in strides of
//                              ROAD_SEEK_STRIDE_PASSES with the keys up for a
//                              pass between them, until the leader stands
//                              within 150 of it or the fight's play ends; at
//                              most 90 passes
//     pad plug 0 / pad unplug 0
//     padtap a [n] / padhold a n / padpress a / padrelease a   (pad 0)
//     stick left|right <x> <y> (pad 0, -32768..32767, stays until changed)
//     trigger <left> <right>   (pad 0, 0..255)
//     mousemove <dx> <dy> / mousedown <b> / mouseup <b> / click <b> / wheel <n>
//     pointer <x> <y>          the pointer put at a client position (no motion)
//     window blur|focus|minimise|restore   the focus taken to another window
//                              and back, the window minimised and restored
//     device lose [polls]      the drawing device is lost (as another program
//                              taking the card loses it) and stays lost for
//                              that many of the program's polls (0 to 600;
//                              0) before it can be reset
//     device full              the next present fails as a card out of
//                              video memory fails it
//     until stage/result 7200  repeat the lines up to the matching "end"
//       tap j                    until the label matches (checked before each
//     end                        line); fail after 7200 passes
//     while worldmap/loading_ready 600   the same, repeated as long as the
//       tap k                            label matches
//     end
//     log <text>               one line to the error stream
//     shot title_menu          the next frame shown is written to
//                              <ROAD_SHOT_DIR_VARIABLE>/title_menu.png (where
//                              a renderer draws) and its draws to
//                              title_menu.draws.txt, when that environment
//                              variable names a folder (letters, digits, '_'
//                              and '-' only in the name)
//     quit [code]              asks the program to quit
//     seed 12345               the seed of every random source the game
//                              uses (0..4294967295; at most one line, read
//                              before the first pass; ROAD_DEFAULT_SEED
//                              without one)
// A label pattern ending in '*' matches every label that starts with the
// rest ("stage/*"). A script with a line that cannot be read is refused
// whole (nothing of it plays), and the reason is logged.
//
// A failed wait, expect or until prints one line naming the label expected
// and the label found, sets the exit code (ROAD_FAILURE_EXIT_CODE) and asks
// the program to quit. A road that has played its last line while the
// program still runs ROAD_END_GRACE passes later fails the same way, and so
// does a road whose program ends before its last line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class Input;
struct InputEvent;
class WindowSystem;
enum class UserWindowAct;

constexpr const char* ROAD_SCRIPT_FILE = "road.txt";
constexpr const char* ROAD_SCRIPT_MAGIC = "orvalquent-road";
constexpr int ROAD_FAILURE_EXIT_CODE = 3;
constexpr std::uint32_t ROAD_END_GRACE = 1800;
// The seed of a road without a seed line: a road plays the same on every run.
constexpr std::uint32_t ROAD_DEFAULT_SEED = 20061224;
// A tap holds its key for ROAD_TAP_HOLD_PASSES and then leaves it up for
// ROAD_TAP_PASSES. The hold stays under the menus' key repeat (twelve frames)
// even when every pass is counted as three frames, the most a slow pass
// counts: a tap never moves a cursor twice.
constexpr int ROAD_TAP_PASSES = 6;
constexpr int ROAD_TAP_HOLD_PASSES = 4;
// A seek line's stride: its walk keys held this many passes on one way.
constexpr int ROAD_SEEK_STRIDE_PASSES = 8;
constexpr const char* ROAD_SHOT_DIR_VARIABLE = "ORV_SHOT_DIR";
// A road played headless runs on the game clock (plat::GameClock): each pass
// is one frame period and nothing waits on the real clock, so the road runs
// as fast as the processor allows and plays the same on every run. Set to
// anything but "0", this variable keeps the real clock and the pace of 60
// passes a second instead (to watch the state log go by).
constexpr const char* ROAD_PACED_VARIABLE = "ORV_ROAD_PACED";

// The raw key of a key name ("k", "enter", "up", "f1", ...); 0 for none.
int RoadKeyFromName(const std::string& sName);
// The pad button bit of a button name ("a", "start", "up", "lb", ...); 0 for none.
int RoadPadButtonFromName(const std::string& sName);
// Whether a shot name is one the road accepts (1-64 of [A-Za-z0-9_-]).
bool IsShotName(const std::string& sName);
// Takes the name of the shot the road asked for since the last call, if any
// (the frame presenter calls it once per frame, on any thread).
bool TakeRoadShotRequest(std::string* pName);
// The folder shots are written to; empty when shots are off.
std::string GetRoadShotFolder();

// Whether a label matches a pattern (exact, or a prefix before a final '*').
bool RoadLabelMatches(const std::string& sPattern, const std::string& sLabel);

class RoadScript {
public:
    enum class Op {
        WAIT, EXPECT, SEEN, IDLE, HOLD, AIM, SEEK, PRESS, RELEASE,
        PAD_PLUG, PAD_UNPLUG, PAD_HOLD, PAD_PRESS, PAD_RELEASE, STICK, TRIGGERS,
        MOUSE_MOVE, MOUSE_DOWN, MOUSE_UP, MOUSE_HOLD, WHEEL, POINTER, WINDOW, DEVICE_LOSE,
        DEVICE_FULL,
        UNTIL, END, LOG, SHOT, QUIT,
    };
    struct Command {
        Op eOp = Op::IDLE;
        int iLine = 0;
        std::string sText;  // label pattern or log text
        int iA = 0;         // key, button bits, pass count, ...
        int iB = 0;         // for loops: 1 = a while loop
        int iC = 0;
        int iGap = 0;       // passes released after a hold (taps)
        int iMatch = -1;    // UNTIL: its END; END: its UNTIL
        std::uint64_t uSum = 0;  // EXPECT of a checksum (iB 1): the value
    };

    // Replaces the script with the text's; false (and the reason) when the
    // text is refused, in which case nothing is loaded.
    bool LoadText(const std::string& sText, std::string* pError = nullptr);
    bool LoadFile(const char* pszPath, std::string* pError = nullptr);
    bool IsLoaded() const { return !m_commands.empty(); }
    void Reset();
    // Marks the road failed without playing anything (a file that was refused).
    void Refuse(const std::string& sWhy);

    // One pass: plays what the script asks of this pass into pInput, given
    // the program's label of this pass. Does nothing without a script.
    void Step(Input* pInput, const std::string& sLabel);

    // What asking the program to quit does (the window system's quit message
    // unless set; null restores that).
    using QuitHandler = void (*)(int iExitCode);
    void SetQuitHandler(QuitHandler pfnQuit) { m_pfnQuit = pfnQuit; }

    // What a device line does (the program's device; null: nothing).
    using DeviceLossHandler = void (*)(int iLostPolls);
    void SetDeviceLossHandler(DeviceLossHandler pfnLose) { m_pfnLoseDevice = pfnLose; }
    using DeviceFullHandler = void (*)();
    void SetDeviceFullHandler(DeviceFullHandler pfnFull) { m_pfnDeviceFull = pfnFull; }

    // Where window lines go (null: the window system in use).
    void SetWindowSystem(WindowSystem* pWindows) { m_pWindows = pWindows; }

    // The program ends: a road not played to its last line fails (the
    // window closed, a stop signal, or the game quitting on its own before
    // the road's end), said in one line. Nothing without a script.
    void End();

    bool HasFailed() const { return m_bFailed; }
    const std::string& GetFailure() const { return m_sFailure; }
    // Every line played.
    bool IsFinished() const { return IsLoaded() && m_uPc >= m_commands.size(); }
    int GetExitCode() const { return m_bFailed ? ROAD_FAILURE_EXIT_CODE : 0; }
    std::size_t GetCommandCount() const { return m_commands.size(); }
    // The road's seed (its seed line, else ROAD_DEFAULT_SEED).
    std::uint32_t GetSeed() const { return m_uSeed; }

private:
    struct Loop {
        std::size_t uStart = 0;  // the UNTIL
        std::uint32_t uPasses = 0;
        std::uint32_t uRoundStart = 0;  // m_uPassesUsed when the round began
    };

    enum : unsigned { WALK_AHEAD = 1, WALK_BACK = 2, WALK_LEFT = 4, WALK_RIGHT = 8 };
    static constexpr std::uint32_t kSeekStridePasses = ROAD_SEEK_STRIDE_PASSES;
    // The walk keys of a way against the camera's heading (FoeSight).
    static unsigned WalkKeysTowards(float fAngle);
    // Presses and releases the walk keys to leave those of uKeys down.
    void SetWalkKeys(Input* pInput, unsigned uKeys);
    void Fail(const Command& rCommand, const std::string& sWhy, const std::string& sLabel);
    void Send(Input* pInput, const InputEvent& rEvent);
    void Quit(int iExitCode);
    void Act(UserWindowAct eAct, int iX, int iY);
    static void RequestShot(const std::string& sName);
    // Runs the command at the cursor; true when it is done (the cursor moved).
    bool Run(Input* pInput, const std::string& sLabel, bool* pPassUsed);

    std::vector<Command> m_commands;
    std::size_t m_uPc = 0;
    int m_iPhase = 0;        // the current command's step
    std::uint32_t m_uCount = 0;  // passes spent in the current command
    std::uint32_t m_uStride = 0;  // a seek's passes in its stride
    unsigned m_uWalkKeys = 0;     // a seek's walk keys down
    std::vector<Loop> m_loops;
    std::uint32_t m_uAfterEnd = 0;
    std::uint32_t m_uPassesUsed = 0;  // passes in which a line took the pass
    // The labels of the passes since the last seen line, each change once.
    std::vector<std::string> m_seen;
    bool m_bFailed = false;
    std::uint32_t m_uSeed = ROAD_DEFAULT_SEED;
    std::string m_sFailure;
    QuitHandler m_pfnQuit = nullptr;
    DeviceLossHandler m_pfnLoseDevice = nullptr;
    DeviceFullHandler m_pfnDeviceFull = nullptr;
    WindowSystem* m_pWindows = nullptr;
};

// The program's road (one per process).
RoadScript& GetRoadScript();
// Reads ROAD_SCRIPT_FILE from the working directory into the program's road
// when the file exists (a refused file is logged and leaves no road).
void LoadRoadScriptFile();
// One pass of the program's road into the input system in use, at the
// current state label.
void StepRoadScript();
// The program's road at the program's end (RoadScript::End): non-zero when
// it failed or was not played to its end.
int GetRoadExitCode();

}  // namespace plat
