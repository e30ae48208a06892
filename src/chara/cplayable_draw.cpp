// The playable character's drawing: the per-frame attach matrices and face
// light, the head light, the rows with the costume stage's groups and
// textures, the ground shadow, the marker with its HP bar, placement by
// event coordinates, and the effects it starts at its nodes.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chara/chara_effect_bank.h"
#include "chara/chara_facial.h"
#include "chara/chara_links.h"
#include "chara/cplayable.h"
#include "data/game_state.h"
#include "graphics/ccamera.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/prim_drawer.h"
#include "graphics/render_state.h"
#include "system/matrix_fast.h"
#include "system/name_hash.h"

namespace {

// Radians added to the head's facing, about the vertical axis, to get the light on the face.
constexpr f32 kFaceLightTurn = 0.5235988f;  // 30 degrees
// Height of the marker above the head for a character of y scale 1; DrawHpGauge multiplies it by
// the scale.
constexpr f32 kMarkerLift = 45.0f;
// The eye distance at which the marker is drawn at its model size.
constexpr f32 kMarkerScaleDistance = 500.0f;
// Size of the group selection array in DrawBodyRows, and so the upper bound for group numbers
// taken from a stage record.
constexpr s32 kMaxGroups = 32;

// Starting one of these effects first stops this character's earlier, non-persistent instance of
// it. They are also the ones TrackEffect records, so the two uses have to share the same list.
bool IsNeverStacked(s32 iEffectId) { return iEffectId == 34 || iEffectId == 59 || iEffectId == 35; }

}  // namespace

CharLightSet* CPlayableCharacter::GetSceneLight(s32 i) { return GetCharLightSet(i); }

void CPlayableCharacter::SetSceneLight(const CharLightSet* pLight, s32 i)
{
    CharLightSet* p = GetCharLightSet(i);
    if (p != nullptr && pLight != nullptr) {
        *p = *pLight;
    }
}

// The physics is told whether an event drives the character. Draw and DrawPassC call this right
// before the body, so the node matrices hold the physics result when the rows are drawn.
void CPlayableCharacter::ApplyPhysicsPose() { m_physics.Apply(IsEventDriven() ? 1 : 0); }

// ---- per-frame matrices

void CPlayableCharacter::CalcAttachMatrices()
{
    // Needs the world matrix and the body's node matrices of the current frame. Node matrices are
    // relative to the character, so each is multiplied by W to reach world space; in this math the
    // left matrix applies first and row 3 holds the translation.
    const Matrix44& W = GetWorldMatrixRef();
    CModelInst* pBody = GetModelInst(GetBodyRow(), -1);
    const s32 iHead = pBody != nullptr ? pBody->FindNode("head") : -1;
    const Matrix44* pHead = iHead >= 0 ? pBody->GetWorldMatrix(iHead) : nullptr;
    if (pHead != nullptr) {
        Mat44Multiply(&m_mHeadMatrix, *pHead, W);
    } else {
        // Without a head node, the head and hair rows are drawn at the character's own origin.
        m_mHeadMatrix = W;
    }
    // Returns null for a key the body does not have; CalcAttachMatrix then hangs the part on the
    // character's root.
    auto nodeOf = [pBody](u32 uKey) -> const Matrix44* {
        const s32 i = pBody != nullptr ? pBody->FindNodeById(uKey) : -1;
        return i >= 0 ? pBody->GetWorldMatrix(i) : nullptr;
    };
    for (s32 i = 0; i < GetAccessoryCount(); ++i) {
        CharaAttachEntry* pEntry = GetAccessoryEntry(i);
        Matrix44* pOut = GetAccessoryMatrix(i);
        if (pEntry != nullptr && GetAccessoryRow(i) >= 0 && pOut != nullptr) {
            CalcAttachMatrix(pEntry, pOut, &W, nodeOf(pEntry->auAttachA[0]));
        }
    }
    if (m_pWeaponTable != nullptr) {
        for (s32 g = 0; g < m_pWeaponTable->nCount && g < CHARA_WEAPON_ENTRIES; ++g) {
            CharaAttachEntry& e = m_pWeaponTable->aEntry[g];
            // Weapon matrices are indexed by model row, not by table entry, so entry g need not
            // land in matrix g. Entries without a row, or with a row outside the weapon range, are
            // skipped to keep the index within the array.
            const s32 m = e.nRow - CHARA_ROW_WEAPON;
            if (e.nRow >= 0 && m >= 0 && m < CHARA_WEAPON_MATRICES) {
                CalcAttachMatrix(&e, &m_amWeapon[m], &W, nodeOf(e.auAttachA[0]));
            }
        }
    }
    CalcFaceLightDir();
}

