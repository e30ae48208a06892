/*
 * Gives the pack system one builder for motions and one for camera motions. Both follow the same
 * path: construct in caller-provided storage, make from the pack's bytes, unload, then destroy
 * without freeing that storage. Neither uses the recovery flag, so no registration has to be
 * undone on unload.
 */
#include "graphics/kmd/motion_cat_builders.h"

#include <cassert>
#include <new>

#include "graphics/kmd/ckcm.h"
#include "graphics/kmd/ckmo.h"
#include "system/ccatobjectbuilder.h"

namespace {

class KmoCatBuilder : public CCatObjectBuilder {
public:
    // The size is rounded up to a multiple of 16: 100 would become 112.
    size_t GetObjectSize() const override { return (sizeof(CKmo) + 15u) & ~size_t(15u); }
    void Construct(void* pObject, bool /*bRecover*/) override
    {
        CKmo* pMotion = new (pObject) CKmo();
        assert(static_cast<CCatMotion*>(pMotion) == pObject);  // a pack's handle is the object's address
        (void)pMotion;
    }
    void Make(void* pObject, void* pData, s32 iSize) override
    {
        static_cast<CKmo*>(pObject)->MakeFromMemory(pData, iSize, 0, -1);
    }
    void Unload(void* pObject, bool /*bRecover*/) override { static_cast<CKmo*>(pObject)->Unload(); }
    void Destroy(void* pObject) override { static_cast<CKmo*>(pObject)->~CKmo(); }
};

class KcmCatBuilder : public CCatObjectBuilder {
public:
    size_t GetObjectSize() const override { return (sizeof(CKcm) + 15u) & ~size_t(15u); }
    void Construct(void* pObject, bool /*bRecover*/) override
    {
        CKcm* pMotion = new (pObject) CKcm();
        assert(static_cast<CCatCameraMotion*>(pMotion) == pObject);  // a pack's handle is the object's address
        (void)pMotion;
    }
    void Make(void* pObject, void* pData, s32 iSize) override
    {
        static_cast<CKcm*>(pObject)->MakeFromMemory(pData, iSize, nullptr);
    }
    // Camera motions end their use of the image through Release, where CKmo uses Unload.
    void Unload(void* pObject, bool /*bRecover*/) override { static_cast<CKcm*>(pObject)->Release(); }
    void Destroy(void* pObject) override { static_cast<CKcm*>(pObject)->~CKcm(); }
};

// Checks that neither type needs stricter alignment than the 16 bytes its size is rounded to.
static_assert(alignof(CKmo) <= 16 && alignof(CKcm) <= 16);

}  // namespace

void RegisterMotionCatBuilders()
{
    // Static storage keeps both builders alive for as long as the registered pointers may be used.
    static KmoCatBuilder s_kmo;
    static KcmCatBuilder s_kcm;
    SetCatObjectBuilder(CAT_OBJECT_MOTION, &s_kmo);
    SetCatObjectBuilder(CAT_OBJECT_CAMERA, &s_kcm);
}
