/*
 * Turns an image bundle, a render-target request or a bare count into an array of texture entries,
 * and hands readers the entry each slot resolves to. The three makers refuse a set that is not
 * empty, get the array from AllocEntries, set up the entries, and store count and state last.
 * Readers and sampler setters go through GetEntry, which follows one pResolved pointer, so a
 * linked slot acts on another set's entry. Init comes before the first make, and Release before a
 * second one.
 */
#include "graphics/ctexture.h"

#include <cstdio>
#include <new>
#include <vector>

#include "graphics/crecoverresourcemanager.h"
#include "graphics/draw_host.h"
#include "graphics/render_host.h"
#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "platform/device.h"
#include "base/byte_view.h"
#include "system/shared_state.h"

using namespace plat;

namespace {

constexpr s32 CAPTURE_RENDER_MODE = 3;

// Sampler codes of a loaded or created entry, which resolves to itself.
void SetOwnEntryDefaults(TextureEntry* pEntry)
{
    pEntry->iAddressU = TEX_ADDRESS_WRAP;
    pEntry->iAddressV = TEX_ADDRESS_WRAP;
    pEntry->iMagFilter = TEX_FILTER_LINEAR;
    pEntry->iMinFilter = TEX_FILTER_LINEAR;
    // Reads the level count, so the texture must be made before this runs. A one-level texture
    // gets no mip filter; an entry whose load failed gets the linear one.
    const bool bOneLevel = pEntry->pTexture != nullptr && pEntry->pTexture->GetLevelCount() == 1;
    pEntry->iMipFilter = bOneLevel ? TEX_FILTER_NONE : TEX_FILTER_LINEAR;
    pEntry->pResolved = pEntry;
}

}  // namespace

s32 ReadTextureBundle(const void* pBundle, size_t uSize, TextureBundleImage* pImages)
{
    const ByteView view(pBundle, uSize);
    TextureBundleHeader head;
    // The count must fit the s32 result. For a count of 2 the offset table takes bytes 12 to 19,
    // and the data range must lie within uSize as well.
    if (!view.Read(0, &head) || head.uCount == 0 || head.uCount > u32(INT32_MAX) ||
        !view.HasArray(sizeof(head), head.uCount, sizeof(u32)) || !view.Has(head.uDataOffset, head.uDataEnd)) {
        return -1;
    }
    const ByteView data = view.Sub(head.uDataOffset, head.uDataEnd);
    u32 uPrevious = 0;
    for (u32 i = 0; i < head.uCount; ++i) {
        const u32 uOffset = view.Get<u32>(sizeof(head) + size_t(i) * sizeof(u32));
        // An image ends where the next one begins, the last at uDataEnd: offsets 0 and 100 with
        // uDataEnd 250 give sizes 100 and 150. Equal offsets pass and give an image of size 0.
        const u32 uEnd =
            i + 1 < head.uCount ? view.Get<u32>(sizeof(head) + size_t(i + 1) * sizeof(u32)) : head.uDataEnd;
        if (uOffset < uPrevious || uEnd < uOffset || !data.Has(uOffset, uEnd - uOffset)) {
            return -1;
        }
        if (pImages != nullptr) {
            pImages[i] = {data.Data() + uOffset, uEnd - uOffset};
        }
        uPrevious = uOffset;
    }
    return s32(head.uCount);
}

CTexture::~CTexture()
{
    // An owner that forgot Release must not leave its entries in the recovery manager.
    if (m_pEntries != nullptr) {
        ReleaseEntries();
    }
}

void CTexture::Init()
{
    // Drops the pointer without freeing the array, so a set that still has entries must be
    // released first.
    m_pEntries = nullptr;
    m_iCount = 0;
    m_iState = TEXTURE_STATE_EMPTY;
    m_iRenderTarget = 0;
    m_Memory.Reset();
    m_bRecoverable = 1;
    m_bRegistered = 0;
}

void CTexture::Release()
{
    // Comes before the count and the render-target flag are cleared: it walks m_iCount entries and
    // looks at the flag to decide whether the memory block goes back.
    ReleaseEntries();
    m_pEntries = nullptr;
    m_iCount = 0;
    m_iFormatIndex = -1;
    m_iRenderTarget = 0;
}

