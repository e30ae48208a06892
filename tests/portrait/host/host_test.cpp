// The host's context, clock and arena memory, and a portrait's life: load,
// drawing, motions moving its rectangle, lip-sync, release and load again.
#include "facehost_fixture.h"

#include <algorithm>
#include <cmath>

#include "portrait/face_create.h"
#include "portrait/face_instance.h"
#include "portrait/face_interface.h"
#include "portrait/face_layers.h"
#include "portrait/face_lipsync.h"
#include "portrait/face_register.h"
#include "portrait/face_settings.h"
#include "tools/face_motion_writer.h"
#include "tools/lipsync_writer.h"

namespace {

TEST_F(FaceHostTest, ContextHeightIsAlwaysTheSixteenByNineHeightOfTheWidth)
{
    EXPECT_EQ(1280, FaceHostGetContext()->nScreenWidth);
    EXPECT_EQ(720, FaceHostGetContext()->nScreenHeight) << "not the back buffer's 1024";
    EXPECT_EQ(FACE_HOST_GRID, FaceGridColumns());
    EXPECT_EQ(FACE_HOST_GRID, FaceGridRows());
    EXPECT_EQ(0, FaceEyelidPasses());
    struct Case {
        s32 nWidth, nHeight;
    };
    for (const Case c : {Case{1000, 562}, Case{1366, 768}, Case{800, 450}, Case{1, 0}}) {
        SetBackBufferSize(c.nWidth, 600);
        FaceHostRelease();
        EXPECT_EQ(1, FaceHostReinit()) << c.nWidth;
        EXPECT_EQ(c.nHeight, FaceHostGetContext()->nScreenHeight) << c.nWidth;
        EXPECT_EQ(FACE_HOST_GRID, FaceGridColumns());
    }
}

TEST_F(FaceHostTest, PortraitTimeIsTheTickSinceTheClockStartRefreshedOnlyByTick)
{
    EXPECT_EQ(1000u, FaceHostStartClock());
    AdvanceMs(250);
    EXPECT_EQ(0, FaceHostGetTime()) << "nothing moves before the frame's tick";
    FaceHostTick();
    EXPECT_EQ(250, FaceHostGetTime());
    AdvanceMs(16);
    EXPECT_EQ(250, FaceHostGetTime());
    FaceHostTick();
    EXPECT_EQ(266, FaceHostGetTime());

    // The millisecond tick wraps at 32 bits; the time runs on across it.
    m_clock.SetMicroseconds((0x1'0000'0000ull - 100) * 1000);
    EXPECT_EQ(0xFFFFFF9Cu, FaceHostStartClock());
    AdvanceMs(300);
    EXPECT_EQ(200u, FaceHostGetTickCount());
    FaceHostTick();
    EXPECT_EQ(300, FaceHostGetTime());

    // A re-initialisation keeps the clock.
    FaceHostRelease();
    FaceHostReinit();
    FaceHostTick();
    EXPECT_EQ(300, FaceHostGetTime());
}

TEST_F(FaceHostTest, RuntimeMemoryComesFromArenaTwelveAndItsExhaustionIsErrorThree)
{
    const s32 nFree = GetArena(ARENA_PORTRAIT)->GetRemaining();
    void* p = FaceHostAlloc(100);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 4);
    EXPECT_LT(GetArena(ARENA_PORTRAIT)->GetRemaining(), nFree);
    EXPECT_EQ(0, FaceHostFree(p));
    EXPECT_EQ(nFree, GetArena(ARENA_PORTRAIT)->GetRemaining());
    EXPECT_EQ(0, FaceHostFree(nullptr));
    void* pEmpty = FaceHostAlloc(0);
    EXPECT_NE(nullptr, pEmpty) << "an empty table still gets a block";
    FaceHostFree(pEmpty);
    EXPECT_EQ(nullptr, FaceHostAlloc(0x80000000u)) << "more than the arena can be asked for";

    LoadDemo();
    EXPECT_LT(GetArena(ARENA_PORTRAIT)->GetRemaining(), nFree) << "the instance lives in arena 12";
    m_portrait.Release();
    EXPECT_EQ(nFree, GetArena(ARENA_PORTRAIT)->GetRemaining());

    // Without the arena every allocation fails: the runtime sees null.
    ReleaseArenas();
    const FacePortraitPackDesc pack = DemoPortraitPack();
    FaceGetLastError();
    EXPECT_EQ(0, m_portrait.Load(pack.model.data(), static_cast<s32>(pack.model.size()), pack.tex.data(),
                                 static_cast<s32>(pack.tex.size())));
    EXPECT_EQ(FACE_ERROR_MEMORY, FaceGetLastError());
    EXPECT_EQ(nullptr, m_portrait.pInstance);
    EXPECT_EQ(nullptr, m_portrait.pBaseTexture);
    ASSERT_TRUE(SetupArenas());
}

TEST_F(FaceHostTest, LoadedPortraitHasItsBaseTextureAndMotions)
{
    LoadDemo();
    FaceInstance* p = m_portrait.pInstance;
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, m_portrait.pBaseTexture);
    EXPECT_EQ(m_portrait.pBaseTexture, p->apLayerTexture[FACE_BASE_LAYER_ID]);
    u32 uWidth = 0;
    EXPECT_EQ(256u * 256u, Pixels(m_portrait.pBaseTexture, &uWidth).size());
    EXPECT_EQ(3, m_portrait.GetLayerCount());
    EXPECT_EQ(2, m_portrait.nMotionCount);
    EXPECT_NE(nullptr, m_portrait.ppMotions[0]);
    EXPECT_NE(nullptr, m_portrait.ppMotions[1]);
    for (FaceTexture* t : m_portrait.apLayerTextures) {
        EXPECT_EQ(nullptr, t) << "the game reads no side files";
    }
    EXPECT_EQ(1, m_portrait.SetLipSyncTracks(5, 6, 7));
    EXPECT_EQ(-1, m_portrait.SetLipSyncTracks(5, 6, 8));
    m_portrait.SetLayerVisible(1, 0);
    s32 nVisible = -1;
    FaceGetLayerState(p, 1, 0, &nVisible);
    EXPECT_EQ(0, nVisible);
    m_portrait.SetLayerOpacity(2, 0.25f);
    f32 fOpacity = 0.0f;
    FaceGetLayerOpacity(p, 2, 1, &fOpacity);
    EXPECT_EQ(0.25f, fOpacity);
}

