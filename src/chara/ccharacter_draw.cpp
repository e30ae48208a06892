// The character's model rows: assembly from the packs, the body, hair, head
// and hand rows, showing and hiding, the motion replay after showing, the
// draw passes and the overhead HP gauge.
#include <cstring>

#include "chara/ccharacter.h"
#include "data/boot_groups.h"
#include "chara/chara_effect_bank.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/prim_drawer.h"
#include "graphics/render_state.h"
#include "system/ccatasset.h"
#include "system/matrix_fast.h"
#include "system/name_hash.h"

namespace {

constexpr f32 kDegToRad = 3.14159265358979f / 180.0f;

// Copies the attachment entries of every item "name" of the pack record
// after the nKept already held, up to CHARA_ACCESSORIES in all. The count
// of an item is cut to the entries its bytes hold.
void CopyAttachItems(CCatAsset* pSet, const char* pszPack, const char* pszName, CharaAttachEntry* pOut,
                     s32* pnKept)
{
    const s32 nItems = pSet->CountNamedData(pszPack, pszName);
    for (s32 i = 0; i < nItems && *pnKept < CHARA_ACCESSORIES; ++i) {
        s32 nSize = 0;
        const u8* p = static_cast<const u8*>(pSet->FindData(pszPack, pszName, i, &nSize));
        // Skipping items shorter than the head keeps the read of the count inside the data.
        if (p == nullptr || nSize < CHARA_ATTACH_HEAD_BYTES) {
            continue;
        }
        s32 nCount = 0;
        std::memcpy(&nCount, p, 4);
        // Counts whole entries, so leftover bytes at the end are ignored. A negative count copies
        // nothing, as the loop below does not start.
        const s32 nFit = (nSize - CHARA_ATTACH_HEAD_BYTES) / static_cast<s32>(sizeof(CharaAttachEntry));
        if (nCount > nFit) {
            nCount = nFit;
        }
        for (s32 e = 0; e < nCount && *pnKept < CHARA_ACCESSORIES; ++e) {
            std::memcpy(&pOut[*pnKept], p + CHARA_ATTACH_HEAD_BYTES + e * sizeof(CharaAttachEntry),
                        sizeof(CharaAttachEntry));
            ++*pnKept;
        }
    }
}

}  // namespace

// The load-time conversion of an attachment entry: its row, its angles in
// radians, and shown now where it is shown at load.
void PrepareAttachEntry(CharaAttachEntry* pEntry, s32 iRow)
{
    pEntry->nRow = iRow;
    // Converts in place, 90 becoming about 1.5708, so this must run once per entry; a second run
    // would shrink the angles again.
    for (f32& a : pEntry->afAngle) {
        a *= kDegToRad;
    }
    if ((pEntry->uFlags & CHARA_ATTACH_SHOWN_AT_LOAD) != 0) {
        pEntry->uFlags |= CHARA_ATTACH_SHOWN;
    }
}

