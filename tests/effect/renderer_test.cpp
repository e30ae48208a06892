// The renderer over the headless device: state shadow, draws, caches.
#include "runtime_fixture.h"

#include <cstring>

#include "effect/runtime/bm3_shader_bank.h"

namespace {

// The draw tests share one path: SetUp builds a vertex buffer and a shader program, Ready hands
// the renderer a complete set of requests, Bm3RendererDraw turns them into device calls, and
// LastDraw reads back what the headless device recorded. Requests stay set from one draw to the
// next, so a test can call Ready once and then change just the state it is about. Draws are issued
// between Bm3RendererBeginScene and Bm3RendererEndScene.
class Bm3RendererTest : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // A fatal assertion in SetUp keeps the test body from running, so the tests can use the
        // renderer, buffer and program without checking them again.
        ASSERT_TRUE(Init());
        m_pBuffer = Bm3CreateDynamicVertexBuffer(Renderer(), 0, 16 * 64);
        ASSERT_NE(m_pBuffer, nullptr);
        m_vs = MakeEffectBankShader(0, 0);
        m_ps = MakeEffectBankShader(1, 0);
        Bm3VertexElement elements[BM3_MAX_VERTEX_ELEMENTS];
        Bm3ProgramDesc desc{};
        desc.uKey = 7;
        desc.pVertexTokens = m_vs.data();
        desc.uVertexSize = static_cast<u32>(m_vs.size());
        desc.pPixelTokens = m_ps.data();
        desc.uPixelSize = static_cast<u32>(m_ps.size());
        desc.pElements = elements;
        // This call fills the elements array, which is uninitialised until then, and returns how
        // many entries are valid. It has to come before the program is created from desc.
        desc.uElementCount = Bm3BuildVertexElements(0, elements);
        m_pProgram = Bm3CreateShaderProgram(Renderer(), desc);
        ASSERT_NE(m_pProgram, nullptr);
    }

    // A triangle list of n vertices with a program and pixel constants.
    void Ready(u32 n, u32 uPrimitive = 1)
    {
        // Sets everything a draw needs, so calling it again also repairs whatever a test has
        // cleared, such as the program or the vertex buffer.
        Bm3Renderer* r = Renderer();
        Bm3SetVertexBuffer(r, m_pBuffer, 0, 0);
        Bm3SetVertexStride(r, 16);
        Bm3SetVertexCount(r, n);
        Bm3SetPrimitive(r, uPrimitive);
        Bm3SetShaderProgram(r, m_pProgram);
        Bm3SetPixelConstants(r, m_afPixel, sizeof(m_afPixel));
        Bm3SetVertexConstants(r, m_afVertex, sizeof(m_afVertex));
    }

    plat::DrawRecord LastDraw()
    {
        const plat::FrameRecord f = Frame();
        // ASSERT cannot be used in a function that returns a value, so an empty frame records a
        // failure and yields a blank record instead of reading back() of an empty list.
        EXPECT_FALSE(f.draws.empty());
        return f.draws.empty() ? plat::DrawRecord{} : f.draws.back();
    }

    Bm3VertexBuffer* m_pBuffer = nullptr;
    Bm3ShaderProgram* m_pProgram = nullptr;
    std::vector<u8> m_vs, m_ps;
    // Ready passes sizeof these arrays, so they must stay true arrays and not become pointers: 40
    // floats are 160 bytes, 104 floats are 416.
    f32 m_afPixel[40] = {};
    f32 m_afVertex[104] = {};
};

