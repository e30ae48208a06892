// The pieces of the in-stage display: gauge window, counters, messages,
// speech, damage numbers, continue prompt, skill window, cut-in, mini map.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/game_text.h"
#include "graphics/ctexture.h"
#include "platform/checked/checked_device.h"
#include "platform/image_file.h"
#include "platform/pixel_ops.h"
#include "data/quest_table.h"
#include "data/scenario_tables.h"
#include "system/name_hash.h"
#include "stage/actui_fixture.h"
#include "stage/actui_minimap.h"
#include "system/cvsync.h"
#include "tools/scenario_table_writer.h"
#include "tools/text_table_writer.h"
#include "tools/tower_package_writer.h"
#include "tools/ui_art_map.h"
#include "ui/msgbox.h"
#include "tools/field_archive_writer.h"

using namespace ActUiCtrl;

namespace {

// Builds the text a glyph array shows. The array starts with the rightmost glyph and the loop runs
// from the last entry down, with glyph 10 standing for the comma: {0, 0, 0, 10, 1} reads "1,000".
// With n = 0 the result is empty.
std::string Digits(const s32* p, s32 n)
{
    std::string s;
    for (s32 i = n - 1; i >= 0; --i) {
        s += p[i] == 10 ? ',' : char('0' + p[i]);
    }
    return s;
}

}  // namespace

// ---- gauge window

TEST_F(ActUiTest, GaugeWindowOfOneMemberHasNoPartnerPieces)
{
    // Both members get the same values, and the run with two members comes first to supply the
    // count the single-member run is measured against. Only the difference of 8 draws is fixed
    // here, so pieces common to both runs can change without breaking the test.
    SetPartyStatus(0, Status(0, 500, 1000, 2500));
    SetPartyStatus(1, Status(1, 500, 1000, 2500));
    Start(2);
    EnterPlay();
    Update();
    CGaugeWindow& gauge = GetGaugeWindow();
    Set2DRenderState(0);
    size_t uBefore = DrawCount();
    gauge.Draw();
    const size_t uTwo = DrawCount() - uBefore;
    // The first stage ends before the second starts, yet the gauge reference taken above is used
    // again. The test therefore relies on GetGaugeWindow naming one object across stages.
    Term();

    Start(1);
    EnterPlay();
    Update();
    EXPECT_FALSE(gauge.IsTwoMembers());
    uBefore = DrawCount();
    gauge.Draw();
    // Partner face (2), partner transform bar (1), partner bars (4), its glow (1).
    EXPECT_EQ(DrawCount() - uBefore, uTwo - 8);
}

TEST_F(ActUiTest, HitPointBarRatioRules)
{
    // 5 of 100000 is 0.00005, but the expected ratio is a true 0, so a sliver of that size counts
    // as empty. Negative hit points also give 0, and a maximum of 0 must give 0 rather than a
    // division by zero.
    struct Case {
        s32 iHp, iMax;
        f32 fRatio;
    } cases[] = {{100000, 100000, 1.0f}, {5, 100000, 0.0f}, {-1, 100, 0.0f}, {50, 100, 0.5f}, {30, 100, 0.3f},
                 {10, 0, 0.0f}};
    Start();
    for (const Case& c : cases) {
        SetPartyStatus(0, Status(0, c.iHp, c.iMax));
        Update();
        EXPECT_FLOAT_EQ(GetGaugeWindow().GetHpRatio(), c.fRatio) << c.iHp << " / " << c.iMax;
        // The low state begins below 0.35 and includes an empty bar: 30 of 100 is low, 50 of 100
        // is not.
        EXPECT_EQ(GetGaugeWindow().IsLowHp(), c.fRatio < 0.35f);
    }
}

TEST_F(ActUiTest, SkillPointCellsFillByThousands)
{
    Start();
    SetPartyStatus(0, Status(0, 100, 100, 2500, 10000));
    Update();
    // Ten cells share 10000 points, 1000 each, and a full cell is 16 wide. 2500 points fill two
    // cells, and the remaining 500 fill half of the third: 16 * 500 / 1000 = 8.
    const f32 expected[10] = {16, 16, 8, 0, 0, 0, 0, 0, 0, 0};
    for (s32 i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(GetGaugeWindow().GetSpFill(i), expected[i]) << "cell " << i;
    }
}

TEST_F(ActUiTest, TransformGaugeCrossingHalfPostsOneMessage)
{
    Start();
    SetPartyStatus(0, Status(0, 100, 100, 0, 0, 49));
    Update();
    // The timer is emptied before each step under test, so a value above 0 afterwards can only
    // come from the update that follows.
    ClearMessageTimer();
    SetPartyStatus(0, Status(0, 100, 100, 0, 0, 50));
    Update();
    EXPECT_EQ(GetMessageNumber(), 9);
    EXPECT_GT(GetMessageTimer(), 0.0f);
    ClearMessageTimer();
    SetPartyStatus(0, Status(0, 100, 100, 0, 0, 51));
    Update();
    EXPECT_EQ(GetMessageTimer(), 0.0f) << "50 -> 51 posts nothing";
}

