// Model-instance hot paths for one skinned model of 60 joints: the
// per-frame update with two slots both cross-fading (slot 0 over all 60
// joints, slot 1 over the upper 30; pose copy, node and skin matrices, flip,
// material animation) and the full draw submission of the instance on the
// headless device (textures, material animation, two groups with a 32-matrix
// palette each). Each reports its CPU time per joint as per_joint.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/cgameshaderinctrl.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/model_draw_values.h"
#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "graphics/std_shader_constants.h"
#include "platform/gfx_backend.h"
#include "system/cmemory.h"
#include "system/fixed_arena.h"
#include "system/name_hash.h"
#include "tools/matanim_writer.h"
#include "tools/model_writer.h"
#include "tools/motion_writer.h"
#include "tools/shader_container_writer.h"

namespace {

// Measures a model instance in two halves, updating and drawing, on one shared Scene. Scene builds
// the model, four motions and a material animation in memory, binds them to an instance and runs
// one Frame, so it is ready to draw once constructed. The update benchmark repeats Frame; the draw
// benchmark leaves the pose alone and submits it again and again. Both need the memory arena and
// then the fixed arenas set up before a Scene exists, and torn down in reverse after it is gone.
constexpr s32 JOINTS = 60;

// The model's nodes and the motions' joints both hash this name, which is what makes their keys
// match.
std::string JointName(s32 i) { return "j" + std::to_string(i); }

KmdDesc SixtyJointModel()
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_SKIN | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 |
               KMD_FLAG_INTERLEAVED;
    d.uPaletteSize = 32;
    for (s32 i = 0; i < 2000; ++i) {
        KmdVertexDesc v;
        v.afPosition[0] = f32(i % 50);
        v.afPosition[1] = f32(i / 50);
        v.auIndices[0] = u8(i % 32);
        d.vertices.push_back(v);
    }
    for (u32 i = 0; i + 51 < 2000; ++i) {
        d.indices.insert(d.indices.end(), {i, i + 1, i + 50, i + 50, i + 1, i + 51});
    }
    d.ranges = {{u32(d.indices.size() / 3), 0}};
    KmdMaterialDesc m("NONE", CalcNameHash("body"));
    m.iSlotCount = 1;
    m.aSlot[0].iTexture = 0;
    d.materials = {m};
    KmdPaletteDesc lower, upper;
    lower.iCount = upper.iCount = 32;
    for (s32 s = 0; s < 32; ++s) {
        lower.aiNode[size_t(s)] = s;
        // The upper palette covers nodes 28 to 59 and the lower one 0 to 31, so together they
        // reach all 60 joints and share 28 to 31.
        upper.aiNode[size_t(s)] = JOINTS - 32 + s;
    }
    d.palettes = {lower, upper};
    // Both groups draw range 0, the whole mesh, and differ only in the palette, so one draw of the
    // model submits all the triangles twice.
    d.groups = {KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0),
                              KmdCommand(KMD_CMD_PRIMITIVES, 0)}),
                KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 1),
                              KmdCommand(KMD_CMD_PRIMITIVES, 0)})};
    for (s32 i = 0; i < JOINTS; ++i) {
        d.nodes.push_back({CalcNameHash(JointName(i).c_str()), {0.0f, 1.0f, 0.0f}, i - 1});
    }
    return d;
}

// Gives iCount joints from iFirst on two animated channels; the last key, 59, is the final frame
// of the 60. A negative fAmount mirrors the movement, which gives each fade two different poses to
// mix.
std::vector<u8> Motion(s32 iFirst, s32 iCount, f32 fAmount)
{
    MotionBodyDesc d;
    d.iFrameCount = 60;
    for (s32 i = iFirst; i < iFirst + iCount; ++i) {
        MotionJointDesc j;
        j.uKey = CalcNameHash(JointName(i).c_str());
        j.lists[5] = {{0, 0.0f}, {30, fAmount}, {59, 0.0f}};
        j.lists[0] = {{0, 0.0f}, {59, fAmount}};
        d.joints.push_back(j);
    }
    return WriteKmoImage(d);
}

// One model, four motions and an instance with both slots mid-fade.
struct Scene {
    // The images are declared ahead of the objects made from them, so they are destroyed after
    // them.
    std::vector<u8> model = WriteKmdImage(SixtyJointModel());
    std::vector<std::vector<u8>> images = {Motion(0, JOINTS, 0.5f), Motion(0, JOINTS, -0.5f),
                                           Motion(JOINTS - 30, 30, 0.3f), Motion(JOINTS - 30, 30, -0.3f)};
    std::vector<u8> fade;
    CKmd_Toon kmd;
    // Slot s fades from motion 2 * s to motion 2 * s + 1.
    CKmo motions[4];
    CModelInst inst;

