// What a person sees on the demo road: the shots the road takes in the window
// backend (scripts/road-pictures, run by CTest before this program) are read
// back. No shot is black; moving the title menu's cursor changes the
// picture; the texts on the screens read back through OCR (tesseract); and
// each shot matches its reviewed reference picture (tests/pictures/reference,
// a quarter of the size) within a tolerance.
//
// The same road played headless (the demo_road test) writes its shots too;
// for the screens that hold still, the two backends' frames record the same
// draws (each shot's NAME.draws.txt).
//
// The late road (a game played on from the whole road's saves: the load
// and save windows, the equipment, the VS mode, the tower) writes the shots
// named "late_..." into a folder of its own.
//
// ORV_ROAD_SHOTS names the folder of the window's shots, ORV_ROAD_SHOTS_LATE
// the late road's, ORV_ROAD_SHOTS_HEADLESS the headless run's. ORV_UPDATE_GOLDEN=1 rewrites
// the reference pictures from the shots instead of comparing (and fails, so
// that an update run never passes as a test run).
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "golden_file.h"
#include "platform/image_file.h"

namespace {

// A picture as 8-bit RGB, top row first.
struct Picture {
    u32 uWidth = 0;
    u32 uHeight = 0;
    std::vector<u8> rgb;
    const u8* At(u32 x, u32 y) const { return &rgb[(static_cast<size_t>(y) * uWidth + x) * 3]; }
};

// A part of a shot whose small letters OCR misses in the whole picture: read
// from that part alone, enlarged. Position and size are shares of the shot's.
struct Region {
    double fX, fY, fWidth, fHeight;
    std::vector<const char*> words;  // each read back by OCR, case ignored
};

std::string ShotFolder()
{
    const char* psz = std::getenv("ORV_ROAD_SHOTS");
    return psz != nullptr ? std::string(psz) : std::string();
}

std::string LateShotFolder()
{
    const char* psz = std::getenv("ORV_ROAD_SHOTS_LATE");
    return psz != nullptr ? std::string(psz) : std::string();
}

// The folder a shot is in: the late road's shots are named "late_...".
std::string FolderOf(const std::string& sName)
{
    return sName.rfind("late_", 0) == 0 ? LateShotFolder() : ShotFolder();
}

std::string ShotPath(const std::string& sName) { return FolderOf(sName) + "/" + sName + ".png"; }

std::string ReferencePath(const std::string& sName)
{
    const char* psz = std::getenv("ORV_SOURCE_DIR");
    return std::string(psz != nullptr ? psz : ".") + "/tests/pictures/reference/" + sName + ".png";
}

::testing::AssertionResult ReadPicture(const std::string& sPath, Picture* pOut)
{
    std::ifstream in(sPath, std::ios::binary);
    if (!in) return ::testing::AssertionFailure() << "no picture " << sPath;
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plat::DecodedImage image;
    if (plat::DecodeImageFile(bytes.data(), bytes.size(), &image) != plat::RESULT_OK ||
        image.info.eFormat != plat::FMT_R8G8B8 || image.levels.empty()) {
        return ::testing::AssertionFailure() << sPath << " is not an RGB PNG";
    }
    const plat::ImageLevel& rLevel = image.levels[0];
    pOut->uWidth = rLevel.uWidth;
    pOut->uHeight = rLevel.uHeight;
    pOut->rgb.resize(static_cast<size_t>(rLevel.uWidth) * rLevel.uHeight * 3);
    for (u32 y = 0; y < rLevel.uHeight; ++y) {
        const u8* pRow = rLevel.bytes.data() + static_cast<size_t>(y) * rLevel.uPitch;
        for (u32 x = 0; x < rLevel.uWidth; ++x) {
            u8* pDst = &pOut->rgb[(static_cast<size_t>(y) * rLevel.uWidth + x) * 3];
            pDst[0] = pRow[x * 3 + 2];  // the decoder's R8G8B8 is blue first
            pDst[1] = pRow[x * 3 + 1];
            pDst[2] = pRow[x * 3 + 0];
        }
    }
    return ::testing::AssertionSuccess();
}

// The picture shrunk by a whole factor, each pixel the mean of its block.
Picture Shrink(const Picture& rIn, u32 uFactor)
{
    Picture out;
    out.uWidth = rIn.uWidth / uFactor;
    out.uHeight = rIn.uHeight / uFactor;
    out.rgb.resize(static_cast<size_t>(out.uWidth) * out.uHeight * 3);
    for (u32 y = 0; y < out.uHeight; ++y) {
        for (u32 x = 0; x < out.uWidth; ++x) {
            std::array<u32, 3> sum = {0, 0, 0};
            for (u32 dy = 0; dy < uFactor; ++dy) {
                for (u32 dx = 0; dx < uFactor; ++dx) {
                    const u8* p = rIn.At(x * uFactor + dx, y * uFactor + dy);
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                }
            }
            for (int c = 0; c < 3; ++c) {
                out.rgb[(static_cast<size_t>(y) * out.uWidth + x) * 3 + c] =
                    static_cast<u8>(sum[c] / (uFactor * uFactor));
            }
        }
    }
    return out;
}

// The share of pixels (0..1) where any channel differs by more than uBy.
double ShareDiffering(const Picture& a, const Picture& b, u32 uBy)
{
    if (a.uWidth != b.uWidth || a.uHeight != b.uHeight) return 1.0;
    size_t uCount = 0;
    const size_t uPixels = static_cast<size_t>(a.uWidth) * a.uHeight;
    for (size_t i = 0; i < uPixels; ++i) {
        for (int c = 0; c < 3; ++c) {
            if (static_cast<u32>(std::abs(a.rgb[i * 3 + c] - b.rgb[i * 3 + c])) > uBy) {
                ++uCount;
                break;
            }
        }
    }
    return uPixels != 0 ? static_cast<double>(uCount) / static_cast<double>(uPixels) : 1.0;
}

// The share of pixels brighter than near-black.
double ShareLit(const Picture& rPicture)
{
    size_t uLit = 0;
    const size_t uPixels = static_cast<size_t>(rPicture.uWidth) * rPicture.uHeight;
    for (size_t i = 0; i < uPixels; ++i) {
        const u8* p = &rPicture.rgb[i * 3];
        if (std::max({p[0], p[1], p[2]}) > 24) ++uLit;
    }
    return uPixels != 0 ? static_cast<double>(uLit) / static_cast<double>(uPixels) : 0.0;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// What tesseract reads from a picture in one page mode; empty with *pError
// set when it cannot run.
std::string ReadTextAs(const std::string& sPath, const char* pszMode, std::string* pError)
{
    // The path is our own shot folder's: letters, digits, '/', '.', '_' and '-'.
    for (const char ch : sPath) {
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '/' || ch == '.' || ch == '_' || ch == '-')) {
            *pError = "unexpected character in " + sPath;
            return {};
        }
    }
    // One thread: on a busy machine tesseract's thread pool spins for minutes.
    const std::string sCommand = "OMP_THREAD_LIMIT=1 tesseract '" + sPath + "' stdout " + pszMode + " 2>/dev/null";
    std::FILE* pPipe = ::popen(sCommand.c_str(), "r");
    if (pPipe == nullptr) {
        *pError = "cannot run tesseract";
        return {};
    }
    std::string sText;
    char aBuffer[4096];
    size_t uRead = 0;
    while ((uRead = std::fread(aBuffer, 1, sizeof(aBuffer), pPipe)) > 0) sText.append(aBuffer, uRead);
    const int iStatus = ::pclose(pPipe);
    if (iStatus != 0) {
        *pError = "tesseract failed (install Debian's tesseract-ocr)";
        return {};
    }
    return sText;
}

