// Model instances: binding and its arrays, the motion slots (cross-fade,
// loop and back-play, pairs and the previous-joint maps), hand and user
// poses, and the double-buffered skinning matrices.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "modelinst_fixture.h"

namespace {

using ModelInst = ModelInstTest;

// A key at every frame, valued as the frame.
std::vector<MotionKeyDesc> RampKeys(s32 iFrames)
{
    // The values let a pose report its own frame: x read from a node equals the frame it was
    // sampled at. RampKeys(30) runs from {0, 0} to {29, 29}.
    std::vector<MotionKeyDesc> keys;
    for (s32 f = 0; f < iFrames; ++f) keys.push_back({u16(f), f32(f)});
    return keys;
}

TEST_F(ModelInst, ANewInstanceHasTheInitialSlotsAndTheNextSerial)
{
    // One instance more than there are serials: i = 0 to 31 get 0 to 31, and i = 32 gets 0 again.
    // The first serial is 0 because the fixture resets the counter.
    std::vector<CModelInst> list(33);
    for (s32 i = 0; i < 33; ++i) {
        list[size_t(i)].Init();
        EXPECT_EQ(list[size_t(i)].GetSerial(), i % 32);
    }
    const CModelInst& inst = list[0];
    for (s32 s = 0; s < MODELINST_SLOTS; ++s) {
        EXPECT_EQ(inst.GetSpeed(s), 1.0f);
        EXPECT_EQ(inst.GetBlendFrames(s), 10.0f);
        EXPECT_EQ(inst.GetMotion(s), nullptr);
    }
    EXPECT_TRUE(inst.IsVisible());
    EXPECT_TRUE(inst.GetGroupCulling());
    EXPECT_FALSE(inst.IsBound());
    EXPECT_EQ(inst.GetCapturedNode(), -1);
    EXPECT_EQ(inst.GetSkinMatrices(), nullptr);
    EXPECT_TRUE(inst.IsMotionEnd(0)) << "unbound";
    EXPECT_EQ(inst.GetSpeed(3), 0.0f) << "slot outside 0..2";
    EXPECT_EQ(const_cast<CModelInst&>(inst).GetSpareRecord()->iIndex, -1);
}

TEST_F(ModelInst, ArraysAreCarvedFromTheCallersBlockOrTheArenaOrSharedWithTheParent)
{
    CKmd_Toon* pModel = Build(SkinnedModel());
    const s32 n = 3, m = 5;
    const s32 iNeed = CModelInst::CalcBlockSize(n, m);
    // For three nodes and five joints this adds up to 1424 bytes. 192 is the size of three 64-byte
    // matrices, 320 that of five.
    EXPECT_EQ(iNeed, 5 * 192 + 32 + 320 + 3 * 32 + 16);

    alignas(16) static u8 block[2048];
    CModelInst inst;
    inst.Init();
    // The return value alone cannot show the refusal, since 0 also comes back from a bind that
    // takes nothing from a caller's block; IsBound tells the two apart.
    EXPECT_EQ(inst.SetModel(pModel, nullptr, m, false, nullptr, block, iNeed - 1), 0) << "too small";
    EXPECT_FALSE(inst.IsBound());
    // block is 16-byte aligned, so block + 4 needs 12 bytes of padding to reach block + 16. The
    // result counts them: 1424 + 12 = 1436.
    ASSERT_EQ(inst.SetModel(pModel, nullptr, m, false, nullptr, block + 4, 2000), iNeed + 12) << "aligned in the block";
    EXPECT_FALSE(inst.OwnsBuffers());
    EXPECT_EQ(inst.GetJointBufferCount(), m);
    for (s32 i = 0; i < MODELINST_BUFFERS; ++i) {
        const u8* p = reinterpret_cast<const u8*>(inst.GetMatrixBuffer(i));
        EXPECT_TRUE(p >= block + 16 && p + 64 * n <= block + 16 + iNeed) << "array " << i;
    }
    Matrix44 identity;
    identity.InitIdentity();
    EXPECT_EQ(std::memcmp(inst.GetLocalMatrix(2), &identity, sizeof(identity)), 0);
    EXPECT_EQ(std::memcmp(inst.GetUserMatrix(0), &identity, sizeof(identity)), 0);
    EXPECT_NE(pModel->GetJointMatrices(), nullptr) << "the joint buffer is lent to the model";

    // A child of the same node count shares the node arrays and carves nothing.
    CModelInst child;
    child.Init();
    EXPECT_EQ(child.SetModel(pModel, nullptr, 0, false, &inst, block + 1024, 1024), 0);
    EXPECT_EQ(child.GetParent(), &inst);
    EXPECT_EQ(child.GetMatrixBuffer(MODELINST_WORLD), inst.GetMatrixBuffer(MODELINST_WORLD));
    EXPECT_EQ(pModel->GetJointMatrices(), nullptr) << "a child lends no joint buffer";

    // A parent of another node count is ignored: the instance allocates its own.
    CKmd_Toon* pQuad = Build(QuadModel());
    const s32 iBefore = GetArena(2)->GetRemaining();
    CModelInst other;
    other.Init();
    EXPECT_EQ(other.SetModel(pQuad, nullptr, 0, false, &inst, nullptr, 0), 0);
    EXPECT_EQ(other.GetParent(), nullptr);
    EXPECT_TRUE(other.OwnsBuffers());
    EXPECT_LT(GetArena(2)->GetRemaining(), iBefore) << "joint buffer and maps of one joint";
    other.Release();
    EXPECT_EQ(GetArena(2)->GetRemaining(), iBefore);
    EXPECT_FALSE(other.IsBound());
    // The child goes first because its node arrays are those of inst.
    child.Release();
    inst.Release();
}

TEST_F(ModelInst, ACrossFadeReachesFullWeightAfterTwentyHalfSteps)
{
    // The model's nodes are 0 root, 1 arm and 2 hand. HoldX takes a joint index of the motion,
    // LocalX a node index of the model; here both are 1 for the arm.
    CModelInst* pInst = Instance(Build(SkinnedModel()));
    MotionBodyDesc a = JointBody(30, {"root", "arm"});
    HoldX(&a, 1, 0.0f);
    MotionBodyDesc b = JointBody(30, {"root", "arm"});
    HoldX(&b, 1, 10.0f);
    CKmo* pA = Motion(a);
    CKmo* pB = Motion(b);
    pInst->SetMotion(pA, true, 0);
    pInst->UpdateMotion(0.5f);
    EXPECT_EQ(LocalX(pInst, 1), 0.0f);

    pInst->SetBlendFrames(10.0f, 0);
    pInst->SetMotion(pB, true, 0);
    EXPECT_EQ(pInst->GetPreviousMotion(0), pA);
    for (s32 k = 1; k <= 20; ++k) {
        pInst->UpdateMotion(0.5f);
        // The timer gains 0.5 per update against a length of 10, so the weight is k / 20: update 1
        // gives 0.5, update 10 gives 5. The source is dropped in the same update that reaches full
        // weight.
        EXPECT_NEAR(LocalX(pInst, 1), 10.0f * f32(k) / 20.0f, 1e-4f) << "update " << k;
        EXPECT_EQ(pInst->GetPreviousMotion(0) == nullptr, k == 20) << "update " << k;
    }
    EXPECT_EQ(pInst->GetBlendTimer(0), 10.0f);
}

TEST_F(ModelInst, SourcesOfRepeatedAndInstantSwitches)
{
    CModelInst* pInst = Instance(Build(SkinnedModel()));
    MotionBodyDesc a = JointBody(30, {"arm"});
    a.joints[0].lists[ITX] = RampKeys(30);
    CKmo* pA = Motion(a);
    MotionBodyDesc b = JointBody(30, {"arm"});
    HoldX(&b, 0, 50.0f);
    CKmo* pB = Motion(b);

    // Twice in a row: the second source is the first motion at frame 0.
    pInst->SetMotion(pA, false, 0);
    pInst->SetMotion(pB, false, 0);
    EXPECT_EQ(pInst->GetPreviousMotion(0), pA);

    // Blend length 0: the new motion shows at once; the source stays remembered.
    pInst->SetBlendFrames(0.0f, 0);
    pInst->UpdateMotion(0.5f);
    EXPECT_EQ(LocalX(pInst, 1), 50.0f);
    EXPECT_EQ(pInst->GetPreviousMotion(0), pA);

    // Restarted in its own slot: a fade from its old frame to its new one.
    pInst->SetBlendFrames(10.0f, 0);
    pInst->SetMotion(pA, false, 0);
    // Frame 10 becomes the source's frame, because the next SetMotion keeps the slot's old frame
    // for the fade and restarts the motion at 0.
    pInst->SetMotionFrame(10.0f, 0);
    pInst->SetMotion(pA, false, 0);
    pInst->UpdateMotion(0.5f);
    // The timer stands at 0.5 of 10, so x is 0.05 * 0 + 0.95 * 10 = 9.5. Had the restart lost the
    // old frame, both sides would be 0.
    EXPECT_NEAR(LocalX(pInst, 1), 0.95f * 10.0f, 1e-3f) << "weight 0.05 on frame 0, 0.95 on frame 10";
}

// One row holds a slot's settings, the step for UpdateMotion and the state expected after it. With
// a negative fSpeed, fEnd is the lower limit.
struct FrameCase {
    const char* pszWhat;
    bool bLoop;
    f32 fSpeed, fEnd, fLoopBack, fStart, fDt;
    f32 fExpected;
    bool bEnd;
};

TEST_F(ModelInst, FramesLoopStopAndPlayBackwards)
{
    // A loop carries the overshoot to the loop frame: 29.5 + 1 = 30.5 is 0.5 too far and gives
    // 10.5. After a step of 40 the overshoot is 39.5, and 10 + 39.5 would pass 30 again, so the
    // loop frame itself is used. Without a loop the frame is clamped: 5.5 - 1 = 4.5 becomes 5, and
    // 19.5 + 3 = 22.5 becomes 20. Forwards, the end is reported from one frame before fEnd, 19 for
    // 20; backwards, frame 6 is not yet the end for 5.
    const FrameCase cases[] = {
        {"loop past the end", true, 1.0f, 30.0f, 10.0f, 29.5f, 1.0f, 10.5f, false},
        {"loop far past the end", true, 1.0f, 30.0f, 10.0f, 29.5f, 40.0f, 10.0f, false},
        {"backwards stops at the end", false, -1.0f, 5.0f, 0.0f, 5.5f, 1.0f, 5.0f, true},
        {"backwards before the end", false, -1.0f, 5.0f, 0.0f, 7.0f, 1.0f, 6.0f, false},
        {"forwards stops at the end", false, 1.0f, 20.0f, 0.0f, 19.5f, 3.0f, 20.0f, true},
        {"forwards ends one frame early", false, 1.0f, 20.0f, 0.0f, 18.0f, 1.0f, 19.0f, true},
        {"forwards before that", false, 1.0f, 20.0f, 0.0f, 17.0f, 1.0f, 18.0f, false},
    };
    CModelInst* pInst = Instance(Build(SkinnedModel()));
    CKmo* pMotion = Motion(JointBody(40, {"root"}));
    for (const FrameCase& c : cases) {
        pInst->SetMotion(pMotion, c.bLoop, 0);
        pInst->SetEndFrame(c.fEnd, 0);
        pInst->SetLoopFrame(c.fLoopBack, 0);
        pInst->SetSpeed(c.fSpeed, 0);
        // Has to follow SetMotion, which would put the frame back to 0.
        pInst->SetMotionFrame(c.fStart, 0);
        pInst->UpdateMotion(c.fDt);
        // Exact comparison works because the frames are multiples of 0.5, which f32 stores without
        // rounding.
        EXPECT_EQ(pInst->GetMotionFrame(0), c.fExpected) << c.pszWhat;
        EXPECT_EQ(pInst->IsMotionEnd(0), c.bEnd) << c.pszWhat;
    }
    pInst->ClearMotion(0);
    EXPECT_TRUE(pInst->IsMotionEnd(0)) << "an empty slot";
}

TEST_F(ModelInst, EachSlotFadesThroughItsOwnJointMap)
{
    CModelInst* pInst = Instance(Build(SkinnedModel()));
    // Slot 0 fades from {arm, root} to {root, arm}; slot 1 from {hand} to {hand}.
    MotionBodyDesc p0 = JointBody(10, {"arm", "root"});
    HoldX(&p0, 0, 4.0f);
    HoldX(&p0, 1, 2.0f);
    MotionBodyDesc m0 = JointBody(10, {"root", "arm"});
    HoldX(&m0, 0, 0.0f);
    HoldX(&m0, 1, 8.0f);
    MotionBodyDesc p1 = JointBody(10, {"hand"});
    HoldX(&p1, 0, 6.0f);
    MotionBodyDesc m1 = JointBody(10, {"hand"});
    HoldX(&m1, 0, 0.0f);
    pInst->SetMotion(Motion(p0), true, 0);
    pInst->SetMotion(Motion(p1), true, 1);
    pInst->UpdateMotion(0.0f);
    pInst->SetMotion(Motion(m0), true, 0);
    pInst->SetMotion(Motion(m1), true, 1);
    pInst->UpdateMotion(5.0f);  // weight 0.5 in both slots

    // The map leads from a joint of the new motion to its index in the source. Root is joint 0 in
    // m0 but 1 in p0; blending by equal index would mix root's 0 with arm's 4 and give 2 instead
    // of 1.
    EXPECT_EQ(pInst->GetPreviousJointMap(0)[0], 1);
    EXPECT_EQ(pInst->GetPreviousJointMap(0)[1], 0);
    EXPECT_EQ(pInst->GetPreviousJointMap(1)[0], 0);
    EXPECT_NEAR(LocalX(pInst, 0), 1.0f, 1e-4f) << "root: half of the source's root";
    EXPECT_NEAR(LocalX(pInst, 1), 6.0f, 1e-4f) << "arm: between 4 and 8";
    EXPECT_NEAR(LocalX(pInst, 2), 3.0f, 1e-4f) << "hand: half of 6";
    // Boundaries are running totals over the slots: two joints from slot 0, then one from slot 1.
    // Slot 2 is empty, so the last boundary stays at 3.
    EXPECT_EQ(pInst->GetPairBoundary(1), 2);
    EXPECT_EQ(pInst->GetPairBoundary(3), 3);
}

TEST_F(ModelInst, JointsPastTheBufferOrWithoutANodePoseNothing)
{
    // The limit of 2 applies to joint indices of the motion, not to nodes found: ghost uses up
    // index 0 although it poses nothing, root is 1, and hand at 2 is out.
    CModelInst* pInst = Instance(Build(SkinnedModel()), 2);
    MotionBodyDesc d = JointBody(10, {"ghost", "root", "hand"});
    HoldX(&d, 1, 1.0f);
    HoldX(&d, 2, 9.0f);
    pInst->SetMotion(Motion(d), true, 0);
    pInst->UpdateMotion(0.5f);
    EXPECT_EQ(pInst->GetDrivenCount(), 1) << "only root: ghost has no node, hand is past the two joints";
    EXPECT_EQ(LocalX(pInst, 0), 1.0f);
    EXPECT_EQ(LocalX(pInst, 2), 0.0f);
}

TEST_F(ModelInst, HandPosesLastOneUpdateAndUserMatricesMoveOnlyTheirNode)
{
    CModelInst* pInst = Instance(Build(SkinnedModel()));
    Matrix44 lift;
    Mat44Translation(&lift, 0.0f, 3.0f, 0.0f);
    pInst->SetLocalMatrix(1, lift);
    pInst->UpdateMatrices(nullptr);
    EXPECT_EQ(pInst->GetWorldMatrix(1)->row[3].y, 4.0f) << "bind 1 plus the pose";
    EXPECT_EQ(pInst->GetWorldMatrix(2)->row[3].y, 4.5f) << "the child follows";
    // Even with no motion in a slot, the update resets nodes posed by hand, so such a pose has to
    // be set again after each UpdateMotion.
    pInst->UpdateMotion(0.5f);
    EXPECT_EQ(LocalX(pInst, 1), 0.0f);
    EXPECT_EQ(pInst->GetLocalMatrix(1)->row[3].y, 0.0f) << "identity again";
    EXPECT_EQ(pInst->GetDrivenCount(), 0);

    Matrix44 shift;
    Mat44Translation(&shift, 5.0f, 0.0f, 0.0f);
    pInst->SetUserMatrix(1, shift);
    // The second call replaces the matrix and adds no list entry. Were the shift applied once per
    // call, x below would be 10 instead of 5.
    pInst->SetUserMatrix(1, shift);
    EXPECT_EQ(pInst->GetUserNodeCount(), 1);
    // User matrices act after the hierarchy is worked out, so the hand still follows the unshifted
    // arm, whereas the local pose above was passed down to it.
    pInst->UpdateMatrices(nullptr);
    EXPECT_EQ(pInst->GetWorldMatrix(1)->row[3].x, 5.0f);
    EXPECT_EQ(pInst->GetWorldMatrix(2)->row[3].x, 0.0f) << "children are not moved";
    Vector4 pos;
    pInst->GetNodePosition(1, &pos);
    EXPECT_EQ(pos.x, 5.0f);
}

TEST_F(ModelInst, NodeIndicesOutsideTheModelAreRefused)
{
    CModelInst* pInst = Instance(Build(SkinnedModel()));
    Matrix44 m;
    Mat44Translation(&m, 1.0f, 2.0f, 3.0f);
    for (s32 iNode : {-1, 3, 1000}) {
        EXPECT_EQ(pInst->GetLocalMatrix(iNode), nullptr);
        EXPECT_EQ(pInst->GetWorldMatrix(iNode), nullptr);
        EXPECT_EQ(pInst->GetUserMatrix(iNode), nullptr);
        pInst->SetLocalMatrix(iNode, m);
        pInst->SetUserMatrix(iNode, m);
        pInst->SetWorldMatrix(iNode, m);
        pInst->SetUserTranslation(iNode, Vector4(1, 1, 1, 1));
        pInst->SetSkinMatrix(iNode, m);
    }
    EXPECT_EQ(pInst->GetDrivenCount(), 0);
    EXPECT_EQ(pInst->GetUserNodeCount(), 0);
    EXPECT_FALSE(pInst->IsPosed());
    pInst->UpdateMatrices(nullptr);  // no listed node outside the arrays
    // Every node may get a user matrix (the list holds the node count).
    for (s32 i = 0; i < 3; ++i) pInst->SetUserMatrix(i, m);
    EXPECT_EQ(pInst->GetUserNodeCount(), 3);
}

TEST_F(ModelInst, DrawingReadsTheLastFlippedSkinBufferWhileTheNextIsWritten)
{
    CModelInst* pInst = Instance(Build(SkinnedModel()));
    MotionBodyDesc d = JointBody(30, {"root"});
    d.joints[0].lists[ITX] = RampKeys(30);
    pInst->SetMotion(Motion(d), true, 0);

    EXPECT_EQ(pInst->GetSkinMatrices(), nullptr) << "nothing computed yet";
    // The first update after SetMotion poses frame 0 even with a step of 1; the second one then
    // poses frame 1.
    pInst->UpdateMotion(1.0f);  // frame 0
    pInst->UpdateMatrices(nullptr);
    Matrix44* pFirst = pInst->GetSkinMatrices();
    EXPECT_EQ(pFirst, pInst->GetMatrixBuffer(1)) << "the written buffer, before any flip";
    pInst->FlipBuffers();
    ASSERT_EQ(pInst->GetSkinMatrices(), pFirst);
    EXPECT_EQ(pFirst[0].row[3].x, 0.0f);

    // The next frame is written into the other buffer; the drawn one keeps frame 0.
    pInst->UpdateMotion(1.0f);  // frame 1
    pInst->UpdateMatrices(nullptr);
    EXPECT_EQ(pInst->GetSkinMatrices(), pFirst);
    EXPECT_EQ(pFirst[0].row[3].x, 0.0f);
    EXPECT_EQ(pInst->GetMatrixBuffer(0)[0].row[3].x, 1.0f);
    pInst->FlipBuffers();
    EXPECT_EQ(pInst->GetSkinMatrices(), pInst->GetMatrixBuffer(0));
    EXPECT_EQ(pInst->GetSkinMatrices()[0].row[3].x, 1.0f);

    pInst->ResetSkinBuffers();
    EXPECT_EQ(pInst->GetSkinMatrices(), nullptr);
}

TEST_F(ModelInst, ADrawThreadSeesOnlyCompleteFramesWhileTheNextIsComputed)
{
    CModelInst* pInst = Instance(Build(SkinnedModel()));
    MotionBodyDesc d = JointBody(30, {"root", "arm", "hand"});
    // Only root has keys; arm and hand follow through the hierarchy, so all three skin matrices
    // show the frame in x.
    d.joints[0].lists[ITX] = RampKeys(30);
    pInst->SetMotion(Motion(d), true, 0);
    pInst->UpdateMotion(1.0f);
    pInst->UpdateMatrices(nullptr);
    pInst->FlipBuffers();
    // Stopping at 24 keeps the motion inside its 30 frames, so it does not loop and x stays equal
    // to k.
    for (s32 k = 1; k < 25; ++k) {
        // The draw side takes the current buffer once and reads it while the
        // update side evaluates frame k into the other one.
        std::atomic<bool> bTaken{false};
        std::atomic<s32> iBad{0};
        std::thread draw([&] {
            // The pointer has to be fetched before bTaken is set: the update side starts computing
            // once it sees the flag, and a later fetch could overlap its changes.
            const Matrix44* pSkin = pInst->GetSkinMatrices();
            bTaken = true;
            for (s32 i = 0; i < 2000; ++i) {
                for (s32 n = 0; n < 3; ++n) {
                    if (pSkin[n].row[3].x != f32(k - 1)) ++iBad;
                }
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!bTaken && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        // EXPECT and not ASSERT: leaving the test here would destroy a joinable std::thread, which
        // calls std::terminate.
        EXPECT_TRUE(bTaken) << "the draw side did not start";
        pInst->UpdateMotion(1.0f);
        pInst->UpdateMatrices(nullptr);
        // The join comes before the flip, since after it the next update writes into the buffer
        // this thread reads. It also ends the thread's use of iBad, bTaken and k, which it holds
        // by reference.
        draw.join();
        EXPECT_EQ(iBad.load(), 0) << "frame " << k;
        pInst->FlipBuffers();
        ASSERT_EQ(pInst->GetSkinMatrices()[2].row[3].x, f32(k));
    }
}

}  // namespace