void CTexture::ReleaseEntries()
{
    if (m_pEntries != nullptr) {
        // Unregistered by what was done at allocation, so a later change of
        // the recoverable flag cannot leave freed entries in the manager.
        if (m_bRegistered) {
            for (s32 i = 0; i < m_iCount; ++i) {
                GetRecoverResourceManager().UnregisterEntry(&m_pEntries[i]);
            }
        }
        for (s32 i = 0; i < m_iCount; ++i) {
            m_pEntries[i].ReleaseTexture();
        }
        delete[] m_pEntries;
        m_pEntries = nullptr;
        m_bRegistered = 0;
    }
    if (m_Memory.IsHeld() && m_iRenderTarget != 0) {
        CMemory::MemFree(&m_Memory);
    }
    m_iState = TEXTURE_STATE_EMPTY;
}

// Leaves m_iCount to the caller, which must set it to the same count, since ReleaseEntries relies
// on it to unregister and release the entries.
bool CTexture::AllocEntries(s32 iCount)
{
    m_pEntries = iCount > 0 ? new (std::nothrow) TextureEntry[size_t(iCount)] : nullptr;
    m_bRegistered = 0;
    if (m_pEntries == nullptr) {
        return false;
    }
    if (m_bRecoverable) {
        for (s32 i = 0; i < iCount; ++i) {
            GetRecoverResourceManager().RegisterEntry(&m_pEntries[i]);
        }
        m_bRegistered = 1;
    }
    return true;
}

TextureEntry* CTexture::EntryAt(s32 iIndex) const
{
    return m_pEntries != nullptr && iIndex >= 0 && iIndex < m_iCount ? &m_pEntries[iIndex] : nullptr;
}

s32 CTexture::LoadInMemory(const void* pBundle, size_t uSize, const char* pszName)
{
    if (m_iState != TEXTURE_STATE_EMPTY) {
        return -1;
    }
    const s32 iCount = ReadTextureBundle(pBundle, uSize, nullptr);
    if (iCount <= 0) {
        return -1;
    }
    std::vector<TextureBundleImage> images(static_cast<size_t>(iCount));
    // The first call only counted, to size the vector; this one reads the same bytes, so its
    // result needs no second check.
    ReadTextureBundle(pBundle, uSize, images.data());
    std::snprintf(m_szName, sizeof(m_szName), "%s", pszName != nullptr ? pszName : "");
    if (!AllocEntries(iCount)) {
        return -1;
    }
    for (s32 i = 0; i < iCount; ++i) {
        m_pEntries[i].LoadFromMemory(images[size_t(i)].pData, images[size_t(i)].uSize);
        SetOwnEntryDefaults(&m_pEntries[i]);
    }
    m_iCount = iCount;
    m_iRenderTarget = 0;
    m_iState = TEXTURE_STATE_READY;
    return iCount;
}

s32 CTexture::CreateRenderTarget(s32 iWidth, s32 iHeight, const char* /*pszLabel*/, u8 bNoAlpha, s32 iFormatIndex,
                                 s32 iCount)
{
    if (m_iState != TEXTURE_STATE_EMPTY) {
        return -1;
    }
    // A failed allocation or a count of 0 or less still makes a ready set, without entries, and
    // returns 1; GetCount tells the difference. CreateEmpty does the same.
    const s32 iEntries = AllocEntries(iCount) ? iCount : 0;
    const s32 iFormat = bNoAlpha ? 1 : iFormatIndex;
    for (s32 i = 0; i < iEntries; ++i) {
        TextureEntry& entry = m_pEntries[i];
        entry.iFormat = GetTargetFormat(iFormat);
        entry.CreateRenderTarget(iWidth, iHeight, iFormat);
        SetOwnEntryDefaults(&entry);
    }
    m_iCount = iEntries;
    m_iFormatIndex = iFormat;
    m_iRenderTarget = 1;
    m_iState = TEXTURE_STATE_READY;
    return 1;
}

s32 CTexture::CreateEmpty(const char* /*pszLabel*/, s32 iCount)
{
    if (m_iState != TEXTURE_STATE_EMPTY) {
        return -1;
    }
    const s32 iEntries = AllocEntries(iCount) ? iCount : 0;
    for (s32 i = 0; i < iEntries; ++i) {
        m_pEntries[i].pResolved = nullptr;  // the rest as a new entry: clamp, linear, no mip filter, kind 0
    }
    m_iCount = iEntries;
    m_iRenderTarget = 0;
    m_iState = TEXTURE_STATE_READY;
    return 1;
}

