// The in-stage display's pause menu and result screen peers: the screens
// themselves.
#include "stage/actui_links.h"
#include "stage/actui_pause.h"
#include "stage/actui_result.h"

namespace ActUiCtrl {

// Each of these calls fetches the menu through GetPauseMenu and passes the request straight on; no
// member of this object is read or written, so the pause state lives entirely in the menu.
void CActUiPeers::PauseInit() { GetPauseMenu().Init(); }
// The set argument is accepted for the interface but ignored: the menu binds from the pack alone.
void CActUiPeers::PauseBind(CCatAsset* /*pSet*/, CatAssetInfo* pPack) { GetPauseMenu().BindPack(pPack); }
void CActUiPeers::PauseRelease() { GetPauseMenu().Release(); }
void CActUiPeers::PauseOpenTop() { GetPauseMenu().Open(); }
void CActUiPeers::PauseOpenSetupChild(bool bMedals) { GetPauseMenu().OpenSetupChild(bMedals); }
void CActUiPeers::PauseReturnFromViewer() { GetPauseMenu().ReturnFromViewer(); }
void CActUiPeers::PauseUpdate() { GetPauseMenu().Update(); }
void CActUiPeers::PauseDraw() { GetPauseMenu().Draw(); }
bool CActUiPeers::IsPauseDecided() { return GetPauseMenu().GetDecidedFlag(); }
s32 CActUiPeers::GetPauseResult() { return GetPauseMenu().GetResult(); }

// The result calls forward the same way to the object behind GetResult, adding no check of order
// or state, so the caller's sequence reaches the screen unchanged.
void CActUiPeers::ResultInit() { GetResult().Init(); }
void CActUiPeers::ResultLoad() { GetResult().Load(); }
void CActUiPeers::ResultBind() { GetResult().Bind(); }
void CActUiPeers::ResultTerm() { GetResult().Release(); }
void CActUiPeers::ResultSnapshot() { GetResult().TakeSnapshot(); }
void CActUiPeers::ResultStart() { GetResult().Start(); }
void CActUiPeers::ResultUpdate() { GetResult().Update(); }
void CActUiPeers::ResultDraw() { GetResult().Draw(); }
bool CActUiPeers::IsResultFinished() { return GetResult().IsFinished(); }

}  // namespace ActUiCtrl