// The "can awaken" notice comes when the change becomes possible in play:
// not for the fill a floor's start gives (taken in silently, whether it
// changes the gauge or finds it full), and not for a character who cannot
// change at all.
TEST_F(ActUiTest, TheAwakenNoticeComesOnlyWhenTheChangeBecomesPossibleInPlay)
{
    // One status update of a case. Steps run in order within one stage, so each gauge value is
    // judged against the one before it.
    struct Step {
        s32 iGauge;
        bool bFill;    // the stage fills the gauges before this status
        bool bNotice;  // the notice is posted by this status
    };
    struct Case {
        const char* pszName;
        s32 iChara;
        std::vector<Step> steps;
    };
    // The notice belongs to a rise through 50, as in 40 to 60. In the second case the fill finds
    // the gauge already at 100 and changes nothing; if it stayed waiting for the next rise, it
    // would swallow the notice due when 30 climbs to 50. Character 8 passes 50 as well and must
    // stay silent.
    const Case kCases[] = {
        {"a floor's fill from empty, then the gauge climbs again in play", 0,
         {{0, false, false}, {100, true, false}, {40, false, false}, {60, false, true}}},
        {"a floor's fill that finds the gauge full", 0,
         {{40, false, false}, {100, false, true}, {100, true, false}, {30, false, false}, {50, false, true}}},
        {"a character who cannot change", 8, {{0, false, false}, {60, false, false}, {100, true, false}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        SetPartyMember(0, c.iChara, 0);
        Start();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& st = c.steps[i];
            // The fill is announced before the new gauge value is set, so that the update below
            // can tell a floor's fill from a gain made in play.
            if (st.bFill) {
                GetGaugeWindow().TakeGaugeFill();
            }
            ClearMessageTimer();
            SetPartyStatus(0, Status(0, 100, 100, 0, 0, st.iGauge));
            Update();
            EXPECT_EQ(GetMessageTimer() > 0.0f, st.bNotice) << "step " << i << ", gauge " << st.iGauge;
        }
        Term();
    }
    // The last case leaves character 8 in the first slot, so character 0 is put back.
    SetPartyMember(0, 0, 0);
}

TEST_F(ActUiTest, NoticeLastsFourSecondsOfRealTimeAboveTheFight)
{
    Start();
    struct Case {
        f32 fTimeScale;  // 0: a hit stop that lasts the whole notice
        const char* pszWhat;
    };
    // The timer is stepped directly and must lose the same amount at each time scale. If it
    // followed the scale, the notice would never end at 0 and would take 960 frames instead of 240
    // at 0.25.
    for (const Case& c : {Case{1.0f, "normal speed"}, Case{0.0f, "hit stop"}, Case{0.25f, "slow motion"}}) {
        SetTimeScale(c.fTimeScale);
        ShowBarrierMessage();
        for (s32 i = 0; i < 239; ++i) {
            UpdateMessageTimer();
        }
        EXPECT_GT(GetMessageTimer(), 0.0f) << c.pszWhat << ": still up in frame 239";
        UpdateMessageTimer();
        EXPECT_EQ(GetMessageTimer(), 0.0f) << c.pszWhat << ": gone after 240 frames (4 s at 60 a second)";
    }
    SetTimeScale(1.0f);
    // The plate keeps to the top band, over neither the middle of the screen
    // (544 high) nor the mini-map nor the combo counters below it.
    EXPECT_LE(kMessagePlate.y1, 544.0f / 4.0f);
    // This bound is tighter than the quarter-screen one above, which allows 544 / 4 = 136; the
    // plate has to end above y 113.
    EXPECT_LT(kMessagePlate.y1, 113.0f) << "the combo-hit digits start at y 113";
    EXPECT_LT(kMessagePlate.x1, MINIMAP_CENTRE_X - 72.0f);
    EXPECT_GT(kMessagePlate.x1 - kMessagePlate.x0, 400.0f) << "wide enough for the longest notice";
}

TEST_F(ActUiTest, HitIconQuietAtStageStartButShakesAfterASwap)
{
    // Only two updates pass between the start and the first check, far less than the 4 seconds in
    // which a change of the hit gauge causes no shake. The cell still follows the gauge during
    // that time: a gauge of 60 shows cell 2.
    Start();
    ActUiCtrl::PartyStatus s = Status(0, 100, 100);
    s.iHitGauge = 10;
    SetPartyStatus(0, s);
    Update();
    s.iHitGauge = 60;
    SetPartyStatus(0, s);
    Update();
    EXPECT_EQ(GetGaugeWindow().GetShakeTimer(), 0.0f) << "no shake in the first 4 seconds";
    EXPECT_EQ(GetGaugeWindow().GetHitCell(), 2);

    // The partner's status is in place before the leader index changes, so the next update already
    // sees the new leader's gauge of 90, which shows cell 0. The shake must start although the
    // quiet time since the stage start is not over.
    ActUiCtrl::PartyStatus partner = Status(1, 100, 100);
    partner.iHitGauge = 90;
    SetPartyStatus(1, partner);
    SetLeaderIndex(1);
    Update();
    EXPECT_GT(GetGaugeWindow().GetShakeTimer(), 0.0f) << "a swap shakes at once";
    EXPECT_NE(GetGaugeWindow().GetShakeX(), 0.0f);
    EXPECT_EQ(GetGaugeWindow().GetHitCell(), 0);
}

// The meter atlas the data builder paints ("ACTION_UI" set 0), decoded.
bool DecodeMeterAtlas(const std::vector<UiArtElement>& art, plat::ColorImage* pOut)
{
    // Elements of another name, or without data in their first set, are passed over. The first one
    // with data decides the result: if it cannot be decoded the function fails without looking
    // further.
    for (const UiArtElement& a : art) {
        if (a.desc.name != "ACTION_UI" || a.sets.empty() || a.sets[0].empty()) {
            continue;
        }
        // Decoding takes two steps: the DDS container is split into its levels, then level 0, the
        // full-size picture, is expanded to one colour per texel, which the alpha checks need.
        plat::DecodedImage image;
        if (plat::DecodeDds(a.sets[0][0].data(), a.sets[0][0].size(), &image) != plat::RESULT_OK ||
            image.levels.empty()) {
            return false;
        }
        return plat::DecodeImage(image.info.eFormat, image.levels[0].bytes.data(), image.levels[0].uPitch,
                                 image.info.uWidth, image.info.uHeight, pOut);
    }
    return false;
}

// Every piece of the gauge window reads texels no other piece reads, and the
// atlas shows something where a full bar must show: the hit-point bar's
// slanted quad, the transform bars and their glows, the partner's fills. The
// base plate, drawn over the transform bars, is clear where they stand.
TEST_F(ActUiTest, GaugeWindowPiecesReadTexelsOfTheirOwnAndFullBarsShow)
{
    // The same element list feeds both the decoded atlas and the package the stage loads. The
    // rectangles read from the gauge window and the texels read from the atlas therefore describe
    // one picture.
    const std::vector<UiArtElement> art = ActionArtElements();
    plat::ColorImage atlas;
    ASSERT_TRUE(DecodeMeterAtlas(art, &atlas));
    // The checks below turn texture coordinates into texels with the fixed factors 1024 and 512,
    // so another atlas size would make them all meaningless; hence the stop here.
    ASSERT_EQ(atlas.uWidth, 1024u);
    ASSERT_EQ(atlas.uHeight, 512u);
    const std::vector<u8> package = WriteArtUiPackage(art);
    Start(2, ACTION_UI_TEXTURES, &package);
    // Full hit points, skill points and transform gauges for both.
    SetPartyStatus(0, Status(0, 1000, 1000, 10000, 10000, 100));
    SetPartyStatus(1, Status(1, 800, 800, 10000, 10000, 100));
    Update();

    struct Piece {
        std::string name;
        f32 x0, y0, x1, y1;
    };
    std::vector<Piece> pieces;
    const CGaugeWindow& gauge = GetGaugeWindow();
    // Records the texel rectangle a sprite reads. An exact repeat is dropped because two members
    // may share a picture, while a partial overlap is kept and fails in the pair check below. A
    // failed ASSERT leaves only this lambda, not the test; the count of pieces checked later
    // catches an entry lost that way.
    auto Take = [&](s32 iRect, const std::string& name) {
        const SpriteQuad* q = gauge.GetMeter().GetRect(iRect);
        ASSERT_NE(q, nullptr) << name;
        const Piece p = {name, q->fLeftU * 1024.0f, q->fTopV * 512.0f, q->fRightU * 1024.0f, q->fBottomV * 512.0f};
        for (const Piece& o : pieces) {
            if (o.x0 == p.x0 && o.y0 == p.y0 && o.x1 == p.x1 && o.y1 == p.y1) {
                return;  // one picture for both members (frames 1/5, 2/6)
            }
        }
        pieces.push_back(p);
    };
    // These 17 rectangles add 15 pieces, because the frames 5 and 6 repeat the pictures of 1 and
    // 2.
    for (s32 i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17}) {
        Take(i, "rect " + std::to_string(i));
    }
    Take(18, "glow of member 0 leading");
    Take(19, "glow of member 1 as partner");
    // The hit-point quad: texels (290, 0) and twice its offsets.
    const UiQuad& hp = gauge.GetHpQuad();
    // The quad is 512 texels wide and leans one texel a row over 26 rows, so its far corner lies
    // at 290 + 512 + 26 = 828. The piece recorded below is the box around the slanted shape, which
    // makes the overlap check stricter than the shape itself.
    EXPECT_FLOAT_EQ(hp.GetVertex(0).fU * 1024.0f, 290.0f);
    EXPECT_FLOAT_EQ(hp.GetVertex(3).fU * 1024.0f, 828.0f);
    EXPECT_FLOAT_EQ(hp.GetVertex(3).fV * 512.0f, 26.0f);
    pieces.push_back({"hit-point quad", 290.0f, 0.0f, 828.0f, 26.0f});
    // Rectangles 18 and 19 read different texels depending on who leads, so both are taken a
    // second time after the swap.
    SetLeaderIndex(1);
    Update();
    Take(18, "glow of member 0 as partner");
    Take(19, "glow of member 1 leading");
    // 15 rectangles, two glows before the swap, the hit-point quad and two glows after it make 20.
    // A smaller number would mean that a picture is shared unexpectedly or missing.
    ASSERT_EQ(pieces.size(), 20u);

    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& a = pieces[i];
        EXPECT_TRUE(a.x0 >= 0.0f && a.y0 >= 0.0f && a.x1 <= 1024.0f && a.y1 <= 512.0f) << a.name;
        for (size_t j = i + 1; j < pieces.size(); ++j) {
            const Piece& b = pieces[j];
            // Two boxes share texels only if they overlap on both axes. The comparisons are
            // strict, so neighbours that merely touch at an edge pass.
            const bool bShare = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            EXPECT_FALSE(bShare) << a.name << " and " << b.name << " read the same texels";
        }
    }

    auto Alpha = [&](f32 x, f32 y) { return atlas.At(u32(x), u32(y)).a; };
    // The hit-point quad's texels lean one texel a row: along its middle row.
    for (f32 x = 290.0f + 13.0f + 8.0f; x < 802.0f + 13.0f - 8.0f; x += 16.0f) {
        // Row 13 is shifted 13 texels to the right, so its fill runs from 303 to 815. The loop
        // keeps 8 texels away from each end, where the slanted edge may be partly clear.
        EXPECT_GT(Alpha(x, 13.0f), 0.8f) << "hit-point fill at x " << x;
    }
    // Full transform bars and their glows, along their middle rows.
    for (const Piece& p : pieces) {
        const bool bBar = p.name == "rect 3" || p.name == "rect 4" || p.name == "rect 7" || p.name == "rect 8";
        const bool bGlow = p.name.rfind("glow", 0) == 0;
        if (!bBar && !bGlow) {
            continue;
        }
        // 224 texels at two texels a unit are the 112 units a transform bar spans on screen, as
        // from 96 to 208.
        EXPECT_FLOAT_EQ(p.x1 - p.x0, 224.0f) << p.name;
        for (f32 x = p.x0 + 4.0f; x < p.x1 - 4.0f; x += 16.0f) {
            // The bars must be nearly solid, while a glow may be fainter and needs only half the
            // alpha.
            EXPECT_GT(Alpha(x, 0.5f * (p.y0 + p.y1)), bBar ? 0.8f : 0.5f) << p.name << " at x " << x;
        }
    }
    // The partner's fills, the star and the heart each show in their middle column.
    for (const Piece& p : pieces) {
        if (p.name != "rect 12" && p.name != "rect 13" && p.name != "rect 16" && p.name != "rect 17") {
            continue;
        }
        // Only the strongest texel of the middle column counts, since a shape such as the star or
        // the heart may leave part of that column clear.
        f32 fMost = 0.0f;
        for (f32 y = p.y0; y < p.y1; y += 1.0f) {
            fMost = std::max(fMost, Alpha(0.5f * (p.x0 + p.x1), y));
        }
        EXPECT_GT(fMost, 0.8f) << p.name;
    }
    // The plate (rect 9, screen (0, 448) at two texels a unit) over the
    // transform bars' screen spans: upper (96..208, 481..500), lower
    // (110..222, 501..520).
    const auto itPlate = std::find_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.name == "rect 9"; });
    ASSERT_NE(itPlate, pieces.end());
    const Piece& plate = *itPlate;
    // Each entry holds the left end, the right end and the middle row of one bar: 481 to 500 gives
    // 490.5, and 501 to 520 gives 510.5.
    for (const auto& bar : {std::array<f32, 3>{96.0f, 208.0f, 490.5f}, std::array<f32, 3>{110.0f, 222.0f, 510.5f}}) {
        for (f32 x = bar[0]; x < bar[1]; x += 4.0f) {
            // Screen positions become plate texels by taking off the plate's top at 448 and
            // doubling. The upper bar's left end at (96, 490.5) lies 192 texels to the right and
            // 85 down from the plate's corner.
            EXPECT_LT(Alpha(plate.x0 + 2.0f * x, plate.y0 + 2.0f * (bar[2] - 448.0f)), 0.1f)
                << "the plate covers the transform bar at screen x " << x << ", y " << bar[2];
        }
    }
}

