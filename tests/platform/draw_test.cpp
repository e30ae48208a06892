/*
 * Checks how the device validates draws and what the frame record keeps of them. The fixture binds
 * a complete, drawable state, and the tests then spoil one part of it, draw, and compare both the
 * returned result and the record read through m_pChecked. Draws need an open scene, and Present
 * closes the current frame and starts the next, so many expectations depend on which side of a
 * Present a call falls. The later tests follow shader constants across frames and resets, and
 * switch recording off and on in mid-run.
 */
#include <cstring>

#include "gfx_fixture.h"

using namespace plat;

namespace {

// A device with a 4-vertex buffer (stride 16: position + colour), a
// declaration that reads it, 6 indices and shaders of model 3.
class DrawTest : public GfxTest {
protected:
    // The base SetUp must run first, since MakeDevice relies on the fixture. The bindings come
    // last, once every object exists. A fatal failure on the way leaves the remaining pointers
    // null, which TearDown copes with.
    void SetUp() override
    {
        GfxTest::SetUp();
        ASSERT_EQ(MakeDevice(), RESULT_OK);
        ASSERT_EQ(m_pDevice->CreateVertexBuffer(64, USAGE_WRITE_ONLY | USAGE_DYNAMIC, 0, POOL_DEFAULT, &m_pVertices),
                  RESULT_OK);
        ASSERT_EQ(m_pDevice->CreateIndexBuffer(12, USAGE_WRITE_ONLY, FMT_INDEX16, POOL_MANAGED, &m_pIndices),
                  RESULT_OK);
        void* p = nullptr;
        ASSERT_EQ(m_pIndices->Lock(0, 0, &p, 0), RESULT_OK);
        // Two triangles that share the edge between vertices 1 and 2. The highest index is 3, the
        // last vertex in the buffer, and the range tests below depend on that.
        const u16 quad[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(p, quad, sizeof(quad));
        m_pIndices->Unlock();
        // Three floats fill bytes 0 to 11 and the colour bytes 12 to 15, so a vertex takes 16
        // bytes and the 64-byte buffer holds four.
        const VertexElement elements[] = {
            {0, 0, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_POSITION, 0},
            {0, 12, DECLTYPE_COLOR, DECLMETHOD_DEFAULT, DECLUSAGE_COLOR, 0},
            VERTEX_ELEMENT_END,
        };
        ASSERT_EQ(m_pDevice->CreateVertexDeclaration(elements, &m_pDecl), RESULT_OK);
        const std::vector<u32> vs = ShaderTokens(SHADER_VERTEX), ps = ShaderTokens(SHADER_PIXEL);
        // The size argument is in bytes, at four bytes for each 32-bit token.
        ASSERT_EQ(m_pDevice->CreateVertexShader(vs.data(), static_cast<u32>(vs.size() * 4), &m_pVs), RESULT_OK);
        ASSERT_EQ(m_pDevice->CreatePixelShader(ps.data(), static_cast<u32>(ps.size() * 4), &m_pPs), RESULT_OK);
        m_pDevice->SetVertexDeclaration(m_pDecl);
        m_pDevice->SetStreamSource(0, m_pVertices, 0, 16);
        m_pDevice->SetIndices(m_pIndices);
        m_pDevice->SetVertexShader(m_pVs);
        m_pDevice->SetPixelShader(m_pPs);
    }
    // Drops the test's own references before the base class tears down the device they came from.
    void TearDown() override
    {
        SafeRelease(m_pVertices);
        SafeRelease(m_pIndices);
        SafeRelease(m_pDecl);
        SafeRelease(m_pVs);
        SafeRelease(m_pPs);
        GfxTest::TearDown();
    }

    // Resets the device (its default-pool vertex buffer made again) and
    // binds the declaration, stream and shaders once more.
    void ResetAndBindAgain()
    {
        SafeRelease(m_pVertices);  // a reset needs the default pool empty
        PresentParams params = Windowed();
        ASSERT_EQ(m_pDevice->Reset(&params), RESULT_OK);
        // Made without USAGE_DYNAMIC, unlike the buffer from SetUp, so discard and no-overwrite
        // locks are refused on it. The index buffer is not bound again either: tests draw without
        // indices after calling this.
        ASSERT_EQ(m_pDevice->CreateVertexBuffer(64, USAGE_WRITE_ONLY, 0, POOL_DEFAULT, &m_pVertices), RESULT_OK);
        m_pDevice->SetVertexDeclaration(m_pDecl);
        m_pDevice->SetStreamSource(0, m_pVertices, 0, 16);
        m_pDevice->SetVertexShader(m_pVs);
        m_pDevice->SetPixelShader(m_pPs);
    }

    // The fixture owns one reference to each of these. They start null, so TearDown can run after
    // a SetUp that stopped early.
    VertexBuffer* m_pVertices = nullptr;
    IndexBuffer* m_pIndices = nullptr;
    VertexDeclaration* m_pDecl = nullptr;
    VertexShader* m_pVs = nullptr;
    PixelShader* m_pPs = nullptr;
};

}  // namespace

TEST_F(DrawTest, DrawsAreValidatedAgainstBuffersAndRecordedEvenWhenRefused)
{
    // For rows that are not indexed, uStart is the first vertex, and iBase, uMin and uNum go
    // unused. For indexed rows, uStart is the first index. uCount counts primitives, not vertices.
    struct Case {
        bool bIndexed;
        PrimitiveType eType;
        s32 iBase;
        u32 uMin, uNum, uStart, uCount;
        Result eExpected;
        const char* pszWhat;
    };
    // A strip of 2 triangles reads 4 vertices, so starting at 1 it would need vertex 4, one past
    // the last. A list of 2 reads 6. In the indexed rows, base 1 turns index 3 into vertex 4,
    // start 3 needs indices 3 to 8 of only 6, uNum 3 admits just 0 to 2, and base -1 turns index 0
    // into vertex -1.
    const Case cases[] = {
        {false, PRIM_TRIANGLE_STRIP, 0, 0, 0, 0, 2, RESULT_OK, "strip of the four vertices"},
        {false, PRIM_TRIANGLE_STRIP, 0, 0, 0, 1, 2, RESULT_INVALID_CALL, "strip one vertex past the end"},
        {false, PRIM_TRIANGLE_LIST, 0, 0, 0, 0, 2, RESULT_INVALID_CALL, "list of six from four vertices"},
        {false, PRIM_POINT_LIST, 0, 0, 0, 3, 1, RESULT_OK, "the last vertex as a point"},
        {true, PRIM_TRIANGLE_LIST, 0, 0, 4, 0, 2, RESULT_OK, "indexed quad"},
        {true, PRIM_TRIANGLE_LIST, 1, 0, 4, 0, 2, RESULT_INVALID_CALL, "base vertex pushes past the end"},
        {true, PRIM_TRIANGLE_LIST, 0, 0, 4, 3, 2, RESULT_INVALID_CALL, "indices past the end of the buffer"},
        {true, PRIM_TRIANGLE_LIST, 0, 0, 3, 0, 2, RESULT_INVALID_CALL, "index 3 outside MinIndex..NumVertices"},
        {true, PRIM_TRIANGLE_LIST, -1, 0, 4, 0, 2, RESULT_INVALID_CALL, "negative first vertex"},
        {false, static_cast<PrimitiveType>(7), 0, 0, 0, 0, 1, RESULT_INVALID_CALL, "unknown primitive"},
    };
    ASSERT_EQ(m_pDevice->BeginScene(), RESULT_OK);
    for (const Case& c : cases) {
        const Result e = c.bIndexed ? m_pDevice->DrawIndexedPrimitive(c.eType, c.iBase, c.uMin, c.uNum, c.uStart, c.uCount)
                                    : m_pDevice->DrawPrimitive(c.eType, c.uStart, c.uCount);
        EXPECT_EQ(e, c.eExpected) << c.pszWhat;
    }
    m_pDevice->EndScene();
    // Taken before any Present, while these draws still belong to the current frame.
    const FrameRecord frame = m_pChecked->GetCurrentFrame();
    ASSERT_EQ(frame.draws.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(frame.draws[i].eResult, cases[i].eExpected) << cases[i].pszWhat;
        // The error text is null exactly when the draw was accepted, so a refused draw has to
        // carry a reason.
        EXPECT_EQ(frame.draws[i].pszError == nullptr, cases[i].eExpected == RESULT_OK) << cases[i].pszWhat;
    }
    // The counts leave out refused draws. The three accepted rows are the strip, the point and the
    // indexed quad: 2 + 1 + 2 = 5 primitives.
    EXPECT_EQ(frame.CountDraws(), 3u);
    EXPECT_EQ(frame.CountPrimitives(), 5u);
}

TEST_F(DrawTest, DrawNeedsASceneAnInputBoundStreamsAndMatchingShaders)
{
    // SetUp has bound everything else a draw needs, so the missing scene is the only cause.
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_INVALID_CALL) << "outside a scene";
    ASSERT_EQ(m_pDevice->BeginScene(), RESULT_OK);
    // The refused call must leave the first scene open: the draws below need it, and a single
    // EndScene closes it.
    EXPECT_EQ(m_pDevice->BeginScene(), RESULT_INVALID_CALL) << "scenes do not nest";

