/*
 * Runs a scripted scene as a state machine over one table entry's command list. A request makes
 * the next Begin prepare the actors and the stage; Step then executes commands in order until one
 * starts a wait or the list runs out. Commands act through the actor slots, the linked objects and
 * the stage links. Clear empties the slots, so actors are set after it and before that Begin,
 * because Start prepares just those it finds there. End gives control back if the entry asks for
 * it, then clears the scene.
 */
#include "stage/cseqplayer.h"

#include "actor/hitstop.h"
#include "chara/ccharacter.h"
#include "data/boot_groups.h"
#include "data/quest_table.h"
#include "graphics/ctexture.h"
#include "graphics/kmd/ckcm.h"
#include "graphics/render_state.h"
#include "graphics/screen_fade.h"
#include "graphics/sprite_draw.h"
#include "sound/chara_act_voice.h"
#include "stage/ccameramgr.h"
#include "stage/ceventctrl.h"
#include "stage/cfieldctrl.h"
#include "stage/event_links.h"
#include "system/cvsync.h"
#include "system/startup_keys.h"

namespace {

// Values of word 0 in a wait command (type 22). They come from the sequence data, so renumbering
// them changes what existing scenes wait for.
enum : s32 {
    WAIT_TIMER = 0,
    WAIT_FADE = 1,
    WAIT_CAMERA = 2,
};

constexpr s32 kLeaderClearAction = 21;
constexpr s32 kLeaderIrregularAction = 24;

// Truncates rather than rounds, so 0.5 gives 127 and 1.0 gives 255. The input must lie in 0..1:
// the mask keeps the low eight bits and does not clamp.
u32 ByteOf(f32 f)
{
    return static_cast<u32>(f * 255.0f) & 0xFFu;
}

}  // namespace

u32 PackSeqFadeColour(f32 fRed, f32 fGreen, f32 fBlue)
{
    return ByteOf(fRed) << 24 | ByteOf(fGreen) << 16 | ByteOf(fBlue) << 8 | 0xFFu;
}

// A fade or cross fade still running counts as not covered, even at full alpha, so RefadeIfCovered
// does not cut into it.
bool IsScreenFadedOut()
{
    const FadeSystem& fade = GetFadeSystem();
    return fade.iState == FADE_IDLE && fade.iCrossFade == 0 && fade.fAlpha >= 1.0f;
}

CSeqPlayer::CSeqPlayer()
{
    // Reset reads the stage link to carry it over, so it needs a value first.
    m_pStage = nullptr;
    Reset();
}

CEventStageLinks& CSeqPlayer::Stage() const
{
    return m_pStage != nullptr ? *m_pStage : GetDefaultEventStageLinks();
}

void CSeqPlayer::Clear()
{
    m_iState = SEQ_STATE_IDLE;
    for (CCharacter*& p : m_apActor) {
        p = nullptr;
    }
    m_pEntry = nullptr;
    m_pWait = nullptr;
    m_fWaitTimer = 0.0f;
    m_iIndex = 0;
    m_bStill = 0;
}

void CSeqPlayer::Reset()
{
    CEventStageLinks* pStage = m_pStage;
    Clear();
    m_pScreen = nullptr;
    m_pEvents = nullptr;
    m_pCamera = nullptr;
    m_pField = nullptr;
    m_pStage = pStage;  // the enemy side stays linked
    ClearCaption(&m_caption);
}

// An unknown key leaves the entry null. Step then does nothing and the finished state is not
// reached, so the result must be checked before Request.
bool CSeqPlayer::SelectSequence(u32 uKey)
{
    m_pEntry = FindSeqEntry(uKey);
    return m_pEntry != nullptr;
}

// The scan goes on past a row whose form rule refuses the flag, since a later row may hold the
// same key. Key 0 matches nothing, and without a table the answer is false.
bool CSeqPlayer::HasSequence(u32 uKey, s32 iFormFlag) const
{
    const CSeqEntry* pTable = GetSeqTable();
    for (s32 i = 0; pTable != nullptr && i < SEQ_TABLE_COUNT; ++i) {
        if (uKey != 0 && pTable[i].uKey == uKey && SeqFormRuleAccepts(pTable[i].iFormRule, iFormFlag)) {
            return true;
        }
    }
    return false;
}

