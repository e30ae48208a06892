/*
 * Builds portrait meshes in plain memory and draws them through the host's device with
 * fixed-function states. A mesh is created, filled by the setters and then handed to the draw
 * function, which passes its vertex and index arrays straight to the device. Before drawing,
 * FaceHostBeginDraw lays down transforms and texture stages, and FaceHostSetTexture,
 * FaceHostSetBlend, FaceHostSetStencil and FaceHostSetWorldMatrix add what varies between pieces.
 * These settings stay on the device, so a later draw inherits whatever is not set again. The
 * current texture, the allocator hooks and the remembered host context are shared by the whole
 * process.
 */
#include "portrait/face_backend.h"

#include <cstdlib>
#include <cstring>

namespace {

FaceHostContext* g_pHostContext = nullptr;
// Drawing tests this for null and nothing more; the picture itself comes from the binding
// FaceHostSetTexture makes on the device.
FaceTexture* g_pCurrentTexture = nullptr;
// MeshFree uses whichever hook is installed when it runs, so a mesh has to be freed under the same
// pair of hooks that allocated it. Swap hooks while no mesh is alive.
FaceAllocHook g_pMeshAlloc = nullptr;
FaceFreeHook g_pMeshFree = nullptr;

constexpr u32 WHITE = 0xFFFFFFFFu;

void* MeshAlloc(size_t uSize)
{
    // An empty array still gets a real block. malloc(0) may return null, which FaceHostCreateMesh
    // would take for a failed allocation of a mesh with no vertices or indices.
    if (uSize == 0) {
        uSize = 4;
    }
    if (g_pMeshAlloc != nullptr) {
        // The hook takes a 32-bit size, so a larger request fails here instead of being cut to a
        // smaller block.
        return uSize <= 0xFFFFFFFFu ? g_pMeshAlloc(static_cast<u32>(uSize)) : nullptr;
    }
    return std::malloc(uSize);
}

void MeshFree(void* p)
{
    if (p == nullptr) {
        return;
    }
    if (g_pMeshFree != nullptr) {
        g_pMeshFree(p);
    } else {
        std::free(p);
    }
}

plat::Device* DeviceOf(const FaceHostContext* pContext)
{
    return pContext != nullptr ? pContext->pDevice : nullptr;
}

// trunc(255 × f) with its low 8 bits kept; values no integer holds give 0.
u32 Channel(f32 f)
{
    const f32 x = f * 255.0f;
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0. It
    // must come before the cast, because converting an out-of-range float to an integer is
    // undefined.
    if (!(x > -2147483648.0f && x < 2147483648.0f)) {
        return 0;
    }
    // Values outside 0..1 wrap rather than saturate: 1.5 gives 382, which keeps 126, and -0.5
    // gives -127, which keeps 129.
    return static_cast<u32>(static_cast<s32>(x)) & 0xFFu;
}

// The colour word follows the three position floats, 3 × 4 = 12 bytes, and pushes the texture
// coordinates on to 16.
constexpr u32 COLOUR_OFFSET = 12;

u32 UvOffset(const FaceHostMesh* m)
{
    return m->bHasColours ? 16 : 12;
}

u8* Vertex(FaceHostMesh* m, s32 i)
{
    return m->pVertices + static_cast<size_t>(i) * FaceHostMeshStride(m);
}

// Vertices are raw bytes with mixed float and integer fields, so values go in by memcpy rather
// than through a cast pointer.
void PutF32(u8* p, f32 f)
{
    std::memcpy(p, &f, 4);
}

}  // namespace

u32 FaceHostMeshStride(const FaceHostMesh* pMesh)
{
    return pMesh->bHasColours ? 24u : 20u;
}

void FaceHostSetMeshAllocator(FaceAllocHook pAlloc, FaceFreeHook pFree)
{
    g_pMeshAlloc = pAlloc;
    g_pMeshFree = pFree;
}

