// A set-up portrait on the headless device with a texture of its own for
// every fixed part and for layer 5, and the device's draw calls read back
// as the state each was issued with.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "portrait/face_device_fixture.h"
#include "portrait/face_draw.h"
#include "support/portrait/face_draw_query.h"
#include "portrait/face_register.h"
#include "portrait/face_setup.h"

// A colour channel of 0..1 as the byte the drawers write.
inline u32 Byte(f32 f)
{
    return static_cast<u32>(static_cast<s32>(255.0f * f)) & 0xFFu;
}

class FaceDrawTest : public FaceDeviceTest {
protected:
    static constexpr s32 TEXTURES = FACE_PART_SLOTS + 1;   // parts 0..20, then layer 5

    void TearDown() override
    {
        m_pOwned.reset();
        for (FaceTexture& t : m_aTexture) {
            plat::SafeRelease(t.pTexture);
        }
        FaceDeviceTest::TearDown();
    }

    // The small portrait (flat or 3-D, with or without the records 0, 2, 5),
    // edited before it is written, set up and given its textures.
    void Make(bool b3d, bool bLayers, const std::function<void(FaceMotionDesc&)>& fnEdit = {})
    {
        FaceMotionDesc d = SmallPortrait(b3d, bLayers);
        if (fnEdit) {
            fnEdit(d);
        }
        m_pOwned = std::make_unique<FaceOwned>(d);
        p = m_pOwned->p;
        ASSERT_NE(nullptr, p);
        ASSERT_EQ(1, FaceSetup(p));
        for (s32 k = 0; k < TEXTURES; ++k) {
            FaceTexture& t = m_aTexture[static_cast<size_t>(k)];
            if (t.pTexture == nullptr) {
                ASSERT_EQ(plat::RESULT_OK,
                          m_pDevice->CreateTexture(4, 4, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &t.pTexture));
            }
            if (k < FACE_PART_SLOTS) {
                FaceSetPartTexture(p, k, &t);
            }
        }
        FaceSetLayerTexture(p, 5, &m_aTexture[FACE_PART_SLOTS]);
    }

    // One accepted device draw as it was issued.
    struct Call {
        u32 uTexture;
        u32 uPrimitives;
        s32 nBlend;       // −1 off, 0 alpha, 2 multiply
        u32 uAlphaRef;
        s32 nStencil;     // −1 off, 0 writes 0, 1 writes 1, 3 where 0
        plat::Matrix4 world;
        u32 uAlpha;       // the tint's alpha byte
    };

    std::vector<Call> Calls()
    {
        std::vector<Call> out;
        for (const plat::DrawRecord& r : Draws()) {
            if (!r.Ok()) {
                continue;
            }
            Call c = {};
            c.uTexture = r.auTextures[0];
            c.uPrimitives = r.uPrimitiveCount;
            c.nBlend = r.RenderState(plat::RS_ALPHA_BLEND_ENABLE) == 0
                           ? -1
                           : (r.RenderState(plat::RS_SRC_BLEND) == plat::BLEND_ZERO ? 2 : 0);
            c.uAlphaRef = r.RenderState(plat::RS_ALPHA_REF);
            if (r.RenderState(plat::RS_STENCIL_ENABLE) == 0) {
                c.nStencil = -1;
            } else if (r.RenderState(plat::RS_STENCIL_FUNC) == plat::CMP_EQUAL) {
                c.nStencil = 3;
            } else {
                c.nStencil = r.RenderState(plat::RS_STENCIL_PASS) == plat::STENCILOP_REPLACE ? 1 : 0;
            }
            c.world = r.pStates->world;
            c.uAlpha = r.TextureStageState(1, plat::TSS_CONSTANT) >> 24;
            out.push_back(c);
        }
        return out;
    }

    u32 Serial(s32 k) { return m_aTexture[static_cast<size_t>(k)].pTexture->GetSerial(); }

    // The fixed-part texture slot a draw id uses (−1: a layer's own or none).
    s32 SlotOf(s32 id) const
    {
        const bool b3d = (p->nModelType & 1) != 0;
        if (id >= 161 && id <= 170) {
            id -= 160;
        }
        switch (id) {
        case 0: return 1;
        case 1: case 6: return b3d ? 16 : 8 + (id == 6);
        case 2: case 4: case 7: case 9: return 17;
        case 3: case 8: return b3d ? 18 : 6 + (id == 8);
        case 5: case 10: return b3d ? 19 : 10 + (id == 10);
        case 11: case 13: case 171: case 173: case 30: case 175: return 0;
        case 12: case 14: case 172: case 174: return 1;
        case 15: return 14;
        case 16: return 15;
        case 17: return 4;
        case 18: return 3;
        case 19: case 20: case 21: case 22: case 23: return 2;
        case 24: case 25: return 20;
        case 32: return 5;
        default: return -1;
        }
    }