TEST_F(ActUiTest, PulseRunsOverDrawnFramesAndHoldsWhilePaused)
{
    Start();
    CGaugeWindow& gauge = GetGaugeWindow();
    Set2DRenderState(0);
    for (s32 i = 0; i < 16; ++i) {
        gauge.Draw();
    }
    EXPECT_FLOAT_EQ(gauge.GetPulseAlpha(), 1.0f);
    // The 17th draw still gives 1, so the pause opens at the turn between the rise and the fall.
    // Had the paused draws counted, the alpha would already have dropped at the next check.
    gauge.Draw();
    OpenPause();
    for (s32 i = 0; i < 5; ++i) {
        gauge.Draw();
    }
    EXPECT_FLOAT_EQ(gauge.GetPulseAlpha(), 1.0f) << "held while the pause menu is open";
    ClosePause();
    // The fall takes 16 drawn frames, as the rise did. Reaching exactly 0 here also shows that the
    // five paused draws were not made up for afterwards.
    for (s32 i = 0; i < 16; ++i) {
        gauge.Draw();
    }
    EXPECT_FLOAT_EQ(gauge.GetPulseAlpha(), 0.0f);
}

// ---- counters and messages

TEST_F(ActUiTest, CounterDigitsAreCapped)
{
    // Twelve entries hold the longest result here, the nine glyphs of "9,999,999". Too large a
    // value is replaced by the largest that fits, not cut to its last digits: 1000 hits show 999,
    // not 000. Only the damage glyphs carry commas; the party counter shows 9999 without one.
    s32 a[12];
    EXPECT_EQ(Digits(a, BuildHitDigits(1000, a)), "999");
    EXPECT_EQ(Digits(a, BuildHitDigits(7, a)), "7");
    EXPECT_EQ(Digits(a, BuildDamageGlyphs(12345678, a)), "9,999,999");
    EXPECT_EQ(Digits(a, BuildDamageGlyphs(1000, a)), "1,000");
    EXPECT_EQ(Digits(a, BuildDamageGlyphs(999, a)), "999");
    EXPECT_EQ(Digits(a, BuildPartyDigits(12000, a)), "9999");
    EXPECT_EQ(Digits(a, BuildPartyDigits(5, a)), "5");
    EXPECT_EQ(Digits(a, BuildPartyDigits(10, a)), "10");
}

