// The road script (see road_script.h).
#include "platform/headless/road_script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "platform/file_system.h"
#include "platform/headless/headless_input.h"
#include "platform/input.h"
#include "platform/state_label.h"
#include "platform/window.h"

namespace plat {

namespace {

// Reads a line-based script into a list of commands and plays it against the running program, one
// pass at a time. LoadText parses every line and links each loop's two ends by index before
// anything is installed. Each Step takes the current label, charges the open loops, records what
// was seen, then lets Run carry out commands until one spends the pass. Commands inject input, act
// on the window, or check labels and checksums. The first failure sticks, stops the play and asks
// the program to quit with the failure exit code. Shot names leave through one slot guarded by a
// mutex.
struct NamedCode {
    const char* pszName;
    int iCode;
};

// Names are matched exactly, in lower case. FindCode answers 0 for a name it does not find, so a
// key whose code is 0 could not be used here.
constexpr NamedCode kKeys[] = {
    {"escape", KEY_ESCAPE}, {"1", KEY_1}, {"2", KEY_2}, {"3", KEY_3}, {"4", KEY_4}, {"5", KEY_5},
    {"6", KEY_6}, {"7", KEY_7}, {"8", KEY_8}, {"9", KEY_9}, {"0", KEY_0}, {"minus", KEY_MINUS},
    {"equals", KEY_EQUALS}, {"backspace", KEY_BACKSPACE}, {"tab", KEY_TAB}, {"q", KEY_Q}, {"w", KEY_W},
    {"e", KEY_E}, {"r", KEY_R}, {"t", KEY_T}, {"y", KEY_Y}, {"u", KEY_U}, {"i", KEY_I}, {"o", KEY_O},
    {"p", KEY_P}, {"enter", KEY_ENTER}, {"lctrl", KEY_LEFT_CONTROL}, {"a", KEY_A}, {"s", KEY_S},
    {"d", KEY_D}, {"f", KEY_F}, {"g", KEY_G}, {"h", KEY_H}, {"j", KEY_J}, {"k", KEY_K}, {"l", KEY_L},
    {"lshift", KEY_LEFT_SHIFT}, {"z", KEY_Z}, {"x", KEY_X}, {"c", KEY_C}, {"v", KEY_V}, {"b", KEY_B},
    {"n", KEY_N}, {"m", KEY_M}, {"comma", KEY_COMMA}, {"period", KEY_PERIOD}, {"slash", KEY_SLASH},
    {"rshift", KEY_RIGHT_SHIFT}, {"lalt", KEY_LEFT_ALT}, {"space", KEY_SPACE}, {"f1", KEY_F1},
    {"f2", KEY_F2}, {"f3", KEY_F3}, {"f4", KEY_F4}, {"f5", KEY_F5}, {"f6", KEY_F6}, {"f7", KEY_F7},
    {"f8", KEY_F8}, {"f9", KEY_F9}, {"f10", KEY_F10}, {"f11", KEY_F11}, {"f12", KEY_F12},
    {"rctrl", KEY_RIGHT_CONTROL}, {"ralt", KEY_RIGHT_ALT}, {"home", KEY_HOME}, {"up", KEY_UP},
    {"pageup", KEY_PAGE_UP}, {"left", KEY_LEFT}, {"right", KEY_RIGHT}, {"end", KEY_END}, {"down", KEY_DOWN},
    {"pagedown", KEY_PAGE_DOWN}, {"insert", KEY_INSERT}, {"delete", KEY_DELETE},
    {"numpad0", KEY_NUMPAD_0}, {"numpad1", KEY_NUMPAD_1}, {"numpad2", KEY_NUMPAD_2}, {"numpad3", KEY_NUMPAD_3},
    {"numpad4", KEY_NUMPAD_4}, {"numpad5", KEY_NUMPAD_5}, {"numpad6", KEY_NUMPAD_6}, {"numpad7", KEY_NUMPAD_7},
    {"numpad8", KEY_NUMPAD_8}, {"numpad9", KEY_NUMPAD_9}, {"numpadenter", KEY_NUMPAD_ENTER},
};

// Some names, such as "up" and "a", are in the key table too; the command word decides which table
// is searched. Each name gives one button, so a chord takes several padpress lines.
constexpr NamedCode kPadButtons[] = {
    {"up", PAD_BUTTON_DPAD_UP}, {"down", PAD_BUTTON_DPAD_DOWN}, {"left", PAD_BUTTON_DPAD_LEFT},
    {"right", PAD_BUTTON_DPAD_RIGHT}, {"start", PAD_BUTTON_START}, {"back", PAD_BUTTON_BACK},
    {"lthumb", PAD_BUTTON_LEFT_THUMB}, {"rthumb", PAD_BUTTON_RIGHT_THUMB}, {"lb", PAD_BUTTON_LEFT_SHOULDER},
    {"rb", PAD_BUTTON_RIGHT_SHOULDER}, {"a", PAD_BUTTON_A}, {"b", PAD_BUTTON_B}, {"x", PAD_BUTTON_X},
    {"y", PAD_BUTTON_Y},
};

// Linear search; the first entry with the name wins, and 0 means not found.
int FindCode(const NamedCode* pTable, std::size_t uCount, const std::string& sName)
{
    for (std::size_t i = 0; i < uCount; ++i) {
        if (sName == pTable[i].pszName) {
            return pTable[i].iCode;
        }
    }
    return 0;
}

// Takes the next word and accepts it only if all of it is a decimal number within the limits, so
// "12x" is refused. A number too large for long comes back from strtol as the type's limit, which
// the range check then refuses. On failure *pValue is untouched, but the word has been consumed.
bool ReadInt(std::istringstream& in, long iMin, long iMax, int* pValue)
{
    std::string sWord;
    if (!(in >> sWord)) {
        return false;
    }
    char* pEnd = nullptr;
    const long iValue = std::strtol(sWord.c_str(), &pEnd, 10);
    if (pEnd == sWord.c_str() || *pEnd != '\0' || iValue < iMin || iValue > iMax) {
        return false;
    }
    *pValue = static_cast<int>(iValue);
    return true;
}

// Reads a word to find out, so the stream cannot be parsed further afterwards. Trailing blanks
// still count as the end.
bool AtEnd(std::istringstream& in)
{
    std::string sRest;
    return !(in >> sRest);
}

// The ceiling for every pass count in a script; it leaves ample room in an int when Run adds the
// gap to the hold.
constexpr long kMaxPasses = 10'000'000;

// One line into a command; false with the reason when it cannot be read.
bool ParseLine(const std::string& sLine, RoadScript::Command* pCommand, std::string* pWhy)
{
    using Op = RoadScript::Op;
    std::istringstream in(sLine);
    std::string sWord;
    in >> sWord;
    RoadScript::Command& c = *pCommand;
    // The helpers below read from the shared stream in order and fill in *pWhy themselves. A
    // missing name gives the same reason as an unknown one.
    auto Key = [&](int* pKey) {
        std::string sName;
        if (!(in >> sName) || (*pKey = RoadKeyFromName(sName)) == 0) {
            *pWhy = "unknown key";
            return false;
        }
        return true;
    };
    auto Button = [&](int* pBits) {
        std::string sName;
        if (!(in >> sName) || (*pBits = RoadPadButtonFromName(sName)) == 0) {
            *pWhy = "unknown pad button";
            return false;
        }
        return true;
    };
    auto Passes = [&](int* pValue) {
        if (!ReadInt(in, 1, kMaxPasses, pValue)) {
            *pWhy = "a pass count from 1 is needed";
            return false;
        }
        return true;
    };
    // An optional last number: the default when the line ends here.
    auto Optional = [&](int* pValue, int iDefault, long iMin, long iMax) {
        std::string sRest;
        // Remembers where the number would start, so that the word read as a test can be read
        // again by ReadInt. If the line has already ended the position may be invalid, but then
        // the test read fails too and it is not used.
        const std::streampos pos = in.tellg();
        if (!(in >> sRest)) {
            *pValue = iDefault;
            in.clear();
            return true;
        }
        // Reading the line's last word sets the end-of-file flag, so the state is cleared before
        // going back.
        in.clear();
        in.seekg(pos);
        if (!ReadInt(in, iMin, iMax, pValue)) {
            *pWhy = "a number from " + std::to_string(iMin) + " to " + std::to_string(iMax) + " is needed";
            return false;
        }
        return true;
    };
    bool bOk = false;
    if (sWord == "wait" || sWord == "until" || sWord == "while") {
        // until and while share one op, with iB choosing the sense. "wait menu* 300" stores the
        // pattern in sText and the budget 300 in iA. The pattern is a single word, so a label
        // containing a space can only be matched by a prefix with a star.
        c.eOp = sWord == "wait" ? Op::WAIT : Op::UNTIL;
        c.iB = sWord == "while" ? 1 : 0;  // a while loop ends when the label stops matching
        bOk = static_cast<bool>(in >> c.sText) && Passes(&c.iA);
    } else if (sWord == "expect" || sWord == "seen") {
        c.eOp = sWord == "expect" ? Op::EXPECT : Op::SEEN;
        bOk = static_cast<bool>(in >> c.sText);
        if (bOk && c.sText == "checksum") {
            // expect checksum <16 hex digits>
            std::string sHex;
            char* pEnd = nullptr;
            // strtoull would accept a sign, so it is refused here. Sixteen hex digits fill exactly
            // 64 bits, so the length limit also rules out overflow.
            bOk = (in >> sHex) && !sHex.empty() && sHex.size() <= 16 && sHex[0] != '-' && sHex[0] != '+';
            if (bOk) {
                c.uSum = std::strtoull(sHex.c_str(), &pEnd, 16);
                bOk = *pEnd == '\0';
            }
            c.iB = 1;
            if (!bOk) *pWhy = "a checksum of up to 16 hex digits is needed";
        }
    } else if (sWord == "idle") {
        c.eOp = Op::IDLE;
        bOk = Passes(&c.iA);
    } else if (sWord == "tap") {
        // tap and hold are the same op; they differ in the gap after the release and in tap's
        // optional length. "tap enter 5" keeps the key down for 5 passes and then up for
        // ROAD_TAP_PASSES, while "hold enter 5" lets the next line run in the very pass the key
        // goes up.
        c.eOp = Op::HOLD;
        c.iGap = ROAD_TAP_PASSES;
        bOk = Key(&c.iA) && Optional(&c.iB, ROAD_TAP_HOLD_PASSES, 1, kMaxPasses);
    } else if (sWord == "hold") {
        c.eOp = Op::HOLD;
        bOk = Key(&c.iA) && Passes(&c.iB);
    } else if (sWord == "aim") {
        // iB is the most passes the key may stay down; running out of them is not a failure.
        c.eOp = Op::AIM;
        bOk = Key(&c.iA) && Passes(&c.iB);
    } else if (sWord == "seek") {
        // iB is the pass budget and iC the distance at which the foe counts as reached.
        c.eOp = Op::SEEK;
        bOk = Passes(&c.iB);
        if (bOk && !ReadInt(in, 0, 100000, &c.iC)) {
            *pWhy = "a reach from 0 to 100000 is needed";
            bOk = false;
        }
    } else if (sWord == "press" || sWord == "release") {
        c.eOp = sWord == "press" ? Op::PRESS : Op::RELEASE;
        bOk = Key(&c.iA);
    } else if (sWord == "pad") {
        std::string sWhat;
        in >> sWhat;
        c.eOp = sWhat == "plug" ? Op::PAD_PLUG : Op::PAD_UNPLUG;
        // The op was chosen before the word was checked; any word but the two known ones is
        // refused here, and LoadText then drops the command.
        bOk = (sWhat == "plug" || sWhat == "unplug") && ReadInt(in, 0, PAD_PORT_COUNT - 1, &c.iA);
    } else if (sWord == "padtap") {
        c.eOp = Op::PAD_HOLD;
        c.iGap = ROAD_TAP_PASSES;
        bOk = Button(&c.iA) && Optional(&c.iB, ROAD_TAP_HOLD_PASSES, 1, kMaxPasses);
    } else if (sWord == "padhold") {
        c.eOp = Op::PAD_HOLD;
        bOk = Button(&c.iA) && Passes(&c.iB);
    } else if (sWord == "padpress" || sWord == "padrelease") {
        c.eOp = sWord == "padpress" ? Op::PAD_PRESS : Op::PAD_RELEASE;
        bOk = Button(&c.iA);
    } else if (sWord == "stick") {
        std::string sWhich;
        in >> sWhich;
        c.eOp = Op::STICK;
        c.iA = sWhich == "right" ? 1 : 0;
        bOk = (sWhich == "left" || sWhich == "right") && ReadInt(in, -32768, 32767, &c.iB) &&
              ReadInt(in, -32768, 32767, &c.iC);
    } else if (sWord == "trigger") {
        c.eOp = Op::TRIGGERS;
        bOk = ReadInt(in, 0, 255, &c.iA) && ReadInt(in, 0, 255, &c.iB);
    } else if (sWord == "mousemove") {
        c.eOp = Op::MOUSE_MOVE;
        bOk = ReadInt(in, -100000, 100000, &c.iA) && ReadInt(in, -100000, 100000, &c.iB);
    } else if (sWord == "mousedown" || sWord == "mouseup") {
        c.eOp = sWord == "mousedown" ? Op::MOUSE_DOWN : Op::MOUSE_UP;
        bOk = ReadInt(in, 0, MOUSE_BUTTON_COUNT - 1, &c.iA);
    } else if (sWord == "click") {
        c.eOp = Op::MOUSE_HOLD;
        // A click has no length argument: the button is down for ROAD_TAP_PASSES and up for as
        // many.
        c.iB = ROAD_TAP_PASSES;
        c.iGap = ROAD_TAP_PASSES;
        bOk = ReadInt(in, 0, MOUSE_BUTTON_COUNT - 1, &c.iA);
    } else if (sWord == "wheel") {
        c.eOp = Op::WHEEL;
        bOk = ReadInt(in, -100000, 100000, &c.iA);
    } else if (sWord == "pointer") {
        c.eOp = Op::POINTER;
        bOk = ReadInt(in, -32768, 32767, &c.iA) && ReadInt(in, -32768, 32767, &c.iB);
    } else if (sWord == "window") {
        std::string sWhat;
        in >> sWhat;
        c.eOp = Op::WINDOW;
        bOk = true;
        if (sWhat == "blur") {
            c.iA = static_cast<int>(UserWindowAct::FOCUS_LOST);
        } else if (sWhat == "focus") {
            c.iA = static_cast<int>(UserWindowAct::FOCUS_GAINED);
        } else if (sWhat == "minimise") {
            c.iA = static_cast<int>(UserWindowAct::MINIMIZE);
        } else if (sWhat == "restore") {
            c.iA = static_cast<int>(UserWindowAct::RESTORE);
        } else {
            *pWhy = "unknown window act";
            bOk = false;
        }
    } else if (sWord == "device") {
        std::string sWhat;
        in >> sWhat;
        c.eOp = Op::DEVICE_LOSE;
        if (sWhat == "full") {
            c.eOp = Op::DEVICE_FULL;
            bOk = true;
        } else if (sWhat != "lose") {
            *pWhy = "unknown device act";
            bOk = false;
        } else {
            // The number is handed to the device loss handler as it stands; without one it is 0.
            bOk = Optional(&c.iA, 0, 0, 600);
        }
    } else if (sWord == "end") {
        c.eOp = Op::END;
        bOk = true;
    } else if (sWord == "log") {
        c.eOp = Op::LOG;
        // Takes the rest of the line, blanks and all, so it returns at once and skips the check
        // for leftover words. Empty text is allowed.
        std::getline(in >> std::ws, c.sText);
        return true;
    } else if (sWord == "shot") {
        c.eOp = Op::SHOT;
        bOk = static_cast<bool>(in >> c.sText) && IsShotName(c.sText);
    } else if (sWord == "quit") {
        c.eOp = Op::QUIT;
        bOk = Optional(&c.iA, 0, 0, 255);
    } else {
        *pWhy = "unknown command";
        return false;
    }
    if (!bOk) {
        // ReadInt gives no reason of its own, so commands that call it directly end up with this
        // general one.
        if (pWhy->empty()) *pWhy = "bad arguments";
        return false;
    }
    // Leftover words are refused, not ignored: "tap enter 5 7" stops the load.
    if (!AtEnd(in)) {
        *pWhy = "something after the arguments";
        return false;
    }
    return true;
}

// Whether an until (or while) loop is over at this label.
bool LoopEnds(const RoadScript::Command& rLoop, const std::string& sLabel)
{
    // With "while menu* 100" the label "menu_main" matches and the loop goes on, and "game" ends
    // it; with until it is the other way round.
    const bool bMatch = RoadLabelMatches(rLoop.sText, sLabel);
    return rLoop.iB != 0 ? !bMatch : bMatch;
}

}  // namespace

int RoadKeyFromName(const std::string& sName)
{
    return FindCode(kKeys, sizeof(kKeys) / sizeof(kKeys[0]), sName);
}

int RoadPadButtonFromName(const std::string& sName)
{
    return FindCode(kPadButtons, sizeof(kPadButtons) / sizeof(kPadButtons[0]), sName);
}

namespace {
// Guards the single pending name, which all RoadScript objects share. An empty string means no
// request, and a second request made before the first is taken replaces it.
std::mutex s_shotMutex;
std::string s_sPendingShot;
}  // namespace

// Accepts 1 to 64 ASCII letters, digits, underscores and hyphens. With no dots or slashes allowed,
// a name cannot carry a path or an extension. Refusing the empty name matters as well, since an
// empty pending shot means none.
bool IsShotName(const std::string& sName)
{
    if (sName.empty() || sName.size() > 64) return false;
    for (const char ch : sName) {
        const bool bOk = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                         ch == '_' || ch == '-';
        if (!bOk) return false;
    }
    return true;
}

void RoadScript::RequestShot(const std::string& sName)
{
    const std::lock_guard<std::mutex> lock(s_shotMutex);
    s_sPendingShot = sName;
}

// Hands each request out once and clears it under the same lock. When nothing is pending, *pName
// keeps its value.
bool TakeRoadShotRequest(std::string* pName)
{
    const std::lock_guard<std::mutex> lock(s_shotMutex);
    if (s_sPendingShot.empty()) return false;
    *pName = s_sPendingShot;
    s_sPendingShot.clear();
    return true;
}

// A variable that is not set and one set to nothing both give an empty string.
std::string GetRoadShotFolder()
{
    const char* pszFolder = std::getenv(ROAD_SHOT_DIR_VARIABLE);
    return pszFolder != nullptr ? std::string(pszFolder) : std::string();
}

// A star counts only as the last character and makes the rest a prefix: "menu*" matches "menu" and
// "menu_main" but not "men", because compare cuts the range at the label's end. "*" alone matches
// every label, even an empty one.
bool RoadLabelMatches(const std::string& sPattern, const std::string& sLabel)
{
    if (!sPattern.empty() && sPattern.back() == '*') {
        return sLabel.compare(0, sPattern.size() - 1, sPattern, 0, sPattern.size() - 1) == 0;
    }
    return sPattern == sLabel;
}

// The handlers and the window system are installed from outside, so they are saved around the
// assignment that puts everything else back to its defaults. A new member that must outlive a load
// has to be added to both halves. The pending shot is not part of the object and is cleared
// separately.
void RoadScript::Reset()
{
    const QuitHandler pfnQuit = m_pfnQuit;
    const DeviceLossHandler pfnLoseDevice = m_pfnLoseDevice;
    const DeviceFullHandler pfnDeviceFull = m_pfnDeviceFull;
    WindowSystem* pWindows = m_pWindows;
    *this = RoadScript();
    m_pfnQuit = pfnQuit;
    m_pfnLoseDevice = pfnLoseDevice;
    m_pfnDeviceFull = pfnDeviceFull;
    m_pWindows = pWindows;
    const std::lock_guard<std::mutex> lock(s_shotMutex);
    s_sPendingShot.clear();
}

// Builds the commands in local vectors and installs them only when the whole text has been
// accepted, so a refused script leaves nothing half loaded. The previous script is gone either
// way, as Reset comes first.
bool RoadScript::LoadText(const std::string& sText, std::string* pError)
{
    Reset();
    std::istringstream in(sText);
    std::string sLine;
    auto Refuse = [&](int iLine, const std::string& sWhy) {
        if (pError) {
            *pError = iLine > 0 ? "line " + std::to_string(iLine) + ": " + sWhy : sWhy;
        }
        Reset();
        return false;
    };
    if (!std::getline(in, sLine)) {
        return Refuse(0, "empty");
    }
    std::istringstream head(sLine);
    std::string sMagic;
    long iVersion = 0;
    // The first line must be the magic word and a version of 1 or more; words after those are not
    // looked at.
    if (!(head >> sMagic >> iVersion) || sMagic != ROAD_SCRIPT_MAGIC || iVersion < 1) {
        return Refuse(1, "not a road script");
    }
    std::vector<Command> commands;
    std::vector<std::size_t> open;
    int iLine = 1;
    std::uint32_t uSeed = ROAD_DEFAULT_SEED;
    bool bSeedGiven = false;
    while (std::getline(in, sLine)) {
        ++iLine;
        std::istringstream words(sLine);
        std::string sFirst;
        // Blank lines and # lines are skipped after being counted, so the line numbers in messages
        // stay those of the file.
        if (!(words >> sFirst) || sFirst[0] == '#') {
            continue;
        }
        if (sFirst == "seed") {
            // The road's seed: read once, before any pass is played.
            std::string sValue;
            std::string sRest;
            char* pEnd = nullptr;
            const unsigned long long uValue = (words >> sValue) ? std::strtoull(sValue.c_str(), &pEnd, 10) : 0;
            // The order of the tests matters: with no value pEnd is still null, and the test for
            // an empty word comes before it is followed. A minus sign is refused because strtoull
            // would wrap it into a large positive number.
            if (sValue.empty() || sValue[0] == '-' || pEnd == sValue.c_str() || *pEnd != '\0' ||
                uValue > 0xFFFFFFFFull || (words >> sRest)) {
                return Refuse(iLine, "a seed from 0 to 4294967295 is needed: " + sLine);
            }
            if (bSeedGiven) {
                return Refuse(iLine, "a second seed: " + sLine);
            }
            bSeedGiven = true;
            uSeed = static_cast<std::uint32_t>(uValue);
            continue;
        }
        Command c;
        c.iLine = iLine;
        std::string sWhy;
        if (!ParseLine(sLine, &c, &sWhy)) {
            return Refuse(iLine, sWhy + ": " + sLine);
        }
        if (c.eOp == Op::UNTIL) {
            // The indices of the loops still open, innermost last, so an end always closes the
            // nearest one.
            open.push_back(commands.size());
        } else if (c.eOp == Op::END) {
            if (open.empty()) {
                return Refuse(iLine, "end without until");
            }
            c.iMatch = static_cast<int>(open.back());
            // The end is pushed below, so its index is the present size. With until, tap, end as
            // commands 0, 1 and 2, the until gets iMatch 2 and the end gets iMatch 0.
            commands[open.back()].iMatch = static_cast<int>(commands.size());
            open.pop_back();
        }
        commands.push_back(c);
    }
    if (!open.empty()) {
        return Refuse(commands[open.back()].iLine, "until without end");
    }
    if (commands.empty()) {
        return Refuse(0, "no commands");
    }
    m_commands = std::move(commands);
    m_uSeed = uSeed;
    return true;
}

// Takes files up to 1048576 bytes, and a short read counts as a failure. If the file cannot be
// read or is too large, the script loaded before stays as it was, because only LoadText resets it.
bool RoadScript::LoadFile(const char* pszPath, std::string* pError)
{
    File file;
    if (!file.Open(pszPath, FileMode::Read)) {
        if (pError) *pError = "cannot be read";
        return false;
    }
    const s64 iSize = file.Size();
    if (iSize < 0 || iSize > (1 << 20)) {
        if (pError) *pError = "too large";
        return false;
    }
    std::string sText(static_cast<size_t>(iSize), '\0');
    if (file.Read(sText.data(), sText.size()) != sText.size()) {
        if (pError) *pError = "cannot be read";
        return false;
    }
    return LoadText(sText, pError);
}

// The angle is in radians. At 0 the stick is (0, -1) and only the ahead key is set; at 30 degrees
// it is about (-0.5, -0.87), which gives ahead and left; at 180 degrees it is back. One of the two
// parts is always at least 0.7 in size, so the result is never empty.
unsigned RoadScript::WalkKeysTowards(float fAngle)
{
    // The walk's stick: ahead is up (w), to the left a (positive angles);
    // a key for each half of the stick leaning more than 22.5 degrees, so
    // the eight ways of the keys cover the circle.
    const float fX = -std::sin(fAngle);
    const float fY = -std::cos(fAngle);
    constexpr float kLean = 0.38268343f;  // sin 22.5 degrees
    unsigned uKeys = 0;
    if (fY < -kLean) uKeys |= WALK_AHEAD;
    if (fY > kLean) uKeys |= WALK_BACK;
    if (fX < -kLean) uKeys |= WALK_LEFT;
    if (fX > kLean) uKeys |= WALK_RIGHT;
    return uKeys;
}

// Sends only the differences from the keys already down, so a key needed by both the old and the
// new set is not pressed again. Passing 0 lifts whatever is still down. The order of aiKey must
// follow the bit order of the walk flags.
void RoadScript::SetWalkKeys(Input* pInput, unsigned uKeys)
{
    const int aiKey[4] = {KEY_W, KEY_S, KEY_A, KEY_D};
    for (int i = 0; i < 4; ++i) {
        const unsigned uBit = 1u << i;
        if ((m_uWalkKeys & uBit) != 0 && (uKeys & uBit) == 0) {
            Send(pInput, {InputEventKind::KEY_UP, aiKey[i]});
        } else if ((m_uWalkKeys & uBit) == 0 && (uKeys & uBit) != 0) {
            Send(pInput, {InputEventKind::KEY_DOWN, aiKey[i]});
        }
    }
    m_uWalkKeys = uKeys;
}

// Only the first failure is kept and acted on; Step does nothing more once m_bFailed is set. The
// line blamed is the given command's, which for a loop is its opening line.
void RoadScript::Fail(const Command& rCommand, const std::string& sWhy, const std::string& sLabel)
{
    if (m_bFailed) {
        return;
    }
    m_bFailed = true;
    m_sFailure = "road: line " + std::to_string(rCommand.iLine) + ": " + sWhy + ", found '" + sLabel + "'";
    std::fprintf(stderr, "%s (pass %u)\n", m_sFailure.c_str(), GetStatePass());
    Quit(ROAD_FAILURE_EXIT_CODE);
}

// Turns a program that stops with commands still to play into a failed road. It does not call
// Quit, since it is meant for when the program is already ending, and a second call changes
// nothing.
void RoadScript::End()
{
    if (!IsLoaded() || m_bFailed || IsFinished()) {
        return;
    }
    m_bFailed = true;
    m_sFailure = "road: the program ended at line " + std::to_string(m_commands[m_uPc].iLine) +
                 ", before the road's end";
    std::fprintf(stderr, "%s (pass %u)\n", m_sFailure.c_str(), GetStatePass());
}

// An installed handler takes the place of the quit message; with neither a handler nor a window
// system nothing happens.
void RoadScript::Quit(int iExitCode)
{
    if (m_pfnQuit != nullptr) {
        m_pfnQuit(iExitCode);
    } else if (WindowSystem* pWindows = GetWindowSystem()) {
        pWindows->PostQuitMessage(iExitCode);
    }
}

// Reset must come first, because it would wipe the failure set after it. No commands are left, so
// only the failure remains to be reported.
void RoadScript::Refuse(const std::string& sWhy)
{
    Reset();
    m_bFailed = true;
    m_sFailure = "road: " + sWhy;
    std::fprintf(stderr, "%s\n", m_sFailure.c_str());
    Quit(ROAD_FAILURE_EXIT_CODE);
}

void RoadScript::Send(Input* pInput, const InputEvent& rEvent)
{
    if (pInput) {
        pInput->Inject(rEvent);
    }
}

// An installed window system is preferred to the global one.
void RoadScript::Act(UserWindowAct eAct, int iX, int iY)
{
    WindowSystem* pWindows = m_pWindows != nullptr ? m_pWindows : GetWindowSystem();
    if (pWindows != nullptr) {
        pWindows->ActOnWindow(eAct, iX, iY);
    }
}

// Carries out one look at the command at m_uPc. A command that needs several passes is called
// again in each, keeping its place in m_iPhase and m_uCount. It returns true when it has moved on
// and false when it spent the pass or failed; Step goes by *pPassUsed and m_bFailed instead.
bool RoadScript::Run(Input* pInput, const std::string& sLabel, bool* pPassUsed)
{
    const Command& c = m_commands[m_uPc];
    // Every move to another command goes through here, so that each one starts with phase and
    // count at 0, also when a loop comes round to it again.
    auto Next = [&](std::size_t uPc) {
        m_uPc = uPc;
        m_iPhase = 0;
        m_uCount = 0;
        return true;
    };
    // A command that spends passes: this pass is its m_uCount-th.
    auto Spend = [&]() {
        *pPassUsed = true;
        ++m_uCount;
        return false;
    };
    switch (c.eOp) {
    case Op::WAIT:
        if (RoadLabelMatches(c.sText, sLabel)) {
            return Next(m_uPc + 1);
        }
        // The label is tested before the budget: "wait menu 3" spends three passes and still
        // accepts the label at the fourth look, failing only if it is not there then.
        if (m_uCount >= static_cast<std::uint32_t>(c.iA)) {
            Fail(c, "waited " + std::to_string(c.iA) + " passes for '" + c.sText + "'", sLabel);
            return false;
        }
        return Spend();
    case Op::EXPECT:
        if (c.iB == 1) {
            const std::uint64_t uSum = LogStateChecksum("expect");
            if (uSum != c.uSum) {
                // The longest text is 58 characters and its terminator, so 80 is enough.
                char szWhy[80];
                std::snprintf(szWhy, sizeof(szWhy), "expected checksum %016llx, found %016llx",
                              static_cast<unsigned long long>(c.uSum), static_cast<unsigned long long>(uSum));
                Fail(c, szWhy, sLabel);
                return false;
            }
            return Next(m_uPc + 1);
        }
        if (!RoadLabelMatches(c.sText, sLabel)) {
            Fail(c, "expected '" + c.sText + "'", sLabel);
            return false;
        }
        return Next(m_uPc + 1);
    case Op::SEEN: {
        bool bSeen = false;
        for (const std::string& s : m_seen) {
            bSeen = bSeen || RoadLabelMatches(c.sText, s);
        }
        if (!bSeen) {
            Fail(c, "no pass since the last seen line had '" + c.sText + "'", sLabel);
            return false;
        }
        // Starts the record afresh for the next seen line. The current label is put back because
        // it is still showing, so two seen lines in a row can both match it; voices are not put
        // back.
        m_seen.clear();
        m_seen.push_back(sLabel);
        return Next(m_uPc + 1);
    }
    case Op::IDLE:
        // "idle 2" spends two passes, and the next line runs in the third.
        if (m_uCount >= static_cast<std::uint32_t>(c.iA)) {
            return Next(m_uPc + 1);
        }
        return Spend();
    case Op::HOLD:
    case Op::PAD_HOLD:
    case Op::MOUSE_HOLD: {
        const InputEventKind eDown = c.eOp == Op::HOLD       ? InputEventKind::KEY_DOWN
                                     : c.eOp == Op::PAD_HOLD ? InputEventKind::PAD_BUTTONS_DOWN
                                                             : InputEventKind::MOUSE_BUTTON_DOWN;
        const InputEventKind eUp = c.eOp == Op::HOLD       ? InputEventKind::KEY_UP
                                   : c.eOp == Op::PAD_HOLD ? InputEventKind::PAD_BUTTONS_UP
                                                           : InputEventKind::MOUSE_BUTTON_UP;
        const bool bPad = c.eOp == Op::PAD_HOLD;
        // Pad events carry the port first and the buttons second, so these always go to port 0;
        // key and mouse events carry their code first.
        const InputEvent down = bPad ? InputEvent{eDown, 0, c.iA} : InputEvent{eDown, c.iA};
        const InputEvent up = bPad ? InputEvent{eUp, 0, c.iA} : InputEvent{eUp, c.iA};
        // Phase 0 sends the press, 1 holds, 2 waits out the gap, and one look can pass through
        // several. The count runs on over hold and gap: with a hold of 3 and a gap of 2, the
        // release goes out when the count is 3 and the next command starts when it is 5.
        if (m_iPhase == 0) {
            Send(pInput, down);
            m_iPhase = 1;
        }
        if (m_iPhase == 1) {
            if (m_uCount < static_cast<std::uint32_t>(c.iB)) {
                return Spend();
            }
            Send(pInput, up);
            m_iPhase = 2;
        }
        if (m_uCount < static_cast<std::uint32_t>(c.iB + c.iGap)) {
            return Spend();
        }
        return Next(m_uPc + 1);
    }
    case Op::AIM: {
        // The key stays down from the first pass without a foe ahead until
        // one is, or the passes run out.
        const FoeSight sight = GetFoeSight();
        // A foe that is missing, cannot be turned to or is already ahead ends the command at once,
        // as do spent passes. The release below is sent only if the key was pressed.
        if (sight.bFoe && sight.bTurnable && !sight.bAhead && m_uCount < static_cast<std::uint32_t>(c.iB)) {
            if (m_iPhase == 0) {
                Send(pInput, {InputEventKind::KEY_DOWN, c.iA});
                m_iPhase = 1;
            }
            return Spend();
        }
        if (m_iPhase == 1) {
            Send(pInput, {InputEventKind::KEY_UP, c.iA});
        }
        return Next(m_uPc + 1);
    }
    case Op::SEEK: {
        // Strides of kSeekStridePasses, each on the keys of the foe's way
        // as it stood at the stride's start, with a pass of the keys up
        // between them (a walk takes its heading from the camera as it
        // starts).
        // Straight on while no foe has come yet.
        const FoeSight sight = GetFoeSight();
        // Leaving play, reaching the foe and running out of passes all end the seek in the same
        // way, without failure. The keys are lifted first, so that none stays down for the next
        // line.
        if (!sight.bPlay || (sight.bFoe && sight.fDistance <= static_cast<float>(c.iC)) ||
            m_uCount >= static_cast<std::uint32_t>(c.iB)) {
            SetWalkKeys(pInput, 0);
            return Next(m_uPc + 1);
        }
        // The direction is read only here, when a stride begins. The keys go down in this pass and
        // are lifted kSeekStridePasses passes later; that pass is the one with the keys up, and
        // the next starts a new stride.
        if (m_iPhase == 0) {
            SetWalkKeys(pInput, sight.bFoe ? WalkKeysTowards(sight.fWalkAngle) : unsigned{WALK_AHEAD});
            m_iPhase = 1;
            m_uStride = 0;
        } else if (++m_uStride >= kSeekStridePasses) {
            SetWalkKeys(pInput, 0);
            m_iPhase = 0;
        }
        return Spend();
    }
    case Op::PRESS:
        Send(pInput, {InputEventKind::KEY_DOWN, c.iA});
        return Next(m_uPc + 1);
    case Op::RELEASE:
        Send(pInput, {InputEventKind::KEY_UP, c.iA});
        return Next(m_uPc + 1);
    case Op::PAD_PLUG:
        Send(pInput, {InputEventKind::PAD_PLUG, c.iA});
        return Next(m_uPc + 1);
    case Op::PAD_UNPLUG:
        Send(pInput, {InputEventKind::PAD_UNPLUG, c.iA});
        return Next(m_uPc + 1);
    case Op::PAD_PRESS:
        Send(pInput, {InputEventKind::PAD_BUTTONS_DOWN, 0, c.iA});
        return Next(m_uPc + 1);
    case Op::PAD_RELEASE:
        Send(pInput, {InputEventKind::PAD_BUTTONS_UP, 0, c.iA});
        return Next(m_uPc + 1);
    case Op::STICK:
        Send(pInput, {InputEventKind::PAD_STICK, 0, c.iA, c.iB, c.iC});
        return Next(m_uPc + 1);
    case Op::TRIGGERS:
        Send(pInput, {InputEventKind::PAD_TRIGGERS, 0, c.iA, c.iB});
        return Next(m_uPc + 1);
    case Op::MOUSE_MOVE:
        Send(pInput, {InputEventKind::MOUSE_MOVE, c.iA, c.iB});
        return Next(m_uPc + 1);
    case Op::MOUSE_DOWN:
        Send(pInput, {InputEventKind::MOUSE_BUTTON_DOWN, c.iA});
        return Next(m_uPc + 1);
    case Op::MOUSE_UP:
        Send(pInput, {InputEventKind::MOUSE_BUTTON_UP, c.iA});
        return Next(m_uPc + 1);
    case Op::WHEEL:
        Send(pInput, {InputEventKind::MOUSE_WHEEL, c.iA});
        return Next(m_uPc + 1);
    case Op::POINTER:
        Act(UserWindowAct::POINTER, c.iA, c.iB);
        return Next(m_uPc + 1);
    case Op::WINDOW:
        Act(static_cast<UserWindowAct>(c.iA), 0, 0);
        return Next(m_uPc + 1);
    case Op::DEVICE_LOSE:
        if (m_pfnLoseDevice != nullptr) {
            m_pfnLoseDevice(c.iA);
        }
        return Next(m_uPc + 1);
    case Op::DEVICE_FULL:
        if (m_pfnDeviceFull != nullptr) {
            m_pfnDeviceFull();
        }
        return Next(m_uPc + 1);
    case Op::UNTIL:
        // A loop that is already over is skipped whole, its end included.
        if (LoopEnds(c, sLabel)) {
            return Next(static_cast<std::size_t>(c.iMatch) + 1);
        }
        // The end jumps to the line after this one, so a loop is entered here once and its pass
        // budget covers all its rounds together.
        m_loops.push_back({m_uPc, 0, m_uPassesUsed});
        return Next(m_uPc + 1);
    case Op::END: {
        // Back to the loop's first line, or out of it once the label matches.
        const Command& rUntil = m_commands[static_cast<std::size_t>(c.iMatch)];
        if (LoopEnds(rUntil, sLabel)) {
            if (!m_loops.empty()) m_loops.pop_back();
            return Next(m_uPc + 1);
        }
        // A round whose lines took no pass takes one here, so that the label
        // can change before the next round.
        if (!m_loops.empty() && m_loops.back().uRoundStart == m_uPassesUsed) {
            *pPassUsed = true;
        }
        // Step counts a spent pass only after Run returns, so a pass taken here is added in
        // advance. With 7 passes used and an empty round, the new start is 8, which is what the
        // counter shows when the next round begins.
        if (!m_loops.empty()) m_loops.back().uRoundStart = m_uPassesUsed + (*pPassUsed ? 1 : 0);
        return Next(static_cast<std::size_t>(c.iMatch) + 1);
    }
    case Op::LOG:
        std::fprintf(stderr, "road: %s\n", c.sText.c_str());
        return Next(m_uPc + 1);
    case Op::SHOT:
        RequestShot(c.sText);
        return Next(m_uPc + 1);
    case Op::QUIT:
        // Asks for the exit and moves on, so a quit on the last line finishes the road and End
        // does not take the exit for an early one.
        Quit(c.iA);
        return Next(m_uPc + 1);
    }
    return Next(m_uPc + 1);
}

// Must be called once a pass, as every call counts against loop budgets and the grace after the
// end. Budgets come before any command runs, and the label is recorded before commands run, so a
// seen line can match the label of its own pass.
void RoadScript::Step(Input* pInput, const std::string& sLabel)
{
    if (!IsLoaded() || m_bFailed) {
        return;
    }
    // The loops' pass budgets, innermost reported first.
    for (auto it = m_loops.rbegin(); it != m_loops.rend(); ++it) {
        const Command& rUntil = m_commands[it->uStart];
        // Each open loop is charged, outer ones too. With a budget of 3 the fourth step after the
        // loop was entered fails, even if the label that would end it arrives in that step.
        if (++it->uPasses > static_cast<std::uint32_t>(rUntil.iA)) {
            Fail(rUntil,
                 "repeated " + std::to_string(rUntil.iA) + " passes " + (rUntil.iB != 0 ? "while" : "until") + " '" +
                     rUntil.sText + "'",
                 sLabel);
            return;
        }
    }
    // An unchanged label is not recorded again for each pass, which keeps the list short on long
    // waits.
    if (m_seen.empty() || m_seen.back() != sLabel) {
        m_seen.push_back(sLabel);
    }
    // The voices that started since the last pass count for seen lines too.
    for (std::string& sVoice : TakeHeardVoices()) {
        m_seen.push_back(std::move(sVoice));
    }
    if (IsFinished()) {
        // After the last command the program has ROAD_END_GRACE passes to stop by itself; the next
        // one is a failure, blamed on the last command's line.
        if (++m_uAfterEnd > ROAD_END_GRACE) {
            Command last;
            last.iLine = m_commands.back().iLine;
            Fail(last, "the road ended but the program still runs " + std::to_string(ROAD_END_GRACE) +
                           " passes later", sLabel);
        }
        return;
    }
    // Lines that take no pass run together; the first that takes one ends the pass.
    bool bPassUsed = false;
    // The guard caps the commands run in one step at 10000; if it is reached, the road simply goes
    // on from there in the next step.
    for (int iGuard = 0; iGuard < 10000 && !bPassUsed && !m_bFailed && !IsFinished(); ++iGuard) {
        // Inside a loop, the label is checked before each line.
        if (!m_loops.empty() && m_iPhase == 0 && m_uCount == 0) {
            const Loop& rLoop = m_loops.back();
            const Command& rUntil = m_commands[rLoop.uStart];
            if (m_uPc != rLoop.uStart && LoopEnds(rUntil, sLabel)) {
                // Leaves from the middle of a round and skips its remaining lines. The continue
                // then tests the loop outside this one against the same label before any line
                // runs.
                m_uPc = static_cast<std::size_t>(rUntil.iMatch) + 1;
                m_loops.pop_back();
                continue;
            }
        }
        Run(pInput, sLabel, &bPassUsed);
    }
    // Reached only in the step that ran the last command, because later steps return above; the
    // closing checksum is therefore logged once.
    if (IsFinished() && !m_bFailed) {
        LogStateChecksum("road_end");
    }
    if (bPassUsed) {
        ++m_uPassesUsed;
    }
}

// One script for the whole process, built on the first call.
RoadScript& GetRoadScript()
{
    static RoadScript s_road;
    return s_road;
}

// With no script file nothing is loaded and every later step returns at once, so the program runs
// freely.
void LoadRoadScriptFile()
{
    if (!Exists(ROAD_SCRIPT_FILE)) {
        return;
    }
    std::string sError;
    if (!GetRoadScript().LoadFile(ROAD_SCRIPT_FILE, &sError)) {
        // A road that cannot be played is a failed road, not a free run.
        GetRoadScript().Refuse(std::string(ROAD_SCRIPT_FILE) + " refused: " + sError);
        return;
    }
    std::fprintf(stderr, "road: %s read, %zu lines to play\n", ROAD_SCRIPT_FILE, GetRoadScript().GetCommandCount());
}

void StepRoadScript()
{
    GetRoadScript().Step(GetInput(), GetStateLabel());
}

// End has to run before the code is read, so that a road cut short is already marked as failed.
int GetRoadExitCode()
{
    GetRoadScript().End();
    return GetRoadScript().GetExitCode();
}

}  // namespace plat
