/*
 * Keeps two static tables, one builder per object kind and one check per file section; setters
 * overwrite a slot, getters read it back, and neither takes a lock.
 */
#include "system/ccatobjectbuilder.h"

#include "system/cat_format.h"

namespace {

// Zero at start: no builder until a subsystem registers one.
CCatObjectBuilder* s_apBuilder[CAT_OBJECT_KINDS];
CatItemCheck s_apfnCheck[CAT_FILE_SECTIONS];

}  // namespace

void SetCatObjectBuilder(CatObjectKind eKind, CCatObjectBuilder* pBuilder)
{
    // The enum's underlying type is s32, so a cast value can lie outside 0..3; such a kind is
    // ignored.
    if (eKind >= 0 && eKind < CAT_OBJECT_KINDS) {
        s_apBuilder[eKind] = pBuilder;
    }
}

CCatObjectBuilder* GetCatObjectBuilder(CatObjectKind eKind)
{
    return eKind >= 0 && eKind < CAT_OBJECT_KINDS ? s_apBuilder[eKind] : nullptr;
}

void SetCatItemCheck(s32 iSection, CatItemCheck pfnCheck)
{
    if (iSection >= 0 && iSection < CAT_FILE_SECTIONS) {
        s_apfnCheck[iSection] = pfnCheck;
    }
}

CatItemCheck GetCatItemCheck(s32 iSection)
{
    return iSection >= 0 && iSection < CAT_FILE_SECTIONS ? s_apfnCheck[iSection] : nullptr;
}
