// Objects of the checked device: counting, buffers, surfaces, textures,
// declarations and shaders.
#include "platform/checked/checked_objects.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/checked/checked_device.h"

namespace plat {
namespace {

// Implements the storage, locking and lifetime of the objects a checked device creates. Each
// object holds a shared pointer to its device and counts references and bindings under the
// device's mutex; it can go only when both counts are zero. A texture owns its levels and one
// surface per level, and such a surface passes pixel access, locks and reference counting on to
// the texture. Vertex and index buffers share BufferStore, which tracks written bytes and the
// ranges draws have read. Surface and texture locks synchronise before memory is handed out, and
// unlocks report it as written.
std::atomic<u32> g_uNextSerial{1};

// Blocks are 4 by 4 pixels, but the last one may stick out over the edge. With a width of 10, a
// right side of 8 or 10 passes and 9 fails.
bool IsMultipleOf4OrEdge(s32 v, u32 uEdge) { return (v % 4) == 0 || static_cast<u32>(v) == uEdge; }

// Pitch and address of rectangle r (already checked) of a level.
void FillLock(PixelLevel& px, const Rect& r, LockedRect* pLocked)
{
    const FormatInfo* pInfo = GetFormatInfo(px.eFormat);
    const bool bBlock = pInfo->uBlockBytes != 0;
    const u32 uRow = bBlock ? static_cast<u32>(r.iTop) / 4 : static_cast<u32>(r.iTop);
    // For block formats both coordinates count blocks: left 8, top 8 and 16 bytes a block give
    // block row 2 and byte 32. Otherwise left 10 at 32 bits a pixel gives byte 40.
    const size_t uColumnBytes = bBlock ? static_cast<size_t>(r.iLeft / 4) * pInfo->uBlockBytes
                                       : static_cast<size_t>(r.iLeft) * pInfo->uBitsPerPixel / 8;
    pLocked->iPitch = static_cast<s32>(px.uPitch);
    pLocked->pBits = px.Row(uRow) + uColumnBytes;
}

}  // namespace

u32 NextObjectSerial() { return g_uNextSerial.fetch_add(1); }

// Copies deeply and keeps the present allocation when the sizes match. If memory runs out the
// target ends up empty, with size 0, so the size tells whether the copy worked.
ZeroedBytes& ZeroedBytes::operator=(const ZeroedBytes& other)
{
    if (this == &other) return *this;
    if (m_uSize != other.m_uSize) {
        std::free(m_pData);
        // malloc is enough here, as the copy below overwrites all the bytes.
        m_pData = other.m_uSize != 0 ? static_cast<u8*>(std::malloc(other.m_uSize)) : nullptr;
        m_uSize = m_pData != nullptr ? other.m_uSize : 0;
    }
    if (m_uSize != 0) std::memcpy(m_pData, other.m_pData, m_uSize);
    return *this;
}

// The old block is freed first, so its contents are lost even if the new allocation fails. Size
// then reads 0, as it does for a request of 0 bytes.
void ZeroedBytes::AssignZeroed(size_t uSize)
{
    std::free(m_pData);
    m_pData = uSize != 0 ? static_cast<u8*>(std::calloc(uSize, 1)) : nullptr;
    m_uSize = m_pData != nullptr ? uSize : 0;
}

void PixelLevel::Allocate(Format eFmt, u32 uW, u32 uH)
{
    eFormat = eFmt;
    uWidth = uW;
    uHeight = uH;
    uPitch = FormatRowPitch(eFmt, uW);
    uRows = FormatRowCount(eFmt, uH);
    // The product is widened before multiplying: a pitch of 65536 and 65536 rows would wrap to 0
    // in 32 bits.
    bytes.AssignZeroed(static_cast<size_t>(uPitch) * uRows);
    // A fill still waiting was meant for the old pixels and must not touch the new ones.
    uPendingFillBytes = 0;
}

// The first row by doubling copies, every other row as a copy of the first
// (memory speed, no per-pixel format work).
void PixelLevel::Fill(const Rect& r, const u8* pPixel, u32 uBytes)
{
    const size_t uRowBytes = static_cast<size_t>(r.iRight - r.iLeft) * uBytes;
    u8* pFirst = Row(static_cast<u32>(r.iTop)) + static_cast<size_t>(r.iLeft) * uBytes;
    // One pixel is written without a test, so the rectangle must not be empty. It must also lie
    // inside the level, as nothing here clips it.
    std::memcpy(pFirst, pPixel, uBytes);
    for (size_t uDone = uBytes; uDone < uRowBytes;) {
        // The copy never exceeds what is already filled, so source and target do not overlap. Ten
        // 4-byte pixels grow from 4 to 8, 16 and 32 bytes, and a last copy of 8 completes the 40.
        const size_t uCopy = std::min(uDone, uRowBytes - uDone);
        std::memcpy(pFirst + uDone, pFirst, uCopy);
        uDone += uCopy;
    }
    for (s32 y = r.iTop + 1; y < r.iBottom; ++y) {
        std::memcpy(Row(static_cast<u32>(y)) + static_cast<size_t>(r.iLeft) * uBytes, pFirst, uRowBytes);
    }
}

void PixelLevel::ApplyPendingFill()
{
    if (uPendingFillBytes == 0) return;
    const u32 uFillBytes = uPendingFillBytes;
    // A size of 0 means that no fill is waiting. Clearing it before the size test lets a level
    // without pixels use up its fill as well.
    uPendingFillBytes = 0;
    // Fill would write a pixel even into an empty level.
    if (uWidth == 0 || uHeight == 0) return;
    Fill({0, 0, static_cast<s32>(uWidth), static_cast<s32>(uHeight)}, aPendingFill, uFillBytes);
}

// Gives the rectangle to work on, with null meaning the whole level. *pOut is written only on
// success.
bool ResolveRect(const Rect* pRect, u32 uWidth, u32 uHeight, Format eFormat, Rect* pOut)
{
    if (pRect == nullptr) {
        *pOut = {0, 0, static_cast<s32>(uWidth), static_cast<s32>(uHeight)};
        return true;
    }
    const Rect& r = *pRect;
    // The order of these tests matters: left and top are known not to be negative and right and
    // bottom to be larger, so the casts to unsigned cannot turn a negative number into a huge one.
    if (r.iLeft < 0 || r.iTop < 0 || r.iLeft >= r.iRight || r.iTop >= r.iBottom ||
        static_cast<u32>(r.iRight) > uWidth || static_cast<u32>(r.iBottom) > uHeight) {
        return false;
    }
    // The null case needs no such test, because a whole level starts at 0 and ends at its edges.
    if (IsBlockFormat(eFormat)) {
        if ((r.iLeft % 4) != 0 || (r.iTop % 4) != 0 || !IsMultipleOf4OrEdge(r.iRight, uWidth) ||
            !IsMultipleOf4OrEdge(r.iBottom, uHeight)) {
            return false;
        }
    }
    *pOut = r;
    return true;
}

// ------------------------------------------------------------ CheckedObject --
CheckedObject::CheckedObject(std::shared_ptr<CheckedDevice> pDevice, Pool ePool, u64 uVideoBytes)
    : m_pDevice(std::move(pDevice)), m_ePool(ePool), m_uSerial(NextObjectSerial()), m_uVideoBytes(uVideoBytes)
{
}

CheckedObject::~CheckedObject() = default;

u32 CheckedObject::DoAddRef()
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->Mutex());
    return ++m_uRefs;
}