FaceHostMesh* FaceHostCreateMesh(FaceHostContext*, s32 nColumns, s32 nRows, s32 nVertexCount, s32 nIndexCount,
                                 s32 bColours)
{
    // Indices are u16 and reach 65535, so 65536 vertices is the largest count they can address.
    if (nVertexCount < 0 || nIndexCount < 0 || nVertexCount > 0x10000) {
        return nullptr;
    }
    FaceHostMesh* m = static_cast<FaceHostMesh*>(MeshAlloc(sizeof(FaceHostMesh)));
    if (m == nullptr) {
        return nullptr;
    }
    // Zeroing the record first leaves the array pointers null, which lets FaceHostFreeMesh take a
    // half-built mesh on the failure path below.
    std::memset(m, 0, sizeof(*m));
    m->nColumns = nColumns;
    m->nRows = nRows;
    m->nVertexCount = nVertexCount;
    m->nIndexCount = nIndexCount;
    // This must be set before the vertex array is sized, since FaceHostMeshStride reads it to
    // choose 24 or 20 bytes.
    m->bHasColours = bColours ? 1 : 0;
    for (f32& f : m->afTint) {
        f = 1.0f;
    }
    const size_t uVertices = static_cast<size_t>(nVertexCount);
    m->pVertices = static_cast<u8*>(MeshAlloc(uVertices * FaceHostMeshStride(m)));
    m->pIndices = static_cast<u16*>(MeshAlloc(static_cast<size_t>(nIndexCount) * sizeof(u16)));
    if (m->bHasColours) {
        m->pColours = static_cast<f32*>(MeshAlloc(uVertices * 4 * sizeof(f32)));
    }
    // A record with a missing array would be drawn from null later: give
    // nothing back rather than half a mesh.
    if (m->pVertices == nullptr || m->pIndices == nullptr || (m->bHasColours && m->pColours == nullptr)) {
        FaceHostFreeMesh(nullptr, m);
        return nullptr;
    }
    std::memset(m->pVertices, 0, uVertices * FaceHostMeshStride(m));
    std::memset(m->pIndices, 0, static_cast<size_t>(nIndexCount) * sizeof(u16));
    if (m->bHasColours) {
        for (s32 i = 0; i < nVertexCount; ++i) {
            std::memcpy(Vertex(m, i) + COLOUR_OFFSET, &WHITE, 4);
            for (s32 k = 0; k < 4; ++k) {
                m->pColours[4 * i + k] = 1.0f;
            }
        }
    }
    return m;
}

FaceHostMesh* FaceHostCreateGridMesh(FaceHostContext* pContext, s32 c, s32 r, s32 bColours)
{
    // The separate limits on c and r come first so that c + 1 cannot overflow, and the product is
    // taken in 64 bits because 65536 × 65536 does not fit 32. A 255 × 255 grid has exactly 65536
    // vertices and passes; 256 × 255 has 65792 and is refused.
    if (c < 1 || r < 1 || c > 0xFFFF || r > 0xFFFF ||
        static_cast<s64>(c + 1) * static_cast<s64>(r + 1) > 0x10000) {
        return nullptr;
    }
    FaceHostMesh* m = FaceHostCreateMesh(pContext, c, r, (c + 1) * (r + 1), 6 * c * r, bColours);
    if (m == nullptr) {
        return nullptr;
    }
    for (s32 i = 0; i <= r; ++i) {
        for (s32 j = 0; j <= c; ++j) {
            u8* v = Vertex(m, i * (c + 1) + j);
            const f32 fj = static_cast<f32>(j) / static_cast<f32>(c);
            const f32 fi = static_cast<f32>(i) / static_cast<f32>(r);
            // Row 0 gets y = 1 and v = 1, the last row y = -1 and v = 0. The v stored here is
            // final and does not go through the flip in FaceHostSetMeshUVs.
            PutF32(v, 2.0f * fj - 1.0f);
            PutF32(v + 4, 1.0f - 2.0f * fi);
            PutF32(v + 8, 0.0f);
            PutF32(v + UvOffset(m), fj);
            PutF32(v + UvOffset(m) + 4, 1.0f - fi);
        }
    }
    u16* t = m->pIndices;
    for (s32 i = 0; i < r; ++i) {
        for (s32 j = 0; j < c; ++j) {
            // With c = 2 and r = 1, the cell at j = 1 has a = 1 and b = 4, giving triangles (1, 2,
            // 4) and (2, 5, 4). Both wind the same way.
            const u16 a = static_cast<u16>(i * (c + 1) + j);
            const u16 b = static_cast<u16>((i + 1) * (c + 1) + j);
            *t++ = a;
            *t++ = static_cast<u16>(a + 1);
            *t++ = b;
            *t++ = static_cast<u16>(a + 1);
            *t++ = static_cast<u16>(b + 1);
            *t++ = b;
        }
    }
    return m;
}

