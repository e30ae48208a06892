// The drawn UI packages of the map and stage screens: every clip of a widget
// shows its own state layer (a cursor's move is seen), and the pictures the
// packages carry decode close to what was drawn.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>

#include "graphics/kmd/cmodelinst.h"
#include "platform/image_file.h"
#include "platform/pixel_ops.h"
#include "tools/act_result_writer.h"
#include "tools/charsel_package_writer.h"
#include "tools/mouse_rect_writer.h"
#include "tools/setup_package_writer.h"
#include "tools/sound_test_package_writer.h"
#include "tools/story_art.h"
#include "tools/ui_art_map.h"
#include "tools/world_package_writer.h"
#include "ui/common_widgets.h"
#include "ui/ui_fixture.h"

namespace {

f32 AxisLength(const Matrix44& m) { return std::sqrt(m.row[0].x * m.row[0].x + m.row[0].y * m.row[0].y); }

// A drawn element's atlas (entry 0 of its sets) decoded; false when it does
// not decode.
bool DecodeAtlas(const UiArtElement& a, plat::ColorImage* pOut)
{
    plat::DecodedImage image;
    if (plat::DecodeDds(a.atlas.data(), a.atlas.size(), &image) != plat::RESULT_OK || image.levels.empty()) {
        return false;
    }
    return plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch,
                             image.info.uWidth, image.info.uHeight, pOut);
}

class DrawnWidget : public UiTest {
protected:
    void TearDown() override
    {
        m_ui.Release();
        UiTest::TearDown();
    }
    CStandardUi m_ui;
};

// The sound test: clip 0 opens, clip 1 + r highlights row r, the last closes.
TEST_F(DrawnWidget, EachClipScalesItsOwnStateLayerInAndTheOthersOut)
{
    const std::vector<UiArtElement> art = SoundTestArtElements();
    ASSERT_EQ(art.size(), 1u);
    CatAssetInfo* pPack = LoadPackage(WriteArtUiPackage(art));
    ASSERT_NE(pPack, nullptr);
    m_ui.Reset();
    m_ui.Build(pPack, art[0].desc.name.c_str());
    CModelInst* pInst = m_ui.GetModelInst(0);
    ASSERT_NE(pInst, nullptr);
    const s32 nClips = s32(art[0].desc.clips.size());
    ASSERT_EQ(art[0].nLayers, nClips);
    // The standard state table holds the opening and the first two rows.
    for (s32 iClip : {0, 1, 2}) {
        ASSERT_TRUE(m_ui.PlayState(0, iClip, 1.0f, UI_PLAY_BOTH)) << iClip;
        m_ui.Update(1.0f);
        m_ui.Calc();
        for (s32 k = 0; k < nClips; ++k) {
            const s32 iNode = pInst->FindNode(("st_" + std::to_string(k)).c_str());
            ASSERT_GE(iNode, 0) << k;
            const Matrix44* pWorld = pInst->GetWorldMatrix(iNode);
            ASSERT_NE(pWorld, nullptr);
            EXPECT_NEAR(AxisLength(*pWorld), k == iClip ? 1.0f : 0.0f, 1e-3f) << "clip " << iClip << " layer " << k;
        }
    }
    // The highlight of row 0 and of row 1 sit on their rows: a cursor move is seen.
    const UiArtSprite* apHighlight[2] = {};
    for (s32 r = 0; r < 2; ++r) {
        for (const UiArtSprite& s : art[0].models[0]) {
            if (s.node == "st_" + std::to_string(r + 1) && apHighlight[r] == nullptr) {
                apHighlight[r] = &s;
            }
        }
        ASSERT_NE(apHighlight[r], nullptr) << r;
    }
    EXPECT_GT(std::abs(apHighlight[0]->fY - apHighlight[1]->fY), 20.0f);
}

// The quest board's list: each row's name point hangs from the row's plate,
// so the name slides out with the plate when the row is chosen, and the
// other rows' names stay.
TEST_F(DrawnWidget, TheQuestBoardsNamesSlideWithTheirPlates)
{
    const std::vector<UiArtElement> art = QuestArtElements();
    ASSERT_EQ(art.size(), 1u);
    CatAssetInfo* pPack = LoadPackage(WriteArtUiPackage(art));
    ASSERT_NE(pPack, nullptr);
    m_ui.Reset();
    m_ui.BuildFromOccurrence(pPack, art[0].desc.name.c_str(), 2);
    CModelInst* pList = m_ui.GetModelInst(0);
    ASSERT_NE(pList, nullptr);
    pList->UpdateMatrices(nullptr);
    const s32 iRow = pList->FindNode("j_q_01");
    const s32 aiName[2] = {pList->FindNode("font_01"), pList->FindNode("font_02")};
    ASSERT_GE(iRow, 0);
    ASSERT_GE(aiName[0], 0);
    ASSERT_GE(aiName[1], 0);
    f32 afBefore[2] = {};
    for (s32 i = 0; i < 2; ++i) {
        afBefore[i] = pList->GetWorldMatrix(aiName[i])->row[3].x;
    }
    Matrix44 m = *pList->GetLocalMatrix(iRow);
    m.row[3].x += 19.0f;
    pList->SetLocalMatrix(iRow, m);
    pList->UpdateMatrices(nullptr);
    EXPECT_NEAR(pList->GetWorldMatrix(aiName[0])->row[3].x - afBefore[0], 19.0f, 1e-3f);
    EXPECT_NEAR(pList->GetWorldMatrix(aiName[1])->row[3].x, afBefore[1], 1e-3f);
}

// The middle of the plate a model's sprite on node draws (the node at its
// place in the element), in the 1920 x 1080 space of the mouse rectangles.
bool PlateInRectSpace(const UiArtElement& a, size_t uModel, const std::string& node, f32* pX, f32* pY)
{
    if (uModel >= a.models.size()) return false;
    for (const UiArtSprite& s : a.models[uModel]) {
        for (const UiNodeDesc& n : a.desc.nodes) {
            if (s.node == node && n.name == node) {
                *pX = RectXOfLayout(n.fX + s.fX);
                *pY = RectYOfLayout(n.fY + s.fY);
                return true;
            }
        }
    }
    return false;
}

// A scroll list's arrows hang on unturned nodes: the length cursor turns
// its own arrow down in the clips the lower arrow plays, so a turned node
// would point it up again.
TEST_F(DrawnWidget, TheSkillWindowsArrowNodesAreUnturned)
{
    std::vector<UiArtElement> art = SetupArtElements();
    art.erase(std::remove_if(art.begin(), art.end(),
                             [](const UiArtElement& a) { return a.desc.name != "SETUP_SKILL_WIN"; }),
              art.end());
    ASSERT_EQ(art.size(), 1u);
    CatAssetInfo* pPack = LoadPackage(WriteArtUiPackage(art));
    ASSERT_NE(pPack, nullptr);
    m_ui.Reset();
    m_ui.Build(pPack, "SETUP_SKILL_WIN");
    CModelInst* pInst = m_ui.GetModelInst(0);
    ASSERT_NE(pInst, nullptr);
    for (s32 iClip : {0, 1}) {
        ASSERT_TRUE(m_ui.PlayState(0, iClip, 1.0f, UI_PLAY_BOTH)) << iClip;
        m_ui.Update(1.0f);
        m_ui.Calc();
        const Matrix44* pUp = pInst->GetWorldMatrix(pInst->FindNode("j_cur_up"));
        const Matrix44* pDown = pInst->GetWorldMatrix(pInst->FindNode("j_cur_down"));
        ASSERT_NE(pUp, nullptr);
        ASSERT_NE(pDown, nullptr);
        EXPECT_NEAR(pUp->row[1].y / AxisLength(*pUp), 1.0f, 1e-3f) << "clip " << iClip;
        EXPECT_NEAR(pDown->row[1].y / AxisLength(*pDown), 1.0f, 1e-3f) << "clip " << iClip;
    }
}

// The world map's dungeon list and the quest board share their rows' mouse
// rectangles: each row's rectangle lies over that row's plate in both.
TEST(DrawnPicture, TheDungeonListAndTheQuestBoardsRowsLieUnderTheirSharedRectangles)
{
    const std::vector<UiArtElement> world = WorldArtElements();
    const auto list =
        std::find_if(world.begin(), world.end(), [](const UiArtElement& a) { return a.desc.name == "MENU_01"; });
    ASSERT_NE(list, world.end());
    const std::vector<UiArtElement> quest = QuestArtElements();
    ASSERT_EQ(quest.size(), 1u);
    const std::vector<MouseRectDesc> rects = DungeonListRects();
    ASSERT_EQ(rects.size(), 6u);
    for (s32 r = 0; r < 6; ++r) {
        const MouseRectDesc& rect = rects[size_t(r)];
        ASSERT_EQ(rect.uAnchorX, 1);
        ASSERT_EQ(rect.uAnchorY, 1);
        const std::string node = NumberedName("j_q_%02d", r);
        f32 afX[2] = {}, afY[2] = {};
        ASSERT_TRUE(PlateInRectSpace(*list, 0, node, &afX[0], &afY[0])) << node;
        ASSERT_TRUE(PlateInRectSpace(quest[0], 2, node, &afX[1], &afY[1])) << node;
        for (s32 k = 0; k < 2; ++k) {
            const char* pszList = k == 0 ? "dungeon list " : "quest board ";
            EXPECT_LE(std::abs(afX[k] - rect.fX), rect.fWidth * 0.5f) << pszList << node;
            EXPECT_LE(std::abs(afY[k] - rect.fY), rect.fHeight * 0.5f) << pszList << node;
        }
    }
}

// The setup menu's command rows lie under their mouse rectangles, and both
// stay clear of the character grid the menu draws beside them (the grid's
// rectangles, 100 units left in the setup menu).
TEST(DrawnPicture, TheSetupCommandsLieUnderTheirRectanglesBesideTheCharacterGrid)
{
    const std::vector<UiArtElement> art = SetupArtElements();
    const auto top =
        std::find_if(art.begin(), art.end(), [](const UiArtElement& a) { return a.desc.name == "SETUP_UI_TOP"; });
    ASSERT_NE(top, art.end());
    const std::vector<MouseRectDesc> rects = SetupMenuRects();
    const char* const kNames[] = {"top_setup", "top_command", "top_lily", "top_medal"};
    std::vector<MouseRectDesc> grid = CharSelRects();
    grid.pop_back();  // the start button: not in the setup menu
    for (MouseRectDesc& g : grid) g.fX -= 100.0f;
    auto overlap = [](const MouseRectDesc& a, const MouseRectDesc& b) {
        return std::abs(a.fX - b.fX) < (a.fWidth + b.fWidth) * 0.5f &&
               std::abs(a.fY - b.fY) < (a.fHeight + b.fHeight) * 0.5f;
    };
    for (s32 i = 0; i < 4; ++i) {
        const auto rect = std::find_if(rects.begin(), rects.end(),
                                       [&](const MouseRectDesc& r) { return r.name == kNames[i]; });
        ASSERT_NE(rect, rects.end()) << kNames[i];
        const std::string node = NumberedName("j_cur_%02d", i);
        f32 fX = 0.0f, fY = 0.0f;
        ASSERT_TRUE(PlateInRectSpace(*top, 0, node, &fX, &fY)) << node;
        EXPECT_LE(std::abs(fX - rect->fX), rect->fWidth * 0.5f) << node;
        EXPECT_LE(std::abs(fY - rect->fY), rect->fHeight * 0.5f) << node;
        for (const MouseRectDesc& g : grid) {
            EXPECT_FALSE(overlap(*rect, g)) << kNames[i] << " over " << g.name;
        }
    }
    // The window's left edge (its "root" quad) stays right of the grid.
    f32 fGridRight = 0.0f;
    for (const MouseRectDesc& g : grid) fGridRight = std::max(fGridRight, g.fX + g.fWidth * 0.5f);
    for (const UiArtSprite& sp : top->models[0]) {
        if (sp.node == "root") {
            EXPECT_GT(RectXOfLayout(sp.fX - sp.fW * 0.5f), fGridRight);
        }
    }
}

// A box in the layout's units (y up).
struct LayoutBox {
    f32 fLeft, fRight, fBottom, fTop;
    bool Holds(const LayoutBox& b) const
    {
        return b.fLeft >= fLeft && b.fRight <= fRight && b.fBottom >= fBottom && b.fTop <= fTop;
    }
    bool Meets(const LayoutBox& b) const
    {
        return b.fLeft < fRight && fLeft < b.fRight && b.fBottom < fTop && fBottom < b.fTop;
    }
};

const UiNodeDesc* FindNodeDesc(const UiElementDesc& d, const std::string& name)
{
    for (const UiNodeDesc& n : d.nodes) {
        if (n.name == name) return &n;
    }
    return nullptr;
}

// Where a sprite lies: its node's place ("root" and the state layers at 0)
// plus its own offset.
LayoutBox SpriteBox(const UiElementDesc& d, const UiArtSprite& s)
{
    const UiNodeDesc* pNode = FindNodeDesc(d, s.node);
    const f32 fX = s.fX + (pNode != nullptr ? pNode->fX : 0.0f);
    const f32 fY = s.fY + (pNode != nullptr ? pNode->fY : 0.0f);
    return {fX - s.fW * 0.5f, fX + s.fW * 0.5f, fY - s.fH * 0.5f, fY + s.fH * 0.5f};
}

