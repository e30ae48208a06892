// The character-select panel's drawn art: the materials the screen swaps
// show entries of their own, the pictures it binds are all drawn and told
// apart, the slots lie under their mouse rectangles and show through the
// window drawn over them, each state it plays shows a look of its own, and
// the portraits' cards stand beside the window.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image_file.h"
#include "platform/pixel_ops.h"
#include "tools/charsel_package_writer.h"
#include "tools/ui_art_map.h"

namespace {

// Drawn once for all the tests (drawing the pictures takes a while).
const std::map<std::string, UiArtElement>& Art()
{
    static const std::map<std::string, UiArtElement> s_art = [] {
        std::map<std::string, UiArtElement> out;
        for (const UiArtElement& a : CharSelArtElements()) {
            out.emplace(a.desc.name, a);
        }
        return out;
    }();
    return s_art;
}

s32 MaterialIndex(const UiArtElement& a, const std::string& name)
{
    for (size_t i = 0; i < a.desc.materials.size(); ++i) {
        if (a.desc.materials[i] == name) return s32(i);
    }
    return -1;
}

const UiArtSprite* SpriteOf(const UiArtElement& a, s32 iMaterial)
{
    for (const UiArtSprite& s : a.models.at(0)) {
        if (s.iMaterial == iMaterial) return &s;
    }
    return nullptr;
}

bool Decode(const std::vector<u8>& file, plat::ColorImage* pOut)
{
    plat::DecodedImage image;
    if (file.empty() || plat::DecodeDds(file.data(), file.size(), &image) != plat::RESULT_OK) return false;
    return plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch,
                             image.info.uWidth, image.info.uHeight, pOut);
}

// The alpha of a sprite's picture at (fx, fy) of its quad (0..1 from the
// top left).
f32 AlphaAt(const plat::ColorImage& image, const UiArtSprite& s, f32 fx, f32 fy)
{
    const f32 u = s.uv.fU0 + (s.uv.fU1 - s.uv.fU0) * fx;
    const f32 v = s.uv.fV0 + (s.uv.fV1 - s.uv.fV0) * fy;
    const u32 x = std::min(image.uWidth - 1, u32(u * f32(image.uWidth)));
    const u32 y = std::min(image.uHeight - 1, u32(v * f32(image.uHeight)));
    return image.At(x, y).a;
}

// A centre and a size in layout units (960 x 544, centred, y up).
struct Place {
    f32 fX, fY, fW, fH;
};

// Where a mouse rectangle (1920 x 1080 from the top left) lies.
Place LayoutOf(const MouseRectDesc& r)
{
    return {r.fX * 0.5f - 480.0f, 272.0f - r.fY * 0.5f, r.fWidth * 0.5f, r.fHeight * 0.5f};
}

const UiNodeDesc* NodeOf(const UiArtElement& a, const std::string& name)
{
    for (const UiNodeDesc& n : a.desc.nodes) {
        if (n.name == name) return &n;
    }
    return nullptr;
}

// The quest's and the tower's pick draw the slots and the start button this
// far right of their nodes on the board.
constexpr f32 kPanelShiftX = 282.0f;

// Where the screen places a model drawn on a board node.
Place Placed(const std::string& node)
{
    const UiNodeDesc* pNode = NodeOf(Art().at("CHARSEL_UI_JOIN"), node);
    EXPECT_NE(pNode, nullptr) << node;
    return pNode != nullptr ? Place{pNode->fX + kPanelShiftX, pNode->fY, 0.0f, 0.0f} : Place{};
}

}  // namespace

// A swap replaces what a texture entry shows for every material drawing it:
// each material the screen swaps draws an entry no other material of its
// element draws, and a quad of the element shows it.
TEST(CharSelArt, EverySwappedMaterialDrawsAnEntryOfItsOwn)
{
    const struct {
        const char* pszElement;
        const char* pszMaterial;
    } kSwapped[] = {{"CHARSEL_UI_HISI", "KLD7_cha_"},    {"CHARSEL_UI_CUR", "KLD7_cur00"},
                    {"CHARSEL_UI_CUR", "KLD8_cur01"},    {"CHARSEL_UI_BUTTON", "KLD7_start_00"},
                    {"CHARSEL_UI_BA", "KLD7_cha"},       {"CHARSEL_UI_BA", "KLD7_cha_name"},
                    {"CHARSEL_UI_BA", "KLD7_lv_00"},     {"CHARSEL_UI_BA", "KLD7_lv_01"}};
    for (const auto& c : kSwapped) {
        const UiArtElement& a = Art().at(c.pszElement);
        const s32 m = MaterialIndex(a, c.pszMaterial);
        ASSERT_GE(m, 0) << c.pszMaterial;
        ASSERT_EQ(a.materialTexture.size(), a.desc.materials.size()) << c.pszElement;
        const s32 iEntry = a.materialTexture[size_t(m)];
        EXPECT_LT(iEntry, a.desc.iTextureEntries) << c.pszMaterial;
        for (size_t o = 0; o < a.desc.materials.size(); ++o) {
            if (s32(o) != m) {
                EXPECT_NE(a.materialTexture[o], iEntry) << c.pszMaterial << " shares with " << a.desc.materials[o];
            }
        }
        EXPECT_NE(SpriteOf(a, m), nullptr) << c.pszMaterial << " is drawn by no quad";
    }
}

