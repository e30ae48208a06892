/*
 * Tests the cached render state functions against a device whose calls are recorded. A test sets
 * state through the cache and then looks from two sides: DeviceState and the device getters show
 * what the device holds, while m_pRecorder shows which calls reached it, so a redundant call is
 * caught as well as a wrong value. Because the recorder gathers calls until Clear, the place of a
 * Clear decides what a count covers. The vertex declaration lookup at the end works on element
 * lists alone and needs no device.
 */
#include <cmath>
#include <limits>

#include "graphics/graphics_fixture.h"

using namespace plat;

namespace {

// Owns the textures a test creates and unbinds them before releasing them, so the tests hold plain
// pointers and release just the extra references they get from GetTexture.
class RenderStateTest : public GraphicsTest {
protected:
    // Returns a pointer that the fixture still owns, so a caller must not release it. The check is
    // an EXPECT because GoogleTest's ASSERT macros return without a value and cannot stand in a
    // function that returns a pointer.
    Texture* MakeTexture()
    {
        Texture* p = nullptr;
        EXPECT_EQ(m_pDevice->CreateTexture(4, 4, 1, USAGE_NONE, FMT_A8R8G8B8, POOL_MANAGED, &p), RESULT_OK);
        m_textures.push_back(p);
        return p;
    }
    void TearDown() override
    {
        // Both sampler ranges are emptied first, stages 0 to 7 and the four vertex samplers, so
        // that no test texture is still bound when its reference is dropped. The base TearDown
        // comes last because these steps still use m_pDevice.
        for (u32 s = 0; s < 8; ++s) m_pDevice->SetTexture(s, nullptr);
        for (u32 s = 0; s < 4; ++s) m_pDevice->SetTexture(VERTEX_SAMPLER0 + s, nullptr);
        for (Texture*& p : m_textures) SafeRelease(p);
        GraphicsTest::TearDown();
    }
    std::vector<Texture*> m_textures;
};

TEST_F(RenderStateTest, CachedStateIsSentOnceUntilForgotten)
{
    ResetRenderStateCache();
    // After a reset the cached value is -1, which differs from the 3 set next, so that first call
    // has to reach the device.
    EXPECT_EQ(GetZFunc(), -1);
    SetZFunc(3);
    SetZFunc(3);
    SetCullMode(2);
    SetCullMode(2);
    EXPECT_EQ(GetZFunc(), 3);
    // One value was recorded although each setter ran twice, so the second call stopped at the
    // cache. The setters take the program's own codes and translate them: 3 becomes CMP_LESS_EQUAL
    // and cull mode 2 becomes CULL_CCW.
    EXPECT_EQ(m_pRecorder->RenderStateValues(RS_DEPTH_FUNC), std::vector<u32>{CMP_LESS_EQUAL});
    EXPECT_EQ(m_pRecorder->RenderStateValues(RS_CULL_MODE), std::vector<u32>{CULL_CCW});

    // Forgotten: the same value reaches the device again.
    ResetRenderStateCache();
    SetZFunc(3);
    // There is no Clear since the start, so the 2 counts the first send and the one after the
    // reset.
    EXPECT_EQ(m_pRecorder->RenderStateValues(RS_DEPTH_FUNC).size(), 2u);

    // Only a flag of 1 turns depth writes on.
    SetZWrite(2);
    SetZWrite(0);
    SetZWrite(1);
    // Three calls make two sends: 2 and 0 together yield a single 0, then 1 yields a 1.
    EXPECT_EQ(m_pRecorder->RenderStateValues(RS_DEPTH_WRITE_ENABLE), (std::vector<u32>{0, 1}));
}

TEST_F(RenderStateTest, BlendPresetsSendTheirSevenStates)
{
    // The order of the seven values must match the states array below, since the loop pairs them
    // by index alone.
    struct Row {
        u32 auStates[7];
    };
    // Indexed by preset. Rows 5 to 7 repeat the colour blending of rows 0 to 2 and differ in the
    // alpha half. Rows 3 and 4 use write mask 0x7, while 8 and 9 have the same colour blending
    // with mask 0xF.
    const Row expected[BLEND_PRESET_COUNT] = {
        {{0xF, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA, BLENDOP_REV_SUBTRACT, BLEND_ONE, BLEND_ZERO}},
        {{0xF, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_ONE, BLENDOP_REV_SUBTRACT, BLEND_ONE, BLEND_ZERO}},
        {{0xF, BLENDOP_REV_SUBTRACT, BLEND_SRC_ALPHA, BLEND_ONE, BLENDOP_REV_SUBTRACT, BLEND_ONE, BLEND_ZERO}},
        {{0x7, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO}},
        {{0x7, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO, BLENDOP_ADD, BLEND_ZERO, BLEND_ZERO}},
        {{0xF, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_DEST_ALPHA}},
        {{0xF, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_ONE, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_DEST_ALPHA}},
        {{0xF, BLENDOP_REV_SUBTRACT, BLEND_SRC_ALPHA, BLEND_ONE, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_DEST_ALPHA}},
        {{0xF, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO}},
        {{0xF, BLENDOP_ADD, BLEND_ONE, BLEND_ZERO, BLENDOP_ADD, BLEND_SRC_ALPHA, BLEND_ZERO}},
    };
    const RenderStateType states[7] = {RS_COLOR_WRITE_ENABLE, RS_BLEND_OP,       RS_SRC_BLEND,       RS_DEST_BLEND,
                                       RS_BLEND_OP_ALPHA,     RS_SRC_BLEND_ALPHA, RS_DEST_BLEND_ALPHA};
    for (s32 p = 0; p < BLEND_PRESET_COUNT; ++p) {
        // The second argument is the alpha test switch. Passing p & 1 alternates it, so preset 4
        // must leave the test off and preset 5 must turn it on, which shows that the switch does
        // not depend on the preset.
        SetBlendPreset(p, p & 1);
        for (s32 i = 0; i < 7; ++i) {
            EXPECT_EQ(DeviceState(states[i]), expected[p].auStates[i]) << "preset " << p << " state " << i;
        }
        EXPECT_EQ(DeviceState(RS_ALPHA_TEST_ENABLE), u32(p & 1)) << "preset " << p;
        EXPECT_EQ(DeviceState(RS_SEPARATE_ALPHA_BLEND_ENABLE), 1u);
    }
}

TEST_F(RenderStateTest, RepeatedPresetSendsOnlyTheSeparateAlphaSwitch)
{
    // This call fills the cache; its traffic is cleared so that the next call is measured alone.
    SetBlendPreset(5, 1);
    m_pRecorder->Clear();
    SetBlendPreset(5, 1);
    // An ASSERT, because the next line indexes calls[0].
    ASSERT_EQ(m_pRecorder->calls.size(), 1u);
    EXPECT_EQ(m_pRecorder->calls[0].uA, u32(RS_SEPARATE_ALPHA_BLEND_ENABLE));

    // 5 -> 6 changes the destination blend only.
    m_pRecorder->Clear();
    SetBlendPreset(6, 1);
    EXPECT_EQ(m_pRecorder->RenderStateValues(RS_DEST_BLEND), std::vector<u32>{BLEND_ONE});
    // The two calls are the destination blend, which goes from BLEND_INV_SRC_ALPHA to BLEND_ONE,
    // and the separate alpha switch that goes out even for a repeated preset.
    EXPECT_EQ(m_pRecorder->calls.size(), 2u);

    m_pRecorder->Clear();
    // Valid presets run from 0 to 9. The indices just outside must return before anything is sent,
    // even the separate alpha switch.
    SetBlendPreset(10, 1);
    SetBlendPreset(-1, 1);
    EXPECT_TRUE(m_pRecorder->calls.empty());
}

TEST_F(RenderStateTest, AlphaRefSendsItsByteValueEveryCall)
{
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    // Expected byte and alpha test switch for a reference. The byte is the reference times 255,
    // held to 0..255: 0.2 gives 51, 2.0 gives 255 and -0.5 gives 0. The switch follows the float
    // and not the byte: 0.0 turns the test off, but -0.5 and NaN leave it on although their byte
    // is also 0.
    struct Case {
        f32 fRef;
        u32 uByte;
        u32 uOn;
    } cases[] = {{0.0f, 0, 0}, {0.2f, 51, 1}, {4.0f / 255.0f, 4, 1}, {1.0f, 255, 1},
                 {fNaN, 0, 1},  {2.0f, 255, 1}, {-0.5f, 0, 1}};
    for (const Case& c : cases) {
        // The second round sends the same reference again and must record the same three states,
        // so these calls are not filtered by the cache.
        for (int repeat = 0; repeat < 2; ++repeat) {
            m_pRecorder->Clear();
            SetAlphaRef(c.fRef);
            EXPECT_EQ(m_pRecorder->RenderStateValues(RS_ALPHA_REF), std::vector<u32>{c.uByte}) << c.fRef;
            EXPECT_EQ(m_pRecorder->RenderStateValues(RS_ALPHA_TEST_ENABLE), std::vector<u32>{c.uOn}) << c.fRef;
            EXPECT_EQ(m_pRecorder->RenderStateValues(RS_ALPHA_FUNC), std::vector<u32>{CMP_GREATER});
        }
    }
    SetAlphaRef(0.2f);
    // The cache keeps the float reference, not the byte. DisableAlphaTest must zero it as well as
    // switch the device state, because the cached reference is read elsewhere as the on or off
    // mark.
    EXPECT_FLOAT_EQ(GetRenderStateCache().fAlphaRef, 0.2f);
    DisableAlphaTest();
    EXPECT_EQ(GetRenderStateCache().fAlphaRef, 0.0f);
    EXPECT_EQ(DeviceState(RS_ALPHA_TEST_ENABLE), 0u);
}

TEST_F(RenderStateTest, StageTexturesBindWithTheirSamplerStates)
{
    TextureEntry a, b;
    a.pTexture = MakeTexture();
    a.iAddressU = TEX_ADDRESS_WRAP;
    a.iAddressV = TEX_ADDRESS_MIRROR;
    a.iMipFilter = TEX_FILTER_POINT;
    // b is a copy of a that differs in its texture and mip filter alone, so the switch from a to b
    // further down has exactly one sampler state to send.
    b = a;
    b.pTexture = MakeTexture();
    b.iMipFilter = TEX_FILTER_LINEAR;

    EXPECT_TRUE(SetStageTexture(3, &a));
    EXPECT_EQ(Checked()->GetCurrentFrame().draws.size(), 0u);
    Texture* pBound = nullptr;
    m_pDevice->GetTexture(3, &pBound);
    EXPECT_EQ(pBound, a.pTexture);
    // GetTexture adds a reference for the caller. Without this release the texture would outlive
    // the one dropped in TearDown.
    SafeRelease(pBound);
    u32 u = 0;
    m_pDevice->GetSamplerState(3, SAMP_ADDRESS_U, &u);
    EXPECT_EQ(u, u32(ADDRESS_WRAP));
    m_pDevice->GetSamplerState(3, SAMP_ADDRESS_V, &u);
    EXPECT_EQ(u, u32(ADDRESS_MIRROR));
    // The test sets no min filter on a, yet the stage must read back a linear one.
    m_pDevice->GetSamplerState(3, SAMP_MIN_FILTER, &u);
    EXPECT_EQ(u, u32(FILTER_LINEAR));

    // Same entry, null entry: nothing sent. Another entry: only the differing code.
    m_pRecorder->Clear();
    EXPECT_TRUE(SetStageTexture(3, &a));
    // A null entry counts as success and leaves the stage as it is; it does not unbind the
    // texture.
    EXPECT_TRUE(SetStageTexture(3, nullptr));
    SetTextureEntry(nullptr, 3);
    EXPECT_TRUE(m_pRecorder->calls.empty());
    EXPECT_TRUE(SetStageTexture(3, &b));
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::SAMPLER_STATE), 1u);
    // The index pins the order too: the sampler state goes out ahead of the texture.
    EXPECT_EQ(m_pRecorder->calls[0].uB, u32(SAMP_MIP_FILTER));
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::TEXTURE), 1u);

    m_pRecorder->Clear();
    // Stages run from 0 to 7, so 8 and -1 are the nearest values outside.
    EXPECT_FALSE(SetStageTexture(8, &a));
    EXPECT_FALSE(SetStageTexture(-1, &a));
    EXPECT_TRUE(m_pRecorder->calls.empty());
}

