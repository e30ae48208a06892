// The world map's display widgets (see world_widgets.h).
#include "front/world_widgets.h"

#include <cmath>
#include <cstdio>

#include "data/quest_table.h"
#include "data/quest_unlocks.h"
#include "graphics/ctexture.h"
#include "graphics/font.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/text_draw.h"
#include "system/ccatasset.h"
#include "system/matrix.h"

namespace {

// Each row is the loop flag and the state that follows, -1 for none. State 0 plays once and goes
// to 1, 1 loops, and 2 ends the widget's run.
constexpr TitleStateRow kWorldWidgetsThreeStates[] = {{false, 1}, {true, -1}, {false, -1}};
// Both intros, 0 and 1, lead to loop 2. Loop 3 is entered and left only through PlayNewsLoop and
// PlayBackFromNews, or by replaying another state.
constexpr TitleStateRow kCitySpotStates[] = {{false, 2}, {false, 2}, {true, -1}, {true, -1}, {false, -1}, {false, -1}};
constexpr s32 kRateFlags = s32(0x80000009u);

struct MapOffset {
    f32 fX;
    f32 fY;
};
// Indexed by dungeon id. If WORLD_DUNGEONS grows without a new row here, the extra entries become
// {0, 0} with no compile error.
constexpr MapOffset kDungeonOffsets[WORLD_DUNGEONS] = {
    {496, 136}, {12, -385}, {604, -188}, {-305, -187}, {541, -508}, {33, 210},
    {140, -495}, {399, -355}, {-143, 53}, {443, -81}, {153, -166},
};
constexpr MapOffset kCityOffsets[WORLD_CITIES] = {{238, 14}, {-56, -68}, {204, -260}, {376, -128}};

// Dungeon 10's spot is the node "j_d_12".
void DungeonNodeName(char* pszOut, size_t uSize, s32 n) { std::snprintf(pszOut, uSize, "j_d_%02d", n == 10 ? 12 : n); }

// The node's pose with its axes collapsed: the node and its children vanish.
void ZeroScalePose(CModelInst* pInst, s32 iNode)
{
    const Matrix44* pLocal = pInst != nullptr && iNode >= 0 ? pInst->GetLocalMatrix(iNode) : nullptr;
    if (pLocal == nullptr) {
        return;
    }
    // Only the three axis rows are cleared; row 3, the translation, stays, so the node keeps its
    // position while its geometry shrinks to a point.
    Matrix44 m = *pLocal;
    m.row[0] = Vector4();
    m.row[1] = Vector4();
    m.row[2] = Vector4();
    pInst->SetLocalMatrix(iNode, m);
}

}  // namespace

// ---- shared bodies

void CWorldTableUi::Calc()
{
    CMenuBaseUi::Calc();
    // Without a model there is no animation whose end could move the state on, so a state that
    // does not loop is left here. A three-state widget in state 0 goes to 1 and stays there,
    // because that row loops.
    if (GetModelInst(0, -1) != nullptr || !IsPlaying()) {
        return;
    }
    const CUiStateEntry* pEntry = GetStateEntry(GetCurState());
    if (pEntry == nullptr || pEntry->bLoop == 0) {
        PlayState(0, GetNextState(), 1.0f, UI_PLAY_BOTH);
    }
}

bool IsUiState2(const CMenuBaseUi& ui) { return ui.IsState(2); }

bool OpenUnlessInOrLoop2(CMenuBaseUi* pUi)
{
    // States 0 and 2 are the first intro and the main loop of the six-state table, so a repeated
    // open does not restart them.
    if (pUi->IsState(0) || pUi->IsState(2)) {
        return false;
    }
    pUi->PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
    return true;
}

bool CloseFromInOrLoop2(CMenuBaseUi* pUi)
{
    // The news loop, state 3, is refused too: a city window showing the news has to go through
    // PlayBackFromNews before it can close.
    if (!pUi->IsState(0) && !pUi->IsState(2)) {
        return false;
    }
    pUi->PlayState(0, 4, 1.0f, UI_PLAY_BOTH);
    return true;
}

