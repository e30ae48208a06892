/*
 * Draws the stage map so that the leader's point stays at a fixed centre, then places icons and
 * arrows with the same transform. A world position becomes texels through the origin and extent
 * that Load reads, then pixels through the leader's texel point and the scale. Draw therefore
 * refreshes the leader's point before placing anything. Layout fixes what each sprite samples, and
 * Draw moves the sprites from there.
 */
#include "stage/actui_minimap.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "data/game_state.h"
#include "graphics/ctexture.h"
#include "graphics/render_state.h"
#include "stage/actui_ctrl.h"
#include "system/ccatasset.h"

namespace {

// Render-state indexes (device comparison and stencil codes less one).
constexpr s32 kCmpEqual = 2;
constexpr s32 kActuiMinimapCmpAlways = 7;
constexpr s32 kStencilKeep = 0;
constexpr s32 kStencilReplace = 2;
constexpr f32 kPi = 3.14159265358979f;

// {screen x, screen y, u, v, width, height}; the textures hold the art at
// twice this size.
struct MapSprite {
    f32 fX, fY, fU, fV, fW, fH;
};
// Entry 0 shapes the mask, entry 1 is the frame, and entries 2 to 9 are the icons, whose zero
// positions Draw replaces before use.
constexpr MapSprite kSprites[10] = {
    {812, 0, 0, 0, 149, 149}, {812, 0, 0, 0, 149, 149}, {0, 0, 0, 197, 13, 17}, {0, 0, 0, 214, 10, 10},
    {0, 0, 10, 214, 10, 10},  {0, 0, 21, 208, 16, 16},  {0, 0, 0, 224, 32, 32}, {0, 0, 32, 224, 32, 32},
    {0, 0, 64, 224, 32, 32},  {0, 0, 96, 224, 32, 32},
};

// The leader arrow's heading travels in the marker's value word as the
// bits of a float.
f32 ArrowHeading(const MiniMapMarker& marker) { return std::bit_cast<f32>(marker.iValue); }

}  // namespace

CMiniMap& GetMiniMap()
{
    static CMiniMap s_map;
    return s_map;
}

void CMiniMap::Init()
{
    m_vLeader = Vector2();
    m_vOrigin = Vector2();
    m_vEnd = Vector2();
    m_vExtent = Vector2();
    m_fScale = 0.0f;
    m_fMapWidth = m_fMapHeight = 0.0f;
    m_fLastArrow = 0.0f;
    m_Icons.ClearAll();
    m_Mask.ClearAll();
    m_Map.ClearAll();
    m_bLoaded = 0;
}

void CMiniMap::Release() { Init(); }

void CMiniMap::Load(const CatAssetInfo* pFieldPack)
{
    // Cleared before the checks, so each early return leaves the map unloaded even if a previous
    // Load succeeded.
    m_bLoaded = 0;
    CTexture* pMap = CatFindTexture(pFieldPack, "maptex", 0);
    if (pMap == nullptr) {
        return;
    }
    s32 iSize = 0;
    const void* pBin = CatFindData(pFieldPack, "mapbin", 0, &iSize);
    if (pBin == nullptr || iSize < s32(sizeof(MapBinRecord))) {
        return;
    }
    MapBinRecord rec;
    // The copy puts no alignment demand on the pack's bytes.
    std::memcpy(&rec, pBin, sizeof rec);
    // The sign is kept: an end below its origin passes the checks and mirrors that axis.
    const f32 fExtentX = rec.fEndX - rec.fOriginX;
    const f32 fExtentZ = rec.fEndZ - rec.fOriginZ;
    // A zero extent would divide by zero in every mapping.
    if (!std::isfinite(fExtentX) || !std::isfinite(fExtentZ) || fExtentX == 0.0f || fExtentZ == 0.0f ||
        !std::isfinite(rec.fScale)) {
        return;
    }
    m_Map.SetTextureSet(pMap);
    m_fMapWidth = f32(pMap->GetWidth(0));
    m_fMapHeight = f32(pMap->GetHeight(0));
    m_Map.SetRect(0, 0.0f, 0.0f, m_fMapWidth, m_fMapHeight, 0.0f, 0.0f, m_fMapWidth, m_fMapHeight);
    m_vOrigin = Vector2(rec.fOriginX, rec.fOriginZ);
    m_vEnd = Vector2(rec.fEndX, rec.fEndZ);
    m_vExtent = Vector2(fExtentX, fExtentZ);
    // Screen pixels per texel: with a record scale of 1, a 512-texel map spans 256 pixels.
    m_fScale = rec.fScale * 0.5f;
    m_bLoaded = 1;
}

void CMiniMap::Layout()
{
    const MapSprite& m = kSprites[0];
    // The inset of 8 gives x 820 to 953 and y 8 to 141, whose middle is the map centre (886.5,
    // 74.5). The 266 texels sampled are twice those 133 pixels.
    m_Mask.SetRect(0, m.fX + 8.0f, m.fY + 8.0f, m.fX + m.fW - 8.0f, m.fY + m.fH - 8.0f, 16.0f, 16.0f, 282.0f, 282.0f);
    for (s32 i = 1; i < 10; ++i) {
        const MapSprite& s = kSprites[i];
        const f32 fShift = i == 1 ? 2.0f : 0.0f;
        // Entry 3, at v 214 and 10 high, samples rows 428 to 448.
        m_Icons.SetRect(i, s.fX, s.fY, s.fX + s.fW, s.fY + s.fH, 2.0f * s.fU + fShift, 2.0f * s.fV,
                        2.0f * (s.fU + s.fW) + fShift, 2.0f * (s.fV + s.fH));
    }
}

