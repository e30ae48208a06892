// Mouse rectangles: the strict-inside test with anchors and offsets, named
// lookups, the pointer queries through the letterbox, and damaged files.
#include <cstring>
#include <string>
#include <vector>

#include "system/input/input_fixture.h"
#include "system/pointer_map.h"
#include "tools/mouse_rect_writer.h"
#include "ui/mouse_rect.h"

namespace {

using plat::InputEventKind;

// Drives the global mouse rectangle table with files built in memory and a scripted pointer. A
// test describes groups of rectangles, Bind turns them into file bytes and hands them to the
// table, PointAt or ClickAt moves the input on by whole frames, and the hover, press and click
// queries are then read. The table outlives a test, so it is reset on both sides of each one;
// otherwise a file bound by one test would still answer in the next.
class MouseRects : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        GetMouseRectTable().Reset();
    }
    void TearDown() override
    {
        GetMouseRectTable().Reset();
        InputTest::TearDown();
    }
    void Bind(const std::vector<std::vector<MouseRectDesc>>& groups) { BindBytes(WriteMouseRectFile(groups)); }
    void BindBytes(std::vector<u8> file)
    {
        // The table is given a bare pointer and a size, so the bytes live in the fixture and stay
        // valid until the next bind or the end of the test.
        m_file = std::move(file);
        GetMouseRectTable().BindImage(m_file.data(), m_file.size());
    }
    // The pointer at window pixel (x, y) of the 960 x 544 host, sampled.
    void PointAt(s32 iX, s32 iY)
    {
        // The order matters: the new position has to pass through an input frame before the table
        // samples it.
        SetCursorPosition(iX, iY);
        Frame();
        GetMouseRectTable().Sample();
    }
    void ClickAt(s32 iX, s32 iY)
    {
        PointAt(iX, iY);
        // Press and release get a frame each, and the table samples only after the release, so
        // callers see a finished click.
        m_input.Apply({InputEventKind::MOUSE_BUTTON_DOWN, 0});
        Frame();
        m_input.Apply({InputEventKind::MOUSE_BUTTON_UP, 0});
        Frame();
        GetMouseRectTable().Sample();
    }
    static std::vector<std::vector<MouseRectDesc>> YesNo()
    {
        // Fourteen groups make 13 the last index. Both rectangles are centred on their point: yes
        // spans x 280 to 680 and no 1240 to 1640, both y 440 to 640.
        std::vector<std::vector<MouseRectDesc>> groups(14);
        groups[13] = {{"sel2_yes", 480, 540, 400, 200, 1, 1}, {"sel2_no", 1440, 540, 400, 200, 1, 1}};
        return groups;
    }
    std::vector<u8> m_file;
};

// The queries answer with an index into this list: 0 is yes, 1 is no, and -1 means nothing was
// hit.
constexpr const char* kYesNo[2] = {"sel2_yes", "sel2_no"};

TEST(MouseRectGeometry, OnlyPointsStrictlyInsideHit)
{
    MouseRect rect;
    rect.fX = 100;
    rect.fY = 50;
    rect.fWidth = 20;
    rect.fHeight = 10;
    struct Case {
        u8 uAnchorX, uAnchorY;
        f32 fDx, fDy;
        f32 x, y;
        bool bHit;
    } cases[] = {
        {0, 0, 0, 0, 110, 55, true},   {0, 0, 0, 0, 100, 55, false},  {0, 0, 0, 0, 120, 55, false},
        {0, 0, 0, 0, 110, 50, false},  {0, 0, 0, 0, 110, 60, false},  {1, 1, 0, 0, 95, 50, true},
        {1, 1, 0, 0, 110, 55, false},  {2, 2, 0, 0, 85, 45, true},    {2, 2, 0, 0, 100, 45, false},
        {0, 0, 30, 5, 135, 60, true},  {0, 0, 30, 5, 110, 55, false},
    };
    // The anchor counts half sizes taken off the position. For this 20 x 10 rectangle at (100,
    // 50), anchor 0 spans x 100 to 120, anchor 1 spans 90 to 110 and anchor 2 spans 80 to 100. An
    // offset of (30, 5) moves the first to x 130 to 150 and y 55 to 65, so (110, 55) no longer
    // hits.
    for (const Case& c : cases) {
        MouseRect r = rect;
        r.uAnchorX = c.uAnchorX;
        r.uAnchorY = c.uAnchorY;
        MouseRect point;
        point.fX = c.x;
        point.fY = c.y;
        MouseRectHit hit = {};
        EXPECT_EQ(MouseRectTest(point, r, c.fDx, c.fDy, &hit), c.bHit) << c.x << "," << c.y;
        EXPECT_EQ(hit.bHit != 0, c.bHit);
    }
    // Relative coordinates of a hit, and every record filled when asked.
    MouseRect table[3] = {rect, rect, rect};
    // Only entry 0 moves away, so entries 1 and 2 both hold the point: the lowest index is
    // returned, yet entry 2 has its record filled too.
    table[0].fX = 500;
    MouseRectHit hits[3] = {};
    EXPECT_EQ(MouseRectFindHitAt(105, 52.5f, table, 3, nullptr, hits), 1);
    EXPECT_EQ(hits[0].bHit, 0);
    EXPECT_EQ(hits[2].bHit, 1);
    // (105 - 100) / 20 and (52.5 - 50) / 10 both give 0.25, a fraction of the size measured from
    // the left and top edges.
    EXPECT_FLOAT_EQ(hits[1].fLeft, 0.25f);
    EXPECT_FLOAT_EQ(hits[1].fTop, 0.25f);
    MouseRect empty;
    EXPECT_EQ(MouseRectFindHitAt(0, 0, &empty, 1, nullptr, nullptr), -1) << "no size, no hit";
}

