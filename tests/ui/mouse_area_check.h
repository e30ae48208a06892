// The check of a screen's mouse areas against what the screen draws: each
// area lies over the button or row it names (the drawn thing's middle is in
// the area and the area's middle is on it), and over no other button of its
// screen (a click there would take the wrong one). Drawn things are boxes in
// layout units (960 x 544, origin at the middle, y up).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tools/mouse_rect_writer.h"

namespace mouse_area {

// A box in layout units: centre and size, y up.
struct Box {
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    f32 fW = 0.0f;
    f32 fH = 0.0f;
    bool Holds(f32 fPx, f32 fPy) const
    {
        return fPx > fX - fW * 0.5f && fPx < fX + fW * 0.5f && fPy > fY - fH * 0.5f && fPy < fY + fH * 0.5f;
    }
};

// A rectangle of the file (reference space, anchored) as a box in layout units.
inline Box LayoutBoxOf(const MouseRectDesc& r)
{
    const f32 fLeft = r.fX - r.fWidth * 0.5f * f32(r.uAnchorX);
    const f32 fTop = r.fY - r.fHeight * 0.5f * f32(r.uAnchorY);
    const f32 fCx = LayoutXOfRect(fLeft + r.fWidth * 0.5f);
    const f32 fCy = LayoutYOfRect(fTop + r.fHeight * 0.5f);
    return {fCx, fCy, r.fWidth * (960.0f / 1920.0f), r.fHeight * (544.0f / 1080.0f)};
}

// A box given in the 960 x 544 screen of the 2-D passes (origin top left,
// y down) in layout units.
inline Box LayoutBoxOfScreen(f32 fX, f32 fY, f32 fW, f32 fH) { return {fX - 480.0f, 272.0f - fY, fW, fH}; }

// An area's name, what is drawn under it and the screen that shows it
// (areas of one screen are asked together).
struct Target {
    std::string name;
    Box drawn;
    s32 iScreen = 0;
};

inline const MouseRectDesc* FindArea(const std::vector<MouseRectDesc>& list, const std::string& name)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const MouseRectDesc& r) { return r.name == name; });
    return it == list.end() ? nullptr : &*it;
}

// The faults of the areas against the targets, one line each.
inline std::vector<std::string> Misplaced(const std::vector<MouseRectDesc>& areas, const std::vector<Target>& targets)
{
    std::vector<std::string> faults;
    for (const Target& t : targets) {
        const MouseRectDesc* pArea = FindArea(areas, t.name);
        if (pArea == nullptr) {
            faults.push_back(t.name + ": no area");
            continue;
        }
        const Box a = LayoutBoxOf(*pArea);
        if (!a.Holds(t.drawn.fX, t.drawn.fY) || !t.drawn.Holds(a.fX, a.fY)) {
            faults.push_back(t.name + ": area at (" + std::to_string(a.fX) + ", " + std::to_string(a.fY) +
                             "), drawn at (" + std::to_string(t.drawn.fX) + ", " + std::to_string(t.drawn.fY) + ")");
        }
        for (const Target& other : targets) {
            if (&other != &t && other.iScreen == t.iScreen && a.Holds(other.drawn.fX, other.drawn.fY)) {
                faults.push_back(t.name + ": also over " + other.name);
            }
        }
    }
    return faults;
}

inline std::string Joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
}

}  // namespace mouse_area