// Gives back one reference and destroys the object if nothing binds it either. The count is
// returned from a local copy, since the member may be gone by then.
u32 CheckedObject::DoRelease()
{
    std::shared_ptr<CheckedDevice> pDevice = m_pDevice;  // outlives the lock and this object
    std::unique_lock<std::recursive_mutex> lock(pDevice->Mutex());
    if (m_uRefs == 0) {
        return 0;  // released more often than referenced: ignored
    }
    const u32 uRefs = --m_uRefs;
    // An object still bound to the device stays alive with no references left.
    if (uRefs == 0 && m_uBinds == 0) {
        pDevice->ForgetObject(this);
        // The mutex is released before the delete, after the device has forgotten the object. The
        // object's shared pointer goes with it, but the local one keeps the device and its mutex
        // in existence until the return.
        lock.unlock();
        delete this;
    }
    return uRefs;
}

// Only reports whether the object is now dead and does not delete it, so the caller has to act on
// the result.
bool CheckedObject::DropBind()
{
    if (m_uBinds > 0) {
        --m_uBinds;
    }
    return Dead();
}

template <class I>
Result CheckedResource<I>::GetDevice(Device** ppDevice)
{
    if (ppDevice == nullptr) {
        return RESULT_INVALID_CALL;
    }
    // The caller gets its own reference to the device and must release it.
    this->m_pDevice->AddRef();
    *ppDevice = this->m_pDevice.get();
    return RESULT_OK;
}

