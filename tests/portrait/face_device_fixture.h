// A headless device behind a portrait host context (1280 × 720), a bound
// 4 × 4 texture and an open scene, for the drawing tests. The runtime is
// started on a small grid; every global the drawing touches is reset.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "frame_records.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_device.h"
#include "portrait/face_backend.h"
#include "portrait/face_create.h"
#include "portrait/face_runtime.h"
#include "portrait/face_world.h"
#include "portrait_fixture.h"
#include "tools/face_motion_writer.h"

class FaceDeviceTest : public PortraitTest {
protected:
    // Its tests read the device's frame records: on for each test's devices.
    FrameRecordsOn m_frameRecords;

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

    std::vector<plat::DrawRecord> Draws() { return plat::AsChecked(m_pDevice)->GetCurrentFrame().draws; }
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

// A small portrait: the reference frame as its own frame (curve 10 for the
// flat model, curves 1 to 3 for the 3-D one), two eye outlines of ten
// points, brow and mouth boxes, two channels without keys; optional layer
// records (ids 0, 2 and 5, the last masking with lashes over it).
inline FaceMotionDesc SmallPortrait(bool b3d, bool bLayers)
{
    FaceMotionDesc d;
    d.nVersion = 39;
    d.nModelType = b3d ? 1 : 0;
    FaceCurve& c10 = d.aCurve[10];
    c10.nPointCount = 6;
    const f32 frame[6][2] = {{0.4f, 0.53f}, {0.6f, 0.53f}, {0, 0}, {0, 0}, {0.42f, 0.31f}, {0.58f, 0.31f}};
    std::memcpy(c10.afPoint, frame, sizeof(frame));
    d.aCurve[1].nPointCount = d.aCurve[2].nPointCount = 6;
    for (s32 i = 0; i < 6; ++i) {
        d.aCurve[1].afPoint[i][0] = 0.6f;   // right eye centre
        d.aCurve[1].afPoint[i][1] = 0.53f;
        d.aCurve[2].afPoint[i][0] = 0.4f;
        d.aCurve[2].afPoint[i][1] = 0.53f;
    }
    d.aCurve[3].nPointCount = 5;
    for (s32 i = 0; i < 5; ++i) {
        d.aCurve[3].afPoint[i][0] = 0.42f + 0.04f * static_cast<f32>(i);
        d.aCurve[3].afPoint[i][1] = 0.31f;
    }
    for (s32 e = 0; e < 2; ++e) {
        FaceLineCurve& l = d.aLineCurve[static_cast<size_t>(e)];
        l.nPointCount = 10;
        for (s32 i = 0; i < 5; ++i) {
            const f32 x = (e == 0 ? 0.55f : 0.35f) + 0.025f * static_cast<f32>(i);
            l.afPoint[i][0] = l.afPoint[5 + i][0] = x;
            l.afPoint[i][1] = 0.56f;
            l.afPoint[5 + i][1] = 0.5f;
        }
        l.afParam[0] = 0.1f;
        l.afParam[1] = 0.2f;
    }
    const f32 shape[16] = {0.6f, 0.6f, 0.4f, 0.6f, 0.5f, 0.3f, 0.4f, 0.35f, 0.6f, 0.25f, 35, 35, 0.01f, 0.01f, 0, 0};
    std::copy(shape, shape + 16, d.afShape.begin());
    d.channels.resize(2);
    d.attachments.resize(2);
    if (bLayers) {
        const s32 ids[3] = {0, 2, 5};
        for (s32 i = 0; i < 3; ++i) {
            FaceLayerRecord r = {};
            r.bVisible = 1;
            r.nLayerId = ids[i];
            r.nDrawKind = i == 2 ? 1 : 0;
            r.fOpacity = 1.0f;
            r.bMask = r.bLashesOver = i == 2;
            r.nBlendMode = i == 2 ? 2 : 0;
            r.fDepthWeight = 1.0f;
            d.layers.push_back(r);
        }
    }
    return d;
}

// Mesh 0 as a 2 × 2-cell grid: rows y = 1, 0.5, 0 (top first), columns
// x = 0, 0.5, 1.
inline FaceMeshDesc NineGrid()
{
    FaceMeshDesc m;
    m.nColumns = m.nRows = 2;
    m.nVertexCount = 9;
    for (s32 i = 0; i < 3; ++i) {
        for (s32 j = 0; j < 3; ++j) {
            m.points.push_back(0.5f * static_cast<f32>(j));
            m.points.push_back(1.0f - 0.5f * static_cast<f32>(i));
        }
    }
    for (u16 k = 0; k < 9; ++k) {
        m.pointIndex.push_back(k);
    }
    for (u16 i = 0; i < 2; ++i) {
        for (u16 j = 0; j < 2; ++j) {
            const u16 a = static_cast<u16>(3 * i + j), b = static_cast<u16>(a + 3);
            m.triangleIndex.insert(m.triangleIndex.end(), {a, b, static_cast<u16>(a + 1), static_cast<u16>(a + 1), b,
                                                           static_cast<u16>(b + 1)});
        }
    }
    return m;
}