// Code that binds a stage on the device past the cache forgets the stage:
// the entry bound before is then sent again, texture and every sampler code.
TEST_F(RenderStateTest, ForgottenStageSendsItsEntryAgain)
{
    TextureEntry a;
    a.pTexture = MakeTexture();
    a.iAddressU = TEX_ADDRESS_WRAP;
    EXPECT_TRUE(SetStageTexture(2, &a));
    Texture* pOther = MakeTexture();
    // These two direct calls make the device disagree with the cache. Without ForgetStageTexture
    // the cache would still take a as bound and send nothing, as the repeated entry in the test
    // before shows.
    m_pDevice->SetTexture(2, pOther);
    m_pDevice->SetSamplerState(2, SAMP_ADDRESS_U, ADDRESS_CLAMP);
    ForgetStageTexture(2);
    m_pRecorder->Clear();
    EXPECT_TRUE(SetStageTexture(2, &a));
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::TEXTURE), 1u);
    // Every sampler code is expected, not just the address mode changed above, since the cache
    // cannot know which states were altered behind it.
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::SAMPLER_STATE), u32(SAMPLER_CODE_COUNT));
    Texture* pBound = nullptr;
    m_pDevice->GetTexture(2, &pBound);
    EXPECT_EQ(pBound, a.pTexture);
    SafeRelease(pBound);
    u32 u = 0;
    m_pDevice->GetSamplerState(2, SAMP_ADDRESS_U, &u);
    EXPECT_EQ(u, u32(ADDRESS_WRAP));
    // Stages out of range are left alone.
    ForgetStageTexture(-1);
    ForgetStageTexture(RENDER_STAGE_COUNT);
}

