// Drawn art for the character-select panel: the quest's and the tower's
// party pick (and the setup menu's character grid).
//
// What the screen draws, and where:
//   - "CHARSEL_UI_HISI" once per slot, on the slot's place: a cell of the
//     board's ground, the character's icon ("KLD7_cha_", swapped in from
//     "CHARSEL_UI_TEX" set 0) and per state a frame: plain, flashing (just
//     picked, or the form switched), picked, or greyed out (not to be picked).
//     The cells of the ten slots join into one ground.
//   - "CHARSEL_UI_BUTTON" on the start button's left end, after the slots: the
//     panel's window round the board (clear where the cells lie), its
//     heading, and the start button with its label ("KLD7_start_00"; the
//     tower swaps in set 3 entry 2): dim before the first pick, ready after
//     it, lit under the cursor.
//   - "CHARSEL_UI_CUR" on the cursor's slot: a frame ("KLD7_cur00") and a tag
//     above it ("KLD8_cur01"), both cut from one picture of set 0 (21 the
//     first pick's, 22 the second's, 23 the setup menu's).
//   - "CHARSEL_UI_N" on each picked slot: a check mark.
//   - "CHARSEL_UI_BA" on a portrait joint of "CHARSEL_UI_JB": the card of a
//     pick; mesh group 0 is the card's ground, which the screen tints in the
//     character's colour; then the bust ("KLD7_cha", set 1), the frame, the
//     name plate ("KLD7_cha_name", set 2) and the level ("KLD7_lv_00" tens,
//     "KLD7_lv_01" units, set 4).
// The board ("CHARSEL_UI_JOIN"), the portraits' joints ("CHARSEL_UI_JB") and
// the spare model are never drawn: they keep one empty quad.
#include "tools/charsel_art.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "tools/charsel_package_writer.h"
#include "tools/demo_names.h"

