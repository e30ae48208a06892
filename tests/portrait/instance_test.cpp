// Runtime start-up, instance creation, registration and part variants.
#include "portrait/face_create.h"
#include "portrait/face_ease.h"
#include "portrait/face_interface.h"
#include "portrait/face_register.h"
#include "portrait/face_runtime.h"
#include "portrait/face_shared.h"
#include "portrait/face_slots.h"
#include "portrait/face_swap.h"
#include "portrait/face_tables.h"
#include "portrait_fixture.h"

namespace {

// Records what the runtime asks of the budget hook, so that a test can compare what creation takes
// with what destruction or a failed creation gives back. The members are static because the hook
// is a plain function without a context argument. They therefore outlive a test, and the fixture's
// SetUp clears them before the runtime starts.
struct Budget {
    static inline std::vector<s32> reports;
    static inline bool bRefuse = false;
    static int Hook(s32 n)
    {
        // The request is recorded before the answer is chosen, so a refused one appears in reports
        // as well.
        reports.push_back(n);
        // Only a positive amount, a request, can be refused. A negative amount gives budget back
        // and is accepted even while bRefuse is set.
        return bRefuse && n > 0 ? -1 : 0;
    }
};

// Starts the runtime with its default parameters for each test and stops it afterwards. The
// runtime's tables and settings are shared by the whole process, so whatever a test changes in
// them has to be undone here.
class FaceInstanceTest : public PortraitTest {
protected:
    void SetUp() override
    {
        PortraitTest::SetUp();
        Budget::reports.clear();
        Budget::bRefuse = false;
        ASSERT_EQ(1, FaceInit(nullptr, nullptr));
    }
    void TearDown() override
    {
        // Some tests leave FailingAllocator installed. The default allocator is set again first,
        // because the tables made in SetUp, before the test installed its own, are released by
        // FaceTerm.
        FaceSetAllocator(nullptr, nullptr);
        FaceTerm();
        // SetUp passes no parameters, so a start with the default grid follows here, and a test
        // that chose another one, such as 10 by 12, doesn't affect the next.
        FaceInitParams sDefault = {FACE_DEFAULT_GRID, FACE_DEFAULT_GRID, 1};
        FaceInit(nullptr, &sDefault);
        FaceTerm();
        PortraitTest::TearDown();
    }
};

// A rich block without a baked block.
FaceMotionDesc Plain(s32 nVersion)
{
    FaceMotionDesc d = RichMotion(nVersion);
    // The baked block that RichMotion writes is too short for the tables it should fill, and
    // FaceCreate refuses it. Without this line the tests that need an instance would get null.
    d.nBakedFlag = 0;
    return d;
}

// Ties an instance to a scope, so it is destroyed even when an ASSERT leaves the test early. p is
// null if FaceCreate refuses the block, hence the check before each use. The block is often a
// temporary that is gone once the constructor returns, so the instance can't rely on its bytes.
struct Instance {
    FaceInstance* p;
    explicit Instance(const std::vector<u8>& block) : p(FaceCreate(block.data(), block.size())) {}
    ~Instance() { FaceDestroy(p); }
};

TEST_F(FaceInstanceTest, StartUpBuildsTheGridAxes)
{
    const FaceAxisTable& x = FaceAxisX();
    const FaceAxisTable& y = FaceAxisY();
    EXPECT_EQ(0.0f, x.pfLine[0]);
    // The lines are not evenly spaced. The first step is 0.064748 and the third 0.047718, where 48
    // equal steps would be 0.020833 each. X rises from 0 to 1 and Y falls from 1 to 0.
    EXPECT_NEAR(0.064748, x.pfLine[1], 1e-6);
    EXPECT_NEAR(0.120603, x.pfLine[2], 1e-6);
    EXPECT_NEAR(0.168321, x.pfLine[3], 1e-6);
    EXPECT_NEAR(0.5, x.pfLine[24], 1e-6);
    EXPECT_NEAR(1.0, x.pfLine[48], 1e-6);
    EXPECT_NEAR(1.0, y.pfLine[0], 1e-6);
    EXPECT_NEAR(0.097994, y.pfLine[46], 1e-6);
    EXPECT_NEAR(0.05218, y.pfLine[47], 1e-6);
    EXPECT_EQ(0.0f, y.pfLine[48]);
    EXPECT_EQ(24, x.pnLookup[50]);
    EXPECT_EQ(0, x.pnLookup[0]);
    // The ease follows a half cosine: (1 − cos(π/4)) / 2 is 0.1464. Inputs outside 0 to 1 are held
    // at the ends, as −1 and 2 show below.
    EXPECT_NEAR(0.1464, FaceEase(0.25f), 1e-4);
    EXPECT_EQ(0.5f, FaceEase(0.5f));
    EXPECT_EQ(0.0f, FaceEase(-1.0f));
    EXPECT_EQ(1.0f, FaceEaseTwice(2.0f));
    EXPECT_EQ(1.0f, FaceLidCurve(0)[85]);
    EXPECT_NEAR(0.4f, FaceLidCurve(1)[200], 1e-6);
    EXPECT_NEAR(0.8f, FaceLidCurve(2)[245], 1e-6);
    EXPECT_EQ(0.0f, FaceLidCurve(2)[700]);

    // A refused grid leaves the tables as they were; a second start-up
    // replaces them without a leak (the sanitizer build checks).
    const f32* pBefore = x.pfLine;
    // Nine columns are refused, while the ten below are accepted. Comparing the pointer, and not
    // only the values, shows that the old table was neither released nor rebuilt.
    FaceInitParams sBad = {9, 48, 0};
    EXPECT_EQ(0, FaceInit(nullptr, &sBad));
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    EXPECT_EQ(pBefore, FaceAxisX().pfLine);
    EXPECT_EQ(48, FaceGridColumns());
    FaceInitParams sSmall = {10, 12, 0};
    EXPECT_EQ(1, FaceInit(nullptr, &sSmall));
    EXPECT_EQ(10, FaceGridColumns());
    EXPECT_EQ(0, FaceEyelidPasses());
    EXPECT_NEAR(1.0, FaceAxisX().pfLine[10], 1e-6);
}

TEST_F(FaceInstanceTest, CreationReportsTheCorrectedBudget)
{
    FaceSetBudgetHook(&Budget::Hook);
    {
        // The inner scope matters: the instance is destroyed at its closing brace, and only then
        // is the negative report there to be checked.
        Instance a(WriteFaceMotion(Plain(25)));
        ASSERT_NE(nullptr, a.p);
        EXPECT_EQ(1, a.p->bUseBudget);
        EXPECT_EQ(10136, a.p->nBudgetBytes);
        EXPECT_EQ(13400, a.p->nBudgetInstanceSize);
        EXPECT_EQ(std::vector<s32>{10136}, Budget::reports);
    }
    EXPECT_EQ((std::vector<s32>{10136, -10136}), Budget::reports);

    Budget::reports.clear();
    {
        // Version 24 is the last without a budget: bUseBudget stays 0, and the hook is called
        // neither at creation nor at destruction.
        Instance b(WriteFaceMotion(Plain(24)));
        ASSERT_NE(nullptr, b.p);
        EXPECT_EQ(0, b.p->bUseBudget);
    }
    EXPECT_TRUE(Budget::reports.empty());

    s32 nBudget = 10000;
    // The first argument is read and written: 10000 goes in with an instance size of 13400, and
    // 10136, the amount reported above, comes out. A size of 0 is answered with −1.
    EXPECT_EQ(1, FaceAdjustBudget(&nBudget, 13400));
    EXPECT_EQ(10136, nBudget);
    EXPECT_EQ(-1, FaceAdjustBudget(&nBudget, 0));

    Budget::bRefuse = true;
    // FailingAllocator is installed here for its call counter. Since it counts no call, the memory
    // error below can only come from the refused budget, which is asked for before anything is
    // allocated.
    FailingAllocator::Install(-1);
    const std::vector<u8> block = WriteFaceMotion(Plain(25));
    EXPECT_EQ(nullptr, FaceCreate(block.data(), block.size()));
    EXPECT_EQ(FACE_ERROR_MEMORY, FaceGetLastError());
    EXPECT_EQ(0, FailingAllocator::nCalls) << "nothing is allocated";
}

TEST_F(FaceInstanceTest, BlockWithoutMeshesGetsTheGridMesh)
{
    FaceMotionDesc d = RichMotion(39);
    d.meshes.clear();
    d.nBakedFlag = 0;
    Instance a(WriteFaceMotion(d));
    ASSERT_NE(nullptr, a.p);
    ASSERT_EQ(1, a.p->nMeshCount);
    const FaceMesh& m = a.p->pMeshes[0];
    // 48 by 48 cells have 49 × 49 = 2401 points, and two triangles a cell give 48 × 48 × 6 = 13824
    // indices.
    EXPECT_EQ(2401, m.nPointCount);
    EXPECT_EQ(2401, m.nPointIndexCount);
    EXPECT_EQ(13824, m.nTriangleIndexCount);
    EXPECT_EQ(48, m.nColumns);
    // Cell (1, 2): a = 49 + 2, b = 98 + 2.
    const s32 k = 6 * (48 * 1 + 2);
    // Cells advance by 48 but points by 49, as a row has one point more than it has cells. Cell
    // (1, 2) starts at index 300, and its corners are 51 and 52 in point row 1, 100 and 101 in row
    // 2.
    EXPECT_EQ(51, m.pTriangleIndex[k]);
    EXPECT_EQ(100, m.pTriangleIndex[k + 1]);
    EXPECT_EQ(52, m.pTriangleIndex[k + 2]);
    EXPECT_EQ(101, m.pTriangleIndex[k + 5]);
    // Point (1, 3) is number 52, so its x and y are values 104 and 105. The column chooses the
    // line on the X axis and the row the one on the Y axis.
    EXPECT_EQ(FaceAxisX().pfLine[3], m.pPoints[2 * (49 + 3)]);
    EXPECT_EQ(FaceAxisY().pfLine[1], m.pPoints[2 * (49 + 3) + 1]);
    // The lookup changes cell exactly at the middle line: entry 49 still names column 23, and
    // entry 50 names column 24.
    EXPECT_EQ(23, m.abColumnLookup[49]);
    EXPECT_EQ(24, m.abColumnLookup[50]);
    // Every layer table of the grid mesh holds 2401 points.
    EXPECT_NE(nullptr, a.p->pCurPointPos);
    EXPECT_NE(nullptr, a.p->pPointScratch);
}

TEST_F(FaceInstanceTest, DepthAndEyeDepthByVersion)
{
    // The versions lie around three limits. Version 21 derives all three depths, 38 has its own
    // head depth and teeth drop but still derives the eye depth, and 39 derives none of them.
    for (s32 v : {21, 38, 39}) {
        FaceMotionDesc d = RichMotion(v);
        d.afShape[0] = 0.69f;
        d.afShape[2] = 0.5f;
        d.nBakedFlag = 0;
        Instance a(WriteFaceMotion(d));
        ASSERT_NE(nullptr, a.p) << v;
        if (v < 22) {
            EXPECT_NEAR(0.7f, a.p->fDepthScale, 1e-5) << "from the anchor points";
            EXPECT_NEAR(-0.7f, a.p->afHeadPivot[2], 1e-5);
        } else {
            EXPECT_EQ(1.5f, a.p->fDepthScale) << "the block's own depth";
            EXPECT_EQ(-1.5f, a.p->afHeadPivot[2]);
        }
        EXPECT_EQ(v < 38 ? a.p->fFileDepthScale : 0.03125f, a.p->fTeethDrop) << v;
        // Before version 39 the eyes sit at half the depth: 0.7 gives 0.35 in version 21, and 1.5
        // gives 0.75 in version 38.
        EXPECT_EQ(v < 39 ? a.p->fDepthScale * 0.5f : 0.375f, a.p->fEyeZ) << v;
        // A new depth of 4 moves the eyes to 2 before version 39, so the eye depth has to be
        // worked out again each time the depth is set.
        FaceSetDepth(a.p, 4.0f, 1.0f);
        EXPECT_EQ(v < 39 ? 2.0f : 0.375f, a.p->fEyeZ) << "from version 39 the eye depth stays";
    }
}

TEST_F(FaceInstanceTest, RegistrationBounds)
{
    Instance a(WriteFaceMotion(Plain(39)));
    ASSERT_NE(nullptr, a.p);
    FaceInstance* p = a.p;
    // The elements serve only as distinct addresses. The checks look at which pointer was stored
    // and where, not at what it points to.
    int anMap[4];
    // The limits differ by one between the two tables: 33 is the last depth map id and 32 the last
    // torso map id.
    FaceSetZMap(p, 33, &anMap[0]);
    EXPECT_EQ(&anMap[0], p->apZMap[33]);
    EXPECT_EQ(0, FaceGetLastError());
    FaceSetZMap(p, 34, &anMap[1]);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceSetTorsoMap(p, 32, &anMap[0]);
    EXPECT_EQ(&anMap[0], p->apTorsoMap[32]);
    FaceSetTorsoMap(p, 33, &anMap[1]);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceSetTorsoMap(p, -1, &anMap[1]);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());

