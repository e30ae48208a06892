// The demo story as the player sees it: every line the demo scripts hand to
// the talk window, and every line of the news report, fits its window's
// picture, and a backlog row, at the size the window draws its text (the
// demo font from its typeface, the text anchor's scale), clear of the wait
// cursor in the window's corner; and characters on stage together stand
// far enough apart that neither covers the other's face.
#include "advui_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "adv/adv_backlog_ui.h"
#include "adv/adv_character.h"
#include "adv/cgamescript.h"
#include "adv/cscript.h"
#include "adv/message_text.h"
#include "data/ccsvtable.h"
#include "support/demo_font.h"
#include "system/cat_format.h"
#include "tools/script_pack_writer.h"

namespace advui {
namespace {

struct Box {
    f32 fLeft, fBottom, fRight, fTop;
};

const UiElementDesc* FindElement(const std::vector<UiElementDesc>& elements, const std::string& sName)
{
    for (const UiElementDesc& e : elements) {
        if (e.name == sName) return &e;
    }
    return nullptr;
}

// The element's picture quad (left, bottom, right, top; y up).
Box QuadOf(const UiElementDesc& e)
{
    const UiQuadDesc& q = e.modelQuads.at(0).at(0);
    return {q.fX - 0.5f * q.fW, q.fY - 0.5f * q.fH, q.fX + 0.5f * q.fW, q.fY + 0.5f * q.fH};
}

const UiNodeDesc* FindNode(const UiElementDesc& e, const std::string& sName)
{
    for (const UiNodeDesc& n : e.nodes) {
        if (n.name == sName) return &n;
    }
    return nullptr;
}

// A script line as the script machine hands it to the window: the message
// command's text field with its colour tags turned into codes.
struct ShownLine {
    std::string where;  // script label and command number
    std::string text;
};

class DemoStoryFit : public AdvUiTest {
protected:
    void SetUp() override
    {
        AdvUiTest::SetUp();
        m_elements = DemoAdvUiElements();
        m_pPack = LoadElements(m_elements);
        ASSERT_NE(m_pPack, nullptr);
        LoadDemoFont();
        LoadTables();
    }
    void TearDown() override
    {
        for (CCsvTable& t : m_tables) t.Release();
        AdvUiTest::TearDown();
    }

    // Font 0 with the glyphs and advances the data builder draws from the
    // typeface (the pages play no part in measuring).
    void LoadDemoFont()
    {
        InitFonts();
        m_bFont = true;
        ASSERT_TRUE(LoadDemoMeasuringFont());
    }

    void LoadTables()
    {
        m_pack = WriteScriptCsvPack(DemoStoryTables());
        const ByteView image(m_pack.data(), m_pack.size());
        const ByteView section = CatHeadSectionView(image, SCRIPT_PACK_SECTION);
        for (s32 i = 0; i < TABLES; ++i) {
            const char* p = static_cast<const char*>(CatSectionItem(section, i));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(m_tables[i].Parse(p, s32(CatSectionItemSize(section, i))));
        }
    }

    // Each command of the scripts in script order, with its fields (the
    // two-byte colon after every field but the last left out).
    template <typename F>
    void ForEachCommand(const std::vector<SceneScriptDesc>& scripts, F fn)
    {
        CScript script;
        script.Init();
        EXPECT_GT(script.GetBuffers().Alloc(SCRIPT_BUFFER_COUNT, SCRIPT_BUFFER_SIZE, nullptr), 0);
        for (const SceneScriptDesc& s : scripts) {
            const s32 e = script.Load(s.text.data(), s32(s.text.size()), &m_tables[0], &m_tables[1], &m_tables[2]);
            EXPECT_GE(e, 0) << s.label;
            if (e < 0) continue;
            for (s32 i = 0; i < script.GetCommandCount(e); ++i) {
                char sz[SCRIPT_ARG_CAPACITY];
                s32 aiStart[SCRIPT_ARG_STARTS];
                s32 iCode = -1;
                const s32 n = script.ReadCommand(e, &iCode, sz, sizeof(sz), aiStart, SCRIPT_ARG_STARTS, i);
                std::vector<std::string> fields;
                for (s32 k = 0; k < n; ++k) {
                    const s32 iEnd = k + 1 < n ? aiStart[k + 1] - 2 : aiStart[k + 1];
                    fields.emplace_back(sz + aiStart[k], size_t(std::max(0, iEnd - aiStart[k])));
                }
                fn(s.label, i, iCode, fields);
            }
            script.Release(e);
        }
        script.Free();
    }