// The part of the picture enlarged by a whole factor, each pixel repeated.
Picture Enlarge(const Picture& rIn, const Region& rRegion, u32 uFactor)
{
    const u32 uX0 = static_cast<u32>(rRegion.fX * rIn.uWidth);
    const u32 uY0 = static_cast<u32>(rRegion.fY * rIn.uHeight);
    const u32 uWidth = std::min(static_cast<u32>(rRegion.fWidth * rIn.uWidth), rIn.uWidth - std::min(uX0, rIn.uWidth));
    const u32 uHeight =
        std::min(static_cast<u32>(rRegion.fHeight * rIn.uHeight), rIn.uHeight - std::min(uY0, rIn.uHeight));
    Picture out;
    out.uWidth = uWidth * uFactor;
    out.uHeight = uHeight * uFactor;
    out.rgb.resize(static_cast<size_t>(out.uWidth) * out.uHeight * 3);
    for (u32 y = 0; y < out.uHeight; ++y) {
        for (u32 x = 0; x < out.uWidth; ++x) {
            const u8* p = rIn.At(uX0 + x / uFactor, uY0 + y / uFactor);
            std::copy(p, p + 3, &out.rgb[(static_cast<size_t>(y) * out.uWidth + x) * 3]);
        }
    }
    return out;
}

