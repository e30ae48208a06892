// Primitive drawing: the seven vertex layouts in the ring, the primitive
// kinds and the buffered draw of lines, strips and points.
#include "texture_fixture.h"

#include <bit>

namespace {

// Tests set a vertex type and a kind, call DrawPrim, then compare the bytes in the ring with the
// draws the device recorded. s_uRingOffset tells where the next vertices go, so tests with several
// draws save it before each one they inspect.
class PrimTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        LoadTechniques();
        // Type and kind stay set from one draw to the next, so each test starts from the same pair
        // and changes what it needs.
        SetPrimVertexType(PRIM_VERTEX_TEX);
        SetPrimKind(PRIM_KIND_STRIP);
    }
    template <class T>
    static T At(const u8* p, u32 uOffset)
    {
        // Copying the bytes lets a value be read from any offset, whatever its alignment.
        T t;
        std::memcpy(&t, p + uOffset, sizeof(t));
        return t;
    }
};

TEST_F(PrimTest, AColourStripIsCopiedUnchangedAndDrawsTwoTriangles)
{
    SetPrimVertexType(PRIM_VERTEX_COLOR);
    SetPrimKind(PRIM_KIND_STRIP);
    const PrimVertexColor v[4] = {
        {-1, 1, 0, 1, 0, 0, 1}, {1, 1, 0, 0, 1, 0, 1}, {-1, -1, 0, 0, 0, 1, 1}, {1, -1, 0.5f, 1, 1, 1, 0.5f}};
    ASSERT_TRUE(DrawPrim(v, 4));
    EXPECT_EQ(std::memcmp(RingBytes(0), v, sizeof(v)), 0);
    const std::vector<plat::DrawRecord> d = Draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].Ok()) << d[0].pszError;
    EXPECT_EQ(d[0].ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    // A strip makes two triangles fewer than it has vertices: 4 - 2 = 2.
    EXPECT_EQ(d[0].uPrimitiveCount, 2u);
    EXPECT_EQ(d[0].aStreams[0].uStride, 28u);
    EXPECT_EQ(d[0].uDeclaration, DeclSerial(0));
    EXPECT_EQ(d[0].uIndexBuffer, SerialOf(s_pSequential));
}

TEST_F(PrimTest, EveryVertexTypeHasItsLayoutDeclarationAndTechnique)
{
    struct Case {
        s32 iType;
        u32 uStride;
        s32 iDecl;
        s32 iTechnique;
    };
    // The columns are type, bytes per vertex in the ring, declaration and technique. The stride is
    // that of the packed vertex, not of the input: a position of three floats and a colour of four
    // make 28 bytes.
    const Case cases[] = {{0, 32, 2, 5},  {1, 28, 0, 4},  {2, 36, 5, 23}, {3, 32, 6, 22},
                          {4, 36, 5, 24}, {5, 36, 4, 35}, {6, 28, 0, 83}};
    // Input records large enough for any type, three of them.
    alignas(16) u8 input[3 * 64] = {};
    SetPrimKind(PRIM_KIND_LIST);
    for (const Case& c : cases) {
        SetPrimVertexType(c.iType);
        // The draw must start at this offset and move the ring on by three vertices, for example
        // 96 bytes at a stride of 32.
        const u32 uOffset = s_uRingOffset;
        ASSERT_TRUE(DrawPrim(input, 3)) << c.iType;
        const plat::DrawRecord d = Draws().back();
        EXPECT_TRUE(d.Ok()) << c.iType << ": " << (d.pszError ? d.pszError : "");
        EXPECT_EQ(d.aStreams[0].uStride, c.uStride) << c.iType;
        EXPECT_EQ(d.aStreams[0].uOffset, uOffset) << c.iType;
        EXPECT_EQ(s_uRingOffset, uOffset + 3 * c.uStride) << c.iType;
        EXPECT_EQ(d.uDeclaration, DeclSerial(c.iDecl)) << c.iType;
        EXPECT_EQ(d.ePrimitive, plat::PRIM_TRIANGLE_LIST) << c.iType;
        EXPECT_EQ(d.uPrimitiveCount, 1u) << c.iType;
        EXPECT_EQ(GetPrimVertexStride(c.iType), c.uStride);
        const TechniqueRecord* p = GetPrimDrawer().apTechnique[c.iType];
        ASSERT_NE(p, nullptr) << c.iType;
        // The key is built from the technique number: technique 5 gives 5 x 128 + 1 = 641.
        EXPECT_EQ(p->uKey, c.iTechnique * 128 + 1) << c.iType;
    }
    SetPrimVertexType(7);
    EXPECT_FALSE(DrawPrim(input, 3));
    // A valid type is put back first, so the next refusal can come only from the kind.
    SetPrimVertexType(0);
    SetPrimKind(4);
    EXPECT_FALSE(DrawPrim(input, 3));
    // Seven draws for seven types: the two refused calls left no record.
    EXPECT_EQ(Draws().size(), 7u);
}