    // Every message line of the scripts, in script order.
    std::vector<ShownLine> LinesOf(const std::vector<SceneScriptDesc>& scripts)
    {
        std::vector<ShownLine> out;
        ForEachCommand(scripts, [&](const std::string& sLabel, s32 iCommand, s32 iCode,
                                    const std::vector<std::string>& fields) {
            if (iCode != ADV_CMD_MESSAGE) return;
            const std::string where = sLabel + " command " + std::to_string(iCommand);
            // Speaker, name, text, voice cue, line id: a colon in the text
            // would cut it short and shift the cue and the id.
            EXPECT_EQ(fields.size(), 5u) << where;
            if (fields.size() < 3) return;
            char szShown[sizeof(CGameScript::szMessage)];
            ConvertColourTags(&m_tables[11], fields[2].c_str(), szShown, sizeof(szShown));
            out.push_back({where, szShown});
        });
        return out;
    }

    // The anchor the window draws its text at, once it shows a line.
    template <typename Window>
    AdvTextAnchor ShownAnchor(Window* pWindow, const char* pszName, const char* pszNode)
    {
        pWindow->Reset();
        pWindow->Build(m_pPack, pszName);
        pWindow->SetTextSpeed(7.0f);
        pWindow->SetPendingText("A");
        Step(pWindow);
        EXPECT_TRUE(StepUntil(pWindow, [&] { return pWindow->IsLooping(); })) << pszName;
        AdvTextAnchor anchor;
        anchor.iNode = pWindow->FindNodeIndex(0, pszNode);
        EXPECT_TRUE(anchor.Take(*pWindow)) << pszName;
        pWindow->Release();
        return anchor;
    }

    // Each place name the demo scripts show: where, the name, its drawn
    // width at the place window's scale (1); at least the opening's and
    // the ending's.
    struct PlaceName {
        std::string where, name;
        f32 fWidth;
    };
    std::vector<PlaceName> PlaceNames()
    {
        std::vector<PlaceName> out;
        ForEachCommand(DemoStoryScripts(), [&](const std::string& sLabel, s32 iCommand, s32 iCode,
                                               const std::vector<std::string>& fields) {
            if (iCode != ADV_CMD_BG_NAME || fields.size() < 2) return;
            f32 afWidths[TEXT_MAX_LINES] = {};
            MeasureText(fields[1].c_str(), afWidths, 1.0f, nullptr, 1.0f);
            out.push_back({sLabel + " command " + std::to_string(iCommand), fields[1], afWidths[0]});
        });
        EXPECT_GE(out.size(), 2u) << "the opening and the ending show a place";
        return out;
    }

    // Faults of each line that leaves the box or runs under the cursor, at
    // the anchor's layout point and scale: the lines' widths as the text is
    // drawn (a run per colour, the runs side by side), each line 32 units
    // of the anchor's height below the last, the glyphs as tall.
    static std::vector<std::string> Misfits(const std::vector<ShownLine>& lines, const AdvTextAnchor& anchor,
                                            f32 fX, f32 fY, const Box& box, const Box& cursor)
    {
        std::vector<std::string> faults;
        // The text keeps the margin on the right that it keeps on the left.
        const f32 fRightEdge = box.fRight - (fX - box.fLeft);
        const f32 fLineHeight = 32.0f * anchor.vScale.y;
        for (const ShownLine& l : lines) {
            std::vector<std::string> rows(1);
            for (const char* p = l.text.c_str(); *p != 0; ++p) {
                if (*p == '\n') {
                    rows.emplace_back();
                } else if (*p == MESSAGE_CODE && (p[1] == 'c' || p[1] == 'r')) {
                    p += p[1] == 'c' ? 9 : 1;  // codes change the colour, not the width
                } else {
                    rows.back() += *p;
                }
            }
            for (size_t r = 0; r < rows.size(); ++r) {
                f32 afWidths[TEXT_MAX_LINES] = {};
                MeasureText(rows[r].c_str(), afWidths, anchor.vScale.x, nullptr, anchor.vScale.y);
                const f32 fTop = fY - f32(r) * fLineHeight;
                const f32 fBottom = fTop - fLineHeight;
                const f32 fRight = fX + afWidths[0];
                const bool bBesideCursor = fBottom < cursor.fTop && fTop > cursor.fBottom;
                const f32 fMost = bBesideCursor ? std::min(fRightEdge, cursor.fLeft) : fRightEdge;
                if (fRight > fMost) {
                    faults.push_back(l.where + ": \"" + rows[r] + "\" ends at " + std::to_string(fRight) +
                                     ", past " + std::to_string(fMost));
                }
                if (fBottom < box.fBottom) {
                    faults.push_back(l.where + ": line " + std::to_string(r + 1) + " of \"" + l.text +
                                     "\" below the window");
                }
            }
        }
        return faults;
    }

