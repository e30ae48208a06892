// The drawing data of a portrait: draw lists, meshes and their failure paths.
#include <algorithm>

#include "face_device_fixture.h"
#include "portrait/face_draw_data.h"
#include "portrait/face_register.h"
#include "portrait/face_setup.h"

namespace {

using FaceDrawDataTest = FaceDeviceTest;

// Checks what FaceBuildDrawData makes from a motion description: the order of the two draw lists,
// the size, colours and UVs of the meshes, and the clean-up when memory runs out. Each test
// describes a small portrait, writes it to a block, creates an instance from it and builds the
// drawing data once before reading the results. FaceOwned frees the instance when it goes out of
// scope; the allocation test creates and destroys by hand, because it counts what is still live
// afterwards.
std::vector<s32> List(const s32* p, s32 n)
{
    return std::vector<s32>(p, p + n);
}

TEST_F(FaceDrawDataTest, DrawListsByModelAndLayerRecords)
{
    const std::vector<s32> flat = {17, 18, 1, 3, 5, 6, 8, 10, 21, 30, 11, 13, 0, 32, 12, 14, 22, 23};
    {
        FaceOwned o(SmallPortrait(false, false));
        ASSERT_NE(nullptr, o.p);
        ASSERT_EQ(1, FaceBuildDrawData(o.p, 0));
        EXPECT_EQ(flat, List(o.p->anDrawListA, o.p->nDrawListCountA));
        // Without layer records one list is enough. The mode, the moving flag and the mask layer 2
        // below are the defaults the build fills in.
        EXPECT_EQ(0, o.p->nDrawListCountB);
        EXPECT_EQ(1, o.p->nDrawMode);
        EXPECT_EQ(1, o.p->bLayerMoves);
        EXPECT_EQ(2, o.p->nMaskLayerId);
    }
    {
        FaceOwned o(SmallPortrait(true, true));
        ASSERT_EQ(1, FaceBuildDrawData(o.p, 1));
        // Against the flat list, the 3-D model has all ids from 1 to 10, the five quads of each
        // eye, where the flat one has three per eye. With layer records present both lists are
        // filled, and they are equal.
        const std::vector<s32> both = {17, 18, 1, 2, 3, 4, 5, 19, 6, 7, 8, 9, 10, 20, 21, 30, 11, 12, 24, 13, 14, 25, 0};
        EXPECT_EQ(both, List(o.p->anDrawListA, o.p->nDrawListCountA));
        EXPECT_EQ(both, List(o.p->anDrawListB, o.p->nDrawListCountB));
        EXPECT_EQ(2, o.p->nLashLayerId) << "the 3-D model keeps the hair";
    }
    {
        // Records 0, 2 and 5; record 5 masks and has the lashes over it.
        FaceOwned o(SmallPortrait(false, true));
        ASSERT_EQ(1, FaceBuildDrawData(o.p, 0));
        EXPECT_EQ(5, o.p->nMaskLayerId);
        EXPECT_EQ(5, o.p->nLashLayerId);
        // Ids 12 and 14 of the plain flat list are gone, since the lashes now go over layer 5.
        // That layer itself comes last as 35, which is 30 plus its id.
        const std::vector<s32> a = {17, 18, 1, 3, 5, 6, 8, 10, 21, 30, 11, 13, 0, 32, 22, 23, 35};
        // The second list repeats the eye entries with 160 added: 1, 3, 5 return as 161, 163, 165
        // and 11, 13 as 171, 173. The lash entries 172 and 174 stand at the very end, after layer
        // 5, because the order of the list is the order of drawing.
        const std::vector<s32> b = {17, 18, 1,  3,  5,   6,   8,   10,  161, 163, 165, 166, 168, 170, 21, 30,
                                    175, 11, 13, 171, 173, 0, 32, 22, 23, 35, 176, 172, 174};
        EXPECT_EQ(a, List(o.p->anDrawListA, o.p->nDrawListCountA));
        EXPECT_EQ(b, List(o.p->anDrawListB, o.p->nDrawListCountB));
    }
}

TEST_F(FaceDrawDataTest, MeshesOfAFlatAndA3dPortrait)
{
    FaceOwned o(SmallPortrait(true, false));
    FaceInstance* p = o.p;
    ASSERT_EQ(1, FaceBuildDrawData(p, 1));
    EXPECT_NE(nullptr, p->pFaceMeshRef);
    EXPECT_NE(nullptr, p->pHairMeshRef);
    // Ten cells need eleven points each way: 11 × 11 = 121.
    EXPECT_EQ(121, p->pFaceMeshRef->nVertexCount) << "the 10 × 10 default grid";
    EXPECT_NE(nullptr, p->pMeshLips);
    EXPECT_NE(nullptr, p->pMeshBrowR);
    EXPECT_NE(nullptr, p->pMeshBackdrop);
    for (s32 q = 0; q < 5; ++q) {
        EXPECT_NE(nullptr, p->apEyeQuadR[q]);
        EXPECT_NE(nullptr, p->apEyeQuadL[q]);
    }
    // Rings: n = 5 columns, 8 rows; alpha 0 on the first and last column and the last row.
    ASSERT_NE(nullptr, p->apEyeRingR[0]);
    EXPECT_EQ(40, p->apEyeRingR[0]->nVertexCount);
    EXPECT_EQ(0x00FFFFFFu, ReadVertex(p->apEyeRingR[0], 0).uColour);
    // Vertex 1 is row 0, column 1: the first row is opaque away from the side columns, so the ring
    // fades at the sides and at the bottom only.
    EXPECT_EQ(0xFFFFFFFFu, ReadVertex(p->apEyeRingR[0], 1).uColour);
    // Vertex 36 is row 7, column 1, an inner column, so its alpha of 0 comes from the last row.
    EXPECT_EQ(0x00FFFFFFu, ReadVertex(p->apEyeRingR[1], 36).uColour);
    // Teeth: 8 × 4 cells tinted by the brightness (shape values 10 and 11 at 35).
    ASSERT_NE(nullptr, p->pMeshTeethUpper);
    // 8 × 4 cells have 9 × 5 = 45 vertices.
    EXPECT_EQ(45, p->pMeshTeethUpper->nVertexCount);
    EXPECT_EQ(0.75f, p->pMeshTeethLower->afTint[0]);
    EXPECT_EQ(0.65f, p->pMeshTeethLower->afTint[2]);
    // Strips along the outlines and the mouth line.
    ASSERT_NE(nullptr, p->apMeshLashShadow[1]);
    EXPECT_EQ(10, p->apMeshLashShadow[1]->nVertexCount);
    // Vertex 5 is the first column of the second row and vertex 6 its neighbour, so the shadow
    // fades out at its end.
    EXPECT_EQ(0u, ReadVertex(p->apMeshLashShadow[1], 5).uColour >> 24);
    EXPECT_EQ(255u, ReadVertex(p->apMeshLashShadow[1], 6).uColour >> 24);
    // Alphas are cut, not rounded, when packed: 0.7 × 255 = 178.5 gives 178, and 0.1 × 255 = 25.5
    // gives 25.
    EXPECT_EQ(178u, ReadVertex(p->pMeshMouthShadow, 0).uColour >> 24);   // 0.7
    EXPECT_EQ(25u, ReadVertex(p->pMeshMouthShadow, 5).uColour >> 24);    // 0.1
    ASSERT_NE(nullptr, p->apMeshLidBlur[0]);
    EXPECT_EQ(25, p->apMeshLidBlur[0]->nVertexCount);
    EXPECT_EQ(127u, ReadVertex(p->apMeshLidBlur[0], 6).uColour >> 24);   // row 1 alpha 0.5
    EXPECT_NE(nullptr, p->apMeshCrease[1]);
    // Draw records and work vectors exist and start at zero.
    ASSERT_NE(nullptr, p->pbDrawn);
    // 176 is the highest id in the draw lists checked above, so the records must reach at least
    // that far.
    EXPECT_EQ(0, p->pbDrawn[176]);
    // The last element is 0, where an identity matrix would have 1: the matrices start cleared.
    EXPECT_EQ(0.0f, p->apDrawMatrix[176][15]);
    EXPECT_NE(nullptr, p->pActiveChannelsMasked);
    EXPECT_NE(nullptr, p->pfChannelTarget);
}

TEST_F(FaceDrawDataTest, LineCurveRingsUseTenOutlinePoints)
{
    // The same result is expected for both counts, so the choice of outline points must not depend
    // on the number of points stored.
    for (s32 nPoints : {10, 24}) {
        FaceMotionDesc d = SmallPortrait(false, false);
        d.nLineCurveMode = 1;
        for (FaceLineCurve& l : d.aLineCurve) {
            l.nPointCount = nPoints;
            // The whole array is filled, whatever the count says, because the ring reads point 10
            // even when the count is 10 and the last counted point is 9.
            for (s32 i = 0; i < FACE_LINE_CURVE_POINTS; ++i) {
                l.afPoint[i][0] = 0.3f + 0.01f * static_cast<f32>(i);
                l.afPoint[i][1] = i < 11 ? 0.56f : 0.5f;
            }
        }
        FaceOwned o(d);
        ASSERT_EQ(1, FaceBuildDrawData(o.p, 0));
        ASSERT_NE(nullptr, o.p->apEyeRingL[1]);
        // Five columns again but only five rows, where the rings of the other mode have eight.
        EXPECT_EQ(25, o.p->apEyeRingL[1]->nVertexCount) << nPoints;
        // 0.8 × 255 = 204 = 0xCC; the edge stays partly visible here instead of fading to 0.
        EXPECT_EQ(0xCCFFFFFFu, ReadVertex(o.p->apEyeRingL[1], 0).uColour) << "edge alpha 0.8";
        // Row 2 (R − 3) lies on the upper lid: the lash texture is the whole
        // texture here, so its UVs are the outline points 0, 3, 5, 7, 10.
        const s32 anUpper[5] = {0, 3, 5, 7, 10};
        for (s32 j = 0; j < 5; ++j) {
            const FaceVertexView v = ReadVertex(o.p->apEyeRingL[1], 10 + j);
            EXPECT_FLOAT_EQ(0.3f + 0.01f * static_cast<f32>(anUpper[j]), v.u) << nPoints << " " << j;
            EXPECT_FLOAT_EQ(1.0f - 0.56f, v.v);
        }
    }
}

TEST_F(FaceDrawDataTest, TeethUvsSpreadOverTheirPartRectangle)
{
    FaceMotionDesc d = SmallPortrait(false, false);
    FacePartRecord r = {};
    r.nPartId = 4;
    const f32 tex[4] = {0.5f, 0.25f, 0.75f, 0.5f};
    std::memcpy(r.afTexRect, tex, sizeof(tex));
    // The record must be in the description before FaceOwned is made, since its constructor writes
    // the block and loads it at once.
    d.parts.push_back(r);
    FaceOwned o(d);
    FaceSetBaseTexture(o.p, &m_sTexture);
    ASSERT_EQ(1, FaceBuildDrawData(o.p, 0));
    const FaceVertexView first = ReadVertex(o.p->pMeshTeethUpper, 0);
    EXPECT_EQ(0.5f, first.u);
    // The stored rectangle's top 0.25 and bottom 0.5 are read as va = 0.5,
    // vb = 0.75; row 0 lies at vb, stored as 1 − v.
    EXPECT_EQ(0.25f, first.v);
    const FaceVertexView last = ReadVertex(o.p->pMeshTeethUpper, 44);
    EXPECT_EQ(0.75f, last.u);
    EXPECT_EQ(0.5f, last.v);
    // Two of eight columns along: 0.5 + 0.25 × 2 / 8 = 0.5625.
    EXPECT_EQ(0.5625f, ReadVertex(o.p->pMeshTeethUpper, 2).u);
}

// Every allocation of the build failing in turn: 0 with error 3, and the
// instance still frees everything.
TEST_F(FaceDrawDataTest, EveryFailedAllocationOfTheBuildLeavesNothing)
{
    for (bool b3d : {false, true}) {
        // The flat portrait gets the layer records and the 3-D one does not, so the two rounds go
        // through different parts of the build.
        FaceMotionDesc d = SmallPortrait(b3d, !b3d);
        FacePartRecord r = {};
        for (u16 nId : {165, 230, 330, 345}) {   // a variant grid, quad and both anchor parts
            r.nPartId = nId;
            d.parts.push_back(r);
        }
        const std::vector<u8> block = WriteFaceMotion(d);
        FailingAllocator::Install(-1);
        FaceSetAllocator(&FailingAllocator::Alloc, &FailingAllocator::Free);
        FaceInstance* p = FaceCreate(block.data(), block.size());
        ASSERT_NE(nullptr, p);
        // The allocations made by creating alone. The sweep below adds this number so that
        // creation gets through and the failure falls inside the build.
        const s32 nCreate = FailingAllocator::nCalls;
        ASSERT_EQ(1, FaceBuildDrawData(p, d.nModelType));
        // Shows that the added parts really produce a mesh, so that their allocations are part of
        // the sweep.
        EXPECT_NE(nullptr, p->ppVariantPartMesh[3]);
        FaceDestroy(p);
        ASSERT_EQ(0, FailingAllocator::nLive);
        for (s32 k = 0;; ++k) {
            // Each round starts from a fresh instance and moves the failing allocation one
            // further, until the build needs fewer than that and succeeds.
            FailingAllocator::Install(nCreate + k);
            FaceSetAllocator(&FailingAllocator::Alloc, &FailingAllocator::Free);
            // The host's meshes go through the same counter; otherwise their failures would not be
            // tried and their leaks not be seen.
            FaceHostSetMeshAllocator(&FailingAllocator::Alloc, &FailingAllocator::Free);
            p = FaceCreate(block.data(), block.size());
            ASSERT_NE(nullptr, p);
            const s32 nResult = FaceBuildDrawData(p, d.nModelType);
            if (nResult == 0) {
                EXPECT_EQ(FACE_ERROR_MEMORY, FaceGetLastError()) << k;
            }
            FaceDestroy(p);
            // Checked after every round, the successful one included: destroying must cope with an
            // instance whose build stopped at any point.
            EXPECT_EQ(0, FailingAllocator::nLive) << k;
            if (nResult == 1) {
                // Guards the sweep itself. A build that succeeded after a few rounds would mean
                // that its allocations do not reach the counter.
                EXPECT_GT(k, 100);
                break;
            }
        }
        // Both hooks are global, so the defaults go back before the next round counts the
        // allocations of creating again.
        FaceHostSetMeshAllocator(nullptr, nullptr);
        FaceSetAllocator(nullptr, nullptr);
    }
}

}  // namespace
