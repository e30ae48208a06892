/*
 * Carries an effect instance through a frame. The update turns the host's transform into the
 * root's position, rotation and scaled basis and runs the node tree. The fill lets the tree write
 * its vertices and its command list into one copy of the draw arrays. The draw builds a vertex and
 * a pixel constant block, then walks the list and sends each command to the particle, model or GPU
 * path. The global buffered index picks the copy and the instance's parity word picks the vertex
 * buffer slot. Without buffering, the draw calls the fill itself.
 */
#include "bm3_instance.h"

#include <cmath>
#include <cstring>

#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_draw_batch.h"
#include "effect/runtime/bm3_global.h"
#include "effect/runtime/bm3_mesh_draw.h"
#include "effect/runtime/bm3_renderer.h"
#include "effect/runtime/bm3_root.h"

namespace {

// Absolute, not relative to the size of the matrix: a uniform scale of 0.005 already has a
// determinant of 1.25e-7 and counts as singular.
constexpr f32 DET_EPSILON = 1e-6f;

const f32 BM3_INSTANCE_IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Null also when the internal part exists without work memory, since RootOf goes through
// binding.pWork unchecked. Use it before touching the root.
Bm3InstanceInternal* Internal(Bm3Instance* p)
{
    Bm3InstanceInternal* pInternal = Bm3GetInstanceInternal(p);
    return pInternal != nullptr && pInternal->binding.pWork != nullptr ? pInternal : nullptr;
}

Bm3Root* RootOf(Bm3InstanceInternal* pInternal)
{
    return &pInternal->binding.pWork->root;
}

void Transpose(const f32* pIn, f32* pOut)
{
    for (u32 r = 0; r < 4; ++r) {
        for (u32 c = 0; c < 4; ++c) {
            pOut[r * 4 + c] = pIn[c * 4 + r];
        }
    }
}

// A register is four floats wide, so register 23 starts at float 92.
f32* Reg(f32* pBlock, u32 n)
{
    return pBlock + n * 4;
}

void Set4(f32* p, f32 x, f32 y, f32 z, f32 w)
{
    p[0] = x;
    p[1] = y;
    p[2] = z;
    p[3] = w;
}

// The quaternion of a 3 x 3 rotation part (m[i * 4 + j] is row i, column j).
void QuaternionOf(const f32* m, f32 q[4])
{
    const f32 m00 = m[0], m01 = m[1], m02 = m[2];
    const f32 m10 = m[4], m11 = m[5], m12 = m[6];
    const f32 m20 = m[8], m21 = m[9], m22 = m[10];
    // For a rotation the trace equals 4w^2 - 1, so a positive one means |w| above 0.5 and a
    // divisor far from zero. The identity has trace 3 and s = 0.25, which gives (0, 0, 0, 1).
    const f32 fTrace = m00 + m11 + m22;
    if (fTrace > 1e-6f) {
        const f32 s = 0.5f / std::sqrt(fTrace + 1.0f);
        Set4(q, (m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25f / s);
    } else if (m00 > m11 && m00 > m22) {
        // With a small w, the largest diagonal element picks the component to divide by. A half
        // turn about x, diagonal (1, -1, -1), has v = 4 and gives (1, 0, 0, 0).
        const f32 v = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        Set4(q, v / 4.0f, (m10 + m01) / v, (m20 + m02) / v, (m21 - m12) / v);
    } else if (m11 >= m00 && m11 > m22) {
        // The >= catches a tie of m00 and m11, which the strict test above turns down.
        const f32 v = 2.0f * std::sqrt(1.0f - m00 + m11 - m22);
        Set4(q, (m10 + m01) / v, v / 4.0f, (m21 + m12) / v, (m02 - m20) / v);
    } else {
        const f32 v = 2.0f * std::sqrt(1.0f - m00 - m11 + m22);
        Set4(q, (m20 + m02) / v, (m21 + m12) / v, v / 4.0f, (m10 - m01) / v);
    }
}

// The scene parameters the draw of this frame uses.
const Bm3SceneParams& DrawScene(const Bm3GlobalState& g)
{
    // While buffering, the index names the copy being filled, so the draw takes the other: index 0
    // reads aBuffered[1].
    return g.bBuffered != 0 ? g.aBuffered[(g.uBufferedIndex ^ 1) & 1] : g.scene;
}

void RunGpuCommand(Bm3GpuCommand* pCommand, const Bm3SceneParams& scene)
{
    Bm3GlobalState& g = Bm3Global();
    if (pCommand->pfnRun != nullptr) {
        g.stats.uGpuParticles += pCommand->pfnRun(pCommand, scene.afView, scene.afProjection);
    }
    // Runs even without a pfnRun, so the next command of the list follows a reset either way.
    Bm3ResetDrawState(g.pRenderer);
}

}  // namespace

// inv receives the transposed cofactors, which are then divided by the determinant. Because out is
// written only after the last read of m, both may be the same array.
bool Bm3InvertMatrix(const f32 m[16], f32 out[16])
{
    f32 inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expansion along the first row of m, reusing the four cofactors in the first column of inv.
    const f32 fDet = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Written as a negated >= so that a NaN determinant fails too; a plain < would let it through
    // into every element.
    if (!(std::fabs(fDet) >= DET_EPSILON)) {
        std::memcpy(out, BM3_INSTANCE_IDENTITY, sizeof(BM3_INSTANCE_IDENTITY));
        return false;
    }
    for (u32 i = 0; i < 16; ++i) {
        out[i] = inv[i] / fDet;
    }
    return true;
}

// ---- Root transform ----

void Bm3SetRootTransform(Bm3Root* pRoot, const f32 m[16])
{
    // Row 3 holds the translation. The three axis rows must have unit length, because QuaternionOf
    // reads them as a pure rotation.
    pRoot->afPosition[0] = m[12];
    pRoot->afPosition[1] = m[13];
    pRoot->afPosition[2] = m[14];
    for (u32 r = 0; r < 3; ++r) {
        for (u32 c = 0; c < 3; ++c) {
            // Uses the scale still stored in the root, so a new scale needs a call of
            // Bm3SetRootScale afterwards, as in Bm3UpdateInstance.
            pRoot->afBasis[r * 3 + c] = m[r * 4 + c] * pRoot->afScale[c];
        }
    }
    QuaternionOf(m, pRoot->afRotation);
}

// Rebuilds the basis from the stored quaternion instead of multiplying the old basis, so repeated
// calls do not pile up scale. It relies on a current afRotation, which is why the transform is set
// first.
void Bm3SetRootScale(Bm3Root* pRoot, f32 x, f32 y, f32 z)
{
    pRoot->afScale[0] = x;
    pRoot->afScale[1] = y;
    pRoot->afScale[2] = z;
    const f32 qx = pRoot->afRotation[0], qy = pRoot->afRotation[1], qz = pRoot->afRotation[2],
              qw = pRoot->afRotation[3];
    const f32 afRot[9] = {
        1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - qz * qw),     2 * (qx * qz + qy * qw),
        2 * (qx * qy + qz * qw),     1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - qx * qw),
        2 * (qx * qz - qy * qw),     2 * (qy * qz + qx * qw),     1 - 2 * (qx * qx + qy * qy),
    };
    for (u32 r = 0; r < 3; ++r) {
        for (u32 c = 0; c < 3; ++c) {
            // Scale c goes to column c, as in Bm3SetRootTransform; if the two differed, the basis
            // would depend on which ran last.
            pRoot->afBasis[r * 3 + c] = afRot[r * 3 + c] * pRoot->afScale[c];
        }
    }
}

