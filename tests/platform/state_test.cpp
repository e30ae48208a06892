/*
 * Checks that the device gives back the state it was given: render, sampler and stage states,
 * shader constants, object bindings, vertex formats, viewport, transforms and scissor. The tests
 * mostly set a value, read it back through the matching getter, then try a number just outside the
 * valid range and expect RESULT_INVALID_CALL. Each test makes its device first, through the
 * fixture's MakeDevice, which leaves it in m_pDevice. References handed out by getters are
 * released by the test, since one case counts the objects still held.
 */
#include <cstring>

#include "gfx_fixture.h"

using namespace plat;

namespace {

// Render and sampler states travel as u32, so a float state is passed as its bit pattern. Copying
// the bytes keeps the pattern exact, where a cast would convert 256.0f to the integer 256.
u32 Bits(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

TEST_F(GfxTest, RenderSamplerAndStageStatesRoundTrip)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    struct RenderCase {
        RenderStateType eState;
        u32 uDefault, uValue;
    };
    const RenderCase renderCases[] = {
        {RS_DEPTH_FUNC, CMP_LESS_EQUAL, CMP_ALWAYS},
        {RS_CULL_MODE, CULL_CCW, CULL_CW},
        {RS_SRC_BLEND, BLEND_ONE, BLEND_SRC_ALPHA},
        {RS_BLEND_OP_ALPHA, BLENDOP_ADD, BLENDOP_REV_SUBTRACT},
        {RS_COLOR_WRITE_ENABLE, 0xF, 0x7},
        {RS_STENCIL_MASK, 0xFFFFFFFFu, 1},
        {RS_DEPTH_BIAS, 0, Bits(-0.0005f)},
        {RS_POINT_SIZE_MAX, Bits(256.0f), Bits(64.0f)},
        {RS_SEPARATE_ALPHA_BLEND_ENABLE, 0, 1},
    };
    for (const RenderCase& c : renderCases) {
        // The start value matches no default in the table, so a getter that reports success
        // without writing fails the next check.
        u32 v = 0xDEAD;
        ASSERT_EQ(m_pDevice->GetRenderState(c.eState, &v), RESULT_OK) << c.eState;
        EXPECT_EQ(v, c.uDefault) << "default of state " << c.eState;
        ASSERT_EQ(m_pDevice->SetRenderState(c.eState, c.uValue), RESULT_OK);
        m_pDevice->GetRenderState(c.eState, &v);
        EXPECT_EQ(v, c.uValue) << "state " << c.eState;
    }
    // The casts push plain numbers through the enum type; RENDER_STATE_SLOTS itself tests the
    // upper bound.
    EXPECT_EQ(m_pDevice->SetRenderState(static_cast<RenderStateType>(10), 1), RESULT_INVALID_CALL);
    EXPECT_EQ(m_pDevice->SetRenderState(static_cast<RenderStateType>(RENDER_STATE_SLOTS), 1), RESULT_INVALID_CALL);

    // Pixel samplers 0..15 and the vertex samplers 257..260 keep their own states.
    const u32 samplers[] = {0, 7, 15, VERTEX_SAMPLER0, VERTEX_SAMPLER0 + 3};
    for (u32 s : samplers) {
        // The five samplers are all written before one is read, with values that differ by parity:
        // 0 and 260 get ADDRESS_CLAMP, while 7, 15 and 257 get the next value. Samplers sharing a
        // slot across these two groups would show up as a wrong value.
        ASSERT_EQ(m_pDevice->SetSamplerState(s, SAMP_ADDRESS_U, ADDRESS_CLAMP + s % 2), RESULT_OK) << s;
        ASSERT_EQ(m_pDevice->SetSamplerState(s, SAMP_MIPMAP_LOD_BIAS, Bits(-1.0f)), RESULT_OK) << s;
    }
    for (u32 s : samplers) {
        u32 v = 0;
        m_pDevice->GetSamplerState(s, SAMP_ADDRESS_U, &v);
        EXPECT_EQ(v, ADDRESS_CLAMP + s % 2) << s;
        // ADDRESS_V was never set, so it must still hold its default; a write to U that spilled
        // into its neighbour would show here.
        m_pDevice->GetSamplerState(s, SAMP_ADDRESS_V, &v);
        EXPECT_EQ(v, static_cast<u32>(ADDRESS_WRAP)) << s;
    }
    // The edges of the two ranges: 16 follows the last pixel sampler, 256 precedes the first
    // vertex sampler and 261 follows the last one.
    for (u32 bad : {16u, 256u, 261u}) {
        u32 v;
        EXPECT_EQ(m_pDevice->SetSamplerState(bad, SAMP_MAG_FILTER, FILTER_LINEAR), RESULT_INVALID_CALL) << bad;
        EXPECT_EQ(m_pDevice->GetSamplerState(bad, SAMP_MAG_FILTER, &v), RESULT_INVALID_CALL) << bad;
    }

    // The colour operation's default depends on the stage: stage 0 modulates, while stage 1 starts
    // disabled.
    u32 v = 0;
    m_pDevice->GetTextureStageState(0, TSS_COLOR_OP, &v);
    EXPECT_EQ(v, static_cast<u32>(TOP_MODULATE));
    m_pDevice->GetTextureStageState(1, TSS_COLOR_OP, &v);
    EXPECT_EQ(v, static_cast<u32>(TOP_DISABLE));
    ASSERT_EQ(m_pDevice->SetTextureStageState(1, TSS_CONSTANT, 0xFF7F7F7Fu), RESULT_OK);
    m_pDevice->GetTextureStageState(1, TSS_CONSTANT, &v);
    EXPECT_EQ(v, 0xFF7F7F7Fu);
    EXPECT_EQ(m_pDevice->SetTextureStageState(8, TSS_COLOR_OP, TOP_ADD), RESULT_INVALID_CALL);
}

TEST_F(GfxTest, ConstantsKeepRegisterBounds)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    f32 matrix[16];
    // Sixteen different non-zero values fill four registers of four floats, so a shifted or
    // partial write cannot go unnoticed.
    for (int i = 0; i < 16; ++i) matrix[i] = static_cast<f32>(i + 1);
    // 252 + 4 = 256 just fits, while 253 + 4 = 257 does not. For pixel constants 221 + 4 = 225
    // passes the end at 224.
    ASSERT_EQ(m_pDevice->SetVertexShaderConstantF(252, matrix, 4), RESULT_OK) << "the last four registers";
    EXPECT_EQ(m_pDevice->SetVertexShaderConstantF(253, matrix, 4), RESULT_INVALID_CALL) << "one past the end";
    EXPECT_EQ(m_pDevice->SetPixelShaderConstantF(221, matrix, 4), RESULT_INVALID_CALL) << "pixel registers end at 224";
    f32 back[16] = {};
    // Had the refused write at 253 stored even its first register, 1 to 4 would stand where 5 to 8
    // belong.
    ASSERT_EQ(m_pDevice->GetVertexShaderConstantF(252, back, 4), RESULT_OK);
    EXPECT_EQ(std::memcmp(back, matrix, sizeof(matrix)), 0) << "a refused write changed nothing";
}

