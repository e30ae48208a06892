// Checked device: making resources, clears and surface copies.
#include <algorithm>
#include <cstring>

#include "platform/checked/checked_device.h"
#include "platform/checked/checked_objects.h"
#include "platform/checked/format_support.h"
#include "platform/pixel_ops.h"

namespace plat {

// The mutex is recursive, so a method that already holds it can call another that locks it again
// on the same thread. The guard lives until the end of the enclosing scope, so it belongs at the
// top of a method, before any device state is read.
#define DEVICE_LOCK std::lock_guard<std::recursive_mutex> deviceLock(m_mutex)

namespace {

// Counts the levels from full size down to 1x1. The larger side decides, since the smaller one
// just stays at 1 once it gets there: 256x64 halves 256 eight times and gives 9 levels, and 5x3
// goes 5, 2, 1 and gives 3.
u32 FullChainLength(u32 uWidth, u32 uHeight)
{
    u32 uLevels = 1;
    for (u32 uSize = std::max(uWidth, uHeight); uSize > 1; uSize /= 2) ++uLevels;
    return uLevels;
}

// Adds up the levels in 64 bits. Each side halves and stops at 1, so 8x2 continues as 4x1, 2x1,
// 1x1. Every level is sized by its own FormatImageBytes call, so any rounding a format needs on
// small levels is counted.
u64 ChainBytes(Format eFormat, u32 uWidth, u32 uHeight, u32 uLevels)
{
    u64 uBytes = 0;
    for (u32 i = 0; i < uLevels; ++i) {
        uBytes += FormatImageBytes(eFormat, uWidth, uHeight);
        uWidth = std::max(1u, uWidth / 2);
        uHeight = std::max(1u, uHeight / 2);
    }
    return uBytes;
}

// The usage bits each kind of resource accepts. The create methods refuse a call with any bit
// outside its mask, so a new usage flag has no effect until it is added here.
constexpr u32 TEXTURE_USAGES = USAGE_RENDER_TARGET | USAGE_DEPTH_STENCIL | USAGE_DYNAMIC | USAGE_AUTOGEN_MIPMAP;
constexpr u32 BUFFER_USAGES = USAGE_WRITE_ONLY | USAGE_DYNAMIC | USAGE_SOFTWARE_PROCESSING | USAGE_DONOT_CLIP |
                              USAGE_POINTS;

// Intersection of two rectangles; false when empty.
bool Intersect(const Rect& a, const Rect& b, Rect* pOut)
{
    // Built in a local first, so pOut may point at a or b; Clear relies on this when it narrows
    // its area in place.
    Rect r = {std::max(a.iLeft, b.iLeft), std::max(a.iTop, b.iTop), std::min(a.iRight, b.iRight),
              std::min(a.iBottom, b.iBottom)};
    // Right and bottom are exclusive, so rectangles that only touch do not intersect: 0..100 and
    // 100..200 give left 100, right 100, which is empty. pOut is left as it was in that case.
    if (r.iLeft >= r.iRight || r.iTop >= r.iBottom) return false;
    *pOut = r;
    return true;
}

// The one encoded pixel that a clear writes everywhere in a colour level;
// 0 when it cannot be encoded.
u32 EncodeClearColor(const PixelLevel& px, u32 uColor, u8* pEncoded)
{
    const FormatInfo* pInfo = GetFormatInfo(px.eFormat);
    const u32 uBytes = pInfo->uBitsPerPixel / 8;
    // The division gives 0 for a format of fewer than 8 bits per pixel, and a pixel larger than
    // aPendingFill has nowhere to be noted. Returning 0 makes Clear write the level at once
    // instead.
    if (uBytes == 0 || uBytes > sizeof(PixelLevel::aPendingFill) ||
        !EncodePixel(px.eFormat, ColorFromArgb(uColor), pEncoded)) {
        return 0;
    }
    return uBytes;
}

// The same for a depth level: only a clear that writes every part of the
// pixel has one; 0 otherwise.
u32 EncodeClearDepth(const PixelLevel& px, f32 fZ, u32 uStencil, bool bDepth, bool bStencil, u8* pEncoded)
{
    const FormatInfo* pInfo = GetFormatInfo(px.eFormat);
    const u32 uBytes = pInfo->uBitsPerPixel / 8;
    // Depth alone qualifies only when the format has no stencil bits. With 8 stencil bits a
    // depth-only clear must keep the old stencil, which can differ from pixel to pixel, so no
    // single value would do.
    if (!(bDepth && (bStencil || pInfo->uStencilBits == 0)) || uBytes == 0 ||
        uBytes > sizeof(PixelLevel::aPendingFill)) {
        return 0;
    }
    // Starting from zeros gives a known value to any bits the write below does not touch.
    std::memset(pEncoded, 0, sizeof(PixelLevel::aPendingFill));
    WriteDepthStencil(px.eFormat, pEncoded, fZ, uStencil, true, pInfo->uStencilBits != 0);
    return uBytes;
}

// Leaves the level unchanged when the colour cannot be encoded in its format. Clear passes a
// rectangle already clipped to the level.
void FillColor(PixelLevel& px, const Rect& r, u32 uColor)
{
    const FormatInfo* pInfo = GetFormatInfo(px.eFormat);
    const u32 uBytes = pInfo->uBitsPerPixel / 8;
    u8 encoded[16];
    if (uBytes == 0 || uBytes > sizeof(encoded) || !EncodePixel(px.eFormat, ColorFromArgb(uColor), encoded)) return;
    px.Fill(r, encoded, uBytes);
}

// The rectangle must already lie inside the level: the mask loops below turn it straight into row
// addresses without clipping. Clear intersects with the level before calling.
void FillDepth(PixelLevel& px, const Rect& r, f32 fZ, u32 uStencil, bool bDepth, bool bStencil)
{
    const FormatInfo* pInfo = GetFormatInfo(px.eFormat);
    const u32 uBytes = pInfo->uBitsPerPixel / 8;
    // A clear that writes every part of the pixel: encode it once.
    if ((bDepth && (bStencil || pInfo->uStencilBits == 0)) && uBytes > 0 && uBytes <= 16) {
        u8 encoded[16] = {};
        WriteDepthStencil(px.eFormat, encoded, fZ, uStencil, true, pInfo->uStencilBits != 0);
        px.Fill(r, encoded, uBytes);
        return;
    }
    // Depth or stencil alone keeps the other part of each pixel. The write
    // sets some bits and keeps the rest, the same in every pixel: found once
    // by writing over a pixel of zeros and one of ones, then applied to each
    // pixel as two masks.
    if (uBytes == 0 || uBytes > 16) return;
    u8 set[16] = {}, keep[16];
    std::memset(keep, 0xFF, sizeof(keep));
    // A refused write gives no usable masks, so the pixels stay as they are.
    if (!WriteDepthStencil(px.eFormat, set, fZ, uStencil, bDepth, bStencil)) return;
    WriteDepthStencil(px.eFormat, keep, fZ, uStencil, bDepth, bStencil);
    // Say the write stores 5 in the low four bits of a byte. Over zeros it gives 0x05, over ones
    // 0xF5, and 0xF5 & ~0x05 leaves 0xF0: just the untouched bits. A pixel byte of 0x3C then
    // becomes (0x3C & 0xF0) | 0x05 = 0x35.
    for (u32 i = 0; i < uBytes; ++i) keep[i] = static_cast<u8>(keep[i] & ~set[i]);
    // Four-byte pixels are masked as one word instead of byte by byte. The memcpy calls avoid
    // alignment and aliasing trouble, and byte order does not matter because masks and pixels are
    // loaded the same way.
    if (uBytes == 4) {
        u32 uSet, uKeep;
        std::memcpy(&uSet, set, 4);
        std::memcpy(&uKeep, keep, 4);
        for (s32 y = r.iTop; y < r.iBottom; ++y) {
            u8* pRow = px.Row(static_cast<u32>(y)) + static_cast<size_t>(r.iLeft) * 4;
            for (s32 x = r.iLeft; x < r.iRight; ++x, pRow += 4) {
                u32 v;
                std::memcpy(&v, pRow, 4);
                v = (v & uKeep) | uSet;
                std::memcpy(pRow, &v, 4);
            }
        }
        return;
    }
    for (s32 y = r.iTop; y < r.iBottom; ++y) {
        u8* pRow = px.Row(static_cast<u32>(y)) + static_cast<size_t>(r.iLeft) * uBytes;
        for (s32 x = r.iLeft; x < r.iRight; ++x, pRow += uBytes) {
            for (u32 i = 0; i < uBytes; ++i) pRow[i] = static_cast<u8>((pRow[i] & keep[i]) | set[i]);
        }
    }
}

// Copies rectangle rs of src into rd of dst, scaling with eFilter and converting formats.
void CopyRegion(const PixelLevel& src, const Rect& rs, PixelLevel& dst, const Rect& rd, u32 eFilter)
{
    const u32 uSw = static_cast<u32>(rs.iRight - rs.iLeft), uSh = static_cast<u32>(rs.iBottom - rs.iTop);
    const u32 uDw = static_cast<u32>(rd.iRight - rd.iLeft), uDh = static_cast<u32>(rd.iBottom - rd.iTop);
    const FormatInfo* pSrc = GetFormatInfo(src.eFormat);
    const FormatInfo* pDst = GetFormatInfo(dst.eFormat);
    // With equal formats and sizes there is nothing to convert or filter, so the raw bytes are
    // copied. This goes row by row because the rectangles may be narrower than their levels and
    // the pitches may differ. memcpy needs memory that does not overlap, which holds because
    // StretchRect refuses to copy a surface onto itself.
    if (src.eFormat == dst.eFormat && uSw == uDw && uSh == uDh) {
        const u32 uBytes = pSrc->uBitsPerPixel / 8;
        for (u32 y = 0; y < uSh; ++y) {
            std::memcpy(dst.Row(static_cast<u32>(rd.iTop) + y) + static_cast<size_t>(rd.iLeft) * uBytes,
                        src.Row(static_cast<u32>(rs.iTop) + y) + static_cast<size_t>(rs.iLeft) * uBytes,
                        static_cast<size_t>(uSw) * uBytes);
        }
        return;
    }
    // The general path decodes, scales, then encodes, so the filter works on colours and the two
    // formats need not match. Only the source rectangle is decoded, which keeps pixels outside it
    // from bleeding into a filtered edge.
    ColorImage image;
    image.Resize(uSw, uSh);
    for (u32 y = 0; y < uSh; ++y) {
        for (u32 x = 0; x < uSw; ++x) {
            DecodeOnePixel(src.eFormat, src.bytes.data(), src.uPitch, static_cast<u32>(rs.iLeft) + x,
                           static_cast<u32>(rs.iTop) + y, &image.At(x, y));
        }
    }
    const ColorImage scaled =
        ScaleImage(image, uDw, uDh, eFilter == FILTER_LINEAR ? IMAGE_FILTER_LINEAR : IMAGE_FILTER_POINT);
    const u32 uBytes = pDst->uBitsPerPixel / 8;
    for (u32 y = 0; y < uDh; ++y) {
        u8* pRow = dst.Row(static_cast<u32>(rd.iTop) + y) + static_cast<size_t>(rd.iLeft) * uBytes;
        for (u32 x = 0; x < uDw; ++x, pRow += uBytes) EncodePixel(dst.eFormat, scaled.At(x, y), pRow);
    }
}

}  // namespace

// ---------------------------------------------------------------- textures --
Result CheckedDevice::CreateTexture(u32 uWidth, u32 uHeight, u32 uLevels, u32 uUsage, Format eFormat, Pool ePool,
                                     Texture** ppTexture)
{
    DEVICE_LOCK;
    return CreateTextureLocked(uWidth, uHeight, uLevels, uUsage, eFormat, ePool, ppTexture);
}

// Takes no lock itself; CreateTexture locks and then forwards here. Once ppTexture is known to be
// non-null it is set to null, so the failure returns after that leave the caller with no stale
// pointer.
Result CheckedDevice::CreateTextureLocked(u32 uWidth, u32 uHeight, u32 uLevels, u32 uUsage, Format eFormat,
                                           Pool ePool, Texture** ppTexture)
{
    if (ppTexture == nullptr) return RESULT_INVALID_CALL;
    *ppTexture = nullptr;
    if (uWidth == 0 || uHeight == 0 || uWidth > m_caps.uMaxTextureWidth || uHeight > m_caps.uMaxTextureHeight ||
        ePool > POOL_SCRATCH || (uUsage & ~TEXTURE_USAGES) != 0) {
        return RESULT_INVALID_CALL;
    }
    const bool bTarget = (uUsage & (USAGE_RENDER_TARGET | USAGE_DEPTH_STENCIL)) != 0;
    // Targets must be in the default pool, a dynamic texture cannot be managed, and one texture
    // cannot be both a colour and a depth target.
    if ((bTarget && ePool != POOL_DEFAULT) || ((uUsage & USAGE_DYNAMIC) && ePool == POOL_MANAGED) ||
        ((uUsage & USAGE_RENDER_TARGET) && (uUsage & USAGE_DEPTH_STENCIL))) {
        return RESULT_INVALID_CALL;
    }
    // The scratch pool skips the device's support check; there the format only has to be a known
    // one.
    if (ePool != POOL_SCRATCH && !CheckedSupportsFormat(eFormat, uUsage, RESOURCE_TEXTURE, false)) {
        return RESULT_INVALID_CALL;
    }
    if (ePool == POOL_SCRATCH && !IsKnownFormat(eFormat)) return RESULT_INVALID_CALL;
    // Block formats need whole 4x4 blocks at the top level: 8x12 passes, 10x12 does not. Lower
    // levels are not held to this.
    if (IsBlockFormat(eFormat) && ((uWidth % 4) != 0 || (uHeight % 4) != 0)) return RESULT_INVALID_CALL;
    const u32 uMaxLevels = FullChainLength(uWidth, uHeight);
    if (uUsage & USAGE_AUTOGEN_MIPMAP) {
        uLevels = 1;  // the lower levels are made by the device, not stored
    }
    // Zero asks for the full chain, so 64x16 gets 7 levels, while an explicit 8 is refused below.
    // This has to follow the autogen case, which has already set the count to 1 and so is not
    // expanded here.
    if (uLevels == 0) uLevels = uMaxLevels;
    if (uLevels > uMaxLevels) return RESULT_INVALID_CALL;
    const u64 uBytes = ChainBytes(eFormat, uWidth, uHeight, uLevels);
    if (uBytes == 0) return RESULT_INVALID_CALL;
    if (ePool == POOL_DEFAULT) {
        // Reserving comes after the argument checks, so a call refused by them takes nothing from
        // video memory.
        const Result eReserve = ReserveVideoMemory(uBytes);
        if (eReserve != RESULT_OK) return eReserve;
    }
    // The texture is given the number of bytes reserved for it, which is 0 outside the default
    // pool because nothing was reserved there.
    auto* p = new CheckedTexture(shared_from_this(), uWidth, uHeight, uLevels, uUsage, eFormat, ePool,
                                  ePool == POOL_DEFAULT ? uBytes : 0);
    Register(p);
    *ppTexture = p;
    return RESULT_OK;
}

// ----------------------------------------------------------------- buffers --
Result CheckedDevice::CreateVertexBuffer(u32 uLength, u32 uUsage, u32 uFvf, Pool ePool, VertexBuffer** ppBuffer)
{
    DEVICE_LOCK;
    if (ppBuffer == nullptr) return RESULT_INVALID_CALL;
    *ppBuffer = nullptr;
    if (uLength == 0 || (uUsage & ~BUFFER_USAGES) != 0 || ePool > POOL_SYSTEM_MEM ||
        ((uUsage & USAGE_DYNAMIC) && ePool == POOL_MANAGED)) {
        return RESULT_INVALID_CALL;
    }
    // A format of 0 skips this check. Any other must have a valid stride, and the buffer must hold
    // at least one vertex: with a stride of 20, a length of 16 is refused and 20 is accepted.
    if (uFvf != 0 && (VertexFormatStride(uFvf) == 0 || uLength < VertexFormatStride(uFvf))) {
        return RESULT_INVALID_CALL;
    }
    if (ePool == POOL_DEFAULT) {
        const Result eReserve = ReserveVideoMemory(uLength);
        if (eReserve != RESULT_OK) return eReserve;
    }
    auto* p = new CheckedVertexBuffer(shared_from_this(), uLength, uUsage, uFvf, ePool);
    Register(p);
    *ppBuffer = p;
    return RESULT_OK;
}

Result CheckedDevice::CreateIndexBuffer(u32 uLength, u32 uUsage, Format eFormat, Pool ePool, IndexBuffer** ppBuffer)
{
    DEVICE_LOCK;
    if (ppBuffer == nullptr) return RESULT_INVALID_CALL;
    *ppBuffer = nullptr;
    // Same usage and pool rules as for vertex buffers: no scratch pool, and no dynamic buffer in
    // the managed pool. The format must be one of the two index formats.
    if (uLength == 0 || (uUsage & ~BUFFER_USAGES) != 0 || ePool > POOL_SYSTEM_MEM ||
        ((uUsage & USAGE_DYNAMIC) && ePool == POOL_MANAGED) || (eFormat != FMT_INDEX16 && eFormat != FMT_INDEX32)) {
        return RESULT_INVALID_CALL;
    }
    if (ePool == POOL_DEFAULT) {
        const Result eReserve = ReserveVideoMemory(uLength);
        if (eReserve != RESULT_OK) return eReserve;
    }
    auto* p = new CheckedIndexBuffer(shared_from_this(), uLength, uUsage, eFormat, ePool);
    Register(p);
    *ppBuffer = p;
    return RESULT_OK;
}

// ---------------------------------------------------------------- surfaces --
Result CheckedDevice::CreateOffscreenPlainSurface(u32 uWidth, u32 uHeight, Format eFormat, Pool ePool,
                                                   Surface** ppSurface)
{
    DEVICE_LOCK;
    if (ppSurface == nullptr) return RESULT_INVALID_CALL;
    *ppSurface = nullptr;
    // Unlike textures, plain surfaces may not be managed, and depth formats are refused whatever
    // the pool.
    if (ePool == POOL_MANAGED || ePool > POOL_SCRATCH || IsDepthFormat(eFormat)) return RESULT_INVALID_CALL;
    if (uWidth == 0 || uHeight == 0 || uWidth > m_caps.uMaxTextureWidth || uHeight > m_caps.uMaxTextureHeight) {
        return RESULT_INVALID_CALL;
    }
    // As for textures, scratch needs only a known format, while the other pools need one the
    // device supports for surfaces.
    if (ePool == POOL_SCRATCH ? !IsKnownFormat(eFormat)
                              : !CheckedSupportsFormat(eFormat, 0, RESOURCE_SURFACE, false)) {
        return RESULT_INVALID_CALL;
    }
    if (IsBlockFormat(eFormat) && ((uWidth % 4) != 0 || (uHeight % 4) != 0)) return RESULT_INVALID_CALL;
    const u64 uBytes = FormatImageBytes(eFormat, uWidth, uHeight);
    if (uBytes == 0) return RESULT_INVALID_CALL;
    if (ePool == POOL_DEFAULT) {
        const Result eReserve = ReserveVideoMemory(uBytes);
        if (eReserve != RESULT_OK) return eReserve;
    }
    auto* p = new CheckedSurface(shared_from_this(), eFormat, uWidth, uHeight, 0, ePool, true,
                                  ePool == POOL_DEFAULT ? uBytes : 0);
    Register(p);
    *ppSurface = p;
    return RESULT_OK;
}

// ------------------------------------------------------------------ copies --
Result CheckedDevice::StretchRect(Surface* pSource, const Rect* pSourceRect, Surface* pDest, const Rect* pDestRect,
                                   u32 eFilter)
{
    DEVICE_LOCK;
    // dynamic_cast gives null both for a null argument and for an object of another class, so the
    // one null test below covers both.
    auto* pSrc = dynamic_cast<CheckedSurface*>(pSource);
    auto* pDst = dynamic_cast<CheckedSurface*>(pDest);
    Result eResult = RESULT_INVALID_CALL;
    if (pSrc != nullptr && pDst != nullptr && pSrc->Owner() == this && pDst->Owner() == this && pSrc != pDst &&
        pSrc->ObjectPool() == POOL_DEFAULT && pDst->ObjectPool() == POOL_DEFAULT && eFilter <= FILTER_LINEAR) {
        PixelLevel& src = pSrc->Pixels();
        PixelLevel& dst = pDst->Pixels();
        const bool bDepth = IsDepthFormat(src.eFormat) || IsDepthFormat(dst.eFormat);
        // Destination: a render target or a plain surface, never a plain texture level.
        const bool bDestOk = (pDst->Usage() & USAGE_RENDER_TARGET) != 0 ||
                             (pDst->Container() == nullptr && pDst->Usage() == 0);
        Rect rs, rd;
        if (bDepth) {
            // Depth copies: whole surfaces of one format and size, unscaled, outside a scene.
            if (src.eFormat == dst.eFormat && src.uWidth == dst.uWidth && src.uHeight == dst.uHeight &&
                pSourceRect == nullptr && pDestRect == nullptr && eFilter != FILTER_LINEAR && !m_bInScene) {
                const Rect all = {0, 0, static_cast<s32>(src.uWidth), static_cast<s32>(src.uHeight)};
                // The renderer gets the first try. If there is none or it declines, the copy is
                // done on the bytes in memory.
                if (!(m_pRenderer && m_pRenderer->StretchRect(pSrc, all, pDst, all, eFilter))) {
                    // The source bytes may be behind, because a clear was only noted or the
                    // renderer drew since, so they are brought up to date before being copied.
                    SyncForMemory(pSrc);
                    dst.bytes = src.bytes;
                    // The destination is replaced whole, so it needs no sync first, but a clear
                    // still noted on it must be dropped or it would later stand for the pixels in
                    // place of the copy.
                    dst.uPendingFillBytes = 0;
                    MemoryWritten(pDst);
                } else {
                    dst.bRendererNewer = true;
                }
                eResult = RESULT_OK;
            }
        } else if (bDestOk && !IsBlockFormat(src.eFormat) && !IsBlockFormat(dst.eFormat) &&
                   ResolveRect(pSourceRect, src.uWidth, src.uHeight, src.eFormat, &rs) &&
                   ResolveRect(pDestRect, dst.uWidth, dst.uHeight, dst.eFormat, &rd)) {
            // When the device status is not OK the call still succeeds, but no pixels are copied.
            if (m_eStatus == DEVICE_STATUS_OK) {
                if (m_pRenderer && m_pRenderer->StretchRect(pSrc, rs, pDst, rd, eFilter)) {
                    // The result now exists on the renderer's side only; the flag marks the bytes
                    // in memory as out of date.
                    dst.bRendererNewer = true;
                } else {
                    SyncForMemory(pSrc);
                    // The destination is synced too, unlike in the depth copy: its rectangle may
                    // cover just part of the level, and the pixels around it must be current
                    // before the bytes count as the newest.
                    SyncForMemory(pDst);
                    CopyRegion(src, rs, dst, rd, eFilter);
                    MemoryWritten(pDst);
                }
            }
            eResult = RESULT_OK;
        }
    }
    // Refused calls are recorded too, with their result. A null surface is written as serial 0.
    if (m_bRecording) m_frame.copies.push_back({pSource ? pSource->GetSerial() : 0, pDest ? pDest->GetSerial() : 0, eFilter, eResult});
    return eResult;
}

Result CheckedDevice::GetRenderTargetData(Surface* pRenderTarget, Surface* pDest)
{
    DEVICE_LOCK;
    auto* pSrc = dynamic_cast<CheckedSurface*>(pRenderTarget);
    auto* pDst = dynamic_cast<CheckedSurface*>(pDest);
    Result eResult = RESULT_INVALID_CALL;
    // The source must be a render target and the destination must be in system memory. The check
    // below also wants equal format and size, because the bytes are copied as they are, without
    // scaling or conversion.
    if (pSrc != nullptr && pDst != nullptr && pSrc->Owner() == this && pDst->Owner() == this &&
        (pSrc->Usage() & USAGE_RENDER_TARGET) != 0 && pDst->ObjectPool() == POOL_SYSTEM_MEM) {
        PixelLevel& src = pSrc->Pixels();
        PixelLevel& dst = pDst->Pixels();
        if (src.eFormat == dst.eFormat && src.uWidth == dst.uWidth && src.uHeight == dst.uHeight) {
            // Brings what the renderer drew, or a clear that was only noted, into the source bytes
            // before they are copied.
            SyncForMemory(pSrc);
            dst.bytes = src.bytes;
            dst.uPendingFillBytes = 0;
            MemoryWritten(pDst);
            eResult = RESULT_OK;
        }
    }
    if (m_bRecording) m_frame.copies.push_back(
        {pRenderTarget ? pRenderTarget->GetSerial() : 0, pDest ? pDest->GetSerial() : 0, 0, eResult});
    return eResult;
}

Result CheckedDevice::UpdateTexture(Texture* pSource, Texture* pDest)
{
    DEVICE_LOCK;
    auto* pSrc = dynamic_cast<CheckedTexture*>(pSource);
    auto* pDst = dynamic_cast<CheckedTexture*>(pDest);
    Result eResult = RESULT_INVALID_CALL;
    // The copy goes one way, from system memory to the default pool. Format and top-level size
    // must match; levels are halved from there, so level i has the same size in both textures.
    if (pSrc != nullptr && pDst != nullptr && pSrc->Owner() == this && pDst->Owner() == this &&
        pSrc->ObjectPool() == POOL_SYSTEM_MEM && pDst->ObjectPool() == POOL_DEFAULT &&
        pSrc->TextureFormat() == pDst->TextureFormat() && pSrc->Level(0).uWidth == pDst->Level(0).uWidth &&
        pSrc->Level(0).uHeight == pDst->Level(0).uHeight) {
        // The chains may differ in length. Copying starts at the top and stops at the shorter one:
        // 9 levels into 4 copies levels 0 to 3.
        const u32 uLevels = std::min(pSrc->GetLevelCount(), pDst->GetLevelCount());
        for (u32 i = 0; i < uLevels; ++i) {
            pDst->Level(i).bytes = pSrc->Level(i).bytes;
            // The level's bytes are replaced whole, so a clear noted earlier must not be applied
            // over them.
            pDst->Level(i).uPendingFillBytes = 0;
            MemoryWritten(pDst->LevelSurface(i));
        }
        eResult = RESULT_OK;
    }
    if (m_bRecording) m_frame.copies.push_back({pSource ? pSource->GetSerial() : 0, pDest ? pDest->GetSerial() : 0, 0, eResult});
    return eResult;
}

// ------------------------------------------------------------------- clear --
Result CheckedDevice::Clear(u32 uRectCount, const Rect* pRects, u32 uFlags, u32 uColor, f32 fZ, u32 uStencil)
{
    DEVICE_LOCK;
    ClearRecord record{};
    record.uFlags = uFlags;
    record.uColor = uColor;
    record.fZ = fZ;
    record.uStencil = uStencil;
    // A count given without rectangles is recorded as 0, so the record never claims rectangles
    // that were not passed.
    record.uRectCount = pRects != nullptr ? uRectCount : 0;
    record.viewport = m_states.viewport;
    FillTargets(record.auRenderTargets, &record.uDepthStencil);

    Result eResult = RESULT_OK;
    const u32 kAll = CLEAR_TARGET | CLEAR_DEPTH | CLEAR_STENCIL;
    // The order of these checks matters: the depth surface is tested for null before its format is
    // looked up for stencil bits. The depth range is written as a negated test so that NaN, which
    // fails both comparisons, is refused as well.
    if (uFlags == 0 || (uFlags & ~kAll) != 0 || (uRectCount > 0 && pRects == nullptr)) {
        eResult = RESULT_INVALID_CALL;
    } else if ((uFlags & (CLEAR_DEPTH | CLEAR_STENCIL)) != 0 && m_pDepth == nullptr) {
        eResult = RESULT_INVALID_CALL;
    } else if ((uFlags & CLEAR_STENCIL) != 0 && GetFormatInfo(m_pDepth->Pixels().eFormat)->uStencilBits == 0) {
        eResult = RESULT_INVALID_CALL;
    } else if ((uFlags & CLEAR_DEPTH) != 0 && !(fZ >= 0.0f && fZ <= 1.0f)) {
        eResult = RESULT_INVALID_CALL;
    }
    // The renderer clears first if there is one. If it returns false, control falls to the branch
    // below, which clears in memory. With a device status other than OK neither branch runs, and a
    // valid call still returns RESULT_OK.
    if (eResult == RESULT_OK && m_eStatus == DEVICE_STATUS_OK && m_pRenderer &&
        m_pRenderer->Clear(uRectCount, pRects, uFlags, uColor, fZ, uStencil)) {
        if (uFlags & CLEAR_TARGET) {
            for (CheckedSurface* pTarget : m_apTargets) {
                if (pTarget != nullptr) pTarget->Pixels().bRendererNewer = true;
            }
        }
        // m_pDepth cannot be null here, because a depth or stencil clear without a depth surface
        // was refused above.
        if (uFlags & (CLEAR_DEPTH | CLEAR_STENCIL)) m_pDepth->Pixels().bRendererNewer = true;
    } else if (eResult == RESULT_OK && m_eStatus == DEVICE_STATUS_OK) {
        const Viewport& v = m_states.viewport;
        // The clear is limited to the viewport, and to the scissor rectangle when that test is on.
        // Width and height become exclusive edges: x 10 and width 20 give 10 to 30.
        Rect area = {static_cast<s32>(v.uX), static_cast<s32>(v.uY), static_cast<s32>(v.uX + v.uWidth),
                     static_cast<s32>(v.uY + v.uHeight)};
        bool bAny = true;
        if (m_states.renderStates[RS_SCISSOR_TEST_ENABLE] != 0) {
            // If the two do not meet, area keeps the viewport, so bAny has to be tested before
            // area is used.
            bAny = Intersect(area, m_states.scissor, &area);
        }
        const bool bRects = pRects != nullptr && uRectCount > 0;
        const u32 uPieces = bRects ? uRectCount : 1;
        const bool bDepthPart = (uFlags & CLEAR_DEPTH) != 0, bStencilPart = (uFlags & CLEAR_STENCIL) != 0;
        // One surface: a clear that covers the whole level and writes whole
        // pixels is only noted (the frame's targets are cleared every pass and
        // mostly never read back); any other is written at once.
        auto clearSurface = [&](CheckedSurface* pSurface, bool bColor) {
            PixelLevel& px = pSurface->Pixels();
            const Rect level = {0, 0, static_cast<s32>(px.uWidth), static_cast<s32>(px.uHeight)};
            u8 encoded[sizeof(PixelLevel::aPendingFill)] = {};
            const u32 uBytes = bColor ? EncodeClearColor(px, uColor, encoded)
                                      : EncodeClearDepth(px, fZ, uStencil, bDepthPart, bStencilPart, encoded);
            // Noting a clear is possible only without a renderer and without a rectangle list, and
            // when the clipped area covers the level. For a 640x480 level, a viewport of 640x480
            // at 0,0 qualifies and one of 639x480 does not.
            const bool bWhole = bAny && !bRects && !m_pRenderer && area.iLeft <= 0 && area.iTop <= 0 &&
                                area.iRight >= level.iRight && area.iBottom >= level.iBottom;
            if (bWhole && uBytes != 0) {
                // The new pixel replaces any earlier noted one, and the old bytes need no sync
                // because none of them survive.
                std::memcpy(px.aPendingFill, encoded, sizeof(encoded));
                px.uPendingFillBytes = uBytes;
                px.bRendererNewer = false;
                // This path returns before MemoryWritten, so the version is raised here to mark
                // the contents as changed.
                ++px.uVersion;
                return;
            }
            // Depth or stencil alone over a noted clear of the whole level:
            // the noted pixel takes the write, and the bytes stay unwritten.
            if (bWhole && !bColor && px.uPendingFillBytes != 0) {
                // After a clear to depth 1 and stencil 0, a stencil-only clear to 5 turns the
                // noted pixel into depth 1, stencil 5. This works because a noted clear means that
                // every pixel of the level has that same value.
                WriteDepthStencil(px.eFormat, px.aPendingFill, fZ, uStencil, bDepthPart, bStencilPart);
                px.bRendererNewer = false;
                ++px.uVersion;
                return;
            }
            // From here on only part of the level, or part of each pixel, may change, so the bytes
            // must first hold the current contents, including any noted clear.
            SyncForMemory(pSurface);
            // Without a rectangle list there is one piece, the area itself. With an empty area the
            // loop does not run.
            for (u32 i = 0; bAny && i < uPieces; ++i) {
                Rect piece = area;
                // Each rectangle is clipped to the area and then to the level, since the viewport
                // may reach past a smaller surface. One that ends up empty is skipped and the rest
                // go on.
                if (bRects && !Intersect(area, pRects[i], &piece)) continue;
                Rect r;
                if (!Intersect(piece, level, &r)) continue;
                if (bColor) {
                    FillColor(px, r, uColor);
                } else {
                    FillDepth(px, r, fZ, uStencil, bDepthPart, bStencilPart);
                }
            }
            MemoryWritten(pSurface);
        };
        if (uFlags & CLEAR_TARGET) {
            // Empty slots are skipped, so a colour clear with no target bound succeeds without
            // writing anything.
            for (CheckedSurface* pTarget : m_apTargets) {
                if (pTarget != nullptr) clearSurface(pTarget, true);
            }
        }
        if (uFlags & (CLEAR_DEPTH | CLEAR_STENCIL)) clearSurface(m_pDepth, false);
    }
    record.eResult = eResult;
    // Recorded whatever the result, with the targets and viewport as they were when the call came
    // in.
    if (m_bRecording) m_frame.clears.push_back(record);
    return eResult;
}

// Writes the serials of the bound targets, with 0 for an empty slot. pTargets must have room for
// MAX_RENDER_TARGETS entries, as each one is written.
void CheckedDevice::FillTargets(u32* pTargets, u32* pDepth)
{
    for (u32 i = 0; i < MAX_RENDER_TARGETS; ++i) {
        pTargets[i] = m_apTargets[i] != nullptr ? m_apTargets[i]->GetSerial() : 0;
    }
    *pDepth = m_pDepth != nullptr ? m_pDepth->GetSerial() : 0;
}

}  // namespace plat