TEST_F(FaceHostTest, DemoPortraitDrawsEveryFlatPieceFromItsBaseTexture)
{
    // The game registers the base texture only: every piece takes its
    // rectangle of that atlas from the portrait's part records.
    LoadDemo();
    ASSERT_EQ(plat::RESULT_OK, m_pDevice->BeginScene());
    FaceHostPrepareDraw();
    ASSERT_EQ(1, m_portrait.Draw(0, 0, 400, 400));
    FaceHostFinishDraw();
    m_pDevice->EndScene();
    // Lips, eyes, lids, lashes, brows, teeth, shadows, the face and the hair.
    const std::vector<s32> pieces = {0, 1, 3, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 30, 32};
    std::vector<s32> drawn;
    for (s32 i = 0; i < FACE_DRAW_IDS; ++i) {
        if (m_portrait.pInstance->pbDrawn[i] != 0) {
            drawn.push_back(i);
        }
    }
    EXPECT_EQ(pieces, drawn);
    const std::vector<plat::DrawRecord> draws = plat::AsChecked(m_pDevice)->GetCurrentFrame().draws;
    ASSERT_EQ(pieces.size(), draws.size());
    for (const plat::DrawRecord& r : draws) {
        EXPECT_TRUE(r.Ok()) << r.pszError;
        EXPECT_EQ(m_portrait.pBaseTexture->pTexture->GetSerial(), r.auTextures[0]);
        EXPECT_GT(r.uPrimitiveCount, 0u);
    }
}

// The pieces sample the atlas clamped and filtered whatever the draw before
// left on stage 0: wrapped, a piece whose picture touches an edge of the
// atlas bled that edge along the opposite side of its quad, a thin line
// over the scene.
TEST_F(FaceHostTest, PortraitPiecesSampleClampedAndFilteredWhateverCameBefore)
{
    LoadDemo();
    ASSERT_EQ(plat::RESULT_OK, m_pDevice->BeginScene());
    m_pDevice->SetSamplerState(0, plat::SAMP_ADDRESS_U, plat::ADDRESS_WRAP);
    m_pDevice->SetSamplerState(0, plat::SAMP_ADDRESS_V, plat::ADDRESS_WRAP);
    m_pDevice->SetSamplerState(0, plat::SAMP_MAG_FILTER, plat::FILTER_POINT);
    m_pDevice->SetSamplerState(0, plat::SAMP_MIN_FILTER, plat::FILTER_POINT);
    FaceHostPrepareDraw();
    ASSERT_EQ(1, m_portrait.Draw(0, 0, 400, 400));
    FaceHostFinishDraw();
    m_pDevice->EndScene();
    const std::vector<plat::DrawRecord> draws = plat::AsChecked(m_pDevice)->GetCurrentFrame().draws;
    ASSERT_FALSE(draws.empty());
    for (const plat::DrawRecord& r : draws) {
        EXPECT_EQ(u32(plat::ADDRESS_CLAMP), r.SamplerState(0, plat::SAMP_ADDRESS_U));
        EXPECT_EQ(u32(plat::ADDRESS_CLAMP), r.SamplerState(0, plat::SAMP_ADDRESS_V));
        EXPECT_EQ(u32(plat::FILTER_LINEAR), r.SamplerState(0, plat::SAMP_MAG_FILTER));
        EXPECT_EQ(u32(plat::FILTER_LINEAR), r.SamplerState(0, plat::SAMP_MIN_FILTER));
    }
}

TEST_F(FaceHostTest, EmptyOrRefusedPortraitDoesNothing)
{
    // A refused model block leaves the portrait empty: every operation is a
    // no-op with its neutral value.
    std::vector<u8> bad = DemoPortraitPack().model;
    bad[0] ^= 0xFF;
    EXPECT_EQ(0, m_portrait.Load(bad.data(), static_cast<s32>(bad.size()), nullptr, 0));
    EXPECT_EQ(nullptr, m_portrait.pInstance);
    s32 x = 1, y = 2, w = 3, h = 4;
    m_portrait.Update(&x, &y, &w, &h);
    EXPECT_EQ(1, x);
    EXPECT_EQ(4, h);
    EXPECT_EQ(-1, m_portrait.PlayMotion(0, 300, 0));
    EXPECT_TRUE(m_portrait.IsMotionIdle());
    EXPECT_EQ(0, m_portrait.Draw(0, 0, 100, 100));
    EXPECT_EQ(0, m_portrait.GetLayerCount());
    EXPECT_EQ(-1, m_portrait.SetLipSyncTracks(0, 1, 2));
    m_portrait.PlayLipSync(nullptr, 0, 100, 300);
    m_portrait.StopLipSync();
    m_portrait.HoldLipSync();
    m_portrait.ResumeLipSync();
    m_portrait.SetLayerVisible(0, 1);
    m_portrait.SetLayerOpacity(0, 1.0f);
    m_portrait.SelectPartVariant(8, 1);
    m_portrait.RestartClock();

    // A texture block that cannot be read leaves the portrait without a base
    // texture but loaded.
    const FacePortraitPackDesc pack = DemoPortraitPack();
    EXPECT_EQ(8, m_portrait.Load(pack.model.data(), static_cast<s32>(pack.model.size()), pack.tex.data(), 11));
    EXPECT_NE(nullptr, m_portrait.pInstance);
    EXPECT_EQ(nullptr, m_portrait.pBaseTexture);
}

TEST_F(FaceHostTest, PlayedMotionMovesTheRectangleUntilItEnds)
{
    LoadDemo();
    FaceHostTick();
    m_portrait.RestartClock();
    s32 x = 10, y = 20, w = 400, h = 200;
    m_portrait.Update(&x, &y, &w, &h);
    EXPECT_EQ(10, x) << "the automatic animation leaves the rectangle alone";
    EXPECT_EQ(400, w);

    AdvanceMs(16);
    FaceHostTick();
    ASSERT_EQ(1, m_portrait.PlayMotion(0, 0, 0));
    EXPECT_FALSE(m_portrait.IsMotionIdle());

    AdvanceMs(50);
    FaceHostTick();
    m_portrait.Update(&x, &y, &w, &h);
    EXPECT_EQ(10 + 50, x) << "x += trunc(400 × 0.125)";
    EXPECT_EQ(20, y);
    EXPECT_EQ(400, w);
    EXPECT_FALSE(m_portrait.IsMotionIdle());
    const u32 uStart = static_cast<u32>(m_portrait.ppMotions[0]->nStartTime);
    AdvanceMs(16);
    FaceHostTick();
    EXPECT_EQ(0, m_portrait.PlayMotion(0, 300, 0)) << "the current motion is not restarted";
    EXPECT_EQ(uStart, static_cast<u32>(m_portrait.ppMotions[0]->nStartTime));

    // Six frames at 30 a second: over after 200 ms.
    s32 nFrames = 0;
    while (!m_portrait.IsMotionIdle() && nFrames < 100) {
        AdvanceMs(16);
        FaceHostTick();
        x = 10, y = 20, w = 400, h = 200;
        m_portrait.Update(&x, &y, &w, &h);
        ++nFrames;
    }
    ASSERT_TRUE(m_portrait.IsMotionIdle());
    EXPECT_EQ(10, x) << "the frame the motion ends leaves the caller's rectangle";
    EXPECT_EQ(400, w);

    // A second motion scales as well.
    ASSERT_EQ(1, m_portrait.PlayMotion(1, 0, 0));
    AdvanceMs(40);
    FaceHostTick();
    x = 10, y = 20, w = 400, h = 200;
    m_portrait.Update(&x, &y, &w, &h);
    EXPECT_EQ(10 - 50, x);
    EXPECT_EQ(500, w);
    EXPECT_EQ(250, h);

    // A pose outside the motion list starts the change to no motion.
    EXPECT_EQ(1, m_portrait.PlayMotion(7, 0, 0));
    EXPECT_EQ(nullptr, m_portrait.pInstance->pNextMotion);
}