bool CloseLeftPanel(CMenuBaseUi* pUi)
{
    if (!pUi->IsInOrLoop()) {
        return false;
    }
    return pUi->PlayState(0, UI_STATE_OUT, 1.0f, UI_PLAY_MOTION);
}

bool GetDungeonMapOffset(s32 iDungeon, f32* pX, f32* pY)
{
    // On false the outputs are left untouched, so the caller must not read them.
    if (iDungeon < 0 || iDungeon >= WORLD_DUNGEONS) {
        return false;
    }
    *pX = kDungeonOffsets[iDungeon].fX;
    *pY = kDungeonOffsets[iDungeon].fY;
    return true;
}

bool GetCityMapOffset(s32 iCity, f32* pX, f32* pY)
{
    if (iCity < 0 || iCity >= WORLD_CITIES) {
        return false;
    }
    *pX = kCityOffsets[iCity].fX;
    *pY = kCityOffsets[iCity].fY;
    return true;
}

// ---- the map

void CWorldMapUi::Reset()
{
    CMenuBaseUi::Reset();
    m_iFocused = 0;
}

// Also forgets the textures and the spot node found at Build, since they belong to the pack and
// model being let go.
void CWorldMapUi::Release()
{
    if (m_place.IsBound()) {
        m_place.Unbind();
    }
    CMenuBaseUi::Release();
    m_pPlaceCity = nullptr;
    m_pPlaceDungeon = nullptr;
    m_iSpotNode = -1;
}

void CWorldMapUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kWorldWidgetsThreeStates, 3)) {
        return;
    }
    // Reset leaves 0 here, which is a real dungeon id. Without this change the first
    // FocusDungeon(0) would look like a repeat and be ignored.
    m_iFocused = WORLD_NO_SPOT;
    s32 aiOpen[DUNGEON_COUNT] = {};
    const s32 nOpen = ListOpenDungeons(aiOpen, nullptr);
    for (u8& b : m_abListed) {
        b = 0;
    }
    // Turns the list of ids into one flag per dungeon, for AdjustPose to test. Ids outside 0..10
    // are dropped, as they have no spot on the map.
    for (s32 i = 0; i < nOpen && i < DUNGEON_COUNT; ++i) {
        if (aiOpen[i] >= 0 && aiOpen[i] < WORLD_DUNGEONS) {
            m_abListed[aiOpen[i]] = 1;
        }
    }
    char szNode[16];
    for (s32 n = 0; n < WORLD_DUNGEONS; ++n) {
        DungeonNodeName(szNode, sizeof(szNode), n);
        m_aiDungeonNode[n] = FindNodeIndex(0, szNode);
    }
    for (s32 n = 0; n < WORLD_CITIES; ++n) {
        std::snprintf(szNode, sizeof(szNode), "j_c_%02d", n);
        m_aiCityNode[n] = FindNodeIndex(0, szNode);
    }
    m_place.SetMemArea(UI_NO_ARENA);
    m_place.SetNextClip(0, 1, true);
    m_place.Bind(pPack, "PLACE", false);
    m_pPlaceCity = CatFindTexture(pPack, "PLACE_CITY", 0);
    m_pPlaceDungeon = CatFindTexture(pPack, "PLACE_DUNGEON", 0);
    // The marker is attached to this matrix, and AdjustPose later writes the focused spot's world
    // pose into it.
    m_place.SetAttachMatrix(0, &m_mMarker);
    m_iSpotNode = -1;
    m_mMarker.InitIdentity();
}

// iEntry must not be negative; both callers check that first. If the set lacks the entry, the
// marker still plays, with the picture it already had.
void CWorldMapUi::ShowPlace(const CTexture* pSet, s32 iEntry, s32 iNode)
{
    // The picture is taken only from an entry the set has.
    if (pSet != nullptr && iEntry < pSet->GetCount()) {
        m_place.CopyTextureEntry(0, 0, pSet, iEntry);
    }
    m_iSpotNode = iNode;
    m_place.SetVisible(0, true);
    m_place.Play(0, 0, false, true);
}

