// Pictures drawn by the OpenGL device and read back: the device's pixel
// centres, row order, depth range, faces and colour order, with shaders
// from token streams.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gl/gl_fixture.h"

::testing::AssertionResult NearColor(u32 uActual, u32 uExpected, u32 uTolerance)
{
    // Compares the four bytes one by one, alpha included, so a difference in one channel cannot
    // carry into the next. With a tolerance of 8, 0xF8 passes for 0xFF (7 apart) and 0xF6 does not
    // (9 apart). The failure message prints both whole colours in hexadecimal.
    for (u32 uShift = 0; uShift < 32; uShift += 8) {
        const int a = static_cast<int>((uActual >> uShift) & 0xFF), e = static_cast<int>((uExpected >> uShift) & 0xFF);
        if (static_cast<u32>(std::abs(a - e)) > uTolerance) {
            return ::testing::AssertionFailure() << std::hex << "0x" << uActual << " is not 0x" << uExpected;
        }
    }
    return ::testing::AssertionSuccess();
}

// Left and top edges are inclusive, right and bottom ones exclusive: Quad(2, 1, 6, 5) covers
// columns 2 to 5 and rows 1 to 4.
TEST_F(GlPictureTest, AQuadCoversExactlyItsPixelsTopRowFirstInItsColour)
{
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    UsePicture(m_pColorPs);
    ASSERT_EQ(DrawQuad(Quad(2, 1, 6, 5, BLUE)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);

    // Inside and just outside each edge: a half-pixel or row-order fault moves the edges.
    struct Case {
        // (2, 1) and (5, 4) are the covered corners; (1, 1), (6, 4), (2, 0) and (5, 5) each lie
        // one pixel beyond a different edge.
        u32 x, y, uColor;
    } cases[] = {{2, 1, BLUE}, {5, 4, BLUE}, {1, 1, BLACK}, {6, 4, BLACK}, {2, 0, BLACK}, {5, 5, BLACK}, {3, 47, BLACK}};
    for (const Case& c : cases) {
        EXPECT_TRUE(NearColor(BackPixel(c.x, c.y), c.uColor, 0)) << c.x << ", " << c.y;
    }
    // The checked device recorded the same frame.
    const plat::FrameRecord frame = m_pChecked->GetCurrentFrame();
    EXPECT_EQ(frame.CountDraws(), 1u);
    EXPECT_EQ(frame.clears.size(), 1u);
}

// Fills a small texture in each format by hand, draws it at its own size and compares one pixel
// from each quarter with the colour written there.
TEST_F(GlPictureTest, TexturesAreSampledTexelForPixelInTheirOwnRowOrder)
{
    struct Case {
        plat::Format eFormat;
        u32 uSize;  // texels square
    } cases[] = {{plat::FMT_A8R8G8B8, 2}, {plat::FMT_X8R8G8B8, 2}, {plat::FMT_R5G6B5, 2}, {plat::FMT_DXT1, 4}};
    // Texel colours: top row red, green; bottom row blue, white (DXT1: the left half red, the right half blue).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eFormat);
        plat::Texture* pTexture = nullptr;
        ASSERT_EQ(m_pDevice->CreateTexture(c.uSize, c.uSize, 1, 0, c.eFormat, plat::POOL_MANAGED, &pTexture),
                  plat::RESULT_OK);
        plat::LockedRect locked;
        ASSERT_EQ(pTexture->LockRect(0, &locked, nullptr, 0), plat::RESULT_OK);
        auto* pBytes = static_cast<u8*>(locked.pBits);
        // Indexed by row, then column, of the quarter of the texture, so the 2 x 2 formats and the
        // 4 x 4 block share one check below.
        u32 aExpected[2][2];
        if (c.eFormat == plat::FMT_DXT1) {
            // One block: colour 0 red, colour 1 blue; index 0 for columns 0-1, index 1 for columns 2-3.
            const u16 uRed = 0xF800, uBlue = 0x001F;
            // A DXT1 block is 8 bytes: colour 0 in bytes 0-1, colour 1 in bytes 2-3, then one
            // index byte for each row, whose lowest two bits belong to the leftmost texel.
            std::memcpy(pBytes, &uRed, 2);
            std::memcpy(pBytes + 2, &uBlue, 2);
            for (int row = 0; row < 4; ++row) pBytes[4 + row] = 0x50;  // 01 01 00 00 from the left
            // The block is split into left and right halves, so both rows of the expectation are
            // alike.
            aExpected[0][0] = aExpected[1][0] = RED;
            aExpected[0][1] = aExpected[1][1] = BLUE;
        } else {
            const u32 aTexels[2][2] = {{RED, GREEN}, {BLUE, 0xFFFFFFFFu}};
            for (u32 y = 0; y < 2; ++y) {
                for (u32 x = 0; x < 2; ++x) {
                    const u32 t = aTexels[y][x];
                    // Rows start iPitch bytes apart, which may be more than the texels of a row
                    // take up.
                    u8* p = pBytes + y * locked.iPitch;
                    if (c.eFormat == plat::FMT_R5G6B5) {
                        // Keeps the top 5, 6 and 5 bits of red, green and blue. For 0xFFFF0000 the
                        // red part is 31, shifted to bit 11, which gives 0xF800.
                        const u16 v = static_cast<u16>(((t >> 19) & 0x1F) << 11 | ((t >> 10) & 0x3F) << 5 | ((t >> 3) & 0x1F));
                        std::memcpy(p + x * 2, &v, 2);
                    } else {
                        const u32 v = c.eFormat == plat::FMT_X8R8G8B8 ? (t & 0x00FFFFFFu) : t;  // X: alpha byte unused
                        std::memcpy(p + x * 4, &v, 4);
                    }
                    // The expectation is the full 32-bit colour for each of these formats, also
                    // where the stored texel holds fewer bits.
                    aExpected[y][x] = t;
                }
            }
        }
        ASSERT_EQ(pTexture->UnlockRect(0), plat::RESULT_OK);

        ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
        UsePicture(m_pTexturePs);
        ASSERT_EQ(m_pDevice->SetTexture(0, pTexture), plat::RESULT_OK);
        // Without point filtering, neighbouring texels could blend and the single pixels read
        // below would no longer be pure texel colours.
        ASSERT_EQ(m_pDevice->SetSamplerState(0, plat::SAMP_MIN_FILTER, plat::FILTER_POINT), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetSamplerState(0, plat::SAMP_MAG_FILTER, plat::FILTER_POINT), plat::RESULT_OK);
        ASSERT_EQ(DrawQuad(Quad(10, 10, 10 + static_cast<f32>(c.uSize), 10 + static_cast<f32>(c.uSize), 0xFFFFFFFFu)),
                  plat::RESULT_OK);
        // The device must not keep the texture bound when it is released at the end of this case.
        ASSERT_EQ(m_pDevice->SetTexture(0, nullptr), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
        // One pixel in each quarter: the step is 1 for the 2 x 2 textures and 2 for the 4 x 4
        // block, whose columns 10 and 12 then fall in the red and the blue half.
        const u32 uStep = c.uSize / 2;
        for (u32 y = 0; y < 2; ++y) {
            for (u32 x = 0; x < 2; ++x) {
                // The tolerance of 8 leaves room for 5-bit channels, whose neighbouring levels lie
                // about 8 apart on the 0 to 255 scale.
                EXPECT_TRUE(NearColor(BackPixel(10 + x * uStep, 10 + y * uStep), aExpected[y][x], 8)) << x << ", " << y;
            }
        }
        pTexture->Release();
    }
}

TEST_F(GlPictureTest, DepthKeepsTheNearerQuadAndClipsOutsideZeroToOne)
{
    // The depth buffer is a texture as large as the back buffer, bound through its level 0
    // surface; both references are released at the end.
    plat::Texture* pDepthTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(WIDTH, HEIGHT, 1, plat::USAGE_DEPTH_STENCIL, plat::FMT_D24S8, plat::POOL_DEFAULT,
                                       &pDepthTexture),
              plat::RESULT_OK);
    plat::Surface* pDepth = nullptr;
    ASSERT_EQ(pDepthTexture->GetSurfaceLevel(0, &pDepth), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetDepthStencilSurface(pDepth), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    // Depth starts at 1.0, the far end, so the first quad on a pixel passes the less-or-equal
    // test. Stencil starts at 0, which is checked after the draws.
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_DEPTH | plat::CLEAR_STENCIL, BLACK, 1.0f, 0),
              plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_ENABLE, plat::DEPTH_ON), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_FUNC, plat::CMP_LESS_EQUAL), plat::RESULT_OK);
    UsePicture(m_pColorPs);
    // Near first, far second: the far one must not show through.
    ASSERT_EQ(DrawQuad(Quad(0, 0, 8, 8, RED, 0.25f)), plat::RESULT_OK);
    // Overlaps the red quad in columns 4 to 7, where 0.75 fails against the stored 0.25; in
    // columns 8 to 11 it meets the cleared 1.0 and is drawn.
    ASSERT_EQ(DrawQuad(Quad(4, 0, 12, 8, GREEN, 0.75f)), plat::RESULT_OK);
    // Depth just inside the range is drawn; just outside it is clipped.
    ASSERT_EQ(DrawQuad(Quad(20, 0, 24, 4, BLUE, 0.001f)), plat::RESULT_OK);
    // OpenGL's default clip range for depth is -1 to 1, so this quad would appear if the device
    // did not convert to 0 to 1.
    ASSERT_EQ(DrawQuad(Quad(30, 0, 34, 4, BLUE, -0.05f)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);

    // Column 5 lies in the overlap, column 10 only in the green quad.
    EXPECT_TRUE(NearColor(BackPixel(5, 3), RED, 0));
    EXPECT_TRUE(NearColor(BackPixel(10, 3), GREEN, 0));
    EXPECT_TRUE(NearColor(BackPixel(21, 1), BLUE, 0));
    EXPECT_TRUE(NearColor(BackPixel(31, 1), BLACK, 0));
    // Both start at values other than the expected ones, so a read that wrote nothing would fail
    // the checks.
    f32 fDepth = 0;
    u32 uStencil = 9;
    ASSERT_TRUE(m_pChecked->ReadDepth(pDepth, 5, 3, &fDepth, &uStencil));
    // The stored depth is the near quad's own z. Taken as an OpenGL clip depth and mapped by the
    // default range, 0.25 would have become 0.625.
    EXPECT_NEAR(fDepth, 0.25f, 0.001f);
    EXPECT_EQ(uStencil, 0u);
    // Taken off the device before the last references here are released.
    ASSERT_EQ(m_pDevice->SetDepthStencilSurface(nullptr), plat::RESULT_OK);
    pDepth->Release();
    pDepthTexture->Release();
}