TEST_F(FaceHostTest, TwoPortraitsOfOneFrameShareItsTime)
{
    LoadDemo();
    FaceHostPortrait other = {};
    other.Clear();
    ASSERT_EQ(8, other.Load(m_pack.model.data(), static_cast<s32>(m_pack.model.size()), m_pack.tex.data(),
                            static_cast<s32>(m_pack.tex.size())));
    AdvanceMs(40);
    FaceHostTick();
    s32 x = 0, y = 0, w = 100, h = 100;
    m_portrait.Update(&x, &y, &w, &h);
    AdvanceMs(7);  // time passing within the frame changes nothing
    other.Update(&x, &y, &w, &h);
    EXPECT_EQ(m_portrait.pInstance->nAutoTime, other.pInstance->nAutoTime);
    EXPECT_EQ(static_cast<u32>(FaceHostGetTime()), other.pInstance->nAutoTime);
    other.Release();
}

TEST_F(FaceHostTest, LipSyncClipIsBuiltFromTheEnvelope)
{
    LoadDemo();
    LipSyncEnvelopeDesc env;
    env.nSampleRate = 60;
    env.samples = MakeTalkSamples(90, 3);
    const std::vector<u8> block = WriteLipSyncEnvelope(env);
    m_portrait.PlayLipSync(block.data(), static_cast<u32>(block.size()), 100, 300);
    EXPECT_EQ(0.6f, m_portrait.sLipSync.fGain);
    EXPECT_EQ(60, m_portrait.sLipSync.nSampleRate);
    EXPECT_EQ(0.0f, m_portrait.sLipSync.fStartProgress);
    EXPECT_EQ(90, m_portrait.sLipSync.nSampleCount);
    EXPECT_EQ(block.data() + 44, m_portrait.sLipSync.pSamples) << "the samples stay in the block";
    EXPECT_EQ(&m_portrait.sLipSync, m_portrait.pInstance->sLipSync.sMouth.pClip);
    EXPECT_EQ(1500, m_portrait.pInstance->sLipSync.nDuration) << "90 samples at 60 a second";

    // An envelope whose count runs past its bytes only stops the lip-sync.
    LipSyncEnvelopeDesc cut = env;
    cut.nCount = 5000;
    const std::vector<u8> bad = WriteLipSyncEnvelope(cut);
    m_portrait.PlayLipSync(bad.data(), static_cast<u32>(bad.size()), 100, 300);
    EXPECT_EQ(90, m_portrait.sLipSync.nSampleCount);
    m_portrait.StopLipSync();
}

TEST_F(FaceHostTest, ReleaseEmptiesThePortraitAndItLoadsAgain)
{
    // Without motions: no array, and release frees the instance and textures.
    const FacePortraitPackDesc pack = DemoPortraitPack();
    ASSERT_EQ(8, m_portrait.Load(pack.model.data(), static_cast<s32>(pack.model.size()), pack.tex.data(),
                                 static_cast<s32>(pack.tex.size())));
    m_portrait.AllocMotions(0);
    EXPECT_EQ(0, m_portrait.nMotionCount);
    EXPECT_EQ(nullptr, m_portrait.ppMotions);
    m_portrait.SetMotion(pack.anims[0].data(), static_cast<s32>(pack.anims[0].size()), 0);
    m_portrait.Release();

    LoadDemo();
    ASSERT_EQ(1, m_portrait.PlayMotion(0, 0, 0));
    m_portrait.Release();
    EXPECT_EQ(nullptr, m_portrait.pInstance);
    EXPECT_EQ(nullptr, m_portrait.ppMotions);
    EXPECT_EQ(nullptr, m_portrait.pBaseTexture);
    EXPECT_EQ(0, m_portrait.nMotionCount);
    EXPECT_TRUE(m_portrait.IsMotionIdle());
    for (FaceTexture* t : m_portrait.apFixedTextures) {
        EXPECT_EQ(nullptr, t);
    }
    m_portrait.Release();  // twice is harmless

    LoadDemo();
    EXPECT_NE(nullptr, m_portrait.pInstance);
    EXPECT_NE(nullptr, m_portrait.pBaseTexture);
    EXPECT_EQ(1, m_portrait.PlayMotion(1, 0, 0));
}

TEST_F(FaceHostTest, MotionsReplacedDuringACrossFadeAreNoLongerSampled)
{
    LoadDemo();
    FaceHostTick();
    m_portrait.RestartClock();
    ASSERT_EQ(1, m_portrait.PlayMotion(0, 0, 0));
    AdvanceMs(16);
    FaceHostTick();
    ASSERT_EQ(1, m_portrait.PlayMotion(1, 300, 0));  // fading from 0 to 1
    ASSERT_NE(nullptr, m_portrait.pInstance->pNextMotion);
    const FacePortraitPackDesc pack = DemoPortraitPack();

    // One motion replaced in place, then the whole list again: neither the
    // current nor the incoming motion may point at what was freed.
    m_portrait.SetMotion(pack.anims[1].data(), static_cast<s32>(pack.anims[1].size()), 1);
    EXPECT_EQ(nullptr, m_portrait.pInstance->pNextMotion);
    m_portrait.AllocMotions(static_cast<s32>(pack.anims.size()));
    EXPECT_EQ(nullptr, m_portrait.pInstance->pMotion);
    s32 x = 10, y = 20, w = 400, h = 200;
    for (int i = 0; i < 4; ++i) {
        AdvanceMs(16);
        FaceHostTick();
        m_portrait.Update(&x, &y, &w, &h);  // the sanitizer sees a freed motion read here
    }
    for (size_t i = 0; i < pack.anims.size(); ++i) {
        m_portrait.SetMotion(pack.anims[i].data(), static_cast<s32>(pack.anims[i].size()), static_cast<s32>(i));
    }
    EXPECT_EQ(1, m_portrait.PlayMotion(0, 0, 0)) << "the new list plays";
}


