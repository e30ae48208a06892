// What the program gets from the platform before and after a backend puts
// its parts in: the audio engine's default, the decoder under the headless
// movie graphs, the backend table's fixed headless entry.
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/gfx_backend.h"
#include "platform/headless/media_headless.h"
#include "platform/media.h"

using namespace plat;

namespace {

// A stand-in engine factory: remembers that it was asked and makes no engine.
int g_iLastFactory = 0;
AudioResult FactoryOne(u32, AudioEngine**)
{
    g_iLastFactory = 1;
    return AUDIO_NOT_INITIALIZED;
}
AudioResult FactoryTwo(u32, AudioEngine**)
{
    g_iLastFactory = 2;
    return AUDIO_INVALID_ARG;
}

class BackendInstallTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        SetAudioEngineFactory(nullptr);
        SetDefaultAudioEngineFactory(nullptr);
        SetMediaDecoding(nullptr);
        ResetHeadlessMediaConfig();
        ResetHeadlessMediaReport();
        g_iLastFactory = 0;
    }
};

TEST_F(BackendInstallTest, AnEngineComesFromTheTestsFactoryElseTheDefaultElseNone)
{
    struct Case {
        AudioEngineFactory pfnOverride, pfnDefault;
        AudioResult eExpected;
        int iAsked;
    };
    const Case cases[] = {
        {nullptr, nullptr, AUDIO_FAIL, 0},  // no engine library installed: no sound
        {nullptr, &FactoryOne, AUDIO_NOT_INITIALIZED, 1},
        {&FactoryTwo, &FactoryOne, AUDIO_INVALID_ARG, 2},
        {&FactoryTwo, nullptr, AUDIO_INVALID_ARG, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << c.iAsked);
        SetAudioEngineFactory(c.pfnOverride);
        SetDefaultAudioEngineFactory(c.pfnDefault);
        g_iLastFactory = 0;
        AudioEngine* pEngine = reinterpret_cast<AudioEngine*>(&g_iLastFactory);
        EXPECT_EQ(CreateAudioEngine(0, &pEngine), c.eExpected);
        EXPECT_EQ(pEngine, nullptr);
        EXPECT_EQ(g_iLastFactory, c.iAsked);
    }
    SetAudioEngineFactory(nullptr);
    SetDefaultAudioEngineFactory(&FactoryOne);
    g_iLastFactory = 0;
    EXPECT_EQ(CreateAudioEngine(0, nullptr), AUDIO_INVALID_ARG);
    EXPECT_EQ(g_iLastFactory, 0) << "a null out pointer reaches no factory";
}

// A stand-in decoder: it sees the sink and the refused roles, and fails.
MediaSink* g_pSeenSink = nullptr;
u32 g_uSeenRoles = 0;
MediaResult RefusingDecoder(MediaSink* pSink, u32 uRefusedRoles, MediaGraph**)
{
    g_pSeenSink = pSink;
    g_uSeenRoles = uRefusedRoles;
    return MEDIA_INVALID_DATA;
}

TEST_F(BackendInstallTest, HeadlessGraphsNeedAnInstalledDecoder)
{
    MediaGraph* pGraph = reinterpret_cast<MediaGraph*>(&g_uSeenRoles);
    EXPECT_EQ(CreateMediaGraph(&pGraph), MEDIA_FAIL);
    EXPECT_EQ(pGraph, nullptr);
    EXPECT_EQ(GetHeadlessMediaReport().uGraphsCreated, 0u);

    HeadlessMediaConfig config;
    config.uRefusedRoles = MEDIA_ROLE_AUDIO | MEDIA_ROLE_EVENTS;
    SetHeadlessMediaConfig(config);
    SetMediaDecoding(&RefusingDecoder);
    g_pSeenSink = nullptr;
    // The decoder's failure is the caller's; the sink made for it is not left behind.
    EXPECT_EQ(CreateMediaGraph(&pGraph), MEDIA_INVALID_DATA);
    EXPECT_EQ(pGraph, nullptr);
    EXPECT_NE(g_pSeenSink, nullptr);
    EXPECT_EQ(g_uSeenRoles, MEDIA_ROLE_AUDIO | MEDIA_ROLE_EVENTS);
    EXPECT_EQ(GetHeadlessMediaReport().uGraphsCreated, 0u);
}

Result FakeDisplay(Display**) { return RESULT_NOT_AVAILABLE; }

TEST_F(BackendInstallTest, TheHeadlessEntryCannotBeReplacedNorAnEntryLeftIncomplete)
{
    const GraphicsBackend refused[] = {
        {"headless", &FakeDisplay},
        {nullptr, &FakeDisplay},
        {"other", nullptr},
    };
    for (const GraphicsBackend& rEntry : refused) {
        EXPECT_FALSE(AddGraphicsBackend(rEntry)) << (rEntry.pszName ? rEntry.pszName : "(no name)");
    }
    EXPECT_FALSE(SelectGraphicsBackend("other"));
    ASSERT_TRUE(SelectGraphicsBackend("headless"));
    Display* pDisplay = nullptr;
    ASSERT_EQ(CreateDisplay(DISPLAY_VERSION, &pDisplay), RESULT_OK) << "still the headless display";
    pDisplay->Release();
}

}  // namespace