// The names tell which winding is removed: CULL_CCW keeps this clockwise quad and CULL_CW drops
// it. OpenGL puts row 0 at the bottom, and flipping a picture reverses its winding, so a device
// that handled only one of the two would swap these results.
TEST_F(GlPictureTest, CullModesFollowTheDevicesWinding)
{
    // The quad's strip is clockwise on screen (top-left, top-right, bottom-left).
    struct Case {
        u32 eCull;
        u32 uExpected;
    } cases[] = {{plat::CULL_NONE, GREEN}, {plat::CULL_CCW, GREEN}, {plat::CULL_CW, BLACK}};
    for (const Case& c : cases) {
        ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
        UsePicture(m_pColorPs);
        ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_CULL_MODE, c.eCull), plat::RESULT_OK);
        ASSERT_EQ(DrawQuad(Quad(0, 0, 8, 8, GREEN)), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
        // Pixel (3, 3) lies in the strip's first triangle, above the diagonal from top right to
        // bottom left.
        EXPECT_TRUE(NearColor(BackPixel(3, 3), c.uExpected, 0)) << "cull mode " << c.eCull;
    }
}

// Draws a square through the fixed-function pipeline, works out on the CPU where its corners
// should land, and probes both sides of each edge.
TEST_F(GlPictureTest, FixedFunctionTransformsMatchTheCheckedDevicesRowVectorMatrices)
{
    // An off-centre, scaled view under an orthographic projection (the portrait
    // drawing's set-up): a transposed matrix turns the translation into a
    // perspective divide and skews the quad.
    plat::Matrix4 world = plat::IdentityMatrix(), view = plat::IdentityMatrix(), proj = plat::IdentityMatrix();
    view.m[0][0] = 0.5f;
    view.m[1][1] = 0.5f;
    // With row vectors the translation sits in row 3. The two offsets differ in size and sign, so
    // a swap of the axes or a missing flip moves the quad.
    view.m[3][0] = 0.8f;
    view.m[3][1] = -0.4f;
    proj.m[0][0] = proj.m[1][1] = 0.5f;
    proj.m[2][2] = 0.01f;
    // Puts z = 0 at depth 0.5, well inside the 0 to 1 range, so clipping plays no part.
    proj.m[3][2] = 0.5f;
    ASSERT_EQ(m_pDevice->SetTransform(plat::TRANSFORM_WORLD, &world), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetTransform(plat::TRANSFORM_VIEW, &view), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetTransform(plat::TRANSFORM_PROJECTION, &proj), plat::RESULT_OK);
    // The member order must follow the FVF set below: position, then diffuse colour.
    struct Vertex {
        f32 x, y, z;
        u32 uColor;
    };
    const Vertex quad[4] = {{-1, 1, 0, GREEN}, {1, 1, 0, GREEN}, {-1, -1, 0, GREEN}, {1, -1, 0, GREEN}};
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    // No declaration and no shaders select the fixed-function path; the FVF alone then describes
    // the vertices.
    ASSERT_EQ(m_pDevice->SetVertexDeclaration(nullptr), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetVertexShader(nullptr), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetPixelShader(nullptr), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetFVF(plat::FVF_XYZ | plat::FVF_DIFFUSE), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(plat::PRIM_TRIANGLE_STRIP, 2, quad, sizeof(Vertex)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);

    // Where the checked device's matrices (p * world * view * projection) put the corners.
    plat::Matrix4 m[3];
    // Read back from the device, so the expectation rests on the matrices it holds and not on the
    // local copies. The order world, view, projection is the order in which toPixel applies them.
    ASSERT_EQ(m_pDevice->GetTransform(plat::TRANSFORM_WORLD, &m[0]), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->GetTransform(plat::TRANSFORM_VIEW, &m[1]), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->GetTransform(plat::TRANSFORM_PROJECTION, &m[2]), plat::RESULT_OK);
    // Multiplies the row vector by each matrix in turn, divides by w and maps -1..1 to pixels,
    // turning y over because rows count downwards. Corner (-1, 1) becomes (0.3, 0.1) after the
    // view and (0.15, 0.05) after the projection, hence x = 0.575 * WIDTH and y = 0.475 * HEIGHT.
    // Corner (1, -1) ends at 0.825 * WIDTH and 0.725 * HEIGHT.
    auto toPixel = [&m](f32 x, f32 y, f32* pX, f32* pY) {
        f32 v[4] = {x, y, 0, 1};
        for (const plat::Matrix4& k : m) {
            f32 r[4] = {};
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) r[j] += v[i] * k.m[i][j];
            }
            std::memcpy(v, r, sizeof(v));
        }
        *pX = (v[0] / v[3] + 1.0f) * 0.5f * f32(WIDTH);
        *pY = (1.0f - v[1] / v[3]) * 0.5f * f32(HEIGHT);
    };
    f32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    toPixel(-1, 1, &x0, &y0);
    toPixel(1, -1, &x1, &y1);
    // The probes go 1.5 pixels in from each side, 3 in all, so a quad more than 4 pixels wide and
    // high keeps them from crossing.
    ASSERT_LT(x0 + 4, x1);
    ASSERT_LT(y0 + 4, y1);
    // Inside each corner and just outside each edge.
    struct Case {
        f32 x, y;
        u32 uColor;
    } cases[] = {{x0 + 1.5f, y0 + 1.5f, GREEN}, {x1 - 1.5f, y0 + 1.5f, GREEN}, {x0 + 1.5f, y1 - 1.5f, GREEN},
                 {x1 - 1.5f, y1 - 1.5f, GREEN}, {x0 - 1.5f, y0 + 2, BLACK},     {x1 + 1.5f, y1 - 2, BLACK},
                 {x0 + 2, y0 - 1.5f, BLACK},    {x1 - 2, y1 + 1.5f, BLACK}};
    // Corners need not fall on whole pixels. A distance of 1.5 leaves each probe on its side of
    // the edge after the conversion to u32 cuts off the fraction.
    for (const Case& c : cases) {
        EXPECT_TRUE(NearColor(BackPixel(u32(c.x), u32(c.y)), c.uColor, 0)) << c.x << ", " << c.y;
    }
}