// The story character's portraits of the demo set (pose 1 stored
// big-endian at an older version, with baked tables; pose 2 at version 6):
// what the expressions and motions of the story scene switch must be in
// them, and poses 0 and 1 must hold the same face.
class StoryPortraitTest : public FaceHostTest {
protected:
    void LoadPose(FaceHostPortrait* pPortrait, const FacePortraitPackDesc& pack)
    {
        pPortrait->Clear();
        ASSERT_EQ(16, pPortrait->Load(pack.model.data(), static_cast<s32>(pack.model.size()), pack.tex.data(),
                                      static_cast<s32>(pack.tex.size())));
        pPortrait->AllocMotions(static_cast<s32>(pack.anims.size()));
        for (size_t i = 0; i < pack.anims.size(); ++i) {
            pPortrait->SetMotion(pack.anims[i].data(), static_cast<s32>(pack.anims[i].size()), static_cast<s32>(i));
            ASSERT_NE(nullptr, pPortrait->ppMotions[i]) << "motion " << i << " error " << FaceGetLastError();
        }
    }

    // Draws the portrait once; the draw ids it drew.
    std::vector<s32> Drawn(FaceHostPortrait* pPortrait)
    {
        EXPECT_EQ(plat::RESULT_OK, m_pDevice->BeginScene());
        FaceHostPrepareDraw();
        EXPECT_EQ(1, pPortrait->Draw(0, 0, 400, 400));
        FaceHostFinishDraw();
        m_pDevice->EndScene();
        std::vector<s32> ids;
        for (s32 i = 0; i < FACE_DRAW_IDS; ++i) {
            if (pPortrait->pInstance->pbDrawn[i] != 0) ids.push_back(i);
        }
        return ids;
    }
};

TEST_F(StoryPortraitTest, BothPosesCarryTheSameFaceInEitherByteOrder)
{
    const FacePortraitPackDesc packs[2] = {DemoStoryPortraitPack(0), DemoStoryPortraitPack(1)};
    EXPECT_EQ('I', packs[0].model[0]);
    EXPECT_EQ('M', packs[1].model[0]) << "pose 1 is stored big-endian";
    FaceHostPortrait other = {};
    LoadPose(&m_portrait, packs[0]);
    LoadPose(&other, packs[1]);
    const FaceInstance* a = m_portrait.pInstance;
    const FaceInstance* b = other.pInstance;
    ASSERT_EQ(a->nLayerCount, b->nLayerCount);
    EXPECT_EQ(15, a->nLayerCount);
    for (s32 i = 0; i < a->nLayerCount; ++i) {
        EXPECT_EQ(a->pLayers[i].nLayerId, b->pLayers[i].nLayerId) << i;
        EXPECT_EQ(a->pLayers[i].bVisible, b->pLayers[i].bVisible) << i;
        EXPECT_EQ(a->pLayers[i].afRectSize[0], b->pLayers[i].afRectSize[0]) << i;
    }
    ASSERT_EQ(a->nVariantPartCount, b->nVariantPartCount);
    EXPECT_EQ(12, a->nVariantPartCount);
    for (s32 i = 0; i < a->nVariantPartCount; ++i) {
        EXPECT_EQ(a->pVariantParts[i].nPartId, b->pVariantParts[i].nPartId) << i;
        EXPECT_EQ(a->pVariantParts[i].afTexRect[1], b->pVariantParts[i].afTexRect[1]) << i;
    }
    EXPECT_EQ(a->sChannelWaves.aEntry[0].nDelay, b->sChannelWaves.aEntry[0].nDelay);
    EXPECT_EQ(a->nExpressionCount, b->nExpressionCount);
    EXPECT_NE(nullptr, a->pBakedData) << "every pose carries its tables baked";
    EXPECT_NE(nullptr, b->pBakedData) << "every pose carries its tables baked";
    other.Release();
}

// The features (eyes, lid rings, brows, lips) are drawn under the head
// matrix, the layer meshes follow it by their torso weights. The game reads
// no gray maps, so the weights come baked: in every pose whose head turns
// (all but the far-off one) the face and the hair above the chin (y up,
// the chin at about 0.23) follow the head wholly, the shoulders not at
// all. A face that stayed with the body would leave its lids and eyes
// stepping off it whenever the head turned.
TEST_F(StoryPortraitTest, EveryPoseTurnsItsFaceAndHairWithTheHead)
{
    for (s32 nPose = 0; nPose < DEMO_STORY_PORTRAIT_POSES; ++nPose) {
        if (nPose == 4) continue;   // far off the head keeps still (below)
        LoadPose(&m_portrait, DemoStoryPortraitPack(nPose));
        const FaceInstance* p = m_portrait.pInstance;
        for (s32 nLayer : {0, nPose == 3 ? 3 : 2}) {
            SCOPED_TRACE("pose " + std::to_string(nPose) + " layer " + std::to_string(nLayer));
            s32 nPoints = 0;
            const f32* pBase = FaceGetLayerBasePoints(p, nLayer, &nPoints);
            const f32* pWeight = FaceGetLayerTorsoWeights(p, nLayer);
            ASSERT_NE(nullptr, pBase);
            ASSERT_NE(nullptr, pWeight);
            ASSERT_GT(nPoints, 100);
            s32 nHead = 0, nBody = 0;
            for (s32 i = 0; i < nPoints; ++i) {
                const f32 y = pBase[2 * i + 1];
                if (y >= 0.3f) {
                    EXPECT_FLOAT_EQ(1.0f, pWeight[i]) << "point " << i << " at y " << y;
                    ++nHead;
                } else if (y <= 0.1f) {
                    EXPECT_FLOAT_EQ(0.0f, pWeight[i]) << "point " << i << " at y " << y;
                    ++nBody;
                }
            }
            EXPECT_GT(nHead, 0);
            EXPECT_GT(nBody, 0);
        }
        m_portrait.Release();
    }
}

