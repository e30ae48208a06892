// Playable character test bed: the character drawing bed (headless device,
// techniques, arenas, cast lists, a resource set of four packs, effect bank
// and link stand-ins) with the model, texture and motion builders in place,
// so that packs written in the test load as they do in the game.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "chara/draw/charadraw_fixture.h"
#include "chara/cplayable.h"
#include "graphics/cat_texture_builder.h"
#include "graphics/kmd/model_cat_builder.h"
#include "graphics/kmd/motion_cat_builders.h"
#include "system/ccatobjectbuilder.h"
#include "tools/atk_data_writer.h"
#include "tools/costume_break_writer.h"
#include "tools/image_writer.h"
#include "tools/texture_bundle_writer.h"

namespace playable {

// A playable with its inner blocks reachable; motions it "has" are listed.
class TestPlayable : public CPlayableCharacter {
public:
    TestPlayable()
    {
        Reset();
        SetKind(CAST_KIND_PARTY);
        SetShape(SHAPE_CAPSULE);
        // The test packs have no level rows: the character base's stand-in
        // stats (HP 100).
        CCharacter::InitStats();
    }
    // Release is called here, while the object is still a TestPlayable and its members exist.
    ~TestPlayable() override { Release(); }

    CharaCore& C() { return m_core; }
    CharaStats& S() { return m_stats; }
    CharaHitRecord& Hit() { return m_hit; }
    // The motions lie in one flat array with 32 slots for each kind, so kind 1, slot 3 is element
    // 35. The index must stay below 32 or it reaches into the next kind.
    CKmo* OwnMotion(s32 kind, s32 i) { return m_apOwnMotion[kind * 32 + i]; }
    CActionTable& OwnTable() { return m_ownActionTable; }
    const CAtkData* AtkData() const { return m_pAtkData; }
    // Gives null when no combo table was loaded. The three indices are not checked.
    const AtkComboStep* ComboStep(s32 g, s32 r, s32 s) const
    {
        return m_pComboTable != nullptr ? &m_pComboTable->aaaSteps[g][r][s] : nullptr;
    }
    void SetShredForTest(TextureEntry* p) { m_pShredTexture = p; }
    // The answer comes from the list the test fills, not from the motions really loaded, so a test
    // can steer choices that depend on a motion without writing one.
    bool HasMotion(s32 iMotion) override { return motions.count(iMotion) != 0; }
    void OnLoaded() override
    {
        // Zeroing both values during the load lets a test see how Load deals with a character that
        // has no health by then.
        if (bDieOnLoad) {
            m_stats.fHp = 0.0f;
            m_stats.fMaxHp = 0.0f;
        }
    }
    // Row and light are noted before the real drawing runs, so light0 holds the direction in force
    // as the row begins. Scene light 0 must exist by then.
    void DrawModelRow(s32 iRow, const Matrix44& view, const Matrix44& projection, const Matrix44& world, u8 a,
                      u8 cullTest, u8 toon) override
    {
        rows.push_back(iRow);
        light0.push_back(GetSceneLight(0)->vDirection);
        CPlayableCharacter::DrawModelRow(iRow, view, projection, world, a, cullTest, toon);
    }
    void DrawBodyRows(const Matrix44& view, const Matrix44& projection, const Matrix44& world, u8 a, u8 cullTest,
                      u8 toon) override
    {
        // Adding 100 keeps body entries apart from row numbers and shows the toon argument. No
        // light is noted here, so rows and light0 stop lining up after the first body entry:
        // light0[4] belongs to rows[5].
        rows.push_back(100 + toon);
        CPlayableCharacter::DrawBodyRows(view, projection, world, a, cullTest, toon);
    }