// The texture-stage arithmetic on the CPU, for the colours the stage test draws.
struct StageColor {
    f32 v[4];  // r, g, b, a
};

// Splits an ARGB word into channels from 0 to 1, in r, g, b, a order: 0xC0604020 gives about
// 0.376, 0.251, 0.125 and 0.753.
StageColor StageColorOf(u32 uArgb)
{
    return {{f32((uArgb >> 16) & 0xFF) / 255.0f, f32((uArgb >> 8) & 0xFF) / 255.0f, f32(uArgb & 0xFF) / 255.0f,
             f32(uArgb >> 24) / 255.0f}};
}

// The low four bits of uArg choose the source, and the flags above them change it. A source not
// listed in the switch, diffuse among them, leaves the diffuse colour.
StageColor StageArgument(u32 uArg, const StageColor& diffuse, const StageColor& current, const StageColor& texture,
                         const StageColor& factor, const StageColor& constant)
{
    StageColor c = diffuse;
    switch (uArg & 15) {
    case plat::TA_CURRENT: c = current; break;
    case plat::TA_TEXTURE: c = texture; break;
    case plat::TA_TFACTOR: c = factor; break;
    case plat::TA_CONSTANT: c = constant; break;
    default: break;
    }
    if (uArg & plat::TA_COMPLEMENT) {
        // Alpha is inverted along with the colour, so with both flags set each channel ends as 1 -
        // alpha.
        for (f32& f : c.v) f = 1.0f - f;
    }
    if (uArg & plat::TA_ALPHA_REPLICATE) c = {{c.v[3], c.v[3], c.v[3], c.v[3]}};
    return c;
}

