// The result screen of a cleared stage: over a still of the last frame it
// shows the stage totals and a rank 0..3 (0 best), counts up and grants each
// party member's experience, lists the medals that changed during the stage
// and, when the pair rank of the two members rose, plays the heart.
//
// The in-stage display drives it: Init with the display (and at program
// start), Load and then Bind once the loader is idle, TakeSnapshot at every
// stage start and retry, Start when the stage is cleared (after the stage
// has handed over its screen still with SetResultScreenTexture), then Update
// once a frame and Draw until IsFinished; Release when the stage ends. The
// experience is granted in state 9 only: leaving earlier grants nothing.
//
// Pictures come from the package "UI"/"ACT_RESULT" (pool
// "UI_ACT_RESULT_MEM"); a missing element leaves its player unbound and a
// missing or damaged picture leaves its texture empty, so nothing of it is
// drawn. A member with id -1 has no windows, no banner and no heart.
//
// No lock: the display's update and draw never overlap.
#pragma once

#include "base/types.h"
#include "graphics/ctexture.h"
#include "system/ccatasset.h"
#include "system/random_gen.h"
#include "ui/generalui.h"
#include "ui/ui_loaders.h"

struct TextureEntry;

namespace ActUiCtrl {

constexpr s32 RESULT_MEMBERS = 2;
constexpr s32 RESULT_FORMS = 2;
constexpr s32 RESULT_MEDALS = 30;
constexpr s32 RESULT_MEDAL_ROWS = 6;
constexpr s32 RESULT_TOTALS = 5;
constexpr s32 RESULT_POOL_SIZE = 0x2A0000;
constexpr s32 RESULT_NUM_SIZE = 0x18000;
constexpr s32 RESULT_BANNER_SIZE = 0x88000;
constexpr s32 RESULT_HEART_PICTURE_SIZE = 0x18000;
constexpr f32 RESULT_DAMAGE_CAP = 9999999.0f;
constexpr s32 RESULT_LEVEL_UP_WAIT = 10;
constexpr s32 RESULT_LEVEL_UP_JINGLE = 52;
constexpr const char* RESULT_PACK_NAME = "UI_ACT_RESULT";
constexpr const char* RESULT_POOL_NAME = "UI_ACT_RESULT_MEM";

enum ResultState : s32 {
    RESULT_STATE_BG_IN = 0,
    RESULT_STATE_WINDOW_IN = 1,
    RESULT_STATE_RANK_WAIT = 2,
    RESULT_STATE_RANK_IN = 3,
    RESULT_STATE_NEXT_IN = 4,
    RESULT_STATE_TOTALS = 5,
    RESULT_STATE_WINDOW_OUT = 6,
    RESULT_STATE_BANNER_IN = 7,
    RESULT_STATE_COUNT_UP = 8,
    RESULT_STATE_GRANT = 9,
    RESULT_STATE_HEART_ASK = 10,
    RESULT_STATE_HEART = 11,
    RESULT_STATE_WAIT_END = 12,
    RESULT_STATE_LEAVE = 13,
    RESULT_STATE_DONE = 14,
};

enum ResultPainter : s32 {
    RESULT_PAINT_NONE = 0,
    RESULT_PAINT_ROLLING = 1,
    RESULT_PAINT_TOTALS = 2,
    RESULT_PAINT_GAINS = 3,
};

// What the result screen reads of the party and how it grants: by default
// the party's own queries (chara/party.h) and the display's status record
// of the member; tests put their own object in with SetResultParty.
class CResultParty {
public:
    virtual ~CResultParty() = default;
    // A form's stage damage total and best combo (0 without the form).
    virtual f32 GetFormStat(s32 iMember, s32 iForm);
    virtual s32 GetFormRecord(s32 iMember, s32 iForm);
    virtual s32 GetFormLevel(s32 iMember, s32 iForm);
    // The member's experience factor.
    virtual f32 GetMemberExpRate(s32 iMember);
    // Adds the amount to both forms and raises their levels.
    virtual void AddMemberExperience(s32 iMember, s32 iAmount);
    // True while the member plays its transformed form.
    virtual bool IsMemberTransformed(s32 iMember);
};
// Null restores the default; the object must outlive its registration.
void SetResultParty(CResultParty* pParty);
CResultParty& GetResultParty();

// The rank from the stage totals: x = (int)(hits - damage / 1e6) truncated
// toward zero, y = vanishes - combo / 300; the first of (15, 0), (30, 3),
// (50, 5) that both stay within, else 3.
s32 CalcResultRank(s32 iHitsTaken, f32 fTotalDamage, s32 iVanishes, s32 iBestCombo);
// A member's experience before its factor: (int)(D x 0.05 x 0.37) + C x 5
// + the rank's base (10000, 5000, 3000, 1000).
s32 CalcResultGain(s32 iRank, f32 fDamage, s32 iCombo);

class CResult {
public:
    struct Member {
        s32 iId = -1;
        u8 bTwoForms = 0;
        s32 aiLevel[RESULT_FORMS] = {};
        s32 aiLevelShown[RESULT_FORMS] = {};
        s32 aiTarget[RESULT_FORMS] = {};
        s32 aiShown[RESULT_FORMS] = {};
        s32 aiStep[RESULT_FORMS] = {};
    };
    struct Heart {
        s32 aiId[RESULT_MEMBERS] = {-1, -1};
        s32 iPairRank = 0;
        CTexture aPicture[RESULT_MEMBERS];
        CUiTexLoader aLoader[RESULT_MEMBERS];
        GeneralUI<1, 5> Base;
        // Plays clips 0, 3 and 4: five clips.
        GeneralUI<1, 5> Lily;
        s32 iState = 0;
        s32 iNewPairRank = 0;
    };