    m_pDevice->SetPixelShader(nullptr);
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_INVALID_CALL) << "model-3 vs alone";
    m_pDevice->SetPixelShader(m_pPs);

    // A stride of 12 covers the position but leaves out the colour at bytes 12 to 15, which the
    // declaration reads.
    m_pDevice->SetStreamSource(0, m_pVertices, 0, 12);
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_INVALID_CALL) << "stride shorter than input";
    m_pDevice->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_INVALID_CALL) << "no stream 0";
    m_pDevice->SetStreamSource(0, m_pVertices, 0, 16);

    void* p = nullptr;
    // The lock itself must succeed for this check to mean anything; SetUp made the buffer dynamic,
    // so a discard is allowed.
    m_pVertices->Lock(0, 0, &p, LOCK_DISCARD);
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_INVALID_CALL) << "buffer still locked";
    m_pVertices->Unlock();

    m_pDevice->SetVertexDeclaration(nullptr);
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_INVALID_CALL) << "no vertex input";
    m_pDevice->SetVertexDeclaration(m_pDecl);
    // With everything restored the same draw passes, which shows that each refusal above came from
    // the one thing changed and that none of them left damage behind.
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_OK);
    EXPECT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_INVALID_CALL) << "present inside a scene";
    m_pDevice->EndScene();
    EXPECT_EQ(m_pDevice->EndScene(), RESULT_INVALID_CALL);
}

