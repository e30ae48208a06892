// A headless device with what layout models need to be built and drawn:
// the memory arenas, the render defaults, a shader container of every game
// technique (keyed as the data builder's models name them), the cat object
// builders (models, motions, material animations, textures) and the game
// memory. Started and stopped around one input of the targets that take
// packages through the game's own binding.
#pragma once

#include <vector>

#include "graphics/cat_texture_builder.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/cgameshaderinctrl.h"
#include "graphics/crecoverresourcemanager.h"
#include "graphics/kmd/matanim_cat_builder.h"
#include "graphics/kmd/model_cat_builder.h"
#include "graphics/kmd/motion_cat_builders.h"
#include "graphics/model_draw_values.h"
#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "graphics/std_shader_constants.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_device.h"
#include "system/cat_format.h"
#include "system/cat_resident.h"
#include "system/ccatobjectbuilder.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/fixed_arena.h"
#include "system/vector.h"
#include "tools/model_writer.h"
#include "tools/shader_container_writer.h"

// The constructor builds in stages and returns at the first one that fails; m_bArena, m_pDisplay,
// m_pDevice, m_bArenas and m_bReady record how far it got. The destructor reads the same members
// and undoes just those stages, so a half-built bed can be destroyed like a full one.
class CFuzzModelBed {
public:
    CFuzzModelBed()
    {
        // Nothing is recorded yet, so after this return the destructor has nothing to undo.
        if (!InitMemoryArena()) {
            return;
        }
        m_bArena = true;
        plat::PresentParams pp;
        pp.uBackBufferWidth = 960;
        pp.uBackBufferHeight = 544;
        // If the display exists but the device fails, m_pDisplay is already set and the destructor
        // still releases it and ends the memory arena.
        if (plat::CreateDisplay(plat::DISPLAY_VERSION, &m_pDisplay) != plat::RESULT_OK ||
            m_pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr, plat::CREATE_HARDWARE_VERTEX_PROCESSING, &pp,
                                     &m_pDevice) != plat::RESULT_OK) {
            return;
        }
        SetRenderDeviceOverride(m_pDevice);
        SetShaderControl(nullptr);
        InitRenderDefaults();
        GetRecoverResourceManager().ClearLists();
        SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
        // A failure here leaves a live device without arenas: the destructor then runs its device
        // part but skips ReleaseArenas.
        if (!SetupArenas()) {
            return;
        }
        m_bArenas = true;
        // Built once per process and shared by later beds. Being static, the bytes handed to
        // SetShaderContainer stay valid after this constructor returns.
        static const std::vector<u8> s_container = Container();
        InitGameShader();
        SetShaderContainer(s_container.data(), static_cast<u32>(s_container.size()));
        LoadShaderBank();
        GetGameMem()->Init();
        ClearResidentRegistry();
        RegisterModelCatBuilder();
        RegisterMotionCatBuilders();
        RegisterMatAnimCatBuilder();
        InstallCatTextureBuilder();
        // Set last, so the destructor removes the builders and releases the game memory only when
        // all of them were set up.
        m_bReady = true;
    }
    ~CFuzzModelBed()
    {
        if (m_bReady) {
            for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
                SetCatObjectBuilder(CatObjectKind(k), nullptr);
            }
            SetCatItemCheck(CAT_SECTION_MATANIM, nullptr);
            GetGameMem()->Release();
        }
        // Tests the device and not m_bReady, because the override and render defaults are already
        // in place when SetupArenas fails. The unbinding below needs the device alive, so it comes
        // before SafeRelease.
        if (m_pDevice != nullptr) {
            GetRecoverResourceManager().ClearLists();
            GetShaderBank().ReleaseShaders();
            ReleaseRenderStates();
            SetShaderControl(nullptr);
            SetRenderDeviceOverride(nullptr);
            m_pDevice->SetStreamSource(0, nullptr, 0, 0);
            m_pDevice->SetIndices(nullptr);
            for (u32 i = 0; i < 8; ++i) {
                m_pDevice->SetTexture(i, nullptr);
            }
            // Vertex samplers have their own index range from VERTEX_SAMPLER0, which the loop over
            // stages 0 to 7 does not cover.
            for (u32 i = 0; i < plat::VERTEX_SAMPLER_COUNT; ++i) {
                m_pDevice->SetTexture(plat::VERTEX_SAMPLER0 + i, nullptr);
            }
        }
        if (m_bArenas) {
            ReleaseArenas();
        }
        // The device goes before the display that created it, and the memory arena, started first,
        // ends last.
        plat::SafeRelease(m_pDevice);
        plat::SafeRelease(m_pDisplay);
        if (m_bArena) {
            TermMemoryArena();
        }
    }
    CFuzzModelBed(const CFuzzModelBed&) = delete;
    CFuzzModelBed& operator=(const CFuzzModelBed&) = delete;

    // Check this before using the bed: Device() can be non-null even when a later stage failed.
    bool Ready() const { return m_bReady; }
    plat::Device* Device() const { return m_pDevice; }

private:
    // Every technique, with the keys the data builder's models use for the
    // toon, rim, mode and scalar techniques.
    static std::vector<u8> Container()
    {
        ShaderContainerDesc d;
        // Technique t owns four vertex shaders from index 4 * t and pixel shader t. For t = 5
        // these are vertex shaders 20 to 23, made from 1020 to 1023, and pixel shader 5, made from
        // 2005; the definition names vertex shaders 20 and 22.
        for (s32 t = 0; t < GAME_TECHNIQUE_COUNT; ++t) {
            for (u32 k = 0; k < 4; ++k) {
                d.vertexShaders.push_back(MakeVertexShaderTokens(1000 + 4 * u32(t) + k));
            }
            d.pixelShaders.push_back(MakePixelShaderTokens(2000 + u32(t)));
            // The default key is distinct for each technique; the four below replace it with a key
            // made from a name, so t = 5 gets the TOON key and not 0x1005.
            s32 iKey = 0x1000 + t;
            if (t == 5) iKey = KmdShaderCode("TOON");
            if (t == 7) iKey = KmdShaderCode("RIM1");
            if (t == 3) iKey = KmdShaderCode("MODE");
            if (t == 28) iKey = KmdShaderCode("SC28");
            d.techniques.push_back(MakeTechniqueDef(s16(4 * t), s16(4 * t + 2), s16(t), -1, -1, -1, iKey));
            d.pixelShaderFlags.push_back(0);
        }
        return WriteShaderContainer(d);
    }

    plat::Display* m_pDisplay = nullptr;
    plat::Device* m_pDevice = nullptr;
    bool m_bArena = false;
    bool m_bArenas = false;
    bool m_bReady = false;
};
