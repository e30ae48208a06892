// The texture sets of a pack: section 1 of a cat archive holds texture
// bundles, and the pack makes one CTexture per bundle through this builder.
// A pack made while its set is recoverable keeps its sets recoverable (their
// entries are re-created from the bundle bytes after a device reset);
// otherwise the sets are made non-recoverable before they load.
//
// The pack releases every set (unregistering its entries) before it gives
// its sections back to the pool, so no entry outlives the bytes it is made from.
#pragma once

#include "system/ccatobjectbuilder.h"

class CCatTextureBuilder : public CCatObjectBuilder {
public:
    size_t GetObjectSize() const override;
    void Construct(void* pObject, bool bRecover) override;
    void Make(void* pObject, void* pData, s32 iSize) override;
    void Unload(void* pObject, bool bRecover) override;
    void Destroy(void* pObject) override;
};

CCatTextureBuilder& GetCatTextureBuilder();
// Registers the builder for CAT_OBJECT_TEXTURE (start-up, before any pack is made).
void InstallCatTextureBuilder();