// Far off (pose 4) the block carries no baked tables: the runtime works
// out the channel offsets of the face's keys itself. The open-mouth track
// (channel 5) drops the jaw: three keys under the mouth line (y 0.3) pull
// the chin down by 0.045 each where they weigh, so points just under the
// line in the middle move down; the forehead, far from every key, and the
// portrait's border stay. Without gray maps every depth and torso weight
// is 0, which is sound only because the head never turns there.
TEST_F(StoryPortraitTest, FarOffWorksOutItsOwnOffsetsAndKeepsItsHeadStill)
{
    LoadPose(&m_portrait, DemoStoryPortraitPack(4));
    const FaceInstance* p = m_portrait.pInstance;
    EXPECT_EQ(nullptr, p->pBakedData);
    for (s32 a = 0; a < 3; ++a) {
        EXPECT_EQ(0.0f, p->sAutoSettings.afSwayAmplitude[a]) << "axis " << a;
    }
    s32 nPoints = 0;
    const f32* pBase = FaceGetLayerBasePoints(p, 0, &nPoints);
    const f32* pOffsets = FaceGetLayerChannelOffsets(p, 0);
    const f32* pWeight = FaceGetLayerTorsoWeights(p, 0);
    ASSERT_NE(nullptr, pBase);
    ASSERT_NE(nullptr, pOffsets);
    ASSERT_NE(nullptr, pWeight);
    ASSERT_GT(nPoints, 100);
    const s32 C = p->nChannelCount;
    s32 nJaw = 0, nStill = 0;
    for (s32 i = 0; i < nPoints; ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        const f32 x = pBase[2 * i], y = pBase[2 * i + 1];
        const f32* o = pOffsets + 2 * (static_cast<size_t>(i) * C + 5);
        EXPECT_EQ(0.0f, pWeight[i]);
        if (x == 0.0f || x == 1.0f || y == 0.0f || y == 1.0f) {
            EXPECT_EQ(0.0f, o[0]);
            EXPECT_EQ(0.0f, o[1]);
        } else if (std::fabs(x - 0.5f) < 0.05f && y > 0.25f && y < 0.29f) {
            EXPECT_LT(o[1], -0.02f) << "the jaw drops";
            ++nJaw;
        } else if (y > 0.75f) {
            EXPECT_NEAR(0.0f, o[1], 1e-4f) << "the forehead stays";
            ++nStill;
        }
    }
    EXPECT_GT(nJaw, 0);
    EXPECT_GT(nStill, 0);
    // Idle, it blinks and breathes but the head keeps still.
    for (s32 k = 0; k < 200; ++k) {
        AdvanceMs(16);
        FaceHostTick();
        s32 x = 0, y = 0, w = 400, h = 400;
        m_portrait.Update(&x, &y, &w, &h);
        for (f32 f : m_portrait.pInstance->afHeadAngle) ASSERT_EQ(0.0f, f) << "update " << k;
    }
}

// A breeze in her hair: channel 8 carries a wave of its own (delay 1500 ms,
// 2.7 degrees per 30 ms, amplitude 1) from the clock's restart. Its phase
// starts at -90 (output -0.5) and holds through the delay, then climbs to
// 180 (output 1) 270 / 2.7 x 30 = 3000 ms later, and comes back to 0 at 360
// another 2000 ms on. The channel pushes the crown sideways and leaves the
// mouth alone.
TEST_F(StoryPortraitTest, ABreezeSwaysTheHairOnItsOwnWave)
{
    LoadPose(&m_portrait, DemoStoryPortraitPack(0));
    const FaceInstance* p = m_portrait.pInstance;
    s32 nPoints = 0;
    const f32* pBase = FaceGetLayerBasePoints(p, 2, &nPoints);
    const f32* pOffsets = FaceGetLayerChannelOffsets(p, 2);
    ASSERT_NE(nullptr, pBase);
    ASSERT_NE(nullptr, pOffsets);
    s32 nCrown = 0;
    for (s32 i = 0; i < nPoints; ++i) {
        const f32 x = pBase[2 * i], y = pBase[2 * i + 1];
        const f32* o = pOffsets + 2 * (static_cast<size_t>(i) * p->nChannelCount + 8);
        if (std::fabs(x - 0.5f) < 0.05f && std::fabs(y - 0.88f) < 0.02f) {
            EXPECT_GT(o[0], 0.005f) << "point " << i;
            ++nCrown;
        } else if (y < 0.4f) {
            EXPECT_NEAR(0.0f, o[0], 1e-4f) << "point " << i;
        }
    }
    EXPECT_GT(nCrown, 0);
    FaceHostTick();
    m_portrait.RestartClock();
    f32 fHeldLow = 1.0f, fHeldHigh = -1.0f, fTop = -1.0f, fAfter = 1.0f;
    for (s32 nMs = 16; nMs <= 7000; nMs += 16) {
        AdvanceMs(16);
        FaceHostTick();
        s32 x = 0, y = 0, w = 400, h = 400;
        m_portrait.Update(&x, &y, &w, &h);
        const f32 f = p->sIdle.pfOutput[8];
        if (nMs <= 1400) {
            fHeldLow = std::min(fHeldLow, f);
            fHeldHigh = std::max(fHeldHigh, f);
        }
        if (nMs >= 4300 && nMs <= 4700) fTop = std::max(fTop, f);
        if (nMs >= 6400 && nMs <= 6600) fAfter = std::min(fAfter, f);
    }
    EXPECT_FLOAT_EQ(-0.5f, fHeldLow) << "held through the delay";
    EXPECT_FLOAT_EQ(-0.5f, fHeldHigh) << "held through the delay";
    EXPECT_GT(fTop, 0.95f) << "at the top of its swing";
    EXPECT_LT(fAfter, 0.15f) << "back again";
    m_portrait.Release();
}

TEST_F(StoryPortraitTest, ExpressionLayersAndBrowVariantsOfTheStoryShow)
{
    for (s32 nPose = 0; nPose < DEMO_STORY_PORTRAIT_POSES; ++nPose) {
        LoadPose(&m_portrait, DemoStoryPortraitPack(nPose));
        const std::vector<s32> plain = Drawn(&m_portrait);
        // The face and the hair (the close-up's eyeball model draws its
        // hair as an extra layer, id 3).
        for (s32 nPiece : {30, nPose == 3 ? 33 : 32}) {
            EXPECT_NE(plain.end(), std::find(plain.begin(), plain.end(), nPiece)) << nPose << " " << nPiece;
        }
        // The angry face of model 0: base face 3 (layers 7 to 9, tracks 13
        // to 15), its own layers 21, 28, 33 and brow variant 7.
        for (s32 nLayer : {7, 8, 9, 21, 28, 33}) {
            m_portrait.SetLayerVisible(nLayer, 1);
            m_portrait.SetLayerOpacity(nLayer, 1.0f);
        }
        // Versions 6 and 12 stored part ids in one byte: no brow variants.
        const s32 nBrow = nPose == 2 || nPose == 4 ? 0 : 7;
        for (s32 nType : {8, 9}) {
            m_portrait.SelectPartVariant(nType, 7);
            EXPECT_EQ(nBrow, FaceGetPartVariant(m_portrait.pInstance, nType)) << nPose;
        }
        EXPECT_EQ(1, m_portrait.SetLipSyncTracks(13, 14, 15)) << nPose;
        const std::vector<s32> angry = Drawn(&m_portrait);
        // Far off (pose 4) has no layer records: nothing to show.
        const bool bLayers = nPose != 4;
        for (s32 nLayer : {7, 8, 9, 21, 28, 33}) {
            EXPECT_EQ(plain.end(), std::find(plain.begin(), plain.end(), 30 + nLayer)) << nPose << " " << nLayer;
            EXPECT_EQ(bLayers, angry.end() != std::find(angry.begin(), angry.end(), 30 + nLayer))
                << nPose << " " << nLayer;
        }
        for (const plat::DrawRecord& r : plat::AsChecked(m_pDevice)->GetCurrentFrame().draws) {
            EXPECT_TRUE(r.Ok()) << r.pszError;
        }
        m_portrait.Release();
    }
}