namespace {

constexpr s32 kSecondForm = 10;  // pictures 10..19: the second forms
constexpr s32 kCursorFirst = 21;
constexpr s32 kCursorSecond = 22;
constexpr s32 kCursorSetup = 23;
constexpr s32 kTowerButton = 2;

constexpr ArtColour kGround = {16, 22, 44, 255};
// The cursor's colours: the first pick's, the second's, the setup menu's.
constexpr ArtColour kFirstPick = {250, 160, 40, 255};
constexpr ArtColour kSecondPick = {70, 190, 250, 255};
constexpr ArtColour kSetupPick = {100, 220, 120, 255};
constexpr ArtColour kRim = {222, 184, 92, 255};
constexpr ArtColour kShadow = {0, 0, 0, 190};

std::string CharselArtUpper(std::string s)
{
    for (char& ch : s) {
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    }
    return s;
}

std::string NameOf(s32 iChara) { return CharselArtUpper(kDemoCharacterNames[std::clamp(iChara, 0, 9)]); }

ArtColour WithAlpha(ArtColour c, u8 uAlpha)
{
    c[3] = uAlpha;
    return c;
}

// Block letters with a shadow below and right, centred in the box.
void CharselArtShadowText(UiArtCanvas* c, s32 x, s32 y, s32 w, s32 h, const std::string& text, s32 iScale,
                const ArtColour& col)
{
    const s32 d = std::max(1, iScale / 2);
    c->TextIn(x + d, y + d, w, h, text, iScale, kShadow);
    c->TextIn(x, y, w, h, text, iScale, col);
}

// ---- where the screen draws (layout units: 960 x 544, centred, y up)

struct Box {
    f32 fX = 0.0f;  // centre
    f32 fY = 0.0f;
    f32 fW = 0.0f;
    f32 fH = 0.0f;
};

// The slots' and the start button's places: their mouse rectangles.
struct CharselArtBoard {
    Box cell[10];
    Box button;
    f32 fPitchX = 75.0f;
    f32 fPitchY = 80.0f;
};

CharselArtBoard BoardLayout()
{
    CharselArtBoard b;
    const std::vector<MouseRectDesc> rects = CharSelRects();
    for (size_t i = 0; i < rects.size() && i <= 10; ++i) {
        const MouseRectDesc& r = rects[i];
        const Box box{LayoutXOfRect(r.fX), LayoutYOfRect(r.fY), r.fWidth * 0.5f, r.fHeight * 0.5f};
        if (i < 10) {
            b.cell[i] = box;
        } else {
            b.button = box;
        }
    }
    b.fPitchX = b.cell[1].fX - b.cell[0].fX;
    b.fPitchY = b.cell[0].fY - b.cell[5].fY;
    return b;
}

// The icon's picture and its frames on a slot (the cell is the pitch).
constexpr f32 kIconW = 62.0f;
constexpr f32 kIconH = 68.0f;
constexpr f32 kFrameW = 68.0f;
constexpr f32 kFrameH = 74.0f;

// ---- the pictures the screen swaps in ("CHARSEL_UI_TEX")

// Set 0, 0..19: a character's icon, the bust on the coat's colour over the
// name; a second form gold-lettered with a star.
UiArtCanvas CharselArtIconPicture(const CharSelPainter& p, s32 iChara, bool bSecond)
{
    UiArtCanvas c(128, 140);
    const ArtColour coat = p.coat(iChara, bSecond);
    c.Gradient(0, 0, 128, 140, ArtMix(coat, kArtWhite, 0.3f), ArtMix(coat, kArtDark, 0.55f));
    c.Ellipse(64, 52, 52, 46, WithAlpha(ArtMix(coat, kArtWhite, 0.55f), 110));
    constexpr f32 s = 0.95f;
    p.bust(&c, 64.0f - 95.0f * s, 6.0f - 20.0f * s, s, iChara, bSecond);
    c.Fill(0, 110, 128, 30, {10, 12, 24, 235});
    c.Fill(0, 110, 128, 2, bSecond ? kArtGold : ArtMix(coat, kArtWhite, 0.5f));
    c.TextIn(0, 112, 128, 28, NameOf(iChara), 3, bSecond ? kArtGold : kArtWhite);
    if (bSecond) {
        c.Star(112, 15, 12, kArtDark);
        c.Star(111, 14, 10, kArtGold);
    }
    return c;
}

// Set 0, 21..23: the cursor. Rows 0..127 its frame ("KLD7_cur00"), rows
// 128..159 its tag ("KLD8_cur01"): the pick it makes.
UiArtCanvas CursorPicture(const ArtColour& col, const char* pszTag)
{
    UiArtCanvas c(128, 160);
    const ArtColour light = ArtMix(col, kArtWhite, 0.55f);
    c.Frame(0, 0, 128, 128, ArtShade(col, 0.4f), 2);
    c.Frame(2, 2, 124, 124, col, 6);
    c.Frame(8, 8, 112, 112, light, 2);
    c.Frame(10, 10, 108, 108, ArtShade(col, 0.4f), 1);
    // A light notch in each corner.
    for (const f32 x : {2.0f, 126.0f}) {
        for (const f32 y : {2.0f, 126.0f}) {
            const f32 dx = x < 64.0f ? 22.0f : -22.0f, dy = y < 64.0f ? 22.0f : -22.0f;
            c.Triangle(x, y, x + dx, y, x, y + dy, light);
        }
    }
    if (pszTag[0] != '\0') {
        c.Panel(4, 128, 120, 32, ArtShade(col, 0.8f), light, 2);
        CharselArtShadowText(&c, 4, 128, 120, 32, pszTag, 3, kArtWhite);
    }
    return c;
}

// Set 1, 0..19: a pick's portrait, the bust large on a clear ground (the
// card's tinted ground shows round it).
UiArtCanvas PortraitPicture(const CharSelPainter& p, s32 iChara, bool bSecond)
{
    UiArtCanvas c(256, 352);
    const ArtColour coat = p.coat(iChara, bSecond);
    c.Ellipse(140, 140, 108, 118, WithAlpha(ArtMix(coat, kArtWhite, 0.6f), 90));
    // The head a little right of the middle, the shoulders a little left.
    constexpr f32 s = 1.9f;
    p.bust(&c, 140.0f - 95.0f * s, 30.0f - 20.0f * s, s, iChara, bSecond);
    if (bSecond) {
        for (s32 k = 0; k < 5; ++k) {
            const f32 a = -2.6f + 0.55f * f32(k);
            c.Star(140.0f + 104.0f * std::cos(a), 140.0f + 104.0f * std::sin(a), k % 2 == 0 ? 10.0f : 7.0f, kArtGold);
        }
    }
    return c;
}

// Set 2, 0..19: a pick's name plate; a second form's says so below.
UiArtCanvas CharselArtNamePicture(s32 iChara, bool bSecond)
{
    UiArtCanvas c(256, 64);
    c.Panel(0, 0, 256, 64, {14, 18, 36, 255}, bSecond ? kArtGold : ArtMix(kRim, kArtGrey, 0.3f), 3);
    if (bSecond) {
        CharselArtShadowText(&c, 0, 4, 256, 34, NameOf(iChara), 4, kArtWhite);
        c.TextIn(0, 38, 256, 22, "AWAKENED", 2, kArtGold);
    } else {
        CharselArtShadowText(&c, 0, 0, 256, 64, NameOf(iChara), 5, kArtWhite);
    }
    return c;
}

// Set 3 and the button's own entry: the start button's label.
UiArtCanvas CharselArtLabelPicture(const char* pszText)
{
    UiArtCanvas c(256, 64);
    CharselArtShadowText(&c, 0, 0, 256, 64, pszText, 5, kArtWhite);
    return c;
}

// Set 4, 0..9: a level digit.
UiArtCanvas CharselArtDigitPicture(s32 iDigit)
{
    UiArtCanvas c(32, 48);
    CharselArtShadowText(&c, 0, 0, 32, 48, std::to_string(iDigit % 10), 5, kArtWhite);
    return c;
}

std::vector<std::vector<u8>> CharselArtTexturePictures(const CharSelPainter& p, s32 iSet, s32 nEntries)
{
    std::vector<std::vector<u8>> out(size_t(std::max(nEntries, 24)));
    for (s32 i = 0; i < 2 * kSecondForm; ++i) {
        const s32 iChara = i % kSecondForm;
        const bool bSecond = i >= kSecondForm;
        if (iSet == 0) {
            out[size_t(i)] = CharselArtIconPicture(p, iChara, bSecond).Dds();
        } else if (iSet == 1) {
            out[size_t(i)] = PortraitPicture(p, iChara, bSecond).Dds();
        } else if (iSet == 2) {
            out[size_t(i)] = CharselArtNamePicture(iChara, bSecond).Dds();
        }
    }
    if (iSet == 0) {
        out[kCursorFirst] = CursorPicture(kFirstPick, "1ST").Dds();
        out[kCursorSecond] = CursorPicture(kSecondPick, "2ND").Dds();
        out[kCursorSetup] = CursorPicture(kSetupPick, "").Dds();
    } else if (iSet == 3) {
        out[kTowerButton] = CharselArtLabelPicture("CLIMB").Dds();
    } else if (iSet == 4) {
        for (s32 d = 0; d < 10; ++d) {
            out[size_t(d)] = CharselArtDigitPicture(d).Dds();
        }
    }
    out.resize(size_t(nEntries));
    return out;
}

// ---- the elements

UiArtSprite& CharselArtQuad(UiArtElement* a, const std::string& node, f32 x, f32 y, f32 w, f32 h, const ArtUv& uv,
                  s32 iMaterial)
{
    UiArtSprite& s = a->Sprite(node, x, y, w, h, uv);
    s.iMaterial = iMaterial;
    return s;
}

std::string Layer(s32 k) { return "st_" + std::to_string(k); }

// The pictures of the element's own texture set that its swapped materials
// show until the screen swaps theirs in (entry 1 + the material's index).
void OwnDefaults(UiArtElement* a, const std::vector<std::vector<u8>>& pictures)
{
    std::vector<std::vector<u8>> entries(size_t(a->desc.iTextureEntries));
    for (size_t m = 0; m < pictures.size() && 1 + m < entries.size(); ++m) {
        entries[1 + m] = pictures[m];
    }
    a->sets.assign(size_t(std::max(1, a->desc.iTextureSets)), entries);
}

// "CHARSEL_UI_HISI": a slot. Clips 0, 1 and 4 plain, 2 and 3 flashing,
// 5 picked, 6 greyed out.
constexpr s32 kIconPlain = 0;
constexpr s32 kIconFlash = 1;
constexpr s32 kIconPicked = 2;
constexpr s32 kIconGrey = 3;

void Slot(const CharSelPainter& p, const CharselArtBoard& b, UiArtElement* a)
{
    UiArtCanvas c(256, 256);
    // The board's ground under one cell, the same colour as the window's.
    c.Fill(0, 0, 64, 64, kGround);
    const ArtUv ground = c.Uv(24, 24, 16, 16);
    // Frames, 64 x 64 each: plain, flashing, picked; and the grey veil.
    c.Frame(64, 0, 64, 64, {8, 10, 20, 255}, 2);
    c.Frame(66, 2, 60, 60, ArtMix(kArtGrey, kArtWhite, 0.35f), 2);
    const ArtUv plain = c.Uv(64, 0, 64, 64);
    c.Fill(128, 0, 64, 64, {255, 255, 255, 90});
    c.Frame(128, 0, 64, 64, kArtWhite, 5);
    const ArtUv flash = c.Uv(128, 0, 64, 64);
    c.Frame(192, 0, 64, 64, ArtShade(kArtGold, 0.5f), 1);
    c.Frame(193, 1, 62, 62, kArtGold, 4);
    c.Frame(197, 5, 54, 54, {255, 240, 190, 255}, 1);
    const ArtUv picked = c.Uv(192, 0, 64, 64);
    c.Fill(0, 64, 64, 64, {6, 8, 16, 175});
    c.Frame(0, 64, 64, 64, {70, 72, 80, 255}, 2);
    const ArtUv grey = c.Uv(0, 64, 64, 64);
    a->Atlas(c);
    OwnEntriesForSwappedMaterials(a);
    OwnDefaults(a, {CharselArtIconPicture(p, 0, false).Dds()});
    const s32 iPlate = a->AddMaterial("KLD7_cha_plate", 0);

    std::vector<s32> layers(a->desc.clips.size(), kIconPlain);
    for (size_t k = 0; k < layers.size(); ++k) {
        layers[k] = k == 2 || k == 3 ? kIconFlash : k == 5 ? kIconPicked : k == 6 ? kIconGrey : kIconPlain;
    }
    a->StateLayers(layers);
    CharselArtQuad(a, "root", 0, 0, b.fPitchX, b.fPitchY, ground, iPlate);
    CharselArtQuad(a, "root", 0, 0, kIconW, kIconH, ArtUv(), 0);
    CharselArtQuad(a, Layer(kIconPlain), 0, 0, kFrameW, kFrameH, plain, iPlate);
    CharselArtQuad(a, Layer(kIconFlash), 0, 0, kFrameW, kFrameH, flash, iPlate);
    CharselArtQuad(a, Layer(kIconPicked), 0, 0, kFrameW, kFrameH, picked, iPlate);
    CharselArtQuad(a, Layer(kIconGrey), 0, 0, kFrameW, kFrameH, grey, iPlate);
}

// "CHARSEL_UI_CUR": the cursor's frame and its tag at its top, both
// from the one picture the screen swaps onto both materials.
void Cursor(const UiArtCanvas& picture, UiArtElement* a)
{
    OwnEntriesForSwappedMaterials(a);
    OwnDefaults(a, {picture.Dds(), picture.Dds()});
    CharselArtQuad(a, "root", 0, 0, kFrameW + 12.0f, kFrameH + 12.0f, picture.Uv(0, 0, 128, 128), 0);
    // The tag sits on the frame's top edge, clear of the slot above.
    CharselArtQuad(a, "root", 0, kFrameH * 0.5f, 56, 14, picture.Uv(0, 128, 128, 32), 1);
}

// "CHARSEL_UI_N": a picked slot's check mark at the icon's top right.
void PickMark(UiArtElement* a)
{
    UiArtCanvas c(64, 64);
    c.Disc(32, 32, 30, ArtShade(kArtGold, 0.45f));
    c.Disc(32, 32, 27, kArtGold);
    c.Disc(32, 32, 22, {250, 214, 120, 255});
    c.Line(19, 33, 28, 43, 7, kArtDark);
    c.Line(28, 43, 46, 22, 7, kArtDark);
    a->Atlas(c);
    CharselArtQuad(a, "root", kIconW * 0.5f - 6.0f, kIconH * 0.5f - 6.0f, 24, 24, c.Uv(0, 0, 64, 64), 0);
}

// "CHARSEL_UI_BUTTON": the window round the board and the start button.
// Clips 0, 3 and 4 dim (no one picked yet), 1 ready, 2, 5 and 6 lit.
constexpr s32 kButtonDim = 0;
constexpr s32 kButtonReady = 1;
constexpr s32 kButtonLit = 2;

void Button(const CharselArtBoard& b, UiArtElement* a)
{
    // The window in layout units, and its picture at kScale texels a unit.
    constexpr f32 kScale = 1.27f;
    const f32 fLeft = b.cell[0].fX - b.fPitchX * 0.5f, fRight = b.cell[4].fX + b.fPitchX * 0.5f;
    const f32 fTop = b.cell[0].fY + b.fPitchY * 0.5f, fBottom = b.cell[5].fY - b.fPitchY * 0.5f;
    const f32 fMargin = 14.0f, fHeading = 44.0f;
    const f32 fWinL = fLeft - fMargin, fWinR = fRight + fMargin;
    const f32 fWinT = fTop + fHeading, fWinB = b.button.fY - b.button.fH * 0.5f - 12.0f;
    const s32 iW = s32(std::lround((fWinR - fWinL) * kScale / 4.0f)) * 4;
    const s32 iH = s32(std::lround((fWinT - fWinB) * kScale / 4.0f)) * 4;
    auto TX = [&](f32 x) { return s32(std::lround((x - fWinL) / (fWinR - fWinL) * f32(iW))); };
    auto TY = [&](f32 y) { return s32(std::lround((fWinT - y) / (fWinT - fWinB) * f32(iH))); };

    UiArtCanvas c(512, 512 + 128);
    c.Panel(0, 0, iW, iH, ArtShade(kGround, 1.1f), kRim, 4);
    c.Fill(8, 8, iW - 16, TY(fTop) - 14, {40, 28, 30, 255});
    c.Fill(8, TY(fTop) - 8, iW - 16, 2, ArtShade(kRim, 0.8f));
    CharselArtShadowText(&c, 0, 6, iW, TY(fTop) - 14, "CHOOSE YOUR PARTY", 3, kArtGold);
    for (const s32 x : {28, iW - 28}) {
        c.Star(f32(x), f32(TY(fTop) - 14) * 0.5f + 6.0f, 10, kArtGold);
    }
    // The board shows through: the cells' ground lies under a thin rim.
    const s32 x0 = TX(fLeft), x1 = TX(fRight), y0 = TY(fTop), y1 = TY(fBottom);
    c.Frame(x0 - 3, y0 - 3, x1 - x0 + 6, y1 - y0 + 6, ArtShade(kRim, 0.7f), 2);
    c.Fill(x0 + 1, y0 + 1, x1 - x0 - 2, y1 - y0 - 2, kArtClear);
    // A gold rule with a star between the board and the button.
    const f32 fRule = f32(TY((fBottom + b.button.fY + b.button.fH * 0.5f) * 0.5f));
    c.Fill(48, s32(fRule) - 1, iW - 96, 2, WithAlpha(kRim, 140));
    c.Disc(f32(iW) * 0.5f, fRule, 12, ArtShade(kGround, 1.1f));
    c.Star(f32(iW) * 0.5f, fRule, 9, kRim);
    const ArtUv window = c.Uv(0, 0, iW, iH);
    // The button's plates (256 x 64 each) below the window.
    const s32 yb = 512;
    c.Panel(0, yb, 256, 64, {44, 48, 60, 240}, kArtGrey, 3);
    const ArtUv dim = c.Uv(0, yb, 256, 64);
    c.Panel(256, yb, 256, 64, {34, 120, 76, 250}, kRim, 3);
    const ArtUv ready = c.Uv(256, yb, 256, 64);
    c.Panel(0, yb + 64, 256, 64, {232, 150, 40, 255}, kArtWhite, 4);
    const ArtUv lit = c.Uv(0, yb + 64, 256, 64);
    for (s32 k = 0; k < 6; ++k) {
        c.Fill(256 + 2 * k, yb + 64 + 2 * k, 256 - 4 * k, 64 - 4 * k, {255, 220, 120, u8(30 + 18 * k)});
    }
    const ArtUv glow = c.Uv(256, yb + 64, 256, 64);
    c.Fill(0, 440, 16, 16, {20, 22, 30, 160});
    const ArtUv veil = c.Uv(2, 442, 12, 12);
    a->Atlas(c);
    OwnEntriesForSwappedMaterials(a);
    OwnDefaults(a, {CharselArtLabelPicture("DEPART").Dds()});
    const s32 iPlate = a->AddMaterial("KLD7_start_plate", 0);

    std::vector<s32> layers(a->desc.clips.size(), kButtonDim);
    for (size_t k = 0; k < layers.size(); ++k) {
        layers[k] = k == 1 ? kButtonReady : (k == 2 || k == 5 || k == 6) ? kButtonLit : kButtonDim;
    }
    a->StateLayers(layers);
    // Relative to the button's node, at the button's left end.
    const f32 bw = b.button.fW, bh = b.button.fH;
    const f32 fNodeX = b.button.fX - bw * 0.5f, fNodeY = b.button.fY, x = bw * 0.5f;
    CharselArtQuad(a, "root", (fWinL + fWinR) * 0.5f - fNodeX, (fWinT + fWinB) * 0.5f - fNodeY, fWinR - fWinL, fWinT - fWinB,
         window, iPlate);
    CharselArtQuad(a, Layer(kButtonDim), x, 0, bw, bh, dim, iPlate);
    CharselArtQuad(a, Layer(kButtonReady), x, 0, bw, bh, ready, iPlate);
    CharselArtQuad(a, Layer(kButtonLit), x, 0, bw + 14.0f, bh + 14.0f, glow, iPlate);
    CharselArtQuad(a, Layer(kButtonLit), x, 0, bw, bh, lit, iPlate);
    CharselArtQuad(a, "root", x, 0, bw - 12.0f, bh - 10.0f, ArtUv(), 0);
    // Dim: the label greyed under a veil.
    CharselArtQuad(a, Layer(kButtonDim), x, 0, bw - 8.0f, bh - 8.0f, veil, iPlate);
}

// "CHARSEL_UI_BA": a pick's card.
void Portrait(const CharSelPainter& p, UiArtElement* a)
{
    UiArtCanvas c(512, 512);
    // The card's ground (white: the screen tints it in the character's
    // colour), light from the top with a few soft rays.
    UiArtCanvas g(192, 320);
    g.Gradient(0, 0, 192, 320, {255, 255, 255, 255}, {150, 150, 158, 255});
    for (s32 k = 0; k < 4; ++k) {
        g.Line(-40.0f + 80.0f * f32(k), 320.0f, 40.0f + 80.0f * f32(k), 0.0f, 18.0f, {255, 255, 255, 40});
    }
    c.Paste(g, 0, 0, 192, 320, 0, 0);
    const ArtUv ground = c.Uv(0, 0, 192, 320);
    // The frame: a gold rim, clear inside.
    c.Frame(192, 0, 192, 320, ArtShade(kRim, 0.45f), 2);
    c.Frame(194, 2, 188, 316, kRim, 5);
    c.Frame(199, 7, 178, 306, {255, 240, 190, 255}, 1);
    const ArtUv frame = c.Uv(192, 0, 192, 320);
    // The level's plate: "LV" left of its two digits.
    c.Panel(384, 0, 128, 40, {14, 18, 36, 255}, kRim, 2);
    c.TextIn(388, 0, 48, 40, "LV", 3, kArtGold);
    const ArtUv level = c.Uv(384, 0, 128, 40);
    a->Atlas(c);
    OwnEntriesForSwappedMaterials(a);
    OwnDefaults(a, {PortraitPicture(p, 0, false).Dds(), CharselArtNamePicture(0, false).Dds(), CharselArtDigitPicture(0).Dds(),
                    CharselArtDigitPicture(1).Dds()});
    const s32 iPlate = a->AddMaterial("KLD7_cha_plate", 0);
    // Group 0 first: the tinted ground.
    CharselArtQuad(a, "root", 0, 0, 184, 312, ground, iPlate);
    CharselArtQuad(a, "root", 0, 36, 178, 236, ArtUv(), 0);
    CharselArtQuad(a, "root", 0, 0, 192, 320, frame, iPlate);
    CharselArtQuad(a, "root", 0, -128, 180, 46, ArtUv(), 1);
    CharselArtQuad(a, "root", 40, -84, 96, 30, level, iPlate);
    CharselArtQuad(a, "root", 56, -84, 17, 25, ArtUv(), 2);
    CharselArtQuad(a, "root", 74, -84, 17, 25, ArtUv(), 3);
}

}  // namespace

bool DrawCharSelElement(const UiElementDesc& d, const CharSelPainter& painter, UiArtElement* pOut)
{
    UiArtElement a(d);
    const CharselArtBoard board = BoardLayout();
    if (d.name == "CHARSEL_UI_HISI") {
        Slot(painter, board, &a);
    } else if (d.name == "CHARSEL_UI_CUR") {
        Cursor(CursorPicture(kFirstPick, "1ST"), &a);
    } else if (d.name == "CHARSEL_UI_N") {
        PickMark(&a);
    } else if (d.name == "CHARSEL_UI_BUTTON") {
        Button(board, &a);
    } else if (d.name == "CHARSEL_UI_BA") {
        Portrait(painter, &a);
    } else if (d.name == "CHARSEL_UI_TEX") {
        for (s32 k = 0; k < d.iTextureSets; ++k) {
            a.sets.push_back(CharselArtTexturePictures(painter, k, d.iTextureEntries));
        }
    } else if (d.name == "CHARSEL_UI_JOIN" || d.name == "CHARSEL_UI_JB" || d.name == "CHARSEL_UI_ETC") {
        // Never drawn: the nodes alone.
    } else {
        return false;
    }
    *pOut = a;
    return true;
}
