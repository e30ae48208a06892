// Buffers, render targets, copies and shader constants of the OpenGL device.
#include "platform/gl/gl_fixture.h"

#include <iterator>

TEST_F(GlPictureTest, BufferUpdatesThroughDiscardAndNoOverwriteLocksReachTheDraws)
{
    plat::VertexBuffer* pVb = nullptr;
    plat::IndexBuffer* pIb = nullptr;
    const u32 uQuadBytes = 4 * sizeof(PictureVertex);
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(uQuadBytes * 4, plat::USAGE_DYNAMIC | plat::USAGE_WRITE_ONLY, 0,
                                            plat::POOL_DEFAULT, &pVb),
              plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->CreateIndexBuffer(12, plat::USAGE_WRITE_ONLY, plat::FMT_INDEX16, plat::POOL_MANAGED, &pIb),
              plat::RESULT_OK);
    void* p = nullptr;
    ASSERT_EQ(pIb->Lock(0, 0, &p, 0), plat::RESULT_OK);
    const u16 aIndices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, aIndices, sizeof(aIndices));
    ASSERT_EQ(pIb->Unlock(), plat::RESULT_OK);

    auto write = [&](u32 uSlot, const std::vector<PictureVertex>& quad, u32 uFlags) {
        void* pData = nullptr;
        ASSERT_EQ(pVb->Lock(uSlot * uQuadBytes, uQuadBytes, &pData, uFlags), plat::RESULT_OK);
        std::memcpy(pData, quad.data(), uQuadBytes);
        ASSERT_EQ(pVb->Unlock(), plat::RESULT_OK);
    };
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    UsePicture(m_pColorPs);
    ASSERT_EQ(m_pDevice->SetStreamSource(0, pVb, 0, sizeof(PictureVertex)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetIndices(pIb), plat::RESULT_OK);
    // Slot 0 drawn, then slot 1 written without overwriting slot 0, then a discard rewrites slot 0.
    write(0, Quad(0, 0, 4, 4, RED), plat::LOCK_DISCARD);
    ASSERT_EQ(m_pDevice->DrawIndexedPrimitive(plat::PRIM_TRIANGLE_LIST, 0, 0, 4, 0, 2), plat::RESULT_OK);
    write(1, Quad(8, 0, 12, 4, GREEN), plat::LOCK_NO_OVERWRITE);
    ASSERT_EQ(m_pDevice->DrawIndexedPrimitive(plat::PRIM_TRIANGLE_LIST, 4, 0, 4, 0, 2), plat::RESULT_OK);
    write(0, Quad(16, 0, 20, 4, BLUE), plat::LOCK_DISCARD);
    ASSERT_EQ(m_pDevice->DrawIndexedPrimitive(plat::PRIM_TRIANGLE_LIST, 0, 0, 4, 0, 2), plat::RESULT_OK);
    // A draw the checked device refuses (past the end of the buffer) is refused here too, and draws nothing.
    write(3, Quad(24, 0, 28, 4, WHITE), plat::LOCK_NO_OVERWRITE);
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(plat::PRIM_TRIANGLE_LIST, 13, 0, 4, 0, 2), plat::RESULT_INVALID_CALL);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);

    EXPECT_TRUE(NearColor(BackPixel(1, 1), RED, 0));
    EXPECT_TRUE(NearColor(BackPixel(9, 1), GREEN, 0));
    EXPECT_TRUE(NearColor(BackPixel(17, 1), BLUE, 0));
    EXPECT_TRUE(NearColor(BackPixel(25, 1), BLACK, 0));
    const plat::FrameRecord frame = m_pChecked->GetCurrentFrame();
    EXPECT_EQ(frame.CountDraws(true), 3u);
    EXPECT_EQ(frame.CountDraws(false), 4u);
    ASSERT_EQ(m_pDevice->SetStreamSource(0, nullptr, 0, 0), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetIndices(nullptr), plat::RESULT_OK);
    pVb->Release();
    pIb->Release();
}