TEST_F(RenderStateTest, TextureOfSetBindsResolvedEntriesInRange)
{
    TextureEntry target;
    target.pTexture = MakeTexture();
    TextureEntry set[2];
    // Binding goes through pResolved, so the set's own entries need no texture here.
    set[0].pResolved = &target;
    set[1].pResolved = nullptr;
    // The arguments are the set, its entry count, the index and the stage. The five calls cover an
    // index equal to the count, a negative index, an entry without a resolved target, an empty set
    // and a null set; none may bind a texture.
    SetTextureOfSet(set, 2, 2, 0);
    SetTextureOfSet(set, 2, -1, 0);
    SetTextureOfSet(set, 2, 1, 0);
    SetTextureOfSet(set, 0, 0, 0);
    SetTextureOfSet(nullptr, 2, 0, 0);
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::TEXTURE), 0u);
    SetTextureOfSet(set, 2, 0, 1);
    // The cache stores the address of the resolved entry, not of set[0], so the entry has to stay
    // alive while it is cached as bound.
    EXPECT_EQ(GetRenderStateCache().apStageTexture[1], &target);
}

TEST_F(RenderStateTest, VertexTexturesUseIndicesOneToFour)
{
    TextureEntry e;
    e.pTexture = MakeTexture();
    // Index 0 and index 5 are refused, and index 1 maps to VERTEX_SAMPLER0, so the sampler is the
    // index minus one.
    EXPECT_FALSE(SetVertexTextureEntry(0, &e));
    EXPECT_FALSE(SetVertexTextureEntry(5, &e));
    EXPECT_TRUE(m_pRecorder->calls.empty());

    EXPECT_TRUE(SetVertexTextureEntry(1, &e));
    Texture* pBound = nullptr;
    m_pDevice->GetTexture(VERTEX_SAMPLER0, &pBound);
    EXPECT_EQ(pBound, e.pTexture);
    SafeRelease(pBound);
    u32 u = 0;
    m_pDevice->GetSamplerState(VERTEX_SAMPLER0, SAMP_ADDRESS_U, &u);
    // e keeps its default address mode, which must read back as clamp.
    EXPECT_EQ(u, u32(ADDRESS_CLAMP));

    m_pRecorder->Clear();
    EXPECT_TRUE(SetVertexTextureEntry(1, &e));
    EXPECT_TRUE(m_pRecorder->calls.empty());
}

