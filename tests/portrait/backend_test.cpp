// The portrait drawing backend, read back from the headless device.
#include "face_device_fixture.h"
#include "portrait/face_shared.h"

namespace {

using FaceBackendTest = FaceDeviceTest;

// The expected table runs row by row from the top left, and v falls from 1 at the top to 0 at the
// bottom, so texture v points up like y. The stride of 20 is five 4-byte floats, x, y, z, u and v;
// a colour adds 4 bytes.
TEST_F(FaceBackendTest, GridMeshOfOneCell)
{
    FaceHostMesh* m = FaceHostCreateGridMesh(&m_sContext, 1, 1, 0);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(4, m->nVertexCount);
    EXPECT_EQ(6, m->nIndexCount);
    EXPECT_EQ(20u, FaceHostMeshStride(m));
    // Columns are x, y, u, v; z is not in the table because it must be 0 at each corner.
    const f32 expect[4][4] = {{-1, 1, 0, 1}, {1, 1, 1, 1}, {-1, -1, 0, 0}, {1, -1, 1, 0}};
    for (s32 i = 0; i < 4; ++i) {
        const FaceVertexView v = ReadVertex(m, i);
        EXPECT_EQ(expect[i][0], v.x) << i;
        EXPECT_EQ(expect[i][1], v.y) << i;
        EXPECT_EQ(0.0f, v.z) << i;
        EXPECT_EQ(expect[i][2], v.u) << i;
        EXPECT_EQ(expect[i][3], v.v) << i;
    }
    // Two triangles, 0-1-2 and 1-3-2, share the diagonal from the top right to the bottom left
    // corner.
    const u16 indices[6] = {0, 1, 2, 1, 3, 2};
    EXPECT_EQ(0, std::memcmp(indices, m->pIndices, sizeof(indices)));
    FaceHostFreeMesh(&m_sContext, m);

    // A 2 × 1 grid: the second cell starts at vertex 1; colours are white.
    m = FaceHostCreateGridMesh(&m_sContext, 2, 1, 1);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(24u, FaceHostMeshStride(m));
    // Three vertices make a row here, so the vertex below i is i + 3: the first cell uses 0, 1, 3,
    // 4 and the second 1, 2, 4, 5.
    const u16 two[12] = {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4};
    EXPECT_EQ(0, std::memcmp(two, m->pIndices, sizeof(two)));
    // Vertex 1 is the middle of the top row, half way from −1 to 1 in x and from 0 to 1 in u.
    EXPECT_EQ(0.0f, ReadVertex(m, 1).x);
    EXPECT_EQ(0.5f, ReadVertex(m, 1).u);
    EXPECT_EQ(0xFFFFFFFFu, ReadVertex(m, 5).uColour);
    // pColours holds four floats for each vertex, so index 23 is the last component, the alpha, of
    // vertex 5.
    EXPECT_EQ(1.0f, m->pColours[4 * 5 + 3]);
    FaceHostFreeMesh(&m_sContext, m);

    // Bad sizes give null instead of a partial mesh: no columns, 301 × 301 = 90601 vertices, and a
    // negative vertex count.
    EXPECT_EQ(nullptr, FaceHostCreateGridMesh(&m_sContext, 0, 3, 0));
    EXPECT_EQ(nullptr, FaceHostCreateGridMesh(&m_sContext, 300, 300, 0));   // past 16-bit indices
    EXPECT_EQ(nullptr, FaceHostCreateMesh(&m_sContext, 1, 1, -1, 3, 0));
    // Freeing null must be accepted; the line has no expectation and passes by returning.
    FaceHostFreeMesh(&m_sContext, nullptr);
}

TEST_F(FaceBackendTest, UvsPositionsAndColourPacking)
{
    // Two vertices, three indices and a colour array. That is enough because this mesh is only
    // read back and never drawn.
    FaceHostMesh* m = FaceHostCreateMesh(&m_sContext, 0, 0, 2, 3, 1);
    ASSERT_NE(nullptr, m);
    const f32 uv[4] = {0.25f, 0.25f, 1.0f, 0.0f};
    FaceHostSetMeshUVs(&m_sContext, m, uv);
    EXPECT_EQ(0.25f, ReadVertex(m, 0).u);
    // The v passed in is stored flipped as 1 − v: 0.25 becomes 0.75 here and 0 becomes 1 for the
    // second vertex.
    EXPECT_EQ(0.75f, ReadVertex(m, 0).v);
    EXPECT_EQ(1.0f, ReadVertex(m, 1).v);
    const f32 pos[6] = {1, 2, 3, 4, 5, 6};
    FaceHostSetMeshPositions(&m_sContext, m, pos);
    // Positions are packed three to a vertex, so the sixth value is the z of vertex 1.
    EXPECT_EQ(6.0f, ReadVertex(m, 1).z);
    EXPECT_EQ(0.25f, ReadVertex(m, 0).u);   // positions leave the rest alone

    // Tint (1, 0.5, 0, 1): A 255, R 255, G 127, B 0.
    EXPECT_EQ(0xFFFF7F00u, FaceHostPackColour(1.0f, 0.5f, 0.0f, 1.0f));
    FaceHostSetMeshTint(&m_sContext, m, 1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(0xFFFF7F00u, ReadVertex(m, 0).uColour);
    // Colour × tint × 255 truncated; only the low 8 bits are kept.
    const f32 colours[8] = {0.5f, 1.0f, 1.0f, 0.5f, 2.0f, 1.0f, 1.0f, 1.0f};
    // The tint set above stays in force and multiplies the new colours. Vertex 0 gives R 0.5 × 1 ×
    // 255 = 127, G 1 × 0.5 × 255 = 127, B 0 and A 127. For vertex 1, R is 2 × 255 = 510 = 0x1FE,
    // which wraps to 0xFE and is not clamped to 0xFF.
    FaceHostSetMeshColours(&m_sContext, m, colours);
    EXPECT_EQ(0x7F7F7F00u, ReadVertex(m, 0).uColour);
    EXPECT_EQ(0xFFFE7F00u, ReadVertex(m, 1).uColour);
    // The result is the number of vertices coloured, 2 here; the mesh below, made without a colour
    // array, gives 0.
    EXPECT_EQ(2, FaceHostApplyMeshColours(&m_sContext, m));
    FaceHostFreeMesh(&m_sContext, m);

    FaceHostMesh* plain = FaceHostCreateMesh(&m_sContext, 0, 0, 2, 3, 0);
    EXPECT_EQ(0, FaceHostApplyMeshColours(&m_sContext, plain));
    FaceHostFreeMesh(&m_sContext, plain);
}

TEST_F(FaceBackendTest, DrawIsOneIndexedListFromMemoryWithTheMeshFormat)
{
    FaceHostMesh* plain = FaceHostCreateGridMesh(&m_sContext, 2, 2, 0);
    FaceHostMesh* coloured = FaceHostCreateGridMesh(&m_sContext, 1, 1, 1);
    ASSERT_TRUE(plain != nullptr && coloured != nullptr);
    FaceHostSetMeshTint(&m_sContext, plain, 1.0f, 0.5f, 0.0f, 1.0f);
    // This format differs from that of both meshes, so a draw that forgets to put the old format
    // back is noticed at the GetFVF check.
    const u32 uBefore = plat::FVF_XYZ | plat::FVF_DIFFUSE;
    m_pDevice->SetFVF(uBefore);

    FaceHostDrawMesh(&m_sContext, plain);
    // Has to be read between the two draws, because the coloured mesh switches the state on again.
    EXPECT_EQ(0u, State(plat::RS_COLOR_VERTEX));
    FaceHostDrawMeshChecked(&m_sContext, coloured);
    EXPECT_EQ(1u, State(plat::RS_COLOR_VERTEX));
    EXPECT_EQ(plat::MATERIAL_SOURCE_COLOR1, State(plat::RS_DIFFUSE_MATERIAL_SOURCE));
    u32 uFvf = 0;
    m_pDevice->GetFVF(&uFvf);
    EXPECT_EQ(uBefore, uFvf);   // the format in use comes back

    const std::vector<plat::DrawRecord> draws = Draws();
    // An assertion, not an expectation: the lines below index both records and must not run on a
    // shorter list.
    ASSERT_EQ(2u, draws.size());
    const plat::DrawRecord& a = draws[0];
    EXPECT_TRUE(a.Ok()) << (a.pszError != nullptr ? a.pszError : "");
    EXPECT_EQ(plat::DRAW_INDEXED_PRIMITIVE_UP, a.eCall);
    EXPECT_EQ(plat::PRIM_TRIANGLE_LIST, a.ePrimitive);
    // A 2 × 2 grid has four cells of two triangles, 8 primitives, over 3 × 3 = 9 vertices.
    EXPECT_EQ(8u, a.uPrimitiveCount);
    EXPECT_EQ(9u, a.uNumVertices);
    EXPECT_EQ(0u, a.uMinIndex);
    EXPECT_EQ(plat::FMT_INDEX16, a.eIndexFormat);
    EXPECT_EQ(0x102u, a.uFvf);
    EXPECT_EQ(20u, a.aStreams[0].uStride);
    EXPECT_EQ(0u, a.uVertexShader);
    EXPECT_EQ(0u, a.uPixelShader);
    // A mesh without colours gets its tint through the constant of stage 1, not through its
    // vertices, so the constant must be set again for each mesh. The coloured mesh, whose tint was
    // not set here, shows white below.
    EXPECT_EQ(0xFFFF7F00u, a.TextureStageState(1, plat::TSS_CONSTANT));
    EXPECT_EQ(m_sTexture.pTexture->GetSerial(), a.Texture(0));
    const plat::DrawRecord& b = draws[1];
    EXPECT_TRUE(b.Ok());
    EXPECT_EQ(0x142u, b.uFvf);
    EXPECT_EQ(24u, b.aStreams[0].uStride);
    EXPECT_EQ(0xFFFFFFFFu, b.TextureStageState(1, plat::TSS_CONSTANT));

    // Without a texture nothing is drawn, by either form.
    FaceHostSetTexture(&m_sContext, nullptr);
    FaceHostDrawMesh(&m_sContext, plain);
    FaceHostDrawMeshChecked(&m_sContext, plain);
    EXPECT_EQ(2u, Draws().size());
    plat::Texture* pBound = nullptr;
    m_pDevice->GetTexture(0, &pBound);
    EXPECT_EQ(nullptr, pBound);
    FaceHostFreeMesh(&m_sContext, plain);
    FaceHostFreeMesh(&m_sContext, coloured);
}

TEST_F(FaceBackendTest, BlendModes)
{
    struct Case {
        s32 nMode;
        u32 uBlend, uSrc, uDest, uTest;
    };
    // Mode −1 turns blending and the alpha test off and leaves the blend factors alone. Mode 2
    // multiplies what is on the screen by the source colour, and the unknown mode 7 behaves like
    // mode 0.
    const Case cases[] = {
        {-1, 0, 0, 0, 0},
        {0, 1, plat::BLEND_SRC_ALPHA, plat::BLEND_INV_SRC_ALPHA, 1},
        {1, 1, plat::BLEND_SRC_ALPHA, plat::BLEND_INV_SRC_ALPHA, 1},
        {2, 1, plat::BLEND_ZERO, plat::BLEND_SRC_COLOR, 1},
        {7, 1, plat::BLEND_SRC_ALPHA, plat::BLEND_INV_SRC_ALPHA, 1},
    };
    for (const Case& c : cases) {
        // Both factors start at 0 in each round, so a case can't pass on values left by the one
        // before, and the row for −1 can tell "untouched" from "written".
        m_pDevice->SetRenderState(plat::RS_SRC_BLEND, 0);
        m_pDevice->SetRenderState(plat::RS_DEST_BLEND, 0);
        FaceHostSetBlend(&m_sContext, c.nMode, 0.5f);
        EXPECT_EQ(c.uBlend, State(plat::RS_ALPHA_BLEND_ENABLE)) << c.nMode;
        EXPECT_EQ(c.uSrc, State(plat::RS_SRC_BLEND)) << c.nMode;
        EXPECT_EQ(c.uDest, State(plat::RS_DEST_BLEND)) << c.nMode;
        EXPECT_EQ(c.uTest, State(plat::RS_ALPHA_TEST_ENABLE)) << c.nMode;
        if (c.uTest) {
            EXPECT_EQ(plat::CMP_GREATER, State(plat::RS_ALPHA_FUNC)) << c.nMode;
            // The reference is the threshold × 255, truncated: 127.5 gives 127.
            EXPECT_EQ(127u, State(plat::RS_ALPHA_REF)) << c.nMode;
        }
    }
    // 0.999 × 255 = 254.745, so rounding would give 255 and truncation gives 254.
    FaceHostSetBlend(&m_sContext, 0, 0.999f);
    EXPECT_EQ(254u, State(plat::RS_ALPHA_REF));
}

TEST_F(FaceBackendTest, StencilModes)
{
    struct Case {
        s32 nMode;
        u32 uEnable, uFunc, uRef, uPass;
    };
    // Mode 0 clears the stencil wherever it draws, mode 1 writes the reference 1, and mode 3 draws
    // only where the stencil is 0 and leaves it unchanged. Mode 2 and the negative mode switch the
    // stencil off.
    const Case cases[] = {
        {0, 1, plat::CMP_ALWAYS, 9, plat::STENCILOP_ZERO},   // reference left as it was
        {1, 1, plat::CMP_ALWAYS, 1, plat::STENCILOP_REPLACE},
        {3, 1, plat::CMP_EQUAL, 0, plat::STENCILOP_KEEP},
        {2, 0, 0, 0, 0},
        {-1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each state starts with a value the call is not expected to write, so a missing write
        // shows up. The 9 is also what mode 0 must preserve.
        m_pDevice->SetRenderState(plat::RS_STENCIL_REF, 9);
        m_pDevice->SetRenderState(plat::RS_STENCIL_MASK, 0xFF);
        m_pDevice->SetRenderState(plat::RS_STENCIL_WRITE_MASK, 0xFF);
        m_pDevice->SetRenderState(plat::RS_STENCIL_FAIL, plat::STENCILOP_INVERT);
        m_pDevice->SetRenderState(plat::RS_STENCIL_DEPTH_FAIL, plat::STENCILOP_INVERT);
        FaceHostSetStencil(&m_sContext, c.nMode);
        EXPECT_EQ(c.uEnable, State(plat::RS_STENCIL_ENABLE)) << c.nMode;
        if (c.uEnable) {
            EXPECT_EQ(c.uFunc, State(plat::RS_STENCIL_FUNC)) << c.nMode;
            EXPECT_EQ(c.uRef, State(plat::RS_STENCIL_REF)) << c.nMode;
            EXPECT_EQ(c.uPass, State(plat::RS_STENCIL_PASS)) << c.nMode;
        }
        // Outside the condition on purpose: masks and fail operations are set for the disabled
        // modes too.
        EXPECT_EQ(1u, State(plat::RS_STENCIL_MASK)) << c.nMode;
        EXPECT_EQ(1u, State(plat::RS_STENCIL_WRITE_MASK)) << c.nMode;
        EXPECT_EQ(plat::STENCILOP_KEEP, State(plat::RS_STENCIL_FAIL)) << c.nMode;
        EXPECT_EQ(plat::STENCILOP_KEEP, State(plat::RS_STENCIL_DEPTH_FAIL)) << c.nMode;
    }
}

// Where a drawing-space point lands, in pixels from the screen centre.
void Project(const plat::Matrix4& view, const plat::Matrix4& proj, f32 x, f32 y, f32 z, f32 W, f32 H, f32* pOut)
{
    // Points are row vectors, so the view comes first in the product and the translation sits in
    // row 3 of the matrix.
    const plat::Matrix4 vp = FaceHostMatrixMultiply(view, proj);
    f32 o[4];
    for (s32 c = 0; c < 4; ++c) {
        o[c] = x * vp.m[0][c] + y * vp.m[1][c] + z * vp.m[2][c] + vp.m[3][c];
    }
    // After the division by w the screen spans −1 to 1, so half the size turns it into pixels,
    // with y pointing up.
    pOut[0] = o[0] / o[3] * W / 2.0f;
    pOut[1] = o[1] / o[3] * H / 2.0f;
    pOut[2] = o[2] / o[3];
}

TEST_F(FaceBackendTest, BeginDrawMapsTheDrawingSpaceOntoTheRectangle)
{
    FaceHostBeginDraw(&m_sContext, 0, 0, 1280, 720);
    const plat::Matrix4 proj = Transform(plat::TRANSFORM_PROJECTION);
    f32 o[3];
    // The drawing space runs from −2 to 2 on both axes, so its lower right corner must land at
    // half of 1280 × 720.
    Project(Transform(plat::TRANSFORM_VIEW), proj, 2.0f, -2.0f, -50.0f, 1280, 720, o);
    EXPECT_FLOAT_EQ(640.0f, o[0]);
    EXPECT_FLOAT_EQ(-360.0f, o[1]);
    EXPECT_NEAR(0.0f, o[2], 1e-6);   // near plane −50 at depth 0, far +50 at 1
    Project(Transform(plat::TRANSFORM_VIEW), proj, 0.0f, 0.0f, 50.0f, 1280, 720, o);
    EXPECT_FLOAT_EQ(1.0f, o[2]);
    // No shear from x into y, and a last element of 1, as in a projection without perspective.
    EXPECT_EQ(0.0f, proj.m[0][1]);
    EXPECT_EQ(1.0f, proj.m[3][3]);

    // A 200 × 100 rectangle 100 px right of and 50 px above the centre.
    FaceHostBeginDraw(&m_sContext, 100, 50, 200, 100);
    // The projection is still the one read after the first call; only the view is read again. So
    // the view alone has to carry the offset and scale of the rectangle: x = 100 + 200 / 2 = 200
    // and y = 50 + 100 / 2 = 100, with the opposite corner at 0, 0.
    Project(Transform(plat::TRANSFORM_VIEW), proj, 2.0f, 2.0f, 0.0f, 1280, 720, o);
    EXPECT_NEAR(200.0f, o[0], 1e-3);
    EXPECT_NEAR(100.0f, o[1], 1e-3);
    Project(Transform(plat::TRANSFORM_VIEW), proj, -2.0f, -2.0f, 0.0f, 1280, 720, o);
    EXPECT_NEAR(0.0f, o[0], 1e-3);
    EXPECT_NEAR(0.0f, o[1], 1e-3);

    EXPECT_EQ(0u, State(plat::RS_CLIPPING));
    EXPECT_EQ(plat::CULL_NONE, State(plat::RS_CULL_MODE));
    // With depth test and depth writes off, overlapping layers cover each other in the order they
    // are drawn.
    EXPECT_EQ(plat::DEPTH_OFF, State(plat::RS_DEPTH_ENABLE));
    EXPECT_EQ(0u, State(plat::RS_DEPTH_WRITE_ENABLE));
    EXPECT_EQ(0u, State(plat::RS_LIGHTING));
    // Rows are stage, state, value. Stage 0 passes the texture through, stage 1 multiplies it by
    // the constant that holds the mesh tint, and stage 2 ends the chain.
    const u32 expect[][3] = {
        {0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1}, {0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE},
        {0, plat::TSS_COLOR_ARG2, plat::TA_CURRENT},    {0, plat::TSS_ALPHA_OP, plat::TOP_SELECT_ARG1},
        {0, plat::TSS_ALPHA_ARG1, plat::TA_TEXTURE},    {0, plat::TSS_TEX_COORD_INDEX, 0},
        {1, plat::TSS_COLOR_OP, plat::TOP_MODULATE},    {1, plat::TSS_COLOR_ARG1, plat::TA_CURRENT},
        {1, plat::TSS_COLOR_ARG2, plat::TA_CONSTANT},   {1, plat::TSS_ALPHA_OP, plat::TOP_MODULATE},
        {1, plat::TSS_ALPHA_ARG2, plat::TA_CONSTANT},   {2, plat::TSS_COLOR_OP, plat::TOP_DISABLE},
        {2, plat::TSS_ALPHA_OP, plat::TOP_DISABLE},
    };
    for (const auto& e : expect) {
        EXPECT_EQ(e[2], Stage(e[0], static_cast<plat::TextureStageStateType>(e[1]))) << e[0] << " " << e[1];
    }
}

TEST_F(FaceBackendTest, WorldMatrixGoesToTheDevice)
{
    // Sixteen different values, so a transposed or shifted matrix can't compare equal.
    f32 m[16];
    for (s32 i = 0; i < 16; ++i) {
        m[i] = static_cast<f32>(i + 1);
    }
    FaceHostSetWorldMatrix(&m_sContext, m);
    const plat::Matrix4 w = Transform(plat::TRANSFORM_WORLD);
    EXPECT_EQ(0, std::memcmp(m, w.m, sizeof(m)));
}

// Every allocation of a mesh failing in turn: null, and nothing left behind.
TEST_F(FaceBackendTest, FailedAllocationGivesNoMeshAndLeaksNothing)
{
    for (s32 bColours = 0; bColours < 2; ++bColours) {
        // A mesh takes three allocations and a fourth for colours, so bColours serves both as the
        // flag and as the extra count. Round n lets allocation n fail.
        for (s32 n = 0; n < 3 + bColours; ++n) {
            FailingAllocator::Install(n);
            FaceHostSetMeshAllocator(&FailingAllocator::Alloc, &FailingAllocator::Free);
            EXPECT_EQ(nullptr, FaceHostCreateGridMesh(&m_sContext, 2, 2, bColours)) << n;
            EXPECT_EQ(0, FailingAllocator::nLive) << n;
        }
        // With −1 nothing fails. The live count then proves that 3 + bColours is the full number
        // of allocations; if the mesh gains another one, this check fails and the loop above must
        // grow with it.
        FailingAllocator::Install(-1);
        FaceHostMesh* m = FaceHostCreateGridMesh(&m_sContext, 2, 2, bColours);
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(3 + bColours, FailingAllocator::nLive);
        FaceHostFreeMesh(&m_sContext, m);
        EXPECT_EQ(0, FailingAllocator::nLive);
    }
}

}  // namespace

namespace {

TEST_F(FaceBackendTest, RuntimeHandsWorldAndQuadsToTheBackend)
{
    // A pose with a plain offset of 4, 5, 6; the matrix the runtime holds and the one on the
    // device must match byte for byte.
    FaceSetWorldPose(0, 0, 0, 0, 0, 0, 4.0f, 5.0f, 6.0f);
    FaceApplyWorld();
    const plat::Matrix4 w = Transform(plat::TRANSFORM_WORLD);
    EXPECT_EQ(0, std::memcmp(FaceGetWorld(), w.m, sizeof(w.m)));

    FaceHostMesh* pQuad = FaceHostCreateGridMesh(&m_sContext, 1, 1, 0);
    ASSERT_NE(nullptr, pQuad);
    // The arguments are left, top, right, bottom and depth. They replace the −1 to 1 corners of
    // the grid mesh in its own vertex order, top row first, before the single draw.
    FaceSetQuadAndDraw(pQuad, -2.0f, 2.0f, 2.0f, -2.0f, 0.5f);
    const f32 expect[4][3] = {{-2, 2, 0.5f}, {2, 2, 0.5f}, {-2, -2, 0.5f}, {2, -2, 0.5f}};
    for (s32 i = 0; i < 4; ++i) {
        const FaceVertexView v = ReadVertex(pQuad, i);
        EXPECT_EQ(expect[i][0], v.x);
        EXPECT_EQ(expect[i][1], v.y);
        EXPECT_EQ(expect[i][2], v.z);
    }
    ASSERT_EQ(1u, Draws().size());
    EXPECT_TRUE(Draws()[0].Ok());
    FaceHostFreeMesh(&m_sContext, pQuad);
}

}  // namespace
