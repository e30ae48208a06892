#include <cmath>
#include <cstring>
#include <string>

#include "effect_layer_fixture.h"

namespace {

using EffectLayer = LayerFixture;

TEST_F(EffectLayer, RecordsComeLastFreedFirstAndPlaysFillThenRefuse)
{
    Register(7, 3);
    EXPECT_EQ(EffectFindInstance(7, 0)->iIndex, 2047);
    EXPECT_EQ(EffectFindInstance(7, 1)->iIndex, 2046);
    EXPECT_EQ(EffectFindInstance(7, 2)->iIndex, 2045);
    EXPECT_EQ(Play(7), 2047);
    EXPECT_EQ(Play(7), 2046);
    EXPECT_EQ(Play(7), 2045);
    EXPECT_EQ(Play(7), -1);
    // Id 8 was not registered, and the answer is the same -1 as for an id with all its instances
    // busy.
    EXPECT_EQ(Play(8), -1);
    EffectStop(2046, true, false);
    EXPECT_TRUE(EffectIsEnded(2046));
    EXPECT_EQ(Play(7), 2046);
    // Each play restarts its instance, the first one included, so two plays give 2.
    EXPECT_EQ(Inst(2046)->iRestarts, 2);

    EXPECT_TRUE(EffectIsEnded(-1));
    EXPECT_TRUE(EffectIsEnded(5000));
    EXPECT_EQ(EffectGetId(5000), -1);
    // Record 0 is in range but unused, and it answers -1 just like an index outside the table.
    EXPECT_EQ(EffectGetId(0), -1);
    EXPECT_EQ(EffectGetId(2045), 7);
    EffectStop(5000, true, true);
    EffectStop(-1, false, true);
    EXPECT_TRUE(EffectIsIdActive(7));
}

TEST_F(EffectLayer, StopAsksToEndAndRemovingSparesPersistentUnlessForced)
{
    Register(1, 2);
    Register(2, 1);
    const s32 a = Play(1, 0, 1);
    const s32 b = Play(1, 55);
    const s32 c = Play(2, 55);
    // With the second argument false the instance is only asked to end and keeps its record; with
    // true, as below, it is removed at once.
    EffectStop(b, false, false);
    EXPECT_EQ(Inst(b)->host.bStopRequest, 1);
    EXPECT_FALSE(EffectIsEnded(b));

    // Group 55 holds plays of two different ids, and both go; the persistent play has group 0.
    EffectStopGroup(55, true, false);
    EXPECT_TRUE(EffectIsEnded(b));
    EXPECT_TRUE(EffectIsEnded(c));
    EXPECT_FALSE(EffectIsEnded(a));
    EffectStopAll(true, false);
    EXPECT_FALSE(EffectIsEnded(a));
    // The last argument forces the removal of persistent plays, which EffectStopAll above left
    // alone.
    EffectStopById(1, true, true);
    EXPECT_TRUE(EffectIsEnded(a));
    EXPECT_EQ(EffectGetActiveHead(), nullptr);
    // A new play clears the stop request.
    EXPECT_EQ(Play(1), a);
    EXPECT_EQ(Play(1), b);
    EXPECT_EQ(Inst(b)->host.bStopRequest, 0);
}

TEST_F(EffectLayer, UpdateStepsHiddenAndPausedAndDropsDoneInstances)
{
    Register(1, 4);
    const s32 a = Play(1);
    const s32 b = Play(1);
    const s32 c = Play(1);
    const s32 d = Play(1);
    EffectSetSpeed(a, 2.0f);
    EffectHide(b);
    // Pausing and resuming must cancel out, so the steps below show no trace of it.
    EffectPauseAll();
    EffectResumeAll();
    EffectSetSpeed(c, 3.0f);
    EffectGetRecord(c)->uFlags |= EFFECT_FLAG_TIME_STOP;
    Inst(d)->bDone = true;

    // With a base step of 0.5, a runs at speed 2 and gets 1.0, b at the normal speed gets 0.5, and
    // c gets 0 because the time stop wins over its speed of 3. Since d is done, it is dropped.
    EffectUpdateAll(0.5f);
    EXPECT_FLOAT_EQ(Inst(a)->fLastStep, 1.0f);
    EXPECT_FLOAT_EQ(Inst(b)->fLastStep, 0.5f);
    EXPECT_FLOAT_EQ(Inst(c)->fLastStep, 0.0f);
    EXPECT_TRUE(EffectIsEnded(d));
    // Hidden b is still counted; it is left out only when drawing.
    EXPECT_EQ(EffectGetDrawCount(), 3);

    EffectDrawPass0();
    EXPECT_EQ(Inst(a)->iDraws, 1);
    EXPECT_EQ(Inst(b)->iDraws, 0);  // hidden: updated, not drawn
    EXPECT_EQ(Inst(c)->iDraws, 1);
    EXPECT_EQ(Inst(d)->iDraws, 0);
    EXPECT_EQ(Stub().iBeginFrames, 1);
    EXPECT_EQ(Stub().iEndFrames, 1);
    EffectDrawPass1();
    EXPECT_EQ(Inst(a)->iDraws, 1);  // group 0 only in pass 0

    EffectShow(b);
    EffectResetSpeed(a);
    EffectUpdateAll(0.5f);
    EXPECT_FLOAT_EQ(Inst(a)->fLastStep, 0.5f);
    EffectDrawPass0();
    EXPECT_EQ(Inst(b)->iDraws, 1);
}

TEST_F(EffectLayer, DrawListIsSortedByUnsignedPriorityAndGroupsSplitThePasses)
{
    Register(1, 3);
    Register(2, 1, "BM_EFF_B", 1);
    // As a signed number this priority would be negative and sort first. The plays are also made
    // out of order, so the draw order cannot come from the play order.
    const s32 hi = Play(1, 0, 0, 0x80000000u);
    const s32 lo = Play(1, 0, 0, 3);
    const s32 mid = Play(1, 0, 0, 16);
    const s32 screen = Play(2);
    EffectUpdateAll(0.5f);
    EffectDrawPass0();
    ASSERT_EQ(Stub().drawOrder.size(), 3u);
    EXPECT_EQ(Stub().drawOrder[0], Inst(lo));
    EXPECT_EQ(Stub().drawOrder[1], Inst(mid));
    EXPECT_EQ(Stub().drawOrder[2], Inst(hi));
    EffectDrawPass1();
    ASSERT_EQ(Stub().drawOrder.size(), 4u);
    EXPECT_EQ(Stub().drawOrder[3], Inst(screen));
}

TEST_F(EffectLayer, MatrixForOneUpdateIsUsedOnceAndAKeptOneUntilTheNextPlay)
{
    Register(1, 2);
    const s32 once = Play(1);
    const s32 kept = Play(1);
    f32 m[16] = {};
    m[12] = 5.0f;
    // A last argument of 1 means the matrix serves one update and is then forgotten; 0 keeps it
    // from update to update.
    EffectSetMatrix(once, m, 1);
    EffectSetMatrix(kept, m, 0);
    EXPECT_TRUE(EffectHasMatrix(once));
    EffectUpdateAll(0.5f);
    EXPECT_TRUE(Inst(once)->bUsedMatrix);
    EXPECT_FLOAT_EQ(Inst(once)->afLastMatrix[12], 5.0f);
    EXPECT_FALSE(EffectHasMatrix(once));
    EffectUpdateAll(0.5f);
    EXPECT_FALSE(Inst(once)->bUsedMatrix);
    EXPECT_TRUE(Inst(kept)->bUsedMatrix);
    // Removing and playing again yields the same record, which shows that the new play, not a new
    // record, drops the kept matrix.
    EffectStop(kept, true, true);
    EXPECT_EQ(Play(1), kept);
    EXPECT_FALSE(EffectHasMatrix(kept));
}

// The length starts at 99 so that a reported 0 can be told from a hook that did not run.
struct HookSeen {
    int iCalls = 0;
    const void* pData = nullptr;
    u32 uLength = 99;
    u8 aBytes[64] = {};
};
HookSeen g_seen;

// Copies as many bytes as the layer reports into a 64-byte array, so it relies on the layer's own
// limit of 64.
void RecordHook(s32, const EffectPlayWords&, void* pData, u32 uLength)
{
    ++g_seen.iCalls;
    g_seen.pData = pData;
    g_seen.uLength = uLength;
    if (pData != nullptr) {
        std::memcpy(g_seen.aBytes, pData, uLength);
    }
}

TEST_F(EffectLayer, UserDataUpTo64BytesIsCopiedLongerIsDropped)
{
    g_seen = HookSeen{};
    EffectSetUpdateHook(RecordHook);
    Register(1, 2);
    u8 aData[65];
    // Byte i holds i + 1, so the first of the 64 copied bytes is 1 and the last is 64.
    for (int i = 0; i < 65; ++i) {
        aData[i] = static_cast<u8>(i + 1);
    }
    CBm3PlayDesc desc;
    desc.uEffectId = 1;
    desc.uDrawPriority = 16;
    desc.pUserData = aData;
    desc.uUserDataLength = 64;
    const s32 a = EffectPlay(desc);
    aData[0] = 0;  // the layer holds its own copy
    EffectUpdateAll(0.5f);
    EXPECT_EQ(g_seen.uLength, 64u);
    EXPECT_EQ(g_seen.aBytes[0], 1);
    EXPECT_EQ(g_seen.aBytes[63], 64);

    // Only two instances are registered, so the first must go before the two plays below can both
    // succeed.
    EffectStop(a, true, true);
    // One byte too many drops the data but not the play: the hook still runs for both, with a null
    // pointer and length 0.
    desc.uUserDataLength = 65;
    EffectPlay(desc);
    EffectPlay(desc);
    g_seen = HookSeen{};
    EffectUpdateAll(0.5f);
    EXPECT_EQ(g_seen.iCalls, 2);
    EXPECT_EQ(g_seen.pData, nullptr);
    EXPECT_EQ(g_seen.uLength, 0u);
}

TEST_F(EffectLayer, SceneParamsNormaliseTheLightAndGiveDegreesWithTheRoundedPi)
{
    // A zero vector has no direction to normalise, and the layer falls back to (1, 0, 0).
    EffectSetLightDir(0.0f, 0.0f, 0.0f);
    const f32 view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    // The angle is half of 3.14, and converting with the same 3.14 gives exactly 90 degrees.
    EffectSetPassScene(1, view, view, 2.0f, 300.0f, 3.14f / 2.0f);
    const f32 extras[8] = {0, 0, 0, 0, 0, 10000.0f, 0.25f, 0.75f};
    EffectSetSceneExtras(extras);
    EffectDrawPass1();
    const Bm3SceneParams& s = Stub().scene;
    EXPECT_FLOAT_EQ(s.afLightDir[0], 1.0f);
    EXPECT_FLOAT_EQ(s.afLightDir[1], 0.0f);
    EXPECT_FLOAT_EQ(s.fFovDegrees, 90.0f);
    EXPECT_FLOAT_EQ(s.fNear, 2.0f);
    EXPECT_FLOAT_EQ(s.afView[13], 2.0f);
    EXPECT_FLOAT_EQ(s.afDepthRange[0], 0.25f);
    EXPECT_FLOAT_EQ(s.afDepthRange[1], 0.75f);
    EXPECT_FLOAT_EQ(s.afConstant[2], 1.0f);

    // The length is 5, so the normalised direction is (0, 0.6, 0.8). It reaches the scene with the
    // next draw pass.
    EffectSetLightDir(0.0f, 3.0f, 4.0f);
    EffectDrawPass0();
    EXPECT_FLOAT_EQ(s.afLightDir[1], 0.6f);
    EXPECT_FLOAT_EQ(s.afLightDir[2], 0.8f);
}

TEST_F(EffectLayer, RegistriesKeepTheFirstNameAndRefuseLongNamesAndFullTables)
{
    const int a = 1;
    const int b = 2;
    EXPECT_TRUE(EffectRegisterFile("BM_EFF_7", 10, &a));
    EXPECT_FALSE(EffectRegisterFile("BM_EFF_7", 20, &b));
    EXPECT_EQ(FindEffectFile("BM_EFF_7"), &a);
    EXPECT_EQ(FindEffectFileSize("BM_EFF_7"), 10u);
    // 32 characters leave no room for the terminating zero and are refused; dropping one gives 31,
    // the longest name taken.
    const std::string sLong(32, 'x');
    EXPECT_FALSE(EffectRegisterFile(sLong.c_str(), 1, &a));
    EXPECT_TRUE(EffectRegisterFile(sLong.substr(1).c_str(), 1, &a));
    EXPECT_FALSE(EffectRegisterTexture(sLong.c_str(), nullptr));

    int tex1 = 0;
    int tex2 = 0;
    EXPECT_TRUE(EffectRegisterTexture("emd_tex_temp04", &tex1));
    EXPECT_FALSE(EffectRegisterTexture("emd_tex_temp04", &tex2));
    // Replacing changes only the current texture; the one first registered is remembered and comes
    // back on restore.
    EffectReplaceTexture("emd_tex_temp04", &tex2);
    EXPECT_EQ(FindEffectTexture("emd_tex_temp04")->pCurrent, &tex2);
    EffectRestoreTexture("emd_tex_temp04");
    EXPECT_EQ(FindEffectTexture("emd_tex_temp04")->pCurrent, &tex1);

    // The texture callback answers the slot's current texture; the render
    // target callback passes it on.
    Bm3TextureRequest req{"emd_tex_temp04", 0, nullptr, nullptr};
    Stub().pTexture(&req);
    EXPECT_EQ(req.pTexture, &tex1);
    // Built only after the texture callback has run, because it takes the user value from that
    // request.
    Bm3RenderTargetRequest rt{nullptr, req.pUserValue, "", "", nullptr};
    Stub().pRenderTarget(&rt);
    EXPECT_EQ(rt.pResult, &tex1);

    // Starts at 1 because emd_tex_temp04 already holds one place, so the loop fills the table
    // exactly.
    for (u32 i = 1; i < EFFECT_TEXTURE_CAPACITY; ++i) {
        ASSERT_TRUE(EffectRegisterTexture(("t" + std::to_string(i)).c_str(), &tex1));
    }
    EXPECT_FALSE(EffectRegisterTexture("one_more", &tex1));
    // Removing one name makes room for exactly the name that was just refused.
    EXPECT_TRUE(EffectUnregisterTexture("t5"));
    EXPECT_TRUE(EffectRegisterTexture("one_more", &tex1));
    EffectClearTextures();
    EXPECT_EQ(FindEffectTexture("one_more"), nullptr);
    EXPECT_TRUE(EffectRegisterTexture("one_more", &tex2));

    EXPECT_TRUE(EffectRegisterModel("m", 4, &a));
    EXPECT_EQ(FindEffectModelSize("m"), 4u);
    EffectClearModels();
    EffectClearFiles();
    EXPECT_EQ(FindEffectModel("m"), nullptr);
    EXPECT_EQ(FindEffectFile("BM_EFF_7"), nullptr);
}

TEST_F(EffectLayer, RuntimeAsksTheFileRegistryForTheImage)
{
    const int image = 3;
    // Must come before Register, since the image is asked for while the instance is created.
    ASSERT_TRUE(EffectRegisterFile("BM_EFF_A", 4, &image));
    Register(1, 1);
    EXPECT_EQ(Inst(2047)->pImage, &image);
    EXPECT_EQ(Inst(2047)->name, "BM_EFF_A");
}

TEST_F(EffectLayer, RegistrationStopsWhenRecordsRunOutOrCreationFails)
{
    Register(1, 2000);
    Register(2, 100);
    // There are 2048 records; after 2000 are taken, 48 remain, so copies 0 to 47 of the second
    // effect exist and copy 48 does not.
    EXPECT_NE(EffectFindInstance(2, 47), nullptr);
    EXPECT_EQ(EffectFindInstance(2, 48), nullptr);
    EffectDestroyInstances();
    EXPECT_EQ(EffectFindInstance(1, 0), nullptr);

    Stub().bFailCreate = true;
    Register(3, 2);
    EXPECT_EQ(EffectFindInstance(3, 0), nullptr);
    EXPECT_EQ(Play(3), -1);
    Stub().bFailCreate = false;
    Register(3, 1);
    // Getting 2047 shows that the failed creations above did not use up a record.
    EXPECT_EQ(EffectFindInstance(3, 0)->iIndex, 2047);
}

TEST_F(EffectLayer, DeviceLossKeepsPlayingRecordsAndReRegistrationRestoresThem)
{
    Register(7, 3);
    Register(9, 2, "BM_EFF_B");
    const s32 a = Play(7);
    const s32 ending = Play(7);
    const s32 b = Play(9);
    // A play already asked to end is not worth restoring: the loss ends it, while a and b keep
    // their records.
    EffectStop(ending, false, false);
    EffectReleaseForDeviceLost();
    EXPECT_EQ(EffectFindInstance(7, 0), nullptr);
    EXPECT_TRUE(EffectIsEnded(ending));
    EXPECT_EQ(EffectGetRecord(a)->pInstance, nullptr);
    EffectUpdateAll(0.5f);  // records without a runtime instance wait
    EffectDrawPass0();
    // Id 7 has no instances until it is registered again, so a new play is refused.
    EXPECT_EQ(Play(7), -1);

    // Registering in the same order gives back the old numbers: 2047 to 2045 for id 7, then 2044
    // and 2043 for id 9. The playing records receive their new instances this way.
    Register(7, 3);
    Register(9, 2, "BM_EFF_B");
    EXPECT_EQ(EffectFindInstance(7, 0)->iIndex, a);
    EXPECT_EQ(EffectFindInstance(7, 1)->iIndex, ending);
    EXPECT_EQ(EffectFindInstance(9, 0)->iIndex, b);
    EXPECT_FALSE(EffectIsEnded(a));
    EXPECT_FALSE(EffectIsEnded(b));
    EffectUpdateAll(0.5f);
    // The runtime instance is new and counts from 0, so the update made during the loss does not
    // show in it.
    EXPECT_EQ(Inst(a)->iUpdates, 1);
    EXPECT_EQ(EffectGetDrawCount(), 2);
}

TEST_F(EffectLayer, FrameArenasFlipAndRefuseOverflow)
{
    void* p = EffectFrameAlloc(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    // The 100 bytes already taken leave less than a whole arena, so this request is refused with
    // null.
    EXPECT_EQ(EffectFrameAlloc(EFFECT_FRAME_ARENA_BYTES, 16), nullptr);
    EffectFlipFrame();
    EXPECT_NE(EffectFrameAlloc(1000, 16), nullptr);
    // The second flip returns to the first arena, and one byte without alignment lands on p again,
    // the start of that arena.
    EffectFlipFrame();
    EXPECT_EQ(EffectFrameAlloc(1, 1), p);  // emptied when flipped back
}

TEST_F(EffectLayer, RuntimeAllocationsComeFromTheSelectedHeap)
{
    Bm3AllocRequest req{100, 16, nullptr};
    Stub().pAlloc(&req);
    ASSERT_NE(req.pResult, nullptr);
    const EffectHeap* pHeap1 = EffectGetHeap(1);
    EXPECT_GE(static_cast<u8*>(req.pResult), pHeap1->pBase);
    // The 100 bytes are rounded up to a multiple of 16, which is 112. They are counted in heap 1
    // because the fixture selected it.
    EXPECT_EQ(EffectHeapGetStats(pHeap1).uUsedBytes, 112u);
    Bm3FreeRequest fr{req.pResult};
    Stub().pFree(&fr);
    EXPECT_EQ(EffectHeapGetStats(pHeap1).uUsedBlocks, 0u);
    // A stack address lies in none of the heaps, so the free is refused.
    int unowned = 0;
    EXPECT_FALSE(EffectHeapFree(&unowned));
}

// Works without the fixture, whose SetUp requires EffectInit to succeed.
TEST(EffectLayerInit, FailsWhenTheRuntimeDoesNotStart)
{
    StubReset();
    Stub().bInitResult = false;
    void* pBlock = std::aligned_alloc(16, 3145728);
    EffectInitParams params{};
    params.pHeapBlock = pBlock;
    params.uHeapSize = 3145728;
    params.uHeapRecords = 8000;
    EXPECT_FALSE(EffectInit(params));
    EXPECT_FALSE(EffectIsReady());
    params.uHeapSize = 1000;
    EXPECT_FALSE(EffectInit(params));  // the records do not fit
    CBm3PlayDesc desc;
    desc.uEffectId = 1;
    // A play on a layer that did not start is refused like one without a free instance.
    EXPECT_EQ(EffectPlay(desc), -1);
    StubReset();
    std::free(pBlock);
}

}  // namespace
