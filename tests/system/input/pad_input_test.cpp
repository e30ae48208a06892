/*
 * Checks how keyboard and gamepad state turns into one frame's button words, held-frame counts and
 * stick bytes, and into the pad snapshot built from them. Tests change the headless device with
 * Apply() or a script, call Frame() and read the getters; ReadPadCode() and IsKeyDown() go to the
 * device when called. Bindings lie between device and words: 20 rows, with four key slots and two
 * pad slots per row, feed the bits and the emulated sticks. Trigger and release mark changes from
 * the frame before, so tests lift a key and run a frame before measuring the next, or old bits
 * would mix in.
 */
#include <cmath>

#include "input_fixture.h"
#include "platform/headless/road_script.h"

using plat::InputScript;

class PadInputTest : public InputTest {
protected:
    // Holds the key for iFrames frames; the frames (1 = the press) in which
    // the word that pick() returns has uBit.
    template <class Pick>
    std::vector<int> HoldAndCollect(int iKey, u32 uBit, int iFrames, Pick pick)
    {
        // Script time starts at the load, so At(0) is the next Frame(). The key is still down on
        // return; callers lift it themselves before they measure another.
        InputScript script;
        script.At(0).KeyDown(iKey);
        m_input.Load(script);
        std::vector<int> aFrames;
        for (int i = 1; i <= iFrames; ++i) {
            Frame();
            if (pick() & uBit) {
                aFrames.push_back(i);
            }
        }
        return aFrames;
    }
};

TEST_F(PadInputTest, HeldDirectionRepeatsAndFastRepeats)
{
    const std::vector<int> aRepeat = HoldAndCollect(plat::KEY_UP, PAD_UP, 45, GetButtonRepeat);
    // The gaps shrink as the key stays down: 12 frames to the first repeat, then 7, 6, 5, 4, 3,
    // and 2 from there on.
    EXPECT_EQ(aRepeat, (std::vector<int>{1, 13, 20, 26, 31, 35, 38, 40, 42, 44}));
    EXPECT_EQ(GetHeldFrames(PAD_UP), 45);

    m_input.Apply({plat::InputEventKind::KEY_UP, plat::KEY_UP});
    Frame();
    const std::vector<int> aFast = HoldAndCollect(plat::KEY_DOWN, PAD_DOWN, 24, GetButtonRepeatFast);
    // The fast word starts sooner and ends quicker: gaps of 8, 4, 3, 2, then a repeat in each
    // frame.
    EXPECT_EQ(aFast, (std::vector<int>{1, 9, 13, 16, 18, 19, 20, 21, 22, 23, 24}));
    // The snapshot carries the same words.
    EXPECT_EQ(GetPadRepeat() & PAD_DOWN, GetButtonRepeat() & PAD_DOWN);
    EXPECT_EQ(GetPadState()->uRepeatFast, GetButtonRepeatFast());
}

TEST_F(PadInputTest, RepeatCountsThreeFramesPerUpdate)
{
    m_host.fFrames = 3.0f;
    const std::vector<int> aRepeat = HoldAndCollect(plat::KEY_RIGHT, PAD_RIGHT, 17, GetButtonRepeat);
    // The same gaps as at one frame per update, divided by 3 and rounded up: 12 takes 4 updates, 7
    // takes 3, 6, 5 and 4 take 2, and 3 or less takes 1. What is left over is not carried into the
    // next gap.
    EXPECT_EQ(aRepeat, (std::vector<int>{1, 5, 8, 10, 12, 14, 15, 16, 17}));
    // 17 updates of 3 frames each.
    EXPECT_EQ(GetHeldFrames(PAD_RIGHT), 51);
}

// The road's tap is a quick press even when every pass counts three frames
// (a slow window): one trigger, no repeat, so a cursor moves once.
TEST_F(PadInputTest, ARoadTapNeverRepeatsEvenOnSlowPasses)
{
    m_host.fFrames = 3.0f;
    const std::vector<int> aRepeat =
        HoldAndCollect(plat::KEY_DOWN, PAD_DOWN, plat::ROAD_TAP_HOLD_PASSES, GetButtonRepeat);
    // At three frames per pass the first repeat comes in pass 5, so the tap's hold has to stay
    // below five passes.
    EXPECT_EQ(aRepeat, (std::vector<int>{1}));
}