TEST_F(DrawTest, RecordCarriesTargetsShadersStatesAndConstantsOfItsMoment)
{
    Texture* pTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &pTexture), RESULT_OK);
    const f32 first[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const f32 second[4] = {5.0f, 6.0f, 7.0f, 8.0f};
    m_pDevice->BeginScene();
    m_pDevice->SetTexture(1, pTexture);
    // Between the two draws this state and register 8 both change. If the record referred to live
    // device state instead of the state at each draw, both entries would show the later values.
    m_pDevice->SetRenderState(RS_DEPTH_FUNC, CMP_ALWAYS);
    m_pDevice->SetVertexShaderConstantF(8, first, 1);
    m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2);
    m_pDevice->SetRenderState(RS_DEPTH_FUNC, CMP_LESS);
    m_pDevice->SetVertexShaderConstantF(8, second, 1);
    m_pDevice->SetPixelShaderConstantF(176, first, 1);
    m_pDevice->DrawIndexedPrimitive(PRIM_TRIANGLE_LIST, 0, 0, 4, 0, 2);
    m_pDevice->EndScene();

    const FrameRecord frame = m_pChecked->GetCurrentFrame();
    ASSERT_EQ(frame.draws.size(), 2u);
    const DrawRecord& a = frame.draws[0];
    const DrawRecord& b = frame.draws[1];
    Surface* pBack = nullptr;
    m_pDevice->GetBackBuffer(0, 0, BACK_BUFFER_MONO, &pBack);
    // Records identify objects by serial number, so they are compared with GetSerial and not with
    // pointers. No render target was set, so target 0 is the back buffer.
    EXPECT_EQ(a.auRenderTargets[0], pBack->GetSerial());
    pBack->Release();
    EXPECT_EQ(a.uVertexShader, m_pVs->GetSerial());
    EXPECT_EQ(a.uPixelShader, m_pPs->GetSerial());
    EXPECT_EQ(a.Texture(1), pTexture->GetSerial());
    EXPECT_EQ(a.aStreams[0].uBuffer, m_pVertices->GetSerial());
    EXPECT_EQ(a.aStreams[0].uStride, 16u);
    EXPECT_EQ(a.RenderState(RS_DEPTH_FUNC), static_cast<u32>(CMP_ALWAYS)) << "states as they were at the draw";
    EXPECT_EQ(b.RenderState(RS_DEPTH_FUNC), static_cast<u32>(CMP_LESS));
    // Component 1 of register 8: 2 from the first array, 6 from the second.
    EXPECT_EQ(a.VsConstant(8)[1], 2.0f);
    EXPECT_EQ(b.VsConstant(8)[1], 6.0f);
    EXPECT_EQ(b.PsConstant(176)[3], 4.0f);
    EXPECT_EQ(b.ePrimitive, PRIM_TRIANGLE_LIST);
    // Two triangles of a list take 2 * 3 = 6 indices.
    EXPECT_EQ(b.uIndexCount, 6u);
    EXPECT_EQ(b.uIndexBuffer, m_pIndices->GetSerial());
    pTexture->Release();
}

