#include "tools/tower_art.h"

bool DrawTowerElement(const UiElementDesc& /*d*/, UiArtElement* /*pOut*/) { return false; }