// ---- Update ----

void Bm3InstanceWorldTransform(Bm3Instance* pInstance, f32 w[16], f32 afScale[3])
{
    Bm3InstanceInternal* pInternal = Bm3GetInstanceInternal(pInstance);
    // Without an internal part there is nowhere to keep the matrix copy, so the angles are used
    // even when the host gave a matrix.
    if (pInstance->pMatrix == nullptr || pInternal == nullptr) {
        const f32 sx = std::sin(pInstance->afRotation[0]), cx = std::cos(pInstance->afRotation[0]);
        const f32 sy = std::sin(pInstance->afRotation[1]), cy = std::cos(pInstance->afRotation[1]);
        const f32 sz = std::sin(pInstance->afRotation[2]), cz = std::cos(pInstance->afRotation[2]);
        // The angles are in radians and, for row vectors, turn about z first, then x, then y. With
        // z at pi / 2 and the others 0, the first row is (0, 1, 0).
        Set4(w + 0, cz * cy + sz * sx * sy, sz * cx, sz * sx * cy - cz * sy, 0.0f);
        Set4(w + 4, cz * sx * sy - sz * cy, cz * cx, sz * sy + cz * sx * cy, 0.0f);
        Set4(w + 8, cx * sy, -sx, cx * cy, 0.0f);
        Set4(w + 12, pInstance->afPosition[0], pInstance->afPosition[1], pInstance->afPosition[2], 1.0f);
        std::memcpy(afScale, pInstance->afScale, 3 * sizeof(f32));
        return;
    }
    // From the second update on, source and destination are the same array unless the host stored
    // a new pointer, hence memmove. A host that edits its own matrix must set pMatrix again for
    // the change to be seen.
    std::memmove(pInternal->afMatrix, pInstance->pMatrix, sizeof(pInternal->afMatrix));
    pInstance->pMatrix = pInternal->afMatrix;
    // The rows are normalised in w alone; the internal matrix keeps its scale, which the next
    // update has to measure again.
    std::memcpy(w, pInternal->afMatrix, 16 * sizeof(f32));
    for (u32 r = 0; r < 3; ++r) {
        f32* pRow = w + r * 4;
        // A row (0, 3, 4) has length 5, becomes (0, 0.6, 0.8) and yields a scale of 5. The host's
        // afScale is not read on this path.
        const f32 L = std::sqrt(pRow[0] * pRow[0] + pRow[1] * pRow[1] + pRow[2] * pRow[2]);
        // A row of almost no length is left alone to avoid dividing by zero, and its length still
        // goes out as the scale.
        if (std::fabs(L - 1.0f) >= 1e-6f && std::fabs(L) >= 1e-6f) {
            pRow[0] /= L;
            pRow[1] /= L;
            pRow[2] /= L;
        }
        afScale[r] = L;
    }
}