// Builds scale, then rotation, then offset, then node, then world. The offset is thus measured in
// node space and is not affected by the entry's own scale. With no rotation, scale 2 and offset 10
// on a node at x = 100, a vertex at x = 1 goes to 2, then 12, then 112.
void CPlayableCharacter::CalcAttachMatrix(const CharaAttachEntry* pEntry, Matrix44* pOut, const Matrix44* pWorld,
                                          const Matrix44* pNode)
{
    if (pEntry == nullptr || pOut == nullptr || pWorld == nullptr) {
        return;
    }
    Matrix44 base;
    if (pNode != nullptr) {
        Mat44Multiply(&base, *pNode, *pWorld);
    } else {
        base = *pWorld;
    }
    // The entry's three offsets lie just before its angles and its three
    // scales just after them; its first attach word is the node key.
    Vector4 offset, scale;
    // The words are stored as integers but hold float bits, so they are copied bytewise; a plain
    // assignment would convert the integer value instead.
    std::memcpy(&offset.x, &pEntry->auAttachA[3], 4);
    std::memcpy(&offset.y, &pEntry->auAttachA[4], 4);
    std::memcpy(&offset.z, &pEntry->auAttachA[5], 4);
    std::memcpy(&scale.x, &pEntry->auAttachB[0], 4);
    std::memcpy(&scale.y, &pEntry->auAttachB[1], 4);
    std::memcpy(&scale.z, &pEntry->auAttachB[2], 4);
    const Vector4 angles(pEntry->afAngle[0], pEntry->afAngle[1], pEntry->afAngle[2], 0.0f);
    Matrix44 R;
    MakeRotationMatrixFromVec(&R, angles);
    Matrix44 S;
    Mat44Scaling(&S, scale);
    Matrix44 RS;
    Mat44Multiply(&RS, S, R);
    Matrix44 RT;
    MatrixMulTranslate(&RT, RS, offset);
    Mat44Multiply(pOut, RT, base);
}

