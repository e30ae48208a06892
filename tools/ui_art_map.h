// Drawn pictures for the world map's and the stage's UI packages: a small
// RGBA painter (panels, frames, gauges, icons) and a package writer whose
// layout models are quads placed on the element's nodes, textured from an
// atlas the painter drew.
//
//   UiArtElement a(desc);                      // the element as the plain writer knows it
//   UiArtCanvas c(256, 128);
//   c.Panel(0, 0, 256, 64, kArtPanel, kArtGold, 3);
//   a.Atlas(c);                               // entry 0 of every texture set
//   a.Sprite("j_menu_00", -100, -20, 200, 40, c.Uv(0, 0, 256, 64));
//   a.StateLayers({0, 1, 1, 2});              // clip n shows layer n's sprites ("st_k")
//   std::vector<u8> package = WriteArtUiPackage({a});
//
// States: every layer k is a node "st_k" under root; clip n's motion scales
// the layer it names to 1 and the others to 0, so each state shows its own
// sprites (a highlight, a pressed plate, a lock).
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "base/types.h"
#include "tools/art_colour.h"
#include "tools/ui_package_writer.h"

struct ArtUv {
    f32 fU0 = 0.0f;
    f32 fV0 = 0.0f;
    f32 fU1 = 1.0f;
    f32 fV1 = 1.0f;
};

class UiArtCanvas {
public:
    UiArtCanvas(s32 iWidth, s32 iHeight);

    s32 Width() const { return m_iWidth; }
    // RGBA rows, top row first.
    const std::vector<u8>& Pixels() const { return m_pixels; }
    s32 Height() const { return m_iHeight; }
    // Texture coordinates of a pixel rectangle (half a pixel inside, so
    // filtering does not bleed the neighbours in).
    ArtUv Uv(s32 x, s32 y, s32 w, s32 h) const;

    void Fill(s32 x, s32 y, s32 w, s32 h, const ArtColour& c);
    // Top-to-bottom blend of two colours.
    void Gradient(s32 x, s32 y, s32 w, s32 h, const ArtColour& top, const ArtColour& bottom);
    void Frame(s32 x, s32 y, s32 w, s32 h, const ArtColour& c, s32 iThick);
    // A window: gradient body from fill, a light inner line and a border.
    void Panel(s32 x, s32 y, s32 w, s32 h, const ArtColour& fill, const ArtColour& border, s32 iThick);
    void Disc(f32 fCx, f32 fCy, f32 fR, const ArtColour& c);
    void Ring(f32 fCx, f32 fCy, f32 fR, f32 fThick, const ArtColour& c);
    void Ellipse(f32 fCx, f32 fCy, f32 fRx, f32 fRy, const ArtColour& c);
    // Copies a w x h block of src at (sx, sy) here at (x, y), pixels as they are.
    void Paste(const UiArtCanvas& src, s32 sx, s32 sy, s32 w, s32 h, s32 x, s32 y);
    // Filled triangle.
    void Triangle(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, const ArtColour& c);
    // Thick line from (x0, y0) to (x1, y1).
    void Line(f32 x0, f32 y0, f32 x1, f32 y1, f32 fThick, const ArtColour& c);
    // A padlock in the box.
    void Lock(s32 x, s32 y, s32 w, s32 h, const ArtColour& c);
    // A five-pointed star.
    void Star(f32 fCx, f32 fCy, f32 fR, const ArtColour& c);
    void Heart(f32 fCx, f32 fCy, f32 fR, const ArtColour& c);
    // Block letters (the UiCanvas font, iScale pixels a cell) centred in the box.
    void TextIn(s32 x, s32 y, s32 w, s32 h, const std::string& text, s32 iScale, const ArtColour& c);
    // Cheap value noise added to the colour channels (terrain, parchment).
    void Speckle(s32 x, s32 y, s32 w, s32 h, s32 iAmount, u32 uSeed);

    std::vector<u8> Png() const;
    // DXT5 (a quarter of the bytes): what the packages carry.
    std::vector<u8> Dds() const;

private:
    void Blend(s32 x, s32 y, const ArtColour& c, f32 fCover);

    s32 m_iWidth;
    s32 m_iHeight;
    std::vector<u8> m_pixels;
};


struct UiArtSprite {
    std::string node;   // "root", one of the element's nodes, or "st_k"
    f32 fX = 0.0f;      // centre, relative to the node
    f32 fY = 0.0f;
    f32 fW = 0.0f;
    f32 fH = 0.0f;
    s32 iMaterial = 0;  // index into the element's materials
    ArtUv uv;
    f32 fZ = 0.0f;      // depth: below 0 behind the element's other quads
};

struct UiArtElement {
    UiArtElement() = default;
    explicit UiArtElement(UiElementDesc d) : desc(std::move(d)) {}

