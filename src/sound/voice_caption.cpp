/*
 * Ties a one-line caption to a spoken cue by polling. ShowVoiceCaption arms the widget with a
 * section and cue id, UpdateCaption moves it on one state at most per call as the cue starts and
 * falls silent, and DrawCaption reads that state without changing it. The widget keeps ids rather
 * than text, so the subtitle table is searched again at every draw. The links class answers the
 * pack and cue lookups through the CAT reader and the sound banks.
 */
#include "sound/voice_caption.h"

#include "data/config_data.h"
#include "graphics/font.h"
#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"
#include "sound/sound_bank.h"
#include "sound/sound_voice.h"
#include "system/cat_format.h"

namespace {

constexpr s32 kVoiceCaptionDrawType2DColorRect = 1;
// Written as unsigned and cast because the top bit is set, which a signed literal could not hold.
constexpr s32 kCaptionFlags = static_cast<s32>(0x80000002u);
constexpr f32 kCaptionX = 480.0f;

CSoundSubtitleLinks s_subtitleLinks;

// Two states count as idle: never started, and finished. Both make update and draw answer -1.
bool IsIdle(s32 iState)
{
    return iState == CAPTION_IDLE || iState == CAPTION_DONE;
}

}  // namespace

void ClearCaption(VoiceCaption* pCaption)
{
    if (pCaption != nullptr) {
        *pCaption = VoiceCaption{};
    }
}

bool ShowVoiceCaption(VoiceCaption* pCaption, s32 iSection, s32 iCueId, f32 fY, bool bBackground)
{
    if (pCaption == nullptr) {
        return false;
    }
    const char* pszText = FindCaption(iSection, iCueId);
    if (pszText == nullptr || pszText[0] == '\0') {
        return false;
    }
    // Restarting at the waiting state means a replaced caption disappears until the new cue is
    // heard.
    pCaption->nState = CAPTION_WAITING;
    pCaption->nSection = iSection;
    pCaption->nCueId = iCueId;
    pCaption->fY = fY;
    pCaption->bBackground = bBackground ? 1 : 0;
    return true;
}

s32 UpdateCaption(VoiceCaption* pCaption)
{
    if (pCaption == nullptr || IsIdle(pCaption->nState)) {
        return -1;
    }
    switch (pCaption->nState) {
    case CAPTION_WAITING:
        if (SoundIsCueSounding(pCaption->nCueId)) {
            pCaption->nState = CAPTION_FIRST;
        }
        break;
    // Moves on without asking about the cue, so even a line that stops after one update passes
    // through the shown state before ending.
    case CAPTION_FIRST:
        pCaption->nState = CAPTION_SHOWN;
        break;
    case CAPTION_SHOWN:
        if (!SoundIsCueSounding(pCaption->nCueId)) {
            pCaption->nState = CAPTION_ENDING;
        }
        break;
    case CAPTION_ENDING:
        pCaption->nState = CAPTION_ENDING2;
        break;
    case CAPTION_ENDING2:
        pCaption->nState = CAPTION_DONE;
        break;
    default:
        // A state no step reaches: end the caption rather than keep it.
        pCaption->nState = CAPTION_DONE;
        break;
    }
    return 1;
}

bool IsCaptionDrawn(const VoiceCaption* pCaption)
{
    // A range test that relies on the numeric order of CaptionState: 2 to 5 are drawn, 1 and 6 are
    // not. A new state must be numbered with this in mind.
    return pCaption != nullptr && pCaption->nState >= CAPTION_FIRST && pCaption->nState <= CAPTION_ENDING2;
}

s32 DrawCaption(const VoiceCaption* pCaption)
{
    if (pCaption == nullptr || IsIdle(pCaption->nState)) {
        return -1;
    }
    if (!IsCaptionDrawn(pCaption)) {
        return 0;
    }
    if (pCaption->bBackground) {
        SetRenderMode(RENDER_MODE_ALPHA);
        Set2DRenderState(kVoiceCaptionDrawType2DColorRect);
        const RectQuad bar = {LayoutToScreenX(0.0f), LayoutToScreenY(pCaption->fY), 1.0f,
                              LayoutToScreenX(LAYOUT_SCREEN_WIDTH), LayoutToScreenY(CAPTION_BAR_HEIGHT),
                              0.0f, 0.0f, 0.0f, 0.5f};
        DrawRect(&bar, 0.0f);
    }
    SetFont(0);
    DrawString(FindCaption(pCaption->nSection, pCaption->nCueId), kCaptionX, pCaption->fY, 1.0f, 1.0f, 1.0f, 1.0f,
               1.0f, 1.0f, kCaptionFlags, 0.0f, -64.0f, -64.0f);
    return 1;
}

s32 CSoundSubtitleLinks::GetItemCount(const ByteView& pack)
{
    return GetCatItemCount(pack);
}

ByteView CSoundSubtitleLinks::GetItem(const ByteView& pack, s32 iIndex)
{
    ByteView item;
    // The negative test must come before the cast, since -1 would turn into 4294967295 as an
    // unsigned index.
    if (iIndex < 0 || !CatReadSectionItem(CatHeadSectionView(pack, 0), static_cast<u32>(iIndex), &item)) {
        return {};
    }
    return item;
}

s32 CSoundSubtitleLinks::GetCueId(const char* pszName)
{
    // The bank slot is looked up at each call, so no slot number is kept here; a bank that is not
    // found gives -1.
    const s32 iSlot = FindSoundBank(GetActSeBankName());
    return iSlot < 0 ? -1 : SoundGetCueId(iSlot, pszName);
}

CSoundSubtitleLinks& GetSoundSubtitleLinks()
{
    return s_subtitleLinks;
}

s32 StartEventVoice(VoiceCaption* pCaption, const char* pszCueName)
{
    const s32 iVoice = PlayVoice(GetActSeBankName(), pszCueName, nullptr);
    if (GetVoiceLanguage() == 1) {
        // The caption follows the cue id, not the voice returned above.
        ShowVoiceCaption(pCaption, 0, GetBankCueId(GetActSeBankName(), pszCueName), CAPTION_EVENT_Y, false);
    }
    return iVoice;
}