    // The window's box and cursor square (none: a square far above the
    // window), and its text point, from the layout.
    void Geometry(const std::string& sWindow, const char* pszText, const char* pszCursor, Box* pBox, Box* pCursor,
                  f32* pfX, f32* pfY) const
    {
        *pCursor = {0.0f, 1.0e6f, 0.0f, 1.0e6f};
        const UiElementDesc* pWindow = FindElement(m_elements, sWindow);
        const UiElementDesc* pCursorUi = FindElement(m_elements, "CUR");
        ASSERT_TRUE(pWindow != nullptr && pCursorUi != nullptr);
        ASSERT_FALSE(pWindow->modelQuads.empty()) << sWindow << " has no picture to hold its text";
        *pBox = QuadOf(*pWindow);
        const UiNodeDesc* pText = FindNode(*pWindow, pszText);
        ASSERT_NE(pText, nullptr);
        if (pszCursor != nullptr) {
            const UiNodeDesc* pCur = FindNode(*pWindow, pszCursor);
            ASSERT_NE(pCur, nullptr);
            const Box c = QuadOf(*pCursorUi);
            *pCursor = {pCur->fX + c.fLeft, pCur->fY + c.fBottom, pCur->fX + c.fRight, pCur->fY + c.fTop};
        }
        *pfX = pText->fX;
        *pfY = pText->fY;
    }