    // Entry 0 of every texture set (and of the swap set) unless set below.
    void Atlas(const UiArtCanvas& c) { atlas = c.Dds(); }
    // Sprite of model occurrence iModel (0 for all when the element has one).
    UiArtSprite& Sprite(const std::string& node, f32 x, f32 y, f32 w, f32 h, const ArtUv& uv, s32 iModel = 0);
    // Clip n shows layer clipLayer[n] (-1: none) of nLayers state layers.
    void StateLayers(std::vector<s32> clipLayer);
    // A further material drawing texture entry iTexture of the set (the
    // entries a screen exchanges: a rank picture, a banner, digits); its index.
    s32 AddMaterial(const std::string& name, s32 iTexture);

    UiElementDesc desc;
    std::vector<std::vector<UiArtSprite>> models;           // per model occurrence (the last repeats)
    std::vector<u8> atlas;
    std::vector<std::vector<std::vector<u8>>> sets;         // [set][entry] images; gaps: atlas / plain
    std::vector<std::vector<u8>> swap;                      // the "_SWAP" set's images; gaps: plain
    s32 nLayers = 0;
    std::vector<s32> clipLayer;
    std::vector<s32> materialTexture;                       // per material; missing: 0; -1: none of its own
    // Per material: its shader code (missing or empty: "TOON") and the
    // sampler stage its texture slot stands for (missing: 0). A slot with no
    // texture of its own shows what the drawing code bound to that stage.
    std::vector<std::string> materialShader;
    std::vector<s32> materialStage;
    // Per model occurrence: nodes of desc.nodes that this model places
    // elsewhere (by name; rows of one widget that share node names, such as
    // text points, but show them at different places). Motions key no node
    // but root, the layers and what a clip's nodeKeys name, so each model's
    // nodes rest where placed. A
    // place may hang its node from another (UiNodeDesc::parent): code that
    // moves the parent then moves the node with it.
    std::vector<std::vector<UiNodeDesc>> modelPlaces;
};

// Texture sets store each picture as its texture loads it (tools/texture_fit.h).
std::vector<u8> WriteArtUiPackage(const std::vector<UiArtElement>& elements);

// The drawn packages of the world map side: the world map, quest board,
// character select, setup, sound test, VS and tower screens.
std::vector<UiArtElement> WorldArtElements();
std::vector<UiArtElement> QuestArtElements();
std::vector<UiArtElement> CharSelArtElements();
std::vector<UiArtElement> SetupArtElements();
std::vector<UiArtElement> SoundTestArtElements();
std::vector<UiArtElement> VsArtElements();
std::vector<UiArtElement> TowerArtElements();
// The stage side: the in-stage display and pause menu, the result screen.
std::vector<UiArtElement> ActionArtElements();
std::vector<UiArtElement> ActResultArtElements();
// Each of the element's own (swapped) materials on a texture entry of its
// own, 1 on, the art's own pictures staying on entry 0: the game swaps a
// picture by material, and a swap replaces what a texture entry shows for
// every material drawing it.
void OwnEntriesForSwappedMaterials(UiArtElement* a);
// A character's bust (0..9, either form) as the gauge window paints it: a
// 128 x 141 box at (x, y), fScale times that size, on a clear ground.
void PaintCharacterBust(UiArtCanvas* c, f32 x, f32 y, f32 fScale, s32 iChara, bool bSecondForm);
// The gauge window's face sheet of a character (0..9) in either form.
UiArtCanvas GaugeFaceSheet(s32 iChara, bool bSecondForm);
// The loading screen's picture of a party member (0..9) in an outfit (0 its
// usual clothes, 1 festival clothes), drawn over the whole screen.
constexpr s32 LOADING_PICTURE_WIDTH = 512;
constexpr s32 LOADING_PICTURE_HEIGHT = 256;
UiArtCanvas LoadingPartyPicture(s32 iChara, s32 iOutfit);
// The outfit plate of a loading picture (members 0..7): centre and size in
// the picture's pixels, in the middle of the up and down arrows.
constexpr s32 LOADING_OUTFIT_PLATE_X = LOADING_PICTURE_WIDTH * 400 / 1920;
constexpr s32 LOADING_OUTFIT_PLATE_Y = LOADING_PICTURE_HEIGHT * 540 / 1080;
constexpr s32 LOADING_OUTFIT_PLATE_WIDTH = 112;
constexpr s32 LOADING_OUTFIT_PLATE_HEIGHT = 52;
// Writes the ten members' loading pictures ("ui/loading/back0N.bin", both
// outfits) over the plain ones the tutorial files hold.
bool WriteLoadingPictureFiles(const std::filesystem::path& root);

// Writes the drawn packages over the plain ones under sFolder (after
// WriteDemoUiFiles and WriteDemoActResultFiles).
bool WriteDemoMapUiArt(const std::string& sFolder);