void Bm3UpdateInstance(Bm3Instance* pInstance)
{
    Bm3InstanceInternal* pInternal = Internal(pInstance);
    if (pInternal == nullptr) {
        return;
    }
    Bm3GlobalState& g = Bm3Global();
    Bm3Root* pRoot = RootOf(pInternal);
    // The host's flag is followed at each update, so clearing it takes back a stop already passed
    // to the root.
    if (pInstance->bStopRequest != 0) {
        pRoot->bStopRequested = 1;
    } else if (pRoot->bStopRequested != 0) {
        Bm3RootCancelStop(pRoot);
    }
    f32 afWorld[16];
    f32 afScale[3];
    Bm3InstanceWorldTransform(pInstance, afWorld, afScale);

    // Zeroed ahead of the test, so a finished root reports zero results and zero live particles to
    // the statistics below.
    Bm3UpdateContext u{};
    if (!Bm3RootIsDone(pRoot)) {
        // The file's base scale and the scene factor multiply the host's scale: 0.5 and 1 turn a
        // host scale of 2 into a root scale of 1.
        const f32 fUniform = Bm3FileGetBaseScale(pRoot->pFile) * g.scene.fUpdateFactor;
        Bm3SetRootTransform(pRoot, afWorld);
        Bm3SetRootScale(pRoot, afScale[0] * fUniform, afScale[1] * fUniform, afScale[2] * fUniform);
        u.pBinding = &pInternal->binding;
        u.fOne = 1.0f;
        u.fDt = pInstance->fStep;
        u.fUniformScale = fUniform;
        std::memcpy(u.afView, g.scene.afView, sizeof(u.afView));
        Bm3InvertMatrix(u.afView, u.afInverseView);
        Bm3RootUpdate(pRoot, &u);
    }
    // Assigned, not added: after several instances these fields describe the last one updated.
    std::memcpy(g.stats.afUpdate, u.afResult, sizeof(u.afResult));
    g.stats.uLiveParticles = u.uLiveTotal;

    // Done for a finished root too, because the fill then empties its copy and an old command list
    // is not drawn again.
    if (g.bBuffered != 0) {
        pInternal->uParity = g.uBufferedIndex & 1;
        Bm3FillRequest req{nullptr, 0, 0, g.scene.afView, g.scene.afProjection};
        Bm3FillDrawData(pInternal, &pInternal->binding, &req);
    }
}