    static constexpr s32 TABLES = 13;  // up to the places
    std::vector<UiElementDesc> m_elements;
    CatAssetInfo* m_pPack = nullptr;
    std::vector<u8> m_pack;
    CCsvTable m_tables[TABLES];
};

std::string Joined(const std::vector<std::string>& faults)
{
    std::string s;
    for (const std::string& f : faults) s += "\n  " + f;
    return s;
}

// Each line in each place it is shown: the talk window (the story's
// scenes), the news window (the report) and a backlog row (both read again).
TEST_F(DemoStoryFit, EveryLineFitsEachWindowThatShowsIt)
{
    const std::vector<ShownLine> story = LinesOf(DemoStoryScripts());
    const std::vector<ShownLine> news = LinesOf(DemoNewsScripts());
    ASSERT_GE(story.size(), 20u) << "the opening, epilogue, ending and town event all have lines";
    ASSERT_EQ(news.size(), 28u) << "twelve reports of two to four lines each";
    std::vector<ShownLine> both = story;
    both.insert(both.end(), news.begin(), news.end());

    CAdvTalkUi talk;
    CAdvNewsUi newsWindow;
    CBkLogSelWinUi row;
    row.Reset();
    row.Build(m_pPack, "LOG_SL");
    Step(&row);
    AdvTextAnchor rowAnchor;
    rowAnchor.iNode = row.FindNodeIndex(0, "font_01");
    ASSERT_TRUE(rowAnchor.Take(row));
    row.Release();
    struct Case {
        const char* pszWindow;
        const char* pszText;
        const char* pszCursor;  // null: no wait cursor
        AdvTextAnchor anchor;
        const std::vector<ShownLine>* pLines;
    };
    const Case cases[] = {
        {"TALK", "font_00", "j_cur_00", ShownAnchor(&talk, "TALK", "font_00"), &story},
        {"NEWS", "font_01", "j_cur", ShownAnchor(&newsWindow, "NEWS", "font_01"), &news},
        {"LOG_SL", "font_01", nullptr, rowAnchor, &both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWindow);
        Box box{}, cursor{};
        f32 fX = 0.0f, fY = 0.0f;
        ASSERT_NO_FATAL_FAILURE(Geometry(c.pszWindow, c.pszText, c.pszCursor, &box, &cursor, &fX, &fY));
        const std::vector<std::string> faults = Misfits(*c.pLines, c.anchor, fX, fY, box, cursor);
        EXPECT_TRUE(faults.empty()) << Joined(faults);
    }
}

// The portrait's face and hair take the middle half of its square (the demo
// portrait's picture): two portraits whose centres are closer than half the
// square cover each other's faces.
TEST_F(DemoStoryFit, CharactersOnStageTogetherStandApart)
{
    std::vector<SceneScriptDesc> scripts = DemoStoryScripts();
    const std::vector<SceneScriptDesc> news = DemoNewsScripts();
    scripts.insert(scripts.end(), news.begin(), news.end());
    constexpr s32 SCREEN_WIDTH = 1280;
    std::vector<std::pair<std::string, s32>> stage;  // name, place
    std::vector<std::string> faults;
    s32 nPairs = 0;
    ForEachCommand(scripts, [&](const std::string& sLabel, s32 iCommand, s32 iCode,
                                const std::vector<std::string>& fields) {
        if (iCommand == 0) stage.clear();  // a script starts with an empty stage
        const std::string where = sLabel + " command " + std::to_string(iCommand);
        if (iCode == ADV_CMD_CLOSE_ALL) stage.clear();
        if (iCode == ADV_CMD_CHARA_LEAVE && !fields.empty()) {
            std::erase_if(stage, [&](const auto& c) { return c.first == fields[0]; });
        }
        const bool bEnter = iCode == ADV_CMD_CHARA_ENTER && fields.size() >= 3;
        const bool bMove = iCode == ADV_CMD_CHARA_MOVE && fields.size() >= 2;
        if (!bEnter && !bMove) return;
        const std::string& sPlace = fields[bEnter ? 2 : 1];
        const s32 iPlace = FindTableRow(&m_tables[12], sPlace.c_str(), s32(sPlace.size()), 0);
        ASSERT_GE(iPlace, 0) << where << ": " << sPlace;
        std::erase_if(stage, [&](const auto& c) { return c.first == fields[0]; });
        AdvPlacementRect rc{};
        GetCharaPlacementAt(&rc, iPlace, SCREEN_WIDTH);
        for (const auto& [sOther, iOther] : stage) {
            AdvPlacementRect other{};
            GetCharaPlacementAt(&other, iOther, SCREEN_WIDTH);
            ++nPairs;
            if (2 * std::abs(s32(rc.x) - s32(other.x)) < std::max(rc.w, other.w)) {
                faults.push_back(where + ": " + fields[0] + " at " + sPlace + " covers " + sOther + " at place " +
                                 std::to_string(iOther));
            }
        }
        stage.emplace_back(fields[0], iPlace);
    });
    EXPECT_GE(nPairs, 3) << "the epilogue, the ending and the town event each bring the twins together";
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The live banner comes up while the place name is shown (the ending): the
// banner's picture stays clear of every place name the scripts show, each
// drawn from its point on the left, a line of 32 units high at most on
// either side of the point.
TEST_F(DemoStoryFit, TheLiveBannerStandsClearOfThePlaceName)
{
    const UiElementDesc* pPlace = FindElement(m_elements, "BG_WIN");
    const UiElementDesc* pLive = FindElement(m_elements, "LIVE");
    ASSERT_TRUE(pPlace != nullptr && pLive != nullptr);
    const UiNodeDesc* pPoint = FindNode(*pPlace, "font_00");
    ASSERT_NE(pPoint, nullptr);
    const Box live = QuadOf(*pLive);
    std::vector<std::string> faults;
    for (const PlaceName& place : PlaceNames()) {
        const Box name{pPoint->fX, pPoint->fY - 32.0f, pPoint->fX + place.fWidth, pPoint->fY + 32.0f};
        const bool bApart = name.fRight <= live.fLeft || live.fRight <= name.fLeft || name.fTop <= live.fBottom ||
                            live.fTop <= name.fBottom;
        if (!bApart) faults.push_back(place.where + ": \"" + place.name + "\" runs under the live banner");
    }
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The place name reads on a plate of its own, over whatever sky or wall
// the scene shows: every place name the scripts show, drawn from its point,
// lies inside the place window's picture.
TEST_F(DemoStoryFit, EveryPlaceNameLiesOnItsPlate)
{
    const UiElementDesc* pPlace = FindElement(m_elements, "BG_WIN");
    ASSERT_NE(pPlace, nullptr);
    const UiNodeDesc* pPoint = FindNode(*pPlace, "font_00");
    ASSERT_NE(pPoint, nullptr);
    ASSERT_FALSE(pPlace->modelQuads.empty() || pPlace->modelQuads[0].empty()) << "the place window has no picture";
    const Box plate = QuadOf(*pPlace);
    std::vector<std::string> faults;
    for (const PlaceName& place : PlaceNames()) {
        if (pPoint->fX <= plate.fLeft || pPoint->fX + place.fWidth > plate.fRight || pPoint->fY <= plate.fBottom ||
            pPoint->fY >= plate.fTop) {
            faults.push_back(place.where + ": \"" + place.name + "\" leaves its plate");
        }
    }
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The reading mode's mark (auto, skip, read-skip) is a picture of its own
// for each mode, on the screen and clear of the talk window, its name
// plate, the place name's plate and the live banner.
TEST_F(DemoStoryFit, TheModeMarkShowsEachModeClearOfTheWindows)
{
    const UiElementDesc* pMark = FindElement(m_elements, "AUTO");
    ASSERT_NE(pMark, nullptr);
    ASSERT_FALSE(pMark->modelQuads.empty() || pMark->modelQuads[0].empty()) << "the mode mark has no picture";
    ASSERT_EQ(pMark->iTextureSets, 3);
    ASSERT_EQ(pMark->textureImages.size(), 3u) << "one picture for each mode";
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_FALSE(pMark->textureImages[k].empty()) << "mode " << k;
        for (size_t j = 0; j < k; ++j) {
            EXPECT_NE(pMark->textureImages[j], pMark->textureImages[k]) << "modes " << j << " and " << k << " look alike";
        }
    }
    const Box mark = QuadOf(*pMark);
    EXPECT_GE(mark.fLeft, -480.0f);
    EXPECT_LE(mark.fRight, 480.0f);
    EXPECT_GE(mark.fBottom, -272.0f);
    EXPECT_LE(mark.fTop, 272.0f);
    const UiElementDesc* pTalk = FindElement(m_elements, "TALK");
    const UiElementDesc* pName = FindElement(m_elements, "NAME");
    ASSERT_TRUE(pTalk != nullptr && pName != nullptr);
    const UiNodeDesc* pPlate = FindNode(*pTalk, "j_name_win_00");
    ASSERT_NE(pPlate, nullptr);
    Box name = QuadOf(*pName);
    name = {name.fLeft + pPlate->fX, name.fBottom + pPlate->fY, name.fRight + pPlate->fX, name.fTop + pPlate->fY};
    const struct {
        const char* pszWhat;
        Box box;
    } others[] = {{"the talk window", QuadOf(*pTalk)},
                  {"the name plate", name},
                  {"the place plate", QuadOf(*FindElement(m_elements, "BG_WIN"))},
                  {"the live banner", QuadOf(*FindElement(m_elements, "LIVE"))}};
    for (const auto& o : others) {
        const bool bApart = mark.fRight <= o.box.fLeft || o.box.fRight <= mark.fLeft || mark.fTop <= o.box.fBottom ||
                            o.box.fTop <= mark.fBottom;
        EXPECT_TRUE(bApart) << "the mode mark covers " << o.pszWhat;
    }
}

// The measure itself, on hand-made lines: a line that fits, one past the
// right margin, one under the cursor only on its second row, three rows.
TEST_F(DemoStoryFit, TheMeasureFindsEachWayALineCanMisfit)
{
    AdvTextAnchor anchor;
    anchor.vScale = Vector4(1.0f, 1.0f, 1.0f, 0.0f);
    const Box box{-100, -100, 100, 0};
    const Box cursor{0, -90, 30, -50};  // beside the second and third rows
    const f32 fX = -90.0f, fY = -10.0f;  // a margin of 10 on the left, so also on the right
    const f32 fWide = MeasureStringWidth("W", 1.0f);
    ASSERT_GT(fWide, 0.0f);
    // Up to 150 of the 180 units wide, more than 90: past the cursor's left.
    const std::string sFits(size_t(150.0f / fWide), 'W');
    ASSERT_GT(f32(sFits.size()) * fWide, 90.0f);
    const std::string sPast(size_t(180.0f / fWide) + 1, 'W');
    const std::vector<ShownLine> table[] = {
        {{"fits", sFits}},
        {{"fits in two rows", sFits + "\nW"}},
        {{"past the margin", sPast}},
        {{"second row under the cursor", "W\n" + sFits}},
        {{"three rows", "W\nW\nW"}},
        {{"colour codes take no room", "\x07" "cFFFFFFFF" + sFits + "\x07r"}},
    };
    const size_t expected[] = {0, 0, 1, 1, 1, 0};
    for (size_t i = 0; i < std::size(table); ++i) {
        const std::vector<std::string> faults = Misfits(table[i], anchor, fX, fY, box, cursor);
        EXPECT_EQ(faults.size(), expected[i]) << table[i][0].where << Joined(faults);
    }
}

}  // namespace
}  // namespace advui
