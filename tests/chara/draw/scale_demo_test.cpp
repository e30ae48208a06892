// The character scale block with its variants, and the demo slots with
// their trigger records, including damaged data.
#include "charadraw_fixture.h"

namespace charadraw {
namespace {

// The words 11, 22 and 33 differ so that a mix-up between fields would show. nCount is written as
// given and may disagree with the entries that follow, which the damaged cases rely on.
CharaScaleHead Head(s32 nCount, s32 nDrawWord = 0)
{
    CharaScaleHead h{};
    h.nWord0 = 11;
    h.nCount = nCount;
    h.nWord2 = 22;
    h.nWord3 = 33;
    h.nDrawModeWord = nDrawWord;
    return h;
}

// The fourth component must stay 1 whatever scale is applied, so it is checked on each call.
void ExpectScale(CCharacter* p, f32 x, f32 y, f32 z, const char* pszWhat)
{
    const Vector4& s = *p->GetScale();
    EXPECT_FLOAT_EQ(s.x, x) << pszWhat;
    EXPECT_FLOAT_EQ(s.y, y) << pszWhat;
    EXPECT_FLOAT_EQ(s.z, z) << pszWhat;
    EXPECT_FLOAT_EQ(s.w, 1.0f) << pszWhat;
}

class Scale : public CharaDrawTest {};

// An entry with node key 0 scales the whole body, and its second field names the variant it
// belongs to. The arm entry has variant 0 and applies whichever variant is chosen. The last entry
// names a node the model lacks and has to be passed over.
TEST_F(Scale, VariantsChooseTheWholeBodyAndNodeScales)
{
    DrawChara* p = NewChara();
    CModelInst* pBody = AttachBody(p, {Node("root", 0, 0, 0, -1), Node("arm", 0, 1, 0)});
    const std::vector<u8> data = WriteCharaScale(
        Head(3, 2), {{0, 7, 2.0f, 3.0f, 4.0f}, {CalcNameHash("arm"), 0, 5.0f, 5.0f, 5.0f}, {0xBAD, 0, 9, 9, 9}});
    p->SetCharaScale(data.data(), s32(data.size()));
    // The reference stays on the live state, so the later checks read what each call has changed.
    const CharaScaleState& s = p->GetScaleState();
    EXPECT_EQ(s.nCount, 3);
    EXPECT_EQ(s.nWord0, 11);
    EXPECT_EQ(s.nWord3, 33);
    // The head's draw word is translated, not copied: word 2 gives mode 4 here, and word 0 gives
    // mode 1 in the next test.
    EXPECT_EQ(s.nDrawMode, 4);
    EXPECT_EQ(s.pWholeBody, nullptr) << "variant 0 has no whole-body entry";
    EXPECT_FLOAT_EQ(pBody->GetUserMatrix(1)->row[0].x, 5.0f) << "the node entry applies to every variant";
    p->ApplyCharaScale(7);
    ExpectScale(p, 2.0f, 3.0f, 4.0f, "variant 7");
    EXPECT_EQ(s.bWholeBody, 1);
    EXPECT_EQ(s.uAppliedKey, 7u);
    // Switching off puts the scale back to 1 but keeps the chosen entry, so switching on restores
    // 2, 3, 4 without choosing the variant again.
    p->ApplyBodyScale(false);
    ExpectScale(p, 1.0f, 1.0f, 1.0f, "switched off");
    p->ApplyBodyScale(true);
    ExpectScale(p, 2.0f, 3.0f, 4.0f, "switched on again");
    p->ApplyCharaScale(5);
    ExpectScale(p, 1.0f, 1.0f, 1.0f, "a variant without whole-body entry resets the scale while on");
    EXPECT_EQ(s.pWholeBody, nullptr);
}

TEST_F(Scale, DamagedBlocksAreCutOrRefused)
{
    DrawChara* p = NewChara();
    std::vector<u8> data = WriteCharaScale(Head(50), {{0, 0, 2.0f, 2.0f, 2.0f}, {0, 0, 3.0f, 3.0f, 3.0f}});
    // The head claims 50 entries, two are present and the missing byte spoils the second, so one
    // is kept.
    p->SetCharaScale(data.data(), s32(data.size()) - 1);
    EXPECT_EQ(p->GetScaleState().nCount, 1) << "count past the end: the whole entries present";
    ExpectScale(p, 2.0f, 2.0f, 2.0f, "only the first entry");
    EXPECT_EQ(p->GetScaleState().nDrawMode, 1);
    const std::vector<u8> neg = WriteCharaScale(Head(-3), {{0, 0, 4.0f, 4.0f, 4.0f}});
    p->SetCharaScale(neg.data(), s32(neg.size()));
    EXPECT_EQ(p->GetScaleState().nCount, 0);
    // With no entries at all the call leaves the scale at the 2 set earlier. This differs from a
    // block that has entries but none for the variant, which resets the scale to 1.
    p->ApplyCharaScale(0);
    ExpectScale(p, 2.0f, 2.0f, 2.0f, "no entries: nothing applies");
    p->SetCharaScale(data.data(), 10);
    EXPECT_EQ(p->GetScaleState().nCount, 0) << "a head cut short is refused";
    // A good block is loaded first so that there is a pointer to drop; without it the check after
    // the short item would prove nothing.
    p->SetCharaScale(data.data(), s32(data.size()));
    ASSERT_NE(p->GetScaleState().pEntries, nullptr);
    p->SetCharaScale(data.data(), 10);
    EXPECT_EQ(p->GetScaleState().pEntries, nullptr) << "a short item drops the entries of the one before";
    // The whole-body entry has to be set as well before the null item arrives, so the block is
    // loaded and variant 0 applied again.
    p->SetCharaScale(data.data(), s32(data.size()));
    p->ApplyCharaScale(0);
    p->SetCharaScale(nullptr, 0);
    EXPECT_EQ(p->GetScaleState().nCount, 0);
    EXPECT_EQ(p->GetScaleState().pEntries, nullptr);
    EXPECT_EQ(p->GetScaleState().pWholeBody, nullptr) << "a null item drops them too";
    EXPECT_EQ(p->GetScaleState().nWord2, 22) << "the words stay";
    p->Reset();
    EXPECT_EQ(p->GetScaleState().pEntries, nullptr) << "a reset character keeps no pointer into old data";
}

class Demo : public CharaDrawTest {
protected:
    // Each buffer stays in m_data until the test ends, so the records are still readable when the
    // triggers are checked later. The separate pointers keep the addresses fixed when several
    // blocks are loaded.
    void Load(DrawChara* p, const std::vector<CharaDemoRecord>& records)
    {
        m_data.push_back(std::make_unique<std::vector<u8>>(WriteCharaDemoParam(records)));
        p->SetDemoParam(m_data.back()->data(), s32(m_data.back()->size()));
    }
    std::vector<std::unique_ptr<std::vector<u8>>> m_data;
};

// Both records name slot 1, so one slot is counted, but each keeps its own condition: a chain of 3
// in the first, health down to 50 percent in the second. The slot's parameter comes from the
// first; the second's 9 does not replace it.
TEST_F(Demo, TwoRecordsForOneSlotBothTriggerIt)
{
    DrawChara* p = NewChara();
    CharaDemoRecord a = MakeCharaDemoRecord(1, 40, -5);
    a.anWord[DEMO_W_CHAIN] = 3;
    CharaDemoRecord b = MakeCharaDemoRecord(1, 40, 9);
    b.anWord[DEMO_W_HP] = 50;
    Load(p, {a, b});
    EXPECT_EQ(p->Demo().nSlotCount, 1);
    EXPECT_EQ(p->Demo().anMotion[1], 40);
    EXPECT_EQ(p->Demo().anParam[1], 0) << "a negative parameter is stored as 0";
    p->S().fMaxHp = 100.0f;
    p->S().fHp = 100.0f;
    p->CheckDemoTriggers();
    EXPECT_EQ(p->GetPendingDemoMotion(), 0);
    // Health of 40 out of 100 is below the record's 50 percent, while the chain count is still
    // short of 3, so only the second record can fire.
    p->S().fHp = 40.0f;
    p->CheckDemoTriggers();
    EXPECT_EQ(p->GetPendingDemoMotion(), 40) << "the second record";
    s32 iParam = -1;
    // Asking for the wrong slot, or for one outside 0..3, must fail and leave the pending demo in
    // place for the right slot to take.
    EXPECT_FALSE(p->TakeDemoMotion(0, &iParam));
    EXPECT_FALSE(p->TakeDemoMotion(4, &iParam));
    EXPECT_TRUE(p->TakeDemoMotion(1, &iParam));
    EXPECT_EQ(iParam, 0);
    EXPECT_EQ(p->GetPendingDemoMotion(), 0);
    // The state is cleared and health put back to full, so that this time only the chain count can
    // bring up the demo.
    p->ClearDemoState();
    p->S().fHp = 100.0f;
    p->C().nAttackChainCount = 3;
    p->CheckDemoTriggers();
    EXPECT_EQ(p->GetPendingDemoMotion(), 40) << "the first record";
}

TEST_F(Demo, OneDemoAtATimeAndFlagsAndConditions)
{
    DrawChara* p = NewChara();
    CharaDemoRecord flag = MakeCharaDemoRecord(0, 10);
    // An owner of 0 means the character's own flag; the leader test below uses 1 for the leader's.
    flag.anWord[DEMO_W_FLAG_OWNER] = 0;
    // This record sets three conditions at once, and it comes up only after the action mode, group
    // key and name have all been given matching values.
    CharaDemoRecord air = MakeCharaDemoRecord(2, 30);
    air.anWord[DEMO_W_AIR] = 1;
    air.anWord[DEMO_W_GROUP] = 77;
    air.anWord[DEMO_W_NAME] = 1234;
    CharaDemoRecord off = MakeCharaDemoRecord(3, 50);
    off.anWord[DEMO_W_DISABLED] = 1;
    Load(p, {flag, air, off});
    EXPECT_EQ(p->Demo().nSlotCount, 3);
    p->CheckDemoTriggers();
    EXPECT_EQ(p->GetPendingDemoMotion(), 0);
    p->SetDemoFlag(0);
    // Flag 9 is out of range: setting it must do no harm and it reads back as not set.
    p->SetDemoFlag(9);
    EXPECT_TRUE(p->TestDemoFlag(0));
    EXPECT_FALSE(p->TestDemoFlag(9));
    p->SetActionModeValue(2);
    p->SetGroupKey(77);
    p->SetCharaName(1234);
    // The records for slots 0 and 2 are both satisfied now. Slot 0 comes up first and slot 2 has
    // to wait until that demo has been taken.
    p->CheckDemoTriggers();
    EXPECT_EQ(p->GetPendingDemoMotion(), 10);
    p->CheckDemoTriggers();
    EXPECT_EQ(p->Demo().abTriggered[2], 0) << "nothing while a demo is due";
    ASSERT_TRUE(p->TakeDemoMotion(0, nullptr));
    p->CheckDemoTriggers();
    EXPECT_EQ(p->GetPendingDemoMotion(), 30);
    EXPECT_EQ(p->Demo().abTriggered[3], 0) << "a disabled record never triggers";
    p->ClearDemoState();
    EXPECT_FALSE(p->TestDemoFlag(0));
}

// Each case sets a single condition that the leader meets: a chain of 2 satisfies a wanted 1, and
// health of 10 out of 10 is 100 percent. The same record is given to a party member first, so that
// only the kind of cast can explain the different result.
TEST_F(Demo, LeaderConditionsNeedAnEnemyWithALeader)
{
    struct Case {
        const char* pszWhat;
        s32 iWord;
        s32 iValue;
    };
    const Case cases[] = {{"leader name", DEMO_W_LEADER_NAME, 555},   {"leader flag", DEMO_W_FLAG_OWNER, 1},
                          {"leader chain", DEMO_W_LEADER_CHAIN, 1},   {"leader hp", DEMO_W_LEADER_HP, 100},
                          {"leader on the ground", DEMO_W_LEADER_AIR, 0}};
    DrawChara* pLeader = NewChara();
    pLeader->SetCharaName(555);
    pLeader->SetDemoFlag(0);
    pLeader->C().nAttackChainCount = 2;
    pLeader->S().fMaxHp = pLeader->S().fHp = 10.0f;
    pLeader->SetActionModeValue(1);
    m_stage.pLeader = pLeader;
    for (const Case& c : cases) {
        CharaDemoRecord r = MakeCharaDemoRecord(0, 10);
        r.anWord[c.iWord] = c.iValue;
        DrawChara* pParty = NewChara(CAST_KIND_PARTY);
        Load(pParty, {r});
        pParty->CheckDemoTriggers();
        EXPECT_EQ(pParty->GetPendingDemoMotion(), 0) << c.pszWhat << ": not an enemy";
        DrawChara* pEnemy = NewChara(CAST_KIND_ENEMY);
        Load(pEnemy, {r});
        pEnemy->CheckDemoTriggers();
        EXPECT_EQ(pEnemy->GetPendingDemoMotion(), 10) << c.pszWhat;
    }
    // Distance to the leader: flat, and 1000 without one.
    CharaDemoRecord near = MakeCharaDemoRecord(0, 10);
    near.anWord[DEMO_W_LEADER_DIST] = 500;
    DrawChara* pEnemy = NewChara(CAST_KIND_ENEMY);
    Load(pEnemy, {near});
    // The flat distance is the root of 300 * 300 + 400 * 400, exactly 500, and the limit itself
    // still counts. With x at 301 it is about 500.6, just too far.
    pEnemy->SetPosition(Vector4(300.0f, 900.0f, 400.0f, 0.0f));
    pEnemy->CheckDemoTriggers();
    EXPECT_EQ(pEnemy->GetPendingDemoMotion(), 10) << "height does not count";
    DrawChara* pFar = NewChara(CAST_KIND_ENEMY);
    Load(pFar, {near});
    pFar->SetPosition(Vector4(301.0f, 0.0f, 400.0f, 0.0f));
    pFar->CheckDemoTriggers();
    EXPECT_EQ(pFar->GetPendingDemoMotion(), 0);
}

// The stored count of 1000 is cut to the three whole records. Those for slots 4 and -1 are still
// counted as records but fill no slot, so only slot 3 remains; slot 2's record lost its last byte.
TEST_F(Demo, DamagedRecordsAreIgnoredOrCut)
{
    DrawChara* p = NewChara();
    const std::vector<CharaDemoRecord> records = {MakeCharaDemoRecord(4, 10), MakeCharaDemoRecord(-1, 11),
                                                  MakeCharaDemoRecord(3, 12), MakeCharaDemoRecord(2, 13)};
    std::vector<u8> data = WriteCharaDemoParam(records, 1000);
    data.resize(data.size() - 1);  // the last record cut short
    p->SetDemoParam(data.data(), s32(data.size()));
    EXPECT_EQ(p->Demo().nRecordCount, 3);
    EXPECT_EQ(p->Demo().nSlotCount, 1) << "slots outside 0..3 are ignored";
    EXPECT_EQ(p->Demo().anMotion[3], 12);
    EXPECT_EQ(p->Demo().anMotion[2], 0);
    // The surviving record has no condition set, so the first check brings it up at once.
    p->CheckDemoTriggers();
    EXPECT_EQ(p->GetPendingDemoMotion(), 12);
    DrawChara* q = NewChara();
    const std::vector<u8> neg = WriteCharaDemoParam(records, -1);
    q->SetDemoParam(neg.data(), s32(neg.size()));
    EXPECT_EQ(q->Demo().nRecordCount, 0);
    q->SetDemoParam(neg.data(), 8);
    q->SetDemoParam(nullptr, 0);
    EXPECT_EQ(q->Demo().nSlotCount, 0);
}

}  // namespace
}  // namespace charadraw
