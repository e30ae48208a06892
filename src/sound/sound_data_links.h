// The sound side of the data layer's upward link (data/data_links.h): the
// settings' category volumes and the party's character voice banks. The
// composition root registers GetGameSoundDataLinks() with SetDataSoundLinks.
#pragma once

#include "data/data_links.h"

class CGameSoundDataLinks : public CDataSoundLinks {
public:
    // SetSoundCategoryVolume.
    void SetCategoryVolume(s32 iCategory, f32 fRate) override;
    // The character's voice bank of the current language joins the resident
    // list; its file is queued on the loader task.
    void RequestCharaVoiceBank(u32 uCharaKey) override;
};
CGameSoundDataLinks& GetGameSoundDataLinks();