// ---- Draw ----

void Bm3FillDrawData(Bm3InstanceInternal* pInternal, Bm3EffectBinding* pBinding, Bm3FillRequest* pRequest)
{
    Bm3GlobalState& g = Bm3Global();
    // The pass index and the two vertex fields are outputs, overwritten whatever the caller put
    // there; the matrices are the input.
    pRequest->uPassIndex = g.uBufferedIndex & 1;
    pRequest->pVertexMemory = nullptr;
    pRequest->uVertexBytes = 0;
    Bm3VertexBuffer* pLocked = nullptr;
    const u32 uSlot = pInternal->uParity & 1;
    if (const Bm3ReferenceEntry* pEntry = pBinding->pVertexRequest;
        pEntry != nullptr && pEntry->iKind == BM3_RES_VERTEX_BUFFER) {
        Bm3VertexBuffer* pBuffer = static_cast<const Bm3VertexBufferRecord*>(pEntry->pRecord)->pBuffer;
        if (pBuffer != nullptr) {
            // pLocked is set only after a successful lock, which keeps the unlock at the end
            // paired with it. If there is no buffer or the lock fails, the tree still runs, with
            // null memory and zero bytes.
            pRequest->pVertexMemory = static_cast<u8*>(Bm3LockVertexBuffer(pBuffer, uSlot));
            if (pRequest->pVertexMemory != nullptr) {
                pRequest->uVertexBytes = pBuffer->uSize;
                pLocked = pBuffer;
            }
        }
    }
    // The copy this fill writes starts empty, so a frame that writes no
    // command draws none of an earlier frame's.
    pBinding->aDraw[pRequest->uPassIndex].uFilled = 0;

    Bm3Root* pRoot = &pBinding->pWork->root;
    if (!Bm3RootIsDone(pRoot)) {
        Bm3DrawContext d{};
        d.pBinding = pBinding;
        d.pGatherNode = &pBinding->root;
        d.pVertexMemory = pRequest->pVertexMemory;
        d.uVertexBytes = pRequest->uVertexBytes;
        d.uPassIndex = pRequest->uPassIndex;
        std::memcpy(d.afView, pRequest->pView != nullptr ? pRequest->pView : BM3_INSTANCE_IDENTITY, sizeof(d.afView));
        Bm3InvertMatrix(d.afView, d.afInverseView);
        std::memcpy(d.afProjection, pRequest->pProjection != nullptr ? pRequest->pProjection : BM3_INSTANCE_IDENTITY,
                    sizeof(d.afProjection));
        // Points into d itself, so it is valid only while this context lives.
        d.pView = d.afView;
        Bm3RootDraw(pRoot, &d);
    }
    if (pLocked != nullptr) {
        Bm3UnlockVertexBuffer(pLocked, uSlot);
    }
}

