/*
 * Answers the display's questions about the party and the tower run from the running game's global
 * functions, and keeps the two links through which the display reaches its peers and its menus. A
 * registered object replaces the default answers until null is set. The voice object works in the
 * other direction, handing a line from the sound layer to the speech popup.
 */
#include "stage/actui_links.h"

#include "base/link.h"
#include "chara/ccharacter.h"
#include "chara/party.h"
#include "data/game_state.h"
#include "sound/chara_act_voice.h"
#include "stage/actstage.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_pieces.h"

namespace ActUiCtrl {

namespace {

CLink<CActUiPeers> s_actuiLinksPeers("ActUiPeers");
CLink<CActUiMenuLinks> s_menus("ActUiMenus");

class CActUiVoice final : public CActVoiceLinks {
public:
    void ShowActVoiceText(s32 iIndex, u32 uKey) override { ShowSpeech(iIndex, uKey); }
};
CActUiVoice s_voice;

}  // namespace

bool CActUiPeers::HasPartner() { return HasPartnerInField(); }
// The leading :: is needed: without it the name finds this method, which would call itself without
// end.
bool CActUiPeers::IsPartnerVoiceBusy() { return ::IsPartnerVoiceBusy(); }
s32 CActUiPeers::GetPartnerCharaNo() { return ::GetPartnerCharaNo(); }

bool CActUiPeers::GetLeaderSkills(bool* pbTransformed, s32* paiCosts)
{
    CCharacter* pLeader = GetLeaderCharacter();
    // Both outputs stay unwritten here, so a caller must test the result before reading them.
    if (pLeader == nullptr) {
        return false;
    }
    *pbTransformed = pLeader->IsTransformed();
    for (s32 i = 0; i < 3; ++i) {
        // The cost the skill in slot i charges when its button starts it.
        const s32 nSkill = pLeader->GetSkillId(i);
        // A negative id costs 0 and skips the lookup: ids 12, -1, 7 look up the first and third
        // costs only.
        paiCosts[i] = nSkill < 0 ? 0 : s32(pLeader->GetSkillCost(nSkill));
    }
    return true;
}

s32 CActUiPeers::GetTowerRunFloor() { return ::GetTowerRunFloor(); }

void SetActUiPeers(CActUiPeers* pPeers) { s_actuiLinksPeers.Set(pPeers); }
CActUiPeers& Peers() { return s_actuiLinksPeers.Get(); }

void SetActUiMenuLinks(CActUiMenuLinks* pLinks) { s_menus.Set(pLinks); }
CActUiMenuLinks& ActUiMenus() { return s_menus.Get(); }

CActVoiceLinks* GetActUiVoiceLinks() { return &s_voice; }

}  // namespace ActUiCtrl