TEST_F(PadInputTest, StepMultiplierIsWholeFramesOneToThree)
{
    // The host's frame time is cut to a whole number and kept within 1 to 3, so 2.99 counts 2 and
    // 0.25 still counts 1. NAN and 1e30 are here because converting either to an integer is
    // undefined in C++; the limits have to be applied first.
    const struct {
        f32 fFrames;
        int iHeld;
    } cases[] = {{0.25f, 1}, {1.0f, 1}, {1.9f, 1}, {2.0f, 2}, {2.99f, 2}, {3.0f, 3}, {NAN, 1}, {1e30f, 3}};
    for (const auto& c : cases) {
        m_host.fFrames = c.fFrames;
        m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_LEFT});
        Frame();
        // After a single pass the held count equals the step, which makes the multiplier visible.
        EXPECT_EQ(GetHeldFrames(PAD_LEFT), c.iHeld) << c.fFrames;
        m_input.Apply({plat::InputEventKind::KEY_UP, plat::KEY_LEFT});
        // Two passes, because the count can still be read in the release frame and goes to 0 in
        // the one after; with one pass the next row would start from an old count.
        Frames(2);
    }
}

TEST_F(PadInputTest, BitsOneAndTwoNeverRepeat)
{
    const auto aRepeat = HoldAndCollect(plat::KEY_ESCAPE, 0x1, 30, GetButtonRepeat);
    EXPECT_EQ(aRepeat, std::vector<int>{1});
    m_input.Apply({plat::InputEventKind::KEY_UP, plat::KEY_ESCAPE});
    Frame();
    const auto aFast = HoldAndCollect(plat::KEY_SPACE, 0x2, 30, GetButtonRepeatFast);
    EXPECT_EQ(aFast, std::vector<int>{1});
    EXPECT_EQ(GetButtonHold(), 0x2u);
    // Bits 0x1 and 0x2 have no held count at all, so a mask of just these gives 0 although 0x2 is
    // down.
    EXPECT_EQ(GetHeldFrames(0x3), 0);
}

TEST_F(PadInputTest, HeldFramesReadInReleaseFrameThenClear)
{
    InputScript script;
    script.At(0).KeyDown(plat::KEY_UP);
    // Goes down in the seventh pass, so after ten passes it has counted 4 against 10 for the up
    // key.
    script.At(6).KeyDown(plat::KEY_RIGHT);
    script.At(10).KeyUp(plat::KEY_UP).KeyUp(plat::KEY_RIGHT);
    // Ten passes play At(0) to At(9); the key-ups at At(10) wait for the next Frame().
    Run(script, 10);
    EXPECT_EQ(GetHeldFrames(PAD_UP), 10);
    EXPECT_EQ(GetHeldFrames(PAD_UP | PAD_RIGHT), 4);  // the shortest of the mask
    EXPECT_EQ(GetHeldFrames(0x3 | PAD_UP), 10);       // bits without a count are skipped

    Frame();  // release frame
    EXPECT_EQ(GetButtonRelease(), PAD_UP | PAD_RIGHT);
    EXPECT_EQ(GetButtonHold(), 0u);
    // The count outlives the hold by one frame, so code that acts on the release can still ask how
    // long the key was down.
    EXPECT_EQ(GetHeldFrames(PAD_UP), 10);
    Frame();
    EXPECT_EQ(GetHeldFrames(PAD_UP), 0);
    EXPECT_EQ(GetButtonRelease(), 0u);
}

TEST_F(PadInputTest, DefaultDecideAndCancelKeys)
{
    s32 aDecide[4];
    s32 aCancel[4];
    ASSERT_TRUE(GetKeyBinding(10, aDecide));
    ASSERT_TRUE(GetKeyBinding(9, aCancel));
    // Row 10 feeds decide and row 9 cancel, each with three keys and a 0 in the fourth slot. The
    // loop below presses them one by one.
    EXPECT_EQ(std::vector<s32>(aDecide, aDecide + 4), (std::vector<s32>{0x25, 0x52, 0x1C, 0}));
    EXPECT_EQ(std::vector<s32>(aCancel, aCancel + 4), (std::vector<s32>{0x26, 0x53, 0x0E, 0}));

    const struct {
        int iKey;
        u32 uBit;
    } cases[] = {
        {plat::KEY_ENTER, PAD_DECIDE},       {plat::KEY_K, PAD_DECIDE},
        {plat::KEY_NUMPAD_0, PAD_DECIDE},    {plat::KEY_BACKSPACE, PAD_CANCEL},
        {plat::KEY_L, PAD_CANCEL},           {plat::KEY_NUMPAD_DECIMAL, PAD_CANCEL},
        {plat::KEY_Q, 0x40},                 {plat::KEY_F12, 0x80},
        {plat::KEY_NUMPAD_1, 0x800},
    };
    for (const auto& c : cases) {
        m_input.Apply({plat::InputEventKind::KEY_DOWN, c.iKey});
        Frame();
        // The whole word is compared, not one bit, so a key that also set some other bit would
        // fail here.
        EXPECT_EQ(GetButtonTrigger(), c.uBit) << "key " << c.iKey;
        EXPECT_EQ(GetPadTrigger(), c.uBit) << "key " << c.iKey;
        m_input.Apply({plat::InputEventKind::KEY_UP, c.iKey});
        Frame();
    }

    // The built-in table alone has Enter on cancel and Backspace on decide.
    InitKeyboard();
    // InitKeyboard() brings the built-in table back, which is why SetUp() calls
    // SetDefaultDecideCancelKeys() after it; in the other order the swap would be lost.
    Frame();
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_ENTER});
    Frame();
    EXPECT_EQ(GetButtonTrigger(), PAD_CANCEL);
}