// A device binds only its own objects: another device's texture or
// surface is refused and leaves the binding as it was.
TEST_F(GfxTest, AnotherDevicesObjectsAreRefused)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    // MakeDevice puts its result in m_pDevice, so the pointer is emptied before the second call
    // and the first device is put back afterwards. The second device is then this test's own to
    // release.
    Device* pFirst = m_pDevice;
    m_pDevice = nullptr;
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    Device* pSecond = m_pDevice;
    m_pDevice = pFirst;

    Texture* pMine = nullptr;
    Texture* pTheirs = nullptr;
    ASSERT_EQ(pFirst->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &pMine), RESULT_OK);
    // A render target in the default pool would be fit for both bindings tried below, so its owner
    // is what remains as the reason for the refusals.
    ASSERT_EQ(pSecond->CreateTexture(8, 8, 1, USAGE_RENDER_TARGET, FMT_A8R8G8B8, POOL_DEFAULT, &pTheirs),
              RESULT_OK);
    ASSERT_EQ(pFirst->SetTexture(0, pMine), RESULT_OK);
    EXPECT_EQ(pFirst->SetTexture(0, pTheirs), RESULT_INVALID_CALL);
    Texture* pBound = nullptr;
    ASSERT_EQ(pFirst->GetTexture(0, &pBound), RESULT_OK);
    EXPECT_EQ(pBound, pMine);
    SafeRelease(pBound);
    Surface* pTheirLevel = nullptr;
    ASSERT_EQ(pTheirs->GetSurfaceLevel(0, &pTheirLevel), RESULT_OK);
    EXPECT_EQ(pFirst->SetRenderTarget(0, pTheirLevel), RESULT_INVALID_CALL);

    // The binding and the objects go before the second device, whose last Release must then return
    // 0.
    pFirst->SetTexture(0, nullptr);
    SafeRelease(pTheirLevel);
    SafeRelease(pTheirs);
    SafeRelease(pMine);
    EXPECT_EQ(pSecond->Release(), 0u);
}