void Bm3BuildConstantBlocks(const Bm3Instance* pInstance, const Bm3SceneParams& s, f32* v, f32* p)
{
    // The caller passes uninitialised arrays, so registers that nothing below sets must be cleared
    // here.
    std::memset(v, 0, BM3_VERTEX_REGISTERS * 4 * sizeof(f32));
    std::memset(p, 0, BM3_PIXEL_REGISTERS * 4 * sizeof(f32));
    // Transposed so that each register holds one column and a row vector is transformed by four
    // dot products. The translation in floats 12 to 14 lands in the w of registers 0 to 2.
    Transpose(s.afView, Reg(v, 0));
    Transpose(s.afProjection, Reg(v, 4));
    std::memcpy(Reg(v, 8), BM3_INSTANCE_IDENTITY, sizeof(BM3_INSTANCE_IDENTITY));
    Set4(Reg(v, 17), pInstance->afOffset[0], pInstance->afOffset[1], pInstance->afOffset[2], 0.0f);
    f32 afLight[3] = {s.afLightDir[0], s.afLightDir[1], s.afLightDir[2]};
    const f32 fLength = std::sqrt(afLight[0] * afLight[0] + afLight[1] * afLight[1] + afLight[2] * afLight[2]);
    // A zero light direction stays zero instead of being divided by zero.
    if (fLength > 0.0f) {
        for (f32& f : afLight) f /= fLength;
    }
    Set4(Reg(v, 19), afLight[0], afLight[1], afLight[2], 1.0f);
    Set4(Reg(v, 20), s.afLightColor[0], s.afLightColor[1], s.afLightColor[2], 0.0f);
    Set4(Reg(v, 21), s.afAmbient[0], s.afAmbient[1], s.afAmbient[2], 0.0f);
    Set4(Reg(v, 22), 0.2f, 0.2f, 0.2f, 0.0f);
    f32 afInverse[16];
    // The translation row of the inverse view is the camera's world position. A view that cannot
    // be inverted leaves the register at zero.
    if (Bm3InvertMatrix(s.afView, afInverse)) {
        Set4(Reg(v, 23), afInverse[12], afInverse[13], afInverse[14], 0.0f);
    }
    std::memcpy(Reg(p, 0), pInstance->afColor, 4 * sizeof(f32));
    Set4(Reg(p, 1), s.afConstant[0], s.afConstant[1], s.afConstant[2], 1.0f);
    // Stored without transposing, unlike the matrices in v, in registers 3 to 6. A singular
    // projection puts the identity there.
    Bm3InvertMatrix(s.afProjection, Reg(p, 3));
}

void Bm3DrawParticleBatch(const Bm3DrawEntry& e, const Bm3InstanceInternal* pInternal, const Bm3SceneParams& s,
                          f32* v, f32* p)
{
    Bm3GlobalState& g = Bm3Global();
    Bm3Renderer* r = g.pRenderer;
    // A batch whose vertex buffer is missing is skipped: drawing it would
    // read whatever stream the previous draw left.
    if (r == nullptr || e.pProgram == nullptr || e.pDesc == nullptr || e.pVertexBuffer == nullptr) {
        return;
    }
    const Bm3DrawDesc& d = *e.pDesc;
    // The batch borrows the x of register 23, which otherwise holds the camera's x, and puts it
    // back at the end; a return added in between must restore it too. A height of 720 and a
    // projection [5] of 1.5 give 1080.
    const f32 fSaved = Reg(v, 23)[0];
    Reg(v, 23)[0] = static_cast<f32>(s.iScreenHeight) * s.afProjection[5];

    Bm3SetBlendMode(r, d.blendMode);
    Bm3SetDepthTest(r, d.drawWord1 + 1);
    Bm3SetDepthWrite(r, d.drawByte1);
    Bm3SetFillMode(r, 0);
    Bm3SetCullMode(r, d.drawByte0 != 0 ? 1 : 0);
    // Here 0 stands for no alpha test, hence the + 1: a drawWord2 of 4 is passed as 5, and a clear
    // drawByte2 passes 0.
    Bm3SetAlphaTest(r, d.drawByte2 != 0 ? d.drawWord2 + 1 : 0, d.drawFloat0);
    // Binds the slot opposite to the parity. Unbuffered, a fill at parity 0 writes slot 0, the
    // flip makes the parity 1, and 1 selects slot 0 here. While buffering, the parity names the
    // slot being filled.
    Bm3SetVertexBuffer(r, e.pVertexBuffer, e.uVertexOffset, (pInternal->uParity & 1) == 0 ? 1 : 0);
    Bm3SetVertexStride(r, e.uVertexStride);
    Bm3SetVertexCount(r, e.uVertexCount);
    // The command before this one may have been a model, so the index state is cleared rather than
    // left as found.
    Bm3SetIndexBuffer(r, nullptr, 0);
    Bm3SetIndexKind(r, 0);
    Bm3SetIndexCount(r, 0);
    Bm3SetPrimitive(r, e.uSixVertexForm);
    Bm3SetShaderProgram(r, e.pProgram);
    Bm3BindTextureStage(e.pTexture0, 0, pInternal->szName);
    Bm3BindTextureStage(e.pTexture1, 1, pInternal->szName);
    if (d.drawByte3 != 0) {
        Bm3SetStageTexture(r, s.pDepthSurface, 2);
        Bm3SetStageAddress(r, 0, 2);
        Bm3SetStageFilter(r, 1, 2);
    }
    // The block is shared by the commands of the pass, so registers 8 to 11 are written anew
    // instead of being taken from the previous draw.
    std::memcpy(Reg(v, 8), BM3_INSTANCE_IDENTITY, sizeof(BM3_INSTANCE_IDENTITY));
    Bm3DepthRecord depth{};
    depth.fDepthFade = d.drawFloat1;
    Set4(depth.afA, d.drawVector0[0], d.drawVector0[1], d.drawVector0[2], d.drawFloat2);
    depth.fSign = d.drawFloat3;
    std::memcpy(depth.afB, d.drawVector1, sizeof(depth.afB));
    // Writes into p, so it has to come before the pixel constants are handed over.
    Bm3BuildDepthConstants(depth, p);
    Bm3SetVertexConstants(r, v, BM3_VERTEX_CONSTANT_BYTES);
    Bm3SetSecondConstants(r, v, BM3_VERTEX_CONSTANT_BYTES);
    Bm3SetPixelConstants(r, p, BM3_PIXEL_CONSTANT_BYTES);
    Bm3DrawStats stats{};
    Bm3RendererDraw(r, &stats);
    ++g.stats.uDrawCalls;
    g.stats.uDrawElements += stats.uElements;
    g.stats.uTextureBinds += stats.uTextureBinds;
    g.stats.uProgramBinds += stats.uProgramBinds;
    Reg(v, 23)[0] = fSaved;
}

