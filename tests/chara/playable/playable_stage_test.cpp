/*
 * Exercises the stage logic of a playable, where a falling stage meter leads to a higher stage.
 * UpdateStage either applies the new stage at once with a shred effect or, when the last stage is
 * due and a break motion is at hand, leaves it pending. In that case the test runs StartBreakEvent
 * and then ApplyPendingStage, which commits the stage. Other tests move the stage directly, wear
 * the meter through hits, or restore everything with RefillStats. The fixture's m_links and
 * m_bank2 record hooks and effects, so a loop over several cases has to clear them between rows.
 */
#include "chara/playable/playable_fixture.h"

#include "data/game_state.h"

namespace playable {
namespace {

class Stages : public PlayableTest {
protected:
    // A playable with an n-stage table and a full meter of 100.
    TestPlayable* WithStages(s32 n)
    {
        TestPlayable* p = NewPlayable();
        p->SetStageTable(nullptr);
        const StageTable t = MakeStageTable(
            n, 0, {MakeStageRecord({0}, {0}), MakeStageRecord({1}, {0}), MakeStageRecord({}, {0})});
        p->SetStageTable(&t);
        // Maximum and current meter are equal, so a test starts at ratio 1, where no higher stage
        // is reached, and meter values can be read as percent.
        p->S().fMaxStageMeter = 100.0f;
        p->S().fStageMeter = 100.0f;
        p->S().fHp = 100.0f;
        p->SetCharaFlag(11);  // the gauge grows
        return p;
    }
};

// The rows fit one rule: stage i of n is reached when meter / maximum is at or below 1 - i * step,
// with step = 1 / (n - 1). With three stages the step is 0.5, so 50.1 gives 0.501 and stays at
// stage 0, while 50.0 gives exactly 0.5 and stage 1. With two stages the step is 1, so a meter of
// 1.0 is still stage 0 and stage 1 needs an empty meter.
TEST_F(Stages, MeterRatioToStage)
{
    struct Case {
        s32 n;
        f32 fMeter;
        s32 nStageBefore;
        s32 expect;
    };
    const Case cases[] = {
        {3, 100.0f, 0, 0}, {3, 50.1f, 0, 0}, {3, 50.0f, 0, 1}, {3, 0.0f, 0, 2} /* highest reached wins */,
        {3, 10.0f, 1, 0} /* stage 2 not reached: none above the current */, {3, 0.0f, 1, 2},
        {2, 1.0f, 0, 0}, {2, 0.0f, 0, 1},
    };
    for (const Case& c : cases) {
        TestPlayable* p = WithStages(c.n);
        p->S().fStageMeter = c.fMeter;
        p->SetStage(c.nStageBefore);
        EXPECT_EQ(p->CalcStage(), c.expect) << c.n << " stages, meter " << c.fMeter;
    }
    TestPlayable* p = WithStages(3);
    EXPECT_FLOAT_EQ(p->GetStageStep(), 0.5f);
    // A ratio of 0 / 0 has no value. The result has to be stage 0, not the last stage that an
    // empty meter gives when there is a maximum.
    p->S().fMaxStageMeter = 0.0f;
    p->S().fStageMeter = 0.0f;
    EXPECT_EQ(p->CalcStage(), 0) << "no maximum";
}

// Without a table the setters leave stage 0 and pending -1 even with an empty meter, StepStageBack
// gives no meter back, and the step falls back to 1.0.
TEST_F(Stages, WithoutATableNothingChanges)
{
    TestPlayable* p = NewPlayable();
    p->S().fMaxStageMeter = 100.0f;
    p->S().fStageMeter = 0.0f;
    p->UpdateStage();
    p->SetStage(2);
    p->SetStageNow(2);
    p->StepStageBack();
    EXPECT_EQ(p->GetStage(), 0);
    EXPECT_EQ(p->GetPendingStage(), -1);
    EXPECT_FLOAT_EQ(p->GetStageStep(), 1.0f);
    EXPECT_FLOAT_EQ(p->GetStageMeter(), 0.0f);
    const StageTable one = MakeStageTable(1, 0, {MakeStageRecord({0}, {0})});
    p->SetStageTable(&one);
    EXPECT_EQ(p->GetStageTable(), nullptr) << "a single stage is ignored";
}

TEST_F(Stages, TheLastStageStartsABreakEventWhenItCan)
{
    TestPlayable* p = WithStages(3);
    p->SetCharaName(CalcNameHash("n00"));
    // Motion 34 is what lets the break start here; it goes with break bit 1, checked below.
    p->motions = {34};
    p->S().fStageMeter = 0.0f;
    p->UpdateStage();
    EXPECT_EQ(p->GetStage(), 0) << "the stage waits for its event";
    EXPECT_EQ(p->GetPendingStage(), 2);
    EXPECT_EQ(p->GetBreakBit(), 1);
    EXPECT_TRUE(p->TestBreakBit(1));
    EXPECT_EQ(m_links.nStageFlags, 1);
    EXPECT_TRUE(m_bank2.plays.empty()) << "no shreds";
    p->UpdateStage();
    EXPECT_EQ(m_links.nStageFlags, 1) << "nothing while the last stage is pending";
    // The event: category 9 with the break number, event-driven at the
    // cast's own place.
    p->SetPosition(Vector4(5.0f, 0.0f, 7.0f, 0.0f));
    // StartBreakEvent needs the break bit that UpdateStage set; without one it returns false, as
    // BitsAndRequests shows.
    p->C().nActionCat = 0;
    EXPECT_TRUE(p->StartBreakEvent(0, nullptr, nullptr));
    EXPECT_TRUE(p->IsEventDriven());
    EXPECT_EQ(p->C().vEventPos.x, 5.0f);
    EXPECT_EQ(p->C().vEventPos.z, 7.0f);
    // The pending stage 2 becomes the current one and pending returns to -1, its value for nothing
    // waiting.
    p->ApplyPendingStage();
    EXPECT_EQ(p->GetStage(), 2);
    EXPECT_EQ(p->GetPendingStage(), -1);
}

// In these rows the stage changes inside UpdateStage itself: no break bit, one play of effect 65
// and one lent texture. Row two has motion 34 but is the character's own meter attack, which skips
// the event and calls the versus hook once. Row three has a meter of 50 / 100 = 0.5, so it stops
// at stage 1 and earns no gauge.
TEST_F(Stages, AnImmediateChangeWithShredsOtherwise)
{
    struct Case {
        const char* what;
        std::set<s32> motions;
        bool bMeterAttack;
        f32 fMeter;
        s32 nStage;
        s32 nVsHooks;
    };
    const Case cases[] = {
        {"no break motion", {}, false, 0.0f, 2, 0},
        {"own meter attack", {34}, true, 0.0f, 2, 1},
        {"not the last stage", {33}, false, 50.0f, 1, 0},
    };
    for (const Case& c : cases) {
        m_links.nVsHooks = 0;
        m_bank2.plays.clear();
        TestPlayable* p = WithStages(3);
        // Cleared after WithStages, so the size check below counts what UpdateStage lends and
        // nothing from the setup.
        m_bank2.lent.clear();
        TextureEntry shred{};
        p->motions = c.motions;
        p->C().bMeterAttack = c.bMeterAttack ? 1 : 0;
        p->S().fStageMeter = c.fMeter;
        // The shred texture comes from the load; lend one by hand here.
        CTexture body;
        body.Init();
        ASSERT_EQ(body.CreateEmpty("body", 1), 1);
        ASSERT_EQ(body.SetEntry(&shred, 0), 1);
        p->SetShredForTest(body.GetEntry(0));
        // The gauge is compared as a difference, so the check does not depend on its starting
        // value; reaching the last stage adds 50.
        const f32 fGauge = p->GetPercentGauge();
        p->UpdateStage();
        EXPECT_EQ(p->GetStage(), c.nStage) << c.what;
        EXPECT_EQ(p->GetBreakBit(), -1) << c.what;
        EXPECT_EQ(m_links.nVsHooks, c.nVsHooks) << c.what;
        ASSERT_EQ(m_bank2.plays.size(), 1u) << c.what;
        EXPECT_EQ(m_bank2.plays[0].uEffectId, 65u) << c.what;
        ASSERT_EQ(m_bank2.lent.size(), 1u) << c.what;
        EXPECT_EQ(m_bank2.lent[0].first, "emd_tex_temp00") << c.what;
        EXPECT_FLOAT_EQ(p->GetPercentGauge() - fGauge, c.nStage == 2 ? 50.0f : 0.0f) << c.what;
        // The playable points at an entry of body, so that pointer must go before body releases
        // its entries.
        p->SetShredForTest(nullptr);
        body.Release();
    }
}

// SetStageNow clamps the stage to the table but keeps the requested number as pending: 5 gives
// stage 2 and pending 5. Defence times 0.7 and critical plus 0.3 hold at the last stage and vanish
// one stage lower.
TEST_F(Stages, SetStageNowStepBackAndTheLastStageStats)
{
    TestPlayable* p = WithStages(3);
    p->SetStageNow(5);
    EXPECT_EQ(p->GetStage(), 2);
    EXPECT_EQ(p->GetPendingStage(), 5);
    EXPECT_FLOAT_EQ(p->GetPercentGauge(), 50.0f);
    EXPECT_FLOAT_EQ(p->GetDefence(), p->S().fDefence * 0.7f);
    EXPECT_FLOAT_EQ(p->GetCritical(), p->S().fCritical + 0.3f);
    p->S().fStageMeter = 0.0f;
    // One step is 0.5 of a maximum of 100, so the empty meter returns to 50. The second call, from
    // stage 0, brings it to 100 without lowering the stage.
    p->StepStageBack();
    EXPECT_EQ(p->GetStage(), 1);
    EXPECT_EQ(p->GetPendingStage(), 1);
    EXPECT_FLOAT_EQ(p->GetStageMeter(), 50.0f) << "one step of meter back";
    EXPECT_FLOAT_EQ(p->GetDefence(), p->S().fDefence);
    EXPECT_FLOAT_EQ(p->GetCritical(), p->S().fCritical);
    p->SetStage(0);
    p->StepStageBack();
    EXPECT_EQ(p->GetStage(), 0) << "not below 0";
    EXPECT_EQ(p->GetPendingStage(), -1);
    EXPECT_FLOAT_EQ(p->GetStageMeter(), 100.0f);
    p->SetStage(-4);
    EXPECT_EQ(p->GetStage(), 0);
    p->SetStage(9);
    EXPECT_EQ(p->GetStage(), 2);
}

TEST_F(Stages, ReceivedHitsWearTheMeter)
{
    TestPlayable* p = WithStages(3);
    p->Hit().bHitReceived = 1;
    p->Hit().fDamageTaken = 120.0f;
    p->C().bMeterAttack = 1;
    p->ProcessHits();
    // Damage of 120 costs 60 meter, half the damage: 100 - 60 = 40. The ratio 0.4 is under 0.5, so
    // stage 1 follows in the same call.
    EXPECT_FLOAT_EQ(p->GetStageMeter(), 40.0f);
    EXPECT_EQ(p->C().bMeterAttack, 0);
    EXPECT_EQ(p->GetStage(), 1) << "an immediate change: no break motion";
    EXPECT_EQ(!m_links.lowHp.empty(), p->GetHpRatio() < 0.4f) << "the low-HP hook only when HP fell under 0.4";
    p->S().fHp = 0.0f;
    p->ProcessHits();
    EXPECT_FLOAT_EQ(p->GetStageMeter(), 40.0f) << "a dead character's meter stays";
}

TEST_F(Stages, BitsAndRequests)
{
    TestPlayable* p = NewPlayable();
    EXPECT_EQ(p->GetBreakBit(), -1);
    p->SetBreakBit(1);
    EXPECT_EQ(p->GetBreakBit(), 1);
    p->SetBreakBit(0);
    EXPECT_EQ(p->GetBreakBit(), 0) << "both set: the first";
    p->ClearBreakBit(0);
    p->ClearBreakBit(1);
    EXPECT_EQ(p->GetBreakBit(), -1);
    EXPECT_FALSE(p->StartBreakEvent(0, nullptr, nullptr)) << "no break due";
    EXPECT_EQ(p->GetFormRequest(), -1);
    p->SetRequestFlag(1);
    EXPECT_EQ(p->GetFormRequest(), 1);
    p->SetRequestFlag(0);
    EXPECT_EQ(p->GetFormRequest(), 0);
    p->ClearFormRequests();
    EXPECT_EQ(p->GetFormRequest(), -1);
    EXPECT_EQ(p->GetPartnerChara(), nullptr);
    TestPlayable* q = NewPlayable();
    p->SetPartner(q);
    EXPECT_EQ(p->GetPartnerChara(), static_cast<CCharacter*>(q));
    // A weapon entry's row is its index plus 5: entry 0 gives 5 and entry 4 gives 9. Entry 5 is
    // past the end and gives -1.
    EXPECT_EQ(p->GetWeaponEntryRow(0), 5);
    EXPECT_EQ(p->GetWeaponEntryRow(4), 9);
    EXPECT_EQ(p->GetWeaponEntryRow(5), -1);
    // An own-flag number beyond the range is ignored: setting 40 leaves it reading as unset.
    p->SetOwnFlag(40);
    EXPECT_FALSE(p->TestOwnFlag(40));
}

TEST_F(Stages, RefillAndDeactivate)
{
    TestPlayable* p = WithStages(3);
    // Leaves stage 2, pending 2 and a gauge of 50 behind, so the checks after RefillStats have
    // something to see reset.
    p->SetStageNow(2);
    p->SetCharaFlag(4);
    p->RefillStats();
    EXPECT_EQ(p->GetStage(), 0) << "the default costume has durability 100";
    EXPECT_EQ(p->GetPendingStage(), -1);
    EXPECT_FLOAT_EQ(p->GetPercentGauge(), 100.0f);
    p->SetActive(true);
    p->Deactivate(true);
    EXPECT_TRUE(p->IsDeadSlot());
    p->RefillStats();
    EXPECT_FALSE(p->IsDeadSlot());
}

}  // namespace
}  // namespace playable
