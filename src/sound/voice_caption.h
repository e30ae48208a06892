// The voice caption widget: a one-line caption at the bottom of the screen
// for as long as a spoken line sounds. Captions come from the subtitle table
// (data/subtitle_table.h), found by the cue id of the line in the action
// effect bank. The action stage's event-sequence player owns one widget:
// ClearCaption at its reset, UpdateCaption in its update, DrawCaption in its
// draw pass, ShowVoiceCaption from its voice command (Japanese voices only).
//
// States: 0 idle, 1 waiting for the voice, 2 shown (first frame), 3 shown,
// 4 and 5 ending, 6 done (idle). A caption is drawn from the update that
// finds its voice sounding; the update that finds it silent and the next one
// still show it, and from the third it is gone.
#pragma once

#include "data/subtitle_table.h"
#include "base/types.h"

enum CaptionState : s32 {
    CAPTION_IDLE = 0,
    CAPTION_WAITING = 1,
    CAPTION_FIRST = 2,
    CAPTION_SHOWN = 3,
    CAPTION_ENDING = 4,
    CAPTION_ENDING2 = 5,
    CAPTION_DONE = 6,
};

constexpr f32 CAPTION_BAR_HEIGHT = 32.0f;  // layout units
constexpr f32 CAPTION_EVENT_Y = 416.0f;    // where the event's voice command puts it

struct VoiceCaption {
    s32 nState;
    s32 nSection;    // subtitle section searched
    s32 nCueId;      // the spoken line
    f32 fY;          // on the 960 x 544 layout
    u8 bBackground;  // a bar behind the text
};

void ClearCaption(VoiceCaption* pCaption);
// Starts a caption tied to the voice of the cue id (a caption showing is
// replaced); false, and the widget unchanged, when no caption text exists
// for it or the text is empty.
bool ShowVoiceCaption(VoiceCaption* pCaption, s32 iSection, s32 iCueId, f32 fY, bool bBackground);
// -1 when idle, else 1.
s32 UpdateCaption(VoiceCaption* pCaption);
// -1 when idle, 0 while waiting for the voice, else 1 (drawn).
s32 DrawCaption(const VoiceCaption* pCaption);
bool IsCaptionDrawn(const VoiceCaption* pCaption);

// The subtitle table's view of the pack reader and of the sound banks:
// items of section 0 of the subtitle pack, and cue ids in the action effect
// bank (the bank of GetActSeBankName). Register with SetSubtitleLinks.
class CSoundSubtitleLinks : public CSubtitleLinks {
public:
    s32 GetItemCount(const ByteView& pack) override;
    ByteView GetItem(const ByteView& pack, s32 iIndex) override;
    s32 GetCueId(const char* pszName) override;
};
CSoundSubtitleLinks& GetSoundSubtitleLinks();

// The event sequence's voice command: plays the line from the action effect
// bank and, with Japanese voices only, starts its caption (section 0, at
// CAPTION_EVENT_Y, no bar). The voice or -1.
s32 StartEventVoice(VoiceCaption* pCaption, const char* pszCueName);