void Bm3DrawInstance(Bm3Instance* pInstance)
{
    Bm3InstanceInternal* pInternal = Internal(pInstance);
    Bm3GlobalState& g = Bm3Global();
    if (pInternal == nullptr || g.pRenderer == nullptr) {
        return;
    }
    const Bm3SceneParams& s = DrawScene(g);
    u32 uCopy = g.uBufferedIndex & 1;
    if (g.bBuffered == 0) {
        Bm3FillRequest req{nullptr, 0, 0, s.afView, s.afProjection};
        Bm3FillDrawData(pInternal, &pInternal->binding, &req);
        // Flipped after the fill, never before: the batches bind the opposite slot, and the next
        // fill then writes the slot not drawn now.
        pInternal->uParity ^= 1;
    } else {
        // Derived from the index just as in the update, so the slot drawn matches uCopy even if
        // this instance had no update.
        pInternal->uParity = g.uBufferedIndex & 1;
        uCopy ^= 1;
    }
    f32 afVertex[BM3_VERTEX_REGISTERS * 4];
    f32 afPixel[BM3_PIXEL_REGISTERS * 4];
    Bm3BuildConstantBlocks(pInstance, s, afVertex, afPixel);

    const Bm3DrawArrays& a = pInternal->binding.aDraw[uCopy];
    if (a.pCommands == nullptr || a.pCommands->pFirst == nullptr) {
        return;
    }
    // Guards the array against a count past its end: 70 filled with a capacity of 64 draws 64.
    const u32 uFilled = a.uFilled < a.pCommands->uCapacity ? a.uFilled : a.pCommands->uCapacity;
    for (u32 i = 0; i < uFilled; ++i) {
        const Bm3DrawCommand& c = a.pCommands->pFirst[i];
        if (c.pValue == nullptr) {
            continue;
        }
        // Commands run in the order the tree wrote them and share both constant blocks, so a draw
        // that changes a register for itself must restore it or leave it to be rewritten.
        switch (c.uKind) {
        case BM3_CMD_ENTRY:
            Bm3DrawParticleBatch(*static_cast<const Bm3DrawEntry*>(c.pValue), pInternal, s, afVertex, afPixel);
            break;
        case BM3_CMD_MODEL:
            Bm3DrawModelMeshes(*static_cast<const Bm3MeshDrawRecord*>(c.pValue), pInternal->szName, afVertex,
                               afPixel);
            break;
        case BM3_CMD_GPU:
            // The record stores a const pointer, while pfnRun takes a command it may change.
            RunGpuCommand(static_cast<Bm3GpuCommand*>(const_cast<void*>(c.pValue)), s);
            break;
        default:
            break;
        }
    }
}

