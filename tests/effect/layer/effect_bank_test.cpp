/*
 * Tests the effect bank from label parsing up to a whole pack, with the runtime replaced by
 * counting records. The fixture brings up memory, arenas and the bank, and a fake cast link
 * supplies node matrices and a time scale. Tests then play effects, run PrepareFrame, Update and
 * the draw passes, and read back the step, matrix and scene that reached the runtime. The pack
 * tests build an image in memory, place it in slot 0 by hand and call Reload, which registers
 * files, models and instances from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bm3_runtime_stub.h"
#include "effect/cbm3ctrl.h"
#include "effect/effect_layer.h"
#include "effect/effect_links.h"
#include "effect/effect_pack.h"
#include "system/cmemory.h"
#include "system/fixed_arena.h"
#include "system/name_hash.h"
#include "system/shared_state.h"
#include "system/cat_format.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "tools/ccatwriter.h"
#include "tools/effect_pack_writer.h"

namespace {

// A scene object whose node 3 of row 1 sits at (10, 20, 30), turned a
// quarter turn about z; time runs at half speed.
class FakeCast : public CEffectCastLinks {
public:
    // Other rows and nodes get the identity, so a wrong row or node shows up as an effect at the
    // origin.
    void GetNodeMatrix(CEffectOwner* pOwner, Matrix44* pOut, s32 iRow, s32 iNode) override
    {
        ++iCalls;
        pSeen = pOwner;
        pOut->InitIdentity();
        if (iRow == 1 && iNode == 3) {
            // Rows are the node's axes: its x axis points along world +y and its y axis along
            // world -x. Row 3 is the translation, which lands in elements 12 to 14 of the flat
            // matrix.
            pOut->row[0] = Vector4(0, 1, 0, 0);
            pOut->row[1] = Vector4(-1, 0, 0, 0);
            pOut->row[3] = Vector4(10, 20, 30, 1) ;
            pOut->row[3].x += fMove;
        }
    }
    f32 GetCastTimeScale(CEffectOwner*) override { return 0.5f; }
    int iCalls = 0;
    CEffectOwner* pSeen = nullptr;
    f32 fMove = 0.0f;
};

class EffectBank : public ::testing::Test {
protected:
    void SetUp() override
    {
        StubReset();
        ASSERT_TRUE(InitMemoryArena());
        ASSERT_TRUE(SetupArenas());
        // The draw pass test expects a projection of 2/960 by 2/544, which comes from this size.
        SetBackBufferSize(960, 544);
        SetEffectCastLinks(&m_cast);
        m_bank.Init();
        ASSERT_TRUE(m_bank.IsReady());
        m_bank.SetDefaultScene();
    }
    void TearDown() override
    {
        m_bank.Term();
        SetEffectCastLinks(nullptr);
        ReleaseArenas();
        TermMemoryArena();
        StubReset();
    }
    static void Register(u32 uId, s32 iCount)
    {
        EffectRegisterInstances(EffectRegisterDesc{uId, "BM_EFF_X", iCount, 0});
    }
    // Needs a record that has a runtime instance, since the record's pointer is followed without a
    // check.
    static StubInstance* Inst(s32 i) { return StubOf(EffectGetRecord(i)->pInstance); }
    s32 Play(u32 uId, u8 bPersistent = 0, u32 uGroup = 0)
    {
        EffectParam p;
        p.uEffectId = uId;
        p.bPersistent = bPersistent;
        p.uGroupKey = uGroup;
        // Switched off so that the fake cast's half speed does not enter the step.
        p.bFollowTimeScale = 0;
        return m_bank.Play(p);
    }

    FakeCast m_cast;
    CBm3Ctrl m_bank;
};

TEST(EffectBankKeys, NameKeysOfThePackGroupAndTheCommonPack)
{
    // The expected keys are literals, so a change to the hash fails here instead of only making
    // pack lookups miss.
    EXPECT_EQ(CalcNameHash("act"), 0x52EB920Fu);
    EXPECT_EQ(CalcNameHash("EFFECT"), 0x210314CAu);
}

TEST(EffectBankLabels, LabelsGiveIdCountAndGroup)
{
    struct Case {
        const char* pszLabel;
        bool bOk;
        u32 uId;
        s32 iCount;
        u32 uGroup;
        const char* pszCountName;
    };
    // An accepted label has nine characters, with the id in the first three and the count in the
    // last three, padded by spaces. The fourth row has eight characters and the last none, so both
    // are refused.
    const Case cases[] = {
        {"  7 2D  3", true, 7, 3, 1, "BM_EFF_7"},
        {"123?AB 12", true, 123, 12, 0, "BM_EFF_123"},
        {" 45 2D  0", true, 45, 0, 0, "BM_EFF_45"},
        {"  7 2D 3", false, 0, 0, 0, nullptr},
        {"", false, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        EffectLabel label{};
        // The full label width is passed even for the short strings, so the parser has to stop at
        // the terminating zero by itself.
        ASSERT_EQ(ParseEffectLabel(c.pszLabel, EFFECT_LABEL_CHARS, &label), c.bOk);
        if (c.bOk) {
            EXPECT_EQ(label.uEffectId, c.uId);
            EXPECT_EQ(label.iCount, c.iCount);
            EXPECT_EQ(label.uDrawGroup, c.uGroup);
            char szName[32];
            EffectCountName(c.pszLabel, szName, sizeof(szName));
            EXPECT_STREQ(szName, c.pszCountName);
        }
    }
    EXPECT_FALSE(ParseEffectLabel(nullptr, 9, nullptr));
}

// Builds the count word followed by fixed-size records. The count and the name lengths are written
// as given, even when they disagree with the data, while at most 32 name bytes are copied.
std::vector<u8> TexTable(u32 uCount, const std::vector<std::pair<u32, std::string>>& recs)
{
    std::vector<u8> v(4 + recs.size() * sizeof(EffectTexIdRecord), 0);
    std::memcpy(v.data(), &uCount, 4);
    for (size_t j = 0; j < recs.size(); ++j) {
        EffectTexIdRecord r{};
        r.uNameLength = recs[j].first;
        std::memcpy(r.acName, recs[j].second.data(), std::min<size_t>(32, recs[j].second.size()));
        std::memcpy(v.data() + 4 + j * sizeof(r), &r, sizeof(r));
    }
    return v;
}

TEST(EffectBankLabels, TextureNameTableIsReadWithinItsBytes)
{
    // The count says 1: records 0 and 1 are read when the file holds them.
    auto t = TexTable(1, {{5, "spark"}, {8, "smoke_01"}, {4, "xxxx"}});
    // Three records are present, but a count of 1 allows only two, so the answer is 2 and index 2
    // is refused below although its bytes exist.
    EXPECT_EQ(EffectTexNameCount(t.data(), t.size()), 2u);
    char sz[32];
    ASSERT_TRUE(ReadEffectTexName(t.data(), t.size(), 1, sz, sizeof(sz)));
    EXPECT_STREQ(sz, "smoke_01");
    EXPECT_FALSE(ReadEffectTexName(t.data(), t.size(), 2, sz, sizeof(sz)));

    // A count larger than the file, a cut record and a 40-character length.
    auto bad = TexTable(1000, {{40, std::string(32, 'n')}});
    // Twenty more bytes are less than one record's name field, so they are a cut record and do not
    // count.
    bad.resize(bad.size() + 20);
    EXPECT_EQ(EffectTexNameCount(bad.data(), bad.size()), 1u);
    ASSERT_TRUE(ReadEffectTexName(bad.data(), bad.size(), 0, sz, sizeof(sz)));
    // The stored length of 40 is cut to the buffer: 31 characters and the terminating zero fill
    // its 32 bytes.
    EXPECT_EQ(std::strlen(sz), 31u);
    // Three bytes cannot even hold the count word.
    EXPECT_EQ(EffectTexNameCount(bad.data(), 3), 0u);
    EXPECT_EQ(EffectTexNameCount(nullptr, 100), 0u);
}

TEST_F(EffectBank, SlotRequestsRefuseZeroKeysPairsAlreadyHeldAndASeventeenth)
{
    // With no slot taken, device loss and reset answer -1; once slots are requested, loss answers
    // 0.
    EXPECT_EQ(m_bank.OnDeviceLost(), -1);
    EXPECT_EQ(m_bank.OnDeviceReset(), -1);
    const u32 uAct = CalcNameHash("act");
    EXPECT_FALSE(m_bank.RequestSlot(0, 0));
    EXPECT_TRUE(m_bank.RequestSlot(uAct, uAct));
    EXPECT_FALSE(m_bank.RequestSlot(uAct, uAct));
    // "act" holds slot 0 and these fifteen keys take slots 1 to 15, so slot 15 has key 1015 and
    // the next request finds no room.
    for (u32 k = 1; k < 16; ++k) {
        ASSERT_TRUE(m_bank.RequestSlot(1000 + k, 1000 + k));
    }
    EXPECT_FALSE(m_bank.RequestSlot(5000, 5000));
    EXPECT_EQ(m_bank.GetSlot(15)->uPackKey, 1015u);
    EXPECT_EQ(m_bank.GetSlot(0)->uState, static_cast<u32>(BM3_SLOT_REQUESTED));
    EXPECT_EQ(m_bank.OnDeviceLost(), 0);

    // Marking only chooses the slot; ReleaseAll then empties it and leaves the unmarked slot 1
    // alone. UnloadSlot does both for one pair.
    m_bank.MarkUnload(uAct, uAct);
    m_bank.ReleaseAll();
    EXPECT_EQ(m_bank.GetSlot(0)->uPackKey, 0u);
    EXPECT_EQ(m_bank.GetSlot(1)->uPackKey, 1001u);
    m_bank.UnloadSlot(1001, 1001);
    EXPECT_EQ(m_bank.GetSlot(1)->uPackKey, 0u);
    // Slots 0 and 1 are both free now, and the lower one is taken.
    EXPECT_TRUE(m_bank.RequestSlot(uAct, uAct));
    EXPECT_EQ(m_bank.GetSlot(0)->uPackKey, uAct);
}

TEST_F(EffectBank, PlaysAnswerHandlesUntilEveryInstanceIsBusy)
{
    Register(7, 3);
    // A handle is the record's index, and registration hands out records from 2047 downwards.
    EXPECT_EQ(Play(7), 2047);
    EXPECT_EQ(Play(7), 2046);
    EXPECT_EQ(Play(7), 2045);
    EXPECT_EQ(Play(7), -1);
    // Frees the middle record, so the next play can only get 2046 again.
    m_bank.Kill(2046, false);
    EXPECT_EQ(Play(7), 2046);
    // The handle of a refused play counts as ended, so a caller may ask about it without checking
    // for -1 first.
    EXPECT_TRUE(m_bank.IsEnded(-1));
    EXPECT_EQ(m_bank.GetEffectId(5000), -1);
    EXPECT_EQ(m_bank.GetEffectId(2047), 7);
    m_bank.Stop(5000, true);
    // Stop passes a request to the runtime and the effect stays active, whereas KillEffect below
    // ends it at once.
    m_bank.Stop(2047, false);
    EXPECT_EQ(Inst(2047)->host.bStopRequest, 1);
    EXPECT_TRUE(m_bank.IsEffectActive(7));
    m_bank.KillEffect(7, false);
    EXPECT_FALSE(m_bank.IsEffectActive(7));
}

TEST_F(EffectBank, StopAllSparesPersistentAndKillGroupTakesOnlyItsGroup)
{
    Register(1, 4);
    const u32 uDemo = CalcNameHash("proc_demoeffect");
    const s32 keep = Play(1, 1);
    const s32 demo = Play(1, 0, uDemo);
    const s32 other = Play(1);
    // The group is given by name here but by hash in the play, so both must go through the same
    // hash.
    m_bank.KillGroup("proc_demoeffect", false);
    EXPECT_TRUE(m_bank.IsEnded(demo));
    EXPECT_FALSE(m_bank.IsEnded(other));
    // With false the persistent effect is spared; the call with true at the end takes it too.
    m_bank.StopAll(false);
    EXPECT_TRUE(m_bank.IsEnded(other));
    EXPECT_FALSE(m_bank.IsEnded(keep));
    m_bank.HideAndPauseAll();
    EXPECT_NE(EffectGetRecord(keep)->uFlags & EFFECT_FLAG_HIDDEN, 0u);
    // Showing and resuming each undo one half of HideAndPauseAll, and the flags return to 0 only
    // after both.
    m_bank.ShowPersistent();
    m_bank.ResumeAll();
    EXPECT_EQ(EffectGetRecord(keep)->uFlags, 0u);
    m_bank.StopAll(true);
    EXPECT_TRUE(m_bank.IsEnded(keep));
}

TEST_F(EffectBank, AttachedEffectsFollowTheirNodeAndFreezeStopsOnlyTime)
{
    Register(1, 2);
    EffectParam p;
    p.uEffectId = 1;
    CEffectOwner owner;
    p.pOwner = &owner;
    p.iModelRow = 1;
    p.iNode = 3;
    p.scale = Vector4(2, 2, 2, 1);
    const s32 h = m_bank.Play(p);
    ASSERT_GE(h, 0);
    m_bank.PrepareFrame(true);
    m_bank.Update(nullptr);
    StubInstance* pInst = Inst(h);
    ASSERT_TRUE(pInst->bUsedMatrix);
    EXPECT_EQ(m_cast.pSeen, &owner) << "the link is asked about the play's own owner";
    const f32* m = pInst->afLastMatrix;
    EXPECT_FLOAT_EQ(m[12], 10.0f);  // the scale leaves the origin on the node
    EXPECT_FLOAT_EQ(m[13], 20.0f);
    EXPECT_FLOAT_EQ(m[14], 30.0f);
    EXPECT_FLOAT_EQ(m[1], 2.0f);  // the node's turn, scaled
    EXPECT_FLOAT_EQ(m[4], -2.0f);
    EXPECT_FLOAT_EQ(pInst->fLastStep, 0.25f);  // owner's time scale 0.5 x step 0.5

    m_cast.fMove = 5.0f;
    // PrepareFrame(false) freezes the next Update: its step is 0, yet the matrix is rebuilt, so
    // the effect follows the node from x 10 to 15. That Update also ends the freeze.
    m_bank.PrepareFrame(false);
    EXPECT_TRUE(m_bank.IsFrozen());
    m_bank.Update(nullptr);
    EXPECT_FLOAT_EQ(pInst->fLastStep, 0.0f);
    EXPECT_FLOAT_EQ(pInst->afLastMatrix[12], 15.0f);
    EXPECT_FALSE(m_bank.IsFrozen());

    // An offset is turned with the node: +x in the node's space is +y.
    EffectParam q = p;
    // The offset (1, 0, 0) turns into (0, 1, 0) and is added to the node at (15, 20, 30), giving
    // (15, 21, 30). Without the owner's time scale the step is the full 0.5.
    q.scale = Vector4(1, 1, 1, 1);
    q.positionOffset = Vector4(1, 0, 0, 1);
    q.bFollowTimeScale = 0;
    const s32 h2 = m_bank.Play(q);
    m_bank.Update(nullptr);
    EXPECT_FLOAT_EQ(Inst(h2)->afLastMatrix[12], 15.0f);
    EXPECT_FLOAT_EQ(Inst(h2)->afLastMatrix[13], 21.0f);
    EXPECT_FLOAT_EQ(Inst(h2)->fLastStep, 0.5f);
}

TEST_F(EffectBank, UnattachedEffectsTurnTheirOffsetAndSetMatrixOverrides)
{
    Register(1, 1);
    EffectParam p;
    p.uEffectId = 1;
    p.position = Vector4(1, 2, 3, 1);
    // A quarter turn about z, in radians: the offset (1, 0, 0) becomes (0, 1, 0), and added to the
    // position (1, 2, 3) it gives (1, 3, 3). The tolerance covers the rounding of the sine and
    // cosine.
    p.rotation = Vector4(0, 0, static_cast<f32>(M_PI / 2), 1);
    p.positionOffset = Vector4(1, 0, 0, 1);
    p.bFollowTimeScale = 0;
    const s32 h = m_bank.Play(p);
    m_bank.Update(nullptr);
    const f32* m = Inst(h)->afLastMatrix;
    EXPECT_NEAR(m[12], 1.0f, 1e-5);
    EXPECT_NEAR(m[13], 3.0f, 1e-5);
    EXPECT_NEAR(m[14], 3.0f, 1e-5);

    Matrix44 fixed;
    fixed.InitIdentity();
    fixed.row[3] = Vector4(-7, 0, 0, 1);
    // The true flag makes the matrix last for one Update; the second Update goes back to the
    // position from the play, with x at 1.
    m_bank.SetMatrix(h, fixed, true);
    m_bank.Update(nullptr);
    EXPECT_FLOAT_EQ(Inst(h)->afLastMatrix[12], -7.0f);
    m_bank.Update(nullptr);
    EXPECT_NEAR(Inst(h)->afLastMatrix[12], 1.0f, 1e-5);
}

TEST_F(EffectBank, DefaultSceneAndDrawPasses)
{
    // A reference to the live state, so the second SetDefaultScene below is seen through it.
    const Bm3BankState& s = GetBm3BankState();
    EXPECT_NEAR(s.projection1.row[0].x, 2.0f / 960.0f, 1e-7);
    EXPECT_NEAR(s.projection1.row[1].y, 2.0f / 544.0f, 1e-7);
    EXPECT_NEAR(s.fFov, 0.785398f, 1e-6);
    EXPECT_FLOAT_EQ(s.fNear, 1.0f);
    EXPECT_FLOAT_EQ(s.fFar, 5000.0f);
    // Doubling the back buffer leaves the projection at 2/960: the default scene keeps its
    // 960-wide space.
    SetBackBufferSize(1920, 1088);
    m_bank.SetDefaultScene();
    EXPECT_NEAR(s.projection1.row[0].x, 2.0f / 960.0f, 1e-7);
    SetBackBufferSize(960, 544);

    Register(1, 1);
    Play(1);
    m_bank.PrepareFrame(true);
    m_bank.Update(nullptr);
    m_bank.DrawPass0();
    EXPECT_FLOAT_EQ(Stub().scene.fFar, 5000.0f);
    // Degrees are computed with 3.14 for pi, so a quarter of pi gives about 45.02 and not 45.
    EXPECT_NEAR(Stub().scene.fFovDegrees, 0.785398f * 180.0f / 3.14f, 1e-4);
    EXPECT_NEAR(Stub().scene.afLightDir[0], 1.0f / std::sqrt(3.0f), 1e-6);
    // Both passes write the same scene record, so the values of pass 0 must be checked before this
    // call replaces them.
    m_bank.DrawPass1();
    EXPECT_FLOAT_EQ(Stub().scene.fFar, 10000.0f);
    // The effect is in draw group 0, so pass 1 ends a frame of its own without drawing it.
    EXPECT_EQ(Inst(2047)->iDraws, 1);
    EXPECT_EQ(Stub().iEndFrames, 2);
}

}  // namespace

namespace {

// Reads a pack image into the bank's pack record of slot 0 as the loader
// does, and marks the slot loaded.
void LoadPackIntoSlot0(CBm3Ctrl& bank, const std::vector<u8>& image)
{
    CatAssetInfo* pPack = bank.GetPackSet().GetAssetInfo("MEM_EFFECT_BM_INFO_0");
    ASSERT_NE(pPack, nullptr);
    GameMemPool* pPool = GetGameMem()->GetPool(BM3_POOL_NAME);
    const ByteView whole(image.data(), image.size());
    size_t uHead = 0;
    // The head is parsed first because it fills in the section sizes and offsets that the loop
    // below copies by.
    ASSERT_TRUE(CatHeadLength(whole, image.size(), &uHead));
    ASSERT_TRUE(CCatAsset::SetCatHeadData("data/effect.cat", pPack, pPool, whole.Sub(0, uHead), image.size()));
    for (s32 iId = 0; iId < CAT_SECTION_COUNT; ++iId) {
        const u32 uSize = pPack->auSectionSize[iId];
        if (uSize == 0) {
            continue;
        }
        void* pBlock = GameMemAllocForSection(pPool, iId, static_cast<s32>(uSize));
        ASSERT_NE(pBlock, nullptr);
        std::memcpy(pBlock, image.data() + pPack->auSectionOffset[iId], uSize);
        ASSERT_TRUE(CatSetSection(pPack, iId, pBlock, uSize));
    }
    Bm3BankSlot& slot = GetBm3BankState().aSlots[0];
    // The slot is written directly instead of going through RequestSlot; MarkUnload later finds it
    // by this same pair of keys.
    slot = Bm3BankSlot{CalcNameHash("act"), CalcNameHash("act"), BM3_SLOT_LOADED, 0};
}

TEST_F(EffectBank, ReloadRegistersEveryLabelledEffectFileAndItsModels)
{
    EffectPackDesc pack;
    // An empty third field leaves the file name to the label, so id 7 becomes BM_EFF_7. The third
    // effect needs a name of its own because its label is too short to give one.
    pack.effects.push_back({"  7 2D  3", {1, 2, 3, 4}, ""});
    pack.effects.push_back({"123?AB 12", {5, 6, 7, 8}, ""});
    pack.effects.push_back({" 12 ab", {9}, "BM_EFF_SHORT"});  // short label: refused
    pack.models.push_back({"ring", {0x42, 0x52, 0x33, 0x4D}});
    pack.textureNames = {"spark", std::string(40, 'n')};
    LoadPackIntoSlot0(m_bank, WriteEffectPack(pack));
    m_bank.Reload();

    EXPECT_NE(FindEffectFile("BM_EFF_7"), nullptr);
    EXPECT_EQ(FindEffectFileSize("BM_EFF_123"), 4u);
    EXPECT_EQ(FindEffectFile("BM_EFF_SHORT"), nullptr);
    EXPECT_EQ(FindEffectModelSize("ring"), 4u);
    // Id 7 takes records 2047 to 2045 for its count of 3, so copy 2 exists and copy 3 does not. Id
    // 123 has copies 0 to 11 in the same way.
    EXPECT_EQ(EffectFindInstance(7, 0)->iIndex, 2047);
    EXPECT_EQ(EffectFindInstance(7, 0)->uDrawGroup, 1u);
    EXPECT_NE(EffectFindInstance(7, 2), nullptr);
    EXPECT_EQ(EffectFindInstance(7, 3), nullptr);
    EXPECT_NE(EffectFindInstance(123, 11), nullptr);
    EXPECT_EQ(EffectFindInstance(123, 11)->uDrawGroup, 0u);
    EXPECT_EQ(EffectFindInstance(123, 12), nullptr);
    EXPECT_EQ(Inst(2047)->name, "BM_EFF_7");

    // Device loss and reset keep every record number; a playing one plays on.
    const s32 a = Play(123);
    // Loss drops the registered files but keeps the loaded pack, from which the reset registers
    // them again. The playing handle must still name the same record afterwards.
    EXPECT_EQ(m_bank.OnDeviceLost(), 0);
    EXPECT_EQ(FindEffectFile("BM_EFF_7"), nullptr);
    EXPECT_EQ(m_bank.OnDeviceReset(), 0);
    EXPECT_EQ(EffectFindInstance(7, 0)->iIndex, 2047);
    EXPECT_EQ(EffectFindInstance(123, 0)->iIndex, a);
    EXPECT_FALSE(m_bank.IsEnded(a));

    m_bank.MarkUnload(CalcNameHash("act"), CalcNameHash("act"));
    m_bank.ReleaseAll();
    EXPECT_EQ(EffectFindInstance(7, 0), nullptr);
    EXPECT_EQ(m_bank.GetSlot(0)->uPackKey, 0u);
    EXPECT_EQ(Play(7), -1);
}


TEST_F(EffectBank, LabelsShorterThanTheirRecordAreRefused)
{
    // A label is the file's name-table extra record: with a stride below
    // the 9 label characters every label is refused, and nothing past the
    // last record (which ends the section) is read.
    struct Case {
        u32 uStride;
        bool bRegistered;
    };
    // The label has nine characters: a stride of 8 cuts off its last one, 9 holds it exactly and
    // 12 leaves padding.
    for (const Case& c : {Case{8, false}, Case{9, true}, Case{12, true}}) {
        SCOPED_TRACE(c.uStride);
        CCatWriter w;
        w.File(CAT_SECTION_DATA, "BM_EFF_7", {1, 2, 3, 4}, CCatWriter::Bytes("  7 2D  3"));
        w.File(CAT_SECTION_DATA, "BM_EFF_MODEL", {0x42, 0x52, 0x33, 0x4D}, CCatWriter::Bytes("ring-model"));
        w.NameTable(CCatWriter::AUTO, c.uStride);
        LoadPackIntoSlot0(m_bank, w.Build());
        m_bank.Reload();
        EXPECT_EQ(FindEffectFile("BM_EFF_7") != nullptr, c.bRegistered);
        EXPECT_EQ(EffectFindInstance(7, 2) != nullptr, c.bRegistered);
        // A model name ends at its record.
        EXPECT_EQ(FindEffectModelSize(std::string("ring-model").substr(0, c.uStride).c_str()), 4u);
        // Empties slot 0 and its registrations, so a file left from one stride cannot satisfy the
        // next round.
        m_bank.MarkUnload(CalcNameHash("act"), CalcNameHash("act"));
        m_bank.ReleaseAll();
    }
}

}  // namespace