void FaceHostFreeMesh(FaceHostContext*, FaceHostMesh* pMesh)
{
    if (pMesh == nullptr) {
        return;
    }
    MeshFree(pMesh->pVertices);
    MeshFree(pMesh->pIndices);
    MeshFree(pMesh->pColours);
    // The record goes last because the array pointers are read from it.
    MeshFree(pMesh);
}

void FaceHostSetMeshPositions(FaceHostContext*, FaceHostMesh* m, const f32* p)
{
    for (s32 i = 0; i < m->nVertexCount; ++i) {
        // Copies the 12 position bytes alone, so the colour word and texture coordinates of each
        // vertex keep their values.
        std::memcpy(Vertex(m, i), p + 3 * i, 12);
    }
}

// The pointer is the mesh's own array, valid until the mesh is freed. Colour words written through
// it are replaced the next time FaceHostApplyMeshColours runs.
u8* FaceHostGetMeshVertices(FaceHostContext*, FaceHostMesh* m, u32* pStride)
{
    *pStride = FaceHostMeshStride(m);
    return m->pVertices;
}

void FaceHostSetMeshIndices(FaceHostContext*, FaceHostMesh* m, const u16* pIndices)
{
    // Nothing is checked against the vertex count, so the caller must keep each index below
    // nVertexCount.
    std::memcpy(m->pIndices, pIndices, static_cast<size_t>(m->nIndexCount) * sizeof(u16));
}

void FaceHostSetMeshUVs(FaceHostContext*, FaceHostMesh* m, const f32* pUVs)
{
    for (s32 i = 0; i < m->nVertexCount; ++i) {
        u8* v = Vertex(m, i) + UvOffset(m);
        PutF32(v, pUVs[2 * i]);
        // A caller's v of 0 is stored as 1, the same value the grid builder gives its top row.
        PutF32(v + 4, 1.0f - pUVs[2 * i + 1]);
    }
}

void FaceHostSetMeshColours(FaceHostContext* pContext, FaceHostMesh* m, const f32* pColours)
{
    // Without colours there is no float array to fill; the input is ignored and the call below
    // does nothing.
    if (m->bHasColours) {
        std::memcpy(m->pColours, pColours, static_cast<size_t>(m->nVertexCount) * 4 * sizeof(f32));
    }
    FaceHostApplyMeshColours(pContext, m);
}

void FaceHostSetMeshTint(FaceHostContext* pContext, FaceHostMesh* m, f32 r, f32 g, f32 b, f32 a)
{
    // The tint is kept in the record even for a mesh without colours, because FaceHostDrawMesh
    // reads it from there.
    m->afTint[0] = r;
    m->afTint[1] = g;
    m->afTint[2] = b;
    m->afTint[3] = a;
    FaceHostApplyMeshColours(pContext, m);
}

s32 FaceHostApplyMeshColours(FaceHostContext*, FaceHostMesh* m)
{
    if (!m->bHasColours) {
        return 0;
    }
    const f32* t = m->afTint;
    for (s32 i = 0; i < m->nVertexCount; ++i) {
        const f32* c = m->pColours + 4 * i;
        // The product starts from the untinted float colours each time, so repeated tint changes
        // do not accumulate and a tint of 1 brings the original colours back.
        const u32 u = FaceHostPackColour(c[0] * t[0], c[1] * t[1], c[2] * t[2], c[3] * t[3]);
        std::memcpy(Vertex(m, i) + COLOUR_OFFSET, &u, 4);
    }
    return m->nVertexCount;
}

