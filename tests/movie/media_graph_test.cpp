// The platform's media graph on the headless backend: the writer's movies
// decode to their pictures and tone, last their real length on the clock,
// hold still while paused, and bad files are refused.
#include "movie_fixture.h"

#include <fstream>
#include <iterator>

#include "platform/image_file.h"

using namespace movietest;

namespace {

// Plays movie files through the platform's media graph and checks the headless backend's report
// against what the movies contain. Render opens a file and fetches the control and event
// interfaces, then a test calls Run and steps the fixture's virtual clock by hand, so no real time
// passes. After moving the clock, tests poll GetEvent before they read the report. The report is
// global state, which the base fixture resets around each test, so its counts belong to one test
// alone. Graph, control and events are reference counted and are released before the base
// teardown.
class MediaGraphTest : public MovieTest {
protected:
    void TearDown() override
    {
        // The casts give the three pointers one common type, which the braced list needs. The
        // graph comes last, after the interfaces that were queried from it.
        for (plat::MediaUnknown* p : {static_cast<plat::MediaUnknown*>(m_pControl),
                                      static_cast<plat::MediaUnknown*>(m_pEvents),
                                      static_cast<plat::MediaUnknown*>(m_pGraph)}) {
            // Pointers stay null when a test never calls Render, or when the file was refused.
            if (p) {
                p->Release();
            }
        }
        // The base teardown resets the report and takes away the decoder and the clock, so the
        // graph has to be gone by then.
        MovieTest::TearDown();
    }

    // Control and events are fetched only after a successful render, so callers assert MEDIA_OK
    // before using them. Call it once per test: a second call would overwrite pointers that still
    // hold references.
    plat::MediaResult Render(const std::string& sPath)
    {
        EXPECT_EQ(plat::CreateMediaGraph(&m_pGraph), plat::MEDIA_OK);
        const plat::MediaResult eResult = m_pGraph->RenderFile(sPath.c_str());
        if (eResult == plat::MEDIA_OK) {
            EXPECT_EQ(m_pGraph->QueryControl(&m_pControl), plat::MEDIA_OK);
            EXPECT_EQ(m_pGraph->QueryEvents(&m_pEvents), plat::MEDIA_OK);
        }
        return eResult;
    }
    // Steps the clock a frame at a time until the completion event; the
    // microseconds played, or -1 when it did not come within iLimit frames.
    s64 PlayToEnd(int iLimit)
    {
        // Measuring from the current clock value leaves out any time played or paused before this
        // call.
        const u64 uStart = m_Clock.GetMicroseconds();
        // Each round polls before it advances, so an event already due gives 0. The result is
        // otherwise a whole number of frames: an end at 1000000 us is seen after 60 steps, at
        // 1000020.
        for (int i = 0; i < iLimit; ++i) {
            s32 iCode = 0;
            std::intptr_t p1 = 0;
            std::intptr_t p2 = 0;
            if (m_pEvents->GetEvent(&iCode, &p1, &p2, 1) == plat::MEDIA_OK) {
                EXPECT_EQ(iCode, plat::MEDIA_EVENT_COMPLETE);
                return static_cast<s64>(m_Clock.GetMicroseconds() - uStart);
            }
            m_Clock.Advance(kFrameUs);
        }
        return -1;
    }