TEST_F(DrawTest, IndicesRewrittenThroughALockAreCheckedAgain)
{
    m_pDevice->BeginScene();
    // This draw must pass first: the device has then already accepted the very index range that is
    // about to change.
    ASSERT_EQ(m_pDevice->DrawIndexedPrimitive(PRIM_TRIANGLE_LIST, 0, 0, 4, 0, 2), RESULT_OK);
    void* p = nullptr;
    // Byte 10 is the sixth 16-bit index, so the list becomes 0, 1, 2, 2, 1, 9. A verdict
    // remembered from the draw above would now be wrong.
    ASSERT_EQ(m_pIndices->Lock(10, 2, &p, 0), RESULT_OK);
    const u16 uFar = 9;
    std::memcpy(p, &uFar, sizeof(uFar));
    m_pIndices->Unlock();
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(PRIM_TRIANGLE_LIST, 0, 0, 4, 0, 2), RESULT_INVALID_CALL)
        << "the same range, now reading vertex 9";
    // Ten declared vertices do admit index 9, so this refusal has to come from the size of the
    // vertex buffer and not from the declared range.
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(PRIM_TRIANGLE_LIST, 0, 0, 10, 0, 2), RESULT_INVALID_CALL)
        << "vertex 9 is past the buffer's four";
    ASSERT_EQ(m_pIndices->Lock(0, 0, &p, LOCK_READ_ONLY), RESULT_INVALID_CALL) << "a write-only buffer";
    m_pDevice->EndScene();
}

TEST_F(DrawTest, ConstantsOfEachDrawHoldAcrossFramesResetsAndLaterWrites)
{
    const f32 one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Eight floats, enough for two registers: the 2s go to register 3 and the 3s to register 4.
    const f32 two[8] = {2.0f, 2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 3.0f, 3.0f};
    m_pDevice->SetVertexShaderConstantF(3, one, 1);
    m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);

    // A new frame starts from the registers as they stood.
    m_pDevice->BeginScene();
    // Writing an unchanged value must not disturb what the next draw reads.
    m_pDevice->SetVertexShaderConstantF(3, one, 1);  // the same value again
    ASSERT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_OK);
    m_pDevice->SetVertexShaderConstantF(3, two, 2);
    ASSERT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_OK);
    // Taken while the scene is still open, with more register writes to come. The pointer below
    // leads into the values this record keeps alive, so it may be read for as long as the record
    // exists.
    const FrameRecord early = m_pChecked->GetCurrentFrame();
    const f32* pFirst = early.draws[0].VsConstant(3);
    // Comes after both draws, so neither may show it; the second must still read 2 in the record
    // fetched later.
    m_pDevice->SetVertexShaderConstantF(3, one, 1);
    m_pDevice->EndScene();

    ASSERT_EQ(early.draws.size(), 2u);
    EXPECT_EQ(pFirst[0], 1.0f) << "read before the device wrote on";
    EXPECT_EQ(early.draws[1].VsConstant(3)[0], 2.0f);
    // Registers lie next to each other, four floats each, so element 4 counted from register 3 is
    // the first component of register 4.
    EXPECT_EQ(early.draws[1].VsConstant(3)[4], 3.0f) << "the next register follows";
    const FrameRecord frame = m_pChecked->GetCurrentFrame();
    EXPECT_EQ(frame.draws[1].VsConstant(3)[0], 2.0f);

    // A device reset clears every register from there on.
    m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    // An ASSERT inside the helper returns only from the helper. This wrapper also ends the test,
    // which would otherwise draw with half of its bindings missing.
    ASSERT_NO_FATAL_FAILURE(ResetAndBindAgain());
    m_pDevice->BeginScene();
    ASSERT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_OK);
    m_pDevice->EndScene();
    // Register 3 last held 1, so the zero can only come from the reset. The Present before it put
    // this draw in a new frame, which is why it is draw 0.
    EXPECT_EQ(m_pChecked->GetCurrentFrame().draws[0].VsConstant(3)[0], 0.0f);
    EXPECT_EQ(pFirst[0], 1.0f) << "an earlier frame's values stay while its record is held";
}

