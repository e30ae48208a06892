#include "data/data_links.h"

#include "data/chara_resource.h"

namespace {

CDataSoundLinks s_defaultSound;
CDataUiLinks s_defaultUi;
CDataRuntimeLinks s_defaultRuntime;
CDataGameLinks s_defaultGame;

CDataSoundLinks* s_pSound = nullptr;
CDataUiLinks* s_pUi = nullptr;
CDataRuntimeLinks* s_pRuntime = nullptr;
CDataGameLinks* s_pGame = nullptr;

}  // namespace

void SetDataSoundLinks(CDataSoundLinks* pLinks) { s_pSound = pLinks; }
void SetDataUiLinks(CDataUiLinks* pLinks) { s_pUi = pLinks; }
void SetDataRuntimeLinks(CDataRuntimeLinks* pLinks) { s_pRuntime = pLinks; }
void SetDataGameLinks(CDataGameLinks* pLinks) { s_pGame = pLinks; }

CDataSoundLinks& DataSound() { return s_pSound ? *s_pSound : s_defaultSound; }
CDataUiLinks& DataUi() { return s_pUi ? *s_pUi : s_defaultUi; }
CDataRuntimeLinks& DataRuntime() { return s_pRuntime ? *s_pRuntime : s_defaultRuntime; }
CDataGameLinks& DataGame() { return s_pGame ? *s_pGame : s_defaultGame; }

void CDataGameLinks::RequestCharaPack(u32 uFormKey, const FormRecord& form, s32 iKind)
{
    CharaRequest request{uFormKey, 0, 0, 0, iKind};
    FillCharaRequest(&form, &request);
    GetCharaResourceMgr()->Request(&request);
}
