// The VS menu (see vs_menu_top.h).
#include "front/vs_menu_top.h"

#include "data/chara_keys.h"
#include "data/flag_store.h"
#include "data/fname_registry.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "ui/save_flows.h"
#include "data/unlock_rules.h"
#include "front/world_map_task.h"
#include "graphics/ccamera.h"
#include "graphics/screen_fade.h"
#include "sound/bgm.h"
#include "sound/sys_voice.h"
#include "system/achievement.h"
#include "system/cgamemem.h"
#include "system/cvsync.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"

namespace {

// Sizes both the widget table in Widget() and kElements. A surplus entry fails to compile, but a
// short list leaves null pointers that the loops over Widget(i) would dereference, so change the
// count and both lists together.
constexpr s32 kWidgets = 15;
constexpr s32 kMsgBoxYesNo = 2;
constexpr s32 kVsMenuTopMusicFade = 30;
constexpr s32 kBackToTitleVoice = 3;
constexpr u32 kHelpButton = 0x1;
// The tutorial page opens on its own or on the help button from the
// difficulty menu to the drawn entrants.
constexpr s32 kFirstTutorialStep = VS_STEP_DIFFICULTY;
// The tutorial range is compared by step number, so it takes in the waiting and question steps
// numbered between the two ends, and moving a step in the enum can move it in or out of the range.
constexpr s32 kLastTutorialStep = VS_STEP_RANDOM_CANCELLED;
constexpr s32 kSaveDone = 1;
constexpr s32 kSecondForm = 10;
// The help bar's second line while a screen waits for decide with nothing
// else to say: the board after a winner's walk and the result screen (go
// on), the VS card (start the fight).
constexpr const char* kPromptHelp = "VSMODE_MENU_HELP08";
// These two are occurrence numbers for GetHelpText(): the same key holds several texts and the
// number picks one.
constexpr s32 kPromptGoOn = 0;
constexpr s32 kPromptFight = 1;

// Element names in member order.
constexpr const char* kElements[kWidgets] = {"BG",        "HELP",      "TITLE",     "SETTING", "TOURNA",
                                             "CHAPTER00", "CHAPTER01", "CHAPTER02", "CHAPTER03", "CHAPTER04",
                                             "CHASL",     "CHA_VS",    "TALK",      "AFTER",   "WIN"};

// The steps call Close() on a widget and poll this from a following step, so the next widget opens
// once the old one has finished. It has to stay true for a widget closed long ago, because
// VS_STEP_FIND_FIGHT tests m_start again in later rounds.
bool Ended(CMenuBaseUi& ui) { return ui.IsStateEnd(); }

}  // namespace

// The one menu is a function-local static, built on the first call and shared by its callers until
// the program ends.
CVsMenuTop& GetVsMenuTop()
{
    static CVsMenuTop s_top;
    return s_top;
}

// Resets the plain state and nothing else; the pack, the pool and the voice bank are given back by
// Release().
CVsMenuTop::~CVsMenuTop() { ClearWords(); }

// Maps an index to a member, without a range check, so i must be 0..14. The order must match
// kElements, because Bind() pairs the two by index: 10 is m_grid with "CHASL". The names can
// mislead: "AFTER" at 13 belongs to m_result, while m_after at 9 uses "CHAPTER04".
CMenuBaseUi* CVsMenuTop::Widget(s32 i)
{
    CMenuBaseUi* const apWidgets[kWidgets] = {&m_bg,         &m_help,   &m_title,  &m_setting, &m_board,
                                              &m_card,       &m_difficulty, &m_method, &m_start, &m_after,
                                              &m_grid,       &m_vsCard, &m_talk,   &m_result,  &m_champ};
    return apWidgets[i];
}

// Touches plain members only, no widgets or global services, so the destructor can share it with
// Init().
void CVsMenuTop::ClearWords()
{
    m_iStep = VS_STEP_TITLE_CARD;
    m_iExitKind = VS_EXIT_TITLE;
    m_iReturnStep = 0;
    m_iFightResult = 0;
    m_iSavedVoiceBank = 0;
    m_bActive = 0;
    m_bChampionScene = 0;
}

// ---- the flow's calls

void CVsMenuTop::Init()
{
    // Has to come first: it zeroes m_iSavedVoiceBank, which the end of this method fills in.
    ClearWords();
    m_pack.Init();
    m_pack.MakeBuff(1);
    for (s32 i = 0; i < kWidgets; ++i) {
        Widget(i)->Reset();
    }
    GetGameSaveFlow().Reset();
    GetUnlockNotice().Reset();
    // Global input setting, switched off again in Release(), so Init() and Release() must be
    // paired.
    SetStickAsCursorKeys(true);
    // Remembers the bank in use before the menu; RestoreVoiceBank() and Release() return to this
    // one.
    m_iSavedVoiceBank = GetSysVoiceBank();
}

// Only queues the read of the pack into the VS pool. False means that the file entry or the pack
// buffer was not found and nothing was queued. Bind() creates objects from the pack, so it belongs
// after the load has finished.
bool CVsMenuTop::Load()
{
    const FnameEntry* pEntry = FindFilePath("UI", "VSMODE");
    CatAssetInfo* pPack = GetPack();
    if (pEntry == nullptr || pPack == nullptr) {
        return false;
    }
    return QueueCatLoad(pEntry, pPack, GetGameMem()->GetPool(VS_POOL_NAME));
}