// The entries the screen binds: icons (characters 0..9, second forms from
// 10) and the cursor's three colours, portraits, name plates, the tower's
// button label, the level digits. Each is a picture, and no two characters
// (nor two digits, nor two cursors) share one.
TEST(CharSelArt, EveryBoundEntryIsAPictureOfItsOwn)
{
    const UiArtElement& tex = Art().at("CHARSEL_UI_TEX");
    std::vector<s32> characters;
    for (s32 i = 0; i < 20; ++i) characters.push_back(i);
    const struct {
        s32 iSet;
        std::vector<s32> entries;
    } kBound[] = {{0, characters}, {0, {21, 22, 23}}, {1, characters}, {2, characters}, {3, {2}},
                  {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    ASSERT_EQ(tex.sets.size(), 5u);
    for (const auto& b : kBound) {
        std::set<std::vector<u8>> seen;
        for (s32 e : b.entries) {
            ASSERT_LT(size_t(e), tex.sets[size_t(b.iSet)].size()) << "set " << b.iSet << " entry " << e;
            const std::vector<u8>& file = tex.sets[size_t(b.iSet)][size_t(e)];
            plat::ColorImage image;
            EXPECT_TRUE(Decode(file, &image)) << "set " << b.iSet << " entry " << e;
            EXPECT_TRUE(seen.insert(file).second) << "set " << b.iSet << " entry " << e << " repeats another";
        }
    }
}

// The screen draws the slots and the start button 282 units right of their
// nodes (the setup menu draws its slots 235 right and hit-tests them on the
// rectangles moved 100 pixels left): each slot lies under its mouse
// rectangle with the icon's picture inside it, and so does the start
// button's label.
TEST(CharSelArt, TheSlotsAndTheButtonLieUnderTheirMouseRectangles)
{
    const std::vector<MouseRectDesc> rects = CharSelRects();
    ASSERT_EQ(rects.size(), 11u);
    const struct {
        const char* pszMode;
        f32 fShift;
        f32 fRectShift;
    } kModes[] = {{"quest and tower", 282.0f, 0.0f}, {"setup", 235.0f, -100.0f}};
    for (const auto& mode : kModes) {
        for (s32 i = 0; i < 10; ++i) {
            const std::string node = NumberedName("j_cha_sl_%02d", i);
            const Place p = Placed(node);
            MouseRectDesc r = rects[size_t(i)];
            r.fX += mode.fRectShift;
            const Place cell = LayoutOf(r);
            EXPECT_LE(std::abs(p.fX - kPanelShiftX + mode.fShift - cell.fX), cell.fW * 0.25f)
                << mode.pszMode << " " << node;
            EXPECT_LE(std::abs(p.fY - cell.fY), cell.fH * 0.25f) << mode.pszMode << " " << node;
        }
    }
    const UiArtElement& slot = Art().at("CHARSEL_UI_HISI");
    const UiArtSprite* pIcon = SpriteOf(slot, MaterialIndex(slot, "KLD7_cha_"));
    ASSERT_NE(pIcon, nullptr);
    const Place cell = LayoutOf(rects[0]);
    EXPECT_LE(std::abs(pIcon->fX) + pIcon->fW * 0.5f, cell.fW * 0.5f);
    EXPECT_LE(std::abs(pIcon->fY) + pIcon->fH * 0.5f, cell.fH * 0.5f);

    const UiArtElement& button = Art().at("CHARSEL_UI_BUTTON");
    const UiArtSprite* pLabel = SpriteOf(button, MaterialIndex(button, "KLD7_start_00"));
    ASSERT_NE(pLabel, nullptr);
    const Place start = Placed("j_start"), rect = LayoutOf(rects[10]);
    EXPECT_LE(std::abs(start.fX + pLabel->fX - rect.fX), rect.fW * 0.25f);
    EXPECT_LE(std::abs(start.fY + pLabel->fY - rect.fY), rect.fH * 0.25f);
    EXPECT_LE(pLabel->fW, rect.fW);
    EXPECT_LE(pLabel->fH, rect.fH);
}

// The button's model, drawn after the slots, carries the window round the
// board: it must be clear over every slot where the screen places it (else
// it hides the icons) and opaque round the board; the slots' grounds are
// the slots' pitch, so that they join into one board.
TEST(CharSelArt, TheWindowIsClearOverTheSlotsAndTheirGroundsJoin)
{
    const UiArtElement& button = Art().at("CHARSEL_UI_BUTTON");
    const std::vector<MouseRectDesc> rects = CharSelRects();
    const Place start = Placed("j_start"), startRect = LayoutOf(rects[10]);
    // The window: the largest quad, drawn first.
    const UiArtSprite& window = button.models.at(0).at(0);
    for (const UiArtSprite& s : button.models[0]) {
        EXPECT_LE(s.fW * s.fH, window.fW * window.fH);
    }
    plat::ColorImage atlas;
    ASSERT_TRUE(Decode(button.atlas, &atlas));
    EXPECT_EQ(button.materialTexture.at(size_t(window.iMaterial)), 0) << "the window is on the atlas";
    // A layout point to the window's picture.
    auto alpha = [&](f32 x, f32 y) {
        const f32 fx = (x - (start.fX + window.fX - window.fW * 0.5f)) / window.fW;
        const f32 fy = ((start.fY + window.fY + window.fH * 0.5f) - y) / window.fH;
        EXPECT_TRUE(fx > 0.0f && fx < 1.0f && fy > 0.0f && fy < 1.0f) << x << ", " << y << " outside the window";
        return AlphaAt(atlas, window, fx, fy);
    };
    const UiArtElement& slot = Art().at("CHARSEL_UI_HISI");
    const UiArtSprite& ground = slot.models.at(0).at(0);
    std::vector<Place> cells;
    for (s32 i = 0; i < 10; ++i) {
        cells.push_back(Placed(NumberedName("j_cha_sl_%02d", i)));
    }
    const f32 fPitchX = cells[1].fX - cells[0].fX;
    const f32 fPitchY = cells[0].fY - cells[5].fY;
    EXPECT_FLOAT_EQ(ground.fW, fPitchX);
    EXPECT_FLOAT_EQ(ground.fH, fPitchY);
    for (s32 i = 0; i < 10; ++i) {
        const Place& c = cells[size_t(i)];
        for (const f32 dx : {-0.45f, 0.0f, 0.45f}) {
            for (const f32 dy : {-0.45f, 0.0f, 0.45f}) {
                EXPECT_EQ(alpha(c.fX + dx * fPitchX, c.fY + dy * fPitchY), 0.0f)
                    << "slot " << i << " " << dx << ", " << dy;
            }
        }
    }
    // Round the board: above the first row, between the board and the
    // button, beside the rows.
    const Place first = cells[0], last = cells[9];
    const struct {
        f32 x, y;
    } kAround[] = {{0.0f, first.fY + fPitchY * 0.5f + 12.0f},
                   {first.fX, last.fY - fPitchY * 0.5f - 8.0f},
                   {startRect.fX - startRect.fW * 0.5f - 8.0f, startRect.fY},
                   {first.fX - fPitchX * 0.5f - 6.0f, first.fY},
                   {last.fX + fPitchX * 0.5f + 6.0f, last.fY}};
    for (const auto& p : kAround) {
        EXPECT_GT(alpha(p.x, p.y), 0.9f) << p.x << ", " << p.y;
    }
}

// The cursor's two quads cut one picture: the frame (clear in the middle,
// where the icon shows) and the tag. Each colour's picture has both (the
// setup menu's no tag).
TEST(CharSelArt, TheCursorsPicturesHoldAFrameAndATagWhereItsQuadsCutThem)
{
    const UiArtElement& cursor = Art().at("CHARSEL_UI_CUR");
    const UiArtSprite* pFrame = SpriteOf(cursor, MaterialIndex(cursor, "KLD7_cur00"));
    const UiArtSprite* pTag = SpriteOf(cursor, MaterialIndex(cursor, "KLD8_cur01"));
    ASSERT_NE(pFrame, nullptr);
    ASSERT_NE(pTag, nullptr);
    EXPECT_GT(pTag->fY - pTag->fH * 0.5f, 0.0f) << "the tag above the slot's middle";
    const UiArtElement& tex = Art().at("CHARSEL_UI_TEX");
    const struct {
        s32 iEntry;
        bool bTag;
    } kCursors[] = {{21, true}, {22, true}, {23, false}};
    for (const auto& k : kCursors) {
        plat::ColorImage image;
        ASSERT_TRUE(Decode(tex.sets.at(0).at(size_t(k.iEntry)), &image)) << k.iEntry;
        EXPECT_EQ(AlphaAt(image, *pFrame, 0.5f, 0.5f), 0.0f) << k.iEntry << " frame's middle";
        for (const auto& edge : {std::pair<f32, f32>{0.02f, 0.5f}, {0.98f, 0.5f}, {0.5f, 0.02f}, {0.5f, 0.98f}}) {
            EXPECT_EQ(AlphaAt(image, *pFrame, edge.first, edge.second), 1.0f) << k.iEntry << " frame's edge";
        }
        EXPECT_EQ(AlphaAt(image, *pTag, 0.5f, 0.5f) > 0.9f, k.bTag) << k.iEntry << " tag";
    }
}

// Each state the screen plays shows a look of its own: a slot available
// (clip 1), flashing once picked or switched (2, 3), picked (5) and not to
// be picked (6); the button dim before a pick (4), ready (1) and under the
// cursor (5, 6). Every look has a quad.
TEST(CharSelArt, EachStateTheScreenPlaysShowsALookOfItsOwn)
{
    const struct {
        const char* pszElement;
        std::vector<std::vector<s32>> looks;  // clips showing the same look
    } kCases[] = {{"CHARSEL_UI_HISI", {{0, 1, 4}, {2, 3}, {5}, {6}}},
                  {"CHARSEL_UI_BUTTON", {{0, 3, 4}, {1}, {2, 5, 6}}}};
    for (const auto& c : kCases) {
        const UiArtElement& a = Art().at(c.pszElement);
        ASSERT_EQ(a.clipLayer.size(), a.desc.clips.size()) << c.pszElement;
        std::set<s32> layers;
        for (const std::vector<s32>& clips : c.looks) {
            const s32 iLayer = a.clipLayer.at(size_t(clips[0]));
            for (s32 k : clips) {
                EXPECT_EQ(a.clipLayer.at(size_t(k)), iLayer) << c.pszElement << " clip " << k;
            }
            EXPECT_TRUE(layers.insert(iLayer).second) << c.pszElement << " clip " << clips[0] << " looks like another";
            const std::string node = "st_" + std::to_string(iLayer);
            EXPECT_TRUE(std::any_of(a.models[0].begin(), a.models[0].end(),
                                    [&](const UiArtSprite& s) { return s.node == node; }))
                << c.pszElement << " clip " << clips[0] << " shows nothing";
        }
    }
}

// The screen tints mesh group 0 of a portrait in the character's colour
// (and hides it while the pick is undone): group 0 is the card's ground
// behind the bust, not the bust. The cards stand beside the window, on the
// screen.
TEST(CharSelArt, ThePortraitsTintedGroupIsTheCardsGroundAndTheCardsStandBesideTheWindow)
{
    const UiArtElement& card = Art().at("CHARSEL_UI_BA");
    const std::vector<UiArtSprite>& quads = card.models.at(0);
    const UiArtSprite* pBust = SpriteOf(card, MaterialIndex(card, "KLD7_cha"));
    ASSERT_NE(pBust, nullptr);
    ASSERT_FALSE(quads.empty());
    const UiArtSprite& ground = quads[0];
    EXPECT_EQ(card.materialTexture.at(size_t(ground.iMaterial)), 0) << "group 0 is the atlas's ground";
    EXPECT_GE(ground.fW, pBust->fW);
    EXPECT_GE(ground.fH * 0.5f - ground.fY, pBust->fH * 0.5f - pBust->fY);

    f32 fHalfW = 0.0f, fHalfH = 0.0f;
    for (const UiArtSprite& s : quads) {
        fHalfW = std::max(fHalfW, std::abs(s.fX) + s.fW * 0.5f);
        fHalfH = std::max(fHalfH, std::abs(s.fY) + s.fH * 0.5f);
    }
    const UiArtElement& button = Art().at("CHARSEL_UI_BUTTON");
    const Place start = Placed("j_start");
    const UiArtSprite& window = button.models.at(0).at(0);
    const f32 fWinL = start.fX + window.fX - window.fW * 0.5f, fWinR = start.fX + window.fX + window.fW * 0.5f;
    for (const char* pszJoint : {"j_1P_1st", "j_2P_1st", "j_2P_2nd"}) {
        const UiNodeDesc* pJoint = NodeOf(Art().at("CHARSEL_UI_JB"), pszJoint);
        ASSERT_NE(pJoint, nullptr) << pszJoint;
        EXPECT_TRUE(pJoint->fX + fHalfW <= fWinL || pJoint->fX - fHalfW >= fWinR) << pszJoint << " over the window";
        EXPECT_LE(std::abs(pJoint->fX) + fHalfW, 480.0f) << pszJoint;
        EXPECT_LE(std::abs(pJoint->fY) + fHalfH, 272.0f) << pszJoint;
    }
}