TEST_F(DrawTest, NoOverwriteLockMayNotTouchBytesADrawReads)
{
    m_pDevice->BeginScene();
    // One triangle of three 16-byte vertices takes 48 of the buffer's 64 bytes.
    ASSERT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_LIST, 0, 1), RESULT_OK);  // reads bytes 0..47
    m_pDevice->EndScene();
    void* p = nullptr;
    // Bytes 32 to 47 are the third vertex of that draw. The refusal holds even though the scene
    // has already ended.
    EXPECT_EQ(m_pVertices->Lock(32, 16, &p, LOCK_NO_OVERWRITE), RESULT_INVALID_CALL);
    EXPECT_EQ(m_pVertices->Lock(48, 16, &p, LOCK_NO_OVERWRITE), RESULT_OK) << "bytes after the draw's";
    m_pVertices->Unlock();
    // The discard covers the range the draw read and is still accepted, since it hands out new
    // contents and does not write over the old.
    EXPECT_EQ(m_pVertices->Lock(0, 16, &p, LOCK_DISCARD), RESULT_OK);
    m_pVertices->Unlock();
    EXPECT_EQ(m_pVertices->Lock(0, 16, &p, LOCK_NO_OVERWRITE), RESULT_OK) << "a discard frees the old bytes";
    m_pVertices->Unlock();
}

TEST_F(DrawTest, DrawsFromMemoryUnbindStreamZeroAndIndices)
{
    // Four floats make the 16-byte vertex the declaration expects; the last one lies where the
    // colour is read.
    const f32 vertices[3][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    const u16 indices[3] = {0, 1, 2};
    // Index 3 falls outside the three vertices passed, so indices in caller memory are checked
    // just like those in a buffer.
    const u16 badIndices[3] = {0, 1, 3};
    m_pDevice->BeginScene();
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitiveUP(PRIM_TRIANGLE_LIST, 0, 3, 1, badIndices, FMT_INDEX16, vertices, 16),
              RESULT_INVALID_CALL);
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitiveUP(PRIM_TRIANGLE_LIST, 0, 3, 1, indices, FMT_INDEX16, vertices, 16),
              RESULT_OK);
    EXPECT_EQ(m_pDevice->DrawPrimitiveUP(PRIM_TRIANGLE_LIST, 1, vertices, 8), RESULT_INVALID_CALL)
        << "stride shorter than the declaration";
    m_pDevice->EndScene();
    // Any non-null value will do here: it is never followed, and GetStreamSource has to replace it
    // with null. SetUp had bound both a stream and indices, so null means that the draws from
    // memory removed them.
    VertexBuffer* pStream = reinterpret_cast<VertexBuffer*>(this);
    u32 uOffset, uStride;
    m_pDevice->GetStreamSource(0, &pStream, &uOffset, &uStride);
    EXPECT_EQ(pStream, nullptr);
    IndexBuffer* pIndices = reinterpret_cast<IndexBuffer*>(this);
    m_pDevice->GetIndices(&pIndices);
    EXPECT_EQ(pIndices, nullptr);
}

