#include "chara/playable/playable_fixture.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "chara/action_tables.h"
#include "chara/viewer.h"
#include "graphics/kmd/ckcm.h"
#include "graphics/kmd/kmd_format.h"
#include "data/chara_keys.h"
#include "data/chara_resource.h"
#include "data/equip_param.h"
#include "chara/motion_event_keys.h"
#include "system/matrix.h"
#include "system/name_hash.h"
#include "system/seq_table.h"
#include "tools/chara_model_demo_writer.h"
#include "tools/demo_fight_ids.h"
#include "tools/equip_param_writer.h"


void InitStartupTables();
bool AreStartupTablesReady();

namespace playable {
namespace {

class Load : public PlayableTest {
protected:
    static u32 FirstWord(const TestPlayable* p)
    {
        s32 n = 0;
        const u8* b = static_cast<const u8*>(p->GetCharaParamData(&n));
        return b != nullptr && n >= 4 ? u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 : 0;
    }
    // A demo enemy loaded from the model and motion packs the data builder
    // wrote into the folder (the pack set emptied first); null when a pack
    // does not load.
    TestPlayable* LoadDemoEnemy(const std::filesystem::path& dir, const char* pszKey)
    {
        m_set.ReleaseAll();
        for (const char* pszPack : {"MODEL", "MOTION_0"}) {
            const std::string sFile =
                std::string("chara/") + pszKey + (std::string(pszPack) == "MODEL" ? "_h0.cat" : "_m0.cat");
            std::ifstream f(dir / sFile, std::ios::binary);
            m_images.push_back(std::make_unique<std::vector<u8>>(std::istreambuf_iterator<char>(f),
                                                                 std::istreambuf_iterator<char>()));
            if (LoadImage(m_set.GetAssetInfo(pszPack), m_pPool, *m_images.back(), sFile.c_str()) != 0) {
                ADD_FAILURE() << sFile << " does not load";
                return nullptr;
            }
            m_set.CreateObjects(pszPack);
        }
        TestPlayable* p = NewPlayable();
        p->SetPack(&m_set);
        p->Load(CalcNameHash(pszKey), 4, nullptr, nullptr, nullptr, nullptr);
        return p;
    }
};

TEST(WorkSizes, RowSizesTheirSumAndTheExtra)
{
    EXPECT_EQ(GetRowWorkSize(12), nullptr);
    EXPECT_EQ(GetRowWorkSize(-1), nullptr);
    const s32 expect[12] = {37888, 53248, 65536, 65536, 65536, 29696, 29696, 29696, 29696, 29696, 29696, 4096};
    for (s32 r = 0; r < 12; ++r) {
        ASSERT_NE(GetRowWorkSize(r), nullptr);
        EXPECT_EQ(*GetRowWorkSize(r), expect[r]) << r;
    }
    EXPECT_EQ(GetPlayableWorkSize(), 470016);
    EXPECT_EQ(GetPlayableWorkSize(), 470016) << "the same on every call";
    EXPECT_EQ(GetPlayableExtraSize(), 71680);
    // The carve holds no pointers: a 64-node body with its joints fits the
    // body row whatever the pointer size.
    EXPECT_LE(CalcRowCarve(64, 64), *GetRowWorkSize(2));
    EXPECT_GT(CalcRowCarve(200, 200), *GetRowWorkSize(0));
}

TEST_F(Load, CostumeBodyModelHairHeadAndMotionParametersInOrder)
{
    WritePacks(true);
    std::vector<u8> work(size_t(GetPlayableWorkSize()) + 16);
    u8* pStart = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(work.data()) + 15) & ~uintptr_t(15));
    u8* pCursor = pStart;
    s32 nUsed = 0;
    PlayableSetup setup;
    setup.bPartyMember = 1;
    TestPlayable* p = LoadOne(&setup, &pCursor, &nUsed);

