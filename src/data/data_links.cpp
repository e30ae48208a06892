/*
 * Keeps one named link for each of the three upward interfaces; the setters hand it the owner's
 * object and the accessors return what it currently holds.
 */
#include "data/data_links.h"

namespace {

CLink<CDataSoundLinks> s_sound("DataSound");
CLink<CDataUiLinks> s_ui("DataUi");
CLink<CDataGameLinks> s_game("DataGame");

}  // namespace

void SetDataSoundLinks(CDataSoundLinks* pLinks) { s_sound.Set(pLinks); }
void SetDataUiLinks(CDataUiLinks* pLinks) { s_ui.Set(pLinks); }
void SetDataGameLinks(CDataGameLinks* pLinks) { s_game.Set(pLinks); }

CDataSoundLinks& DataSound() { return s_sound.Get(); }
CDataUiLinks& DataUi() { return s_ui.Get(); }
CDataGameLinks& DataGame() { return s_game.Get(); }