// A mouse rectangle in the layout's units, by its anchors (0 the left or top
// edge, 1 the middle, 2 the right or bottom edge).
LayoutBox RectBox(const MouseRectDesc& r)
{
    const f32 fLeft = r.fX - r.fWidth * 0.5f * f32(r.uAnchorX);
    const f32 fTop = r.fY - r.fHeight * 0.5f * f32(r.uAnchorY);
    constexpr f32 kX = 960.0f / 1920.0f, kY = 544.0f / 1080.0f;
    return {fLeft * kX - 480.0f, (fLeft + r.fWidth) * kX - 480.0f, 272.0f - (fTop + r.fHeight) * kY,
            272.0f - fTop * kY};
}

// The sound test reads as one window: the scroll bar's track (184 units,
// centred on "j_scroll") and its rectangle stand inside the panel right of
// the row plates, the info line ("font_07", the text's top left) lies on a
// band of the window clear of the rows, and each row's rectangle covers its
// own plate only.
TEST(DrawnPicture, TheSoundTestsBarAndInfoLineLieInsideItsWindowAndItsRectanglesOnTheRows)
{
    const std::vector<UiArtElement> art = SoundTestArtElements();
    ASSERT_EQ(art.size(), 1u);
    const UiArtElement& a = art[0];
    const std::vector<UiArtSprite>& sprites = a.models[0];
    const auto window =
        std::find_if(sprites.begin(), sprites.end(), [](const UiArtSprite& s) { return s.node == "root"; });
    ASSERT_NE(window, sprites.end());
    const LayoutBox panel = SpriteBox(a.desc, *window);
    std::vector<LayoutBox> plates;
    for (s32 r = 0; r < 7; ++r) {
        const std::string node = NumberedName("j_sound_%02d", r);
        const auto plate =
            std::find_if(sprites.begin(), sprites.end(), [&](const UiArtSprite& s) { return s.node == node; });
        ASSERT_NE(plate, sprites.end()) << node;
        plates.push_back(SpriteBox(a.desc, *plate));
        EXPECT_TRUE(panel.Holds(plates.back())) << node;
    }
    const std::vector<MouseRectDesc> rects = SoundTestRects();
    auto rectNamed = [&rects](const std::string& name) {
        const auto it =
            std::find_if(rects.begin(), rects.end(), [&](const MouseRectDesc& r) { return r.name == name; });
        return it == rects.end() ? nullptr : &*it;
    };

    const UiNodeDesc* pScroll = FindNodeDesc(a.desc, "j_scroll");
    ASSERT_NE(pScroll, nullptr);
    const LayoutBox track = {pScroll->fX - 7.0f, pScroll->fX + 7.0f, pScroll->fY - 92.0f, pScroll->fY + 92.0f};
    EXPECT_TRUE(panel.Holds(track)) << "the bar at " << pScroll->fX << ", " << pScroll->fY;
    for (const LayoutBox& p : plates) {
        EXPECT_GT(track.fLeft, p.fRight) << "the bar beside the rows' right ends";
    }
    EXPECT_LT(track.fTop, plates.front().fTop + 1.0f);
    EXPECT_GT(track.fBottom, plates.back().fBottom - 1.0f);
    const MouseRectDesc* pBar = rectNamed("list_bar");
    ASSERT_NE(pBar, nullptr);
    const LayoutBox bar = RectBox(*pBar);
    EXPECT_TRUE(panel.Holds(bar));
    EXPECT_LE(bar.fLeft, pScroll->fX);
    EXPECT_GE(bar.fRight, pScroll->fX);
    EXPECT_NEAR(bar.fTop, track.fTop, 1.0f) << "the pointer's place along the bar is its place along the track";
    EXPECT_NEAR(bar.fBottom, track.fBottom, 1.0f);

    // The longest line of the demo's notes, 33 characters at three quarters
    // of the font's width, is about 310 units wide and 24 high.
    const UiNodeDesc* pInfo = FindNodeDesc(a.desc, "font_07");
    ASSERT_NE(pInfo, nullptr);
    const LayoutBox line = {pInfo->fX, pInfo->fX + 320.0f, pInfo->fY - 24.0f, pInfo->fY};
    EXPECT_TRUE(panel.Holds(line)) << "the info line at " << pInfo->fX << ", " << pInfo->fY;
    bool bOnBand = false;
    for (const UiArtSprite& s : sprites) {
        if (s.node != "root" && s.node.rfind("st_", 0) != 0 && s.node.rfind("j_sound_", 0) != 0) {
            bOnBand = bOnBand || SpriteBox(a.desc, s).Holds(line);
        }
    }
    EXPECT_TRUE(bOnBand) << "a band of the window's own under the info line";
    for (const LayoutBox& p : plates) {
        EXPECT_FALSE(p.Meets(line));
    }

    for (s32 r = 0; r < 7; ++r) {
        const MouseRectDesc* pRow = rectNamed("list_0" + std::to_string(r + 1));
        ASSERT_NE(pRow, nullptr) << r;
        const LayoutBox box = RectBox(*pRow);
        const f32 fMidX = (plates[size_t(r)].fLeft + plates[size_t(r)].fRight) * 0.5f;
        const f32 fMidY = (plates[size_t(r)].fBottom + plates[size_t(r)].fTop) * 0.5f;
        EXPECT_TRUE(box.fLeft <= fMidX && fMidX <= box.fRight && box.fBottom <= fMidY && fMidY <= box.fTop)
            << "row " << r << " under its rectangle";
        for (s32 q = 0; q < 7; ++q) {
            if (q == r) continue;
            const f32 fOtherY = (plates[size_t(q)].fBottom + plates[size_t(q)].fTop) * 0.5f;
            EXPECT_FALSE(box.fBottom <= fOtherY && fOtherY <= box.fTop) << "row " << q << " under list_0" << r + 1;
        }
        EXPECT_FALSE(box.Meets(bar)) << r;
    }
}

// The playing icon (32 units square, centred on its row's "j_sound_nn"
// node, drawn at depth 0 after the window) is seen: every quad of the
// window's that meets it, the row plates and the cursor's highlight
// included, lies behind it, and it stands on its row just left of the
// title's left end ("font_nn").
TEST(DrawnPicture, TheSoundTestsPlayingIconIsNotCoveredAndStandsBesideTheTitle)
{
    const std::vector<UiArtElement> art = SoundTestArtElements();
    ASSERT_EQ(art.size(), 1u);
    const UiArtElement& a = art[0];
    const std::vector<UiArtSprite>& sprites = a.models[0];
    const size_t uCloseLayer = a.desc.clips.size() - 1;
    for (s32 r = 0; r < 7; ++r) {
        const UiNodeDesc* pIcon = FindNodeDesc(a.desc, NumberedName("j_sound_%02d", r));
        const UiNodeDesc* pTitle = FindNodeDesc(a.desc, NumberedName("font_%02d", r));
        ASSERT_NE(pIcon, nullptr) << r;
        ASSERT_NE(pTitle, nullptr) << r;
        const LayoutBox icon = {pIcon->fX - 16.0f, pIcon->fX + 16.0f, pIcon->fY - 16.0f, pIcon->fY + 16.0f};
        bool bOnPlate = false;
        for (const UiArtSprite& sp : sprites) {
            // The opening and closing frames cover the whole window while
            // it comes and goes.
            if (sp.node == "st_0" || sp.node == "st_" + std::to_string(uCloseLayer)) {
                continue;
            }
            const LayoutBox box = SpriteBox(a.desc, sp);
            if (box.Meets(icon)) {
                EXPECT_LT(sp.fZ, 0.0f) << "row " << r << ": a quad of " << sp.node << " covers the icon";
            }
            bOnPlate = bOnPlate || (sp.node == pIcon->name && sp.fW > 100.0f && box.Holds(icon));
        }
        EXPECT_TRUE(bOnPlate) << "row " << r << ": the icon on its row's plate";
        EXPECT_LE(icon.fRight, pTitle->fX) << r;
        EXPECT_GE(icon.fRight, pTitle->fX - 40.0f) << "row " << r << ": the icon beside the title";
        EXPECT_EQ(pIcon->fY, pTitle->fY) << r;
    }
}

TEST(DrawnPicture, Dxt5KeepsColoursAndTheSharpAlphaEdgesOfADrawnPicture)
{
    UiArtCanvas c(64, 32);
    c.Panel(0, 0, 40, 32, kArtPanel, kArtGold, 3);
    c.Disc(52, 16, 10, kArtRed);  // a disc on a clear ground: alpha 0 and 255 side by side
    c.Fill(44, 0, 2, 2, {10, 200, 30, 128});
    const std::vector<u8> file = c.Dds();
    plat::DecodedImage image;
    ASSERT_EQ(plat::DecodeDds(file.data(), file.size(), &image), plat::RESULT_OK);
    ASSERT_EQ(image.info.eFormat, plat::FMT_DXT5);
    plat::ColorImage out;
    ASSERT_TRUE(plat::DecodeImage(plat::FMT_DXT5, image.levels[0].bytes.data(), image.levels[0].uPitch, 64, 32, &out));
    s32 iWorstColour = 0;
    s32 iWorstAlpha = 0;
    for (u32 y = 0; y < 32; ++y) {
        for (u32 x = 0; x < 64; ++x) {
            const u8* p = &c.Pixels()[(y * 64 + x) * 4];
            const plat::ColorF& q = out.At(x, y);
            const f32 afGot[4] = {q.r, q.g, q.b, q.a};
            for (s32 k = 0; k < 4; ++k) {
                const s32 d = std::abs(s32(std::lround(afGot[k] * 255.0f)) - s32(p[k]));
                // Colour under a clear pixel is not seen.
                if (k < 3 && p[3] == 0) {
                    continue;
                }
                (k == 3 ? iWorstAlpha : iWorstColour) = std::max(k == 3 ? iWorstAlpha : iWorstColour, d);
            }
        }
    }
    EXPECT_LE(iWorstAlpha, 20) << "alpha ramp codes";
    EXPECT_LE(iWorstColour, 100) << "colour end points";
    EXPECT_EQ(out.At(63, 0).a, 0.0f) << "a clear corner stays clear";
    EXPECT_EQ(out.At(20, 1).a, 1.0f) << "the frame stays opaque";
}

// The world map's menu: the forced quest draws mesh groups 0 and 13 on (its
// frame alone), the free map every group. Each entry is one group in 1..7,
// and the entries' pictures differ (each carries its own name).
TEST(DrawnPicture, TheWorldMenuIsAFrameInGroupZeroAndItsNamedEntriesInGroupsOneToSeven)
{
    const std::vector<UiArtElement> art = WorldArtElements();
    const UiArtElement* pMenu = nullptr;
    for (const UiArtElement& a : art) {
        if (a.desc.name == "MENU") pMenu = &a;
    }
    ASSERT_NE(pMenu, nullptr);
    ASSERT_EQ(pMenu->models.size(), 1u);
    const std::vector<UiArtSprite>& sprites = pMenu->models[0];
    ASSERT_EQ(sprites.size(), 8u) << "a frame and seven entries, nothing past group 12";
    EXPECT_EQ(sprites[0].node, "st_0");
    plat::DecodedImage image;
    ASSERT_EQ(plat::DecodeDds(pMenu->atlas.data(), pMenu->atlas.size(), &image), plat::RESULT_OK);
    const u32 uW = image.info.uWidth, uH = image.info.uHeight;
    plat::ColorImage out;
    ASSERT_TRUE(plat::DecodeImage(plat::FMT_DXT5, image.levels[0].bytes.data(), image.levels[0].uPitch, uW, uH, &out));
    // Brightness of a sprite's picture at (fx, fy) of its rectangle.
    auto sample = [&](const UiArtSprite& s, f32 fx, f32 fy) {
        const u32 x = std::min(uW - 1, u32((s.uv.fU0 + (s.uv.fU1 - s.uv.fU0) * fx) * f32(uW)));
        const u32 y = std::min(uH - 1, u32((s.uv.fV0 + (s.uv.fV1 - s.uv.fV0) * fy) * f32(uH)));
        const plat::ColorF& c = out.At(x, y);
        return c.r + c.g + c.b;
    };
    for (s32 i = 0; i < 7; ++i) {
        EXPECT_EQ(sprites[size_t(1 + i)].node, "j_menu_0" + std::to_string(i)) << i;
    }
    for (s32 i = 0; i < 7; ++i) {
        for (s32 j = i + 1; j < 7; ++j) {
            f32 fDiffer = 0.0f;
            for (s32 k = 0; k < 64; ++k) {
                const f32 fx = 0.1f + 0.8f * f32(k) / 63.0f;
                fDiffer += std::abs(sample(sprites[size_t(1 + i)], fx, 0.5f) - sample(sprites[size_t(1 + j)], fx, 0.5f));
            }
            EXPECT_GT(fDiffer, 1.0f) << "entries " << i << " and " << j << " look alike";
        }
    }
}

