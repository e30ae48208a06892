// Procedural pictures of the demo story scene: the background and its still,
// the talk window, the name plate, the wait cursor, the backlog's panels and
// the portrait's face atlas. Every picture is drawn here from shapes; the
// results are PNG files (RGBA) for the texture bundles and packs.
//
//   StoryCanvas c(64, 32);
//   c.FillRoundRect(0, 0, 64, 32, 6, StoryRgba(20, 30, 60, 200));
//   std::vector<u8> png = c.Png();
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct StoryRgba {
    u8 r = 0, g = 0, b = 0, a = 255;
    StoryRgba() = default;
    StoryRgba(u8 r_, u8 g_, u8 b_, u8 a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}
};

// An RGBA picture, top row first; shapes blend over what is there.
class StoryCanvas {
public:
    StoryCanvas(u32 uWidth, u32 uHeight, StoryRgba fill = StoryRgba(0, 0, 0, 0));
    u32 Width() const { return m_uWidth; }
    u32 Height() const { return m_uHeight; }
    StoryRgba Get(s32 x, s32 y) const;
    void Blend(s32 x, s32 y, StoryRgba c, f32 fCover = 1.0f);
    void Set(s32 x, s32 y, StoryRgba c);
    // Rows from top to bottom colour.
    void VerticalGradient(s32 y0, s32 y1, StoryRgba top, StoryRgba bottom);
    void FillRect(s32 x0, s32 y0, s32 x1, s32 y1, StoryRgba c);
    void FillRoundRect(s32 x0, s32 y0, s32 x1, s32 y1, f32 fRadius, StoryRgba c);
    // An outline of the given width inside the rounded rectangle.
    void StrokeRoundRect(s32 x0, s32 y0, s32 x1, s32 y1, f32 fRadius, f32 fWidth, StoryRgba c);
    // Ellipse centred at (cx, cy) with radii rx, ry; edges anti-aliased.
    void FillEllipse(f32 cx, f32 cy, f32 rx, f32 ry, StoryRgba c);
    void FillTriangle(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, StoryRgba c);
    // Upper-case letters, digits and spaces of a 5 x 7 cell font, each cell
    // iScale pixels, left-top at (x, y).
    void DrawText(s32 x, s32 y, const std::string& sText, s32 iScale, StoryRgba c);
    static s32 TextWidth(const std::string& sText, s32 iScale);
    std::vector<u8> Png() const;

private:
    u32 m_uWidth;
    u32 m_uHeight;
    std::vector<u8> m_pixels;
};

// The story's room background (picture 0) and its still (picture 1, the
// same place at dusk), uWidth x uHeight.
std::vector<u8> StoryBackgroundPng(u32 uWidth, u32 uHeight, bool bDusk);
// The arena at dusk, as the VS fights show it from the floor: its red brick
// wall with merlons and the festival's pennants above, the paved floor in
// front, uWidth x uHeight.
std::vector<u8> StoryArenaPng(u32 uWidth, u32 uHeight);
// The crowd of the mob pictures: a few villagers standing on the ground,
// uWidth x uHeight with a clear border.
std::vector<u8> StoryMobPng(u32 uWidth, u32 uHeight);
// The talk window's panel, the name plate showing sName (empty: a blank
// plate), the wait cursor, the backlog's dark sheet, one backlog row and an
// arrow (bDown: pointing down).
std::vector<u8> StoryTalkWindowPng();
// The place name's plate at the scene's top left: a dark band with the
// place's icon (0 a house, 1 a market stall, 2 a square's fountain, 3 a
// tree) at its left end; the name is drawn after the icon.
std::vector<u8> StoryPlacePlatePng(s32 iIcon);
std::vector<u8> StoryNamePlatePng(const std::string& sName);
// The reading mode's mark: a dark plate with the mode's name (sName).
std::vector<u8> StoryModeMarkPng(const std::string& sName);
std::vector<u8> StoryCursorPng();
// The chapter banner "CHAPTER n" (0: a blank banner).
std::vector<u8> StoryChapterPng(s32 nChapter);
std::vector<u8> StoryBacklogSheetPng();
std::vector<u8> StoryBacklogRowPng();
std::vector<u8> StoryArrowPng(bool bDown);
// The portrait's atlas, uSize x uSize: the face on the left half, the hair
// in the top-right quarter, the features in the cells of the bottom-right
// quarter (4 x 4 cells: 0 lips, 1 shadow, 2 and 3 teeth, 4..5 eyes, 6..7
// eye shadows, 8..9 reflections, 10..11 brows).
std::vector<u8> StoryFaceAtlasRgba(u32 uSize);
// The story character's atlas, 2·uSize wide and uSize high (RGBA): the
// face atlas above on the left, and on the right a 4 x 4 grid of cells of
// uSize/4: 0 a blush, 1 a tear, 2 an anger mark, 3 gloom lines, 4 and 5 a
// frowning brow (right, left), 6 and 7 a drooping brow (right, left), 8 an
// eyeball's white, 9 a pupil and 10 an iris (white, to be tinted), 11 a
// glint, 12 a lid shadow, 13 a ribbon.
std::vector<u8> StoryFaceAtlasWideRgba(u32 uSize);