    CResult();
    CResult(const CResult&) = delete;
    CResult& operator=(const CResult&) = delete;

    void Init();
    void Load();
    void Bind();
    void Release();
    void TakeSnapshot();
    void Start();
    void Update();
    void Draw();
    bool IsFinished() const { return m_bFinished != 0; }
    void SetScreenTexture(CTexture* pTexture) { m_pScreen = pTexture; }
    // The screen texture was made again (display change): a shown
    // background takes its entry anew.
    void OnDisplayChanged();

    // Read-only views for the display and tests.
    s32 GetState() const { return m_iState; }
    s32 GetRank() const { return m_iRank; }
    s32 GetCountdown() const { return m_iCountdown; }
    s32 GetPainter() const { return m_iPainter; }
    f32 GetTextAlpha() const { return m_fAlpha; }
    s32 GetMemberCount() const;
    const Member& GetMember(s32 m) const { return m_aMember[m == 1 ? 1 : 0]; }
    s32 GetTotal(s32 i) const;  // 0 damage (truncated), 1 combo, 2 defeated, 3 hits, 4 vanishes
    f32 GetTotalDamage() const { return m_fDamage; }
    s32 GetChangedMedalCount() const { return m_nChanged; }
    s32 GetMedalGain(s32 i) const { return i >= 0 && i < RESULT_MEDALS ? m_aiGain[i] : -1; }
    // The medal index of list row k (k < 6), -1 past the list.
    s32 GetMedalRow(s32 k) const;
    bool IsLevelUpSeen() const { return m_bLevelUp != 0; }
    bool IsHeartFinished() const { return m_bHeartDone != 0; }
    bool AreLayoutsVisible() const { return m_bLayouts != 0; }
    bool IsBackgroundVisible() const { return m_bBackground != 0; }
    s32 GetHeartState() const { return m_Heart.iState; }
    s32 GetStartPairRank() const { return m_iStartPairRank; }
    const CTexture& GetNumTexture() const { return m_Num; }
    const CTexture& GetBannerTexture(s32 m) const { return m_aBanner[m == 1 ? 1 : 0]; }
    const CTexture& GetHeartPicture(s32 m) const { return m_Heart.aPicture[m == 1 ? 1 : 0]; }
    GeneralUI<1, 4>& GetPlayer(s32 i) { return m_aPlayer[i & 3]; }  // TITLE, WINDOW_A, RANK, WINDOW_B
    GeneralUI<1, 4>& GetNext() { return m_Next; }
    GeneralUI<4, 4>& GetBanner() { return m_Banner; }
    GeneralUI<1, 4>& GetBackground() { return m_Bg; }
    GeneralUI<1, 5>& GetHeartBase() { return m_Heart.Base; }
    GeneralUI<1, 5>& GetHeartLily() { return m_Heart.Lily; }
    CCatAsset& GetPackSet() { return m_Set; }

private:
    void ReadTotals();
    void StartExperience();
    void GrantMember();
    void StepHeart();
    void StepPlayers();
    void LeaveHeart();
    void DrawBanners();
    void DrawNumbers();
    void PaintRolling();
    void PaintTotals();
    void PaintGains();
    void PaintAt(GeneralUIBase& player, s32 i, const char* pszNode, const char* pszText, s32 iFlags, f32 fScale,
                 f32 fScaleX);
    f32 NodeScale(GeneralUIBase& player, s32 i, const char* pszNode);
    bool HasHeart() const { return GetMemberCount() == RESULT_MEMBERS; }

    GeneralUI<1, 4> m_aPlayer[4];
    GeneralUI<1, 4> m_Next;
    GeneralUI<4, 4> m_Banner;
    GeneralUI<1, 4> m_Bg;
    CTexture* m_pScreen = nullptr;
    CTexture m_Num;
    CUiTexLoader m_NumLoader;
    CTexture m_aBanner[RESULT_MEMBERS];
    CUiTexLoader m_aBannerLoader[RESULT_MEMBERS];
    CCatAsset m_Set;
    s32 m_iState = RESULT_STATE_DONE;
    s32 m_iCountdown = 0;
    s32 m_iPainter = RESULT_PAINT_NONE;
    f32 m_fAlpha = 0.0f;
    // The rolling digits are drawn by the drawing thread: they take their own
    // sequence, so how many frames the roll lasts never moves the game's one.
    RandomGen m_RollingDigits;
    f32 m_fAlphaStep = 0.0f;
    f32 m_fDamage = 0.0f;
    s32 m_iCombo = 0;
    s32 m_iDefeated = 0;
    s32 m_iHits = 0;
    s32 m_iVanishes = 0;
    s32 m_iStartPairRank = 0;
    s32 m_iRank = 0;
    Member m_aMember[RESULT_MEMBERS];
    s32 m_iGrantMember = 0;
    s32 m_aiStartMedal[RESULT_MEDALS] = {};
    s32 m_aiGain[RESULT_MEDALS] = {};
    s32 m_nChanged = 0;
    s32 m_iFirstMedal = 0;
    u8 m_bLevelUp = 0;
    u8 m_bHeartDone = 0;
    u8 m_bFinished = 0;
    u8 m_bLayouts = 0;
    u8 m_bBackground = 0;
    Heart m_Heart;
};

// The one result screen of the display.
CResult& GetResult();
// The still of the game picture the background shows (the stage's clear mode).
void SetResultScreenTexture(CTexture* pTexture);
void NotifyResultDisplayChanged();

}  // namespace ActUiCtrl