    // Each of these holds a reference of its own, given back in TearDown.
    plat::MediaGraph* m_pGraph = nullptr;
    plat::MediaControl* m_pControl = nullptr;
    plat::MediaEvents* m_pEvents = nullptr;
};

TEST_F(MediaGraphTest, PlaysEveryPictureAndTheToneForTheMoviesRealLength)
{
    ASSERT_EQ(Render(MoviePath("short.mpg")), plat::MEDIA_OK);
    const plat::HeadlessMediaReport opened = plat::GetHeadlessMediaReport();
    // The picture size is known once the file is rendered, before Run.
    EXPECT_EQ(opened.uWidth, 160u);
    EXPECT_EQ(opened.uHeight, 96u);

    ASSERT_EQ(m_pControl->Run(), plat::MEDIA_OK);
    // 200 frames are about 3.3 s, ample for a one-second movie. A timeout returns -1 and fails the
    // lower bound below.
    const s64 iPlayed = PlayToEnd(200);
    const s64 iLength = m_pGraph->GetLengthUs();
    // One second of pictures; the tone's last block may reach a little past it.
    EXPECT_GE(iLength, 1000000);
    EXPECT_LT(iLength, 1000000 + 60000);
    EXPECT_GE(iPlayed, iLength - 1000);
    // The end is noticed only at a poll, so up to one frame may be added to the length.
    EXPECT_LE(iPlayed, iLength + static_cast<s64>(kFrameUs));

    const plat::HeadlessMediaReport report = plat::GetHeadlessMediaReport();
    EXPECT_EQ(report.uFramesShown, 30u);
    // The last picture is shown 29/30 s after the first (the video may start
    // a little after the sound).
    EXPECT_GE(report.iLastFrameUs, 966000);
    EXPECT_LE(report.iLastFrameUs, 966667 + 30000);
    EXPECT_EQ(report.iEndCode, plat::MEDIA_EVENT_COMPLETE);
    EXPECT_EQ(report.iLengthUs, iLength);
    // One second at 44100 Hz; the tolerance of 1152 is about 26 ms of sound.
    EXPECT_NEAR(static_cast<f64>(report.uAudioFrames), 44100.0, 1152.0);
    EXPECT_EQ(report.uAudioRate, 44100u);
    // The expected peak is about 0.488 of 16-bit full scale, with room for the loss in coding.
    EXPECT_NEAR(report.fAudioPeak, 16000.0 / 32768.0, 0.08);

    // The centre of the last picture is the plain colour (B, G, R, A in memory).
    ASSERT_EQ(report.lastFrame.size(), 160u * 96u * 4u);
    // Row 48, column 80 of a 160 by 96 picture: pixel 7760, byte 31040.
    const u8* pCentre = &report.lastFrame[(48u * 160u + 80u) * 4u];
    const MovieSpec spec = ShortSpec();
    // The spec lists red first and memory has blue first, so the indices run opposite ways. The
    // colours get a tolerance because the coding is lossy; alpha must be exact.
    EXPECT_NEAR(pCentre[2], spec.aColour[0], 8);
    EXPECT_NEAR(pCentre[1], spec.aColour[1], 8);
    EXPECT_NEAR(pCentre[0], spec.aColour[2], 8);
    EXPECT_EQ(pCentre[3], 255);
}

TEST_F(MediaGraphTest, APausedGraphHoldsItsPositionAndAStoppedOneEndsNothing)
{
    ASSERT_EQ(Render(MoviePath("long.mpg")), plat::MEDIA_OK);
    ASSERT_EQ(m_pControl->Run(), plat::MEDIA_OK);
    m_Clock.Advance(500000);
    s32 iCode = 0;
    std::intptr_t p1 = 0;
    std::intptr_t p2 = 0;
    EXPECT_EQ(m_pEvents->GetEvent(&iCode, &p1, &p2, 1), plat::MEDIA_NO_EVENT);
    const u64 uShown = plat::GetHeadlessMediaReport().uFramesShown;
    // Half a second at 30 pictures a second is 15, plus the one shown at time zero.
    EXPECT_NEAR(static_cast<f64>(uShown), 16.0, 1.0);

    ASSERT_EQ(m_pControl->Pause(), plat::MEDIA_OK);
    m_Clock.Advance(10000000);  // ten seconds paused
    EXPECT_EQ(m_pEvents->GetEvent(&iCode, &p1, &p2, 1), plat::MEDIA_NO_EVENT);
    EXPECT_EQ(plat::GetHeadlessMediaReport().uFramesShown, uShown);
    EXPECT_EQ(plat::GetHeadlessMediaReport().eState, plat::MEDIA_STATE_PAUSED);

    // The rest of the movie plays after the pause: 2.5 s more.
    ASSERT_EQ(m_pControl->Run(), plat::MEDIA_OK);
    const s64 iPlayed = PlayToEnd(400);
    // PlayToEnd starts after the pause, so only the unplayed rest counts. The 20 ms tolerance is a
    // little more than one 16.667 ms frame.
    EXPECT_NEAR(static_cast<f64>(iPlayed), static_cast<f64>(m_pGraph->GetLengthUs() - 500000), 20000.0);
    // The count runs across the pause: 90 pictures in all, none lost or shown twice.
    EXPECT_EQ(plat::GetHeadlessMediaReport().uFramesShown, 90u);
}

TEST_F(MediaGraphTest, FilesThatCannotBePlayedAreRefused)
{
    struct Case {
        const char* pszFile;
        plat::MediaResult eResult;
    };
    // The fixture never writes missing.mpg, while damaged.mpg exists but holds 4096 generated
    // bytes that are no movie.
    const Case aCases[] = {
        {"missing.mpg", plat::MEDIA_FILE_NOT_FOUND},
        {"damaged.mpg", plat::MEDIA_INVALID_DATA},
    };
    for (const Case& c : aCases) {
        // A local graph for each case leaves the fixture's pointers null, so TearDown has nothing
        // to release here.
        plat::MediaGraph* pGraph = nullptr;
        ASSERT_EQ(plat::CreateMediaGraph(&pGraph), plat::MEDIA_OK);
        EXPECT_EQ(pGraph->RenderFile(MoviePath(c.pszFile).c_str()), c.eResult) << c.pszFile;
        plat::MediaControl* pControl = nullptr;
        // The control interface can be had even after a refused file; it is Run that reports that
        // nothing was rendered.
        ASSERT_EQ(pGraph->QueryControl(&pControl), plat::MEDIA_OK);
        EXPECT_EQ(pControl->Run(), plat::MEDIA_NOT_RENDERED) << c.pszFile;
        pControl->Release();
        // A count of zero shows that the refused render left no reference behind. The control must
        // be released first for this to hold.
        EXPECT_EQ(pGraph->Release(), 0u);
    }
    EXPECT_EQ(plat::GetHeadlessMediaReport().uGraphsClosed, 2u);
}

TEST_F(MediaGraphTest, AMovieCutShortPlaysWhatIsThereAndCompletes)
{
    // This file is the first half of the bytes of the three-second movie. Bytes do not map exactly
    // to time, hence the wide bounds around 1.5 s and the loose picture count.
    ASSERT_EQ(Render(MoviePath("cut.mpg")), plat::MEDIA_OK);
    ASSERT_EQ(m_pControl->Run(), plat::MEDIA_OK);
    const s64 iPlayed = PlayToEnd(400);
    EXPECT_GT(iPlayed, 500000);
    EXPECT_LT(iPlayed, 2500000);
    const u64 uShown = plat::GetHeadlessMediaReport().uFramesShown;
    EXPECT_GT(uShown, 10u);
    EXPECT_LT(uShown, 90u);
}

TEST_F(MediaGraphTest, VolumeAndBalanceGiveTheSoundsGains)
{
    ASSERT_EQ(Render(MoviePath("short.mpg")), plat::MEDIA_OK);
    plat::BasicAudio* pAudio = nullptr;
    ASSERT_EQ(m_pGraph->QueryAudio(&pAudio), plat::MEDIA_OK);
    // These three values each lie one step outside the accepted range.
    EXPECT_EQ(pAudio->SetVolume(1), plat::MEDIA_INVALID_ARG);
    EXPECT_EQ(pAudio->SetVolume(-10001), plat::MEDIA_INVALID_ARG);
    EXPECT_EQ(pAudio->SetBalance(10001), plat::MEDIA_INVALID_ARG);
    ASSERT_EQ(pAudio->SetVolume(-2000), plat::MEDIA_OK);  // -20 dB: a tenth
    ASSERT_EQ(pAudio->SetBalance(-600), plat::MEDIA_OK);  // right side 6 dB down
    ASSERT_EQ(m_pControl->Run(), plat::MEDIA_OK);
    m_Clock.Advance(100000);
    s32 iCode = 0;
    std::intptr_t p1 = 0;
    std::intptr_t p2 = 0;
    m_pEvents->GetEvent(&iCode, &p1, &p2, 1);
    const plat::HeadlessMediaReport report = plat::GetHeadlessMediaReport();
    // Volume is in hundredths of a decibel: 10^(-20/20) = 0.1. The negative balance leaves the
    // left side at that gain and lowers the right by 10^(-6/20) = 0.501187, to about 0.0501.
    EXPECT_NEAR(report.fGainLeft, 0.1f, 1e-4f);
    EXPECT_NEAR(report.fGainRight, 0.1f * 0.501187f, 1e-4f);
    ASSERT_EQ(pAudio->SetVolume(plat::MEDIA_VOLUME_SILENT), plat::MEDIA_OK);
    m_Clock.Advance(100000);
    m_pEvents->GetEvent(&iCode, &p1, &p2, 1);
    // Silence must be exactly zero, not merely a very small gain.
    EXPECT_EQ(plat::GetHeadlessMediaReport().fGainLeft, 0.0f);
    pAudio->Release();
}

}  // namespace

