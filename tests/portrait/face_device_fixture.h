// A headless device behind a portrait host context (1280 × 720), a bound
// 4 × 4 texture and an open scene, for the drawing tests. The runtime is
// started on a small grid; every global the drawing touches is reset.
#pragma once

#include <cmath>
#include <vector>

#include "platform/gfx_backend.h"
#include "platform/headless/device_headless.h"
#include "portrait/face_backend.h"
#include "portrait/face_create.h"
#include "portrait/face_runtime.h"
#include "portrait/face_world.h"
#include "portrait_fixture.h"
#include "tools/face_motion_writer.h"

class FaceDeviceTest : public PortraitTest {
protected:
    void SetUp() override
    {
        PortraitTest::SetUp();
        ASSERT_EQ(plat::CreateDisplay(plat::DISPLAY_VERSION, &m_pDisplay), plat::RESULT_OK);
        plat::PresentParams pp;
        pp.uBackBufferWidth = 1280;
        pp.uBackBufferHeight = 720;
        ASSERT_EQ(m_pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr, plat::CREATE_HARDWARE_VERTEX_PROCESSING,
                                           &pp, &m_pDevice),
                  plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &m_sTexture.pTexture),
                  plat::RESULT_OK);
        m_sContext = {1280, 720, m_pDisplay, m_pDevice};
        const FaceInitParams sGrid = {10, 10, 0};
        ASSERT_EQ(1, FaceInit(&m_sContext, &sGrid));
        FaceHostSetTexture(&m_sContext, &m_sTexture);
        ASSERT_EQ(plat::RESULT_OK, m_pDevice->BeginScene());
    }

    void TearDown() override
    {
        m_pDevice->EndScene();
        FaceHostSetTexture(&m_sContext, nullptr);
        FaceHostSetMeshAllocator(nullptr, nullptr);
        FaceTerm();
        FaceSetHostContext(nullptr);
        FaceSetWorldPose(0, 0, 0, 0, 0, 0, 0, 0, FACE_DEPTH_SHIFT);
        FaceSaveWorld();
        plat::SafeRelease(m_sTexture.pTexture);
        plat::SafeRelease(m_pDevice);
        plat::SafeRelease(m_pDisplay);
        PortraitTest::TearDown();
    }

    std::vector<plat::DrawRecord> Draws() { return plat::AsHeadless(m_pDevice)->GetCurrentFrame().draws; }
    u32 State(plat::RenderStateType e)
    {
        u32 u = 0;
        m_pDevice->GetRenderState(e, &u);
        return u;
    }
    u32 Stage(u32 uStage, plat::TextureStageStateType e)
    {
        u32 u = 0;
        m_pDevice->GetTextureStageState(uStage, e, &u);
        return u;
    }
    plat::Matrix4 Transform(u32 e)
    {
        plat::Matrix4 m = {};
        m_pDevice->GetTransform(e, &m);
        return m;
    }

    plat::Display* m_pDisplay = nullptr;
    plat::Device* m_pDevice = nullptr;
    FaceTexture m_sTexture = {};
    FaceHostContext m_sContext = {};
};

// Position (x, y, z) and texture coordinates of vertex i of a mesh.
struct FaceVertexView {
    f32 x, y, z, u, v;
    u32 uColour;
};

inline FaceVertexView ReadVertex(FaceHostMesh* m, s32 i)
{
    u32 uStride = 0;
    const u8* p = FaceHostGetMeshVertices(nullptr, m, &uStride) + static_cast<size_t>(i) * uStride;
    FaceVertexView v = {};
    std::memcpy(&v.x, p, 12);
    const u32 uUv = m->bHasColours ? 16 : 12;
    if (m->bHasColours) {
        std::memcpy(&v.uColour, p + 12, 4);
    }
    std::memcpy(&v.u, p + uUv, 4);
    std::memcpy(&v.v, p + uUv + 4, 4);
    return v;
}

// Owns an instance made from a motion description.
struct FaceOwned {
    FaceInstance* p = nullptr;
    explicit FaceOwned(const FaceMotionDesc& d)
    {
        const std::vector<u8> block = WriteFaceMotion(d);
        p = FaceCreate(block.data(), block.size());
    }
    ~FaceOwned()
    {
        if (p != nullptr) {
            FaceDestroy(p);
        }
    }
    FaceOwned(const FaceOwned&) = delete;
    FaceOwned& operator=(const FaceOwned&) = delete;
};
