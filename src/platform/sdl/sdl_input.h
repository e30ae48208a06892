// The input system of the window backend: the real keyboard, mouse and up
// to four game pads through SDL2.
//
// The devices behave exactly as the headless ones do (same acquiring,
// cooperation, motion sums, pad states and packet numbers):
// both are driven by one device state machine (HeadlessInput), the headless
// backend from its script and this one from SDL's events:
// - keys: SDL scan codes through the key table (sdl_keys.h);
// - mouse: relative motion, buttons (left 0, right 1, middle 2, extra 3, 4)
//   and the wheel (120 units a notch, positive forward); SDL captures the
//   mouse while a button is held, and the capture ends when the focus goes;
// - focus: foreground devices are unacquired when the window loses it;
// - pads: SDL game controllers (SDL's mapping database, with what
//   SDL_GAMECONTROLLERCONFIG adds) take the first free port when plugged in
//   and free it when pulled out; each Pump reads their buttons, sticks
//   (positive up) and triggers (0..255), with or without the focus.
#pragma once

#include <SDL.h>

#include "platform/headless/headless_input.h"
#include "platform/sdl/sdl_window.h"

namespace plat {

// A game controller's state as the pad state holds it (packet number 0).
PadState PadStateFromController(SDL_GameController* pController);
// A virtual game controller with every button and axis of one, SDL's own
// mapping (button and axis numbers are SDL's controller ones); its device
// index, or -1 (SDL_GetError says why).
int AttachVirtualController(const char* pszName);
// Puts a pad state on a virtual controller so that PadStateFromController
// reads it back (a stick's -32768 up or down reads as 32767 the other way).
void SetVirtualPad(SDL_Joystick* pJoystick, const PadState& rState);
// SDL mouse buttons to our button numbers; -1 for none.
int MouseButtonFromSdl(std::uint8_t uButton);

class SdlInput : public Input, public SdlEventSink {
public:
    explicit SdlInput(SdlWindowSystem* pWindows);
    ~SdlInput() override;

    // The device state machine, for inspection.
    const HeadlessInput& GetDevices() const { return m_devices; }
    // The SDL joystick instance on a port; -1 when the port is free.
    SDL_JoystickID GetPortJoystick(int iPort) const;

    // ---- Input
    KeyboardDevice* CreateKeyboard() override { return m_devices.CreateKeyboard(); }
    MouseDevice* CreateMouse() override { return m_devices.CreateMouse(); }
    void ReleaseKeyboard(KeyboardDevice* pDevice) override { m_devices.ReleaseKeyboard(pDevice); }
    void ReleaseMouse(MouseDevice* pDevice) override { m_devices.ReleaseMouse(pDevice); }
    bool GetPadState(int iPort, PadState& rState) override { return m_devices.GetPadState(iPort, rState); }
    void Pump() override;
    // A scripted event reaches the devices the way the user's own do, in
    // this pass's Pump: keys, mouse buttons and whole wheel notches through
    // SDL's event queue, a pad through a virtual game controller that SDL
    // plugs in, reads and pulls out like a real one. What SDL has no way in
    // for goes straight to the devices: motion (the pointer is the window's),
    // focus, keys without a scan code, and a pad on a port that a real pad
    // would not leave to it.
    void Inject(const InputEvent& rEvent) override;

    // ---- SdlEventSink
    void OnInputEvent(const SDL_Event& rEvent) override;
    void OnFocusChange(bool bFocused) override;

private:
    struct Pad {
        SDL_GameController* pController = nullptr;
        SDL_JoystickID iJoystick = -1;
        PadState last;
    };

    // A scripted pad: the virtual controller standing in for it.
    struct ScriptPad {
        SDL_Joystick* pJoystick = nullptr;
        SDL_JoystickID iJoystick = -1;
        PadState state;
    };

    bool InjectPad(const InputEvent& rEvent);
    void PullScriptPad(ScriptPad& rPad);
    void PlugController(int iDeviceIndex);
    void UnplugController(SDL_JoystickID iJoystick);
    void ReadPads();

    SdlWindowSystem* m_pWindows;
    HeadlessInput m_devices;
    Pad m_aPads[PAD_PORT_COUNT];
    ScriptPad m_aScriptPads[PAD_PORT_COUNT];
};

}  // namespace plat
