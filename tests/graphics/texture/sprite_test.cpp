// 2-D drawing: the vertices written into the ring, the index buffer chosen,
// the techniques and per-type constants, and draws refused at the limits.
#include "texture_fixture.h"

#include <bit>
#include <cmath>
#include <string>

#include "system/matrix.h"

namespace {

// Marks a shader register before a draw. A register that still reads -7 in the draw record was not
// written by that draw, which works because no constant expected in these tests is -7.
constexpr f32 SENTINEL = -7.0f;

// Copies vertex i out of raw ring bytes with memcpy, so p needs no alignment. The index counts
// from p, not from the start of the ring, so the caller adds the draw's offset first.
SpriteVertex VertexAt(const u8* p, u32 i)
{
    SpriteVertex v;
    std::memcpy(&v, p + i * sizeof(SpriteVertex), sizeof(v));
    return v;
}

class SpriteTest : public TextureTest {
protected:
    // Fills the registers the 2-D drawers may write with a sentinel.
    void MarkConstants()
    {
        const f32 af[4] = {SENTINEL, SENTINEL, SENTINEL, SENTINEL};
        // Covers three registers from PS_REG_LIGHT_DIR and two from PS_REG_LIGHT_COL, because the
        // per-type constants read back below reach that far. A register missing here could pass
        // with a value left by an earlier draw.
        for (u32 r : {PS_REG_LIGHT_DIR, PS_REG_LIGHT_DIR + 1, PS_REG_LIGHT_DIR + 2, PS_REG_LIGHT_COL,
                      PS_REG_LIGHT_COL + 1, PS_REG_FOG_COLOR, PS_REG_FOG_PARAM, PS_REG_ALPHA_REF}) {
            s_pDevice->SetPixelShaderConstantF(r, af, 1);
        }
        // Only the first row of the matrix at VS_REG_WVP is marked. That is enough to tell whether
        // a matrix was sent, but the other three rows may hold older values.
        for (u32 r : {VS_REG_LIGHT_COL, VS_REG_PARAM, VS_REG_COLOR_SCALE, VS_REG_WVP}) {
            s_pDevice->SetVertexShaderConstantF(r, af, 1);
        }
    }
    // The comparison is exact: the expected values are ones the drawers should pass on unchanged,
    // so no tolerance is wanted.
    static bool Vec(const f32* p, f32 x, f32 y, f32 z, f32 w)
    {
        return p[0] == x && p[1] == y && p[2] == z && p[3] == w;
    }
    // Means something only if MarkConstants ran before the draw whose record is read.
    static bool Untouched(const f32* p) { return Vec(p, SENTINEL, SENTINEL, SENTINEL, SENTINEL); }
};

// The half format tested here has no infinity or NaN. Exponent 31 holds ordinary numbers, so the
// largest is 65536 * 2047 / 1024 = 131008, and whatever lies beyond it takes 0x7FFF or 0xFFFF by
// its sign.
TEST_F(SpriteTest, HalfFloatsRoundToNearestEvenAndClampPastTheLargest)
{
    struct Case {
        f32 f;
        u16 uHalf;
    };
    // Near 1.0 the step is 1/1024, so 1 + 1/2048 ties between 0x3C00 and 0x3C01 and takes the even
    // 0x3C00, while 1 + 3/2048 ties between 0x3C01 and 0x3C02 and takes 0x3C02. Near the top the
    // step is 64: 0x47FFF000 is 131040, the tie that would round up out of range, and 0x47FFEFFF
    // is the float just below it. Denormals count steps of 2^-24, so 2^-15 is 512 steps, 0x0200.
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {0.5f, 0x3800},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {1.0f + 1.0f / 2048.0f, 0x3C00},            // halfway, to even
        {1.0f + 3.0f / 2048.0f, 0x3C02},            // halfway, to even (up)
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00},                         // exponent 31 is an ordinary one here
        {131008.0f, 0x7FFF},                        // the largest
        {std::bit_cast<f32>(0x47FFEFFFu), 0x7FFF},  // still rounds down to it
        {std::bit_cast<f32>(0x47FFF000u), 0x7FFF},  // past it: clamped
        {-1.0e9f, 0xFFFF},
        {INFINITY, 0x7FFF},
        {-INFINITY, 0xFFFF},
        {std::bit_cast<f32>(0x7FC00000u), 0x7FFF},  // NaN
        {std::ldexp(1.0f, -14), 0x0400},            // smallest normal
        {std::ldexp(1.0f, -15), 0x0200},            // denormals
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0000},            // halfway to the smallest, to even
        {std::ldexp(1.5f, -25), 0x0001},
        {std::ldexp(3.0f, -25), 0x0002},            // 1.5 steps, to even
        {-std::ldexp(1.0f, -24), 0x8001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToHalfTexCoord(c.f), c.uHalf) << c.f;
    }
}

