// The only error dialog of the program: after a device error the player is
// told, once the picture is in a window, that play may be difficult.
//
// States: 0 idle, 1 armed, 2 waiting (while the device is in exclusive full
// screen: the display-change machine then switches to a 640 x 360 window),
// 3 show. Update runs once a pass in which no display change was in
// progress; showing the box blocks the main thread until it is closed.
#pragma once

#include "base/types.h"

constexpr const char* SYSTEM_ERROR_CAPTION = "GameError";
constexpr const char* SYSTEM_ERROR_TEXT_VIDEO_MEMORY = "[D3DERR_OUTOFVIDEOMEMORY] happens and game play is difficult.";
constexpr s32 SYSTEM_ERROR_TEXT_SIZE = 1024;

class CSystemErrorMessageBox {
public:
    CSystemErrorMessageBox() = default;
    virtual ~CSystemErrorMessageBox() = default;

    // Error 0 sets bit 0 (other numbers set nothing); from state 0 the box is
    // armed. Always true.
    bool Arm(s32 iError);
    // State 2 while the device is in exclusive full screen.
    bool IsWaitingForWindow() const;
    void Update();

    s32 GetState() const { return m_iState; }
    u64 GetErrorBits() const { return m_uErrorBits; }
    void Clear();

private:
    s32 m_iState = 0;
    u64 m_uErrorBits = 0;
};

CSystemErrorMessageBox& GetSystemErrorMessageBox();
