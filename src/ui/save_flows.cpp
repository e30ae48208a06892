// The slot save and the unlock notices (see save_flows.h).
#include "ui/save_flows.h"

#include <cstdio>

#include "data/game_data.h"
#include "data/game_text.h"
#include "data/quest_unlocks.h"
#include "data/save_machine.h"
#include "data/unlock_rules.h"
#include "sound/sys_voice.h"
#include "system/achievement.h"
#include "system/name_hash.h"
#include "system/random_gen.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"

namespace {

constexpr s32 kLilyTutorialPage = 16;
constexpr s32 kLilyAchievement = 24;
constexpr s32 kMsgBoxNotice = 3;

CGameSaveFlow s_GameSaveFlow;
CUnlockNotice s_UnlockNotice;

const char* OrEmpty(const char* pszText)
{
    return pszText ? pszText : "";
}

}  // namespace

CGameSaveFlow& GetGameSaveFlow() { return s_GameSaveFlow; }
CUnlockNotice& GetUnlockNotice() { return s_UnlockNotice; }

void CGameSaveFlow::Reset()
{
    m_iState = -1;
    m_iResult = 0;
    m_uFailed = 0;
}

// States: 0 start the slot save, 1 wait for it, 2 start the system half,
// 3 wait for it, 4 say a failed write, 5 wait for that notice to close.
// A slot that could not be written still has the system half written (the
// settings and records do not belong to the slot), without the story's
// unlock, which only a saved game earns; a window closed without a slot
// ends the flow at once.
void CGameSaveFlow::Step()
{
    switch (m_iState) {
    case 0:
        m_uFailed = 0;
        StartGameSave();
        m_iState = 1;
        break;
    case 1: {
        const s32 iResult = SystemSaveLoadProc();
        if (iResult == SAVE_RESULT_RUNNING) {
            break;
        }
        const bool bWriteFailed = iResult != SAVE_RESULT_DONE && GetSaveFailure() == SAVE_FAILURE_WRITE;
        EndSystemSaveLoad();
        m_iResult = iResult;
        if (bWriteFailed) {
            m_uFailed |= SAVE_FAILED_SLOT;
        }
        m_iState = iResult == SAVE_RESULT_DONE || bWriteFailed ? 2 : -1;
        break;
    }
    case 2:
        if ((m_uFailed & SAVE_FAILED_SLOT) == 0) {
            UnlockVsModeAfterStory();
        }
        StartSystemSave(SYS_SAVE_KIND_ALL);
        m_iState = 3;
        break;
    case 3: {
        const s32 iResult = SystemSaveLoadProc();
        if (iResult == SAVE_RESULT_RUNNING) {
            break;
        }
        EndSystemSaveLoad();
        if (iResult != SAVE_RESULT_DONE) {
            m_uFailed |= SAVE_FAILED_SYSTEM;
        }
        m_iState = m_uFailed != 0 ? 4 : -1;
        break;
    }
    case 4: {
        const char* pszText =
            GetHelpText((m_uFailed & SAVE_FAILED_SLOT) != 0 ? "SAVE_FAILED" : "SAVE_SYSTEM_FAILED", 0);
        if (pszText == nullptr || pszText[0] == '\0') {
            std::fprintf(stderr, "save: the failure has no text to show\n");
            m_iState = -1;
            break;
        }
        MsgBoxSetText(pszText);
        MsgBoxOpen(kMsgBoxNotice);
        m_iState = 5;
        break;
    }
    case 5:
        if (MsgBoxIsClosed()) {
            m_iState = -1;
        }
        break;
    default:
        break;
    }
}

void CUnlockNotice::Reset()
{
    m_iState = -1;
    m_iShown = 0;
    m_uLilyNotice = 0;
    m_szText[0] = '\0';
}