    FaceTexture* pTex = reinterpret_cast<FaceTexture*>(&anMap[2]);
    FaceSetBaseTexture(p, pTex);
    // The base texture reaches both kinds of entry in the mode table: part 20 directly, and layer
    // id 5 at 30 + 5.
    EXPECT_EQ(FACE_TEXTURE_BASE, p->pPartTextureMode[20]);
    EXPECT_EQ(FACE_TEXTURE_BASE, p->pPartTextureMode[30 + 5]);
    EXPECT_EQ(pTex, p->apLayerTexture[FACE_BASE_LAYER_ID]);
    // The id equal to nLayerIdCount is still valid and is stored at index 6; the limit is
    // inclusive.
    FaceSetLayerTexture(p, p->nLayerIdCount, pTex);
    EXPECT_EQ(0, FaceGetLastError());
    EXPECT_EQ(pTex, p->apLayerTexture[6]);
    FaceSetLayerTextureAlt(p, 5, pTex);
    EXPECT_EQ(FACE_TEXTURE_OWN_ALT, p->pPartTextureMode[35]);
    FaceSetLayerTexture(p, -1, pTex);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    FaceSetPartTexture(p, 21, pTex);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());

    const void* apMaps[3] = {&anMap[0], &anMap[1], &anMap[2]};
    const s32 anIds[3] = {0, 1, 2};
    // A count of 4 is refused before anything is stored or read, which matters here because both
    // arrays hold three entries.
    FaceSetBaseMaps(p, 4, anIds, 64, 64, apMaps);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    EXPECT_EQ(nullptr, p->apBaseMap[0]);
    FaceSetBaseMaps(p, 3, anIds, 64, 32, apMaps);
    // Base maps are also handed on: those with ids 0 and 2 become depth maps under the same ids,
    // and the one with id 1 becomes torso map 0.
    EXPECT_EQ(apMaps[0], p->apZMap[0]);
    EXPECT_EQ(apMaps[2], p->apZMap[2]);
    EXPECT_EQ(apMaps[1], p->apTorsoMap[0]);
    EXPECT_EQ(32, p->nBaseMapHeight);

    EXPECT_EQ(1, FaceGetInfo(p, 0));
    EXPECT_EQ(3, FaceGetInfo(p, 1));
    EXPECT_EQ(-1, FaceGetInfo(p, 2));
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    // Reading the error clears it. The call before returned the argument error, so this one
    // returns 0; a test that reads the error twice for one failure would see nothing the second
    // time.
    EXPECT_EQ(0, FaceGetLastError());
}