    Scene()
    {
        kmd.Reset(0);
        kmd.MakeFromMemory(model.data(), s32(model.size()), 0, 1);
        for (s32 i = 0; i < 4; ++i) {
            motions[i].MakeFromMemory(images[size_t(i)].data(), s32(images[size_t(i)].size()), 0, -1);
        }
        MatAnimDesc d;
        d.fFrameCount = 8.0f;
        d.bLoop = true;
        for (s32 f = 0; f < 8; ++f) d.frames.push_back({MatAnimEntry{0, 0.1f * f32(f), 0.0f, 1.0f}});
        fade = WriteMatAnimRecord(d);
        inst.Init();
        inst.SetModel(&kmd, nullptr, 0, true, nullptr, nullptr, 0);
        inst.BindMatAnim();
        inst.PlayMatAnim(reinterpret_cast<const MatAnimRecord*>(fade.data()), 1.0f, 0.0f, -1.0f);
        // The first motion gives the slot something to fade from, and the length is set before the
        // second motion starts the fade. With another order the blend would not be what is
        // measured.
        for (s32 s = 0; s < 2; ++s) {
            inst.SetMotion(&motions[2 * s], true, s);
            inst.SetBlendFrames(1.0e9f, s);  // the fade never ends
            inst.SetMotion(&motions[2 * s + 1], true, s);
        }
        // Fills the matrices once, because the draw benchmark never calls Frame itself.
        Frame();
    }
    // Runs before the members are destroyed, so the instance lets go while its model and motions
    // still exist.
    ~Scene() { inst.Release(); }
    // The order counts: the matrices are worked out from the new pose, and the flip follows once
    // they are written.
    void Frame()
    {
        inst.UpdateMotion(0.5f);
        inst.UpdateMatrices(nullptr);
        inst.FlipBuffers();
        inst.UpdateMatAnim(0.5f);
    }
};

// Call it after the timing loop, when the iteration count is final. The inverted rate is time /
// (iterations * 60), so 6 microseconds a pass shows as 100 ns.
void PerJoint(benchmark::State& state)
{
    // Shown as a time: seconds per joint with an SI prefix (n: nanoseconds).
    state.counters["per_joint"] =
        benchmark::Counter(f64(state.iterations()) * JOINTS, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ModelInstUpdate(benchmark::State& state)
{
    InitMemoryArena();
    SetupArenas();
    {
        Scene scene;
        for (auto _ : state) {
            scene.Frame();
            benchmark::DoNotOptimize(scene.inst.GetSkinMatrices());
        }
    }
    PerJoint(state);
    ReleaseArenas();
    TermMemoryArena();
}
BENCHMARK(BM_ModelInstUpdate);

void BM_ModelInstDraw(benchmark::State& state)
{
    InitMemoryArena();
    SetupArenas();
    plat::Display* pDisplay = nullptr;
    plat::Device* pDevice = nullptr;
    plat::CreateDisplay(plat::DISPLAY_VERSION, &pDisplay);
    plat::PresentParams pp;
    pp.uBackBufferWidth = 1280;
    pp.uBackBufferHeight = 720;
    pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr, plat::CREATE_HARDWARE_VERTEX_PROCESSING, &pp, &pDevice);
    // Set before the render defaults, shaders and model are made, so that they use this device; it
    // is cleared again before the device is released.
    SetRenderDeviceOverride(pDevice);
    InitRenderDefaults();
    ShaderContainerDesc d;
    // Each technique t gets vertex shaders 4t to 4t + 3 and pixel shader t; t = 1, for example,
    // names vertex shaders 4 and 6 and pixel shader 1. Only t = 5 carries the code "NONE", the
    // name used by the model's material.
    for (s32 t = 0; t < GAME_TECHNIQUE_COUNT; ++t) {
        for (u32 k = 0; k < 4; ++k) d.vertexShaders.push_back(MakeVertexShaderTokens(1000 + 4 * u32(t) + k));
        d.pixelShaders.push_back(MakePixelShaderTokens(2000 + u32(t)));
        d.techniques.push_back(MakeTechniqueDef(s16(4 * t), s16(4 * t + 2), s16(t), -1, -1, -1,
                                                t == 5 ? KmdShaderCode("NONE") : 0x1000 + t));
        d.pixelShaderFlags.push_back(0);
    }
    const std::vector<u8> container = WriteShaderContainer(d);
    InitGameShader();
    SetShaderContainer(container.data(), u32(container.size()));
    LoadShaderBank();
    {
        Scene scene;
        Matrix44 id;
        id.InitIdentity();
        pDevice->BeginScene();
        u32 uDraws = 0;
        for (auto _ : state) {
            SetModelColor(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
            // One pass is a normal and a toon submission, so per_joint covers the two together.
            benchmark::DoNotOptimize(scene.inst.Draw(id, id, id, nullptr, nullptr, false, false));
            benchmark::DoNotOptimize(scene.inst.DrawToon(id, id, id, nullptr, nullptr, false, false));
            // Counts passes, not draw calls: the scene is closed and presented on every 256th, and
            // that cost is spread over the result.
            if ((++uDraws & 255) == 0) {
                pDevice->EndScene();
                pDevice->Present(nullptr, nullptr, nullptr, nullptr);  // keeps the frame record short
                pDevice->BeginScene();
            }
        }
        pDevice->EndScene();
    }
    PerJoint(state);
    // Shaders and render states are given up while the device is still in place. The stream and
    // index bindings left by the last draw are then cleared before the device's own reference is
    // released.
    GetShaderBank().ReleaseShaders();
    ReleaseRenderStates();
    SetShaderControl(nullptr);
    SetRenderDeviceOverride(nullptr);
    pDevice->SetStreamSource(0, nullptr, 0, 0);
    pDevice->SetIndices(nullptr);
    plat::SafeRelease(pDevice);
    plat::SafeRelease(pDisplay);
    ReleaseArenas();
    TermMemoryArena();
}
BENCHMARK(BM_ModelInstDraw);

}  // namespace