TEST_F(GfxTest, BindingsRoundTripAndHoldTheirObjects)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    Texture* pTexture = nullptr;
    VertexBuffer* pVertices = nullptr;
    IndexBuffer* pIndices = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(16, 16, 1, 0, FMT_R32F, POOL_MANAGED, &pTexture), RESULT_OK);
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(64, 0, 0, POOL_MANAGED, &pVertices), RESULT_OK);
    ASSERT_EQ(m_pDevice->CreateIndexBuffer(64, 0, FMT_INDEX32, POOL_MANAGED, &pIndices), RESULT_OK);

    ASSERT_EQ(m_pDevice->SetTexture(VERTEX_SAMPLER0 + 2, pTexture), RESULT_OK);
    // Offset 16 and stride 24 differ, so a getter that swapped them would be caught.
    ASSERT_EQ(m_pDevice->SetStreamSource(1, pVertices, 16, 24), RESULT_OK);
    ASSERT_EQ(m_pDevice->SetIndices(pIndices), RESULT_OK);
    // Stream 16 and sampler 16 are each one past the last valid slot, 15.
    EXPECT_EQ(m_pDevice->SetStreamSource(16, pVertices, 0, 24), RESULT_INVALID_CALL);
    EXPECT_EQ(m_pDevice->SetTexture(16, pTexture), RESULT_INVALID_CALL);

    // The caller lets go; the device's bindings keep the objects usable.
    EXPECT_EQ(pTexture->Release(), 0u);
    EXPECT_EQ(pVertices->Release(), 0u);
    Texture* pBound = nullptr;
    // The caller's count has already reached 0, so this call must find the texture through the
    // binding alone and hand out a new reference, which is released below.
    ASSERT_EQ(m_pDevice->GetTexture(VERTEX_SAMPLER0 + 2, &pBound), RESULT_OK);
    ASSERT_NE(pBound, nullptr);
    EXPECT_EQ(pBound->GetLevelCount(), 1u);
    pBound->Release();
    VertexBuffer* pStream = nullptr;
    u32 uOffset = 0, uStride = 0;
    ASSERT_EQ(m_pDevice->GetStreamSource(1, &pStream, &uOffset, &uStride), RESULT_OK);
    EXPECT_NE(pStream, nullptr);
    EXPECT_EQ(uOffset, 16u);
    EXPECT_EQ(uStride, 24u);
    SafeRelease(pStream);
    IndexBuffer* pBoundIndices = nullptr;
    m_pDevice->GetIndices(&pBoundIndices);
    // The caller still holds pIndices here, unlike the texture and the vertices, so comparing the
    // pointers is valid.
    EXPECT_EQ(pBoundIndices, pIndices);
    SafeRelease(pBoundIndices);
    pIndices->Release();

    // Unbinding frees what nobody holds any more.
    m_pDevice->SetTexture(VERTEX_SAMPLER0 + 2, nullptr);
    m_pDevice->SetStreamSource(1, nullptr, 0, 0);
    m_pDevice->SetIndices(nullptr);
    // All three objects came from POOL_MANAGED, so one reference missed above, or one binding left
    // in place, would make this count non-zero.
    EXPECT_EQ(m_pChecked->CountHeldObjects(POOL_MANAGED), 0u);
}

