// Objects of the checked device (internal to src/platform).
//
// Every object keeps a shared reference to its device, so a device outlives
// the objects a caller forgot to release. Reference counts and bindings are
// changed under the device's lock. An object dies when both its caller
// references and its device bindings are gone.
#pragma once

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/device.h"
#include "platform/checked/checked_device.h"
#include "platform/shader_tokens.h"

namespace plat {

class CheckedDevice;
class CheckedTexture;

// Pixels of one surface or texture level, in its own format.
// The bytes of a level or a buffer. A fresh block comes from calloc: a large
// one straight from the kernel as zero pages that are only taken when first
// written, so a target nobody draws into in memory (the headless frame's,
// whose clears are only noted) or the unused part of a ring of vertices
// costs no page faults and no zero-fill.
class ZeroedBytes {
public:
    ZeroedBytes() = default;
    ZeroedBytes(const ZeroedBytes& other) { *this = other; }
    ZeroedBytes(ZeroedBytes&& other) noexcept : m_pData(other.m_pData), m_uSize(other.m_uSize)
    {
        other.m_pData = nullptr;
        other.m_uSize = 0;
    }
    ZeroedBytes& operator=(const ZeroedBytes& other);
    ZeroedBytes& operator=(ZeroedBytes&& other) noexcept
    {
        std::swap(m_pData, other.m_pData);
        std::swap(m_uSize, other.m_uSize);
        return *this;
    }
    ~ZeroedBytes() { std::free(m_pData); }

    // uSize zero bytes in a fresh block (none on failure: size 0).
    void AssignZeroed(size_t uSize);
    u8* data() { return m_pData; }
    const u8* data() const { return m_pData; }
    size_t size() const { return m_uSize; }

private:
    u8* m_pData = nullptr;
    size_t m_uSize = 0;
};

struct PixelLevel {
    Format eFormat = FMT_UNKNOWN;
    u32 uWidth = 0, uHeight = 0;
    u32 uPitch = 0;  // bytes per row (of blocks)
    u32 uRows = 0;   // rows (of blocks)
    ZeroedBytes bytes;
    // Drawing backend (device_renderer.h): bumped when the bytes are written
    // in memory; set while the renderer's copy is newer than the bytes.
    u64 uVersion = 1;
    bool bRendererNewer = false;
    // A clear of the whole level that the device has only noted (no
    // renderer): the encoded pixel, written into the bytes when they are
    // next read or written (CheckedDevice::SyncForMemory); 0 bytes: none.
    u8 aPendingFill[16] = {};
    u32 uPendingFillBytes = 0;

    void Allocate(Format eFmt, u32 uW, u32 uH);
    // Fills rectangle r (inside the level) with one encoded pixel.
    void Fill(const Rect& r, const u8* pPixel, u32 uBytes);
    // Writes a noted whole-level clear into the bytes.
    void ApplyPendingFill();
    u8* Row(u32 uRow) { return bytes.data() + static_cast<size_t>(uRow) * uPitch; }
    const u8* Row(u32 uRow) const { return bytes.data() + static_cast<size_t>(uRow) * uPitch; }
};

// Common part: counts, pool, serial, device link.
class CheckedObject {
public:
    CheckedObject(std::shared_ptr<CheckedDevice> pDevice, Pool ePool, u64 uVideoBytes);
    virtual ~CheckedObject();

    u32 DoAddRef();
    u32 DoRelease();
    u32 Serial() const { return m_uSerial; }
    Pool ObjectPool() const { return m_ePool; }
    u32 Refs() const { return m_uRefs; }
    u64 VideoBytes() const { return m_uVideoBytes; }
    CheckedDevice* Owner() const { return m_pDevice.get(); }

    // The object whose counts a binding or reference changes (a texture for its level surfaces).
    virtual CheckedObject* CountedObject() { return this; }