TEST_F(Bm3RendererTest, FirstDrawOfASceneSendsEveryStateLaterDrawsOnlyChanges)
{
    Bm3Renderer* r = Renderer();
    Bm3RendererBeginScene(r);
    Ready(3);
    Bm3SetCullMode(r, 1);
    Bm3SetBlendMode(r, 4);
    Bm3SetDepthTest(r, 2);
    Bm3RendererDraw(r, nullptr);
    plat::DrawRecord d = LastDraw();
    ASSERT_TRUE(d.Ok()) << d.pszError;
    EXPECT_EQ(d.RenderState(plat::RS_CULL_MODE), plat::CULL_CW);
    EXPECT_EQ(d.RenderState(plat::RS_SRC_BLEND), plat::BLEND_ONE);
    EXPECT_EQ(d.RenderState(plat::RS_DEPTH_FUNC), plat::CMP_LESS_EQUAL);

    // Behind the renderer's back: an unchanged request is not sent again.
    m_pDevice->SetRenderState(plat::RS_CULL_MODE, plat::CULL_CCW);
    m_pDevice->SetRenderState(plat::RS_DEPTH_FUNC, plat::CMP_NEVER);
    // Depth is the one request that changes, so it overwrites CMP_NEVER, while the cull mode keeps
    // the value planted on the device.
    Bm3SetDepthTest(r, 3);
    Bm3RendererDraw(r, nullptr);
    d = LastDraw();
    EXPECT_EQ(d.RenderState(plat::RS_CULL_MODE), plat::CULL_CCW);
    EXPECT_EQ(d.RenderState(plat::RS_DEPTH_FUNC), plat::CMP_GREATER);
    Bm3RendererEndScene(r);

    // A new scene sends everything, even values equal to the last scene's.
    Bm3RendererBeginScene(r);
    // Nothing is requested anew here. Cull mode 1 is still set from the last scene, and sending it
    // again replaces the planted CULL_CCW.
    Bm3RendererDraw(r, nullptr);
    d = LastDraw();
    EXPECT_EQ(d.RenderState(plat::RS_CULL_MODE), plat::CULL_CW);
    Bm3RendererEndScene(r);
}

TEST_F(Bm3RendererTest, PrimitiveCountsFollowTheVertexCount)
{
    struct Case {
        u32 uPrimitive, uVertices;
        plat::PrimitiveType eType;
        u32 uPrimitives;  // 0: no device draw
    };
    // A list needs three vertices per triangle, so 7 give 2 with one left over; a strip gives n -
    // 2, so 5 give 3. The strip with 0 vertices matters because 0 - 2 would wrap to a huge
    // unsigned count. The point case stays last for the check after the loop.
    const Case cases[] = {
        {1, 7, plat::PRIM_TRIANGLE_LIST, 2},
        {1, 2, plat::PRIM_TRIANGLE_LIST, 0},
        {2, 2, plat::PRIM_TRIANGLE_STRIP, 0},
        {2, 0, plat::PRIM_TRIANGLE_STRIP, 0},
        {2, 5, plat::PRIM_TRIANGLE_STRIP, 3},
        {0, 5, plat::PRIM_POINT_LIST, 5},
    };
    Bm3RendererBeginScene(Renderer());
    for (const Case& c : cases) {
        // Draws pile up in the frame record across the cases, so each case compares with the count
        // just before it.
        const size_t uBefore = Frame().draws.size();
        Ready(c.uVertices, c.uPrimitive);
        // The 99s make a draw that leaves the stats unwritten show up as a mismatch.
        Bm3DrawStats stats{99, 99, 99};
        Bm3RendererDraw(Renderer(), &stats);
        const plat::FrameRecord f = Frame();
        // The vertex count is reported even when it is too small for one primitive: a list of 2
        // vertices reports 2 and draws nothing.
        EXPECT_EQ(stats.uElements, c.uVertices) << c.uPrimitive << "/" << c.uVertices;
        if (c.uPrimitives == 0) {
            EXPECT_EQ(f.draws.size(), uBefore) << c.uPrimitive << "/" << c.uVertices;
            continue;
        }
        ASSERT_EQ(f.draws.size(), uBefore + 1);
        EXPECT_TRUE(f.draws.back().Ok()) << f.draws.back().pszError;
        EXPECT_EQ(f.draws.back().ePrimitive, c.eType);
        EXPECT_EQ(f.draws.back().uPrimitiveCount, c.uPrimitives);
        if (c.uPrimitive == 0) {
            EXPECT_EQ(f.draws.back().RenderState(plat::RS_POINT_SPRITE_ENABLE), 1u);
        }
    }
    // Point sprites are switched off again after their draw.
    u32 uSprites = 1;
    // uSprites starts at 1, so a query that writes nothing cannot pass for a cleared state.
    m_pDevice->GetRenderState(plat::RS_POINT_SPRITE_ENABLE, &uSprites);
    EXPECT_EQ(uSprites, 0u);
    Bm3RendererEndScene(Renderer());
}

