// Frame events and launches of an attack action on a real character: the
// event windows by kind, the snap event, condition build-up, the demo hit
// mark, the hit shapes of a row, and the attack objects and shots that the
// rows launch.
#include <cmath>
#include <cstring>
#include <memory>

#include "actor/catkobj.h"
#include "chara/chara_effect_bank.h"
#include "chara/shot_emitter.h"
#include "chara_fixture.h"

namespace charatest {
namespace {

constexpr s32 kFailCode = 14;  // a state code that fails: no reaction flag

// Returns the float's bits unchanged, because an event's uValue is a u32 that some kinds read back
// as a float. A plain conversion would turn 0.5 into 0 and lose the value. memcpy does this
// without breaking the aliasing rules.
u32 FloatWord(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// Value-initialises the event first, so its condition head, afValue, uDataKey and nWord are zero
// unless a test fills them. A zero head passes its conditions, and an fEnd of -1 leaves the window
// open.
AtkFrameEvent MakeEvent(s32 nKind, f32 fStart, f32 fEnd, u32 uValue = 0)
{
    AtkFrameEvent ev{};
    ev.nKind = nKind;
    ev.fStart = fStart;
    ev.fEnd = fEnd;
    ev.uValue = uValue;
    return ev;
}

class CharaEventTest : public CharaTest {
protected:
    void SetUp() override
    {
        CharaTest::SetUp();
        SetCharaEffectBank(&m_bank);
        InitShotEmitters();
        // Made once the arenas stand: its attack controller takes a pool.
        m_pChara = std::make_unique<TestChara>(CAST_KIND_ENEMY);
        // The character keeps the address of m_entry, so tests can fill or edit the entry after
        // SetUp and the next call sees the change.
        m_pChara->SetCurAction(&m_entry);
        // Category 3 is the attack category. With another one, such as 0, the event lookups find
        // nothing.
        m_pChara->C().nActionCat = 3;
        m_pChara->C().nActionNo = 2;
        m_pChara->S().fAttack = 20.0f;
        m_pChara->S().fCritical = 0.25f;
    }
    // The character goes before the base TearDown because its attack controller holds a pool from
    // the arenas. The bank pointer is cleared because m_bank is a member and dies with the
    // fixture.
    void TearDown() override
    {
        ReleaseShotEmitters();
        m_pChara.reset();
        SetCharaEffectBank(nullptr);
        CharaTest::TearDown();
    }
    // Sets the frame window directly, without running an update, so a test can place the action at
    // an exact frame.
    void At(f32 fPrev, f32 fFrame)
    {
        m_pChara->C().fPrevFrame = fPrev;
        m_pChara->C().fFrame = fFrame;
    }

    NullBank m_bank;
    AtkActionEntry m_entry;
    std::unique_ptr<TestChara> m_pChara;
};

TEST_F(CharaEventTest, EventWindowsByKind)
{
    // Event times are in units of two frames: the kind 1 window from 5 to 10 covers frames 10 to
    // 20, with both ends included. So 9.9 and 20.5 miss while 10 and 20 hit.
    m_entry.frameEvents = {MakeEvent(1, 5.0f, 10.0f), MakeEvent(2, 5.0f, -1.0f), MakeEvent(4, 0.0f, -1.0f,
                                                                                             FloatWord(0.5f))};
    struct Case {
        s32 nKind;
        f32 fFrame;
        bool bIn;
    } cases[] = {
        {1, 9.9f, false}, {1, 10.0f, true}, {1, 20.0f, true}, {1, 20.5f, false},
        {2, 10.0f, true}, {2, 9999.0f, true},  // an open end
        {5, 10.0f, false},                     // no event of the kind
    };
    for (const Case& c : cases) {
        At(c.fFrame, c.fFrame);
        EXPECT_EQ(m_pChara->FindActionEvent(c.nKind, nullptr, nullptr, true, 0, false, 0, false), c.bIn)
            << c.nKind << " at " << c.fFrame;
    }
    // The last case left the frame at 10, inside the open window of the kind 4 event, whose uValue
    // holds the bits of 0.5.
    EXPECT_FLOAT_EQ(m_pChara->GetActionSpeedEvent(), 0.5f);
    // Failing conditions, and outside attacks nothing is found.
    m_entry.frameEvents[0].head.nState0 = kFailCode;
    // Frame 12 lies inside the window of 10 to 20, so the failed state condition alone refuses the
    // event.
    At(12.0f, 12.0f);
    EXPECT_FALSE(m_pChara->FindActionEvent(1, nullptr, nullptr, true, 0, false, 0, false));
    m_pChara->C().nActionCat = 0;
    EXPECT_FALSE(m_pChara->FindActionEvent(2, nullptr, nullptr, true, 0, false, 0, false));
    // 1.0 is the neutral speed, returned when no speed event applies.
    EXPECT_FLOAT_EQ(m_pChara->GetActionSpeedEvent(), 1.0f);
}

// A start of 20 means frame 40. The window includes its first frame and leaves out its last, so
// {38, 40} does not snap and {40, 42} does. Neighbouring windows therefore share frame 40 without
// running the snap twice.
TEST_F(CharaEventTest, SnapEventRunsOnceAtItsDoubledStart)
{
    AtkFrameEvent ev = MakeEvent(6, 20.0f, -1.0f);
    ev.afValue[0] = 1.0f;
    ev.afValue[1] = 2.0f;
    ev.afValue[2] = 3.0f;
    m_entry.frameEvents = {ev};
    m_pChara->SetPosition(Vector4(100, 0, 50, 0));
    Vector4 p, v;
    const f32 frames[][2] = {{36, 38}, {38, 40}, {40, 42}, {42, 44}};
    s32 nSnaps = 0;
    for (const auto& f : frames) {
        At(f[0], f[1]);
        if (m_pChara->ApplyActionSnapEvent(&p, &v)) {
            ++nSnaps;
            EXPECT_EQ(f[0], 40.0f);
        }
    }
    EXPECT_EQ(nSnaps, 1);
    // By default the source is the character itself, at x 100, and v takes its z from afValue[2].
    EXPECT_FLOAT_EQ(p.x, 100.0f);
    EXPECT_FLOAT_EQ(v.z, 3.0f);
    // A lock-on target is the source when the event asks for it.
    TestChara target(CAST_KIND_PARTY);
    target.SetPosition(Vector4(-7, 0, 0, 0));
    m_pChara->C().pLockOnTarget = &target;
    // The event reads uValue as a float here, and 1.0 selects the lock-on target as the source
    // instead of the character.
    m_entry.frameEvents[0].uValue = FloatWord(1.0f);
    At(40.0f, 41.0f);
    ASSERT_TRUE(m_pChara->ApplyActionSnapEvent(&p, &v));
    EXPECT_FLOAT_EQ(p.x, -7.0f);
}

TEST_F(CharaEventTest, SwitchBuildUpAndDemoHit)
{
    AtkFrameEvent sw = MakeEvent(7, 0.0f, -1.0f, FloatWord(2.0f));
    const s32 nWord = 42;
    // Stores the integer's bits in a float slot. Assigning 42 would store the bits of 42.0f, and
    // the event would not give 42 back.
    std::memcpy(&sw.afValue[0], &nWord, sizeof(nWord));
    // For kind 8, uValue is the condition index, afValue[0] scales the given amount and afValue[1]
    // is added on top. An amount of 10 gives 10 x 0.5 + 2 = 7 for each event.
    AtkFrameEvent b1 = MakeEvent(8, 0.0f, -1.0f, 1);
    b1.afValue[0] = 0.5f;
    b1.afValue[1] = 2.0f;
    AtkFrameEvent b2 = b1;
    AtkFrameEvent bad = MakeEvent(8, 0.0f, -1.0f, 7);  // no such condition
    AtkFrameEvent demo = MakeEvent(12, 50.0f, 60.0f);
    demo.uDataKey = 0x1234;
    demo.nWord = 2;
    m_entry.frameEvents = {sw, b1, b2, bad, demo};
    At(0.0f, 1.0f);
    s32 nSel = -1, nOut = 0;
    ASSERT_TRUE(m_pChara->GetActionSwitchEvent(&nSel, &nOut));
    EXPECT_EQ(nSel, 2);
    EXPECT_EQ(nOut, 42);
    // The nines show that the array is cleared before the sums go in. Two events of 7 give 14 in
    // slot 1, where a kept 9 would make it 23.
    f32 af[5] = {9, 9, 9, 9, 9};
    m_pChara->GetConditionBuildUp(10.0f, af);
    EXPECT_FLOAT_EQ(af[1], 14.0f);
    EXPECT_FLOAT_EQ(af[0] + af[2] + af[3] + af[4], 0.0f);

    TestChara other(CAST_KIND_PARTY);
    other.SetCharaName(0x9999);
    // The demo event marks a hit when its uDataKey equals the name of the character hit, and its
    // nWord picks the flag. A different name or a null character leaves the flag clear.
    m_pChara->MarkDemoHit(&other);
    m_pChara->MarkDemoHit(nullptr);
    EXPECT_FALSE(m_pChara->TestDemoFlag(2));
    other.SetCharaName(0x1234);
    m_pChara->MarkDemoHit(&other);  // whatever the frame
    EXPECT_TRUE(m_pChara->TestDemoFlag(2));
}

// The row's range -3 to 40 is cut to the three shapes present, 0 to 2. Shape 0 fails its state
// condition, so shape 1 wins although shape 2 would pass as well.
TEST_F(CharaEventTest, RowHitShapeIsTheFirstPassingInsideTheArray)
{
    m_entry.hitShapes.resize(3);
    m_entry.hitShapes[0].head.nState0 = kFailCode;
    m_entry.hitShapes[1].fRadius = 1.0f;
    m_entry.hitShapes[2].fRadius = 2.0f;
    AtkHitRow row{};
    row.nShapeFirst = -3;
    row.nShapeLast = 40;
    const AtkHitShape* p = m_pChara->FindRowHitShape(row);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->fRadius, 1.0f);
    // A first index of 5 lies past the three shapes, so nothing is left of the range and the
    // result is null.
    row.nShapeFirst = 5;
    EXPECT_EQ(m_pChara->FindRowHitShape(row), nullptr);
}

TEST_F(CharaEventTest, LaunchActionAttackFillsTheSpawn)
{
    AtkHitShape shape{};
    shape.nKind = 1;
    shape.fRadius = 30.0f;
    shape.fSectorHeight = 12.0f;
    shape.nAngle = 90;
    m_entry.hitShapes = {shape};
    AtkHitRow row{};
    row.nPower = 50;
    // With this flag set the break damage is a fixed 9999. The alternative power has its flag
    // clear and so takes the row's nPower of 50.
    row.bBreak9999 = 1;
    row.bPowerAlt9999 = 0;
    row.nOwnerShake = 3;
    row.nVictimShake = 1;
    row.fHitStopCode = 2.0f;
    row.nHitCount = 3;
    row.nShapeLast = 0;
    row.head.nCondKey = 4;
    m_entry.hitRows = {row};
    m_pChara->C().fTimeSinceReset = 211.0f;
    CAtkObj* pObj = nullptr;
    m_pChara->LaunchActionAttack(2, 0, 7.0f, 11, &pObj);
    ASSERT_NE(pObj, nullptr);
    EXPECT_EQ(pObj->GetShape(), SHAPE_SECTOR);
    // The shape gives its angle in degrees and the attack object holds radians, so 90 becomes half
    // of pi.
    EXPECT_NEAR(pObj->GetSectorWidth(), 3.14159265f / 2.0f, 1e-5f);
    // Character attack times row power times 0.1, here 20 x 50 x 0.1 = 100.
    EXPECT_FLOAT_EQ(pObj->GetPower(), 20.0f * 50.0f * 0.1f);
    EXPECT_FLOAT_EQ(pObj->GetBreakDamage(), 9999.0f);
    EXPECT_FLOAT_EQ(pObj->GetPowerAlt(), 50.0f);
    EXPECT_FLOAT_EQ(pObj->GetOwnerShake(), ResolveShakeStrength(3, 50.0f));
    EXPECT_FLOAT_EQ(pObj->GetShake(), ResolveShakeStrength(1, 50.0f));
    EXPECT_FLOAT_EQ(pObj->GetHitStopTime(), ResolveHitStopTime(2.0f, 50.0f));
    EXPECT_FLOAT_EQ(pObj->GetCriticalRate(), 0.25f);
    EXPECT_EQ(pObj->GetAttr0(), 2);
    EXPECT_EQ(pObj->GetAttr3(), -1);
    EXPECT_EQ(pObj->GetHitMode(), ATK_HIT_PERSISTENT);
    EXPECT_EQ(pObj->GetLastId(), 11);
    EXPECT_EQ(pObj->GetCondIndex(), 4);
    EXPECT_EQ(pObj->GetAction(), &m_entry);
    EXPECT_EQ(pObj->GetAtkFlags() & 1u, 1u);  // long since the reset

    // A row or a shape index beyond its array launches nothing.
    CAtkObj* pNone = nullptr;
    m_pChara->LaunchActionAttack(2, 1, 7.0f, -1, &pNone);
    // The range 1 to 3 starts past the single shape, so the row exists but has no shape to launch
    // with.
    m_entry.hitRows[0].nShapeFirst = 1;
    m_entry.hitRows[0].nShapeLast = 3;
    m_pChara->LaunchActionAttack(2, 0, 7.0f, -1, &pNone);
    EXPECT_EQ(pNone, nullptr);
}

// For shot patterns the last passing one in the range wins, unlike the hit shapes of a row, where
// the first does. Both patterns pass here, so the radius is 9 and not 5.
TEST_F(CharaEventTest, LaunchActionShotPicksTheLastPatternAndChecksItsTables)
{
    AtkShotPattern a{};
    a.fRadius = 5.0f;
    AtkShotPattern b{};
    b.fRadius = 9.0f;
    m_entry.shotPatterns = {a, b};
    AtkShotRow row{};
    row.nEffect = 3;
    row.fLife = 30.0f;
    row.nPatternFirst = 0;
    row.nPatternLast = 1;
    // A burst range of -1 to -1 means no burst, so the empty burst table does not stop the launch.
    row.nBurstFirst = -1;
    row.nBurstLast = -1;
    row.afOffset[2] = 100.0f;
    row.afDir[2] = 10.0f;
    m_entry.shotRows = {row};
    m_pChara->SetPosition(Vector4(10, 0, 0, 0));
    m_pChara->SetRotation(Vector4(0, 3.14159265f / 2.0f, 0, 0));
    m_pChara->LaunchActionShot(0, -1);
    ASSERT_EQ(GetShotEmitterCount(), 1);
    const ShotEmitter& e = GetShotEmitters()[0];
    EXPECT_FLOAT_EQ(e.shape.fRadius, 9.0f);
    EXPECT_EQ(e.hit.nElement, 2);  // the attack's number
    EXPECT_FLOAT_EQ(e.fPowerScale, 20.0f);
    // Offset and direction follow the heading (a quarter turn).
    EXPECT_NEAR(std::fabs(e.vPos.x - 10.0f), 100.0f, 1e-3f);
    // The turn carries the offset of 100 from the z axis onto the x axis, so z falls to zero. The
    // x check takes the absolute distance and accepts either direction.
    EXPECT_NEAR(e.vPos.z, 0.0f, 1e-3f);
    EXPECT_NEAR(Vec4Length3(e.vVel), 10.0f, 1e-4f);

    // Each case has one value out of range and keeps the others as in the launch that worked. The
    // emitter count staying at 1 shows that the row was refused.
    struct Bad {
        s32 nPatternLast;
        s32 nBurstFirst;
        s32 nBurstLast;
        u32 uNode;
    } bad[] = {
        {2, -1, -1, 0},  // a pattern beyond the table
        {1, 0, 0, 0},    // a burst beyond the table
        {1, -1, -1, 77}, // a node no row has
    };
    for (const Bad& c : bad) {
        m_entry.shotRows[0].nPatternLast = c.nPatternLast;
        m_entry.shotRows[0].nBurstFirst = c.nBurstFirst;
        m_entry.shotRows[0].nBurstLast = c.nBurstLast;
        m_entry.shotRows[0].uOriginNode = c.uNode;
        m_pChara->LaunchActionShot(0, -1);
        EXPECT_EQ(GetShotEmitterCount(), 1) << c.nPatternLast << " " << c.uNode;
    }
    m_pChara->LaunchActionShot(1, -1);  // no such row
    EXPECT_EQ(GetShotEmitterCount(), 1);
}

}  // namespace
}  // namespace charatest