    // Device side, under the device lock.
    void AddBind() { ++m_uBinds; }
    bool DropBind();  // true when the object must now be destroyed
    bool Dead() const { return m_uRefs == 0 && m_uBinds == 0; }
    void SetRefs(u32 uRefs) { m_uRefs = uRefs; }

protected:
    std::shared_ptr<CheckedDevice> m_pDevice;

private:
    u32 m_uRefs = 1;
    u32 m_uBinds = 0;
    Pool m_ePool;
    u32 m_uSerial;
    u64 m_uVideoBytes;
};

// Gives an interface its counting from CheckedObject.
template <class I>
class CheckedCounted : public I, public CheckedObject {
public:
    using CheckedObject::CheckedObject;
    u32 AddRef() override { return CountedObject()->DoAddRef(); }
    u32 Release() override { return CountedObject()->DoRelease(); }
    u32 GetSerial() const override { return Serial(); }
};

template <class I>
class CheckedResource : public CheckedCounted<I> {
public:
    using CheckedCounted<I>::CheckedCounted;
    Pool GetPool() const override { return this->ObjectPool(); }
    Result GetDevice(Device** ppDevice) override;
};

// Vertex and index buffers share their storage and locking rules.
struct BufferStore {
    u32 uUsage = 0;
    ZeroedBytes bytes;
    u32 uLocks = 0;
    // Byte ranges read by draws since the last discard (dynamic buffers only).
    std::vector<std::pair<u32, u32>> inFlight;
    // Bytes written through locks since a renderer last took them (begin == end: none).
    u32 uDirtyBegin = 0, uDirtyEnd = 0;
    // Locks that may write, counted: what was read of the bytes holds while it stands.
    u64 uWriteLocks = 0;

    Result Lock(CheckedDevice* pDevice, u32 uOffset, u32 uSize, void** ppData, u32 uFlags);
    Result Unlock(CheckedDevice* pDevice);
    void NoteRead(u64 uBegin, u64 uEnd);
};

class CheckedVertexBuffer final : public CheckedResource<VertexBuffer> {
public:
    CheckedVertexBuffer(std::shared_ptr<CheckedDevice> pDevice, u32 uLength, u32 uUsage, u32 uFvf, Pool ePool);
    ResourceType GetType() const override { return RESOURCE_VERTEX_BUFFER; }
    Result Lock(u32 uOffset, u32 uSize, void** ppData, u32 uFlags) override;
    Result Unlock() override;
    Result GetDesc(VertexBufferDesc* pDesc) override;

    BufferStore store;
    u32 uFvf;
};

class CheckedIndexBuffer final : public CheckedResource<IndexBuffer> {
public:
    CheckedIndexBuffer(std::shared_ptr<CheckedDevice> pDevice, u32 uLength, u32 uUsage, Format eFormat, Pool ePool);
    ResourceType GetType() const override { return RESOURCE_INDEX_BUFFER; }
    Result Lock(u32 uOffset, u32 uSize, void** ppData, u32 uFlags) override;
    Result Unlock() override;
    Result GetDesc(IndexBufferDesc* pDesc) override;

    BufferStore store;
    Format eFormat;

    // The smallest and largest index of a range, read once while the bytes
    // stay as they were: most draws read the same ranges every frame.
    struct IndexSpan {
        u32 uStart = 0, uCount = 0;
        u64 uWriteLocks = ~0ull;
        u32 uMin = 0, uMax = 0;
    };
    static constexpr u32 INDEX_SPANS = 16;
    IndexSpan aSpans[INDEX_SPANS];
    u32 uNextSpan = 0;
};

// A standalone surface (the back buffer, the automatic depth surface, a
// plain surface) or a level of a texture, which then shares the texture's counts.
class CheckedSurface final : public CheckedResource<Surface> {
public:
    CheckedSurface(std::shared_ptr<CheckedDevice> pDevice, Format eFormat, u32 uWidth, u32 uHeight, u32 uUsage,
                    Pool ePool, bool bLockable, u64 uVideoBytes);
    CheckedSurface(CheckedTexture* pContainer, u32 uLevel);

