#include "tools/vs_art.h"

bool DrawVsElement(const UiElementDesc& /*d*/, UiArtElement* /*pOut*/) { return false; }
