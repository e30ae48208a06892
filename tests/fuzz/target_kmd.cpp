// Models, motions and camera motions: built from the input on a headless
// device, then updated, evaluated and queried as the game does.
#include <memory>

#include "fuzz_target.h"
#include "graphics/crecoverresourcemanager.h"
#include "graphics/kmd/ckcm.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/render_host.h"
#include "graphics/std_shader_constants.h"
#include "platform/gfx_backend.h"
#include "platform/checked/checked_device.h"
#include "system/cmemory.h"
#include "tools/matanim_writer.h"
#include "tools/model_writer.h"
#include "tools/motion_writer.h"

namespace {

// The arena, and for models a headless device the renderer draws on; all
// given back when the input is done.
class CKmdFuzzScope {
public:
    // The arena comes up first, then, if asked for, a display and a device on it. A failure part
    // of the way stops there and leaves the pointers to show the destructor what exists.
    explicit CKmdFuzzScope(bool bDevice)
    {
        m_bArena = InitMemoryArena();
        if (!bDevice || plat::CreateDisplay(plat::DISPLAY_VERSION, &m_pDisplay) != plat::RESULT_OK) {
            return;
        }
        plat::PresentParams pp;
        pp.uBackBufferWidth = 64;
        pp.uBackBufferHeight = 64;
        if (m_pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr, plat::CREATE_HARDWARE_VERTEX_PROCESSING, &pp,
                                     &m_pDevice) != plat::RESULT_OK) {
            // Makes sure the destructor does not take a failed creation for a live device.
            m_pDevice = nullptr;
            return;
        }
        // The override goes in before InitRenderDefaults so that the defaults are set up with this
        // device in place. The recovery lists are then emptied so that the input starts without
        // old entries.
        SetRenderDeviceOverride(m_pDevice);
        InitRenderDefaults();
        GetRecoverResourceManager().ClearLists();
    }
    // The order matters: the lists are cleared while the device is still installed, the override
    // is lifted, and the vertex and index buffers are unbound so that the device keeps no hold on
    // them. The device then goes before the display that made it, and the arena last.
    ~CKmdFuzzScope()
    {
        if (m_pDevice != nullptr) {
            GetRecoverResourceManager().ClearLists();
            SetRenderDeviceOverride(nullptr);
            m_pDevice->SetStreamSource(0, nullptr, 0, 0);
            m_pDevice->SetIndices(nullptr);
        }
        plat::SafeRelease(m_pDevice);
        plat::SafeRelease(m_pDisplay);
        if (m_bArena) {
            TermMemoryArena();
        }
    }
    // Tells about the arena alone. It is true even when no display or device could be made, so a
    // model run can go on without one.
    bool IsReady() const { return m_bArena; }

private:
    bool m_bArena = false;
    plat::Display* m_pDisplay = nullptr;
    plat::Device* m_pDevice = nullptr;
};

bool RunModel(const u8* pData, size_t uSize)
{
    // Keeps the cast to s32 below from turning a large size negative.
    if (uSize > 0x7FFFFFFF) return false;
    CKmdFuzzScope scope(true);
    if (!scope.IsReady()) return false;
    FuzzBytes image = FuzzCopy(pData, uSize);
    bool bAccepted = false;
    {
        // The inner block ends the model's life before the image copy, the device and the arena
        // go.
        CKmd model;
        model.Reset(0);
        // Zero means success here, as it does for the motion loader, while the camera loader
        // returns a bool.
        bAccepted = model.MakeFromMemory(image.data(), s32(image.size()), 0, 2) == 0;
        if (bAccepted) {
            Matrix44 aNodes[64];
            // The matrix buffer is fixed at 64, so a larger model is not given one and goes
            // through the remaining steps without it.
            if (model.GetNodeCount() <= 64) {
                model.SetNodeMatrixBuffer(aNodes);
                model.CalcNodeMatrices(nullptr);
            }
            for (s32 g = 0; g < model.GetGroupCount(); ++g) {
                model.FindGroupTexture(g, 0);
                model.StartTextureScroll(g, 0, 10, 20);
            }
            // Looks at the first eight nodes at most, whatever count the file claims.
            for (s32 n = 0; n < model.GetNodeCount() && n < 8; ++n) {
                s32 iParent = 0;
                Vector4 position;
                model.GetNodeInfo(n, &iParent, &position);
            }
            model.Update();
            // The second update starts from the state the first one left, with the texture scrolls
            // already under way.
            model.Update();
            // EndDraw is paired with a BeginDraw that returned 0; a refused one skips both draw
            // calls.
            if (model.BeginDraw() == 0) {
                model.DrawAllGroups();
                model.EndDraw();
            }
            // The matrices are local to this block, so the model has to let go of them before it
            // is unloaded below.
            model.SetNodeMatrixBuffer(nullptr);
        }
        // Runs for a refused model too, to give back what a load that failed part of the way may
        // have taken.
        model.Unload();
    }
    return bAccepted;
}