TEST_F(Bm3RendererTest, RefusedStatesDrawNothingAndReportNoElements)
{
    Bm3Renderer* r = Renderer();
    Bm3RendererBeginScene(r);
    Ready(3);
    Bm3SetShaderProgram(r, nullptr);
    Bm3DrawStats stats{};
    Bm3RendererDraw(r, &stats);
    EXPECT_EQ(stats.uElements, 0u);
    // Puts the program back, so that the missing vertex buffer is the sole reason for the next
    // refusal.
    Ready(3);
    Bm3SetVertexBuffer(r, nullptr, 0, 0);
    Bm3RendererDraw(r, &stats);
    EXPECT_EQ(stats.uElements, 0u);
    EXPECT_EQ(Frame().draws.size(), 0u);

    // An indexed point draw draws nothing but reports its index count.
    const u16 aIndices[3] = {0, 1, 2};
    Bm3IndexBuffer* pIndices = Bm3CreateIndexBuffer(r, 0, 3, 2, aIndices);
    ASSERT_NE(pIndices, nullptr);
    Ready(3, 0);
    Bm3SetIndexBuffer(r, pIndices, 0);
    Bm3SetIndexCount(r, 3);
    Bm3RendererDrawIndexed(r, &stats);
    EXPECT_EQ(stats.uElements, 3u);
    EXPECT_EQ(Frame().draws.size(), 0u);
    // The index buffer and index count remain set, so the primitive type alone decides that this
    // draw goes through.
    Bm3SetPrimitive(r, 1);
    Bm3RendererDrawIndexed(r, &stats);
    ASSERT_EQ(Frame().draws.size(), 1u);
    EXPECT_TRUE(Frame().draws[0].Ok()) << Frame().draws[0].pszError;
    EXPECT_EQ(Frame().draws[0].eIndexFormat, plat::FMT_INDEX16);
    Bm3RendererEndScene(r);
}

TEST_F(Bm3RendererTest, AlphaTestRegisterAndReference)
{
    Bm3Renderer* r = Renderer();
    Bm3RendererBeginScene(r);
    Ready(3);
    Bm3SetAlphaTest(r, 3, 0.5f);
    Bm3RendererDraw(r, nullptr);
    plat::DrawRecord d = LastDraw();
    // The pixel constants from Ready are all zero, so the 0.5 and 2 in this register come from the
    // alpha test.
    const f32* c0 = d.PsConstant(0);
    EXPECT_FLOAT_EQ(c0[0], 0.5f);
    EXPECT_FLOAT_EQ(c0[1], 0.0f);
    EXPECT_FLOAT_EQ(c0[2], 2.0f);
    EXPECT_FLOAT_EQ(c0[3], 0.0f);
    // The reference is scaled to 255 and cut, not rounded: 0.5 * 255 = 127.5 becomes 127, and 0.25
    // * 255 = 63.75 becomes 63 further down.
    EXPECT_EQ(d.RenderState(plat::RS_ALPHA_REF), 127u);
    EXPECT_EQ(d.RenderState(plat::RS_ALPHA_FUNC), plat::CMP_GREATER);
    EXPECT_EQ(d.RenderState(plat::RS_ALPHA_TEST_ENABLE), 1u);

    // A new reference with the same test reaches the device.
    Bm3SetAlphaTest(r, 3, 0.25f);
    Bm3RendererDraw(r, nullptr);
    EXPECT_EQ(LastDraw().RenderState(plat::RS_ALPHA_REF), 63u);
    EXPECT_FLOAT_EQ(LastDraw().PsConstant(0)[0], 0.25f);
    Bm3RendererEndScene(r);

    struct Row {
        u32 uTest;
        f32 afExpected[4];
    };
    // The third value is shared by tests 1 and 2, which differ in the threshold alone: 0.5 gives
    // 0.4921875 for 1 and 0.49609375 for 2. Test 4 likewise shares its 2 with test 3, checked
    // through the draw above.
    const Row rows[] = {{1, {0.5f - 2.0f / 256, 0, 1, 0}}, {2, {0.5f - 1.0f / 256, 0, 1, 0}},
                        {4, {0.5f - 1.0f / 256, 0, 2, 0}}, {5, {0.5f, 1, 3, 0}},
                        {6, {0.5f, 0, 4, 0}},              {0, {0.5f, 0, 0, 0}}};
    for (const Row& row : rows) {
        f32 af[4];
        Bm3AlphaTestRegister(row.uTest, 0.5f, af);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(af[i], row.afExpected[i]) << row.uTest << "[" << i << "]";
        }
    }
}

TEST_F(Bm3RendererTest, AStageSetToNoTextureIsEmptied)
{
    Bm3Renderer* r = Renderer();
    plat::Texture* pTexture = MakeTexture();
    Bm3RendererBeginScene(r);
    Ready(3);
    Bm3SetStageTexture(r, pTexture, 0);
    Bm3DrawStats stats{};
    Bm3RendererDraw(r, &stats);
    EXPECT_EQ(LastDraw().Texture(0), pTexture->GetSerial());
    EXPECT_EQ(stats.uTextureBinds, 1u);
    EXPECT_EQ(stats.uProgramBinds, 1u);
    Bm3SetStageTexture(r, nullptr, 0);
    Bm3RendererDraw(r, &stats);
    EXPECT_EQ(LastDraw().Texture(0), 0u);
    // The program is unchanged and is not bound again. The same stats object held 1 after the
    // first draw, so each draw overwrites the counts and does not add to them.
    EXPECT_EQ(stats.uProgramBinds, 0u);
    Bm3RendererEndScene(r);
}

