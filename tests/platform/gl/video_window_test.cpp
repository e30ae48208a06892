// The video window on the window backend: a decoded movie picture shown in
// the device window at the video window's letterboxed placement, black
// around it, and nothing shown once the window is hidden.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/gl/gl_fixture.h"
#include "platform/clock.h"
#include "platform/headless/media_headless.h"
#include "platform/media.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_movie_sound.h"
#include "tools/movie_writer.h"

namespace {

class GlVideoWindowTest : public GlPictureTest {
protected:
    void SetUp() override
    {
        GlPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        plat::SetClock(&m_clock);
        // The movie's sound goes to a device that needs no sound card.
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        plat::ResetHeadlessMediaReport();
        plat::SetMediaDecoding(&plat::CreateDecodingMediaGraph);
        m_sPath = (std::filesystem::temp_directory_path() / ("orv_gl_movie_" + std::to_string(::getpid()) + ".mpg"))
                      .string();
        MovieSpec spec;
        spec.bMovingBar = false;
        spec.uFrames = 10;
        ASSERT_TRUE(WriteMovieFile(m_sPath, spec));
    }
    void TearDown() override
    {
        for (plat::MediaUnknown* p : {static_cast<plat::MediaUnknown*>(m_pVideo),
                                      static_cast<plat::MediaUnknown*>(m_pControl),
                                      static_cast<plat::MediaUnknown*>(m_pEvents),
                                      static_cast<plat::MediaUnknown*>(m_pGraph)}) {
            if (p != nullptr) p->Release();
        }
        plat::SetMediaDecoding(nullptr);
        plat::SetClock(nullptr);
        plat::ResetHeadlessMediaReport();
        if (!m_sPath.empty()) std::filesystem::remove(m_sPath);
        GlPictureTest::TearDown();
    }

    plat::VirtualClock m_clock;
    std::string m_sPath;
    plat::MediaGraph* m_pGraph = nullptr;
    plat::MediaControl* m_pControl = nullptr;
    plat::MediaEvents* m_pEvents = nullptr;
    plat::VideoWindow* m_pVideo = nullptr;
};

TEST_F(GlVideoWindowTest, ADecodedPictureIsShownAtItsLetterboxedPlaceAndGoesWhenHidden)
{
    ASSERT_EQ(plat::CreateMediaGraph(&m_pGraph), plat::MEDIA_OK);
    ASSERT_EQ(m_pGraph->RenderFile(m_sPath.c_str()), plat::MEDIA_OK);
    ASSERT_EQ(m_pGraph->QueryControl(&m_pControl), plat::MEDIA_OK);
    ASSERT_EQ(m_pGraph->QueryEvents(&m_pEvents), plat::MEDIA_OK);
    ASSERT_EQ(m_pGraph->QueryVideoWindow(&m_pVideo), plat::MEDIA_OK);

    // Nothing decoded yet: nothing to show.
    EXPECT_FALSE(plat::PresentVideoWindow(m_pDevice));

    // The 64 x 48 window letterboxed to 16:9: 64 x 36 from row 6.
    ASSERT_EQ(m_pVideo->SetOwner(m_hWindow), plat::MEDIA_OK);
    ASSERT_EQ(m_pVideo->SetWindowPosition(0, 6, static_cast<s32>(WIDTH), 36), plat::MEDIA_OK);
    ASSERT_EQ(m_pVideo->SetVisible(true), plat::MEDIA_OK);
    ASSERT_EQ(m_pControl->Run(), plat::MEDIA_OK);
    bool bShown = false;
    for (int i = 0; i < 30 && !bShown; ++i) {
        m_clock.Advance(16667);
        s32 iCode = 0;
        std::intptr_t p1 = 0, p2 = 0;
        m_pEvents->GetEvent(&iCode, &p1, &p2, 0);
        bShown = plat::PresentVideoWindow(m_pDevice);
    }
    ASSERT_TRUE(bShown) << "no picture within half a second of play";

    const MovieSpec spec;
    const u32 uMovie = 0xFF000000u | u32(spec.aColour[0]) << 16 | u32(spec.aColour[1]) << 8 | spec.aColour[2];
    struct Case {
        u32 x, y, uColor, uTolerance;
    } cases[] = {{32, 24, uMovie, 12}, {2, 8, uMovie, 12}, {60, 40, uMovie, 12},
                 {32, 2, BLACK, 0},    {32, 5, BLACK, 0},   {32, 43, BLACK, 0}};
    for (const Case& c : cases) {
        u32 uPixel = 0;
        ASSERT_TRUE(m_pRenderer->ReadWindowPixel(c.x, c.y, &uPixel));
        EXPECT_TRUE(NearColor(uPixel, c.uColor, c.uTolerance)) << c.x << ", " << c.y;
    }

    // The next pictures at the same place keep the black around them.
    for (int i = 0; i < 6; ++i) {
        m_clock.Advance(16667);
        s32 iCode = 0;
        std::intptr_t p1 = 0, p2 = 0;
        m_pEvents->GetEvent(&iCode, &p1, &p2, 0);
        ASSERT_TRUE(plat::PresentVideoWindow(m_pDevice));
    }
    // Moved down, the picture leaves black behind it.
    ASSERT_EQ(m_pVideo->SetWindowPosition(0, 12, static_cast<s32>(WIDTH), 30), plat::MEDIA_OK);
    ASSERT_TRUE(plat::PresentVideoWindow(m_pDevice));
    const Case after[] = {{32, 2, BLACK, 0},    {32, 8, BLACK, 0},    {32, 11, BLACK, 0},
                          {32, 14, uMovie, 12}, {60, 40, uMovie, 12}, {32, 43, BLACK, 0}};
    for (const Case& c : after) {
        u32 uPixel = 0;
        ASSERT_TRUE(m_pRenderer->ReadWindowPixel(c.x, c.y, &uPixel));
        EXPECT_TRUE(NearColor(uPixel, c.uColor, c.uTolerance)) << c.x << ", " << c.y << " after the move";
    }

    // The sound went to the speakers while the movie ran, and stops with it.
    plat::SdlMovieSound* pSound = plat::GetSdlMovieSound();
    ASSERT_NE(pSound, nullptr);
    EXPECT_NE(pSound->GetDevice(), 0u);
    ASSERT_EQ(m_pControl->Stop(), plat::MEDIA_OK);
    EXPECT_EQ(pSound->GetDevice(), 0u);

    // A hidden video window shows nothing; the game's frames come back.
    ASSERT_EQ(m_pVideo->SetVisible(false), plat::MEDIA_OK);
    EXPECT_FALSE(plat::PresentVideoWindow(m_pDevice));
}

}  // namespace
