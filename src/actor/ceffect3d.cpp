// CEffect3D_New: one model effect, a cast with one model row.
#include "actor/ceffect3d.h"

#include "graphics/kmd/cmodelinst.h"
#include "system/cvsync.h"
#include "system/matrix_fast.h"

// Touches only the fields this class adds. Model rows belong to the base class and must be
// released there, which is why Reset and Release call CCast::Release themselves.
void CEffect3D_New::ZeroOwn()
{
    m_pParent = nullptr;
    m_vOffset = Vector4();
    m_n2DLayer = 0;
    m_nParentRow = 0;
    m_nParentNode = 0;
    m_auState[0] = 0;
    m_vEffColor = Vector4();
}

void CEffect3D_New::Reset()
{
    // A reset of an effect that still holds its row block gives it back first.
    if (m_pModelRows != nullptr) {
        CCast::Release();
    }
    ZeroOwn();
    CCast::Reset();
    SetKind(CAST_KIND_EFFECT);
    CreateModelRows(1, nullptr, 0, nullptr);
    ClearBit(EFF3D_PLAYING);
}

void CEffect3D_New::Release()
{
    CCast::Release();
    ZeroOwn();
}

void CEffect3D_New::Update(f32 fDt)
{
    if (!TestBit(EFF3D_PLAYING)) {
        return;
    }
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->UpdateMotion(fDt);
            pInst->UpdateMatrices(GetRowBuffer(r));
        }
    }
}

void CEffect3D_New::Calc()
{
    if (!TestBit(EFF3D_PLAYING)) {
        return;
    }
    // Material animation and colour fade run on this frame step, while the motion runs on the time
    // handed to Update.
    const f32 fStep = GetScaledFrameStep();
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            pInst->FlipBuffers();
            pInst->UpdateMatAnim(fStep);
        }
    }
    // With a parent, the world matrix is built from the node and the offset alone; the effect's
    // own position, rotation and scale do not enter it.
    if (m_pParent != nullptr) {
        Matrix44 node;
        node.InitIdentity();
        m_pParent->GetNodeMatrix(&node, m_nParentRow, m_nParentNode);
        // The offset is a direction in the node's axes.
        Vector4 turned;
        // Only the node's axes act on the offset here, and its position is added below. For a node
        // at (5, 0, 0) whose y axis points along world x, offset (0, 10, 0) turns into (10, 0, 0)
        // and the effect sits at (15, 0, 0).
        Mat44TransformNormal(&turned, m_vOffset, node);
        Vector4 t = node.GetRow(3);
        t.x += turned.x;
        t.y += turned.y;
        t.z += turned.z;
        node.SetRow(3, t);
        SetWorldMatrix(node);
    } else {
        CalcWorldMatrix();
    }
    // Stopping here only marks the effect; the container's UpdateAll takes it out of the list
    // later, so the list does not change during the calc pass.
    if (TestBit(EFF3D_STOP_AT_END) && IsMotionSlotEnd(0, 0)) {
        Stop();
    }
    UpdateColorFade(fStep);
}

bool CEffect3D_New::Draw(const Matrix44& view, const Matrix44& projection)
{
    if (!TestBit(EFF3D_PLAYING)) {
        return false;
    }
    Matrix44 world = m_mWorld;
    if (TestBit(EFF3D_BILLBOARD)) {
        Matrix44 inverse;
        // The inverse view holds the camera's axes. Only its position row is replaced by the
        // effect's, so the rotation and scale in m_mWorld are not used for a billboard.
        Mat44Inverse(&inverse, view);
        inverse.SetRow(3, m_mWorld.GetRow(3));
        world = inverse;
    }
    bool bDrawn = false;
    for (s32 r = 0; r < m_nModelRows; ++r) {
        if (CModelInst* pInst = GetModelInst(r, -1)) {
            bDrawn |= pInst->Draw(view, projection, world, reinterpret_cast<const s8*>(GetGroupOrder(r)),
                                  GetGroupMask(r), false, true);
        }
    }
    return bDrawn;
}

void CEffect3D_New::Setup(const CModelSetup& setup, u8 bStopAtEnd, u8 bBillboard, s32 n2DLayer)
{
    m_n2DLayer = n2DLayer;
    SetModel(setup);
    // The flags are only switched on here; passing 0 does not clear a bit set earlier, which lasts
    // until ZeroOwn.
    if (bStopAtEnd == 1) {
        SetBit(EFF3D_STOP_AT_END);
    }
    if (bBillboard == 1) {
        SetBit(EFF3D_BILLBOARD);
    }
}

void CEffect3D_New::SetParams(const Effect3DParams& request)
{
    // A stopped effect still carries this bit, and UpdateAll would drop it from the list on its
    // first update.
    ClearBit(EFF3D_FINISHED);
    SetPosition(request.vPosition);
    SetRotation(request.vRotation);
    SetScale(request.vScale);
    m_vOffset = request.vOffset;
    // Kept as a plain pointer that Calc follows each frame, so the parent has to outlive the
    // playing effect.
    m_pParent = request.pParent;
    m_nParentRow = request.nParentRow;
    m_nParentNode = request.nParentNode;
    m_vEffColor = request.vColor;
}

void CEffect3D_New::SetMotion(CKmo* pMotion, const Effect3DParams& request, bool bLoop)
{
    (void)request;
    CCast::SetMotion(pMotion, bLoop, 0.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0);
}

void CEffect3D_New::PlayMatAnim(const MatAnimRecord* pClip, const Effect3DParams& request)
{
    (void)request;
    CCast::PlayMatAnim(pClip, 0.0f, -1.0f, 1.0f);
}

void CEffect3D_New::Start()
{
    // The zero-length steps build matrices and material state at frame 0, so the effect has a pose
    // before its first regular update.
    if (CModelInst* pInst = GetModelInst(0, -1)) {
        pInst->UpdateMotion(0.0f);
        pInst->UpdateMatrices(GetRowBuffer(0));
        pInst->SetMotionFrame(0.0f, 0);
        pInst->FlipBuffers();
        pInst->UpdateMatAnim(0.0f);
        pInst->ClearModelDrawFlag(0);
    }
    SetBit(EFF3D_PLAYING);
}

void CEffect3D_New::Stop()
{
    SetBit(EFF3D_FINISHED);
    SetBit(EFF3D_STOP_AT_END);
    ClearBit(EFF3D_PLAYING);
    // Cleared so that an effect stopped while hidden is visible when it is played again.
    ClearBit(EFF3D_HIDDEN);
}
