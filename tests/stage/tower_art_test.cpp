// The tower menu's drawn package: the pictures it swaps show through their
// own texture entries, the floor windows lie under their mouse rectangles,
// and the window and card looks show the layer their state names.
#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/image_file.h"
#include "platform/pixel_ops.h"
#include "tools/tower_art.h"
#include "tools/tower_package_writer.h"

namespace {

UiArtElement TowerArt(const std::string& name)
{
    for (const UiElementDesc& d : TowerUiElements()) {
        if (d.name == name) {
            UiArtElement a(d);
            EXPECT_TRUE(DrawTowerElement(d, &a)) << name;
            return a;
        }
    }
    ADD_FAILURE() << "no element " << name;
    return UiArtElement();
}

s32 MaterialIndex(const UiArtElement& a, const std::string& name)
{
    for (size_t i = 0; i < a.desc.materials.size(); ++i) {
        if (a.desc.materials[i] == name) return s32(i);
    }
    return -1;
}

bool HasSprite(const UiArtElement& a, s32 iModel, const std::string& node, s32 iMaterial = -1)
{
    if (size_t(iModel) >= a.models.size()) return false;
    for (const UiArtSprite& s : a.models[size_t(iModel)]) {
        if (s.node == node && (iMaterial < 0 || s.iMaterial == iMaterial)) return true;
    }
    return false;
}

}  // namespace

// Each swapped material draws an entry no other material draws (a swap
// changes the entry for every material on it), and a quad of the model
// that the menu swaps it on shows it.
TEST(TowerArt, EverySwappedMaterialShowsItsOwnEntryOnItsModel)
{
    const UiArtElement a = TowerArt("TOWER");
    const struct {
        const char* pszMaterial;
        s32 iModel;
    } kCases[] = {{"KLD7_kai_win", 2},       {"KLD7_kai", 2},           {"KLD7_kai_num", 3},
                  {"KLD7_info_title_00", 3}, {"KLD7_info_title_01", 3}, {"KLD7_info_title_02", 3},
                  {"KLD7_win_00", 3},        {"KLD7_win_01", 3},        {"KLD7_win_02", 3},
                  {"KLD7_geha", 6}};
    std::set<s32> entries;
    for (const auto& c : kCases) {
        const s32 m = MaterialIndex(a, c.pszMaterial);
        ASSERT_GE(m, 0) << c.pszMaterial;
        ASSERT_LT(size_t(m), a.materialTexture.size()) << c.pszMaterial;
        const s32 e = a.materialTexture[size_t(m)];
        EXPECT_GT(e, 0) << c.pszMaterial << " shares the atlas entry";
        EXPECT_LT(e, a.desc.iTextureEntries) << c.pszMaterial;
        EXPECT_TRUE(entries.insert(e).second) << c.pszMaterial << " shares entry " << e;
        EXPECT_TRUE(HasSprite(a, c.iModel, "root", m)) << c.pszMaterial << " is drawn by no quad of model " << c.iModel;
    }
    // The art's own material (the last) draws the atlas.
    ASSERT_EQ(a.materialTexture.size(), a.desc.materials.size());
    EXPECT_EQ(a.materialTexture.back(), 0);
}

// The entries the menu swaps in: floor labels 0..49 and window plates
// 50..54, headings and plates ten + 5 m, the ten characters' cards.
TEST(TowerArt, ThePicturesTheMenuSwapsInAreDrawn)
{
    const struct {
        const char* pszSet;
        std::vector<s32> entries;
    } kCases[] = {{"TOWER_TEX0", {0, 9, 10, 49, 50, 54}},
                  {"TOWER_TEX1", {0, 4, 5, 14, 15, 29}},
                  {"TOWER_TEX2", {0, 5, 9}}};
    for (const auto& c : kCases) {
        const UiArtElement a = TowerArt(c.pszSet);
        ASSERT_EQ(a.sets.size(), 1u) << c.pszSet;
        for (s32 e : c.entries) {
            ASSERT_LT(size_t(e), a.sets[0].size()) << c.pszSet << " " << e;
            EXPECT_FALSE(a.sets[0][size_t(e)].empty()) << c.pszSet << " entry " << e;
        }
    }
}