TEST_F(PrimTest, RingVerticesPackNormalsIntoBytesAndCoordinatesIntoHalves)
{
    PrimVertexNormalTex n;
    n.vPosition = Vector3(1.0f, 2.0f, 3.0f);
    n.fU = 0.5f;
    n.fV = 1.0f;
    n.vNormal = Vector4(-1.0f, 0.0f, 1.0f, 0.0f);
    n.vColor = Vector4(0.1f, 0.2f, 0.3f, 0.4f);
    SetPrimVertexType(PRIM_VERTEX_NORMAL_TEX);
    // One vertex makes no triangle in the strip kind left by SetUp, yet the call must succeed, as
    // its bytes in the ring are what is examined.
    ASSERT_TRUE(DrawPrim(&n, 1));
    const u8* p = RingBytes(0);
    EXPECT_EQ(At<f32>(p, 0), 1.0f);
    EXPECT_EQ(At<f32>(p, 8), 3.0f);
    // As half floats 0.5 is 0x3800 and 1.0 is 0x3C00; the two coordinates take four bytes
    // together.
    EXPECT_EQ(At<u16>(p, 12), 0x3800);
    EXPECT_EQ(At<u16>(p, 14), 0x3C00);
    // A normal component n becomes (n + 1) x 127, so -1, 0 and 1 give 0, 127 and 254.
    EXPECT_EQ(p[16], 0);
    EXPECT_EQ(p[17], 127);
    EXPECT_EQ(p[18], 254);
    // The fourth byte is written as zero and not packed from w, since a w of 0.0 would give 127.
    // The 9.0 used further down gives zero as well.
    EXPECT_EQ(p[19], 0);
    EXPECT_EQ(At<f32>(p, 20), 0.1f);
    EXPECT_EQ(At<f32>(p, 32), 0.4f);

    PrimVertexNormal m;
    m.vPosition = Vector3(4.0f, 5.0f, 6.0f);
    m.vNormal = Vector4(0.5f, -0.5f, 0.0f, 9.0f);
    m.vColor = Vector4(1.0f, 1.0f, 1.0f, 0.25f);
    SetPrimVertexType(PRIM_VERTEX_NORMAL);
    // The second vertex lies behind the first, so its place is noted before the draw.
    const u32 uAt = s_uRingOffset;
    ASSERT_TRUE(DrawPrim(&m, 1));
    p = RingBytes(uAt);
    EXPECT_EQ(At<f32>(p, 4), 5.0f);
    EXPECT_EQ(p[12], 190);  // 1.5 x 127 = 190.5, truncated
    EXPECT_EQ(p[13], 63);
    EXPECT_EQ(p[14], 127);
    EXPECT_EQ(p[15], 0);
    // Without coordinates the normal sits at 12 and the colour at 16, which puts the last colour
    // float at 28.
    EXPECT_EQ(At<f32>(p, 28), 0.25f);

    const PrimVertexTwoTex t = {1, 2, 3, 0.5f, 1.0f, 2.0f, 0.25f, 0.1f, 0.2f, 0.3f, 0.4f};
    SetPrimVertexType(PRIM_VERTEX_TWO_TEX);
    const u32 uAt2 = s_uRingOffset;
    ASSERT_TRUE(DrawPrim(&t, 1));
    p = RingBytes(uAt2);
    EXPECT_EQ(At<u16>(p, 12), 0x3800);
    EXPECT_EQ(At<u16>(p, 14), 0x3C00);
    EXPECT_EQ(At<u16>(p, 16), 0x4000);
    EXPECT_EQ(At<u16>(p, 18), 0x3400);
    EXPECT_EQ(At<f32>(p, 20), 0.1f);

    // Out-of-range normals are held to the byte range.
    EXPECT_EQ(PackNormalComponent(2.0f), 255);
    // (-3 + 1) x 127 = -254 is raised to 0, just as 2.0 gives 381 and is cut to 255.
    EXPECT_EQ(PackNormalComponent(-3.0f), 0);
    // This bit pattern is a NaN, which fails ordinary comparisons, so a clamp has to be written
    // such that it still ends at 0.
    EXPECT_EQ(PackNormalComponent(std::bit_cast<f32>(0x7FC00000u)), 0);
}

