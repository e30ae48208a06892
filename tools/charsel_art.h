// Drawn art for the character-select panel's package (see ui_art_map.h and
// charsel_package_writer.h).
//
//   CharSelPainter painter{bust, coat};   // how the characters are painted
//   UiArtElement a(desc);
//   if (DrawCharSelElement(desc, painter, &a)) ...   // else the generic look
#pragma once

#include <functional>

#include "tools/ui_art_map.h"

// How the panel paints a character (0..9, either form): its head and
// shoulders in a 128 x 141 box at (x, y), fScale times that size, the head
// round (95, 72) of the box; and the colour of the coat it wears.
struct CharSelPainter {
    std::function<void(UiArtCanvas* c, f32 x, f32 y, f32 fScale, s32 iChara, bool bSecondForm)> bust;
    std::function<ArtColour(s32 iChara, bool bSecondForm)> coat;
};

// The drawn look of one of the panel's elements; false leaves the element
// to the generic look.
bool DrawCharSelElement(const UiElementDesc& d, const CharSelPainter& painter, UiArtElement* pOut);