TEST_F(PadInputTest, KeyBoundTwiceSetsBothBits)
{
    // Row 3 feeds right. The up arrow keeps its place in row 2 as well, so one key now sets two
    // bits.
    ASSERT_TRUE(SetBindingKey(3, 1, plat::KEY_UP));
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_UP});
    Frame();
    EXPECT_EQ(GetButtonHold(), PAD_UP | PAD_RIGHT);

    // The whole table goes in and out row by row.
    s32 aKeys[80];
    ASSERT_EQ(GetKeyBindings(aKeys), 1);
    // The flat table holds four slots per row: row 3, slot 1 is entry 3 * 4 + 1 = 13.
    EXPECT_EQ(aKeys[3 * 4 + 1], plat::KEY_UP);
    // Replaces the up arrow in its own row, so up now has to come from Z.
    aKeys[2 * 4 + 0] = plat::KEY_Z;
    ASSERT_EQ(SetKeyBindings(aKeys), 1);
    m_input.Apply({plat::InputEventKind::KEY_UP, plat::KEY_UP});
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_Z});
    Frame();
    EXPECT_EQ(GetButtonHold(), PAD_UP);
    EXPECT_EQ(GetBindingKey(2, 0), plat::KEY_Z);
}

TEST_F(PadInputTest, StickBindingsAndStickAsCursorKeys)
{
    // An arrow moves no stick.
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_UP});
    Frame();
    // Arrow keys feed direction bits and leave the stick bytes at rest; the stick keys are
    // separate bindings.
    EXPECT_EQ(GetCurrentPadInput()->uLeftY, STICK_REST);
    StickVector v;
    EXPECT_FALSE(GetStickVector(&v, 0, 0));
    m_input.Apply({plat::InputEventKind::KEY_UP, plat::KEY_UP});

    // W moves the left stick up; only with the switch on is that also up.
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_W});
    Frame();
    EXPECT_EQ(GetCurrentPadInput()->uLeftY, 0);
    EXPECT_EQ(GetButtonHold(), 0u);
    SetStickAsCursorKeys(true);
    EXPECT_TRUE(IsStickAsCursorKeys());
    Frame();
    EXPECT_EQ(GetButtonHold(), PAD_UP);
    // Turned off again before the table below, and because SetUp() does not set this switch for
    // the next test.
    SetStickAsCursorKeys(false);
    m_input.Apply({plat::InputEventKind::KEY_UP, plat::KEY_W});
    Frame();

    // Each stick key, as the snapshot sees it (dead zone 0).
    const struct {
        int iKey;
        f32 fLeftX, fLeftY, fRightX, fRightY;
    } cases[] = {
        {plat::KEY_A, -1.0f, 0.0f, 0.0f, 0.0f},
        {plat::KEY_D, 0.9921875f, 0.0f, 0.0f, 0.0f},
        {plat::KEY_S, 0.0f, 0.9921875f, 0.0f, 0.0f},
        {plat::KEY_NUMPAD_8, 0.0f, 0.0f, 0.0f, -1.0f},
        {plat::KEY_NUMPAD_5, 0.0f, 0.0f, 0.0f, 0.984375f},
        {plat::KEY_NUMPAD_4, 0.0f, 0.0f, -1.0f, 0.0f},
        {plat::KEY_NUMPAD_6, 0.0f, 0.0f, 0.984375f, 0.0f},
    };
    // The two directions are not symmetric, since rest is 128 in a byte. The left stick goes to 0
    // or 255, giving -128/128 = -1 and 127/128 = 0.9921875; the right goes to 0x40 or 0xBF, giving
    // -64/64 = -1 and 63/64 = 0.984375.
    for (const auto& c : cases) {
        m_input.Apply({plat::InputEventKind::KEY_DOWN, c.iKey});
        Frame();
        const PadSnapshot* p = GetPadState();
        EXPECT_EQ(p->fLeftX, c.fLeftX) << c.iKey;
        EXPECT_EQ(p->fLeftY, c.fLeftY) << c.iKey;
        EXPECT_EQ(p->fRightX, c.fRightX) << c.iKey;
        EXPECT_EQ(p->fRightY, c.fRightY) << c.iKey;
        EXPECT_EQ(p->uZero, 0u);
        m_input.Apply({plat::InputEventKind::KEY_UP, c.iKey});
        Frame();
    }

    // The dead zone: numpad 8 puts the right stick 64 above rest.
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_NUMPAD_8});
    Frame();
    // The distance must be greater than the dead zone: 64 does not pass a zone of 64 but does pass
    // 63.
    EXPECT_FALSE(GetStickVector(&v, 1, 64));
    EXPECT_TRUE(GetStickVector(&v, 1, 63));
    EXPECT_FLOAT_EQ(v.fY, -1.0f);
    EXPECT_FALSE(GetStickVector(&v, 2, 0));
    // GetPadStick() reads the snapshot taken by the last Frame(), with 0 for the left stick and 1
    // for the right.
    GetPadStick(&v, 0);
    EXPECT_EQ(v.fX, 0.0f);
    GetPadStick(&v, 1);
    EXPECT_EQ(v.fY, -1.0f);
    v.fX = 7.0f;
    // An unknown stick index leaves the caller's vector untouched, so the 7 stays.
    // GetStickVector() differs: it returns false.
    GetPadStick(&v, 5);
    EXPECT_EQ(v.fX, 7.0f);
}

