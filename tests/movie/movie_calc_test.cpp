// The movie player's small rules: the volume mapping, the borderless size,
// the letterboxed placement and the registry lookups.
#include "movie_fixture.h"

#include "system/name_hash.h"

using namespace movietest;

namespace {

// Checks the movie player's calculations against tables of worked cases, then its path lookups
// against a registry. The volume, screen size and placement functions take their input as
// arguments, so those tests need no fixture. The lookup test uses MovieTest, whose setup lists the
// movies that it searches for. Refused input is checked for two things: the result says so, and
// the caller's output stays as it was.
TEST(MovieVolume, MapsTheRateBetweenTheBoundsInHundredthsOfADecibel)
{
    struct Case {
        f32 fRate;
        s32 iVolume;
    };
    // Rates above zero lie on a line from -4000 to -300: 0.5 gives -4000 + 0.5 * 3700 = -2150, and
    // 0.01 gives -3963. Zero and below drop to -10000 instead of the line's low end.
    const Case aCases[] = {
        {0.0f, -10000}, {-0.5f, -10000}, {0.01f, -3963}, {0.5f, -2150}, {1.0f, -300},
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(CalcMovieVolume(MOVIE_VOLUME_LOW, MOVIE_VOLUME_HIGH, c.fRate), c.iVolume) << c.fRate;
    }
}

TEST(MovieScreenSize, TakesTheWidestTableSizeThatFitsTheDesktop)
{
    struct Case {
        s32 iDesktop;
        s32 iWidth;
        s32 iHeight;
    };
    // One pixel decides between 1366 and 1360. Desktops wider than 1920 stay at 1920, and those
    // narrower than 640 still get 640 by 360.
    const Case aCases[] = {
        {1680, 1600, 900}, {1920, 1920, 1080}, {2560, 1920, 1080}, {1366, 1366, 768},
        {1365, 1360, 765}, {640, 640, 360},    {600, 640, 360},    {0, 640, 360},
    };
    for (const Case& c : aCases) {
        s32 iWidth = 0;
        s32 iHeight = 0;
        PickMovieScreenSize(c.iDesktop, &iWidth, &iHeight);
        EXPECT_EQ(iWidth, c.iWidth) << c.iDesktop;
        EXPECT_EQ(iHeight, c.iHeight) << c.iDesktop;
    }
}

TEST(MovieRect, FillsTheClientInAWindowAndLetterboxesTheDesktopOtherwise)
{
    struct Case {
        s32 iMode;
        s32 iDesktopWidth;
        s32 iDesktopHeight;
        MovieRect expected;
    };
    // The desktop modes keep 16:9. A width of 1280 gives a height of 720 and a top of (1024 - 720)
    // / 2 = 152; a height of 1080 gives a width of 1920 and a left of (2560 - 1920) / 2 = 320.
    const Case aCases[] = {
        {0, 1280, 1024, {0, 0, 960, 544}},      // the client area
        {1, 1280, 1024, {0, 152, 1280, 720}},   // bars above and below
        {2, 2560, 1080, {320, 0, 1920, 1080}},  // bars left and right
        {2, 1920, 1080, {0, 0, 1920, 1080}},    // 16:9: no bars
    };
    for (const Case& c : aCases) {
        MovieRect rect;
        ASSERT_TRUE(CalcMovieRect(c.iMode, 960, 544, c.iDesktopWidth, c.iDesktopHeight, &rect)) << c.iMode;
        EXPECT_EQ(rect.iLeft, c.expected.iLeft) << c.iMode << " " << c.iDesktopWidth;
        EXPECT_EQ(rect.iTop, c.expected.iTop) << c.iMode << " " << c.iDesktopWidth;
        EXPECT_EQ(rect.iWidth, c.expected.iWidth) << c.iMode << " " << c.iDesktopWidth;
        EXPECT_EQ(rect.iHeight, c.expected.iHeight) << c.iMode << " " << c.iDesktopWidth;
    }
    // Mode 3 has no placement, so the call fails and must leave the rectangle alone.
    MovieRect untouched{1, 2, 3, 4};
    EXPECT_FALSE(CalcMovieRect(3, 960, 544, 1920, 1080, &untouched));
    EXPECT_EQ(untouched.iLeft, 1);
    EXPECT_EQ(untouched.iHeight, 4);
}

TEST_F(MovieTest, PathsAreFoundByNameAndTagOrByKeyAndBadOnesAreRefused)
{
    ASSERT_TRUE(InitMovieSystem());
    wchar_t szPath[MOVIE_PATH_CHARS];
    const std::wstring sExpected = [] {
        const std::string s = MoviePath("short.mpg");
        return std::wstring(s.begin(), s.end());
    }();
    // Success returns the caller's own buffer, not a separate string.
    ASSERT_EQ(FindMoviePath(szPath, "OPENING", "OPENING"), szPath);
    EXPECT_EQ(std::wstring(szPath), sExpected);
    ASSERT_EQ(FindMoviePathByKey(szPath, "LOGO", CalcNameHash("LOGO_A")), szPath);
    // Dropping the 9 characters of "short.mpg" leaves the folder.
    EXPECT_EQ(std::wstring(szPath), std::wstring(sExpected.begin(), sExpected.end() - 9) + L"long.mpg");

    // Not listed: nothing is written.
    szPath[0] = L'x';
    // STAFFROLL is listed, but under ENDING: a tag counts only within its own group. The key
    // lookup below checks the same the other way round.
    EXPECT_EQ(FindMoviePath(szPath, "OPENING", "STAFFROLL"), nullptr);
    EXPECT_EQ(FindMoviePathByKey(szPath, "ENDING", CalcNameHash("OPENING")), nullptr);
    EXPECT_EQ(szPath[0], L'x');

    // A path whose bytes are not text of the data's character set is refused
    // rather than cut.
    CFnameListWriter list;
    list.Group("ENDING").Entry({"MOVIE", "BROKEN"}, "movie/\xFF\xFE.mpg");
    const std::vector<u8> image = list.Build();
    // One entry listed, one counted: the bad path is accepted here and refused only when it is
    // looked up.
    ASSERT_EQ(ParseFnameList(ByteView(image.data(), image.size()), nullptr), 1);
    EXPECT_EQ(FindMoviePath(szPath, "ENDING", "BROKEN"), nullptr);
    EXPECT_EQ(szPath[0], L'x');
}

}  // namespace