bool CSeqPlayer::HasSequenceWithRule(u32 uKey, s32 iRule) const
{
    const CSeqEntry* pTable = GetSeqTable();
    for (s32 i = 0; pTable != nullptr && i < SEQ_TABLE_COUNT; ++i) {
        if (uKey != 0 && pTable[i].uKey == uKey && pTable[i].iFormRule == iRule) {
            return true;
        }
    }
    return false;
}

void CSeqPlayer::SetActor(s32 iIndex, CCharacter* pChara)
{
    if (iIndex >= 0 && iIndex < SEQ_ACTORS) {
        m_apActor[iIndex] = pChara;
    }
}

void CSeqPlayer::SetLinks(CEventCtrl* pEvents, CCameraMgr* pCamera, CFieldCtrl* pField, CEventStageLinks* pStage)
{
    m_pEvents = pEvents;
    m_pCamera = pCamera;
    m_pField = pField;
    m_pStage = pStage;
}

void CSeqPlayer::RefadeIfCovered()
{
    // A scene (or the play after it) that begins under a cover left by the
    // stage uncovers from that colour: covering again would keep the clear
    // scene and the result screen drawn over its still black to the end.
    if (IsScreenFadedOut()) {
        const FadeSystem& fade = GetFadeSystem();
        FadeInColor(SEQ_REFADE_FRAMES, PackSeqFadeColour(fade.fRed, fade.fGreen, fade.fBlue), 1.0f);
    }
}

// Must come before Step in the frame: it turns a request into the running state, so the first
// commands run in that same frame. The caption is updated in every state, idle included.
void CSeqPlayer::Begin()
{
    if (m_iState == SEQ_STATE_REQUESTED) {
        Start();
        m_iState = SEQ_STATE_RUNNING;
    }
    UpdateCaption(&m_caption);
}

void CSeqPlayer::Start()
{
    CEventStageLinks& stage = Stage();
    for (CCharacter* pActor : m_apActor) {
        if (pActor == nullptr) {
            continue;
        }
        pActor->StopAllEffects(true);
        pActor->SetActive(true);
        // A hide time left by the fight (a pair attack hides the leader
        // until it ends) would stand still while the scene drives it.
        pActor->SetHideTime(0.0f);
        pActor->SetEventDriven(true);
        pActor->SetEventTransform(*pActor->GetPosition(), *pActor->GetRotation());
        stage.PrepareForSequence(pActor);
    }
    stage.EnterCutIn();
    stage.PauseEffects(true);
    StopSlowMotion();
    EndHitStop();
    SetEnemyVoiceMute(true);
    // Enemies are stopped just for an entry that will not return to play; for such an entry End
    // restores nothing either.
    if (m_pEntry != nullptr && m_pEntry->bResume == 0) {
        stage.StopAllEnemies();
    }
    RefadeIfCovered();
    if (m_pCamera != nullptr) {
        m_pCamera->SetEnabled(true);
    }
}

void CSeqPlayer::Step()
{
    if (m_pEntry == nullptr) {
        return;
    }
    if (m_iState == SEQ_STATE_WAITING && m_pWait != nullptr) {
        bool bEnded = true;
        switch (m_pWait->GetInt(0)) {
        case WAIT_TIMER:
            // With a timer of 30 and a step of 1 the 30th check reaches 0, and the next command
            // runs on the call after it. A smaller scaled step stretches the wait.
            m_fWaitTimer -= GetScaledFrameStep();
            bEnded = m_fWaitTimer <= 0.0f;
            break;
        case WAIT_FADE:
            bEnded = IsFadeIdle();
            break;
        case WAIT_CAMERA:
            bEnded = m_pCamera == nullptr || m_pCamera->IsCameraMotionFinished();
            break;
        default:
            break;
        }
        if (bEnded) {
            m_iState = SEQ_STATE_RUNNING;
            m_pWait = nullptr;
        }
        return;  // the next command runs on the next frame
    }
    if (m_iState != SEQ_STATE_RUNNING) {
        return;
    }
    // Runs commands back to back within the frame until one starts a wait. The index moves on past
    // the wait command too, so the scene resumes at the one after it.
    while (m_iIndex < m_pEntry->iCount && m_iState == SEQ_STATE_RUNNING) {
        Execute(m_pEntry->pCmds[m_iIndex]);
        ++m_iIndex;
    }
    // A wait in last place delays the end: with 5 commands the index is already 5 but the state is
    // waiting, so the scene finishes on the call after the wait has ended.
    if (m_iIndex >= m_pEntry->iCount && m_iState == SEQ_STATE_RUNNING) {
        m_iState = SEQ_STATE_FINISHED;
    }
}

