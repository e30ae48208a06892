/*
 * Runs particle emitters whose state lives in textures on the graphics device. Creation fills a
 * vertex buffer and curve, pattern and shape textures from an effect record, then links the
 * finished emitter into a module-wide list. Running one writes the starting state on the first
 * call, advances it by rendering from one pair of state textures into the other, and draws the
 * particles as points whose vertex shader samples that state. The kit of shared shaders, noise and
 * random state must exist before an emitter is built, and is released after the emitters when
 * everything goes.
 */
#include "bm3_gpu_emitter.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "effect/emitter/bm3_shapes.h"
#include "effect/runtime/bm3_allocator.h"
#include "effect/runtime/bm3_binding.h"
#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_global.h"
#include "effect/runtime/bm3_gpu_kit.h"
#include "effect/runtime/bm3_gpu_node.h"
#include "effect/runtime/bm3_renderer.h"
#include "effect/stage/bm3_curve.h"

namespace {

// Head of the list of finished emitters. Reach it through Emitters(), because its links mean
// nothing until Bm3ListInit has run.
Bm3ListNode g_emitters;
bool g_bListReady = false;

Bm3ListNode* Emitters()
{
    if (!g_bListReady) {
        Bm3ListInit(&g_emitters);
        g_bListReady = true;
    }
    return &g_emitters;
}

// Null until a renderer exists, so callers test the answer before using it.
plat::Device* Device()
{
    Bm3Renderer* r = Bm3Global().pRenderer;
    return r != nullptr ? r->pDevice : nullptr;
}

// Reads fields of one record by byte offset. It keeps a reference to the file and a bare node
// pointer, so it must not outlive either.
struct Reader {
    const CBm3File& file;
    const Bm3FileNode* pNode;
    u32 U32(u32 o) const { return file.GetField<u32>(pNode, o); }
    s32 S32(u32 o) const { return file.GetField<s32>(pNode, o); }
    f32 F32(u32 o) const { return file.GetField<f32>(pNode, o); }
    u8 U8(u32 o) const { return file.GetField<u8>(pNode, o); }
    // Reads n floats stored 4 bytes apart: offset 32 with n = 3 reads at 32, 36 and 40.
    void Vec(u32 o, f32* p, u32 n) const
    {
        for (u32 i = 0; i < n; ++i) p[i] = F32(o + 4 * i);
    }
};

// Serves both a finished emitter and one whose construction stopped half way. That works because
// Bm3CreateGpuEmitter zeroes the struct first, so objects not yet made are null. The emitter's own
// memory and list link are left to the caller.
void ReleaseObjects(Bm3GpuEmitter* e)
{
    for (u32 i = 0; i < BM3_GPU_TARGETS; ++i) {
        plat::SafeRelease(e->apSurface[i]);
        plat::SafeRelease(e->apTarget[i]);
    }
    plat::SafeRelease(e->pVertexBuffer);
    plat::SafeRelease(e->pAlpha);
    plat::SafeRelease(e->pPattern);
    plat::SafeRelease(e->pShapePosition);
    plat::SafeRelease(e->pShapeDirection);
}

// A managed float texture filled row by row from pData (uTexelBytes a texel), at the lock's own pitch.
plat::Texture* FloatTexture(plat::Device* d, u32 uWidth, u32 uHeight, plat::Format eFormat, const void* pData,
                            u32 uTexelBytes)
{
    plat::Texture* t = nullptr;
    if (d->CreateTexture(uWidth, uHeight, 1, plat::USAGE_NONE, eFormat, plat::POOL_MANAGED, &t) != plat::RESULT_OK) {
        return nullptr;
    }
    plat::LockedRect locked{};
    if (t->LockRect(0, &locked, nullptr, 0) != plat::RESULT_OK || locked.pBits == nullptr) {
        t->Release();
        return nullptr;
    }
    // Source rows are packed while the locked rows may be padded, so the two sides step
    // separately. A 5-texel row of 16-byte texels advances the source by 80 bytes and the
    // destination by iPitch.
    const size_t uRow = static_cast<size_t>(uWidth) * uTexelBytes;
    for (u32 y = 0; y < uHeight; ++y) {
        std::memcpy(static_cast<u8*>(locked.pBits) + static_cast<size_t>(y) * static_cast<u32>(locked.iPitch),
                    static_cast<const u8*>(pData) + y * uRow, uRow);
    }
    t->UnlockRect(0);
    return t;
}

// Unit vector along the largest absolute component, signed like it (a component not above 0 gives -1).
void BoxDirection(const f32 p[3], f32 out[3])
{
    // Ties go to x first, then to y. (0.2, -0.9, 0.5) picks y and gives (0, -1, 0), while the zero
    // vector falls through to x and gives (-1, 0, 0).
    const f32 ax = std::fabs(p[0]), ay = std::fabs(p[1]), az = std::fabs(p[2]);
    u32 k = 0;
    if (ay > ax && ay >= az) {
        k = 1;
    } else if (az > ax && az > ay) {
        k = 2;
    }
    out[0] = out[1] = out[2] = 0.0f;
    out[k] = p[k] > 0.0f ? 1.0f : -1.0f;
}

void Normalised(const f32 p[3], f32 out[3])
{
    // A zero vector is handed back unchanged instead of being divided by its length of 0.
    const f32 fLength = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (u32 i = 0; i < 3; ++i) out[i] = fLength > 0.0f ? p[i] / fLength : p[i];
}

// One sample of a shape kind (1 box, 2 sphere sector, 3 cylinder sector, 4 model) into position and,
// for the model, its normal. Positions stay 0 for other kinds.
void ShapeSample(u32 uKind, f32 fInner, const f32 afAngles[4], const f32 afSize[3], const void* pModel,
                 const f32 afModelScale[3], u32 uModelMode, u32 uIndex, Bm3Rand* r, f32 afPos[3], f32 afNormal[3])
{
    switch (uKind) {
    case 1: Bm3ShapeBox(afPos, fInner, afSize, r); break;
    case 2: Bm3ShapeSphereSector(afPos, fInner, afSize, afAngles[0], afAngles[1], afAngles[2], afAngles[3], r); break;
    case 3: Bm3ShapeCylinderSector(afPos, fInner, afSize, afAngles[0], afAngles[1], r); break;
    case 4:
        // Mode 2 steps through the model by uIndex and takes no random numbers; the other modes
        // draw from r and ignore the index.
        if (uModelMode == 1) {
            Bm3ShapeMeshVertexRand(afPos, afNormal, pModel, afModelScale, r);
        } else if (uModelMode == 2) {
            Bm3ShapeMeshVertexSeq(afPos, afNormal, pModel, afModelScale, uIndex);
        } else {
            Bm3ShapeMeshSurface(afPos, afNormal, pModel, afModelScale, r);
        }
        break;
    default: break;
    }
}

// The initial-shape fill over side x side texels: positions and directions, four floats a texel.
void InitialShapeFill(const Reader& rd, const void* pModel, u32 uTexels, Bm3Rand* r, f32* pPos, f32* pDir)
{
    const u32 uKind = rd.U32(BM3_GPU_SHAPE);
    const bool bDirections = rd.U8(BM3_GPU_SHAPE_DIRECTIONS) != 0;
    f32 afAngles[4], afSize[3], afModel[3];
    rd.Vec(BM3_GPU_SHAPE_ANGLES, afAngles, 4);
    rd.Vec(BM3_GPU_SHAPE_SIZE, afSize, 3);
    rd.Vec(BM3_GPU_SHAPE_MODEL, afModel, 3);
    const f32 fInner = rd.F32(BM3_GPU_SHAPE_INNER);
    const u32 uModelMode = rd.U32(BM3_GPU_MODEL_POINTS);
    // Covers the whole square, not just the live particles: 10 particles need a side of 4, so 16
    // texels are filled. In model mode 2 the index therefore runs past the particle count.
    for (u32 i = 0; i < uTexels; ++i) {
        f32 afP[3] = {0.0f, 0.0f, 0.0f};
        f32 afN[3] = {0.0f, 0.0f, 0.0f};
        // Without directions every shape multiplies the velocity by (1, 1, 1): unchanged.
        f32 afD[3] = {1.0f, 1.0f, 1.0f};
        // An unknown kind leaves position 0 and direction 1, so the particle starts from the
        // record's own position and velocity values.
        if (uKind >= 1 && uKind <= 4) {
            ShapeSample(uKind, fInner, afAngles, afSize, pModel, afModel, uModelMode, i, r, afP, afN);
            if (bDirections) {
                if (uKind == 1) {
                    BoxDirection(afP, afD);
                } else if (uKind == 2) {
                    Normalised(afP, afD);
                } else if (uKind == 3) {
                    // Dropping y makes the direction point straight out from the cylinder's axis,
                    // whatever the height of the sample.
                    const f32 afXZ[3] = {afP[0], 0.0f, afP[2]};
                    Normalised(afXZ, afD);
                } else {
                    // The model's normal is passed on as it was answered, without being normalised
                    // here.
                    std::memcpy(afD, afN, sizeof(afD));
                }
            }
        }
        std::memcpy(pPos + 4 * static_cast<size_t>(i), afP, sizeof(afP));
        pPos[4 * static_cast<size_t>(i) + 3] = 0.0f;
        std::memcpy(pDir + 4 * static_cast<size_t>(i), afD, sizeof(afD));
        pDir[4 * static_cast<size_t>(i) + 3] = 0.0f;
    }
}

// Writes one vertex per particle: its state texel, colour, size and optional emitter-position
// sample. False means the lock failed and nothing was written. Random numbers come from a shared
// sequence, so reordering the draws changes how every later particle looks.
bool FillVertices(Bm3GpuEmitter* e, const Reader& rd, const void* pPositionModel, Bm3Rand* r)
{
    void* pData = nullptr;
    if (e->pVertexBuffer->Lock(0, 0, &pData, plat::LOCK_DISCARD) != plat::RESULT_OK || pData == nullptr) {
        return false;
    }
    auto* v = static_cast<Bm3GpuVertex*>(pData);
    f32 afBase[3], afRange[3];
    rd.Vec(BM3_GPU_COLOR_BASE, afBase, 3);
    rd.Vec(BM3_GPU_COLOR_RANGE, afRange, 3);
    const bool bUniform = rd.U8(BM3_GPU_UNIFORM_COLOR) != 0;
    const f32 fSizeBase = rd.F32(BM3_GPU_SIZE_BASE);
    const f32 fSizeRange = rd.F32(BM3_GPU_SIZE_RANGE);
    const f32 fSide = static_cast<f32>(e->uSide);
    for (u32 i = 0; i < e->uCount; ++i) {
        Bm3GpuVertex& x = v[i];
        // Points at the centre of the particle's texel, which keeps point sampling off the texel
        // borders. With a side of 4, particle 6 is column 2, row 1 and gets (0.625, 0.375).
        x.afTexel[0] = (static_cast<f32>(i % e->uSide) + 0.5f) / fSide;
        x.afTexel[1] = (static_cast<f32>(i / e->uSide) + 0.5f) / fSide;
        if (bUniform) {
            // One draw shared by the three channels moves the colour along a straight line through
            // the base; the other branch draws per channel, so the hue varies too. With base 0.4
            // and range 0.2, a draw of 0.75 becomes 0.5 and gives 0.5.
            const f32 u = 2.0f * Bm3RandFloat(r) - 1.0f;
            for (u32 k = 0; k < 3; ++k) x.afColor[k] = afBase[k] + afRange[k] * u;
        } else {
            for (u32 k = 0; k < 3; ++k) x.afColor[k] = afBase[k] + afRange[k] * (2.0f * Bm3RandFloat(r) - 1.0f);
        }
        // The range reaches to both sides of the base: base 2, range 0.5 and a draw of 0.25 give
        // 1.75.
        x.fSize = fSizeBase + fSizeRange * (2.0f * Bm3RandFloat(r) - 1.0f);
        // A discarding lock hands out memory with undefined contents, so the samples are cleared
        // for records whose shape does not fill them.
        x.afSample[0] = x.afSample[1] = x.afSample[2] = 0.0f;
    }
    // The emitter-position samples (floats 6..8); other shapes leave them unread by the draw.
    const u32 uKind = rd.U32(BM3_GPU_POS_SHAPE);
    if (uKind >= 1 && uKind <= 4) {
        f32 afAngles[4], afSize[3], afModel[3];
        rd.Vec(BM3_GPU_POS_ANGLES, afAngles, 4);
        rd.Vec(BM3_GPU_POS_SIZE, afSize, 3);
        rd.Vec(BM3_GPU_POS_MODEL, afModel, 3);
        const f32 fInner = rd.F32(BM3_GPU_POS_INNER);
        // The fixed mode 0 makes a model shape sample the surface, whatever point mode the initial
        // shape uses. The normal is needed by the call but dropped.
        for (u32 i = 0; i < e->uCount; ++i) {
            f32 afN[3];
            ShapeSample(uKind, fInner, afAngles, afSize, pPositionModel, afModel, 0, i, r, v[i].afSample, afN);
        }
    }
    e->pVertexBuffer->Unlock();
    return true;
}

// Four floats of a record field into a register (the record's fourth float included, as read).
void Register(const Reader& rd, u32 uOffset, f32 out[4])
{
    rd.Vec(uOffset, out, 4);
}

// Column i of a 4 x 4 row-major matrix as register i.
void Columns(const f32 m[16], f32 out[16])
{
    // This is a transpose, so a shader can form each output component with one dot product. A
    // translation in m[12..14] lands in out[3], out[7] and out[11].
    for (u32 c = 0; c < 4; ++c) {
        for (u32 r = 0; r < 4; ++r) out[4 * c + r] = m[4 * r + c];
    }
}

// Computes a times b for row vectors, so a is applied first. The result must not share memory with
// either input, since out is written while both are still being read.
void Multiply(const f32 a[16], const f32 b[16], f32 out[16])
{
    for (u32 r = 0; r < 4; ++r) {
        for (u32 c = 0; c < 4; ++c) {
            f32 s = 0.0f;
            for (u32 k = 0; k < 4; ++k) s += a[4 * r + k] * b[4 * k + c];
            out[4 * r + c] = s;
        }
    }
}

constexpr f32 IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Render targets 0..3 and the depth-stencil surface, saved with a reference each.
struct SavedTargets {
    plat::Surface* apTarget[plat::MAX_RENDER_TARGETS] = {};
    plat::Surface* pDepth = nullptr;