TEST_F(GlPictureTest, ARenderTargetKeepsItsTopRowWhenSampledCopiedAndReadBack)
{
    plat::Texture* pTarget = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(16, 16, 1, plat::USAGE_RENDER_TARGET, plat::FMT_A8R8G8B8, plat::POOL_DEFAULT,
                                       &pTarget),
              plat::RESULT_OK);
    plat::Surface* pTargetSurface = nullptr;
    ASSERT_EQ(pTarget->GetSurfaceLevel(0, &pTargetSurface), plat::RESULT_OK);
    plat::Surface* pBack = nullptr;
    ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack), plat::RESULT_OK);

    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderTarget(0, pTargetSurface), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLUE, 1.0f, 0), plat::RESULT_OK);
    UsePicture(m_pColorPs, 16, 16);
    ASSERT_EQ(DrawQuad(Quad(0, 0, 16, 4, RED)), plat::RESULT_OK);  // the top four rows
    ASSERT_EQ(m_pDevice->SetRenderTarget(0, pBack), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    UsePicture(m_pTexturePs);
    ASSERT_EQ(m_pDevice->SetTexture(0, pTarget), plat::RESULT_OK);
    ASSERT_EQ(DrawQuad(Quad(0, 0, 16, 16, WHITE)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetTexture(0, nullptr), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
    EXPECT_TRUE(NearColor(BackPixel(8, 1), RED, 0)) << "sampled";
    EXPECT_TRUE(NearColor(BackPixel(8, 12), BLUE, 0)) << "sampled";

    // Scaled copy into the back buffer at (32, 0), twice the size.
    const plat::Rect dest = {32, 0, 64, 32};
    ASSERT_EQ(m_pDevice->StretchRect(pTargetSurface, nullptr, pBack, &dest, plat::FILTER_POINT), plat::RESULT_OK);
    EXPECT_TRUE(NearColor(BackPixel(40, 2), RED, 0)) << "copied";
    EXPECT_TRUE(NearColor(BackPixel(40, 20), BLUE, 0)) << "copied";
    EXPECT_TRUE(NearColor(BackPixel(25, 2), BLACK, 0)) << "beside the copy";

    // Read back into system memory.
    plat::Surface* pCopy = nullptr;
    ASSERT_EQ(m_pDevice->CreateOffscreenPlainSurface(16, 16, plat::FMT_A8R8G8B8, plat::POOL_SYSTEM_MEM, &pCopy),
              plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->GetRenderTargetData(pTargetSurface, pCopy), plat::RESULT_OK);
    plat::LockedRect locked;
    ASSERT_EQ(pCopy->LockRect(&locked, nullptr, plat::LOCK_READ_ONLY), plat::RESULT_OK);
    u32 uTop = 0, uBottom = 0;
    std::memcpy(&uTop, static_cast<u8*>(locked.pBits) + 4, 4);
    std::memcpy(&uBottom, static_cast<u8*>(locked.pBits) + 15 * locked.iPitch + 4, 4);
    ASSERT_EQ(pCopy->UnlockRect(), plat::RESULT_OK);
    EXPECT_EQ(uTop, RED);
    EXPECT_EQ(uBottom, BLUE);
    pCopy->Release();
    pBack->Release();
    pTargetSurface->Release();
    pTarget->Release();
}

// The device sets float registers only: a program's integer and boolean
// registers read zero, draw after draw.
TEST_F(GlPictureTest, FloatConstantsReachTheProgramAndIntegersAndBooleansReadZero)
{
    // Colour = c3 when b2 is set, else c4; then added i1.x times c5.
    plat::PixelShader* pPs = MakePs(
        "ps_3_0\n"
        "dcl_color v0\n"
        "if b2\n"
        "mov r0, c3\n"
        "else\n"
        "mov r0, c4\n"
        "endif\n"
        "rep i1\n"
        "add r0, r0, c5\n"
        "endrep\n"
        "mov oC0, r0\n");
    ASSERT_NE(pPs, nullptr);
    const f32 c3[4] = {1, 0, 0, 1}, c5[4] = {0, 0.25f, 0, 0};
    ASSERT_EQ(m_pDevice->SetPixelShaderConstantF(3, c3, 1), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetPixelShaderConstantF(5, c5, 1), plat::RESULT_OK);
    for (const u32 uColor : {BLUE, GREEN}) {
        const f32 c4[4] = {0, uColor == GREEN ? 1.0f : 0.0f, uColor == BLUE ? 1.0f : 0.0f, 1};
        ASSERT_EQ(m_pDevice->SetPixelShaderConstantF(4, c4, 1), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
        UsePicture(pPs);
        ASSERT_EQ(DrawQuad(Quad(0, 0, 4, 4, WHITE)), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
        EXPECT_TRUE(NearColor(BackPixel(1, 1), uColor, 2)) << std::hex << uColor;
    }
    ASSERT_EQ(m_pDevice->SetPixelShader(nullptr), plat::RESULT_OK);
    pPs->Release();
}

// A buffer written whole and drawn a part at a time: each draw finds its
// part, whichever part is drawn first.
TEST_F(GlPictureTest, ABufferWrittenWholeAndDrawnInPartsShowsEveryPart)
{
    plat::VertexBuffer* pVb = nullptr;
    const u32 uQuadBytes = 4 * sizeof(PictureVertex);
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(2 * uQuadBytes, plat::USAGE_DYNAMIC | plat::USAGE_WRITE_ONLY, 0,
                                            plat::POOL_DEFAULT, &pVb),
              plat::RESULT_OK);
    auto write = [&](const std::vector<PictureVertex>& first, const std::vector<PictureVertex>& second) {
        void* pData = nullptr;
        ASSERT_EQ(pVb->Lock(0, 0, &pData, plat::LOCK_DISCARD), plat::RESULT_OK);
        std::memcpy(pData, first.data(), uQuadBytes);
        std::memcpy(static_cast<u8*>(pData) + uQuadBytes, second.data(), uQuadBytes);
        ASSERT_EQ(pVb->Unlock(), plat::RESULT_OK);
    };
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    UsePicture(m_pColorPs);
    ASSERT_EQ(m_pDevice->SetStreamSource(0, pVb, 0, sizeof(PictureVertex)), plat::RESULT_OK);
    // The first half drawn first, then the second.
    write(Quad(0, 0, 4, 4, RED), Quad(8, 0, 12, 4, GREEN));
    ASSERT_EQ(m_pDevice->DrawPrimitive(plat::PRIM_TRIANGLE_STRIP, 0, 2), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->DrawPrimitive(plat::PRIM_TRIANGLE_STRIP, 4, 2), plat::RESULT_OK);
    // Written again: the second half drawn first, then the first.
    write(Quad(16, 0, 20, 4, WHITE), Quad(24, 0, 28, 4, BLUE));
    ASSERT_EQ(m_pDevice->DrawPrimitive(plat::PRIM_TRIANGLE_STRIP, 4, 2), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->DrawPrimitive(plat::PRIM_TRIANGLE_STRIP, 0, 2), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
    EXPECT_TRUE(NearColor(BackPixel(1, 1), RED, 0));
    EXPECT_TRUE(NearColor(BackPixel(9, 1), GREEN, 0));
    EXPECT_TRUE(NearColor(BackPixel(17, 1), WHITE, 0));
    EXPECT_TRUE(NearColor(BackPixel(25, 1), BLUE, 0));
    ASSERT_EQ(m_pDevice->SetStreamSource(0, nullptr, 0, 0), plat::RESULT_OK);
    pVb->Release();
}

// Registers written between draws of one frame reach the later draws only,
// and a draw whose shaders do not read a written register does not lose it
// for the draws after it.
TEST_F(GlPictureTest, ConstantsWrittenBetweenDrawsReachOnlyTheLaterDraws)
{
    plat::PixelShader* pPs = MakePs(
        "ps_3_0\n"
        "dcl_color v0\n"
        "mov oC0, c4\n");
    ASSERT_NE(pPs, nullptr);
    auto setC4 = [&](f32 r, f32 g, f32 b) {
        const f32 c4[4] = {r, g, b, 1};
        ASSERT_EQ(m_pDevice->SetPixelShaderConstantF(4, c4, 1), plat::RESULT_OK);
    };
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    UsePicture(pPs);
    setC4(1, 0, 0);
    ASSERT_EQ(DrawQuad(Quad(0, 0, 4, 4, WHITE)), plat::RESULT_OK);
    setC4(0, 1, 0);
    ASSERT_EQ(DrawQuad(Quad(8, 0, 12, 4, WHITE)), plat::RESULT_OK);
    setC4(0, 0, 1);
    UsePicture(m_pColorPs);  // reads the vertex colour, not c4
    ASSERT_EQ(DrawQuad(Quad(16, 0, 20, 4, WHITE)), plat::RESULT_OK);
    UsePicture(pPs);
    ASSERT_EQ(DrawQuad(Quad(24, 0, 28, 4, WHITE)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
    EXPECT_TRUE(NearColor(BackPixel(1, 1), RED, 2));
    EXPECT_TRUE(NearColor(BackPixel(9, 1), GREEN, 2));
    EXPECT_TRUE(NearColor(BackPixel(17, 1), WHITE, 2));
    EXPECT_TRUE(NearColor(BackPixel(25, 1), BLUE, 2));
    ASSERT_EQ(m_pDevice->SetPixelShader(nullptr), plat::RESULT_OK);
    pPs->Release();
}

TEST_F(GlPictureTest, AStreamTheTranslatorRefusesFailsItsCreation)
{
    // Structurally whole (version, one instruction of an unknown opcode, end) but no program.
    const u32 aTokens[] = {0xFFFF0300u, 0x000000F0u, 0x0000FFFFu};
    plat::PixelShader* pPs = nullptr;
    EXPECT_EQ(m_pDevice->CreatePixelShader(aTokens, sizeof(aTokens), &pPs), plat::RESULT_INVALID_CALL);
    EXPECT_EQ(pPs, nullptr);
    // The same stream on the checked device alone is kept (it does not translate).
    plat::PresentParams params = Params(8, 8);
    plat::Display* pHeadlessDisplay = nullptr;
    ASSERT_EQ(plat::SelectGraphicsBackend("headless"), true);
    ASSERT_EQ(plat::CreateDisplay(plat::DISPLAY_VERSION, &pHeadlessDisplay), plat::RESULT_OK);
    plat::Device* pChecked = nullptr;
    ASSERT_EQ(pHeadlessDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr, plat::CREATE_HARDWARE_VERTEX_PROCESSING,
                                             &params, &pChecked),
              plat::RESULT_OK);
    EXPECT_EQ(pChecked->CreatePixelShader(aTokens, sizeof(aTokens), &pPs), plat::RESULT_OK);
    plat::SafeRelease(pPs);
    pChecked->Release();
    pHeadlessDisplay->Release();
}

// The renderer keys its programs by the shaders' addresses, which the next
// shaders made may take: a shader released while nothing binds it takes its
// programs with it, as one dropped from the device while bound does.
TEST_F(GlPictureTest, AReleasedShaderTakesItsProgramsWithIt)
{
    const u32 uBefore = m_pRenderer->CountPrograms();
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    UsePicture(m_pColorPs);
    ASSERT_EQ(DrawQuad(Quad(0, 0, 4, 4, RED)), plat::RESULT_OK);
    UsePicture(m_pTexturePs);
    ASSERT_EQ(DrawQuad(Quad(0, 0, 4, 4, RED)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pRenderer->CountPrograms(), uBefore + 2);

    // Released while bound: the program goes as the device lets go of it.
    plat::SafeRelease(m_pTexturePs);
    ASSERT_EQ(m_pDevice->SetPixelShader(m_pColorPs), plat::RESULT_OK);
    EXPECT_EQ(m_pRenderer->CountPrograms(), uBefore + 1);
    // Released after the device let go of it.
    ASSERT_EQ(m_pDevice->SetPixelShader(nullptr), plat::RESULT_OK);
    plat::SafeRelease(m_pColorPs);
    EXPECT_EQ(m_pRenderer->CountPrograms(), uBefore);
}

TEST_F(GlPictureTest, BlendingAndAlphaTestApplyToTheShadersOutput)
{
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLUE, 1.0f, 0), plat::RESULT_OK);
    UsePicture(m_pColorPs);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 1), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_SRC_BLEND, plat::BLEND_SRC_ALPHA), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEST_BLEND, plat::BLEND_INV_SRC_ALPHA), plat::RESULT_OK);
    ASSERT_EQ(DrawQuad(Quad(0, 0, 4, 4, 0x80FF0000u)), plat::RESULT_OK);  // half red over blue
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_ALPHA_TEST_ENABLE, 1), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_ALPHA_FUNC, plat::CMP_GREATER), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_ALPHA_REF, 0x90), plat::RESULT_OK);
    ASSERT_EQ(DrawQuad(Quad(8, 0, 12, 4, 0x80FF0000u)), plat::RESULT_OK);  // below the reference: dropped
    ASSERT_EQ(DrawQuad(Quad(16, 0, 20, 4, 0xFFFF0000u)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
    EXPECT_TRUE(NearColor(BackPixel(1, 1), 0xFF80007Fu, 2));
    EXPECT_TRUE(NearColor(BackPixel(9, 1), BLUE, 0));
    EXPECT_TRUE(NearColor(BackPixel(17, 1), RED, 0));
}

// Settings whose outcome is fixed (a blend that keeps the source, a depth
// test or alpha test that always passes) give the pixels and depth of the
// full test; the blends and writes next to them still apply.
TEST_F(GlPictureTest, TestsAndBlendsThatAlwaysPassKeepTheirPixelsAndDepth)
{
    plat::Texture* pTarget = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(16, 16, 1, plat::USAGE_RENDER_TARGET, plat::FMT_A8R8G8B8, plat::POOL_DEFAULT,
                                       &pTarget),
              plat::RESULT_OK);
    plat::Texture* pDepthTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(16, 16, 1, plat::USAGE_DEPTH_STENCIL, plat::FMT_D24S8, plat::POOL_DEFAULT,
                                       &pDepthTexture),
              plat::RESULT_OK);
    plat::Surface* pTargetSurface = nullptr;
    plat::Surface* pDepth = nullptr;
    ASSERT_EQ(pTarget->GetSurfaceLevel(0, &pTargetSurface), plat::RESULT_OK);
    ASSERT_EQ(pDepthTexture->GetSurfaceLevel(0, &pDepth), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderTarget(0, pTargetSurface), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetDepthStencilSurface(pDepth), plat::RESULT_OK);
    UsePicture(m_pColorPs, 16, 16);

    // Half red over a quarter-opaque blue, one column of four pixels a case.
    constexpr u32 kTarget = 0x400000FFu, kSource = 0x80FF0000u;
    struct BlendCase {
        u32 uSrc, uDst, uOp;
        bool bSeparateAlpha;  // alpha by one plus one
        u32 uExpected;
    };
    const BlendCase cases[] = {
        {plat::BLEND_ONE, plat::BLEND_ZERO, plat::BLENDOP_ADD, false, kSource},
        {plat::BLEND_ONE, plat::BLEND_ZERO, plat::BLENDOP_ADD, true, 0xC0FF0000u},
        {plat::BLEND_ONE, plat::BLEND_ZERO, plat::BLENDOP_MIN, false, 0x40000000u},
        {plat::BLEND_ONE, plat::BLEND_ZERO, plat::BLENDOP_REV_SUBTRACT, false, 0x00000000u},
        {plat::BLEND_ZERO, plat::BLEND_ONE, plat::BLENDOP_ADD, false, kTarget},
    };
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_DEPTH, kTarget, 0.5f, 0),
              plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 1), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_SRC_BLEND_ALPHA, plat::BLEND_ONE), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEST_BLEND_ALPHA, plat::BLEND_ONE), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_BLEND_OP_ALPHA, plat::BLENDOP_ADD), plat::RESULT_OK);
    for (u32 i = 0; i < std::size(cases); ++i) {
        const BlendCase& c = cases[i];
        ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_SRC_BLEND, c.uSrc), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEST_BLEND, c.uDst), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_BLEND_OP, c.uOp), plat::RESULT_OK);
        ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_SEPARATE_ALPHA_BLEND_ENABLE, c.bSeparateAlpha ? 1 : 0),
                  plat::RESULT_OK);
        ASSERT_EQ(DrawQuad(Quad(static_cast<f32>(i), 0, static_cast<f32>(i + 1), 4, kSource)), plat::RESULT_OK);
    }
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_SEPARATE_ALPHA_BLEND_ENABLE, 0), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 0), plat::RESULT_OK);

    // Depth always passing, behind the cleared depth: drawn, and written only when writes are on.
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_ENABLE, plat::DEPTH_ON), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_FUNC, plat::CMP_ALWAYS), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_WRITE_ENABLE, 0), plat::RESULT_OK);
    ASSERT_EQ(DrawQuad(Quad(0, 8, 4, 12, RED, 0.75f)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_WRITE_ENABLE, 1), plat::RESULT_OK);
    ASSERT_EQ(DrawQuad(Quad(4, 8, 8, 12, GREEN, 0.75f)), plat::RESULT_OK);
    // Alpha tests: always passes even a clear source; never drops an opaque one.
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_DEPTH_ENABLE, plat::DEPTH_OFF), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_ALPHA_TEST_ENABLE, 1), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_ALPHA_REF, 0x80), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_ALPHA_FUNC, plat::CMP_ALWAYS), plat::RESULT_OK);
    ASSERT_EQ(DrawQuad(Quad(8, 8, 12, 12, 0x0000FF00u)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_ALPHA_FUNC, plat::CMP_NEVER), plat::RESULT_OK);
    ASSERT_EQ(DrawQuad(Quad(12, 8, 16, 12, RED)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_ALPHA_TEST_ENABLE, 0), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);

    for (u32 i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(NearColor(Pixel(pTargetSurface, i, 2), cases[i].uExpected, 1)) << "blend case " << i;
    }
    EXPECT_TRUE(NearColor(Pixel(pTargetSurface, 1, 9), RED, 0));
    EXPECT_TRUE(NearColor(Pixel(pTargetSurface, 5, 9), GREEN, 0));
    EXPECT_TRUE(NearColor(Pixel(pTargetSurface, 9, 9), 0x0000FF00u, 0));
    EXPECT_TRUE(NearColor(Pixel(pTargetSurface, 13, 9), kTarget, 0));
    const u32 aColumns[2] = {1, 5};
    const f32 afDepths[2] = {0.5f, 0.75f};
    for (u32 k = 0; k < 2; ++k) {
        f32 fDepth = 0;
        u32 uStencil = 0;
        ASSERT_TRUE(m_pChecked->ReadDepth(pDepth, aColumns[k], 9, &fDepth, &uStencil));
        EXPECT_NEAR(fDepth, afDepths[k], 0.001f) << "column " << aColumns[k];
    }
    plat::Surface* pBack = nullptr;
    ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, plat::BACK_BUFFER_MONO, &pBack), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderTarget(0, pBack), plat::RESULT_OK);
    pBack->Release();
    ASSERT_EQ(m_pDevice->SetDepthStencilSurface(nullptr), plat::RESULT_OK);
    pDepth->Release();
    pDepthTexture->Release();
    pTargetSurface->Release();
    pTarget->Release();
}

