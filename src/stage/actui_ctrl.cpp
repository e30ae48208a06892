/*
 * Keeps the action stage's in-stage display: a mode word picks which windows Update steps and what
 * Draw paints, and the calls under "modes" switch it. Combo, party and map-point records sit in
 * one locked singleton, because other threads write them; mode, textures, matrices and the tower
 * question sit in a second one without a lock. Load queues the texture pack, Bind hands its
 * textures out once it is loaded, and Term takes them back when the pack goes. Draw copies the
 * camera matrices that the next update uses for the damage numbers.
 */
#include "stage/actui_ctrl.h"

#include <cstdio>
#include <mutex>

#include "data/config_data.h"
#include "data/fname_registry.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "graphics/ccamera.h"
#include "graphics/render_state.h"
#include "sound/bgm.h"
#include "sound/stage_music.h"
#include "stage/actui_damage.h"
#include "stage/actui_gauge.h"
#include "stage/actui_links.h"
#include "stage/actui_minimap.h"
#include "stage/actui_pieces.h"
#include "stage/actui_skill.h"
#include "stage/ccameramgr.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/cvsync.h"
#include "ui/ccommonui.h"
#include "ui/common_widgets.h"
#include "ui/msgbox.h"

namespace ActUiCtrl {

namespace {

constexpr s32 kTowerQuestionBytes = 256;  // 255 characters
// The viewer's help lines keep to the widths the pause menu's take.
constexpr f32 kViewerHelpWidth1 = 760.0f;
constexpr f32 kViewerHelpWidth2 = 940.0f;
// AskTowerNext sets WAITING and ShowWaitingQuestion turns it into SHOWN. It stays SHOWN after the
// box closes, so the answer can still be read, until the next question or ResetModule.
enum : s32 { QUESTION_NONE, QUESTION_WAITING, QUESTION_SHOWN };

// Written by the party job and the enemy loop at once.
struct StatusRecords {
    // Not recursive: code that holds it must not call another function of this file that takes it,
    // or the thread blocks on itself.
    std::mutex lock;
    s32 iComboHits = 0;
    s32 iComboDamage = 0;
    s32 iPartyCounter = 0;
    s32 iLeader = 0;
    PartyStatus aParty[2] = {};
    // Entries from nPoints on are leftovers of earlier frames and must not be read.
    MapPoint aPoints[MAP_POINT_MAX] = {};
    s32 nPoints = 0;
};

struct ModuleState {
    s32 iMode = ACTUI_MODE_PLAY;
    CCatAsset packs;
    // Borrowed from the pack, never deleted here; Bind and Term null them so that none outlives
    // the pack's textures.
    CTexture* apActionTex[ACTION_TEX_COUNT] = {};
    // Number of bind steps that Bind completed, which shows how far it came before a missing
    // texture ended it.
    s32 iBoundItems = 0;
    Matrix44 mUiView;
    Matrix44 mUiProj;
    Matrix44 mGameView;
    Matrix44 mGameProj;
    char szQuestion[kTowerQuestionBytes] = {};
    // The tower question: asked, then shown once the message box is free
    // (a box that was still closing would refuse it and leave its own
    // answer behind), then answered.
    s32 iQuestion = QUESTION_NONE;