TEST_F(PadInputTest, InputOffHidesWordsButKeepsThemCurrent)
{
    SetInputOff(true);
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_ENTER});
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_A});
    Frames(3);
    EXPECT_EQ(GetButtonHold() | GetButtonTrigger() | GetButtonRepeat() | GetButtonRepeatFast(), 0u);
    EXPECT_EQ(GetHeldFrames(PAD_DECIDE), 0);
    StickVector v{5.0f, 5.0f};
    EXPECT_FALSE(GetStickVector(&v, 0, 0));
    // On a false return the vector is still written: the 5.0 put in beforehand must come back as
    // 0.
    EXPECT_EQ(v.fX, 0.0f);
    EXPECT_EQ(GetPadState()->fLeftX, 0.0f);

    // Also restores the switch for later tests, as SetUp() does not turn input back on.
    SetInputOff(false);
    Frame();
    EXPECT_EQ(GetButtonHold(), PAD_DECIDE);
    EXPECT_EQ(GetButtonTrigger(), 0u);  // held through the notice: no new press
    // Three passes with input off and one with it on: the count ran on while the getters returned
    // 0.
    EXPECT_EQ(GetHeldFrames(PAD_DECIDE), 4);
    m_input.Apply({plat::InputEventKind::KEY_UP, plat::KEY_ENTER});
    Frame();
    EXPECT_EQ(GetButtonRelease(), PAD_DECIDE);
}

TEST_F(PadInputTest, FailedKeyboardAcquireFreezesTheFrame)
{
    m_input.Apply({plat::InputEventKind::PAD_PLUG, 0});
    InputScript script;
    script.At(0).KeyDown(plat::KEY_UP).KeyDown(plat::KEY_A);
    // In one pass the acquire fails while keys and pad change, so anything that gets through in
    // that pass shows up as a difference from the copy below.
    script.At(1).KeyboardAcquireFails().KeyUp(plat::KEY_UP).KeyDown(plat::KEY_ENTER).PadDown(0, plat::PAD_BUTTON_A);
    Run(script, 1);
    // A copy by value, since later frames write to the record that the pointer leads to.
    const PadInput before = *GetCurrentPadInput();
    ASSERT_EQ(before.uTrigger, PAD_UP);
    const int iPadReads = m_input.GetRecord().aPadReads[0];

    Frame();  // the acquire fails
    const PadInput* p = GetCurrentPadInput();
    EXPECT_EQ(p->uHold, before.uHold);
    // Even the trigger stays set, so a press can be seen in two frames running when the acquire
    // fails. Code that counts triggers has to allow for that.
    EXPECT_EQ(p->uTrigger, before.uTrigger);
    EXPECT_EQ(p->uRepeat, before.uRepeat);
    EXPECT_EQ(p->uRepeatFast, before.uRepeatFast);
    EXPECT_EQ(p->uRelease, before.uRelease);
    EXPECT_EQ(p->uLeftX, 0);
    EXPECT_EQ(m_input.GetRecord().aPadReads[0], iPadReads);  // the pad was not read either

    Frame();  // acquired again: the new keys and the pad count
    // The frame is compared with the last good one, so the changes made during the failure arrive
    // late but are not lost. Enter and the pad's A share the one decide bit.
    EXPECT_EQ(GetButtonTrigger(), PAD_DECIDE);
    EXPECT_EQ(GetButtonRelease(), PAD_UP);
    EXPECT_TRUE(m_input.IsKeyboardAcquired());
}

