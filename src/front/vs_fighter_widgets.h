// The VS menu's fighter widgets, CMenuBaseUi widgets over elements of the
// "UI"/"VSMODE" pack:
//
//   CVsMenuCharaIcon  "ICON"      one fighter's icon (grid and board)
//   CVsMenuCharaSel   "CHASL"     the fighter grid: positions 0..8 and 9..17
//                                 in two rows, 18 in a row of its own that
//                                 only entrant picking reaches
//   CVsMenuCharaVS    "CHA_VS"    the VS card before the player's fight, with
//   CVsMenuVSStart    "VS_START"  its start prompt
//   CVsMenuVSTalk     "TALK"      the announcer, over when its voice
//                                 sequence ends (or on decide)
//   CVsMenuResult     "AFTER"     the result screen, 8 seconds of frames
//   CVsMenuChamp      "WIN"       the champion screen, 10 seconds of frames
//
// Fighter ids are 0..18; pattern n of a fighter texture is fighter n.
// Results: -1 none, 0 done, 1 cancelled, 3 setup menu requested (the grid).
// A widget built without its element or textures shows nothing; its logic
// still runs.
#pragma once

#include "front/vs_menu_widgets.h"

constexpr s32 VS_FIGHTERS = 19;
constexpr s32 VS_GRID_ROW = 9;
constexpr s32 VS_VOICE_SEQ_PICK = 39;  // fighter + 39: the pick line's sequence

// The fighter at a grid position (-1 outside 0..18).
s32 VsGridFighter(s32 iPosition);
// The grid cursor after one direction key (0x4 up, 0x10 down, 0x20 left,
// 0x8 right) from position p among n items.
s32 VsGridMove(s32 p, s32 n, u32 uKey);

class CVsMenuCharaIcon : public CTitleTableUi {
public:
    void Reset() override;
    void AdjustPose(s32 iValue) override;
    void Calc() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    void SetStoredState(s32 n) { m_iStoredState = n; }
    s32 GetStoredState() const { return m_iStoredState; }
    void SetPlayerMark(u8 bMark) { m_bPlayer = bMark; }
    bool PlayStoredState() { return PlayState(0, m_iStoredState, 1.0f, UI_PLAY_BOTH); }
    bool PlayDecide() { return PlayState(0, 6, 1.0f, UI_PLAY_BOTH); }
    void SetPicture(s32 n);

private:
    s32 m_iStoredState = 0;
    u8 m_bPlayer = 0;
    s32 m_iPlayerNode = -1;
    const CTexture* m_pTexture = nullptr;
};

class CVsMenuCharaSel : public CTitleTableUi {
public:
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void AdjustPose(s32 iValue) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    void OpenForEntrants();
    void ResetResult() { m_iResult = VS_RESULT_NONE; }
    s32 GetResult() const { return m_iResult; }
    s32 GetCursor() const { return m_iCursor; }
    s32 GetMode() const { return m_iMode; }
    s32 GetItemCount() const { return m_nItems; }
    s32 GetFighter() const { return VsGridFighter(m_iCursor); }
    void SetCursorToFighter(s32 iFighter);
    CVsMenuCharaIcon& GetIcon(s32 iFighter) { return m_aIcon[iFighter >= 0 && iFighter < VS_FIGHTERS ? iFighter : 0]; }

private:
    void OpenIcons();
    void HideLonePosition();
    void MoveCursor(s32 iPosition);
    void Decide();

    s32 m_iResult = VS_RESULT_NONE;
    s32 m_iCursor = 0;
    s32 m_iMode = 0;
    s32 m_nItems = VS_FIGHTERS;
    CVsMenuCharaIcon m_aIcon[VS_FIGHTERS];
    s32 m_aiNode[VS_FIGHTERS] = {};
};

class CVsMenuVSStart : public CTitleTableUi {
public:
    void Reset() override;
    void Calc() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;
    void ResetResult() { m_iResult = VS_RESULT_NONE; }
    s32 GetResult() const { return m_iResult; }

private:
    s32 m_iResult = VS_RESULT_NONE;
};

class CVsMenuCharaVS : public CTitleTableUi {
public:
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    void ResetResult() { m_iResult = VS_RESULT_NONE; }
    s32 GetResult() const { return m_iResult; }
    void SetFighterPicture(s32 iSide, s32 iFighter);
    void SetFighterName(s32 iSide, s32 iFighter);
    CVsMenuVSStart& GetStart() { return m_start; }

private:
    s32 m_iResult = VS_RESULT_NONE;
    s32 m_iSubStep = 0;
    const CTexture* m_pPicture = nullptr;
    const CTexture* m_pName = nullptr;
    CVsMenuVSStart m_start;
};

class CVsMenuVSTalk : public CTitleTableUi {
public:
    void Reset() override;
    void Calc() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    // The pre-fight talk; its lines depend on whether fighter 18 takes part.
    void OpenPreFight(bool bFighter18);
    // The talk after the final; its lines depend on whether something was
    // granted. Afterwards the unlock notices and the system autosave run.
    void OpenChampion(bool bGranted);
    s32 GetResult() const { return m_iResult; }
    s32 GetKind() const { return m_iKind; }

private:
    void SelectSysVoiceBank();

    s32 m_iResult = VS_RESULT_NONE;
    s32 m_iKind = 0;
};

class CVsMenuResult : public CTitleTableUi {
public:
    void Reset() override;
    void Calc() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    void ResetResult() { m_iResult = VS_RESULT_NONE; }
    s32 GetResult() const { return m_iResult; }
    void SetWinningSide(s32 iSide) { m_iWinner = iSide; }
    // Side s's picture on material number 1 - s, its name on material s.
    void SetFighterPicture(s32 iSide, s32 iFighter);
    void SetFighterName(s32 iSide, s32 iFighter);
    f32 GetTimer() const { return m_fTimer; }

private:
    s32 m_iResult = VS_RESULT_NONE;
    s32 m_iWinner = 0;
    f32 m_fTimer = 0.0f;
    const CTexture* m_pPicture = nullptr;
    const CTexture* m_pName = nullptr;
};

class CVsMenuChamp : public CTitleTableUi {
public:
    void Reset() override;
    void Calc() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;

    void ResetResult() { m_iResult = VS_RESULT_NONE; }
    s32 GetResult() const { return m_iResult; }
    void SetFighterPicture(s32 iFighter);
    f32 GetTimer() const { return m_fTimer; }

private:
    s32 m_iResult = VS_RESULT_NONE;
    f32 m_fTimer = 0.0f;
    const CTexture* m_pPicture = nullptr;
};
