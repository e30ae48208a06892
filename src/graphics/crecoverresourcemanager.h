// Device-loss recovery: one manager that knows every texture entry and every
// model whose device objects live in the default pool, so that a device reset
// can release them before the device's Reset and make them again after it.
//
//   ResetDevice (device code):
//       ReleaseRecoverableResources();           // entries, then models
//       ... release own buffers and targets, Reset the device, make them again ...
//       RecreateRecoverableResources();          // entries, then models
//       GetRecoverResourceManager().NotifyObjectsReset();
//
// Texture sets register their entries when they allocate them and unregister
// them when they release them (ctexture.h); packs register their models. The
// lists therefore only ever name living things: an entry made from an image
// file in a pool must be unregistered before that pool is released.
//
// Kinds (texture_entry.h): image entries are made again from the file still
// in memory, render targets at the current screen size (shared_state.h) in
// their stored format, depth targets at their stored size; kind 0 is left
// alone. A re-creation the device refuses leaves that entry without a
// texture; the rest of the list is still processed and the next reset tries
// again.
//
// No lock: registration happens where sets and packs are made and released
// (never on two threads at once), the reset on the main thread between frames.
#pragma once

#include <list>

#include "graphics/texture_entry.h"
#include "base/types.h"
#include "system/cwaitobject.h"

// An object with device objects of its own that a reset must rebuild (the
// models). The operations follow each other in this order.
class CRecoverableObject {
public:
    virtual ~CRecoverableObject() = default;
    // Releases the object's default-pool device objects.
    virtual s32 ReleaseDeviceObjects() = 0;
    // Makes them again from what the object kept.
    virtual s32 CreateDeviceObjects() = 0;
    // After-reset notice, once everything is made again; nothing by default.
    virtual s32 OnDeviceReset() { return 0; }
};

class CRecoverResourceManager {
public:
    CRecoverResourceManager() { ClearLists(); }  // blank: the lists hold no nodes
    virtual ~CRecoverResourceManager() = default;  // destroys the nodes, not the registered things
    CRecoverResourceManager(const CRecoverResourceManager&) = delete;
    CRecoverResourceManager& operator=(const CRecoverResourceManager&) = delete;

    // Empties all lists and zeroes the reserved word (system start and end).
    void ClearLists();

    // Appends the entry (null is ignored).
    void RegisterEntry(TextureEntry* pEntry);
    // Removes every node that holds the entry.
    void UnregisterEntry(TextureEntry* pEntry);
    void RegisterObject(CRecoverableObject* pObject);
    void UnregisterObject(CRecoverableObject* pObject);

    // The two halves of a reset (below) and the after-reset notice of every object.
    void ReleaseResources();
    void RecreateResources();
    void NotifyObjectsReset();

    const std::list<TextureEntry*>& GetEntries() const { return m_Entries; }
    const std::list<CRecoverableObject*>& GetObjects() const { return m_Objects; }

private:
    // Textures are made and given back on the update thread and on the
    // drawing thread (the loading screen's pictures): every list operation
    // holds the lock. It is recursive, so a re-created texture may register.
    mutable CMutex m_Lock;
    std::list<TextureEntry*> m_Entries;
    std::list<TextureEntry*> m_Unused;  // a second list of entries that nothing fills
    std::list<CRecoverableObject*> m_Objects;
    u32 m_uReserved = 0;
};

// The manager of the process.
CRecoverResourceManager& GetRecoverResourceManager();

// Release half of a reset: for every registered entry of kind 1..3 its surface
// and texture are released (kind and creation words stay); then every object's
// ReleaseDeviceObjects, front to back. Returns 0.
s32 ReleaseRecoverableResources();
// Re-create half: every registered entry by its kind, then every object's
// CreateDeviceObjects, front to back. Returns 0.
s32 RecreateRecoverableResources();

// The application's recovery object: two words, cleared at system start;
// it takes no part in a reset.
class CAppRecoverResourceManager {
public:
    CAppRecoverResourceManager() = default;
    virtual ~CAppRecoverResourceManager() = default;
    void Clear() { m_auWord[1] = 0; }

private:
    u32 m_auWord[2] = {};
};

CAppRecoverResourceManager& GetAppRecoverResourceManager();