// The floor windows' and the arrows' joints lie inside the rectangles the
// mouse is tested against (1920 x 1080 from the top left, centre anchors).
TEST(TowerArt, TheFloorWindowsLieUnderTheirMouseRectangles)
{
    const UiArtElement a = TowerArt("TOWER");
    ASSERT_FALSE(a.modelPlaces.empty());
    auto place = [&](const std::string& node) {
        for (const UiNodeDesc& n : a.modelPlaces[0]) {
            if (n.name == node) return n;
        }
        ADD_FAILURE() << "model 0 does not place " << node;
        return UiNodeDesc{};
    };
    for (const MouseRectDesc& r : TowerRects()) {
        std::string node = r.name == "floor_ucursor"   ? "j_cur_00"
                           : r.name == "floor_dcursor" ? "j_cur_01"
                                                       : "j_kai_win_" + r.name.substr(6);
        const UiNodeDesc n = place(node);
        EXPECT_NEAR(n.fX, LayoutXOfRect(r.fX), r.fWidth * 0.25f) << r.name;
        EXPECT_NEAR(n.fY, LayoutYOfRect(r.fY), r.fHeight * 0.25f) << r.name;
    }
}

// The floor-50 report's stamp effect is a banner laid over the report's
// heading: the heading must not show through it.
TEST(TowerArt, TheStampBannerHidesTheReportsHeading)
{
    const UiArtElement a = TowerArt("TOWER");
    constexpr size_t kEffectModel = 5;
    ASSERT_GT(a.models.size(), kEffectModel);
    ASSERT_FALSE(a.models[kEffectModel].empty());
    plat::DecodedImage dds;
    ASSERT_EQ(plat::DecodeDds(a.atlas.data(), a.atlas.size(), &dds), plat::RESULT_OK);
    plat::ColorImage image;
    ASSERT_TRUE(plat::DecodeImage(dds.info.eFormat, dds.levels[0].bytes.data(), dds.levels[0].uPitch,
                                  dds.info.uWidth, dds.info.uHeight, &image));
    for (const UiArtSprite& s : a.models[kEffectModel]) {
        for (f32 fx = 0.05f; fx < 0.96f; fx += 0.05f) {
            for (f32 fy = 0.1f; fy < 0.91f; fy += 0.2f) {
                const f32 u = s.uv.fU0 + (s.uv.fU1 - s.uv.fU0) * fx;
                const f32 v = s.uv.fV0 + (s.uv.fV1 - s.uv.fV0) * fy;
                const u32 x = std::min(image.uWidth - 1, u32(u * f32(image.uWidth)));
                const u32 y = std::min(image.uHeight - 1, u32(v * f32(image.uHeight)));
                EXPECT_GE(image.At(x, y).a, 0.99f) << "at " << fx << ", " << fy;
            }
        }
    }
}

// A locked floor's clips show the padlock's layer, the others the playable
// look; a card's stamped clips show the stamp, the unstamped ones do not.
TEST(TowerArt, WindowAndCardClipsShowTheLayerOfTheirState)
{
    const UiArtElement a = TowerArt("TOWER");
    const struct {
        const char* pszSet;
        s32 iModel;
        std::set<s32> plainClips;  // the locked or unstamped looks
        bool bPlainHasQuads;
    } kCases[] = {{"TOWER_BUTTON", 2, {1, 3, 6}, true}, {"TOWER_MIN_CHAR", 6, {1, 3}, false}};
    for (const auto& c : kCases) {
        const UiArtElement set = TowerArt(c.pszSet);
        ASSERT_EQ(set.clipLayer.size(), set.desc.clips.size()) << c.pszSet;
        ASSERT_LE(set.nLayers, a.nLayers) << c.pszSet << " keys layers the model lacks";
        std::set<s32> plain, other;
        for (size_t k = 0; k < set.clipLayer.size(); ++k) {
            (c.plainClips.count(s32(k)) != 0 ? plain : other).insert(set.clipLayer[k]);
        }
        ASSERT_EQ(plain.size(), 1u) << c.pszSet;
        ASSERT_EQ(other.size(), 1u) << c.pszSet;
        EXPECT_NE(*plain.begin(), *other.begin()) << c.pszSet;
        EXPECT_TRUE(HasSprite(a, c.iModel, "st_" + std::to_string(*other.begin()))) << c.pszSet;
        EXPECT_EQ(HasSprite(a, c.iModel, "st_" + std::to_string(*plain.begin())), c.bPlainHasQuads) << c.pszSet;
    }
}