std::vector<FuzzBytes> ModelSeeds()
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED;
    for (s32 i = 0; i < 4; ++i) {
        KmdVertexDesc v;
        // The low bit gives x and the next one y, so the vertices are (0,0), (1,0), (0,1) and
        // (1,1). The indices then split this square into two triangles that share the edge from 1
        // to 2.
        v.afPosition[0] = f32(i & 1);
        v.afPosition[1] = f32(i >> 1);
        d.vertices.push_back(v);
    }
    d.indices = {0, 1, 2, 2, 1, 3};
    d.ranges = {{2, 0}};
    KmdMaterialDesc m("TOON", 0x51);
    m.iSlotCount = 1;
    m.aSlot[0].iTexture = 0;
    d.materials = {m};
    d.groups = {KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PRIMITIVES, 0)})};
    std::vector<FuzzBytes> seeds = {WriteKmdImage(d)};

    // Planar vertex data, a skeleton and a bone palette.
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_UV0 | KMD_FLAG_COLOR | KMD_FLAG_SKIN;
    // The second model reuses the description; the first image is already written, so changes from
    // here on do not touch it.
    d.uPaletteSize = 4;
    d.nodes = {{1, {0, 0, 0}, -1}, {2, {0, 1, 0}, 0}};
    KmdPaletteDesc p;
    // The palette uses two of its four places, with entry 0 set to node 0 and entry 1 to node 1.
    p.iCount = 2;
    p.aiNode = {};
    p.aiNode[1] = 1;
    d.palettes = {p};
    // The palette command stands before the primitives so that it is in place when they are drawn.
    d.groups[0].commands = {KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0),
                            KmdCommand(KMD_CMD_PRIMITIVES, 0), KmdCommand(KMD_CMD_VALUE, 7)};
    seeds.push_back(WriteKmdImage(d));
    return seeds;
}

// Gives three joints with keys 100 to 102, each with its moving values in a different list. Bind
// positions are switched on exactly when float keys are off, so the two calls in the seeds cover
// both forms.
MotionBodyDesc MotionBody(bool bFloatKeys)
{
    MotionBodyDesc desc;
    desc.iFrameCount = 8;
    desc.bFloatKeys = bFloatKeys;
    desc.bBindPositions = !bFloatKeys;
    for (u32 j = 0; j < 3; ++j) {
        MotionJointDesc joint;
        joint.uKey = 100 + j;
        // Places keys at frames 0, 3 and 6 with values 0, 6 and 12. Frame 7, the last of the
        // eight, lies past the final key.
        for (u16 f = 0; f < 8; f += 3) {
            joint.lists[j].push_back({f, 2.0f * f});
        }
        joint.lists[4].push_back({0, 1.0f});
        desc.joints.push_back(joint);
    }
    return desc;
}

bool RunMotion(const u8* pData, size_t uSize)
{
    if (uSize > 0x7FFFFFFF) return false;
    // Motions are evaluated without drawing, so the arena is enough and no device is made.
    CKmdFuzzScope scope(false);
    if (!scope.IsReady()) return false;
    FuzzBytes image = FuzzCopy(pData, uSize);
    CKmo motion;
    const bool bAccepted = motion.MakeFromMemory(image.data(), s32(image.size()), 0, -1) == 0;
    if (bAccepted) {
        Matrix44 aPose[16];
        // The count of 16 is the length of aPose and has to change with it.
        motion.SetOutput(aPose, 0, 16);
        motion.GetJointKeys();
        // Covers the start, a point between keys, a frame with a key, and one far past the end of
        // the seeds.
        for (f32 f : {0.0f, 1.5f, 3.0f, 100.0f}) {
            motion.SetFrame(f);
            motion.Evaluate(nullptr, 1.0f, 0.0f, 0, 0, 1);
            // The motion is blended with itself one frame further on, which exercises blending
            // without a second file.
            motion.EvaluateBlend(&motion, 0.5f, f + 1.0f, 0, 0, nullptr, 1);
        }
        // The pose array ends with this block while the motion lives on to Unload, so the output
        // is detached first.
        motion.SetOutput(nullptr, 0, 0);
    }
    motion.Unload();
    return bAccepted;
}