    EXPECT_EQ(p->GetCharaName(), CalcNameHash("n00"));
    EXPECT_EQ(p->GetLevel(), 7);
    EXPECT_TRUE(p->TestOwnFlag(PLAYABLE_FLAG_PARTY));
    CatAssetInfo* pCos = m_set.GetAssetInfo("COS");
    CatAssetInfo* pModel = m_set.GetAssetInfo("MODEL");
    EXPECT_EQ(p->GetModelInst(CHARA_ROW_BODY)->GetModel(), CatFindModel(pCos, "BODY", 0)) << "body from COS";
    EXPECT_EQ(p->GetModelInst(CHARA_ROW_HAIR)->GetModel(), CatFindModel(pModel, "HAIR", 0));
    EXPECT_EQ(p->GetModelInst(CHARA_ROW_HEAD)->GetModel(), CatFindModel(pModel, "HEAD", 0));
    EXPECT_EQ(FirstWord(p), 0x4D4F54u) << "CHARA_PARAM of MOTION_0 first";
    // Motions resolve, the absent one stays empty, joint counts reach the rows.
    EXPECT_EQ(p->OwnMotion(0, 0), nullptr) << "key 0";
    ASSERT_NE(p->OwnMotion(0, 1), nullptr);
    EXPECT_NE(p->OwnMotion(1, 0), nullptr);
    EXPECT_NE(p->OwnMotion(2, 0), nullptr);
    EXPECT_EQ(p->OwnMotion(2, 1), nullptr);
    EXPECT_EQ(p->GetModelInst(CHARA_ROW_BODY)->GetJointBufferCount(), 6);
    EXPECT_EQ(p->GetModelInst(CHARA_ROW_HAIR)->GetJointBufferCount(), 3);
    EXPECT_EQ(p->GetModelInst(CHARA_ROW_HEAD)->GetJointBufferCount(), 2) << "with a hair row the head keeps its own";
    EXPECT_EQ(p->GetAttachJointCount(CalcNameHash("acc")), 2);
    EXPECT_EQ(p->GetAttachJointCount(0), 0);
    // Accessory and weapon (its key matches nothing: the pack's first model).
    EXPECT_NE(p->GetModelInst(CHARA_ROW_ACCESSORY), nullptr);
    EXPECT_EQ(p->OwnTable().aAttach[0].nModelRow, CHARA_ROW_ACCESSORY);
    ASSERT_NE(p->GetModelInst(CHARA_ROW_WEAPON), nullptr);
    EXPECT_EQ(p->GetModelInst(CHARA_ROW_WEAPON)->GetModel(), CatGetModel(m_set.GetAssetInfo("WEAPON_0"), 0));
    // The costume's stage table and its texture links.
    ASSERT_NE(p->GetStageTable(), nullptr);
    EXPECT_EQ(p->GetStageTable()->nStages, 3);
    CTexture* pBodyTex = AsTexture(m_set.FindTexture("COS", "BODY", 0));
    ASSERT_NE(pBodyTex, nullptr);
    EXPECT_EQ(p->GetStageTextures(0)->GetCount(), 2);
    EXPECT_EQ(p->GetStageTextures(0)->GetEntry(1), pBodyTex->GetEntry(1));
    EXPECT_EQ(p->GetStageTextures(1)->GetEntry(0), pBodyTex->GetEntry(2));
    EXPECT_EQ(p->GetStageTextures(2)->GetEntry(0), pBodyTex->GetEntry(3));
    EXPECT_EQ(p->GetShredTexture(), pBodyTex->GetEntry(2));
    // Facial data with the head textures; the work buffer advanced.
    EXPECT_EQ(m_facial.nExpressions, 1);
    EXPECT_GT(nUsed, 0);
    EXPECT_EQ(pCursor - pStart, nUsed);
    EXPECT_LE(nUsed, GetPlayableWorkSize());
    EXPECT_EQ(p->GetHp(), p->GetMaxHp());
}

TEST_F(Load, WithoutCostumeAndMotionParametersTheModelPackServes)
{
    WritePacks(false, false);
    TestPlayable* p = LoadOne();
    EXPECT_EQ(p->GetModelInst(CHARA_ROW_BODY)->GetModel(), CatFindModel(m_set.GetAssetInfo("MODEL"), "BODY", 0));
    EXPECT_EQ(FirstWord(p), 0x4D4F44u);
    ASSERT_NE(p->GetStageTable(), nullptr);
    EXPECT_EQ(p->GetStageTable()->nStages, 2);
    EXPECT_EQ(p->GetShredTexture(), AsTexture(m_set.FindTexture("MODEL", "BODY", 0))->GetEntry(1));
    EXPECT_FALSE(p->TestOwnFlag(PLAYABLE_FLAG_PARTY));
    EXPECT_NE(p->GetModelInst(CHARA_ROW_BODY), nullptr) << "allocated without a work buffer";
}

TEST_F(Load, ADeadCharacterComesBackWithOneHp)
{
    WritePacks(false);
    TestPlayable* p = LoadOne(nullptr, nullptr, nullptr, true);
    EXPECT_FLOAT_EQ(p->GetHp(), 1.0f);
    EXPECT_FLOAT_EQ(p->GetMaxHp(), 1.0f);
}