s32 CTexture::LinkEntry(const CTexture* pOther, s32 iSource, s32 iDest)
{
    TextureEntry* pDest = EntryAt(iDest);
    if (pDest == nullptr || pOther == nullptr) {
        return -1;
    }
    const TextureEntry* pSource = pOther->EntryAt(iSource);
    // Copies the source's target, not its address: if the source slot points at entry X, this one
    // points at X too and does not follow when the source is linked elsewhere later. The link
    // keeps nothing alive, so the set that owns X must outlive its use here.
    pDest->pResolved = pSource != nullptr ? pSource->pResolved : nullptr;
    return 1;
}

s32 CTexture::SetEntry(TextureEntry* pEntry, s32 iIndex)
{
    TextureEntry* pDest = EntryAt(iIndex);
    if (pDest == nullptr || pEntry == nullptr) {
        return -1;
    }
    // Stored as given, without following pEntry's own pResolved, so GetEntry returns pEntry
    // itself.
    pDest->pResolved = pEntry;
    return 1;
}

TextureEntry* CTexture::GetEntry(s32 iIndex) const
{
    const TextureEntry* pEntry = EntryAt(iIndex);
    return pEntry != nullptr ? pEntry->pResolved : nullptr;
}

s32 CTexture::GetWidth(s32 iIndex) const
{
    const TextureEntry* pEntry = GetEntry(iIndex);
    return pEntry != nullptr ? pEntry->GetWidth() : 0;
}

s32 CTexture::GetHeight(s32 iIndex) const
{
    const TextureEntry* pEntry = GetEntry(iIndex);
    return pEntry != nullptr ? pEntry->GetHeight() : 0;
}

void CTexture::SetAddressU(s32 iIndex, s32 iCode)
{
    // Writes to the resolved entry, so slots linked to it, in this set or another, see the new
    // code too; the three setters below work alike.
    if (TextureEntry* pEntry = GetEntry(iIndex)) pEntry->iAddressU = iCode;
}

void CTexture::SetAddressV(s32 iIndex, s32 iCode)
{
    if (TextureEntry* pEntry = GetEntry(iIndex)) pEntry->iAddressV = iCode;
}

void CTexture::SetMagFilter(s32 iIndex, s32 iCode)
{
    if (TextureEntry* pEntry = GetEntry(iIndex)) pEntry->iMagFilter = iCode;
}

void CTexture::SetMinFilter(s32 iIndex, s32 iCode)
{
    if (TextureEntry* pEntry = GetEntry(iIndex)) pEntry->iMinFilter = iCode;
}

s32 CTexture::BeginRenderToEntry(s32 iIndex)
{
    const TextureEntry* pEntry = GetEntry(iIndex);
    Device* pDevice = GetRenderDevice();
    if (pEntry == nullptr || pEntry->pSurface == nullptr || pDevice == nullptr) {
        return -1;
    }
    // The noted binding and pass mode live in the set, one pair for all its entries, so a second
    // begin before they are put back overwrites them.
    m_iSavedOffscreen = IsOffscreenTargetBound() ? 1 : 0;
    if (m_iSavedOffscreen) {
        UnmarkOffscreenTargetBound();
    }
    m_iSavedPassMode = GetRenderPassMode();
    SetRenderPassMode(0);
    pDevice->SetRenderTarget(0, pEntry->pSurface);
    pDevice->SetDepthStencilSurface(nullptr);
    ResetRenderStateCache();
    return 1;
}

s32 CTexture::CaptureScreen(s32 iIndex)
{
    if (iIndex >= GetCount() || BeginRenderToEntry(iIndex) < 0) {
        return -1;
    }
    const u32 uSavedMode = GetRenderMode();
    SetRenderMode(CAPTURE_RENDER_MODE);
    SetAlphaRef(0.0f);
    SetStageTexture(0, GetOffscreenColorEntry());
    Set2DRenderState(0);
    DrawSprite(nullptr, 0.0f);
    // The render mode goes back first, then the pass mode, then the off-screen targets, which are
    // bound again only if they were bound at the start.
    SetRenderMode(uSavedMode);
    SetRenderPassMode(m_iSavedPassMode);
    if (m_iSavedOffscreen) {
        RebindOffscreenTarget();
    }
    return 1;
}