// Puts an actor at a place marked in the event data. An unhandled type, or one with no place
// found, falls back to the start place; if that is missing too, the actor is left alone. The slot
// must be filled, which Execute checks before calling.
void CSeqPlayer::PlacedAt(s32 iActor, s32 iEventType, bool bSnap)
{
    CCharacter* pActor = m_apActor[iActor];
    if (m_pEvents == nullptr) {
        return;
    }
    Vector4 pos, rot;
    bool bFound = false;
    if (iEventType == EVENT_START || iEventType == EVENT_CLEAR_POS) {
        bFound = m_pEvents->FindEventPos(&pos, &rot, iEventType, -1);
    } else if (iEventType == EVENT_COS_BREAK_POS) {
        bFound = m_pEvents->FindCosBreakPos(*pActor->GetPosition(), &pos, &rot);
    }
    if (!bFound) {
        bFound = m_pEvents->FindEventPos(&pos, &rot, EVENT_START, -1);
    }
    if (!bFound) {
        return;
    }
    if (bSnap && m_pField != nullptr) {
        const f32 fGround = m_pField->GetGridHeight(pos, nullptr, true);
        // Without ground under the place the height stays as it was.
        if (fGround >= FIELD_NO_GROUND) {
            pos.y = fGround;
        }
    }
    pos.w = 1.0f;
    pActor->SetEventTransform(pos, rot);
}