TEST_F(SpriteTest, ASpriteWritesItsCornersIntoTheRingAndDrawsAStrip)
{
    // A start other than zero shows that the sprite is appended at the write position. 288 is the
    // room of two earlier sprites of 4 * 36 bytes.
    s_uRingOffset = 288;  // earlier draws of the frame
    // The order is left, top, depth, width, height, then left and right U, top and bottom V, and
    // the colour. The layout point comes out as a quarter of the screen on both axes.
    const SpriteQuad q = {LayoutToScreenX(240.0f), LayoutToScreenY(136.0f), 0.25f, 0.5f, 0.5f,
                          0.25f, 0.75f, 0.0f, 1.0f,  0.1f, 0.2f, 0.3f, 0.4f};
    DrawSprite(&q, 0.0f);
    EXPECT_EQ(s_uRingOffset, 288u + 4 * 36);
    const u8* p = RingBytes(288);
    // Corners run top left, top right, bottom left, bottom right, the order a strip needs. Clip x
    // is 2x - 1 and clip y is 1 - 2y: left 0.25 gives -0.5, right 0.75 gives 0.5, top 0.25 gives
    // 0.5 and bottom 0.75 gives -0.5.
    const f32 afX[4] = {-0.5f, 0.5f, -0.5f, 0.5f};
    const f32 afY[4] = {0.5f, 0.5f, -0.5f, -0.5f};
    const u16 auU[4] = {0x3400, 0x3A00, 0x3400, 0x3A00};
    const u16 auV[4] = {0x0000, 0x0000, 0x3C00, 0x3C00};
    for (u32 i = 0; i < 4; ++i) {
        const SpriteVertex v = VertexAt(p, i);
        // Positions have been through the layout and clip conversions and may carry rounding, so
        // they get a tolerance; depth and colour are stored as given and must match exactly.
        EXPECT_FLOAT_EQ(v.fX, afX[i]) << i;
        EXPECT_FLOAT_EQ(v.fY, afY[i]) << i;
        EXPECT_EQ(v.fZ, 0.25f);
        EXPECT_EQ(v.uU, auU[i]) << i;
        EXPECT_EQ(v.uV, auV[i]) << i;
        EXPECT_EQ(v.fRed, 0.1f);
        EXPECT_EQ(v.fGreen, 0.2f);
        EXPECT_EQ(v.fBlue, 0.3f);
        EXPECT_EQ(v.fAlpha, 0.4f);
        EXPECT_EQ(v.uCorner, i);
    }
    const std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const plat::DrawRecord& d = draws[0];
    EXPECT_TRUE(d.Ok()) << d.pszError;
    EXPECT_EQ(d.eCall, plat::DRAW_INDEXED_PRIMITIVE);
    EXPECT_EQ(d.ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    // A strip of n vertices makes n - 2 triangles, so the four corners make two.
    EXPECT_EQ(d.uPrimitiveCount, 2u);
    EXPECT_EQ(d.uNumVertices, 4u);
    EXPECT_EQ(d.aStreams[0].uBuffer, SerialOf(s_apRing[0]));
    // The stream is bound at this draw's own bytes, so the vertices of earlier draws are not part
    // of it.
    EXPECT_EQ(d.aStreams[0].uOffset, 288u);
    EXPECT_EQ(d.aStreams[0].uStride, 36u);
    EXPECT_EQ(d.uIndexBuffer, SerialOf(s_pSequential));
    EXPECT_EQ(d.uDeclaration, DeclSerial(SPRITE_DECL_CORNER));
}

TEST_F(SpriteTest, TheDefaultSpriteCoversTheScreenAndPlainOnesLeaveTheCornerUnwritten)
{
    // Leftovers of an earlier frame in the bytes the plain sprite does not write.
    u8* pRing = const_cast<u8*>(RingBytes(0));
    // The fill must come before the draw: bytes still 0xAB afterwards are the ones the drawer
    // skipped.
    std::memset(pRing, 0xAB, 4 * 36);
    DrawSpritePlain(nullptr, 0.0f);
    const f32 afX[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    const f32 afY[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    for (u32 i = 0; i < 4; ++i) {
        const SpriteVertex v = VertexAt(pRing, i);
        EXPECT_EQ(v.fX, afX[i]) << i;
        EXPECT_EQ(v.fY, afY[i]) << i;
        EXPECT_EQ(v.fZ, 1.0f);
        // Bit 0 of the corner number selects the right edge and bit 1 the bottom edge, so corner 2
        // is bottom left with U 0 and V 1 (0x3C00).
        EXPECT_EQ(v.uU, (i & 1) ? 0x3C00 : 0x0000);
        EXPECT_EQ(v.uV, (i >> 1) ? 0x3C00 : 0x0000);
        EXPECT_EQ(v.fAlpha, 1.0f);
        EXPECT_EQ(v.uCorner, 0xABABABABu) << "the plain sprite writes 32 bytes of 36";
    }
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].uDeclaration, DeclSerial(SPRITE_DECL_PLAIN));
}

TEST_F(SpriteTest, RectanglesAreColouredStripsOfFourCorners)
{
    // Left, top, depth, width, height, then the colour. There are no texture coordinates, so a
    // vertex is three position and four colour floats, 28 bytes.
    const RectQuad r = {0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 0.0f, 0.5f, 1.0f};
    DrawRect(&r, 0.0f);
    const f32 afExpect[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    for (u32 i = 0; i < 4; ++i) {
        RectVertex v;
        std::memcpy(&v, RingBytes(i * 28), sizeof(v));
        EXPECT_EQ(v.fX, afExpect[i][0]) << i;
        EXPECT_EQ(v.fY, afExpect[i][1]) << i;
        EXPECT_EQ(v.fZ, 0.5f);
        EXPECT_EQ(v.fRed, 1.0f);
        EXPECT_EQ(v.fGreen, 0.0f);
        EXPECT_EQ(v.fBlue, 0.5f);
        EXPECT_EQ(v.fAlpha, 1.0f);
    }
    EXPECT_EQ(s_uRingOffset, 112u);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].aStreams[0].uStride, 28u);
    EXPECT_EQ(Draws()[0].uDeclaration, DeclSerial(SPRITE_DECL_RECT));
    // A null rectangle draws nothing, unlike a null sprite, which covers the whole screen.
    DrawRect(nullptr, 0.0f);
    EXPECT_EQ(Draws().size(), 1u);
}

