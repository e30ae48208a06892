/*
 * Installs CheckMatAnimRecord as the item check for the material-animation section.
 */
#include "graphics/kmd/matanim_cat_builder.h"

#include "graphics/kmd/cmatanim.h"
#include "system/cat_format.h"
#include "system/ccatobjectbuilder.h"

void RegisterMatAnimCatBuilder() { SetCatItemCheck(CAT_SECTION_MATANIM, &CheckMatAnimRecord); }