    // Pair each Save with one Restore on the same device: there is no destructor, so the
    // references taken here would otherwise leak. A slot that cannot be read is remembered as
    // null.
    void Save(plat::Device* d)
    {
        for (u32 i = 0; i < plat::MAX_RENDER_TARGETS; ++i) {
            if (d->GetRenderTarget(i, &apTarget[i]) != plat::RESULT_OK) apTarget[i] = nullptr;
        }
        if (d->GetDepthStencilSurface(&pDepth) != plat::RESULT_OK) pDepth = nullptr;
    }
    void Restore(plat::Device* d)
    {
        // Slot 0 is set back when a surface was saved for it, whereas a null in slots 1 to 3 is
        // passed on to unbind what the pass left there.
        if (apTarget[0] != nullptr) d->SetRenderTarget(0, apTarget[0]);
        for (u32 i = 1; i < plat::MAX_RENDER_TARGETS; ++i) d->SetRenderTarget(i, apTarget[i]);
        d->SetDepthStencilSurface(pDepth);
        // Gives back the references Save took, after the device has the surfaces bound again.
        for (auto*& p : apTarget) plat::SafeRelease(p);
        plat::SafeRelease(pDepth);
    }
};

// Points a state pass at two targets of one set: their viewport, no other target, no depth.
void BindStateTargets(plat::Device* d, plat::Surface* pA, plat::Surface* pB)
{
    // Asking one surface is enough, as Bm3GpuEmitterInit makes the state targets with the same
    // side. The viewport set below is not undone by SavedTargets; DrawPass puts the caller's one
    // back.
    plat::SurfaceDesc desc{};
    pA->GetDesc(&desc);
    d->SetRenderTarget(0, pA);
    d->SetRenderTarget(1, pB);
    d->SetRenderTarget(2, nullptr);
    d->SetRenderTarget(3, nullptr);
    d->SetDepthStencilSurface(nullptr);
    const plat::Viewport vp{0, 0, desc.uWidth, desc.uHeight, 0.0f, 1.0f};
    d->SetViewport(&vp);
}

// Vertex register 0 of the state passes: a quarter texel toward the texel's top-left, in clip units.
void SetTexelNudge(plat::Device* d, u32 uSide)
{
    // Clip space is 2 units wide, so with a side of 4 a texel spans 0.5 and the nudge is 0.125.
    // Positive y is up, hence the opposite signs.
    const f32 f = 0.5f / static_cast<f32>(uSide);
    const f32 afNudge[4] = {-f, f, 0.0f, 0.0f};
    d->SetVertexShaderConstantF(0, afNudge, 1);
}

// Renders the starting state into set 0 and keeps a copy of it. It can run once per emitter
// because it releases the shape textures it reads; later restarts use the copy.
void InitialPass(Bm3GpuEmitter* e, const Reader& rd, Bm3GpuKit* k, plat::Device* d)
{
    SavedTargets saved;
    saved.Save(d);
    BindStateTargets(d, e->apSurface[BM3_GPU_SET0_A], e->apSurface[BM3_GPU_SET0_B]);
    d->SetStreamSource(0, e->pVertexBuffer, 0, BM3_GPU_VERTEX_BYTES);
    d->SetVertexDeclaration(k->pDeclaration);
    d->SetVertexShader(k->pPointVS);
    d->SetPixelShader(k->pInitPS);
    SetTexelNudge(d, e->uSide);
    // The offset keeps the seeds away from zero: a draw of 0 still gives 0.001.
    const f32 fR0 = 0.999f * Bm3RandFloat(&k->rand) + 0.001f;
    const f32 fR1 = 0.999f * Bm3RandFloat(&k->rand) + 0.001f;
    f32 c[7][4];
    Register(rd, BM3_GPU_INIT_POS, c[0]);
    Register(rd, BM3_GPU_RANGE_POS, c[1]);
    Register(rd, BM3_GPU_INIT_VEL, c[2]);
    Register(rd, BM3_GPU_RANGE_VEL, c[3]);
    const f32 afRandom[4] = {fR0, fR1, 0.0f, 0.0f};
    std::memcpy(c[4], afRandom, sizeof(afRandom));
    // Shader constants are floats, so the record's integers are converted here rather than copied
    // as bits. The side goes along as the fourth value.
    const f32 afDelay[4] = {static_cast<f32>(rd.S32(BM3_GPU_DELAY_BASE)), static_cast<f32>(rd.S32(BM3_GPU_DELAY_RANGE)),
                            static_cast<f32>(rd.S32(BM3_GPU_SPREAD)), static_cast<f32>(e->uSide)};
    std::memcpy(c[5], afDelay, sizeof(afDelay));
    const f32 afAge[4] = {static_cast<f32>(rd.S32(BM3_GPU_LIFE_BASE)), static_cast<f32>(rd.S32(BM3_GPU_LIFE_RANGE)),
                          static_cast<f32>(e->uCount), 0.0f};
    std::memcpy(c[6], afAge, sizeof(afAge));
    d->SetPixelShaderConstantF(0, &c[0][0], 7);
    Bm3SetGpuSampler(d, 0, k->pNoise, plat::ADDRESS_WRAP, plat::FILTER_POINT);
    Bm3SetGpuSampler(d, 1, e->pShapePosition, plat::ADDRESS_CLAMP, plat::FILTER_POINT);
    Bm3SetGpuSampler(d, 2, e->pShapeDirection != nullptr ? e->pShapeDirection : k->pWhite, plat::ADDRESS_CLAMP,
                     plat::FILTER_POINT);
    // Each particle is one point that covers its own texel, so the pass touches uCount texels of
    // the square.
    d->DrawPrimitive(plat::PRIM_POINT_LIST, 0, e->uCount);
    // Taken before any update has changed set 0. UpdatePass reads these copies on every step and a
    // restart copies them back. Source and copy have equal sizes, so point filtering moves texels
    // one to one.
    d->StretchRect(e->apSurface[BM3_GPU_SET0_A], nullptr, e->apSurface[BM3_GPU_INITIAL_A], nullptr, plat::FILTER_POINT);
    d->StretchRect(e->apSurface[BM3_GPU_SET0_B], nullptr, e->apSurface[BM3_GPU_INITIAL_B], nullptr, plat::FILTER_POINT);
    // The shape textures are read once: unbind them before they go.
    d->SetTexture(1, nullptr);
    d->SetTexture(2, nullptr);
    plat::SafeRelease(e->pShapePosition);
    plat::SafeRelease(e->pShapeDirection);
    saved.Restore(d);
}

// Advances the particles by fDt. A texture cannot be read while it is being rendered to, so the
// state lives in two sets: the current one is read, the other written, and then they swap roles.
void UpdatePass(Bm3GpuEmitter* e, const Bm3GpuEmitterState* s, const Reader& rd, Bm3GpuKit* k, plat::Device* d,
                f32 fDt)
{
    // Set n owns textures 2n and 2n + 1. With uCurrent at 1, the pass reads 2 and 3 and writes 0
    // and 1.
    const u32 c = e->uCurrent & 1;
    const u32 t = c ^ 1;
    SavedTargets saved;
    saved.Save(d);
    BindStateTargets(d, e->apSurface[2 * t], e->apSurface[2 * t + 1]);
    d->SetStreamSource(0, e->pVertexBuffer, 0, BM3_GPU_VERTEX_BYTES);
    d->SetVertexDeclaration(k->pDeclaration);
    d->SetVertexShader(k->pPointVS);
    d->SetPixelShader(k->pUpdatePS);
    SetTexelNudge(d, e->uSide);
    f32 r[7][4];
    Columns(s->afWorld, &r[0][0]);
    // Flags in this register travel as 1 or -1, so their sign carries the answer. The last value
    // is drawn anew for each step; a draw of 0.5 gives 2.0.
    r[4][0] = fDt;
    r[4][1] = rd.U8(BM3_GPU_RESPAWN) != 0 ? 1.0f : -1.0f;
    r[4][2] = rd.U32(BM3_GPU_SPACE) == 2 ? 1.0f : -1.0f;
    r[4][3] = 3.0f * Bm3RandFloat(&k->rand) + 0.5f;
    Register(rd, BM3_GPU_GRAVITY, r[5]);
    r[6][0] = rd.F32(BM3_GPU_DRAG);
    r[6][1] = rd.F32(BM3_GPU_TURB_PERIOD);
    r[6][2] = rd.F32(BM3_GPU_TURB_START);
    r[6][3] = rd.F32(BM3_GPU_TURB_STRENGTH);
    d->SetPixelShaderConstantF(0, &r[0][0], 7);
    Bm3SetGpuSampler(d, 0, k->pNoise, plat::ADDRESS_WRAP, plat::FILTER_POINT);
    Bm3SetGpuSampler(d, 1, e->apTarget[2 * c], plat::ADDRESS_CLAMP, plat::FILTER_POINT);
    Bm3SetGpuSampler(d, 2, e->apTarget[2 * c + 1], plat::ADDRESS_CLAMP, plat::FILTER_POINT);
    Bm3SetGpuSampler(d, 3, e->apTarget[BM3_GPU_INITIAL_A], plat::ADDRESS_CLAMP, plat::FILTER_POINT);
    Bm3SetGpuSampler(d, 4, e->apTarget[BM3_GPU_INITIAL_B], plat::ADDRESS_CLAMP, plat::FILTER_POINT);
    d->DrawPrimitive(plat::PRIM_POINT_LIST, 0, e->uCount);
    // The sources are read-only again for the draw pass: leave no state texture on a pixel sampler.
    for (u32 i = 1; i <= 4; ++i) d->SetTexture(i, nullptr);
    // Switching after the draw makes DrawPass, which follows in the same run, read the state just
    // written.
    e->uCurrent = t;
    saved.Restore(d);
}

// The mask keeps the index inside the table, so code 9 would read as code 1. DrawPass filters out
// larger codes before calling, so the mask does not choose a comparison there.
plat::Compare CompareOf(u32 uCode)
{
    static const plat::Compare s_a[8] = {plat::CMP_LESS,          plat::CMP_LESS_EQUAL, plat::CMP_GREATER,
                                         plat::CMP_GREATER_EQUAL, plat::CMP_EQUAL,      plat::CMP_NOT_EQUAL,
                                         plat::CMP_NEVER,         plat::CMP_ALWAYS};
    return s_a[uCode & 7];
}

// Render states take 32-bit words, so a float is handed over by its bits: 1.0 becomes 0x3F800000.
// Copying with memcpy avoids breaking the aliasing rules.
u32 FloatWord(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Draws the particles from the current state set into the caller's targets. It expects those
// targets to be bound again, which the state passes see to, and the basic states set by
// Bm3GpuEmitterRun to be in place.
void DrawPass(Bm3GpuEmitter* e, const Bm3GpuEmitterState* s, const Reader& rd, Bm3GpuKit* k, plat::Device* d,
              const plat::Viewport& viewport, const f32* pView, const f32* pProjection)
{
    // The state passes leave a viewport of the size of their small targets, so the caller's is set
    // again before drawing.
    d->SetViewport(&viewport);
    d->SetRenderState(plat::RS_POINT_SCALE_ENABLE, 1);
    d->SetRenderState(plat::RS_POINT_SIZE_MIN, FloatWord(0.0f));
    d->SetRenderState(plat::RS_POINT_SIZE_MAX, FloatWord(k->fMaxPointSize));
    d->SetRenderState(plat::RS_POINT_SCALE_A, FloatWord(0.0f));
    d->SetRenderState(plat::RS_POINT_SCALE_B, FloatWord(0.0f));
    d->SetRenderState(plat::RS_POINT_SCALE_C, FloatWord(1.0f));
    d->SetRenderState(plat::RS_CULL_MODE, plat::CULL_NONE);
    const Bm3GpuRenderStates& st = s->states;
    Bm3ApplyBlendMode(d, st.uBlendMode);
    d->SetRenderState(plat::RS_DEPTH_ENABLE, plat::DEPTH_ON);
    // A code of 8 or more keeps the less-or-equal test that Bm3GpuEmitterRun has set.
    if (st.uDepthCompare < 8) {
        d->SetRenderState(plat::RS_DEPTH_FUNC, CompareOf(st.uDepthCompare));
    }
    d->SetRenderState(plat::RS_DEPTH_WRITE_ENABLE, st.bDepthWrite != 0 ? 1 : 0);
    if (st.bAlphaTest != 0) {
        d->SetRenderState(plat::RS_ALPHA_TEST_ENABLE, 1);
        // The fraction is cut off, so 0.5 becomes 127. The low byte is then kept, which wraps
        // rather than clamps: 1.5 gives 382, stored as 126.
        const s64 iRef = static_cast<s64>(st.fAlphaRef * 255.0f);
        d->SetRenderState(plat::RS_ALPHA_REF, static_cast<u32>(iRef) & 0xFFu);
        // Fewer codes are accepted than for depth: from 6 up, the device keeps the comparison it
        // already had.
        if (st.uAlphaCompare < 6) {
            d->SetRenderState(plat::RS_ALPHA_FUNC, CompareOf(st.uAlphaCompare));
        }
    } else {
        d->SetRenderState(plat::RS_ALPHA_TEST_ENABLE, 0);
    }
    d->SetStreamSource(0, e->pVertexBuffer, 0, BM3_GPU_VERTEX_BYTES);
    d->SetVertexDeclaration(k->pDeclaration);
    d->SetVertexShader(k->pDrawVS);
    d->SetPixelShader(k->pDrawPS);
    const u32 uSpace = rd.U32(BM3_GPU_SPACE);
    f32 afVP[16], afWVP[16];
    // Matrices apply from left to right: world, view, projection. A null view or projection counts
    // as identity. The emitter's world matrix joins in space 1 alone; for space 2 UpdatePass
    // raises a flag beside the same matrix instead.
    Multiply(pView != nullptr ? pView : IDENTITY, pProjection != nullptr ? pProjection : IDENTITY, afVP);
    Multiply(uSpace == 1 ? s->afWorld : IDENTITY, afVP, afWVP);
    f32 c[7][4];
    Columns(afWVP, &c[0][0]);
    std::memcpy(c[4], s->afColor, sizeof(c[4]));
    c[5][0] = rd.F32(BM3_GPU_COLOR_BLEND);
    c[5][1] = rd.F32(BM3_GPU_ALPHA_BLEND);
    c[5][2] = static_cast<f32>(e->uPatternWidth);
    c[5][3] = static_cast<f32>(e->uTimePerTexel);
    c[6][0] = rd.F32(BM3_GPU_BLEND_START);
    c[6][1] = rd.F32(BM3_GPU_BLEND_END);
    // Tells the shader whether the samples stored by FillVertices apply to this record.
    c[6][2] = rd.U32(BM3_GPU_POS_SHAPE) != 0 ? 1.0f : -1.0f;
    // The size scale is left out in space 0. Element 5 is the projection's vertical scale: a
    // height of 720, a vertical scale of 1.5 and a size scale of 2 give 2160.
    const f32 fScale = uSpace != 0 ? s->fSizeScale : 1.0f;
    const f32 fP11 = pProjection != nullptr ? pProjection[5] : 1.0f;
    c[6][3] = static_cast<f32>(viewport.uHeight) * fP11 * fScale;
    d->SetVertexShaderConstantF(0, &c[0][0], 7);
    const u32 uSet = e->uCurrent & 1;
    Bm3SetGpuSampler(d, plat::VERTEX_SAMPLER0 + 0, e->apTarget[2 * uSet], plat::ADDRESS_CLAMP, plat::FILTER_POINT);
    Bm3SetGpuSampler(d, plat::VERTEX_SAMPLER0 + 1, e->apTarget[2 * uSet + 1], plat::ADDRESS_CLAMP,
                     plat::FILTER_POINT);
    // The alpha curve clamps, so coordinates past the end hold its last value, while the pattern
    // wraps and so repeats.
    Bm3SetGpuSampler(d, plat::VERTEX_SAMPLER0 + 2, e->pAlpha, plat::ADDRESS_CLAMP, plat::FILTER_POINT);
    Bm3SetGpuSampler(d, plat::VERTEX_SAMPLER0 + 3, e->pPattern, plat::ADDRESS_WRAP, plat::FILTER_POINT);
    plat::Texture* pColor = nullptr;
    // Any missing link on the way to the texture falls back to the kit's pWhite, so the particles
    // are still drawn.
    if (s->pTexture != nullptr && s->pTexture->pRecord != nullptr && s->pTexture->pRecord->pTextureRef != nullptr) {
        pColor = s->pTexture->pRecord->pTextureRef->pTexture;
    }
    const u32 uFilter = s->pTexture != nullptr && s->pTexture->uFilter == 1 ? plat::FILTER_LINEAR : plat::FILTER_POINT;
    Bm3SetGpuSampler(d, 0, pColor != nullptr ? pColor : k->pWhite, plat::ADDRESS_WRAP, uFilter);
    d->DrawPrimitive(plat::PRIM_POINT_LIST, 0, e->uCount);
    // The state targets are written by the next update pass: no sampler keeps them.
    d->SetTexture(plat::VERTEX_SAMPLER0 + 0, nullptr);
    d->SetTexture(plat::VERTEX_SAMPLER0 + 1, nullptr);
}

}  // namespace

// Side of a square texture with room for uCount texels. 16 gives 4 and 17 gives 5; 0 gives 0,
// which Bm3GpuEmitterInit rules out beforehand.
u32 Bm3GpuSide(u32 uCount)
{
    u32 uSide = static_cast<u32>(std::ceil(std::sqrt(static_cast<f32>(uCount))));
    // Single-precision roots of large counts can fall one short.
    while (static_cast<u64>(uSide) * uSide < uCount) ++uSide;
    return uSide;
}

// Works out how many texels the pattern texture needs and how long each one lasts. A width of 0
// means the record contradicts itself, and the emitter is then refused.
Bm3GpuPatternSize Bm3GpuPatternSizeOf(const CBm3File& file, const Bm3FileNode* pNode)
{
    const Reader rd{file, pNode};
    const u32 uGridTimes = rd.U32(BM3_GPU_GRID_TIME) * rd.U32(BM3_GPU_PATTERN_TIME);
    if (rd.U32(BM3_GPU_PATTERN_SOURCE) == 1) {
        const Bm3PatternTable table = file.GetPatternTable(pNode, BM3_GPU_PATTERN_TABLE);
        // The count as stored in the record is compared with the parsed one, so a table that could
        // not be read in full is refused.
        const s16 iDeclared = file.GetField<s16>(pNode, BM3_GPU_PATTERN_TABLE + 2);
        if (iDeclared != 0) {
            // The texture holds each entry as often as it repeats: its width is the sum of
            // the repeats, which must agree with the record's width and fit a texture.
            if (table.iEntryCount != iDeclared) {
                return {0, 0};
            }
            u64 uSum = 0;
            for (s32 i = 0; i < table.iEntryCount; ++i) {
                // A negative repeat would turn into a huge number in the unsigned sum below.
                // Repeats of 2, 1 and 3 add up to a width of 6, and the 64-bit sum cannot wrap
                // before it is checked.
                const s32 iRepeat = table.Entry(i).iDuration;
                if (iRepeat < 0) {
                    return {0, 0};
                }
                uSum += static_cast<u32>(iRepeat);
            }
            if (uSum == 0 || uSum > BM3_GPU_MAX_PATTERN || uSum != rd.U32(BM3_GPU_PATTERN_WIDTH)) {
                return {0, 0};
            }
            return {static_cast<u32>(uSum), rd.U32(BM3_GPU_PATTERN_TIME)};
        }
        return {1, uGridTimes};
    }
    // Each width is columns times rows of the grid chosen in Bm3GpuPatternFill, for example 4 x 4
    // = 16 for code 4. Change both together, or the fill will report a mismatch.
    static const u32 s_aWidth[6] = {1, 2, 4, 4, 16, 64};
    const u32 uGrid = rd.U32(BM3_GPU_GRID);
    return {uGrid <= 5 ? s_aWidth[uGrid] : 1, uGridTimes};
}

// Writes one rectangle (u, v, width, height) per texel and succeeds when exactly uWidth were
// produced. pOut must hold four floats for each of them.
bool Bm3GpuPatternFill(const CBm3File& file, const Bm3FileNode* pNode, u32 uWidth, f32* pOut)
{
    const Reader rd{file, pNode};
    u32 n = 0;
    const auto put = [&](f32 u, f32 v, f32 w, f32 h) {
        // Counting goes on past the end while writing stops, so too many entries cannot overrun
        // pOut and still show up as a mismatch.
        if (n < uWidth) {
            pOut[4 * n + 0] = u;
            pOut[4 * n + 1] = v;
            pOut[4 * n + 2] = w;
            pOut[4 * n + 3] = h;
        }
        ++n;
    };
    if (rd.U32(BM3_GPU_PATTERN_SOURCE) == 1) {
        const Bm3PatternTable table = file.GetPatternTable(pNode, BM3_GPU_PATTERN_TABLE);
        // An empty table becomes one rectangle over the whole texture, matching the width of 1
        // from Bm3GpuPatternSizeOf.
        if (table.iEntryCount == 0) {
            put(0.0f, 0.0f, 1.0f, 1.0f);
        }
        for (s32 i = 0; i < table.iEntryCount; ++i) {
            const Bm3PatternEntry x = table.Entry(i);
            // Repeating an entry is what makes it last longer: with durations 2, 1 and 3 the
            // entries take texels 0 to 1, 2, and 3 to 5.
            for (s32 k = 0; k < x.iDuration; ++k) put(x.fU, x.fV, x.fWidth, x.fHeight);
        }
        return n == uWidth;
    }
    u32 uColumns = 1, uRows = 1;
    switch (rd.U32(BM3_GPU_GRID)) {
    case 1: uColumns = 2; break;
    case 2: uColumns = 4; break;
    case 3: uColumns = 2; uRows = 2; break;
    case 4: uColumns = 4; uRows = 4; break;
    case 5: uColumns = 8; uRows = 8; break;
    default: break;
    }
    const f32 fW = 1.0f / static_cast<f32>(uColumns), fH = 1.0f / static_cast<f32>(uRows);
    // Cells run row by row from the top-left. In the 4 x 4 grid, cell 6 is column 2, row 1 and
    // gives (0.5, 0.25, 0.25, 0.25).
    for (u32 i = 0; i < uColumns * uRows; ++i) {
        put(static_cast<f32>(i % uColumns) * fW, static_cast<f32>(i / uColumns) * fH, fW, fH);
    }
    return n == uWidth;
}

// Builds the device objects of a zeroed emitter from the record. On failure it releases what it
// had made, while the struct stays with the caller. Nothing is rendered here; bInitialised stays 0
// so the first run does that.
bool Bm3GpuEmitterInit(Bm3GpuEmitter* e, const Bm3GpuRequest* q)
{
    plat::Device* d = Device();
    Bm3GpuKit* k = Bm3GetGpuKit();
    if (e == nullptr || q == nullptr || q->pFile == nullptr || q->pNode == nullptr || d == nullptr) {
        return false;
    }
    const Reader rd{*q->pFile, q->pNode};
    e->bInitialised = 0;
    e->uCount = rd.U32(BM3_GPU_COUNT);
    // Checked before the count is used for any size, which bounds the buffer, the texture side and
    // the vectors below.
    if (e->uCount == 0 || e->uCount > BM3_GPU_MAX_PARTICLES) {
        return false;
    }
    e->uSide = Bm3GpuSide(e->uCount);
    const u32 uTexels = e->uSide * e->uSide;
    const auto fail = [e]() {
        ReleaseObjects(e);
        return false;
    };
    if (d->CreateVertexBuffer(e->uCount * BM3_GPU_VERTEX_BYTES, plat::USAGE_DYNAMIC | plat::USAGE_WRITE_ONLY, 0,
                              plat::POOL_DEFAULT, &e->pVertexBuffer) != plat::RESULT_OK ||
        !FillVertices(e, rd, q->pPositionModel, &k->rand)) {
        return fail();
    }
    for (u32 i = 0; i < BM3_GPU_TARGETS; ++i) {
        if (d->CreateTexture(e->uSide, e->uSide, 1, plat::USAGE_RENDER_TARGET, plat::FMT_A16B16G16R16F,
                             plat::POOL_DEFAULT, &e->apTarget[i]) != plat::RESULT_OK ||
            e->apTarget[i]->GetSurfaceLevel(0, &e->apSurface[i]) != plat::RESULT_OK) {
            return fail();
        }
    }
    f32 afAlpha[256];
    Bm3SampleCurve256(*q->pFile, q->pNode, afAlpha);
    e->pAlpha = FloatTexture(d, 256, 1, plat::FMT_R32F, afAlpha, 4);
    if (e->pAlpha == nullptr) {
        return fail();
    }
    const Bm3GpuPatternSize size = Bm3GpuPatternSizeOf(*q->pFile, q->pNode);
    // Stops before a texture with no texels is asked for.
    if (size.uWidth == 0) {
        return fail();
    }
    e->uPatternWidth = size.uWidth;
    e->uTimePerTexel = size.uTimePerTexel;
    std::vector<f32> pattern(4 * static_cast<size_t>(size.uWidth));
    if (!Bm3GpuPatternFill(*q->pFile, q->pNode, size.uWidth, pattern.data())) {
        return fail();
    }
    e->pPattern = FloatTexture(d, size.uWidth, 1, plat::FMT_A32B32G32R32F, pattern.data(), 16);
    if (e->pPattern == nullptr) {
        return fail();
    }
    std::vector<f32> positions(4 * static_cast<size_t>(uTexels)), directions(4 * static_cast<size_t>(uTexels));
    // These two textures live until InitialPass has read them; the emitter does not need them
    // afterwards.
    InitialShapeFill(rd, q->pInitialModel, uTexels, &k->rand, positions.data(), directions.data());
    e->pShapePosition = FloatTexture(d, e->uSide, e->uSide, plat::FMT_A32B32G32R32F, positions.data(), 16);
    e->pShapeDirection = FloatTexture(d, e->uSide, e->uSide, plat::FMT_A32B32G32R32F, directions.data(), 16);
    if (e->pShapePosition == nullptr || e->pShapeDirection == nullptr) {
        return fail();
    }
    return true;
}

bool Bm3CreateGpuEmitter(Bm3GpuRequest* q)
{
    if (q == nullptr) {
        return false;
    }
    // Cleared first, so after any later failure the request holds null rather than an old emitter.
    q->pEmitter = nullptr;
    if (!Bm3GpuKitCreate(Bm3GetGpuKit())) {
        return false;
    }
    auto* e = static_cast<Bm3GpuEmitter*>(Bm3HostAlloc(sizeof(Bm3GpuEmitter), 4));
    if (e == nullptr) {
        return false;
    }
    // Needed before Bm3GpuEmitterInit, whose failure path releases every object pointer in the
    // struct.
    std::memset(e, 0, sizeof(*e));
    if (!Bm3GpuEmitterInit(e, q)) {
        Bm3HostFree(e);
        return false;
    }
    // Linked after it is complete, so the list never holds a half-built emitter.
    Bm3ListPrepend(Emitters(), &e->link);
    q->pEmitter = e;
    return true;
}

void Bm3DestroyGpuEmitter(Bm3GpuRequest* q)
{
    if (q == nullptr || q->pEmitter == nullptr) {
        return;
    }
    Bm3GpuEmitter* e = q->pEmitter;
    // Clearing the pointer makes a second call with the same request do nothing. An emitter state
    // that still points at this emitter is not touched and must not be run again.
    q->pEmitter = nullptr;
    ReleaseObjects(e);
    Bm3ListUnlink(&e->link);
    Bm3HostFree(e);
}

void Bm3ReleaseAllGpuEmitters()
{
    Bm3ListNode* pHead = Emitters();
    // Takes the first node until none is left, as the node just freed cannot be used to step on.
    // Requests keep their old pointers, so they must not be destroyed afterwards.
    while (!Bm3ListIsEmpty(pHead)) {
        auto* e = Bm3ListOwner<Bm3GpuEmitter>(pHead->pNext);
        ReleaseObjects(e);
        Bm3ListUnlink(&e->link);
        Bm3HostFree(e);
    }
    Bm3GpuKitRelease(Bm3GetGpuKit());
}

u32 Bm3GpuEmitterLiveCount()
{
    return Bm3ListCount(Emitters());
}

u32 Bm3GpuEmitterCount(const Bm3GpuEmitterState* s)
{
    return s != nullptr && s->pGpuEmitter != nullptr ? s->pGpuEmitter->uCount : 0;
}

// One call per draw. It prepares the state, advances it when a step, a restart or the first run
// asks for it, and then draws. Without a device, a created kit or a file it returns before
// touching anything, so a pending step is kept.
void Bm3GpuEmitterRun(Bm3GpuEmitter* e, Bm3GpuEmitterState* s, const f32* pView, const f32* pProjection)
{
    plat::Device* d = Device();
    Bm3GpuKit* k = Bm3GetGpuKit();
    if (e == nullptr || s == nullptr || d == nullptr || k->bCreated == 0 || s->pFile == nullptr) {
        return;
    }
    const Reader rd{*s->pFile, s->pNode};
    u32 uSeparate = 0, uSprite = 0, uScale = 0;
    d->GetRenderState(plat::RS_SEPARATE_ALPHA_BLEND_ENABLE, &uSeparate);
    d->GetRenderState(plat::RS_POINT_SPRITE_ENABLE, &uSprite);
    d->GetRenderState(plat::RS_POINT_SCALE_ENABLE, &uScale);
    plat::Viewport viewport{};
    // Read before the state passes replace the viewport, since DrawPass needs the caller's.
    d->GetViewport(&viewport);
    d->SetRenderState(plat::RS_SEPARATE_ALPHA_BLEND_ENABLE, 0);
    d->SetRenderState(plat::RS_POINT_SPRITE_ENABLE, 1);
    d->SetRenderState(plat::RS_POINT_SCALE_ENABLE, 0);
    d->SetRenderState(plat::RS_DEPTH_ENABLE, plat::DEPTH_OFF);
    d->SetRenderState(plat::RS_DEPTH_FUNC, plat::CMP_LESS_EQUAL);
    d->SetRenderState(plat::RS_CULL_MODE, plat::CULL_NONE);
    d->SetRenderState(plat::RS_DEPTH_WRITE_ENABLE, 0);
    // State values must reach the float targets exactly as the shader writes them; blending would
    // mix them with old contents and an alpha test could drop particles.
    d->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 0);
    d->SetRenderState(plat::RS_ALPHA_TEST_ENABLE, 0);
    // The step is taken and cleared at once, so drawing the same state a second time, for another
    // view say, does not advance it twice.
    const f32 fDt = s->fStepTime;
    const u8 bStep = s->bStepPending;
    s->fStepTime = 0.0f;
    s->bStepPending = 0;
    bool bUpdate = true;
    if (e->bInitialised == 0) {
        e->bInitialised = 1;
        e->uCurrent = 0;
        InitialPass(e, rd, k, d);
    } else if (s->bRestartPending != 0) {
        // Puts the saved starting state back into set 0, and uCurrent = 0 makes the update read
        // it. InitialPass cannot be repeated here, as its shape textures are gone.
        s->bRestartPending = 0;
        e->uCurrent = 0;
        d->StretchRect(e->apSurface[BM3_GPU_INITIAL_A], nullptr, e->apSurface[BM3_GPU_SET0_A], nullptr,
                       plat::FILTER_POINT);
        d->StretchRect(e->apSurface[BM3_GPU_INITIAL_B], nullptr, e->apSurface[BM3_GPU_SET0_B], nullptr,
                       plat::FILTER_POINT);
    } else if (bStep == 0) {
        // With no step pending the particles are drawn as they stand. The first run and a restart
        // go through the update even then, with whatever step time was collected.
        bUpdate = false;
    }
    if (bUpdate) {
        UpdatePass(e, s, rd, k, d, fDt);
    }
    DrawPass(e, s, rd, k, d, viewport, pView, pProjection);
    // Hands back the three states read at the start; the others keep what the draw has set.
    d->SetRenderState(plat::RS_SEPARATE_ALPHA_BLEND_ENABLE, uSeparate);
    d->SetRenderState(plat::RS_POINT_SPRITE_ENABLE, uSprite);
    d->SetRenderState(plat::RS_POINT_SCALE_ENABLE, uScale);
}
