// The mini map in the top right corner: the stage's map texture scrolled
// around the leader, clipped to a round mask through the stencil, with an
// icon for every point of the in-stage display's point list and the leader
// arrows.
//
// Map data of a stage (its field pack): the texture "maptex" and the raw
// record "mapbin", five floats (origin x, origin z, end x, end z, scale).
// A record shorter than 20 bytes, or one with a zero or non-finite extent,
// leaves the map unloaded: only the frame is drawn.
//
// Load at the stage build, Layout at bind, Draw as a play element.
#pragma once

#include "base/types.h"
#include "system/vector.h"
#include "ui/ui_sets.h"

struct CatAssetInfo;
class CTexture;

// Five floats of "mapbin".
struct MapBinRecord {
    f32 fOriginX;  // +0
    f32 fOriginZ;  // +4
    f32 fEndX;     // +8
    f32 fEndZ;     // +12
    f32 fScale;    // +16
};
static_assert(sizeof(MapBinRecord) == 20);

constexpr f32 MINIMAP_CENTRE_X = 886.5f;
constexpr f32 MINIMAP_CENTRE_Y = 74.5f;
constexpr s32 MINIMAP_ICON_TYPES = 8;

class CMiniMap {
public:
    virtual ~CMiniMap() = default;
    virtual void Init();
    virtual void Release();
    virtual void Layout();
    virtual void Animate() {}
    virtual void Update() {}
    virtual void Draw();

    void BindIcons(CTexture* pSet) { m_Icons.SetTextureSet(pSet); }
    void BindMask(CTexture* pSet) { m_Mask.SetTextureSet(pSet); }
    // Reads "maptex" and "mapbin" of the field pack.
    void Load(const CatAssetInfo* pFieldPack);

    // World x, z to map texels and to screen pixels (around the leader's map point).
    Vector2 WorldToMap(f32 fX, f32 fZ) const;
    Vector2 MapToScreen(const Vector2& map) const;

    bool IsLoaded() const { return m_bLoaded != 0; }
    f32 GetScale() const { return m_fScale; }
    const CGame2DUi_Cat& GetIcons() const { return m_Icons; }
    // Heading of the last arrow drawn (turned by pi).
    f32 GetLastArrowRotation() const { return m_fLastArrow; }

private:
    Vector2 m_vLeader = {};
    Vector2 m_vOrigin = {};
    Vector2 m_vEnd = {};
    Vector2 m_vExtent = {};
    f32 m_fScale = 0.0f;
    f32 m_fMapWidth = 0.0f;
    f32 m_fMapHeight = 0.0f;
    f32 m_fLastArrow = 0.0f;
    CGame2DUi_Cat m_Icons;
    CGame2DUi_Cat m_Mask;
    CGame2DUi_Cat m_Map;
    u8 m_bLoaded = 0;
};

CMiniMap& GetMiniMap();