TEST_F(DrawTest, FramesAreKeptPerPresentAndDrawFaultsAreRecorded)
{
    // Only the next draw is made to fail. The identical draw after it succeeds, so the fault is
    // used up by one call.
    m_pChecked->FailNextDraws(1, RESULT_OUT_OF_VIDEO_MEMORY);
    // Issued before BeginScene: a clear needs no scene, and it still counts towards this frame.
    m_pDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    m_pDevice->BeginScene();
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_OUT_OF_VIDEO_MEMORY);
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_OK);
    m_pDevice->EndScene();
    ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_OK);
    m_pDevice->BeginScene();
    // Four points read each of the four vertices once.
    m_pDevice->DrawPrimitive(PRIM_POINT_LIST, 0, 4);
    m_pDevice->EndScene();

    FrameRecord last;
    // The argument counts back from the current frame, so 1 is the frame that the last Present
    // closed. The uFrame numbers run forward from 0 instead.
    ASSERT_TRUE(m_pChecked->GetFrame(1, &last));
    EXPECT_EQ(last.uFrame, 0u);
    EXPECT_EQ(last.uScenes, 1u);
    EXPECT_EQ(last.clears.size(), 1u);
    ASSERT_EQ(last.draws.size(), 2u);
    EXPECT_EQ(last.draws[0].eResult, RESULT_OUT_OF_VIDEO_MEMORY);
    // Two draws were recorded, but the one with the injected fault is not counted.
    EXPECT_EQ(last.CountDraws(), 1u);
    const FrameRecord now = m_pChecked->GetCurrentFrame();
    EXPECT_EQ(now.uFrame, 1u);
    ASSERT_EQ(now.draws.size(), 1u);
    EXPECT_EQ(now.draws[0].ePrimitive, PRIM_POINT_LIST);
    // Only one frame has been finished so far, so there is nothing two frames back.
    EXPECT_FALSE(m_pChecked->GetFrame(2, &last));
}

TEST_F(DrawTest, WithoutRecordingDrawsAreStillCheckedAndRecordingStartsFromTheRegistersAsTheyStand)
{
    // Switched off before the first register write, so the values set below have to reach a later
    // record without having been recorded themselves.
    m_pChecked->SetFrameRecording(false);
    EXPECT_FALSE(m_pChecked->IsFrameRecording());
    const f32 before[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    m_pDevice->SetVertexShaderConstantF(8, before, 1);
    m_pDevice->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_INVALID_CALL) << "outside a scene";
    m_pDevice->BeginScene();
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_OK);
    // A strip of 2 from vertex 1 needs vertices 1 to 4, and the buffer ends at 3. Validation does
    // not depend on recording.
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 1, 2), RESULT_INVALID_CALL) << "past the buffer's end";
    m_pDevice->EndScene();
    FrameRecord now = m_pChecked->GetCurrentFrame();
    EXPECT_TRUE(now.draws.empty());
    EXPECT_TRUE(now.clears.empty());
    ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_OK);
    // Presents are counted even while nothing is recorded, which is why the next frame has number
    // 1.
    EXPECT_EQ(m_pChecked->GetPresentCount(), 1u);
    FrameRecord last;
    EXPECT_FALSE(m_pChecked->GetFrame(1, &last)) << "no earlier frames are kept";

    // On again in the next frame: its draws are recorded, and a draw sees
    // the register set while nothing was recorded.
    m_pChecked->SetFrameRecording(true);
    const f32 after[4] = {5.0f, 6.0f, 7.0f, 8.0f};
    m_pDevice->BeginScene();
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_OK);
    // Falls between the two draws, so the first must show the value written while recording was
    // off and the second this one.
    m_pDevice->SetVertexShaderConstantF(8, after, 1);
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 1, 2), RESULT_INVALID_CALL);
    m_pDevice->EndScene();
    now = m_pChecked->GetCurrentFrame();
    EXPECT_EQ(now.uFrame, 1u);
    ASSERT_EQ(now.draws.size(), 2u);
    EXPECT_EQ(now.draws[0].VsConstant(8)[1], 2.0f);
    // The second draw was refused, yet its record holds the constants as they stood at the call.
    EXPECT_EQ(now.draws[1].VsConstant(8)[1], 6.0f);
    EXPECT_FALSE(now.draws[1].Ok());
    ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_OK);
    // A frame that was being recorded when it was presented is kept, unlike the one before it.
    ASSERT_TRUE(m_pChecked->GetFrame(1, &last));
    EXPECT_EQ(last.draws.size(), 2u);
}

