// Drawn art for the TOWER screens' layout elements (see ui_art_map.h).
#pragma once

#include "tools/ui_art_map.h"

// The drawn look of one of the TOWER screens' elements; false leaves the
// element to the generic look.
bool DrawTowerElement(const UiElementDesc& d, UiArtElement* pOut);