TEST_F(GlPictureTest, DrawsWithoutShadersUseTheVertexFormatAndTextureStageZero)
{
    struct Transformed {
        f32 x, y, z, rhw;
        u32 uColor;
    };
    const u32 uFvf = plat::FVF_XYZRHW | plat::FVF_DIFFUSE;
    const Transformed v[4] = {{1.5f, 1.5f, 0.5f, 1, GREEN}, {5.5f, 1.5f, 0.5f, 1, GREEN}, {1.5f, 5.5f, 0.5f, 1, GREEN},
                              {5.5f, 5.5f, 0.5f, 1, GREEN}};
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetFVF(uFvf), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->DrawPrimitiveUP(plat::PRIM_TRIANGLE_STRIP, 2, v, sizeof(Transformed)), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);
    EXPECT_TRUE(NearColor(BackPixel(2, 2), GREEN, 0));
    EXPECT_TRUE(NearColor(BackPixel(5, 5), GREEN, 0));
    EXPECT_TRUE(NearColor(BackPixel(6, 2), BLACK, 0));
    EXPECT_TRUE(NearColor(BackPixel(2, 1), BLACK, 0));
}

// The caller goes on from its draws: each draw still uses the vertices,
// buffer bytes, constants and states it was made with, though the caller
// changes every one of them as soon as the draw returns.
TEST_F(GlPictureTest, EachDrawUsesWhatItWasMadeWithThoughTheCallerChangesItAtOnce)
{
    plat::VertexBuffer* pVb = nullptr;
    const u32 uQuadBytes = 4 * sizeof(PictureVertex);
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(uQuadBytes, plat::USAGE_DYNAMIC | plat::USAGE_WRITE_ONLY, 0,
                                            plat::POOL_DEFAULT, &pVb),
              plat::RESULT_OK);
    auto write = [&](const std::vector<PictureVertex>& quad) {
        void* pData = nullptr;
        ASSERT_EQ(pVb->Lock(0, uQuadBytes, &pData, plat::LOCK_DISCARD), plat::RESULT_OK);
        std::memcpy(pData, quad.data(), uQuadBytes);
        ASSERT_EQ(pVb->Unlock(), plat::RESULT_OK);
    };
    ASSERT_EQ(m_pDevice->BeginScene(), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0), plat::RESULT_OK);
    UsePicture(m_pColorPs);
    // Vertices from memory: one array, rewritten after each draw (the last time not drawn).
    std::vector<PictureVertex> v = Quad(0, 0, 4, 4, RED);
    ASSERT_EQ(DrawQuad(v), plat::RESULT_OK);
    v = Quad(8, 0, 12, 4, GREEN);
    ASSERT_EQ(DrawQuad(v), plat::RESULT_OK);
    v = Quad(40, 0, 44, 4, WHITE);
    // A buffer rewritten through discard locks between its draws (the last time not drawn).
    ASSERT_EQ(m_pDevice->SetStreamSource(0, pVb, 0, sizeof(PictureVertex)), plat::RESULT_OK);
    write(Quad(0, 8, 4, 12, RED));
    ASSERT_EQ(m_pDevice->DrawPrimitive(plat::PRIM_TRIANGLE_STRIP, 0, 2), plat::RESULT_OK);
    write(Quad(8, 8, 12, 12, GREEN));
    ASSERT_EQ(m_pDevice->DrawPrimitive(plat::PRIM_TRIANGLE_STRIP, 0, 2), plat::RESULT_OK);
    write(Quad(40, 8, 44, 12, WHITE));
    // The projection moved 16 pixels right after a draw: that draw stays where it was.
    v = Quad(0, 16, 4, 20, BLUE);
    ASSERT_EQ(DrawQuad(v), plat::RESULT_OK);
    const f32 aMoved[4] = {2.0f / WIDTH, 0, 0, -1.0f + 32.0f / WIDTH};
    ASSERT_EQ(m_pDevice->SetVertexShaderConstantF(0, aMoved, 1), plat::RESULT_OK);
    v = Quad(0, 24, 4, 28, GREEN);
    ASSERT_EQ(DrawQuad(v), plat::RESULT_OK);
    UsePicture(m_pColorPs);
    // Colour writes turned off after a draw: that draw is written, the next one is not.
    v = Quad(0, 32, 4, 36, RED);
    ASSERT_EQ(DrawQuad(v), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_COLOR_WRITE_ENABLE, 0), plat::RESULT_OK);
    v = Quad(8, 32, 12, 36, GREEN);
    ASSERT_EQ(DrawQuad(v), plat::RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderState(plat::RS_COLOR_WRITE_ENABLE, 0xF), plat::RESULT_OK);
    v = Quad(40, 32, 44, 36, WHITE);
    ASSERT_EQ(m_pDevice->EndScene(), plat::RESULT_OK);

    struct Expected {
        u32 x, y, uColor;
    } const expected[] = {
        {1, 1, RED},   {9, 1, GREEN},  {41, 1, BLACK},   // from memory
        {1, 9, RED},   {9, 9, GREEN},  {41, 9, BLACK},   // from the buffer
        {1, 17, BLUE}, {17, 17, BLACK}, {1, 25, BLACK}, {17, 25, GREEN},  // constants
        {1, 33, RED},  {9, 33, BLACK}, {41, 33, BLACK},  // colour writes
    };
    for (const Expected& e : expected) {
        EXPECT_TRUE(NearColor(BackPixel(e.x, e.y), e.uColor, 0)) << e.x << ", " << e.y;
    }
    ASSERT_EQ(m_pDevice->SetStreamSource(0, nullptr, 0, 0), plat::RESULT_OK);
    pVb->Release();
}
