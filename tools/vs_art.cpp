#include "tools/vs_art.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "tools/demo_names.h"
#include "tools/vs_package_writer.h"

namespace {

// ---- the fighters' looks

constexpr s32 kFirstSecondForm = 10;
constexpr s32 kIconUndecided = 19;
constexpr s32 kIconPlayer = 20;
constexpr s32 kIconEmpty = 21;

struct FighterLook {
    ArtColour skin, hair, coat, eyes;
};

// Fighter 0..9 the characters, 10..17 the first eight in their second
// form, 18 the ninth in its second form.
s32 CharaOfFighter(s32 iFighter) { return iFighter < kFirstSecondForm ? iFighter : (iFighter - kFirstSecondForm) % 10; }
bool IsSecondForm(s32 iFighter) { return iFighter >= kFirstSecondForm; }
s32 CharaOfFighterFull(s32 iFighter) { return iFighter == 18 ? 8 : CharaOfFighter(iFighter); }

// The colours the character wears everywhere else (the gauge window, the
// character select, the fight).
FighterLook LookOf(s32 iChara, bool bSecondForm)
{
    const GaugeFaceLook look = GaugeFaceLookOf(std::clamp(iChara, 0, 9), bSecondForm);
    return {look.skin, look.hair, look.coat, look.eyes};
}

ArtColour BackdropOf(s32 iChara) { return ArtMix(LookOf(iChara, false).coat, kArtPanel, 0.45f); }

// A head-and-shoulders bust, s pixels a unit, its 100-unit box at (x, y):
// the head round (50, 40), the shoulders at 100; the coat reaches down to
// fBottom.
void PaintBust(UiArtCanvas* c, f32 x, f32 y, f32 s, f32 fBottom, const FighterLook& look, bool bSecondForm)
{
    auto X = [&](f32 u) { return x + u * s; };
    auto Y = [&](f32 v) { return y + v * s; };
    // Coat: shoulders and the body below them.
    c->Ellipse(X(50), Y(100), 47.0f * s, 30.0f * s, ArtShade(look.coat, 0.7f));
    c->Fill(s32(X(3)), s32(Y(100)), s32(94.0f * s), s32(std::max(0.0f, fBottom - Y(100))), ArtShade(look.coat, 0.7f));
    c->Ellipse(X(50), Y(101), 43.0f * s, 27.0f * s, look.coat);
    c->Fill(s32(X(7)), s32(Y(101)), s32(86.0f * s), s32(std::max(0.0f, fBottom - Y(101))), look.coat);
    // Neck and collar.
    c->Fill(s32(X(43)), s32(Y(56)), s32(14.0f * s), s32(22.0f * s), ArtShade(look.skin, 0.9f));
    c->Triangle(X(38), Y(74), X(62), Y(74), X(50), Y(90), look.skin);
    // Hair behind the head.
    c->Ellipse(X(50), Y(38), 27.0f * s, 29.0f * s, ArtShade(look.hair, 0.8f));
    // Face.
    c->Ellipse(X(50), Y(42), 21.0f * s, 24.0f * s, look.skin);
    // Fringe.
    c->Ellipse(X(50), Y(24), 24.0f * s, 12.0f * s, look.hair);
    c->Triangle(X(28), Y(24), X(46), Y(24), X(34), Y(38), look.hair);
    c->Triangle(X(72), Y(24), X(54), Y(24), X(66), Y(38), look.hair);
    // Eyes and mouth.
    for (f32 side : {-1.0f, 1.0f}) {
        c->Ellipse(X(50 + side * 8.0f), Y(42), 4.0f * s, 5.0f * s, kArtWhite);
        c->Ellipse(X(50 + side * 8.0f), Y(43), 2.6f * s, 3.6f * s, look.eyes);
    }
    c->Line(X(46), Y(54), X(54), Y(54), 1.6f * s, {150, 70, 70, 255});
    if (bSecondForm) {
        // The awakened form's crest.
        c->Triangle(X(36), Y(16), X(44), Y(14), X(34), Y(0), kArtGold);
        c->Triangle(X(64), Y(16), X(56), Y(14), X(66), Y(0), kArtGold);
    }
}

std::string Upper(std::string s)
{
    for (char& ch : s) {
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    }
    return s;
}

std::string FighterName(s32 iFighter) { return Upper(kDemoCharacterNames[CharaOfFighterFull(iFighter)]); }

// ---- pictures the screens bind

// The three slot marks after the fighters: undecided, the player, empty.
std::string SlotMark(s32 iPattern)
{
    return iPattern == kIconUndecided ? "?" : (iPattern == kIconPlayer ? "YOU" : "-");
}

// A fighter's icon (grid and board): the bust on the character's colour
// with the name below; second forms gold-edged with a star.
UiArtCanvas IconPicture(s32 iPattern)
{
    UiArtCanvas c(128, 128);
    if (iPattern >= VS_FIGHTER_PATTERNS - 3) {
        c.Panel(0, 0, 128, 128, {28, 32, 48, 240}, kArtGrey, 4);
        if (iPattern == kIconUndecided) {
            c.TextIn(0, 0, 128, 128, "?", 9, ArtMix(kArtWhite, kArtGrey, 0.3f));
        } else if (iPattern == kIconPlayer) {
            c.Panel(0, 0, 128, 128, {40, 60, 120, 240}, kArtGold, 5);
            c.TextIn(0, 10, 128, 80, "YOU", 5, kArtGold);
            c.TextIn(0, 84, 128, 34, "1P", 3, kArtWhite);
        } else {
            c.TextIn(0, 0, 128, 128, "-", 8, kArtGrey);
        }
        return c;
    }
    const s32 iChara = CharaOfFighterFull(iPattern);
    const bool bSecond = IsSecondForm(iPattern);
    const ArtColour back = BackdropOf(iChara);
    c.Gradient(0, 0, 128, 128, ArtMix(back, kArtWhite, 0.2f), ArtShade(back, 0.6f));
    PaintBust(&c, 12, 6, 1.04f, 128, LookOf(iChara, bSecond), bSecond);
    c.Fill(0, 98, 128, 30, {12, 14, 24, 230});
    c.TextIn(2, 100, 124, 26, FighterName(iPattern), 3, bSecond ? kArtGold : kArtWhite);
    c.Frame(0, 0, 128, 128, bSecond ? kArtGold : ArtMix(kArtWhite, back, 0.4f), 4);
    if (bSecond) {
        c.Star(112, 16, 12, kArtGold);
    }
    return c;
}

// A fighter's large picture (VS card, result, champion).
UiArtCanvas StandPicture(s32 iPattern)
{
    UiArtCanvas c(256, 512);
    if (iPattern >= VS_FIGHTER_PATTERNS - 3) {
        c.Panel(0, 0, 256, 512, {28, 32, 48, 240}, kArtGrey, 5);
        c.TextIn(0, 0, 256, 512, SlotMark(iPattern), iPattern == kIconPlayer ? 10 : 16, kArtGrey);
        return c;
    }
    const s32 iChara = CharaOfFighterFull(iPattern);
    const bool bSecond = IsSecondForm(iPattern);
    const ArtColour back = BackdropOf(iChara);
    c.Gradient(0, 0, 256, 512, ArtMix(back, kArtWhite, 0.25f), ArtShade(back, 0.45f));
    for (s32 k = 0; k < 6; ++k) {
        c.Line(-40.0f + 60.0f * f32(k), 512.0f, 120.0f + 60.0f * f32(k), 0.0f, 10.0f,
               ArtMix(back, kArtWhite, 0.12f));
    }
    PaintBust(&c, -12, 70, 2.8f, 512, LookOf(iChara, bSecond), bSecond);
    c.Frame(0, 0, 256, 512, bSecond ? kArtGold : ArtMix(kArtWhite, back, 0.3f), 6);
    return c;
}

// A fighter's name plate.
UiArtCanvas NamePicture(s32 iPattern)
{
    UiArtCanvas c(256, 64);
    const bool bMark = iPattern >= VS_FIGHTER_PATTERNS - 3;
    const bool bSecond = !bMark && IsSecondForm(iPattern);
    const ArtColour edge = bMark ? kArtGrey : ArtMix(LookOf(CharaOfFighterFull(iPattern), false).coat, kArtGold, 0.5f);
    c.Panel(0, 0, 256, 64, {14, 18, 34, 240}, edge, 3);
    c.TextIn(0, 0, 256, 64, bMark ? SlotMark(iPattern) : FighterName(iPattern), 5, bSecond ? kArtGold : kArtWhite);
    return c;
}

std::vector<std::vector<u8>> PatternSet(UiArtCanvas (*paint)(s32))
{
    std::vector<std::vector<u8>> entries;
    for (s32 n = 0; n < VS_FIGHTER_PATTERNS; ++n) {
        entries.push_back(paint(n).Dds());
    }
    return entries;
}

// The list menus' labels (one per row, in the rows' order).
const std::vector<std::vector<std::string>>& ListLabels()
{
    static const std::vector<std::vector<std::string>> kLabels = {
        {"EASY", "NORMAL", "HARD"}, {"CHOOSE", "RANDOM"}, {"START", "BACK"}, {"FINISH", "RESTART", "RETRY"}};
    return kLabels;
}

UiArtCanvas LabelPicture(const std::string& text)
{
    UiArtCanvas c(256, 64);
    c.TextIn(0, 0, 256, 64, text, 5, kArtWhite);
    return c;
}

// ---- the elements

constexpr f32 kIconSize = 72.0f;


// An own material on entry 0 for the element's drawn quads, when the
// element has swapped materials (material 0 would be one of them).
s32 PlateMaterial(UiArtElement* a)
{
    if (a->desc.materials.empty()) {
        return 0;
    }
    return a->AddMaterial(a->desc.name + "_plate", 0);
}

void Backdrop(UiArtElement* a)
{
    UiArtCanvas c(256, 256);
    // Faint diagonal bands over a dusk gradient.
    const ArtColour top = {34, 30, 70, 255}, bottom = {8, 10, 24, 255};
    for (s32 y = 0; y < 256; ++y) {
        const ArtColour row = ArtMix(top, bottom, f32(y) / 255.0f);
        for (s32 x = 0; x < 256; ++x) {
            const bool bBand = ((x + y) / 16) % 4 == 0;
            c.Fill(x, y, 1, 1, bBand ? ArtMix(row, {110, 90, 170, 255}, 0.12f) : row);
        }
    }
    c.Ellipse(128, 100, 120, 70, {120, 60, 160, 28});
    a->Atlas(c);
    a->Sprite("root", 0, 0, 960, 544, c.Uv(0, 0, 256, 256)).fZ = -5.0f;
}

void Title(UiArtElement* a)
{
    UiArtCanvas c(256, 64);
    c.Panel(0, 0, 256, 64, {120, 24, 30, 240}, kArtGold, 3);
    c.Triangle(200, 0, 256, 0, 256, 64, {160, 30, 36, 255});
    c.TextIn(0, 0, 256, 64, "VS MODE", 5, kArtWhite);
    a->Atlas(c);
    a->Sprite("root", -355, 240, 210, 56, c.Uv(0, 0, 256, 64));
}

// The help bar: one plate along the screen's bottom edge, with a tab for the
// heading (right-aligned at "font_00") over its left end; the message runs
// on the plate from "font_01". Some steps give the bar a heading and no
// message, so the plate is the bar itself (it always holds the heading),
// never a box of its own that would stand empty.
void Help(UiArtElement* a)
{
    UiArtCanvas c(256, 128);
    c.Panel(0, 0, 256, 64, {120, 24, 30, 235}, kArtGold, 3);
    // The plate: a band under a gold rule, open at both ends (no frame round
    // the message's part of it).
    c.Fill(0, 64, 256, 64, {12, 16, 30, 225});
    c.Fill(0, 64, 256, 4, ArtMix(kArtGold, kArtGrey, 0.5f));
    a->Atlas(c);
    a->Sprite("root", 0.5f * (VS_HELP_HEADING_LEFT + VS_HELP_MESSAGE_RIGHT), VS_HELP_BAR_Y,
              VS_HELP_MESSAGE_RIGHT - VS_HELP_HEADING_LEFT, VS_HELP_BAR_HEIGHT, c.Uv(0, 64, 256, 64))
        .fZ = -1.0f;
    a->Sprite("root", 0.5f * (VS_HELP_HEADING_LEFT + VS_HELP_HEADING_RIGHT), VS_HELP_BAR_Y,
              VS_HELP_HEADING_RIGHT - VS_HELP_HEADING_LEFT, VS_HELP_BAR_HEIGHT, c.Uv(0, 0, 256, 64));
}

// The settings panel behind its four lines (the first the heading), at the
// screen's right edge beside the board's tower (vs_package_writer.h).
void Setting(UiArtElement* a)
{
    UiArtCanvas c(256, 256);
    c.Panel(0, 0, 256, 192, kArtPanel, ArtMix(kArtGold, kArtGrey, 0.3f), 3);
    c.Fill(0, 192, 256, 64, {200, 170, 80, 70});
    a->Atlas(c);
    const f32 fMidX = (VS_SETTING_LEFT + VS_SETTING_RIGHT) * 0.5f, fW = VS_SETTING_RIGHT - VS_SETTING_LEFT;
    a->Sprite("root", fMidX, (VS_SETTING_BOTTOM + VS_SETTING_TOP) * 0.5f, fW, VS_SETTING_TOP - VS_SETTING_BOTTOM,
              c.Uv(0, 0, 256, 192))
        .fZ = -1.0f;
    a->Sprite("root", fMidX, 246, fW - 10.0f, 26, c.Uv(0, 192, 256, 64)).fZ = -0.5f;
}

// The title card: the tournament's emblem, and a prompt to enter.
void Card(UiArtElement* a)
{
    UiArtCanvas c(256, 256);
    c.Panel(0, 0, 256, 160, {90, 20, 30, 240}, kArtGold, 4);
    c.Star(128, 58, 38, kArtGold);
    c.Star(128, 58, 26, ArtMix(kArtGold, kArtWhite, 0.4f));
    c.TextIn(0, 100, 256, 50, "TOURNAMENT", 3, kArtWhite);
    c.Panel(0, 168, 256, 88, {200, 160, 60, 255}, kArtWhite, 4);
    c.TextIn(0, 168, 256, 88, "ENTER", 5, kArtDark);
    a->Atlas(c);
    // The prompt shows while the card waits for the decision (states 1, 2).
    std::vector<s32> layers(a->desc.clips.size(), 0);
    for (size_t k : {size_t(1), size_t(2)}) {
        if (k < layers.size()) layers[k] = 1;
    }
    a->StateLayers(layers);
    a->Sprite("st_0", 0, 40, 300, 188, c.Uv(0, 0, 256, 160));
    a->Sprite("st_1", 0, 40, 300, 188, c.Uv(0, 0, 256, 160));
    a->Sprite("st_1", 0, -80, 180, 60, c.Uv(0, 168, 256, 88)).fZ = 0.5f;
}

// A list: only a frame around its rows; the rows are "SELECT" bars.
void ListFrame(UiArtElement* a)
{
    f32 fTop = -1e9f, fBottom = 1e9f, fLeft = 1e9f, fRight = -1e9f;
    for (const UiNodeDesc& n : a->desc.nodes) {
        fTop = std::max(fTop, n.fY);
        fBottom = std::min(fBottom, n.fY);
        fLeft = std::min(fLeft, n.fX);
        fRight = std::max(fRight, n.fX);
    }
    UiArtCanvas c(128, 128);
    c.Panel(0, 0, 128, 128, {14, 18, 36, 200}, ArtMix(kArtGold, kArtGrey, 0.5f), 2);
    a->Atlas(c);
    // Around every bar, whether they stand in a column or side by side.
    a->Sprite("root", (fLeft + fRight) * 0.5f, (fTop + fBottom) * 0.5f, fRight - fLeft + 420, fTop - fBottom + 64,
              c.Uv(0, 0, 128, 128))
        .fZ = -2.0f;
}

// A list row: a plate (lit when under the cursor, state 1) and its label
// ("KLD7_select_text").
void SelectBar(UiArtElement* a)
{
    UiArtCanvas c(256, 128);
    c.Panel(0, 0, 256, 64, kArtPanel, ArtMix(kArtGold, kArtGrey, 0.6f), 3);
    c.Panel(0, 64, 256, 64, {150, 40, 44, 245}, kArtGold, 4);
    c.Triangle(10, 80, 26, 96, 10, 112, kArtGold);
    a->Atlas(c);
    OwnEntriesForSwappedMaterials(a);
    const s32 iPlate = PlateMaterial(a);
    std::vector<s32> layers(a->desc.clips.size(), 0);
    if (layers.size() > 1) layers[1] = 1;
    if (layers.size() > 3) layers[3] = 1;
    a->StateLayers(layers);
    UiArtSprite& plain = a->Sprite("st_0", 0, 0, 380, 42, c.Uv(0, 0, 256, 64));
    plain.iMaterial = iPlate;
    plain.fZ = -1.0f;
    UiArtSprite& lit = a->Sprite("st_1", 0, 0, 392, 46, c.Uv(0, 64, 256, 64));
    lit.iMaterial = iPlate;
    lit.fZ = -1.0f;
    a->Sprite("root", 0, 0, 200, 50, ArtUv()).iMaterial = 0;
}

// A fighter's icon: its picture ("KLD7_cha_icon") in a frame, gold while
// under the cursor or picked, dimmed once eliminated on the board.
void Icon(UiArtElement* a)
{
    UiArtCanvas c(384, 160);
    c.Frame(0, 0, 128, 128, ArtMix(kArtGrey, kArtWhite, 0.3f), 6);
    c.Frame(128, 0, 128, 128, kArtGold, 10);
    c.Frame(136, 8, 112, 112, kArtWhite, 2);
    c.Frame(256, 0, 128, 128, kArtWhite, 8);
    c.Frame(264, 8, 112, 112, kArtRed, 6);
    // The player's tab: "1P" on a gold plate.
    c.Panel(0, 128, 64, 32, {200, 150, 40, 255}, kArtWhite, 2);
    c.TextIn(0, 128, 64, 32, "1P", 2, {20, 24, 60, 255});
    a->Atlas(c);
    OwnEntriesForSwappedMaterials(a);
    const s32 iPlate = PlateMaterial(a);
    // 2 under the cursor (in the tournament, on the board): gold; 5 the
    // slot being placed and 6 picked: white and red.
    std::vector<s32> layers(a->desc.clips.size(), 0);
    if (layers.size() > 2) layers[2] = 1;
    for (size_t k : {size_t(5), size_t(6)}) {
        if (k < layers.size()) layers[k] = 2;
    }
    a->StateLayers(layers);
    a->Sprite("root", 0, 0, kIconSize, kIconSize, ArtUv()).iMaterial = 0;
    UiArtSprite& plain = a->Sprite("st_0", 0, 0, kIconSize + 4, kIconSize + 4, c.Uv(0, 0, 128, 128));
    plain.iMaterial = iPlate;
    plain.fZ = 0.5f;
    UiArtSprite& lit = a->Sprite("st_1", 0, 0, kIconSize + 10, kIconSize + 10, c.Uv(128, 0, 128, 128));
    lit.iMaterial = iPlate;
    lit.fZ = 0.5f;
    UiArtSprite& placing = a->Sprite("st_2", 0, 0, kIconSize + 12, kIconSize + 12, c.Uv(256, 0, 128, 128));
    placing.iMaterial = iPlate;
    placing.fZ = 0.5f;
    // The player's tab straddles the icon's top edge (its middle 6 units
    // below it), on node "j_player", which every state holds at scale 0: the
    // icon shows it at full size only while it carries the player's mark
    // (the board's player slot). The champion's icon stands at the top of
    // the board's tower, its top edge 8 units below the screen's: a tab
    // standing above the edge would be cut off there.
    f32 fPlayerY = 0.0f;
    for (const UiNodeDesc& n : a->desc.nodes) {
        if (n.name == "j_player") {
            fPlayerY = n.fY;
        }
    }
    UiArtSprite& tab = a->Sprite("j_player", 0, kIconSize * 0.5f - 6.0f - fPlayerY, 44, 22, c.Uv(0, 128, 64, 32));
    tab.iMaterial = iPlate;
    tab.fZ = 1.0f;
    for (UiClipDesc& clip : a->desc.clips) {
        clip.nodeKeys.push_back({"j_player", 6, 0.0f, 0.0f});
        clip.nodeKeys.push_back({"j_player", 7, 0.0f, 0.0f});
    }
}

// The fighter grid: a window behind its two full rows of nine icons; the
// last fighter (node "j_etc") stands alone on a third row below it, on a
// small window of its own hung under the first column. That node is hidden
// while the player picks a fighter, and its window with it, so no empty
// place shows.
void Grid(UiArtElement* a)
{
    f32 fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
    for (const UiNodeDesc& n : a->desc.nodes) {
        if (n.name == "j_etc") {
            continue;
        }
        fMinX = std::min(fMinX, n.fX);
        fMaxX = std::max(fMaxX, n.fX);
        fMinY = std::min(fMinY, n.fY);
        fMaxY = std::max(fMaxY, n.fY);
    }
    const ArtColour fill{14, 18, 36, 215}, rim = ArtMix(kArtGold, kArtGrey, 0.4f);
    UiArtCanvas c(256, 256);
    c.Panel(0, 0, 256, 128, fill, rim, 3);
    // The lone icon's window, drawn at about its own size so that its rim
    // reads as thick as the big window's.
    c.Panel(0, 128, 96, 96, fill, rim, 4);
    a->Atlas(c);
    a->Sprite("root", (fMinX + fMaxX) * 0.5f, (fMinY + fMaxY) * 0.5f, fMaxX - fMinX + kIconSize + 30,
              fMaxY - fMinY + kIconSize + 16, c.Uv(0, 0, 256, 128))
        .fZ = -2.0f;
    a->Sprite("j_etc", 0, 0, kIconSize + 30, kIconSize + 16, c.Uv(0, 128, 96, 96)).fZ = -2.0f;
}

// The VS card and the result screen: the two fighters' pictures and name
// plates ("KLD7_cha_00"/"_01" and "..._name") facing each other.
void Versus(UiArtElement* a, bool bResult)
{
    UiArtCanvas c(256, 256);
    c.Panel(0, 0, 256, 128, {12, 14, 28, 220}, kArtGold, 3);
    c.Disc(64, 192, 60, {150, 30, 36, 255});
    c.Ring(64, 192, 60, 5, kArtGold);
    c.TextIn(4, 132, 120, 120, "VS", 7, kArtWhite);
    // The veil the card stands on (see below).
    c.Fill(136, 136, 112, 112, {6, 8, 18, 255});
    a->Atlas(c);
    OwnEntriesForSwappedMaterials(a);
    const s32 iPlate = PlateMaterial(a);
    // The cards stand below the settings panel (VS_SETTING_BOTTOM), which
    // stays up on the VS card, and above the help bar.
    const f32 fPicW = 152.0f, fPicH = 240.0f, fX = 240.0f, fY = -6.0f;
    if (!bResult) {
        // The card comes up over the tournament board: a dark veil over the
        // board's band and its tower, behind the card's own quads, hides the
        // bracket so the pair reads alone.
        const VsBoardShape board = VsBoardOutline();
        const f32 fTop = board.fBandY1, fBottom = VS_HELP_BAR_Y + VS_HELP_BAR_HEIGHT * 0.5f;
        UiArtSprite& veil = a->Sprite("root", 0, (fTop + fBottom) * 0.5f, 960, fTop - fBottom, c.Uv(144, 144, 96, 96));
        veil.iMaterial = iPlate;
        veil.fZ = -2.0f;
        UiArtSprite& tower =
            a->Sprite("root", (board.fTowerX0 + board.fTowerX1) * 0.5f, (fTop + board.fTowerY1) * 0.5f,
                      board.fTowerX1 - board.fTowerX0, board.fTowerY1 - fTop, c.Uv(144, 144, 96, 96));
        tower.iMaterial = iPlate;
        tower.fZ = -2.0f;
    }
    for (s32 side = 0; side < 2; ++side) {
        const f32 x = side == 0 ? -fX : fX;
        UiArtSprite& back = a->Sprite("root", x, fY - 20, fPicW + 24, fPicH + 84, c.Uv(0, 0, 256, 128));
        back.iMaterial = iPlate;
        back.fZ = -1.0f;
        a->Sprite("root", x, fY + 20, fPicW, fPicH, ArtUv()).iMaterial = side;
        a->Sprite("root", x, fY - fPicH * 0.5f - 16, 220, 52, ArtUv()).iMaterial = 2 + side;
    }
    if (!bResult) {
        UiArtSprite& vs = a->Sprite("root", 0, fY, 150, 150, c.Uv(0, 128, 128, 128));
        vs.iMaterial = iPlate;
    }
}

// The start prompt under the VS card.
void VsStart(UiArtElement* a)
{
    UiArtCanvas c(256, 64);
    c.Panel(0, 0, 256, 64, {150, 30, 36, 240}, kArtGold, 3);
    c.TextIn(0, 0, 256, 64, "FIGHT!", 5, kArtWhite);
    a->Atlas(c);
    a->Sprite("root", 0, -120, 200, 50, c.Uv(0, 0, 256, 64));
}

// The result screen: the pair with WIN over the left (the winning side's
// clips 1..2) or the right (4..5).
void Result(UiArtElement* a)
{
    Versus(a, true);
    // The result's badges come from a second canvas region: redraw the atlas.
    UiArtCanvas c(256, 256);
    c.Panel(0, 0, 256, 128, {12, 14, 28, 220}, kArtGold, 3);
    c.Panel(0, 128, 256, 64, {200, 160, 60, 255}, kArtWhite, 3);
    c.TextIn(0, 128, 256, 64, "WIN", 6, kArtDark);
    c.Panel(0, 192, 256, 64, {60, 64, 80, 240}, kArtGrey, 3);
    c.TextIn(0, 192, 256, 64, "LOSE", 5, ArtMix(kArtWhite, kArtGrey, 0.4f));
    a->Atlas(c);
    std::vector<s32> layers(a->desc.clips.size(), 0);
    for (size_t k = 4; k < layers.size(); ++k) layers[k] = 1;
    a->StateLayers(layers);
    const s32 iPlate = PlateMaterial(a);
    for (s32 layer = 0; layer < 2; ++layer) {
        const std::string st = "st_" + std::to_string(layer);
        UiArtSprite& win = a->Sprite(st, layer == 0 ? -240 : 240, 225, 180, 44, c.Uv(0, 128, 256, 64));
        win.iMaterial = iPlate;
        UiArtSprite& lose = a->Sprite(st, layer == 0 ? 240 : -240, 225, 180, 44, c.Uv(0, 192, 256, 64));
        lose.iMaterial = iPlate;
    }
}

// The champion screen: the champion's picture ("KLD7_st_cha") under a
// banner with a crown of stars. It comes up with the title, the settings
// panel (vs_package_writer.h) and the help bar still
// up, so it stays narrower than the gap between them.
void Champion(UiArtElement* a)
{
    UiArtCanvas c(256, 256);
    c.Panel(0, 0, 256, 96, {150, 30, 36, 245}, kArtGold, 4);
    c.TextIn(0, 0, 256, 96, "CHAMPION", 4, kArtGold);
    c.Panel(0, 100, 256, 156, {16, 14, 30, 230}, kArtGold, 4);
    for (s32 k = 0; k < 5; ++k) {
        c.Star(28.0f + 50.0f * f32(k), 178, 18, kArtGold);
    }
    a->Atlas(c);
    OwnEntriesForSwappedMaterials(a);
    const s32 iPlate = PlateMaterial(a);
    UiArtSprite& back = a->Sprite("root", 0, 20, 250, 400, c.Uv(0, 100, 256, 156));
    back.iMaterial = iPlate;
    back.fZ = -1.0f;
    a->Sprite("root", 0, 10, 220, 350, ArtUv()).iMaterial = 0;
    UiArtSprite& banner = a->Sprite("root", 0, 210, 250, 64, c.Uv(0, 0, 256, 96));
    banner.iMaterial = iPlate;
}

// The tournament board. Mesh group 0 is the board with the bracket's unlit
// lines drawn on it (always shown); groups 1..28 are the lines the fights
// light, each one quad. A winner walks up from its slot along fixed legs
// (109 up, 48 across, 63 or 125 up for the first fight; across, then up,
// for the later ones): the lines run on those walks, so every name that
// moves up stands on the bracket. The board is a band across the screen
// below the title and the settings panel, and a tower in the middle between
// them that holds the last two fights: the picture is clear elsewhere, so
// neither panel is painted over.
struct BoardGeometry {
    std::vector<f32> x, y;  // the slots' nodes
    f32 yPair[5] = {};      // where a first fight's walks cross over
    f32 yTop[5] = {};       // where its winner stands
    f32 xR5 = 0, yR5 = 0, xR6 = 0, yR6 = 0, xR7 = 0, yR7 = 0, xFinal = 0, yFinal = 0;
};

BoardGeometry BoardPlaces(const UiElementDesc& d)
{
    BoardGeometry g;
    for (s32 a = 0; a < 10; ++a) {
        g.x.push_back(VsEntryNodeX(a));
        g.y.push_back(VsEntryNodeY(a));
    }
    for (size_t i = 0; i < d.nodes.size() && i < 10; ++i) {
        g.x[i] = d.nodes[i].fX;
        g.y[i] = d.nodes[i].fY;
    }
    for (s32 p = 0; p < 5; ++p) {
        g.yPair[p] = g.y[size_t(2 * p)] + 109.0f;
        g.yTop[p] = g.yPair[p] + (p == 4 ? 125.0f : 63.0f);
    }
    auto mid = [&](s32 p) { return (g.x[size_t(2 * p)] + g.x[size_t(2 * p + 1)]) * 0.5f; };
    g.xR5 = mid(0) + 90.0f;
    g.yR5 = g.yTop[0] + 125.0f;
    g.xR6 = mid(2) + 93.0f;
    g.yR6 = g.yTop[2] + 62.0f;
    g.xR7 = g.xR6 + 143.0f;
    g.yR7 = g.yR6 + 62.0f;
    g.xFinal = g.xR5 + 260.0f;
    g.yFinal = g.yR5 + 125.0f;
    return g;
}

void Board(UiArtElement* a)
{
    const BoardGeometry g = BoardPlaces(a->desc);
    auto mid = [&](s32 p) { return (g.x[size_t(2 * p)] + g.x[size_t(2 * p + 1)]) * 0.5f; };
    const f32 t = 4.0f;

    // Lines as {vertical?, x or x0, y0 or x1, y1 or y}.
    std::vector<std::array<f32, 4>> lines(29, {0, 0, 0, 0});
    for (s32 p = 0; p < 5; ++p) {
        const f32 m = mid(p);
        const f32 yBase = g.y[size_t(2 * p)];
        lines[size_t(4 * p + 1)] = {1, g.x[size_t(2 * p)], yBase, g.yPair[p]};
        lines[size_t(4 * p + 2)] = {1, g.x[size_t(2 * p + 1)], yBase, g.yPair[p]};
        lines[size_t(4 * p + 3)] = {0, g.x[size_t(2 * p)], m, g.yPair[p]};
        lines[size_t(4 * p + 4)] = {0, m, g.x[size_t(2 * p + 1)], g.yPair[p]};
    }
    // The later fights light the walk across, each side its own.
    lines[22] = {0, mid(0), g.xR5, g.yTop[0]};
    lines[23] = {0, g.xR5, mid(1), g.yTop[1]};
    lines[25] = {0, mid(2), g.xR6, g.yTop[2]};
    lines[26] = {0, g.xR6, mid(3), g.yTop[3]};
    lines[27] = {0, g.xR6, g.xR7, g.yR6};
    lines[21] = {0, g.xR7, mid(4), g.yTop[4]};
    lines[24] = {0, g.xR5, g.xFinal, g.yR5};
    lines[28] = {0, g.xFinal, g.xR7, g.yR7};
    // The walks up that both sides share (unlit only).
    std::vector<std::array<f32, 4>> joins;
    for (s32 p = 0; p < 5; ++p) {
        joins.push_back({1, mid(p), g.yPair[p], g.yTop[p]});
    }
    joins.push_back({1, g.xR5, g.yTop[0], g.yR5});
    joins.push_back({1, g.xR6, g.yTop[2], g.yR6});
    joins.push_back({1, g.xR7, g.yTop[4], g.yR7});
    joins.push_back({1, g.xFinal, g.yR5, g.yFinal});

    // Group 0 spans the band and the tower; the picture is clear outside them.
    const VsBoardShape shape = VsBoardOutline();
    const f32 bx0 = shape.fBandX0, bx1 = shape.fBandX1, by0 = shape.fBandY0, by1 = shape.fTowerY1;
    const f32 bw = bx1 - bx0, bh = by1 - by0;
    UiArtCanvas c(512, 256);
    auto U = [&](f32 x) { return (x - bx0) / bw * 512.0f; };
    auto V = [&](f32 y) { return (by1 - y) / bh * 192.0f; };
    const ArtColour back = {12, 16, 32, 215};
    const ArtColour edge = ArtMix(kArtGold, kArtGrey, 0.5f);
    c.Panel(0, s32(V(shape.fBandY1)), 512, 192 - s32(V(shape.fBandY1)), back, edge, 2);
    c.Panel(s32(U(shape.fTowerX0)), 0, s32(U(shape.fTowerX1) - U(shape.fTowerX0)), s32(V(shape.fBandY1)) + 3, back,
            edge, 2);
    c.Fill(s32(U(shape.fTowerX0)) + 2, s32(V(shape.fBandY1)) - 1, s32(U(shape.fTowerX1) - U(shape.fTowerX0)) - 4, 6,
           back);
    const ArtColour unlit = {120, 128, 156, 255};
    auto draw = [&](const std::array<f32, 4>& l) {
        if (l[0] != 0.0f) {
            c.Line(U(l[1]), V(l[2]), U(l[1]), V(l[3]), 2.6f, unlit);
        } else {
            c.Line(U(l[1]), V(l[3]), U(l[2]), V(l[3]), 2.6f, unlit);
        }
    };
    for (size_t k = 1; k < lines.size(); ++k) draw(lines[k]);
    for (const auto& l : joins) draw(l);
    c.Fill(8, 200, 8, 8, {255, 210, 90, 255});
    a->Atlas(c);
    const ArtUv gold = c.Uv(9, 201, 6, 6);

    // Group 0: the board.
    a->Sprite("root", (bx0 + bx1) * 0.5f, (by0 + by1) * 0.5f, bw, bh, c.Uv(0, 0, 512, 192)).fZ = -2.0f;
    // Groups 1..28: the lit lines.
    for (size_t k = 1; k < lines.size(); ++k) {
        const std::array<f32, 4>& l = lines[k];
        if (l[0] != 0.0f) {
            a->Sprite("root", l[1], (l[2] + l[3]) * 0.5f, t, std::fabs(l[3] - l[2]) + t, gold);
        } else {
            a->Sprite("root", (l[1] + l[2]) * 0.5f, l[3], std::fabs(l[2] - l[1]) + t, t, gold);
        }
    }
}

// The announcer: while it talks (before a fight, after the final) the
// screen holds only the background and the help bar, so a plate in the
// middle shows who speaks and that decide goes on. After the final the
// unlock notices open over it in the message box (600 wide, 168 high, in the
// middle): the panel with its decide prompt stays inside that box, so no
// second prompt shows beside the notice's own, and the heading stands
// above it.
void Announcer(UiArtElement* a)
{
    UiArtCanvas c(256, 256);
    c.Panel(0, 0, 256, 64, {120, 24, 30, 240}, kArtGold, 3);
    c.TextIn(0, 0, 256, 64, "ANNOUNCER", 4, kArtWhite);
    c.Panel(0, 64, 256, 128, {14, 18, 36, 235}, ArtMix(kArtGold, kArtGrey, 0.4f), 3);
    for (s32 k = 0; k < 3; ++k) {
        c.Ring(128, 118, 12 + 12 * k, 3, ArtMix(kArtGold, kArtWhite, 0.2f * f32(k)));
    }
    c.Disc(128, 118, 8, kArtGold);
    c.Panel(0, 196, 256, 60, {200, 160, 60, 255}, kArtWhite, 3);
    c.TextIn(0, 196, 256, 60, "DECIDE", 4, kArtDark);
    a->Atlas(c);
    a->Sprite("root", 0, 0, 420, 168, c.Uv(0, 64, 256, 128)).fZ = -1.0f;
    a->Sprite("root", 0, 110, 300, 52, c.Uv(0, 0, 256, 64));
    a->Sprite("root", 0, -60, 150, 36, c.Uv(0, 196, 256, 60));
}

}  // namespace

