#include "tools/chara_model_demo_writer.h"

#include <cmath>
#include <cstring>
#include <string>

#include "chara/motion_event_keys.h"
#include "system/name_hash.h"
#include "tools/demo_fight_ids.h"
#include "tools/image_writer.h"
#include "tools/model_writer.h"
#include "tools/motion_writer.h"
#include "tools/texture_bundle_writer.h"

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr const char* kBodyJoints[] = {"root", "hips", "ido", "head"};

u32 FloatWord(f32 f)
{
    u32 u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// fPeak x sin(2 pi f / n) on every frame: a loop that ends where it began.
std::vector<MotionKeyDesc> Cycle(s16 nFrames, f32 fPeak)
{
    std::vector<MotionKeyDesc> keys;
    for (s16 f = 0; f < nFrames; ++f) {
        keys.push_back({u16(f), fPeak * std::sin(2.0f * kPi * f32(f) / f32(nFrames))});
    }
    return keys;
}

}  // namespace

std::vector<u8> WriteDemoPrismModel(s32 nSides, f32 fRadius, f32 fBottom, f32 fHeight,
                                    const std::vector<const char*>& nodes)
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED |
               KMD_FLAG_SKIN;
    d.uPaletteSize = 4;
    for (s32 ring = 0; ring < 2; ++ring) {
        for (s32 i = 0; i < nSides; ++i) {
            const f32 a = 2.0f * kPi * f32(i) / f32(nSides);
            KmdVertexDesc v;
            v.afPosition[0] = fRadius * std::cos(a);
            v.afPosition[1] = ring == 0 ? fBottom : fBottom + fHeight;
            v.afPosition[2] = fRadius * std::sin(a);
            v.auIndices[0] = u8(ring);
            v.aaiUv[0][0] = s16((i * 1024) / nSides);
            v.aaiUv[0][1] = s16(ring * 1024);
            d.vertices.push_back(v);
        }
    }
    for (s32 i = 0; i < nSides; ++i) {
        const u32 b0 = u32(i);
        const u32 b1 = u32((i + 1) % nSides);
        const u32 t0 = b0 + u32(nSides);
        const u32 t1 = b1 + u32(nSides);
        d.indices.insert(d.indices.end(), {b0, b1, t0, t0, b1, t1});
    }
    d.ranges = {{u32(2 * nSides), 0}};
    KmdMaterialDesc m("TOON", CalcNameHash("demo_chara"));
    m.iSlotCount = 1;
    m.aSlot[0].iTexture = 0;
    d.materials = {m};
    KmdPaletteDesc p;
    p.iCount = nodes.size() > 1 ? 2 : 1;
    p.aiNode[1] = nodes.size() > 1 ? 1 : 0;
    d.palettes = {p};
    KmdGroupDesc g({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0), KmdCommand(KMD_CMD_PRIMITIVES, 0)});
    g.afBoxMin[0] = g.afBoxMin[2] = -fRadius;
    g.afBoxMax[0] = g.afBoxMax[2] = fRadius;
    g.afBoxMin[1] = fBottom;
    g.afBoxMax[1] = fBottom + fHeight;
    d.groups = {g};
    for (s32 k = 0; k < 3; ++k) {
        d.afBoxMin[k] = g.afBoxMin[k];
        d.afBoxMax[k] = g.afBoxMax[k];
    }
    // The first node is the root; the others hang from it, the fourth from
    // the second (a body's "head" under its "hips").
    for (size_t i = 0; i < nodes.size(); ++i) {
        KmdNodeDesc n;
        n.uKey = CalcNameHash(nodes[i]);
        n.iParent = i == 0 ? -1 : (i == 3 ? 1 : 0);
        n.afPosition[1] = i == 1 ? fBottom + 0.5f * fHeight : (i == 3 ? 0.5f * fHeight : 0.0f);
        d.nodes.push_back(n);
    }
    return WriteKmdImage(d);
}

std::vector<u8> WriteDemoCharaBody(s32 nVertices)
{
    return WriteDemoPrismModel(nVertices / 2, 25.0f, 0.0f, 140.0f,
                               {kBodyJoints[0], kBodyJoints[1], kBodyJoints[2], kBodyJoints[3]});
}

std::vector<u8> WriteDemoCharaHead()
{
    return WriteDemoPrismModel(DEMO_CHARA_HEAD_VERTICES / 2, 12.0f, -5.0f, 25.0f, {"root", "face"});
}

std::vector<u8> WriteDemoCharaWeapon()
{
    return WriteDemoPrismModel(DEMO_CHARA_WEAPON_VERTICES / 2, 3.0f, 0.0f, 90.0f, {"wroot"});
}

std::vector<u8> WriteDemoCharaAccessory()
{
    return WriteDemoPrismModel(DEMO_CHARA_ACCESSORY_VERTICES / 2, 6.0f, 0.0f, 4.0f, {"aroot"});
}