// The setters the portrait host has no use for: the head pivot given in
// portrait space and kept in view space (4x − 2), the outline colour of
// both eyes (parameters 4 to 6), the teeth drop, the eye depth and a
// part's own texture in either mode; base maps stop at a bad id, keeping
// the earlier ones but neither their copies nor their size.
TEST_F(FaceInstanceTest, PivotColourDepthAndPartSetters)
{
    Instance a(WriteFaceMotion(Plain(39)));
    ASSERT_NE(nullptr, a.p);
    FaceInstance* p = a.p;
    FaceSetHeadPivot(p, 0.25f, 0.75f, 1.5f);
    // With 4x − 2, 0.25 becomes −1 and 0.75 becomes 1, while z is kept as given. The getter
    // applies the inverse, (x + 2) / 4, to x and y.
    EXPECT_EQ(-1.0f, p->afHeadPivot[0]);
    EXPECT_EQ(1.0f, p->afHeadPivot[1]);
    EXPECT_EQ(1.5f, p->afHeadPivot[2]);
    f32 x = 0.0f, y = 0.0f, z = 0.0f;
    FaceGetHeadPivot(p, &x, &y, &z);
    EXPECT_EQ(0.25f, x);
    EXPECT_EQ(0.75f, y);
    EXPECT_EQ(1.5f, z);
    FaceSetHeadPivot(nullptr, 0.0f, 0.0f, 0.0f);

    // Kept before the colour is set, to show that parameters 4 to 6 (indices 3 to 5) change and
    // parameter 0 does not.
    const f32 fOffset = p->aLineCurve[1].afParam[0];
    FaceSetLineColor(p, 0.125f, 0.25f, 0.5f);
    for (const FaceLineCurve& c : p->aLineCurve) {
        EXPECT_EQ(0.125f, c.afParam[3]);
        EXPECT_EQ(0.25f, c.afParam[4]);
        EXPECT_EQ(0.5f, c.afParam[5]);
    }
    EXPECT_EQ(fOffset, p->aLineCurve[1].afParam[0]) << "the outline's offsets stay";
    FaceSetTeethDrop(p, 0.4f);
    EXPECT_EQ(0.4f, p->fTeethDrop);
    FaceSetEyeZ(p, -0.2f);
    EXPECT_EQ(-0.2f, p->fEyeZ);

    int anMap[3];
    FaceTexture* pTex = reinterpret_cast<FaceTexture*>(&anMap[0]);
    FaceSetPartTextureAlt(p, 20, pTex);
    EXPECT_EQ(pTex, p->apPartTexture[20]);
    EXPECT_EQ(FACE_TEXTURE_OWN_ALT, p->pPartTextureMode[20]);
    // The same part gets the same texture again, so only the mode can change: the later call
    // decides which of the two applies.
    FaceSetPartTexture(p, 20, pTex);
    EXPECT_EQ(FACE_TEXTURE_OWN, p->pPartTextureMode[20]);
    FaceSetPartTextureAlt(p, -1, pTex);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());

    const void* apMaps[2] = {&anMap[1], &anMap[2]};
    // Id 1 is valid and 3 is not. Map 1 is therefore stored before the call stops, but torso map
    // 0, which would be its copy, stays null, and the width stays 0.
    const s32 anIds[2] = {1, 3};
    FaceSetBaseMaps(p, 2, anIds, 64, 64, apMaps);
    EXPECT_EQ(FACE_ERROR_ARGUMENT, FaceGetLastError());
    EXPECT_EQ(apMaps[0], p->apBaseMap[1]);
    EXPECT_EQ(nullptr, p->apTorsoMap[0]);
    EXPECT_EQ(0, p->nBaseMapWidth);
}