// The mini map reads its sheets at fixed texels: the mask must be a disc in
// (16, 16)-(282, 282) (the map is clipped to what passes the alpha test at
// 0.5), the frame a ring round it in (2, 0)-(300, 298), not a square picture,
// and each point icon a mark of its own in its rectangle.
TEST(DrawnPicture, TheMiniMapsMaskIsADiscAndItsFrameAndIconsLieWhereItReadsThem)
{
    std::vector<u8> mask, icons;
    for (const UiArtElement& a : ActionArtElements()) {
        if (a.desc.name == "MAP_UI00" && !a.sets.empty() && !a.sets[0].empty()) mask = a.sets[0][0];
        if (a.desc.name == "MAP_UI01" && !a.sets.empty() && !a.sets[0].empty()) icons = a.sets[0][0];
    }
    auto decode = [](const std::vector<u8>& file, plat::ColorImage* pOut) {
        plat::DecodedImage image;
        if (plat::DecodeDds(file.data(), file.size(), &image) != plat::RESULT_OK) return false;
        return image.info.uWidth >= 512 && image.info.uHeight >= 512 &&
               plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch,
                                 image.info.uWidth, image.info.uHeight, pOut);
    };
    plat::ColorImage m, ic;
    ASSERT_TRUE(decode(mask, &m)) << "the mask sheet, 512 texels or more";
    ASSERT_TRUE(decode(icons, &ic)) << "the icon sheet, 512 texels or more";
    const struct {
        u32 x, y;
        bool bMaskOpaque;
    } maskTexels[] = {{149, 149, true}, {149, 20, true}, {20, 149, true}, {278, 149, true},
                      {18, 18, false},  {280, 18, false}, {18, 280, false}, {280, 280, false}};
    for (const auto& t : maskTexels) {
        EXPECT_EQ(m.At(t.x, t.y).a >= 0.5f, t.bMaskOpaque) << "mask texel " << t.x << ", " << t.y;
    }
    // The frame: clear in its corners, a light rim on its edge's middles.
    for (const auto& xy : {std::pair<u32, u32>{4, 2}, {298, 2}, {4, 296}, {298, 296}}) {
        EXPECT_EQ(ic.At(xy.first, xy.second).a, 0.0f) << "frame corner " << xy.first << ", " << xy.second;
    }
    for (const auto& xy : {std::pair<u32, u32>{10, 149}, {292, 149}, {151, 290}}) {
        const plat::ColorF& c = ic.At(xy.first, xy.second);
        EXPECT_GT(c.a, 0.9f) << "rim " << xy.first << ", " << xy.second;
        EXPECT_GT(c.r + c.g, 1.2f) << "rim " << xy.first << ", " << xy.second;
    }
    EXPECT_GT(ic.At(408, 17).a, 0.9f) << "the count line's plate beside the frame";
    // Each icon rectangle (texels, the table's at twice its size) opaque
    // round a point inside its mark, and no two alike there.
    const u32 aIcon[][2] = {{13, 405}, {10, 438}, {30, 438}, {58, 426}, {32, 480}, {96, 481}, {160, 480}, {224, 480}};
    std::vector<plat::ColorF> middles;
    for (const auto& r : aIcon) {
        const plat::ColorF& c = ic.At(r[0], r[1]);
        EXPECT_GT(c.a, 0.9f) << "icon at " << r[0] << ", " << r[1];
        for (const plat::ColorF& o : middles) {
            EXPECT_GT(std::abs(o.r - c.r) + std::abs(o.g - c.g) + std::abs(o.b - c.b), 0.1f)
                << "icon at " << r[0] << ", " << r[1] << " looks like another";
        }
        middles.push_back(c);
    }
}

// The three fight counters ("ACTION_UI" sets 1, 3 and 4) draw their label
// from the top half of their sheet across the label's whole width and lay
// their digits over it: the hits' three digits in 12..98 of a 128-unit label,
// the damage's six digits and a separator (123 units) centred on 72 of 160,
// the party counter's four digits in 40..113 of 192. The plate's icons keep
// out of those columns, so no digit is drawn over a star.
TEST(DrawnPicture, TheFightCountersIconsLeaveTheirDigitsColumnsClear)
{
    std::vector<u8> sheets[5];
    for (const UiArtElement& a : ActionArtElements()) {
        if (a.desc.name == "ACTION_UI" && a.sets.size() > 4) {
            for (s32 i : {1, 3, 4}) {
                ASSERT_FALSE(a.sets[size_t(i)].empty()) << i;
                sheets[i] = a.sets[size_t(i)][0];
            }
        }
    }
    const struct {
        s32 iSet;
        f32 fLabelW, fFrom, fTo;
        u32 uPlateTop, uPlateBottom;
    } kCounters[] = {{1, 128.0f, 12.0f, 98.0f, 1, 21}, {3, 160.0f, 10.5f, 133.5f, 1, 21}, {4, 192.0f, 40.0f, 113.0f, 4, 44}};
    for (const auto& k : kCounters) {
        plat::DecodedImage image;
        ASSERT_EQ(plat::DecodeDds(sheets[k.iSet].data(), sheets[k.iSet].size(), &image), plat::RESULT_OK) << k.iSet;
        plat::ColorImage c;
        ASSERT_TRUE(plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch,
                                      image.info.uWidth, image.info.uHeight, &c))
            << k.iSet;
        const f32 fTexelsPerUnit = f32(image.info.uWidth) / k.fLabelW;
        // The icons are drawn in the counter's own colour, the plate in a
        // darker shade of it.
        auto IsIconTexel = [](const plat::ColorF& p) { return p.r + p.g + p.b > 1.65f; };
        s32 nLit = 0;
        // The plate's inside, clear of its two-texel border.
        for (u32 y = k.uPlateTop + 3; y + 3 < k.uPlateBottom; ++y) {
            for (u32 x = u32(k.fFrom * fTexelsPerUnit); x < u32(k.fTo * fTexelsPerUnit); ++x) {
                const plat::ColorF& p = c.At(x, y);
                nLit += IsIconTexel(p) ? 1 : 0;
            }
        }
        EXPECT_EQ(nLit, 0) << "set " << k.iSet << ": an icon under the digits";
        // The plate does carry its icon somewhere.
        s32 nIcon = 0;
        for (u32 y = k.uPlateTop + 3; y + 3 < k.uPlateBottom; ++y) {
            for (u32 x = 0; x < image.info.uWidth; ++x) {
                const plat::ColorF& p = c.At(x, y);
                nIcon += IsIconTexel(p) ? 1 : 0;
            }
        }
        EXPECT_GT(nIcon, 20) << "set " << k.iSet << ": the plate's icon";
    }
}

// The gauge window's skill-point cells: three 64 x 64 layers ("ACTION_UI"
// sets 8 lit, 9 fill, 10 frame), each cell drawn 32 units wide at 16 units
// a step, so a cell's picture keeps to columns 16..48 or it runs under its
// neighbours. The fill is cut from row 46 - 2h up, so an empty cell shows
// rows 46..64 of it: clear there, and filled above. The hit icon's five
// cells are cut 64 texels apart from a sheet 512 wide.
TEST(DrawnPicture, TheSkillCellsKeepToTheirStepAndTheHitIconsCellsLieWhereTheyAreCut)
{
    std::vector<u8> sets[12];
    for (const UiArtElement& a : ActionArtElements()) {
        if (a.desc.name == "ACTION_UI" && a.sets.size() > 11) {
            for (s32 i : {8, 9, 10, 11}) {
                ASSERT_FALSE(a.sets[size_t(i)].empty()) << i;
                sets[i] = a.sets[size_t(i)][0];
            }
        }
    }
    auto Decode = [](const std::vector<u8>& file, plat::ColorImage* pOut) {
        plat::DecodedImage image;
        return plat::DecodeDds(file.data(), file.size(), &image) == plat::RESULT_OK && !image.levels.empty() &&
               plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch,
                                 image.info.uWidth, image.info.uHeight, pOut);
    };
    for (s32 i : {8, 9, 10}) {
        plat::ColorImage c;
        ASSERT_TRUE(Decode(sets[i], &c)) << i;
        ASSERT_EQ(c.uWidth, 64u);
        ASSERT_EQ(c.uHeight, 64u);
        f32 fOutside = 0.0f;
        for (u32 y = 0; y < 64; ++y) {
            for (u32 x = 0; x < 64; ++x) {
                if (x < 15 || x > 48) fOutside = std::max(fOutside, c.At(x, y).a);
            }
        }
        EXPECT_LT(fOutside, 0.05f) << "set " << i << " reaches into the next cell";
        EXPECT_GT(c.At(32, 30).a, 0.8f) << "set " << i << " shows in the cell";
    }
    plat::ColorImage fill, frame;
    ASSERT_TRUE(Decode(sets[9], &fill));
    ASSERT_TRUE(Decode(sets[10], &frame));
    f32 fEmpty = 0.0f;
    for (u32 y = 46; y < 64; ++y) {
        for (u32 x = 0; x < 64; ++x) fEmpty = std::max(fEmpty, fill.At(x, y).a);
    }
    EXPECT_LT(fEmpty, 0.05f) << "an empty cell shows fill";
    EXPECT_GT(fill.At(32, 42).a, 0.8f) << "a cell just begun shows no fill";
    // The frame's rim is brighter than the fill's well it surrounds.
    const plat::ColorF& rim = frame.At(32, 15);
    const plat::ColorF& well = frame.At(32, 30);
    EXPECT_GT(rim.r + rim.g + rim.b, well.r + well.g + well.b + 1.0f);

    plat::ColorImage hit;
    ASSERT_TRUE(Decode(sets[11], &hit));
    ASSERT_EQ(hit.uWidth, 512u);
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_GT(hit.At(64 * i + 32, 32).a, 0.8f) << "hit icon cell " << i;
        EXPECT_LT(hit.At(64 * i + 1, 32).a, 0.05f) << "hit icon cell " << i << " starts clear";
    }
}

// The skill window's sheet ("ACTION_UI" set 5, 256 texels square) holds each
// piece where the window cuts it. The button hint, drawn in every frame of
// play at screen (911, 508)-(962, 541) from texels (205, 0)-(256, 33), one
// texel a pixel, runs past the 960 x 540 screen: its plate lies whole in
// texels 205..253 x 0..31 and nothing is drawn in the columns and the row
// the screen's edges cut off.
TEST(DrawnPicture, TheSkillWindowsSheetHoldsItsPiecesWhereTheWindowCutsThem)
{
    std::vector<u8> sheet;
    for (const UiArtElement& a : ActionArtElements()) {
        if (a.desc.name == "ACTION_UI" && a.sets.size() > 5 && !a.sets[5].empty()) sheet = a.sets[5][0];
    }
    plat::DecodedImage image;
    ASSERT_EQ(plat::DecodeDds(sheet.data(), sheet.size(), &image), plat::RESULT_OK);
    ASSERT_EQ(image.info.uWidth, 256u);
    ASSERT_EQ(image.info.uHeight, 256u);
    plat::ColorImage c;
    ASSERT_TRUE(plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch, 256, 256,
                                  &c));
    // The hint: opaque at its plate's edges and middle, with light letters
    // on it; clear past the screen's right and bottom edges.
    for (const auto& xy : {std::pair<u32, u32>{229, 2}, {229, 29}, {207, 16}, {251, 16}, {229, 16}}) {
        EXPECT_GT(c.At(xy.first, xy.second).a, 0.9f) << "hint texel " << xy.first << ", " << xy.second;
    }
    for (u32 y = 0; y < 33; ++y) {
        EXPECT_EQ(c.At(254, y).a, 0.0f) << "off-screen column 254, row " << y;
        EXPECT_EQ(c.At(255, y).a, 0.0f) << "off-screen column 255, row " << y;
    }
    for (u32 x = 205; x < 256; ++x) {
        EXPECT_EQ(c.At(x, 32).a, 0.0f) << "off-screen row 32, column " << x;
    }
    u32 uLetters = 0;
    for (u32 y = 3; y < 29; ++y) {
        for (u32 x = 209; x < 250; ++x) {
            const plat::ColorF& p = c.At(x, y);
            uLetters += p.r + p.g + p.b > 2.0f ? 1 : 0;
        }
    }
    EXPECT_GT(uLetters, 30u) << "the hint says something";
    // The three skill marks and the transformation's, 25 texels apart: each
    // opaque in its middle and no two alike; the pip in (0, 25)-(16, 43).
    std::vector<plat::ColorF> marks;
    for (u32 m = 0; m < 4; ++m) {
        EXPECT_GT(c.At(25 * m + 12, 12).a, 0.9f) << "mark " << m;
        EXPECT_GT(c.At(25 * m + 4, 12).a, 0.9f) << "mark " << m;
        for (u32 k = 0; k < m; ++k) {
            u32 uDiffer = 0;
            for (u32 y = 0; y < 25; ++y) {
                for (u32 x = 0; x < 25; ++x) {
                    const plat::ColorF& a = c.At(25 * m + x, y);
                    const plat::ColorF& b = c.At(25 * k + x, y);
                    uDiffer += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.3f ? 1 : 0;
                }
            }
            EXPECT_GT(uDiffer, 10u) << "marks " << k << " and " << m << " look alike";
        }
    }
    EXPECT_GT(c.At(8, 34).a, 0.9f) << "the pip";
    EXPECT_EQ(c.At(8, 50).a, 0.0f) << "nothing under the pip";
    // The panel covers its rectangle, with a light border along its top.
    for (const auto& xy : {std::pair<u32, u32>{128, 180}, {5, 250}, {250, 250}, {128, 140}}) {
        EXPECT_GT(c.At(xy.first, xy.second).a, 0.9f) << "panel texel " << xy.first << ", " << xy.second;
    }
    const plat::ColorF& top = c.At(128, 107);
    EXPECT_GT(top.g + top.b, 1.2f) << "the panel's top border";
}

