// The input system of the window backend: the real keyboard, mouse and up
// to four game pads through SDL2.
//
// The devices behave exactly as the headless ones do (same acquiring,
// cooperation, motion sums, 16-event buffer, pad states and packet numbers):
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
    void Inject(const InputEvent& rEvent) override { m_devices.Apply(rEvent); }

    // ---- SdlEventSink
    void OnInputEvent(const SDL_Event& rEvent) override;
    void OnFocusChange(bool bFocused) override;

private:
    struct Pad {
        SDL_GameController* pController = nullptr;
        SDL_JoystickID iJoystick = -1;
        PadState last;
    };

    void PlugController(int iDeviceIndex);
    void UnplugController(SDL_JoystickID iJoystick);
    void ReadPads();

    SdlWindowSystem* m_pWindows;
    HeadlessInput m_devices;
    Pad m_aPads[PAD_PORT_COUNT];
};

}  // namespace plat