// A layer id's triangles are those of its first record's mesh (mesh 0 for
// a mesh index out of range and for the mouth layer); none for an absent id.
TEST_F(FaceInstanceTest, LayerTrianglesComeFromTheRecordsMesh)
{
    FaceMotionDesc d = Plain(39);
    // Mesh 1 is cut to three indices so that its count differs from the six of mesh 0, and the
    // checks can tell which mesh was used.
    d.meshes[1].triangleIndex = {0, 0, 0};
    d.layers[1].nMeshIndex = 1;
    Instance a(WriteFaceMotion(d));
    ASSERT_NE(nullptr, a.p);
    const FaceInstance* p = a.p;
    ASSERT_EQ(2, p->nMeshCount);
    struct Case {
        s32 nLayerId;
        s32 nMesh;   // −1: none
    };
    // Id 2 uses mesh 1, set above. Id 5 has a mesh index out of range and falls back to mesh 0, as
    // does the base layer. No record has id 9.
    for (const Case& c : {Case{0, 0}, Case{2, 1}, Case{5, 0}, Case{FACE_BASE_LAYER_ID, 0}, Case{9, -1}}) {
        // Starts at a value no case expects, so the 0 for an absent id has to be written by the
        // call.
        s32 n = -7;
        const u16* pIndex = FaceGetLayerTriangles(p, c.nLayerId, &n);
        if (c.nMesh < 0) {
            EXPECT_EQ(nullptr, pIndex) << c.nLayerId;
            EXPECT_EQ(0, n) << c.nLayerId;
            continue;
        }
        EXPECT_EQ(p->pMeshes[c.nMesh].pTriangleIndex, pIndex) << c.nLayerId;
        EXPECT_EQ(c.nMesh == 0 ? 6 : 3, n) << c.nLayerId;
    }
}

