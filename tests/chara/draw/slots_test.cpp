// Sound, effect and transform slots; the action voice; the body fade,
// near-camera fade and appear timer with their shader vectors; the view
// test, the carried pull, the charge scale, guard break and the switches.
#include <cmath>

#include "charadraw_fixture.h"
#include "graphics/ccamera.h"
#include "graphics/game_shader_constants.h"
#include "system/cvsync.h"

namespace charadraw {
namespace {

// A voice player that answers with a set handle and keeps what it was given.
class RecordingVoice : public CCharaActVoice {
public:
    // Whatever nAnswer holds is returned as the handle; setting it to -1 makes the player refuse a
    // line. PlayCue keeps its numbers in a separate list and leaves nPriority alone.
    s32 PlayAction(s32 iRow, const ActVoiceSource& src, s32 iPriority) override
    {
        rows.push_back(iRow);
        last = src;
        nPriority = iPriority;
        return nAnswer;
    }
    s32 PlayCue(s32 iCue, const ActVoiceSource& src, s32) override
    {
        cues.push_back(iCue);
        last = src;
        return nAnswer;
    }
    // Adding 100 lets a test see that a key was translated into a row and not passed on as it was.
    s32 GetActionRow(s32 i) override { return i + 100; }
    bool IsPlaying() override { return true; }