TEST_F(RenderStateTest, StencilStatesGoThroughTheirCaches)
{
    // The first argument is the compare function and the last the pass operation: 7 becomes
    // CMP_ALWAYS and 2 becomes STENCILOP_REPLACE.
    SetStencilOps(7, 0, 0, 2);
    EXPECT_EQ(DeviceState(RS_STENCIL_FUNC), u32(CMP_ALWAYS));
    EXPECT_EQ(DeviceState(RS_STENCIL_PASS), u32(STENCILOP_REPLACE));
    EXPECT_EQ(DeviceState(RS_STENCIL_MASK), 0xFFFFFFFFu);
    m_pRecorder->Clear();
    SetStencilOps(7, 0, 0, 2);
    EXPECT_TRUE(m_pRecorder->calls.empty());

    SetStencilRef(0x1FF);  // low byte
    SetStencilRef(255);
    // 0x1FF keeps its low byte, 0xFF or 255, so the following call with 255 is a repeat and a
    // single value is recorded.
    EXPECT_EQ(m_pRecorder->RenderStateValues(RS_STENCIL_REF), std::vector<u32>{255});

    // The stored reference is separate from the one sent; ResetStencil sends the stored state.
    SetStencilRefValue(0x142);
    EXPECT_EQ(GetRenderStateCache().uStencilRefValue, 0x42);
    ResetStencil();
    EXPECT_EQ(DeviceState(RS_STENCIL_REF), 0u);
    EXPECT_EQ(DeviceState(RS_STENCIL_FUNC), u32(CMP_ALWAYS));
    EXPECT_EQ(DeviceState(RS_STENCIL_FAIL), u32(STENCILOP_KEEP));
    // ResetStencil must undo the replace operation set at the top of the test, so the pass
    // operation reads zero here.
    EXPECT_EQ(DeviceState(RS_STENCIL_PASS), u32(STENCILOP_ZERO));

    m_pRecorder->Clear();
    SetStencilEnable(1);
    SetStencilEnable(1);
    // Unlike the operations and the reference, the enable switch is sent on every call: two calls,
    // two values.
    EXPECT_EQ(m_pRecorder->RenderStateValues(RS_STENCIL_ENABLE), (std::vector<u32>{1, 1}));
}

