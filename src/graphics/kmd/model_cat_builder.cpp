/*
 * Supplies the pack system with the steps of a model's life: Construct builds it in storage the
 * caller provides, Make fills it from file bytes, Unload empties it and Destroy runs the
 * destructor without freeing the storage.
 */
#include "graphics/kmd/model_cat_builder.h"

#include <cassert>
#include <new>

#include "graphics/crecoverresourcemanager.h"
#include "graphics/kmd/ckmd_toon.h"
#include "system/ccatobjectbuilder.h"

namespace {

class KmdCatBuilder : public CCatObjectBuilder {
public:
    // Rounds up to a multiple of 16, so a size of 100 would give 112.
    size_t GetObjectSize() const override { return (sizeof(CKmd_Toon) + 15u) & ~size_t(15u); }
    void Construct(void* pObject, bool bRecover) override
    {
        CKmd_Toon* pModel = new (pObject) CKmd_Toon();
        assert(static_cast<CCatModel*>(pModel) == pObject);  // a pack's handle is the object's address
        pModel->Reset(0);
        if (bRecover) {
            GetRecoverResourceManager().RegisterObject(pModel);
        }
    }
    void Make(void* pObject, void* pData, s32 iSize) override
    {
        static_cast<CKmd_Toon*>(pObject)->MakeFromMemory(pData, iSize, 0, 1);
    }
    void Unload(void* pObject, bool bRecover) override
    {
        CKmd_Toon* pModel = static_cast<CKmd_Toon*>(pObject);
        // bRecover must match the value given to Construct, or registration and removal would not
        // pair up.
        if (bRecover) {
            GetRecoverResourceManager().UnregisterObject(pModel);
        }
        pModel->Unload();
    }
    void Destroy(void* pObject) override { static_cast<CKmd_Toon*>(pObject)->~CKmd_Toon(); }
};

static_assert(alignof(CKmd_Toon) <= 16);

}  // namespace

void RegisterModelCatBuilder()
{
    // Static, because the registered pointer must outlive this call.
    static KmdCatBuilder s_builder;
    SetCatObjectBuilder(CAT_OBJECT_MODEL, &s_builder);
}