// Works on all four channels alike; the caller uses the colour or the alpha part of the result,
// depending on which of the two operations it asked for. Operations that can leave 0 to 1 are
// clamped here, as the next stage must start from a clamped value.
StageColor StageOperation(u32 uOp, const StageColor& a, const StageColor& b, const StageColor& current, f32 fDiffuseAlpha,
                          f32 fTextureAlpha)
{
    StageColor r = current;
    for (int i = 0; i < 4; ++i) {
        const f32 x = a.v[i], y = b.v[i];
        switch (uOp) {
        case plat::TOP_SELECT_ARG1: r.v[i] = x; break;
        case plat::TOP_SELECT_ARG2: r.v[i] = y; break;
        case plat::TOP_MODULATE: r.v[i] = x * y; break;
        case plat::TOP_MODULATE_2X: r.v[i] = std::min(1.0f, x * y * 2.0f); break;
        case plat::TOP_MODULATE_4X: r.v[i] = std::min(1.0f, x * y * 4.0f); break;
        // The clamp matters in the test's third case: alphas 0x80 and 0xC0 add up to about 1.255
        // and become 1.
        case plat::TOP_ADD: r.v[i] = std::min(1.0f, x + y); break;
        case plat::TOP_ADD_SIGNED: r.v[i] = std::clamp(x + y - 0.5f, 0.0f, 1.0f); break;
        case plat::TOP_SUBTRACT: r.v[i] = std::max(0.0f, x - y); break;
        // An alpha of 1 gives the first argument, 0 the second. With red 160 over 255 and alpha
        // 0xC0 (about 0.753) the result is about 183.
        case plat::TOP_BLEND_DIFFUSE_ALPHA: r.v[i] = y + (x - y) * fDiffuseAlpha; break;
        case plat::TOP_BLEND_TEXTURE_ALPHA: r.v[i] = y + (x - y) * fTextureAlpha; break;
        // An operation not listed passes the current colour through, as r was set to it.
        default: break;
        }
    }
    return r;
}