void CWorldMapUi::FocusDungeon(s32 n)
{
    // A repeat of the focused spot returns early, so calling this every frame does not restart the
    // marker's animation.
    if (n == m_iFocused || n < 0 || n >= WORLD_DUNGEONS) {
        return;
    }
    m_iFocused = n;
    // Only the target changes here; Calc moves the offset towards it.
    m_vTarget = Vector4(kDungeonOffsets[n].fX, kDungeonOffsets[n].fY, 0.0f, 1.0f);
    ShowPlace(m_pPlaceDungeon, n, m_aiDungeonNode[n]);
}

void CWorldMapUi::FocusCity(s32 n)
{
    if (n < 0) {
        return;
    }
    // The high bit keeps cities apart from dungeons in m_iFocused: city 2 is stored as 0x80000002,
    // dungeon 2 as plain 2.
    const s32 iSpot = s32(u32(n) | WORLD_CITY_SPOT_BIT);
    if (iSpot == m_iFocused) {
        return;
    }
    m_iFocused = iSpot;
    if (n >= WORLD_CITIES) {
        m_place.SetVisible(0, false);
        return;
    }
    m_vTarget = Vector4(kCityOffsets[n].fX, kCityOffsets[n].fY, 0.0f, 1.0f);
    ShowPlace(m_pPlaceCity, n, m_aiCityNode[n]);
}

// Clearing the focus lets the next focus on the same spot show the marker again. The target stays,
// so a glide under way still finishes.
void CWorldMapUi::HideMarker()
{
    m_place.SetVisible(0, false);
    m_iFocused = WORLD_NO_SPOT;
}

void CWorldMapUi::Update(f32 fStep)
{
    // AdjustPose receives no time step, so it is kept here to advance the place marker.
    m_fStep = fStep;
    CMenuBaseUi::Update(fStep);
}

void CWorldMapUi::AdjustPose(s32 iValue)
{
    (void)iValue;
    if (m_place.IsBound()) {
        m_place.Update(m_fStep);
    }
    CModelInst* pInst = GetModelInst(0, -1);
    if (pInst == nullptr) {
        return;
    }
    // Moving the root carries all the spots with it. The offset is added to whatever local pose
    // the root holds, so that pose must be set afresh before each call or the offsets would pile
    // up.
    if (const Matrix44* pRoot = pInst->GetLocalMatrix(0)) {
        Matrix44 move;
        Mat44Translation(&move, m_vOffset.x, m_vOffset.y, 0.0f);
        Matrix44 posed;
        Mat44Multiply(&posed, *pRoot, move);
        pInst->SetLocalMatrix(0, posed);
    }
    for (s32 n = 0; n < WORLD_DUNGEONS; ++n) {
        if (m_abListed[n] == 0) {
            ZeroScalePose(pInst, m_aiDungeonNode[n]);
        }
    }
    // With no spot node the marker keeps its last matrix.
    if (m_iSpotNode >= 0) {
        if (const Matrix44* pSpot = pInst->GetWorldMatrix(m_iSpotNode)) {
            m_mMarker = *pSpot;
        }
    }
}

void CWorldMapUi::Calc()
{
    CWorldTableUi::Calc();
    const f32 fDx = m_vTarget.x - m_vOffset.x;
    const f32 fDy = m_vTarget.y - m_vOffset.y;
    // The snap ends the glide, since a tenth of the remainder alone only creeps closer. Both axes
    // must be within 0.03. From 0 towards 496, x goes to 49.6 and then 94.24. The share is per
    // call and ignores the time step, so the speed follows the frame rate.
    if (fDx * fDx < WORLD_SNAP_SQUARED && fDy * fDy < WORLD_SNAP_SQUARED) {
        m_vOffset = m_vTarget;
    } else {
        m_vOffset.x += WORLD_GLIDE_RATE * fDx;
        m_vOffset.y += WORLD_GLIDE_RATE * fDy;
    }
}