namespace {

// Damage in the middle of a stream: every 97th byte of the second half
// flipped. The graph keeps playing what it can and reaches its end about
// when the undamaged movie would (a damaged time stamp once put the end of
// the sound hours away).
TEST_F(MediaGraphTest, DamageInsideTheStreamStillEndsThePlay)
{
    const std::string sPath = MoviePath("flipped.mpg");
    // The damage goes into a copy because other tests share long.mpg. Overwriting lets the test
    // run again within the same process.
    std::filesystem::copy_file(MoviePath("long.mpg"), sPath, std::filesystem::copy_options::overwrite_existing);
    std::vector<char> bytes(std::filesystem::file_size(sPath));
    {
        FILE* pFile = std::fopen(sPath.c_str(), "rb");
        ASSERT_NE(pFile, nullptr);
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), pFile), bytes.size());
        std::fclose(pFile);
    }
    // The first half stays intact, so the file still opens. XOR with 0xFF inverts all bits, so
    // each byte touched is sure to change.
    for (size_t i = bytes.size() / 2; i < bytes.size(); i += 97) {
        bytes[i] = static_cast<char>(bytes[i] ^ 0xFF);
    }
    {
        FILE* pFile = std::fopen(sPath.c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), pFile);
        std::fclose(pFile);
    }
    ASSERT_EQ(Render(sPath), plat::MEDIA_OK);
    ASSERT_EQ(m_pControl->Run(), plat::MEDIA_OK);
    const s64 iPlayed = PlayToEnd(600);
    EXPECT_GT(iPlayed, 1000000);
    // The undamaged movie lasts 3 s; two more seconds are allowed. The 600 polls cover about 10 s,
    // so a late end is measured rather than lost as a timeout.
    EXPECT_LT(iPlayed, 3000000 + 2 * 1000000);
    EXPECT_GT(plat::GetHeadlessMediaReport().uFramesShown, 40u);
}

