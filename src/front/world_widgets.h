// The world map's display widgets, which take no input: the map with its
// dungeon and city spots and the place marker, the left panel, the quest
// clear rate, the chosen dungeon's picture and name, and the city window.
// Each is a CMenuBaseUi over one element of the "WORLD_UI" pack; state n
// plays occurrence n of the element's motion and material animation.
//
//   CWorldMapUi          "MAP"       0 in -> 1, 1 loop, 2 out
//   CWorldLeftUi         "LEFT"      the same; closes with its motion only
//   CWorldQuestRateUi    "QUEST"     the same; draws the rate "%.1f%%"
//   CWorldDungeonBgUi    "DUN_BG"    the same; picture n of "DUN_BG_SWAP"
//   CWorldDungeonNameUi  "DUN_NAME"  the same; picture n of "DUN_NAME_SWAP"
//   CWorldCitySpotUi     "CITY_W"    0 in -> 2, 1 in -> 2, 2 loop, 3 second
//                                    loop (the news), 4 out, 5 out
//
// The map glides: each frame its offset covers a tenth of the distance left
// to the focused spot's offset and snaps to it once both squared deltas are
// below 0.0009. Spots of dungeons without an open quest are posed at zero
// scale. A widget whose element is missing stays empty and draws nothing.
#pragma once

#include "front/title_widgets.h"
#include "ui/generalui.h"
#include "base/types.h"

class CTexture;

constexpr s32 WORLD_DUNGEONS = 11;
constexpr s32 WORLD_CITIES = 4;
constexpr s32 WORLD_NO_SPOT = -1;
constexpr u32 WORLD_CITY_SPOT_BIT = 0x80000000u;
constexpr f32 WORLD_GLIDE_RATE = 0.1f;
constexpr f32 WORLD_SNAP_SQUARED = 0.0009f;
constexpr s32 WORLD_RATE_TEXT_BYTES = 16;

// The world map's widgets: state tables as data. A widget left without a
// model (its element missing or its package damaged) ends each state that
// does not loop at once, so the screen still opens and its menus still
// answer.
class CWorldTableUi : public CTitleTableUi {
public:
    void Calc() override;
};

// Shared state bodies, used by other screens' widgets as well.
// The widget's current state is 2.
bool IsUiState2(const CMenuBaseUi& ui);
// Plays state 0 unless state 0 or 2 plays; false when it did nothing.
bool OpenUnlessInOrLoop2(CMenuBaseUi* pUi);
// Plays state 4 when state 0 or 2 plays; false otherwise.
bool CloseFromInOrLoop2(CMenuBaseUi* pUi);
// Plays state 2 with its motion only when state 0 or 1 plays.
bool CloseLeftPanel(CMenuBaseUi* pUi);

// Offsets of the map (x, y on the layout plane) that bring a spot to view;
// false for an id outside the table.
bool GetDungeonMapOffset(s32 iDungeon, f32* pX, f32* pY);
bool GetCityMapOffset(s32 iCity, f32* pX, f32* pY);

class CWorldMapUi : public CWorldTableUi {
public:
    CWorldMapUi() { m_mMarker.InitIdentity(); }
    void Reset() override;
    void Release() override;
    void Update(f32 fStep) override;
    void AdjustPose(s32 iValue) override;
    void Calc() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }

    // Clears what the static initialisers clear before construction.
    void ZeroInit() { m_iSpotNode = -1; }
    void FocusDungeon(s32 n);
    // n above 3 is the news entry: the marker hides, the offset stays.
    void FocusCity(s32 n);
    void HideMarker();

    s32 GetFocusedSpot() const { return m_iFocused; }
    const Vector4& GetOffset() const { return m_vOffset; }
    const Vector4& GetTargetOffset() const { return m_vTarget; }
    bool IsDungeonListed(s32 n) const { return n >= 0 && n < WORLD_DUNGEONS && m_abListed[n] != 0; }
    const Matrix44& GetMarkerMatrix() const { return m_mMarker; }
    GeneralUI<1, 3>& GetPlacePlayer() { return m_place; }

private:
    void ShowPlace(const CTexture* pSet, s32 iEntry, s32 iNode);

    s32 m_iFocused = 0;
    Vector4 m_vOffset = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    Vector4 m_vTarget = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix44 m_mMarker;
    s32 m_iSpotNode = -1;
    u8 m_abListed[WORLD_DUNGEONS] = {};
    s32 m_aiDungeonNode[WORLD_DUNGEONS] = {};
    s32 m_aiCityNode[WORLD_CITIES] = {};
    f32 m_fStep = 0.0f;
    GeneralUI<1, 3> m_place;
    const CTexture* m_pPlaceCity = nullptr;
    const CTexture* m_pPlaceDungeon = nullptr;
};

class CWorldLeftUi : public CWorldTableUi {
public:
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseLeftPanel(this); }
};

class CWorldQuestRateUi : public CWorldTableUi {
public:
    void Reset() override;
    bool Draw(const Matrix44& view, const Matrix44& projection) override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return PlayState(0, UI_STATE_IN, 1.0f, UI_PLAY_BOTH); }
    bool Close() override { return PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_BOTH); }

    f32 GetRate() const { return m_fRate; }
    // The text drawn while the widget loops.
    const char* GetText() const { return m_szText; }

private:
    void SetRate(f32 fRate);

    s32 m_iFontNode = -1;
    Vector4 m_vTextPos;
    Vector4 m_vTextScale;
    f32 m_fRate = 0.0f;
    char m_szText[WORLD_RATE_TEXT_BYTES] = {};
};

// A full-screen picture whose material shows one entry of "<element>_SWAP".
class CWorldSwapPictureUi : public CWorldTableUi {
public:
    void Reset() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenMenuUi(this); }
    bool Close() override { return CloseMenuUi(this); }
    void ZeroInit() { m_pSwap = nullptr; }
    // Entry n of the set on the widget's material; false when there is no
    // model, set or entry n.
    bool SetPicture(s32 n);
    const CTexture* GetSwapSet() const { return m_pSwap; }

protected:
    virtual const char* GetMaterialName() const = 0;

private:
    const CTexture* m_pSwap = nullptr;
};

class CWorldDungeonBgUi : public CWorldSwapPictureUi {
protected:
    const char* GetMaterialName() const override { return "KLD7_2dbg_bg00"; }
};

class CWorldDungeonNameUi : public CWorldSwapPictureUi {
protected:
    const char* GetMaterialName() const override { return "KLD7_wui_bgname"; }
};

class CWorldCitySpotUi : public CWorldTableUi {
public:
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return OpenUnlessInOrLoop2(this); }
    bool Close() override { return CloseFromInOrLoop2(this); }
    void PlayNewsLoop();
    void PlayBackFromNews();
};