TEST_F(Load, NothingWithoutPacksAndAMissingMotionPackLeavesEmptyTables)
{
    TestPlayable* p = NewPlayable();
    p->Load(CalcNameHash("n00"), 3, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(p->GetCharaName(), 0u) << "no resource set: nothing happens";
    Pack("MODEL", {ModelFile("BODY", PartModel({N("root"), N("head")}))});
    p->SetPack(&m_set);
    p->Load(CalcNameHash("n00"), 3, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(p->GetCharaName(), CalcNameHash("n00"));
    EXPECT_NE(p->GetModelInst(CHARA_ROW_BODY), nullptr) << "a body without a texture set still binds";
    EXPECT_EQ(p->GetStageTable(), nullptr);
    EXPECT_EQ(p->GetCharaParamData(nullptr), nullptr);
}

TEST_F(Load, ACarveLargerThanItsRowComesFromTheArenaAndTheCursorStays)
{
    std::vector<KmdNodeDesc> many = {N("root")};
    for (s32 i = 1; i < 200; ++i) {
        many.push_back(N(("n" + std::to_string(i)).c_str()));
    }
    Pack("MODEL", {ModelFile("HAIR", PartModel(many)), TextureFile("HAIR", 1),
                   ModelFile("BODY", PartModel({N("root")})), TextureFile("BODY", 1)});
    std::vector<u8> work(size_t(GetPlayableWorkSize()) + 16);
    u8* pStart = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(work.data()) + 15) & ~uintptr_t(15));
    u8* pCursor = pStart;
    s32 nUsed = 0;
    TestPlayable* p = LoadOne(nullptr, &pCursor, &nUsed);
    ASSERT_NE(p->GetModelInst(CHARA_ROW_HAIR), nullptr);
    EXPECT_TRUE(p->GetModelInst(CHARA_ROW_HAIR)->IsBound());
    EXPECT_TRUE(p->GetModelInst(CHARA_ROW_HAIR)->OwnsBuffers()) << "too large for its 37888 bytes";
    EXPECT_FALSE(p->GetModelInst(CHARA_ROW_BODY)->OwnsBuffers());
    EXPECT_EQ(pCursor - pStart, nUsed);
    EXPECT_LE(nUsed, *GetRowWorkSize(CHARA_ROW_BODY));
}