void CVsMenuTop::Bind()
{
    // A null pack skips the object creation but the widgets are still built, so the steps can go
    // on running with nothing to show.
    CatAssetInfo* pPack = GetPack();
    if (pPack != nullptr) {
        CatCreateObjects(pPack);
    }
    for (s32 i = 0; i < kWidgets; ++i) {
        Widget(i)->Build(pPack, kElements[i]);
    }
}

void CVsMenuTop::Release()
{
    // The widgets let go before the pack and its pool, since Build() handed them the pack to work
    // from.
    for (s32 i = 0; i < kWidgets; ++i) {
        Widget(i)->Release();
    }
    m_pack.Release();
    GetGameMem()->FreePool(VS_POOL_NAME);
    GetGameSaveFlow().Reset();
    GetUnlockNotice().Reset();
    SetStickAsCursorKeys(false);
    SetSysVoiceBank(m_iSavedVoiceBank);
    // A released menu has nothing on screen: whoever asks after the scene
    // has gone (the state labels, the input routing) must not find it open.
    m_bActive = 0;
}

// Starts a fresh visit at the title card. The -1 values mean that nothing is chosen yet, so
// choices left in the shared VsState from an earlier visit do not count.
void CVsMenuTop::Open()
{
    m_bActive = 1;
    RestoreVoiceBank();
    PlayRandomSpecialVoice();
    MusicUnlessSet();
    m_card.ResetResult();
    m_card.Open();
    m_iStep = VS_STEP_TITLE_CARD;
    VsState& s = GetVsState();
    s.iPlayerFighter = -1;
    s.iDifficulty = -1;
    s.iMethod = -1;
}

// Enters the step machine at the result screen. The fight's outcome is not passed in:
// m_iFightResult must be in place after Init(), which clears it, and before the next Update(),
// which applies it.
void CVsMenuTop::ResumeAfterFight()
{
    m_bActive = 1;
    m_iStep = VS_STEP_OPEN_RESULT;
}

// Goes straight to the after menu. The fade lasts two seconds counted in frames, 120 at a frame
// rate of 60, and VS_STEP_AFTER takes no decision until it is over.
void CVsMenuTop::ResumeAfterScene()
{
    m_bActive = 1;
    MusicUnlessSet();
    FadeInBlack(2.0f * f32(GetFrameRate()), 1.0f);
    m_iStep = VS_STEP_OPEN_AFTER;
}

void CVsMenuTop::Animate(f32 fStep)
{
    if (m_bActive == 0) {
        return;
    }
    // The setup menu takes the place of the widgets here and in Draw(). They stand still
    // meanwhile, though Update() keeps calling their Calc().
    if (m_iStep == VS_STEP_SETUP) {
        GetWorldSetupMenu().Animate(fStep);
        return;
    }
    for (s32 i = 0; i < kWidgets; ++i) {
        Widget(i)->Update(fStep);
    }
}

void CVsMenuTop::Draw()
{
    if (m_bActive == 0) {
        return;
    }
    if (m_iStep == VS_STEP_SETUP) {
        GetWorldSetupMenu().Draw();
        return;
    }
    Matrix44 view;
    Matrix44 projection;
    const CCamera* pCamera = GetCommonUiCamera();
    if (pCamera == nullptr) {
        return;
    }
    pCamera->GetView(&view);
    pCamera->GetProjection(&projection);
    // This is the draw order, not the index order of Widget(): the setting and board widgets come
    // before the help and the title. A new widget needs an entry here as well as in Widget() and
    // kElements.
    CMenuBaseUi* const apOrder[] = {&m_bg,         &m_setting, &m_board,  &m_help,  &m_title,
                                    &m_card,       &m_difficulty, &m_method, &m_start, &m_after,
                                    &m_grid,       &m_vsCard,  &m_talk,   &m_result, &m_champ};
    for (CMenuBaseUi* pUi : apOrder) {
        pUi->Draw(view, projection);
    }
}

// ---- helpers

void CVsMenuTop::Help(const char* pszTop, const char* pszMenu, s32 iOccurrence)
{
    // A null pszMenu clears the second line. iOccurrence picks among the texts stored under the
    // menu key, such as the after menu's line for its current cursor.
    m_help.SetTexts(GetHelpText(pszTop, 0), pszMenu != nullptr ? GetHelpText(pszMenu, iOccurrence) : nullptr);
}

void CVsMenuTop::MusicUnlessSet()
{
    // Several steps call this without knowing whether music is running; a tune that is already set
    // goes on unbroken. The pending fade is taken only when a tune really starts.
    if (!IsBgmSet()) {
        PlayBgm(VS_MUSIC, TakeBgmFade(), 0);
    }
}

void CVsMenuTop::RestoreVoiceBank()
{
    // The sequence stops before the bank changes, so none is running on a bank it was not started
    // with.
    StopVoiceSequence(0);
    SetSysVoiceBank(m_iSavedVoiceBank);
}