// Takes the head's facing, its local -Z axis, into world space and turns it 30 degrees about the
// vertical. PushLightSet later uses the result as the light direction, so the shading of the face
// stays the same however the head turns about that axis.
void CPlayableCharacter::CalcFaceLightDir()
{
    CModelInst* pBody = GetModelInst(CHARA_ROW_BODY, -1);
    const s32 iHead = pBody != nullptr ? pBody->FindNode("head") : -1;
    const Matrix44* pHead = iHead >= 0 ? pBody->GetWorldMatrix(iHead) : nullptr;
    if (pHead == nullptr) {
        // Without a head the previous direction stays in force.
        return;
    }
    Matrix44 M;
    Mat44Multiply(&M, *pHead, GetWorldMatrixRef());
    Mat44SetTranslation(&M, Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    Vector4 d;
    Mat44TransformNormal(&d, Vector4(0.0f, 0.0f, -1.0f, 0.0f), M);
    Matrix44 turn;
    Mat44RotationY(&turn, kFaceLightTurn);
    Vector4 t;
    Mat44TransformNormal(&t, d, turn);
    // The head and world matrices may carry scale, so the length is brought back to 1. The w
    // component is written afterwards because it is not part of the direction.
    Vec4Normalize3(&d, t);
    d.w = 0.5f;
    m_vFaceLightDir = d;
}

// In an event, position and rotation come from the event coordinates and the base class is
// bypassed; otherwise the base class builds the matrix and its result is returned. The draw lift
// is applied on top in both cases.
bool CPlayableCharacter::CalcWorldMatrix()
{
    bool bDone = true;
    if (IsEventDriven()) {
        Matrix44 S;
        Mat44Scaling(&S, *GetScale());
        Matrix44 R;
        MakeRotationMatrixFromVec(&R, m_core.vEventRot);
        Matrix44 SR;
        Mat44Multiply(&SR, S, R);
        Matrix44 W;
        Mat44WithTranslation(&W, SR, Vector4(m_core.vEventPos.x, m_core.vEventPos.y, m_core.vEventPos.z, 1.0f));
        SetWorldMatrix(W);
    } else {
        bDone = CCast::CalcWorldMatrix();
    }
    const f32 h = GetDrawLift();
    // A lift of 1 or less is ignored: 0.8 changes nothing, while 5 raises the matrix by 5.
    // Whatever reads the world matrix afterwards, such as the attach matrices and the marker, is
    // raised with it.
    if (h > 1.0f && GetGameMode() != 3) {
        Matrix44 W = GetWorldMatrixRef();
        W.row[3].y += h;
        SetWorldMatrix(W);
    }
    return bDone;
}

// The material animation takes the body's motion frame rather than advancing by the step, so the
// materials of each animated row stay in time with the body.
void CPlayableCharacter::OnRowAnimated(s32 r, f32 fStep)
{
    (void)fStep;
    SetMatAnimFrame(r, GetBodyMotionFrame());
}

// World matrix of a node, computed from the instances' present matrices rather than from the
// stored head matrix. The output is left untouched when the body or the row has no instance, so
// callers that need a defined value must fill it first.
void CPlayableCharacter::GetNodeMatrix(Matrix44* pOut, s32 r, s32 iNode)
{
    CModelInst* pBody = GetModelInst(GetBodyRow(), -1);
    CModelInst* pRow = GetModelInst(r, -1);
    if (pOut == nullptr || pBody == nullptr || pRow == nullptr) {
        return;
    }
    Matrix44 W = GetWorldMatrixRef();
    // A negative index, as from a failed lookup, means the character itself.
    if (iNode < 0) {
        *pOut = W;
        return;
    }
    // Stays the result when the row exists but has no matrix for the index.
    pOut->InitIdentity();
    // Hair and head are separate models whose nodes are relative to the body's head node, so that
    // node is put between them and the world.
    if (r == CHARA_ROW_HAIR || r == CHARA_ROW_HEAD) {
        const s32 iHead = pBody->FindNode("head");
        if (const Matrix44* pHead = iHead >= 0 ? pBody->GetWorldMatrix(iHead) : nullptr) {
            Matrix44 t;
            Mat44Multiply(&t, *pHead, W);
            W = t;
        }
        if (const Matrix44* pNode = pRow->GetWorldMatrix(iNode)) {
            Mat44Multiply(pOut, *pNode, W);
        }
    } else if (r >= CHARA_ROW_BODY && r <= CHARA_ROW_BODY_DOWN) {
        // The node is read from the current body instance, whichever body row was asked for.
        if (const Matrix44* pNode = pBody->GetWorldMatrix(iNode)) {
            Mat44Multiply(pOut, *pNode, W);
        }
    } else if (const Matrix44* pNode = pRow->GetWorldMatrix(iNode)) {
        Mat44Multiply(pOut, *pNode, m_amWeapon[0]);
    }
}

const Matrix44* CPlayableCharacter::GetRowNodeMatrix(s32 iRow, const char* pszNode)
{
    if (GetModelInst(iRow, -1) == nullptr || pszNode == nullptr) {
        return nullptr;
    }
    const s32 i = FindNodeIndex(iRow, pszNode);
    if (i < 0) {
        return nullptr;
    }
    GetNodeMatrix(&m_mNodeScratch, iRow, i);
    return &m_mNodeScratch;
}

// ---- light set and rows

void CPlayableCharacter::PushLightSet()
{
    // Only the direction of light 0 is replaced; its other values stay those of the scene. There
    // is a single save slot, so each push must be popped before the next one, or the scene's light
    // would be overwritten by the face's.
    const CharLightSet* p0 = GetSceneLight(0);
    if (p0 == nullptr) {
        return;
    }
    m_savedLight = *p0;
    CharLightSet face = *p0;
    face.vDirection = m_vFaceLightDir;
    SetSceneLight(&face, 0);
    if (m_pFacial != nullptr) {
        if (CModelInst* pHead = GetModelInst(CHARA_ROW_HEAD, -1)) {
            // Expressions are applied here because the head is drawn next, inside the same push
            // and pop.
            m_pFacial->ApplyToModel(pHead);
        }
    }
}

// When light 0 does not exist the push saved nothing, and SetSceneLight ignores the call for the
// same reason.
void CPlayableCharacter::PopLightSet() { SetSceneLight(&m_savedLight, 0); }

// Draws one row with its own group order and mask. A row without an instance is skipped, so
// callers may pass rows that were not loaded.
void CPlayableCharacter::DrawModelRow(s32 iRow, const Matrix44& view, const Matrix44& projection,
                                      const Matrix44& world, u8 a, u8 cullTest, u8 toon)
{
    CModelInst* pInst = GetModelInst(iRow, -1);
    if (pInst == nullptr) {
        return;
    }
    const s8* pOrder = reinterpret_cast<const s8*>(GetGroupOrder(iRow));
    const u8* pMask = GetGroupMask(iRow);
    if (toon != 0) {
        pInst->DrawToon(view, projection, world, pOrder, pMask, a != 0, cullTest != 0);
    } else {
        pInst->Draw(view, projection, world, pOrder, pMask, a != 0, cullTest != 0);
    }
}

// Only the head gets the light that follows the face. The pop comes before the hair, which is lit
// by the scene's light like the rest of the body.
void CPlayableCharacter::DrawHeadRows(const Matrix44& view, const Matrix44& projection, const Matrix44& world,
                                      u8 a, u8 cullTest, u8 toon)
{
    PushLightSet();
    DrawModelRow(CHARA_ROW_HEAD, view, projection, world, a, cullTest, toon);
    PopLightSet();
    DrawModelRow(CHARA_ROW_HAIR, view, projection, world, a, cullTest, toon);
}

// Each weapon is drawn with its own attach matrix, so CalcAttachMatrices must have run for the
// frame. A negative row marks a weapon without a model.
void CPlayableCharacter::DrawWeapons(const Matrix44& view, const Matrix44& projection, u8 a, u8 cullTest, u8 toon)
{
    for (s32 i = 0; i < GetWeaponCount(); ++i) {
        const s32 r = GetWeaponRow(i);
        Matrix44* pm = GetWeaponMatrix(i);
        if (r >= 0 && IsWeaponShown(i) && pm != nullptr) {
            DrawModelRow(r, view, projection, *pm, a, cullTest, toon);
        }
    }
}

void CPlayableCharacter::DrawAccessories(const Matrix44& view, const Matrix44& projection, u8 a, u8 cullTest,
                                         u8 toon)
{
    for (s32 i = 0; i < GetAccessoryCount(); ++i) {
        const s32 r = GetAccessoryRow(i);
        Matrix44* pm = GetAccessoryMatrix(i);
        if (r >= 0 && IsAccessoryShown(i) && pm != nullptr) {
            DrawModelRow(r, view, projection, *pm, a, cullTest, toon);
        }
    }
}

void CPlayableCharacter::DrawBodyRows(const Matrix44& view, const Matrix44& projection, const Matrix44& world,
                                      u8 a, u8 cullTest, u8 toon)
{
    // Up to two rows make up the body; unused places stay at -1 and are not reached because of the
    // count.
    s32 aiRows[2] = {-1, -1};
    const s32 nRows = FindBodyRows(aiRows);
    const StageRecord* pStage = nullptr;
    // Without a table, or with a stage outside it, the rows keep their own group order, mask and
    // textures.
    if (m_pStageTable != nullptr && m_nStage >= 0 && m_nStage < m_pStageTable->nStages) {
        pStage = &m_pStageTable->aStage[m_nStage];
    }
    for (s32 k = 0; k < nRows; ++k) {
        const s32 r = aiRows[k];
        CModelInst* pInst = GetModelInst(r, -1);
        if (pInst == nullptr) {
            continue;
        }
        const s8* pOrder = reinterpret_cast<const s8*>(GetGroupOrder(r));
        const u8* pMask = GetGroupMask(r);
        // With a stage, this array gives each mesh group an index into kVisible: 0 is hidden, 1 is
        // drawn. A record listing groups 0 and 3 for a model of five groups gives 1, 0, 0, 1, 0.
        s8 abSelect[kMaxGroups] = {};
        static const u8 kVisible[2] = {0, 1};
        if (pStage != nullptr) {
            const s32 nGroups = pInst->GetModel() != nullptr ? pInst->GetModel()->GetGroupCount() : 0;
            for (s32 g = 0; g < pStage->nGroups; ++g) {
                // Group numbers come from loaded data. Those beyond the array or the model's group
                // count are dropped; without a model the count is 0 and no group is selected.
                if (pStage->anGroup[g] < kMaxGroups && pStage->anGroup[g] < nGroups) {
                    abSelect[pStage->anGroup[g]] = 1;
                }
            }
            pOrder = abSelect;
            pMask = kVisible;
            pInst->SetTexture(&m_aStageTextures[m_nStage]);
        }
        if (toon != 0) {
            pInst->DrawToon(view, projection, world, pOrder, pMask, a != 0, cullTest != 0);
        } else {
            pInst->Draw(view, projection, world, pOrder, pMask, a != 0, cullTest != 0);
        }
    }
}

// Draws head and hair, weapons, accessories and body in one fixed order for either look. While an
// event drives the character, e is 1 and the cull test is switched off; in play it is the reverse.
void CPlayableCharacter::DrawBodySequence(const Matrix44& view, const Matrix44& projection, u8 toon)
{
    const Matrix44 W = GetWorldMatrixRef();
    const u8 e = IsEventDriven() ? 1 : 0;
    const bool bFade = SetFadeDrawParams();
    DrawHeadRows(view, projection, m_mHeadMatrix, e, e ^ 1, toon);
    if (m_bDrawWeapons != 0) {
        DrawWeapons(view, projection, e, e ^ 1, toon);
    }
    DrawAccessories(view, projection, e, e ^ 1, toon);
    DrawBodyRows(view, projection, W, e, e ^ 1, toon);
    // DrawSecondPass comes back into this method with toon set, so the test on toon is what ends
    // the recursion. The nested run starts after PopLightSet has restored the scene light, which
    // keeps the single save slot free for it.
    if (toon == 0 && TestFlag(CAST_FLAG_SECOND_PASS)) {
        DrawSecondPass(view, projection);
    }
    // The fade values are reset only when this call set them, and only after the last row, so they
    // do not carry over to what is drawn next.
    if (bFade) {
        ResetFadeDrawParams();
    }
}

void CPlayableCharacter::DrawBody(const Matrix44& view, const Matrix44& projection)
{
    DrawBodySequence(view, projection, 0);
}

// Repeats the shown and active tests because it can also be called on its own, not just from
// DrawBodySequence.
bool CPlayableCharacter::DrawSecondPass(const Matrix44& view, const Matrix44& projection)
{
    if (!IsShown() || !TestFlag(CAST_FLAG_ACTIVE)) {
        return false;
    }
    DrawBodySequence(view, projection, 1);
    return true;
}

// A see-through character is refused here and drawn by DrawPassC under the opposite condition, so
// its body is drawn in just one of the two passes. The gauge belongs to this pass alone and is
// left out for dead slots and during events.
bool CPlayableCharacter::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (!IsShown() || !TestFlag(CAST_FLAG_ACTIVE) || IsSeeThroughDrawing()) {
        return false;
    }
    ApplyPhysicsPose();
    DrawBody(view, projection);
    if (IsActive() && !IsDeadSlot() && m_core.bDrawHpGauge != 0 && !IsEventDriven()) {
        DrawHpGauge(view, projection);
    }
    return true;
}

