// The effect runtime on the window backend's drawing device: host callbacks
// that serve effect files from a name map (m_files), a 1x1 white texture for
// every texture request and the data builder's material shader bank; the
// runtime is started with the device and stopped (with the test's instance)
// at the end.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "effect/runtime/bm3_runtime.h"
#include "platform/gl/gl_fixture.h"
#include "tools/effect_shader_bank_writer.h"

class Bm3GlTest : public GlPictureTest {
protected:
    void SetUp() override
    {
        GlPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        s_pTest = this;
        Bm3HostCallbacks c{};
        c.pfnAlloc = [](Bm3AllocRequest* r) { r->pResult = std::aligned_alloc(16, (r->uSize + 15u) & ~15u); };
        c.pfnFree = [](Bm3FreeRequest* r) { std::free(r->pAddress); };
        c.pfnEffectFile = [](Bm3FileRequest* r) {
            auto it = s_pTest->m_files.find(r->pszName);
            if (it != s_pTest->m_files.end()) {
                r->pImage = it->second.data();
                r->uSize = static_cast<u32>(it->second.size());
            }
        };
        c.pfnEffectFileRelease = [](Bm3FileReleaseRequest*) {};
        c.pfnInit = [](Bm3InitBlock* b) {
            b->pAddress = Bank().data();
            b->uSize = static_cast<u32>(Bank().size());
        };
        c.pfnTexture = [](Bm3TextureRequest* r) { r->pTexture = s_pTest->m_pWhite; };
        c.pfnTextureRelease = [](Bm3TextureReleaseRequest*) {};
        Bm3SetHostCallbacks(c);
        *Bm3GetSceneParams() = Bm3SceneParams{};
        ASSERT_EQ(m_pDevice->CreateTexture(1, 1, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &m_pWhite),
                  plat::RESULT_OK);
        plat::LockedRect locked{};
        ASSERT_EQ(m_pWhite->LockRect(0, &locked, nullptr, 0), plat::RESULT_OK);
        std::memset(locked.pBits, 0xFF, 4);
        m_pWhite->UnlockRect(0);
        const Bm3InitParams init{2048, 0, &m_graphics, m_pDevice};
        ASSERT_TRUE(Bm3Init(init));
        m_bInit = true;
    }
    void TearDown() override
    {
        if (m_pInstance != nullptr) Bm3DestroyInstance(m_pInstance);
        if (m_bInit) Bm3Shutdown();
        Bm3SetHostCallbacks(Bm3HostCallbacks{});
        *Bm3GetSceneParams() = Bm3SceneParams{};
        plat::SafeRelease(m_pWhite);
        m_files.clear();
        s_pTest = nullptr;
        GlPictureTest::TearDown();
    }

    static const std::vector<u8>& Bank()
    {
        static const std::vector<u8> s_bank = WriteEffectShaderBank();
        return s_bank;
    }

    std::map<std::string, std::vector<u8>> m_files;
    plat::Texture* m_pWhite = nullptr;
    int m_graphics = 0;
    bool m_bInit = false;
    Bm3Instance* m_pInstance = nullptr;

private:
    static inline Bm3GlTest* s_pTest = nullptr;  // the running test, for the callbacks
};