// What tesseract reads from a picture: as one page, then as scattered text
// (a notice over a screen is lost in the page's columns, and found alone).
std::string ReadText(const std::string& sPath, std::string* pError)
{
    std::string sText = ReadTextAs(sPath, "", pError);
    if (pError->empty()) sText += "\n" + ReadTextAs(sPath, "--psm 12", pError);
    return sText;
}

struct Shot {
    const char* pszName;
    std::vector<const char*> words;  // each read back by OCR, case ignored
    bool bStill = true;              // holds still: compared with its reference picture
    bool bFigures = false;           // figures (digits) read back as well
    std::vector<Region> regions = {};
    // Its draws equal those of the headless road's shot. The world map's
    // shots are not held to it: the window road and the headless road are
    // two plays, and the "new" mark on the menu's cities entry shows once a
    // character's story costume breaks pass five (its first report opens).
    // How often the party's costumes break in the two quests' fights
    // depends on how the fights went, which a loaded machine changes (the
    // game steps by the time that passed): one quad more or less.
    bool bSameDraws = true;
};

// The picture road's shots (tools/demo_road.cpp writes the "shot" lines).
const std::vector<Shot>& Shots()
{
    static const std::vector<Shot> kShots = {
        // The two picture logos held at full strength (their names are
        // block letters, which OCR reads only in part).
        {"logo_studio", {"PRESENTS"}},
        {"logo_engine", {"POWERED"}},
        {"title_press_start", {}},
        {"title_menu_0", {"Play the story", "new game", "continue"}},
        {"title_menu_1", {"Not available yet."}},
        // The new game's question with the cursor on either answer (the
        // title's stars move behind it: read, not compared).
        {"title_confirm_second", {"prologue", "quarry"}, false},
        {"title_confirm_first", {"prologue", "quarry"}, false},
        // The configuration's first page: its settings' names.
        {"title_config", {"Sound effects", "Camera speed"}},
        // The portrait blinks and speaks: read, not compared.
        {"story_talk", {"Welcome to the village, traveller"}, false},
        // The forced quest's party selection under its notice.
        {"party_select", {"Choose who goes on this quest.", "Choose the party"}},
        // The stage moves with the fight: its picture is not compared. Its
        // caption has faded by the shot since the start camera's sweep
        // lengthened the intro, so it is not read either.
        {"stage_play", {}, false},
        // The first blow's hit: its sparks move, so it is not compared.
        {"stage_hit", {}, false},
        // Over the fight's last frame: the totals, figures that vary from
        // fight to fight (read, not compared), and two of the totals' labels
        // in the window's column of labels (the first, in blocky capitals,
        // is read as "camage" now and then); the figures' column is read
        // alone as well.
        {"stage_result", {}, false, true,
         {{0.29, 0.145, 0.32, 0.2, {"Best combo", "Hits taken"}}, {0.5, 0.145, 0.13, 0.2, {}}}},
        // The story's opening movie after the second quest: it moves.
        {"opening_movie", {}, false},
        // The world map's menu over the map, come to rest: its help lines
        // read from the help bar alone (the entries are drawn pictures of
        // block letters, and the map's shore and roads break up the page).
        {"worldmap_menu", {}, true, false, {{0.0, 0.88, 1.0, 0.12, {"Take a quest.", "World map"}}}, false},
        // The world map's dungeon list (its rows where the quest board's
        // rows lie): the dungeon's name on its plate and the help line.
        {"dungeon_list", {"Old Quarry", "Choose a dungeon."}, true, false, {}, false},
        // The first dungeon's quest board once its list has come to rest:
        // the detail of the quest under the cursor (the newest, the irregular
        // quest, its objective hidden until its scene is seen), and the
        // quests' names on their plates (read alone as well: the plates'
        // stars and frames break up the page's columns).
        {"quest_board",
         {"Strange tremors", "Under the quarry", "Details unknown."},
         true,
         false,
         {{0.64, 0.11, 0.34, 0.34, {"Back to the quarry", "Strange tremors", "First steps"}}},
         false},
        // The late road (the headless road does not play it: no draws to
        // compare). The title's new game / continue window, the cursor on
        // continue: its plate lit under it.
        {"late_title_continue", {"Play the story", "continue a saved one"}, true, false, {}, false},
        // The load window from the title: the slot's description and the
        // help bar.
        {"late_load", {"Save Data", "Play time", "Decide: choose"}, true, false, {}, false},
        // The save window over the world map (its help bar read alone: the
        // map's shore under the window breaks up the page).
        {"late_save", {"Save Data", "Quests"}, true, false, {{0.0, 0.935, 1.0, 0.065, {"Cancel: back"}}}, false},
        // The setup menu choosing a character: both help lines.
        {"late_setup_chara", {"Choose a character", "Change weapons and equipment."}, true, false, {}, false},
        // The equipment page: the slots' items (read alone: the lit frame
        // of the cursor's row breaks up the page's column), both help lines,
        // and the status rows' figures.
        {"late_equipment",
         {"Equipment", "O: remove"},
         true,
         true,
         {{0.13, 0.18, 0.2, 0.2, {"Training sword", "Red coat"}}},
         false},
        // An accessory slot's list: its items and the one under the
        // cursor's description on the help bar.
        {"late_equipment_list", {"Charm of beginnings", "Spirit ring", "every fighter is level 1"}, true, false, {},
         false},
        // The VS mode's fighter choice, the player's VS card (the settings
        // panel whole above the two cards), the match (it moves) and the
        // menu after the tournament.
        {"late_vs_select", {}, false},
        // Its settings panel in the top right corner read alone: the page's
        // layout analysis runs the panel's lines into the title beside them.
        {"late_vs_card",
         {"Decide: start the fight", "Tournament"},
         false,
         false,
         {{0.78, 0.0, 0.22, 0.24, {"Level: Easy", "Entrants: Chosen", "Fighter: Aster"}}}},
        {"late_vs_fight", {}, false},
        {"late_vs_after", {}, false},
        // The tower's floor list, its party selection and a floor's fight.
        {"late_tower_floors", {}, false},
        {"late_tower_party", {}, false},
        {"late_tower_fight", {}, false},
        // The floor's start seen in the stage's view mode, the camera turned
        // round the leader (the foes' entrance moves).
        {"late_tower_view", {}, false},
        // The floor's foes break the leader's costume: the cut-in over the
        // scene (it moves).
        {"late_tower_cutin", {}, false},
    };
    return kShots;
}

class RoadPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(ShotFolder().empty()) << "ORV_ROAD_SHOTS is not set: run through CTest (road_pictures)";
        ASSERT_FALSE(LateShotFolder().empty()) << "ORV_ROAD_SHOTS_LATE is not set: run through CTest (road_pictures)";
    }
};

TEST_F(RoadPictures, EveryShotIsThereAndNoneIsBlack)
{
    for (const Shot& rShot : Shots()) {
        Picture picture;
        ASSERT_TRUE(ReadPicture(ShotPath(rShot.pszName), &picture)) << rShot.pszName;
        EXPECT_GT(ShareLit(picture), 0.02) << rShot.pszName << " is (nearly) uniformly black";
    }
}

TEST_F(RoadPictures, MovingTheTitleMenusCursorChangesThePicture)
{
    Picture first, second;
    ASSERT_TRUE(ReadPicture(ShotPath("title_menu_0"), &first));
    ASSERT_TRUE(ReadPicture(ShotPath("title_menu_1"), &second));
    EXPECT_GT(ShareDiffering(first, second, 24), 0.002);
}

// The menus' pictures show as painted, whatever light the scene around
// them left: the title's name is lettered in gold (240, 200, 90), so its
// brightest red and green reach those values (the interface once took the
// shade of the title scene's unset light and drew at six tenths).
TEST_F(RoadPictures, TheMenusShowTheirPicturesAsPainted)
{
    Picture shot;
    ASSERT_TRUE(ReadPicture(ShotPath("title_menu_0"), &shot));
    u32 uRed = 0, uGreen = 0;
    for (u32 y = shot.uHeight / 32; y < shot.uHeight / 4; ++y) {
        for (u32 x = shot.uWidth * 3 / 10; x < shot.uWidth * 7 / 10; ++x) {
            uRed = std::max<u32>(uRed, shot.At(x, y)[0]);
            uGreen = std::max<u32>(uGreen, shot.At(x, y)[1]);
        }
    }
    EXPECT_GE(uRed, 228u);
    EXPECT_GE(uGreen, 188u);
}