TEST_F(ActUiTest, ComboCountersSlideAndHold)
{
    Start();
    EnterPlay();
    SetComboHits(3);
    SetComboDamage(100);
    // The 30 updates let the slide run to its full 10, so the later checks start from a counter at
    // rest.
    for (s32 i = 0; i < 30; ++i) {
        Update();
    }
    EXPECT_EQ(GetShownHits(), 3);
    EXPECT_FLOAT_EQ(GetHitsSlide(), 10.0f);
    SetComboHits(0);
    for (s32 i = 0; i < 25; ++i) {
        Update();
    }
    EXPECT_EQ(GetShownHits(), 0) << "hits slide out once the combo ends";
    EXPECT_FLOAT_EQ(GetDamageSlide(), 10.0f) << "damage stays for 180 units";
    // The loop allows 360 updates for the damage counter's 180 units and another 25 for the slide
    // out, as many as the hit counter was given above.
    for (s32 i = 0; i < 360 + 25; ++i) {
        Update();
    }
    EXPECT_FLOAT_EQ(GetDamageSlide(), 0.0f);
    SetComboHits(1);
    Update();
    EXPECT_EQ(GetShownHits(), 1) << "the next hit slides the counter back in";
}

TEST_F(ActUiTest, PartyCounterNeverSlidesOut)
{
    Start();
    EnterPlay();
    SetPartyCounter(12000);
    Update();
    // The value drops to 0 after its peak. The counter must keep the highest value, and keep it
    // uncut: 12000 stays stored, and the limit of 9999 applies only when the digits are built.
    SetPartyCounter(0);
    for (s32 i = 0; i < 100; ++i) {
        Update();
    }
    EXPECT_EQ(GetPartyHighest(), 12000);
    EXPECT_FLOAT_EQ(GetPartyShown(), 60.0f);
    EXPECT_FLOAT_EQ(GetPartySlide(), 10.0f);
}

TEST_F(ActUiTest, MessageSixFillsTheParameterWithoutAFormatter)
{
    // The entry is data and must not reach a printf-style formatter, where "%n" or a second "%s"
    // would read arguments that do not exist. For message 6 only the first "%s" is replaced, "%%"
    // becomes "%", and anything else stays as written. Messages 2 and 11 put the parameter before
    // the entry, so an empty one leaves the entry alone.
    struct Case {
        s32 n;
        const char* pszEntry;
        const char* pszParam;
        const char* pszShown;
    } cases[] = {
        {6, "%s%s%n", "12", "12%s%n"},
        {6, "Defeat %s enemies (100%%)", "12", "Defeat 12 enemies (100%)"},
        {6, "no placeholder %d", "12", "no placeholder %d"},
        {2, " was defeated", "Target", "Target was defeated"},
        {11, "item", "", "item"},
    };
    for (const Case& c : cases) {
        char sz[MESSAGE_TEXT_BYTES];
        ComposeMessage(c.n, c.pszEntry, c.pszParam, sz, MESSAGE_TEXT_BYTES);
        EXPECT_STREQ(sz, c.pszShown) << c.pszEntry;
    }
    // Cut to 127 characters and terminated.
    const std::string sLong(300, 'x');
    char sz[MESSAGE_TEXT_BYTES];
    // The parameter and the long text make 302 characters, so the cut falls in the part after the
    // replaced placeholder.
    ComposeMessage(6, ("%s" + sLong).c_str(), "12", sz, MESSAGE_TEXT_BYTES);
    EXPECT_EQ(std::strlen(sz), size_t(MESSAGE_TEXT_BYTES - 1));
    // Here the parameter alone is longer than the buffer. The cut falls before the entry begins,
    // and joining the entry must not write past the end.
    ComposeMessage(3, sLong.c_str(), sLong.c_str(), sz, MESSAGE_TEXT_BYTES);
    EXPECT_EQ(std::strlen(sz), size_t(MESSAGE_TEXT_BYTES - 1));
}

// ---- damage numbers

class DamageNumberTest : public ActUiTest {
protected:
    // A camera at the origin looking down +z, 90 degrees wide.
    void SetUp() override
    {
        ActUiTest::SetUp();
        m_view.InitIdentity();
        m_proj.InitIdentity();
        const f32 zn = 1.0f;
        const f32 zf = 1000.0f;
        Vector4* r2 = m_proj.GetRowPtr(2);
        // With these two rows a point's w becomes its z, while its depth runs from 0 at zn to 1 at
        // zf after the division. x and y keep a factor of 1, so a point at x 20, z 100 lands at
        // 0.2 of the half width, and a negative z gives a negative w, which marks it as behind the
        // camera.
        r2->z = zf / (zf - zn);
        r2->w = 1.0f;
        Vector4* r3 = m_proj.GetRowPtr(3);
        r3->z = -zn * zf / (zf - zn);
        r3->w = 0.0f;
        GetDamageNumbers().Init();
    }
    Matrix44 m_view;
    Matrix44 m_proj;
};

TEST_F(DamageNumberTest, OneRequestPerCharacterAFrame)
{
    // The two variables serve only as owners: their addresses tell the characters apart, and their
    // equal values play no part.
    const int a = 0;
    const int b = 0;
    CDamageNumbers& numbers = GetDamageNumbers();
    EXPECT_EQ(AddDamageNumber(Vector4(0.0f, 0.0f, 100.0f, 1.0f), 10, 0, &a), 0);
    EXPECT_EQ(AddDamageNumber(Vector4(0.0f, 0.0f, 100.0f, 1.0f), 25, 1, &a), 0);
    EXPECT_EQ(AddDamageNumber(Vector4(0.0f, 0.0f, 100.0f, 1.0f), 7, 0, &b), 0);
    ASSERT_EQ(numbers.GetRequestCount(), 2);
    EXPECT_EQ(numbers.GetRequest(0).iValue, 25) << "the second hit replaces the first";
    // Requests wait until the update, which turns each one into an active number and empties the
    // list.
    numbers.Update(m_view, m_proj);
    EXPECT_EQ(numbers.GetRequestCount(), 0);
    EXPECT_EQ(numbers.CountActive(), 2);
}

TEST_F(DamageNumberTest, ValuesAndPlacement)
{
    s32 d[5];
    EXPECT_EQ(SplitDamageDigits(0, d), 0) << "0 shows no glyph";
    ASSERT_EQ(SplitDamageDigits(123456, d), 5);
    // 123456 is cut to the largest five-digit value. All five digits are 9, so this sum does not
    // depend on the order in which they are stored.
    EXPECT_EQ(d[0] * 10000 + d[1] * 1000 + d[2] * 100 + d[3] * 10 + d[4], 99999);
    // The 0 inside 305 keeps its place; only a value of 0 gives no digits at all.
    ASSERT_EQ(SplitDamageDigits(305, d), 3);

    const int front = 0;
    const int behind = 0;
    CDamageNumbers& numbers = GetDamageNumbers();
    // A value of 0 still takes a slot and runs its course, it just has no glyphs. The one active
    // number counted below is this one.
    AddDamageNumber(Vector4(0.0f, 0.0f, 100.0f, 1.0f), 0, 0, &front);
    AddDamageNumber(Vector4(0.0f, 0.0f, -100.0f, 1.0f), 50, 0, &behind);
    numbers.Update(m_view, m_proj);
    EXPECT_EQ(numbers.CountActive(), 1) << "the number behind the camera is dropped";
    EXPECT_TRUE(numbers.GetSlot(0).bActive);
    EXPECT_EQ(numbers.GetSlot(0).nDigits, 0);
    for (s32 i = 0; i < 45; ++i) {
        numbers.Update(m_view, m_proj);
    }
    EXPECT_EQ(numbers.CountActive(), 0) << "gone after the last key";
}