TEST_F(Load, DamagedStageTablesAreClampedSkippedOrRefused)
{
    Pack("MODEL", {ModelFile("BODY", PartModel({N("root")})), TextureFile("BODY", 2)});
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        s32 nStages;  // 0: no table
        s32 nGroups0, nTextures0;
    };
    StageTable wide = MakeStageTable(9, 1, {MakeStageRecord({0, 1}, {0, 5}, 12, 12), MakeStageRecord({0}, {1})});
    std::vector<u8> cut = WriteCostumeBreak(MakeStageTable(3, 0, {MakeStageRecord({0}, {0})}));
    cut.resize(40);
    const Case cases[] = {
        {"counts of 9 and 12", WriteCostumeBreak(wide), 3, 7, 7},
        {"cut short", cut, 0, 0, 0},
        {"one stage", WriteCostumeBreak(MakeStageTable(1, 0, {MakeStageRecord({0}, {0})})), 0, 0, 0},
        {"empty", {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestPlayable* p = NewPlayable();
        p->SetStageTableData(c.bytes.empty() ? nullptr : c.bytes.data(), s32(c.bytes.size()));
        if (c.nStages == 0) {
            EXPECT_EQ(p->GetStageTable(), nullptr) << c.what;
            continue;
        }
        ASSERT_NE(p->GetStageTable(), nullptr) << c.what;
        EXPECT_EQ(p->GetStageTable()->nStages, c.nStages) << c.what;
        EXPECT_EQ(p->GetStageTable()->aStage[0].nGroups, c.nGroups0) << c.what;
        EXPECT_EQ(p->GetStageTable()->aStage[0].nTextures, c.nTextures0) << c.what;
    }
    // Through the load: an index past the body's two textures stays empty,
    // nothing outside the set is linked.
    m_set.ReleaseAll();
    Pack("MODEL", {ModelFile("BODY", PartModel({N("root")})), TextureFile("BODY", 2),
                   Data("BREAK", WriteCostumeBreak(wide))});
    TestPlayable* p = LoadOne();
    ASSERT_NE(p->GetStageTable(), nullptr);
    CTexture* pBody = AsTexture(m_set.FindTexture("MODEL", "BODY", 0));
    EXPECT_EQ(p->GetStageTextures(0)->GetCount(), 7);
    EXPECT_EQ(p->GetStageTextures(0)->GetEntry(0), pBody->GetEntry(0));
    EXPECT_EQ(p->GetStageTextures(0)->GetEntry(1), nullptr) << "index 5 lies past the set";
    EXPECT_EQ(p->GetShredTexture(), pBody->GetEntry(1));
}

// Every shot of an attack file whose flight ends in a blast starts the blast
// with a sound of its own: the blast's objects play no hit sound, and a
// start sound on the flight's hit cue one pass after that hit is merged into
// it, so the blast would be silent. Answers how many shots were checked.
s32 ExpectBlastsSoundApart(const CAtkData* pAtk)
{
    s32 nChecked = 0;
    for (s32 e = 0; pAtk != nullptr && e < pAtk->GetEntryCount(); ++e) {
        const AtkActionEntry* pEntry = pAtk->GetEntry(e);
        for (size_t r = 0; r < pEntry->shotRowCues.size(); ++r) {
            for (size_t b = 0; b < pEntry->burstCues.size(); ++b) {
                const CAtkCue* pFlight = pEntry->shotRowCues[r].pCue;
                const CAtkCue* pBlast = pEntry->burstCues[b].pCue;
                EXPECT_NE(pBlast, nullptr) << "entry " << e << ": the blast has a start sound";
                if (pFlight == nullptr || pBlast == nullptr) continue;
                EXPECT_STRNE(pFlight->szName, pBlast->szName) << "entry " << e << " shot " << r << " blast " << b;
                ++nChecked;
            }
        }
    }
    return nChecked;
}

TEST_F(Load, TheDemoCharacterLoadsWhole)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("playable_demo_" + std::to_string(::getpid()));
    ASSERT_TRUE(WriteDemoCharaFiles(dir.string()));
    auto read = [&dir](const char* pszPath) {
        std::ifstream f(dir / pszPath, std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
    };
    const std::vector<std::pair<const char*, const char*>> packs = {{"MODEL", "chara/n00_h0.cat"},
                                                                    {"COS", "chara/n00_c0.cat"},
                                                                    {"MOTION_0", "chara/n00_m0.cat"},
                                                                    {"WEAPON_0", "weapon/wep_n00.cat"}};
    for (const auto& pack : packs) {
        m_images.push_back(std::make_unique<std::vector<u8>>(read(pack.second)));
        ASSERT_EQ(LoadImage(m_set.GetAssetInfo(pack.first), m_pPool, *m_images.back(), pack.second), 0)
            << pack.second;
        m_set.CreateObjects(pack.first);
    }
    std::filesystem::remove_all(dir);
    TestPlayable* p = LoadOne();
    EXPECT_EQ(p->GetCharaName(), CalcNameHash("n00"));
    EXPECT_EQ(p->OwnTable().aAttach[0].uNameKey, CalcNameHash("wep_n00")) << "the action table was read";
    EXPECT_EQ(p->GetCharaAccCount(), 1);
    EXPECT_EQ(p->GetCosAccCount(), 1);
    EXPECT_EQ(p->GetScaleState().nCount, 2);
    EXPECT_EQ(m_facial.nExpressions, 2);
    ASSERT_NE(p->GetStageTable(), nullptr) << "the costume's stage table";
    EXPECT_EQ(p->GetStageTable()->nStages, 3);
    // Every part has its mesh: the costume's body, the head, the weapon and
    // both accessories; the rows without a model file stay empty.
    struct Row {
        s32 iRow;
        s32 nVertices;
    };
    const Row kRows[] = {{CHARA_ROW_HAIR, 0},
                         {CHARA_ROW_HEAD, DEMO_CHARA_HEAD_VERTICES},
                         {CHARA_ROW_BODY, DEMO_CHARA_BODY_VERTICES},
                         {CHARA_ROW_WEAPON, DEMO_CHARA_WEAPON_VERTICES},
                         {CHARA_ROW_ACCESSORY, DEMO_CHARA_ACCESSORY_VERTICES},
                         {CHARA_ROW_ACCESSORY + 1, DEMO_CHARA_ACCESSORY_VERTICES}};
    for (const Row& r : kRows) {
        CModelInst* pInst = p->GetModelInst(r.iRow, -1);
        const u32 n = pInst != nullptr && pInst->GetModel() != nullptr ? pInst->GetModel()->GetVertexCount() : 0;
        EXPECT_EQ(n, u32(r.nVertices)) << "row " << r.iRow;
    }
    EXPECT_EQ(p->GetBodyRow(), CHARA_ROW_BODY);
    EXPECT_GE(p->FindNodeIndex(CHARA_ROW_BODY, "ido"), 0) << "the move node";
    // The body list's motions resolve, and the stage textures link the
    // costume body's set.
    const s16 kFrames[3] = {DEMO_STAND_FRAMES, DEMO_WALK_FRAMES, DEMO_DASH_FRAMES};
    for (s32 i = 0; i < 3; ++i) {
        ASSERT_NE(p->OwnMotion(0, i), nullptr) << "motion " << i;
        EXPECT_EQ(p->OwnMotion(0, i)->GetFrameCount(), kFrames[i]);
        EXPECT_EQ(p->OwnMotion(0, i)->GetJointCount(), DEMO_BODY_JOINTS);
    }
    // Every motion of the body list resolves, on the body's own skeleton,
    // whose nodes include those the head and the attachments hang from; the
    // body's groups are the ones the break stages name.
    for (size_t i = 0; i < DemoBodyMotionNames().size(); ++i) {
        EXPECT_NE(p->OwnMotion(0, s32(i)), nullptr) << DemoBodyMotionNames()[i];
    }
    // A pair's clear scene puts both on the same spot, the leader playing
    // action (9, 2) and the partner (9, 3): the partner's figure stands at
    // least a pair's spacing (100, as a continue places them) to the side,
    // level with the leader, all through the motion.
    {
        CModelInst* pBody = p->GetModelInst(CHARA_ROW_BODY, -1);
        const s32 iHips = pBody->FindNode("hips");
        ASSERT_GE(iHips, 0);
        auto hipsAt = [&](s32 iNo, f32 fFrame) {
            const ActionMotionPair* pPair = FindActionMotionPair(GetBuiltinActionMotionMap(), 9, iNo);
            EXPECT_NE(pPair, nullptr);
            const ActionRow* pRow = pPair != nullptr ? p->OwnTable().GetRow(pPair->nMotion) : nullptr;
            CKmo* pMotion = pRow != nullptr ? p->OwnMotion(0, pRow->anWord[0]) : nullptr;
            EXPECT_NE(pMotion, nullptr) << "action (9, " << iNo << ")";
            pBody->ClearMotions();   // no cross-fade from the other's pose
            pBody->SetMotion(pMotion, false, 0);
            pBody->SetMotionFrame(fFrame, 0);
            Vector4 v;
            pBody->GetNodePosition(iHips, &v);
            return v;
        };
        for (const f32 fFrame : {0.0f, f32(DEMO_STAND_FRAMES / 2), f32(DEMO_STAND_FRAMES)}) {
            const Vector4 leader = hipsAt(2, fFrame);
            const Vector4 partner = hipsAt(3, fFrame);
            EXPECT_GE(std::fabs(partner.x - leader.x), 100.0f) << "side by side at frame " << fFrame;
            EXPECT_LT(std::fabs(partner.z - leader.z), 10.0f) << "in one line at frame " << fFrame;
        }
        pBody->ClearMotions();
    }
    const CKmd* pBodyModel = p->GetModelInst(CHARA_ROW_BODY, -1)->GetModel();
    EXPECT_EQ(pBodyModel->GetNodeCount(), DEMO_BODY_JOINTS);
    EXPECT_EQ(pBodyModel->GetGroupCount(), 3);
    for (const char* pszNode : {"head", "fore_l", "fore_r"}) {
        EXPECT_GE(p->FindNodeIndex(CHARA_ROW_BODY, pszNode), 0) << pszNode;
    }
    EXPECT_EQ(p->GetStageTextures(0)->GetEntry(0), AsTexture(m_set.FindTexture("COS", "BODY", 0))->GetEntry(0));
    // Its level row sets the sector width, the width of its ground shadow
    // (a width of 0 draws the shadow as a point).
    EXPECT_FLOAT_EQ(p->GetSectorWidth(), 70.0f);
    EXPECT_GE(ExpectBlastsSoundApart(p->AtkData()), 1) << "the first swing throws a shot that ends in a blast";
    // Both costume-break actions turn a camera motion of their own, whose
    // end the break scene waits for with its cut-in up: at a frame a pass,
    // 40 frames keep the cut-in readable (about a second).
    for (s32 iNo : {0, 1}) {
        EXPECT_TRUE(p->HasActionCameraMotion(9, iNo)) << "break action " << iNo;
    }
    const CKcm* pBreakCam = static_cast<const CKcm*>(p->GetOwnCameraMotionTable()[0]);
    ASSERT_NE(pBreakCam, nullptr);
    EXPECT_GE(pBreakCam->GetFrameCount(), 40);
}

// Both demo enemy kinds load from the packs the data builder writes: stats
// from their level row, an attack file whose attack types start entries
// with hits or a shot, an AI table that approaches and attacks, and attack
// motions that carry the battle call.
TEST_F(Load, TheDemoEnemiesLoadTheirStatsAttacksAndBrains)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("playable_enemy_" + std::to_string(::getpid()));
    ASSERT_TRUE(WriteDemoCharaFiles(dir.string()));
    struct Case {
        const char* pszKey;
        f32 fMaxHp;
        bool bShoots;     // attack type 1: a shot
        bool bStepsBack;  // an action row of kind 7 (a step) back
    };
    const Case kCases[] = {{DEMO_BRUTE_KEY, 80.0f, false, false}, {DEMO_CASTER_KEY, 60.0f, true, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszKey);
        TestPlayable* p = LoadDemoEnemy(dir, c.pszKey);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->FindLevelRow(4), nullptr) << "its one row serves every level";
        EXPECT_FLOAT_EQ(p->GetMaxHp(), c.fMaxHp);
        EXPECT_FLOAT_EQ(p->GetHeight(), 160.0f) << "not a party member";

        // The ground string's first row answers attack type 0 (request code
        // 2) with a blow: a hit row, its shape and its hit sound; type 1
        // (code 3) with a shot, only for the caster.
        const CAtkData* pAtk = p->AtkData();
        ASSERT_NE(pAtk, nullptr);
        auto entryFor = [&](s32 nCode) -> const AtkActionEntry* {
            for (s32 m = 0; m < COMBO_STEP_COUNT; ++m) {
                const AtkComboStep* pStep = p->ComboStep(0, 0, m);
                if (pStep != nullptr && pStep->nCode == nCode) {
                    return pAtk->GetEntry(pStep->nAttack);
                }
            }
            return nullptr;
        };
        const AtkActionEntry* pBlow = entryFor(2);
        ASSERT_NE(pBlow, nullptr);
        ASSERT_EQ(pBlow->hitRows.size(), 1u);
        ASSERT_FALSE(pBlow->hitShapes.empty());
        ASSERT_EQ(pBlow->hitRowCues.size(), 1u);
        EXPECT_NE(pBlow->hitRowCues[0].pCue, nullptr) << "its hit sound resolves";
        const AtkActionEntry* pShot = entryFor(3);
        ASSERT_EQ(pShot != nullptr, c.bShoots);
        if (c.bShoots) {
            ASSERT_EQ(pShot->shotRows.size(), 1u);
            EXPECT_EQ(pShot->shotPatterns.size(), 1u);
            EXPECT_TRUE(pShot->hitRows.empty());
            EXPECT_GE(ExpectBlastsSoundApart(pAtk), 1);
        }

        // The brain: approach rows (kinds 0..3) for every band beyond 0 and
        // an attack row (kind 6) in band 0, each for the spawn level.
        const CAiTable* pAi = p->GetAiTable();
        ASSERT_GT(pAi->nActionCount, 0);
        auto word = [&](s32 iRow, s32 i) {
            s32 v = 0;
            std::memcpy(&v, pAi->aaAction[iRow] + 4 * i, 4);
            return v;
        };
        bool abApproach[4] = {}, bAttack = false, bStepBack = false;
        for (s32 i = 0; i < pAi->nActionCount; ++i) {
            if (word(i, 0) > 2 || word(i, 1) < 2 || word(i, 10) == 0) {
                continue;
            }
            const s32 k = word(i, 13);
            for (s32 b = 0; b < 4; ++b) {
                abApproach[b] = abApproach[b] || (k <= 3 && word(i, 2 + b) != 0);
            }
            bAttack = bAttack || (k == 6 && word(i, 2) != 0);
            bStepBack = bStepBack || (k == 7 && word(i, 14) == 2);
        }
        EXPECT_TRUE(abApproach[1] && abApproach[2] && abApproach[3]);
        EXPECT_TRUE(bAttack);
        EXPECT_EQ(bStepBack, c.bStepsBack);

        // The attack motions call out: a voice key asking for key 0.
        for (s32 iRow : {20, 21}) {
            const ActionEventRecord* pEvents = p->OwnTable().GetEvents(iRow);
            ASSERT_NE(pEvents, nullptr);
            ASSERT_EQ(pEvents->GetCount(MOTION_EVENT_VOICE_KEYS), 1) << "row " << iRow;
            MotionVoiceKeyKey k{};
            std::memcpy(&k, pEvents->GetRecord(MOTION_EVENT_VOICE_KEYS, 0), sizeof(k));
            EXPECT_EQ(k.nKey, 0);
        }
        p->Release();
    }
    std::filesystem::remove_all(dir);
}