// Opens the question and returns at once. The caller must move to a step that polls
// MsgBoxIsClosed(); answer 1 means leave. The widget that asked stays open, so a refusal needs
// just its result reset.
void CVsMenuTop::AskBackToTitle()
{
    MsgBoxSetText(GetHelpText("TITLE_BACK_CONFIRM", 0));
    MsgBoxOpen(kMsgBoxYesNo);
    RestoreVoiceBank();
    PlayEventVoice(kBackToTitleVoice);
}

void CVsMenuTop::OpenTopMenu()
{
    // Drops the earlier choices, as this also runs on the way back from the method menu and for a
    // new tournament from the after menu.
    VsState& s = GetVsState();
    s.iDifficulty = -1;
    s.iMethod = -1;
    s.iPlayerFighter = -1;
    m_bg.Open();
    Help("VSMODE_TOP_HELP00", "VSMODE_MENU_HELP00");
    m_title.Open();
    m_setting.Open();
    m_board.Open();
    // Results stay set until they are reset. Without this the old decision or cancel would be read
    // again on the next frame, which is why the steps reset a widget before opening it.
    m_difficulty.ResetResult();
    m_difficulty.Open();
}

// Closes the frame around the menus. The choice widget in front is not included; the calling step
// sees to that.
void CVsMenuTop::CloseTopWidgets()
{
    m_bg.Close();
    m_help.Close();
    m_title.Close();
    m_setting.Close();
    m_board.Close();
}

void CVsMenuTop::Detour()
{
    // Must run while m_iStep is still the step that asked, because that is where
    // VS_STEP_SETUP_RETURN goes back to. The asking widget is left open.
    m_iReturnStep = m_iStep;
    m_iStep = VS_STEP_OPEN_SETUP;
}

// The player's own pick again: the grid's cursor on the fighter, no
// fighter, the board with the player's placeholder.
void CVsMenuTop::PlayerPlaceholder()
{
    VsState& s = GetVsState();
    // The cursor is placed before the fighter is cleared; the other way round it would be looking
    // for fighter -1.
    m_grid.SetCursorToFighter(s.iPlayerFighter);
    s.iPlayerFighter = -1;
    m_board.ShowPlayerPlaceholder();
}

// ---- tournament operations

void CVsMenuTop::StartTournament()
{
    // Serves both the first start and the repeat from the after menu. The repeat skips the picking
    // steps, so it plays with the entrants already held in VsState.
    VsRestartSlots();
    m_board.ResetLines();
    m_board.ApplyLines();
}

void CVsMenuTop::ApplyFightResult()
{
    const VsState& s = GetVsState();
    for (s32 iSide = 0; iSide < 2; ++iSide) {
        m_result.SetFighterPicture(iSide, s.aiFightFighter[iSide]);
        m_result.SetFighterName(iSide, s.aiFightFighter[iSide]);
    }
    // s refers to the shared state, so the winning side read on the next line is the one left
    // after the result was applied.
    VsApplyFightResult(m_iFightResult);
    m_result.SetWinningSide(s.iWinSide);
}

// ---- the step machine

void CVsMenuTop::Update()
{
    if (m_bActive == 0) {
        return;
    }
    CTutorialLauncher& tutorial = GetTutorialLauncher();
    // An open tutorial is updated here but does not hold up the steps: RunStep() and the Calc()
    // calls below still run in the same frame.
    if (!tutorial.IsIdle()) {
        tutorial.Update();
    } else if (m_iStep >= kFirstTutorialStep && m_iStep <= kLastTutorialStep &&
               (!IsTutorialSeen(VS_TUTORIAL_PAGE) || (GetPadTrigger() & kHelpButton) != 0)) {
        tutorial.Open(VS_TUTORIAL_PAGE);
    }
    // Steps run before Calc(), so a decision made by a widget in one frame is acted on in the
    // next, while a widget opened by a step gets its first Calc() in the same frame. On the ending
    // frame both the Calc() calls and the voice update are skipped.
    if (!RunStep()) {
        return;
    }
    for (s32 i = 0; i < kWidgets; ++i) {
        Widget(i)->Calc();
    }
    UpdateVoiceSequence();
}

// False on the frame the menu ends.
bool CVsMenuTop::RunStep()
{
    // Picks the handler by step number, each range ending at its group's last step. A new step
    // must be numbered inside its group; otherwise it lands in another handler, whose default case
    // ignores it, and the menu stands still. One step is handled per frame, so a change of m_iStep
    // takes effect on the next Update().
    if (m_iStep <= VS_STEP_BACK_TO_METHOD) {
        StepChoices();
    } else if (m_iStep <= VS_STEP_START_DECLINED) {
        StepEntrants();
    } else if (m_iStep <= VS_STEP_NEXT_ROUND) {
        StepRound();
    } else if (m_iStep <= VS_STEP_SAVING) {
        StepChampion();
    } else if (m_iStep <= VS_STEP_SETUP_RETURN) {
        StepAfter();
    } else if (m_iStep == VS_STEP_START_FADE) {
        const f32 fFrames = 2.0f * f32(GetFrameRate());
        FadeOutBlack(fFrames, 1.0f);
        // Music fades with the picture except when the menu leaves for a scene after the player's
        // defeat: that exit has m_bChampionScene at 0 and keeps the tune playing.
        if (m_iExitKind != VS_EXIT_SCENE || m_bChampionScene != 0) {
            StopBgm(s32(fFrames));
        }
        m_iStep = VS_STEP_FADE;
    } else if (m_iStep == VS_STEP_FADE && !IsFading()) {
        // From here Update(), Animate() and Draw() return at once; m_iExitKind holds where the
        // menu was leaving for.
        m_bActive = 0;
        return false;
    }
    return true;
}