TEST_F(MouseRects, HoverNeedsAMovedPointerClickDoesNot)
{
    // IsReady answers 0 when a file is bound and -1 when none is, so it must not be read as a
    // boolean.
    EXPECT_EQ(GetMouseRectTable().IsReady(), -1);
    EXPECT_EQ(GetMouseRectTable().HitHover(13, kYesNo, 2, nullptr), -1) << "no file";
    Bind(YesNo());
    EXPECT_EQ(GetMouseRectTable().IsReady(), 0);
    PointAt(720, 272);  // reference (1440, 540): the no button
    EXPECT_EQ(GetMouseRectTable().HitHover(13, kYesNo, 2, nullptr), 1);
    PointAt(720, 272);
    EXPECT_EQ(GetMouseRectTable().HitHover(13, kYesNo, 2, nullptr), -1) << "resting";
    ClickAt(240, 272);  // the yes button
    EXPECT_EQ(GetMouseRectTable().HitClick(13, kYesNo, 2, nullptr), 0);
    // One further frame without a new button event is enough to end the click.
    Frame();
    EXPECT_EQ(GetMouseRectTable().HitClick(13, kYesNo, 2, nullptr), -1) << "no click this frame";
    EXPECT_EQ(GetMouseRectTable().HitPress(13, kYesNo, 2, nullptr), -1);
}

TEST_F(MouseRects, NamesMatchBySubstringAndQueriesStopAt32Names)
{
    std::vector<std::vector<MouseRectDesc>> groups(15);
    // Row i covers reference x 40 * i to 40 * i + 40, which is 20 window pixels. The three-digit
    // numbers keep any row name from being part of another.
    for (s32 i = 0; i < 40; ++i) {
        groups[14].push_back({"row_" + std::to_string(100 + i), 40.0f * f32(i), 0, 40, 40, 0, 0});
    }
    // The longer name is listed first on purpose, as the lookup takes the first record that
    // contains the text.
    groups[14].push_back({"list_10", 0, 500, 100, 100, 0, 0});
    groups[14].push_back({"list_1", 1000, 500, 100, 100, 0, 0});
    Bind(groups);
    EXPECT_EQ(GetMouseRectTable().GetRectCount(14), 42);
    // A group index past the end or below zero gives an empty answer, not a fault.
    EXPECT_EQ(GetMouseRectTable().GetRectCount(16), 0);
    EXPECT_EQ(GetMouseRectTable().GetGroup(-1), nullptr);
    // "list_1" is found in "list_10" first, as the data expects.
    const MouseRectRecord* pRecord = GetMouseRectTable().FindRect(14, "list_1");
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord->fY, 500.0f);
    EXPECT_EQ(pRecord->fX, 0.0f);
    EXPECT_EQ(GetMouseRectTable().FindRect(14, "missing"), nullptr);

    std::vector<std::string> names;
    std::vector<const char*> ptrs;
    for (s32 i = 0; i < 40; ++i) names.push_back("row_" + std::to_string(100 + i));
    for (const std::string& s : names) ptrs.push_back(s.c_str());
    PointAt(35 * 20 + 10, 10);  // reference x 1420: row 35
    EXPECT_EQ(GetMouseRectTable().HitHover(14, ptrs.data(), 40, nullptr), -1) << "only the first 32 are tested";
    // Row 31 is the last name within the limit: pixel 630 is reference x 1260, inside 1240 to
    // 1280.
    PointAt(31 * 20 + 10, 10);
    EXPECT_EQ(GetMouseRectTable().HitHover(14, ptrs.data(), 40, nullptr), 31);
    // Offsets move the rectangles (rows that scroll).
    const MouseRectOffset entries[2] = {{"row_100", 0, 0}, {"row_101", 1380, 0}};
    PointAt(720, 10);  // reference x 1440: row_101 moved right by 1380
    // row_101 moves from 40..80 to 1420..1460, which holds 1440. The result is the index in the
    // entries, not in the group.
    EXPECT_EQ(GetMouseRectTable().HitHoverOffset(14, entries, 2, nullptr), 1);
}