// The stage's boss scenes place their cast but play no camera motion of
// their own: the view is the one the boss's scene action turns (camera
// motion 0 of its pack, in the boss's space). Through the whole motion it
// must hold every character the scene shows (the boss, and the pair where
// the scene stands them) inside the picture, feet and chest, and see the
// boss from its front, turned toward the party; a scene that left the
// game's camera where the fight ended showed the pair out of view, or the
// boss from behind.
TEST_F(Load, TheBossScenesFrameTheirCastAndSeeTheBossFromTheFront)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("playable_boss_" + std::to_string(::getpid()));
    ASSERT_TRUE(WriteDemoCharaFiles(dir.string()));
    InitStartupTables();
    struct Case {
        const char* pszScene;
        const char* pszBoss;
    };
    const Case kCases[] = {{"BossEvent1", DEMO_DEEP_BOSS_KEY}, {"BossEvent2", DEMO_BOSS_KEY}};
    // The window's picture: 16:9.
    constexpr f32 kAspect = 16.0f / 9.0f;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszScene);
        const CSeqEntry* pScene = FindSeqEntry(CalcNameHash(c.pszScene));
        ASSERT_NE(pScene, nullptr);
        // Who the scene stands where (command 9), who it hides (21), and the
        // action the spawned boss (actor 2) plays (17).
        struct Place {
            bool bShown = false;
            Vector4 pos;
            f32 fAngle = 0.0f;
        };
        Place aPlace[3];
        s32 iCat = -1;
        s32 iNo = -1;
        for (s32 i = 0; i < pScene->iCount; ++i) {
            const CSeqCmd& cmd = pScene->pCmds[i];
            const s32 a = cmd.GetInt(0);
            if (cmd.iType == 9 && a >= 0 && a < 3) {
                aPlace[a] = {true, Vector4(cmd.GetFloat(1), cmd.GetFloat(2), cmd.GetFloat(3), 1.0f), cmd.GetFloat(4)};
            } else if (cmd.iType == 21 && a >= 0 && a < 3) {
                aPlace[a].bShown = false;
            } else if (cmd.iType == 17 && a == 2) {
                iCat = cmd.GetInt(1);
                iNo = cmd.GetInt(2);
            }
        }
        ASSERT_TRUE(aPlace[2].bShown) << "the scene stands its boss";

        TestPlayable* p = LoadDemoEnemy(dir, c.pszBoss);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->HasActionCameraMotion(iCat, iNo)) << "scene action (" << iCat << ", " << iNo << ")";
        CKcm* pCam = static_cast<CKcm*>(p->GetOwnCameraMotionTable()[0]);
        ASSERT_NE(pCam, nullptr);
        Matrix44 aOut[3];
        pCam->SetOutputMatrices(aOut, 3);

        // The boss's space: turned by its angle about y, moved to its place.
        Matrix44 turn;
        MakeRotationMatrixFromVec(&turn, Vector4(0.0f, aPlace[2].fAngle, 0.0f, 0.0f));
        auto toWorld = [&](const Vector4& v) {
            Vector4 w;
            Mat44TransformNormal(&w, v, turn);
            return Vector4(w.x + aPlace[2].pos.x, w.y + aPlace[2].pos.y, w.z + aPlace[2].pos.z, 1.0f);
        };
        Vector4 bossFront;
        Mat44TransformNormal(&bossFront, Vector4(0.0f, 0.0f, 1.0f, 0.0f), turn);
        const s32 nFrames = pCam->GetFrameCount();
        for (s32 nFrame : {0, nFrames / 2, nFrames > 0 ? nFrames - 1 : 0}) {
            SCOPED_TRACE("camera frame " + std::to_string(nFrame));
            pCam->SetFrame(static_cast<f32>(nFrame));
            pCam->Update();
            Vector4 eye, target;
            pCam->GetEye(&eye);
            pCam->GetTarget(&target);
            const f32 fTanV = std::tan(pCam->GetFov() * 0.5f);
            const f32 fTanH = fTanV * kAspect;
            eye = toWorld(eye);
            target = toWorld(target);
            auto unit = [](const Vector4& v) {
                const f32 n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                return Vector4(v.x / n, v.y / n, v.z / n, 0.0f);
            };
            auto cross = [](const Vector4& a, const Vector4& b) {
                return Vector4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
            };
            auto dot = [](const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
            const Vector4 fwd = unit(target.Sub(eye));
            const Vector4 right = unit(cross(fwd, Vector4(0.0f, 1.0f, 0.0f, 0.0f)));
            const Vector4 up = cross(right, fwd);
            for (s32 a = 0; a < 3; ++a) {
                if (!aPlace[a].bShown) {
                    continue;
                }
                for (f32 fHeight : {0.0f, 100.0f}) {
                    const Vector4 d = Vector4(aPlace[a].pos.x, aPlace[a].pos.y + fHeight, aPlace[a].pos.z, 1.0f).Sub(eye);
                    const f32 z = dot(d, fwd);
                    ASSERT_GT(z, 0.0f) << "actor " << a << " behind the camera";
                    EXPECT_LT(std::abs(dot(d, right)) / z, fTanH * 0.9f) << "actor " << a << " off the side";
                    EXPECT_LT(std::abs(dot(d, up)) / z, fTanV * 0.9f) << "actor " << a << " off the top or bottom";
                }
            }
            // Seen from the front: the camera stands within 60 degrees of
            // the way the boss faces.
            const Vector4 toEye = eye.Sub(aPlace[2].pos);
            const f32 fFlat = std::sqrt(toEye.x * toEye.x + toEye.z * toEye.z);
            ASSERT_GT(fFlat, 0.0f);
            EXPECT_GT((toEye.x * bossFront.x + toEye.z * bossFront.z) / fFlat, 0.5f) << "the boss seen from behind";
        }
        // Where the scene stands the pair, the boss faces them.
        if (aPlace[0].bShown) {
            const Vector4 toLeader = aPlace[0].pos.Sub(aPlace[2].pos);
            EXPECT_GT(toLeader.x * bossFront.x + toLeader.z * bossFront.z, 0.0f);
        }
        p->Release();
    }
    std::filesystem::remove_all(dir);
}

