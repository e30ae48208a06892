// Shared set-up of the model tests: a fresh arena, a headless 1280 x 720
// device seen through a call recorder and registered as the renderer's
// device, the render defaults, empty recovery lists, and (LoadTechniques) a
// game shader container of 110 techniques whose shaders tell them apart:
// technique t has pixel shader t and vertex shaders 4t (plain), 4t + 2
// (skinned), each followed by its colour variant. Materials name techniques
// by shader code: "TOON" 5, "RIM1" 7, "MODE" 3, "SC28" 28; technique t's
// key is otherwise 0x1000 + t.
//
// Models are written with tools/model_writer.h; the quad model below is the
// usual fixture. Everything is released at the end and the device must then
// hold nothing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frame_records.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/cgameshaderinctrl.h"
#include "graphics/crecoverresourcemanager.h"
#include "graphics/ctexture.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/model_draw_values.h"
#include "graphics/recording_device.h"
#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "graphics/std_shader_constants.h"
#include "platform/checked/checked_device.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_objects.h"
#include "system/cmemory.h"
#include "system/matrix.h"
#include "system/name_hash.h"
#include "tools/model_writer.h"
#include "tools/shader_container_writer.h"

constexpr s32 TECH_TOON = 5;
constexpr s32 TECH_RIM = 7;
constexpr s32 TECH_MODE = 3;
constexpr s32 TECH_SCALAR = 28;
// The interface layouts' unlit technique ("FLAT").
constexpr s32 TECH_FLAT = 41;

inline KmdVertexDesc V(f32 x, f32 y, f32 z)
{
    KmdVertexDesc v;
    v.afPosition[0] = x;
    v.afPosition[1] = y;
    v.afPosition[2] = z;
    return v;
}

inline Matrix44 Translation(f32 x, f32 y, f32 z)
{
    Matrix44 m;
    Mat44Translation(&m, x, y, z);
    return m;
}

// A material with texture index iTexture in slot 0 at stage 0.
inline KmdMaterialDesc TexturedMaterial(const char* pszShader, u32 uKey, s32 iTexture)
{
    KmdMaterialDesc m(pszShader, uKey);
    m.iSlotCount = 1;
    m.aSlot[0].iTexture = iTexture;
    return m;
}

// Two triangles over vertices 0..3 (positions, packed normals, texture
// coordinates: declaration 16) in one group: material 0 ("TOON" with
// texture 0), range 0. Box (-1, 0, -1)..(1, 2, 1).
inline KmdDesc QuadModel()
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED;
    d.vertices = {V(-1, 0, 0), V(1, 0, 0), V(-1, 2, 0), V(1, 2, 0)};
    d.indices = {0, 1, 2, 2, 1, 3};
    d.ranges = {{2, 0}};
    d.materials = {TexturedMaterial("TOON", 0x51, 0)};
    KmdGroupDesc g({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PRIMITIVES, 0)});
    g.afBoxMin[0] = -1;
    g.afBoxMax[0] = 1;
    g.afBoxMax[1] = 2;
    d.groups = {g};
    d.afBoxMin[0] = d.afBoxMin[2] = -1.0f;
    d.afBoxMax[0] = d.afBoxMax[2] = 1.0f;
    d.afBoxMax[1] = 2.0f;
    return d;
}

// The quad with a skeleton: nodes "root" (0, 0, 0), "arm" (0, 1, 0) under
// root, "hand" (0, 0.5, 0) under arm; a bone palette {0, 1} before the range.
inline KmdDesc SkinnedModel()
{
    KmdDesc d = QuadModel();
    d.uFlags |= KMD_FLAG_SKIN;
    d.uPaletteSize = 4;
    d.nodes = {{CalcNameHash("root"), {0, 0, 0}, -1},
               {CalcNameHash("arm"), {0, 1, 0}, 0},
               {CalcNameHash("hand"), {0, 0.5f, 0}, 1}};
    KmdPaletteDesc p;
    p.iCount = 2;
    p.aiNode = {};
    p.aiNode[1] = 1;
    d.palettes = {p};
    d.groups[0].commands = {KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0),
                            KmdCommand(KMD_CMD_PRIMITIVES, 0)};
    return d;
}

