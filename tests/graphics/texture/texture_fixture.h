// Shared set-up of the texture and drawing tests: the graphics test bed
// (a headless device of 1280 x 720 as the renderer's device, the render
// defaults), the back-buffer size, the device's shared draw buffers as the
// device code makes them (sequential and quad index buffers, a ring of two
// 2 MiB dynamic vertex buffers) registered with the drawers, an open scene
// and empty recovery lists. At the end the device must hold nothing of the
// test's.
#pragma once

#include <cstring>
#include <vector>

#include "graphics/crecoverresourcemanager.h"
#include "graphics/draw_host.h"
#include "graphics/graphics_fixture.h"
#include "graphics/prim_drawer.h"
#include "graphics/sprite_draw.h"
#include "platform/checked/checked_objects.h"
#include "system/csystem.h"
#include "system/shared_state.h"
#include "tools/image_writer.h"

// Registers of the standard constants as the game control lists them.
inline constexpr u32 VS_REG_WVP = 8;
inline constexpr u32 VS_REG_LIGHT_COL = 157;
inline constexpr u32 VS_REG_COLOR_SCALE = 167;
inline constexpr u32 VS_REG_PARAM = 173;
inline constexpr u32 PS_REG_LIGHT_DIR = 154;
inline constexpr u32 PS_REG_LIGHT_COL = 157;
inline constexpr u32 PS_REG_ALPHA_REF = 176;
inline constexpr u32 PS_REG_FOG_COLOR = 177;
inline constexpr u32 PS_REG_FOG_PARAM = 178;

class TextureTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        s_pDevice = m_pDevice;
        SetBackBufferSize(TEST_SCREEN_WIDTH, TEST_SCREEN_HEIGHT);
        ForgetTechniques();
        GetRecoverResourceManager().ClearLists();
        ASSERT_TRUE(MakeDrawBuffers());
        DeviceDrawHost draw;
        draw.pfnGetSequentialIndices = []() { return s_pSequential; };
        draw.pfnGetQuadIndices = []() { return s_pQuad; };
        draw.pfnGetRingBuffer = []() { return s_apRing[s_uRingIndex]; };
        draw.pfnGetRingOffset = []() { return s_uRingOffset; };
        draw.pfnSetRingOffset = [](u32 uOffset) { s_uRingOffset = uOffset; };
        draw.pfnGetOffscreenColorEntry = []() { return s_pOffscreen; };
        draw.pfnIsOffscreenBound = []() { return s_bBound; };
        draw.pfnUnmarkOffscreenBound = []() { s_bBound = false; };
        draw.pfnRebindOffscreenTarget = []() {
            s_bBound = true;
            ++s_iRebinds;
            if (s_pfnOnRebind != nullptr) s_pfnOnRebind();
        };
        SetDeviceDrawHost(draw);
        ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    }

    void TearDown() override
    {
        if (Checked()->IsInScene()) {
            m_pDevice->EndScene();
        }
        GetRecoverResourceManager().ClearLists();
        GetShaderBank().ReleaseShaders();
        ReleaseRenderStates();
        SetShaderControl(nullptr);
        ForgetTechniques();
        SetDeviceDrawHost(DeviceDrawHost());
        ReleaseDrawBuffers();
        s_pOffscreen = nullptr;
        s_bBound = false;
        s_iRebinds = 0;
        s_pfnOnRebind = nullptr;
        // Unbind everything so that the count below is the test's own leftovers.
        m_pDevice->SetStreamSource(0, nullptr, 0, 0);
        m_pDevice->SetIndices(nullptr);
        for (u32 i = 0; i < 8; ++i) m_pDevice->SetTexture(i, nullptr);
        EXPECT_EQ(Checked()->CountHeldObjects(plat::POOL_DEFAULT), 0u) << "default-pool objects left";
        EXPECT_EQ(Checked()->CountHeldObjects(plat::POOL_MANAGED), 0u) << "managed objects left";
        SetBackBufferSize(960, 544);
        s_pDevice = nullptr;
        GraphicsTest::TearDown();
    }

    // The drawers' technique slots point into the bank: empty them with it.
    static void ForgetTechniques()
    {
        InitSpriteTechniques();
        InitPrimTechniques();
    }

    static plat::PresentParams Params(u32 uWidth, u32 uHeight)
    {
        plat::PresentParams pp;
        pp.uBackBufferWidth = uWidth;
        pp.uBackBufferHeight = uHeight;
        pp.bWindowed = true;
        return pp;
    }

    // The index buffers (managed) and the ring (default pool) as the device code makes them.
    static bool MakeDrawBuffers()
    {
        using namespace plat;
        if (s_pDevice->CreateIndexBuffer(INDEX_BUFFER_BYTES, USAGE_WRITE_ONLY, FMT_INDEX16, POOL_MANAGED,
                                         &s_pSequential) != RESULT_OK ||
            s_pDevice->CreateIndexBuffer(INDEX_BUFFER_BYTES, USAGE_WRITE_ONLY, FMT_INDEX16, POOL_MANAGED,
                                         &s_pQuad) != RESULT_OK) {
            return false;
        }
        u16* p = nullptr;
        s_pSequential->Lock(0, 0, reinterpret_cast<void**>(&p), 0);
        for (u32 i = 0; i < INDEX_BUFFER_BYTES / 2; ++i) p[i] = u16(i);
        s_pSequential->Unlock();
        s_pQuad->Lock(0, 0, reinterpret_cast<void**>(&p), 0);
        std::memset(p, 0, INDEX_BUFFER_BYTES);
        for (u32 q = 0; q < 5461; ++q) {
            const u16 v = u16(4 * q);
            const u16 a[6] = {v, u16(v + 1), u16(v + 2), u16(v + 2), u16(v + 1), u16(v + 3)};
            std::memcpy(p + 6 * q, a, sizeof(a));
        }
        s_pQuad->Unlock();
        return MakeRing();
    }

    static bool MakeRing()
    {
        using namespace plat;
        for (VertexBuffer*& pRing : s_apRing) {
            if (s_pDevice->CreateVertexBuffer(DYNAMIC_VERTEX_BUFFER_BYTES, USAGE_DYNAMIC | USAGE_WRITE_ONLY, 0,
                                              POOL_DEFAULT, &pRing) != RESULT_OK) {
                return false;
            }
        }
        s_uRingIndex = 0;
        s_uRingOffset = 0;
        return true;
    }

    static void ReleaseRing()
    {
        for (plat::VertexBuffer*& pRing : s_apRing) plat::SafeRelease(pRing);
    }

    static void ReleaseDrawBuffers()
    {
        ReleaseRing();
        plat::SafeRelease(s_pSequential);
        plat::SafeRelease(s_pQuad);
    }

    // Bytes of the ring's current buffer (the headless device keeps them).
    static const u8* RingBytes(u32 uOffset)
    {
        auto* pBuffer = dynamic_cast<plat::CheckedVertexBuffer*>(s_apRing[s_uRingIndex]);
        return pBuffer != nullptr ? pBuffer->store.bytes.data() + uOffset : nullptr;
    }

    // A game shader container whose 110 techniques all have both shaders, and the bank built on it.
    void LoadTechniques() { LoadGameContainer(AllTechniquesContainer()); }

    std::vector<plat::DrawRecord> Draws() { return Checked()->GetCurrentFrame().draws; }
    static u32 SerialOf(plat::RefCounted* p) { return p != nullptr ? p->GetSerial() : 0; }
    static u32 DeclSerial(s32 iDecl) { return SerialOf(GetRenderStateCache().apDecl[iDecl]); }

    // A w x h RGBA PNG of one colour.
    static std::vector<u8> Png(u32 uWidth, u32 uHeight, u8 uRed = 200)
    {
        std::vector<u8> px(size_t(uWidth) * uHeight * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = uRed;
            px[i + 1] = 10;
            px[i + 2] = 20;
            px[i + 3] = 255;
        }
        return WritePng(uWidth, uHeight, 4, px);
    }

    // A DXT1 DDS of w x h (multiples of 4) with the whole mip chain down to 4 x 4 when bMips.
    static std::vector<u8> Dds(u32 uWidth, u32 uHeight, bool bMips)
    {
        std::vector<std::vector<u8>> levels;
        for (u32 w = uWidth, h = uHeight; w >= 4 && h >= 4; w /= 2, h /= 2) {
            levels.push_back(std::vector<u8>(size_t(w / 4) * (h / 4) * 8, 0x55));
            if (!bMips) break;
        }
        return WriteDds(plat::FMT_DXT1, uWidth, uHeight, levels);
    }

    static inline plat::Device* s_pDevice = nullptr;  // the headless device itself
    static inline plat::IndexBuffer* s_pSequential = nullptr;
    static inline plat::IndexBuffer* s_pQuad = nullptr;
    static inline plat::VertexBuffer* s_apRing[2] = {};
    static inline u32 s_uRingIndex = 0;
    static inline u32 s_uRingOffset = 0;
    static inline TextureEntry* s_pOffscreen = nullptr;
    static inline bool s_bBound = false;
    static inline s32 s_iRebinds = 0;
    // Run by the rebind after a capture (a bed that binds real targets again).
    static inline void (*s_pfnOnRebind)() = nullptr;
};