TEST_F(PrimTest, QuadsUseTheQuadBufferOnlyForWholeGroupsOfFour)
{
    SetPrimVertexType(PRIM_VERTEX_COLOR);
    SetPrimKind(PRIM_KIND_QUADS);
    PrimVertexColor v[8] = {};
    // Six is not a multiple of four, so the vertices are drawn as a plain list of 6 / 3 = 2
    // triangles. The eight of the next call form two quads, with six indices and two triangles
    // each.
    ASSERT_TRUE(DrawPrim(v, 6));
    ASSERT_TRUE(DrawPrim(v, 8));
    SetPrimKind(PRIM_KIND_FAN);
    ASSERT_TRUE(DrawPrim(v, 5));
    const std::vector<plat::DrawRecord> d = Draws();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].ePrimitive, plat::PRIM_TRIANGLE_LIST);
    EXPECT_EQ(d[0].uPrimitiveCount, 2u);
    EXPECT_EQ(d[0].uIndexBuffer, SerialOf(s_pSequential));
    EXPECT_EQ(d[1].ePrimitive, plat::PRIM_TRIANGLE_LIST);
    EXPECT_EQ(d[1].uIndexCount, 12u);
    EXPECT_EQ(d[1].uPrimitiveCount, 4u);
    EXPECT_EQ(d[1].uIndexBuffer, SerialOf(s_pQuad));
    EXPECT_EQ(d[2].ePrimitive, plat::PRIM_TRIANGLE_FAN);
    EXPECT_EQ(d[2].uPrimitiveCount, 3u);

    // Past the quad buffer, or past the ring: skipped before anything is written.
    std::vector<PrimVertexColor> many(5462 * 4);
    SetPrimKind(PRIM_KIND_QUADS);
    const u32 uOffset = s_uRingOffset;
    // 5462 quads would need 5462 x 6 = 32772 indices.
    EXPECT_FALSE(DrawPrim(many.data(), s32(many.size())));
    EXPECT_EQ(s_uRingOffset, uOffset);
    // This leaves room for exactly three colour vertices of 28 bytes: four are refused without
    // moving the offset, and three still fit.
    s_uRingOffset = DYNAMIC_VERTEX_BUFFER_BYTES - 28 * 3;
    SetPrimKind(PRIM_KIND_LIST);
    EXPECT_FALSE(DrawPrim(v, 4));
    EXPECT_EQ(s_uRingOffset, DYNAMIC_VERTEX_BUFFER_BYTES - 28 * 3);
    EXPECT_TRUE(DrawPrim(v, 3));
    EXPECT_EQ(Draws().size(), 4u);
}