TEST_F(GlPictureTest, FixedFunctionStagesComputeEachOperationOnTheirArguments)
{
    // One textured quad a case, the stages set differently each time (every
    // setting gets a program of its own): the pixel is what the stage
    // arithmetic gives for the diffuse, texture, factor and constant colours.
    constexpr u32 DIFFUSE = 0xC0604020u, TEXEL = 0x80A0C0E0u, FACTOR = 0x40FF8000u, CONSTANT = 0xFF204080u;
    constexpr u32 D = plat::TA_DIFFUSE, C = plat::TA_CURRENT, T = plat::TA_TEXTURE, F = plat::TA_TFACTOR,
                  K = plat::TA_CONSTANT, INV = plat::TA_COMPLEMENT, REP = plat::TA_ALPHA_REPLICATE;
    struct Case {
        // Each triple is operation, first argument, second argument; the digit in the name is the
        // stage. The last case repeats the first, so a return to earlier settings after all the
        // others must give the same colour again.
        u32 aColor0[3], aAlpha0[3], aColor1[3], aAlpha1[3];
        bool bTexture;
    } cases[] = {
        {{plat::TOP_MODULATE, T, D}, {plat::TOP_MODULATE, T, D}, {plat::TOP_DISABLE, 0, 0}, {plat::TOP_DISABLE, 0, 0}, true},
        {{plat::TOP_SELECT_ARG1, T, D}, {plat::TOP_SELECT_ARG2, T, D}, {plat::TOP_DISABLE, 0, 0}, {plat::TOP_DISABLE, 0, 0}, true},
        {{plat::TOP_MODULATE_2X, T, D}, {plat::TOP_ADD, T, D}, {plat::TOP_DISABLE, 0, 0}, {plat::TOP_DISABLE, 0, 0}, true},
        {{plat::TOP_MODULATE_4X, T | INV, D}, {plat::TOP_SUBTRACT, T, D}, {plat::TOP_DISABLE, 0, 0}, {plat::TOP_DISABLE, 0, 0}, true},
        {{plat::TOP_ADD_SIGNED, T | REP, F}, {plat::TOP_SELECT_ARG1, F | INV, D}, {plat::TOP_DISABLE, 0, 0}, {plat::TOP_DISABLE, 0, 0}, true},
        {{plat::TOP_BLEND_DIFFUSE_ALPHA, T, F}, {plat::TOP_BLEND_TEXTURE_ALPHA, F, D}, {plat::TOP_DISABLE, 0, 0}, {plat::TOP_DISABLE, 0, 0}, true},
        {{plat::TOP_MODULATE, T, D}, {plat::TOP_MODULATE, T, D}, {plat::TOP_DISABLE, 0, 0}, {plat::TOP_DISABLE, 0, 0}, false},
        {{plat::TOP_DISABLE, T, D}, {plat::TOP_SELECT_ARG1, T, D}, {plat::TOP_MODULATE, C, K}, {plat::TOP_MODULATE, C, K}, true},
        {{plat::TOP_MODULATE, T, D}, {plat::TOP_SELECT_ARG1, D, D}, {plat::TOP_ADD, C, K | REP}, {plat::TOP_DISABLE, 0, 0}, true},
        {{plat::TOP_SELECT_ARG1, D, D}, {plat::TOP_MODULATE, T, D}, {plat::TOP_SUBTRACT, K, C | INV}, {plat::TOP_SELECT_ARG2, C, K}, true},
        {{plat::TOP_MODULATE, T, D}, {plat::TOP_MODULATE, T, D}, {plat::TOP_DISABLE, 0, 0}, {plat::TOP_DISABLE, 0, 0}, true},
    };
    plat::Texture* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(1, 1, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &pTexture), plat::RESULT_OK);
    plat::LockedRect locked;
    ASSERT_EQ(pTexture->LockRect(0, &locked, nullptr, 0), plat::RESULT_OK);
    // With a single texel, sampling gives this colour at each coordinate, so filtering cannot
    // affect the result.
    std::memcpy(locked.pBits, &TEXEL, 4);
    ASSERT_EQ(pTexture->UnlockRect(0), plat::RESULT_OK);
    const plat::Matrix4 identity = plat::IdentityMatrix();
    // Under identity transforms the vertex positions are already clip coordinates, and the quad
    // from -1 to 1 fills the whole target.
    for (u32 uState : {plat::TRANSFORM_WORLD, plat::TRANSFORM_VIEW, plat::TRANSFORM_PROJECTION}) {
        ASSERT_EQ(m_pDevice->SetTransform(uState, &identity), plat::RESULT_OK);
    }
    struct Vertex {
        // The order must match the FVF below: position, diffuse colour, one pair of texture
        // coordinates.
        f32 x, y, z;
        u32 uColor;
        f32 u, v;
    };
    const Vertex quad[4] = {{-1, 1, 0.5f, DIFFUSE, 0, 0}, {1, 1, 0.5f, DIFFUSE, 1, 0}, {-1, -1, 0.5f, DIFFUSE, 0, 1},
                            {1, -1, 0.5f, DIFFUSE, 1, 1}};
    const StageColor diffuse = StageColorOf(DIFFUSE), texel = StageColorOf(TEXEL), factor = StageColorOf(FACTOR),
                     constant = StageColorOf(CONSTANT), white = StageColorOf(WHITE);
    u32 uCase = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(uCase++);
        ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetVertexDeclaration(nullptr), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetVertexShader(nullptr), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetPixelShader(nullptr), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetFVF(plat::FVF_XYZ | plat::FVF_DIFFUSE | plat::FVF_TEX1), plat::RESULT_OK);
        // Without a texture the expected arithmetic uses white, so modulating leaves the diffuse
        // colour 0x604020 unchanged.
        ASSERT_EQ(m_pDevice->SetTexture(0, c.bTexture ? pTexture : nullptr), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_TEXTURE_FACTOR, FACTOR), plat::RESULT_OK);
        // The constant belongs to a stage; only stage 1 gets one, because no case reads a constant
        // in stage 0.
        ASSERT_EQ(m_pDevice->SetTextureStageState(1, plat::TSS_CONSTANT, CONSTANT), plat::RESULT_OK);
        const plat::TextureStageStateType aStates[3] = {plat::TSS_COLOR_OP, plat::TSS_COLOR_ARG1, plat::TSS_COLOR_ARG2};
        const plat::TextureStageStateType aAlphaStates[3] = {plat::TSS_ALPHA_OP, plat::TSS_ALPHA_ARG1, plat::TSS_ALPHA_ARG2};
        // Sets all twelve operation and argument states in each case, so none is carried over from
        // the case before.
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(m_pDevice->SetTextureStageState(0, aStates[i], c.aColor0[i]), plat::RESULT_OK);
            ASSERT_EQ(m_pDevice->SetTextureStageState(0, aAlphaStates[i], c.aAlpha0[i]), plat::RESULT_OK);
            ASSERT_EQ(m_pDevice->SetTextureStageState(1, aStates[i], c.aColor1[i]), plat::RESULT_OK);
            ASSERT_EQ(m_pDevice->SetTextureStageState(1, aAlphaStates[i], c.aAlpha1[i]), plat::RESULT_OK);
        }
        ASSERT_EQ(m_pDevice->DrawPrimitiveUP(plat::PRIM_TRIANGLE_STRIP, 2, quad, sizeof(Vertex)), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);

        // Stage 0 (current and constant are the diffuse colour), then stage 1 on its result.
        const StageColor tex = c.bTexture ? texel : white;
        // Applies one triple to the given current colour. It is called separately for colour and
        // for alpha, since the two may use different operations and arguments.
        auto stage = [&](const u32 aOp[3], const StageColor& current, const StageColor& k) {
            return StageOperation(aOp[0], StageArgument(aOp[1], diffuse, current, tex, factor, k),
                                  StageArgument(aOp[2], diffuse, current, tex, factor, k), current, diffuse.v[3],
                                  tex.v[3]);
        };
        // A disabled colour operation in stage 0 ends the chain: the diffuse colour is the result,
        // even where stage 1 is set to modulate, as in the eighth case.
        StageColor col = c.aColor0[0] == plat::TOP_DISABLE ? diffuse : stage(c.aColor0, diffuse, diffuse);
        StageColor alpha = c.aAlpha0[0] == plat::TOP_DISABLE ? diffuse : stage(c.aAlpha0, diffuse, diffuse);
        if (c.aColor0[0] != plat::TOP_DISABLE && c.aColor1[0] != plat::TOP_DISABLE) {
            // Stage 1 sees one colour put together from both results of stage 0: r, g, b from the
            // colour operation and a from the alpha operation.
            const StageColor current = {{col.v[0], col.v[1], col.v[2], alpha.v[3]}};
            col = stage(c.aColor1, current, constant);
            // A disabled alpha operation in stage 1 hands on stage 0's alpha while the colour is
            // still computed.
            alpha = c.aAlpha1[0] != plat::TOP_DISABLE ? stage(c.aAlpha1, current, constant) : current;
        }
        // Rounds to the nearest byte. In the first case red is 160 * 96 / 255, about 60.2, so 60;
        // green gives 48 and blue 28, which makes the colour 0x3C301C.
        auto byte = [](f32 f) { return static_cast<u32>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
        const u32 uExpected = byte(alpha.v[3]) << 24 | byte(col.v[0]) << 16 | byte(col.v[1]) << 8 | byte(col.v[2]);
        // The back buffer keeps no alpha: compare the colour.
        EXPECT_TRUE(NearColor(BackPixel(WIDTH / 2, HEIGHT / 2) & 0xFFFFFF, uExpected & 0xFFFFFF, 2));
    }
    // Unbound first, so the device no longer uses the texture when it is released.
    ASSERT_EQ(m_pDevice->SetTexture(0, nullptr), plat::RESULT_OK);
    pTexture->Release();
}