// The damage numbers cut digit d from the cell at texel x 64 d (the "1"
// from x 76, 40 wide), 64 x 64, ordinary hits from the top row and critical
// ones from the row below: each cell holds its own digit and nothing of a
// neighbour, so a number reads as digits and not as cuts of a plate.
TEST(DrawnPicture, TheDamageNumbersDigitsLieInTheCellsTheyAreCutFrom)
{
    std::vector<u8> digits;
    for (const UiArtElement& a : ActionArtElements()) {
        if (a.desc.name == "ACTION_UI" && a.sets.size() > 2 && !a.sets[2].empty()) digits = a.sets[2][0];
    }
    plat::DecodedImage image;
    ASSERT_EQ(plat::DecodeDds(digits.data(), digits.size(), &image), plat::RESULT_OK);
    ASSERT_GE(image.info.uWidth, 640u) << "ten cells of 64 texels a row";
    ASSERT_GE(image.info.uHeight, 128u) << "the ordinary and the critical row";
    plat::ColorImage c;
    ASSERT_TRUE(plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch,
                                  image.info.uWidth, image.info.uHeight, &c));
    // A seven-segment digit has its middle bar in the cell's centre: lit for
    // 2, 3, 4, 5, 6, 8 and 9, open for 0 and 7 ("1" stands on its own below).
    const bool abMiddle[10] = {false, false, true, true, true, true, true, false, true, true};
    for (u32 r = 0; r < 2; ++r) {
        const u32 y0 = 64 * r;
        for (u32 d = 0; d < 10; ++d) {
            const u32 x0 = d == 1 ? 76 : 64 * d;
            const u32 w = d == 1 ? 40 : 64;
            if (d != 1) {
                EXPECT_EQ(c.At(x0 + 32, y0 + 32).a > 0.5f, abMiddle[d]) << "row " << r << ", digit " << d;
            }
            u32 uLit = 0;
            for (u32 y = y0; y < y0 + 64; ++y) {
                EXPECT_EQ(c.At(x0, y).a, 0.0f) << "row " << r << ", digit " << d << ": left edge at " << y;
                EXPECT_EQ(c.At(x0 + w - 1, y).a, 0.0f) << "row " << r << ", digit " << d << ": right edge at " << y;
                for (u32 x = x0; x < x0 + w; ++x) uLit += c.At(x, y).a > 0.5f ? 1 : 0;
            }
            EXPECT_GT(uLit, 150u) << "row " << r << ", digit " << d << " drawn";
        }
        EXPECT_GT(c.At(96, y0 + 32).a, 0.9f) << "row " << r << ": the stem of the 1 inside its narrow cut";
    }
    // The critical row is told apart by its colour: the middle bar of the 8.
    const plat::ColorF& a = c.At(8 * 64 + 32, 32);
    const plat::ColorF& b = c.At(8 * 64 + 32, 96);
    EXPECT_GT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 0.2f);
}

// The counters draw a label quad from the upper half of their picture and
// digit quads from cells of the lower half, each at its own screen rows:
// the combo hits' cells at y 113..157 over a label at 140..184, the combo
// damage's cells at 193..221 over 209..245, the party counter's at 172..199
// over 170..205. The digits' ink, carried to the screen, lies on the plate
// drawn in the label (inside its rows), never on the scene above it.
TEST(DrawnPicture, TheCountersDigitsStandOnTheirLabelPlates)
{
    struct Counter {
        u32 uSet;
        f32 fLabelTop, fLabelBottom;
        f32 fDigitTop, fDigitBottom;
    };
    const Counter kCounters[3] = {{1, 140.0f, 184.0f, 113.0f, 157.0f},
                                  {3, 209.0f, 245.0f, 193.0f, 221.0f},
                                  {4, 170.0f, 205.0f, 172.0f, 199.0f}};
    std::vector<std::vector<u8>> sets;
    for (const UiArtElement& a : ActionArtElements()) {
        if (a.desc.name == "ACTION_UI") {
            for (const auto& set : a.sets) sets.push_back(set.empty() ? std::vector<u8>{} : set[0]);
        }
    }
    ASSERT_GT(sets.size(), 4u);
    for (const Counter& k : kCounters) {
        plat::DecodedImage image;
        ASSERT_EQ(plat::DecodeDds(sets[k.uSet].data(), sets[k.uSet].size(), &image), plat::RESULT_OK) << k.uSet;
        plat::ColorImage c;
        ASSERT_TRUE(plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch,
                                      image.info.uWidth, image.info.uHeight, &c));
        const u32 w = image.info.uWidth, h = image.info.uHeight, half = h / 2;
        // Rows that hold any ink: the plate's in the upper half, the ten
        // digits' and the separator's in the lower.
        s32 iPlateTop = -1, iPlateBottom = -1, iInkTop = -1, iInkBottom = -1;
        for (u32 y = 0; y < h; ++y) {
            bool bInk = false;
            for (u32 x = 0; x < w && !bInk; ++x) bInk = c.At(x, y).a > 0.05f;
            if (!bInk) continue;
            s32& top = y < half ? iPlateTop : iInkTop;
            s32& bottom = y < half ? iPlateBottom : iInkBottom;
            if (top < 0) top = s32(y);
            bottom = s32(y) + 1;
        }
        ASSERT_GE(iPlateTop, 0) << "set " << k.uSet << ": a plate";
        ASSERT_GE(iInkTop, 0) << "set " << k.uSet << ": digits";
        const f32 fLabelScale = (k.fLabelBottom - k.fLabelTop) / f32(half);
        const f32 fDigitScale = (k.fDigitBottom - k.fDigitTop) / f32(h - half);
        const f32 fPlateTop = k.fLabelTop + f32(iPlateTop) * fLabelScale;
        const f32 fPlateBottom = k.fLabelTop + f32(iPlateBottom) * fLabelScale;
        const f32 fInkTop = k.fDigitTop + f32(iInkTop - s32(half)) * fDigitScale;
        const f32 fInkBottom = k.fDigitTop + f32(iInkBottom - s32(half)) * fDigitScale;
        EXPECT_GE(fInkTop, fPlateTop) << "set " << k.uSet << ": digits from y " << fInkTop << ", plate from "
                                      << fPlateTop;
        EXPECT_LE(fInkBottom, fPlateBottom) << "set " << k.uSet << ": digits to y " << fInkBottom << ", plate to "
                                            << fPlateBottom;
        // Not a sliver: the digits keep a height that reads.
        EXPECT_GE(fInkBottom - fInkTop, 7.0f) << "set " << k.uSet;
    }
}

// The costume-break cut-in shows the picture its code binds to sampler
// stage 1 (the stage's captured screen): one material has no texture of
// its own, stands for stage 1 and draws with the shader that samples it;
// its quad lies behind the frame, whose picture is open (clear) over the
// quad's middle and opaque round it, so the captured picture shows framed
// and not under a plate.
TEST(DrawnPicture, TheCutInsFrameIsOpenOverThePictureBoundToStageOne)
{
    const UiArtElement* pCut = nullptr;
    const std::vector<UiArtElement> art = ActionArtElements();
    for (const UiArtElement& a : art) {
        if (a.desc.name == "COSBRK_UI") pCut = &a;
    }
    ASSERT_NE(pCut, nullptr);
    ASSERT_EQ(pCut->desc.materials.size(), 2u);
    s32 iScreen = -1;
    for (s32 m = 0; m < 2; ++m) {
        const size_t u = size_t(m);
        const bool bScreen = u < pCut->materialShader.size() && pCut->materialShader[u] == "SCRN";
        if (!bScreen) continue;
        iScreen = m;
        ASSERT_LT(u, pCut->materialTexture.size());
        ASSERT_LT(u, pCut->materialStage.size());
        EXPECT_EQ(pCut->materialTexture[u], -1) << "the picture is the bound one, not a texture of the set";
        EXPECT_EQ(pCut->materialStage[u], 1);
    }
    ASSERT_GE(iScreen, 0) << "no material samples the stage-1 picture";
    ASSERT_EQ(pCut->models.size(), 1u);
    const UiArtSprite* pScreen = nullptr;
    const UiArtSprite* pFrame = nullptr;
    for (const UiArtSprite& sp : pCut->models[0]) {
        (sp.iMaterial == iScreen ? pScreen : pFrame) = &sp;
    }
    ASSERT_NE(pScreen, nullptr);
    ASSERT_NE(pFrame, nullptr);
    EXPECT_LT(pScreen->fZ, pFrame->fZ) << "the picture lies behind the frame";
    EXPECT_GT(pScreen->fW, 400.0f) << "a picture a player can read";
    EXPECT_GT(pScreen->fH, 80.0f);
    // The picture is the screen's own: its band of the capture keeps the
    // screen's left-to-right and top-to-bottom order.
    EXPECT_LT(pScreen->uv.fU0, pScreen->uv.fU1);
    EXPECT_LT(pScreen->uv.fV0, pScreen->uv.fV1);
    plat::DecodedImage image;
    ASSERT_EQ(plat::DecodeDds(pCut->atlas.data(), pCut->atlas.size(), &image), plat::RESULT_OK);
    const u32 uW = image.info.uWidth, uH = image.info.uHeight;
    plat::ColorImage frame;
    ASSERT_TRUE(plat::DecodeImage(plat::FMT_DXT5, image.levels[0].bytes.data(), image.levels[0].uPitch, uW, uH, &frame));
    // The frame's texel over a point of the model's space.
    auto alphaAt = [&](f32 x, f32 y) {
        const f32 fx = (x - (pFrame->fX - pFrame->fW * 0.5f)) / pFrame->fW;
        const f32 fy = ((pFrame->fY + pFrame->fH * 0.5f) - y) / pFrame->fH;  // model y up, texels down
        const u32 tx = std::min(uW - 1, u32((pFrame->uv.fU0 + (pFrame->uv.fU1 - pFrame->uv.fU0) * fx) * f32(uW)));
        const u32 ty = std::min(uH - 1, u32((pFrame->uv.fV0 + (pFrame->uv.fV1 - pFrame->uv.fV0) * fy) * f32(uH)));
        return frame.At(tx, ty).a;
    };
    const f32 fHalfW = pScreen->fW * 0.5f, fHalfH = pScreen->fH * 0.5f;
    for (f32 fx : {-0.9f, -0.5f, 0.0f, 0.5f, 0.9f}) {
        for (f32 fy : {-0.8f, 0.0f, 0.8f}) {
            EXPECT_EQ(alphaAt(pScreen->fX + fx * fHalfW, pScreen->fY + fy * fHalfH), 0.0f)
                << "the frame covers the picture at " << fx << ", " << fy;
        }
    }
    // Round the window: the frame's edge and the banner above it.
    EXPECT_GT(alphaAt(pFrame->fX - pFrame->fW * 0.5f + 4.0f, pScreen->fY), 0.9f);
    EXPECT_GT(alphaAt(pFrame->fX + pFrame->fW * 0.5f - 4.0f, pScreen->fY), 0.9f);
    EXPECT_GT(alphaAt(pScreen->fX, pScreen->fY + fHalfH + 20.0f), 0.9f);
}

// The pause menu cuts item i from the strip 340 x 64 at the left of row i
// of its sheet, and the continue question its banner from the upper half
// and its two buttons side by side from the lower: each piece drawn there,
// and no two items alike.
TEST(DrawnPicture, ThePauseMenusItemsAndTheContinueQuestionLieWhereTheyAreCut)
{
    std::vector<u8> menu, prompt;
    for (const UiArtElement& a : ActionArtElements()) {
        if (a.desc.name == "PAUSE_UI_MENU" && !a.sets.empty() && !a.sets[0].empty()) menu = a.sets[0][0];
        if (a.desc.name == "PAUSE_UI_CONTI" && !a.sets.empty() && !a.sets[0].empty()) prompt = a.sets[0][0];
    }
    auto decode = [](const std::vector<u8>& file, u32 uW, u32 uH, plat::ColorImage* pOut) {
        plat::DecodedImage image;
        if (plat::DecodeDds(file.data(), file.size(), &image) != plat::RESULT_OK) return false;
        return image.info.uWidth == uW && image.info.uHeight == uH &&
               plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch, uW, uH,
                                 pOut);
    };
    plat::ColorImage m, c;
    ASSERT_TRUE(decode(menu, 512, 512, &m)) << "the item sheet, 512 x 512";
    ASSERT_TRUE(decode(prompt, 512, 128, &c)) << "the question's sheet, 512 x 128";
    for (u32 i = 0; i < 8; ++i) {
        EXPECT_GT(m.At(170, 64 * i + 32).a, 0.9f) << "item " << i;
        EXPECT_GT(m.At(20, 64 * i + 32).a, 0.9f) << "item " << i;
        EXPECT_EQ(m.At(420, 64 * i + 32).a, 0.0f) << "nothing right of item " << i << "'s strip";
        for (u32 j = 0; j < i; ++j) {
            u32 uDiffer = 0;
            for (u32 y = 0; y < 64; ++y) {
                for (u32 x = 0; x < 340; ++x) {
                    const plat::ColorF& a = m.At(x, 64 * i + y);
                    const plat::ColorF& b = m.At(x, 64 * j + y);
                    uDiffer += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.3f ? 1 : 0;
                }
            }
            EXPECT_GT(uDiffer, 100u) << "items " << j << " and " << i << " look alike";
        }
    }
    for (const auto& xy : {std::pair<u32, u32>{256, 33}, {20, 33}, {117, 97}, {352, 97}}) {
        EXPECT_GT(c.At(xy.first, xy.second).a, 0.9f) << xy.first << ", " << xy.second;
    }
    u32 uDiffer = 0;
    for (u32 y = 70; y < 124; ++y) {
        for (u32 x = 4; x < 231; ++x) {
            const plat::ColorF& a = c.At(x, y);
            const plat::ColorF& b = c.At(x + 235, y);
            uDiffer += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.3f ? 1 : 0;
        }
    }
    EXPECT_GT(uDiffer, 100u) << "yes and no look alike";
}