TEST_F(DamageNumberTest, FullTablesRefuseAndClearAllDrops)
{
    // The table is filled through distinct owners, because a repeated owner would replace its own
    // request instead of using another entry. The extra element is the owner that must be refused.
    static int owners[DAMAGE_MAX + 1];
    CDamageNumbers& numbers = GetDamageNumbers();
    for (s32 i = 0; i < DAMAGE_MAX; ++i) {
        EXPECT_EQ(AddDamageNumber(Vector4(0.0f, 0.0f, 100.0f, 1.0f), 1, 0, &owners[i]), 0);
    }
    EXPECT_EQ(AddDamageNumber(Vector4(0.0f, 0.0f, 100.0f, 1.0f), 1, 0, &owners[DAMAGE_MAX]), -1);
    // The requests are dropped before an update has seen them, so the update that follows must
    // have nothing to activate.
    ClearDamageNumbers();
    numbers.Update(m_view, m_proj);
    EXPECT_EQ(numbers.GetRequestCount(), 0);
    EXPECT_EQ(numbers.CountActive(), 0);
}

// The demo's digit sheet as the stage loads it: each glyph's quad cuts the
// loaded texture round its digit whole, with clear texels on both sides, and
// the cell's middle is the middle bar of the seven-segment digits that have
// one (the stem for "1"), open for 0 and 7. Numbers 12345 (ordinary) and
// 67890 (critical) show all ten digits on both rows.
TEST_F(DamageNumberTest, EachGlyphCutsItsWholeDigitFromTheLoadedSheet)
{
    const std::vector<u8> package = WriteArtUiPackage(ActionArtElements());
    Start(2, ACTION_UI_TEXTURES, &package);
    CDamageNumbers& numbers = GetDamageNumbers();
    const int a = 0;
    const int b = 0;
    ASSERT_EQ(AddDamageNumber(Vector4(-20.0f, 0.0f, 100.0f, 1.0f), 12345, 0, &a), 0);
    ASSERT_EQ(AddDamageNumber(Vector4(20.0f, 0.0f, 100.0f, 1.0f), 67890, 1, &b), 0);
    numbers.Update(m_view, m_proj);
    ASSERT_EQ(numbers.CountActive(), 2);

    CTexture* pSheet = numbers.GetTexture();
    ASSERT_NE(pSheet, nullptr);
    ASSERT_NE(pSheet->GetEntry(0), nullptr);
    plat::Texture* pTexture = pSheet->GetEntry(0)->GetTexture();
    ASSERT_NE(pTexture, nullptr);
    plat::Surface* pLevel = nullptr;
    ASSERT_EQ(pTexture->GetSurfaceLevel(0, &pLevel), plat::RESULT_OK);
    plat::SurfaceDesc desc{};
    ASSERT_EQ(pLevel->GetDesc(&desc), plat::RESULT_OK);
    plat::CheckedDevice* pChecked = plat::AsChecked(m_pDevice);
    ASSERT_NE(pChecked, nullptr);
    // Reads one texel's alpha, with the coordinates held inside the texture. A failed read gives
    // -1, which is below both thresholds and so counts as no ink; the check on the amount of ink
    // then fails instead of passing on missing data.
    auto alpha = [&](u32 x, u32 y) {
        plat::ColorF c{};
        return pChecked->ReadPixel(pLevel, std::min(x, desc.uWidth - 1), std::min(y, desc.uHeight - 1), &c) ? c.a
                                                                                                            : -1.0f;
    };
    const bool abMiddle[10] = {false, true, true, true, true, true, true, false, true, true};
    const s32 aaDigits[2][5] = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 0}};
    for (s32 iSlot = 0; iSlot < 2; ++iSlot) {
        const CDamageNumbers::Slot& slot = numbers.GetSlot(iSlot);
        ASSERT_EQ(slot.nDigits, 5);
        // The sheet row is found from the slot's value, so the test does not depend on which
        // request gets which slot.
        const s32 iRow = slot.iValue == 12345 ? 0 : 1;
        for (s32 i = 0; i < 5; ++i) {
            const s32 d = aaDigits[iRow][i];
            const PrimVertexTex* q = &slot.aQuads[i * 4];
            // Each glyph has four vertices: vertex 0 gives the left and top edges, vertex 1 the
            // right and vertex 2 the bottom. Rounding recovers the whole texel, where plain
            // truncation would turn 63.9999 into 63.
            const u32 x0 = u32(std::lround(q[0].fU * f32(desc.uWidth)));
            const u32 x1 = u32(std::lround(q[1].fU * f32(desc.uWidth)));
            const u32 y0 = u32(std::lround(q[0].fV * f32(desc.uHeight)));
            const u32 y1 = u32(std::lround(q[2].fV * f32(desc.uHeight)));
            // Apart from ruling out a tiny quad, these two checks make sure that the ends lie
            // beyond the starts. The unsigned x1 - 1 and the loops below depend on that.
            ASSERT_LT(x0 + 8, x1) << "digit " << d;
            ASSERT_LT(y0 + 8, y1) << "digit " << d;
            u32 uEdgeInk = 0;
            u32 uInk = 0;
            for (u32 y = y0; y < y1; ++y) {
                // The outermost columns use a far lower threshold than the ink count, so even the
                // faint edge of a digit touching the quad's side counts as cut.
                uEdgeInk += (alpha(x0, y) > 0.05f ? 1 : 0) + (alpha(x1 - 1, y) > 0.05f ? 1 : 0);
                for (u32 x = x0; x < x1; ++x) uInk += alpha(x, y) > 0.5f ? 1 : 0;
            }
            EXPECT_EQ(uEdgeInk, 0u) << "row " << iRow << ", digit " << d << ": ink on the quad's edges (cut)";
            EXPECT_GT(uInk, 150u) << "row " << iRow << ", digit " << d;
            EXPECT_EQ(alpha((x0 + x1) / 2, (y0 + y1) / 2) > 0.5f, abMiddle[d]) << "row " << iRow << ", digit " << d;
        }
    }
    // Gives back the reference that GetSurfaceLevel handed out.
    pLevel->Release();
}

// ---- continue prompt

TEST_F(ActUiTest, ContinuePromptWrapsAndAnswers)
{
    Start();
    OpenContinue();
    CContinuePrompt& prompt = GetContinuePrompt();
    // The repeat bits stay set between updates, so each Update counts as another press. With two
    // choices, the second press to the right wraps from 1 to 0, and left from 0 wraps to 1.
    GetCurrentPadInput()->uRepeat = PAD_RIGHT;
    Update();
    EXPECT_EQ(prompt.GetCursor(), 1);
    Update();
    EXPECT_EQ(prompt.GetCursor(), 0) << "right from the second choice returns to the first";
    GetCurrentPadInput()->uRepeat = PAD_LEFT;
    Update();
    EXPECT_EQ(prompt.GetCursor(), 1);
    // The direction is released before the decide button is set; otherwise the same update would
    // also move the cursor. The decision falls on cursor 1, the choice that declines, and the
    // answer counts from 1.
    GetCurrentPadInput()->uRepeat = 0;
    GetCurrentPadInput()->uTrigger = PAD_DECIDE;
    Update();
    EXPECT_TRUE(IsContinueDecided());
    EXPECT_TRUE(IsContinueDeclined());
    EXPECT_EQ(prompt.GetAnswer(), 2);
}