// --------------------------------------------------------------- buffers --
Result BufferStore::Lock(CheckedDevice* pDevice, u32 uOffset, u32 uSize, void** ppData, u32 uFlags)
{
    std::lock_guard<std::recursive_mutex> lock(pDevice->Mutex());
    if (ppData == nullptr) {
        return RESULT_INVALID_CALL;
    }
    *ppData = nullptr;
    const u32 uTotal = static_cast<u32>(bytes.size());
    // This has to come before the subtractions below, which would wrap for an offset past the end.
    if (uOffset > uTotal) {
        return RESULT_INVALID_CALL;
    }
    // Size 0 means the rest of the buffer: offset 40 of 100 bytes locks 60.
    if (uSize == 0) {
        uSize = uTotal - uOffset;
    }
    if (uSize > uTotal - uOffset) {
        return RESULT_INVALID_CALL;
    }
    const bool bDiscard = (uFlags & LOCK_DISCARD) != 0;
    const bool bNoOverwrite = (uFlags & LOCK_NO_OVERWRITE) != 0;
    const bool bReadOnly = (uFlags & LOCK_READ_ONLY) != 0;
    // Both flags are promises about data that draws may still be reading, and NoteRead keeps those
    // ranges for dynamic buffers only.
    if ((bDiscard || bNoOverwrite) && (uUsage & USAGE_DYNAMIC) == 0) {
        return RESULT_INVALID_CALL;
    }
    if ((bDiscard && bNoOverwrite) || (bReadOnly && (bDiscard || bNoOverwrite))) {
        return RESULT_INVALID_CALL;
    }
    if (bReadOnly && (uUsage & USAGE_WRITE_ONLY) != 0) {
        return RESULT_INVALID_CALL;
    }
    if (bDiscard) {
        // A discard gives up the old contents, so earlier reads no longer restrict later
        // no-overwrite locks. The storage itself stays the same.
        inFlight.clear();
    } else if (bNoOverwrite) {
        const u64 uEnd = static_cast<u64>(uOffset) + uSize;
        for (const auto& range : inFlight) {
            // The ranges exclude their end. After a draw has read bytes 0 to 64, a lock at 64
            // passes and one at 60 fails.
            if (range.first < uEnd && uOffset < range.second) {
                return RESULT_INVALID_CALL;  // would overwrite bytes a draw still reads
            }
        }
    }
    if (!bReadOnly) {
        ++uWriteLocks;
        // Equal ends mean nothing is dirty yet. Otherwise one range is widened to cover both
        // writes, with any gap between them: 0 to 16 and 48 to 64 become 0 to 64.
        if (uDirtyBegin == uDirtyEnd) {
            uDirtyBegin = uOffset;
            uDirtyEnd = uOffset + uSize;
        } else {
            uDirtyBegin = std::min(uDirtyBegin, uOffset);
            uDirtyEnd = std::max(uDirtyEnd, uOffset + uSize);
        }
    }
    // Locks are counted, not flagged, so several may be open at once and each needs its own
    // Unlock.
    ++uLocks;
    *ppData = bytes.data() + uOffset;
    return RESULT_OK;
}

Result BufferStore::Unlock(CheckedDevice* pDevice)
{
    std::lock_guard<std::recursive_mutex> lock(pDevice->Mutex());
    if (uLocks == 0) {
        return RESULT_INVALID_CALL;
    }
    --uLocks;
    return RESULT_OK;
}

// Remembers a range a draw reads, so that a later no-overwrite lock can be checked against it.
// Empty ranges are ignored.
void BufferStore::NoteRead(u64 uBegin, u64 uEnd)
{
    if ((uUsage & USAGE_DYNAMIC) == 0 || uBegin >= uEnd) {
        return;
    }
    const u32 b = static_cast<u32>(uBegin), e = static_cast<u32>(uEnd);
    // Only the latest range is tried for merging, and touching is enough: 0 to 64 followed by 64
    // to 128 becomes 0 to 128. Draws that walk through a buffer therefore add just one entry.
    if (!inFlight.empty() && inFlight.back().second >= b && inFlight.back().first <= e) {
        inFlight.back().first = std::min(inFlight.back().first, b);
        inFlight.back().second = std::max(inFlight.back().second, e);
        return;
    }
    inFlight.emplace_back(b, e);
}