TEST_F(RenderStateTest, ResetAndScreenSpaceStates)
{
    // Render mode 3 and blend set 0 differ from the reset values, so the checks below can tell
    // whether the reset really ran over them.
    SetRenderMode(3);
    SetAlternateBlendSet(0);
    ResetRenderStates();
    EXPECT_EQ(DeviceState(RS_DEPTH_FUNC), u32(CMP_LESS_EQUAL));
    EXPECT_EQ(DeviceState(RS_DEPTH_WRITE_ENABLE), 1u);
    EXPECT_EQ(DeviceState(RS_CULL_MODE), u32(CULL_CW));
    EXPECT_EQ(DeviceState(RS_COLOR_WRITE_ENABLE), 0xFu);
    // This is the byte for the cached reference 4/255 checked below; as it is above zero, the
    // alpha test is on.
    EXPECT_EQ(DeviceState(RS_ALPHA_REF), 4u);
    EXPECT_EQ(DeviceState(RS_ALPHA_TEST_ENABLE), 1u);
    EXPECT_EQ(DeviceState(RS_ALPHA_FUNC), u32(CMP_GREATER));
    EXPECT_EQ(DeviceState(RS_ALPHA_BLEND_ENABLE), 1u);
    EXPECT_EQ(DeviceState(RS_DEPTH_ENABLE), u32(DEPTH_ON));
    EXPECT_EQ(GetRenderMode(), 0u);
    EXPECT_EQ(GetAlternateBlendSet(), 1);
    EXPECT_FLOAT_EQ(GetRenderStateCache().fAlphaRef, 4.0f / 255.0f);
    const s32* p = GetRenderStateCache().aiStencilParams;
    EXPECT_EQ((std::vector<s32>{p[0], p[1], p[2], p[3]}), (std::vector<s32>{7, 0, 0, 1}));
    Viewport vp;
    m_pDevice->GetViewport(&vp);
    EXPECT_EQ(vp.uWidth, u32(TEST_SCREEN_WIDTH));
    EXPECT_EQ(vp.uHeight, u32(TEST_SCREEN_HEIGHT));

    // Called straight after the reset on purpose: the depth, cull and alpha test states checked
    // here all start from a different value, so a state that is not sent would show.
    Set2DRenderState(4);
    EXPECT_EQ(Get2DDrawType(), 4);
    EXPECT_EQ(DeviceState(RS_DEPTH_FUNC), u32(CMP_ALWAYS));
    EXPECT_EQ(DeviceState(RS_DEPTH_WRITE_ENABLE), 0u);
    EXPECT_EQ(DeviceState(RS_CULL_MODE), u32(CULL_CCW));
    EXPECT_EQ(DeviceState(RS_ALPHA_TEST_ENABLE), 0u);
    EXPECT_EQ(DeviceState(RS_STENCIL_PASS), u32(STENCILOP_KEEP));
    EXPECT_EQ(GetRenderStateCache().fAlphaRef, 0.0f);
}

