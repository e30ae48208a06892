// Drawn art for the VS screens' layout elements (see ui_art_map.h).
#pragma once

#include "tools/ui_art_map.h"

// The drawn look of one of the VS screens' elements; false leaves the
// element to the generic look.
bool DrawVsElement(const UiElementDesc& d, UiArtElement* pOut);