TEST_F(RoadPictures, LeftAndRightMoveTheQuestionsCursorBetweenItsAnswers)
{
    Picture second, first;
    ASSERT_TRUE(ReadPicture(ShotPath("title_confirm_second"), &second));
    ASSERT_TRUE(ReadPicture(ShotPath("title_confirm_first"), &first));
    // The two answers' buttons lie in the lower half of the box, left and
    // right of the middle: the lit one changes sides.
    const Region left{0.3, 0.55, 0.2, 0.1, {}};
    const Region right{0.5, 0.55, 0.2, 0.1, {}};
    EXPECT_GT(ShareDiffering(Enlarge(first, left, 1), Enlarge(second, left, 1), 24), 0.02);
    EXPECT_GT(ShareDiffering(Enlarge(first, right, 1), Enlarge(second, right, 1), 24), 0.02);
}

TEST_F(RoadPictures, TheScreensTextsReadBack)
{
    for (const Shot& rShot : Shots()) {
        if (rShot.words.empty() && !rShot.bFigures && rShot.regions.empty()) continue;
        std::string sError;
        const std::string sText = Lower(ReadText(ShotPath(rShot.pszName), &sError));
        ASSERT_TRUE(sError.empty()) << sError;
        std::string sAllText = sText;  // the page's and the parts' text: where figures are looked for
        for (const char* pszWord : rShot.words) {
            EXPECT_NE(sText.find(Lower(pszWord)), std::string::npos)
                << rShot.pszName << ": \"" << pszWord << "\" not read; read:\n" << sText;
        }
        for (size_t i = 0; i < rShot.regions.size(); ++i) {
            const Region& rRegion = rShot.regions[i];
            Picture whole;
            ASSERT_TRUE(ReadPicture(ShotPath(rShot.pszName), &whole));
            const Picture part = Enlarge(whole, rRegion, 3);
            // Written next to the shots, where it can be looked at.
            const std::string sPart = FolderOf(rShot.pszName) + "/" + rShot.pszName + ".part" + std::to_string(i) + ".png";
            ASSERT_NE(stbi_write_png(sPart.c_str(), static_cast<int>(part.uWidth), static_cast<int>(part.uHeight), 3,
                                     part.rgb.data(), static_cast<int>(part.uWidth * 3)),
                      0)
                << sPart;
            // A part is one block of text lines.
            const std::string sPartText = Lower(ReadTextAs(sPart, "--psm 6", &sError));
            ASSERT_TRUE(sError.empty()) << sError;
            for (const char* pszWord : rRegion.words) {
                EXPECT_NE(sPartText.find(Lower(pszWord)), std::string::npos)
                    << sPart << ": \"" << pszWord << "\" not read; read:\n" << sPartText;
            }
            sAllText += "\n" + sPartText;
        }
        if (rShot.bFigures) {
            EXPECT_TRUE(
                std::any_of(sAllText.begin(), sAllText.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
                << rShot.pszName << ": no figure read; read:\n" << sAllText;
        }
    }
}

// The costume break's cut-in frames the screen captured at the break: the
// window in the middle of its plate (the model's 648 x 128 window of the
// 960 x 544 screen, a little inside its edge) holds that picture, not the
// plate's own dark blue. The empty plate the cut-in once showed (a
// translucent navy box over the fight) had more than eight in ten of these
// pixels dark and bluish; the captured fight, its walls, floor and fighters, has
// few, and colours far apart.
TEST_F(RoadPictures, TheCostumeBreaksCutInFramesTheCapturedPicture)
{
    Picture shot;
    ASSERT_TRUE(ReadPicture(ShotPath("late_tower_cutin"), &shot));
    const Picture window = Enlarge(shot, Region{0.2, 0.45, 0.6, 0.18, {}}, 1);
    const size_t uPixels = static_cast<size_t>(window.uWidth) * window.uHeight;
    ASSERT_GT(uPixels, 0u);
    std::array<double, 3> mean = {0, 0, 0};
    size_t uDarkBlue = 0;
    for (size_t i = 0; i < uPixels; ++i) {
        const u8* p = &window.rgb[i * 3];
        for (int c = 0; c < 3; ++c) mean[c] += p[c];
        if (p[2] > p[0] + 10 && std::max({p[0], p[1], p[2]}) < 110) ++uDarkBlue;
    }
    for (double& m : mean) m /= static_cast<double>(uPixels);
    size_t uApart = 0;
    for (size_t i = 0; i < uPixels; ++i) {
        const u8* p = &window.rgb[i * 3];
        for (int c = 0; c < 3; ++c) {
            if (std::abs(p[c] - mean[c]) > 32.0) {
                ++uApart;
                break;
            }
        }
    }
    EXPECT_LT(static_cast<double>(uDarkBlue) / static_cast<double>(uPixels), 0.25)
        << "the cut-in's window is the plate's dark blue, not the captured picture";
    EXPECT_GT(static_cast<double>(uApart) / static_cast<double>(uPixels), 0.1)
        << "the cut-in's window is (nearly) one flat colour";
}

// The share of pixels (0..1) of the rows from fTop to fBottom (shares of
// the height) that pass a colour test.
template <typename ColourTest>
double ShareOfRows(const Picture& rPicture, double fTop, double fBottom, ColourTest test)
{
    const u32 uY0 = static_cast<u32>(fTop * rPicture.uHeight);
    const u32 uY1 = std::min(static_cast<u32>(fBottom * rPicture.uHeight), rPicture.uHeight);
    size_t uCount = 0, uPixels = 0;
    for (u32 y = uY0; y < uY1; ++y) {
        for (u32 x = 0; x < rPicture.uWidth; ++x) {
            ++uPixels;
            if (test(rPicture.At(x, y))) ++uCount;
        }
    }
    return uPixels != 0 ? static_cast<double>(uCount) / static_cast<double>(uPixels) : 0.0;
}

// A view of the field rather than of a wall close up: fewer than six in ten
// pixels are the bricks' red, and the sky's blue shows along the top (the
// top tenth of the rows). The back of the field's border wall seen from
// 100 units (the view mode's camera beyond it) filled more than eight in
// ten pixels with bricks and showed no sky.
::testing::AssertionResult ShowsTheField(const Picture& rPicture)
{
    const double fBrick = ShareOfRows(rPicture, 0.0, 1.0, [](const u8* p) {
        return p[0] > 110 && p[0] > p[1] + 40 && p[0] > p[2] + 50;
    });
    const double fSky = ShareOfRows(rPicture, 0.0, 0.1, [](const u8* p) { return p[2] > p[0] + 25 && p[2] > 140; });
    if (fBrick < 0.6 && fSky > 0.1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "bricks " << fBrick << " of the picture, sky " << fSky << " of its top";
}

// The stage's view mode looks at the leader from behind, from its pause
// view's distance: at the floor's start that camera stands beyond the
// field's border wall, which it sees through (the wall is drawn from inside
// only), and after a turn round the leader inside the field. The picture
// the view mode once showed there, a brick wall filling the screen
// (tests/pictures/fixtures), fails the same test.
TEST_F(RoadPictures, TheStagesViewModeShowsTheFieldNotAWall)
{
    Picture shot;
    ASSERT_TRUE(ReadPicture(ShotPath("late_tower_view"), &shot));
    EXPECT_TRUE(ShowsTheField(shot)) << "late_tower_view";
    const char* pszSource = std::getenv("ORV_SOURCE_DIR");
    Picture wall;
    ASSERT_TRUE(ReadPicture(std::string(pszSource != nullptr ? pszSource : ".") +
                                "/tests/pictures/fixtures/stage_view_wall.png",
                            &wall));
    EXPECT_FALSE(ShowsTheField(wall));
}

std::string ReadWhole(const std::string& sPath, bool* pOk)
{
    std::ifstream in(sPath, std::ios::binary);
    *pOk = static_cast<bool>(in);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(RoadPictures, BothBackendsRecordTheSameDraws)
{
    const char* pszHeadless = std::getenv("ORV_ROAD_SHOTS_HEADLESS");
    ASSERT_NE(pszHeadless, nullptr) << "ORV_ROAD_SHOTS_HEADLESS is not set: run through CTest";
    for (const Shot& rShot : Shots()) {
        if (!rShot.bStill || !rShot.bSameDraws) continue;
        bool bWindow = false, bHeadless = false;
        const std::string sWindow = ReadWhole(ShotFolder() + "/" + rShot.pszName + ".draws.txt", &bWindow);
        const std::string sHeadless =
            ReadWhole(std::string(pszHeadless) + "/" + rShot.pszName + ".draws.txt", &bHeadless);
        ASSERT_TRUE(bWindow && bHeadless) << rShot.pszName << ": a draw list is missing";
        EXPECT_FALSE(sWindow.empty()) << rShot.pszName << " drew nothing";
        EXPECT_EQ(sWindow, sHeadless) << rShot.pszName;
    }
}

TEST_F(RoadPictures, EveryShotMatchesItsReferencePicture)
{
    constexpr u32 kShrink = 4;
    for (const Shot& rShot : Shots()) {
        if (!rShot.bStill) continue;
        Picture picture;
        ASSERT_TRUE(ReadPicture(ShotPath(rShot.pszName), &picture)) << rShot.pszName;
        const Picture small = Shrink(picture, kShrink);
        const std::string sReference = ReferencePath(rShot.pszName);
        if (golden::UpdateRequested()) {
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(sReference).parent_path(), error);
            const int iOk = stbi_write_png(sReference.c_str(), static_cast<int>(small.uWidth),
                                           static_cast<int>(small.uHeight), 3, small.rgb.data(),
                                           static_cast<int>(small.uWidth * 3));
            ADD_FAILURE() << (iOk != 0 ? "rewrote " : "could not write ") << sReference
                          << " (ORV_UPDATE_GOLDEN=1); run again without it to compare";
            continue;
        }
        Picture reference;
        ASSERT_TRUE(ReadPicture(sReference, &reference)) << "(ORV_UPDATE_GOLDEN=1 writes it)";
        // Timing moves a few things between runs (the title's drifting
        // stars): a hundredth of the picture may differ by more than an
        // eighth of the range.
        EXPECT_LT(ShareDiffering(small, reference, 32), 0.01)
            << rShot.pszName << " differs from " << sReference << " (review it; ORV_UPDATE_GOLDEN=1 rewrites it)";
    }
}

}  // namespace