    std::set<s32> motions;
    bool bDieOnLoad = false;
    std::vector<s32> rows;
    std::vector<Vector4> light0;
};

// The drawing bed's effect recorder, with live ids and lent textures.
class Bank : public charadraw::RecordingBank {
public:
    bool IsEffectLive(u32 uId) override { return live.count(uId) != 0; }
    // Handles count as live until they are stopped, including any non-negative number that was
    // never handed out.
    bool IsHandleLive(s32 h) override { return h >= 0 && stopped.count(h) == 0; }
    // The handle is remembered for IsHandleLive and the call is passed on, so the base recorder
    // still lists the stop.
    void Stop(s32 h, bool bForce) override
    {
        stopped.insert(h);
        charadraw::RecordingBank::Stop(h, bForce);
    }
    // The name is copied, while the entry is kept as a bare pointer for comparing with the
    // character's own.
    void RegisterTexture(const char* pszName, const TextureEntry* pEntry) override
    {
        lent.push_back({pszName, pEntry});
    }
    std::set<u32> live;
    std::set<s32> stopped;
    std::vector<std::pair<std::string, const TextureEntry*>> lent;
};

class StageLinks : public charadraw::StageLinks {
public:
    // The ground is flat at fGround, directly below or above the given point, and the probe
    // succeeds every time. The counter lets a test prove that no probe was made.
    bool GetGroundPoint(CCharaWorldField*, const Vector4& p, Vector4* pOut) override
    {
        ++nProbes;
        *pOut = Vector4(p.x, fGround, p.z, 1.0f);
        return true;
    }
    void SetPartyStageFlag(CCharacter*) override { ++nStageFlags; }
    void OnStageVsHook(CCharacter*) override { ++nVsHooks; }
    void OnLowHp(CCharacter*, bool bParty) override { lowHp.push_back(bParty); }
    void AddBreakCount(s32 n) override { breaks.push_back(n); }
    // Null unless a test supplies a probe.
    CCharaFieldProbe* GetFieldProbe(CCharaWorldField*) override { return pProbe; }
    CCharaFieldProbe* pProbe = nullptr;
    f32 fGround = -20.0f;
    s32 nProbes = 0;
    s32 nStageFlags = 0;
    s32 nVsHooks = 0;
    std::vector<bool> lowHp;
    std::vector<s32> breaks;
};

// Lowest byte first: 0x4D4F44 becomes 44 4F 4D 00.
inline std::vector<u8> Word(u32 u) { return {u8(u), u8(u >> 8), u8(u >> 16), u8(u >> 24)}; }

// The parent comes before the height here, so a node with a height has to state its parent as
// well.
inline KmdNodeDesc N(const char* psz, s32 iParent = 0, f32 y = 0.0f)
{
    return KmdNodeDesc{CalcNameHash(psz), {0.0f, y, 0.0f}, iParent};
}

// The skinned quad with the given nodes and nGroups copies of its group.
inline KmdDesc PartModel(std::vector<KmdNodeDesc> nodes, s32 nGroups = 1)
{
    KmdDesc d = SkinnedModel();
    // N gives parent 0 by default, which would make the first node its own parent, so it is turned
    // into the root. The list must hold at least one node.
    nodes[0].iParent = -1;
    d.nodes = std::move(nodes);
    d.palettes[0].aiNode[1] = 0;
    // The group is copied out first because assign overwrites the list it comes from.
    const KmdGroupDesc g = d.groups[0];
    d.groups.assign(static_cast<size_t>(nGroups), g);
    return d;
}

inline std::vector<u8> Bundle(s32 nImages)
{
    std::vector<std::vector<u8>> images;
    for (s32 i = 0; i < nImages; ++i) {
        // An image of 4 by 4 pixels with 4 bytes each takes 64 bytes. The fill value of 40 * i
        // tells the images apart: 0, 40, 80 and so on.
        images.push_back(WritePng(4, 4, 4, std::vector<u8>(64, static_cast<u8>(40 * i))));
    }
    return WriteTextureBundle(images);
}

class PlayableTest : public charadraw::CharaDrawTest {
protected:
    void SetUp() override
    {
        charadraw::CharaDrawTest::SetUp();
        GetGameMem()->AllocTextureArea("CHARA_DRAW_TEST", 0x40000, 16);
        RegisterModelCatBuilder();
        InstallCatTextureBuilder();
        RegisterMotionCatBuilders();
        // The base set-up has already run, so these two take the place of whatever bank and links
        // it installed, and the tests read their records from here.
        SetCharaEffectBank(&m_bank2);
        SetCharaStageLinks(&m_links);
    }
    void TearDown() override
    {
        // The characters go first, since their destructor releases them while the resource set,
        // the effect bank and the links are still there.
        m_playables.clear();
        m_facial.Clear();
        m_set.ReleaseAll();
        // The builders are registered globally, so they are removed to keep them from reaching a
        // test that does not expect them.
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), nullptr);
        }
        charadraw::CharaDrawTest::TearDown();
    }

    TestPlayable* NewPlayable()
    {
        // The fixture owns the character. Each one is allocated by itself, so pointers given out
        // earlier stay valid when the list grows.
        m_playables.push_back(std::make_unique<TestPlayable>());
        return m_playables.back().get();
    }
    // Loads a pack and builds its objects.
    void Pack(const char* pszPack, const std::vector<PackFile>& files)
    {
        // Loading only brings the files in; the models, textures and motions exist after
        // CreateObjects. A failure here leaves only this method, not the calling test.
        LoadPack(pszPack, files);
        ASSERT_TRUE(m_set.CreateObjects(pszPack));
    }
    static PackFile ModelFile(const char* pszName, const KmdDesc& d)
    {
        return {CAT_SECTION_MODEL, pszName, WriteKmdImage(d)};
    }
    static PackFile TextureFile(const char* pszName, s32 nImages)
    {
        return {CAT_SECTION_TEXTURE, pszName, Bundle(nImages)};
    }
    static PackFile MotionFile(const char* pszName, const MotionBodyDesc& d)
    {
        return {CAT_SECTION_MOTION, pszName, WriteKmoImage(d)};
    }

    // MODEL: hair, head, a body of 2 groups, an accessory, parameters,
    // facial data and a two-stage "BREAK"; COS (when bCos): a body of 3
    // groups with 4 textures and a three-stage "BREAK"; MOTION_0: the action
    // table naming body, hair and attachment motions, parameters and one
    // camera-less motion list; WEAPON_0: a weapon entry whose key matches no
    // model and one model.
    void WritePacks(bool bCos, bool bMotionParam = true)
    {
        FacialDataDesc facial;
        facial.eyes = {FacialPattern{1, {0, 0, 0}}};
        facial.mouths = {FacialPattern{1, {1, 0, 0}}};
        facial.expressions = {FacialExpressionData{CalcNameHash("normal"), 0, 0, {0, 0}}};
        Pack("MODEL", {ModelFile("HAIR", PartModel({N("hroot"), N("h1")})),
                       TextureFile("HAIR", 1),
                       ModelFile("HEAD", PartModel({N("root"), N("face")})),
                       TextureFile("HEAD", 2),
                       ModelFile("BODY", PartModel({N("root"), N("head", 0, 1.5f), N("ido"), N("hips")}, 2)),
                       TextureFile("BODY", 2),
                       ModelFile("acc", PartModel({N("aroot")})),
                       TextureFile("acc", 1),
                       Data("CHARA_ACC", WriteCharaAttachItem({MakeCharaAttach(CalcNameHash("acc"),
                                                                               CHARA_ATTACH_SHOWN_AT_LOAD)})),
                       Data("CHARA_PARAM", Word(0x4D4F44)),
                       Data("FACIAL", WriteFacialData(facial)),
                       Data("BREAK", WriteCostumeBreak(MakeStageTable(
                                         2, 1, {MakeStageRecord({0}, {1}), MakeStageRecord({1}, {0})})))});
        if (bCos) {
            // In each stage record the first list holds the model groups to draw, here three, one
            // and none. The second list stays within the four images of the texture file.
            Pack("COS", {ModelFile("BODY", PartModel({N("root"), N("head", 0, 1.5f), N("ido")}, 3)),
                         TextureFile("BODY", 4),
                         Data("BREAK", WriteCostumeBreak(MakeStageTable(
                                           3, 2, {MakeStageRecord({0, 1, 2}, {0, 1}), MakeStageRecord({0}, {2}),
                                                  MakeStageRecord({}, {3, 1})})))});
        }
        ActionFileSpec action;
        action.auAttach[0] = CalcNameHash("acc");
        action.motionLists[0] = {0, CalcNameHash("stand")};
        action.motionLists[1] = {CalcNameHash("hairwave")};
        // No motion file named "absent" is written, so the load also meets a listed motion that
        // cannot be found.
        action.motionLists[2] = {CalcNameHash("accmo"), CalcNameHash("absent")};
        // The motions carry more joints than the models have nodes: "hairwave" names h2 while the
        // hair model ends at h1, and no body has j4 or j5.
        std::vector<PackFile> motion = {
            Data("ANIME", BuildActionFile(action)),
            MotionFile("stand", JointBody(10, {"root", "head", "ido", "hips", "j4", "j5"})),
            MotionFile("hairwave", JointBody(10, {"hroot", "h1", "h2"})),
            MotionFile("accmo", JointBody(10, {"aroot", "a1"}))};
        if (bMotionParam) {
            // This word differs from the one in the MODEL pack, so a test can tell which of the
            // two parameter files was used, and leave this one out to see the other case.
            motion.push_back(Data("CHARA_PARAM", Word(0x4D4F54)));
        }
        Pack("MOTION_0", motion);
        Pack("WEAPON_0", {ModelFile("blade", PartModel({N("wroot")})), TextureFile("blade", 1),
                          Data("WEAPON_PARAM", WriteCharaAttachItem({MakeCharaAttach(
                                                   CalcNameHash("nomatch"), CHARA_ATTACH_SHOWN_AT_LOAD)}))});
    }

    // WritePacks must have run before, since this only points the new character at the set.
    TestPlayable* LoadOne(PlayableSetup* pSetup = nullptr, u8** ppCursor = nullptr, s32* pnUsed = nullptr,
                          bool bDie = false)
    {
        TestPlayable* p = NewPlayable();
        p->SetFacialController(&m_facial);
        p->SetPack(&m_set);
        // The flag has to be set before Load, because OnLoaded reads it during that call.
        p->bDieOnLoad = bDie;
        p->Load(CalcNameHash("n00"), 7, pSetup, ppCursor, pnUsed, nullptr);
        return p;
    }
    Bank m_bank2;
    StageLinks m_links;
    FacialController m_facial;
    std::vector<std::unique_ptr<TestPlayable>> m_playables;
};

}  // namespace playable