TEST_F(GfxTest, DeclarationsShadersAndFixedFormatsReplaceEachOther)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    // The position's three floats take 12 bytes, hence the second element's offset of 12. The end
    // marker is part of the list: it is counted in the 3 read back and is known by its stream
    // 0xFF.
    const VertexElement elements[] = {
        {0, 0, DECLTYPE_FLOAT3, DECLMETHOD_DEFAULT, DECLUSAGE_POSITION, 0},
        {0, 12, DECLTYPE_FLOAT16_2, DECLMETHOD_DEFAULT, DECLUSAGE_TEXCOORD, 0},
        VERTEX_ELEMENT_END,
    };
    VertexDeclaration* pDecl = nullptr;
    ASSERT_EQ(m_pDevice->CreateVertexDeclaration(elements, &pDecl), RESULT_OK);
    VertexElement back[4];
    u32 uCount = 0;
    pDecl->GetDeclaration(back, &uCount);
    EXPECT_EQ(uCount, 3u);
    EXPECT_EQ(back[1].uType, DECLTYPE_FLOAT16_2);
    EXPECT_EQ(back[2].uStream, 0xFF);

    // Two elements with the same usage and usage index make a declaration invalid.
    const VertexElement twice[] = {elements[0], elements[0], VERTEX_ELEMENT_END};
    VertexDeclaration* pBad = nullptr;
    EXPECT_EQ(m_pDevice->CreateVertexDeclaration(twice, &pBad), RESULT_INVALID_CALL);

    ASSERT_EQ(m_pDevice->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1), RESULT_OK);
    ASSERT_EQ(m_pDevice->SetVertexDeclaration(pDecl), RESULT_OK);
    // Starts at 1 so that the 0 expected below must come from the getter; pCurrent starts as pDecl
    // further down for the same reason.
    u32 uFvf = 1;
    m_pDevice->GetFVF(&uFvf);
    EXPECT_EQ(uFvf, 0u) << "a declaration replaces the fixed format";
    ASSERT_EQ(m_pDevice->SetFVF(0x142), RESULT_OK);
    VertexDeclaration* pCurrent = pDecl;
    m_pDevice->GetVertexDeclaration(&pCurrent);
    EXPECT_EQ(pCurrent, nullptr) << "a fixed format replaces the declaration";
    // 0x102 is 0x142 without the bit 0x40, and its vertex is 4 bytes shorter.
    EXPECT_EQ(VertexFormatStride(0x142), 24u);
    EXPECT_EQ(VertexFormatStride(0x102), 20u);

    const std::vector<u32> vs = ShaderTokens(SHADER_VERTEX);
    VertexShader* pVs = nullptr;
    ASSERT_EQ(m_pDevice->CreateVertexShader(vs.data(), static_cast<u32>(vs.size() * 4), &pVs), RESULT_OK);
    ASSERT_EQ(m_pDevice->SetVertexShader(pVs), RESULT_OK);
    VertexShader* pGot = nullptr;
    m_pDevice->GetVertexShader(&pGot);
    EXPECT_EQ(pGot, pVs);
    SafeRelease(pGot);
    u32 uSize = 0;
    // A null buffer asks for the size alone, given in bytes, so four per token.
    pVs->GetFunction(nullptr, &uSize);
    EXPECT_EQ(uSize, vs.size() * 4) << "kept whole up to the end token";
    PixelShader* pPs = nullptr;
    EXPECT_EQ(m_pDevice->CreatePixelShader(vs.data(), static_cast<u32>(vs.size() * 4), &pPs), RESULT_INVALID_CALL)
        << "a vertex stream is no pixel shader";
    pVs->Release();
    pDecl->Release();
}