TEST_F(Bm3RendererTest, LookupsAnswerOnlyExactKeysAndLeaveTheListSorted)
{
    Bm3Renderer* r = Renderer();
    plat::Texture* pTexture = MakeTexture();
    // The keys are created out of order, and 0x90000000 would be negative as a signed number, so a
    // signed comparison would sort it first.
    const u32 auKeys[] = {50, 10, 0x90000000u, 30, 20};
    for (u32 k : auKeys) {
        ASSERT_NE(Bm3CreateTextureRef(r, k, pTexture), nullptr);
    }
    EXPECT_EQ(Bm3FindTextureRef(r, 5), nullptr);
    EXPECT_EQ(Bm3FindTextureRef(r, 0xF0000000u), nullptr);
    EXPECT_EQ(Bm3FindTextureRef(r, 25), nullptr);  // between keys: not the next one
    ASSERT_NE(Bm3FindTextureRef(r, 0x90000000u), nullptr);
    u32 uLast = 0;
    // The list is circular and its head is a bare node inside the renderer, so the walk ends on
    // returning to the head. It runs after the lookups and says nothing about the order right
    // after creation.
    for (Bm3ListNode* p = r->textures.pNext; p != &r->textures; p = p->pNext) {
        // The cast works only while the list node sits at the very start of Bm3TextureRef.
        const u32 uKey = reinterpret_cast<Bm3TextureRef*>(p)->uKey;
        EXPECT_GE(uKey, uLast);
        uLast = uKey;
    }
    Bm3TextureRef* p30 = Bm3FindTextureRef(r, 30);
    p30->uRefCount = 0;  // already at zero: destroyed at once
    Bm3ReleaseTextureRef(p30);
    EXPECT_EQ(Bm3FindTextureRef(r, 30), nullptr);
    EXPECT_EQ(Bm3ListCount(&r->textures), 4u);
}

TEST_F(Bm3RendererTest, FailedCreationsLeaveNothingBehind)
{
    Bm3Renderer* r = Renderer();
    // Baseline of live device objects, compared after the failures to show that none of them
    // leaked a half-built buffer.
    const size_t uLive = Host().live.size();
    EXPECT_EQ(Bm3CreateStaticVertexBuffer(r, 0, 16, nullptr), nullptr);
    EXPECT_EQ(Bm3CreateIndexBuffer(r, 0, 3, 2, nullptr), nullptr);
    EXPECT_EQ(Bm3CreateTextureRef(r, 1, nullptr), nullptr);
    m_pChecked->FailNextAllocations(1);
    EXPECT_EQ(Bm3CreateDynamicVertexBuffer(r, 0, 64), nullptr);  // the second device buffer fails
    EXPECT_EQ(Host().live.size(), uLive);
    EXPECT_EQ(Bm3ListCount(&r->vertexBuffers), 1u);
    // The dynamic buffer from SetUp counts twice, once per device buffer: 2 * 16 * 64 = 2048
    // bytes. The failed requests must add nothing.
    EXPECT_EQ(Bm3RendererVertexBytes(r), 2u * 16 * 64);

    // A static buffer holds its data; locking the missing slot answers null.
    const u8 aData[32] = {1, 2, 3};
    Bm3VertexBuffer* pStatic = Bm3CreateStaticVertexBuffer(r, 0, sizeof(aData), aData);
    ASSERT_NE(pStatic, nullptr);
    // A static buffer has slot 0 alone, while the dynamic one also has slot 1. Only the lock that
    // succeeds is paired with an unlock.
    EXPECT_EQ(Bm3LockVertexBuffer(pStatic, 1), nullptr);
    EXPECT_NE(Bm3LockVertexBuffer(m_pBuffer, 1), nullptr);
    Bm3UnlockVertexBuffer(m_pBuffer, 1);
    Bm3ReleaseVertexBuffer(pStatic);
    // The count is back to the one buffer that SetUp made, so releasing the static buffer also
    // unlinked it.
    EXPECT_EQ(Bm3ListCount(&r->vertexBuffers), 1u);
}

}  // namespace
