// The in-stage display: everything drawn over a running action stage
// (gauges, counters, damage numbers, popups, skill window, mini map,
// cut-in) and the screens that take the stage over (pause menu, continue
// prompt, result screen). One module of global objects and free
// functions; a display mode decides what is updated and drawn each frame.
//
// Order over a stage's life (the stage scene):
//   Init; Load; ...loader idle...; Bind; LoadMiniMap(fieldPack);
//   ResetForStage; per frame Animate, Update (update thread, after the
//   party job and the enemy loop have joined) and Draw (draw thread, last
//   pass); ClearMapPoints once a frame before the stage's calculation gathers them; Term.
//
// Threads: the status records, the counters and the map-point list are
// written by the party job and the enemy loop at the same time, so they
// sit behind one lock; everything else runs on the stage's update thread
// or inside the draw pass, which never overlap.
#pragma once

#include "base/types.h"
#include "system/matrix.h"
#include "system/vector.h"

struct CatAssetInfo;
class CCatAsset;
class CTexture;

namespace ActUiCtrl {

enum ActUiMode : s32 {
    ACTUI_MODE_PLAY = 0,
    ACTUI_MODE_PAUSE = 1,
    ACTUI_MODE_CONTINUE = 2,
    ACTUI_MODE_VIEWER = 3,
    ACTUI_MODE_CUTIN = 4,
    ACTUI_MODE_RESULT = 5,
    ACTUI_MODE_QUESTION = 6,
    ACTUI_MODE_DECIDED = 7,
    ACTUI_MODE_HIDDEN = 8,
    ACTUI_MODE_START = 9,
};

constexpr const char* ACTION_UI_PACK = "ACTION_UI";
constexpr s32 ACTION_UI_POOL_BYTES = 0x20000;
constexpr s32 MAP_POINT_MAX = 128;

// Texture occurrences of "ACTION_UI" in the pack of the same name.
enum ActionUiTexture : s32 {
    ACTION_TEX_METER = 0,
    ACTION_TEX_COMBO_HITS = 1,
    ACTION_TEX_DAMAGE_DIGITS = 2,
    ACTION_TEX_COMBO_DAMAGE = 3,
    ACTION_TEX_PARTY_COUNTER = 4,
    ACTION_TEX_SKILL_WINDOW = 5,
    ACTION_TEX_SPEECH = 6,
    ACTION_TEX_MESSAGE = 7,
    ACTION_TEX_SP_LIT = 8,
    ACTION_TEX_SP_FILL = 9,
    ACTION_TEX_SP_FRAME = 10,
    ACTION_TEX_HIT_ICON = 11,
    ACTION_TEX_COUNT = 12,
};

// One party slot as the party module reports it every frame.
struct PartyStatus {
    s32 iHp;
    s32 iHpMax;
    s32 iSp;
    s32 iSpMax;
    s32 iTransGauge;     // 0..100
    s32 iTransGaugeMax;  // 100
    u8 bTransformed;     // 1 while in the transformed form
    s32 iHitGauge;
    s32 iHitGaugeMax;
    s32 iComboHits;
    const Vector4* pPosition;
    u32 uNameKey;        // key of "n00".."n09" / "g00".."g09"
};

struct MapPoint {
    f32 fX;
    f32 fZ;
    s32 iType;
};

// ---- status records (any thread) ----
void SetComboHits(s32 iValue);
s32 GetComboHits();
void SetComboDamage(s32 iValue);
s32 GetComboDamage();
void SetPartyCounter(s32 iValue);
s32 GetPartyCounter();
void ClearComboCounters();
void SetLeaderIndex(s32 iIndex);
s32 GetLeaderIndex();
// Slots 0 and 1 only; any other slot is ignored (Get answers a zero record).
void SetPartyStatus(s32 iSlot, const PartyStatus& status);
PartyStatus GetPartyStatus(s32 iSlot);
// Hit points to combo hits zeroed; position and name key kept.
void ClearPartyStatus(s32 iSlot);
void SetPartyNameKey(s32 iSlot, u32 uKey);
// Counters, leader index and both records cleared.
void ResetActUiStatus();

// ---- mini-map points (any thread) ----
// Full list (128): the point is dropped.
void AddMapPoint(s32 iType, const Vector4& position);
s32 GetMapPointCount();
// False outside the count.
bool GetMapPoint(s32 i, MapPoint* pOut);
// Once a frame from the stage's draw pass.
void ClearMapPoints();

// ---- life cycle (the stage scene) ----
void Init();
void Load();
void Bind();
void LoadMiniMap(const CatAssetInfo* pFieldPack);
void ResetForStage();
void ResetForRetry();
void Term();
void Animate();
void Update();
void Draw();

// ---- modes (the stage modes) ----
s32 GetMode();
void EnterPlay();
void EnterPlayFromEvent();
void OpenPause();
void OpenSetupChild(bool bMedals);
s32 PlayPauseSe();
bool IsPauseClosed();
s32 GetPauseResult();
void ClosePause();
void EnterViewer();
void ReturnFromViewer();
void OpenContinue();
bool IsContinueDecided();
bool IsContinueDeclined();
void Hide();
void EnterCutIn();
void StartResult();
bool IsResultFinished();
void AskTowerNext();
bool IsQuestionClosed();
bool IsQuestionDeclined();
void PollResult();
bool IsEnemyInfoShown();

// ---- module objects shared by the pieces ----
CCatAsset& GetPackSet();
// The "ACTION_UI" pack record (null before Init).
CatAssetInfo* GetActionPack();
// Bound texture of "ACTION_UI" occurrence n (null when unbound).
CTexture* GetActionTexture(s32 n);
// How many items of the bind order were bound at the last Bind (for checks).
s32 GetBoundItemCount();
// Matrices copied at the start of every draw.
const Matrix44& GetUiView();
const Matrix44& GetUiProjection();
const Matrix44& GetGameView();
const Matrix44& GetGameProjection();

// Forgets every mode, timer and object binding (tests and start-up).
void ResetModule();
// Makes the module's global objects (start-up, in the program's order).
void ConstructObjects();

}  // namespace ActUiCtrl