TEST_F(StoryPortraitTest, EveryMotionMovesThePortraitAndEnds)
{
    for (s32 nPose = 0; nPose < DEMO_STORY_PORTRAIT_POSES; ++nPose) {
        LoadPose(&m_portrait, DemoStoryPortraitPack(nPose));
        for (s32 m = 0; m < m_portrait.nMotionCount; ++m) {
            AdvanceMs(16);
            FaceHostTick();
            ASSERT_EQ(1, m_portrait.PlayMotion(m, 300, 0)) << nPose << " " << m;
            f32 fHeadMax = 0.0f;
            s32 nMoved = 0, nFrames = 0;
            while (!m_portrait.IsMotionIdle() && nFrames < 1000) {
                AdvanceMs(16);
                FaceHostTick();
                s32 x = 0, y = 0, w = 400, h = 400;
                m_portrait.Update(&x, &y, &w, &h);
                nMoved += (x != 0 || w != 400) ? 1 : 0;
                for (f32 f : m_portrait.pInstance->afHeadAngle) fHeadMax = std::max(fHeadMax, std::fabs(f));
                ++nFrames;
            }
            EXPECT_TRUE(m_portrait.IsMotionIdle()) << nPose << " " << m;
            if (nPose == 4) {
                EXPECT_EQ(0.0f, fHeadMax) << "far off the head keeps still: motion " << m;
                EXPECT_GT(nMoved, 0) << "far off she sways as she waves: motion " << m;
            } else {
                EXPECT_GT(fHeadMax, 3.0f) << "the head moves: pose " << nPose << " motion " << m;
            }
            EXPECT_GT(nFrames, 30) << nPose << " " << m;
            if ((nPose < 2 && m == 1) || (nPose == 0 && m == 2)) {
                EXPECT_GT(nMoved, 0) << "leans and jumps move the rectangle: pose " << nPose << " motion " << m;
            }
        }
        m_portrait.Release();
    }
}

// A brow's picture covers the region around its eye's anchor point (shape
// values 0, 1 right and 2, 3 left): from anchor - (0.125, 0.0625), a quarter
// of the portrait each way, its part rectangle read in that region's units.
// Where that puts it, every brow of every pose (the plain brows, parts 14
// and 15, and the variants of part types 8 and 9) lies over its eye (parts 6
// and 7), spanning most of the eye's width, and above the eye's top by no
// more than a tenth of the portrait; a brow over the eye would cover it.
TEST(StoryPortraitBrows, EveryBrowSitsJustAboveItsEye)
{
    auto part = [](const FaceMotionDesc& d, s32 nId) -> const FacePartRecord* {
        for (const FacePartRecord& r : d.parts) {
            if (r.nPartId == nId) return &r;
        }
        return nullptr;
    };
    for (s32 nPose = 0; nPose < DEMO_STORY_PORTRAIT_POSES; ++nPose) {
        const FaceMotionDesc d = DemoStoryPortraitMotion(nPose);
        for (s32 nSide = 0; nSide < 2; ++nSide) {
            const FacePartRecord* pEye = part(d, 6 + nSide);
            ASSERT_NE(pEye, nullptr) << "pose " << nPose;
            const f32* e = pEye->afPosRect;
            const f32 x0 = d.afShape[size_t(2 * nSide)] - 0.125f, y0 = d.afShape[size_t(2 * nSide + 1)] - 0.0625f;
            std::vector<s32> ids = {14 + nSide};
            for (s32 v = 0; v < FACE_VARIANTS_PER_TYPE; ++v) {
                ids.push_back(FACE_VARIANT_PART_ID + FACE_VARIANTS_PER_TYPE * (8 + nSide) + v);
            }
            for (s32 nId : ids) {
                const FacePartRecord* pBrow = part(d, nId);
                if (pBrow == nullptr) continue;
                SCOPED_TRACE("pose " + std::to_string(nPose) + " part " + std::to_string(nId));
                const f32* b = pBrow->afPosRect;
                for (s32 k = 0; k < 4; ++k) {
                    EXPECT_GE(b[k], 0.0f) << "inside the region";
                    EXPECT_LE(b[k], 1.0f) << "inside the region";
                }
                const f32 fLeft = x0 + b[0] * 0.25f, fRight = x0 + b[2] * 0.25f;
                const f32 fBottom = y0 + b[1] * 0.25f, fTop = y0 + b[3] * 0.25f;
                const f32 fOver = std::min(fRight, e[2]) - std::max(fLeft, e[0]);
                EXPECT_GE(fOver, 0.8f * (e[2] - e[0])) << "over its eye";
                EXPECT_GE(fBottom, e[3]) << "above the eye's top";
                EXPECT_LE(fTop, e[3] + 0.1f) << "near the eye";
            }
        }
    }
}

// A lid ring draws the face's own picture over the eye, moved down by the
// lid, and fades out over its first and last cell. The painted eye and its
// lid line reach 0.05 of the portrait either side of the eye's centre (the
// eye anchor); they must lie where the ring is opaque, or a blink leaves the
// ends of the lid line and of the eye white behind, cut off by a step.
TEST(StoryPortraitEyes, TheLidRingsCoverThePaintedEyesWithTheirOpaquePart)
{
    for (s32 nPose = 0; nPose < DEMO_STORY_PORTRAIT_POSES; ++nPose) {
        const FaceMotionDesc d = DemoStoryPortraitMotion(nPose);
        for (s32 nEye = 0; nEye < 2; ++nEye) {
            SCOPED_TRACE("pose " + std::to_string(nPose) + " eye " + std::to_string(nEye));
            const FaceLineCurve& l = d.aLineCurve[size_t(nEye)];
            const s32 n = l.nPointCount / 2;
            ASSERT_GE(n, 3);
            const f32 fCentre = d.afShape[size_t(2 * nEye)];
            for (s32 nRow : {0, n}) {
                const f32 fFirst = l.afPoint[nRow][0], fLast = l.afPoint[nRow + n - 1][0];
                const f32 fCell = (fLast - fFirst) / static_cast<f32>(n - 1);
                EXPECT_LE(fFirst + fCell, fCentre - 0.05f);
                EXPECT_GE(fLast - fCell, fCentre + 0.05f);
            }
        }
    }
}