// The title card, difficulty, method and the player's own pick.
void CVsMenuTop::StepChoices()
{
    VsState& s = GetVsState();
    switch (m_iStep) {
    case VS_STEP_TITLE_CARD:
        if (m_card.GetResult() == VS_RESULT_DECIDED) {
            MusicUnlessSet();
            m_iStep = VS_STEP_OPEN_TOP;
        }
        break;
    case VS_STEP_OPEN_TOP:
        OpenTopMenu();
        m_iStep = VS_STEP_DIFFICULTY;
        break;
    case VS_STEP_DIFFICULTY:
        switch (m_difficulty.GetResult()) {
        case VS_RESULT_DECIDED:
            m_difficulty.Close();
            // The party is emptied here and gets the player's one fighter when the VS card is
            // decided.
            ClearParty();
            // Read after Close(), so closing must leave the cursor as it was. The method menu and
            // the start question rely on the same.
            s.iDifficulty = m_difficulty.GetCursor();
            SetVsDifficulty(s.iDifficulty);
            m_iStep = VS_STEP_OPEN_METHOD;
            break;
        case VS_RESULT_CANCELLED:
            AskBackToTitle();
            m_iStep = VS_STEP_TITLE_QUESTION;
            break;
        case VS_RESULT_SETUP:
            Detour();
            break;
        default:
            break;
        }
        break;
    case VS_STEP_TITLE_QUESTION:
        if (MsgBoxIsClosed()) {
            if (MsgBoxGetAnswer() == 1) {
                m_difficulty.Close();
                m_iStep = VS_STEP_LEAVE_TO_TITLE;
            } else {
                m_difficulty.ResetResult();
                m_iStep = VS_STEP_DIFFICULTY;
            }
        }
        break;
    case VS_STEP_LEAVE_TO_TITLE:
        // The frame widgets stay up until the difficulty menu has finished closing.
        if (Ended(m_difficulty)) {
            CloseTopWidgets();
            m_iExitKind = VS_EXIT_TITLE;
            m_iStep = VS_STEP_START_FADE;
        }
        break;
    case VS_STEP_OPEN_METHOD:
        // Also reached from VS_STEP_BACK_TO_METHOD, where the difficulty menu ended long before
        // and the test passes at once.
        if (Ended(m_difficulty)) {
            Help("VSMODE_TOP_HELP01", "VSMODE_MENU_HELP01");
            m_method.ResetResult();
            m_method.Open();
            m_board.ShowUndecided();
            m_iStep = VS_STEP_METHOD;
        }
        break;
    case VS_STEP_METHOD:
        switch (m_method.GetResult()) {
        case VS_RESULT_DECIDED:
            m_method.Close();
            s.iMethod = m_method.GetCursor();
            m_iStep = VS_STEP_OPEN_OWN_PICK;
            break;
        case VS_RESULT_CANCELLED:
            m_method.Close();
            m_iStep = VS_STEP_BACK_TO_DIFFICULTY;
            break;
        case VS_RESULT_SETUP:
            Detour();
            break;
        default:
            break;
        }
        break;
    case VS_STEP_BACK_TO_DIFFICULTY:
        if (Ended(m_method)) {
            OpenTopMenu();
            m_iStep = VS_STEP_DIFFICULTY;
        }
        break;
    case VS_STEP_OPEN_OWN_PICK:
        if (Ended(m_method)) {
            Help("VSMODE_TOP_HELP01", "VSMODE_MENU_HELP02");
            m_grid.ResetResult();
            m_grid.Open();
            m_board.ShowPlayerPlaceholder();
            m_iStep = VS_STEP_OWN_PICK;
        }
        break;
    case VS_STEP_OWN_PICK:
        switch (m_grid.GetResult()) {
        case VS_RESULT_DECIDED:
            s.iPlayerFighter = m_grid.GetFighter();
            // Zero tells VS_STEP_OPEN_ENTRANT_PICK that the player is not entered yet. It also
            // discards the count from an earlier attempt that was declined or cancelled.
            s.nEntrants = 0;
            m_grid.Close();
            // Method 0 places the entrants by hand; the other one draws them.
            m_iStep = s.iMethod == 0 ? VS_STEP_OPEN_ENTRANT_PICK : VS_STEP_OPEN_RANDOM;
            break;
        case VS_RESULT_CANCELLED:
            m_grid.Close();
            m_iStep = VS_STEP_BACK_TO_METHOD;
            break;
        case VS_RESULT_SETUP:
            Detour();
            break;
        default:
            break;
        }
        break;
    case VS_STEP_BACK_TO_METHOD:
        if (Ended(m_grid)) {
            s.iMethod = -1;
            StopVoiceSequence(0);
            m_iStep = VS_STEP_OPEN_METHOD;
        }
        break;
    default:
        break;
    }
}

