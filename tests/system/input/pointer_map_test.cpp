#include "input_fixture.h"
#include "system/pointer_map.h"

using plat::InputEventKind;

TEST(PictureRect, BarsByAspect)
{
    const struct {
        s32 iW, iH;
        f32 fLeft, fRight, fTop, fBottom;
    } cases[] = {
        {1920, 1080, 0.0f, 1.0f, 0.0f, 1.0f},
        {1920, 1200, 0.0f, 1.0f, 0.05f, 0.95f},    // 16:10: bars above and below
        {1280, 1024, 0.0f, 1.0f, 0.1484375f, 0.8515625f},  // 5:4
        {2560, 1080, 0.125f, 0.875f, 0.0f, 1.0f},  // 21:9: bars left and right
        {1366, 768, 0.0f, 1.0f, 0.0f, 1.0f},       // near 16:9: none
        {0, 0, 0.0f, 1.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        PictureRect r;
        ASSERT_EQ(GetPictureRect(&r, c.iW, c.iH), 1);
        EXPECT_FLOAT_EQ(r.fLeft, c.fLeft) << c.iW << "x" << c.iH;
        EXPECT_FLOAT_EQ(r.fRight, c.fRight) << c.iW << "x" << c.iH;
        EXPECT_FLOAT_EQ(r.fTop, c.fTop) << c.iW << "x" << c.iH;
        EXPECT_FLOAT_EQ(r.fBottom, c.fBottom) << c.iW << "x" << c.iH;
    }
    EXPECT_EQ(GetPictureRect(nullptr, 1920, 1080), 0);
}

class PointerTest : public InputTest {
protected:
    void Desktop(s32 iW, s32 iH)
    {
        m_host.iDesktopW = iW;
        m_host.iDesktopH = iH;
        m_host.bLetterbox = true;
    }
    // A left click with the cursor at (x, y); returns in the release frame.
    // (A press in the frame after a release would not start a new click.)
    void ClickAt(s32 iX, s32 iY)
    {
        Frame();
        SetCursorPosition(iX, iY);
        m_input.Apply({InputEventKind::MOUSE_BUTTON_DOWN, 0});
        Frame();
        m_input.Apply({InputEventKind::MOUSE_BUTTON_UP, 0});
        Frame();
    }
};

TEST_F(PointerTest, CursorThroughTheBars)
{
    const struct {
        s32 iDesktopW, iDesktopH;
        s32 iX, iY;
        f32 fNx, fNy;
    } cases[] = {
        {2560, 1080, 1280, 540, 0.5f, 0.5f},
        {2560, 1080, 100, 0, 0.0f, 0.0f},      // left bar
        {2560, 1080, 2500, 1080, 1.0f, 1.0f},  // right bar
        {2560, 1080, 800, 270, 0.25f, 0.25f},  // (800/2560 - 0.125) / 0.75
        {1920, 1200, 960, 600, 0.5f, 0.5f},
        {1920, 1200, 480, 30, 0.25f, 0.0f},    // top bar
        {1920, 1200, 0, 1170, 0.0f, 1.0f},     // bottom bar
        {1920, 1200, 1920, 330, 1.0f, 0.25f},  // (330/1200 - 0.05) / 0.9
    };
    for (const auto& c : cases) {
        Desktop(c.iDesktopW, c.iDesktopH);
        f32 fNx = -1.0f;
        f32 fNy = -1.0f;
        MapCursorToPicture(&fNx, &fNy, c.iX, c.iY);
        EXPECT_FLOAT_EQ(fNx, c.fNx) << c.iDesktopW << " " << c.iX << "," << c.iY;
        EXPECT_FLOAT_EQ(fNy, c.fNy) << c.iDesktopW << " " << c.iX << "," << c.iY;
    }
    MapCursorToPicture(nullptr, nullptr, 5, 5);

    // Exclusive full screen measures the cursor against the display mode.
    Desktop(1920, 1200);
    m_host.bExclusive = true;
    m_host.iModeW = 1280;
    m_host.iModeH = 800;
    f32 fNy = 0.0f;
    MapCursorToPicture(nullptr, &fNy, 0, 400);
    EXPECT_FLOAT_EQ(fNy, 0.5f);
}

TEST_F(PointerTest, CursorInSpace)
{
    m_host.iScreenW = 1280;
    m_host.iScreenH = 720;
    SetCursorPosition(640, 360);
    Frame();
    SetCursorPosition(0, 0);  // not latched until the next frame
    CursorPoint pt;
    const PointerSpace space{960.0f, 544.0f, 2.0f, 0};
    ASSERT_EQ(GetCursorInSpace(&pt, 1, space), 1);
    EXPECT_FLOAT_EQ(pt.fX, 960.0f);  // 640 x 2 x 960 / 1280
    EXPECT_FLOAT_EQ(pt.fY, 544.0f);
    EXPECT_EQ(pt.fZ, 1.0f);
    EXPECT_EQ(GetCursorInSpace(&pt, 0, space), 0);

    // Letterboxed 21:9: the left bar's edge is x = 320 of 2560.
    Desktop(2560, 1080);
    SetCursorPosition(320, 1080);
    Frame();
    ASSERT_EQ(GetCursorInSpace(&pt, 1, space), 1);
    EXPECT_FLOAT_EQ(pt.fX, 0.0f);
    EXPECT_FLOAT_EQ(pt.fY, 1088.0f);
    // No suppression test here.
    SuppressMouseInput(10);
    EXPECT_EQ(GetCursorInSpace(&pt, 1, space), 1);
}

TEST_F(PointerTest, ClickRecords)
{
    constexpr s32 kUntouched = 0x5A5A5A5A;
    PointerRecord aRecs[3];
    for (PointerRecord& r : aRecs) {
        for (PointerWord& w : r.aWord) {
            w.i = kUntouched;
        }
    }
    const PointerSpace space{960.0f, 544.0f, 1.0f, 0};
    EXPECT_EQ(GetPointerRecords(0, aRecs, 2, space), 0);
    EXPECT_EQ(aRecs[0].aWord[3].i, kUntouched);

    ClickAt(480, 136);
    EXPECT_EQ(GetPointerRecords(4, aRecs, 2, space), 0);
    EXPECT_EQ(GetPointerRecords(3, aRecs, 2, space), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(aRecs[i].aWord[3].f, 480.0f);
        EXPECT_FLOAT_EQ(aRecs[i].aWord[4].f, 136.0f);
        EXPECT_EQ(aRecs[i].aWord[6].i, 2);
        EXPECT_EQ(aRecs[i].aWord[5].i, kUntouched);
        EXPECT_EQ(aRecs[i].aWord[0].i, kUntouched);
    }
    EXPECT_EQ(aRecs[2].aWord[3].i, kUntouched);
    // The right button is asked for with button 2.
    EXPECT_EQ(GetPointerRecords(0, aRecs, 1, PointerSpace{960.0f, 544.0f, 1.0f, 2}), 0);

    // Through the bars of a 16:10 desktop: y = 600 of 1200 is the middle.
    Desktop(1920, 1200);
    ClickAt(960, 600);
    ASSERT_EQ(GetPointerRecordsDefault(0, aRecs, 1, 0), 1);
    EXPECT_FLOAT_EQ(aRecs[0].aWord[3].f, 960.0f);  // 960 x 0.5 x 2
    EXPECT_FLOAT_EQ(aRecs[0].aWord[4].f, 544.0f);
}

TEST_F(PointerTest, ActivityRecords)
{
    const PointerSpace space{960.0f, 544.0f, 1.0f, 2};
    PointerRecord rec{};
    EXPECT_EQ(GetPointerRecords(1, &rec, 1, space), 0);

    SetCursorPosition(96, 54);
    m_input.Apply({InputEventKind::MOUSE_BUTTON_DOWN, 1});
    Frame();
    SetCursorPosition(192, 108);
    m_input.Apply({InputEventKind::MOUSE_MOVE, 10, -20});
    Frame();
    m_host.iScreenW = 480;  // the space is twice the back buffer
    m_host.iScreenH = 272;
    ASSERT_EQ(GetPointerRecords(2, &rec, 1, space), 1);
    EXPECT_FLOAT_EQ(rec.aWord[3].f, 20.0f);
    EXPECT_FLOAT_EQ(rec.aWord[4].f, -40.0f);
    EXPECT_FLOAT_EQ(rec.aWord[6].f, 384.0f);
    EXPECT_FLOAT_EQ(rec.aWord[7].f, 216.0f);
    EXPECT_FLOAT_EQ(rec.aWord[9].f, 192.0f);
    EXPECT_FLOAT_EQ(rec.aWord[10].f, 108.0f);

    // Letterboxed 21:9: every pair goes through the picture, clamped to 0..1.
    Desktop(2560, 1080);
    SetCursorPosition(1280, 540);
    Frame();
    ASSERT_EQ(GetPointerRecords(1, &rec, 1, space), 1);
    EXPECT_FLOAT_EQ(rec.aWord[3].f, 0.0f);  // a motion of 0 lies in the left bar
    EXPECT_FLOAT_EQ(rec.aWord[6].f, 480.0f);
    EXPECT_FLOAT_EQ(rec.aWord[7].f, 272.0f);
    // The left button is idle.
    EXPECT_EQ(GetPointerRecords(1, &rec, 1, PointerSpace{960.0f, 544.0f, 1.0f, 0}), 0);
}