// False also for an instance without a node tree, so a false answer does not prove that an effect
// is running.
bool Bm3IsInstanceDone(Bm3Instance* pInstance)
{
    Bm3InstanceInternal* pInternal = Internal(pInstance);
    return pInternal != nullptr && Bm3RootIsDone(RootOf(pInternal));
}

void Bm3RestartInstance(Bm3Instance* pInstance)
{
    Bm3InstanceInternal* pInternal = Internal(pInstance);
    if (pInternal == nullptr) {
        return;
    }
    Bm3RootRestart(RootOf(pInternal));
    // A request left set would make the next update stop the restarted root again.
    pInstance->bStopRequest = 0;
}

// ---- Host part and queries ----

Bm3ArrayRef Bm3GetInstanceParamTable(Bm3Instance* pInstance)
{
    Bm3InstanceInternal* pInternal = Internal(pInstance);
    return pInternal != nullptr ? Bm3FileGetParamTable(pInternal->binding.root.pFile) : Bm3ArrayRef{};
}

f32 Bm3GetInstanceDepth(Bm3Instance* pInstance)
{
    if (pInstance == nullptr) {
        return 0.0f;
    }
    const Bm3SceneParams& s = Bm3Global().scene;
    // Floats 12 to 14 are the translation row. The sign of w is not tested below, so an origin
    // behind the camera still yields a value.
    const f32* o = pInstance->pMatrix != nullptr ? pInstance->pMatrix + 12 : pInstance->afPosition;
    const f32 afIn[4] = {o[0], o[1], o[2], 1.0f};
    f32 afView[4];
    f32 afClip[4];
    for (u32 c = 0; c < 4; ++c) {
        afView[c] = afIn[0] * s.afView[c] + afIn[1] * s.afView[4 + c] + afIn[2] * s.afView[8 + c] +
                    afIn[3] * s.afView[12 + c];
    }
    for (u32 c = 0; c < 4; ++c) {
        afClip[c] = afView[0] * s.afProjection[c] + afView[1] * s.afProjection[4 + c] +
                    afView[2] * s.afProjection[8 + c] + afView[3] * s.afProjection[12 + c];
    }
    if (std::fabs(afClip[3]) < 1e-6f) {
        return 0.0f;
    }
    return afClip[2] / afClip[3];
}

// Needs the internal part but not its work memory, unlike the queries that go through Internal.
const char* Bm3GetInstanceName(Bm3Instance* pInstance)
{
    Bm3InstanceInternal* pInternal = Bm3GetInstanceInternal(pInstance);
    return pInternal != nullptr ? pInternal->szName : nullptr;
}

void Bm3InstanceInit(Bm3Instance* pInstance)
{
    // Kept across the reset, since losing it would leave the internal part without an owner. The
    // field must already hold null or a valid pointer, so fresh memory has to be cleared first.
    void* pInternal = pInstance->pInternal;
    *pInstance = Bm3Instance{};
    pInstance->pInternal = pInternal;
}

void Bm3CopyInstanceHostPart(Bm3Instance* pDest, const Bm3Instance* pSource)
{
    pDest->fStep = pSource->fStep;
    pDest->bStopRequest = pSource->bStopRequest;
    std::memcpy(pDest->afPosition, pSource->afPosition, sizeof(pDest->afPosition));
    std::memcpy(pDest->afRotation, pSource->afRotation, sizeof(pDest->afRotation));
    std::memcpy(pDest->afScale, pSource->afScale, sizeof(pDest->afScale));
    // Copies the pointer, not the matrix. After an update of the source it points into the
    // source's internal part, which must then live until the destination's own update has made its
    // copy.
    pDest->pMatrix = pSource->pMatrix;
    std::memcpy(pDest->afOffset, pSource->afOffset, sizeof(pDest->afOffset));
    std::memcpy(pDest->afColor, pSource->afColor, sizeof(pDest->afColor));
    // The internal part stays the destination's own: sharing one would free it twice.
}

void Bm3StoreSceneParamsAddress(Bm3SceneParams** ppResult)
{
    if (ppResult != nullptr) {
        *ppResult = Bm3GetSceneParams();
    }
}