TEST_F(PadInputTest, PadBindingsDriveBitsAndSticks)
{
    m_input.Apply({plat::InputEventKind::PAD_PLUG, 0});
    // A plugged pad is found in the course of a frame, so one pass has to go by before it counts
    // as connected.
    Frame();
    ASSERT_TRUE(IsPadConnected());
    // Triggers are bound to nothing by default; put the left one on binding 0.
    SetPadBinding(PAD_CODE_LEFT_TRIGGER, 0, 1);

    const struct {
        // The event's numbers begin with the pad index. For a stick they go on with 0 for left or
        // 1 for right, then X and Y; for the triggers, with left and right.
        plat::InputEvent press;
        plat::InputEvent release;
        u32 uBits;
        u8 uLeftX, uLeftY, uRightX, uRightY;
    } cases[] = {
        {{plat::InputEventKind::PAD_BUTTONS_DOWN, 0, plat::PAD_BUTTON_A}, {plat::InputEventKind::PAD_BUTTONS_UP, 0, 0xFFFF},
         PAD_DECIDE, 0x80, 0x80, 0x80, 0x80},
        {{plat::InputEventKind::PAD_BUTTONS_DOWN, 0, plat::PAD_BUTTON_B}, {plat::InputEventKind::PAD_BUTTONS_UP, 0, 0xFFFF},
         PAD_CANCEL, 0x80, 0x80, 0x80, 0x80},
        {{plat::InputEventKind::PAD_BUTTONS_DOWN, 0, plat::PAD_BUTTON_BACK | plat::PAD_BUTTON_START},
         {plat::InputEventKind::PAD_BUTTONS_UP, 0, 0xFFFF}, 0x3, 0x80, 0x80, 0x80, 0x80},
        {{plat::InputEventKind::PAD_BUTTONS_DOWN, 0, plat::PAD_BUTTON_Y | plat::PAD_BUTTON_X},
         {plat::InputEventKind::PAD_BUTTONS_UP, 0, 0xFFFF}, 0x900, 0x80, 0x80, 0x80, 0x80},
        {{plat::InputEventKind::PAD_BUTTONS_DOWN, 0, plat::PAD_BUTTON_DPAD_LEFT | plat::PAD_BUTTON_RIGHT_SHOULDER},
         {plat::InputEventKind::PAD_BUTTONS_UP, 0, 0xFFFF}, PAD_LEFT | 0x80, 0x80, 0x80, 0x80, 0x80},
        // Sticks past 10000 move the emulated sticks, not the bits.
        {{plat::InputEventKind::PAD_STICK, 0, 0, -10001, 10001}, {plat::InputEventKind::PAD_STICK, 0, 0, 0, 0}, 0, 0x00,
         0x00, 0x80, 0x80},
        {{plat::InputEventKind::PAD_STICK, 0, 0, 10000, -10000}, {plat::InputEventKind::PAD_STICK, 0, 0, 0, 0}, 0, 0x80,
         0x80, 0x80, 0x80},
        {{plat::InputEventKind::PAD_STICK, 0, 1, 20000, -20000}, {plat::InputEventKind::PAD_STICK, 0, 1, 0, 0}, 0, 0x80,
         0x80, 0xBF, 0xBF},
        {{plat::InputEventKind::PAD_TRIGGERS, 0, 101, 255}, {plat::InputEventKind::PAD_TRIGGERS, 0, 0, 0}, 0x1, 0x80, 0x80,
         0x80, 0x80},
        {{plat::InputEventKind::PAD_TRIGGERS, 0, 100, 0}, {plat::InputEventKind::PAD_TRIGGERS, 0, 0, 0}, 0, 0x80, 0x80,
         0x80, 0x80},
    };
    int iRow = 0;
    for (const auto& c : cases) {
        m_input.Apply(c.press);
        Frame();
        const PadInput* p = GetCurrentPadInput();
        EXPECT_EQ(p->uHold, c.uBits) << "row " << iRow;
        EXPECT_EQ(p->uLeftX, c.uLeftX) << "row " << iRow;
        EXPECT_EQ(p->uLeftY, c.uLeftY) << "row " << iRow;
        EXPECT_EQ(p->uRightX, c.uRightX) << "row " << iRow;
        EXPECT_EQ(p->uRightY, c.uRightY) << "row " << iRow;
        // Brings the device back to rest, so the next row's word and bytes come from its own event
        // alone.
        m_input.Apply(c.release);
        Frame();
        ++iRow;
    }

    // A key beats the pad on the same stick byte.
    m_input.Apply({plat::InputEventKind::PAD_STICK, 0, 0, 0, 30000});
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_S});
    Frame();
    // The pad alone, pushed up by 30000, would give 0x00; the S key pulls the same byte down to
    // 0xFF.
    EXPECT_EQ(GetCurrentPadInput()->uLeftY, 0xFF);
}