TEST_F(GlPictureTest, FixedFunctionStageOneModulatesStageZerosResultByItsConstant)
{
    // Stage 0 passes the vertex colour on; stage 1 multiplies it by its
    // constant (the portrait meshes' tint) or, disabled, leaves it.
    struct Case {
        // White times the constant is the constant itself, so the first case expects 0xFF804020
        // unchanged.
        u32 eOp;
        u32 uExpected;
    } cases[] = {{plat::TOP_MODULATE, 0xFF804020u}, {plat::TOP_DISABLE, WHITE}};
    const plat::Matrix4 identity = plat::IdentityMatrix();
    struct Vertex {
        f32 x, y, z;
        u32 uColor;
    };
    const Vertex quad[4] = {{-1, 1, 0.5f, WHITE}, {1, 1, 0.5f, WHITE}, {-1, -1, 0.5f, WHITE}, {1, -1, 0.5f, WHITE}};
    for (const Case& c : cases) {
        // Identity transforms again, so the quad fills the target and its centre pixel is covered.
        for (u32 uState : {plat::TRANSFORM_WORLD, plat::TRANSFORM_VIEW, plat::TRANSFORM_PROJECTION}) {
            ASSERT_EQ(m_pDevice->SetTransform(uState, &identity), plat::RESULT_OK);
        }
        ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetVertexDeclaration(nullptr), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetVertexShader(nullptr), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetPixelShader(nullptr), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetFVF(plat::FVF_XYZ | plat::FVF_DIFFUSE), plat::RESULT_OK);
        // SELECT_ARG1 does not use a second argument, so stage 0 needs none set.
        ASSERT_EQ(m_pDevice->SetTextureStageState(0, plat::TSS_COLOR_OP, plat::TOP_SELECT_ARG1), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetTextureStageState(0, plat::TSS_COLOR_ARG1, plat::TA_DIFFUSE), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetTextureStageState(0, plat::TSS_ALPHA_OP, plat::TOP_SELECT_ARG1), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetTextureStageState(0, plat::TSS_ALPHA_ARG1, plat::TA_DIFFUSE), plat::RESULT_OK);
        // Colour and alpha take the same operation, so the whole stage is either on or off.
        ASSERT_EQ(m_pDevice->SetTextureStageState(1, plat::TSS_COLOR_OP, c.eOp), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetTextureStageState(1, plat::TSS_COLOR_ARG1, plat::TA_CURRENT), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetTextureStageState(1, plat::TSS_COLOR_ARG2, plat::TA_CONSTANT), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetTextureStageState(1, plat::TSS_ALPHA_OP, c.eOp), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetTextureStageState(1, plat::TSS_ALPHA_ARG1, plat::TA_CURRENT), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetTextureStageState(1, plat::TSS_ALPHA_ARG2, plat::TA_CONSTANT), plat::RESULT_OK);
        // Set in both cases: with stage 1 disabled the constant is still there and must not tint
        // the white quad.
        ASSERT_EQ(m_pDevice->SetTextureStageState(1, plat::TSS_CONSTANT, 0xFF804020u), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->DrawPrimitiveUP(plat::PRIM_TRIANGLE_STRIP, 2, quad, sizeof(Vertex)), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
        // A tolerance of 2 allows for rounding in the blend of the two stages.
        EXPECT_TRUE(NearColor(BackPixel(WIDTH / 2, HEIGHT / 2), c.uExpected, 2)) << "stage 1 op " << c.eOp;
    }
}
