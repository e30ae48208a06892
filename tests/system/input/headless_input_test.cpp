/*
 * Drives the headless input backend through the device calls a program would make and checks what
 * the devices report. Events arrive in two ways: a loaded script releases one frame's worth at
 * each Pump, and Apply delivers a single event at once. Keyboard and mouse must be acquired before
 * they can be read, and focus, lost input or a scripted fault can take that away. Wrong calls and
 * out-of-range events do not stop the backend; they are counted in its record.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/headless/headless_input.h"

using namespace plat;

TEST(HeadlessInput, MouseMotionAddsUpBetweenReads)
{
    HeadlessInput input;
    MouseDevice* pMouse = input.CreateMouse();
    ASSERT_NE(pMouse, nullptr);
    EXPECT_EQ(pMouse->SetBufferSize(4), InputResult::OK);
    InputScript script;
    // Frame 0 is played by the first Pump, before Acquire, so its 5 units of motion must be
    // missing from the sum below.
    script.At(0).MouseMove(5, 0);  // not acquired yet: not seen
    script.At(1).MouseMove(3, -2).MouseMove(4, 0).MouseDown(2).MouseWheel(-120);
    input.Load(script);

    MouseState state;
    input.Pump();
    EXPECT_EQ(pMouse->GetState(state), InputResult::NOT_ACQUIRED);
    EXPECT_EQ(pMouse->Acquire(), InputResult::OK);
    EXPECT_EQ(pMouse->Acquire(), InputResult::ALREADY);
    EXPECT_EQ(pMouse->SetBufferSize(8), InputResult::FAILED);  // only before acquiring
    input.Pump();
    ASSERT_EQ(pMouse->GetState(state), InputResult::OK);
    // 3 + 4 = 7 from the two moves of frame 1.
    EXPECT_EQ(state.iX, 7);
    EXPECT_EQ(state.iY, -2);
    EXPECT_EQ(state.iWheel, -120);
    EXPECT_EQ(state.aButtons[2], KEY_DOWN_BIT);
    ASSERT_EQ(pMouse->GetState(state), InputResult::OK);
    EXPECT_EQ(state.iX, 0);  // motion is since the last read
    // Buttons are a state and not a sum, so the one still down is reported again after the motion
    // has been reset.
    EXPECT_EQ(state.aButtons[2], KEY_DOWN_BIT);
}

TEST(HeadlessInput, FocusAndLostInput)
{
    HeadlessInput input;
    KeyboardDevice* pKeys = input.CreateKeyboard();
    MouseDevice* pMouse = input.CreateMouse();
    // The two devices differ only in background and foreground, which decides who survives the
    // loss of focus.
    pKeys->SetCooperation(COOP_NONEXCLUSIVE | COOP_BACKGROUND);
    pMouse->SetCooperation(COOP_NONEXCLUSIVE | COOP_FOREGROUND);
    ASSERT_EQ(pKeys->Acquire(), InputResult::OK);
    ASSERT_EQ(pMouse->Acquire(), InputResult::OK);

    input.Apply({InputEventKind::FOCUS_LOST});
    EXPECT_TRUE(input.IsKeyboardAcquired());  // background devices keep working
    EXPECT_FALSE(input.IsMouseAcquired());
    // A foreground device cannot be acquired again until focus is back.
    EXPECT_EQ(pMouse->Acquire(), InputResult::FAILED);
    input.Apply({InputEventKind::FOCUS_GAINED});
    EXPECT_EQ(pMouse->Acquire(), InputResult::OK);

    input.Apply({InputEventKind::MOUSE_INPUT_LOST});
    MouseState state;
    // The loss is reported once; after that read the mouse counts as simply not acquired.
    EXPECT_EQ(pMouse->GetState(state), InputResult::INPUT_LOST);
    EXPECT_EQ(pMouse->GetState(state), InputResult::NOT_ACQUIRED);

    // Frame faults last for their frame.
    InputScript script;
    // The keyboard was still acquired at this point, so the fault has to take it away as well as
    // make Acquire fail.
    script.At(0).KeyboardAcquireFails().MouseAcquireFails();
    input.Load(script);
    input.Pump();
    EXPECT_FALSE(input.IsKeyboardAcquired());
    EXPECT_EQ(pKeys->Acquire(), InputResult::FAILED);
    EXPECT_EQ(pMouse->Acquire(), InputResult::FAILED);
    std::uint8_t aKeys[KEYBOARD_STATE_SIZE];
    EXPECT_EQ(pKeys->GetState(aKeys), InputResult::NOT_ACQUIRED);
    // The next frame has no faults, so both devices can be acquired again.
    input.Pump();
    EXPECT_EQ(pKeys->Acquire(), InputResult::OK);
    EXPECT_EQ(pMouse->Acquire(), InputResult::OK);
}

TEST(HeadlessInput, PadsAndPackets)
{
    HeadlessInput input;
    PadState state;
    // An empty port only makes the read fail. It is not counted as misuse, which matters for the
    // total at the end.
    EXPECT_FALSE(input.GetPadState(0, state));
    input.Apply({InputEventKind::PAD_PLUG, 1});
    ASSERT_TRUE(input.GetPadState(1, state));
    const std::uint32_t uPacket = state.uPacket;
    input.Apply({InputEventKind::PAD_BUTTONS_DOWN, 1, PAD_BUTTON_A});
    input.Apply({InputEventKind::PAD_BUTTONS_DOWN, 1, PAD_BUTTON_A});  // no change
    input.Apply({InputEventKind::PAD_STICK, 1, 0, -40000, 40000});
    input.Apply({InputEventKind::PAD_TRIGGERS, 1, 300, -1});
    ASSERT_TRUE(input.GetPadState(1, state));
    // The packet number moves only when the state changes: one button press, one stick move and
    // one trigger move give 3, and the repeated press adds nothing.
    EXPECT_EQ(state.uPacket, uPacket + 3);
    EXPECT_EQ(state.uButtons, PAD_BUTTON_A);
    // Values beyond the field's range are clamped and do not wrap: -40000 becomes -32768, 40000
    // becomes 32767, 300 becomes 255 and -1 becomes 0.
    EXPECT_EQ(state.iThumbLX, -32768);
    EXPECT_EQ(state.iThumbLY, 32767);
    EXPECT_EQ(state.uLeftTrigger, 255);
    EXPECT_EQ(state.uRightTrigger, 0);

    // Unplugged, the read fails and leaves the caller's state; plugged in
    // again, the pad is at rest.
    input.Apply({InputEventKind::PAD_UNPLUG, 1});
    EXPECT_FALSE(input.GetPadState(1, state));
    EXPECT_EQ(state.uButtons, PAD_BUTTON_A);
    input.Apply({InputEventKind::PAD_PLUG, 1});
    ASSERT_TRUE(input.GetPadState(1, state));
    EXPECT_EQ(state.uButtons, 0);
    // Failed reads count too: three successful reads of pad 1 and the one made while it was
    // unplugged.
    EXPECT_EQ(input.GetRecord().aPadReads[1], 4);

    EXPECT_FALSE(input.GetPadState(4, state));
    EXPECT_FALSE(input.GetPadState(-1, state));
    input.Apply({InputEventKind::PAD_PLUG, 9});
    input.Apply({InputEventKind::KEY_DOWN, 256});
    input.Apply({InputEventKind::MOUSE_BUTTON_DOWN, 8});
    // Two reads with a bad pad index, plus a pad, a key and a mouse button out of range, make 5.
    EXPECT_EQ(input.GetRecord().iMisuses, 5);
}

TEST(HeadlessInput, ScriptFramesAndReleasedDevices)
{
    HeadlessInput input;
    KeyboardDevice* pKeys = input.CreateKeyboard();
    pKeys->Acquire();
    InputScript first;
    first.At(1).KeyDown(KEY_A);
    InputScript second;
    second.At(1).KeyDown(KEY_B);
    second.At(2).KeyUp(KEY_A);
    input.Load(first);
    // A second Load adds to the first, so frame 1 presses both A and B, and the second script can
    // release a key that the first one pressed.
    input.Load(second);
    std::uint8_t aKeys[KEYBOARD_STATE_SIZE];
    input.Pump();
    ASSERT_EQ(pKeys->GetState(aKeys), InputResult::OK);
    EXPECT_EQ(aKeys[KEY_A], 0);
    input.Pump();
    pKeys->GetState(aKeys);
    EXPECT_EQ(aKeys[KEY_A], KEY_DOWN_BIT);
    EXPECT_EQ(aKeys[KEY_B], KEY_DOWN_BIT);
    // Frame 2 has not been played yet.
    EXPECT_TRUE(input.HasScriptLeft());
    input.Pump();
    pKeys->GetState(aKeys);
    EXPECT_EQ(aKeys[KEY_A], 0);
    EXPECT_FALSE(input.HasScriptLeft());

    input.ReleaseKeyboard(pKeys);
    // The pointer can still be called after the release, but the call fails and counts as misuse.
    // Releasing the device again is the second one.
    EXPECT_EQ(pKeys->Acquire(), InputResult::FAILED);
    input.ReleaseKeyboard(pKeys);
    EXPECT_EQ(input.GetRecord().iMisuses, 2);
    // The failure is used up by one call, so the creation after it succeeds.
    input.FailNextKeyboardCreate();
    EXPECT_EQ(input.CreateKeyboard(), nullptr);
    EXPECT_NE(input.CreateKeyboard(), nullptr);
}

// A key or mouse button pressed and let go between two pumps (a quick tap
// while a frame takes long) is read as held in that frame and let go in the
// next; one held over a pump is let go where its release comes.
TEST(HeadlessInput, ATapBetweenTwoPumpsIsReadAsHeldForOneFrame)
{
    HeadlessInput input;
    KeyboardDevice* pKeys = input.CreateKeyboard();
    MouseDevice* pMouse = input.CreateMouse();
    ASSERT_EQ(pKeys->Acquire(), InputResult::OK);
    ASSERT_EQ(pMouse->Acquire(), InputResult::OK);
    std::uint8_t aKeys[KEYBOARD_STATE_SIZE];
    MouseState mouse;
    // Reads both devices in one go, as the tap rule must hold for keys and mouse buttons alike.
    const auto keyAndButton = [&] {
        EXPECT_EQ(pKeys->GetState(aKeys), InputResult::OK);
        EXPECT_EQ(pMouse->GetState(mouse), InputResult::OK);
        return std::pair<int, int>(aKeys[KEY_A], mouse.aButtons[0]);
    };
    using Reads = std::pair<int, int>;

    input.Pump();
    input.Apply({InputEventKind::KEY_DOWN, KEY_A});
    // The release comes before any pump, so it has to wait; applied at once, the press would never
    // be seen by a reader.
    input.Apply({InputEventKind::KEY_UP, KEY_A});
    input.Apply({InputEventKind::MOUSE_BUTTON_DOWN, 0});
    input.Apply({InputEventKind::MOUSE_BUTTON_UP, 0});
    EXPECT_EQ(keyAndButton(), Reads(KEY_DOWN_BIT, KEY_DOWN_BIT));
    EXPECT_EQ(keyAndButton(), Reads(KEY_DOWN_BIT, KEY_DOWN_BIT));  // until the next pump
    input.Pump();
    EXPECT_EQ(keyAndButton(), Reads(0, 0));

    // Held across a pump: let go at once when released.
    input.Apply({InputEventKind::KEY_DOWN, KEY_A});
    input.Apply({InputEventKind::MOUSE_BUTTON_DOWN, 0});
    input.Pump();
    EXPECT_EQ(keyAndButton(), Reads(KEY_DOWN_BIT, KEY_DOWN_BIT));
    // A pump has passed since the press, so nothing needs to be held back and the release shows
    // without another one.
    input.Apply({InputEventKind::KEY_UP, KEY_A});
    input.Apply({InputEventKind::MOUSE_BUTTON_UP, 0});
    EXPECT_EQ(keyAndButton(), Reads(0, 0));

    // Tapped twice in one frame: held, and let go at the next pump.
    input.Pump();
    // The second press must not cancel the waiting release, or the key would stay down after the
    // next pump.
    for (int i = 0; i < 2; ++i) {
        input.Apply({InputEventKind::KEY_DOWN, KEY_A});
        input.Apply({InputEventKind::KEY_UP, KEY_A});
    }
    EXPECT_EQ(pKeys->GetState(aKeys), InputResult::OK);
    EXPECT_EQ(aKeys[KEY_A], KEY_DOWN_BIT);
    input.Pump();
    EXPECT_EQ(pKeys->GetState(aKeys), InputResult::OK);
    EXPECT_EQ(aKeys[KEY_A], 0);
}