bool CWorldMapUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    // Drawn after the map so that the marker lies over it. The return value speaks for the map
    // alone.
    if (m_place.IsBound()) {
        m_place.Draw();
    }
    return bDrawn;
}

// ---- left panel, quest rate, pictures, city window

void CWorldLeftUi::Build(const CatAssetInfo* pPack, const char* pszName) { BuildTable(pPack, pszName, kWorldWidgetsThreeStates, 3); }

void CWorldQuestRateUi::Reset()
{
    CMenuBaseUi::Reset();
    m_iFontNode = -1;
    SetRate(0.0f);
}

// Stores the rate and its text together so they cannot differ. The value is printed unscaled, so
// it has to be a percentage already: 62.5 gives "62.5%".
void CWorldQuestRateUi::SetRate(f32 fRate)
{
    // A rate that is not a number shows as none cleared.
    m_fRate = std::isfinite(fRate) ? fRate : 0.0f;
    std::snprintf(m_szText, sizeof(m_szText), "%.1f%%", double(m_fRate));
}

void CWorldQuestRateUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kWorldWidgetsThreeStates, 3)) {
        return;
    }
    m_iFontNode = FindNodeIndex(0, "font_00");
    // The rate is read once, here; later quest progress shows only after another Build.
    SetRate(GetQuestCompletionRate());
}

bool CWorldQuestRateUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    const CModelInst* pInst = GetModelInst(0, -1);
    const Matrix44* pNode = pInst != nullptr && m_iFontNode >= 0 ? pInst->GetWorldMatrix(m_iFontNode) : nullptr;
    if (pNode == nullptr) {
        return bDrawn;
    }
    // The node's world translation and scale place and size the text, so it follows the layout.
    // They are stored in every state, but the text is drawn only in the loop, not during the intro
    // or outro.
    m_vTextPos = pNode->row[3];
    Mat44GetScale(&m_vTextScale, *pNode);
    if (IsLooping()) {
        Vector4 screen;
        ProjectToScreen(&screen, m_vTextPos, view, projection);
        SetFont(0);
        DrawString(m_szText, screen.x, screen.y, 1.0f, 1.0f, 1.0f, 1.0f, m_vTextScale.x, m_vTextScale.y, kRateFlags,
                   0.0f, -64.0f, -64.0f);
    }
    return bDrawn;
}

void CWorldSwapPictureUi::Reset()
{
    CMenuBaseUi::Reset();
    m_pSwap = nullptr;
}

void CWorldSwapPictureUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    if (!BuildTable(pPack, pszName, kWorldWidgetsThreeStates, 3)) {
        return;
    }
    char szSwap[64];
    // The set is found by the element's own name: "DUN_BG" looks for "DUN_BG_SWAP".
    std::snprintf(szSwap, sizeof(szSwap), "%s_SWAP", pszName);
    m_pSwap = CatFindTexture(pPack, szSwap, 0);
}

bool CWorldSwapPictureUi::SetPicture(s32 n)
{
    CModelInst* pInst = GetModelInst(0, -1);
    // The limit is the set's own entry count. On failure the material keeps the picture it had.
    if (pInst == nullptr || m_pSwap == nullptr || n < 0 || n >= m_pSwap->GetCount()) {
        return false;
    }
    return pInst->SetMaterialTexture(GetMaterialName(), 0, m_pSwap, n);
}

void CWorldCitySpotUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    BuildTable(pPack, pszName, kCitySpotStates, 6);
}

void CWorldCitySpotUi::PlayNewsLoop()
{
    // A call during an intro is dropped, not queued, so the caller has to ask again once state 2
    // loops.
    if (IsState(2)) {
        PlayState(0, 3, 1.0f, UI_PLAY_BOTH);
    }
}

void CWorldCitySpotUi::PlayBackFromNews()
{
    if (IsState(3)) {
        PlayState(0, 2, 1.0f, UI_PLAY_BOTH);
    }
}