// Every enemy's hit-point gauge stands 160 above its feet: the demo
// enemies' figures (the box over the whole figure, horns and crest
// included) stay under it, so the bar shows over their heads, not across
// their eyes. They are still figures of a fighter's size, over 140 tall.
TEST(DemoEnemyFigures, StandUnderTheirHitPointGauge)
{
    for (const DemoLookId eLook : {DEMO_LOOK_E00, DEMO_LOOK_E01}) {
        const std::vector<u8> image = WriteDemoCharaBody(eLook);
        KmdHeader h{};
        ASSERT_GE(image.size(), sizeof(h));
        std::memcpy(&h, image.data(), sizeof(h));
        ASSERT_EQ(std::memcmp(h.acMagic, "kmd0", 4), 0);
        EXPECT_LE(h.afBoxMax[1], 160.0f) << "look " << eLook;
        EXPECT_GT(h.afBoxMax[1], 140.0f) << "look " << eLook;
    }
}

// The viewer over the character resource slots, with the demo character's
// packs loaded into the slots its requests claimed.
TEST_F(Load, TheViewerBuildsAPairCharacterAsTwoBodiesAtItsLastStage)
{
    if (!AreStartupTablesReady()) {
        InitStartupTables();  // the character keys
    }
    SetupCharaResources();
    CViewerPlayable2* v = GetViewerPlayable();
    // Whatever stops the test, the global viewer and the slots are let go.
    struct Cleanup {
        CViewerPlayable2* v;
        ~Cleanup()
        {
            v->ViewerRelease();
            ReleaseCharaResources();
            ClearEquipTables();
        }
    } cleanup{v};
    const u32 uCostume = 0xC05u;
    const std::vector<u8> costumes = WriteCostumeTable({{uCostume, GetCharaKey(8), 0, 0}});
    ASSERT_TRUE(LoadCostumeTable(costumes.data(), costumes.size()));
    v->ViewerInit();
    FormRecord equip{};
    equip.uCostumeKey = uCostume;
    v->SetCharacter(8, reinterpret_cast<const s32*>(&equip), 0);
    v->SetCharacter(8, reinterpret_cast<const s32*>(&equip), 1);
    v->BeginLoad(1);
    ASSERT_TRUE(v->IsTwoBodies());

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("playable_viewer_" + std::to_string(::getpid()));
    ASSERT_TRUE(WriteDemoCharaFiles(dir.string()));
    const std::vector<std::pair<const char*, const char*>> packs = {{"MODEL", "chara/n00_h0.cat"},
                                                                    {"COS", "chara/n00_c0.cat"},
                                                                    {"MOTION_0", "chara/n00_m0.cat"},
                                                                    {"WEAPON_0", "weapon/wep_n00.cat"}};
    for (s32 f = 0; f < 2; ++f) {
        const ViewerCharaRequest& q = v->GetRequest(f);
        const CharaRequest r{q.uCharaKey, q.uCostumeKey, q.uWeaponKey, q.uBodyKey, q.iKind};
        CharaResource* pSlot = FindCharaSlot(&r);
        ASSERT_NE(pSlot, nullptr) << f;
        for (const auto& pack : packs) {
            std::ifstream in(dir / pack.second, std::ios::binary);
            m_images.push_back(std::make_unique<std::vector<u8>>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>()));
            ASSERT_EQ(LoadImage(pSlot->Asset.GetAssetInfo(pack.first), pSlot->pPool, *m_images.back(), pack.second), 0);
            pSlot->Asset.CreateObjects(pack.first);
        }
    }
    std::filesystem::remove_all(dir);

    std::vector<u8> work(size_t(GetPlayableWorkSize()) * 2 + 16);
    u8* pBlock = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(work.data()) + 15) & ~uintptr_t(15));
    ASSERT_TRUE(v->Load(pBlock, GetPlayableWorkSize() * 2));
    EXPECT_TRUE(v->IsTwoBodies());
    CPlayableCharacter* pSecond = v->GetSecond();
    EXPECT_EQ(v->GetCharaName(), GetCharaKey(8)) << "the normal form is the main body";
    EXPECT_EQ(pSecond->GetCharaName(), GetCharaKey(18));
    CModelInst* pMainBody = v->GetModelInst(v->GetBodyRow(), -1);
    CModelInst* pSecondBody = pSecond->GetModelInst(pSecond->GetBodyRow(), -1);
    ASSERT_NE(pMainBody, nullptr);
    ASSERT_NE(pSecondBody, nullptr);
    EXPECT_EQ(pSecondBody->GetParent(), pMainBody) << "the second body follows the first's pose";
    EXPECT_EQ(pMainBody->GetParent(), nullptr);
    EXPECT_TRUE(v->GetDrawWeapons());
    EXPECT_TRUE(pSecond->GetDrawWeapons());
    EXPECT_EQ(v->GetStage(), 2) << "a costume of durability 0 shows its last stage";
    EXPECT_FLOAT_EQ(v->Core().fViewRange, -1.0f);
}

}  // namespace
}  // namespace playable