// The gauge window lays an expression square over the partner's bust at
// the place it was cut from: each square is that place of the same face,
// with other eyes or mouth. A second form is the same face in other colours.
TEST(DrawnPicture, TheGaugeFacesExpressionsAreTheirBustsOwnSquareRedrawn)
{
    for (const bool bSecond : {false, true}) {
        const UiArtCanvas sheet = GaugeFaceSheet(0, bSecond);
        ASSERT_EQ(sheet.Width(), 256);
        auto at = [&](s32 x, s32 y) { return &sheet.Pixels()[size_t(y * 256 + x) * 4]; };
        EXPECT_EQ(at(95, 115 + 80)[3], 255) << "the bust's face where the window shows it";
        EXPECT_EQ(at(2, 117)[3], 0) << "clear round the bust";
        for (s32 k = 0; k < 4; ++k) {
            s32 nSame = 0, nOther = 0;
            for (s32 y = 0; y < 64; ++y) {
                for (s32 x = 0; x < 64; ++x) {
                    const u8* a = at(64 * k + x, y);
                    const u8* b = at(64 + x, 115 + 42 + y);
                    s32 d = 0;
                    for (s32 c = 0; c < 4; ++c) d = std::max(d, std::abs(s32(a[c]) - s32(b[c])));
                    ++(d <= 8 ? nSame : nOther);
                }
            }
            EXPECT_GT(nSame, 64 * 64 * 8 / 10) << "expression " << k << " lies on its bust";
            EXPECT_GT(nOther, 20) << "expression " << k << " shows another look";
        }
    }
    const UiArtCanvas first = GaugeFaceSheet(1, false), second = GaugeFaceSheet(1, true);
    EXPECT_NE(first.Pixels(), second.Pixels());
}

// The story's speaker is Mia: her portrait's hair, skin and eyes are the
// colours every other picture of her and the fight's model wear.
TEST(DrawnPicture, TheStoryPortraitWearsItsSpeakersColours)
{
    constexpr u32 kSize = 256;
    const std::vector<u8> atlas = StoryFaceAtlasRgba(kSize);
    ASSERT_EQ(atlas.size(), size_t(kSize) * kSize * 4);
    auto at = [&](u32 x, u32 y) {
        const u8* p = &atlas[(size_t(y) * kSize + x) * 4];
        return ArtColour{p[0], p[1], p[2], p[3]};
    };
    const GaugeFaceLook mia = GaugeFaceLookOf(1, false);
    EXPECT_EQ(at(192, 35), mia.hair) << "the hair quarter's crown";
    EXPECT_EQ(at(64, 84), mia.skin) << "the forehead";
    EXPECT_EQ(at(144, 186), mia.eyes) << "the open eye cell's iris, below its pupil";
    EXPECT_NE(mia.hair, GaugeFaceLookOf(0, false).hair) << "the two playable characters differ by hair";
}

// The lips and the lash rings are drawn with texture coordinates clamped to
// the lips cell (feature cell 0, 32 × 32 texels at (128, 128) of the 256
// atlas): points past the mouth box sample the cell's very edge, which
// filtering mixes with the texel beside it. Every texel touching the cell
// from outside is clear, or the lips region's edge shows as a seam.
TEST(DrawnPicture, TheStoryPortraitsLipsCellIsClearAllRound)
{
    constexpr u32 kSize = 256, kCell0 = 128, kCell1 = 160;
    const std::vector<u8> atlas = StoryFaceAtlasRgba(kSize);
    auto alpha = [&](u32 x, u32 y) { return atlas[(size_t(y) * kSize + x) * 4 + 3]; };
    for (u32 i = kCell0 - 1; i <= kCell1; ++i) {
        EXPECT_EQ(0, alpha(kCell1, i)) << "right of the cell, row " << i;
        EXPECT_EQ(0, alpha(kCell0 - 1, i)) << "left of the cell, row " << i;
        EXPECT_EQ(0, alpha(i, kCell0 - 1)) << "above the cell, column " << i;
        EXPECT_EQ(0, alpha(i, kCell1)) << "below the cell, column " << i;
    }
}

// At rest the story portrait's mouth is closed: the lips cell shows lips
// down its centre column, parted by a dark line of at most 3 texels (an
// open mouth painted into the picture stays open whatever the voice does).
TEST(DrawnPicture, TheStoryPortraitsLipsLieClosed)
{
    constexpr u32 kSize = 256, kCell0 = 128, kCellSize = 32;
    const std::vector<u8> atlas = StoryFaceAtlasRgba(kSize);
    s32 nLips = 0, nDark = 0;
    for (u32 y = kCell0; y < kCell0 + kCellSize; ++y) {
        const u8* p = &atlas[(size_t(y) * kSize + kCell0 + kCellSize / 2) * 4];
        if (p[3] < 128) continue;
        ++(p[0] < 150 ? nDark : nLips);
    }
    EXPECT_GT(nLips, 6) << "the lips themselves";
    EXPECT_GT(nDark, 0) << "the line between them";
    EXPECT_LE(nDark, 3) << "no open mouth";
}

// The setup screens show their characters, names, ranks and list pages by
// swapping the texture of a material: each such material needs a quad that
// draws it, and each entry the screens bind needs a picture of its own.
TEST(DrawnPicture, TheSetupScreensSwappedPicturesAreDrawnAndExist)
{
    const std::vector<UiArtElement> art = SetupArtElements();
    auto find = [&](const std::string& name) -> const UiArtElement* {
        for (const UiArtElement& a : art) {
            if (a.desc.name == name) return &a;
        }
        return nullptr;
    };
    for (const char* pszName : {"SETUP_SKILL_WIN", "SETUP_LILY_WIN", "SETUP_UI_CHARGRAP", "SETUP_LILY_NAME",
                                "SETUP_LILY_LANK", "SETUP_MEDAL", "SETUP_MEDAL_MW", "SETUP_SET_UI_WIN",
                                "SETUP_SET_LV", "SETUP_SET_ITEMICON"}) {
        const UiArtElement* pElement = find(pszName);
        ASSERT_NE(pElement, nullptr) << pszName;
        // The screens' materials; the art's own ones come after them.
        const std::vector<std::string> swapped = [&] {
            for (const UiElementDesc& d : SetupUiElements()) {
                if (d.name == pszName) return d.materials;
            }
            return std::vector<std::string>();
        }();
        ASSERT_FALSE(swapped.empty()) << pszName;
        ASSERT_FALSE(pElement->models.empty()) << pszName;
        for (size_t m = 0; m < swapped.size(); ++m) {
            bool bDrawn = false;
            for (const UiArtSprite& sp : pElement->models[0]) bDrawn = bDrawn || sp.iMaterial == s32(m);
            EXPECT_TRUE(bDrawn) << pszName << " draws no quad of " << swapped[m];
        }
        // A swap replaces a texture entry for every material drawing it: a
        // swapped material shares its entry with no other material.
        const std::vector<s32>& entries = pElement->materialTexture;
        for (size_t m = 0; m < swapped.size(); ++m) {
            const s32 e = m < entries.size() ? entries[m] : 0;
            for (size_t o = 0; o < pElement->desc.materials.size(); ++o) {
                if (o != m) {
                    EXPECT_NE(e, o < entries.size() ? entries[o] : 0)
                        << pszName << ": " << swapped[m] << " shares its entry with " << pElement->desc.materials[o];
                }
            }
        }
    }
    const struct {
        const char* pszSet;
        std::vector<std::pair<s32, s32>> ranges;  // [first, last] entries the screens bind
    } sets[] = {{"SETUP_UI_TEX_3", {{0, 99}}},
                {"SETUP_UI_TEX_2", {{0, 9}, {20, 43}}},
                {"SETUP_UI_TEX_1", {{40, 89}, {0, 39}}},
                {"SETUP_UI_TEX_4", {{0, 29}}}};
    for (const auto& set : sets) {
        const UiArtElement* pSet = find(set.pszSet);
        ASSERT_NE(pSet, nullptr) << set.pszSet;
        ASSERT_EQ(pSet->sets.size(), 1u) << set.pszSet;
        for (const auto& [iFirst, iLast] : set.ranges) {
            for (s32 e = iFirst; e <= iLast; ++e) {
                ASSERT_LT(size_t(e), pSet->sets[0].size()) << set.pszSet;
                EXPECT_FALSE(pSet->sets[0][size_t(e)].empty()) << set.pszSet << " entry " << e << " has no picture";
            }
        }
        // No two characters (or medals) share a picture.
        const s32 iStep = std::string(set.pszSet) == "SETUP_UI_TEX_1" ? 2 : 1;
        const s32 iFirst = set.ranges[0].first == 40 ? 40 : 0;
        for (s32 id = 1; id < 10; ++id) {
            EXPECT_NE(pSet->sets[0][size_t(iFirst + iStep * id)], pSet->sets[0][size_t(iFirst)])
                << set.pszSet << ": characters 0 and " << id << " look alike";
        }
    }
}

}  // namespace

// The quest board's rows: the cursor points at a plate from its left, clear
// of the plate; the NEW mark (48 x 18) stands on the plate's upper edge at
// its right, clear of the name's line (the name is centred on the row, a
// line of 24 units) and of the row above.
TEST(DrawnPicture, TheQuestBoardsCursorAndNewMarksStandBesideTheNames)
{
    const std::vector<UiArtElement> art = QuestArtElements();
    ASSERT_EQ(art.size(), 1u);
    const UiArtElement& a = art[0];
    auto node = [&](const std::string& name) {
        const auto it = std::find_if(a.desc.nodes.begin(), a.desc.nodes.end(),
                                     [&](const UiNodeDesc& n) { return n.name == name; });
        return it != a.desc.nodes.end() ? &*it : nullptr;
    };
    for (s32 r = 0; r < 6; ++r) {
        const std::string row = NumberedName("j_q_%02d", r);
        const auto plate = std::find_if(a.models.at(2).begin(), a.models.at(2).end(),
                                        [&](const UiArtSprite& s) { return s.node == row; });
        ASSERT_NE(plate, a.models[2].end()) << row;
        const UiNodeDesc* pRow = node(row);
        const UiNodeDesc* pCur = node(NumberedName("j_q_cur_%02d", r));
        const UiNodeDesc* pNew = node(NumberedName("j_q_new_%02d", r));
        ASSERT_TRUE(pRow != nullptr && pCur != nullptr && pNew != nullptr) << r;
        const f32 fLeft = pRow->fX + plate->fX - plate->fW * 0.5f;
        const f32 fRight = pRow->fX + plate->fX + plate->fW * 0.5f;
        const f32 fTop = pRow->fY + plate->fY + plate->fH * 0.5f;
        EXPECT_LE(pCur->fX + 13.0f, fLeft) << "row " << r << ": the cursor left of its plate";
        EXPECT_NEAR(pCur->fY, pRow->fY, 1.0f) << r;
        EXPECT_LE(pNew->fX + 24.0f, fRight) << r;
        EXPECT_GE(pNew->fX - 24.0f, (fLeft + fRight) * 0.5f) << r;
        EXPECT_GE(pNew->fY - 9.0f, pRow->fY + 12.0f) << "row " << r << ": above the name";
        EXPECT_LE(pNew->fY + 9.0f, pRow->fY + 60.0f - plate->fH * 0.5f) << "row " << r << ": below the row above";
        EXPECT_NEAR(pNew->fY, fTop, 9.0f) << "row " << r << ": on the plate's upper edge";
    }
}

