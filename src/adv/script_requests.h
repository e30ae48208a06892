// The records through which the script machine asks the story scene to
// show, move and play things, and the asset lists of a label. The machine
// posts them; the scene's frame step applies and clears them.
#pragma once

#include "base/types.h"
#include "sound/sound_callback.h"

constexpr s32 SCRIPT_CHARA_ASSETS = 20;
constexpr s32 SCRIPT_MOB_ASSETS = 20;
constexpr s32 SCRIPT_BG_ASSETS = 8;
constexpr s32 SCRIPT_REQUESTS = 8;      // character and mob requests, and each timed list
constexpr s32 SCRIPT_BGM_REQUESTS = 2;
constexpr s32 SCRIPT_SE_REQUESTS = 8;
constexpr s32 SCRIPT_VOICE_REQUESTS = 2;
constexpr s32 SCRIPT_CUE_NAME = 32;

struct CharaAsset {
    s32 iSlot;
    s32 iRow;   // character table row
    s32 iId;
    s32 iPose;
    u8 bUsed;
};

struct AssetKey {
    s32 iSlot;
    s32 iId;
    u8 bUsed;
};

// The story's own character request; the character packs' request of the
// data layer has the same short name, so this one lives in its own
// namespace to keep the two apart in one program.
namespace adv_script {
struct CharaRequest {
    s32 iRow;
    s32 iId;
    s32 iPose;
    s32 iPlacement;
    s32 iTransition;
    s32 iSpare;
    s32 iFrames;
    s32 iCode;   // 9, 10, 11 or -1
    u8 bUsed;
};
}  // namespace adv_script

struct MobRequest {
    s32 iId;
    s32 iPlacement;
    s32 iSpare;
    s32 iFrames;
    s32 iCode;   // 15, 16, 17 or -1
    u8 bUsed;
};

// Command 12: a motion and pose at a trigger time.
struct TimedPose {
    s32 iRow;
    s32 iId;
    s32 iMotion;
    s32 iPose;
    s32 iTrigger;  // whole frames of the scene clock
    u8 bUsed;
};

// Commands 13 (expression), 14 (base pose) and 30 (effect widget).
struct TimedCharaChange {
    s32 iRow;
    s32 iId;
    s32 iValue;
    s32 iTrigger;
    u8 bUsed;
};

// A music, sound-effect or voice request: the callback that follows the
// playing cue, then the request data.
struct SoundRequest {
    CGameSoundCallback cCallback;
    char szCue[SCRIPT_CUE_NAME];
    s32 iHandle;      // playing cue, -1 none
    s32 iSpare;
    s32 iFadeFrames;
    s32 iVolume;      // 100 when reset
    s32 iMode;        // 0 play, 1 stop, 2 volume to 1.0; -1 when reset
    s32 iLoop;        // 1 when reset
    u8 bPending;

    // Request data back to its reset values (the handle and callback stay).
    void ResetRequest();
};

struct ShakeRequest {
    u8 bPending;
    s32 iKind;    // 0 vertical, 1 horizontal, 2 random
    s32 iFrames;
};

struct ZoomRequest {
    u8 bPending;
    s32 iCommand; // 7 zoom to, 8 zoom back, -1 none
    s32 iFrames;
    f32 fFactor;
};