    ResourceType GetType() const override { return RESOURCE_SURFACE; }
    Result GetDesc(SurfaceDesc* pDesc) override;
    Result LockRect(LockedRect* pLocked, const Rect* pRect, u32 uFlags) override;
    Result UnlockRect() override;
    CheckedObject* CountedObject() override;

    PixelLevel& Pixels();
    u32 Usage() const { return m_uUsage; }
    CheckedTexture* Container() const { return m_pContainer; }
    u32 LevelIndex() const { return m_uLevel; }

private:
    CheckedTexture* m_pContainer = nullptr;
    u32 m_uLevel = 0;
    u32 m_uUsage = 0;
    bool m_bLockable = false;
    bool m_bLocked = false;
    PixelLevel m_pixels;  // standalone surfaces only
};

class CheckedTexture final : public CheckedResource<Texture> {
public:
    CheckedTexture(std::shared_ptr<CheckedDevice> pDevice, u32 uWidth, u32 uHeight, u32 uLevels, u32 uUsage,
                    Format eFormat, Pool ePool, u64 uVideoBytes);
    ~CheckedTexture() override;

    ResourceType GetType() const override { return RESOURCE_TEXTURE; }
    u32 GetLevelCount() override { return static_cast<u32>(m_levels.size()); }
    Result GetLevelDesc(u32 uLevel, SurfaceDesc* pDesc) override;
    Result GetSurfaceLevel(u32 uLevel, Surface** ppSurface) override;
    Result LockRect(u32 uLevel, LockedRect* pLocked, const Rect* pRect, u32 uFlags) override;
    Result UnlockRect(u32 uLevel) override;

    PixelLevel& Level(u32 uLevel) { return m_levels[uLevel]; }
    u32 Usage() const { return m_uUsage; }
    Format TextureFormat() const { return m_eFormat; }
    CheckedSurface* LevelSurface(u32 uLevel) { return m_surfaces[uLevel].get(); }
    // Lock shared by the texture and its level surfaces.
    Result LockLevel(u32 uLevel, LockedRect* pLocked, const Rect* pRect, u32 uFlags, bool bFromSurface);
    Result UnlockLevel(u32 uLevel);

private:
    u32 m_uUsage;
    Format m_eFormat;
    std::vector<PixelLevel> m_levels;
    std::vector<bool> m_locked;
    std::vector<std::unique_ptr<CheckedSurface>> m_surfaces;
};

class CheckedVertexDeclaration final : public CheckedCounted<VertexDeclaration> {
public:
    CheckedVertexDeclaration(std::shared_ptr<CheckedDevice> pDevice, std::vector<VertexElement> elements);
    Result GetDeclaration(VertexElement* pElements, u32* pCount) override;

    std::vector<VertexElement> elements;  // without the end marker
};

class CheckedVertexShader final : public CheckedCounted<VertexShader> {
public:
    CheckedVertexShader(std::shared_ptr<CheckedDevice> pDevice, std::vector<u32> tokens, const ShaderInfo& info);
    Result GetFunction(void* pData, u32* pSize) override;

    std::vector<u32> tokens;
    ShaderInfo info;
};

class CheckedPixelShader final : public CheckedCounted<PixelShader> {
public:
    CheckedPixelShader(std::shared_ptr<CheckedDevice> pDevice, std::vector<u32> tokens, const ShaderInfo& info);
    Result GetFunction(void* pData, u32* pSize) override;

    std::vector<u32> tokens;
    ShaderInfo info;
};

// Points a device binding slot at pNew (null to empty it), keeping both objects' bindings right.
template <class T>
void CheckedDevice::Rebind(T*& pSlot, T* pNew)
{
    if (pNew == pSlot) return;
    if (pNew != nullptr) BindObject(pNew);
    T* pOld = pSlot;
    pSlot = pNew;
    if (pOld != nullptr) UnbindObject(pOld);
}

// Checks a rectangle against a w x h surface (block formats: whole blocks); null means all.
bool ResolveRect(const Rect* pRect, u32 uWidth, u32 uHeight, Format eFormat, Rect* pOut);

}  // namespace plat