// ---- skill window

TEST_F(ActUiTest, SkillWindowSlidesFiftyAStep)
{
    SetPartyStatus(0, Status(0, 100, 100));
    Start();
    EnterPlay();
    // A pip stands for a full 1000 points of cost, with the rest dropped: 2500 gives 2, 3000 gives
    // 3 and 999 gives none.
    m_peers.aiCosts[0] = 2500;
    m_peers.aiCosts[1] = 3000;
    m_peers.aiCosts[2] = 999;
    CSkillWindow& skill = GetSkillWindow();
    EXPECT_EQ(skill.GetSlide(), 256.0f);
    GetCurrentPadInput()->uHold = SKILL_BUTTON;
    // The slide falls by 50 an update from 256, the closed position. The fifth step leaves 6, and
    // the sixth stops at 0 instead of going to -44. Letting go mirrors this, with 250 stopping at
    // 256.
    for (f32 expected : {206.0f, 156.0f, 106.0f, 56.0f, 6.0f, 0.0f, 0.0f}) {
        Update();
        EXPECT_EQ(skill.GetSlide(), expected);
    }
    EXPECT_EQ(skill.CountPips(0), 2);
    EXPECT_EQ(skill.CountPips(1), 3);
    EXPECT_EQ(skill.CountPips(2), 0);
    GetCurrentPadInput()->uHold = 0;
    for (f32 expected : {50.0f, 100.0f, 150.0f, 200.0f, 250.0f, 256.0f, 256.0f}) {
        Update();
        EXPECT_EQ(skill.GetSlide(), expected);
    }
}

// ---- mini map

class MiniMapTest : public ActUiTest {
protected:
    // The field pack with a 64 x 64 map and the given "mapbin" bytes.
    const CatAssetInfo* FieldPack(const std::vector<u8>& mapbin)
    {
        FieldArchiveDesc d;
        d.textures = {{"maptex", WriteMapTexture(64, 64)}};
        d.files = {{"mapbin", mapbin}};
        // A test may call this several times, so the earlier pack is released before the pool
        // holding its image is freed and filled again. In the other order the pack would still
        // refer to memory that is already gone.
        m_Set.ReleasePack("FIELD_TEST", 0);
        GetGameMem()->FreePool("FIELD_TEST_MEM");
        CatAssetInfo* pPack = m_Set.GetAssetInfo("FIELD_TEST");
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(LoadImage(pPack, GetGameMem()->GetPool("FIELD_TEST_MEM"), WriteFieldArchive(d)), 0);
        EXPECT_TRUE(CatCreateObjects(pPack));
        return pPack;
    }
};

TEST_F(MiniMapTest, ShortOrFlatMapDataLeavesTheMapOff)
{
    Start();
    // The first load has to succeed, so that the next one shows that bad data switches off a map
    // that was on, instead of leaving the old one in place.
    std::vector<u8> bin = WriteMapBin(-400.0f, -400.0f, 400.0f, 400.0f, 1.0f);
    LoadMiniMap(FieldPack(bin));
    EXPECT_TRUE(GetMiniMap().IsLoaded());
    EXPECT_FLOAT_EQ(GetMiniMap().GetScale(), 0.5f);
    bin.resize(12);
    LoadMiniMap(FieldPack(bin));
    EXPECT_FALSE(GetMiniMap().IsLoaded()) << "a 12-byte mapbin";
    // Both x limits are 5, so the map has no width and world positions could not be divided by it.
    LoadMiniMap(FieldPack(WriteMapBin(5.0f, -400.0f, 5.0f, 400.0f, 1.0f)));
    EXPECT_FALSE(GetMiniMap().IsLoaded()) << "zero extent";
}

