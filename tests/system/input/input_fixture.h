// A headless input system and a host of our own, installed for each test,
// with keyboard and mouse set up as start-up does.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_input.h"
#include "system/input_host.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"

class TestInputHost : public CInputHost {
public:
    f32 GetElapsedFrames() override { return fFrames; }
    s32 GetDesktopWidth() override { return iDesktopW; }
    s32 GetDesktopHeight() override { return iDesktopH; }
    s32 GetModeWidth() override { return iModeW; }
    s32 GetModeHeight() override { return iModeH; }
    s32 GetScreenWidth() override { return iScreenW; }
    s32 GetScreenHeight() override { return iScreenH; }
    bool IsExclusiveFullScreen() override { return bExclusive; }
    bool IsLetterboxed() override { return bLetterbox; }

    f32 fFrames = 1.0f;
    s32 iDesktopW = 960;
    s32 iDesktopH = 544;
    s32 iModeW = 960;
    s32 iModeH = 544;
    s32 iScreenW = 960;
    s32 iScreenH = 544;
    bool bExclusive = false;
    bool bLetterbox = false;
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetInput(&m_input);
        SetInputHost(&m_host);
        InitKeyboard();
        InitMouse();
        SetDefaultDecideCancelKeys();
        SetMouseButtonsDisabled(false);
        // Settle what earlier tests left: held words, repeat counters,
        // non-client counters.
        for (int i = 0; i < 3; ++i) {
            Frame();
        }
        m_iFrame = 0;
    }

    void TearDown() override
    {
        ReleaseKeyboard();
        TermMouse();
        plat::SetInput(nullptr);
        SetInputHost(nullptr);
    }

    // One pass: the next scripted frame's events, the input step, the snapshot.
    void Frame()
    {
        m_input.Pump();
        SampleInput();
        TakePadSnapshot();
        ++m_iFrame;
    }
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i) {
            Frame();
        }
    }
    void Run(const plat::InputScript& rScript, int iFrames)
    {
        m_input.Load(rScript);
        Frames(iFrames);
    }

    plat::HeadlessInput m_input;
    TestInputHost m_host;
    int m_iFrame = 0;
};