u32 FaceHostPackColour(f32 r, f32 g, f32 b, f32 a)
{
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

void FaceHostDrawMesh(FaceHostContext* pContext, FaceHostMesh* m)
{
    plat::Device* d = DeviceOf(pContext);
    if (g_pCurrentTexture == nullptr || d == nullptr || m == nullptr) {
        return;
    }
    // The caller's shaders are saved and then cleared, since a bound shader would bypass the
    // fixed-function stages. The getters hand out references, which are released at the end once
    // the shaders are set again.
    plat::VertexShader* pVs = nullptr;
    plat::PixelShader* pPs = nullptr;
    d->GetVertexShader(&pVs);
    d->GetPixelShader(&pPs);
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    if (m->bHasColours) {
        d->SetRenderState(plat::RS_COLOR_VERTEX, 1);
        d->SetRenderState(plat::RS_DIFFUSE_MATERIAL_SOURCE, plat::MATERIAL_SOURCE_COLOR1);
    } else {
        d->SetRenderState(plat::RS_COLOR_VERTEX, 0);
    }
    const f32* t = m->afTint;
    // Stage 1 multiplies the texture by this constant under the states of FaceHostBeginDraw, so
    // the tint takes effect at draw time without touching the vertices.
    d->SetTextureStageState(1, plat::TSS_CONSTANT, FaceHostPackColour(t[0], t[1], t[2], t[3]));
    // The vertex format in use is a declaration or a fixed format.
    plat::VertexDeclaration* pDecl = nullptr;
    u32 uFvf = 0;
    d->GetVertexDeclaration(&pDecl);
    d->GetFVF(&uFvf);
    d->SetFVF(m->bHasColours ? FACE_HOST_FVF_COLOURS : FACE_HOST_FVF);
    d->DrawIndexedPrimitiveUP(plat::PRIM_TRIANGLE_LIST, 0, static_cast<u32>(m->nVertexCount),
                              static_cast<u32>(m->nIndexCount / 3), m->pIndices, plat::FMT_INDEX16, m->pVertices,
                              FaceHostMeshStride(m));
    // A nonzero format code means a fixed format was in use, even if the device also returned a
    // declaration, so the declaration is put back only when the code is 0.
    if (pDecl != nullptr && uFvf == 0) {
        d->SetVertexDeclaration(pDecl);
    } else {
        d->SetFVF(uFvf);
    }
    d->SetVertexShader(pVs);
    d->SetPixelShader(pPs);
    plat::SafeRelease(pDecl);
    plat::SafeRelease(pVs);
    plat::SafeRelease(pPs);
}

void FaceHostDrawMeshChecked(FaceHostContext* pContext, FaceHostMesh* pMesh)
{
    if (g_pCurrentTexture != nullptr) {
        FaceHostDrawMesh(pContext, pMesh);
    }
}

void FaceHostSetWorldMatrix(FaceHostContext* pContext, const f32* pMatrix)
{
    plat::Device* d = DeviceOf(pContext);
    if (d == nullptr) {
        return;
    }
    plat::Matrix4 m;
    std::memcpy(m.m, pMatrix, sizeof(m.m));
    d->SetTransform(plat::TRANSFORM_WORLD, &m);
}

void FaceHostBeginDraw(FaceHostContext* pContext, s32 x, s32 y, s32 w, s32 h)
{
    plat::Device* d = DeviceOf(pContext);
    if (d == nullptr) {
        return;
    }
    // Both sizes are divisors below, so the context must hold a nonzero screen width and height.
    const f32 W = static_cast<f32>(pContext->nScreenWidth);
    const f32 H = static_cast<f32>(pContext->nScreenHeight);
    const plat::Matrix4 proj = FaceHostOrthoLH(4.0f, 4.0f, -50.0f, 50.0f);
    plat::Matrix4 scale = FaceHostScaling(static_cast<f32>(w) / W, static_cast<f32>(h) / H, 1.0f);
    // The offset sits in row 3 because vectors are rows, and is scaled by 4, the width of the
    // drawing space. With W = 1600, w = 400 and x = 200, the right edge 2 becomes 2 × 0.25 + 0.5 =
    // 1, which projects to 0.5, or 400 pixels right of centre: x plus half of w.
    scale.m[3][0] = static_cast<f32>(x) / W * 4.0f;
    scale.m[3][1] = static_cast<f32>(y) / H * 4.0f;
    scale.m[3][2] = 0.0f;
    const plat::Matrix4 view = FaceHostMatrixMultiply(scale, plat::IdentityMatrix());
    d->SetTransform(plat::TRANSFORM_PROJECTION, &proj);
    d->SetTransform(plat::TRANSFORM_VIEW, &view);
    d->SetRenderState(plat::RS_CLIPPING, 0);
    // Without culling, pieces show whichever way their triangles wind, including when a transform
    // mirrors them.
    d->SetRenderState(plat::RS_CULL_MODE, plat::CULL_NONE);
    d->SetRenderState(plat::RS_DEPTH_ENABLE, plat::DEPTH_OFF);
    d->SetRenderState(plat::RS_DEPTH_WRITE_ENABLE, 0);
    d->SetRenderState(plat::RS_LIGHTING, 0);
    // Stage 0 passes the texture's colour and alpha through unchanged, stage 1 multiplies them by
    // the tint constant, and disabling stage 2 ends the chain.
    d->SetTextureStageState(0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1);
    d->SetTextureStageState(0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
    d->SetTextureStageState(0, plat::TSS_COLOR_ARG2, plat::TA_CURRENT);
    d->SetTextureStageState(0, plat::TSS_ALPHA_OP, plat::TOP_SELECT_ARG1);
    d->SetTextureStageState(0, plat::TSS_ALPHA_ARG1, plat::TA_TEXTURE);
    d->SetTextureStageState(0, plat::TSS_ALPHA_ARG2, plat::TA_CURRENT);
    d->SetTextureStageState(0, plat::TSS_TEX_COORD_INDEX, 0);
    d->SetTextureStageState(1, plat::TSS_COLOR_OP, plat::TOP_MODULATE);
    d->SetTextureStageState(1, plat::TSS_COLOR_ARG1, plat::TA_CURRENT);
    d->SetTextureStageState(1, plat::TSS_COLOR_ARG2, plat::TA_CONSTANT);
    d->SetTextureStageState(1, plat::TSS_ALPHA_OP, plat::TOP_MODULATE);
    d->SetTextureStageState(1, plat::TSS_ALPHA_ARG1, plat::TA_CURRENT);
    d->SetTextureStageState(1, plat::TSS_ALPHA_ARG2, plat::TA_CONSTANT);
    d->SetTextureStageState(2, plat::TSS_COLOR_OP, plat::TOP_DISABLE);
    d->SetTextureStageState(2, plat::TSS_ALPHA_OP, plat::TOP_DISABLE);
    // The pieces sample their atlas clamped and filtered, whatever the draw
    // before them left: wrapped, a piece whose picture touches one edge of
    // the atlas would bleed that edge along the opposite side of its quad.
    d->SetSamplerState(0, plat::SAMP_ADDRESS_U, plat::ADDRESS_CLAMP);
    d->SetSamplerState(0, plat::SAMP_ADDRESS_V, plat::ADDRESS_CLAMP);
    d->SetSamplerState(0, plat::SAMP_MAG_FILTER, plat::FILTER_LINEAR);
    d->SetSamplerState(0, plat::SAMP_MIN_FILTER, plat::FILTER_LINEAR);
    d->SetSamplerState(0, plat::SAMP_MIP_FILTER, plat::FILTER_NONE);
}

void FaceHostSetTexture(FaceHostContext* pContext, FaceTexture* pTexture)
{
    // Recorded even when there is no device, so the null test in the draw functions matches the
    // last call made here.
    g_pCurrentTexture = pTexture;
    if (plat::Device* d = DeviceOf(pContext)) {
        d->SetTexture(0, pTexture != nullptr ? pTexture->pTexture : nullptr);
    }
}

void FaceHostSetBlend(FaceHostContext* pContext, s32 nMode, f32 fAlphaRef)
{
    plat::Device* d = DeviceOf(pContext);
    if (d == nullptr) {
        return;
    }
    // The blend factors and alpha reference are left as they were; with both features off they
    // have no effect.
    if (nMode == -1) {
        d->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 0);
        d->SetRenderState(plat::RS_ALPHA_TEST_ENABLE, 0);
        return;
    }
    d->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 1);
    if (nMode == 2) {
        // The result is the destination times the source colour: white leaves the background as it
        // is and black turns it black. The alpha test below applies to this mode as well.
        d->SetRenderState(plat::RS_SRC_BLEND, plat::BLEND_ZERO);
        d->SetRenderState(plat::RS_DEST_BLEND, plat::BLEND_SRC_COLOR);
    } else {
        d->SetRenderState(plat::RS_SRC_BLEND, plat::BLEND_SRC_ALPHA);
        d->SetRenderState(plat::RS_DEST_BLEND, plat::BLEND_INV_SRC_ALPHA);
    }
    d->SetRenderState(plat::RS_ALPHA_TEST_ENABLE, 1);
    d->SetRenderState(plat::RS_ALPHA_FUNC, plat::CMP_GREATER);
    // A reference of 0.5 becomes 127, and since the comparison is strictly greater, alpha 128 is
    // the lowest that passes.
    d->SetRenderState(plat::RS_ALPHA_REF, static_cast<u32>(static_cast<s32>(255.0f * fAlphaRef)));
}

