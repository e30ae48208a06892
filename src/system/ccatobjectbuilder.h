// The objects a pack makes from its sections 0..3 (models, texture sets,
// motions, camera motions) belong to the rendering subsystem. The pack
// reaches them only through one builder per kind, registered at start-up by
// the subsystem that owns the format. Without a registered builder a pack
// makes no objects of that kind: its object array stays null and the object
// lookups yield null.
//
// The pack lays the objects out as an array of GetObjectSize() bytes each
// (16-byte aligned) and calls the builder for every element; the builder
// never allocates the array itself. The lookups hand an element out as the
// handle of its kind (system/cat_handles.h) at the element's own address.
#pragma once

#include <cstddef>

#include "base/types.h"

enum CatObjectKind : s32 {
    CAT_OBJECT_MODEL = 0,    // section 0, models (handle CCatModel)
    CAT_OBJECT_TEXTURE = 1,  // section 1, texture sets (CCatTexture)
    CAT_OBJECT_MOTION = 2,   // section 2, motions (CCatMotion)
    CAT_OBJECT_CAMERA = 3,   // section 3, camera motions (CCatCameraMotion)
    CAT_OBJECT_KINDS = 4,
};

class CCatObjectBuilder {
public:
    virtual ~CCatObjectBuilder() = default;

    // Bytes of one object (a multiple of its alignment, which is at most 16);
    // 0 makes no objects.
    virtual size_t GetObjectSize() const = 0;
    // Constructs an empty object in place and resets it. bRecover: the pack
    // belongs to a recoverable set (register with the device-recovery
    // manager, or keep textures recoverable).
    virtual void Construct(void* pObject, bool bRecover) = 0;
    // Makes the object from a file's bytes, which the pack keeps loaded for
    // as long as the object lives. The result is not checked.
    virtual void Make(void* pObject, void* pData, s32 iSize) = 0;
    // Gives back what Make built (and unregisters when bRecover is set).
    virtual void Unload(void* pObject, bool bRecover) = 0;
    // Runs the object's destructor; the pack frees the array afterwards.
    virtual void Destroy(void* pObject) = 0;
};

// Registers the builder of one kind (null: none). Packs remember the builder
// they made their arrays with, so a later change does not affect them.
void SetCatObjectBuilder(CatObjectKind eKind, CCatObjectBuilder* pBuilder);
CCatObjectBuilder* GetCatObjectBuilder(CatObjectKind eKind);

// Sections whose files stay plain records read in place (section 6, the
// material animations) get no objects; instead the owner of the format
// registers a check, and making a pack's objects drops every file of the
// section that the check refuses: its lookups then yield null, so a damaged
// record is never handed out. Null: no check (files are kept as loaded).
using CatItemCheck = bool (*)(const void* pData, size_t uSize);
void SetCatItemCheck(s32 iSection, CatItemCheck pfnCheck);  // sections 0..9; others ignored
CatItemCheck GetCatItemCheck(s32 iSection);
