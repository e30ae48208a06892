// A story character on the portrait host's test bed (headless device with a
// 1280 x 1024 back buffer, stepped clock, arenas), its portrait built
// straight from a pack description the way a finished load builds it.
#pragma once

#include "portrait/host/facehost_fixture.h"

#include <algorithm>

#include "adv/adv_character.h"
#include "adv/adv_character_expr.h"
#include "adv/adv_effect_layer.h"
#include "adv/adv_zoom_layer.h"
#include "platform/checked/checked_device.h"
#include "portrait/face_interface.h"
#include "system/cvsync.h"
#include "tools/face_motion_writer.h"

class AdvCharaTest : public FaceHostTest {
protected:
    void SetUp() override
    {
        FaceHostTest::SetUp();
        SetElapsedFrames(1.0f);
        m_chara.Clear();
    }
    void TearDown() override
    {
        m_chara.Release();
        SetElapsedFrames(1.0f);
        FaceHostTest::TearDown();
    }

    // The demo portrait with 20 channels and extra layers 3..35, every
    // layer shown at opacity 0.5.
    static FacePortraitPackDesc LayeredPack()
    {
        FacePortraitPackDesc p = DemoPortraitPack();
        FaceMotionDesc d = DemoPortraitMotion();
        d.channels.resize(20);
        d.attachments.resize(20);
        for (FaceChannel& c : d.channels) {
            c.bEnabled = 1;
        }
        FaceLayerRecord r = d.layers.back();
        for (s32 id = 3; id <= 35; ++id) {
            r.nLayerId = id;
            d.layers.push_back(r);
        }
        for (FaceLayerRecord& l : d.layers) {
            l.fOpacity = 0.5f;
        }
        p.model = WriteFaceMotion(d);
        return p;
    }

    // Loads the portrait and its motions as Build does, for a model and pose.
    void Load(const FacePortraitPackDesc& pack, s32 nModel, s32 nPose)
    {
        m_pack = pack;
        FaceHostPortrait& p = m_chara.portrait;
        ASSERT_GT(p.Load(m_pack.model.data(), s32(m_pack.model.size()), m_pack.tex.data(), s32(m_pack.tex.size())), 0);
        p.AllocMotions(s32(m_pack.anims.size()));
        for (size_t i = 0; i < m_pack.anims.size(); ++i) {
            p.SetMotion(m_pack.anims[i].data(), s32(m_pack.anims[i].size()), s32(i));
        }
        m_chara.nModel = s16(nModel);
        m_chara.nPose = s16(nPose);
        m_chara.nLayerCount = s16(p.GetLayerCount());
        m_chara.nMotionCount = s16(m_pack.anims.size());
        m_chara.nExprCount = s16(AdvGetExprCount(nModel));
    }

    // One frame of the portrait clock and the character's step.
    void Frame(AdvZoomLayer* pZoom = nullptr, u64 uMs = 16)
    {
        AdvanceMs(uMs);
        FaceHostTick();
        m_chara.Update(pZoom);
    }

    bool Visible(s32 id) const
    {
        s32 b = -1;
        FaceGetLayerState(m_chara.portrait.pInstance, id, 0, &b);
        return b == 1;
    }
    f32 Opacity(s32 id) const
    {
        f32 f = -1.0f;
        FaceGetLayerOpacity(m_chara.portrait.pInstance, id, 1, &f);
        return f;
    }

    // Pieces the portrait runtime drew while the character drew once (the
    // runtime marks each draw id it draws).
    u32 DrawsOfOneDraw()
    {
        FaceInstance* p = m_chara.portrait.pInstance;
        std::fill(p->pbDrawn, p->pbDrawn + FACE_DRAW_IDS, u8(0));
        m_pDevice->BeginScene();
        m_chara.Draw();
        m_pDevice->EndScene();
        return u32(std::count_if(p->pbDrawn, p->pbDrawn + FACE_DRAW_IDS, [](u8 b) { return b != 0; }));
    }

    CAdvCharacter m_chara;
};