TEST_F(PadInputTest, UnpluggedPadGivesNothingAndIsNotPolled)
{
    m_input.Apply({plat::InputEventKind::PAD_PLUG, 0});
    m_input.Apply({plat::InputEventKind::PAD_BUTTONS_DOWN, 0, plat::PAD_BUTTON_A});
    Frame();
    EXPECT_EQ(GetButtonHold(), PAD_DECIDE);
    EXPECT_EQ(ReadPadCode(), PAD_CODE_A);

    m_input.Apply({plat::InputEventKind::PAD_UNPLUG, 0});
    Frame();
    EXPECT_FALSE(IsPadConnected());
    EXPECT_EQ(GetButtonHold(), 0u);
    // Pulling the plug counts as letting go: the held bit leaves through the release word and does
    // not stay stuck.
    EXPECT_EQ(GetButtonRelease(), PAD_DECIDE);
    const int iReads = m_input.GetRecord().aPadReads[0];
    EXPECT_EQ(ReadPadCode(), PAD_CODE_NONE);
    // ReadPadCode() checks the connection noted by the last frame and returns before it touches
    // the device, so the read count stands still.
    EXPECT_EQ(m_input.GetRecord().aPadReads[0], iReads);

    // Plugged in again, the next frame finds it.
    m_input.Apply({plat::InputEventKind::PAD_PLUG, 0});
    m_input.Apply({plat::InputEventKind::PAD_BUTTONS_DOWN, 0, plat::PAD_BUTTON_B});
    // The pad is back on the device, but no frame has looked for it yet.
    EXPECT_EQ(ReadPadCode(), PAD_CODE_NONE);
    Frame();
    EXPECT_TRUE(IsPadConnected());
    EXPECT_EQ(ReadPadCode(), PAD_CODE_B);
}

TEST_F(PadInputTest, ReadPadCodePriorities)
{
    using namespace plat;
    struct Case {
        int iButtons;
        int iLX, iLY, iRX, iRY;
        int iLT, iRT;
        s32 iCode;
    };
    // One code comes back however much is pressed, and the rows show the order. Nearly every
    // button row adds a button that ranks lower and must lose. Among the sticks the order counts,
    // not the distance: up at 20001 wins over left at 30000.
    const Case cases[] = {
        {PAD_BUTTON_DPAD_UP | PAD_BUTTON_A, 0, 0, 0, 0, 0, 0, PAD_CODE_DPAD_UP},
        {PAD_BUTTON_DPAD_DOWN | PAD_BUTTON_DPAD_LEFT, 0, 0, 0, 0, 0, 0, PAD_CODE_DPAD_DOWN},
        {PAD_BUTTON_DPAD_LEFT | PAD_BUTTON_DPAD_RIGHT, 0, 0, 0, 0, 0, 0, PAD_CODE_DPAD_LEFT},
        {PAD_BUTTON_DPAD_RIGHT | PAD_BUTTON_START, 0, 0, 0, 0, 0, 0, PAD_CODE_DPAD_RIGHT},
        {PAD_BUTTON_START | PAD_BUTTON_BACK, 0, 0, 0, 0, 0, 0, PAD_CODE_START},
        {PAD_BUTTON_BACK | PAD_BUTTON_LEFT_THUMB, 0, 0, 0, 0, 0, 0, PAD_CODE_BACK},
        {PAD_BUTTON_LEFT_THUMB | PAD_BUTTON_RIGHT_THUMB, 0, 0, 0, 0, 0, 0, PAD_CODE_LEFT_THUMB},
        {PAD_BUTTON_RIGHT_THUMB | PAD_BUTTON_LEFT_SHOULDER, 0, 0, 0, 0, 0, 0, PAD_CODE_RIGHT_THUMB},
        {PAD_BUTTON_LEFT_SHOULDER | PAD_BUTTON_RIGHT_SHOULDER, 0, 0, 0, 0, 0, 0, PAD_CODE_LEFT_SHOULDER},
        {PAD_BUTTON_RIGHT_SHOULDER | PAD_BUTTON_A, 0, 0, 0, 0, 0, 0, PAD_CODE_RIGHT_SHOULDER},
        {PAD_BUTTON_A | PAD_BUTTON_B, 0, 0, 0, 0, 0, 0, PAD_CODE_A},
        {PAD_BUTTON_B | PAD_BUTTON_X, 0, 0, 0, 0, 0, 0, PAD_CODE_B},
        {PAD_BUTTON_X | PAD_BUTTON_Y, 0, 0, 0, 0, 0, 0, PAD_CODE_X},
        {PAD_BUTTON_Y, 0, 30000, 0, 0, 255, 0, PAD_CODE_Y},  // buttons before sticks
        {0, -30000, 20001, 0, 0, 255, 0, PAD_CODE_LEFT_STICK_UP},
        {0, -30000, -20001, 0, 0, 0, 0, PAD_CODE_LEFT_STICK_DOWN},
        {0, -20001, 0, 30000, 0, 0, 0, PAD_CODE_LEFT_STICK_LEFT},
        {0, 20001, 0, 0, 30000, 0, 0, PAD_CODE_LEFT_STICK_RIGHT},
        {0, 0, 0, 0, 20001, 0, 0, PAD_CODE_RIGHT_STICK_UP},
        {0, 0, 0, -30000, -20001, 0, 0, PAD_CODE_RIGHT_STICK_DOWN},
        {0, 0, 0, -20001, 0, 0, 0, PAD_CODE_RIGHT_STICK_LEFT},
        {0, 0, 0, 20001, 0, 0, 255, PAD_CODE_RIGHT_STICK_RIGHT},  // sticks before triggers
        {0, 0, 0, 0, 0, 101, 255, PAD_CODE_LEFT_TRIGGER},
        {0, 0, 0, 0, 0, 100, 101, PAD_CODE_RIGHT_TRIGGER},
        // Thresholds: 20000 on the sticks (not the bindings' 10000), 100 on the triggers.
        {0, 20000, 20000, 20000, 20000, 100, 100, PAD_CODE_NONE},
        {0, -20000, -20000, -20000, -20000, 0, 0, PAD_CODE_NONE},
        {0, 15000, -15000, 15000, -15000, 0, 0, PAD_CODE_NONE},
        {0, 0, 0, 0, 0, 0, 0, PAD_CODE_NONE},
    };
    m_input.Apply({InputEventKind::PAD_PLUG, 0});
    Frame();
    int iRow = 0;
    for (const Case& c : cases) {
        // Lifts the last row's buttons first, since a buttons-down event adds to what is already
        // down. Sticks and triggers are simply overwritten.
        m_input.Apply({InputEventKind::PAD_BUTTONS_UP, 0, 0xFFFF});
        m_input.Apply({InputEventKind::PAD_BUTTONS_DOWN, 0, c.iButtons});
        m_input.Apply({InputEventKind::PAD_STICK, 0, 0, c.iLX, c.iLY});
        m_input.Apply({InputEventKind::PAD_STICK, 0, 1, c.iRX, c.iRY});
        m_input.Apply({InputEventKind::PAD_TRIGGERS, 0, c.iLT, c.iRT});
        // No Frame() is needed in the loop: the code is read from the device at the call, once the
        // pad is known to be connected.
        EXPECT_EQ(ReadPadCode(), c.iCode) << "row " << iRow;
        ++iRow;
    }
}