TEST_F(GfxTest, ViewportFollowsTheTargetAndTransformsRoundTrip)
{
    ASSERT_EQ(MakeDevice(Windowed(320, 240)), RESULT_OK);
    Viewport v{10, 20, 100, 50, 0.0f, 1.0f};
    ASSERT_EQ(m_pDevice->SetViewport(&v), RESULT_OK);
    // 300 + 21 = 321, one pixel more than the 320 of the target. The values read back next are
    // those of the earlier viewport, which the refused call must not touch.
    Viewport bad{300, 0, 21, 10, 0.0f, 1.0f};
    EXPECT_EQ(m_pDevice->SetViewport(&bad), RESULT_INVALID_CALL) << "past the right edge";
    Viewport back{};
    m_pDevice->GetViewport(&back);
    EXPECT_EQ(back.uX, 10u);
    EXPECT_EQ(back.uHeight, 50u);

    Texture* pTargetTexture = nullptr;
    ASSERT_EQ(m_pDevice->CreateTexture(64, 32, 1, USAGE_RENDER_TARGET, FMT_A8R8G8B8, POOL_DEFAULT, &pTargetTexture),
              RESULT_OK);
    Surface* pTarget = nullptr;
    ASSERT_EQ(pTargetTexture->GetSurfaceLevel(0, &pTarget), RESULT_OK);
    ASSERT_EQ(m_pDevice->SetRenderTarget(0, pTarget), RESULT_OK);
    m_pDevice->GetViewport(&back);
    EXPECT_EQ(back.uWidth, 64u) << "a new target 0 resets the viewport";
    EXPECT_EQ(back.uHeight, 32u);
    // Slot 0 cannot be emptied, whereas an empty slot 1 is a normal state that the getter reports
    // as RESULT_NOT_FOUND.
    EXPECT_EQ(m_pDevice->SetRenderTarget(0, nullptr), RESULT_INVALID_CALL);
    Surface* pGot = nullptr;
    EXPECT_EQ(m_pDevice->GetRenderTarget(1, &pGot), RESULT_NOT_FOUND);
    pTarget->Release();
    pTargetTexture->Release();

    Matrix4 m = IdentityMatrix();
    m.m[3][0] = 5.0f;
    ASSERT_EQ(m_pDevice->SetTransform(TRANSFORM_WORLD + 3, &m), RESULT_OK);
    ASSERT_EQ(m_pDevice->SetTransform(TRANSFORM_VIEW, &m), RESULT_OK);
    Matrix4 got{};
    m_pDevice->GetTransform(TRANSFORM_WORLD + 3, &got);
    EXPECT_EQ(got.m[3][0], 5.0f);
    // World matrix 0 must still be the identity after matrix 3 was set. The 5 left in got by the
    // previous read makes sure that the 0 is really written.
    m_pDevice->GetTransform(TRANSFORM_WORLD, &got);
    EXPECT_EQ(got.m[3][0], 0.0f);
    EXPECT_EQ(m_pDevice->SetTransform(1, &m), RESULT_INVALID_CALL);

    const Rect scissor = {4, 4, 40, 30};
    ASSERT_EQ(m_pDevice->SetScissorRect(&scissor), RESULT_OK);
    Rect r{};
    m_pDevice->GetScissorRect(&r);
    EXPECT_EQ(r.iRight, 40);
}
