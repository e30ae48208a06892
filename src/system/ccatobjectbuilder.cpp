#include "system/ccatobjectbuilder.h"

namespace {

// Zero at start: no builder until a subsystem registers one.
CCatObjectBuilder* s_apBuilder[CAT_OBJECT_KINDS];

}  // namespace

void SetCatObjectBuilder(CatObjectKind eKind, CCatObjectBuilder* pBuilder)
{
    if (eKind >= 0 && eKind < CAT_OBJECT_KINDS) {
        s_apBuilder[eKind] = pBuilder;
    }
}

CCatObjectBuilder* GetCatObjectBuilder(CatObjectKind eKind)
{
    return eKind >= 0 && eKind < CAT_OBJECT_KINDS ? s_apBuilder[eKind] : nullptr;
}