TEST_F(DrawTest, RecordingOnAfterAResetWhileOffSeesTheClearedRegistersAndOffAgainDropsTheFrame)
{
    const f32 eight[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const f32 nine[4] = {5.0f, 6.0f, 7.0f, 8.0f};
    // Written while recording is still on, so a copy of the registers made at this point would
    // wrongly bring the value back after the reset.
    m_pDevice->SetVertexShaderConstantF(8, eight, 1);
    m_pChecked->SetFrameRecording(false);
    ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_OK);

    // A reset while nothing is recorded still clears every register.
    ASSERT_NO_FATAL_FAILURE(ResetAndBindAgain());
    m_pDevice->SetVertexShaderConstantF(9, nine, 1);
    // A copy without surfaces is refused either way. It is used here because it would leave a
    // record if recording were on, as the same call does further down.
    EXPECT_EQ(m_pDevice->StretchRect(nullptr, nullptr, nullptr, nullptr, 0), RESULT_INVALID_CALL);
    EXPECT_TRUE(m_pChecked->GetCurrentFrame().copies.empty());

    m_pChecked->SetFrameRecording(true);
    m_pDevice->BeginScene();
    ASSERT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 0, 2), RESULT_OK);
    EXPECT_EQ(m_pDevice->StretchRect(nullptr, nullptr, nullptr, nullptr, 0), RESULT_INVALID_CALL);
    FrameRecord now = m_pChecked->GetCurrentFrame();
    EXPECT_EQ(now.uFrame, 1u);
    ASSERT_EQ(now.draws.size(), 1u);
    // Register 8 was set before the reset and 9 after it, so the pair shows that the reset and the
    // later write both took effect, in that order, while nothing was recorded.
    EXPECT_EQ(now.draws[0].VsConstant(8)[0], 0.0f) << "cleared by the reset";
    EXPECT_EQ(now.draws[0].VsConstant(9)[1], 6.0f) << "set after the reset, while off";
    ASSERT_EQ(now.copies.size(), 1u);
    EXPECT_EQ(now.copies[0].eResult, RESULT_INVALID_CALL);

    // Off again in the middle of the frame: what it recorded goes, its
    // number stays, and draws are checked as before.
    m_pChecked->SetFrameRecording(false);
    EXPECT_EQ(m_pDevice->DrawPrimitive(PRIM_TRIANGLE_STRIP, 1, 2), RESULT_INVALID_CALL) << "past the buffer's end";
    m_pDevice->EndScene();
    now = m_pChecked->GetCurrentFrame();
    EXPECT_EQ(now.uFrame, 1u);
    EXPECT_TRUE(now.draws.empty());
    EXPECT_TRUE(now.copies.empty());
    ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), RESULT_OK);
    // Both Presents happened while recording was off, and both are counted.
    EXPECT_EQ(m_pChecked->GetPresentCount(), 2u);
    FrameRecord last;
    // The frame had been recorded for part of its time, but its contents were dropped, so Present
    // has nothing to keep.
    EXPECT_FALSE(m_pChecked->GetFrame(1, &last));
}

// Uses no fixture, so it sets up the config and the recording default itself and does not depend
// on what earlier tests left behind.
TEST(FrameRecordingDefault, DevicesTakeTheDefaultWhenMadeAndItIsOffUnlessSet)
{
    plat::ResetCheckedConfig();
    plat::SetFrameRecordingDefault(false);
    PresentParams params;
    params.uBackBufferWidth = 64;
    params.uBackBufferHeight = 64;
    params.bWindowed = true;
    Display* pDisplay = nullptr;
    ASSERT_EQ(CreateDisplay(DISPLAY_VERSION, &pDisplay), RESULT_OK);
    Device* pOff = nullptr;
    Device* pOn = nullptr;
    {
        // Turns the default on until the end of this block. The device made inside keeps recording
        // after the block ends, while the one made after it takes the default that is off again.
        FrameRecordsOn records;
        ASSERT_EQ(pDisplay->CreateDevice(0, DEVICE_HARDWARE, nullptr, CREATE_HARDWARE_VERTEX_PROCESSING, &params, &pOn),
                  RESULT_OK);
    }
    ASSERT_EQ(pDisplay->CreateDevice(0, DEVICE_HARDWARE, nullptr, CREATE_HARDWARE_VERTEX_PROCESSING, &params, &pOff),
              RESULT_OK);
    // Both are asked after the block, so a device that looked up the default on each call would
    // answer false for pOn too.
    EXPECT_FALSE(AsChecked(pOff)->IsFrameRecording());
    EXPECT_TRUE(AsChecked(pOn)->IsFrameRecording());
    EXPECT_FALSE(GetFrameRecordingDefault());
    // Release returns the references that remain, so 0 shows that the test held the last one. Both
    // devices go before the display that made them.
    EXPECT_EQ(pOff->Release(), 0u);
    EXPECT_EQ(pOn->Release(), 0u);
    pDisplay->Release();
}
