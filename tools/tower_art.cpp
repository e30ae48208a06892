// Drawn art for the tower menu's package: the floor list with the current
// floor's information beside it, and the floor-50 report with the ten
// characters' cards.
//
// Element "TOWER" holds the seven models (0 main backdrop and frames,
// 1 title, 2 one floor window, 3 information panel, 4 report panel, 5 stamp
// effect, 6 one character card) on one atlas. The materials the menu swaps
// ("KLD7_kai_win", "KLD7_kai", ...) each draw a texture entry of their own;
// their pictures come from "TOWER_TEX0" (floor labels 0..49, window plates
// 50 + ten), "TOWER_TEX1" (headings and text plates, ten + 5 m) and
// "TOWER_TEX2" (the characters' cards).
//
// State layers shared by the sets: 0 a floor window that can be played,
// 1 a locked one ("TOWER_BUTTON"), 2 a character card with its floor-50
// stamp, 3 one without ("TOWER_MIN_CHAR").
#include "tools/tower_art.h"

#include <algorithm>
#include <string>

#include "tools/demo_names.h"
#include "tools/tower_package_writer.h"
#include "tools/ui_art.h"

namespace {

constexpr s32 kLayerOpen = 0;
constexpr s32 kLayerLocked = 1;
constexpr s32 kLayerStamped = 2;
constexpr s32 kLayerUnstamped = 3;
constexpr s32 kLayerCount = 4;

// Models of element "TOWER".
constexpr s32 kModelMain = 0;
constexpr s32 kModelTitle = 1;
constexpr s32 kModelWindow = 2;
constexpr s32 kModelInfo = 3;
constexpr s32 kModelReport = 4;
constexpr s32 kModelEffect = 5;
constexpr s32 kModelChara = 6;

// The floor list's column (tower_package_writer.h).
constexpr f32 kListX = TOWER_LIST_X;
constexpr f32 kListTop = TOWER_LIST_TOP;
constexpr f32 kListStep = TOWER_LIST_STEP;
constexpr f32 kWindowW = TOWER_WINDOW_W;
constexpr f32 kWindowH = TOWER_WINDOW_H;
// The information panel's column.
constexpr f32 kInfoX = -250.0f;

// One colour per ten floors.
constexpr ArtColour kTenColour[5] = {
    {70, 130, 230, 255}, {70, 190, 120, 255}, {236, 160, 60, 255}, {214, 72, 66, 255}, {170, 100, 220, 255}};

std::string FloorLabel(s32 iFloor) { return "FLOOR " + std::to_string(iFloor + 1); }

// Block letters with a dark shadow, centred in the box.
void ShadowText(UiArtCanvas* c, s32 x, s32 y, s32 w, s32 h, const std::string& text, s32 iScale,
                const ArtColour& col)
{
    const s32 d = std::max(1, iScale / 2);
    c->TextIn(x + d, y + d, w, h, text, iScale, {0, 0, 0, 200});
    c->TextIn(x, y, w, h, text, iScale, col);
}

// ---- the atlas of element "TOWER" (512 x 512)

struct TowerAtlas {
    ArtUv backdrop, frame, title, veil, lock, arrow, stamp, reportHeading, effect, card, textPlate;
};

TowerAtlas DrawTowerAtlas(UiArtCanvas& c)
{
    TowerAtlas t;
    // The backdrop: night sky over the tower's silhouette.
    c.Gradient(0, 0, 256, 256, {18, 22, 52, 255}, {44, 30, 60, 255});
    c.Speckle(0, 0, 256, 256, 6, 71u);
    for (s32 i = 0; i < 40; ++i) {
        const u32 h = u32(i + 1) * 2654435761u;
        const f32 x = f32((h >> 8) % 256u);
        const f32 y = f32((h >> 20) % 150u);
        c.Disc(x, y, (i % 3 == 0) ? 1.4f : 0.8f, {230, 230, 255, 200});
    }
    c.Disc(206, 44, 18, {236, 232, 200, 255});
    c.Disc(214, 38, 16, {26, 26, 56, 255});
    const ArtColour stone = {12, 12, 26, 255};
    c.Fill(108, 70, 40, 186, stone);
    c.Fill(100, 60, 56, 14, stone);
    c.Triangle(98, 60, 128, 18, 158, 60, stone);
    for (s32 k = 0; k < 6; ++k) {
        c.Fill(126, 90 + 28 * k, 4, 7, {150, 120, 70, 200});
    }
    // The ground (kept inside the backdrop's square).
    c.Ellipse(128, 242, 126, 10, {10, 10, 22, 255});
    c.Fill(0, 242, 256, 14, {10, 10, 22, 255});
    t.backdrop = c.Uv(0, 0, 256, 256);
    // A window frame.
    c.Panel(256, 0, 256, 128, {16, 22, 44, 225}, kArtGold, 3);
    t.frame = c.Uv(256, 0, 256, 128);
    // The title banner.
    c.Panel(256, 128, 256, 64, {60, 24, 30, 240}, kArtGold, 3);
    c.Star(282, 160, 12, kArtGold);
    c.Star(486, 160, 12, kArtGold);
    ShadowText(&c, 256, 128, 256, 64, "TOWER", 5, kArtWhite);
    t.title = c.Uv(256, 128, 256, 64);
    // A locked floor: a dark veil with a padlock at the right end.
    c.Fill(256, 192, 64, 64, {8, 8, 14, 170});
    t.veil = c.Uv(264, 200, 48, 48);
    c.Lock(334, 200, 36, 48, {200, 200, 210, 255});
    t.lock = c.Uv(320, 192, 64, 64);
    // A floor that can be played: a gold arrow.
    c.Triangle(400, 204, 432, 224, 400, 244, kArtGold);
    t.arrow = c.Uv(384, 192, 64, 64);
    // The floor-50 stamp.
    c.Disc(480, 224, 28, {200, 40, 40, 210});
    c.Ring(480, 224, 28, 4, {255, 220, 200, 255});
    c.TextIn(452, 200, 56, 48, "50F", 2, kArtWhite);
    t.stamp = c.Uv(448, 192, 64, 64);
    // Headings of the report and of the stamp effect.
    ShadowText(&c, 0, 256, 512, 64, "FLOOR 50 REPORT", 4, kArtGold);
    t.reportHeading = c.Uv(0, 256, 512, 64);
    c.Fill(0, 320, 512, 64, {0, 0, 0, 0});
    // Opaque: the report's heading under the banner does not show through.
    c.Panel(32, 328, 448, 48, {150, 30, 30, 255}, kArtGold, 3);
    ShadowText(&c, 32, 328, 448, 48, "NEW STAMP!", 4, kArtWhite);
    t.effect = c.Uv(32, 328, 448, 48);
    // A character card's frame.
    c.Panel(0, 384, 128, 128, {30, 36, 70, 240}, kArtGold, 3);
    t.card = c.Uv(0, 384, 128, 128);
    // A plate behind a line of text.
    c.Panel(128, 384, 256, 64, {8, 12, 28, 220}, ArtMix(kArtGold, kArtGrey, 0.5f), 2);
    t.textPlate = c.Uv(128, 384, 256, 64);
    return t;
}

// ---- the swapped pictures

// "TOWER_TEX0" 0..49 and the info panel's number: the floor's label.
UiArtCanvas FloorLabelPicture(s32 iFloor)
{
    UiArtCanvas c(256, 64);
    ShadowText(&c, 0, 0, 256, 64, FloorLabel(iFloor), 4, kArtWhite);
    return c;
}

// "TOWER_TEX0" 50 + ten: a floor window's plate in the ten's colour.
UiArtCanvas WindowPlatePicture(s32 iTen)
{
    const ArtColour col = kTenColour[iTen % 5];
    UiArtCanvas c(256, 32);
    c.Panel(0, 0, 256, 32, ArtMix(col, kArtPanel, 0.72f), ArtMix(col, kArtWhite, 0.3f), 2);
    c.Fill(4, 4, 10, 24, col);
    return c;
}

// "TOWER_TEX1" ten + 5 m, m 0..2: the info panel's headings.
UiArtCanvas HeadingPicture(s32 iTen, s32 m)
{
    static constexpr const char* kHeadings[3] = {"QUEST NO.", "OBJECTIVE", "TARGETS"};
    const ArtColour col = kTenColour[iTen % 5];
    UiArtCanvas c(256, 32);
    c.Fill(0, 26, 256, 3, col);
    ShadowText(&c, 0, 0, 256, 26, kHeadings[m % 3], 3, ArtMix(col, kArtWhite, 0.55f));
    return c;
}

// "TOWER_TEX1" ten + 5 m, m 3..5: the plates behind the info panel's texts.
UiArtCanvas TextPlatePicture(s32 iTen)
{
    const ArtColour col = kTenColour[iTen % 5];
    UiArtCanvas c(256, 64);
    c.Panel(0, 0, 256, 64, {10, 14, 30, 225}, ArtMix(col, kArtGrey, 0.4f), 2);
    return c;
}

// "TOWER_TEX2" 0..9: a character's card picture, the bust over the name.
UiArtCanvas CardPicture(s32 iChara)
{
    UiArtCanvas c(128, 176);
    const UiArtCanvas face = GaugeFaceSheet(iChara, false);
    c.Gradient(0, 0, 128, 141, {60, 70, 110, 255}, {24, 28, 52, 255});
    c.Paste(face, 0, 115, 128, 141, 0, 0);
    c.Fill(0, 141, 128, 35, {12, 14, 28, 255});
    std::string name = kDemoCharacterNames[iChara % 10];
    for (char& ch : name) {
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    }
    c.TextIn(0, 141, 128, 35, name, 3, kArtWhite);
    return c;
}

std::vector<std::vector<u8>> TexturePictures(const std::string& name)
{
    std::vector<std::vector<u8>> out(static_cast<size_t>(TOWER_TEXTURE_ENTRIES));
    if (name == "TOWER_TEX0") {
        for (s32 f = 0; f < 50; ++f) out[size_t(f)] = FloorLabelPicture(f).Dds();
        for (s32 t = 0; t < 5; ++t) out[size_t(50 + t)] = WindowPlatePicture(t).Dds();
    } else if (name == "TOWER_TEX1") {
        for (s32 t = 0; t < 5; ++t) {
            for (s32 m = 0; m < 3; ++m) out[size_t(t + 5 * m)] = HeadingPicture(t, m).Dds();
            for (s32 m = 3; m < 6; ++m) out[size_t(t + 5 * m)] = TextPlatePicture(t).Dds();
        }
    } else {
        for (s32 c = 0; c < 10; ++c) out[size_t(c)] = CardPicture(c).Dds();
    }
    return out;
}

// ---- element "TOWER"

s32 MaterialIndex(const UiElementDesc& d, const char* pszName)
{
    for (size_t i = 0; i < d.materials.size(); ++i) {
        if (d.materials[i] == pszName) return s32(i);
    }
    return 0;
}

UiArtSprite& Quad(UiArtElement* a, s32 iModel, const std::string& node, f32 x, f32 y, f32 w, f32 h,
                  const ArtUv& uv, s32 iMaterial, f32 fZ)
{
    UiArtSprite& s = a->Sprite(node, x, y, w, h, uv, iModel);
    s.iMaterial = iMaterial;
    s.fZ = fZ;
    return s;
}

void DrawTowerLayout(const UiElementDesc& d, UiArtElement* a)
{
    UiArtCanvas c(512, 512);
    const TowerAtlas t = DrawTowerAtlas(c);
    a->Atlas(c);
    a->nLayers = kLayerCount;
    // Every swapped material on an entry of its own (1 + its index).
    const s32 nSwapped = s32(d.materials.size());
    a->materialTexture.assign(size_t(nSwapped), 0);
    for (s32 i = 0; i < nSwapped; ++i) a->materialTexture[size_t(i)] = 1 + i;
    a->desc.iTextureEntries = std::max(a->desc.iTextureEntries, 1 + nSwapped);
    const s32 iArt = a->AddMaterial("KLD7_tower_art", 0);
    const ArtUv whole;
    auto mat = [&](const char* pszName) { return MaterialIndex(d, pszName); };

    // What the swapped entries show until the menu binds its pictures.
    std::vector<std::vector<u8>> defaults(size_t(a->desc.iTextureEntries));
    defaults[size_t(1 + mat("KLD7_kai_win"))] = WindowPlatePicture(0).Dds();
    defaults[size_t(1 + mat("KLD7_kai"))] = FloorLabelPicture(0).Dds();
    defaults[size_t(1 + mat("KLD7_kai_num"))] = FloorLabelPicture(0).Dds();
    const char* const kInfo[6] = {"KLD7_info_title_00", "KLD7_info_title_01", "KLD7_info_title_02",
                                  "KLD7_win_00",        "KLD7_win_01",        "KLD7_win_02"};
    for (s32 m = 0; m < 6; ++m) {
        defaults[size_t(1 + mat(kInfo[m]))] = m < 3 ? HeadingPicture(0, m).Dds() : TextPlatePicture(0).Dds();
    }
    defaults[size_t(1 + mat("KLD7_geha"))] = CardPicture(0).Dds();
    defaults[size_t(1 + mat("KLD7_geha_s"))] = CardPicture(0).Dds();
    defaults[0] = a->atlas;
    a->sets.assign(size_t(std::max(1, d.iTextureSets)), defaults);

    a->modelPlaces.resize(size_t(kModelChara + 1));
    // 0: the backdrop and the two columns' frames; the floor
    // windows' joints match the floor rectangles (the lowest floor at the
    // bottom: "up" climbs), the arrows above and below the list.
    {
        auto& places = a->modelPlaces[size_t(kModelMain)];
        places.push_back({"j_cur_00", kListX, TOWER_UP_ARROW_Y, 0});
        for (s32 k = 1; k <= 10; ++k) {
            places.push_back({NumberedName("j_kai_win_%02d", k), kListX, kListTop - kListStep * f32(10 - k), 0});
        }
        places.push_back({"j_cur_01", kListX, TOWER_DOWN_ARROW_Y, 0});
        Quad(a, kModelMain, "root", 0, 0, 960, 544, t.backdrop, iArt, -3.0f);
        Quad(a, kModelMain, "root", kListX, 20, 320, 470, t.frame, iArt, -2.0f);
        Quad(a, kModelMain, "root", kInfoX, 0, 440, 400, t.frame, iArt, -2.0f);
    }
    // 1: the title banner at the top, between the columns (the party
    // select's panel leaves this free).
    Quad(a, kModelTitle, "root", -60, 246, 200, 44, t.title, iArt, 0.0f);
    // 2: one floor window at its joint: the ten's plate, the floor's label,
    // and per state an arrow (playable) or a veil with a padlock (locked).
    // The selection cursor hangs left of the label.
    {
        a->modelPlaces[size_t(kModelWindow)].push_back({"j_cur_00", -118, 0, 0});
        Quad(a, kModelWindow, "root", 0, 0, kWindowW, kWindowH, whole, mat("KLD7_kai_win"), -1.0f);
        Quad(a, kModelWindow, "root", -10, 0, 128, 32, whole, mat("KLD7_kai"), 0.0f);
        Quad(a, kModelWindow, "st_" + std::to_string(kLayerOpen), 126, 0, 24, 24, t.arrow, iArt, 0.2f);
        Quad(a, kModelWindow, "st_" + std::to_string(kLayerLocked), 0, 0, kWindowW, kWindowH, t.veil, iArt, 0.2f);
        Quad(a, kModelWindow, "st_" + std::to_string(kLayerLocked), 126, 0, 28, 28, t.lock, iArt, 0.3f);
    }
    // 3: the information panel: the floor's label, then per text a heading
    // and the plate its text lies on ("font_00" the quest's number,
    // "font_01" the objective, "font_03" the targets, a line each).
    {
        auto& places = a->modelPlaces[size_t(kModelInfo)];
        places.push_back({"font_00", kInfoX, 100, 0});
        places.push_back({"font_01", kInfoX, 34, 0});
        places.push_back({"font_03", kInfoX, -90, 0});
        Quad(a, kModelInfo, "root", kInfoX, 166, 256, 64, whole, mat("KLD7_kai_num"), 0.0f);
        Quad(a, kModelInfo, "root", kInfoX, 128, 256, 32, whole, mat("KLD7_info_title_00"), 0.0f);
        Quad(a, kModelInfo, "root", kInfoX, 100, 400, 30, whole, mat("KLD7_win_00"), -1.0f);
        Quad(a, kModelInfo, "root", kInfoX, 62, 256, 32, whole, mat("KLD7_info_title_01"), 0.0f);
        Quad(a, kModelInfo, "root", kInfoX, 34, 412, 30, whole, mat("KLD7_win_01"), -1.0f);
        Quad(a, kModelInfo, "root", kInfoX, -4, 256, 32, whole, mat("KLD7_info_title_02"), 0.0f);
        Quad(a, kModelInfo, "root", kInfoX, -90, 400, 130, whole, mat("KLD7_win_02"), -1.0f);
    }
    // 4: the floor-50 report: backdrop, frame and heading; the ten cards in
    // two rows of five; the plate of the count text ("font_00").
    {
        auto& places = a->modelPlaces[size_t(kModelReport)];
        for (s32 ch = 0; ch < 10; ++ch) {
            places.push_back(
                {NumberedName("j_geha_n%02d", ch), -320.0f + 160.0f * f32(ch % 5), ch < 5 ? 92.0f : -76.0f, 0});
        }
        places.push_back({"font_00", 0, -186, 0});
        Quad(a, kModelReport, "root", 0, 0, 960, 544, t.backdrop, iArt, -3.0f);
        Quad(a, kModelReport, "root", 0, 0, 880, 440, t.frame, iArt, -2.0f);
        Quad(a, kModelReport, "root", 0, 198, 512, 64, t.reportHeading, iArt, -1.0f);
        Quad(a, kModelReport, "root", 0, -186, 620, 36, t.textPlate, iArt, -1.0f);
    }
    // 5: the stamp effect: a banner over the report's heading.
    Quad(a, kModelEffect, "root", 0, 198, 448, 48, t.effect, iArt, 0.5f);
    // 6: one character's card at its joint: the frame, the bust with the
    // name, and the stamp when the character has reached floor 50. (The
    // menu swaps the same card onto "KLD7_geha_s", which no quad draws.)
    {
        Quad(a, kModelChara, "root", 0, 0, 124, 164, t.card, iArt, -1.0f);
        Quad(a, kModelChara, "root", 0, 0, 112, 154, whole, mat("KLD7_geha"), 0.0f);
        Quad(a, kModelChara, "st_" + std::to_string(kLayerStamped), -32, 46, 60, 60, t.stamp, iArt, 0.5f);
    }
}

}  // namespace

