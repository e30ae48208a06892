// Material animations: the player's frames, interpolated offsets, alphas
// without interpolation, the commit timing, and damaged records (refused by
// the check and dropped from packs).
#include <cmath>
#include <cstring>
#include <limits>

#include "system/cat/cat_fixture.h"
#include "graphics/kmd/matanim_cat_builder.h"
#include "graphics/kmd/model_cat_builder.h"
#include "graphics/kmd/motion_cat_builders.h"
#include "tools/model_demo_writer.h"
#include "modelinst_fixture.h"
#include "tools/matanim_writer.h"

namespace {

// Frames of one entry each for material iMaterial: u = au[f], alpha = aa[f].
MatAnimDesc Track(s32 iMaterial, std::initializer_list<f32> au, std::initializer_list<f32> aa, bool bLoop)
{
    MatAnimDesc d;
    d.bLoop = bLoop;
    auto a = aa.begin();
    // Alphas are taken in step with the offsets, so aa needs at least as many values as au; a
    // shorter list would be read past its end. A u of 0.4 is stored with a v of 0.2.
    for (f32 u : au) {
        d.frames.push_back({MatAnimEntry{iMaterial, u, u * 0.5f, *a++}});
    }
    d.fFrameCount = f32(d.frames.size());
    return d;
}

// The record is a view into the vector, not a copy, so the vector has to stay alive and keep its
// size while a player uses the record.
const MatAnimRecord* Record(const std::vector<u8>& bytes) { return reinterpret_cast<const MatAnimRecord*>(bytes.data()); }

// Model() has to run before U(), V() or Alpha(), because it points m_material at the model just
// built. The view reads the model's live values, so whatever an animation writes shows up without
// fetching the material again.
class MatAnim : public ModelInstTest {
protected:
    // The quad model; material 0's first stage holds the offsets.
    CKmd_Toon* Model()
    {
        CKmd_Toon* p = Build(QuadModel());
        m_material = p->GetMaterial(0);
        return p;
    }
    s16 U() const { return m_material.GetScrollU(0); }
    s16 V() const { return m_material.GetScrollV(0); }
    f32 Alpha() const { return m_material.GetAlpha(); }
    KmdMaterialView m_material;
};

TEST_F(MatAnim, PlayClampsTheEndAndAdvanceLoopsOrHolds)
{
    MatAnimDesc d = Track(0, {0, 0, 0}, {1, 1, 1}, true);
    d.fFrameCount = 30.0f;
    // Track made three frames; copies of the first fill the record up to the 30 frames its head
    // declares. The last frame is then 29, which is where both an end of -1 and an end of 40 land.
    d.frames.resize(30, d.frames[0]);
    const std::vector<u8> looping = WriteMatAnimRecord(d);
    CMatAnim anim;
    anim.Reset();
    EXPECT_TRUE(anim.IsEnd()) << "idle";
    anim.Bind(Model());
    // The arguments after the record are the rate, the start frame and the end frame.
    anim.Play(Record(looping), 1.0f, 5.0f, -1.0f);
    EXPECT_EQ(anim.GetEnd(0), 29.0f);
    anim.Play(Record(looping), 1.0f, 5.0f, 40.0f);
    EXPECT_EQ(anim.GetEnd(1), 29.0f);
    EXPECT_EQ(anim.GetAppliedFrame(0), 5.0f);
    anim.SetFrame(29.5f);
    anim.Advance(1.0f);
    EXPECT_EQ(anim.GetFrame(0), 5.5f) << "30.5 - 30 + 5";
    // The wrap happens once and is not repeated: 5.5 + 100 = 105.5, less 30 plus 5 gives 80.5,
    // which is still past 29, so the frame falls back to the start at 5.
    anim.Advance(100.0f);
    EXPECT_EQ(anim.GetFrame(1), 5.0f) << "still beyond the end: the loop start";
    EXPECT_FALSE(anim.IsEnd()) << "a looping record never ends";

    d.bLoop = false;
    const std::vector<u8> once = WriteMatAnimRecord(d);
    // The step is multiplied by the rate: 4 x 2 moves the frame to 8, and the next 4 x 2 would
    // reach 16 but stops at the end frame 10.
    anim.Play(Record(once), 2.0f, 0.0f, 10.0f);
    anim.Advance(4.0f);
    EXPECT_EQ(anim.GetFrame(0), 8.0f);
    EXPECT_FALSE(anim.IsEnd());
    anim.Advance(4.0f);
    EXPECT_EQ(anim.GetFrame(0), 10.0f) << "held at the end";
    EXPECT_TRUE(anim.IsEnd());

    CMatAnim unbound;  // nothing advances without a model
    unbound.Reset();
    unbound.Play(Record(once), 1.0f, 0.0f, -1.0f);
    unbound.Advance(3.0f);
    EXPECT_EQ(unbound.GetFrame(0), 0.0f);
}

TEST_F(MatAnim, OffsetsInterpolateAndAlphasTakeTheWholeFrame)
{
    CKmd* pModel = Model();
    const std::vector<u8> once = WriteMatAnimRecord(Track(0, {0.0f, 0.0f, 0.0f, 0.4f}, {1.0f, 0.9f, 0.5f, 0.1f}, false));
    // A quarter of the way from frame 2 (u 0) to frame 3 (u 0.4) is 0.1, and 0.1 x 32767 = 3276.7
    // is cut to 3276. V is half of that, 1638.35, cut to 1638.
    ApplyMatAnimOffsets(pModel, Record(once), 2.25f);
    EXPECT_EQ(U(), 3276) << "0.1 x 32767";
    EXPECT_EQ(V(), 1638);
    ApplyMatAnimAlpha(pModel, Record(once), 2.75f);
    EXPECT_EQ(Alpha(), 0.5f) << "frame 2's value";
    ApplyMatAnimOffsets(pModel, Record(once), 7.5f);
    EXPECT_EQ(U(), 13106) << "past the end of a record that does not loop: its last frame";
    ApplyMatAnimAlpha(pModel, Record(once), 7.5f);
    EXPECT_EQ(Alpha(), 0.1f);

    const std::vector<u8> looping = WriteMatAnimRecord(Track(0, {0.8f, 0.0f, 0.0f, 0.4f}, {1, 1, 1, 1}, true));
    // Halfway between 0.4 in frame 3 and 0.8 in frame 0 lies 0.6; 0.6 x 32767 = 19660.2 is cut to
    // 19660.
    ApplyMatAnimOffsets(pModel, Record(looping), 3.5f);
    EXPECT_EQ(U(), 19660) << "from the last frame towards frame 0: 0.6";

    // A locked stage keeps its offsets; entries naming no material are skipped.
    m_material.SetScroll(0, 7, 8, 1);
    ApplyMatAnimOffsets(pModel, Record(once), 3.0f);
    EXPECT_EQ(U(), 7);
    EXPECT_EQ(V(), 8);
    // The model has a single material, so 1 is just past the end. The stray records carry alpha 0,
    // so a write that reached material 0 would replace the 0.1 left from before.
    for (s32 iMaterial : {1, -1, 1000}) {
        const std::vector<u8> stray = WriteMatAnimRecord(Track(iMaterial, {0.5f}, {0.0f}, false));
        ApplyMatAnimAlpha(pModel, Record(stray), 0.0f);
        EXPECT_EQ(Alpha(), 0.1f) << iMaterial;
    }

    // Frames outside the record read its first or last frame.
    m_material.SetScroll(0, 0, 0, 0);
    // The last argument of SetScroll just unlocked the stage, so offsets are written again. Frame
    // 0 has u 0.8, and 0.8 x 32767 = 26213.6 is cut to 26213.
    ApplyMatAnimOffsets(pModel, Record(looping), 1000.0f);
    ApplyMatAnimOffsets(pModel, Record(looping), -5.0f);
    EXPECT_EQ(U(), 26213) << "frame 0";
    ApplyMatAnimOffsets(pModel, Record(looping), std::numeric_limits<f32>::quiet_NaN());
    EXPECT_EQ(U(), 26213);
}

TEST_F(MatAnim, TheDrawAppliesTheFrameCapturedTwoFlipsAgo)
{
    CKmd_Toon* pModel = Model();
    const std::vector<u8> rec = WriteMatAnimRecord(Track(0, {0, 0, 0, 0}, {1.0f, 0.8f, 0.6f, 0.4f}, false));
    CModelInst* pInst = Instance(pModel);
    pInst->BindMatAnim();
    pInst->PlayMatAnim(Record(rec), 1.0f, 0.0f, -1.0f);
    const Matrix44 id = [] {
        Matrix44 m;
        m.InitIdentity();
        return m;
    }();
    pInst->Draw(id, id, id, nullptr, nullptr, false, false);
    EXPECT_EQ(Alpha(), 1.0f) << "a new animation shows its start frame at once";

    // UpdateMatAnim moves the player's frame, FlipBuffers captures it and hands on the previous
    // capture, and Draw writes the handed-on frame to the material. Frame 1 therefore shows only
    // after the second flip, as alpha 0.8, when the player itself is already at frame 2.
    pInst->UpdateMatAnim(1.0f);  // frame 1
    pInst->FlipBuffers();        // captured 1, applied 0
    pInst->Draw(id, id, id, nullptr, nullptr, false, false);
    EXPECT_EQ(Alpha(), 1.0f);
    pInst->UpdateMatAnim(1.0f);  // frame 2
    pInst->FlipBuffers();        // captured 2, applied 1
    pInst->Draw(id, id, id, nullptr, nullptr, false, false);
    EXPECT_EQ(Alpha(), 0.8f);
    EXPECT_FALSE(pInst->IsMatAnimEnd());
    pInst->UpdateMatAnim(5.0f);
    EXPECT_TRUE(pInst->IsMatAnimEnd());

    // The alpha gates the draw: a material at 0 draws nothing.
    const std::vector<u8> gone = WriteMatAnimRecord(Track(0, {0}, {0.0f}, false));
    // Playing again needs no flip: the start frame's alpha 0 takes effect in the next draw. That
    // draw still returns true, so only the number of records shows that nothing came out.
    pInst->PlayMatAnim(Record(gone), 1.0f, 0.0f, -1.0f);
    const size_t uBefore = Draws().size();
    EXPECT_TRUE(pInst->Draw(id, id, id, nullptr, nullptr, false, false));
    EXPECT_EQ(Draws().size(), uBefore);
}

// A record of frames without entries plays like any other and writes
// nothing: only its 8-byte head is read.
TEST_F(MatAnim, FramesWithoutEntriesPlayAndWriteNothing)
{
    CKmd* pModel = Model();
    // Offsets of 7 and 8 on an unlocked stage are markers; any write by the animation would change
    // them.
    m_material.SetScroll(0, 7, 8, 0);
    const f32 fAlpha = Alpha();
    for (bool bLoop : {false, true}) {
        SCOPED_TRACE(bLoop);
        MatAnimDesc d;
        d.fFrameCount = 4.0f;
        d.bLoop = bLoop;
        const std::vector<u8> head = WriteMatAnimRecord(d);
        ASSERT_EQ(head.size(), sizeof(MatAnimRecord));
        ASSERT_TRUE(CheckMatAnimRecord(head.data(), head.size()));
        CMatAnim anim;
        anim.Reset();
        anim.Bind(pModel);
        anim.Play(Record(head), 1.0f, 0.0f, -1.0f);
        ASSERT_EQ(anim.GetState(0), MATANIM_PLAYING);
        EXPECT_EQ(anim.GetEnd(0), 3.0f);
        // Six steps at rate 1 go past the end frame 3 in both cases, so the one that does not loop
        // has ended and the looping one has wrapped.
        for (s32 i = 0; i < 6; ++i) {
            anim.Advance(1.0f);
            anim.Commit();
            anim.Apply();
        }
        EXPECT_EQ(anim.IsEnd(), !bLoop);
        ApplyMatAnimOffsets(pModel, Record(head), 2.5f);
        ApplyMatAnimAlpha(pModel, Record(head), 9.0f);
        EXPECT_EQ(U(), 7);
        EXPECT_EQ(V(), 8);
        EXPECT_EQ(Alpha(), fAlpha);
    }
}

// fFrames and iEntries go into the head only; the entries behind it are the same in each case, so
// the two can disagree on purpose.
struct DamageCase {
    const char* pszWhat;
    f32 fFrames;
    s32 iEntries;
    s32 iCut;  // bytes taken off the end
    bool bValid;
};

TEST_F(MatAnim, DamagedRecordsAreRefused)
{
    // The head takes 8 bytes and an entry 16, so three frames of two entries make 8 + 96 = 104
    // bytes. Four frames would need 136 and three entries per frame 152, more than there is. With
    // no entries the head is enough: cutting 96 bytes leaves exactly 8, while cutting 97 leaves 7.
    const DamageCase cases[] = {
        {"whole", 3.0f, 2, 0, true},
        {"fractional frame count", 2.5f, 2, 0, true},
        {"one byte short", 3.0f, 2, 1, false},
        {"more frames than entries", 4.0f, 2, 0, false},
        {"more entries per frame", 3.0f, 3, 0, false},
        {"no frames", 0.0f, 2, 0, false},
        {"negative frames", -3.0f, 2, 0, false},
        {"frames not a number", std::numeric_limits<f32>::quiet_NaN(), 2, 0, false},
        {"infinite frames", std::numeric_limits<f32>::infinity(), 2, 0, false},
        {"no entries", 3.0f, 0, 0, true},
        {"no entries, head only", 3.0f, 0, 96, true},
        {"negative entries", 3.0f, -2, 0, false},
        {"head only, cut", 3.0f, 2, 97, false},
    };
    for (const DamageCase& c : cases) {
        MatAnimDesc d;
        d.fFrameCount = c.fFrames;
        d.iEntryCount = c.iEntries;
        d.frames.assign(3, {MatAnimEntry{0, 0.1f, 0.1f, 0.5f}, MatAnimEntry{0, 0.2f, 0.2f, 0.5f}});
        std::vector<u8> bytes = WriteMatAnimRecord(d);
        bytes.resize(bytes.size() - size_t(c.iCut));
        // The bytes alone, in a buffer of exactly their size.
        std::vector<u8> exact(bytes);
        EXPECT_EQ(CheckMatAnimRecord(exact.data(), exact.size()), c.bValid) << c.pszWhat;
        // Play gets no byte count, so it can judge only the head, which must be complete before it
        // is read. Records too short for their frames are left to CheckMatAnimRecord.
        if (bytes.size() >= sizeof(MatAnimRecord) && (c.fFrames <= 0.0f || c.iEntries < 0 || std::isnan(c.fFrames))) {
            CMatAnim anim;
            anim.Reset();
            anim.Play(Record(exact), 1.0f, 0.0f, -1.0f);
            EXPECT_EQ(anim.GetState(0), MATANIM_IDLE) << c.pszWhat << ": Play refuses the head";
        }
    }
    EXPECT_FALSE(CheckMatAnimRecord(nullptr, 100));
}

class MatAnimPack : public CatTest {
protected:
    void SetUp() override
    {
        CatTest::SetUp();
        ASSERT_TRUE(m_Set.MakeBuff(2));
    }
    void TearDown() override
    {
        // The item check and the serial counter are not part of any fixture object, so they are
        // put back here to keep one test from affecting the next.
        SetCatItemCheck(CAT_SECTION_MATANIM, nullptr);
        CModelInst::ResetSerialCounter();
        m_Set.Release();
        CatTest::TearDown();
    }
    CCatAsset m_Set;
};

TEST_F(MatAnimPack, PacksDropDamagedRecordsWhenTheirObjectsAreMade)
{
    RegisterMatAnimCatBuilder();
    MatAnimDesc good;
    good.fFrameCount = 2.0f;
    good.frames = {{MatAnimEntry{0, 0, 0, 1}}, {MatAnimEntry{0, 0, 0, 0}}};
    MatAnimDesc bad = good;
    // Fifty frames would need 8 + 50 x 16 = 808 bytes, but the item still has the 40 of the good
    // record.
    bad.fFrameCount = 50.0f;  // entries past the item
    CCatWriter w;
    w.File(CAT_SECTION_MATANIM, "fade", WriteMatAnimRecord(good));
    // Both items share one name and are told apart by the index given to CatFindMatAnim.
    w.File(CAT_SECTION_MATANIM, "fade", WriteMatAnimRecord(bad));
    w.File(CAT_SECTION_MATANIM, "tiny", CCatWriter::Bytes("abc"));
    w.NameTable();
    CatAssetInfo* pPack = m_Set.GetAssetInfo("UI");
    ASSERT_EQ(LoadImage(pPack, m_pPool, w.Build()), 0);
    // Damaged items do not make the pack fail: creation succeeds, and the lookups afterwards
    // return null for them.
    ASSERT_TRUE(CatCreateObjects(pPack));

    s32 iSize = -1;
    EXPECT_NE(CatFindMatAnim(pPack, "fade", 0, &iSize), nullptr);
    EXPECT_EQ(iSize, 40);
    EXPECT_EQ(CatFindMatAnim(pPack, "fade", 1, &iSize), nullptr);
    // A failed lookup also resets the size, which still held 40 from the call before.
    EXPECT_EQ(iSize, 0);
    EXPECT_EQ(CatFindMatAnim(pPack, "tiny", 0, nullptr), nullptr);
    CatReleasePack(pPack, 0);
}

TEST_F(MatAnimPack, TheDemoModelPackPlaysItsMotionsAndAnimation)
{
    // The pack holds a model, motions and a material animation, and each kind needs its builder
    // registered before the objects are made.
    RegisterModelCatBuilder();
    RegisterMotionCatBuilders();
    RegisterMatAnimCatBuilder();
    ASSERT_TRUE(SetupArenas());
    CatAssetInfo* pPack = m_Set.GetAssetInfo("DEMO");
    ASSERT_EQ(LoadImage(pPack, m_pPool, WriteDemoModelPack()), 0);
    ASSERT_TRUE(CatCreateObjects(pPack));
    CKmd_Toon* pModel = CatFindModel(pPack, DEMO_MODEL_NAME, 0);
    ASSERT_NE(pModel, nullptr);
    EXPECT_EQ(pModel->GetNodeCount(), 3);
    CKmo* pSwing = CatFindMotion(pPack, DEMO_MODEL_NAME, 0);
    CKmo* pRise = CatFindMotion(pPack, DEMO_MODEL_NAME, 1);
    ASSERT_TRUE(pSwing != nullptr && pSwing->IsLoaded() && pRise != nullptr && pRise->IsLoaded());
    const auto* pFade = static_cast<const MatAnimRecord*>(CatFindMatAnim(pPack, DEMO_MODEL_NAME, 0, nullptr));
    ASSERT_NE(pFade, nullptr);

    CModelInst inst;
    inst.Init();
    inst.SetModel(pModel, nullptr, 0, true, nullptr, nullptr, 0);
    inst.BindMatAnim();
    inst.PlayMatAnim(pFade, 1.0f, 0.0f, -1.0f);
    inst.SetMotion(pSwing, true, 0);
    // Forty steps of 0.5 cover 20 frames, with the change of motion after the first 5. In each
    // step the motion is advanced before the matrices are computed from it, and the flip then
    // makes them current.
    for (s32 i = 0; i < 40; ++i) {
        if (i == 10) {
            inst.SetMotion(pRise, true, 0);  // cross-fades into the second motion
        }
        inst.UpdateMotion(0.5f);
        inst.UpdateMatrices(nullptr);
        inst.FlipBuffers();
        inst.UpdateMatAnim(0.5f);
    }
    EXPECT_NE(inst.GetSkinMatrices(), nullptr);
    EXPECT_GT(inst.GetWorldMatrix(0)->row[3].y, 0.0f) << "the root has risen";
    EXPECT_FALSE(inst.IsMatAnimEnd());
    // The instance refers to the pack's model, motions and animation, so it is released before the
    // pack, and the arenas go last.
    inst.Release();
    CatReleasePack(pPack, 0);
    ReleaseArenas();
}

}  // namespace