// Works out how many models each row needs and then creates all rows in one go. Attachments get
// consecutive rows from CHARA_ROW_ACCESSORY on, those of the character before those of the
// costume.
void CCharacter::BuildParts()
{
    s32 anCounts[CHARA_ROW_COUNT] = {};
    for (CharaAttachEntry& e : m_aAccessory) {
        e = CharaAttachEntry{};
        e.nRow = -1;
    }
    m_nCharaAccCount = 0;
    m_nCosAccCount = 0;
    CCatAsset* pSet = m_pPack;
    if (pSet != nullptr) {
        anCounts[CHARA_ROW_HAIR] = pSet->CountFilesNamed("MODEL", "HAIR");
        anCounts[CHARA_ROW_HEAD] = pSet->CountFilesNamed("MODEL", "HEAD");
        s32 nKept = 0;
        s32 iNextRow = CHARA_ROW_ACCESSORY;
        CopyAttachItems(pSet, "MODEL", "CHARA_ACC", m_aAccessory, &nKept);
        for (s32 i = 0; i < nKept; ++i) {
            PrepareAttachEntry(&m_aAccessory[i], iNextRow);
            anCounts[iNextRow++] = 1;
            ++m_nCharaAccCount;
        }
        const bool bCos = pSet->IsLoaded("COS");
        if (bCos) {
            // The second copy appends to the same array, so costume entries begin here and the
            // character's entries are not prepared twice.
            const s32 nFirst = nKept;
            CopyAttachItems(pSet, "COS", "COS_ACC", m_aAccessory, &nKept);
            // Keeps the last row out of reach: with 20 rows and the next free one at 15, there is
            // room for 4, in rows 15 to 18. Entries beyond that are neither given a row nor
            // counted.
            const s32 nRoom = CHARA_ROW_COUNT - 1 - iNextRow;
            for (s32 i = nFirst; i < nKept && i - nFirst < nRoom; ++i) {
                PrepareAttachEntry(&m_aAccessory[i], iNextRow);
                anCounts[iNextRow++] = 1;
                ++m_nCosAccCount;
            }
        }
        // A loaded costume replaces the whole body, while the two body halves come from the base
        // model either way.
        anCounts[CHARA_ROW_BODY] = pSet->CountFilesNamed(bCos ? "COS" : "MODEL", "BODY");
        anCounts[CHARA_ROW_BODY_UP] = pSet->CountFilesNamed("MODEL", "BODYUP");
        anCounts[CHARA_ROW_BODY_DOWN] = pSet->CountFilesNamed("MODEL", "BODYDOWN");
        s32 nSize = 0;
        const void* pWeapons = pSet->FindData("WEAPON_0", "WEAPON_PARAM", 0, &nSize);
        // Receives the counts as well, so it has to run before the rows are created from them.
        LoadWeaponParam(pWeapons, nSize, anCounts);
    } else {
        LoadWeaponParam(nullptr, 0, anCounts);
    }
    CreateModelRows(CHARA_ROW_COUNT, nullptr, 0, anCounts);
    m_core.pLightSet = GetShadowTexture();
}

// Writes up to two rows, so piRows needs room for both. A whole body wins over halves. One half is
// enough to report both, so a reported row may hold no model.
s32 CCharacter::FindBodyRows(s32* piRows) const
{
    if (GetRowInstanceCount(CHARA_ROW_BODY) > 0) {
        piRows[0] = CHARA_ROW_BODY;
        return 1;
    }
    if (GetRowInstanceCount(CHARA_ROW_BODY_UP) > 0 || GetRowInstanceCount(CHARA_ROW_BODY_DOWN) > 0) {
        piRows[0] = CHARA_ROW_BODY_UP;
        piRows[1] = CHARA_ROW_BODY_DOWN;
        return 2;
    }
    return 0;
}

// For a body in halves this is the upper row; with no body at all it is -1.
s32 CCharacter::GetBodyRow() const
{
    s32 aiRows[2] = {-1, -1};
    return FindBodyRows(aiRows) > 0 ? aiRows[0] : -1;
}

// Falls back from hair to head to body, so the result can still be -1.
s32 CCharacter::GetHairRow() const
{
    return GetRowInstanceCount(CHARA_ROW_HAIR) > 0 ? CHARA_ROW_HAIR : GetHeadRow();
}

s32 CCharacter::GetHeadRow() const
{
    return GetRowInstanceCount(CHARA_ROW_HEAD) > 0 ? CHARA_ROW_HEAD : GetBodyRow();
}

s32 CCharacter::GetWeaponEntryRow(s32 n)
{
    if (m_pWeaponTable == nullptr || n < 0 || n >= CHARA_WEAPON_ENTRIES) {
        return -1;
    }
    return m_pWeaponTable->aEntry[n].nRow;
}