// The table swappers turn a depth table shared by several layer ids once,
// pass over layer id 1 in blocks before version 33, and turn the per-mesh
// torso-weight tables of blocks before version 37 over their meshes' points.
TEST_F(FaceInstanceTest, TableSwappersTurnEachTableOnce)
{
    // Version 32 lies below both limits, 33 for passing over layer id 1 and 37 for the torso
    // weights per mesh, so one block covers both swappers.
    FaceMotionDesc d = Plain(32);
    d.layers[1].nZMapId = d.layers[0].nZMapId;   // ids 0 and 2 share their depths
    FaceLayerRecord r = d.layers[2];
    r.nLayerId = 1;
    r.nMeshIndex = 1;
    r.nZMapId = 9;
    d.layers.push_back(r);
    Instance a(WriteFaceMotion(d));
    ASSERT_NE(nullptr, a.p);
    FaceInstance* p = a.p;
    // Layers reach their depth table through a slot number. Ids 0 and 2 must have the same slot
    // and ids 5 and 1 slots of their own, or the checks below would prove nothing.
    const u8 uShared = p->abPointZSlot[0], uOwn = p->abPointZSlot[5], uOne = p->abPointZSlot[1];
    ASSERT_EQ(uShared, p->abPointZSlot[2]);
    ASSERT_NE(uShared, uOwn);
    ASSERT_NE(uShared, uOne);
    ASSERT_NE(uOwn, uOne);
    // An ASSERT inside the lambda leaves only the lambda, not the test.
    const auto Fill = [](f32* pTable, s32 n, f32 v) {
        ASSERT_NE(nullptr, pTable);
        ASSERT_GT(n, 0);
        std::fill(pTable, pTable + n, v);
    };
    // Records in stored order: 0, 2, 5, 1.
    const s32 anRecord[3] = {0, 2, 3};
    // Record 1, layer id 2, is left out because it shares the table of record 0, which is filled
    // already.
    for (s32 i : anRecord) {
        Fill(p->ppPointZ[p->abPointZSlot[p->pLayers[i].nLayerId]], FaceLayerEntryPoints(p, i), 1.0f);
    }
    FaceSwapDepthSlotTables(p);
    // Turning a float twice gives the first value back, so a shared table turned once for each of
    // its layers would read 1.0 again. The first and last points are checked to cover the whole
    // length.
    EXPECT_EQ(FaceSwapFloat(1.0f), p->ppPointZ[uShared][0]);
    EXPECT_EQ(FaceSwapFloat(1.0f), p->ppPointZ[uShared][FaceLayerEntryPoints(p, 0) - 1]);
    EXPECT_EQ(FaceSwapFloat(1.0f), p->ppPointZ[uOwn][0]);
    EXPECT_EQ(1.0f, p->ppPointZ[uOne][0]);

    ASSERT_NE(nullptr, p->ppPointZWeight);
    ASSERT_EQ(2, p->nMeshCount);
    for (s32 m = 0; m < p->nMeshCount; ++m) {
        // These tables are indexed by mesh and not by layer, so their length is that mesh's own
        // point count.
        Fill(p->ppPointZWeight[m], p->pMeshes[m].nPointCount, 2.0f);
    }
    FaceSwapMeshWeightTables(p);
    for (s32 m = 0; m < p->nMeshCount; ++m) {
        const s32 n = p->pMeshes[m].nPointCount;
        EXPECT_EQ(FaceSwapFloat(2.0f), p->ppPointZWeight[m][0]) << m;
        EXPECT_EQ(FaceSwapFloat(2.0f), p->ppPointZWeight[m][n - 1]) << m;
    }
}