// The entrants, placed by hand or drawn, and the start question.
void CVsMenuTop::StepEntrants()
{
    VsState& s = GetVsState();
    switch (m_iStep) {
    case VS_STEP_OPEN_ENTRANT_PICK:
        if (Ended(m_grid)) {
            Help("VSMODE_TOP_HELP01", "VSMODE_MENU_HELP03");
            m_grid.ResetResult();
            m_grid.OpenForEntrants();
            // This step runs again before each pick, but the player is entered only the first
            // time. The player counts as one entrant, with pick order 0.
            if (s.nEntrants == 0) {
                s.aEntry[VS_PLAYER_SLOT].iFighter = s.iPlayerFighter;
                s.aEntry[VS_PLAYER_SLOT].iPickOrder = 0;
                s.nEntrants = 1;
            }
            m_iStep = VS_STEP_ENTRANT_PICK;
        }
        break;
    case VS_STEP_ENTRANT_PICK:
        switch (m_grid.GetResult()) {
        case VS_RESULT_DECIDED:
            m_grid.Close();
            m_iStep = VS_STEP_OPEN_PLACE;
            break;
        case VS_RESULT_CANCELLED:
            m_grid.Close();
            // The count includes the player. With the player and two others it goes from 3 to 2,
            // and the next step takes back the last one for placing again. With the player alone
            // it goes from 1 to 0, which leads back to the player's own pick.
            --s.nEntrants;
            m_iStep = VS_STEP_ENTRANT_CANCELLED;
            break;
        case VS_RESULT_SETUP:
            Detour();
            break;
        default:
            break;
        }
        break;
    case VS_STEP_ENTRANT_CANCELLED:
        if (Ended(m_grid)) {
            if (s.nEntrants < 1) {
                // The cursor is set before the fighter is cleared. The board needs no call here,
                // since VS_STEP_OPEN_OWN_PICK shows the placeholder itself.
                m_grid.SetCursorToFighter(s.iPlayerFighter);
                s.iPlayerFighter = -1;
                m_iStep = VS_STEP_OPEN_OWN_PICK;
            } else {
                s.iPlacingFighter = TakeBackLastEntrant();
                m_iStep = VS_STEP_OPEN_PLACE;
            }
        }
        break;
    case VS_STEP_OPEN_PLACE:
        if (Ended(m_grid)) {
            Help("VSMODE_TOP_HELP01", "VSMODE_MENU_HELP04");
            m_board.ResetResult();
            m_board.StartPlacement();
            m_iStep = VS_STEP_PLACE;
        }
        break;
    case VS_STEP_PLACE:
        switch (m_board.GetResult()) {
        case VS_RESULT_DECIDED:
            // A fighter is counted once it is placed, not when it is picked. The start question
            // follows when the count reaches VS_SLOTS.
            ++s.nEntrants;
            m_iStep = s.nEntrants < VS_SLOTS ? VS_STEP_OPEN_ENTRANT_PICK : VS_STEP_OPEN_START;
            break;
        case VS_RESULT_CANCELLED:
            m_iStep = VS_STEP_PLACE_CANCELLED;
            break;
        case VS_RESULT_SETUP:
            Detour();
            break;
        default:
            break;
        }
        break;
    case VS_STEP_PLACE_CANCELLED:
        // The count stays as it is, because the fighter being placed was not yet included. The
        // grid opens again with the cursor on that fighter.
        m_grid.SetCursorToFighter(s.iPlacingFighter);
        m_iStep = VS_STEP_OPEN_ENTRANT_PICK;
        break;
    case VS_STEP_OPEN_RANDOM:
        if (Ended(m_grid)) {
            Help("VSMODE_TOP_HELP01", "VSMODE_MENU_HELP05");
            m_board.ResetResult();
            m_board.DrawRandomEntrants();
            m_iStep = VS_STEP_RANDOM;
        }
        break;
    case VS_STEP_RANDOM:
        switch (m_board.GetResult()) {
        case VS_RESULT_DECIDED:
            m_iStep = VS_STEP_OPEN_START;
            break;
        case VS_RESULT_CANCELLED:
            m_iStep = VS_STEP_RANDOM_CANCELLED;
            break;
        case VS_RESULT_SETUP:
            Detour();
            break;
        default:
            break;
        }
        break;
    case VS_STEP_RANDOM_CANCELLED:
        PlayerPlaceholder();
        m_iStep = VS_STEP_OPEN_OWN_PICK;
        break;
    case VS_STEP_OPEN_START:
        // No wait is needed: both placing and drawing end with the board, which stays open.
        Help("VSMODE_TOP_HELP02", "VSMODE_MENU_HELP06");
        m_start.ResetResult();
        m_start.Open();
        m_iStep = VS_STEP_START;
        break;
    case VS_STEP_START:
        switch (m_start.GetResult()) {
        case VS_RESULT_DECIDED:
            m_start.Close();
            // Cursor 0 starts the tournament; another position declines and goes back to the
            // player's own pick, whichever method was used.
            if (m_start.GetCursor() == 0) {
                StartTournament();
                m_iStep = VS_STEP_FIND_FIGHT;
            } else {
                m_iStep = VS_STEP_START_DECLINED;
            }
            break;
        case VS_RESULT_CANCELLED:
            m_start.Close();
            m_iStep = VS_STEP_START_CANCELLED;
            break;
        case VS_RESULT_SETUP:
            Detour();
            break;
        default:
            break;
        }
        break;
    case VS_STEP_START_CANCELLED:
        if (Ended(m_start)) {
            // Drawn entrants are kept and the board waits for a decision on them again. Entrants
            // placed by hand lose the last one, leaving VS_SLOTS - 1, so one more pick and
            // placement brings the question back.
            if (s.iMethod == 1) {
                Help("VSMODE_TOP_HELP01", "VSMODE_MENU_HELP05");
                m_board.ResetResult();
                m_board.WaitAgain();
                m_iStep = VS_STEP_RANDOM;
            } else {
                // Lowered before TakeBackLastEntrant(), the same order as when a pick is
                // cancelled. The fighter it returns is not used here, as the grid asks for a new
                // pick.
                --s.nEntrants;
                TakeBackLastEntrant();
                Help("VSMODE_TOP_HELP01", "VSMODE_MENU_HELP03");
                m_grid.ResetResult();
                m_grid.OpenForEntrants();
                m_board.RedrawSlots();
                m_iStep = VS_STEP_ENTRANT_PICK;
            }
        }
        break;
    case VS_STEP_START_DECLINED:
        if (Ended(m_start)) {
            PlayerPlaceholder();
            m_iStep = VS_STEP_OPEN_OWN_PICK;
        }
        break;
    default:
        break;
    }
}

