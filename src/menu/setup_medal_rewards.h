// The medal reward screen: the child of the medal collection. For one medal
// its reward levels (at most five) with the count each needs, a description
// and whether it was claimed; claims unlock the level's weapons and
// accessories. Once everything is unlocked, achievement 12 and, once, cheat
// flag 1 with its notice.
#pragma once

#include "base/types.h"
#include "system/matrix.h"
#include "ui/common_widgets.h"
#include "ui/menu_child.h"
#include "ui/ui_set3d.h"

constexpr s32 MEDAL_LEVELS = 5;
constexpr s32 MEDAL_REWARD_ROWS = 11;
constexpr s32 MEDAL_ACHIEVEMENT = 12;
constexpr s32 MEDAL_CHEAT_FLAG = 1;
constexpr s32 MEDAL_LEVEL_TEXT_BYTES = 64;
constexpr s32 MEDAL_NOTICE_BYTES = 256;
constexpr s32 MEDAL_CHEAT_NOTICE_BYTES = 128;

enum : s32 {
    MEDAL_REWARD_IDLE = 0,
    MEDAL_REWARD_OPENING = 1,
    MEDAL_REWARD_BROWSING = 2,
    MEDAL_REWARD_CLOSING = 3,
};

// Every medal-granted weapon and every item owned.
bool IsMedalCollectionComplete();

// The colour of a level's need: white while the count is 0, green when the
// count meets it, red when not.
Vector4 MedalNeedColour(s32 iCount, s32 iNeed);

class CSetupMenuMedalCollection_Grandchild : public CMenuChildBase {
public:
    void Init() override;
    void Release() override;
    void Update() override;
    void Animate(f32 fDt) override;
    void Draw() override;
    s32 Open() override;
    void Bind() override;
    virtual void HandleInput();
    virtual void SetMedal(s32 iMedal);
    virtual s32 GetMedal() const { return m_s.iMedal; }
    virtual void PlayClip(s32 iRow, s32 iClip, s32 iNameIndex, bool bLoop);
    virtual void SelectPrevMedal();
    virtual void SelectNextMedal();
    virtual void LoadMedal(bool bFromOpen);
    void SetStageParty(u32 uKey1P, u32 uKey2P, u8 bInStage);

    s32 GetState() const { return m_s.iState; }
    s32 GetCursor() const { return m_s.iCursor; }
    s32 GetFirst() const { return m_s.iFirst; }
    s32 GetLast() const { return m_s.iLast; }
    s32 GetLevels() const { return m_s.iLevels; }
    s32 GetCount() const { return m_s.iCount; }
    const char* GetLevelText(s32 i) const { return i >= 0 && i < MEDAL_LEVELS ? m_s.aszLevel[i] : ""; }
    const char* GetNotice() const { return m_s.szNotice; }
    const char* GetStageNotice() const { return m_s.szStage; }
    const char* GetCheatNotice() const { return m_s.szCheat; }
    bool IsClaimPending() const { return m_s.bClaimPending != 0; }

private:
    struct State {
        s32 iState;
        u8 bInStage;
        u32 uKey1P;
        u32 uKey2P;
        s32 iMedal;
        s32 iCount;
        s32 iLevels;
        s32 aiNeed[MEDAL_LEVELS];
        char aszLevel[MEDAL_LEVELS][MEDAL_LEVEL_TEXT_BYTES];
        u8 abHasText[MEDAL_LEVELS];
        s32 iCursor;
        s32 iFirst;
        s32 iLast;
        u8 bClaimPending;
        s32 iClaimed;
        char szNotice[MEDAL_NOTICE_BYTES];
        char szStage[MEDAL_NOTICE_BYTES];
        char szCheat[MEDAL_CHEAT_NOTICE_BYTES];
        s32 aiNode0[7];  // row 0: "j_scroll", "j_medal_00".."j_medal_04", "font_00"
        Matrix44 am0[7];
        s32 aiNode1[3];  // row 1: "font_00", "font_01", "j_yubi"
        Matrix44 am1[3];
        f32 afScale[3][2];  // x and y scale of row 0's "font_00", row 1's "font_00" and "font_01"
    };
    void ClearBlock();
    void SetHelp();
    void LevelLooks(s32 iOpenIdleClose);
    void CheckCheat();
    bool IsClaimed(s32 iLevel) const;
    void MoveCursor(s32 iCursor);
    void CopyJoints();

    State m_s{};
    CGame3DUi_Cat m_Layout;
    CYubiIconUi m_Yubi;
};

CSetupMenuMedalCollection_Grandchild& GetSetupMedalRewards();