// Turns all nodes of both hand rows back on, undoing what SetShown does when it hides the
// character.
void CCharacter::ShowWeaponGroups()
{
    const s32 aiRows[2] = {GetHandRowAlt(), GetHandRow()};
    for (s32 r : aiRows) {
        const s32 nNodes = r >= 0 ? GetNodeCount(r) : 0;
        for (s32 i = 0; i < nNodes; ++i) {
            SetNodeFlag(r, i, 1);
        }
    }
}

void CCharacter::SetShown(bool bOn)
{
    // Acts on a change of state alone, so repeated calls neither ask for another motion replay nor
    // touch the effects.
    if ((m_core.bShown != 0) == bOn) {
        return;
    }
    CCharaEffectBank& bank = GetCharaEffectBank();
    if (bOn) {
        ShowWeaponGroups();
        // The motion is not restarted here; ReplayBodyMotion picks this mark up later.
        m_core.bRowsPosePending = 1;
        for (s32 h : m_core.hConditionEffect) {
            if (h >= 0) {
                bank.Show(h);
            }
        }
    } else {
        // A hidden character keeps only the hand rows' "ido" node on.
        const s32 aiRows[2] = {GetHandRowAlt(), GetHandRow()};
        for (s32 r : aiRows) {
            if (r < 0) {
                continue;
            }
            const s32 iIdo = FindNodeIndex(r, "ido");
            const s32 nNodes = GetNodeCount(r);
            for (s32 i = 0; i < nNodes; ++i) {
                SetNodeFlag(r, i, i == iIdo ? 1 : 0);
            }
        }
        for (s32 h : m_core.hConditionEffect) {
            if (h >= 0) {
                bank.Hide(h);
            }
        }
    }
    m_core.bShown = bOn ? 1 : 0;
}

// Sets the body's motion anew after the character is shown again, at the frame it had reached. The
// pending mark is cleared even when there was nothing to replay.
void CCharacter::ReplayBodyMotion()
{
    if (m_core.bRowsPosePending == 0) {
        return;
    }
    if (!IsEventDriven() && m_curMotion.pCurMotion != nullptr) {
        const s32 r = GetBodyRow();
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            // The frame and the motion are read before the motions are cleared, as both are needed
            // to set the motion up again.
            const f32 fFrame = GetMotionFrame(r);
            CKmo* pMotion = pInst->GetMotion(0);
            pInst->ClearMotions();
            if (pMotion != nullptr) {
                const f32* p = m_curMotion.fCurMotionParam;
                SetRowMotion(r, pMotion, m_curMotion.bCurMotionLoop != 0, p[0], p[1], p[2], 0.0f, -1.0f, 0);
                SetMotionFrame(fFrame, r);
            }
        }
    }
    m_core.bRowsPosePending = 0;
}

// Returns false when it draws nothing. A shown character in see-through drawing is left to
// DrawPassC, so the two passes do not both draw it; the gauge belongs to this pass alone.
bool CCharacter::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (m_core.bShown == 0 || IsSeeThroughDrawing()) {
        return false;
    }
    DrawBody(view, projection);
    if (IsActive() && !IsDeadSlot() && !IsEventDriven() && m_core.bDrawHpGauge != 0) {
        DrawHpGauge(view, projection);
    }
    return true;
}

void CCharacter::DrawPassC(const Matrix44& view, const Matrix44& projection)
{
    if (m_core.bShown != 0 && IsSeeThroughDrawing()) {
        DrawBody(view, projection);
    }
}

void CCharacter::DrawBody(const Matrix44& view, const Matrix44& projection)
{
    // The fade settings are reset only if they were set, so they do not carry over to what is
    // drawn next.
    const bool bFade = SetFadeDrawParams();
    CCast::Draw(view, projection);
    if (bFade) {
        ResetFadeDrawParams();
    }
}

bool CCharacter::IsDrawable() const
{
    if (m_core.fHideTime > 0.0f) {
        return false;
    }
    return CCast::IsDrawable();
}