    FaceHostMesh* MeshOf(s32 id) const
    {
        if (id >= 161 && id <= 170) {
            id -= 160;
        }
        if (id >= 1 && id <= 10) {
            return id <= 5 ? p->apEyeQuadR[id - 1] : p->apEyeQuadL[id - 6];
        }
        if (id >= 30 && id <= 160) {
            return p->ppLayerMesh[id - 30];
        }
        switch (id) {
        case 0: return p->pMeshLips;
        case 11: case 171: return p->apEyeRingR[0];
        case 13: case 173: return p->apEyeRingL[0];
        case 12: case 172: return p->apEyeRingR[1];
        case 14: case 174: return p->apEyeRingL[1];
        case 15: return p->pMeshBrowR;
        case 16: return p->pMeshBrowL;
        case 17: return p->pMeshTeethUpper;
        case 18: return p->pMeshTeethLower;
        case 19: case 20: return p->apMeshCrease[id - 19];
        case 21: return p->pMeshMouthShadow;
        case 22: case 23: return p->apMeshLashShadow[id - 22];
        case 24: case 25: return p->apMeshLidBlur[id - 24];
        case 175: return p->ppLayerMesh[0];
        case 176: return p->pMeshBackdrop;
        default: return nullptr;
        }
    }

    // Each device call matches the draw id expected at its place: its
    // texture and mesh, and (for an id's last draw, which its record
    // describes) the blend, stencil, alpha reference and world matrix.
    void ExpectSequence(const std::vector<s32>& ids)
    {
        const std::vector<Call> calls = Calls();
        ASSERT_EQ(ids.size(), calls.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            const bool bLast = std::find(ids.begin() + static_cast<std::ptrdiff_t>(i) + 1, ids.end(), ids[i]) == ids.end();
            const s32 id = ids[i];
            const Call& c = calls[i];
            SCOPED_TRACE(testing::Message() << "call " << i << ", draw id " << id);
            ASSERT_EQ(1, p->pbDrawn[id]);
            const s32 nSlot = SlotOf(id);
            if (id == 176) {
                EXPECT_EQ(calls.at(i - 1).uTexture, c.uTexture) << "the backdrop binds no texture";
            } else if (id >= 33 && id <= 160) {
                EXPECT_EQ(Serial(FACE_PART_SLOTS), c.uTexture);
            } else {
                EXPECT_EQ(Serial(nSlot), c.uTexture);
            }
            // The runtime's own queries name the same texture and mesh.
            const FaceTexture* pQueried = FaceGetDrawTexture(p, id);
            if (id == 176) {
                EXPECT_EQ(nullptr, pQueried);
            } else {
                ASSERT_NE(nullptr, pQueried);
                EXPECT_EQ(pQueried->pTexture->GetSerial(), c.uTexture);
            }
            const FaceHostMesh* m = MeshOf(id);
            ASSERT_NE(nullptr, m);
            EXPECT_EQ(m, FaceGetDrawMesh(p, id));
            EXPECT_EQ(static_cast<u32>(m->nIndexCount / 3), c.uPrimitives);
            EXPECT_EQ(1, FaceIsDrawn(p, id));
            if (!bLast) {
                continue;
            }
            EXPECT_EQ(FaceGetDrawBlend(p, id), c.nBlend);
            EXPECT_EQ(FaceGetDrawStencil(p, id), c.nStencil);
            EXPECT_EQ(static_cast<u32>(static_cast<s32>(255.0f * FaceGetDrawAlphaRef(p, id))), c.uAlphaRef);
            ASSERT_NE(nullptr, FaceGetDrawMatrix(p, id));
            EXPECT_EQ(0, std::memcmp(FaceGetDrawMatrix(p, id), c.world.m, sizeof(c.world.m)));
        }
    }

    // Ids drawn in this frame.
    std::vector<s32> Drawn() const
    {
        std::vector<s32> out;
        for (s32 i = 0; i < FACE_DRAW_IDS; ++i) {
            if (p->pbDrawn[i]) {
                out.push_back(i);
            }
        }
        return out;
    }

    std::unique_ptr<FaceOwned> m_pOwned;
    FaceInstance* p = nullptr;
    std::array<FaceTexture, TEXTURES> m_aTexture = {};
};