// The close-up (pose 3) is stored big-endian with what the other poses
// lack: its meshes, their point lists and per-mesh channel masks, channel
// keys and a layer attachment. Read in either byte order it is one face.
TEST_F(StoryPortraitTest, CloseUpMeshesListsKeysAndMasksReadAlikeInEitherByteOrder)
{
    FaceMotionDesc d = DemoStoryPortraitMotion(3);
    ASSERT_TRUE(d.bBigEndian);
    ASSERT_EQ(2u, d.meshes.size());
    const std::vector<u8> big = WriteFaceMotion(d);
    d.bBigEndian = false;
    const std::vector<u8> little = WriteFaceMotion(d);
    EXPECT_EQ('M', big[0]);
    FaceInstance* a = FaceCreate(little.data(), little.size());
    FaceInstance* b = FaceCreate(big.data(), big.size());
    ASSERT_NE(nullptr, a) << FaceGetLastError();
    ASSERT_NE(nullptr, b) << FaceGetLastError();
    EXPECT_EQ(1, b->nModelType);
    ASSERT_EQ(2, b->nMeshCount);
    for (s32 m = 0; m < 2; ++m) {
        const FaceMesh& x = a->pMeshes[m];
        const FaceMesh& y = b->pMeshes[m];
        ASSERT_EQ(x.nPointCount, y.nPointCount) << m;
        ASSERT_EQ(x.nTriangleIndexCount, y.nTriangleIndexCount) << m;
        EXPECT_EQ(x.nColumns, y.nColumns) << m;
        EXPECT_EQ(x.nRows, y.nRows) << m;
        EXPECT_TRUE(std::equal(x.pPoints, x.pPoints + 2 * x.nPointCount, y.pPoints)) << m;
        EXPECT_TRUE(std::equal(x.pPointIndex, x.pPointIndex + x.nPointIndexCount, y.pPointIndex)) << m;
        EXPECT_TRUE(std::equal(x.pTriangleIndex, x.pTriangleIndex + x.nTriangleIndexCount, y.pTriangleIndex)) << m;
        EXPECT_TRUE(std::equal(x.abColumnLookup, x.abColumnLookup + FACE_LOOKUP_SIZE, y.abColumnLookup)) << m;
        EXPECT_TRUE(std::equal(x.abRowLookup, x.abRowLookup + FACE_LOOKUP_SIZE, y.abRowLookup)) << m;
    }
    EXPECT_EQ(0.6f, b->pMeshes[1].pPoints[0]) << "the ribbon's grid starts at its box";
    for (s32 g = 0; g < 3; ++g) {
        const FaceMeshGroup& x = a->aMeshGroup[g];
        const FaceMeshGroup& y = b->aMeshGroup[g];
        ASSERT_GT(y.nPointCount, 0) << g;
        ASSERT_EQ(x.nPointCount, y.nPointCount) << g;
        ASSERT_EQ(x.nIndexCount, y.nIndexCount) << g;
        EXPECT_EQ(x.nColumns, y.nColumns) << g;
        EXPECT_TRUE(std::equal(x.pPoints, x.pPoints + x.nPointCount, y.pPoints)) << g;
        EXPECT_TRUE(std::equal(x.pIndices, x.pIndices + x.nIndexCount, y.pIndices)) << g;
    }
    EXPECT_EQ(3, b->pChannels[5].aKey[0].nKindMask);
    EXPECT_FLOAT_EQ(-0.045f, b->pChannels[5].aKey[0].afParam[3]) << "the open mouth's jaw drop";
    EXPECT_EQ(40, b->pChannelEx[3].aEntry[0].nLayerId);
    EXPECT_FLOAT_EQ(40.0f, b->pChannelEx[3].aEntry[0].afValue[6]);
    ASSERT_EQ(2, b->nChannelMaskCount);
    EXPECT_EQ(1, b->ppChannelMask[1][3]);
    EXPECT_EQ(0, b->ppChannelMask[1][5]);
    const FaceLayerRecord& r = b->pLayers[b->nLayerCount - 1];
    EXPECT_EQ(40, r.nLayerId);
    EXPECT_EQ(1, r.nMeshIndex);
    EXPECT_EQ(5, r.nZMapId);
    FaceDestroy(a);
    FaceDestroy(b);
}

// The close-up draws eyeballs, lid shadows and creases, its hair as an
// extra layer and no brow or hair step; the talk channel pulls the jaw
// down and channel 3 turns the ribbon about its knot.
// Whatever masks a portrait's layers set, the device's stencil test is off
// once the portraits are drawn: the screens drawn after them are not masked.
TEST_F(StoryPortraitTest, TheStencilIsOffAfterEveryPortrait)
{
    for (s32 nPose = 0; nPose <= 4; ++nPose) {
        LoadPose(&m_portrait, DemoStoryPortraitPack(nPose));
        Drawn(&m_portrait);
        m_portrait.Release();
        u32 uStencil = 1;
        ASSERT_EQ(plat::RESULT_OK, m_pDevice->GetRenderState(plat::RS_STENCIL_ENABLE, &uStencil));
        EXPECT_EQ(0u, uStencil) << "pose " << nPose;
    }
}

TEST_F(StoryPortraitTest, CloseUpDrawsEyeballsMovesTheJawAndSwingsTheRibbon)
{
    LoadPose(&m_portrait, DemoStoryPortraitPack(3));
    FaceInstance* p = m_portrait.pInstance;
    const std::vector<s32> rest = Drawn(&m_portrait);
    auto has = [](const std::vector<s32>& v, s32 n) { return std::find(v.begin(), v.end(), n) != v.end(); };
    for (s32 n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 19, 20, 24, 25, 30, 33, 70}) {
        EXPECT_TRUE(has(rest, n)) << n;
    }
    for (s32 n : {15, 16, 32}) {
        EXPECT_FALSE(has(rest, n)) << n;
    }
    // The ribbon's depths come from the baked block's table named by its
    // slot: it lies 0.12 behind the flat face, in its table and in its
    // deformed points alike.
    s32 nRibbon = 0;
    const f32* pRibbonZ = FaceGetLayerDepths(p, 40);
    const f32* pRibbonPos = FaceGetLayerPoints(p, 40, &nRibbon);
    ASSERT_NE(nullptr, pRibbonZ);
    ASSERT_NE(nullptr, pRibbonPos);
    ASSERT_GT(nRibbon, 0);
    for (s32 i : {0, nRibbon - 1}) {
        EXPECT_EQ(0.12f, pRibbonZ[i]) << i;
        EXPECT_EQ(0.12f, pRibbonPos[3 * i + 2]) << i;
    }
    EXPECT_EQ(0.0f, FaceGetLayerDepths(p, 0)[0]);
    const f32* m = p->apDrawMatrix[70];
    EXPECT_EQ(1.0f, m[0]);
    EXPECT_EQ(0.0f, m[1]) << "no channel moves the ribbon at rest";

    // The jaw: the face point nearest the chin under the mouth.
    s32 nBase = 0, nPoints = 0;
    const f32* pBase = FaceGetLayerBasePoints(p, 0, &nBase);
    s32 k = 0;
    f32 fBest = 1e9f;
    for (s32 i = 0; i < nBase; ++i) {
        const f32 d = std::fabs(pBase[2 * i] - 0.5f) + std::fabs(pBase[2 * i + 1] - 0.26f);
        if (d < fBest) {
            fBest = d;
            k = i;
        }
    }
    const f32 fRestY = FaceGetLayerPoints(p, 0, &nPoints)[3 * k + 1];
    p->pChannelInput[5] = 1.0f;
    p->pChannelInput[3] = 1.0f;
    const std::vector<s32> moved = Drawn(&m_portrait);
    EXPECT_TRUE(has(moved, 70));
    EXPECT_LT(FaceGetLayerPoints(p, 0, &nPoints)[3 * k + 1], fRestY - 0.01f) << "the jaw drops";
    EXPECT_NEAR(std::sin(40.0f * 3.1415927f / 180.0f), std::fabs(p->apDrawMatrix[70][1]), 1e-3f)
        << "the ribbon turns 40 degrees";
    for (const plat::DrawRecord& r : plat::AsChecked(m_pDevice)->GetCurrentFrame().draws) {
        EXPECT_TRUE(r.Ok()) << r.pszError;
    }
}

