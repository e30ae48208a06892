// The lily-rank list: child 2 of the setup menu. For one character, the nine
// partners ordered by their lily rank (highest first, equal ranks in id
// order), three rows at a time, with the pair's voiced talks and the bonus
// lines of the rank.
//
// The talk player is reached through CLilyTalkPlayer: by default the system
// voices' dialogue player; tests attach their own (SetLilyTalkPlayer).
#pragma once

#include "base/types.h"
#include "system/matrix.h"
#include "ui/common_widgets.h"
#include "ui/menu_child.h"
#include "ui/ui_set3d.h"

constexpr s32 LILY_ROWS = 14;
constexpr s32 LILY_JOINTS = 13;
constexpr s32 LILY_LIST = 9;      // partners in a list
constexpr s32 LILY_VISIBLE = 3;   // list rows on screen
constexpr s32 LILY_PAIRS = 90;    // ordered pairs of different characters
constexpr s32 LILY_RANK_MAX = 10;
constexpr s32 LILY_TUTORIAL_PAGE = 10;
constexpr s32 LILY_ACHIEVEMENT = 6;
constexpr s32 LILY_TEXT_BYTES = 256;

// The voiced talks of a pair (a, b, talk number).
class CLilyTalkPlayer {
public:
    virtual ~CLilyTalkPlayer() = default;
    virtual void Reset() {}
    virtual void Update() {}
    virtual bool IsActive() { return false; }
    virtual void Stop() {}
    virtual void Start(s32 /*iA*/, s32 /*iB*/, s32 /*iTalk*/) {}
};
void SetLilyTalkPlayer(CLilyTalkPlayer* pPlayer);  // null: the dialogue player
CLilyTalkPlayer& GetLilyTalkPlayer();

// The newest talk unlocked at a rank: 0 up to rank 3, 1 for 4-5, 2 for 6-7,
// 3 for 8-9, 4 for 10.
s32 GetLilyTalkLimit(s32 iRank);

// The tables of the list, computed from the ranks of every ordered pair.
struct LilyTables {
    s32 aaRank[10][10];
    s32 aaPosition[10][10];  // partners ranked strictly higher; -1 for self
    s32 aaRow[10][10];       // list row of the partner; -1 for self
    s32 iTopPairs;           // ordered pairs at rank 10
};
// Fills the tables from GetPairRankOf.
void BuildLilyTables(LilyTables* pOut);
// The partner on a list row of a character; 0 when none matches.
s32 LilyPartnerOnRow(const LilyTables& t, s32 iMain, s32 iRow);
// The bonus lines of a rank, one per line, cut to the buffer.
void FormatLilyBonus(char* pszOut, s32 iBytes, s32 iRank);

enum : s32 {
    LILY_IDLE = 0,
    LILY_OPENING = 1,
    LILY_BROWSING = 2,
    LILY_CLOSING = 3,
};

class CSetupMenuLilyRank : public CMenuChildBase {
public:
    void Init() override;
    void Release() override;
    void Update() override;
    void Animate(f32 fDt) override;
    void Draw() override;
    s32 Open() override;
    void Bind() override;
    virtual void HandleInput();
    virtual void PlayClip(s32 iClip, s32 iNameIndex, s32 iMatClip, s32 iMatNameIndex, s32 iRow, bool bLoop);
    void SetStageParty(u32 uKey1P, u32 uKey2P, u8 bInStage);

    s32 GetState() const { return m_s.iState; }
    s32 GetMain() const { return m_s.iMain; }
    s32 GetCursor() const { return m_s.iCursor; }
    s32 GetFirst() const { return m_s.iFirst; }
    s32 GetLast() const { return m_s.iLast; }
    s32 GetTalkCounter() const { return m_iTalk; }
    s32 GetPartner() const { return LilyPartnerOnRow(m_s.t, m_s.iMain, m_s.iCursor); }
    const LilyTables& GetTables() const { return m_s.t; }
    const char* GetMessage() const { return m_s.szText; }
    CGame3DUi_Cat& GetLayout() { return m_Layout; }
    const CCursorUDUi& GetUpArrow() const { return m_Up; }
    const CCursorUDUi& GetDownArrow() const { return m_Down; }

private:
    struct State {
        s32 iState;
        s32 iMain;
        s32 iCursor;
        s32 iFirst;
        s32 iLast;
        u8 bInStage;
        u32 uKey1P;
        u32 uKey2P;
        s32 iId1P;
        s32 iId2P;
        LilyTables t;
        s32 aiNode[LILY_JOINTS];
        Matrix44 amJoint[LILY_JOINTS];
        char szText[LILY_TEXT_BYTES];
        char szHelp[LILY_TEXT_BYTES];
        u8 bSavedMouseDecide;
        u8 bTutorialTried;  // the page opened by itself since Open
    };
    void ClearBlock();
    void SetPictures();
    void OpenHelp();
    bool HasTwoMembers() const;
    void PlayArrowClips(bool bNext);
    void MoveCursor(s32 iCursor);

    State m_s{};
    s32 m_iTalk = 0;
    CGame3DUi_Cat m_Layout;
    CSoundIconUi m_Sound;
    CCursorUDUi m_Up;
    CCursorUDUi m_Down;
};

CSetupMenuLilyRank& GetSetupMenuLilyRank();