Vector2 CMiniMap::WorldToMap(f32 fX, f32 fZ) const
{
    // Also guards the division, since the extent is zero after Init.
    if (!m_bLoaded) {
        return Vector2();
    }
    // With origin -100, end 100 and width 512, x = 0 gives 512 * 100 / 200 = 256. Points outside
    // the extent are not clamped.
    return Vector2(m_fMapWidth * (fX - m_vOrigin.x) / m_vExtent.x, m_fMapHeight * (fZ - m_vOrigin.y) / m_vExtent.y);
}

Vector2 CMiniMap::MapToScreen(const Vector2& map) const
{
    return Vector2(MINIMAP_CENTRE_X + (map.x - m_vLeader.x) * m_fScale,
                   MINIMAP_CENTRE_Y + (map.y - m_vLeader.y) * m_fScale);
}

void CMiniMap::Draw()
{
    const Vector4 vLeader = GetMiniMapPlayerPos();
    m_vLeader = WorldToMap(vLeader.x, vLeader.z);
    Set2DRenderState(0);
    // Drawn before the stencil is switched on, so the mask doesn't clip the frame. The early
    // return below then has no stencil state to undo.
    m_Icons.DrawRect(1, 0.0f);
    if (!m_bLoaded) {
        return;
    }
    // The mask writes reference 1 wherever its art passes the alpha test;
    // everything after it is kept to those pixels.
    SetStencilRefValue(1);
    SetAlphaRef(0.5f);
    SetStencilParams(kActuiMinimapCmpAlways, kStencilKeep, kStencilKeep, kStencilReplace);
    ApplyStencil();
    SetStencilEnable(1);
    m_Mask.DrawRect(0, 0.0f);
    // Every operation is now keep, so the map and icons are tested against the mask without
    // changing it.
    SetStencilParams(kCmpEqual, kStencilKeep, kStencilKeep, kStencilKeep);
    ApplyStencil();

    const f32 cx = MINIMAP_CENTRE_X;
    const f32 cy = MINIMAP_CENTRE_Y;
    const f32 s = m_fScale;
    // Moves the whole map, not its texture coordinates. At scale 0.5 with the leader at texel 100
    // of 512, it spans x 836.5 to 1092.5. This must match MapToScreen, or icons drift off the map.
    m_Map.SetRectPos(0, cx - m_vLeader.x * s, cy - m_vLeader.y * s, cx + (m_fMapWidth - m_vLeader.x) * s,
                     cy + (m_fMapHeight - m_vLeader.y) * s);
    m_Map.DrawRect(0, 0.0f);

    const s32 nPoints = ActUiCtrl::GetMapPointCount();
    for (s32 i = 0; i < nPoints; ++i) {
        ActUiCtrl::MapPoint point;
        // Types come from data: only 0..7 have an icon.
        if (!ActUiCtrl::GetMapPoint(i, &point) || point.iType < 0 || point.iType >= MINIMAP_ICON_TYPES) {
            continue;
        }
        // Type 0 shares rectangle 2 with the arrows, so the position has to be set before each
        // draw.
        const s32 iRect = point.iType + 2;
        const MapSprite& e = kSprites[iRect];
        const Vector2 p = MapToScreen(WorldToMap(point.fX, point.fZ));
        m_Icons.SetRectPos(iRect, p.x - e.fW / 2.0f, p.y - e.fH / 2.0f, p.x + e.fW / 2.0f, p.y + e.fH / 2.0f);
        m_Icons.DrawRect(iRect, 0.0f);
    }
    const s32 nArrows = GetMiniMapMarkerCount();
    // Drawn after the points, so arrows lie on top; markers past the second are ignored.
    for (s32 i = 0; i < nArrows && i < 2; ++i) {
        const MiniMapMarker* pArrow = GetMiniMapMarker(i);
        if (pArrow == nullptr) {
            continue;
        }
        const MapSprite& e = kSprites[2];
        const Vector2 p = MapToScreen(WorldToMap(pArrow->fX, pArrow->fZ));
        m_Icons.SetRectPos(2, p.x - e.fW / 2.0f, p.y - e.fH / 2.0f, p.x + e.fW / 2.0f, p.y + e.fH / 2.0f);
        // Not wrapped: a heading of pi is kept as 2 pi. With no arrow drawn, the earlier value
        // stays.
        m_fLastArrow = ArrowHeading(*pArrow) + kPi;
        m_Icons.DrawRect(2, m_fLastArrow);
    }
    // Undoes the stencil and alpha test set above, which would otherwise clip whatever is drawn
    // next.
    SetStencilEnable(0);
    ResetStencil();
    SetStencilRef(0);
    DisableAlphaTest();
}
