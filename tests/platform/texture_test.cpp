/*
 * Covers textures and surfaces from creation to read back: which size, format, usage and pool
 * combinations are accepted, how levels lock, and what clears, copies and PNG output leave in the
 * pixels. Results are read either through a lock or through the fixture's m_pChecked, which reads
 * colour and depth pixels and keeps a record of the frame's clears. Several tests depend on the
 * order of calls, because a whole clear is only noted at first and a read turns it into bytes.
 * Bound surfaces are mostly unbound before the caller's references go.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/image_file.h"

#include "gfx_fixture.h"

using namespace plat;

TEST_F(GfxTest, TextureCreationRules)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    struct Case {
        u32 uWidth, uHeight, uLevels, uUsage;
        Format eFormat;
        Pool ePool;
        Result eExpected;
        u32 uLevelsMade;
        const char* pszWhat;
    };
    // Zero levels asks for the whole chain, which the longer side decides: 256, 128, 64, 32, 16,
    // 8, 4, 2, 1 makes 9, with the shorter side staying at 1 once it gets there. Asking for 10 is
    // therefore refused. The other refusals each break one rule about format, usage, pool or size.
    const Case cases[] = {
        {256, 64, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, RESULT_OK, 9, "whole chain to 1 x 1"},
        {256, 64, 10, 0, FMT_A8R8G8B8, POOL_MANAGED, RESULT_INVALID_CALL, 0, "more levels than the chain"},
        {64, 64, 1, USAGE_RENDER_TARGET, FMT_A8R8G8B8, POOL_MANAGED, RESULT_INVALID_CALL, 0, "target not in default"},
        {64, 64, 1, USAGE_RENDER_TARGET, FMT_R8G8B8, POOL_DEFAULT, RESULT_OK, 1, "R8G8B8 target"},
        {64, 64, 1, USAGE_RENDER_TARGET, FMT_A16B16G16R16F, POOL_DEFAULT, RESULT_OK, 1, "half-float target"},
        {64, 64, 1, USAGE_RENDER_TARGET, FMT_DXT1, POOL_DEFAULT, RESULT_INVALID_CALL, 0, "block target"},
        {64, 64, 1, USAGE_DEPTH_STENCIL, FMT_D24S8, POOL_DEFAULT, RESULT_OK, 1, "depth texture"},
        {64, 64, 1, 0, FMT_D24S8, POOL_MANAGED, RESULT_INVALID_CALL, 0, "depth without depth usage"},
        {30, 32, 1, 0, FMT_DXT5, POOL_MANAGED, RESULT_INVALID_CALL, 0, "block width not a multiple of 4"},
        {128, 128, 1, 0, FMT_R32F, POOL_MANAGED, RESULT_OK, 1, "single float"},
        {64, 64, 1, USAGE_DYNAMIC, FMT_A8R8G8B8, POOL_MANAGED, RESULT_INVALID_CALL, 0, "dynamic managed"},
        {0, 64, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, RESULT_INVALID_CALL, 0, "zero width"},
        {8192 * 2, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, RESULT_INVALID_CALL, 0, "wider than the caps"},
    };
    for (const Case& c : cases) {
        Texture* p = nullptr;
        EXPECT_EQ(m_pDevice->CreateTexture(c.uWidth, c.uHeight, c.uLevels, c.uUsage, c.eFormat, c.ePool, &p),
                  c.eExpected)
            << c.pszWhat;
        // Only an accepted case yields a texture, so the level count is checked and the reference
        // released here alone.
        if (p != nullptr) {
            EXPECT_EQ(p->GetLevelCount(), c.uLevelsMade) << c.pszWhat;
            p->Release();
        }
    }
}

TEST_F(GfxTest, TextureLevelsLockWithTheirPitch)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    Texture* pTexture = nullptr;
    // The width halves as 20, 10, 5, 2, 1, which gives the 5 levels expected; the height of 8 runs
    // out one step earlier.
    ASSERT_EQ(m_pDevice->CreateTexture(20, 8, 0, 0, FMT_DXT1, POOL_MANAGED, &pTexture), RESULT_OK);
    EXPECT_EQ(pTexture->GetLevelCount(), 5u);
    SurfaceDesc desc;
    // 20 >> 2 is 5 and 8 >> 2 is 2. Only the top level has to be a multiple of 4; lower ones
    // report their true size even when it fills no whole block.
    ASSERT_EQ(pTexture->GetLevelDesc(2, &desc), RESULT_OK);
    EXPECT_EQ(desc.uWidth, 5u);
    EXPECT_EQ(desc.uHeight, 2u);
    EXPECT_EQ(desc.eFormat, FMT_DXT1);
    EXPECT_EQ(pTexture->GetLevelDesc(5, &desc), RESULT_INVALID_CALL);
    LockedRect locked;
    ASSERT_EQ(pTexture->LockRect(0, &locked, nullptr, 0), RESULT_OK);
    // The pitch counts a row of blocks, not of pixels: 20 / 4 = 5 blocks of 8 bytes.
    EXPECT_EQ(locked.iPitch, 40) << "five 8-byte blocks per block row";
    EXPECT_EQ(pTexture->LockRect(0, &locked, nullptr, 0), RESULT_INVALID_CALL) << "a level locks once";
    pTexture->UnlockRect(0);
    // The left edge at 2 cuts through a 4 x 4 block, although the other three edges lie on block
    // borders.
    const Rect unaligned = {2, 0, 8, 4};
    EXPECT_EQ(pTexture->LockRect(0, &locked, &unaligned, 0), RESULT_INVALID_CALL) << "blocks lock whole";
    // This one is a single whole block, the last of the level, with right and bottom edges that
    // are exclusive and equal to the level's size.
    const Rect edge = {16, 4, 20, 8};
    ASSERT_EQ(pTexture->LockRect(0, &locked, &edge, 0), RESULT_OK);
    pTexture->UnlockRect(0);
    pTexture->Release();

    Texture* pTarget = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(16, 16, 1, USAGE_RENDER_TARGET, FMT_A8R8G8B8, POOL_DEFAULT, &pTarget), RESULT_OK);
    EXPECT_EQ(pTarget->LockRect(0, &locked, nullptr, 0), RESULT_INVALID_CALL) << "targets do not lock";
    pTarget->Release();
}

// A clear of depth alone or stencil alone keeps the other part of every
// pixel, inside and outside the viewport, whether the level's last whole
// clear was only noted or is in its bytes.
TEST_F(GfxTest, DepthOrStencilAloneKeepsTheOtherPartOfEachPixel)
{
    ASSERT_EQ(MakeDevice(Windowed(64, 32)), RESULT_OK);
    struct Case {
        Format eFormat;
        u32 uStencilMax;  // the largest stencil the format holds
    };
    // The three formats keep 8, 4 and 1 bits of stencil, so the largest values are 255, 15 and 1.
    // Using the maximum makes a lost bit visible in each format.
    for (const Case& c : {Case{FMT_D24S8, 255}, Case{FMT_D24X4S4, 15}, Case{FMT_D15S1, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.eFormat));
        Texture* pTexture = nullptr;
        ASSERT_EQ(m_pDevice->CreateTexture(64, 32, 1, USAGE_DEPTH_STENCIL, c.eFormat, POOL_DEFAULT, &pTexture),
                  RESULT_OK);
        Surface* pDepth = nullptr;
        pTexture->GetSurfaceLevel(0, &pDepth);
        ASSERT_EQ(m_pDevice->SetDepthStencilSurface(pDepth), RESULT_OK);
        const Viewport whole = {0, 0, 64, 32, 0.0f, 1.0f};
        // A clear is cut to the viewport, so it must span the full 64 x 32 for the clears below to
        // count as whole ones.
        m_pDevice->SetViewport(&whole);
        f32 fDepth = 0;
        u32 uStencil = 0;
        // Over a noted clear: depth alone, then stencil alone, of the whole level.
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_DEPTH | CLEAR_STENCIL, 0, 0.0f, c.uStencilMax), RESULT_OK);
        // The stencil argument 0 must be ignored, since only CLEAR_DEPTH is given; the maximum
        // from the line before has to survive.
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_DEPTH, 0, 1.0f, 0), RESULT_OK);
        ASSERT_TRUE(m_pChecked->ReadDepth(pDepth, 63, 31, &fDepth, &uStencil));
        EXPECT_EQ(fDepth, 1.0f);
        EXPECT_EQ(uStencil, c.uStencilMax);
        // The read above has already put the earlier clear into the bytes, so a new whole clear is
        // needed for the stencil-only one to meet a noted clear again. This time the depth
        // argument 0.0 is the one to be ignored.
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_DEPTH | CLEAR_STENCIL, 0, 1.0f, 0), RESULT_OK);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_STENCIL, 0, 0.0f, c.uStencilMax), RESULT_OK);
        ASSERT_TRUE(m_pChecked->ReadDepth(pDepth, 0, 0, &fDepth, &uStencil));
        EXPECT_EQ(fDepth, 1.0f);
        EXPECT_EQ(uStencil, c.uStencilMax);
        // In the bytes (the read wrote the noted clear): depth alone inside a
        // viewport, then stencil alone of the whole level.
        const Viewport inner = {8, 4, 16, 8, 0.0f, 1.0f};
        // The inner viewport covers columns 8 to 23 and rows 4 to 11, so (8, 4) is its first pixel
        // and (24, 4) the first one to its right.
        m_pDevice->SetViewport(&inner);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_DEPTH, 0, 0.0f, 0), RESULT_OK);
        m_pDevice->SetViewport(&whole);
        // Passes depth 1.0 without its flag: the pixel inside must stay at 0.0, while the stencil
        // becomes 0 on both sides of the viewport's edge.
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_STENCIL, 0, 1.0f, 0), RESULT_OK);
        ASSERT_TRUE(m_pChecked->ReadDepth(pDepth, 8, 4, &fDepth, &uStencil));
        EXPECT_EQ(fDepth, 0.0f) << "inside the viewport";
        EXPECT_EQ(uStencil, 0u);
        ASSERT_TRUE(m_pChecked->ReadDepth(pDepth, 24, 4, &fDepth, &uStencil));
        EXPECT_EQ(fDepth, 1.0f) << "outside the viewport";
        EXPECT_EQ(uStencil, 0u);
        // Unbinds the surface first, so that the device does not hold it into the next format's
        // round.
        m_pDevice->SetDepthStencilSurface(nullptr);
        pDepth->Release();
        pTexture->Release();
    }
}

TEST_F(GfxTest, ClearWritesTheColourDepthAndStencilInsideTheViewport)
{
    ASSERT_EQ(MakeDevice(Windowed(64, 32)), RESULT_OK);
    Texture* pColor = nullptr;
    Texture* pDepthTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(64, 32, 1, USAGE_RENDER_TARGET, FMT_A8R8G8B8, POOL_DEFAULT, &pColor), RESULT_OK);
    ASSERT_EQ(m_pDevice->CreateTexture(64, 32, 1, USAGE_DEPTH_STENCIL, FMT_D24S8, POOL_DEFAULT, &pDepthTexture),
              RESULT_OK);
    Surface* pTarget = nullptr;
    Surface* pDepth = nullptr;
    pColor->GetSurfaceLevel(0, &pTarget);
    pDepthTexture->GetSurfaceLevel(0, &pDepth);
    // The refused clear still matters later: the frame record keeps it as its first entry.
    EXPECT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_DEPTH, 0, 1.0f, 0), RESULT_INVALID_CALL) << "no depth surface yet";
    ASSERT_EQ(m_pDevice->SetRenderTarget(0, pTarget), RESULT_OK);
    ASSERT_EQ(m_pDevice->SetDepthStencilSurface(pDepth), RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_TARGET | CLEAR_DEPTH | CLEAR_STENCIL, 0xFF000000u, 1.0f, 0), RESULT_OK);
    const Viewport v = {8, 4, 16, 8, 0.0f, 1.0f};
    m_pDevice->SetViewport(&v);
    // Depth 0.0 is passed without CLEAR_DEPTH, so the depth read below must still be the 1.0 of
    // the whole clear.
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_TARGET | CLEAR_STENCIL, 0x80FF8000u, 0.0f, 7), RESULT_OK);
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pTarget, 8, 4), 0x80FF8000u);
    // The viewport ends before column 8 + 16 = 24 and row 4 + 8 = 12, so (23, 11) is its last
    // pixel, while column 24 and column 7 lie just outside.
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pTarget, 23, 11), 0x80FF8000u);
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pTarget, 24, 11), 0xFF000000u) << "outside the viewport";
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pTarget, 7, 4), 0xFF000000u);
    f32 fDepth = 0;
    u32 uStencil = 0;
    ASSERT_TRUE(m_pChecked->ReadDepth(pDepth, 8, 4, &fDepth, &uStencil));
    EXPECT_EQ(fDepth, 1.0f) << "depth not cleared the second time";
    EXPECT_EQ(uStencil, 7u);

    // Rectangles and the scissor cut the cleared area further.
    const Rect rect = {0, 0, 10, 6};
    const Rect scissor = {9, 0, 64, 32};
    // Three areas intersect here: viewport columns 8 to 23 and rows 4 to 11, rectangle columns 0
    // to 9 and rows 0 to 5, and scissor columns from 9. What is left is column 9 in rows 4 and 5,
    // so (8, 5) falls to the scissor and (9, 6) to the rectangle.
    m_pDevice->SetScissorRect(&scissor);
    m_pDevice->SetRenderState(RS_SCISSOR_TEST_ENABLE, 1);
    ASSERT_EQ(m_pDevice->Clear(1, &rect, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), RESULT_OK);
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pTarget, 9, 5), 0xFF0000FFu);
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pTarget, 8, 5), 0x80FF8000u);
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pTarget, 9, 6), 0x80FF8000u);

    FrameRecord frame = m_pChecked->GetCurrentFrame();
    // The four are the refused clear, the whole one, the one in the viewport and the one with a
    // rectangle. Surfaces appear in the record by serial number, not by pointer.
    ASSERT_EQ(frame.clears.size(), 4u);
    EXPECT_EQ(frame.clears[0].eResult, RESULT_INVALID_CALL);
    EXPECT_EQ(frame.clears[1].auRenderTargets[0], pTarget->GetSerial());
    EXPECT_EQ(frame.clears[1].uDepthStencil, pDepth->GetSerial());

    m_pDevice->SetDepthStencilSurface(nullptr);
    pTarget->Release();
    pDepth->Release();
    pColor->Release();
    pDepthTexture->Release();
}

TEST_F(GfxTest, SurfaceCopiesScaleAndConvert)
{
    PresentParams params = Windowed(8, 8);
    params.eBackBufferFormat = FMT_A8R8G8B8;
    ASSERT_EQ(MakeDevice(params), RESULT_OK);
    // The source is the back buffer (render target 0), its left half white.
    Surface* pSource = nullptr;
    Texture* pHalfTexture = nullptr;
    Surface* pHalf = nullptr;
    Surface* pSystem = nullptr;
    ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, BACK_BUFFER_MONO, &pSource), RESULT_OK);
    ASSERT_EQ(m_pDevice->CreateTexture(4, 4, 1, USAGE_RENDER_TARGET, FMT_A16B16G16R16F, POOL_DEFAULT, &pHalfTexture),
              RESULT_OK);
    ASSERT_EQ(pHalfTexture->GetSurfaceLevel(0, &pHalf), RESULT_OK);
    ASSERT_EQ(m_pDevice->CreateOffscreenPlainSurface(8, 8, FMT_A8R8G8B8, POOL_SYSTEM_MEM, &pSystem), RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFF204080u, 1.0f, 0), RESULT_OK);
    const Rect left = {0, 0, 4, 8};
    ASSERT_EQ(m_pDevice->Clear(1, &left, CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), RESULT_OK);
    // Going from 8 x 8 to 4 x 4, each target pixel stands for 2 x 2 source pixels, so the white
    // columns 0 to 3 land in columns 0 and 1. Pixel (0, 0) is thus white and (3, 3) has the other
    // colour.
    ASSERT_EQ(m_pDevice->StretchRect(pSource, nullptr, pHalf, nullptr, FILTER_POINT), RESULT_OK);
    ColorF c;
    ASSERT_TRUE(m_pChecked->ReadPixel(pHalf, 0, 0, &c));
    EXPECT_EQ(c.r, 1.0f);
    ASSERT_TRUE(m_pChecked->ReadPixel(pHalf, 3, 3, &c));
    // Blue 0x80 is 128 of 255, about 0.502. A half float cannot hold that exactly, hence the
    // tolerance, while 1.0 can be compared exactly.
    EXPECT_NEAR(c.b, 128.0f / 255.0f, 1e-3);
    EXPECT_EQ(m_pDevice->StretchRect(pSource, nullptr, pSystem, nullptr, FILTER_POINT), RESULT_INVALID_CALL)
        << "system memory is no copy target";
    // A surface cannot be copied onto itself.
    EXPECT_EQ(m_pDevice->StretchRect(pSource, nullptr, pSource, nullptr, FILTER_POINT), RESULT_INVALID_CALL);
    // Reading back into system memory goes through this call, with a surface of the same size and
    // format as the source.
    ASSERT_EQ(m_pDevice->GetRenderTargetData(pSource, pSystem), RESULT_OK);
    LockedRect locked;
    ASSERT_EQ(pSystem->LockRect(&locked, nullptr, LOCK_READ_ONLY), RESULT_OK);
    u32 uPixel;
    // The last pixel is found by the returned pitch, 7 rows down and 7 pixels of 4 bytes across,
    // because a row may be longer than its pixels.
    std::memcpy(&uPixel, static_cast<u8*>(locked.pBits) + 7 * locked.iPitch + 7 * 4, 4);
    EXPECT_EQ(uPixel, 0xFF204080u);
    pSystem->UnlockRect();
    EXPECT_EQ(pSource->LockRect(&locked, nullptr, 0), RESULT_INVALID_CALL) << "not made lockable";
    pSource->Release();
    pHalf->Release();
    pHalfTexture->Release();
    pSystem->Release();
}

TEST_F(GfxTest, ARenderTargetIsWrittenAsThePngItHolds)
{
    ASSERT_EQ(MakeDevice(Windowed(16, 8)), RESULT_OK);
    Surface* pBack = nullptr;
    ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, BACK_BUFFER_MONO, &pBack), RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderTarget(0, pBack), RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFF204080u, 1.0f, 0), RESULT_OK);
    // A red band over the top two rows makes a flipped image or swapped colour channels visible.
    const Rect top = {0, 0, 16, 2};
    ASSERT_EQ(m_pDevice->Clear(1, &top, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), RESULT_OK);
    const std::string sPath = ::testing::TempDir() + "orv_target_shot.png";
    ASSERT_EQ(WriteRenderTargetPng(m_pDevice, pBack, sPath.c_str()), RESULT_OK);
    // A path that cannot be opened and a missing surface give different results, so a caller can
    // tell a file problem from a wrong call.
    EXPECT_EQ(WriteRenderTargetPng(m_pDevice, pBack, "/nonexistent-folder/x.png"), RESULT_INVALID_DATA);
    EXPECT_EQ(WriteRenderTargetPng(m_pDevice, nullptr, sPath.c_str()), RESULT_INVALID_CALL);
    pBack->Release();

    std::FILE* pFile = std::fopen(sPath.c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    std::vector<u8> bytes(1 << 16);
    // The buffer is cut to the count that fread returned, so the decoder sees the file's bytes and
    // not the zeros behind them.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), pFile));
    std::fclose(pFile);
    // The bytes are in memory by now, so the file goes before the checks that could end the test
    // early.
    std::remove(sPath.c_str());
    DecodedImage image;
    ASSERT_EQ(DecodeImageFile(bytes.data(), bytes.size(), &image), RESULT_OK);
    ASSERT_EQ(image.info.uWidth, 16u);
    ASSERT_EQ(image.info.uHeight, 8u);
    ASSERT_EQ(image.info.eFormat, FMT_R8G8B8);
    // R8G8B8 is stored blue first; the red band is the top rows.
    const ImageLevel& rLevel = image.levels[0];
    const u8* pTop = rLevel.bytes.data();
    // Row 7 is the last of the 8, well below the red band. Its colour 0x204080 reads as 0x80,
    // 0x40, 0x20 in blue-first order.
    const u8* pBottom = rLevel.bytes.data() + static_cast<size_t>(7) * rLevel.uPitch;
    EXPECT_EQ((std::vector<u8>{pTop[0], pTop[1], pTop[2]}), (std::vector<u8>{0x00, 0x00, 0xFF}));
    EXPECT_EQ((std::vector<u8>{pBottom[0], pBottom[1], pBottom[2]}), (std::vector<u8>{0x80, 0x40, 0x20}));
}

// A clear of a whole target is only noted until its pixels are read or
// written: every way of reading them, and every write that follows, sees
// the cleared pixels; a whole copy over a noted clear replaces it.
TEST_F(GfxTest, AWholeClearReachesEveryReaderAndYieldsToLaterWrites)
{
    PresentParams params = Windowed(8, 8);
    params.eBackBufferFormat = FMT_A8R8G8B8;
    params.uFlags = 1;  // a lockable back buffer
    ASSERT_EQ(MakeDevice(params), RESULT_OK);
    Surface* pTarget = nullptr;  // the back buffer, the one target that locks
    Surface* pCopy = nullptr;
    Surface* pSystem = nullptr;
    Surface* pDepthA = nullptr;
    Surface* pDepthB = nullptr;
    Texture* pCopyTexture = nullptr;
    Texture* pDepthTextures[2] = {};
    ASSERT_EQ(m_pDevice->GetBackBuffer(0, 0, BACK_BUFFER_MONO, &pTarget), RESULT_OK);
    ASSERT_EQ(m_pDevice->CreateTexture(8, 8, 1, USAGE_RENDER_TARGET, FMT_A8R8G8B8, POOL_DEFAULT, &pCopyTexture),
              RESULT_OK);
    ASSERT_EQ(pCopyTexture->GetSurfaceLevel(0, &pCopy), RESULT_OK);
    ASSERT_EQ(m_pDevice->CreateOffscreenPlainSurface(8, 8, FMT_A8R8G8B8, POOL_SYSTEM_MEM, &pSystem), RESULT_OK);
    // The loop variable is a reference to the pointer, so CreateTexture fills the array itself.
    for (Texture*& p : pDepthTextures) {
        ASSERT_EQ(m_pDevice->CreateTexture(8, 8, 1, USAGE_DEPTH_STENCIL, FMT_D24S8, POOL_DEFAULT, &p), RESULT_OK);
    }
    ASSERT_EQ(pDepthTextures[0]->GetSurfaceLevel(0, &pDepthA), RESULT_OK);
    ASSERT_EQ(pDepthTextures[1]->GetSurfaceLevel(0, &pDepthB), RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderTarget(0, pTarget), RESULT_OK);

    // Two whole clears: the second wins; a lock reads it.
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFF112233u, 1.0f, 0), RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFF445566u, 1.0f, 0), RESULT_OK);
    LockedRect locked;
    ASSERT_EQ(pTarget->LockRect(&locked, nullptr, 0), RESULT_OK);
    u32 uPixel = 0;
    // Reads the last pixel, to show that the noted clear has reached the whole level by the time
    // the lock returns.
    std::memcpy(&uPixel, static_cast<u8*>(locked.pBits) + 7 * locked.iPitch + 7 * 4, 4);
    EXPECT_EQ(uPixel, 0xFF445566u);
    const u32 uWritten = 0xFF010203u;
    std::memcpy(locked.pBits, &uWritten, 4);  // a write through the lock stays
    pTarget->UnlockRect();
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pTarget, 0, 0), 0xFF010203u);
    // The neighbour keeps the clear's colour while pixel (0, 0) keeps the written one: after the
    // unlock the clear must not be applied a second time.
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pTarget, 1, 0), 0xFF445566u);

    // A copy from, and a read back of, a freshly cleared target.
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFF778899u, 1.0f, 0), RESULT_OK);
    ASSERT_EQ(m_pDevice->StretchRect(pTarget, nullptr, pCopy, nullptr, FILTER_POINT), RESULT_OK);
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pCopy, 5, 6), 0xFF778899u);
    // The copy above has read the target, so another whole clear, in a new colour, is needed for
    // the read back to meet a noted one.
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFF0A0B0Cu, 1.0f, 0), RESULT_OK);
    ASSERT_EQ(m_pDevice->GetRenderTargetData(pTarget, pSystem), RESULT_OK);
    ASSERT_EQ(pSystem->LockRect(&locked, nullptr, LOCK_READ_ONLY), RESULT_OK);
    std::memcpy(&uPixel, static_cast<u8*>(locked.pBits) + 3 * locked.iPitch + 2 * 4, 4);
    EXPECT_EQ(uPixel, 0xFF0A0B0Cu);
    pSystem->UnlockRect();

    // A copy onto a target whose whole clear is still only noted, then a
    // partial clear over a noted one.
    ASSERT_EQ(m_pDevice->SetRenderTarget(0, pCopy), RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), RESULT_OK);
    const Rect half = {0, 0, 4, 8};
    // Only columns 0 to 3 are copied, so the noted white must be kept for the rest: (3, 7) has the
    // colour still held by pTarget, and (4, 7) stays white.
    ASSERT_EQ(m_pDevice->StretchRect(pTarget, &half, pCopy, &half, FILTER_POINT), RESULT_OK);
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pCopy, 3, 7), 0xFF0A0B0Cu);
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pCopy, 4, 7), 0xFFFFFFFFu);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0), RESULT_OK);
    // The rectangle covers the 2 x 2 pixels from (6, 6), so (7, 7) turns green and (5, 5) keeps
    // the black of the clear before it.
    const Rect corner = {6, 6, 8, 8};
    ASSERT_EQ(m_pDevice->Clear(1, &corner, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), RESULT_OK);
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pCopy, 7, 7), 0xFF00FF00u);
    EXPECT_EQ(m_pChecked->ReadPixelArgb(pCopy, 5, 5), 0xFF000000u);

    // Depth: a whole copy replaces a noted clear of the destination; a
    // depth-only clear keeps the noted stencil.
    ASSERT_EQ(m_pDevice->SetDepthStencilSurface(pDepthA), RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_DEPTH | CLEAR_STENCIL, 0, 0.25f, 3), RESULT_OK);
    ASSERT_EQ(m_pDevice->SetDepthStencilSurface(pDepthB), RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_DEPTH | CLEAR_STENCIL, 0, 1.0f, 9), RESULT_OK);
    // Both surfaces have a noted clear at this point. If the one of pDepthB outlived the copy, the
    // read would give 1.0 and 9 instead of 0.25 and 3.
    ASSERT_EQ(m_pDevice->StretchRect(pDepthA, nullptr, pDepthB, nullptr, FILTER_POINT), RESULT_OK);
    f32 fDepth = 0;
    u32 uStencil = 0;
    ASSERT_TRUE(m_pChecked->ReadDepth(pDepthB, 4, 4, &fDepth, &uStencil));
    // 24 bits of depth hold 0.25 only to the nearest step, about 6e-8 wide, so a small tolerance
    // is needed; 1.0 further down is exact.
    EXPECT_NEAR(fDepth, 0.25f, 1e-6);
    EXPECT_EQ(uStencil, 3u);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_DEPTH | CLEAR_STENCIL, 0, 0.5f, 6), RESULT_OK);
    ASSERT_EQ(m_pDevice->Clear(0, nullptr, CLEAR_DEPTH, 0, 1.0f, 0), RESULT_OK);
    ASSERT_TRUE(m_pChecked->ReadDepth(pDepthB, 7, 0, &fDepth, &uStencil));
    EXPECT_EQ(fDepth, 1.0f);
    EXPECT_EQ(uStencil, 6u);

    // The back buffer takes slot 0 again because that slot refuses null. The device then no longer
    // binds pCopy or pDepthB when their references are released.
    m_pDevice->SetRenderTarget(0, pTarget);
    m_pDevice->SetDepthStencilSurface(nullptr);
    for (Surface* p : {pTarget, pCopy, pSystem, pDepthA, pDepthB}) p->Release();
    for (Texture* p : {pCopyTexture, pDepthTextures[0], pDepthTextures[1]}) p->Release();
}