// Key and pad codes come from the save file; codes outside their tables
// never index them.
TEST_F(PadInputTest, OutOfRangeCodesAndRowsAreHarmless)
{
    s32 aKeys[80] = {};
    // One below and one past the 256 key codes, then the two ends of the s32 range.
    const s32 aBad[] = {-1, 256, 0x7FFFFFFF, static_cast<s32>(0x80000000u)};
    for (int i = 0; i < 4; ++i) {
        aKeys[i] = aBad[i];
        aKeys[12 * 4 + i] = aBad[i];
        aKeys[19 * 4 + i] = aBad[i];
    }
    // The one valid key in the table, so a decide bit shows that the bad rows around it did not
    // stop the rest from being read.
    aKeys[10 * 4] = plat::KEY_ENTER;
    ASSERT_EQ(SetKeyBindings(aKeys), 1);
    for (int i = 0; i < 20; ++i) {
        // Odd rows get -7 and even rows 1000 in the first slot, and the second slot is emptied,
        // which leaves the pad with no working binding.
        SetPadBinding(i % 2 ? -7 : 1000, i, 0);
        SetPadBinding(PAD_CODE_NONE, i, 1);
    }
    m_input.Apply({plat::InputEventKind::PAD_PLUG, 0});
    m_input.Apply({plat::InputEventKind::PAD_BUTTONS_DOWN, 0, 0xFFFF});
    m_input.Apply({plat::InputEventKind::PAD_STICK, 0, 0, 32767, 32767});
    m_input.Apply({plat::InputEventKind::PAD_TRIGGERS, 0, 255, 255});
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_ENTER});
    Frame();
    // With the pad's buttons, left stick and triggers fully pressed, the word holds nothing but
    // the bit from Enter.
    EXPECT_EQ(GetButtonHold(), PAD_DECIDE);
    EXPECT_EQ(GetCurrentPadInput()->uLeftY, STICK_REST);

    // Rows and slots outside the table are refused.
    const s32 aRow[4] = {1, 2, 3, 4};
    s32 aOut[4] = {};
    EXPECT_FALSE(SetKeyBinding(20, aRow));
    EXPECT_FALSE(SetKeyBinding(-1, aRow));
    EXPECT_FALSE(GetKeyBinding(20, aOut));
    EXPECT_EQ(GetKeyBindingRow(20), nullptr);
    EXPECT_EQ(GetKeyBindingRow(-1), nullptr);
    EXPECT_NE(GetKeyBindingRow(19), nullptr);
    EXPECT_FALSE(SetBindingKey(20, 0, 1));
    EXPECT_FALSE(SetBindingKey(-1, 0, 1));
    EXPECT_FALSE(SetBindingKey(0, 4, 1));
    // Out of range reads as 0, the same value as a slot left at 0, so callers cannot tell the two
    // apart.
    EXPECT_EQ(GetBindingKey(0, -1), 0);
    EXPECT_EQ(GetBindingKey(25, 0), 0);
    const CPadDevice& rPad = GetCurrentPadInput()->pad;
    const s32 iBefore = rPad.m_aBindings[19][1];
    // Row 20 and slot 2 are the first past their ends. A write through either would land just
    // beyond the last entry, hence the look at [19][1] before and after.
    SetPadBinding(PAD_CODE_A, 20, 0);
    SetPadBinding(PAD_CODE_A, 19, 2);
    SetPadBinding(PAD_CODE_A, -1, 0);
    EXPECT_EQ(rPad.m_aBindings[19][1], iBefore);
    EXPECT_FALSE(IsKeyDown(256));
    EXPECT_FALSE(IsKeyDown(-1));
    EXPECT_EQ(GetPadInput(4), nullptr);
    EXPECT_EQ(GetPadInput(-1), nullptr);
}