bool DrawTowerElement(const UiElementDesc& d, UiArtElement* pOut)
{
    UiArtElement a(d);
    if (d.name == "TOWER") {
        DrawTowerLayout(d, &a);
    } else if (d.name == "TOWER_TEX0" || d.name == "TOWER_TEX1" || d.name == "TOWER_TEX2") {
        a.sets = {TexturePictures(d.name)};
    } else if (d.name == "TOWER_BUTTON") {
        // In, out and idle looks of a window: playable or locked.
        std::vector<s32> layers;
        for (size_t k = 0; k < d.clips.size(); ++k) {
            const bool bLocked = k == 1 || k == 3 || k == 6;
            layers.push_back(bLocked ? kLayerLocked : kLayerOpen);
        }
        a.StateLayers(layers);
    } else if (d.name == "TOWER_MIN_CHAR") {
        // 0 stamped, 1 not, 2 at floor 50, 3 below, 4 being stamped.
        std::vector<s32> layers;
        for (size_t k = 0; k < d.clips.size(); ++k) {
            layers.push_back(k == 1 || k == 3 ? kLayerUnstamped : kLayerStamped);
        }
        a.StateLayers(layers);
    } else if (d.iModelCount != 0 || d.iTextureSets != 0) {
        return false;
    }
    // The other motion sets key no layer: their rows show every quad.
    *pOut = a;
    return true;
}