TEST_F(RenderStateTest, ViewportAndMipBias)
{
    SetViewport(10.7f, 20.2f, 100.9f, 50.5f);
    Viewport vp;
    m_pDevice->GetViewport(&vp);
    // The device viewport takes whole numbers cut off, not rounded: 10.7 gives 10 and 100.9 gives
    // 100, where rounding would give 11 and 101. The cache keeps the uncut floats.
    EXPECT_EQ((std::vector<u32>{vp.uX, vp.uY, vp.uWidth, vp.uHeight}), (std::vector<u32>{10, 20, 100, 50}));
    EXPECT_EQ(vp.fMinZ, 0.0f);
    EXPECT_EQ(vp.fMaxZ, 1.0f);
    EXPECT_FLOAT_EQ(GetRenderStateCache().afViewport[0], 10.7f);

    SetMipLodBias(3.0f);
    for (u32 s = 0; s < 8; ++s) {
        u32 u = 0;
        m_pDevice->GetSamplerState(s, SAMP_MIPMAP_LOD_BIAS, &u);
        // A bias of 3.0 reaches all eight stages as 1.0. Sampler states are u32, so the float
        // travels as its bit pattern and not as the integer 1.
        EXPECT_EQ(u, std::bit_cast<u32>(1.0f)) << s;
    }
}

TEST_F(RenderStateTest, InitCreatesTheDeclarationsAndSamplerDefaults)
{
    for (s32 i = 0; i < VERTEX_DECL_COUNT; ++i) {
        VertexDeclaration* pDecl = GetRenderStateCache().apDecl[i];
        ASSERT_NE(pDecl, nullptr) << i;
        // One slot more than the largest declaration, because GetDeclaration also returns the end
        // marker. That is why uCount must be iExpected + 1, while the loop below leaves the marker
        // out.
        VertexElement elements[MAX_VERTEX_ELEMENTS + 1];
        u32 uCount = 0;
        ASSERT_EQ(pDecl->GetDeclaration(elements, &uCount), RESULT_OK);
        s32 iExpected = 0;
        const VertexElement* pExpected = GetVertexDeclElements(i, &iExpected);
        ASSERT_EQ(uCount, u32(iExpected + 1)) << i;
        u32 uEnd = 0;
        for (s32 e = 0; e < iExpected; ++e) {
            EXPECT_EQ(elements[e].uOffset, pExpected[e].uOffset);
            EXPECT_EQ(elements[e].uType, pExpected[e].uType);
            EXPECT_EQ(elements[e].uUsage, pExpected[e].uUsage);
            // Tracks the furthest byte that the elements read. An element at offset 12 that takes
            // 4 bytes ends at 16, so its vertex must be at least 16 bytes long or the device would
            // read into the next one.
            uEnd = std::max(uEnd, elements[e].uOffset + DeclTypeSize(elements[e].uType));
        }
        EXPECT_LE(uEnd, GetVertexDeclStride(i)) << "declaration " << i << " reads past its stride";
    }
    u32 u = 1;
    m_pDevice->GetSamplerState(5, SAMP_MAG_FILTER, &u);
    EXPECT_EQ(u, u32(FILTER_NONE));
    m_pDevice->GetSamplerState(5, SAMP_ADDRESS_V, &u);
    EXPECT_EQ(u, u32(ADDRESS_WRAP));

    SetVertexDeclarationIndex(9);
    SetVertexDeclarationIndex(9);
    SetVertexDeclarationIndex(18);
    // The second 9 is a repeat and 18 is refused, so a single declaration is sent and it is still
    // the last recorded call.
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::DECLARATION), 1u);
    EXPECT_EQ(m_pRecorder->calls.back().pObject, GetRenderStateCache().apDecl[9]);
}