// Each round's fight, the result and the winner's path.
void CVsMenuTop::StepRound()
{
    VsState& s = GetVsState();
    switch (m_iStep) {
    case VS_STEP_FIND_FIGHT:
        // Entered from the start question, from a repeat and after each round but the last. Only
        // the first of these really waits for m_start to close.
        if (Ended(m_start)) {
            FindRoundFight();
            if (s.bPlayerInFight != 0) {
                for (s32 iSide = 0; iSide < 2; ++iSide) {
                    m_vsCard.SetFighterPicture(iSide, s.aiFightFighter[iSide]);
                    m_vsCard.SetFighterName(iSide, s.aiFightFighter[iSide]);
                }
                m_vsCard.ResetResult();
                m_vsCard.Open();
                m_help.SetText2(GetHelpText(kPromptHelp, kPromptFight));
                m_iStep = VS_STEP_VS_CARD;
            } else {
                // The background and the help stay open behind the talk; VS_STEP_OPEN_PATH brings
                // the title and setting back.
                m_title.Close();
                m_setting.Close();
                m_board.Close();
                m_iStep = VS_STEP_CLOSE_FOR_TALK;
            }
        }
        break;
    case VS_STEP_VS_CARD:
        if (m_vsCard.GetResult() == VS_RESULT_DECIDED) {
            SetVoiceSequenceSelector(s.iRound);
            SetPartyCount(1);
            // Splits the fighter id into a member and a form: 7 gives member 7 in form 0, and 13
            // gives member 3 in form 1.
            SetPartyMember(0, s.iPlayerFighter % kSecondForm, s.iPlayerFighter >= kSecondForm ? 1 : 0);
            SetVsEnemySet(s32(GetCharaKey(s.iOpponentFighter)));
            CloseTopWidgets();
            // The menu ends for the fight; ResumeAfterFight() picks up again at the result screen.
            m_iExitKind = VS_EXIT_FIGHT;
            m_iStep = VS_STEP_START_FADE;
        }
        break;
    case VS_STEP_CLOSE_FOR_TALK:
        if (Ended(m_title) && Ended(m_setting) && Ended(m_board)) {
            m_iStep = VS_STEP_OPEN_PRE_FIGHT_TALK;
        }
        break;
    case VS_STEP_OPEN_PRE_FIGHT_TALK:
        Help("VSMODE_TOP_HELP04", nullptr);
        m_talk.OpenPreFight(s.bFighter18InFight != 0);
        m_iStep = VS_STEP_PRE_FIGHT_TALK;
        break;
    case VS_STEP_PRE_FIGHT_TALK:
        if (m_talk.GetResult() == VS_RESULT_DECIDED) {
            m_talk.Close();
            m_iStep = VS_STEP_COMPUTER_FIGHT;
        }
        break;
    case VS_STEP_COMPUTER_FIGHT:
        if (Ended(m_talk)) {
            // The winner is decided before ApplyFightResult() runs, and m_iFightResult is zeroed
            // so that the outcome of an earlier player fight is not applied to this one. No result
            // screen follows; the board shows the winner's path directly.
            s.iWinSide = VsDecideComputerFight();
            m_iFightResult = 0;
            ApplyFightResult();
            m_iStep = VS_STEP_OPEN_PATH;
        }
        break;
    case VS_STEP_OPEN_RESULT:
        ApplyFightResult();
        // Read after the result has been applied. After a win the music waits until
        // VS_STEP_OPEN_PATH.
        if (s.bPlayerLost != 0) {
            MusicUnlessSet();
        }
        m_bg.Open();
        Help("VSMODE_TOP_HELP04", kPromptHelp, kPromptGoOn);
        m_result.ResetResult();
        m_result.Open();
        m_iStep = VS_STEP_RESULT;
        break;
    case VS_STEP_RESULT:
        if (m_result.GetResult() == VS_RESULT_DECIDED) {
            m_result.Close();
            m_iStep = VS_STEP_RESULT_CLOSING;
        }
        break;
    case VS_STEP_RESULT_CLOSING:
        if (Ended(m_result)) {
            // A defeat ends the tournament and leaves for a scene, with m_bChampionScene still 0;
            // a win goes on to the board.
            if (s.bPlayerLost != 0) {
                CloseTopWidgets();
                m_iExitKind = VS_EXIT_SCENE;
                m_iStep = VS_STEP_START_FADE;
            } else {
                m_iStep = VS_STEP_OPEN_PATH;
            }
        }
        break;
    case VS_STEP_OPEN_PATH:
        MusicUnlessSet();
        // The two ways in leave different widgets closed, after the result screen or after the
        // talk, so the frame is opened again here.
        m_bg.Open();
        Help("VSMODE_TOP_HELP04", kPromptHelp, kPromptGoOn);
        m_title.Open();
        m_setting.Open();
        m_board.ResetResult();
        m_board.StartWinnerPath();
        m_iStep = VS_STEP_PATH;
        break;
    case VS_STEP_PATH:
        if (m_board.GetResult() == VS_RESULT_DECIDED) {
            m_iStep = VS_STEP_NEXT_ROUND;
        }
        break;
    case VS_STEP_NEXT_ROUND:
        // Moves on to the next round; when the number reaches VS_ROUNDS the last fight is over.
        // The music then fades out over 30 frames, and the champion talk asks for it again.
        ++s.iRound;
        if (s.iRound < VS_ROUNDS) {
            m_iStep = VS_STEP_FIND_FIGHT;
        } else {
            StopBgm(kVsMenuTopMusicFade);
            m_iStep = VS_STEP_OPEN_CHAMPION;
        }
        break;
    default:
        break;
    }
}