// The city menu's panel holds nothing but its rows: it hugs them, from the
// cursor's arrow left of the plates to the NEW marks on their right ends,
// with no empty band beside them, and its rows lie under their rectangles.
TEST(DrawnPicture, TheCityPanelHugsItsRowsAndItsRectanglesLieOnThePlates)
{
    const std::vector<UiArtElement> art = WorldArtElements();
    const auto city =
        std::find_if(art.begin(), art.end(), [](const UiArtElement& a) { return a.desc.name == "CITY"; });
    ASSERT_NE(city, art.end());
    const std::vector<UiArtSprite>& sprites = city->models.at(0);
    const auto frame = std::find_if(sprites.begin(), sprites.end(), [](const UiArtSprite& s) { return s.node == "st_0"; });
    ASSERT_NE(frame, sprites.end());
    const f32 fPanelLeft = frame->fX - frame->fW * 0.5f;
    const f32 fPanelRight = frame->fX + frame->fW * 0.5f;
    // The parts drawn on the rows: the cursor (26 wide, nudged by 6 in its
    // loop) and the NEW mark (48 wide) of the common package.
    const f32 kCursorReach = 13.0f + 6.0f, kNewHalf = 24.0f;
    f32 fLeft = 1e9f, fRight = -1e9f;
    std::vector<const UiNodeDesc*> rows;
    for (const UiNodeDesc& n : city->desc.nodes) {
        if (n.name.rfind("j_cur_", 0) == 0) {
            fLeft = std::min(fLeft, n.fX - kCursorReach);
            rows.push_back(&n);
        }
        if (n.name.rfind("j_new_", 0) == 0) fRight = std::max(fRight, n.fX + kNewHalf);
    }
    ASSERT_EQ(rows.size(), 5u);
    for (const UiArtSprite& s : sprites) {
        if (s.node.rfind("j_cur_", 0) == 0) {
            const auto n = std::find_if(rows.begin(), rows.end(), [&](const UiNodeDesc* p) { return p->name == s.node; });
            ASSERT_NE(n, rows.end());
            fLeft = std::min(fLeft, (*n)->fX + s.fX - s.fW * 0.5f);
            fRight = std::max(fRight, (*n)->fX + s.fX + s.fW * 0.5f);
        }
    }
    // A margin of 10 to 40 units (the rows' own margin above and below is
    // 22 beyond their plates).
    EXPECT_GE(fLeft - fPanelLeft, 10.0f);
    EXPECT_LE(fLeft - fPanelLeft, 40.0f) << "no empty band left of the rows";
    EXPECT_GE(fPanelRight - fRight, 10.0f);
    EXPECT_LE(fPanelRight - fRight, 40.0f) << "no empty band right of the rows";

    // Row i's rectangle (reference space) covers its plate's middle.
    const std::vector<MouseRectDesc> rects = CityMenuRects();
    ASSERT_EQ(rects.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto plate = std::find_if(sprites.begin(), sprites.end(), [&](const UiArtSprite& s) {
            return s.node == rows[i]->name && s.fW > 100.0f && s.fZ < 0.0f;
        });
        ASSERT_NE(plate, sprites.end()) << rows[i]->name;
        const f32 fX = LayoutXOfRect(rects[i].fX), fY = LayoutYOfRect(rects[i].fY);
        const f32 fW = rects[i].fWidth * 0.5f;
        EXPECT_NEAR(fX, rows[i]->fX + plate->fX, 2.0f) << rects[i].name;
        EXPECT_NEAR(fY, rows[i]->fY, 2.0f) << rects[i].name;
        EXPECT_GE(fW, plate->fW * 0.9f) << rects[i].name << ": wide as the plate";
    }
}

// The world map's left panel gets no contents from its screen (it only opens
// and closes): its picture is an ornament down its whole length, not a
// frame around nothing. Down the middle of the band, gold ornaments
// alternate with the band's own shade all the way down.
TEST(DrawnPicture, TheWorldMapsLeftPanelIsAnOrnamentNotAnEmptyFrame)
{
    const std::vector<UiArtElement> art = WorldArtElements();
    const auto left =
        std::find_if(art.begin(), art.end(), [](const UiArtElement& a) { return a.desc.name == "LEFT"; });
    ASSERT_NE(left, art.end());
    ASSERT_FALSE(left->models.empty());
    ASSERT_FALSE(left->models[0].empty());
    const UiArtSprite& band = left->models[0][0];
    plat::ColorImage out;
    ASSERT_TRUE(DecodeAtlas(*left, &out));
    const u32 uW = out.uWidth, uH = out.uHeight;
    const u32 x = std::min(uW - 1, u32((band.uv.fU0 + band.uv.fU1) * 0.5f * f32(uW)));
    // Each eighth of the band's length holds a gold texel (red well above
    // blue) on its middle column.
    for (s32 part = 0; part < 8; ++part) {
        bool bGold = false;
        const f32 fV0 = band.uv.fV0 + (band.uv.fV1 - band.uv.fV0) * f32(part) / 8.0f;
        const f32 fV1 = band.uv.fV0 + (band.uv.fV1 - band.uv.fV0) * f32(part + 1) / 8.0f;
        for (u32 y = u32(fV0 * f32(uH)); y < std::min(uH, u32(fV1 * f32(uH))); ++y) {
            const plat::ColorF& c = out.At(x, y);
            bGold = bGold || (c.r > 0.6f && c.r > c.b + 0.3f);
        }
        EXPECT_TRUE(bGold) << "eighth " << part << " of the band has no ornament";
    }
}

// The chosen dungeon's name plate under the quest board's list carries the
// dungeon's name: right of its star, where the plain plate is its own dark
// shade, each dungeon's picture holds white letters.
TEST(DrawnPicture, TheDungeonNamePlateSpellsTheDungeonsName)
{
    const std::vector<UiArtElement> art = WorldArtElements();
    const auto name =
        std::find_if(art.begin(), art.end(), [](const UiArtElement& a) { return a.desc.name == "DUN_NAME"; });
    ASSERT_NE(name, art.end());
    ASSERT_EQ(name->swap.size(), size_t(WORLD_PICTURE_ENTRIES));
    for (s32 d = 0; d < WORLD_PICTURE_ENTRIES; ++d) {
        const std::vector<u8>& dds = name->swap[size_t(d)];
        plat::DecodedImage image;
        ASSERT_EQ(plat::DecodeDds(dds.data(), dds.size(), &image), plat::RESULT_OK) << d;
        const u32 uW = image.info.uWidth, uH = image.info.uHeight;
        plat::ColorImage out;
        ASSERT_TRUE(plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch, uW,
                                      uH, &out));
        s32 nLetters = 0;
        for (u32 y = uH / 4; y < uH * 3 / 4; ++y) {
            for (u32 x = uW / 4; x < uW - 8; ++x) {
                const plat::ColorF& c = out.At(x, y);
                nLetters += c.r > 0.85f && c.g > 0.85f && c.b > 0.85f ? 1 : 0;
            }
        }
        EXPECT_GT(nLetters, 40) << "dungeon " << d << "'s plate names nothing";
    }
}

// The world map's element and its picture (the sprite at its root).
static bool FindWorldMapPicture(const std::vector<UiArtElement>& art, const UiArtElement** ppMap, const UiArtSprite** ppPicture)
{
    const auto map = std::find_if(art.begin(), art.end(), [](const UiArtElement& a) { return a.desc.name == "MAP"; });
    if (map == art.end() || map->models.empty()) return false;
    const auto picture = std::find_if(map->models[0].begin(), map->models[0].end(),
                                      [](const UiArtSprite& s) { return s.node == "root"; });
    if (picture == map->models[0].end()) return false;
    *ppMap = &*map;
    *ppPicture = &*picture;
    return true;
}

// The world map glides so that the focused spot's offset (the tables of
// dungeon and city offsets) moves its root; at every one of them the map
// picture still covers the whole 960 x 544 screen, so no edge of the
// picture and nothing beyond it shows beside the menus.
TEST(DrawnPicture, TheWorldMapCoversTheScreenAtEverySpotsOffset)
{
    const std::vector<UiArtElement> art = WorldArtElements();
    const UiArtElement* map = nullptr;
    const UiArtSprite* picture = nullptr;
    ASSERT_TRUE(FindWorldMapPicture(art, &map, &picture));
    const f32 afOffsets[][2] = {{496, 136},  {12, -385},  {604, -188}, {-305, -187}, {541, -508}, {33, 210},
                                {140, -495}, {399, -355}, {-143, 53},  {443, -81},   {153, -166}, {238, 14},
                                {-56, -68},  {204, -260}, {376, -128}};
    for (const auto& o : afOffsets) {
        const f32 fX = picture->fX + o[0], fY = picture->fY + o[1];
        EXPECT_LE(fX - picture->fW * 0.5f, -480.0f) << o[0] << ", " << o[1];
        EXPECT_GE(fX + picture->fW * 0.5f, 480.0f) << o[0] << ", " << o[1];
        EXPECT_LE(fY - picture->fH * 0.5f, -272.0f) << o[0] << ", " << o[1];
        EXPECT_GE(fY + picture->fH * 0.5f, 272.0f) << o[0] << ", " << o[1];
    }
}

// Once a dungeon is chosen the map goes and the dungeon's picture stands in
// for it behind the quest board: it covers the whole 960 x 544 screen, so no
// black shows around the board's windows.
TEST(DrawnPicture, TheDungeonPictureCoversTheScreen)
{
    const std::vector<UiArtElement> art = WorldArtElements();
    const auto bg = std::find_if(art.begin(), art.end(), [](const UiArtElement& a) { return a.desc.name == "DUN_BG"; });
    ASSERT_NE(bg, art.end());
    ASSERT_FALSE(bg->models.empty());
    const auto picture = std::find_if(bg->models[0].begin(), bg->models[0].end(),
                                      [](const UiArtSprite& s) { return s.node == "root"; });
    ASSERT_NE(picture, bg->models[0].end());
    EXPECT_LE(picture->fX - picture->fW * 0.5f, -480.0f);
    EXPECT_GE(picture->fX + picture->fW * 0.5f, 480.0f);
    EXPECT_LE(picture->fY - picture->fH * 0.5f, -272.0f);
    EXPECT_GE(picture->fY + picture->fH * 0.5f, 272.0f);
}

// The equipment page's heading and the setup menu's gold rules (both
// elements hang from the screen's centre) lie apart: no rule runs through
// the heading's letters.
TEST(DrawnPicture, TheEquipmentHeadingStandsClearOfTheSetupRules)
{
    const std::vector<UiArtElement> art = SetupArtElements();
    const auto find = [&](const char* pszName) {
        return std::find_if(art.begin(), art.end(), [&](const UiArtElement& a) { return a.desc.name == pszName; });
    };
    const auto lines = find("SETUP_UI_LINE");
    const auto window = find("SETUP_SET_UI_WIN");
    ASSERT_NE(lines, art.end());
    ASSERT_NE(window, art.end());
    const auto named = std::find(window->desc.materials.begin(), window->desc.materials.end(), "KLD7_equipment");
    ASSERT_NE(named, window->desc.materials.end());
    const s32 iHeading = s32(named - window->desc.materials.begin());
    const auto heading = std::find_if(window->models[0].begin(), window->models[0].end(),
                                      [&](const UiArtSprite& s) { return s.iMaterial == iHeading; });
    ASSERT_NE(heading, window->models[0].end());
    ASSERT_FALSE(lines->models[0].empty());
    for (const UiArtSprite& rule : lines->models[0]) {
        const bool bAbove = rule.fY - rule.fH * 0.5f >= heading->fY + heading->fH * 0.5f;
        const bool bBelow = rule.fY + rule.fH * 0.5f <= heading->fY - heading->fH * 0.5f;
        EXPECT_TRUE(bAbove || bBelow) << "the rule at y " << rule.fY << " crosses the heading at y " << heading->fY;
    }
    EXPECT_LE(heading->fY + heading->fH * 0.5f, 272.0f) << "on the screen";
}

// Every dungeon's and city's spot stands on land: under each spot node the
// map picture is land or road, not the sea's blue.
TEST(DrawnPicture, EveryWorldMapSpotStandsOnLand)
{
    const std::vector<UiArtElement> art = WorldArtElements();
    const UiArtElement* map = nullptr;
    const UiArtSprite* picture = nullptr;
    ASSERT_TRUE(FindWorldMapPicture(art, &map, &picture));
    plat::DecodedImage image;
    ASSERT_EQ(plat::DecodeImageFile(map->atlas.data(), map->atlas.size(), &image), plat::RESULT_OK);
    const u32 uW = image.info.uWidth, uH = image.info.uHeight;
    plat::ColorImage out;
    ASSERT_TRUE(plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch, uW, uH,
                                  &out));
    s32 nSpots = 0;
    for (const UiNodeDesc& n : map->desc.nodes) {
        if (n.name.rfind("j_d_", 0) != 0 && n.name.rfind("j_c_", 0) != 0) continue;
        ++nSpots;
        const f32 fS = (n.fX - (picture->fX - picture->fW * 0.5f)) / picture->fW;
        const f32 fT = ((picture->fY + picture->fH * 0.5f) - n.fY) / picture->fH;
        const f32 fU = picture->uv.fU0 + (picture->uv.fU1 - picture->uv.fU0) * fS;
        const f32 fV = picture->uv.fV0 + (picture->uv.fV1 - picture->uv.fV0) * fT;
        const plat::ColorF& c = out.At(std::min(uW - 1, u32(fU * f32(uW))), std::min(uH - 1, u32(fV * f32(uH))));
        EXPECT_FALSE(c.b > c.r && c.b > c.g) << n.name << " stands on (" << c.r << ", " << c.g << ", " << c.b << ")";
    }
    EXPECT_EQ(nSpots, 15) << "eleven dungeons and four cities";
}

