// A set-up portrait (8 channels, layer ids 0, 2, 5, one expression row)
// for the update, automatic-animation and lip-sync tests, on a fixed clock
// and a seeded generator. The draw data build is not involved: the
// fixture makes the automatic state itself.
#pragma once

#include <cstdlib>
#include <cstring>

#include "portrait/face_auto.h"
#include "portrait/face_bmam.h"
#include "portrait/face_create.h"
#include "portrait/face_commands.h"
#include "portrait/face_runtime.h"
#include "portrait/face_settings.h"
#include "portrait/face_update.h"
#include "portrait_fixture.h"
#include "tools/face_bmam_writer.h"

inline u32 FloatBits(f32 f)
{
    u32 u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

class LiveFaceTest : public PortraitTest {
protected:
    static constexpr s32 CHANNELS = 8;

    void SetUp() override
    {
        PortraitTest::SetUp();
        std::srand(7);
        ASSERT_EQ(1, FaceInit(nullptr, nullptr));
        FaceMotionDesc d = RichMotion(39);
        d.nBakedFlag = 0;
        d.channels.resize(CHANNELS);
        d.attachments.resize(CHANNELS);
        d.masks.clear();
        d.sAutoSettings = FaceDefaultAutoSettings();
        // Expression row 0: start lead 300, end lead 400, rest gain 0.5 over
        // 100 ms, talk gain 0.25 over 50 ms, end gain 0.75 over 60 ms.
        FaceExpressionDesc e;
        e.auWord = {0, 300, 400, FloatBits(0.5f), 100, FloatBits(0.25f), 50, FloatBits(0.75f), 60};
        e.channelsA = {1, 3, 99};
        e.restA = {0.125f, 0.25f, 0.5f};
        e.talkA = {0.875f, 0.75f, 0.5f};
        d.expressions = {e};
        block = WriteFaceMotion(d);
        p = FaceCreate(block.data(), block.size());
        ASSERT_NE(nullptr, p);
        ASSERT_EQ(1, FaceInitAutoState(p));
        ASSERT_EQ(1, FaceSetLipSyncChannels(p, 5, 6, 7));
    }
    void TearDown() override
    {
        for (FaceBmam* m : motions) {
            FaceFreeBmam(m);
        }
        motions.clear();
        if (p != nullptr) {
            FaceDestroy(p);
            p = nullptr;
        }
        FaceTerm();
        PortraitTest::TearDown();
    }

    // Every random animator off: the automatic pose is then fixed (head
    // angle from the base pose, eyes 0, lids open, channel 3 at −0.4).
    void StillFace()
    {
        FaceAutoSettings s = FaceDefaultAutoSettings();
        s.abSwayOn[0] = s.abSwayOn[1] = s.abSwayOn[2] = 0;
        s.bBlinkOn = 0;
        s.bGazeOn = 0;
        s.bWaveOn = 0;
        s.bBreathOn = 0;
        FaceApplyAutoSettings(p, &s);
    }

    // A motion whose frame i keys head angle x = i, channel 3 = 0.5 and
    // channel 5 = 0.25, with the given keep weights; its settings block
    // keeps the face still.
    FaceBmam* Motion(s32 nFrames, f32 fFps, s32 nLoopStart = 0, s32 nLoopEndExclusive = 0, f32 fKeep = 0.0f)
    {
        FaceBmamDesc d;
        d.fFps = fFps;
        d.nChannelCount = CHANNELS;
        d.nLayerValueCount = 3;
        d.nLoopStart = nLoopStart;
        d.nLoopEnd = nLoopEndExclusive;
        d.nSettingsFlag = 1;
        d.sSettings = FaceDefaultAutoSettings();
        d.sSettings.abSwayOn[0] = d.sSettings.abSwayOn[1] = d.sSettings.abSwayOn[2] = 0;
        d.sSettings.bBlinkOn = d.sSettings.bGazeOn = d.sSettings.bWaveOn = d.sSettings.bBreathOn = 0;
        for (s32 i = 0; i < nFrames; ++i) {
            FaceBmamFrameDesc f;
            f.afFirst[0] = static_cast<f32>(i);
            f.channels.assign(CHANNELS, 0.0f);
            f.channels[3] = 0.5f;
            f.channels[5] = 0.25f;
            f.layers = {0.0f, 0.5f, 1.0f};
            f.afPlacement = {0.125f, -0.25f, 2.0f, 0.0f};
            f.afKeep = {fKeep, fKeep, fKeep, fKeep};
            d.frames.push_back(f);
        }
        const std::vector<u8> bytes = WriteFaceBmam(d);
        FaceBmam* m = FaceLoadBmam(bytes.data(), bytes.size());
        if (m != nullptr) {
            motions.push_back(m);
        }
        return m;
    }

    s32 Update(u32 nTime)
    {
        return FaceUpdate(p, nTime, &fX, &fY, &fScale, &fOutA, &fOutB);
    }

    std::vector<u8> block;
    std::vector<FaceBmam*> motions;
    FaceInstance* p = nullptr;
    f32 fX = 0, fY = 0, fScale = 0, fOutA = 0, fOutB = 0;
};