// A voiced line as the story scene plays it (lead-in 100 ms, tail-out
// 300 ms): in every pose and with the tracks of each base face
// the story's expressions use (5..7, 10..12, 13..15), the mouth moves with
// the voice while it talks, and once the tail-out is over it is back at
// rest.
TEST_F(StoryPortraitTest, EveryPoseMovesItsMouthWithTheVoiceAndRestsAfter)
{
    LipSyncEnvelopeDesc env;
    env.samples = MakeTalkSamples(60, 7);   // one second at 60 a second
    const std::vector<u8> clip = WriteLipSyncEnvelope(env);
    constexpr s32 kLead = 100, kTalk = 1000, kTail = 300, kStep = 16;
    struct Tracks {
        s32 a, b, c;
    };
    for (s32 nPose = 0; nPose < DEMO_STORY_PORTRAIT_POSES; ++nPose) {
        for (const Tracks t : {Tracks{5, 6, 7}, Tracks{10, 11, 12}, Tracks{13, 14, 15}}) {
            SCOPED_TRACE("pose " + std::to_string(nPose) + " tracks from " + std::to_string(t.a));
            LoadPose(&m_portrait, DemoStoryPortraitPack(nPose));
            FaceInstance* p = m_portrait.pInstance;
            ASSERT_EQ(1, m_portrait.SetLipSyncTracks(t.a, t.b, t.c));
            // No blinks or glances: without layer records the eye warps
            // move the mouth layer too.
            FaceSetAutoSwitch(p, 9, 0);
            FaceSetAutoSwitch(p, 12, 0);
            s32 x = 0, y = 0, w = 400, h = 400;
            const auto Frame = [&] {
                AdvanceMs(kStep);
                FaceHostTick();
                m_portrait.Update(&x, &y, &w, &h);
                Drawn(&m_portrait);
            };
            Frame();
            s32 nPoints = 0;
            const f32* pPoints = FaceGetLayerPoints(p, FACE_BASE_LAYER_ID, &nPoints);
            ASSERT_NE(nullptr, pPoints);
            ASSERT_GT(nPoints, 0);
            const std::vector<f32> rest(pPoints, pPoints + 3 * nPoints);
            // How far the mouth's points stand from rest.
            const auto Open = [&] {
                f32 d = 0.0f;
                for (s32 i = 0; i < 3 * nPoints; i += 3) {
                    d = std::max(d, std::fabs(pPoints[i] - rest[i]) + std::fabs(pPoints[i + 1] - rest[i + 1]));
                }
                return d;
            };
            m_portrait.PlayLipSync(clip.data(), u32(clip.size()), kLead, kTail);
            f32 fMost = 0.0f, fLeast = 1e9f;
            s32 ms = 0;
            for (; ms < kLead + kTalk; ms += kStep) {
                Frame();
                if (ms > kLead + 300 && ms < kLead + kTalk - 300) {
                    fMost = std::max(fMost, Open());
                    fLeast = std::min(fLeast, Open());
                }
            }
            // Far off (pose 4) too: its block has no layer records, and
            // the baked mouth offsets must reach the mouth's own table.
            EXPECT_GT(fMost, 0.01f) << "the mouth opens while the voice talks";
            EXPECT_GT(fMost - fLeast, 0.003f) << "and moves with it, not held open";
            for (; ms < kLead + kTalk + kTail + 2 * kStep; ms += kStep) {
                Frame();
            }
            EXPECT_LT(Open(), 1e-4f) << "closed again after the tail-out";
            m_portrait.Release();
        }
    }
}

// Far off (pose 4) has no layer records: the face, brows, hair, lashes
// and lash shadows are drawn in their fixed order. Its block is
// big-endian: the grid's and the groups' spare arrays come out as the
// writer gave them (the grid's columns, rows, vertices and indices; a
// group's points and indices).
TEST_F(StoryPortraitTest, FarOffDrawsTheFixedPiecesWithoutLayerRecords)
{
    LoadPose(&m_portrait, DemoStoryPortraitPack(4));
    const FaceInstance* p = m_portrait.pInstance;
    EXPECT_EQ(0, p->nLayerCount);
    ASSERT_EQ(1, p->nMeshCount);
    // Each of the arrays holds the values, in order.
    const auto Hold = [](u32* const* ppArrays, size_t uArrays, const std::vector<s32>& want) {
        for (size_t a = 0; a < uArrays; ++a) {
            ASSERT_NE(nullptr, ppArrays[a]) << a;
            EXPECT_EQ(want, std::vector<s32>(ppArrays[a], ppArrays[a] + want.size())) << a;
        }
    };
    const FaceMesh& m = p->pMeshes[0];
    ASSERT_EQ(4, m.nExtraCount);
    Hold(m.apExtra, std::size(m.apExtra), {m.nColumns, m.nRows, m.nVertexCount, m.nTriangleIndexCount});
    const FaceMeshGroup& g = p->aMeshGroup[0];
    ASSERT_EQ(2, g.nArrayCount);
    Hold(g.apArray, std::size(g.apArray), {g.nPointCount, g.nIndexCount});
    EXPECT_EQ(18, p->nDrawListCountA);
    const std::vector<s32> drawn = Drawn(&m_portrait);
    for (s32 n : {0, 12, 14, 15, 16, 17, 18, 21, 22, 23, 30, 32}) {
        EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), n)) << n;
    }
    for (const plat::DrawRecord& r : plat::AsChecked(m_pDevice)->GetCurrentFrame().draws) {
        EXPECT_TRUE(r.Ok()) << r.pszError;
    }
}

}  // namespace