std::vector<FuzzBytes> MotionSeeds()
{
    return {WriteKmoImage(MotionBody(true)), WriteKmoImage(MotionBody(false))};
}

bool RunCameraMotion(const u8* pData, size_t uSize)
{
    if (uSize > 0x7FFFFFFF) return false;
    CKmdFuzzScope scope(false);
    if (!scope.IsReady()) return false;
    FuzzBytes image = FuzzCopy(pData, uSize);
    CKcm camera;
    // This loader returns true on success, unlike the model and motion loaders, so its result is
    // used without a comparison to 0.
    const bool bAccepted = camera.MakeFromMemory(image.data(), s32(image.size()), nullptr);
    if (bAccepted) {
        for (f32 f : {0.0f, 2.5f, 7.0f, 1000.0f}) {
            camera.SetFrame(f);
            camera.Update();
        }
    }
    camera.Release();
    return bAccepted;
}

std::vector<FuzzBytes> CameraMotionSeeds()
{
    KcmLensDesc lens;
    // The camera seeds wrap the same two motion bodies with a default lens block.
    return {WriteKcmImage(MotionBody(true), lens), WriteKcmImage(MotionBody(false), lens)};
}

// Material animations run on a fixed model of one material: the record is
// the input, checked as a pack's section 6 item is, then played, stepped and
// applied at frames inside and outside it.
bool RunMatAnim(const u8* pData, size_t uSize)
{
    if (uSize > 0x7FFFFFFF) return false;
    const FuzzBytes record = FuzzCopy(pData, uSize);
    // Comes before the costly setup, and the cast to MatAnimRecord below relies on it: nothing
    // after this point tests the record's size again.
    if (!CheckMatAnimRecord(record.data(), record.size())) {
        return false;
    }
    CKmdFuzzScope scope(true);
    if (!scope.IsReady()) return false;
    // Takes its own copy of the first model seed, since the list it comes from is gone at the end
    // of the statement.
    FuzzBytes modelImage = ModelSeeds().front();
    CKmd model;
    model.Reset(0);
    if (model.MakeFromMemory(modelImage.data(), s32(modelImage.size()), 0, 2) != 0) {
        return false;
    }
    const MatAnimRecord* pRecord = reinterpret_cast<const MatAnimRecord*>(record.data());
    CMatAnim anim;
    anim.Bind(&model);
    anim.Play(pRecord, 1.0f, 0.0f, -1.0f);
    // Six steps of 0.75 add up to 4.5, more than the frame counts of the seeds, 3 and 2.5, so both
    // the ending and the looping record are taken past their end.
    for (s32 i = 0; i < 6; ++i) {
        anim.Advance(0.75f);
        anim.Commit();
        anim.Apply();
    }
    // Applies the record directly, without the player: before the first frame, on it, between
    // frames and far beyond the last.
    for (f32 f : {-1.0f, 0.0f, 0.5f, 2.25f, 1.0e6f}) {
        ApplyMatAnimOffsets(&model, pRecord, f);
        ApplyMatAnimAlpha(&model, pRecord, f);
    }
    // The player is bound to the model, so it is stopped before the model is unloaded.
    anim.Stop();
    model.Unload();
    return true;
}

std::vector<FuzzBytes> MatAnimSeeds()
{
    MatAnimDesc once;
    once.fFrameCount = 3;
    once.frames = {{{0, 0.0f, 0.0f, 1.0f}}, {{0, 0.2f, 0.0f, 0.5f}}, {{0, 0.4f, 0.0f, 0.0f}}};
    // The looping record has a fractional length of 2.5 with three frames. Its frames also carry
    // an entry numbered 5, while the model used here has a single material.
    MatAnimDesc loop;
    loop.fFrameCount = 2.5f;
    loop.bLoop = true;
    loop.frames = {{{0, 0.0f, 0.1f, 1.0f}, {5, 1.0f, 1.0f, 1.0f}},
                   {{0, 0.5f, 0.2f, 0.0f}, {5, 1.0f, 1.0f, 1.0f}},
                   {{0, 1.0f, 0.3f, 0.5f}, {5, 1.0f, 1.0f, 1.0f}}};
    return {WriteMatAnimRecord(once), WriteMatAnimRecord(loop)};
}

}  // namespace

ORV_FUZZ_TARGET(kmd, RunModel, ModelSeeds);
ORV_FUZZ_TARGET(kmo, RunMotion, MotionSeeds);
ORV_FUZZ_TARGET(kcm, RunCameraMotion, CameraMotionSeeds);
ORV_FUZZ_TARGET(matanim, RunMatAnim, MatAnimSeeds);