void CPlayableCharacter::DrawPassC(const Matrix44& view, const Matrix44& projection)
{
    if (IsShown() && TestFlag(CAST_FLAG_ACTIVE) && IsSeeThroughDrawing()) {
        ApplyPhysicsPose();
        DrawBody(view, projection);
    }
}

void CPlayableCharacter::DrawPassD(const Matrix44& view, const Matrix44& projection)
{
    if (IsShown() && TestFlag(CAST_FLAG_ACTIVE) && m_core.pCameraMgr != nullptr) {
        CCharacter::DrawPassD(view, projection);
    }
}

// ---- ground shadow

void CPlayableCharacter::DrawPassB(const Matrix44& view, const Matrix44& projection)
{
    // The light set pointer of the core is used here as the shadow texture; without it, or without
    // a field to stand on, no shadow is drawn.
    const CTexture* pShadow = static_cast<const CTexture*>(m_core.pLightSet);
    if (!IsShown() || !TestFlag(CAST_FLAG_ACTIVE) || TestCharaFlag(13) || m_core.bDrawShadow == 0 ||
        TestFlag(CAST_FLAG_ALT_DRAW) || m_core.pFieldCtrl == nullptr || pShadow == nullptr) {
        return;
    }
    const f32 w = GetSectorWidth();
    // A flat square in strip order, 1.5 above its origin so that it does not coincide with the
    // ground surface. Only x and z are scaled by the sector width: a width of 20 gives corners at
    // plus and minus 30, with the height still 1.5.
    PrimVertexTex av[4] = {{-1.5f, 1.5f, -1.5f, 0, 0, 1, 1, 1, 1},
                           {-1.5f, 1.5f, 1.5f, 0, 1, 1, 1, 1, 1},
                           {1.5f, 1.5f, -1.5f, 1, 0, 1, 1, 1, 1},
                           {1.5f, 1.5f, 1.5f, 1, 1, 1, 1, 1, 1}};
    for (PrimVertexTex& v : av) {
        v.fX *= w;
        v.fZ *= w;
    }
    const Matrix44& W = GetWorldMatrixRef();
    Vector4 P(W.row[3].x, W.row[3].y, W.row[3].z, 1.0f);
    // With this flag the shadow lies under the hips instead of the character's origin. Only x and
    // z are taken, so the height still comes from the world matrix.
    if (TestCharaFlag(12)) {
        const s32 iHips = FindBodyNode("hips");
        if (iHips >= 0) {
            Matrix44 mHips;
            GetBodyNodeMatrix(&mHips, iHips);
            P.x = mHips.row[3].x;
            P.z = mHips.row[3].z;
        }
    }
    // In an event the ground is not looked up and the shadow stays at the character's own height.
    Vector4 G = P;
    if (!IsEventDriven()) {
        CharaStageLink().Get().GetGroundPoint(m_core.pFieldCtrl, P, &G);
    }
    Matrix44 mWorld;
    // Keeps the character's rotation and scale and replaces only the position with the ground
    // point.
    Mat44WithTranslation(&mWorld, W, Vector4(G.x, G.y, G.z, 1.0f));
    SetRenderMode(0);
    // The shadow must not write depth, or it could hide things drawn later just above the ground.
    // Depth writing is switched back on after the draw.
    SetZWrite(0);
    SetCullMode(1);
    SetPrimView(view);
    SetPrimProjection(projection);
    SetPrimWorld(mWorld);
    SetPrimVertexType(PRIM_VERTEX_TEX);
    SetPrimKind(PRIM_KIND_STRIP);
    DisableAlphaTest();
    SetTextureEntry(pShadow->GetEntry(0), 0);
    DrawPrim(av, 4);
    SetZWrite(1);
}