// The champion, the rewards and the save question.
void CVsMenuTop::StepChampion()
{
    const VsState& s = GetVsState();
    switch (m_iStep) {
    case VS_STEP_OPEN_CHAMPION:
        m_champ.ResetResult();
        m_champ.SetFighterPicture(s.iPlayerFighter);
        m_champ.Open();
        // Set before the champion screen is decided, so the count in the next step already
        // includes this win.
        SetVsChapterWon(s.iPlayerFighter);
        m_iStep = VS_STEP_CHAMPION;
        break;
    case VS_STEP_CHAMPION:
        if (m_champ.GetResult() == VS_RESULT_DECIDED) {
            m_champ.Close();
            m_board.Close();
            m_setting.Close();
            s32 nChampions = 0;
            // Counts only ids below VS_CHAMPION_FIGHTERS. A winner at or above that limit would
            // add nothing, so the count is tested against 0 before the first achievement.
            for (s32 f = 0; f < VS_CHAMPION_FIGHTERS; ++f) {
                nChampions += IsVsChapterWon(f) ? 1 : 0;
            }
            if (nChampions > 0) {
                UnlockAchievement(VS_ACHIEVEMENT_CHAMPION);
            }
            if (nChampions == VS_CHAMPION_FIGHTERS) {
                UnlockAchievement(VS_ACHIEVEMENT_ALL_CHAMPIONS);
            }
            m_iStep = VS_STEP_CHAMPION_CLOSING;
        }
        break;
    case VS_STEP_CHAMPION_CLOSING:
        if (Ended(m_champ) && Ended(m_board)) {
            m_iStep = VS_STEP_OPEN_CHAMPION_TALK;
        }
        break;
    case VS_STEP_OPEN_CHAMPION_TALK:
        MusicUnlessSet();
        m_help.SetText1(GetHelpText("VSMODE_TOP_HELP04", 0));
        m_help.SetText2(nullptr);
        // Must come before ApplyVsUnlocks() in the next statement, so the snapshot is taken while
        // the new unlocks are not yet applied.
        GetSysAutoSave().Snapshot(3);
        m_talk.OpenChampion(ApplyVsUnlocks());
        m_iStep = VS_STEP_CHAMPION_TALK;
        break;
    case VS_STEP_CHAMPION_TALK:
        if (m_talk.GetResult() == VS_RESULT_DECIDED) {
            m_talk.Close();
            m_iStep = VS_STEP_CHAMPION_TALK_CLOSING;
        }
        break;
    case VS_STEP_CHAMPION_TALK_CLOSING:
        if (Ended(m_talk)) {
            // With the flag set the menu stays and asks about saving. Otherwise it leaves for a
            // scene, and ResumeAfterScene() later opens the after menu without the save question.
            if (GetFlag("adv401")) {
                MusicUnlessSet();
                m_bg.Open();
                m_title.Open();
                Help("VSMODE_TOP_HELP03", nullptr);
                m_iStep = VS_STEP_OPEN_SAVE_QUESTION;
            } else {
                // Tells VS_STEP_START_FADE to fade the music out as well, unlike the scene after a
                // defeat.
                m_bChampionScene = 1;
                CloseTopWidgets();
                m_iExitKind = VS_EXIT_SCENE;
                m_iStep = VS_STEP_START_FADE;
            }
        }
        break;
    case VS_STEP_OPEN_SAVE_QUESTION:
        MsgBoxSetText(GetHelpText("SAVE_CONFIRM_VS", 0));
        MsgBoxOpen(kMsgBoxYesNo);
        m_iStep = VS_STEP_SAVE_QUESTION;
        break;
    case VS_STEP_SAVE_QUESTION:
        if (MsgBoxIsClosed()) {
            m_iStep = MsgBoxGetAnswer() == 1 ? VS_STEP_START_SAVE : VS_STEP_OPEN_AFTER;
        }
        break;
    case VS_STEP_START_SAVE:
        // Sets the save flow going; the next step reads its result once the flow is idle again.
        GetGameSaveFlow().m_iState = 0;
        m_iStep = VS_STEP_SAVING;
        break;
    case VS_STEP_SAVING:
        if (GetGameSaveFlow().IsIdle()) {
            // Backing out or a failed write asks again.
            m_iStep = GetGameSaveFlow().m_iResult == kSaveDone ? VS_STEP_OPEN_AFTER : VS_STEP_OPEN_SAVE_QUESTION;
        }
        break;
    default:
        break;
    }
}