// The length counts as video memory only in the default pool; the other pools pass 0.
CheckedVertexBuffer::CheckedVertexBuffer(std::shared_ptr<CheckedDevice> pDevice, u32 uLength, u32 uUsage,
                                           u32 uFvfIn, Pool ePool)
    : CheckedResource<VertexBuffer>(std::move(pDevice), ePool, ePool == POOL_DEFAULT ? uLength : 0), uFvf(uFvfIn)
{
    store.uUsage = uUsage;
    store.bytes.AssignZeroed(uLength);
}

Result CheckedVertexBuffer::Lock(u32 uOffset, u32 uSize, void** ppData, u32 uFlags)
{
    return store.Lock(m_pDevice.get(), uOffset, uSize, ppData, uFlags);
}

Result CheckedVertexBuffer::Unlock() { return store.Unlock(m_pDevice.get()); }

Result CheckedVertexBuffer::GetDesc(VertexBufferDesc* pDesc)
{
    if (pDesc == nullptr) return RESULT_INVALID_CALL;
    *pDesc = {FMT_VERTEX_DATA, RESOURCE_VERTEX_BUFFER, store.uUsage, ObjectPool(),
              static_cast<u32>(store.bytes.size()), uFvf};
    return RESULT_OK;
}

CheckedIndexBuffer::CheckedIndexBuffer(std::shared_ptr<CheckedDevice> pDevice, u32 uLength, u32 uUsage,
                                         Format eFormatIn, Pool ePool)
    : CheckedResource<IndexBuffer>(std::move(pDevice), ePool, ePool == POOL_DEFAULT ? uLength : 0),
      eFormat(eFormatIn)
{
    store.uUsage = uUsage;
    store.bytes.AssignZeroed(uLength);
}

Result CheckedIndexBuffer::Lock(u32 uOffset, u32 uSize, void** ppData, u32 uFlags)
{
    return store.Lock(m_pDevice.get(), uOffset, uSize, ppData, uFlags);
}

Result CheckedIndexBuffer::Unlock() { return store.Unlock(m_pDevice.get()); }

Result CheckedIndexBuffer::GetDesc(IndexBufferDesc* pDesc)
{
    if (pDesc == nullptr) return RESULT_INVALID_CALL;
    *pDesc = {eFormat, RESOURCE_INDEX_BUFFER, store.uUsage, ObjectPool(), static_cast<u32>(store.bytes.size())};
    return RESULT_OK;
}

// -------------------------------------------------------------- surfaces --
CheckedSurface::CheckedSurface(std::shared_ptr<CheckedDevice> pDevice, Format eFormat, u32 uWidth, u32 uHeight,
                                 u32 uUsage, Pool ePool, bool bLockable, u64 uVideoBytes)
    : CheckedResource<Surface>(std::move(pDevice), ePool, uVideoBytes), m_uUsage(uUsage), m_bLockable(bLockable)
{
    m_pixels.Allocate(eFormat, uWidth, uHeight);
}

// A level's surface allocates no pixels and claims no video memory, as both belong to the texture.
// It keeps a plain pointer to the texture, which owns it.
CheckedSurface::CheckedSurface(CheckedTexture* pContainer, u32 uLevel)
    : CheckedResource<Surface>(pContainer->Owner()->shared_from_this(), pContainer->ObjectPool(), 0),
      m_pContainer(pContainer), m_uLevel(uLevel), m_uUsage(pContainer->Usage())
{
}

// A reference to a level's surface counts on the texture, so holding one level keeps the whole
// texture alive.
CheckedObject* CheckedSurface::CountedObject()
{
    return m_pContainer != nullptr ? static_cast<CheckedObject*>(m_pContainer) : this;
}

PixelLevel& CheckedSurface::Pixels()
{
    return m_pContainer != nullptr ? m_pContainer->Level(m_uLevel) : m_pixels;
}

Result CheckedSurface::GetDesc(SurfaceDesc* pDesc)
{
    if (pDesc == nullptr) return RESULT_INVALID_CALL;
    const PixelLevel& px = Pixels();
    *pDesc = {px.eFormat, RESOURCE_SURFACE, m_uUsage, ObjectPool(), 0, 0, px.uWidth, px.uHeight};
    return RESULT_OK;
}