TEST_F(FaceInstanceTest, LayerCommands)
{
    Instance a(WriteFaceMotion(Plain(39)));
    ASSERT_NE(nullptr, a.p);
    FaceInstance* p = a.p;
    s32 n = -1;
    // Selector 2 returns 3 even for id 99, which no layer has, while selector 0 needs a layer that
    // exists.
    EXPECT_EQ(1, FaceGetLayerState(p, 99, 2, &n));
    EXPECT_EQ(3, n);
    EXPECT_EQ(0, FaceGetLayerState(p, 99, 0, &n));
    EXPECT_EQ(1, FaceGetLayerState(p, 2, 0, &n));
    EXPECT_EQ(2, n);
    EXPECT_EQ(0, FaceSetLayerVisible(p, 99, 0, 0));
    // Only the low byte of the visibility value is kept: 0x100 isn't zero, yet bVisible becomes 0.
    EXPECT_EQ(1, FaceSetLayerVisible(p, 2, 0, 0x100));
    EXPECT_EQ(0, p->pLayers[1].bVisible);
    // Opacity is stored as given, even above 1, unlike the fade below, where a duration of 2 is
    // held at 1 and a delay of −1 at 0.
    EXPECT_EQ(1, FaceSetLayerOpacity(p, 5, 1, 1.5f));
    f32 f = 0.0f;
    EXPECT_EQ(1, FaceGetLayerOpacity(p, 5, 1, &f));
    EXPECT_EQ(1.5f, f);
    EXPECT_EQ(1, FaceSetLayerFade(p, 5, 1, 2.0f, -1.0f));
    EXPECT_EQ(1.0f, p->asLayerFadeOut[5].fDuration);
    EXPECT_EQ(0.0f, p->asLayerFadeOut[5].fDelay);
    EXPECT_EQ(0, FaceSetLayerFade(p, 4, 0, 0.5f, 0.5f));

    // The base layer takes the slot after the three stored layers, so slot 3 is valid and 4 is the
    // first beyond the end.
    EXPECT_EQ(FACE_BASE_LAYER_ID, FaceGetLayerIdAt(p, 3));
    EXPECT_EQ(-1, FaceGetLayerIdAt(p, 4));
    EXPECT_EQ(0, FaceGetLayerMeshAt(p, 2)) << "mesh 7 is out of range";
    EXPECT_EQ(1, FaceGetLayerDrawKindAt(p, 3));
    EXPECT_EQ(4, FaceGetLayerSlotCount(p));
    s32 w = 0, h = 0;
    EXPECT_EQ(1, FaceGetImageSize(p, &w, &h));
    EXPECT_EQ(768, h);
    // With no instance the call returns 0 and leaves the outputs alone, so w still has the 512
    // from the call before.
    EXPECT_EQ(0, FaceGetImageSize(nullptr, &w, &h));
    EXPECT_EQ(512, w);
    // Bit numbers wrap at 32: 33 sets bit 1, and clearing bit 1 leaves the mask at zero.
    FaceSetSkipBit(p, 33, 1);
    EXPECT_EQ(1, FaceTestSkipBit(p, 1));
    FaceSetSkipBit(p, 1, 0);
    EXPECT_EQ(0u, p->nSkipMask);
}

