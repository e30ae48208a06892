// Action motions: what PlayActionMotion takes from the action sets and the
// attack rows, and the motion events stepped frame by frame.
#include <cmath>
#include <memory>

#include "action_fixture.h"

namespace actiontest {
namespace {

constexpr s32 kWalkMotion = 3;   // action (1, 0)
constexpr s32 kWalkLeft = 5;     // action (1, 1)
constexpr s32 kDashStart = 7;    // action (2, 0)
constexpr s32 kJumpStart = 10;   // action (4, 0)

// Appends the raw bytes of the key, so T must have the layout of the records in that list. The
// order of the calls fixes the index by which a key is known later, as in nEventIndex.
template <class T>
void Add(ActionEventSpec* p, s32 iList, const T& key)
{
    AppendRecord(&p->lists[iList], &key, sizeof(key));
}

// Both times are at half rate: 2.0 fires at frame 4. A negative fEnd is a mark and not a frame: -2
// plays and forgets, -3 keeps the sound over loops and restarts of the motion, -4 plays once per
// motion.
ActionSoundKey SoundKey(f32 fFrame, f32 fEnd)
{
    ActionSoundKey k{};
    const s32 nCond = 0;
    std::memcpy(k.abHead, &nCond, 4);
    std::memcpy(k.abHead + 4, &fFrame, 4);
    for (s32 i = 0; i < 4; ++i) {
        k.anCue[i] = -1;
        k.anCueSet[i] = -1;
    }
    const MotionSoundKeyTail tail{0, fEnd};
    std::memcpy(k.abMid, &tail, sizeof(tail));
    return k;
}

// Records the camera calls in place of playing them, so that a test can compare their arguments.
class CameraRecorder : public charatest::TestCameraLinks {
public:
    void PlayCameraMotion(CCharaWorldCamera* pMgr, CKcm* pMotion, CCast* pChara, s32 iKind, f32 fStart, f32 fEnd,
                          bool bLoop) override
    {
        (void)pMgr;
        calls.push_back({pMotion, pChara, iKind, fStart, fEnd, bLoop});
    }
    struct Call {
        CKcm* pMotion;
        CCast* pChara;
        s32 iKind;
        f32 fStart, fEnd;
        bool bLoop;
    };
    std::vector<Call> calls;
};

class Motions : public ActionTest {
protected:
    std::unique_ptr<ActChara> Make(ActionFileSpec spec)
    {
        auto c = std::make_unique<ActChara>();
        LoadActions(c.get(), spec);
        c->Spawn();
        return c;
    }
    // Every built-in motion has a body motion; the walk motion's row has
    // the given event record.
    ActionFileSpec WithEvents(s32 iMotion, const ActionEventSpec& events)
    {
        ActionFileSpec spec = AllMotions();
        spec.events.push_back({iMotion, events});
        return spec;
    }
};

TEST_F(Motions, ParametersFromTheSetAndTheAttackRows)
{
    ActionFileSpec spec = AllMotions();
    // The loop-back frame 4 and the end 20 come out doubled, as 8 and 40. Speed 1.5 and blend 6
    // are taken as they stand.
    spec.rows[kWalkMotion] = MakeActionRow(3, 4.0f, 20.0f, 1.5f, 6.0f);
    spec.rows[21] = MakeActionRow(21, 5.0f, 30.0f, 2.0f, 4.0f);
    spec.rows[21].anWord[8] = 0x6;
    std::memcpy(&spec.rows[21].anWord[13], "\0\0\x10\x41", 4);  // 9.0f
    spec.rows[kWalkLeft] = MakeActionRow(-1);
    auto c = Make(spec);

    c->SetAction(1, 0, nullptr, -1, false);
    const CharaCurMotion& m = c->CurMotion();
    EXPECT_EQ(m.nCurMotionIndex, kWalkMotion);
    ASSERT_NE(m.pCurMotion, nullptr);
    EXPECT_EQ(m.nCurMotionSlot[0], 3);
    EXPECT_EQ(m.nCurMotionSlot[1], -1);
    EXPECT_FLOAT_EQ(m.fCurMotionParam[0], 8.0f) << "half-rate frames are doubled once";
    EXPECT_FLOAT_EQ(m.fCurMotionParam[1], 40.0f);
    EXPECT_FLOAT_EQ(m.fCurMotionParam[2], 1.5f);
    EXPECT_FLOAT_EQ(m.fCurMotionParam[3], 6.0f);
    EXPECT_EQ(m.bCurMotionLoop, 1);
    EXPECT_EQ(c->Core().fMotionSpeed, 1.5f);

    // An attack: the last motion row whose conditions hold decides; values
    // below -1.99 fall back to the set's.
    AtkActionEntry entry;
    AtkMotionRow a{};
    a.nMotion = 20;
    // Row b is the last one that holds. Its loop-back, speed and fifth value are too low and come
    // from set 21 instead: 5 doubled to 10, then 2.0 and 9.0. Its end 7 doubles to 14 and its
    // blend 3 stands.
    AtkMotionRow b{};
    b.nMotion = 21;
    b.bLoop = 0;
    // The limit is tested after doubling: -1 by itself lies above -1.99, but -2 falls below it.
    b.fLoopBack = -1.0f;  // -2 after doubling
    b.fEnd = 7.0f;
    b.fSpeed = -2.0f;
    b.fBlend = 3.0f;
    b.fValue5 = -5.0f;
    AtkMotionRow fails{};
    fails.nMotion = 22;
    fails.head.nState0 = 10;  // HP below 75 %: not with full HP
    entry.motionRows = {a, b, fails};
    // The entry has to be current before the action starts, since SetAction takes the motion rows
    // from it.
    c->SetCurAction(&entry);
    c->SetAction(3, 0, nullptr, -1, false);
    EXPECT_EQ(m.nCurMotionIndex, 21);
    EXPECT_FLOAT_EQ(m.fCurMotionParam[0], 10.0f);
    EXPECT_FLOAT_EQ(m.fCurMotionParam[1], 14.0f);
    EXPECT_FLOAT_EQ(m.fCurMotionParam[2], 2.0f);
    EXPECT_FLOAT_EQ(m.fCurMotionParam[3], 3.0f);
    EXPECT_FLOAT_EQ(m.fCurMotionParam[4], 9.0f);
    EXPECT_EQ(m.uFlags, 0x6u);
    EXPECT_EQ(m.bCurMotionLoop, 0);

    // A motion no set holds: no record, the parameters stay.
    c->SetAction(1, 1, nullptr, -1, false);
    // Index and record part ways here: the index names the motion asked for, while the record and
    // the events are null and the end frame 14 is left over from the attack.
    EXPECT_EQ(m.nCurMotionIndex, kWalkLeft);
    EXPECT_EQ(m.pCurMotion, nullptr);
    EXPECT_EQ(m.pCurMotionEvents, nullptr);
    EXPECT_FLOAT_EQ(m.fCurMotionParam[1], 14.0f);

    // The stand entered from a contact action starts without blending.
    c->SetAction(9, 0, nullptr, -1, false);
    c->SetAction(0, 0, nullptr, -1, false);
    EXPECT_EQ(m.fCurMotionParam[3], 0.0f);
}

TEST_F(Motions, FrameBookkeepingAndCameraMotion)
{
    CameraRecorder cams;
    SetCharaCameraLinks(&cams);
    ActionFileSpec spec = AllMotions();
    spec.rows[kJumpStart] = MakeActionRow(10, 3.0f, 12.0f, 1.0f, 0.0f, 2);
    auto c = Make(spec);
    int dummyCamera = 0;
    c->GetOwnCameraMotionTable()[2] = &dummyCamera;
    CCharaWorldCamera world;
    auto* pMgr = &world;

    // The script frame 6 becomes the current frame and the previous one is set one lower, to 5.
    // The camera gets the row's end 12 doubled to 24.
    c->fScriptFrame = 6.0f;
    c->SetAction(4, 0, pMgr, -1, false);
    EXPECT_EQ(c->Core().fFrame, 6.0f);
    EXPECT_EQ(c->Core().fPrevFrame, 5.0f);
    ASSERT_EQ(cams.calls.size(), 1u);
    EXPECT_EQ(cams.calls[0].pMotion, reinterpret_cast<CKcm*>(&dummyCamera));
    EXPECT_EQ(cams.calls[0].pChara, c.get());
    EXPECT_EQ(cams.calls[0].iKind, 2);
    EXPECT_EQ(cams.calls[0].fStart, 6.0f);
    EXPECT_EQ(cams.calls[0].fEnd, 24.0f);
    c->SetAction(4, 0, nullptr, -1, false);
    EXPECT_EQ(cams.calls.size(), 1u) << "no camera manager given";
    SetCharaCameraLinks(&m_camera);
}

TEST_F(Motions, StartOffsetsMoveAndTurn)
{
    ActionEventSpec ev;
    ev.uApplyStartRoot = 0;
    // The two keys add up to 10 in x, 5 in z and a quarter turn. Both count in the heading the
    // character had at the start: the turn of the first does not bend the z offset of the second.
    Add(&ev, MOTION_EVENT_START_OFFSETS, MotionStartOffset{0, 10.0f, 0.0f, 0.0f, 90.0f});
    Add(&ev, MOTION_EVENT_START_OFFSETS, MotionStartOffset{0, 0.0f, 0.0f, 5.0f, 0.0f});
    auto c = Make(WithEvents(kDashStart, ev));
    c->SetPosition(Vector4(100.0f, 0.0f, 0.0f, 0.0f));
    c->SetRotation(Vector4());
    c->SetAction(2, 0, nullptr, -1, false);
    EXPECT_NEAR(c->GetPosition()->x, 110.0f, 1e-3f);
    EXPECT_NEAR(c->GetPosition()->z, 5.0f, 1e-3f);
    EXPECT_NEAR(c->GetRotation()->y, 1.5707963f, 1e-4f);

    // Turned by the heading: facing +x, the offset's z runs along x.
    c->SetAction(0, 0, nullptr, -1, false);
    c->SetPosition(Vector4());
    c->SetAction(2, 0, nullptr, -1, false);
    // The heading is still 90 degrees from the first dash, as SetPosition leaves it alone. That
    // turn takes the offset of 10 in x and 5 in z to 5 and -10.
    EXPECT_NEAR(c->GetPosition()->x, 5.0f, 1e-3f);
    EXPECT_NEAR(c->GetPosition()->z, -10.0f, 1e-3f);

    // Driven by an event sequence the event placement moves instead.
    auto e = Make(WithEvents(kDashStart, ev));
    e->SetEventDriven(true);
    e->SetEventTransform(Vector4(1.0f, 2.0f, 3.0f, 0.0f), Vector4());
    e->SetAction(2, 0, nullptr, -1, false);
    EXPECT_NEAR(e->Core().vEventPos.x, 11.0f, 1e-3f);
    EXPECT_NEAR(e->Core().vEventPos.z, 8.0f, 1e-3f);
    EXPECT_NEAR(e->Core().vEventRot.y, 1.5707963f, 1e-4f);
    EXPECT_NEAR(e->GetPosition()->x, 0.0f, 1e-6f) << "the cast stays";
}

TEST_F(Motions, EffectKeysFireOnTheHalfOpenRange)
{
    ActionEventSpec ev;
    Add(&ev, MOTION_EVENT_EFFECTS, MotionEffectKey{0, 5.0f, 8.0f, 11, 0});   // frame 10, ends past 17
    Add(&ev, MOTION_EVENT_EFFECTS, MotionEffectKey{0, 2.0f, -4.0f, 12, 0});  // frame 4, once per motion
    Add(&ev, MOTION_EVENT_EFFECTS, MotionEffectKey{0, 2.0f, -2.0f, 13, 0});  // frame 4, fire and forget
    auto c = Make(WithEvents(kWalkMotion, ev));
    c->SetAction(1, 0, nullptr, -1, false);
    auto ids = [&]() {
        std::vector<u32> v;
        for (const EffectParam& p : m_bank.played) {
            v.push_back(p.uEffectId);
        }
        return v;
    };
    // Sets the previous and the current frame by hand and runs one update. A key fires when it
    // lies between them, the previous frame included and the current one not: 3 to 4.5 passes
    // frame 4, while 9 to 10 does not pass frame 10.
    auto step = [&](f32 a, f32 b) {
        c->SetStep(a, b);
        c->UpdateMotionEffects();
    };

    step(9.0f, 10.0f);
    EXPECT_TRUE(ids().empty()) << "frame 10 is not passed before it is reached";
    step(3.0f, 4.5f);
    step(10.0f, 11.0f);
    EXPECT_EQ(ids(), (std::vector<u32>{12, 13, 11}));
    EXPECT_EQ(m_bank.played[0].pOwner, c.get());
    // The bank numbers its effects from 100 in the order played: 12 gets 100, 13 gets 101 and 11
    // gets 102. Only the last has an end to wait for, so only its handle is kept.
    EXPECT_EQ(c->Core().aMotionEvents[0].hEffectA, 102);
    EXPECT_EQ(c->Core().aMotionEvents[1].hEffectA, -1) << "once: no handle kept";
    EXPECT_EQ(c->Core().aMotionEvents[2].hEffectA, -1) << "forget: no handle kept";
    // The motion loops: the once key stays quiet, the forget key fires again.
    step(20.0f, 1.0f);
    // This step stops short of the keys at frame 4. The unmoved step after it fires 13, which
    // takes handle 103, so the next play of 11 gets 104.
    step(1.0f, 4.0f);
    step(4.0f, 4.0f);  // an unmoved frame counts when it equals the key
    EXPECT_EQ(ids(), (std::vector<u32>{12, 13, 11, 13}));
    // The end 8 means frame 16, yet the effect lasts through frame 17 and is stopped in the step
    // that goes past it.
    step(16.0f, 17.0f);
    EXPECT_TRUE(m_bank.stopped.empty());
    step(17.0f, 18.0f);
    EXPECT_EQ(m_bank.stopped, std::vector<s32>{102});
    EXPECT_EQ(c->Core().nMotionEventCountA, 0);

    // A new motion ends what the last one kept and forgets the once-marks.
    step(10.0f, 11.0f);
    EXPECT_EQ(c->Core().nMotionEventCountA, 1);
    c->SetAction(1, 1, nullptr, -1, false);
    EXPECT_EQ(m_bank.stopped.back(), 104);
    EXPECT_EQ(c->Core().nMotionEventCountA, 0);
    m_bank.played.clear();
    c->SetAction(1, 0, nullptr, -1, false);
    step(3.0f, 4.5f);
    EXPECT_EQ(ids(), (std::vector<u32>{12, 13})) << "once per motion, again in a new one";
}

// Attached keys go two ways: numbers counted from MOTION_MODEL_EFFECT_BASE play a model effect on
// the character, the others an effect of the bank. An end of -3 marks a kept effect, which
// outlives loops and restarts of its motion.
TEST_F(Motions, AttachedAndModelEffects)
{
    ActionEventSpec ev;
    MotionAttachedKey kept{};
    kept.fStart = 1.0f;
    kept.fEnd = -3.0f;
    kept.nEffect = 20;
    kept.nSource = -1;
    kept.afScale[0] = kept.afScale[1] = kept.afScale[2] = 2.0f;
    kept.afRotation[1] = 180.0f;
    MotionAttachedKey model = kept;
    model.fEnd = 4.0f;
    model.nEffect = MOTION_MODEL_EFFECT_BASE + 2;
    MotionAttachedKey noNode = kept;
    noNode.fEnd = 4.0f;
    noNode.nSource = 3;
    noNode.uNodeKey = 0x55;
    Add(&ev, MOTION_EVENT_ATTACHED, kept);
    Add(&ev, MOTION_EVENT_ATTACHED, model);
    Add(&ev, MOTION_EVENT_ATTACHED, noNode);
    auto c = Make(WithEvents(kWalkMotion, ev));
    c->SetPosition(Vector4(7.0f, 0.0f, 0.0f, 0.0f));
    c->SetAction(1, 0, nullptr, -1, false);
    // Start 1 means frame 2, which lies inside this step. Three keys come due and two take hold,
    // one in the bank and one as a model, so the count below is 2.
    c->SetStep(1.0f, 2.5f);
    c->UpdateMotionEffects();
    ASSERT_EQ(m_bank.played.size(), 1u) << "the key whose node is nowhere is skipped";
    EXPECT_EQ(m_bank.played[0].uEffectId, 20u);
    EXPECT_EQ(m_bank.played[0].position.x, 7.0f);
    EXPECT_EQ(m_bank.played[0].scale.y, 2.0f);
    EXPECT_NEAR(m_bank.played[0].rotationOffset.y, 3.14159f, 1e-4f);
    EXPECT_EQ(m_bank.played[0].bFollowTimeScale, 1);
    EXPECT_EQ(c->modelPlayed, std::vector<s32>{2});
    EXPECT_EQ(c->modelHold, std::vector<bool>{true});
    EXPECT_EQ(c->Core().aMotionEvents[0].bFlagC, 1);
    EXPECT_EQ(c->Core().nMotionEventCountB, 2);

    // Held effects age; a wrapped frame ends all but the kept one.
    c->SetStep(2.5f, 3.0f);
    c->UpdateMotionEffects();
    EXPECT_EQ(c->Core().aMotionEvents[0].fAttachedAge, 1.0f);
    // A current frame below the previous one means that the motion has looped. The model effect
    // ends with it; its handle is the model number 2 with a high bit set.
    c->SetStep(20.0f, 0.5f);
    c->UpdateMotionEffects();
    EXPECT_EQ(c->modelStopped, std::vector<s32>{0x40000002});
    EXPECT_GE(c->Core().aMotionEvents[0].hEffectB, 0);

    // Restarting the same motion spares the kept effect; a new one ends it.
    c->SetAction(1, 0, nullptr, -1, false);
    EXPECT_GE(c->Core().aMotionEvents[0].hEffectB, 0);
    EXPECT_TRUE(m_bank.stopped.empty() && m_bank.killed.empty());
    c->SetAction(1, 1, nullptr, -1, false);
    EXPECT_EQ(c->Core().aMotionEvents[0].hEffectB, -1);
    EXPECT_EQ(m_bank.stopped.size(), 1u) << "an aged effect is asked to end";
    EXPECT_EQ(c->Core().nMotionEventCountB, 0);
}

// Sounds with an end frame and kept ones are played directly, shown as P, and hold a slot. Once
// and forget keys go out as requests, shown as R, and hold none. The digit is the priority, 1 for
// the kept sound.
TEST_F(Motions, SoundKeysAndTheirSlots)
{
    ActionEventSpec ev;
    const ActionSoundKey keys[] = {SoundKey(2.0f, -4.0f), SoundKey(2.0f, -2.0f), SoundKey(3.0f, 5.0f),
                                   SoundKey(3.0f, -3.0f)};
    for (const ActionSoundKey& k : keys) {
        Add(&ev, MOTION_EVENT_SOUNDS, k);
    }
    auto c = Make(WithEvents(kWalkMotion, ev));
    c->SetAction(1, 0, nullptr, -1, false);
    auto step = [&](f32 a, f32 b) {
        c->SetStep(a, b);
        c->UpdateMotionSounds();
    };
    auto kinds = [&]() {
        std::string s;
        for (const SoundCall& k : c->sounds) {
            s += (k.bRequest ? "R" : "P") + std::to_string(k.nPriority);
        }
        return s;
    };
    const CharaCore& k = c->Core();
    step(3.0f, 4.5f);
    step(5.0f, 6.5f);
    EXPECT_EQ(kinds(), "R0R0P0P1");
    EXPECT_EQ(k.nMotionSoundCount, 2);
    EXPECT_EQ(k.aMotionSounds[0].hSound, 500);
    EXPECT_EQ(k.aMotionSounds[1].hSound, 501);
    EXPECT_EQ(k.aMotionSounds[1].bFlagA, 1) << "kept";
    step(4.0f, 4.0f);
    EXPECT_EQ(kinds(), "R0R0P0P1") << "an unmoved frame away from the motion's end fires nothing";
    step(10.0f, 11.0f);
    EXPECT_EQ(k.aMotionSounds[0].hSound, -1) << "stopped at its end frame";
    EXPECT_EQ(k.nMotionSoundCount, 2) << "the slot stays used";
    // The motion loops: the once key is silent, the forget key plays again,
    // the ended key takes a new slot, the kept one still plays.
    step(20.0f, 1.0f);
    step(1.0f, 4.5f);
    step(5.0f, 6.5f);
    EXPECT_EQ(kinds(), "R0R0P0P1R0P0");
    // The three slots are the ended sound, the kept one and the new play of the ended key. An
    // ended slot is not taken again while the motion runs.
    EXPECT_EQ(k.nMotionSoundCount, 3);

    // Restarting the motion keeps only the kept sound, moved down.
    c->SetAction(1, 0, nullptr, -1, false);
    EXPECT_EQ(k.nMotionSoundCount, 1);
    EXPECT_EQ(k.aMotionSounds[0].hSound, 501);
    // The sound moves from slot 1 to slot 0 but keeps the index of its key, the fourth in the
    // list.
    EXPECT_EQ(k.aMotionSounds[0].nEventIndex, 3);
    EXPECT_EQ(k.aMotionSounds[1].hSound, -1);
    c->SetAction(1, 1, nullptr, -1, false);
    EXPECT_EQ(k.nMotionSoundCount, 0);

    // A seventeenth sound finds no slot.
    ActionEventSpec many;
    for (s32 i = 0; i < 17; ++i) {
        // These keys start together at frame 2 and last until frame 10, so they need their slots
        // at the same time. With 16 slots the last key is not played at all.
        Add(&many, MOTION_EVENT_SOUNDS, SoundKey(1.0f, 5.0f));
    }
    auto m = Make(WithEvents(kWalkMotion, many));
    m->SetAction(1, 0, nullptr, -1, false);
    m->SetStep(1.0f, 3.0f);
    m->UpdateMotionSounds();
    EXPECT_EQ(m->sounds.size(), 16u);
    EXPECT_EQ(m->Core().nMotionSoundCount, 16);
}

TEST_F(Motions, VoiceKeys)
{
    ActionEventSpec ev;
    ActionVoiceKey v{};
    const MotionVoiceKeyHead head{0, 3.0f, 0, 4};
    std::memcpy(v.abHead, &head, sizeof(head));
    // Voice 0 is the first of voiceCues; -1 leaves the other three places empty.
    v.anVoice[0] = 0;
    v.anVoice[1] = v.anVoice[2] = v.anVoice[3] = -1;
    Add(&ev, MOTION_EVENT_VOICES, v);
    Add(&ev, MOTION_EVENT_VOICE_KEYS, MotionVoiceKeyKey{0, 5.0f, 0, 2, 77});
    ActionFileSpec spec = WithEvents(kWalkMotion, ev);
    spec.sound.voiceCues = {"voice_a"};
    auto c = Make(spec);
    c->SetAction(1, 0, nullptr, -1, false);
    c->voices.clear();
    c->SetStep(5.0f, 7.0f);
    c->UpdateMotionSounds();
    ASSERT_EQ(c->voices.size(), 1u);
    EXPECT_EQ(c->voices[0].rfind("cue ", 0), 0u) << c->voices[0];
    EXPECT_EQ(c->voices[0].substr(c->voices[0].size() - 2), ",4");
    c->SetStep(9.0f, 11.0f);
    c->UpdateMotionSounds();
    EXPECT_EQ(c->voices.back(), "key 77,2");
    c->SetStep(5.0f, 12.0f);  // both in range: the voice-key key wins
    c->UpdateMotionSounds();
    // One entry more and not two, although frames 6 and 10 both lie between 5 and 12.
    EXPECT_EQ(c->voices.size(), 3u);
    EXPECT_EQ(c->voices.back(), "key 77,2");
}

TEST_F(Motions, FadeAndCancelKeys)
{
    ActionEventSpec ev;
    // Kind 0 fades out and kind 1 fades in. The first runs from frame 4 to 20, which leaves 15 at
    // frame 5. The second ends at frame 6, which would leave -1 at frame 7, so the lower limit of
    // 2 applies.
    Add(&ev, MOTION_EVENT_FADES, MotionFadeKey{0, 0, 2.0f, 10.0f});
    Add(&ev, MOTION_EVENT_FADES, MotionFadeKey{0, 1, 3.0f, 3.0f});
    // The key at frame 4 switches flags 12 and 13 on together; the one at frame 8 switches 13 off.
    Add(&ev, MOTION_EVENT_CANCELS, MotionCancelKey{0, 0, 2.0f, 0.0f, 1});
    Add(&ev, MOTION_EVENT_CANCELS, MotionCancelKey{0, 1, 4.0f, 0.0f, 0});
    auto c = Make(WithEvents(kWalkMotion, ev));
    c->SetAction(1, 0, nullptr, -1, false);
    const CharaBodyFade& fade = c->Core().bodyFade;
    c->SetStep(4.0f, 5.0f);
    c->UpdateMotionFlags();
    EXPECT_EQ(fade.bOn, 1);
    EXPECT_EQ(fade.fFrom, 1.0f) << "a fade out";
    EXPECT_EQ(fade.fEnd, 15.0f) << "end 20 less the frame";
    EXPECT_EQ(fade.fStart, 0.0f);
    EXPECT_TRUE(c->TestCharaFlag(12));
    EXPECT_TRUE(c->TestCharaFlag(13));
    c->SetStep(6.0f, 7.0f);
    c->UpdateMotionFlags();
    EXPECT_EQ(fade.fFrom, 0.0f) << "a fade in";
    EXPECT_EQ(fade.fEnd, 2.0f) << "at least 2";
    c->SetStep(8.0f, 9.0f);
    c->UpdateMotionFlags();
    EXPECT_FALSE(c->TestCharaFlag(13));
    // Every action request clears both.
    c->SetCharaFlag(13);
    // Flag 13 has been off since frame 8 and is set again first; without that its check below
    // would prove nothing.
    c->SetAction(1, 0, nullptr, -1, false);
    EXPECT_FALSE(c->TestCharaFlag(12));
    EXPECT_FALSE(c->TestCharaFlag(13));
}

}  // namespace
}  // namespace actiontest