Result CheckedSurface::LockRect(LockedRect* pLocked, const Rect* pRect, u32 uFlags)
{
    // A level follows the texture's lock rules and lock flags, not the m_bLocked and m_bLockable
    // used below.
    if (m_pContainer != nullptr) {
        return m_pContainer->LockLevel(m_uLevel, pLocked, pRect, uFlags, true);
    }
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->Mutex());
    if (pLocked == nullptr || m_bLocked || !m_bLockable || (uFlags & (LOCK_DISCARD | LOCK_NO_OVERWRITE)) != 0) {
        return RESULT_INVALID_CALL;
    }
    Rect r;
    if (!ResolveRect(pRect, m_pixels.uWidth, m_pixels.uHeight, m_pixels.eFormat, &r)) {
        return RESULT_INVALID_CALL;
    }
    // This runs after all the checks, so a refused lock causes no synchronising, and before the
    // caller receives the pointer.
    m_pDevice->SyncForMemory(this);
    FillLock(m_pixels, r, pLocked);
    m_bLocked = true;
    return RESULT_OK;
}

Result CheckedSurface::UnlockRect()
{
    if (m_pContainer != nullptr) {
        return m_pContainer->UnlockLevel(m_uLevel);
    }
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->Mutex());
    if (!m_bLocked) return RESULT_INVALID_CALL;
    m_bLocked = false;
    // The lock does not remember its flags, so each successful unlock is reported as a write, even
    // after a read-only lock.
    m_pDevice->MemoryWritten(this);
    return RESULT_OK;
}

// -------------------------------------------------------------- textures --
CheckedTexture::CheckedTexture(std::shared_ptr<CheckedDevice> pDevice, u32 uWidth, u32 uHeight, u32 uLevels,
                                 u32 uUsage, Format eFormat, Pool ePool, u64 uVideoBytes)
    : CheckedResource<Texture>(std::move(pDevice), ePool, uVideoBytes), m_uUsage(uUsage), m_eFormat(eFormat)
{
    m_levels.resize(uLevels);
    m_locked.assign(uLevels, false);
    for (u32 i = 0; i < uLevels; ++i) {
        m_levels[i].Allocate(eFormat, uWidth, uHeight);
        // Each level halves the size and stops at 1 on each side: 16 by 4 is followed by 8 by 2, 4
        // by 1, 2 by 1 and 1 by 1.
        uWidth = uWidth > 1 ? uWidth / 2 : 1;
        uHeight = uHeight > 1 ? uHeight / 2 : 1;
    }
    for (u32 i = 0; i < uLevels; ++i) {
        m_surfaces.push_back(std::make_unique<CheckedSurface>(this, i));
    }
}

CheckedTexture::~CheckedTexture() = default;

Result CheckedTexture::GetLevelDesc(u32 uLevel, SurfaceDesc* pDesc)
{
    if (uLevel >= m_levels.size()) return RESULT_INVALID_CALL;
    return m_surfaces[uLevel]->GetDesc(pDesc);
}

Result CheckedTexture::GetSurfaceLevel(u32 uLevel, Surface** ppSurface)
{
    if (ppSurface == nullptr) return RESULT_INVALID_CALL;
    *ppSurface = nullptr;
    if (uLevel >= m_levels.size()) return RESULT_INVALID_CALL;
    // The reference goes to the texture, the object that a level's surface names in CountedObject.
    DoAddRef();
    *ppSurface = m_surfaces[uLevel].get();
    return RESULT_OK;
}

Result CheckedTexture::LockRect(u32 uLevel, LockedRect* pLocked, const Rect* pRect, u32 uFlags)
{
    return LockLevel(uLevel, pLocked, pRect, uFlags, false);
}

Result CheckedTexture::UnlockRect(u32 uLevel) { return UnlockLevel(uLevel); }