// Carries out one command. Word 0 is a slot, a switch, an effect id or a key depending on the
// type, so pActor has meaning only where the command names a slot: a switch value of 1 also
// resolves slot 1.
void CSeqPlayer::Execute(const CSeqCmd& cmd)
{
    CEventStageLinks& stage = Stage();
    const s32 a = cmd.GetInt(0);
    // Actor commands name a slot in word 0; an empty slot skips them.
    CCharacter* pActor = a >= 0 && a < SEQ_ACTORS ? m_apActor[a] : nullptr;
    switch (cmd.iType) {
    case 3:
        StartEventVoice(&m_caption, cmd.GetText(0));
        break;
    case 8:
        if (pActor != nullptr) {
            PlacedAt(a, cmd.GetInt(1), cmd.GetByte(2) == 1);
        }
        break;
    case 9:
        if (pActor != nullptr) {
            pActor->SetEventTransform(Vector4(cmd.GetFloat(1), cmd.GetFloat(2), cmd.GetFloat(3), 1.0f),
                                      Vector4(0.0f, cmd.GetFloat(4), 0.0f, 0.0f));
        }
        break;
    case 10:
        m_bStill = a == 1 ? 1 : 0;
        break;
    case 11: {
        EffectParam param;
        param.Clear();
        param.uEffectId = static_cast<u32>(a);
        param.position = Vector4(cmd.GetFloat(1), cmd.GetFloat(2), cmd.GetFloat(3), 1.0f);
        if (cmd.GetByte(4) == 1) {
            param.uGroupKey = GetFixedNameKey(FIXED_NAME_PROC_DEMOEFFECT);
        }
        stage.PlayEffect(param);
        break;
    }
    case 12:
        if (pActor != nullptr) {
            EffectParam param;
            param.Init(pActor);
            param.uEffectId = static_cast<u32>(cmd.GetInt(1));
            param.iModelRow = pActor->GetBodyRow();
            // A node the body does not have becomes node 0, so the effect is still played.
            const s32 iNode = pActor->FindBodyNodeByKey(cmd.GetKey(2));
            param.iNode = iNode < 0 ? 0 : iNode;
            param.uGroupKey = GetFixedNameKey(FIXED_NAME_PROC_DEMOEFFECT);
            stage.PlayEffect(param);
        }
        break;
    case 13:
        // The sense is inverted: 1 lets the effects run again, other values pause them. Start has
        // already paused them.
        stage.PauseEffects(a != 1);
        break;
    case 14:
        stage.StopEffectGroup(GetFixedNameKey(FIXED_NAME_PROC_DEMOEFFECT), false);
        break;
    case 15:
        if (pActor != nullptr) {
            if (CTexture* pBreak = stage.GetCostumeBreakTexture(pActor); pBreak != nullptr) {
                stage.SetNamedTexture(SEQ_BREAK_TEXTURE_NAME, pBreak);
            }
            stage.ApplyCostumeChange(pActor);
        }
        break;
    case 16:
        if (a == 1) {
            stage.PlayCutIn(0, m_pScreen);
        } else {
            stage.StopCutIn();
        }
        break;
    case 17:
        if (pActor != nullptr) {
            stage.PlayEventAction(pActor, cmd.GetInt(1), cmd.GetInt(2));
        }
        break;
    case 18:
        if (pActor != nullptr) {
            stage.SetExpression(pActor, cmd.GetInt(1));
        }
        break;
    case 19:
        // A low half-word of 0 poses slot 0; another value fills slot 1 with that actor's partner.
        // Start has already run by now, so the partner needs its own activation and preparation
        // here.
        if (cmd.GetLow16(0) == 0) {
            if (m_apActor[0] != nullptr) {
                stage.EnterEventPose(m_apActor[0]);
            }
        } else if (m_apActor[0] != nullptr) {
            // The partner may be off the field (not active, so neither
            // listed for the draw nor drawn): the scene brings it on.
            m_apActor[1] = m_apActor[0]->GetPartnerChara();
            if (m_apActor[1] != nullptr) {
                m_apActor[1]->SetActive(true);
                stage.PrepareForSequence(m_apActor[1]);
                stage.EnterEventPose(m_apActor[1]);
            }
        }
        break;
    case 20:
        // A refused spawn leaves slot 2 empty; its later commands are skipped.
        m_apActor[2] = stage.SpawnEventEnemy(cmd.GetKey(0));
        if (m_apActor[2] != nullptr) {
            stage.EnterEventPose(m_apActor[2]);
        }
        break;
    case 21:
        if (pActor != nullptr) {
            pActor->SetActive(false);
        }
        break;
    case 22:
        // Points into the entry's command array, which must therefore stay in place while the wait
        // lasts.
        m_pWait = &cmd;
        if (a == WAIT_TIMER) {
            m_fWaitTimer = static_cast<f32>(cmd.GetInt(1));
        }
        m_iState = SEQ_STATE_WAITING;
        break;
    case 24:
        if (pActor != nullptr) {
            stage.SetAttachmentsShown(pActor, cmd.GetInt(1) == 1);
        }
        break;
    case 26:
        if (m_pCamera != nullptr) {
            m_pCamera->SetEnabled(a != 0);
        }
        break;
    case 27:
        if (m_pCamera != nullptr) {
            CKcm* pMotion = AsCameraMotion(FindActCameraMotion(cmd.GetKey(1)));
            if (pMotion != nullptr) {
                m_pCamera->PlayCameraMotion(pMotion, pActor != nullptr ? pActor : m_pCamera->GetPlayer(), 1, 0.0f,
                                            -1.0f, false);
            }
        }
        break;
    case 28: {
        const f32 fFrames = cmd.GetFloat(0);
        const u32 uColour = static_cast<u32>(cmd.GetInt(1));
        // The fade does not hold the scene; later commands run on unless a WAIT_FADE wait follows.
        if (cmd.GetByte(2) != 0) {
            FadeOutColor(fFrames, uColour, 1.0f);
        } else {
            FadeInColor(fFrames, uColour, 1.0f);
        }
        break;
    }
    case 29: {
        const bool bIrregular = IsIrregularQuest(-1) && !IsIrregularAdvSeen(-1) && !IsQuestCleared(-1);
        stage.RequestLeaderAction(bIrregular ? kLeaderIrregularAction : kLeaderClearAction);
        break;
    }
    default:  // 0, 1, 2, 4, 5, 6, 7, 23, 25 (range markers)
        break;
    }
}