namespace {

void DrawGaugeQuad(f32 fLeft, f32 fRight, const Vector4& colour)
{
    PrimVertexColor av[4];
    for (s32 i = 0; i < 4; ++i) {
        // Corners run left, right, left, right, the first pair at -1.5 and the second at 1.5,
        // which is the order a triangle strip needs for a bar 3 high.
        av[i] = PrimVertexColor{(i % 2) == 0 ? fLeft : fRight, static_cast<f32>(i / 2) * 3.0f - 1.5f, 0.0f,
                                colour.x, colour.y, colour.z, colour.w};
    }
    DrawPrim(av, 4);
}

}  // namespace

// Draws a bar 60 wide, split where the HP ends. With 25 of 100 HP the green part runs from -30 to
// -15 and the lost part from -15 to 30. Full HP skips the lost part and 0 HP the green one.
void CCharacter::DrawHpGauge(const Matrix44& view, const Matrix44& projection)
{
    const f32 fHp = m_stats.fHp;
    const f32 fMax = m_stats.fMaxHp;
    // A character without maximum HP shows an empty gauge.
    const f32 f = fMax > 0.0f ? fHp / fMax : 0.0f;
    Vector4 anchor = *GetPosition();
    // The anchor lies 5 above the scaled height, so the gauge follows characters of different
    // size.
    anchor.y += GetHeight() * GetScale()->y + 5.0f;
    anchor.w = 1.0f;
    Matrix44 mInverse;
    // The inverse of the view supplies the camera's orientation, which keeps the bar facing the
    // viewer.
    Mat44Inverse(&mInverse, view);
    Matrix44 mWorld;
    Mat44WithTranslation(&mWorld, mInverse, anchor);
    SetPrimVertexType(PRIM_VERTEX_COLOR);
    SetPrimWorld(mWorld);
    SetPrimView(view);
    SetPrimProjection(projection);
    SetPrimKind(PRIM_KIND_STRIP);
    DisableAlphaTest();
    if (fHp != 0.0f) {
        DrawGaugeQuad(-30.0f, -30.0f + 60.0f * f, Vector4(0.6f, 1.0f, 0.2f, 1.0f));
    }
    if (fHp != fMax) {
        const Vector4 lost = IsDeadSlot() ? Vector4(0.3f, 0.0f, 0.0f, 1.0f) : Vector4(1.0f, 0.0f, 0.0f, 1.0f);
        DrawGaugeQuad(60.0f * f - 30.0f, 30.0f, lost);
    }
}

// A negative node or a missing body model leaves pOut untouched, so the caller has to fill it
// beforehand. An index past the last node gives the character's own world matrix instead.
void CCharacter::GetBodyNodeMatrix(Matrix44* pOut, s32 iNode)
{
    const CModelInst* pInst = GetModelInst(GetBodyRow(), -1);
    if (iNode < 0 || pInst == nullptr || pOut == nullptr) {
        return;
    }
    const Matrix44* pNode = iNode < pInst->GetNodeCount() ? pInst->GetWorldMatrix(iNode) : nullptr;
    if (pNode != nullptr) {
        // The node's matrix is relative to the character, so the character's world matrix is
        // applied after it.
        Mat44Multiply(pOut, *pNode, GetWorldMatrixRef());
    } else {
        *pOut = GetWorldMatrixRef();
    }
}

s32 CCharacter::FindBodyNode(const char* pszName) const
{
    if (pszName == nullptr) {
        return -1;
    }
    return FindBodyNodeByKey(CalcNameHash(pszName));
}

// Key 0 means no node. The search covers the row from GetBodyRow alone, so with a body in halves
// the lower one is not searched.
s32 CCharacter::FindBodyNodeByKey(u32 uKey) const
{
    if (uKey == 0) {
        return -1;
    }
    return FindNodeById(GetBodyRow(), uKey);
}