// The VS fighter icon's player tab: a picture hangs on node "j_player", and
// every state of the icon holds that node at scale 0, so only an icon that
// pins the node at full size (the board's player slot) shows it, whether the
// entrants were placed or drawn.
TEST_F(DrawnWidget, TheVsIconsPlayerTabHangsOnAHiddenNode)
{
    std::vector<UiArtElement> art = VsArtElements();
    art.erase(std::remove_if(art.begin(), art.end(), [](const UiArtElement& a) { return a.desc.name != "ICON"; }),
              art.end());
    ASSERT_EQ(art.size(), 1u);
    const UiArtElement& icon = art[0];
    ASSERT_FALSE(icon.models.empty());
    const auto tab = std::find_if(icon.models[0].begin(), icon.models[0].end(),
                                  [](const UiArtSprite& s) { return s.node == "j_player"; });
    ASSERT_NE(tab, icon.models[0].end()) << "a tab hangs on the player's node";
    EXPECT_GT(tab->fW, 20.0f);
    EXPECT_GT(tab->fH, 10.0f);
    // The tab's picture is not blank: opaque, with some texels far from the
    // plate's own colour (its letters).
    plat::ColorImage out;
    ASSERT_TRUE(DecodeAtlas(icon, &out));
    const u32 uW = out.uWidth, uH = out.uHeight;
    u32 uOpaque = 0, uDark = 0, uCount = 0;
    for (u32 y = u32(tab->uv.fV0 * f32(uH)); y < std::min(uH, u32(tab->uv.fV1 * f32(uH))); ++y) {
        for (u32 x = u32(tab->uv.fU0 * f32(uW)); x < std::min(uW, u32(tab->uv.fU1 * f32(uW))); ++x) {
            const plat::ColorF& c = out.At(x, y);
            ++uCount;
            uOpaque += c.a > 0.9f ? 1u : 0u;
            uDark += c.a > 0.9f && c.r + c.g + c.b < 0.8f ? 1u : 0u;
        }
    }
    ASSERT_GT(uCount, 0u);
    EXPECT_GT(uOpaque, uCount * 9 / 10) << "the tab is a solid plate";
    EXPECT_GT(uDark, 0u) << "the tab carries its letters";

    CatAssetInfo* pPack = LoadPackage(WriteArtUiPackage(art));
    ASSERT_NE(pPack, nullptr);
    m_ui.Reset();
    m_ui.Build(pPack, "ICON");
    CModelInst* pInst = m_ui.GetModelInst(0);
    ASSERT_NE(pInst, nullptr);
    const s32 iNode = pInst->FindNode("j_player");
    ASSERT_GE(iNode, 0);
    for (s32 iClip = 0; iClip < 3; ++iClip) {
        ASSERT_TRUE(m_ui.PlayState(0, iClip, 1.0f, UI_PLAY_BOTH)) << iClip;
        m_ui.Update(1.0f);
        m_ui.Calc();
        const Matrix44* pWorld = pInst->GetWorldMatrix(iNode);
        ASSERT_NE(pWorld, nullptr);
        EXPECT_NEAR(AxisLength(*pWorld), 0.0f, 1e-3f) << "clip " << iClip << " hides the tab";
    }
}

// The loading screen's party picture, drawn over the whole screen: between
// its up and down arrows (the mouse rectangles "arrow_up" and "arrow_down",
// the switch between a member's two outfits) it says what the switch shows,
// with white letters that name the outfit, so the two outfits' pictures
// differ there. Members 8 and 9 have one outfit and no such switch.
TEST(DrawnPicture, TheLoadingPicturesOutfitSwitchNamesTheOutfitBetweenItsArrows)
{
    const std::vector<std::vector<MouseRectDesc>> groups = DemoMouseRectGroups();
    ASSERT_GT(groups.size(), 15u);
    f32 fUpX = -1.0f, fUpY = -1.0f, fDownY = -1.0f;
    for (const MouseRectDesc& r : groups[15]) {
        if (r.name == "arrow_up") {
            fUpX = r.fX;
            fUpY = r.fY;
        } else if (r.name == "arrow_down") {
            fDownY = r.fY;
        }
    }
    ASSERT_GE(fUpX, 0.0f);
    ASSERT_GT(fDownY, fUpY);
    // The middle part of the picture between the two arrows (rectangle
    // space 1920 x 1080 onto the picture), well clear of each arrow.
    const s32 iX0 = s32((fUpX - 150.0f) / 1920.0f * f32(LOADING_PICTURE_WIDTH));
    const s32 iX1 = s32((fUpX + 150.0f) / 1920.0f * f32(LOADING_PICTURE_WIDTH));
    const s32 iY0 = s32((fUpY + 150.0f) / 1080.0f * f32(LOADING_PICTURE_HEIGHT));
    const s32 iY1 = s32((fDownY - 150.0f) / 1080.0f * f32(LOADING_PICTURE_HEIGHT));
    ASSERT_LT(iX0, iX1);
    ASSERT_LT(iY0, iY1);
    for (s32 iChara = 0; iChara <= 7; ++iChara) {
        const UiArtCanvas usual = LoadingPartyPicture(iChara, 0);
        const UiArtCanvas festival = LoadingPartyPicture(iChara, 1);
        ASSERT_EQ(usual.Width(), LOADING_PICTURE_WIDTH);
        ASSERT_EQ(usual.Height(), LOADING_PICTURE_HEIGHT);
        u32 uWhite = 0, uDiffer = 0;
        for (s32 y = iY0; y < iY1; ++y) {
            for (s32 x = iX0; x < iX1; ++x) {
                const size_t i = (size_t(y) * size_t(LOADING_PICTURE_WIDTH) + size_t(x)) * 4;
                const u8* a = &usual.Pixels()[i];
                const u8* b = &festival.Pixels()[i];
                uWhite += a[0] > 220 && a[1] > 220 && a[2] > 220 ? 1u : 0u;
                uDiffer += a[0] != b[0] || a[1] != b[1] || a[2] != b[2] ? 1u : 0u;
            }
        }
        EXPECT_GT(uWhite, 20u) << "member " << iChara << ": letters between the arrows";
        EXPECT_GT(uDiffer, 20u) << "member " << iChara << ": the two outfits are named apart there";
    }
}

// The result screen's character window, drawn for both forms of a member:
// in the other form's window the level's and the bar's nodes are at scale 0
// (neither shows), so under the banner picture a note with letters stands on
// the root; in the form in use's window a box on the level's node, drawn
// after the note and opaque, lies over all of it.
// The form in use's window names its two figures: on the level's node (so
// the other form's window shows none of it), a label with letters stands
// left of the level's digits and another between the digits and the gain's
// text ("+%d" of five or six figures, centred on "font_00" at that node's
// scale; font 0's figures are some 15.6 units apiece at scale 1, as the
// window shows them), all inside the figures' box.
TEST(DrawnPicture, TheResultBannerLabelsTheLevelAndTheGain)
{
    const std::vector<UiArtElement> art = ActResultArtElements();
    const auto banner = std::find_if(art.begin(), art.end(),
                                     [](const UiArtElement& a) { return a.desc.name == "RESULT_BANNER"; });
    ASSERT_NE(banner, art.end());
    const std::vector<UiArtSprite>& sprites = banner->models.at(0);
    auto nodeX = [&](const char* pszName) {
        for (const UiNodeDesc& n : banner->desc.nodes) {
            if (n.name == pszName) return n.fX;
        }
        ADD_FAILURE() << pszName;
        return 0.0f;
    };
    const f32 fLevel = nodeX("j_lv_main"), fGain = nodeX("font_00");
    f32 fGainScale = 1.0f;
    for (const UiClipDesc& clip : banner->desc.clips) {
        for (const UiNodeKeyDesc& k : clip.nodeKeys) {
            if (k.node == "font_00" && k.iList == 6) fGainScale = k.fTo;
        }
    }
    const f32 fHalfSix = 3.0f * 15.6f * fGainScale;
    auto entryOf = [&](const UiArtSprite& s) {
        return size_t(s.iMaterial) < banner->materialTexture.size() ? banner->materialTexture[size_t(s.iMaterial)] : 0;
    };
    plat::ColorImage out;
    ASSERT_TRUE(DecodeAtlas(*banner, &out));
    // Letters: bright opaque texels on a ground that is mostly clear.
    auto hasLetters = [&](const UiArtSprite& s) {
        u32 uInk = 0, uClear = 0, uCount = 0;
        for (u32 y = u32(s.uv.fV0 * f32(out.uHeight)); y < std::min(out.uHeight, u32(s.uv.fV1 * f32(out.uHeight))); ++y) {
            for (u32 x = u32(s.uv.fU0 * f32(out.uWidth)); x < std::min(out.uWidth, u32(s.uv.fU1 * f32(out.uWidth))); ++x) {
                const plat::ColorF& c = out.At(x, y);
                ++uCount;
                uInk += c.a > 0.9f && c.r > 0.6f ? 1u : 0u;
                uClear += c.a < 0.1f ? 1u : 0u;
            }
        }
        return uInk > 10u && uClear > uCount / 3;
    };
    const UiArtSprite* pBox = nullptr;
    f32 fDigitsLeft = 1e9f, fDigitsRight = -1e9f;
    for (const UiArtSprite& s : sprites) {
        if (s.node != "j_lv_main") continue;
        if (entryOf(s) == 8 || entryOf(s) == 9) {
            fDigitsLeft = std::min(fDigitsLeft, fLevel + s.fX - s.fW * 0.5f);
            fDigitsRight = std::max(fDigitsRight, fLevel + s.fX + s.fW * 0.5f);
        } else if (pBox == nullptr && entryOf(s) == 0) {
            pBox = &s;
        }
    }
    ASSERT_NE(pBox, nullptr);
    ASSERT_LT(fDigitsLeft, fDigitsRight) << "the level's digits";
    const f32 fBoxLeft = fLevel + pBox->fX - pBox->fW * 0.5f, fBoxRight = fLevel + pBox->fX + pBox->fW * 0.5f;
    bool bLevelLabel = false, bGainLabel = false;
    for (const UiArtSprite& s : sprites) {
        if (s.node != "j_lv_main" || &s == pBox || entryOf(s) != 0 || !hasLetters(s)) continue;
        const f32 fL = fLevel + s.fX - s.fW * 0.5f, fR = fLevel + s.fX + s.fW * 0.5f;
        EXPECT_GT(fL, fBoxLeft) << "inside the box";
        bLevelLabel = bLevelLabel || fR <= fDigitsLeft;
        bGainLabel = bGainLabel || (fL >= fDigitsRight && fR <= fGain - fHalfSix);
    }
    EXPECT_TRUE(bLevelLabel) << "a label left of the level's digits";
    EXPECT_TRUE(bGainLabel) << "a label between the digits and the gain";
    EXPECT_LE(fGain + fHalfSix, fBoxRight) << "six figures of gain fit the box";
}