TEST_F(MouseRects, PointerGoesThroughTheLetterboxAtBothAspectLimits)
{
    Bind(YesNo());
    struct Case {
        s32 iW, iH, iX, iY;
        f32 fX, fY;
    } cases[] = {
        {2560, 1080, 100, 540, 0.0f, 540.0f},     // side bars: the left bar maps to x 0
        {2560, 1080, 2500, 540, 1920.0f, 540.0f}, // the right bar to the right edge
        {1440, 1080, 720, 10, 960.0f, 0.0f},      // bars above and below: the top bar to y 0
    };
    // A 2560 x 1080 screen shows a 1920 wide picture with 320 pixel bars, and 1440 x 1080 an 810
    // high one with 135 pixel bars. Points in a bar are clamped to the nearest picture edge.
    for (const Case& c : cases) {
        m_host.iDesktopW = m_host.iScreenW = m_host.iModeW = c.iW;
        m_host.iDesktopH = m_host.iScreenH = m_host.iModeH = c.iH;
        m_host.bLetterbox = true;
        SetCursorPosition(c.iX, c.iY);
        Frame();
        f32 x = -1, y = -1;
        ASSERT_TRUE(GetMouseRectTable().ReadPointer(CMouseRectTable::READ_POSITION, &x, &y));
        EXPECT_NEAR(x, c.fX, 1.0f) << c.iW << "x" << c.iH;
        EXPECT_NEAR(y, c.fY, 1.0f) << c.iW << "x" << c.iH;
    }
}

TEST_F(MouseRects, DamagedGroupsReadAsEmpty)
{
    const std::vector<MouseRectDesc> good = {{"sel2_yes", 480, 540, 400, 200, 1, 1}};
    const std::vector<u8> item = WriteMouseRectItem(good);
    // The vector is taken by value, so each case damages its own copy and the sound item stays
    // whole.
    auto PutU32 = [](std::vector<u8> v, size_t uAt, u32 uValue) {
        std::memcpy(v.data() + uAt, &uValue, 4);
        return v;
    };
    struct Case {
        const char* pszWhat;
        std::vector<u8> item;
    } cases[] = {
        {"count past the item", PutU32(item, 0, 2)},
        {"huge count", PutU32(item, 0, 0xFFFFFFFFu)},
        {"name offset outside", PutU32(item, 4, u32(item.size()))},
        {"negative name offset", PutU32(item, 4, 0x80000000u)},
        {"unterminated name", std::vector<u8>(item.begin(), item.end() - 1)},
        {"cut inside the records", std::vector<u8>(item.begin(), item.begin() + 12)},
        {"no count", std::vector<u8>(item.begin(), item.begin() + 2)},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<u8>> items(14);
        items[13] = c.item;
        items[12] = item;  // a sound neighbour stays readable
        BindBytes(WriteMouseRectFileFromItems(items));
        EXPECT_EQ(GetMouseRectTable().GetRectCount(13), 0) << c.pszWhat;
        EXPECT_EQ(GetMouseRectTable().FindRect(13, "sel2_yes"), nullptr) << c.pszWhat;
        EXPECT_EQ(GetMouseRectTable().GetRectCount(12), 1) << c.pszWhat;
    }
    // A file that is not a container binds nothing.
    BindBytes(std::vector<u8>(7, 0xEE));
    // The refused bytes also replace the file bound by the last case, so the table does not go on
    // answering from old data.
    EXPECT_EQ(GetMouseRectTable().IsReady(), -1);
}

}  // namespace
