// The picture widgets of a story scene, all on the 960 x 544 layout screen:
//
// - CAdvBgUi ("BG") shows texture 0 of a background picture on material
//   "KLD7_2dbg_bg00"; CAdvBgStaUi ("BG_STA") shows texture 1 (the still) on
//   material "KLD7_sta_bg01" of its second mesh group. Both are scaled to
//   overshoot the screen by 4 pixels on every side and follow the shake of
//   the zoom layer (FollowView, every frame after Calc).
// - CAdvChr2dUi ("MOB") shows a mob picture at one of 15 fixed places
//   (AdvMobPosTable), plays IN, LOOP and OUT and glides between places.
//   While the live banner is shown a glide ends 39 units further right; a
//   mob standing still keeps its place.
//
// The UI set builds them from its layout package, sets their pictures and
// opens and closes them; the scene draws them.
#pragma once

#include "adv/adv_widget_states.h"
#include "base/types.h"
#include "ui/cmenubaseui.h"

class AdvZoomLayer;
class CTexture;

constexpr s32 ADV_MOB_POSITIONS = 15;
constexpr f32 ADV_MOB_LIVE_SHIFT = 39.0f;

struct AdvMobPos {
    f32 fX, fY;
};
// Layout units from the screen centre; every group of five repeats.
extern const AdvMobPos AdvMobPosTable[ADV_MOB_POSITIONS];

// The overshoot scaling of the background widgets with the shake offset of
// the layer (when given and shaking) added to its translation.
void AdvBgFollowView(CMenuBaseUi* pUi, const AdvZoomLayer* pZoom);

class CAdvBgUi : public CMenuBaseUi {
public:
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;
    // Texture 0 of the set on "KLD7_2dbg_bg00", layer 0, of row 0's instance.
    void SetImage(const CTexture* pSet);
    void FollowView(const AdvZoomLayer* pZoom) { AdvBgFollowView(this, pZoom); }
};

class CAdvBgStaUi : public CMenuBaseUi {
public:
    // As CAdvBgUi::Build, then row 0 gets two mesh groups: 0 hidden, 1 shown.
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override;
    bool Close() override;
    // Texture 1 of the set on "KLD7_sta_bg01", layer 0, of row 0's instance.
    void SetImage(const CTexture* pSet);
    void FollowView(const AdvZoomLayer* pZoom) { AdvBgFollowView(this, pZoom); }
};

class CAdvChr2dUi : public CMenuBaseUi {
public:
    void Reset() override;
    void Calc() override;
    void Build(const CatAssetInfo* pPack, const char* pszName) override;
    bool Open() override { return true; }
    bool Close() override { return ClosePlayOut(this); }
    const CUiStateEntry* GetStateEntry(s32 n) const override { return GetStateEntry3(m_aStates, n); }

    // Stands at a table place and plays IN. A place outside 0..14 is ignored.
    void Show(s32 iPosition);
    // Glides to a table place over iFrames frames. A place outside 0..14 is
    // ignored. (The cast's own MoveTo, a position vector, stays reachable.)
    using CMenuBaseUi::MoveTo;
    void MoveTo(s32 iPosition, s32 iFrames);
    // The mob picture's texture set on row 0's instance.
    void SetImage(CTexture* pSet);
    void SetLiveShift() { m_fShiftX = ADV_MOB_LIVE_SHIFT; }
    void ClearLiveShift() { m_fShiftX = 0.0f; }

    s32 GetPosition() const { return m_nPosition; }
    bool IsMoving() const { return m_nMoveState != -1; }
    f32 GetX() const { return m_fX; }
    f32 GetY() const { return m_fY; }

private:
    CUiStateEntry m_aStates[3];
    s16 m_nPosition = -1;
    s16 m_nMoveState = -1;
    s16 m_nMoveFrames = 0;
    f32 m_fMoveTime = 0.0f;
    f32 m_fShiftX = 0.0f;
    f32 m_fX = 0.0f;
    f32 m_fY = 0.0f;
    f32 m_fFromX = 0.0f;
    f32 m_fFromY = 0.0f;
    f32 m_fToX = 0.0f;
    f32 m_fToY = 0.0f;
};