    std::vector<s32> rows;
    std::vector<s32> cues;
    ActVoiceSource last{};
    s32 nPriority = 0;
    s32 nAnswer = 5;
};

// A colour record is a four-byte id followed by channels of four u16 values, eight bytes each, so
// channel 2 starts at byte 4 + 2 * 8 = 20. Calling it again for the same record adds a channel and
// keeps the others, and the table's count grows to cover index i.
void PutColor(CActionTable* t, s32 i, u32 uId, s32 iChannel, u16 r, u16 g, u16 b, u16 a)
{
    u8* p = t->aColors[i].abData;
    std::memcpy(p, &uId, 4);
    const u16 c[4] = {r, g, b, a};
    std::memcpy(p + 4 + iChannel * 8, c, sizeof(c));
    if (t->nColorCount <= i) {
        t->nColorCount = i + 1;
    }
}

class Slots : public CharaDrawTest {};

// Both characters send the same position through the same camera manager, so the only difference
// is which of them the camera follows. That one's sound is stored without a position.
TEST_F(Slots, TheCameraPlayersSoundsHaveNoPosition)
{
    DrawChara* pPlayer = NewChara();
    DrawChara* pOther = NewChara();
    CCharaWorldCamera* pMgr = &m_worldCamera;
    pPlayer->SetCameraMgr(pMgr);
    pOther->SetCameraMgr(pMgr);
    m_camera.pPlayer = pPlayer;
    const Vector3 pos(100.0f, 0.0f, 50.0f);
    const Vector3 front(0.0f, 0.0f, 1.0f);
    const s32 a = pPlayer->RequestSe(20, 1, &pos, &front);
    const s32 b = pOther->RequestSe(21, 1, &pos, &front);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(GetSeRequest(a)->bHasPos, 0);
    EXPECT_EQ(GetSeRequest(b)->bHasPos, 1);
    EXPECT_FLOAT_EQ(GetSeRequest(b)->vPos.x, 100.0f);
}

TEST_F(Slots, EffectColoursComeFromTheOwnTableAndRandomChannels)
{
    DrawChara* p = NewChara();
    Vector4 c(9, 9, 9, 9);
    p->GetEffectColor(7, 0, &c);
    EXPECT_FLOAT_EQ(c.x, 9.0f) << "without an own table nothing is written";
    CActionTable& t = p->OwnTable();
    PutColor(&t, 0, 7, 0, 255, 0, 0, 255);
    PutColor(&t, 0, 7, 1, 0, 255, 0, 255);
    // Colour parts are scaled by 255, so the alpha of 51 comes out as 51 / 255 = 0.2.
    PutColor(&t, 0, 7, 2, 0, 0, 255, 51);
    struct Case {
        u32 uId;
        s32 iChannel;
        Vector4 want;
    };
    // White is the answer for an unknown id and for channels out of use: -1, the unfilled 3, 31
    // just below the random channels and 36 just above them.
    const Case cases[] = {{7, 0, {1, 0, 0, 1}},   {7, 2, {0, 0, 1, 0.2f}}, {8, 0, {1, 1, 1, 1}},
                          {7, -1, {1, 1, 1, 1}},  {7, 3, {1, 1, 1, 1}},    {7, 31, {1, 1, 1, 1}},
                          {7, 36, {1, 1, 1, 1}}};
    for (const Case& k : cases) {
        p->GetEffectColor(k.uId, k.iChannel, &c);
        EXPECT_FLOAT_EQ(c.x, k.want.x) << k.uId << " " << k.iChannel;
        EXPECT_FLOAT_EQ(c.y, k.want.y) << k.uId << " " << k.iChannel;
        EXPECT_FLOAT_EQ(c.z, k.want.z) << k.uId << " " << k.iChannel;
        EXPECT_FLOAT_EQ(c.w, k.want.w) << k.uId << " " << k.iChannel;
    }
    // The random channels: which real channels each may give, and how often.
    const s32 allowed[4][3] = {{1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
    for (s32 ch = 32; ch <= 35; ++ch) {
        s32 seen[3] = {};
        for (s32 i = 0; i < 3000; ++i) {
            p->GetEffectColor(7, ch, &c);
            // The three stored colours are pure red, green and blue, so the colour alone tells
            // which real channel was drawn.
            const s32 real = c.x == 1.0f ? 0 : (c.y == 1.0f ? 1 : 2);
            ++seen[real];
        }
        // With 3000 draws a permitted channel is practically certain to turn up, so a zero count
        // means that it cannot be given.
        for (s32 r = 0; r < 3; ++r) {
            EXPECT_EQ(seen[r] > 0, allowed[ch - 32][r] != 0) << "channel " << ch << " gave " << r;
        }
        if (ch == 35) {
            // Channel 35 gives channel 0 about a third of the time, near 990 of 3000, and the rest
            // is split evenly between 1 and 2. The tolerances leave room for chance.
            EXPECT_NEAR(seen[0] / 3000.0, 0.33, 0.05);
            EXPECT_NEAR(double(seen[1]) / (seen[1] + seen[2]), 0.5, 0.07);
        }
    }
}

TEST_F(Slots, BodyAndPointEffectsCarryTheirRequest)
{
    DrawChara* p = NewChara();
    AttachBody(p, {Node("root", 0, 0, 0, -1), Node("hips", 0, 1, 0)});
    PutColor(&p->OwnTable(), 0, 40, 1, 0, 255, 0, 255);
    const Vector4 scale(2, 2, 2, 1);
    EXPECT_EQ(p->PlayBodyEffect(40, 1, &scale, 1, 1), 0);
    // The reference goes into the list of plays, which may move its elements when it grows, so it
    // is read out before the next effect is played.
    const EffectParam& a = m_bank.plays.back();
    EXPECT_EQ(a.pOwner, static_cast<CCast*>(p));
    EXPECT_EQ(a.iModelRow, CHARA_ROW_BODY);
    EXPECT_EQ(a.iNode, 1);
    EXPECT_FLOAT_EQ(a.scale.x, 2.0f);
    EXPECT_FLOAT_EQ(a.color.x, 0.0f);
    EXPECT_FLOAT_EQ(a.color.y, 1.0f);
    EXPECT_EQ(a.bPersistent, 1);
    const Vector4 at(5, 6, 7, 0);
    EXPECT_EQ(p->PlayEffectAt(41, at, nullptr, nullptr, 0, 0), 1);
    const EffectParam& b = m_bank.plays.back();
    EXPECT_FLOAT_EQ(b.position.y, 6.0f);
    EXPECT_FLOAT_EQ(b.color.x, 1.0f) << "no colour record: white";
    EXPECT_EQ(b.iModelRow, -1);
    // The flag chooses between the bank's kill and stop calls: handle 3 ends up in one list and 4
    // in the other. Handle -1 names no effect and must reach neither.
    p->StopEffect(3, true);
    p->StopEffect(4, false);
    p->StopEffect(-1, true);
    EXPECT_EQ(m_bank.kills, (std::vector<std::pair<s32, bool>>{{3, true}}));
    EXPECT_EQ(m_bank.stops, (std::vector<std::pair<s32, bool>>{{4, true}}));
    EXPECT_EQ(p->PlayCastEffect(-1, 2, 0), -1);
    p->SetPosition(Vector4(1, 2, 3, 0));
    // With node key 0 no node is looked up; the effect takes the character's own position and node
    // -1.
    p->PlayCastEffect(12, CHARA_ROW_BODY, 0);
    EXPECT_FLOAT_EQ(m_bank.plays.back().position.z, 3.0f);
    EXPECT_EQ(m_bank.plays.back().iNode, -1);
    p->PlayCastEffect(12, CHARA_ROW_BODY, 0x1234);
    EXPECT_EQ(m_bank.plays.back().iNode, -1) << "a key the model lacks leaves the node at -1";
}

TEST_F(Slots, TheHipsEffectKeepsOrForgetsItsHandle)
{
    DrawChara* p = NewChara();
    AttachBody(p, {Node("root", 0, 0, 0, -1), Node("hips", 0, 1, 0)});
    p->PlayHipsEffect();
    const s32 h = p->C().hHipsEffect;
    ASSERT_GE(h, 0);
    EXPECT_EQ(m_bank.plays.back().uEffectId, 32u);
    EXPECT_EQ(m_bank.plays.back().iNode, 1);
    // Passing true lets go of the handle without ending the effect, so the character can no longer
    // stop it afterwards.
    p->StopHipsEffect(true);
    EXPECT_EQ(p->C().hHipsEffect, -1);
    EXPECT_TRUE(m_bank.kills.empty()) << "keep: the effect plays on";
    p->PlayHipsEffect();
    const s32 h2 = p->C().hHipsEffect;
    // Before stopping, the character has to compare the effect id behind its handle with 32.
    // Without that it would end someone else's effect that had been given the same handle.
    m_bank.ids[h2] = 55;  // ended, and the slot reused for another effect
    p->StopHipsEffect(false);
    EXPECT_TRUE(m_bank.kills.empty()) << "another effect on the reused handle stays";
    // The first call gets handle h2 + 1, and the second stops that one before starting its own, so
    // two hips effects never run side by side.
    p->PlayHipsEffect();
    p->PlayHipsEffect();
    ASSERT_EQ(m_bank.kills.size(), 1u) << "playing again stops the kept one";
    EXPECT_EQ(m_bank.kills[0], (std::pair<s32, bool>{h2 + 1, false}));
    const s32 hLive = p->C().hHipsEffect;
    p->Reset();
    EXPECT_EQ(m_bank.kills.back(), (std::pair<s32, bool>{hLive, false})) << "the reset ends it";
    EXPECT_EQ(p->C().hHipsEffect, -1);
    const size_t nKills = m_bank.kills.size();
    // Handle 0 is made to look like a live hips effect. A new character whose handle started at 0
    // instead of -1 would end it on its first reset.
    m_bank.ids[0] = 32;
    DrawChara* q = NewChara();
    q->Reset();
    EXPECT_EQ(m_bank.kills.size(), nKills) << "a fresh character names no handle";
}

TEST_F(Slots, TransformSlots)
{
    DrawChara* p = NewChara();
    Vector4 v;
    EXPECT_TRUE(p->SetPos(Vector4(1, 2, 3, 9)));
    EXPECT_TRUE(p->GetPos(&v));
    EXPECT_FLOAT_EQ(v.z, 3.0f);
    EXPECT_TRUE(p->SetRot(Vector4(0, 1.5f, 0, 0)));
    EXPECT_TRUE(p->GetRot(&v));
    EXPECT_FLOAT_EQ(v.y, 1.5f);
    EXPECT_TRUE(p->SetScl(Vector4(2, 2, 2, 1)));
    EXPECT_TRUE(p->GetScl(&v));
    EXPECT_FLOAT_EQ(v.x, 2.0f);
}

TEST_F(Slots, TheVoiceStartsAtTheHeadExceptForTheCameraPlayer)
{
    DrawChara* p = NewChara();
    EXPECT_FALSE(p->PlayActionVoice(3, 1)) << "before the voice is set up";
    // The body is attached before the voice is set up so that the head node can be found, here
    // index 1.
    AttachBody(p, {Node("root", 0, 0, 0, -1), Node("head", 0, 150, 0)});
    p->InitActionVoice();
    EXPECT_NE(p->GetVoicePlayer(), nullptr);
    EXPECT_EQ(p->GetHeadNode(), 1);
    EXPECT_EQ(p->C().bVoiceOn, 1);
    RecordingVoice voice;
    p->SetVoicePlayer(&voice);
    p->C().nSerial = 42;
    p->SetPosition(Vector4(10, 0, 20, 0));
    // A quarter turn about the y axis makes the character face along +x, which the voice's front
    // vector has to follow.
    p->SetRotation(Vector4(0, 3.14159265f / 2.0f, 0, 0));
    // The head's position comes from the node matrices, so these must be brought up to date after
    // moving. The voice then starts at x 10 and height 150.
    p->CalcWorldMatrix();
    p->CCast::CalcNodes();
    EXPECT_TRUE(p->PlayActionVoice(3, 7));
    EXPECT_EQ(p->C().hActionVoice, 5);
    EXPECT_EQ(voice.last.nOwner, 42u);
    EXPECT_EQ(voice.last.bPositional, 1);
    EXPECT_NEAR(voice.last.vPos.y, 150.0f, 1e-3f);
    EXPECT_NEAR(voice.last.vPos.x, 10.0f, 1e-3f);
    EXPECT_NEAR(voice.last.vFront.x, 1.0f, 1e-5f);
    // A refusal also overwrites the handle kept from the line before, so 5 becomes -1.
    voice.nAnswer = -1;
    EXPECT_FALSE(p->PlayActionVoice(3, 7)) << "a refused line";
    EXPECT_EQ(p->C().hActionVoice, -1);
    p->PlayActionVoiceByKey(2, 1);
    EXPECT_EQ(voice.rows.back(), 102);
    p->SetCameraMgr(&m_worldCamera);
    m_camera.pPlayer = p;
    p->PlayVoiceCue(77, 1);
    EXPECT_EQ(voice.cues.back(), 77);
    EXPECT_EQ(voice.last.bPositional, 0);
    EXPECT_FLOAT_EQ(voice.last.vPos.y, 0.0f) << "no position is written";
    EXPECT_TRUE(p->IsVoicePlaying());
    // With the voice switched off the cue must not reach the player at all, so the last one
    // recorded is still 77.
    p->C().bVoiceOn = 0;
    p->PlayVoiceCue(78, 1);
    EXPECT_EQ(voice.cues.back(), 77);
}

TEST_F(Slots, BodyFadeOutAndIn)
{
    DrawChara* p = NewChara();
    p->SetOwnStep(1.0f);
    // The value stays at 1 until time 10 and then falls evenly to 0 at time 30. After 29 steps it
    // is (30 - 29) / 20 = 0.05, still fading, and the thirtieth step ends it.
    p->StartFadeOut(30.0f, 10.0f);
    EXPECT_TRUE(p->IsFading());
    for (s32 i = 0; i < 10; ++i) {
        p->UpdateFade();
        EXPECT_FLOAT_EQ(p->Core().bodyFade.fValue, 1.0f) << i;
    }
    for (s32 i = 0; i < 19; ++i) {
        p->UpdateFade();
    }
    EXPECT_NEAR(p->Core().bodyFade.fValue, 0.05f, 1e-5f);
    EXPECT_TRUE(p->IsFading());
    EXPECT_FALSE(p->IsFadeDone());
    p->UpdateFade();
    EXPECT_FLOAT_EQ(p->Core().bodyFade.fValue, 0.0f);
    EXPECT_FALSE(p->IsFading()) << "a finished fade-out switches off";
    EXPECT_TRUE(p->IsFadeDone());
    p->StartFadeIn(4.0f, 0.0f);
    // Ten steps run well past the length of 4; the value has to stop at 1 and not climb further.
    for (s32 i = 0; i < 10; ++i) {
        p->UpdateFade();
    }
    EXPECT_TRUE(p->IsFading()) << "a finished fade-in stays on";
    EXPECT_FLOAT_EQ(p->Core().bodyFade.fValue, 1.0f);
    // Start and end are both 2, so the window's length is zero and the value cannot be worked out
    // by dividing by it.
    p->StartFadeOutFromCurrent(2.0f, 2.0f);
    p->UpdateFade();
    p->UpdateFade();
    EXPECT_FALSE(p->IsFading()) << "a window without length ends at its end value";
    p->ClearFade();
    EXPECT_FLOAT_EQ(p->Core().bodyFade.fValue, 0.0f);
}

TEST_F(Slots, NearCameraFadeHidesAndShows)
{
    DrawChara* p = NewChara();
    p->SetRadius(50.0f);
    // Each call adds 0.5, so fifteen reach 7.5. The character is hidden only by the next call,
    // which finds the fade already full.
    for (s32 i = 0; i < 15; ++i) {
        p->UpdateDistanceFade(false, false, 10.0f);
    }
    EXPECT_FLOAT_EQ(p->Core().distanceFade.fNearFade, 7.5f);
    EXPECT_TRUE(p->IsShown());
    EXPECT_FLOAT_EQ(p->Core().distanceFade.fNearFadeA, 1.0f);
    EXPECT_FLOAT_EQ(p->Core().distanceFade.fNearFadeB, 1.0f);
    p->UpdateDistanceFade(false, false, 10.0f);
    EXPECT_FLOAT_EQ(p->Core().distanceFade.fNearFade, 7.5f) << "held at 7.5";
    EXPECT_FALSE(p->IsShown());
    p->UpdateDistanceFade(true, false, 100.0f);
    EXPECT_FLOAT_EQ(p->Core().distanceFade.fNearFade, 7.0f) << "a near character clears by 0.5 a call";
    EXPECT_TRUE(p->IsShown());
    // The fade feeds two values in turn: the first fills over 0 to 3.75 and the second over 3.75
    // to 7.5. At 7.0 the second is 3.25 / 3.75, about 0.87.
    EXPECT_NEAR(p->Core().distanceFade.fNearFadeB, (7.0f - 3.75f) / 3.75f, 1e-5f);
    EXPECT_TRUE(p->IsFadeDrawing());
    // The radius is 50, so the limit is 650 and a distance of 651 clears the fade in one call
    // instead of fourteen.
    p->UpdateDistanceFade(true, false, 651.0f);
    EXPECT_FLOAT_EQ(p->Core().distanceFade.fNearFade, 0.0f) << "beyond radius + 600 at once";
    EXPECT_EQ(p->Core().distanceFade.bOn, 0);
    EXPECT_FALSE(p->IsFadeDrawing());
}

TEST_F(Slots, FadeValuesReachShaderVectors)
{
    DrawChara* p = NewChara();
    const GameShaderConstants& g = GetGameShaderConstants();
    // The return value says whether a fade is active; the colour vectors are written even when it
    // is false.
    EXPECT_FALSE(p->SetFadeDrawParams());
    EXPECT_FLOAT_EQ(g.vAimColor.x, 1.0f);
    EXPECT_FLOAT_EQ(g.vAimColor.w, 0.0f);
    EXPECT_FLOAT_EQ(g.vAimOutlineColor.y, 1.0f);
    p->StartFadeOut(10.0f, 0.0f);
    // One step of 5 takes the ten-unit fade-out to 0.5. Three near-camera calls add 1.5, which is
    // 0.4 of the first half; the second half has not begun, so w stays 0.
    p->SetOwnStep(5.0f);
    p->UpdateFade();
    for (s32 i = 0; i < 3; ++i) {
        p->UpdateDistanceFade(false, false, 0.0f);
    }
    EXPECT_TRUE(p->SetFadeDrawParams());
    EXPECT_FLOAT_EQ(g.vAimColorRate.x, 0.5f);
    EXPECT_FLOAT_EQ(g.vAimColorRate.y, 1.5f / 3.75f);
    EXPECT_FLOAT_EQ(g.vAimColorRate.z, 0.5f);
    EXPECT_FLOAT_EQ(g.vAimColorRate.w, 0.0f);
    p->StartAppear();
    // The appear timer runs to 30, so one step of 6 gives 0.2. Ten more steps would reach 66, and
    // the time is held at 30.
    p->SetOwnStep(6.0f);
    p->UpdateAppear();
    EXPECT_TRUE(p->IsAppearing());
    EXPECT_TRUE(p->SetFadeDrawParams());
    EXPECT_FLOAT_EQ(g.vAimColorRate.y, 0.2f) << "the appear timer wins over the near fade";
    EXPECT_FLOAT_EQ(g.vAimColorRate.w, 0.2f);
    for (s32 i = 0; i < 10; ++i) {
        p->UpdateAppear();
    }
    EXPECT_TRUE(p->IsAppearDone());
    EXPECT_FLOAT_EQ(p->Core().appear.fTime, 30.0f);
    p->ResetFadeDrawParams();
    EXPECT_FLOAT_EQ(g.vAimColorRate.x, 0.0f);
    p->ClearAppear();
    p->ClearDistanceFade();
    p->ClearFade();
    EXPECT_FALSE(p->SetFadeDrawParams());
}

// The camera stands at height 50, the middle of a character 100 high, and looks along +z. The
// cases separate the two answers: too near or far to the side is off without being behind, while
// behind sets both.
TEST_F(Slots, ViewTest)
{
    DrawChara* p = NewChara();
    p->SetHeight(100.0f);
    CCamera cam;
    cam.SetPosition(Vector4(0, 50, 0, 1));
    cam.SetTarget(Vector4(0, 50, 100, 1));
    struct Case {
        const char* pszWhat;
        Vector4 pos;
        f32 fNear;
        bool bOff;
        bool bBehind;
    };
    const Case cases[] = {{"ahead, far", {0, 0, 500, 0}, 100.0f, false, false},
                          {"ahead, within near", {0, 0, 80, 0}, 100.0f, true, false},
                          {"to the side", {500, 0, 200, 0}, 10.0f, true, false},
                          {"behind", {0, 0, -300, 0}, 10.0f, true, true}};
    for (const Case& c : cases) {
        p->SetPosition(c.pos);
        // Both flags start as the opposite of what is expected, so a result that was never written
        // fails the check.
        bool bOff = !c.bOff;
        bool bBehind = !c.bBehind;
        f32 fDist = 0.0f;
        p->TestCameraRange(&cam, c.fNear, &bOff, &bBehind, &fDist);
        EXPECT_EQ(bOff, c.bOff) << c.pszWhat;
        EXPECT_EQ(bBehind, c.bBehind) << c.pszWhat;
        // The distance is measured on the ground plane: for the case to the side it is the root of
        // 500 * 500 + 200 * 200, about 538.5.
        EXPECT_NEAR(fDist, std::sqrt(c.pos.x * c.pos.x + c.pos.z * c.pos.z), 1e-2f) << c.pszWhat;
    }
}

TEST_F(Slots, CarriedPullIsCapped)
{
    DrawChara* p = NewChara();
    Vector4 s;
    // Without a carrier there is nothing to be pulled towards, and the call reports false.
    EXPECT_FALSE(p->CalcCarriedStep(&s));
    DrawChara* k = NewChara();
    k->SetRadius(10.0f);
    k->SetHeight(20.0f);
    p->C().pCarrier = k;
    p->SetOwnStep(2.0f);
    p->SetPosition(Vector4(100, 10, 0, 0));
    ASSERT_TRUE(p->CalcCarriedStep(&s));
    // The pull aims at x 15 beside a carrier of radius 10 and covers 0.15 of the gap for each unit
    // of step: -85 * 0.15 * 2 = -25.5. Height 10 is half the carrier's 20, so there is no vertical
    // pull.
    EXPECT_NEAR(s.x, (15.0f - 100.0f) * 0.15f * 2.0f, 1e-4f);
    EXPECT_NEAR(s.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(s.w, 1.0f);
    // From this far out the same formula would give a step of about 30000, so the length is cut to
    // 800.
    p->SetPosition(Vector4(100000, 10, 0, 0));
    ASSERT_TRUE(p->CalcCarriedStep(&s));
    EXPECT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 800.0f, 1e-2f);
}

TEST_F(Slots, ChargeScaleGuardBreakAndSwitches)
{
    DrawChara* p = NewChara();
    p->S().fChargeBase = 50.0f;
    p->S().fCharge = 10.0f;
    // The new scale differs from 1 by only 0.00005 and counts as unchanged, so neither the charge
    // nor the stored scale moves.
    p->SetChargeScale(0, 1.00005f);
    EXPECT_FLOAT_EQ(p->GetCharge(), 10.0f) << "the same scale changes nothing";
    EXPECT_FLOAT_EQ(p->Core().fChargeScale, 1.0f);
    p->SetChargeScale(0, 0.5f);
    EXPECT_FLOAT_EQ(p->GetCharge(), 0.0f);
    EXPECT_FLOAT_EQ(p->Core().fChargeScale, 0.5f);
    // The scale stays the same but the selector changes, which is enough to set the charge again:
    // 50 * 0.5 = 25.
    p->SetChargeScale(3, 0.5f);
    EXPECT_EQ(p->Core().nChargeSelector, 3);
    EXPECT_FLOAT_EQ(p->GetCharge(), 25.0f);

    RecordingVoice voice;
    p->SetVoicePlayer(&voice);
    // The guard needs something to break, so ability 0 is given first. BreakGuard takes it away,
    // plays an effect that belongs to no cast, speaks a line and holds the gauge once.
    p->SetAbility(0, 2);
    p->BreakGuard();
    EXPECT_FALSE(p->HasAbility(0));
    EXPECT_EQ(m_bank.plays.back().uEffectId, 90u);
    EXPECT_EQ(m_bank.plays.back().pOwner, nullptr);
    EXPECT_EQ(voice.rows.back(), 8);
    EXPECT_EQ(voice.nPriority, -1);
    EXPECT_EQ(m_stage.nGaugeHolds, 1);

    p->SetPushable(false);
    EXPECT_FALSE(p->TestFlag(CAST_FLAG_PUSHABLE));
    p->SetPushable(true);
    EXPECT_TRUE(p->TestFlag(CAST_FLAG_PUSHABLE));

    DrawChara* q = NewChara();
    q->SetPosition(Vector4(10, 0, 0, 0));
    p->FaceCast(q);
    EXPECT_NEAR(p->GetRotation()->y, 3.14159265f / 2.0f, 1e-5f);
    // The target rotation has to turn along with the current one, or the character would be
    // steered back to its old heading.
    EXPECT_NEAR(p->Core().vTargetRot.y, 3.14159265f / 2.0f, 1e-5f);
    // The other character moves behind, so a turn would change the angle; in action category 3 the
    // facing has to stay.
    p->C().nActionCat = 3;
    q->SetPosition(Vector4(0, 0, -10, 0));
    p->FaceCast(q);
    EXPECT_NEAR(p->GetRotation()->y, 3.14159265f / 2.0f, 1e-5f) << "not while attacking";

    EXPECT_FALSE(p->TestComboStepCond(0, true));
    EXPECT_TRUE(p->TestComboStepCond(0, false));
    EXPECT_FALSE(p->TestComboStepCond(1, false));
    EXPECT_TRUE(p->TestComboStepCond(2, false));
    EXPECT_FALSE(p->TestComboStepCond(3, false));
    // Condition 3 fails without a cursor and holds with this one. The cursor is a local object, so
    // the character is made to forget it right after the check.
    CharaComboCursor cursor{2, 0, nullptr};
    p->SetComboCursor(&cursor);
    EXPECT_TRUE(p->TestComboStepCond(3, false));
    p->SetComboCursor(nullptr);
    p->SetRadius(35.0f);
    EXPECT_FLOAT_EQ(p->GetRadiusRatio(), 0.5f);
    EXPECT_FLOAT_EQ(p->GetRowSpeedScale(4), 1.0f);
    EXPECT_FALSE(p->WasHitByParty());
    // With no attacker or an enemy the answer is false. The second character, made with the
    // fixture's default kind, counts as party.
    DrawChara* pEnemy = NewChara(CAST_KIND_ENEMY);
    p->SetHitAttacker(pEnemy);
    EXPECT_FALSE(p->WasHitByParty());
    p->SetHitAttacker(q);
    EXPECT_TRUE(p->WasHitByParty());
    p->SetEventTransform(Vector4(1, 2, 3, 0), Vector4(0, 1, 0, 0));
    EXPECT_FLOAT_EQ(p->Core().vEventPos.y, 2.0f);
}

TEST_F(Slots, FieldTintAndFocus)
{
    DrawChara* p = NewChara();
    CCast partA;
    CCast partB;
    m_stage.parts = {&partA, &partB};
    // The first call comes before the character has a field, so the stage's parts must stay
    // untouched although the switch is already on. The same call is repeated once the field is
    // set.
    p->TintField(Vector4(0.5f, 0.5f, 1.0f, 1.0f), 20.0f);
    EXPECT_TRUE(p->IsFieldTinted());
    EXPECT_FALSE(partA.TestFlag(CAST_FLAG_FADE_WHITE)) << "without a field only the switch";
    CCharaWorldField* pField = &m_worldField;
    p->SetFieldCtrl(pField);
    p->TintField(Vector4(0.5f, 0.5f, 1.0f, 1.0f), 20.0f);
    EXPECT_TRUE(partA.TestFlag(CAST_FLAG_FADE_WHITE));
    EXPECT_TRUE(partB.TestFlag(CAST_FLAG_FADE_WHITE));
    EXPECT_FLOAT_EQ(partB.GetFadeTime(), 20.0f);
    // Stopping the effects also undoes the tint: the parts are sent back to white over a time of
    // 10, not switched at once.
    p->StopAllEffects(false);
    EXPECT_FALSE(p->IsFieldTinted());
    EXPECT_FLOAT_EQ(partA.GetFadeTarget().z, 1.0f);
    EXPECT_FLOAT_EQ(partA.GetFadeTarget().x, 1.0f) << "back to white";
    EXPECT_FLOAT_EQ(partA.GetFadeTime(), 10.0f);
    // The stage holds a pointer to the character in focus, so stopping has to clear that pointer
    // as well as the character's own switch.
    p->StartFieldFocus();
    EXPECT_TRUE(p->IsFieldFocus());
    EXPECT_EQ(m_stage.pFocus, p);
    p->StopFieldFocus();
    EXPECT_FALSE(p->IsFieldFocus());
    EXPECT_EQ(m_stage.pFocus, nullptr);
    p->C().pFieldCtrl = nullptr;
}

}  // namespace
}  // namespace charadraw
