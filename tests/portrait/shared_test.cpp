// Shared operations: frames, weights, grid searches, texture rectangles, quads.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "portrait/face_backend.h"
#include "portrait/face_create.h"
#include "portrait/face_memory.h"
#include "portrait/face_register.h"
#include "portrait/face_runtime.h"
#include "portrait/face_shared.h"
#include "portrait_fixture.h"

namespace {

// The fixture adds nothing to PortraitTest; a test that needs the started runtime or its own
// allocation hooks sets them up and takes them down itself.
class FaceSharedTest : public PortraitTest {};

TEST_F(FaceSharedTest, MapPointOntoItselfAndOntoAScaledFrame)
{
    // Corners run (right, top), (left, top), (right, bottom), (left, bottom). This frame is wider
    // at the top than at the bottom, so mapping it onto itself also covers a shape that is not a
    // rectangle.
    const FaceFrame a = {{{0.8f, 0.9f}, {0.2f, 0.9f}, {0.7f, 0.1f}, {0.3f, 0.1f}}};
    const f32 p[2] = {0.45f, 0.6f};
    f32 scale[2], out[2];
    FaceMapPoint(&a, scale, out, p, &a);
    EXPECT_FLOAT_EQ(0.45f, out[0]);
    EXPECT_FLOAT_EQ(0.6f, out[1]);
    EXPECT_FLOAT_EQ(1.0f, scale[0]);
    EXPECT_FLOAT_EQ(1.0f, scale[1]);

    const FaceFrame unit = {{{1, 1}, {0, 1}, {1, 0}, {0, 0}}};
    const FaceFrame half = {{{0.5f, 0.5f}, {0, 0.5f}, {0.5f, 0}, {0, 0}}};
    const f32 q[2] = {0.5f, 0.5f};
    // The first frame is the target and the last one the source: the middle of the unit frame,
    // (0.5, 0.5), lands at the middle of the half-size frame, (0.25, 0.25), with a scale of 0.5.
    FaceMapPoint(&half, scale, out, q, &unit);
    EXPECT_FLOAT_EQ(0.25f, out[0]);
    EXPECT_FLOAT_EQ(0.25f, out[1]);
    EXPECT_FLOAT_EQ(0.5f, scale[0]);
}

TEST_F(FaceSharedTest, DefaultHeadPivotCarriesTheReferencePoint)
{
    auto pInst = std::make_unique<FaceInstance>();
    pInst->asRefFrame = {{{1, 1}, {0, 1}, {1, 0}, {0, 0}}};
    pInst->asFaceFrame = {{{0.9f, 0.8f}, {0.1f, 0.8f}, {0.9f, 0.2f}, {0.1f, 0.2f}}};
    // z gets a value of its own beforehand to show that only x and y are replaced by the default.
    pInst->afHeadPivot[2] = -0.7f;
    FaceDefaultHeadPivot(pInst.get());
    // (0.5, 0.25) lands at (0.5, 0.35) of the portrait frame.
    EXPECT_NEAR(0.0f, pInst->afHeadPivot[0], 1e-6);
    EXPECT_NEAR(-0.6f, pInst->afHeadPivot[1], 1e-6);
    EXPECT_FLOAT_EQ(-0.7f, pInst->afHeadPivot[2]);
    // A null instance has nothing to check afterwards; the test passes if the call returns.
    FaceDefaultHeadPivot(nullptr);
}

TEST_F(FaceSharedTest, Weights)
{
    const f32 rec[7] = {0, 0.5f, 0.5f, 0, 0, 1.0f, 2.0f};
    // The weight is 0.4 on the centre (0.5, 0.5), still positive 0.05 away from it, and exactly 0
    // at a distance of 0.1.
    EXPECT_FLOAT_EQ(0.4f, FaceRadialWeight(rec, 0.5f, 0.5f));
    EXPECT_EQ(0.0f, FaceRadialWeight(rec, 0.6f, 0.5f)) << "a tenth of the radius";
    EXPECT_GT(FaceRadialWeight(rec, 0.55f, 0.5f), 0.0f);

    const FaceFrame unit = {{{1, 1}, {0, 1}, {1, 0}, {0, 0}}};
    const f32 ellipse[8] = {0, 0.5f, 0.5f, 0, 0, 0.1f, 0.1f, 30.0f};
    EXPECT_EQ(1.0f, FaceGaussWeight(&unit, &unit, ellipse, 0.5f, 0.5f, 0.9f));
    // One hundredth off the centre already brings the weight from 1 down to exp(-3.125), about
    // 0.044.
    EXPECT_NEAR(std::exp(-1.0f / 0.32f), FaceGaussWeight(&unit, &unit, ellipse, 0.51f, 0.5f, 0.99f), 1e-4);

    FaceChannel ch[2] = {};
    ch[0].bEnabled = 1;
    ch[0].fValue = 2.0f;
    ch[1].fValue = 3.0f;
    const f32 in[2] = {0.25f, 0.5f};
    f32 sum = 0.0f, values[2];
    FaceMouthOpenSum(ch, &sum, in, 2, values);
    // The enabled channel's 0.25 is eased to (1 - cos 45°) / 2 = 0.1464, while the other channel's
    // 0.5 comes out as 0.5. The sum weights each result by its channel's fValue: 0.1464 × 2 + 0.5
    // × 3 = 1.793.
    EXPECT_NEAR(0.1464f, values[0], 1e-4);
    EXPECT_EQ(0.5f, values[1]);
    EXPECT_NEAR(0.1464f * 2 + 1.5f, sum, 1e-4);
}

TEST_F(FaceSharedTest, GridSearchesOnTheDefaultMesh)
{
    ASSERT_EQ(1, FaceInit(nullptr, nullptr));
    FaceInstance inst = {};
    ASSERT_EQ(1, FaceBuildDefaultMesh(&inst));
    const FaceMesh* m = inst.pMeshes;
    EXPECT_EQ(24, FaceFindColumn(m, 0.5f));
    // Points outside the mesh are held to its ends, so a caller gets an index from 0 to 47 even
    // for -3.
    EXPECT_EQ(0, FaceFindColumn(m, -3.0f));
    EXPECT_EQ(47, FaceFindColumn(m, 1.0f));
    const f32 y = FaceAxisY().pfLine[10];
    EXPECT_EQ(10, FaceFindRow(m, y - 0.001f));
    EXPECT_EQ(47, FaceFindRow(m, 0.0f));
    // A NaN point (a damaged block) is searched as 0, inside the lookups.
    EXPECT_EQ(0, FaceFindColumn(m, NAN));
    // Searching as 0 gives different ends on the two axes: column 0, but row 47, as for y = 0
    // above.
    EXPECT_EQ(47, FaceFindRow(m, NAN));
    // A damaged lookup past the grid ends at the last column.
    inst.pMeshes[0].abColumnLookup[50] = 200;
    EXPECT_EQ(47, FaceFindColumn(m, 0.5f));
    // The instance's mesh is released while the runtime is still up, then the runtime is ended.
    FaceFreeMotionData(&inst);
    FaceTerm();
}

TEST_F(FaceSharedTest, UvRectanglesByMode)
{
    FacePartRecord part = FaceDefaultPartRecord();
    part.afPosRect[0] = 0.3f;
    const f32 second[4] = {0.1f, 0.2f, 0.5f, 0.6f};
    std::memcpy(part.afTexRect2, second, sizeof(second));
    f32 scale[2], offset[2];
    s32 nMode = 1;
    // The mode is both input and output: with no first rectangle, mode 1 falls back to the second
    // one and is rewritten as 2. Rectangles hold two corners, so the offset is (0.1, 0.2) and the
    // scale is 0.6 - 0.2 = 0.4.
    FaceGetUvRect(&part, scale, offset, &nMode);   // no first rectangle
    EXPECT_EQ(2, nMode);
    EXPECT_EQ(0.1f, offset[0]);
    EXPECT_FLOAT_EQ(0.4f, scale[1]);
    part.afTexRect[0] = 0.0f;
    part.afTexRect[2] = 0.25f;
    nMode = 1;
    FaceGetUvRect(&part, scale, offset, &nMode);
    EXPECT_EQ(1, nMode);
    EXPECT_EQ(0.25f, scale[0]);
    FaceGetUvRect(&part, scale, offset, nullptr);
    EXPECT_EQ(1.0f, scale[0]);
    // The field was set to 0.3 at the top, so the 0 shows that FaceGetUvRect also writes to the
    // record it is given.
    EXPECT_EQ(0.0f, part.afPosRect[0]);

    const u8 table[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Coordinates are clamped to the 3 × 3 table before the lookup: (7, 7) reads the last entry
    // and (-2, -1) the first. Inside it, (2, 1) reads index 1 × 3 + 2 = 5, which holds 6.
    EXPECT_EQ(9, FaceSampleMap(table, 3, 7, 7));
    EXPECT_EQ(1, FaceSampleMap(table, 3, -2, -1));
    EXPECT_EQ(6, FaceSampleMap(table, 3, 2, 1));
    const f32 box[13] = {0, 1, 0, 0, 2, 0, 4, 3, 0, 0, 6, 0, 8};
    f32 centre[2];
    FaceBoxCentre(box, centre);
    EXPECT_EQ(2.0f, centre[0]);
    EXPECT_EQ(5.0f, centre[1]);
    const f32 plane[4] = {1, 2, 3, 4};
    EXPECT_EQ(1 + 4 + 9 + 4.0f, FacePlaneValue(1, 2, 3, plane));
    EXPECT_EQ(5, FaceMax(-1, 5));
}

}  // namespace

namespace {

// The allocation hooks see every size raised to a multiple of 4, and calloc
// clears the whole raised block.
struct SizeLog {
    // The hooks are plain function pointers without a context argument, so the log has to be
    // static, and a test must clear it before use.
    static inline std::vector<u32> sizes;
    static void* Alloc(u32 uSize)
    {
        sizes.push_back(uSize);
        void* p = std::malloc(uSize != 0 ? uSize : 4);
        // The filler makes a fresh block visibly non-zero, so FaceCalloc passes only if it does
        // the clearing itself.
        if (p != nullptr) std::memset(p, 0xAB, uSize);
        return p;
    }
    static int Free(void* p)
    {
        std::free(p);
        return 0;
    }
};

TEST_F(FaceSharedTest, AllocationHooksSeeSizesRaisedToFour)
{
    SizeLog::sizes.clear();
    FaceSetAllocator(&SizeLog::Alloc, &SizeLog::Free);
    void* a = FaceAlloc(1);
    void* b = FaceAlloc(8);
    void* c = FaceCalloc(3, 3);
    // 1 is raised to 4, 8 stays as it is, and 3 × 3 = 9 becomes 12.
    EXPECT_EQ((std::vector<u32>{4, 8, 12}), SizeLog::sizes);
    ASSERT_NE(nullptr, c);
    for (s32 i = 0; i < 12; ++i) {
        EXPECT_EQ(0, static_cast<const u8*>(c)[i]) << i;
    }
    // A size that cannot be raised is refused without calling the hook.
    EXPECT_EQ(nullptr, FaceAlloc(size_t{0xFFFFFFFDu}));
    // Raising 0xFFFFFFFD to a multiple of 4 would give 0x100000000, which no longer fits the
    // hook's u32. The log still has three entries, so the hook did not run.
    EXPECT_EQ(3u, SizeLog::sizes.size());
    // The blocks go back while SizeLog's hooks are still installed, so they are freed by the pair
    // that allocated them.
    FaceFree(a);
    FaceFree(b);
    FaceFree(c);
    FaceSetAllocator(nullptr, nullptr);
}

}  // namespace
