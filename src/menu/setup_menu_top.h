// The setup menu: its top (CSetupMenuTop, two instances: GetSetupMenuTop for
// the world map, the VS mode and the pause menu, GetTowerSetupMenuTop for the
// tower menu's child 1) and its command-list child (CSetupMenuCommandList),
// with the small operations every setup screen shares.
//
// Calling order: Init; SetStageParty (pause menu only); Load, wait for the
// loader, Bind; then any number of Open -> Update/Animate/Draw each frame
// until IsOpen() is false; Release when the host ends.
//
// The four commands run child screens 0..3 (equipment, command list, lily
// rank, medals), each its own screen of this folder.
#pragma once

#include "base/types.h"
#include "system/matrix.h"
#include "ui/common_widgets.h"
#include "ui/menu_child.h"
#include "ui/ui_set3d.h"
#include "ui/ui_sets.h"

constexpr s32 SETUP_COMMANDS = 4;
constexpr s32 SETUP_RECT_SECTION = 4;
constexpr s32 SETUP_TUTORIAL_PAGE = 7;
constexpr s32 SETUP_COMMAND_TUTORIAL_PAGE = 9;
constexpr s32 SETUP_BG_AREA = 0x110000;
constexpr s32 SETUP_CHARAS = 10;
constexpr s32 SETUP_LIST_PAGES = 3;
constexpr s32 SETUP_HELP_BYTES = 256;

// The layout names every setup screen plays its clips from (index 0..25).
constexpr s32 SETUP_LAYOUT_NAMES = 26;
const char* GetSetupLayoutName(s32 iIndex);  // null outside 0..25

// Panel slot 0..9 to character id (slot 4 is id 8, slots 5..8 ids 4..7); -1
// outside.
s32 SetupSlotToChara(s32 iSlot);
// out = in x scaling (s, s, s); returns out.
Matrix44* ScaleMatrixUniform(Matrix44* pOut, const Matrix44& in, f32 fScale);
const char* GetArmsInfoText(u32 uKeyHash, s32 iOccurrence);
const char* GetSkillInfoText(const char* pszKey, s32 iOccurrence);
// The position through the common UI camera to back-buffer pixels in x, y
// of *pOut (z and w untouched). A point with w of 0 leaves *pOut unchanged.
Vector4* ProjectToBackBuffer(Vector4* pOut, const Vector4& position);

// The up and down list arrows on "CUR_LENGTH" of the common pack, when it
// is loaded.
void BuildSetupListArrows(CCursorUDUi* pUp, CCursorUDUi* pDown);
// Clip iClip of layout name iNameIndex (motion) and clip iMatClip of name
// iMatNameIndex (material animation) on a row, each only when the setup pack
// has it; nothing for a row without a model or for a name index out of
// range. With bAfresh the row's motion slots are emptied first.
void PlaySetupRowClip(CGame3DUi_Cat& layout, s32 iClip, s32 iNameIndex, s32 iMatClip, s32 iMatNameIndex, s32 iRow,
                      bool bLoop, bool bAfresh = false);

// "%s%s" of the two texts into a buffer of iBytes, cut and always ended;
// null texts count as empty.
void JoinSetupText(char* pszOut, s32 iBytes, const char* pszA, const char* pszB);

// States of the command list.
enum : s32 {
    CMDLIST_IDLE = 0,
    CMDLIST_OPENING = 1,
    CMDLIST_BROWSING = 2,
    CMDLIST_REOPENING = 3,
    CMDLIST_CHANGING = 4,
    CMDLIST_CLOSING = 5,
};

class CSetupMenuCommandList : public CMenuChildBase {
public:
    void Init() override;
    void Release() override;
    void Update() override;
    void Animate(f32 fDt) override;
    void Draw() override;
    s32 Open() override;
    void Bind() override;
    void SetStageParty(u32 uKey1P, u32 uKey2P, u8 bInStage);
    void PlayClip(s32 iClip, s32 iNameIndex, s32 iMatClip, s32 iMatNameIndex, s32 iRow, bool bLoop);

    // The three picture entries of the id, form and page (texture set
    // "SETUP_UI_TEX_3"): mark, name, list page.
    static s32 MarkPicture(s32 iId, bool bTransformed) { return iId + (bTransformed ? 10 : 0); }
    static s32 NamePicture(s32 iId, bool bTransformed) { return iId + (bTransformed ? 30 : 20); }
    static s32 ListPicture(s32 iId, bool bTransformed, s32 iPage)
    {
        return iId * 3 + (bTransformed ? 70 : 40) + iPage;
    }

