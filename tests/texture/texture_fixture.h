// Shared set-up of the texture and drawing tests: a fresh arena, a headless
// device of 1280 x 720 registered as the renderer's device, the render
// defaults, the device's shared draw buffers as the device code makes them
// (sequential and quad index buffers, a ring of two 2 MiB dynamic vertex
// buffers) registered with the drawers, and empty recovery lists. Everything
// is released at the end and the device must then hold nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/cgameshaderinctrl.h"
#include "graphics/crecoverresourcemanager.h"
#include "graphics/draw_host.h"
#include "graphics/prim_drawer.h"
#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "graphics/std_shader_constants.h"
#include "platform/device_headless.h"
#include "platform/gfx_backend.h"
#include "platform/headless_objects.h"
#include "system/cmemory.h"
#include "system/shared_state.h"
#include "tools/image_writer.h"
#include "tools/shader_container_writer.h"

constexpr u32 RING_BYTES = 2097152;
// Room for 32768 indices of 16 bits each.
constexpr u32 INDEX_BUFFER_BYTES = 65536;

// The device, the buffers and the ring position are static because the host callbacks are lambdas
// without captures and can reach nothing in the fixture object. gtest makes a new object for each
// test while statics live on, so SetUp and TearDown have to bring them back to a known state.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        ASSERT_EQ(plat::CreateDisplay(plat::DISPLAY_VERSION, &m_pDisplay), plat::RESULT_OK);
        plat::PresentParams pp = Params(1280, 720);
        ASSERT_EQ(m_pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr,
                                           plat::CREATE_HARDWARE_VERTEX_PROCESSING, &pp, &s_pDevice),
                  plat::RESULT_OK);
        SetBackBufferSize(1280, 720);
        RenderHost host;
        // The callbacks read the statics when they are called, so a test that sets s_pOffscreen
        // after SetUp is still seen by the renderer.
        host.pfnGetDevice = []() { return s_pDevice; };
        host.pfnGetOffscreenColorEntry = []() { return s_pOffscreen; };
        host.pfnInitSpriteTechniques = InitSpriteTechniques;
        host.pfnInitPrimTechniques = InitPrimTechniques;
        SetRenderHost(host);
        SetShaderControl(nullptr);
        InitRenderDefaults();
        GetRecoverResourceManager().ClearLists();
        ASSERT_TRUE(MakeDrawBuffers());
        DeviceDrawHost draw;
        draw.pfnGetSequentialIndices = []() { return s_pSequential; };
        draw.pfnGetQuadIndices = []() { return s_pQuad; };
        draw.pfnGetRingBuffer = []() { return s_apRing[s_uRingIndex]; };
        // Hands out the address, not the value, so the caller can advance the ring position that
        // RingBytes and the tests look at.
        draw.pfnGetRingOffset = []() { return &s_uRingOffset; };
        draw.pfnIsOffscreenBound = []() { return s_bBound; };
        draw.pfnUnmarkOffscreenBound = []() { s_bBound = false; };
        // The count lets a test tell how often the offscreen target was bound again, which
        // s_bBound alone cannot show.
        draw.pfnRebindOffscreenTarget = []() {
            s_bBound = true;
            ++s_iRebinds;
        };
        SetDeviceDrawHost(draw);
        // The scene is opened last, so a test body can draw at once.
        ASSERT_EQ(s_pDevice->BeginScene(), plat::RESULT_OK);
    }

    // Works back from users to owners: the shaders, render states and buffers go first, then the
    // bindings, and only then are the device's objects counted. The device and display follow, and
    // the arena goes last.
    void TearDown() override
    {
        // A test may have ended the scene itself, so EndScene is called only while one is open.
        if (Headless()->IsInScene()) {
            s_pDevice->EndScene();
        }
        GetRecoverResourceManager().ClearLists();
        GetShaderBank().ReleaseShaders();
        ReleaseRenderStates();
        SetShaderControl(nullptr);
        // Empty hosts replace the callbacks before the buffers they hand out are released.
        SetDeviceDrawHost(DeviceDrawHost());
        SetRenderHost(RenderHost());
        ReleaseDrawBuffers();
        s_pOffscreen = nullptr;
        s_bBound = false;
        s_iRebinds = 0;
        if (s_pDevice != nullptr) {
            // Unbind everything so that the count below is the test's own leftovers.
            s_pDevice->SetStreamSource(0, nullptr, 0, 0);
            s_pDevice->SetIndices(nullptr);
            for (u32 i = 0; i < 8; ++i) s_pDevice->SetTexture(i, nullptr);
            EXPECT_EQ(Headless()->CountHeldObjects(plat::POOL_DEFAULT), 0u) << "default-pool objects left";
            EXPECT_EQ(Headless()->CountHeldObjects(plat::POOL_MANAGED), 0u) << "managed objects left";
        }
        plat::SafeRelease(s_pDevice);
        plat::SafeRelease(m_pDisplay);
        // Moves the size away from the 1280 x 720 set in SetUp, so that later tests do not inherit
        // it.
        SetBackBufferSize(960, 544);
        // The heap can be checked only while the arena still exists.
        EXPECT_TRUE(CMemory::CheckHeap());
        TermMemoryArena();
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
        // Entry i holds i. The last value is 32767, so nothing wraps in 16 bits.
        for (u32 i = 0; i < INDEX_BUFFER_BYTES / 2; ++i) p[i] = u16(i);
        s_pSequential->Unlock();
        s_pQuad->Lock(0, 0, reinterpret_cast<void**>(&p), 0);
        std::memset(p, 0, INDEX_BUFFER_BYTES);
        // 32768 / 6 gives 5461 whole quads, or 32766 indices. The two left over keep the zero from
        // the memset. The highest vertex is 4 x 5460 + 3 = 21843, which fits in 16 bits.
        for (u32 q = 0; q < 5461; ++q) {
            const u16 v = u16(4 * q);
            // Two triangles share the edge between v + 1 and v + 2, for corners stored in strip
            // order. Quad 1 gives 4, 5, 6 and 6, 5, 7.
            const u16 a[6] = {v, u16(v + 1), u16(v + 2), u16(v + 2), u16(v + 1), u16(v + 3)};
            std::memcpy(p + 6 * q, a, sizeof(a));
        }
        s_pQuad->Unlock();
        return MakeRing();
    }

    // MakeRing and ReleaseRing leave the managed index buffers alone, so a test can drop and
    // remake just the default-pool part. Call ReleaseRing first, as the old pointers are
    // overwritten here.
    static bool MakeRing()
    {
        using namespace plat;
        for (VertexBuffer*& pRing : s_apRing) {
            if (s_pDevice->CreateVertexBuffer(RING_BYTES, USAGE_DYNAMIC | USAGE_WRITE_ONLY, 0, POOL_DEFAULT,
                                              &pRing) != RESULT_OK) {
                return false;
            }
        }
        // New buffers hold no data, so writing starts again at the front of the first one.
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
        // The cast gives null when the ring is released or the buffer is not a headless one.
        // uOffset is not checked and must stay below RING_BYTES.
        auto* pBuffer = dynamic_cast<plat::HeadlessVertexBuffer*>(s_apRing[s_uRingIndex]);
        return pBuffer != nullptr ? pBuffer->store.bytes.data() + uOffset : nullptr;
    }

    // A game shader container whose 110 techniques all have both shaders, and the bank built on it.
    void LoadTechniques()
    {
        ShaderContainerDesc d;
        d.vertexShaders = {MakeVertexShaderTokens(1), MakeVertexShaderTokens(2)};
        d.pixelShaders = {MakePixelShaderTokens(3)};
        for (s32 i = 0; i < GAME_TECHNIQUE_COUNT; ++i) d.techniques.push_back(MakeTechniqueDef(0, 0, 0));
        d.pixelShaderFlags = {0};
        // Kept in a member so that the bytes live as long as the test, because the shader code is
        // handed a pointer and a size.
        m_container = WriteShaderContainer(d);
        InitGameShader();
        SetShaderContainer(m_container.data(), u32(m_container.size()));
        LoadShaderBank();
    }

    static plat::HeadlessDevice* Headless() { return plat::AsHeadless(s_pDevice); }
    // Returns a copy, so a list taken before a draw can be compared with one taken after it.
    static std::vector<plat::DrawRecord> Draws() { return Headless()->GetCurrentFrame().draws; }
    // Null maps to 0, so an unbound slot can be compared like any other.
    static u32 SerialOf(plat::RefCounted* p) { return p != nullptr ? p->GetSerial() : 0; }
    static u32 DeclSerial(s32 iDecl) { return SerialOf(GetRenderStateCache().apDecl[iDecl]); }

    // A w x h RGBA PNG of one colour.
    static std::vector<u8> Png(u32 uWidth, u32 uHeight, u8 uRed = 200)
    {
        // Widening before the multiplication keeps large sizes from overflowing 32 bits.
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
        // DXT1 stores each 4 x 4 block in 8 bytes. A 16 x 8 picture gives levels of 64 and 16
        // bytes and then stops, as the next height would be 2. The first level is the only one
        // without bMips.
        for (u32 w = uWidth, h = uHeight; w >= 4 && h >= 4; w /= 2, h /= 2) {
            levels.push_back(std::vector<u8>(size_t(w / 4) * (h / 4) * 8, 0x55));
            if (!bMips) break;
        }
        return WriteDds(plat::FMT_DXT1, uWidth, uHeight, levels);
    }

    static inline plat::Device* s_pDevice = nullptr;
    static inline plat::IndexBuffer* s_pSequential = nullptr;
    static inline plat::IndexBuffer* s_pQuad = nullptr;
    static inline plat::VertexBuffer* s_apRing[2] = {};
    static inline u32 s_uRingIndex = 0;
    static inline u32 s_uRingOffset = 0;
    static inline TextureEntry* s_pOffscreen = nullptr;
    static inline bool s_bBound = false;
    static inline s32 s_iRebinds = 0;
    plat::Display* m_pDisplay = nullptr;
    std::vector<u8> m_container;
};
