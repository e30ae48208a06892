// The demo pictures' colours (see art_colour.h).
#include "tools/art_colour.h"

#include <algorithm>
#include <cstddef>

ArtColour ArtMix(const ArtColour& a, const ArtColour& b, f32 t)
{
    ArtColour out;
    for (size_t k = 0; k < 4; ++k) {
        // The added 0.5 makes the cast round to nearest: 107 towards 240 at 0.45 gives 167.35,
        // stored as 167. The clamp keeps a t outside 0..1 from leaving the byte range.
        out[k] = u8(std::clamp(f32(a[k]) + (f32(b[k]) - f32(a[k])) * t + 0.5f, 0.0f, 255.0f));
    }
    return out;
}

ArtColour ArtShade(const ArtColour& c, f32 fScale)
{
    ArtColour out = c;
    for (size_t k = 0; k < 3; ++k) {
        // Nothing is added before the cast, so fractions are dropped: 107 at 0.5 becomes 53.
        out[k] = u8(std::clamp(f32(c[k]) * fScale, 0.0f, 255.0f));
    }
    return out;
}

GaugeFaceLook GaugeFaceLookOf(s32 iChara, bool bSecondForm)
{
    GaugeFaceLook look = iChara == 0
                             ? GaugeFaceLook{{242, 203, 166, 255}, {107, 58, 30, 255}, {179, 38, 46, 255},
                                             {237, 230, 214, 255}, {36, 87, 168, 255}}
                             : GaugeFaceLook{{235, 190, 150, 255}, {230, 207, 114, 255}, {42, 102, 179, 255},
                                             {220, 232, 242, 255}, {42, 122, 74, 255}};
    // The characters without a model of their own wear the fencer's body:
    // their pictures tell them apart by hair, coat and eyes.
    static constexpr ArtColour kHair[8] = {{30, 26, 30, 255},   {170, 60, 40, 255},  {200, 200, 210, 255},
                                           {40, 50, 110, 255},  {120, 70, 150, 255}, {90, 60, 30, 255},
                                           {230, 150, 60, 255}, {60, 110, 70, 255}};
    static constexpr ArtColour kCoat[8] = {{90, 90, 100, 255},  {60, 130, 80, 255},  {150, 60, 150, 255},
                                           {200, 140, 40, 255}, {40, 140, 150, 255}, {120, 40, 40, 255},
                                           {70, 70, 160, 255},  {160, 110, 60, 255}};
    // Other values skip this block and keep the base look: character 0 its own, the rest character
    // 1's. The eyes take a darkened coat colour five places further round the table, so never the
    // character's own: character 2 wears coat 0 and has eyes from coat 5.
    if (iChara >= 2 && iChara <= 9) {
        look.hair = kHair[iChara - 2];
        look.coat = kCoat[iChara - 2];
        look.eyes = ArtMix(kCoat[(iChara + 3) % 8], kArtDark, 0.3f);
    }
    // Runs last so that gold replaces the eyes picked above and the final hair is what gets
    // lightened. Skin, coat and shirt stay the same in both forms.
    if (bSecondForm) {
        look.hair = ArtMix(look.hair, kArtWhite, 0.45f);
        look.eyes = kArtGold;
    }
    return look;
}