TEST_F(MiniMapTest, PointsDrawInsideTheMaskAndTheArrowTurnsByPi)
{
    Start();
    LoadMiniMap(FieldPack(WriteMapBin(-400.0f, -400.0f, 400.0f, 400.0f, 2.0f)));
    ASSERT_TRUE(GetMiniMap().IsLoaded());
    SetMiniMapPlayerPos(Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    AddMapPoint(2, Vector4(100.0f, 0.0f, 100.0f, 1.0f));
    AddMapPoint(9, Vector4(0.0f, 0.0f, 0.0f, 1.0f));   // no icon for type 9
    AddMapPoint(-3, Vector4(0.0f, 0.0f, 0.0f, 1.0f));  // nor for negative types
    // The marker takes its angle as the bits of a float carried in an integer. Passing 0.5f
    // directly would convert it to 0 and lose the angle.
    AddMiniMapMarker(0.0f, 0.0f, std::bit_cast<s32>(0.5f));

    const size_t uBefore = DrawCount();
    GetMiniMap().Draw();
    // The records cover the whole run, so the entries of this Draw begin at uBefore.
    const std::vector<plat::DrawRecord> draws = Draws();
    // Frame, mask, map, one point icon, one arrow.
    ASSERT_EQ(draws.size() - uBefore, 5u);
    EXPECT_EQ(draws[uBefore].RenderState(plat::RS_STENCIL_ENABLE), 0u) << "the frame is not clipped";
    // The frame and the mask come first and are left out here. The map, the icon and the arrow
    // after them must all be limited to the pixels the mask has marked.
    for (size_t i = uBefore + 2; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].RenderState(plat::RS_STENCIL_ENABLE), 1u);
        EXPECT_EQ(draws[i].RenderState(plat::RS_STENCIL_FUNC), 3u) << "kept to the mask's pixels";
        EXPECT_EQ(draws[i].RenderState(plat::RS_STENCIL_REF), 1u);
    }
    EXPECT_FLOAT_EQ(GetMiniMap().GetLastArrowRotation(), 0.5f + 3.14159265f);
    EXPECT_EQ(GetRenderStateCache().uStencilRefValue, 0) << "reference reset afterwards";
    // The leader sits in the map's centre; 100 units on x is 8 map texels, 8 pixels at scale 2 x 0.5.
    const Vector2 centre = GetMiniMap().MapToScreen(GetMiniMap().WorldToMap(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(centre.x, MINIMAP_CENTRE_X);
    EXPECT_FLOAT_EQ(centre.y, MINIMAP_CENTRE_Y);
    const Vector2 point = GetMiniMap().MapToScreen(GetMiniMap().WorldToMap(100.0f, 0.0f));
    EXPECT_FLOAT_EQ(point.x, MINIMAP_CENTRE_X + 8.0f);
}

TEST_F(MiniMapTest, DemoFieldCarriesItsMap)
{
    // Here the picture and its limits both come from the demo archive, so the test covers the data
    // as well as the code that reads it.
    Start();
    GetGameMem()->FreePool("FIELD_TEST_MEM");
    CatAssetInfo* pPack = m_Set.GetAssetInfo("FIELD_TEST");
    ASSERT_EQ(LoadImage(pPack, GetGameMem()->GetPool("FIELD_TEST_MEM"), WriteDemoFieldArchive()), 0);
    ASSERT_TRUE(CatCreateObjects(pPack));
    LoadMiniMap(pPack);
    ASSERT_TRUE(GetMiniMap().IsLoaded());
    SetMiniMapPlayerPos(Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    GetMiniMap().Draw();
    // The field's corner (400, 400) lies 128 map texels from its centre,
    // 64 pixels: the whole field fits the round window around its middle.
    const Vector2 corner = GetMiniMap().MapToScreen(GetMiniMap().WorldToMap(400.0f, 400.0f));
    EXPECT_FLOAT_EQ(corner.x, MINIMAP_CENTRE_X + 64.0f);
    EXPECT_FLOAT_EQ(corner.y, MINIMAP_CENTRE_Y + 64.0f);
}

TEST_F(MiniMapTest, WithoutMapDataOnlyTheFrameDraws)
{
    Start();
    // A point of a type that has an icon is waiting, so the single draw below shows that icons are
    // held back when there is no map to place them on.
    AddMapPoint(2, Vector4(100.0f, 0.0f, 100.0f, 1.0f));
    const size_t uBefore = DrawCount();
    GetMiniMap().Draw();
    EXPECT_EQ(DrawCount() - uBefore, 1u);
}

// ---- texts: speech popup and messages

namespace {

// Serves the text tables from memory. The views it hands out point into the vectors in files, so
// after an entry is added or replaced the tables have to be bound again.
class ActUiTexts : public CGameTextLinks {
public:
    ByteView FindTextFile(const char* pszName) override
    {
        auto it = files.find(pszName);
        return it == files.end() ? ByteView() : ByteView(it->second.data(), it->second.size());
    }
    void* AllocTextCopy(size_t uSize) override
    {
        // Each copy has its own vector. When the outer vector grows, the inner ones are moved and
        // keep their buffers, so pointers returned earlier stay valid until this object is
        // destroyed.
        copies.emplace_back(uSize);
        return copies.back().data();
    }
    std::map<std::string, std::vector<u8>> files;
    std::vector<std::vector<u8>> copies;
};

}  // namespace

class ActUiTextTest : public ActUiTest {
protected:
    void SetUp() override
    {
        ActUiTest::SetUp();
        m_texts.files["VOICE"] = WriteTextTable({TextEntry("n00", "first line"), TextEntry("n00", "second line"),
                                                 TextEntry("n08", "eight\nsays two lines")});
        std::vector<TextTableEntry> mission;
        for (s32 i = 0; i < 14; ++i) {
            // Entries begin with a space because a name may be put in front of them, as in "Hero
            // entry 9". Entry 6 has a placeholder instead, to suit the way message 6 is composed.
            mission.push_back(TextEntry("MESS", i == 6 ? "Beat %s foes" : " entry " + std::to_string(i)));
        }
        for (s32 d = 0; d < 10; ++d) {
            // The brackets make it visible in a finished line that each digit came from this table
            // and not from a number formatter.
            mission.push_back(TextEntry("NUM", "[" + std::to_string(d) + "]"));
        }
        mission.push_back(TextEntry("ATO", "left"));
        mission.push_back(TextEntry("STAGENORM", " foes"));
        m_texts.files["MISSION"] = WriteTextTable(mission);
        m_texts.files["NAME"] = WriteTextTable({TextEntry("n00", "Hero"), TextEntry("n01", "Partner")});
        // The links come first, since the initialisation and the binding get their files through
        // them.
        SetGameTextLinks(&m_texts);
        InitGameTexts();
        BindGameTextTables();
    }
    void TearDown() override
    {
        // The quest tables bound by the tests are local vectors that are gone by now, so the
        // current quest and the table are reset before anything else can read them. The texts are
        // released while m_texts is still linked, and the base class is torn down last.
        SetCurQuest(-1);
        BindQuestTable(nullptr, 0);
        SetMissionDisplayValue(0);
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        ActUiTest::TearDown();
    }
    // One frame: the display's update and draw.
    void Frame()
    {
        Update();
        ActUiCtrl::Draw();
    }
    ActUiTexts m_texts;
};

TEST_F(ActUiTextTest, SpeechWithoutPartnerStaysUntilCleared)
{
    Start();
    EnterPlay();
    m_peers.bPartner = false;
    ShowSpeech(0, GetCharaKey(0));
    EXPECT_STREQ(GetPendingSpeech(), "first line");
    Frame();
    EXPECT_STREQ(GetSpeechText(), "first line");
    EXPECT_FLOAT_EQ(GetSpeechTimer(), SPEECH_TIME);
    // This line is accepted only as pending. While the first one is up it must not take its place,
    // even after 100 frames.
    ShowSpeech(1, GetCharaKey(0));
    for (s32 i = 0; i < 100; ++i) {
        Frame();
    }
    EXPECT_FLOAT_EQ(GetSpeechTimer(), SPEECH_TIME) << "no partner: the timer does not run down";
    EXPECT_STREQ(GetSpeechText(), "first line") << "no later line is taken meanwhile";
    // Clearing has to drop the waiting second line too, or it would appear as soon as the popup is
    // free.
    ClearSpeech();
    EXPECT_EQ(GetPendingSpeech(), nullptr);
    EXPECT_EQ(GetSpeechTimer(), 0.0f);
}

// The question after a cleared floor: the demo's two texts either side of
// the floor formatted two wide. Floors of one and two digits both read
// without a double space.
TEST_F(ActUiTextTest, TheTowerQuestionNamesTheFloorWithoutADoubleSpace)
{
    // SetUp bound the tables before this one existed, so they are bound again once it is in place.
    m_texts.files["HELP"] = WriteTextTable(TowerHelpTexts());
    BindGameTextTables();
    for (const auto& [iFloor, pszExpected] : std::initializer_list<std::pair<s32, const char*>>{
             {1, "Floor No. 1 cleared! Climb on to the next?"},
             {9, "Floor No. 9 cleared! Climb on to the next?"},
             {10, "Floor No.10 cleared! Climb on to the next?"},
             {49, "Floor No.49 cleared! Climb on to the next?"}}) {
        // The box is emptied before each floor, so the text read below can only come from this
        // question. It is copied into a string at once, as the pointer belongs to the box.
        MsgBoxReset();
        m_peers.iTowerRunFloor = iFloor;
        ActUiCtrl::AskTowerNext();
        ASSERT_NE(MsgBoxGetText(), nullptr) << iFloor;
        const std::string text = MsgBoxGetText();
        EXPECT_EQ(text, pszExpected);
        EXPECT_EQ(text.find("  "), std::string::npos) << text;
    }
    MsgBoxReset();
}

TEST_F(ActUiTextTest, SpeechWaitsForThePartnerVoice)
{
    Start();
    EnterPlay();
    m_peers.bVoiceBusy = true;
    ShowSpeech(1, GetCharaKey(0));
    Frame();
    EXPECT_STREQ(GetSpeechText(), "second line");
    for (s32 i = 0; i < 50; ++i) {
        Frame();
    }
    EXPECT_FLOAT_EQ(GetSpeechTimer(), SPEECH_TIME) << "held while the partner speaks";
    m_peers.bVoiceBusy = false;
    // With the voice finished the timer runs again, and 30 frames are enough to use up all of
    // SPEECH_TIME.
    for (s32 i = 0; i < 30; ++i) {
        Frame();
    }
    EXPECT_EQ(GetSpeechTimer(), 0.0f);
    ShowSpeech(0, GetCharaKey(18));
    EXPECT_STREQ(GetPendingSpeech(), "eight\nsays two lines") << "character 18 speaks with 8's lines";
    ShowSpeech(5, GetCharaKey(0));
    EXPECT_STREQ(GetPendingSpeech(), "eight\nsays two lines") << "a missing line leaves the pending text";
}

TEST_F(ActUiTextTest, MessagesComposeFromTheMissionTable)
{
    Start();
    EnterPlay();
    ShowItemMessage();
    Frame();
    EXPECT_STREQ(GetShownMessage(), " entry 11");
    SetPartyMember(0, 0, 0);
    // The gauge is first shown at 40, so that 60 counts as a rise through the half. The awaken
    // message then takes the place of the item message.
    SetPartyStatus(0, Status(0, 100, 100, 0, 0, 40));
    Frame();
    SetPartyStatus(0, Status(0, 100, 100, 0, 0, 60));
    Frame();
    EXPECT_EQ(GetMessageNumber(), 9);
    EXPECT_STREQ(GetShownMessage(), "Hero entry 9") << "the name before the entry";
}

// ---- cut-in

TEST_F(ActUiTest, CutInStopsOneUpdateAfterItsMotionEnds)
{
    Start();
    CCutIn& cut = GetCutIn();
    ASSERT_TRUE(cut.IsBound());
    // A motion that does not exist must be refused outright, so that no cut-in counts as playing
    // without anything that could end it.
    PlayCutIn(1, nullptr);
    EXPECT_FALSE(cut.IsPlaying()) << "only motion 0 exists";
    PlayCutIn(0, nullptr);
    ASSERT_TRUE(cut.IsPlaying());
    EnterPlay();
    Animate();
    Update();
    EXPECT_TRUE(cut.IsPlaying()) << "it advances only in mode 4";
    EnterCutIn();
    s32 nUpdates = 0;
    s32 iEndedAt = -1;
    // The limit of 200 updates keeps the test from hanging if the motion never ends. The loop
    // notes the first update that reports the end; the cut-in still counts as playing there and
    // stops one update later.
    while (cut.IsPlaying() && nUpdates < 200) {
        Animate();
        Update();
        ++nUpdates;
        if (cut.IsEnded() && iEndedAt < 0) {
            iEndedAt = nUpdates;
        }
    }
    ASSERT_FALSE(cut.IsPlaying());
    ASSERT_GT(iEndedAt, 1);
    EXPECT_EQ(nUpdates, iEndedAt + 1) << "playing clears on the update after the end";
    EXPECT_GE(iEndedAt, 40) << "the demo cut-in stays up about a second at the normal frame step";
    // Stopping by hand skips that extra update: the playing state and the end change together.
    PlayCutIn(0, nullptr);
    StopCutIn();
    EXPECT_FALSE(cut.IsPlaying());
    EXPECT_TRUE(cut.IsEnded());
    Hide();
    // The cut-in is started after the display is hidden, so something is there to draw and the
    // count of 0 comes from the mode alone.
    PlayCutIn(0, nullptr);
    EXPECT_EQ(DrawsOfOneFrame(), 0u) << "not even the cut-in draws in mode 8";
}

TEST_F(ActUiTextTest, MissionMessageByQuestKind)
{
    std::vector<QuestDesc> quests(6);
    const char* const names[6] = {"q1_01", "q1_02", "q2_01", "q2_02", "q2_03", "q2_04"};
    // Quests 1 and 3 share kind 3, and only the irregular mark on quest 3 turns message 5 into
    // message 7. Quest 4 has kind 12, which is beyond the kinds that have a message.
    const s16 kinds[6] = {2, 3, 6, 3, 12, 1};
    for (s32 i = 0; i < 6; ++i) {
        quests[i].name = names[i];
        quests[i].iMissionKind = kinds[i];
    }
    // The chain's length is the quest's first number, not its party size.
    quests[2].targetAmounts = {42};
    // This differs from the target amount of 42 on purpose, so taking the wrong field would show
    // up in the message parameter.
    quests[2].iNumber = 2;
    quests[3].iIrregular = 1;
    quests[5].iTargetCount = 1;
    // The target is stored as the hash of its name key, and the message must lead it back to the
    // name table: "n01" reads "Partner".
    quests[5].targetKeys = {CalcNameHash("n01")};
    std::vector<u8> table = WriteQuestTable(quests);
    BindQuestTable(table.data(), table.size());
    Start();
    struct Case {
        s32 iQuest;
        s32 iMessage;
        const char* pszParam;
    } cases[] = {
        {0, 1, " 7"}, {1, 5, ""}, {2, 6, " 42"}, {3, 7, ""}, {5, 2, "Partner"},
    };
    SetMissionDisplayValue(7);
    for (const Case& c : cases) {
        SetCurQuest(c.iQuest);
        ClearMessageTimer();
        ShowMissionMessage();
        EXPECT_EQ(GetMessageNumber(), c.iMessage) << names[c.iQuest];
        EXPECT_STREQ(GetMessageParam(), c.pszParam) << names[c.iQuest];
        EXPECT_GT(GetMessageTimer(), 0.0f);
    }
    // The timer is cleared first, so a value of 0 afterwards means that nothing was posted. It
    // stays 0 for the VS check below, which therefore needs no clearing of its own.
    SetCurQuest(4);
    ClearMessageTimer();
    ShowMissionMessage();
    EXPECT_EQ(GetMessageTimer(), 0.0f) << "kinds above 9 have no message";
    SetCurQuest(0);
    SetGameMode(GAME_MODE_VS);
    ShowMissionMessage();
    EXPECT_EQ(GetMessageTimer(), 0.0f) << "nothing in VS mode";
    SetGameMode(GAME_MODE_STORY);
    SetCurQuest(2);
    ShowMissionMessage();
    EnterPlay();
    Frame();
    // The parameter " 42" brings its own leading space, which together with the one in the entry
    // gives the two spaces expected here.
    EXPECT_STREQ(GetShownMessage(), "Beat  42 foes");
}

TEST_F(ActUiTextTest, StageInformationLineCountsDown)
{
    QuestDesc countdown;
    countdown.name = "q1_01";
    countdown.iMissionKind = 2;
    QuestDesc other;
    other.name = "q1_02";
    other.iMissionKind = 3;
    std::vector<u8> table = WriteQuestTable({countdown, other});
    BindQuestTable(table.data(), table.size());
    SetCurQuest(0);
    Start();
    EXPECT_EQ(GetInfoKind(), 0);
    SetMissionDisplayValue(305);
    EnterPlay();
    Update();
    // The line joins the "ATO" text, a space, one "NUM" entry per digit and the stage's unit text.
    // The 0 within 305 is kept, and a value of 0 still shows one digit, unlike a damage number of
    // 0.
    EXPECT_STREQ(GetInfoLine(), "left [3][0][5] foes");
    SetMissionDisplayValue(0);
    Update();
    EXPECT_STREQ(GetInfoLine(), "left [0] foes");
    SetCurQuest(1);
    // The stage is reset after the quest changes, and the kind of information line is checked only
    // then. A quest of kind 3 has none.
    ResetForStage();
    EXPECT_EQ(GetInfoKind(), INFO_KIND_NONE);
}