std::vector<u8> WriteDemoCharaTextures(s32 nImages)
{
    std::vector<std::vector<u8>> images;
    for (s32 i = 0; i < nImages; ++i) {
        images.push_back(WritePng(4, 4, 4, std::vector<u8>(64, static_cast<u8>(60 + 50 * i))));
    }
    return WriteTextureBundle(images);
}

std::vector<u8> WriteDemoBodyMotion(const char* pszName)
{
    const std::string sName = pszName != nullptr ? pszName : "";
    MotionBodyDesc b;
    for (const char* pszJoint : kBodyJoints) {
        MotionJointDesc j;
        j.uKey = CalcNameHash(pszJoint);
        b.joints.push_back(j);
    }
    // Joint 1 is the hips: standing breathes, walking sways, dashing leans
    // and bobs. "ido" (joint 2) is never keyed.
    if (sName == "walk") {
        b.iFrameCount = DEMO_WALK_FRAMES;
        b.joints[1].lists[4] = Cycle(DEMO_WALK_FRAMES, 0.25f);  // rotation y
    } else if (sName == "dash") {
        b.iFrameCount = DEMO_DASH_FRAMES;
        b.joints[1].lists[3] = {{0, 0.3f}};                      // rotation x
        b.joints[1].lists[1] = Cycle(DEMO_DASH_FRAMES, 4.0f);   // translation y
    } else {
        b.iFrameCount = DEMO_STAND_FRAMES;
        b.joints[1].lists[1] = Cycle(DEMO_STAND_FRAMES, 1.5f);  // translation y
    }
    return WriteKmoImage(b);
}

ActionFileSpec DemoCharaActionSpec(s32 nModelEffect)
{
    ActionFileSpec spec;
    spec.motionLists[0] = {CalcNameHash("stand"), CalcNameHash("walk"), CalcNameHash("dash")};
    spec.rows.resize(ACTION_ROW_COUNT);
    for (s32 i = 0; i < ACTION_ROW_COUNT; ++i) {
        ActionRow& r = spec.rows[size_t(i)];
        // The body slot: 0 "stand", 1 "walk" (rows 3..6), 2 "dash" (rows 7..9).
        r.anWord[0] = (i >= 3 && i <= 6) ? 1 : ((i >= 7 && i <= 9) ? 2 : 0);
        for (s32 g = 1; g < 8; ++g) {
            r.anWord[g] = -1;  // no hair, attachment or camera motions
        }
        r.anWord[8] = 0x7C;                       // attachments 2..6 shown
        r.anWord[9] = s32(FloatWord(0.0f));       // loop back to the start
        r.anWord[10] = s32(FloatWord(-1.0f));     // play to the motion's end
        r.anWord[11] = s32(FloatWord(1.0f));      // speed
        r.anWord[12] = s32(FloatWord(4.0f));      // cross-fade frames
    }
    // The attack rows 20 and 21 swing: a whoosh and a fan of streaks in
    // front of the character as the blow starts.
    spec.sound.cues = {DEMO_SWING_CUE};
    for (s32 i : {20, 21}) {
        ActionEventSpec events;
        ActionSoundKey sound{};
        const s32 nCond = 0;
        const f32 fFrame = 1.0f;
        std::memcpy(sound.abHead, &nCond, 4);
        std::memcpy(sound.abHead + 4, &fFrame, 4);
        for (s32 n = 0; n < 4; ++n) {
            sound.anCue[n] = n == 0 ? 0 : -1;
            sound.anCueSet[n] = -1;
        }
        const MotionSoundKeyTail tail{0, MOTION_END_FORGET};
        std::memcpy(sound.abMid, &tail, sizeof(tail));
        AppendRecord(&events.lists[MOTION_EVENT_SOUNDS], &sound, sizeof(sound));
        MotionAttachedKey swing{};
        swing.fStart = 1.0f;
        swing.fEnd = MOTION_END_ONCE;
        swing.nEffect = static_cast<s32>(DEMO_FX_SWING);
        swing.nSource = -1;
        swing.afOffset[1] = 90.0f;
        swing.afOffset[2] = 50.0f;
        swing.afScale[0] = swing.afScale[1] = swing.afScale[2] = 1.0f;
        AppendRecord(&events.lists[MOTION_EVENT_ATTACHED], &swing, sizeof(swing));
        spec.events.push_back({i, events});
    }
    if (nModelEffect >= 0) {
        MotionAttachedKey k{};
        k.fStart = 0.0f;
        k.fEnd = MOTION_END_ONCE;
        k.nEffect = MOTION_MODEL_EFFECT_BASE + nModelEffect;
        k.nSource = -1;
        k.afScale[0] = k.afScale[1] = k.afScale[2] = 1.0f;
        for (s32 i = 3; i <= 9; ++i) {
            ActionEventSpec events;
            AppendRecord(&events.lists[MOTION_EVENT_ATTACHED], &k, sizeof(k));
            spec.events.push_back({i, events});
        }
    }
    return spec;
}