    s32 GetState() const { return m_s.iState; }
    s32 GetCharaId() const { return m_s.iId; }
    bool IsTransformed() const { return m_s.bForm != 0; }
    s32 GetPage() const { return m_s.iPage; }
    s32 GetPartyId(s32 i) const { return m_s.aiParty[i == 1 ? 1 : 0]; }
    const char* GetHelpLine() const { return m_s.szHelp; }
    CGame3DUi_Cat& GetLayout() { return m_Layout; }
    CCursorUDUi& GetUpArrow() { return m_Up; }
    CCursorUDUi& GetDownArrow() { return m_Down; }

private:
    struct State {
        u8 bInStage;
        u32 uKey1P;
        u32 uKey2P;
        s32 aiParty[2];
        s32 iUpNode;
        s32 iDownNode;
        Matrix44 mUp;
        Matrix44 mDown;
        s32 iState;
        s32 iId;
        u8 bForm;
        s32 iPage;
        u8 bTutorialTried;  // the page opened by itself since Open
        char szHelp[SETUP_HELP_BYTES];
    };
    void ClearBlock();
    bool IsRow0End();
    void SetPictures();
    void SetListPicture();
    void OpenHelp(bool bFormName);
    void StartOpening();
    bool HasTwoMembers() const;

    State m_s{};
    CGame3DUi_Cat m_Layout;
    CCursorUDUi m_Up;
    CCursorUDUi m_Down;
};

// Mode, state and sub-state of the top.
enum : s32 {
    SETUP_MODE_LIST = 0,
    SETUP_MODE_CHILD = 1,
};
enum : s32 {
    SETUP_STATE_CLOSED = 0,
    SETUP_STATE_OPENING = 1,
    SETUP_STATE_SELECTING = 2,
    SETUP_STATE_DECIDED = 3,
    SETUP_STATE_CLOSING = 4,
};
enum : s32 {
    SETUP_SUB_COMMAND = 0,
    SETUP_SUB_CHARA = 1,
};

class CSetupMenuTop : public CMenuChildBase {
public:
    void Init() override;
    void Release() override;
    void Update() override;
    void Animate(f32 fDt) override;
    void Draw() override;
    s32 Open() override;
    void Load() override;
    void Bind() override;
    virtual void ClearState();

    void SetStageParty(u32 uKey1P, u32 uKey2P, u8 bInStage);
    void SetOwnTutorialOff() { m_s.bTutorial = 0; }
    bool IsOpen() const { return m_s.bOpen != 0; }

    s32 GetMode() const { return m_s.iMode; }
    s32 GetCursor() const { return m_s.iCursor; }
    s32 GetState() const { return m_s.iState; }
    s32 GetSubState() const { return m_s.iSubState; }
    bool IsInStage() const { return m_s.bInStage != 0; }
    bool IsTutorialOn() const { return m_s.bTutorial != 0; }
    CMenuChildBase* GetActiveChild() const { return m_s.pChild; }
    CGame3DUi_Cat& GetLayout() { return m_Layout; }
    CGame2DUi_Gxt& GetBackground() { return m_Bg; }
    CCursorLRUi& GetCursorUi() { return m_Cursor; }

private:
    struct State {
        s32 iMode;
        s32 iCursor;
        u8 bOpen;
        s32 iState;
        s32 iSubState;
        u8 bInStage;
        u32 uKey1P;
        u32 uKey2P;
        u8 bTutorial;
        Matrix44 amCur[SETUP_COMMANDS];
        s32 aiCurNode[SETUP_COMMANDS];
        u8 bSavedMouseDecide;
        u8 bTutorialTried;  // the page opened by itself since Open
        CMenuChildBase* pChild;
    };
    void PlayRowClip(s32 iRow, s32 iClip, bool bLoop, f32 fEnd);
    bool IsRow0End();
    void SetHelp(bool bChara);
    void UpdateCommand(bool bDecide, bool bCancel);
    void UpdateChara(bool bDecide, bool bCancel);
    void StepClips();
    void BackFromChild();

    State m_s{};
    CGame3DUi_Cat m_Layout;
    CGame2DUi_Gxt m_Bg;
    CCursorLRUi m_Cursor;
};

// The child screen of a command (0..3); null outside.
CMenuChildBase* GetSetupMenuChild(s32 iCommand);

CSetupMenuTop& GetSetupMenuTop();
CSetupMenuTop& GetTowerSetupMenuTop();
CSetupMenuCommandList& GetSetupMenuCommandList();