TEST_F(PrimTest, TheDrawersMatricesAndPointSizeStayInTheStandardConstants)
{
    Matrix44 world, view, proj;
    Mat44Translation(&world, 1.0f, 2.0f, 3.0f);
    Mat44Identity(&view);
    Mat44ScalingUniform(&proj, 2.0f);
    SetPrimWorld(world);
    SetPrimView(view);
    SetPrimProjection(proj);
    SetPrimVertexType(PRIM_VERTEX_COLOR);
    PrimVertexColor v[3] = {};
    ASSERT_TRUE(DrawPrim(v, 3));
    const StdShaderConstants& c = GetStdShaderConstants();
    // Nothing in this test sets the value, so 0.1 is what the drawer supplies by itself.
    EXPECT_EQ(c.vParam.x, 0.1f);
    EXPECT_EQ(c.vParam.y, 0.0f);
    // Row 3 holds the translation, so this is the y of 2 given above.
    EXPECT_EQ(c.mWorld.row[3].y, 2.0f);
    EXPECT_EQ(c.mProjection.row[0].x, 2.0f);
    const plat::DrawRecord d = Draws().back();
    EXPECT_EQ(d.VsConstant(VS_REG_PARAM)[0], 0.1f);
    // world x view x projection: the translation doubled.
    EXPECT_EQ(d.VsConstant(VS_REG_WVP)[13], 4.0f);
}

TEST_F(PrimTest, BufferedDrawsOfLinesStripsAndPoints)
{
    const PrimVertexColor v[6] = {};
    SetPrimVertexType(PRIM_VERTEX_COLOR);
    SetPrimKind(PRIM_KIND_STRIP);
    ASSERT_TRUE(DrawPrim(v, 6));  // puts the vertices on stream 0
    u32 uResult = 1;
    EXPECT_TRUE(DrawBuffered(DRAW_KIND_LINE_LIST, s_pSequential, 6, &uResult, 0, 0));
    EXPECT_EQ(uResult, u32(plat::RESULT_OK));
    EXPECT_TRUE(DrawBuffered(DRAW_KIND_LINE_STRIP, s_pSequential, 6, nullptr, 0, 0));
    // Points are drawn without indices, so a null index buffer is accepted here, while the line
    // list at the end is refused for it.
    EXPECT_TRUE(DrawBuffered(DRAW_KIND_POINT_LIST, nullptr, 6, nullptr, 0, 0));
    // The last two arguments are the first and last vertex of the range, both included: 0 to 5 is
    // six vertices, although three indices are drawn.
    EXPECT_TRUE(DrawBuffered(DRAW_KIND_TRIANGLE_LIST, s_pSequential, 3, nullptr, 0, 5));
    const std::vector<plat::DrawRecord> d = Draws();
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0].ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(d[0].uPrimitiveCount, 4u);
    EXPECT_EQ(d[1].ePrimitive, plat::PRIM_LINE_LIST);
    // Six indices make 6 / 2 = 3 separate lines, 6 - 1 = 5 joined ones in the strip, or 6 points.
    EXPECT_EQ(d[1].uPrimitiveCount, 3u);
    EXPECT_EQ(d[1].eCall, plat::DRAW_INDEXED_PRIMITIVE);
    EXPECT_EQ(d[2].ePrimitive, plat::PRIM_LINE_STRIP);
    EXPECT_EQ(d[2].uPrimitiveCount, 5u);
    EXPECT_EQ(d[3].eCall, plat::DRAW_PRIMITIVE);
    EXPECT_EQ(d[3].ePrimitive, plat::PRIM_POINT_LIST);
    EXPECT_EQ(d[3].uPrimitiveCount, 6u);
    EXPECT_EQ(d[4].uNumVertices, 6u) << "the range given, not the count";
    EXPECT_EQ(d[4].uPrimitiveCount, 1u);

    // An unknown kind is refused, and the reason still reaches the caller through the result
    // pointer.
    EXPECT_FALSE(DrawBuffered(6, s_pSequential, 6, &uResult, 0, 0));
    EXPECT_EQ(uResult, u32(plat::RESULT_INVALID_CALL));
    // Negative and oversized counts are refused even with a valid kind and buffer.
    EXPECT_FALSE(DrawBuffered(DRAW_KIND_LINE_LIST, s_pSequential, -2, nullptr, 0, 0));
    EXPECT_FALSE(DrawBuffered(DRAW_KIND_LINE_LIST, s_pSequential, 32770, nullptr, 0, 0));
    EXPECT_FALSE(DrawBuffered(DRAW_KIND_LINE_LIST, nullptr, 4, nullptr, 0, 0));
    // The count is still that of the accepted draws, so the refused calls did not reach the device
    // as draws.
    EXPECT_EQ(Draws().size(), 5u);
}

}  // namespace