void FaceHostSetStencil(FaceHostContext* pContext, s32 nMode)
{
    plat::Device* d = DeviceOf(pContext);
    if (d == nullptr) {
        return;
    }
    // Just the lowest stencil bit is read and written, so the other bits of the buffer survive
    // these modes.
    d->SetRenderState(plat::RS_STENCIL_MASK, 1);
    d->SetRenderState(plat::RS_STENCIL_WRITE_MASK, 1);
    d->SetRenderState(plat::RS_STENCIL_FAIL, plat::STENCILOP_KEEP);
    d->SetRenderState(plat::RS_STENCIL_DEPTH_FAIL, plat::STENCILOP_KEEP);
    // Mode 1 marks the pixels a piece covers, mode 3 then draws only where no mark was left, and
    // mode 0 removes marks under the piece. Mode 2 has no case and turns the stencil off.
    switch (nMode) {
    case 0:
        d->SetRenderState(plat::RS_STENCIL_ENABLE, 1);
        d->SetRenderState(plat::RS_STENCIL_FUNC, plat::CMP_ALWAYS);
        d->SetRenderState(plat::RS_STENCIL_PASS, plat::STENCILOP_ZERO);
        break;
    case 1:
        d->SetRenderState(plat::RS_STENCIL_ENABLE, 1);
        d->SetRenderState(plat::RS_STENCIL_FUNC, plat::CMP_ALWAYS);
        d->SetRenderState(plat::RS_STENCIL_REF, 1);
        d->SetRenderState(plat::RS_STENCIL_PASS, plat::STENCILOP_REPLACE);
        break;
    case 3:
        d->SetRenderState(plat::RS_STENCIL_ENABLE, 1);
        d->SetRenderState(plat::RS_STENCIL_FUNC, plat::CMP_EQUAL);
        d->SetRenderState(plat::RS_STENCIL_REF, 0);
        d->SetRenderState(plat::RS_STENCIL_PASS, plat::STENCILOP_KEEP);
        break;
    default:
        d->SetRenderState(plat::RS_STENCIL_ENABLE, 0);
        break;
    }
}