    // Update can run before the first Draw has copied any camera, so the matrices need a defined
    // start value.
    ModuleState()
    {
        mUiView.InitIdentity();
        mUiProj.InitIdentity();
        mGameView.InitIdentity();
        mGameProj.InitIdentity();
    }
};

StatusRecords& Status()
{
    // A function-local static is built once on the first call even when two threads arrive
    // together, so the party job and the enemy loop can both be first.
    static StatusRecords s_status;
    return s_status;
}

ModuleState& Module()
{
    static ModuleState s_module;
    return s_module;
}

// Wipes a record but carries the position pointer and the name key over, since Load writes the key
// once and a plain wipe would lose it. The caller holds the lock.
void ClearRecordWords(PartyStatus* pStatus)
{
    const Vector4* pPosition = pStatus->pPosition;
    const u32 uKey = pStatus->uNameKey;
    *pStatus = PartyStatus{};
    pStatus->pPosition = pPosition;
    pStatus->uNameKey = uKey;
}

// Depends on the numeric order of the modes: a mode inserted between these two would also suppress
// the play elements.
bool IsTakeoverMode(s32 iMode) { return iMode >= ACTUI_MODE_CONTINUE && iMode <= ACTUI_MODE_QUESTION; }

void UpdateCommon()
{
    ModuleState& m = Module();
    GetGaugeWindow().Update();
    // These matrices are the ones the latest visible Draw stored; they are not fetched anew here.
    GetDamageNumbers().Update(m.mGameView, m.mGameProj);
    UpdateComboCounters();
    UpdatePartyCounterPiece();
    RebuildInfoLine();
    UpdateMessageTimer();
    UpdateSpeechTimer();
}

void DrawPlayElements()
{
    Set2DRenderState(0);
    DrawComboHits();
    DrawComboDamage();
    DrawPartyCounterPiece();
    GetGaugeWindow().Draw();
    DrawSpeech();
    GetSkillWindow().Draw();
    if (IsShowMiniMap() != 0) {
        GetMiniMap().Draw();
        // The mini-map may leave another render state behind, and the info line and message after
        // it need state 0 again.
        Set2DRenderState(0);
    }
    DrawInfoLine();
    DrawMessage();
}

// A texture of the bind table, found in the pack.
CTexture* FindPackTexture(const char* pszName, s32 n) { return CatFindTexture(GetActionPack(), pszName, n); }

}  // namespace

// ---- status records

void SetComboHits(s32 iValue)
{
    std::lock_guard<std::mutex> lock(Status().lock);
    Status().iComboHits = iValue;
}

s32 GetComboHits()
{
    // The lock covers one word per call, so hits and damage read one after the other can come from
    // different updates.
    std::lock_guard<std::mutex> lock(Status().lock);
    return Status().iComboHits;
}

void SetComboDamage(s32 iValue)
{
    std::lock_guard<std::mutex> lock(Status().lock);
    Status().iComboDamage = iValue;
}

s32 GetComboDamage()
{
    std::lock_guard<std::mutex> lock(Status().lock);
    return Status().iComboDamage;
}

void SetPartyCounter(s32 iValue)
{
    std::lock_guard<std::mutex> lock(Status().lock);
    Status().iPartyCounter = iValue;
}

s32 GetPartyCounter()
{
    std::lock_guard<std::mutex> lock(Status().lock);
    return Status().iPartyCounter;
}

void ClearComboCounters()
{
    std::lock_guard<std::mutex> lock(Status().lock);
    Status().iComboHits = 0;
    Status().iComboDamage = 0;
    Status().iPartyCounter = 0;
}

void SetLeaderIndex(s32 iIndex)
{
    std::lock_guard<std::mutex> lock(Status().lock);
    Status().iLeader = iIndex;
}

s32 GetLeaderIndex()
{
    std::lock_guard<std::mutex> lock(Status().lock);
    return Status().iLeader;
}

void SetPartyStatus(s32 iSlot, const PartyStatus& status)
{
    if (iSlot != 0 && iSlot != 1) {
        return;
    }
    std::lock_guard<std::mutex> lock(Status().lock);
    // Replaces the whole record, position pointer and name key included, so the caller must fill
    // both in.
    Status().aParty[iSlot] = status;
}

PartyStatus GetPartyStatus(s32 iSlot)
{
    if (iSlot != 0 && iSlot != 1) {
        return PartyStatus{};
    }
    std::lock_guard<std::mutex> lock(Status().lock);
    // Hands out a copy, so the lock ends with the call. The position pointer in the copy still
    // refers to memory owned elsewhere.
    return Status().aParty[iSlot];
}

void ClearPartyStatus(s32 iSlot)
{
    if (iSlot != 0 && iSlot != 1) {
        return;
    }
    std::lock_guard<std::mutex> lock(Status().lock);
    ClearRecordWords(&Status().aParty[iSlot]);
}

void SetPartyNameKey(s32 iSlot, u32 uKey)
{
    if (iSlot != 0 && iSlot != 1) {
        return;
    }
    std::lock_guard<std::mutex> lock(Status().lock);
    Status().aParty[iSlot].uNameKey = uKey;
}

// Unlike ClearPartyStatus this drops the position pointers and name keys too. The map points stay,
// and the mission value is set after the lock is released.
void ResetActUiStatus()
{
    {
        std::lock_guard<std::mutex> lock(Status().lock);
        StatusRecords& s = Status();
        s.iComboHits = s.iComboDamage = s.iPartyCounter = 0;
        s.iLeader = 0;
        s.aParty[0] = PartyStatus{};
        s.aParty[1] = PartyStatus{};
    }
    SetMissionDisplayValue(0);
}

// ---- map points

void AddMapPoint(s32 iType, const Vector4& position)
{
    std::lock_guard<std::mutex> lock(Status().lock);
    StatusRecords& s = Status();
    // A full list ignores further points until ClearMapPoints.
    if (s.nPoints >= MAP_POINT_MAX) {
        return;
    }
    // Height is dropped: a point at x 3, y 10, z -5 is kept as 3 and -5 with its type.
    s.aPoints[s.nPoints++] = MapPoint{position.x, position.z, iType};
}

s32 GetMapPointCount()
{
    std::lock_guard<std::mutex> lock(Status().lock);
    return Status().nPoints;
}

bool GetMapPoint(s32 i, MapPoint* pOut)
{
    std::lock_guard<std::mutex> lock(Status().lock);
    // Checked under the same lock as the read, because the list may have been cleared since the
    // caller asked for the count; a loop over that count must accept false.
    if (pOut == nullptr || i < 0 || i >= Status().nPoints) {
        return false;
    }
    *pOut = Status().aPoints[i];
    return true;
}

void ClearMapPoints()
{
    std::lock_guard<std::mutex> lock(Status().lock);
    Status().nPoints = 0;
}

// ---- module objects

CCatAsset& GetPackSet() { return Module().packs; }

// Null while the set holds no pack, so callers check before using it.
CatAssetInfo* GetActionPack()
{
    CCatAsset& packs = Module().packs;
    return packs.GetPackCount() > 0 ? packs.GetAssetInfo(ACTION_UI_PACK) : nullptr;
}

CTexture* GetActionTexture(s32 n) { return (n >= 0 && n < ACTION_TEX_COUNT) ? Module().apActionTex[n] : nullptr; }
s32 GetBoundItemCount() { return Module().iBoundItems; }
const Matrix44& GetUiView() { return Module().mUiView; }
const Matrix44& GetUiProjection() { return Module().mUiProj; }
const Matrix44& GetGameView() { return Module().mGameView; }
const Matrix44& GetGameProjection() { return Module().mGameProj; }

// ---- life cycle

void Init()
{
    GetGaugeWindow().Init();
    Peers().PauseInit();
    GetDamageNumbers().Init();
    GetMiniMap().Init();
    GetSkillWindow().Init();
    GetCutIn().Init();
    ActUiMenus().InitMenus();
    Peers().ResultInit();
}

void Load()
{
    const bool bTwo = GetPartyCount() > 1;
    SetPartyNameKey(0, GetPartyCharaKey(0));
    if (bTwo) {
        SetPartyNameKey(1, GetPartyCharaKey(1));
    }
    CGameMem* pMem = GetGameMem();
    // The pool has to exist before the load is queued, since the queue call is given it as the
    // destination.
    pMem->AllocDataArea(ACTION_UI_PACK, ACTION_UI_POOL_BYTES, 16);
    CCatAsset& packs = Module().packs;
    // Emptying the set first lets a repeated Load start from no packs.
    packs.Release();
    packs.Init();
    if (packs.MakeBuff(1)) {
        CatAssetInfo* pPack = packs.GetAssetInfo(ACTION_UI_PACK);
        const FnameEntry* pEntry = FindFilePath("UI", "ACTION");
        if (pPack != nullptr && pEntry != nullptr) {
            // Only queued here: the textures cannot be looked up until the load has finished,
            // which Bind checks with CatIsLoaded.
            QueueCatLoad(pEntry, pPack, pMem->GetPool(ACTION_UI_PACK));
        }
    }
    GetGaugeWindow().Load();
    ActUiMenus().LoadMenus(GetPartyCharaKey(0), bTwo ? GetPartyCharaKey(1) : 0);
    Peers().ResultLoad();
}

void Bind()
{
    ModuleState& m = Module();
    // Cleared first, so an early return below leaves null for the textures not reached instead of
    // pointers from an earlier bind.
    for (CTexture*& p : m.apActionTex) {
        p = nullptr;
    }
    m.iBoundItems = 0;
    CatAssetInfo* pPack = GetActionPack();
    // bBuilt keeps the pack's objects from being created a second time when Bind runs again.
    if (pPack != nullptr && CatIsLoaded(pPack) && pPack->bBuilt == 0) {
        CatCreateObjects(pPack);
    }
    // A missing "ACTION_UI" texture ends the bind order there.
    auto action = [&](s32 n) -> CTexture* {
        CTexture* p = FindPackTexture(ACTION_UI_PACK, n);
        m.apActionTex[n] = p;
        return p;
    };
    // A full bind counts 17 steps. With the meter texture missing it ends at 2, the pause menu and
    // the continue prompt.
    auto bound = [&] { ++m.iBoundItems; };

    Peers().PauseBind(&m.packs, pPack);
    bound();
    GetContinuePrompt().SetTexture(FindPackTexture("PAUSE_UI_CONTI", 0));
    bound();
    CGaugeWindow& gauge = GetGaugeWindow();
    CTexture* p = action(ACTION_TEX_METER);
    if (p == nullptr) {
        return;
    }
    gauge.BindMeter(p);
    bound();
    static const s32 kSpOrder[3][2] = {{ACTION_TEX_SP_LIT, CGaugeWindow::SP_LIT},
                                       {ACTION_TEX_SP_FILL, CGaugeWindow::SP_FILL},
                                       {ACTION_TEX_SP_FRAME, CGaugeWindow::SP_FRAME}};
    for (const auto& sp : kSpOrder) {
        if ((p = action(sp[0])) == nullptr) {
            return;
        }
        gauge.BindSp(sp[1], p);
        bound();
    }
    if ((p = action(ACTION_TEX_HIT_ICON)) == nullptr) {
        return;
    }
    gauge.BindHitIcon(p);
    // Laid out only now, after the meter, the three SP textures and the hit icon are all in place.
    gauge.Layout();
    bound();
    if ((p = action(ACTION_TEX_DAMAGE_DIGITS)) == nullptr) {
        return;
    }
    GetDamageNumbers().SetTexture(p);
    bound();
    // The map textures bypass the action lambda, so a missing one does not end the bind.
    GetMiniMap().BindMask(FindPackTexture("MAP_UI00", 0));
    GetMiniMap().BindIcons(FindPackTexture("MAP_UI01", 0));
    GetMiniMap().Layout();
    bound();
    if ((p = action(ACTION_TEX_SKILL_WINDOW)) == nullptr) {
        return;
    }
    GetSkillWindow().Bind(p);
    bound();
    if ((p = action(ACTION_TEX_PARTY_COUNTER)) == nullptr) {
        return;
    }
    BindPieceTexture(PIECE_PARTY, p);
    bound();
    if ((p = action(ACTION_TEX_COMBO_HITS)) == nullptr) {
        return;
    }
    BindPieceTexture(PIECE_COMBO_HITS, p);
    // Hits and damage share one step: if the damage texture is missing, the hits piece is already
    // bound but the count stays at 11.
    if ((p = action(ACTION_TEX_COMBO_DAMAGE)) == nullptr) {
        return;
    }
    BindPieceTexture(PIECE_COMBO_DAMAGE, p);
    bound();
    BindPieceTexture(PIECE_INFO, FindPackTexture("MAP_UI01", 0));
    bound();
    if ((p = action(ACTION_TEX_MESSAGE)) == nullptr) {
        return;
    }
    BindPieceTexture(PIECE_MESSAGE, p);
    bound();
    if ((p = action(ACTION_TEX_SPEECH)) == nullptr) {
        return;
    }
    BindPieceTexture(PIECE_SPEECH, p);
    bound();
    // Reached only when each "ACTION_UI" texture above was found; otherwise the cut-in, the menus
    // and the result screen stay unbound.
    GetCutIn().Bind(pPack);
    bound();
    ActUiMenus().BindMenus();
    Peers().ResultBind();
    bound();
}

void LoadMiniMap(const CatAssetInfo* pFieldPack) { GetMiniMap().Load(pFieldPack); }

void ResetForRetry()
{
    // The last stage's chain is over: neither the counters nor a chain
    // mission read it before the party's first frame writes the new one.
    ClearComboCounters();
    ResetPieces();
    // START draws like play but holds the message timer cleared, until a call such as EnterPlay
    // changes the mode.
    Module().iMode = ACTUI_MODE_START;
    Peers().ResultSnapshot();
}

// A new stage also resets the skill window, which a retry leaves as it was.
void ResetForStage()
{
    ResetForRetry();
    GetSkillWindow().Reset();
}

void Term()
{
    Peers().ResultTerm();
    ActUiMenus().TermMenus();
    GetGaugeWindow().Term();
    GetMiniMap().Release();
    GetSkillWindow().Release();
    GetCutIn().Release();
    // The pause menu holds a texture of the pack: dropped before the pack.
    Peers().PauseRelease();
    Module().packs.Release();
    // Freed after the pack's release, because the pack was loaded into this pool.
    GetGameMem()->FreePool(ACTION_UI_PACK);
    for (CTexture*& p : Module().apActionTex) {
        p = nullptr;
    }
    // The pieces, the damage numbers and the continue prompt keep plain texture pointers, which
    // would dangle now that the pack is gone.
    for (s32 i = 0; i < PIECE_COUNT; ++i) {
        BindPieceTexture(i, nullptr);
    }
    GetDamageNumbers().SetTexture(nullptr);
    GetContinuePrompt().SetTexture(nullptr);
}

void Animate()
{
    if (Module().iMode == ACTUI_MODE_CUTIN) {
        GetCutIn().Animate(GetScaledFrameStep());
    }
}

void Update()
{
    ModuleState& m = Module();
    switch (m.iMode) {
    case ACTUI_MODE_PLAY:
        GetSkillWindow().Update();
        UpdateCommon();
        break;
    case ACTUI_MODE_PAUSE:
        Peers().PauseUpdate();
        if (Peers().IsPauseDecided()) {
            // DECIDED has no case here, so nothing is stepped until the caller reads the result
            // and sets the next mode.
            m.iMode = ACTUI_MODE_DECIDED;
        }
        break;
    case ACTUI_MODE_CONTINUE:
        GetContinuePrompt().Update();
        if (GetContinuePrompt().IsDecided()) {
            m.iMode = ACTUI_MODE_DECIDED;
        }
        break;
    case ACTUI_MODE_CUTIN:
        GetCutIn().Update();
        break;
    case ACTUI_MODE_RESULT:
        Peers().ResultUpdate();
        break;
    case ACTUI_MODE_START:
        // Runs each frame before UpdateCommon steps the same timer, so no message lasts through
        // START.
        ClearMessageTimer();
        UpdateCommon();
        break;
    default:
        break;
    }
}

void Draw()
{
    ModuleState& m = Module();
    const s32 iMode = m.iMode;
    // Returns before the cameras are read, so the stored matrices keep the last visible frame's
    // values while hidden.
    if (iMode == ACTUI_MODE_HIDDEN) {
        return;
    }
    // Without a camera the previous matrices stay in use.
    if (CCamera* pUi = GetCommonUiCamera()) {
        pUi->GetView(&m.mUiView);
        pUi->GetProjection(&m.mUiProj);
    }
    if (CCameraMgr* pMgr = GetCameraMgr()) {
        if (CCamera* pGame = pMgr->GetCamera(nullptr)) {
            pGame->GetView(&m.mGameView);
            pGame->GetProjection(&m.mGameProj);
        }
    }
    // Called in each visible mode, not just CUTIN, and ahead of the play elements.
    GetCutIn().Draw();
    if (!IsTakeoverMode(iMode)) {
        if (IsShowMarker() != 0) {
            GetDamageNumbers().Draw();
        }
        DrawPlayElements();
    }
    if (iMode == ACTUI_MODE_PAUSE) {
        Peers().PauseDraw();
    } else if (iMode == ACTUI_MODE_CONTINUE) {
        Set2DRenderState(0);
        GetContinuePrompt().Draw();
    } else if (iMode == ACTUI_MODE_RESULT || iMode == ACTUI_MODE_QUESTION) {
        Peers().ResultDraw();
    } else if (iMode == ACTUI_MODE_VIEWER) {
        Set2DRenderState(0);
        GetHelpWinUi().DrawScreen();
    }
    if (iMode == ACTUI_MODE_PLAY || iMode == ACTUI_MODE_START) {
        DrawBgmNote();
    }
}

// ---- modes

s32 GetMode() { return Module().iMode; }
void EnterPlay() { Module().iMode = ACTUI_MODE_PLAY; }
void EnterPlayFromEvent() { Module().iMode = ACTUI_MODE_PLAY; }

void OpenPause()
{
    ActUiMenus().SetMenuStickLock(true);
    Module().iMode = ACTUI_MODE_PAUSE;
    Peers().PauseOpenTop();
    // The gauge's pulse stays frozen until ClosePause. The stick lock taken above is not lifted
    // there; the stage has a separate command for it.
    GetGaugeWindow().SetPulseFrozen(true);
}

// Uses the pause mode and its update, but leaves the gauge's pulse running.
void OpenSetupChild(bool bMedals)
{
    ActUiMenus().SetMenuStickLock(true);
    Module().iMode = ACTUI_MODE_PAUSE;
    Peers().PauseOpenSetupChild(bMedals);
}

s32 PlayPauseSe()
{
    SysSePause();
    return 0;
}

// True in any mode but PAUSE, the viewer included, so it says only that the menu is no longer up;
// GetPauseResult tells what was chosen.
bool IsPauseClosed() { return Module().iMode != ACTUI_MODE_PAUSE; }
s32 GetPauseResult() { return Peers().GetPauseResult(); }

void ClosePause()
{
    Module().iMode = ACTUI_MODE_PLAY;
    GetGaugeWindow().SetPulseFrozen(false);
}

void EnterViewer()
{
    Module().iMode = ACTUI_MODE_VIEWER;
    // The stage shows nothing else while the camera looks round: the help
    // bar says how to look and how to leave.
    CHelpWinUi& help = GetHelpWinUi();
    help.SetLine1(GetHelpText("PAUSE_VIEW", 0), kViewerHelpWidth1);
    help.SetLine2(GetHelpText("PAUSE_VIEW", 1), kViewerHelpWidth2);
    help.Open();
}

void ReturnFromViewer()
{
    Module().iMode = ACTUI_MODE_PAUSE;
    Peers().PauseReturnFromViewer();
}

void OpenContinue()
{
    // Reset before the mode changes, so that an answer from an earlier prompt is not taken as this
    // one's decision.
    GetContinuePrompt().Reset();
    Module().iMode = ACTUI_MODE_CONTINUE;
}

bool IsContinueDecided() { return GetContinuePrompt().IsDecided(); }
// Anything but answer 1 counts as declined, also while no answer is given yet, so ask
// IsContinueDecided first.
bool IsContinueDeclined() { return GetContinuePrompt().GetAnswer() != 1; }
void Hide() { Module().iMode = ACTUI_MODE_HIDDEN; }
void EnterCutIn() { Module().iMode = ACTUI_MODE_CUTIN; }

void StartResult()
{
    Module().iMode = ACTUI_MODE_RESULT;
    Peers().ResultStart();
}

bool IsResultFinished() { return Peers().IsResultFinished(); }

static void ShowWaitingQuestion();

void AskTowerNext()
{
    char* pszText = Module().szQuestion;
    char szFloor[16];
    // Padded to two places: floor 7 gives " 7" and floor 12 gives "12".
    std::snprintf(szFloor, sizeof szFloor, "%2d", Peers().GetTowerRunFloor());
    // Bounded and terminated: the texts may have been extended by added content.
    const char* pszHead = GetHelpText("TOWER_QUESTION", 0);
    const char* pszTail = GetHelpText("TOWER_QUESTION", 1);
    std::snprintf(pszText, kTowerQuestionBytes, "%s%s%s", pszHead != nullptr ? pszHead : "", szFloor,
                  pszTail != nullptr ? pszTail : "");
    Module().iQuestion = QUESTION_WAITING;
    Module().iMode = ACTUI_MODE_QUESTION;
    // Tries at once; if another message box is still closing, the question waits for the
    // IsQuestionClosed polls.
    ShowWaitingQuestion();
}

static void ShowWaitingQuestion()
{
    ModuleState& m = Module();
    if (m.iQuestion != QUESTION_WAITING || !MsgBoxIsClosed()) {
        return;
    }
    MsgBoxSetText(m.szQuestion);
    MsgBoxSetLeaderVoice();
    MsgBoxOpen(MSGBOX_YESNO);
    // Counts as shown only if the box really opened. Otherwise it stays WAITING and the next poll
    // tries again.
    if (!MsgBoxIsClosed()) {
        m.iQuestion = QUESTION_SHOWN;
    }
}

// More than a query: each call also tries to show a waiting question, so the caller has to keep
// polling it or a delayed question would never appear.
bool IsQuestionClosed()
{
    ShowWaitingQuestion();
    return Module().iQuestion == QUESTION_SHOWN && MsgBoxIsClosed();
}

// Also true while the question is not shown yet, so it means something only after IsQuestionClosed
// returns true.
bool IsQuestionDeclined() { return Module().iQuestion != QUESTION_SHOWN || MsgBoxGetAnswer() != 1; }
void PollResult() {}
bool IsEnemyInfoShown() { return Module().iMode != ACTUI_MODE_CUTIN && IsShowEnemyInfo() != 0; }

// Touching the accessors builds Status and Module at a chosen moment and in a fixed order, instead
// of at whichever call happens to come first.
void ConstructObjects()
{
    Status();
    Module();
    GetGaugeWindow();
    GetDamageNumbers();
    GetContinuePrompt();
    GetSkillWindow();
    GetMiniMap();
    GetCutIn();
}

// Returns the module's words to their start values but does not release the pack set or the
// windows' resources; that is Term's work.
void ResetModule()
{
    ModuleState& m = Module();
    m.iMode = ACTUI_MODE_PLAY;
    for (CTexture*& p : m.apActionTex) {
        p = nullptr;
    }
    m.iBoundItems = 0;
    m.mUiView.InitIdentity();
    m.mUiProj.InitIdentity();
    m.mGameView.InitIdentity();
    m.mGameProj.InitIdentity();
    m.szQuestion[0] = '\0';
    m.iQuestion = QUESTION_NONE;
    ResetActUiStatus();
    ClearMapPoints();
    ResetPieceBindings();
    ResetPieces();
}

}  // namespace ActUiCtrl