TEST(VertexDeclTest, FindsDeclarationsByElements)
{
    // Builds an element on stream 0. Offsets default to 0 for all elements, which does no harm as
    // the lookup ignores them.
    auto E = [](s32 iType, s16 iCount, s32 iUsage, s16 iIndex = 0, u16 uOffset = 0) {
        return VertexElementDesc{0, uOffset, iType, iCount, iUsage, iIndex};
    };
    const VertexElementDesc pos = E(VERTEX_TYPE_FLOAT, 3, VERTEX_USAGE_POSITION);
    const VertexElementDesc nrm = E(VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_NORMAL);
    const VertexElementDesc uv = E(VERTEX_TYPE_HALF, 2, VERTEX_USAGE_TEXCOORD);
    const VertexElementDesc uv1 = E(VERTEX_TYPE_HALF, 2, VERTEX_USAGE_TEXCOORD, 1);
    const VertexElementDesc col = E(VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_COLOR);
    const VertexElementDesc bw = E(VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_BLEND_WEIGHT);
    const VertexElementDesc bi = E(VERTEX_TYPE_UBYTE, 4, VERTEX_USAGE_BLEND_INDICES);
    // The expected value is the declaration index, or -1 when no declaration has the same elements
    // in the same order. One element more or less selects another index: position, colour and
    // texture coordinate give 10, and with a normal after the position they give 9.
    struct Case {
        std::vector<VertexElementDesc> elements;
        s32 iExpected;
    } cases[] = {
        {{pos, bw, bi, nrm, col, uv}, 8},
        {{pos, nrm, col, uv}, 9},
        {{pos, col, uv}, 10},
        {{pos, col}, 11},
        {{pos, bw, bi, col, uv}, 12},
        {{pos, bw, bi, nrm, uv}, 13},
        {{pos, bw, bi, nrm, uv, uv1}, 14},
        {{pos, bw, bi, uv}, 15},
        {{pos, nrm, uv}, 16},
        {{pos, uv}, 17},
        {{pos, E(VERTEX_TYPE_FLOAT, 4, VERTEX_USAGE_COLOR)}, 0},
        // Offsets are not compared.
        {{E(VERTEX_TYPE_FLOAT, 3, VERTEX_USAGE_POSITION, 0, 40), E(VERTEX_TYPE_HALF, 2, VERTEX_USAGE_TEXCOORD, 0, 4)},
         17},
        {{pos, E(VERTEX_TYPE_COLOR, 4, VERTEX_USAGE_COLOR)}, -1},   // no declaration reads D3D colours
        {{pos, E(VERTEX_TYPE_HALF, 3, VERTEX_USAGE_TEXCOORD)}, -1}, // no type for three halves
        {{pos, E(VERTEX_TYPE_FLOAT, 5, VERTEX_USAGE_TEXCOORD)}, -1},
        {{pos, uv1}, -1},                                           // usage index differs
        {{pos, E(VERTEX_TYPE_HALF, 2, 12)}, -1},                    // unknown usage
        {{uv, pos}, -1},                                            // order matters
        {{pos}, -1},
        {{}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindVertexDeclaration(c.elements.data(), s32(c.elements.size())), c.iExpected)
            << "elements " << c.elements.size() << " expected " << c.iExpected;
    }
    // Position and uv on stream 0 would match declaration 17; moving uv to stream 1 alone must
    // make the search fail.
    VertexElementDesc onStream1 = uv;
    onStream1.uStream = 1;
    const VertexElementDesc list[] = {pos, onStream1};
    EXPECT_EQ(FindVertexDeclaration(list, 2), -1);
    EXPECT_EQ(FindVertexDeclaration(nullptr, 2), -1);
}

}  // namespace