void CSeqPlayer::UpdateActors()
{
    for (CCharacter* pActor : m_apActor) {
        if (pActor != nullptr) {
            pActor->Update(1.0f);
        }
    }
}

void CSeqPlayer::AnimateActors(f32 fStep)
{
    for (CCharacter* pActor : m_apActor) {
        if (pActor != nullptr) {
            pActor->Animate(fStep);
        }
    }
}

void CSeqPlayer::CalcActors()
{
    for (CCharacter* pActor : m_apActor) {
        if (pActor != nullptr) {
            pActor->CalcNodes();
            pActor->SpareHook();
        }
    }
}

// Jumps to the end marker of the skippable range, leaving the commands before it unexecuted. With
// markers at 2 and 9 an index of 5 becomes 9, while 1 or 10 changes nothing and gives false. A
// scene without both markers cannot be skipped.
bool CSeqPlayer::Skip()
{
    if (m_pEntry == nullptr || (m_iState != SEQ_STATE_RUNNING && m_iState != SEQ_STATE_WAITING)) {
        return false;
    }
    s32 iStart = -1, iEnd = -1;
    for (s32 i = 0; i < m_pEntry->iCount; ++i) {
        const CSeqCmd& cmd = m_pEntry->pCmds[i];
        if (cmd.iType == 25) {
            (cmd.GetInt(0) == 0 ? iStart : iEnd) = i;
        }
    }
    if (iStart < 0 || iEnd < 0 || m_iIndex < iStart || m_iIndex > iEnd) {
        return false;
    }
    m_iState = SEQ_STATE_RUNNING;
    // The wait is dropped with the jump, or Step would go on checking it.
    m_pWait = nullptr;
    m_iIndex = iEnd;
    if (m_pCamera != nullptr) {
        m_pCamera->StopCameraMotion();
    }
    return true;
}

// Returns the actors, the camera and the stage to play when bResume is 1; otherwise they stay as
// the scene left them. Clear comes last because the loop still needs the slots and the entry.
void CSeqPlayer::End()
{
    CEventStageLinks& stage = Stage();
    if (m_pEntry != nullptr && m_pEntry->bResume == 1) {
        for (CCharacter* pActor : m_apActor) {
            if (pActor == nullptr) {
                continue;
            }
            pActor->SetEventDriven(false);
            stage.SetAttachmentsShown(pActor, true);
            stage.ReturnToNeutral(pActor);
            stage.SetExpression(pActor, 0);
        }
        if (m_pCamera != nullptr) {
            m_pCamera->ChooseMode(false);
            m_pCamera->SetEnabled(true);
        }
        stage.EnterPlay();
        stage.PauseEffects(false);
        if (m_pCamera != nullptr) {
            m_pCamera->SetEnabled(true);
        }
    }
    RefadeIfCovered();
    Clear();
}

// True in the finished state as well, so the still stays up until End clears the flag.
bool CSeqPlayer::IsStillShown() const
{
    return m_pScreen != nullptr && m_iState != SEQ_STATE_IDLE && m_bStill != 0;
}

void CSeqPlayer::DrawStill() const
{
    if (!IsStillShown()) {
        return;
    }
    SetTextureOfSet(m_pScreen->GetEntries(), m_pScreen->GetCount(), 0, 0);
    SpriteQuad quad{};
    quad.fX = 0.0f;
    quad.fY = 0.0f;
    quad.fDepth = 1.0f;
    quad.fWidth = 1.0f;
    quad.fHeight = 1.0f;
    quad.fLeftU = 0.0f;
    quad.fRightU = 1.0f;
    quad.fTopV = 0.0f;
    quad.fBottomV = 1.0f;
    quad.fRed = quad.fGreen = quad.fBlue = quad.fAlpha = 1.0f;
    DrawSprite(&quad, 0.0f);
}

// The idle test is needed because Clear leaves the caption alone: a caption still running at End
// would otherwise stay on screen. The leading :: picks the free function, which this method's name
// hides.
void CSeqPlayer::DrawCaption() const
{
    if (m_iState != SEQ_STATE_IDLE) {
        ::DrawCaption(&m_caption);
    }
}