// With row vectors, a vector multiplied by the result goes through a first and then b. The sum is
// built in a separate matrix, so the operands are not changed.
plat::Matrix4 FaceHostMatrixMultiply(const plat::Matrix4& a, const plat::Matrix4& b)
{
    plat::Matrix4 r;
    for (s32 i = 0; i < 4; ++i) {
        for (s32 j = 0; j < 4; ++j) {
            f32 s = 0.0f;
            for (s32 k = 0; k < 4; ++k) {
                s += a.m[i][k] * b.m[k][j];
            }
            r.m[i][j] = s;
        }
    }
    return r;
}

plat::Matrix4 FaceHostOrthoLH(f32 w, f32 h, f32 zn, f32 zf)
{
    plat::Matrix4 m = {};
    m.m[0][0] = 2.0f / w;
    m.m[1][1] = 2.0f / h;
    // For the depths -50 and 50 used by FaceHostBeginDraw this is 0.01 and the offset below is
    // 0.5, so z = 0 lands at depth 0.5. The sizes must be nonzero and zn must differ from zf.
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][2] = zn / (zn - zf);
    m.m[3][3] = 1.0f;
    return m;
}

plat::Matrix4 FaceHostScaling(f32 x, f32 y, f32 z)
{
    plat::Matrix4 m = {};
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    m.m[3][3] = 1.0f;
    return m;
}

void FaceSetHostContext(FaceHostContext* pContext)
{
    // The pointer is stored, not the context's contents, so the context must stay alive while it
    // is set here. The drawing functions above use the context passed to them and do not read this
    // one.
    g_pHostContext = pContext;
}

FaceHostContext* FaceGetHostContext()
{
    return g_pHostContext;
}