// ---- marker

void CPlayableCharacter::UpdateHpMarker()
{
    // The order matters: the motion is advanced first, then the bar's local matrix is replaced,
    // and the node matrices are computed last so that they include the bar.
    CModelInst* pMarker = GetModelInst(PLAYABLE_MARKER_ROW, -1);
    if (pMarker == nullptr) {
        return;
    }
    pMarker->UpdateMotion(1.0f);
    // HP as a share of the maximum, held to 0..1; 150 of 200 gives 0.75. A maximum of 0 gives an
    // empty bar instead of a division by zero.
    f32 r = m_stats.fMaxHp > 0.0f ? m_stats.fHp / m_stats.fMaxHp : 0.0f;
    r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
    const s32 iBar = pMarker->FindNode("j_bar");
    if (iBar >= 0) {
        Matrix44 S;
        // Only x is scaled, so the bar shortens towards its node's origin. This matrix replaces
        // the node's whole local transform.
        Mat44Scaling(&S, Vector4(r, 1.0f, 1.0f, 0.0f));
        pMarker->SetLocalMatrix(iBar, S);
    }
    pMarker->UpdateMatrices(nullptr);
}

// Draws the marker above the head, turned to the camera and enlarged with distance. Its bar is as
// UpdateHpMarker last left it.
void CPlayableCharacter::DrawHpGauge(const Matrix44& view, const Matrix44& projection)
{
    CModelInst* pMarker = GetModelInst(PLAYABLE_MARKER_ROW, -1);
    if (pMarker == nullptr) {
        return;
    }
    CCamera* pCamera = CharaCameraLink().Get().GetActiveCamera(m_core.pCameraMgr);
    Vector4 eye;
    Matrix44 V = view;
    if (pCamera != nullptr) {
        pCamera->GetPosition(&eye);
        pCamera->GetView(&V);
    } else {
        Matrix44 inv;
        // Without an active camera the eye is recovered from the view matrix, whose inverse holds
        // the camera's position in row 3.
        Mat44Inverse(&inv, view);
        eye = Vector4(inv.row[3].x, inv.row[3].y, inv.row[3].z, 1.0f);
    }
    // The character's origin serves as the anchor when the body has no head node.
    Vector4 point(GetWorldMatrixRef().row[3].x, GetWorldMatrixRef().row[3].y, GetWorldMatrixRef().row[3].z, 1.0f);
    CModelInst* pBody = GetModelInst(GetBodyRow(), -1);
    const s32 iHead = pBody != nullptr ? pBody->FindNode("head") : -1;
    if (const Matrix44* pHead = iHead >= 0 ? pBody->GetWorldMatrix(iHead) : nullptr) {
        Matrix44 m;
        Mat44Multiply(&m, *pHead, GetWorldMatrixRef());
        point = Vector4(m.row[3].x, m.row[3].y, m.row[3].z, 1.0f);
    }
    // The lift follows the character's height: a y scale of 2 puts the marker 90 above the head.
    point.y += kMarkerLift * GetScale()->y;
    point.w = 1.0f;
    // Growing with distance cancels the shrinking by perspective, so the marker keeps about the
    // same size on screen. At 1000 from the eye the scale is 2.
    const f32 s = Vec4Distance3(eye, point) / kMarkerScaleDistance;
    Matrix44 inv;
    // The inverse view without its translation is the camera's orientation; used as the marker's
    // rotation, it makes the marker face the viewer.
    Mat44Inverse(&inv, V);
    Mat44SetTranslation(&inv, Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    Matrix44 S;
    Mat44ScalingUniform(&S, s);
    Matrix44 RS;
    Mat44Multiply(&RS, inv, S);
    Matrix44 M;
    Mat44WithTranslation(&M, RS, point);
    SetZWrite(0);
    pMarker->Draw(view, projection, M, nullptr, nullptr, false, true);
    SetZWrite(1);
}

// ---- effects

void CPlayableCharacter::TrackEffect(s32 hEffect, s32 iEffectId, u8 bPersistent)
{
    // Failed starts and effects that may be stacked are not recorded.
    if (hEffect < 0 || !IsNeverStacked(iEffectId)) {
        return;
    }
    CCharaEffectBank& bank = GetCharaEffectBank();
    TrackedEffect* pFree = nullptr;
    for (TrackedEffect& e : m_aTracked) {
        // Entries of effects that ended by themselves are freed during the search, so nobody has
        // to report the end of an effect. When all sixteen are still live, the new effect goes
        // unrecorded and StopEffectInstances will not find it.
        if (e.hEffect >= 0 && !bank.IsHandleLive(e.hEffect)) {
            e.hEffect = -1;
        }
        if (e.hEffect < 0 && pFree == nullptr) {
            pFree = &e;
        }
    }
    if (pFree != nullptr) {
        *pFree = TrackedEffect{hEffect, iEffectId, bPersistent};
    }
}

// Reaches only effects in the tracking table, which means the never-stacked ones started by this
// character; other ids match nothing. Persistent instances are spared unless asked for.
void CPlayableCharacter::StopEffectInstances(s32 iEffectId, u8 bWithPersistent)
{
    CCharaEffectBank& bank = GetCharaEffectBank();
    for (TrackedEffect& e : m_aTracked) {
        if (e.hEffect >= 0 && e.iEffectId == iEffectId && (bWithPersistent != 0 || e.bPersistent == 0)) {
            bank.Stop(e.hEffect, false);
            e.hEffect = -1;
        }
    }
}

// Starts an effect at a node of the hand row, or at the character's position for a negative node.
// The request is a member that is reused, so Init must clear the previous one before anything is
// filled in.
s32 CPlayableCharacter::PlayEffectAtNode(s32 iEffectId, s32 iNode, u8 bPersistent, u8 bAttach)
{
    m_effect.Init(this);
    m_effect.uEffectId = static_cast<u32>(iEffectId);
    m_effect.rotation = *GetRotation();
    if (IsNeverStacked(iEffectId)) {
        // Must come before Play, as the new instance would otherwise run together with the old
        // one. Persistent instances keep running.
        StopEffectInstances(iEffectId, 0);
    }
    if (iNode >= 0) {
        // Only the value 1 hands the row and node to the effect. Any other value reads the node's
        // position once, at the start.
        if (bAttach == 1) {
            m_effect.iModelRow = m_core.nHandRow;
            m_effect.iNode = iNode;
        } else {
            Matrix44 m;
            // GetNodeMatrix may return without writing, so the matrix is given a defined value
            // first.
            m.InitIdentity();
            GetNodeMatrix(&m, m_core.nHandRow, iNode);
            m_effect.position = Vector4(m.row[3].x, m.row[3].y, m.row[3].z, 0.0f);
        }
    } else {
        m_effect.position = *GetPosition();
    }
    m_effect.bPersistent = bPersistent;
    const s32 h = GetCharaEffectBank().Play(m_effect);
    TrackEffect(h, iEffectId, bPersistent);
    return h;
}

// A key that yields a negative index starts the effect at the character's position.
s32 CPlayableCharacter::PlayEffectAtNodeKey(s32 iEffectId, u32 uNodeKey, u8 bPersistent, u8 bAttach)
{
    return PlayEffectAtNode(iEffectId, FindNodeById(m_core.nHandRow, uNodeKey), bPersistent, bAttach);
}

// Uses the first of the effects 65 to 68 that is not live, each with a texture name of its own, so
// that lending this costume's texture does not change shreds already flying. With 65 and 66 live
// it takes 67 and registers emd_tex_temp02. Returns -1 without a texture or when all four are
// live.
s32 CPlayableCharacter::PlayShredEffect()
{
    if (m_pShredTexture == nullptr) {
        return -1;
    }
    CCharaEffectBank& bank = GetCharaEffectBank();
    s32 iId = -1;
    for (s32 i = 0; i < PLAYABLE_SHRED_COUNT; ++i) {
        if (!bank.IsEffectLive(static_cast<u32>(PLAYABLE_SHRED_FIRST + i))) {
            iId = PLAYABLE_SHRED_FIRST + i;
            break;
        }
    }
    if (iId < 0) {
        return -1;
    }
    char szName[32];
    std::snprintf(szName, sizeof(szName), "%s%02d", "emd_tex_temp", iId - PLAYABLE_SHRED_FIRST);
    // The texture has to be registered under the effect's name before the effect starts.
    bank.RegisterTexture(szName, m_pShredTexture);
    return PlayEffectAtNode(iId, FindNodeIndex(m_core.nHandRow, "lback"), 1, 0);
}

// Name 04 lies outside the 00 to 03 used by PlayShredEffect, so lending it leaves those four
// textures alone.
void CPlayableCharacter::LendShredTexture()
{
    GetCharaEffectBank().RegisterTexture("emd_tex_temp04", m_pShredTexture);
}