bool DrawVsElement(const UiElementDesc& d, UiArtElement* pOut)
{
    UiArtElement a(d);
    const std::string& n = d.name;
    if (n == "BG") {
        Backdrop(&a);
    } else if (n == "TITLE") {
        Title(&a);
    } else if (n == "HELP") {
        Help(&a);
    } else if (n == "SETTING") {
        Setting(&a);
    } else if (n == "CHAPTER00") {
        Card(&a);
    } else if (n.rfind("CHAPTER0", 0) == 0) {
        ListFrame(&a);
    } else if (n.rfind("SELECT_DATA0", 0) == 0) {
        const s32 iList = std::clamp(n.back() - '1', 0, 3);
        std::vector<std::vector<u8>> entries;
        for (s32 i = 0; i < d.iTextureEntries; ++i) {
            const std::vector<std::string>& labels = ListLabels()[size_t(iList)];
            entries.push_back(LabelPicture(i < s32(labels.size()) ? labels[size_t(i)] : "").Dds());
        }
        a.sets = {entries};
    } else if (n == "SELECT") {
        SelectBar(&a);
    } else if (n == "ICON") {
        Icon(&a);
    } else if (n == "ICON_DATA") {
        a.sets = {PatternSet(IconPicture)};
    } else if (n == "CHASL") {
        Grid(&a);
    } else if (n == "CHA_VS") {
        Versus(&a, false);
    } else if (n == "CHA_VS_ST") {
        a.sets = {PatternSet(StandPicture)};
    } else if (n == "CHA_VS_NAME") {
        a.sets = {PatternSet(NamePicture)};
    } else if (n == "VS_START") {
        VsStart(&a);
    } else if (n == "TALK") {
        Announcer(&a);
    } else if (n == "AFTER") {
        Result(&a);
    } else if (n == "TOURNA") {
        Board(&a);
    } else if (n == "WIN") {
        Champion(&a);
    } else {
        return false;
    }
    *pOut = a;
    return true;
}