TEST_F(PadInputTest, IsKeyDownReadsTheKeyboardNow)
{
    const int iPolls = m_input.GetRecord().iKeyboardPolls;
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_F5});
    EXPECT_TRUE(IsKeyDown(plat::KEY_F5));
    EXPECT_FALSE(IsKeyDown(plat::KEY_F6));
    // One poll of the keyboard per call, so asking about many keys costs as many polls.
    EXPECT_EQ(m_input.GetRecord().iKeyboardPolls, iPolls + 2);
    EXPECT_EQ(GetButtonHold(), 0u);  // the frame's words are untouched
}

TEST_F(PadInputTest, MissingKeyboardReadsNoKeys)
{
    ReleaseKeyboard();
    // Applies to the next create, so it has to stand between the release and the InitKeyboard()
    // that follows.
    m_input.FailNextKeyboardCreate();
    InitKeyboard();
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_UP});
    m_input.Apply({plat::InputEventKind::PAD_PLUG, 0});
    m_input.Apply({plat::InputEventKind::PAD_BUTTONS_DOWN, 0, plat::PAD_BUTTON_B});
    Frame();
    // A keyboard that was not created does not stop the pad, unlike a failed acquire, which
    // freezes the whole frame. The pad's default bindings are there as well.
    EXPECT_EQ(GetButtonHold(), PAD_CANCEL);
    EXPECT_FALSE(IsKeyDown(plat::KEY_UP));
}

TEST_F(PadInputTest, LifeCycleSetsUpRecordsAndDevices)
{
    EXPECT_EQ(m_input.GetRecord().uKeyboardCooperation, plat::COOP_NONEXCLUSIVE | plat::COOP_BACKGROUND);
    for (int i = 0; i < PAD_INPUT_COUNT; ++i) {
        const CPadDevice& rPad = GetPadInput(i)->pad;
        EXPECT_EQ(rPad.m_iUserIndex, i);
        EXPECT_EQ(rPad.m_aBindings[8][0], PAD_CODE_Y);
        EXPECT_EQ(rPad.m_aBindings[19][0], PAD_CODE_RIGHT_STICK_RIGHT);
        // The second slot starts out empty, which leaves room to add a binding without losing the
        // default.
        EXPECT_EQ(rPad.m_aBindings[0][1], PAD_CODE_NONE);
    }
    EXPECT_EQ(GetPadInput(0)->pad.GetPortCount(), 4);
    ReleaseKeyboard();
    // ReleaseKeyboard() clears the pad bindings in the records too, so InitKeyboard() must run
    // again before pads are read. TearDown() calls it a second time after this test.
    EXPECT_EQ(GetPadInput(2)->pad.m_aBindings[8][0], 0);
    EXPECT_FALSE(m_input.IsKeyboardAcquired());
    EXPECT_EQ(m_input.GetRecord().iMisuses, 0);
}

TEST_F(PadInputTest, SnapshotClears)
{
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_ENTER});
    m_input.Apply({plat::InputEventKind::KEY_DOWN, plat::KEY_A});
    Frame();
    ASSERT_EQ(GetPadHold(), PAD_DECIDE);
    ClearPadButtons();
    EXPECT_EQ(GetPadHold() | GetPadTrigger() | GetPadRepeat() | GetPadState()->uRepeatFast, 0u);
    // Clearing the buttons zeroes the four words and leaves the sticks, so A still reads as -1;
    // ClearPadState() clears the sticks too.
    EXPECT_EQ(GetPadState()->fLeftX, -1.0f);
    ClearPadState();
    EXPECT_EQ(GetPadState()->fLeftX, 0.0f);
}