TEST_F(FaceInstanceTest, PartVariantsByType)
{
    FaceMotionDesc d = Plain(39);
    FacePartRecord r = d.parts[0];
    // Each type has 20 part ids from 161 on, and variant 1 comes first. Type 4 starts at 241, so
    // variant 3 is 243; for type 8 it is 323.
    r.nPartId = static_cast<u16>(161 + 20 * 4 + 2);   // type 4 (first right eye quad), variant 3
    d.parts.push_back(r);
    r.nPartId = static_cast<u16>(161 + 20 * 8 + 2);   // type 8 (right brow), variant 3
    d.parts.push_back(r);
    Instance a(WriteFaceMotion(d));
    ASSERT_NE(nullptr, a.p);
    FaceInstance* p = a.p;
    ASSERT_EQ(3, p->nVariantPartCount);
    // The mesh set-up fills defaults and variant meshes; stand-ins here.
    FaceHostMesh* apDefault[FACE_PART_TYPES];
    FaceHostMesh* apVariant[3];
    // Ten tags for the types and three for the variants. FACE_PART_TYPES must not exceed 10, or a
    // default would share its address with a variant.
    int anTag[13];
    for (s32 t = 0; t < FACE_PART_TYPES; ++t) {
        apDefault[t] = reinterpret_cast<FaceHostMesh*>(&anTag[t]);
        p->apPartTypeDefault[t] = apDefault[t];
    }
    for (s32 k = 0; k < 3; ++k) {
        apVariant[k] = reinterpret_cast<FaceHostMesh*>(&anTag[10 + k]);
    }
    // The table stays with the instance after the test, which clears only its entries, so it comes
    // from the runtime's own allocator.
    p->ppVariantPartMesh = static_cast<FaceHostMesh**>(FaceCalloc(3, sizeof(FaceHostMesh*)));
    for (s32 k = 0; k < 3; ++k) {
        p->ppVariantPartMesh[k] = apVariant[k];
    }
    p->apEyeQuadR[0] = apDefault[4];
    p->pMeshBrowR = apDefault[8];

    // Type 10 stands for several types at once. Type 4 has a record for variant 3 and changes,
    // type 2 has none and stays at its default, and the brows are not part of the group.
    FaceSelectPartVariant(p, 10, 3);
    EXPECT_EQ(3, FaceGetPartVariant(p, 4));
    EXPECT_EQ(apVariant[1], p->apEyeQuadR[0]);
    EXPECT_EQ(apVariant[1], p->apPartTypeCurrent[4]);
    EXPECT_EQ(0, FaceGetPartVariant(p, 8)) << "type 10 leaves the brows";
    EXPECT_EQ(0, FaceGetPartVariant(p, 2)) << "no record for type 2 variant 3";
    FaceSelectPartVariant(p, 2, 5);
    EXPECT_EQ(0, FaceGetPartVariant(p, 2));
    FaceSelectPartVariant(p, 8, 3);
    EXPECT_EQ(apVariant[2], p->pMeshBrowR);
    FaceSelectPartVariant(p, 11, 1);   // refreshes only
    EXPECT_EQ(apVariant[2], p->apPartTypeCurrent[8]);
    // Variant 0 needs no record: it brings the default mesh back.
    FaceSelectPartVariant(p, 4, 0);
    EXPECT_EQ(apDefault[4], p->apEyeQuadR[0]);
    EXPECT_EQ(0, FaceGetPartVariant(nullptr, 4));
    EXPECT_NE(nullptr, FaceGetPartVariantMeshes(p));
    // The stand-ins are no meshes: out of the instance before it is freed.
    for (s32 t = 0; t < FACE_PART_TYPES; ++t) {
        p->apPartTypeDefault[t] = p->apPartTypeCurrent[t] = nullptr;
    }
    for (s32 k = 0; k < 3; ++k) {
        p->ppVariantPartMesh[k] = nullptr;
    }
    p->apEyeQuadR[0] = p->pMeshBrowR = nullptr;
}