// The after menu and the setup-menu detour.
void CVsMenuTop::StepAfter()
{
    switch (m_iStep) {
    case VS_STEP_OPEN_AFTER:
        m_bg.Open();
        m_title.Open();
        m_after.ResetResult();
        m_after.Open();
        // The cursor is read after Open(), so the help matches the position the menu opened with.
        // VS_STEP_AFTER then refreshes the line as the cursor moves.
        Help("VSMODE_TOP_HELP03", "VSMODE_MENU_HELP07", m_after.GetCursor());
        m_iStep = VS_STEP_AFTER;
        break;
    case VS_STEP_AFTER:
        // A decision made during the fade is not lost: the result stays set and is acted on once
        // the fade has ended.
        if (IsFading()) {
            break;
        }
        m_help.SetText2(GetHelpText("VSMODE_MENU_HELP07", m_after.GetCursor()));
        if (m_after.GetResult() == VS_RESULT_DECIDED) {
            // Position 0 asks about the title, 1 repeats with the same entrants, and the rest
            // start over from the difficulty.
            switch (m_after.GetCursor()) {
            case 0:
                AskBackToTitle();
                m_iStep = VS_STEP_AFTER_TITLE_QUESTION;
                break;
            case 1:
                m_after.Close();
                m_iStep = VS_STEP_AFTER_AGAIN;
                break;
            default:
                m_after.Close();
                m_iStep = VS_STEP_AFTER_NEW;
                break;
            }
        }
        break;
    case VS_STEP_AFTER_TITLE_QUESTION:
        if (MsgBoxIsClosed()) {
            if (MsgBoxGetAnswer() == 1) {
                m_after.Close();
                CloseTopWidgets();
                m_iExitKind = VS_EXIT_TITLE;
                m_iStep = VS_STEP_START_FADE;
            } else {
                m_after.ResetResult();
                m_iStep = VS_STEP_AFTER;
            }
        }
        break;
    case VS_STEP_AFTER_AGAIN:
        if (Ended(m_after)) {
            StartTournament();
            m_iStep = VS_STEP_FIND_FIGHT;
        }
        break;
    case VS_STEP_AFTER_NEW:
        if (Ended(m_after)) {
            OpenTopMenu();
            m_iStep = VS_STEP_DIFFICULTY;
        }
        break;
    case VS_STEP_OPEN_SETUP:
        // Stops a running voice sequence before the setup menu comes up.
        RestoreVoiceBank();
        GetWorldSetupMenu().Open();
        m_iStep = VS_STEP_SETUP;
        break;
    case VS_STEP_SETUP:
        GetWorldSetupMenu().Update();
        if (!GetWorldSetupMenu().IsOpen()) {
            m_iStep = VS_STEP_SETUP_RETURN;
        }
        break;
    case VS_STEP_SETUP_RETURN:
        // The asking widget still holds VS_RESULT_SETUP; left there, the step returned to would
        // open the setup menu again at once. Results that the widgets gained from Calc() during
        // the detour go too.
        m_card.ResetResult();
        m_difficulty.ResetResult();
        m_method.ResetResult();
        m_start.ResetResult();
        m_after.ResetResult();
        // The grid and the board are reset only for steps that were waiting on them, the drawn
        // entrants counting for both. A new step that calls Detour() must have its widget's result
        // cleared here.
        if (m_iReturnStep == VS_STEP_OWN_PICK || m_iReturnStep == VS_STEP_ENTRANT_PICK ||
            m_iReturnStep == VS_STEP_RANDOM) {
            m_grid.ResetResult();
        }
        if (m_iReturnStep == VS_STEP_PLACE || m_iReturnStep == VS_STEP_RANDOM) {
            m_board.ResetResult();
        }
        m_vsCard.ResetResult();
        m_result.ResetResult();
        m_champ.ResetResult();
        m_iStep = m_iReturnStep;
        break;
    default:
        break;
    }
}