// The other form's window shows no figures whether that form fought or not;
// its note used to read "NOT USED", wrong for a form that fought (one that
// broke its costume, say). It reads that the form gains the same experience.
TEST(DrawnPicture, TheResultWindowOfTheOtherFormSaysItGainsTheSameInsteadOfAnEmptyBox)
{
    const std::vector<UiArtElement> art = ActResultArtElements();
    const auto banner = std::find_if(art.begin(), art.end(),
                                     [](const UiArtElement& a) { return a.desc.name == "RESULT_BANNER"; });
    ASSERT_NE(banner, art.end());
    ASSERT_FALSE(banner->models.empty());
    const std::vector<UiArtSprite>& sprites = banner->models[0];
    auto entryOf = [&](const UiArtSprite& s) {
        return size_t(s.iMaterial) < banner->materialTexture.size() ? banner->materialTexture[size_t(s.iMaterial)] : 0;
    };
    const auto picture = std::find_if(sprites.begin(), sprites.end(),
                                      [&](const UiArtSprite& s) { return s.node == "root" && entryOf(s) == 3; });
    ASSERT_NE(picture, sprites.end()) << "the banner picture (entry 3)";
    const f32 fPictureBottom = picture->fY - picture->fH * 0.5f;
    // Node places, for sprites given relative to their node.
    auto placeOf = [&](const std::string& node, f32* pX, f32* pY) {
        *pX = 0.0f;
        *pY = 0.0f;
        for (const UiNodeDesc& n : banner->desc.nodes) {
            if (n.name == node) {
                *pX = n.fX;
                *pY = n.fY;
            }
        }
    };
    plat::ColorImage out;
    ASSERT_TRUE(DecodeAtlas(*banner, &out));
    const u32 uW = out.uWidth, uH = out.uHeight;
    // Bright texels, dark ones and opaque ones of a sprite's picture.
    auto census = [&](const UiArtSprite& s, u32* pBright, u32* pDark, u32* pOpaque, u32* pCount) {
        *pBright = *pDark = *pOpaque = *pCount = 0;
        for (u32 y = u32(s.uv.fV0 * f32(uH)); y < std::min(uH, u32(s.uv.fV1 * f32(uH))); ++y) {
            for (u32 x = u32(s.uv.fU0 * f32(uW)); x < std::min(uW, u32(s.uv.fU1 * f32(uW))); ++x) {
                const plat::ColorF& c = out.At(x, y);
                ++*pCount;
                *pOpaque += c.a > 0.9f ? 1u : 0u;
                *pBright += c.a > 0.9f && c.r + c.g + c.b > 1.8f ? 1u : 0u;
                *pDark += c.a > 0.9f && c.r + c.g + c.b < 0.9f ? 1u : 0u;
            }
        }
    };
    size_t uNote = sprites.size();
    for (size_t i = 0; i < sprites.size(); ++i) {
        const UiArtSprite& s = sprites[i];
        if (s.node == "root" && entryOf(s) == 0 && s.fY + s.fH * 0.5f <= fPictureBottom) {
            uNote = i;
            break;
        }
    }
    ASSERT_LT(uNote, sprites.size()) << "something stands under the picture in the other form's window";
    const UiArtSprite& note = sprites[uNote];
    u32 uBright = 0, uDark = 0, uOpaque = 0, uCount = 0;
    census(note, &uBright, &uDark, &uOpaque, &uCount);
    EXPECT_GT(uBright, 20u) << "the note's letters";
    EXPECT_GT(uDark, 20u) << "the note's ground";
    // Which words: the note's bright texels against the letters of a text
    // drawn alone in a box of the note's size (the atlas is compressed, so
    // a few texels differ even for the right words).
    const u32 uX0 = u32(note.uv.fU0 * f32(uW)), uY0 = u32(note.uv.fV0 * f32(uH));
    const s32 iNoteW = s32(std::lround((note.uv.fU1 - note.uv.fU0) * f32(uW))) + 1;
    const s32 iNoteH = s32(std::lround((note.uv.fV1 - note.uv.fV0) * f32(uH))) + 1;
    auto mismatches = [&](const std::string& text) {
        UiArtCanvas letters(iNoteW, iNoteH);
        letters.TextIn(0, 0, iNoteW, iNoteH, text, 2, kArtWhite);
        u32 uOff = 0;
        for (s32 y = 0; y < iNoteH && uY0 + u32(y) < uH; ++y) {
            for (s32 x = 0; x < iNoteW && uX0 + u32(x) < uW; ++x) {
                const plat::ColorF& c = out.At(uX0 + u32(x), uY0 + u32(y));
                const bool bInk = c.a > 0.9f && c.r + c.g + c.b > 1.8f;
                // The letters' own texels, not their shadow.
                const u8* p = &letters.Pixels()[size_t(4 * (y * iNoteW + x))];
                const bool bLetter = p[3] > 128 && p[0] + p[1] + p[2] > 3 * 128;
                uOff += bInk != bLetter ? 1u : 0u;
            }
        }
        return uOff;
    };
    const u32 uSame = mismatches(kResultOtherFormNote), uNotUsed = mismatches("NOT USED");
    EXPECT_LT(uSame * 2, uNotUsed) << "the note reads " << kResultOtherFormNote << " (" << uSame
                                   << " texels off), not NOT USED (" << uNotUsed << " off)";
    bool bCovered = false;
    for (size_t i = uNote + 1; i < sprites.size() && !bCovered; ++i) {
        const UiArtSprite& s = sprites[i];
        if (s.node != "j_lv_main" || entryOf(s) != 0) {
            continue;
        }
        f32 fX = 0.0f, fY = 0.0f;
        placeOf(s.node, &fX, &fY);
        const bool bOver = fX + s.fX - s.fW * 0.5f <= note.fX - note.fW * 0.5f &&
                           fX + s.fX + s.fW * 0.5f >= note.fX + note.fW * 0.5f &&
                           fY + s.fY - s.fH * 0.5f <= note.fY - note.fH * 0.5f &&
                           fY + s.fY + s.fH * 0.5f >= note.fY + note.fH * 0.5f;
        if (!bOver) {
            continue;
        }
        // The part of the box's picture over the note, all opaque.
        const f32 fLeft = fX + s.fX - s.fW * 0.5f, fTop = fY + s.fY + s.fH * 0.5f;
        UiArtSprite part = s;
        part.uv.fU0 = s.uv.fU0 + (note.fX - note.fW * 0.5f - fLeft) / s.fW * (s.uv.fU1 - s.uv.fU0);
        part.uv.fU1 = s.uv.fU0 + (note.fX + note.fW * 0.5f - fLeft) / s.fW * (s.uv.fU1 - s.uv.fU0);
        part.uv.fV0 = s.uv.fV0 + (fTop - (note.fY + note.fH * 0.5f)) / s.fH * (s.uv.fV1 - s.uv.fV0);
        part.uv.fV1 = s.uv.fV0 + (fTop - (note.fY - note.fH * 0.5f)) / s.fH * (s.uv.fV1 - s.uv.fV0);
        census(part, &uBright, &uDark, &uOpaque, &uCount);
        bCovered = uCount > 0 && uOpaque == uCount;
    }
    EXPECT_TRUE(bCovered) << "in the form in use's window the note lies under an opaque box on the level's node";
}

// A member of one form (characters 8 and 9) has one character window on the
// result's second page, not two: the windows' frames are the windows' own,
// so the window board draws nothing at the places of the windows, where a
// frame with no window in it read as an empty box. Each window's frame lies
// behind its plate and is wider and taller than it.
TEST(DrawnPicture, TheResultWindowsFramesAreDrawnByTheWindowsThemselves)
{
    const std::vector<UiArtElement> art = ActResultArtElements();
    auto find = [&](const char* pszName) {
        return std::find_if(art.begin(), art.end(), [&](const UiArtElement& a) { return a.desc.name == pszName; });
    };
    const auto board = find("RESULT_WINDOW_B");
    const auto banner = find("RESULT_BANNER");
    ASSERT_NE(board, art.end());
    ASSERT_NE(banner, art.end());
    for (const std::vector<UiArtSprite>& model : board->models) {
        for (const UiArtSprite& s : model) {
            EXPECT_NE(s.node.rfind("j_cha_win_", 0), 0u) << "the board draws at " << s.node;
        }
    }
    ASSERT_FALSE(banner->models.empty());
    const std::vector<UiArtSprite>& sprites = banner->models[0];
    f32 fPlateW = 0.0f, fPlateH = 0.0f, fFrameW = 0.0f, fFrameH = 0.0f;
    for (const UiArtSprite& s : sprites) {
        if (s.node != "root" || s.fX != 0.0f || s.fY != 0.0f) continue;
        if (s.fZ < 0.0f) {
            fFrameW = std::max(fFrameW, s.fW);
            fFrameH = std::max(fFrameH, s.fH);
        } else {
            fPlateW = std::max(fPlateW, s.fW);
            fPlateH = std::max(fPlateH, s.fH);
        }
    }
    EXPECT_GT(fPlateW, 0.0f) << "the window's plate";
    EXPECT_GT(fFrameW, fPlateW) << "a frame behind the plate";
    EXPECT_GT(fFrameH, fPlateH);
}

// The result's level digits: a one drawn as the two right segments alone
// stood at its cell's right edge, so level 11 read as two far-apart bars.
// The one's picture has ink left of its cell's middle (its flag) and a foot
// wider than a bar.
TEST(DrawnPicture, TheResultLevelsOneReadsAsAOneNotABar)
{
    const std::vector<UiArtElement> art = ActResultArtElements();
    const auto banner = std::find_if(art.begin(), art.end(),
                                     [](const UiArtElement& a) { return a.desc.name == "RESULT_BANNER"; });
    ASSERT_NE(banner, art.end());
    ASSERT_FALSE(banner->sets.empty());
    ASSERT_GT(banner->sets[0].size(), 9u);
    const std::vector<u8>& dds = banner->sets[0][9];  // the ones' digit, drawn as 1
    plat::DecodedImage image;
    ASSERT_EQ(plat::DecodeDds(dds.data(), dds.size(), &image), plat::RESULT_OK);
    ASSERT_FALSE(image.levels.empty());
    plat::ColorImage out;
    ASSERT_TRUE(plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch,
                                  image.info.uWidth, image.info.uHeight, &out));
    u32 uLeft = out.uWidth, uRight = 0, uLeftInk = 0;
    for (u32 y = 0; y < out.uHeight; ++y) {
        for (u32 x = 0; x < out.uWidth; ++x) {
            if (out.At(x, y).a > 0.5f) {
                uLeft = std::min(uLeft, x);
                uRight = std::max(uRight, x);
                uLeftInk += x < out.uWidth * 2 / 5 ? 1u : 0u;
            }
        }
    }
    ASSERT_LE(uLeft, uRight) << "the digit has ink";
    EXPECT_GT(uLeftInk, 0u) << "ink left of the cell's middle";
    EXPECT_GT(uRight - uLeft, out.uWidth / 2) << "wider than a bar";
}

// What the setup screens draw over a row after its cursor's frame (the
// equipment screen's slot icons and skill badges after the slot cursor, the
// rank list's badges after the selected row's highlight) stands in front of
// that frame: behind it, the selected row's icon or badge is not drawn. The
// same for the second column's item list, whose window opens over the form
// picture drawn before it.
TEST(DrawnPicture, TheSetupRowsIconsAndBadgesShowInFrontOfTheirCursors)
{
    const std::vector<UiArtElement> art = SetupArtElements();
    auto find = [&](const char* pszName) -> const UiArtElement* {
        for (const UiArtElement& a : art) {
            if (a.desc.name == pszName) return &a;
        }
        ADD_FAILURE() << pszName;
        return nullptr;
    };
    const std::pair<const char*, const char*> pairs[] = {{"SETUP_SET_ITEMICON", "SETUP_SET_CSL"},
                                                         {"SETUP_LILY_LANK", "SETUP_LILY_STUI"},
                                                         {"SETUP_SET_SKILLWIN", "SETUP_UI_CHARGRAP"}};
    for (const auto& [pszOver, pszCursor] : pairs) {
        const UiArtElement* pOver = find(pszOver);
        const UiArtElement* pCursor = find(pszCursor);
        ASSERT_TRUE(pOver != nullptr && pCursor != nullptr);
        f32 fCursorFront = -1e9f;
        for (const std::vector<UiArtSprite>& model : pCursor->models) {
            for (const UiArtSprite& sp : model) fCursorFront = std::max(fCursorFront, sp.fZ);
        }
        for (const std::vector<UiArtSprite>& model : pOver->models) {
            for (const UiArtSprite& sp : model) {
                EXPECT_GT(sp.fZ, fCursorFront) << pszOver << " behind " << pszCursor;
            }
        }
    }
}

namespace {

struct EquipBox {
    f32 x0, y0, x1, y1;
    bool Overlaps(const EquipBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
EquipBox EquipBoxOf(const UiArtSprite& s, f32 fAtX, f32 fAtY)
{
    return {fAtX + s.fX - s.fW * 0.5f, fAtY + s.fY - s.fH * 0.5f, fAtX + s.fX + s.fW * 0.5f, fAtY + s.fY + s.fH * 0.5f};
}
std::ostream& operator<<(std::ostream& os, const EquipBox& b)
{
    return os << "(" << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ")";
}

}  // namespace

// The equipment screen as the demo lays it out: a character with two forms
// shows its picture at the front anchor, one with a single form (characters
// 8 and 9) 70 units further left, its level plate alike. In both cases
// neither the picture nor the level plate overlaps the two character arrows,
// the form names' plates or the slots' boxes, and the picture stays on the
// screen.
TEST(DrawnPicture, TheEquipmentPictureClearsThePlatesBoxesAndArrowsAlsoMovedForOneForm)
{
    const std::vector<UiArtElement> art = SetupArtElements();
    auto element = [&](const char* pszName) -> const UiArtElement& {
        const auto it = std::find_if(art.begin(), art.end(), [&](const UiArtElement& a) { return a.desc.name == pszName; });
        EXPECT_NE(it, art.end()) << pszName;
        return *it;
    };
    const UiArtElement& win = element("SETUP_SET_UI_WIN");
    std::map<std::string, std::pair<f32, f32>> node;
    for (const UiNodeDesc& n : win.desc.nodes) node[n.name] = {n.fX, n.fY};
    for (const char* n : {"j_cha_00", "j_cha_00_lv", "j_l", "j_r"}) ASSERT_EQ(node.count(n), 1u) << n;
    auto single = [&](const char* pszName) -> const UiArtSprite& {
        const UiArtElement& e = element(pszName);
        EXPECT_EQ(e.models.size(), 1u) << pszName;
        EXPECT_FALSE(e.models[0].empty()) << pszName;
        return e.models[0].back();
    };
    const UiArtSprite& picture = single("SETUP_UI_CHARGRAP");
    const UiArtSprite& level = element("SETUP_SET_LV").models[0].front();  // the plate
    const UiArtSprite& left = single("SETUP_SET_L");
    const UiArtSprite& right = single("SETUP_SET_R");

    // What stands still: the arrows, the names' plates and every slot's box.
    std::vector<std::pair<std::string, EquipBox>> fixed = {
        {"left arrow", EquipBoxOf(left, node["j_l"].first, node["j_l"].second)},
        {"right arrow", EquipBoxOf(right, node["j_r"].first, node["j_r"].second)}};
    s32 nPlates = 0;
    for (const UiArtSprite& s : win.models[0]) {
        const std::string& m = win.desc.materials[size_t(s.iMaterial)];
        if (m.rfind("KLD7_st_name", 0) == 0) {
            fixed.push_back({m, EquipBoxOf(s, 0, 0)});
            ++nPlates;
        }
    }
    EXPECT_EQ(nPlates, 4);
    const UiArtSprite& slotBox = element("SETUP_SET_MIN_WIN").models[0].front();
    for (const UiNodeDesc& n : win.desc.nodes) {
        if (n.name.rfind("j_eq_", 0) == 0) fixed.push_back({n.name, EquipBoxOf(slotBox, n.fX, n.fY)});
    }
    EXPECT_EQ(fixed.size(), 2u + 4u + 11u);

    for (const f32 fShift : {0.0f, -70.0f}) {
        const EquipBox pic = EquipBoxOf(picture, node["j_cha_00"].first + fShift, node["j_cha_00"].second);
        const EquipBox lv = EquipBoxOf(level, node["j_cha_00_lv"].first + fShift, node["j_cha_00_lv"].second);
        EXPECT_GE(pic.x0, -480.0f);
        EXPECT_LE(pic.x1, 480.0f) << pic;
        for (const auto& [name, box] : fixed) {
            EXPECT_FALSE(pic.Overlaps(box)) << "shift " << fShift << ": picture " << pic << " over " << name << " " << box;
            EXPECT_FALSE(lv.Overlaps(box)) << "shift " << fShift << ": level " << lv << " over " << name << " " << box;
        }
    }
}