Result CheckedTexture::LockLevel(u32 uLevel, LockedRect* pLocked, const Rect* pRect, u32 uFlags, bool)
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->Mutex());
    // Locks are tracked for each level, so different levels can be locked together but one level
    // only once.
    if (pLocked == nullptr || uLevel >= m_levels.size() || m_locked[uLevel]) {
        return RESULT_INVALID_CALL;
    }
    const bool bDynamic = (m_uUsage & USAGE_DYNAMIC) != 0;
    // Targets and depth textures cannot be locked at all, and default pool textures only if
    // dynamic. No-overwrite is refused for all textures, and discard needs a dynamic one.
    if ((m_uUsage & (USAGE_RENDER_TARGET | USAGE_DEPTH_STENCIL)) != 0 ||
        (ObjectPool() == POOL_DEFAULT && !bDynamic) || (uFlags & LOCK_NO_OVERWRITE) != 0 ||
        ((uFlags & LOCK_DISCARD) != 0 && !bDynamic)) {
        return RESULT_INVALID_CALL;
    }
    PixelLevel& px = m_levels[uLevel];
    Rect r;
    if (!ResolveRect(pRect, px.uWidth, px.uHeight, px.eFormat, &r)) {
        return RESULT_INVALID_CALL;
    }
    m_pDevice->SyncForMemory(m_surfaces[uLevel].get());
    FillLock(px, r, pLocked);
    m_locked[uLevel] = true;
    return RESULT_OK;
}

Result CheckedTexture::UnlockLevel(u32 uLevel)
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->Mutex());
    if (uLevel >= m_levels.size() || !m_locked[uLevel]) return RESULT_INVALID_CALL;
    m_locked[uLevel] = false;
    m_pDevice->MemoryWritten(m_surfaces[uLevel].get());
    return RESULT_OK;
}

// ------------------------------------------------ declarations and shaders --
CheckedVertexDeclaration::CheckedVertexDeclaration(std::shared_ptr<CheckedDevice> pDevice,
                                                     std::vector<VertexElement> elementsIn)
    : CheckedCounted<VertexDeclaration>(std::move(pDevice), POOL_MANAGED, 0), elements(std::move(elementsIn))
{
}

// Called with null pElements, it just reports the size needed. The count includes the terminator:
// three elements give 4. The incoming count is not read, so the array must have room for that
// many.
Result CheckedVertexDeclaration::GetDeclaration(VertexElement* pElements, u32* pCount)
{
    if (pCount == nullptr) return RESULT_INVALID_CALL;
    *pCount = static_cast<u32>(elements.size() + 1);
    if (pElements != nullptr) {
        std::memcpy(pElements, elements.data(), elements.size() * sizeof(VertexElement));
        pElements[elements.size()] = VERTEX_ELEMENT_END;
    }
    return RESULT_OK;
}

namespace {

// Serves both shader kinds in two steps: null data asks for the size, and a second call copies.
// For 25 tokens the size is 100 bytes; a smaller buffer gets RESULT_MORE_DATA, the size needed and
// no data.
Result CopyFunction(const std::vector<u32>& tokens, void* pData, u32* pSize)
{
    if (pSize == nullptr) return RESULT_INVALID_CALL;
    const u32 uBytes = static_cast<u32>(tokens.size() * 4);
    if (pData != nullptr) {
        if (*pSize < uBytes) {
            *pSize = uBytes;
            return RESULT_MORE_DATA;
        }
        std::memcpy(pData, tokens.data(), uBytes);
    }
    *pSize = uBytes;
    return RESULT_OK;
}

}  // namespace

CheckedVertexShader::CheckedVertexShader(std::shared_ptr<CheckedDevice> pDevice, std::vector<u32> tokensIn,
                                           const ShaderInfo& infoIn)
    : CheckedCounted<VertexShader>(std::move(pDevice), POOL_MANAGED, 0), tokens(std::move(tokensIn)), info(infoIn)
{
}

Result CheckedVertexShader::GetFunction(void* pData, u32* pSize) { return CopyFunction(tokens, pData, pSize); }

CheckedPixelShader::CheckedPixelShader(std::shared_ptr<CheckedDevice> pDevice, std::vector<u32> tokensIn,
                                         const ShaderInfo& infoIn)
    : CheckedCounted<PixelShader>(std::move(pDevice), POOL_MANAGED, 0), tokens(std::move(tokensIn)), info(infoIn)
{
}

Result CheckedPixelShader::GetFunction(void* pData, u32* pSize) { return CopyFunction(tokens, pData, pSize); }

// GetDevice is a template defined in this source file, so these instantiations are what other
// sources link against.
template class CheckedResource<VertexBuffer>;
template class CheckedResource<IndexBuffer>;
template class CheckedResource<Surface>;
template class CheckedResource<Texture>;

}  // namespace plat