TEST_F(MediaGraphTest, AMovieWithSoundOnlyLastsAsLongAsItsSound)
{
    MovieSpec spec;
    // With no pictures the file has no video, so the report keeps a width of zero.
    spec.uFrames = 0;
    spec.uAudioMs = 500;
    const std::string sPath = MoviePath("sound_only.mpg");
    ASSERT_TRUE(WriteMovieFile(sPath, spec));
    ASSERT_EQ(Render(sPath), plat::MEDIA_OK);
    EXPECT_EQ(plat::GetHeadlessMediaReport().uWidth, 0u);
    ASSERT_EQ(m_pControl->Run(), plat::MEDIA_OK);
    const s64 iPlayed = PlayToEnd(200);
    EXPECT_GE(iPlayed, 500000);
    EXPECT_LE(iPlayed, 500000 + 60000);
    EXPECT_EQ(plat::GetHeadlessMediaReport().uFramesShown, 0u);
    // Half of 44100 frames for 500 ms of tone.
    EXPECT_NEAR(static_cast<f64>(plat::GetHeadlessMediaReport().uAudioFrames), 22050.0, 1152.0);
}

// A shot of the video window: the latest picture where the window places
// it, black around it; nothing while no picture is shown.
TEST_F(MediaGraphTest, TheVideoWindowsShotIsTheLatestPictureInItsPlace)
{
    const std::string sShot = GetMovieFiles().sRoot + "/video_window.png";
    // Removing an earlier shot ensures that the file read below was written by this run.
    std::remove(sShot.c_str());
    ASSERT_EQ(Render(MoviePath("long.mpg")), plat::MEDIA_OK);
    plat::VideoWindow* pVideo = nullptr;
    ASSERT_EQ(m_pGraph->QueryVideoWindow(&pVideo), plat::MEDIA_OK);
    // In a 240 by 136 shot this leaves borders of 40 pixels left and right and 20 above and below.
    ASSERT_EQ(pVideo->SetWindowPosition(40, 20, 160, 96), plat::MEDIA_OK);
    ASSERT_EQ(pVideo->SetVisible(true), plat::MEDIA_OK);
    EXPECT_FALSE(plat::WriteVideoWindowPng(240, 136, sShot.c_str())) << "no picture before the movie runs";

    ASSERT_EQ(m_pControl->Run(), plat::MEDIA_OK);
    m_Clock.Advance(300000);
    s32 iCode = 0;
    std::intptr_t p1 = 0;
    std::intptr_t p2 = 0;
    m_pEvents->GetEvent(&iCode, &p1, &p2, 1);
    ASSERT_TRUE(plat::WriteVideoWindowPng(240, 136, sShot.c_str()));
    std::ifstream file(sShot, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    plat::DecodedImage image;
    ASSERT_EQ(plat::DecodeImageFile(bytes.data(), bytes.size(), &image), plat::RESULT_OK);
    ASSERT_EQ(image.info.uWidth, 240u);
    ASSERT_EQ(image.info.uHeight, 136u);
    ASSERT_EQ(image.info.eFormat, plat::FMT_R8G8B8);
    const plat::ImageLevel& rLevel = image.levels[0];
    // B, G, R bytes.
    const auto Pixel = [&](u32 x, u32 y) { return &rLevel.bytes[y * rLevel.uPitch + x * 3]; };
    const MovieSpec spec = LongSpec();
    // Window offset plus picture position gives 120, 80 in the shot. Picture row 60 is clear of
    // the moving bar in the top quarter.
    const u8* pCentre = Pixel(40 + 80, 20 + 60);
    EXPECT_NEAR(pCentre[2], spec.aColour[0], 8);
    EXPECT_NEAR(pCentre[1], spec.aColour[1], 8);
    EXPECT_NEAR(pCentre[0], spec.aColour[2], 8);
    // The last three points touch the picture's edges: column 39 is just left of it, column 200
    // (40 + 160) just right, and row 116 (20 + 96) just below.
    for (const auto [x, y] : {std::pair<u32, u32>{10, 10}, {239, 135}, {39, 60}, {200, 60}, {120, 116}}) {
        const u8* p = Pixel(x, y);
        EXPECT_EQ(p[0] | p[1] | p[2], 0) << "black outside the picture at " << x << ", " << y;
    }

    ASSERT_EQ(pVideo->SetVisible(false), plat::MEDIA_OK);
    EXPECT_FALSE(plat::WriteVideoWindowPng(240, 136, sShot.c_str())) << "a hidden video window shows nothing";
    // Shown again so that the next refusal comes from the zero width, and the one after it from
    // Stop, not from a hidden window.
    ASSERT_EQ(pVideo->SetVisible(true), plat::MEDIA_OK);
    EXPECT_FALSE(plat::WriteVideoWindowPng(0, 136, sShot.c_str()));
    ASSERT_EQ(m_pControl->Stop(), plat::MEDIA_OK);
    EXPECT_FALSE(plat::WriteVideoWindowPng(240, 136, sShot.c_str())) << "a stopped movie shows nothing";
    pVideo->Release();
}

}  // namespace
