/*
 * Forwards the in-stage display's peer calls to the party functions, the pause menu and the result
 * screen. The peers object has no fields and checks no order, so keeping steps such as init, load
 * and bind in sequence is left to the caller.
 */
#include "stage/actstage_peers.h"

#include "chara/party.h"
#include "stage/actstage.h"
#include "stage/actui_pause.h"
#include "stage/actui_result.h"

namespace {

using ActUiCtrl::GetPauseMenu;
using ActUiCtrl::GetResult;

class CActStagePeers final : public ActUiCtrl::CActUiPeers {
public:
    // The count includes the leader, so a party of 1 has no partner.
    bool HasPartner() override { return GetPartyMemberCount() >= 2; }
    bool IsPartnerVoiceBusy() override { return ::IsPartnerVoiceBusy(); }
    s32 GetPartnerCharaNo() override { return ::GetPartnerCharaNo(); }
    void PauseInit() override { GetPauseMenu().Init(); }
    void PauseBind(CCatAsset* /*pSet*/, CatAssetInfo* pPack) override { GetPauseMenu().BindPack(pPack); }
    void PauseOpenTop() override { GetPauseMenu().Open(); }
    void PauseOpenSetupChild(bool bMedals) override { GetPauseMenu().OpenSetupChild(bMedals); }
    void PauseReturnFromViewer() override { GetPauseMenu().ReturnFromViewer(); }
    void PauseUpdate() override { GetPauseMenu().Update(); }
    void PauseDraw() override { GetPauseMenu().Draw(); }
    bool IsPauseDecided() override { return GetPauseMenu().GetDecidedFlag(); }
    // This GetResult is the pause menu's own member, not the result screen accessor of the same
    // name brought in above.
    s32 GetPauseResult() override { return GetPauseMenu().GetResult(); }
    void ResultInit() override { GetResult().Init(); }
    void ResultLoad() override { GetResult().Load(); }
    void ResultBind() override { GetResult().Bind(); }
    void ResultTerm() override { GetResult().Release(); }
    void ResultSnapshot() override { GetResult().TakeSnapshot(); }
    void ResultStart() override { GetResult().Start(); }
    void ResultUpdate() override { GetResult().Update(); }
    void ResultDraw() override { GetResult().Draw(); }
    bool IsResultFinished() override { return GetResult().IsFinished(); }
    // The stage's init sets this floor to the entry floor, and it stays so until
    // SetStageTowerRunFloor changes it.
    s32 GetTowerRunFloor() override { return ::GetTowerRunFloor(); }
};

CActStagePeers s_peers;

}  // namespace

ActUiCtrl::CActUiPeers* GetActStagePeers() { return &s_peers; }