TEST_F(FaceInstanceTest, EveryFailedAllocationOfCreationLeavesNothing)
{
    FaceMotionDesc d = RichMotion(39, true);
    // Without meshes in the block, creation also builds the grid mesh, so the allocations for it
    // are among those made to fail.
    d.meshes.clear();
    d.nBakedFlag = 0;
    const std::vector<u8> block = WriteFaceMotion(d);
    FaceSetBudgetHook(&Budget::Hook);
    // The loop has no fixed limit. Each round lets a later allocation fail, until nFail lies
    // beyond the last one and creation succeeds.
    for (s32 nFail = 0;; ++nFail) {
        Budget::reports.clear();
        FailingAllocator::Install(nFail);
        FaceInstance* p = FaceCreate(block.data(), block.size());
        if (p != nullptr) {
            FaceDestroy(p);
            EXPECT_EQ(0, FailingAllocator::nLive);
            // Guards the test itself: if creation succeeded after a few rounds, hardly any failure
            // path would have been tried.
            EXPECT_GT(nFail, 20);
            break;
        }
        EXPECT_EQ(FACE_ERROR_MEMORY, FaceGetLastError()) << nFail;
        EXPECT_EQ(0, FailingAllocator::nLive) << nFail;
        // Requests are positive and returns negative, so a failed creation that gave back all it
        // took adds up to 0, for example 10136 − 10136.
        s32 nSum = 0;
        for (s32 n : Budget::reports) {
            nSum += n;
        }
        EXPECT_EQ(0, nSum) << "the budget is returned, allocation " << nFail;
    }
}

}  // namespace

namespace {

TEST_F(FaceInstanceTest, BadBlocksCreateNothing)
{
    FaceSetBudgetHook(&Budget::Hook);
    FailingAllocator::Install(-1);
    // The baked block of RichMotion is too short for the tables it fills.
    const std::vector<u8> shortBaked = WriteFaceMotion(RichMotion(39));
    EXPECT_EQ(nullptr, FaceCreate(shortBaked.data(), shortBaked.size()));
    EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError());
    EXPECT_EQ(0, FailingAllocator::nLive);
    // Version 40 is refused as a bad format, though the block is otherwise built like the version
    // 39 ones that succeed.
    const std::vector<u8> v40 = WriteFaceMotion(Plain(40));
    EXPECT_EQ(nullptr, FaceCreate(v40.data(), v40.size()));
    EXPECT_EQ(FACE_ERROR_FORMAT, FaceGetLastError());
    s32 nSum = 0;
    for (s32 n : Budget::reports) {
        nSum += n;
    }
    // One sum covers both refused blocks: whatever either took from the budget must have been
    // given back.
    EXPECT_EQ(0, nSum);
}

}  // namespace
