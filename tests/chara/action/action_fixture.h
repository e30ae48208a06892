// Action machine test bed: a real character on the global cast lists with
// action data built by the writers (action file, attack file, parameter
// file). The effect bank, the model effects, the sound and voice slots and
// the fades are recorded by the subclass instead of played; the body frame
// is scripted so that motion events can be stepped frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "chara/chara_effect_bank.h"
#include "chara/motion_event_keys.h"
#include "chara/frame/chara_fixture.h"
#include "effect/cbm3ctrl.h"
#include "graphics/kmd/ckmo.h"
#include "tools/atk_data_writer.h"

namespace actiontest {

struct SoundCall {
    bool bRequest;  // RequestSe (true) or PlaySeAt
    s32 nCue;
    s32 nPriority;
};

class ActChara : public CCharacter {
public:
    ActChara()
    {
        Reset();
        SetKind(CAST_KIND_PARTY);
        SetShape(SHAPE_CAPSULE);
        const s32 counts[5] = {0, 0, 1, 0, 0};  // row 2 is the body row
        CreateModelRows(5, nullptr, 0, counts);
        InitStats();
        m_stats.fMaxHp = m_stats.fHp = 100.0f;
        m_stats.fMaxSp = m_stats.fSp = 100.0f;
        m_stats.nLevel = 10;
    }
    ~ActChara() override { Release(); }

    CharaCore& C() { return m_core; }
    CharaStats& S() { return m_stats; }
    CharaCurMotion& M() { return m_curMotion; }
    CActionTable& Own() { return m_ownActionTable; }
    CActionTable& Extra(s32 i) { return *ExtraActionTable(i); }
    CKmo** ExtraMotions(s32 i) { return m_aapExtraMotion[i]; }
    void SetExtraCount(s32 n) { m_nExtraActionTables = n; }
    CAtkData& Atk() { return m_atkData; }
    CAtkComboTable& Combo() { return m_comboTable; }
    CAiTable& Ai() { return m_aiTable; }
    CharaComboCursor& Cursor(s32 i) { return m_aComboCursor[i]; }
    void UseCursor(s32 i) { m_pComboCursor = &m_aComboCursor[i]; }
    const AtkComboStep* PrevStep() const { return m_pPrevComboStep; }
    void SetStep(f32 fPrev, f32 fCur)
    {
        m_core.fPrevFrame = fPrev;
        m_core.fFrame = fCur;
    }

    // ---- recorded slots
    s32 PlayModelEffect(const Effect3DParams& req, bool bHold) override
    {
        modelPlayed.push_back(req.nEffect);
        modelHold.push_back(bHold);
        return 0x40000000 | req.nEffect;
    }
    void StopModelEffect(s32 h) override { modelStopped.push_back(h); }
    s32 RequestSe(s32 iCue, s32 iPriority, const Vector3* pPos, const Vector3* pFront) override
    {
        (void)pPos, (void)pFront;
        sounds.push_back({true, iCue, iPriority});
        return 0;
    }
    s32 PlaySeAt(s32 iCue, s32 iPriority, const Vector3* pPos, const Vector3* pFront) override
    {
        (void)pPos, (void)pFront;
        sounds.push_back({false, iCue, iPriority});
        return nNextVoice++;
    }
    bool PlayActionVoice(s32 iRow, s32 iPriority) override
    {
        voices.push_back(std::to_string(iRow) + "," + std::to_string(iPriority));
        return true;
    }
    void PlayVoiceCue(s32 iCue, s32 iPriority) override { voices.push_back("cue " + std::to_string(iCue) + "," + std::to_string(iPriority)); }
    void PlayActionVoiceByKey(s32 iKey, s32 iPriority) override
    {
        voices.push_back("key " + std::to_string(iKey) + "," + std::to_string(iPriority));
    }
    void EndRunningAttack() override { ++nEndRunning; }
    f32 GetSkillCost(s32 n) override
    {
        ++nCostAsked;
        return n >= 0 ? fSkillCost : 0.0f;
    }
    bool IsTransformed() override { return bTransformed; }
    bool GetPartyFlag1() override { return bPartyFlag1; }
    bool GetPartyFlag2() override { return bPartyFlag2; }
    CCharacter* GetPartnerChara() override { return pPartner; }
    f32 GetBodyMotionFrame() override { return fScriptFrame; }
    bool IsMotionSlotEnd(s32 r, s32 iSlot) override
    {
        (void)r, (void)iSlot;
        return bMotionEnded;
    }
    s32 GetActionDataKind() override { return nDataKind; }