// The quad is 640 by 360 pixels on a 1280 by 720 screen but a square in clip space. A quarter turn
// made directly in clip space would leave it 640 by 360; keeping the pixel size must give 360 by
// 640.
TEST_F(SpriteTest, ARotatedQuadTurnsAboutItsCentreKeepingItsPixelSize)
{
    LoadTechniques();
    const SpriteQuad q = {0.25f, 0.25f, 1.0f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // Pixel extent of the four corners after the uploaded matrix: the clip-space span times half the screen.
    auto Extent = [&](f32 fAngle, f32* pfWidth, f32* pfHeight) {
        MarkConstants();
        DrawSprite(&q, fAngle);
        const plat::DrawRecord d = Draws().back();
        Matrix44 m;
        // The matrix occupies four registers in a row, each read back as one row for
        // TransformPoint. Reading them as columns would give wrong corners.
        for (s32 i = 0; i < 4; ++i) {
            const f32* pRow = d.VsConstant(VS_REG_WVP + u32(i));
            m.row[i] = Vector4(pRow[0], pRow[1], pRow[2], pRow[3]);
        }
        f32 fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
        for (u32 i = 0; i < 4; ++i) {
            // Each draw appends to the ring, so the corners are found through the offset in this
            // draw's own record.
            const SpriteVertex v = VertexAt(RingBytes(d.aStreams[0].uOffset), i);
            Vector4 out;
            TransformPoint(&out, Vector4(v.fX, v.fY, v.fZ, 1.0f), m);
            fMinX = std::min(fMinX, out.x);
            fMaxX = std::max(fMaxX, out.x);
            fMinY = std::min(fMinY, out.y);
            fMaxY = std::max(fMaxY, out.y);
        }
        EXPECT_NEAR((fMinX + fMaxX) / 2, 0.0f, 1e-5f) << "centred on the screen";
        EXPECT_NEAR((fMinY + fMaxY) / 2, 0.0f, 1e-5f);
        *pfWidth = (fMaxX - fMinX) / 2 * 1280.0f;
        *pfHeight = (fMaxY - fMinY) / 2 * 720.0f;
    };
    f32 fWidth = 0, fHeight = 0;
    // The angle is tiny but not zero, because an angle of exactly zero may take the path without a
    // matrix, as the last check of this test shows for rectangles.
    Extent(1.0e-7f, &fWidth, &fHeight);
    EXPECT_NEAR(fWidth, 640.0f, 0.01f);
    EXPECT_NEAR(fHeight, 360.0f, 0.01f);
    Extent(f32(M_PI / 2), &fWidth, &fHeight);
    EXPECT_NEAR(fWidth, 360.0f, 0.01f);
    EXPECT_NEAR(fHeight, 640.0f, 0.01f);
    // A turned rectangle uses the rotated technique and the same matrix.
    const RectQuad r = {0.25f, 0.25f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f};
    MarkConstants();
    DrawRect(&r, f32(M_PI / 2));
    RectVertex v;
    std::memcpy(&v, RingBytes(Draws().back().aStreams[0].uOffset), sizeof(v));
    // Turned corners are stored as the clip position times the screen size, -0.5 * 1280 = -640 and
    // 0.5 * 720 = 360, and the matrix brings them back to clip space.
    EXPECT_EQ(v.fX, -640.0f);
    EXPECT_EQ(v.fY, 360.0f);
    EXPECT_FALSE(Untouched(Draws().back().VsConstant(VS_REG_WVP)));
    // Not turned: no matrix is sent.
    MarkConstants();
    DrawRect(&r, 0.0f);
    EXPECT_TRUE(Untouched(Draws().back().VsConstant(VS_REG_WVP)));
}

TEST_F(SpriteTest, TechniquesComeFromTheTableOfDrawTypes)
{
    LoadTechniques();
    const SpriteTechniques& t = GetSpriteTechniques();
    for (s32 iType = 0; iType < DRAW_TYPE_2D_COUNT; ++iType) {
        for (bool bRotated : {false, true}) {
            const TechniqueRecord* p = (bRotated ? t.apRotated : t.apPlain)[iType];
            ASSERT_NE(p, nullptr) << iType;
            // The key is the technique number times 128 plus 1, so number 73 has key 9345.
            EXPECT_EQ(p->uKey, GetSpriteTechniqueNumber(iType, bRotated) * 128 + 1) << iType;
            EXPECT_EQ(p->uVariant, TECHNIQUE_VARIANT_COLOUR) << iType;
        }
    }
    EXPECT_EQ(GetSpriteTechniqueNumber(0, false), 73);
    EXPECT_EQ(GetSpriteTechniqueNumber(10, true), 68);
    EXPECT_EQ(GetSpriteTechniqueNumber(12, true), 109);
    // A type past the end of the table gives -1 instead of a technique number.
    EXPECT_EQ(GetSpriteTechniqueNumber(13, false), -1);
    const Sprite2DConstants& c = GetSprite2DConstants();
    EXPECT_EQ(c.vColorScale.w, 1.0f);
    EXPECT_EQ(c.avLuminance[0].y, 0.587f);
    EXPECT_EQ(Get2DDrawType(), 0);

    // Without a container no technique is found and the draws still happen.
    GetShaderBank().ReleaseShaders();
    SetShaderControl(nullptr);
    // The table has to be filled again after the shaders are released; until then it would still
    // hold the records found earlier.
    InitSpriteTechniques();
    EXPECT_EQ(GetSpriteTechniques().apPlain[0], nullptr);
    MarkConstants();
    DrawSprite(nullptr, 0.0f);
    ASSERT_EQ(Draws().size(), 1u);
    // VS_REG_PARAM is the register to watch because, once techniques are loaded, each draw type
    // sends it.
    EXPECT_TRUE(Untouched(Draws()[0].VsConstant(VS_REG_PARAM))) << "no constants without a technique";
}

TEST_F(SpriteTest, EachDrawTypeSendsItsOwnConstants)
{
    LoadTechniques();
    SetAlphaRef(0.5f);
    enum Sent { NONE, PAIR, LUMINANCE2, PAIR_AND_LUMINANCE, SCREEN };
    // Indexed by draw type: 4 and 7 send a pair of colours, 6 the luminance set alone, 8 to 10
    // both, and 12 the screen size. A new draw type needs its entry here, or it counts as NONE.
    const Sent aSent[DRAW_TYPE_2D_COUNT] = {NONE, NONE, NONE, NONE, PAIR, NONE, LUMINANCE2,
                                            PAIR, PAIR_AND_LUMINANCE, PAIR_AND_LUMINANCE,
                                            PAIR_AND_LUMINANCE, NONE, SCREEN};
    for (s32 iType = 0; iType < DRAW_TYPE_2D_COUNT; ++iType) {
        for (bool bPlain : {false, true}) {
            Set2DRenderState(iType);
            // Set again after Set2DRenderState, so the 0.5 expected below does not depend on what
            // that call leaves behind.
            SetAlphaRef(0.5f);
            // Marked anew for each draw; otherwise values sent for the previous type would hide a
            // missing or an unwanted write.
            MarkConstants();
            bPlain ? DrawSpritePlain(nullptr, 0.0f) : DrawSprite(nullptr, 0.0f);
            const plat::DrawRecord d = Draws().back();
            // The plain sprite does not send the screen size, so type 12 then behaves like NONE.
            const Sent e = bPlain && aSent[iType] == SCREEN ? NONE : aSent[iType];
            const std::string at = "type " + std::to_string(iType) + (bPlain ? " plain" : "");
            EXPECT_TRUE(Vec(d.VsConstant(VS_REG_PARAM), 0, 0, 0, 0)) << at;
            EXPECT_TRUE(Vec(d.VsConstant(VS_REG_COLOR_SCALE), 1, 1, 1, 1)) << at;
            EXPECT_TRUE(Vec(d.PsConstant(PS_REG_FOG_COLOR), 1, 0, 0, 0)) << at;
            EXPECT_TRUE(Vec(d.PsConstant(PS_REG_FOG_PARAM), 1, 0, 0, 0)) << at;
            EXPECT_TRUE(Vec(d.PsConstant(PS_REG_ALPHA_REF), 0.5f, 0, 0, 0)) << at;
            const f32* pCol = d.PsConstant(PS_REG_LIGHT_COL);
            const f32* pCol1 = d.PsConstant(PS_REG_LIGHT_COL + 1);
            switch (e) {
            case NONE:
                EXPECT_TRUE(Untouched(pCol)) << at;
                EXPECT_TRUE(Untouched(d.PsConstant(PS_REG_LIGHT_DIR))) << at;
                EXPECT_TRUE(Untouched(d.VsConstant(VS_REG_LIGHT_COL))) << at;
                break;
            case PAIR:
            case PAIR_AND_LUMINANCE:
                EXPECT_TRUE(Vec(pCol, 0, 0, 0, 1)) << at;
                EXPECT_TRUE(Vec(pCol1, 1, 1, 1, 1)) << at;
                if (e == PAIR) {
                    EXPECT_TRUE(Untouched(d.PsConstant(PS_REG_LIGHT_DIR))) << at;
                } else {
                    // With the colour pair in the PS_REG_LIGHT_COL registers, the luminance set
                    // goes to the PS_REG_LIGHT_DIR ones. Type 6 sends no pair and has its
                    // luminance in PS_REG_LIGHT_COL instead.
                    EXPECT_TRUE(Vec(d.PsConstant(PS_REG_LIGHT_DIR), 0.299f, 0.587f, 0.114f, 0)) << at;
                    EXPECT_TRUE(Vec(d.PsConstant(PS_REG_LIGHT_DIR + 1), 1, 1, 1, 1)) << at;
                    EXPECT_TRUE(Vec(d.PsConstant(PS_REG_LIGHT_DIR + 2), 0, 0, 0, 0)) << at;
                }
                break;
            case LUMINANCE2:
                EXPECT_TRUE(Vec(pCol, 0.299f, 0.587f, 0.114f, 0)) << at;
                EXPECT_TRUE(Vec(pCol1, 1, 1, 1, 1)) << at;
                break;
            case SCREEN:
                // Both the pixel and the vertex shader receive the screen size, each in its own
                // register.
                EXPECT_TRUE(Vec(pCol, 1280, 720, 1, 1)) << at;
                EXPECT_TRUE(Vec(d.VsConstant(VS_REG_LIGHT_COL), 1280, 720, 1, 1)) << at;
                break;
            }
        }
    }
}

TEST_F(SpriteTest, VertexListsAreQuadsOnlyInWholeGroupsOfFour)
{
    std::vector<Vertex2D> v(8);
    for (size_t i = 0; i < v.size(); ++i) v[i] = {0.5f, 0.25f, 0.0f, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f};
    // Quads are asked for, but 6 is not a multiple of 4, so the call falls back to a strip and
    // still succeeds.
    ASSERT_TRUE(DrawVertices2D(v.data(), 6, true));
    ASSERT_TRUE(DrawVertices2D(v.data(), 8, true));
    ASSERT_TRUE(DrawVertices2D(v.data(), 8, false));
    const std::vector<plat::DrawRecord> d = Draws();
    ASSERT_EQ(d.size(), 3u);
    // 6 vertices are not whole quads: a strip of 4 triangles.
    EXPECT_EQ(d[0].ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(d[0].uPrimitiveCount, 4u);
    EXPECT_EQ(d[0].uIndexBuffer, SerialOf(s_pSequential));
    // 8 as quads: 12 indices of the quad buffer, 4 triangles.
    EXPECT_EQ(d[1].ePrimitive, plat::PRIM_TRIANGLE_LIST);
    // Each quad takes 4 vertices and 6 indices, two triangles: 8 / 4 * 6 = 12.
    EXPECT_EQ(d[1].uIndexCount, 12u);
    EXPECT_EQ(d[1].uPrimitiveCount, 4u);
    EXPECT_EQ(d[1].uIndexBuffer, SerialOf(s_pQuad));
    EXPECT_EQ(d[1].uNumVertices, 8u) << "the vertices written, not the indices";
    EXPECT_EQ(d[2].ePrimitive, plat::PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(d[2].uPrimitiveCount, 6u);
    for (const plat::DrawRecord& r : d) {
        EXPECT_TRUE(r.Ok()) << r.pszError;
        EXPECT_EQ(r.aStreams[0].uStride, 36u);
        EXPECT_EQ(r.uDeclaration, DeclSerial(SPRITE_DECL_PLAIN));
    }
    // Positions are turned into clip space, coordinates into halves.
    const SpriteVertex w = VertexAt(RingBytes(0), 3);
    // x is 2 * 0.5 - 1 = 0 and y is 1 - 2 * 0.25 = 0.5; the coordinates 1.0 and 0.5 become the
    // halves 0x3C00 and 0x3800.
    EXPECT_EQ(w.fX, 0.0f);
    EXPECT_EQ(w.fY, 0.5f);
    EXPECT_EQ(w.uU, 0x3C00);
    EXPECT_EQ(w.uV, 0x3800);
    // The three calls wrote 6 + 8 + 8 = 22 vertices; quads add none, since their corners are
    // shared through the indices.
    EXPECT_EQ(s_uRingOffset, 22u * 36);
    EXPECT_FALSE(DrawVertices2D(nullptr, 4, false));
    EXPECT_FALSE(DrawVertices2D(v.data(), 0, false));
}

TEST_F(SpriteTest, DrawsThatWouldPassTheBuffersAreSkippedWhole)
{
    // The ring: a sprite that does not fit the rest of the frame's buffer writes nothing.
    s_uRingOffset = DYNAMIC_VERTEX_BUFFER_BYTES - 100;
    // Only 100 bytes remain and a sprite needs 144. The offset must stay put, as a partial advance
    // would leave a hole and shift later draws.
    DrawSprite(nullptr, 0.0f);
    const RectQuad r = {0, 0, 0, 1, 1, 1, 1, 1, 1};
    DrawRect(&r, 0.0f);  // 112 bytes: does not fit either
    EXPECT_EQ(s_uRingOffset, DYNAMIC_VERTEX_BUFFER_BYTES - 100);
    EXPECT_TRUE(Draws().empty());
    s_uRingOffset = DYNAMIC_VERTEX_BUFFER_BYTES - 144;
    DrawSprite(nullptr, 0.0f);  // exactly fits
    EXPECT_EQ(s_uRingOffset, DYNAMIC_VERTEX_BUFFER_BYTES);
    EXPECT_EQ(Draws().size(), 1u);
    // Quads that just fit the end of the ring read no vertex past it.
    std::vector<Vertex2D> quads(8, Vertex2D{0, 0, 0, 0, 0, 1, 1, 1, 1});
    s_uRingOffset = DYNAMIC_VERTEX_BUFFER_BYTES - 8 * 36;
    EXPECT_TRUE(DrawVertices2D(quads.data(), 8, true));
    EXPECT_TRUE(Draws().back().Ok()) << Draws().back().pszError;

    // The index buffers: a strip of more than 32,768 vertices, more than 5,461 quads.
    s_uRingOffset = 0;
    // 5461 quads use 5461 * 6 = 32766 indices, while one more would need 32772.
    std::vector<Vertex2D> v(5462 * 4, Vertex2D{0, 0, 0, 0, 0, 1, 1, 1, 1});
    EXPECT_TRUE(DrawVertices2D(v.data(), 5461 * 4, true));
    EXPECT_EQ(Draws().back().uIndexCount, 32766u);
    const u32 uOffset = s_uRingOffset;
    EXPECT_FALSE(DrawVertices2D(v.data(), 5462 * 4, true));
    EXPECT_EQ(s_uRingOffset, uOffset);
    std::vector<Vertex2D> strip(32769, Vertex2D{0, 0, 0, 0, 0, 1, 1, 1, 1});
    // Back to the start of the ring, so that the strip is limited by its vertex count and not by
    // the quads written before it.
    s_uRingOffset = 0;
    EXPECT_TRUE(DrawVertices2D(strip.data(), 32768, false));
    const u32 uAfterStrip = s_uRingOffset;
    EXPECT_FALSE(DrawVertices2D(strip.data(), 32769, false));
    EXPECT_EQ(s_uRingOffset, uAfterStrip);
    // The four are the exactly fitting sprite, the 8 vertices at the end of the ring, the 5461
    // quads and the longest strip; refused calls leave no record.
    EXPECT_EQ(Draws().size(), 4u);
    // Without a ring nothing is drawn.
    ReleaseRing();
    DrawSprite(nullptr, 0.0f);
    EXPECT_FALSE(DrawVertices2D(v.data(), 4, false));
    EXPECT_EQ(Draws().size(), 4u);
}

TEST_F(SpriteTest, ADeviceErrorOfADrawSetsTheDrawErrorFlag)
{
    // The flags outlast a draw, so they are cleared before each part that expects one and again at
    // the end, to keep them out of later tests.
    ClearDrawErrorFlags();
    Checked()->FailNextDraws(1, plat::RESULT_INVALID_CALL);
    DrawSprite(nullptr, 0.0f);
    EXPECT_FALSE(TestDrawError(0)) << "other failures are ignored";
    Checked()->FailNextDraws(1, plat::RESULT_OUT_OF_VIDEO_MEMORY);
    DrawSprite(nullptr, 0.0f);
    EXPECT_TRUE(TestDrawError(0));
    // A failed draw raises flag 0 alone.
    EXPECT_FALSE(TestDrawError(1));
    ClearDrawErrorFlags();
    std::vector<Vertex2D> v(4, Vertex2D{0, 0, 0, 0, 0, 1, 1, 1, 1});
    Checked()->FailNextDraws(1, plat::RESULT_DRIVER_INTERNAL_ERROR);
    // The vertex-list drawer reports the failure twice, through its return value and through the
    // same flag the sprite drawer sets.
    EXPECT_FALSE(DrawVertices2D(v.data(), 4, true));
    EXPECT_TRUE(TestDrawError(0));
    ClearDrawErrorFlags();
}

}  // namespace
