// Shared set-up of the screen-effect tests: the texture test bed with the
// game techniques loaded and an off-screen colour target of the screen size
// bound as render target 0, as a frame's scene pass leaves it. The rebind
// after a capture really binds it again, so draws after a capture land in
// the frame and draws of a capture land in the effect's own target.
#pragma once

#include "graphics/texture/texture_fixture.h"

#include <cstring>
#include <vector>

#include "graphics/cblur.h"
#include "graphics/screen_fade.h"
#include "graphics/sprite_draw.h"

// Vertex-shader register of world x view x projection.
constexpr u32 FX_VS_REG_WVP = 8;

class FxTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        LoadTechniques();
        ASSERT_EQ(m_pDevice->GetRenderTarget(0, &m_pBackBuffer), plat::RESULT_OK);
        ASSERT_TRUE(m_Offscreen.CreateRenderTarget(TEST_SCREEN_WIDTH, TEST_SCREEN_HEIGHT, 0));
        m_Offscreen.pResolved = &m_Offscreen;
        s_pOffscreen = &m_Offscreen;
        s_pFrameSurface = m_Offscreen.pSurface;
        s_pfnOnRebind = []() { s_pDevice->SetRenderTarget(0, s_pFrameSurface); };
        BindFrame();
    }

    void TearDown() override
    {
        GetBlur().Release();
        ReleaseFadeSystem();
        m_pDevice->SetRenderTarget(0, m_pBackBuffer);
        plat::SafeRelease(m_pBackBuffer);
        m_Offscreen.ReleaseTexture();
        s_pFrameSurface = nullptr;
        TextureTest::TearDown();
    }

    // The off-screen target as the frame's render target, marked bound.
    void BindFrame()
    {
        m_pDevice->SetRenderTarget(0, s_pFrameSurface);
        s_bBound = true;
    }

    static u32 FrameSerial() { return SerialOf(s_pFrameSurface); }
    static u32 EntrySurfaceSerial(const CTexture& t) { return t.GetEntry(0) ? SerialOf(t.GetEntry(0)->pSurface) : 0; }
    static u32 EntryTextureSerial(const CTexture& t) { return t.GetEntry(0) ? SerialOf(t.GetEntry(0)->pTexture) : 0; }

    // Draws recorded since the last call.
    std::vector<plat::DrawRecord> NewDraws()
    {
        std::vector<plat::DrawRecord> all = Draws();
        std::vector<plat::DrawRecord> fresh(all.begin() + std::ptrdiff_t(m_uSeen), all.end());
        m_uSeen = all.size();
        return fresh;
    }
    // Draws of the list into the surface of the serial.
    static std::vector<plat::DrawRecord> Into(const std::vector<plat::DrawRecord>& draws, u32 uSurface)
    {
        std::vector<plat::DrawRecord> out;
        for (const plat::DrawRecord& d : draws) {
            if (d.auRenderTargets[0] == uSurface) out.push_back(d);
        }
        return out;
    }

    template <class T>
    static T RingAt(u32 uOffset)
    {
        T t;
        std::memcpy(&t, RingBytes(uOffset), sizeof(t));
        return t;
    }

    static inline plat::Surface* s_pFrameSurface = nullptr;
    TextureEntry m_Offscreen;
    plat::Surface* m_pBackBuffer = nullptr;
    size_t m_uSeen = 0;
};