void CUnlockNotice::Step()
{
    switch (m_iState) {
    case 0:
        m_uLilyNotice = 0;
        if (GetUnlockNoticeCount() == 0) {
            m_iState = -1;
            break;
        }
        m_iShown = 0;
        m_iState = 1;
        break;
    case 1: {
        const UnlockNotice* pNotice = GetUnlockNoticeEntry(m_iShown);
        const UnlockNotice notice = pNotice ? *pNotice : UnlockNotice{};
        const bool bItemOrCostume = notice.iKind >= 1 && notice.iKind <= 4;
        // The notice's own text: the item's or the character's name, or the
        // whole notice.
        const char* pszOwn = nullptr;
        if (notice.iKind == 1) {
            pszOwn = GetTableTextByKey(TEXT_KIND_BUKI, notice.uKey, 0);
            std::snprintf(m_szText, sizeof(m_szText), "%s%s", OrEmpty(pszOwn),
                          OrEmpty(GetTableText(TEXT_KIND_TUTORIAL, "Op_Acce", 0)));
        } else if (bItemOrCostume) {
            char szLabel[24];
            std::snprintf(szLabel, sizeof(szLabel), "Op_Cos%02d", notice.iKind - 2);
            pszOwn = GetNameTextByKey(notice.uKey, 0);
            std::snprintf(m_szText, sizeof(m_szText), "%s%s", OrEmpty(pszOwn),
                          OrEmpty(GetTableText(TEXT_KIND_TUTORIAL, szLabel, 0)));
        } else {
            pszOwn = GetTableTextByKey(TEXT_KIND_TUTORIAL, notice.uKey, 0);
            std::snprintf(m_szText, sizeof(m_szText), "%s", OrEmpty(pszOwn));
        }
        if (notice.uKey == CalcNameHash("Op_LilyAttack")) {
            m_uLilyNotice = 1;
        }
        if (pszOwn == nullptr || pszOwn[0] == '\0') {
            // No box without its words: the unlock stands, its notice is
            // said on the error stream only.
            std::fprintf(stderr, "unlock notice: no text for the key 0x%08X (kind %d); the notice is not shown\n",
                         static_cast<unsigned>(notice.uKey), static_cast<int>(notice.iKind));
            m_iState = 2;
            break;
        }
        if (notice.uKey != CalcNameHash("All_Quest_Clear") && notice.uKey != CalcNameHash("Op_VSMode_Champ")) {
            if (bItemOrCostume) {
                PlaySelectVoice(GetRandomGen().GetIntRange(0, CHARA_COUNT - 1), false);
            } else {
                PlayNoticeVoice();
            }
        }
        MsgBoxSetText(m_szText);
        MsgBoxOpen(kMsgBoxNotice);
        m_iState = 2;
        break;
    }
    case 2:
        if (!MsgBoxIsClosed()) {
            break;
        }
        ++m_iShown;
        if (m_iShown < GetUnlockNoticeCount()) {
            m_iState = 1;
            break;
        }
        ClearUnlockNotices();
        m_iState = m_uLilyNotice ? 3 : -1;
        break;
    case 3:
        if (!IsTutorialSeen(kLilyTutorialPage)) {
            GetTutorialLauncher().Open(kLilyTutorialPage);
        }
        UnlockAchievement(kLilyAchievement);
        m_iState = 4;
        break;
    case 4:
        // The page is stepped here until it has closed.
        GetTutorialLauncher().Update();
        if (GetTutorialLauncher().IsIdle()) {
            m_iState = -1;
        }
        break;
    default:
        break;
    }
}

bool IsSaveWriteUnderway()
{
    const s32 iFlow = s_GameSaveFlow.m_iState;
    return (iFlow == 1 && IsSlotWriteUnderway()) || iFlow == 2 || iFlow == 3 || GetSysAutoSave().m_iState == 0 ||
           GetSysAutoSave().m_iState == 1;
}

bool FinishSaveWrites(s32 iStepLimit)
{
    for (s32 i = 0; i < iStepLimit && IsSaveWriteUnderway(); ++i) {
        // The game save's writes (states 0..3); its failure notice (4, 5)
        // waits for the player and is no write.
        if (s_GameSaveFlow.m_iState >= 0 && s_GameSaveFlow.m_iState <= 3) {
            s_GameSaveFlow.Step();
        } else {
            GetSysAutoSave().Step();
        }
    }
    return !IsSaveWriteUnderway();
}