    std::vector<s32> modelPlayed;
    std::vector<bool> modelHold;
    std::vector<s32> modelStopped;
    std::vector<SoundCall> sounds;
    std::vector<std::string> voices;
    s32 nNextVoice = 500;
    s32 nEndRunning = 0;
    s32 nCostAsked = 0;
    f32 fSkillCost = 20.0f;
    bool bTransformed = false;
    bool bPartyFlag1 = false;
    bool bPartyFlag2 = false;
    CCharacter* pPartner = nullptr;
    f32 fScriptFrame = 0.0f;
    bool bMotionEnded = false;
    s32 nDataKind = 0;
};

// The effect bank as the characters reach it, recorded: handles count up
// from 100.
class RecordingBank : public CCharaEffectBank {
public:
    s32 Play(const EffectParam& param) override
    {
        played.push_back(param);
        return nNextHandle++;
    }
    void Stop(s32 h, bool bForce) override
    {
        (void)bForce;
        stopped.push_back(h);
    }
    void Kill(s32 h, bool bForce) override
    {
        (void)bForce;
        killed.push_back(h);
    }
    s32 GetEffectId(s32 h) override { return h; }
    void Show(s32 h) override { (void)h; }
    void Hide(s32 h) override { (void)h; }

    std::vector<EffectParam> played;
    std::vector<s32> stopped;
    std::vector<s32> killed;
    s32 nNextHandle = 100;
};

// An action row whose groups 0..7 hold the given slots (-1 none) and whose
// loop-back, end, speed, blend and fifth words are given as stored.
inline ActionRow MakeActionRow(s32 nBodySlot, f32 fLoopBack = 0.0f, f32 fEnd = -1.0f, f32 fSpeed = 1.0f,
                               f32 fBlend = 0.0f, s32 nCameraSlot = -1)
{
    ActionRow row{};
    for (s32 i = 0; i < 8; ++i) {
        row.anWord[i] = -1;
    }
    row.anWord[0] = nBodySlot;
    row.anWord[7] = nCameraSlot;
    const f32 af[5] = {fLoopBack, fEnd, fSpeed, fBlend, 0.0f};
    std::memcpy(&row.anWord[9], af, sizeof(af));
    return row;
}

// Memory, lists and globals of the character test bed, plus motions that a
// character's body slots can point at.
class ActionTest : public charatest::CharaTest {
protected:
    void SetUp() override
    {
        charatest::CharaTest::SetUp();
        SetCharaEffectBank(&m_bank);
    }
    void TearDown() override
    {
        SetCharaEffectBank(nullptr);
        charatest::CharaTest::TearDown();
    }
    // Loads the action file into the character's own table, binds the data
    // and gives every body slot in use a loaded motion.
    void LoadActions(ActChara* c, const ActionFileSpec& spec)
    {
        m_actionBytes.push_back(BuildActionFile(spec));
        const std::vector<u8>& b = m_actionBytes.back();
        ASSERT_TRUE(c->LoadActionTable(&c->Own(), ByteView(b.data(), b.size())));
        c->BindActionData();
        for (s32 m = 0; m < ACTION_ROW_COUNT; ++m) {
            const s32 s = c->Own().aRows[m].anWord[0];
            if (s >= 0 && s < CHARA_MOTION_GROUP_SLOTS) {
                c->GetOwnMotionTable()[s] = &m_motions[size_t(s)];
            }
        }
    }
    // Every action of the built-in map gets a body motion (slot = index % 32).
    ActionFileSpec AllMotions()
    {
        ActionFileSpec spec;
        spec.rows.resize(ACTION_ROW_COUNT);
        for (s32 m = 0; m < ACTION_ROW_COUNT; ++m) {
            spec.rows[size_t(m)] = MakeActionRow(m % CHARA_MOTION_GROUP_SLOTS);
        }
        return spec;
    }
    void LoadAttack(ActChara* c, const AtkFileSpec& spec)
    {
        m_attackBytes.push_back(BuildAttackFile(spec));
        const std::vector<u8>& b = m_attackBytes.back();
        ASSERT_TRUE(c->LoadAtkData(&c->Atk(), &c->Combo(), ByteView(b.data(), b.size())));
    }

    RecordingBank m_bank;
    std::array<CKmo, CHARA_MOTION_GROUP_SLOTS> m_motions;
    std::vector<std::vector<u8>> m_actionBytes;
    std::vector<std::vector<u8>> m_attackBytes;
};

}  // namespace actiontest