class ModelTest : public ::testing::Test {
protected:
    // Its tests read the device's frame records: on for each test's devices.
    FrameRecordsOn m_frameRecords;

    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        ASSERT_EQ(plat::CreateDisplay(plat::DISPLAY_VERSION, &m_pDisplay), plat::RESULT_OK);
        plat::PresentParams pp;
        pp.uBackBufferWidth = 1280;
        pp.uBackBufferHeight = 720;
        ASSERT_EQ(m_pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr,
                                           plat::CREATE_HARDWARE_VERTEX_PROCESSING, &pp, &m_pDevice),
                  plat::RESULT_OK);
        s_pChecked = plat::AsChecked(m_pDevice);
        m_pRecorder = std::make_unique<gfxtest::RecordingDevice>(m_pDevice);
        s_pRecorder = m_pRecorder.get();
        SetRenderDeviceOverride(s_pRecorder);
        SetShaderControl(nullptr);
        InitRenderDefaults();
        GetRecoverResourceManager().ClearLists();
        SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
        ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
        m_uBaseManaged = Checked()->CountHeldObjects(plat::POOL_MANAGED);
        m_pRecorder->Clear();
    }

    void TearDown() override
    {
        if (Checked()->IsInScene()) {
            m_pDevice->EndScene();
        }
        m_models.clear();
        GetRecoverResourceManager().ClearLists();
        GetShaderBank().ReleaseShaders();
        ReleaseRenderStates();
        SetShaderControl(nullptr);
        SetRenderDeviceOverride(nullptr);
        m_pDevice->SetStreamSource(0, nullptr, 0, 0);
        m_pDevice->SetIndices(nullptr);
        for (u32 i = 0; i < 8; ++i) m_pDevice->SetTexture(i, nullptr);
        for (u32 i = 0; i < plat::VERTEX_SAMPLER_COUNT; ++i) m_pDevice->SetTexture(plat::VERTEX_SAMPLER0 + i, nullptr);
        EXPECT_EQ(Checked()->CountHeldObjects(plat::POOL_DEFAULT), 0u) << "default-pool objects left";
        EXPECT_EQ(Checked()->CountHeldObjects(plat::POOL_MANAGED), 0u) << "managed objects left";
        s_pRecorder = nullptr;
        s_pChecked = nullptr;
        m_pRecorder.reset();
        plat::SafeRelease(m_pDevice);
        plat::SafeRelease(m_pDisplay);
        EXPECT_TRUE(CMemory::CheckHeap());
        TermMemoryArena();
    }

    void LoadTechniques()
    {
        ShaderContainerDesc d;
        for (s32 t = 0; t < GAME_TECHNIQUE_COUNT; ++t) {
            for (u32 k = 0; k < 4; ++k) d.vertexShaders.push_back(MakeVertexShaderTokens(1000 + 4 * u32(t) + k));
            d.pixelShaders.push_back(MakePixelShaderTokens(2000 + u32(t)));
            s32 iKey = 0x1000 + t;
            if (t == TECH_TOON) iKey = KmdShaderCode("TOON");
            if (t == TECH_RIM) iKey = KmdShaderCode("RIM1");
            if (t == TECH_MODE) iKey = KmdShaderCode("MODE");
            if (t == TECH_SCALAR) iKey = KmdShaderCode("SC28");
            if (t == TECH_FLAT) iKey = KmdShaderCode("FLAT");
            d.techniques.push_back(MakeTechniqueDef(s16(4 * t), s16(4 * t + 2), s16(t), -1, -1, -1, iKey));
            d.pixelShaderFlags.push_back(0);
        }
        m_container = WriteShaderContainer(d);
        InitGameShader();
        SetShaderContainer(m_container.data(), u32(m_container.size()));
        LoadShaderBank();
        m_pRecorder->Clear();
    }

    // A model of the given class built from a written image that the test keeps alive.
    template <class T = CKmd_Toon>
    T* Build(const KmdDesc& desc, s32 iMode = 0, s32 iCapacity = 1)
    {
        m_images.push_back(std::make_unique<std::vector<u8>>(WriteKmdImage(desc)));
        auto pModel = std::make_unique<T>();
        pModel->Reset(iMode);
        std::vector<u8>& image = *m_images.back();
        EXPECT_EQ(pModel->MakeFromMemory(image.data(), s32(image.size()), 0, iCapacity), 0);
        T* p = pModel.get();
        m_models.push_back(std::move(pModel));
        return p;
    }

    static plat::CheckedDevice* Checked() { return s_pChecked; }
    static u32 DeviceState(plat::RenderStateType eState)
    {
        u32 u = 0;
        Checked()->GetRenderState(eState, &u);
        return u;
    }
    // A recoverable set of iCount 4 x 4 render targets; the test releases it.
    static void MakeTargets(CTexture* pSet, s32 iCount)
    {
        pSet->Init();
        ASSERT_EQ(pSet->CreateRenderTarget(4, 4, "targets", 0, 0, iCount), 1);
    }
    static std::vector<plat::DrawRecord> Draws() { return Checked()->GetCurrentFrame().draws; }
    static u32 Serial(const plat::RefCounted* p) { return p != nullptr ? p->GetSerial() : 0; }
    // Pixel shader serial of technique t (tells which technique a draw used).
    static u32 TechniqueShader(s32 t) { return Serial(GetShaderBank().GetPixelShader(t)); }

    // Copies of the bytes a headless buffer holds.
    static std::vector<u8> VertexBytes(plat::VertexBuffer* p)
    {
        const plat::ZeroedBytes& bytes = dynamic_cast<plat::CheckedVertexBuffer*>(p)->store.bytes;
        return std::vector<u8>(bytes.data(), bytes.data() + bytes.size());
    }
    static std::vector<u8> IndexBytes(plat::IndexBuffer* p)
    {
        const plat::ZeroedBytes& bytes = dynamic_cast<plat::CheckedIndexBuffer*>(p)->store.bytes;
        return std::vector<u8>(bytes.data(), bytes.data() + bytes.size());
    }

    // Managed objects held beyond the render defaults' own (the declarations).
    u32 ManagedHeld() const { return Checked()->CountHeldObjects(plat::POOL_MANAGED) - m_uBaseManaged; }

    static inline gfxtest::RecordingDevice* s_pRecorder = nullptr;
    static inline plat::CheckedDevice* s_pChecked = nullptr;
    plat::Display* m_pDisplay = nullptr;
    plat::Device* m_pDevice = nullptr;
    std::unique_ptr<gfxtest::RecordingDevice> m_pRecorder;
    u32 m_uBaseManaged = 0;
    std::vector<u8> m_container;
    std::vector<std::unique_ptr<std::vector<u8>>> m_images;
    std::vector<std::unique_ptr<CKmd>> m_models;
};
