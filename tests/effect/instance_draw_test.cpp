// An instance's transform, its constant blocks and the draw of one particle batch.
#include <cmath>
#include <memory>

#include "effect/runtime/bm3_draw_batch.h"
#include "effect/runtime/bm3_instance.h"
#include "effect/runtime/bm3_root.h"
#include "runtime_fixture.h"

namespace {

constexpr f32 PI = 3.14159265f;

void ExpectNear4(const f32* p, f32 x, f32 y, f32 z, f32 w, f32 tol = 1e-5f)
{
    EXPECT_NEAR(p[0], x, tol);
    EXPECT_NEAR(p[1], y, tol);
    EXPECT_NEAR(p[2], z, tol);
    EXPECT_NEAR(p[3], w, tol);
}

// Covers both sources of an instance's transform: its own position, rotation and scale, and a
// matrix supplied by the host. In both cases the scale is reported separately and the rows of the
// world matrix carry only the rotation.
TEST(Bm3InstanceTransform, EulerRowsAndHostMatrixAxes)
{
    auto pInternal = std::make_unique<Bm3InstanceInternal>();
    Bm3Instance inst;
    inst.pInternal = pInternal.get();
    inst.afRotation[1] = PI / 2;
    inst.afPosition[0] = 5.0f;
    inst.afScale[2] = 3.0f;
    f32 w[16];
    f32 s[3];
    Bm3InstanceWorldTransform(&inst, w, s);
    // A quarter turn about y sends the x axis to -z and the z axis to +x. The third row stays of
    // length 1 although the z scale is 3, because the scale goes to s.
    ExpectNear4(w + 0, 0, 0, -1, 0);
    ExpectNear4(w + 4, 0, 1, 0, 0);
    ExpectNear4(w + 8, 1, 0, 0, 0);
    ExpectNear4(w + 12, 5, 0, 0, 1);
    EXPECT_EQ(s[2], 3.0f);

    // Three rows for three cases: length 2 is divided out and reported as the scale, a length
    // within the tolerance is kept bit for bit, and length 0 is kept because it cannot be divided.
    f32 host[16] = {2, 0, 0, 0, 0, 1.0000005f, 0, 0, 0, 0, 0, 0, 7, 8, 9, 1};
    inst.pMatrix = host;
    Bm3InstanceWorldTransform(&inst, w, s);
    ExpectNear4(w + 0, 1, 0, 0, 0);
    EXPECT_EQ(w[5], 1.0000005f);    // within 1e-6 of 1: left as is
    ExpectNear4(w + 8, 0, 0, 0, 0); // a row of length 0 is left as is
    EXPECT_NEAR(s[0], 2.0f, 1e-6f);
    EXPECT_EQ(s[2], 0.0f);
    ExpectNear4(w + 12, 7, 8, 9, 1);
    // From now on the host part points at the instance's own copy, unchanged.
    EXPECT_EQ(inst.pMatrix, pInternal->afMatrix);
    EXPECT_EQ(pInternal->afMatrix[0], 2.0f);
    // Writing to the host's array no longer has an effect, since pMatrix now points at the copy: x
    // stays 7. To move the instance, the host has to set pMatrix again.
    host[12] = 100.0f;
    Bm3InstanceWorldTransform(&inst, w, s);
    EXPECT_EQ(w[12], 7.0f);
}

TEST(Bm3InstanceTransform, RootTransformAndScaleAgreeOnTheBasis)
{
    Bm3Root root;
    Bm3RootInit(&root, nullptr);
    // 90 degrees about y (rows as the Euler case above), placed at (1, 2, 3).
    const f32 m[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1};
    Bm3SetRootTransform(&root, m);
    EXPECT_EQ(root.afPosition[2], 3.0f);
    const f32 afFromMatrix[9] = {root.afBasis[0], root.afBasis[1], root.afBasis[2], root.afBasis[3],
                                 root.afBasis[4], root.afBasis[5], root.afBasis[6], root.afBasis[7],
                                 root.afBasis[8]};
    // Setting the scale builds the basis again from the stored rotation. With scale 1 it must
    // match the basis taken straight from the matrix, which shows that the two paths use the same
    // rotation direction.
    Bm3SetRootScale(&root, 1.0f, 1.0f, 1.0f);
    for (u32 i = 0; i < 9; ++i) EXPECT_NEAR(root.afBasis[i], afFromMatrix[i], 1e-5f) << i;
    Bm3SetRootScale(&root, 2.0f, 3.0f, 4.0f);
    // Element 2 is row 0, column 2, so it is -1 times the z scale 4; element 6 is row 2, column 0,
    // so it is 1 times the x scale 2.
    EXPECT_NEAR(root.afBasis[2], -4.0f, 1e-5f);  // columns carry the scale
    EXPECT_NEAR(root.afBasis[4], 3.0f, 1e-5f);
    EXPECT_NEAR(root.afBasis[6], 2.0f, 1e-5f);
    // A trace at or below 0 takes the largest diagonal element.
    const f32 flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    Bm3SetRootTransform(&root, flip);
    // A half turn about x has the trace 1 - 1 - 1 = -1. The usual formula would divide by the root
    // of trace + 1, which is 0 here, so the x diagonal is used and gives the quaternion (1, 0, 0,
    // 0) with w last.
    ExpectNear4(root.afRotation, 1, 0, 0, 0);
}

// Prepares one drawable batch by hand: a program from the effect bank, a dynamic vertex buffer and
// a draw entry that ties them to a description.
class Bm3InstanceDraw : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        ASSERT_TRUE(Init());
        m_vs = MakeEffectBankShader(0, 0);
        m_ps = MakeEffectBankShader(1, 0);
        Bm3VertexElement elements[BM3_MAX_VERTEX_ELEMENTS];
        Bm3ProgramDesc desc{};
        desc.uKey = 9;
        desc.pVertexTokens = m_vs.data();
        desc.uVertexSize = static_cast<u32>(m_vs.size());
        desc.pPixelTokens = m_ps.data();
        desc.uPixelSize = static_cast<u32>(m_ps.size());
        desc.pElements = elements;
        desc.uElementCount = Bm3BuildVertexElements(0, elements);
        m_material.pProgram = Bm3CreateShaderProgram(Renderer(), desc);
        m_pBuffer = Bm3CreateDynamicVertexBuffer(Renderer(), 0, 16 * 64);
        ASSERT_NE(m_material.pProgram, nullptr);
        ASSERT_NE(m_pBuffer, nullptr);
        m_desc.sixVertexForm = 1;
        m_desc.vertexStride = 16;
        m_desc.drawResource = &m_material;
        // Six vertices of 16 bytes make two triangles. The last three fields point into m_desc, so
        // a test can still change the description after SetUp and the entry sees the new values.
        m_entry = Bm3DrawEntry{&m_desc, 1, m_pBuffer, 0, 16, 6, m_material.pProgram, &m_desc.drawFloat1,
                               &m_desc.texture0, &m_desc.texture1};
    }

    void TearDown() override
    {
        // The buffer was created from the fixture's renderer, so it is released before the base
        // class tears down.
        Bm3ReleaseVertexBuffer(m_pBuffer);
        RuntimeTest::TearDown();
    }

    std::vector<u8> m_vs, m_ps;
    Bm3MaterialDesc m_material{};
    Bm3DrawDesc m_desc{};
    Bm3VertexBuffer* m_pBuffer = nullptr;
    Bm3DrawEntry m_entry{};
};

// The vertex block is 26 registers of four floats and the pixel block 10. Matrices are kept for
// row vectors and go into the registers transposed, so a translation ends up in the w components.
TEST_F(Bm3InstanceDraw, ConstantBlocksOfAPass)
{
    Bm3SceneParams s;
    const f32 view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    const f32 proj[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};
    std::memcpy(s.afView, view, sizeof(view));
    std::memcpy(s.afProjection, proj, sizeof(proj));
    s.afLightDir[0] = 0.0f;
    s.afLightDir[1] = 0.0f;
    s.afLightDir[2] = 2.0f;
    Bm3Instance inst;
    inst.afOffset[1] = 4.0f;
    inst.afColor[3] = 0.5f;
    f32 v[104];
    f32 p[40];
    Bm3BuildConstantBlocks(&inst, s, v, p);
    ExpectNear4(v + 0 * 4, 1, 0, 0, -1);   // view transposed: translation in the fourth column
    ExpectNear4(v + 6 * 4, 0, 0, 1, -1);   // projection transposed
    ExpectNear4(v + 7 * 4, 0, 0, 1, 0);
    ExpectNear4(v + 17 * 4, 0, 4, 0, 0);
    // The light (0, 0, 2) is divided by its length 2.
    ExpectNear4(v + 19 * 4, 0, 0, 1, 1);   // normalised, w = 1
    ExpectNear4(v + 22 * 4, 0.2f, 0.2f, 0.2f, 0);
    // The view moves the world by (-1, -2, -3), so the camera stands at (1, 2, 3).
    ExpectNear4(v + 23 * 4, 1, 2, 3, 0);   // the camera: translation of the inverse view
    ExpectNear4(p + 0 * 4, 1, 1, 1, 0.5f);
    ExpectNear4(p + 1 * 4, s.afConstant[0], s.afConstant[1], s.afConstant[2], 1);
    ExpectNear4(p + 3 * 4, 0.5f, 0, 0, 0);  // inverse projection

    // Degenerate view and projection: camera at 0, identity inverse; a zero light stays zero.
    Bm3SceneParams flat;
    // All-zero matrices have no inverse, and a zero light has no direction, so each needs a
    // fallback instead of a division by zero.
    std::memset(flat.afView, 0, sizeof(flat.afView));
    std::memset(flat.afProjection, 0, sizeof(flat.afProjection));
    flat.afLightDir[0] = flat.afLightDir[1] = flat.afLightDir[2] = 0.0f;
    Bm3BuildConstantBlocks(&inst, flat, v, p);
    ExpectNear4(v + 23 * 4, 0, 0, 0, 0);
    ExpectNear4(v + 19 * 4, 0, 0, 0, 1);
    ExpectNear4(p + 3 * 4, 1, 0, 0, 0);
    ExpectNear4(p + 6 * 4, 0, 0, 0, 1);
}

// Register 23 x holds the camera's x in the shared block, but a batch needs the screen height
// times the projection's y scale there, 240 x 1.5 = 360. The value is swapped in for the draw and
// put back, so the next user of the block finds the camera again; 42 marks the original value.
TEST_F(Bm3InstanceDraw, ABatchSwapsRegister23XAndFillsTheDepthConstants)
{
    Bm3SceneParams& s = *Bm3GetSceneParams();
    s.fNear = 1.0f;
    s.fFar = 5000.0f;
    s.iScreenHeight = 240;
    s.afProjection[5] = 1.5f;
    m_desc.drawFloat1 = 0.0f;
    m_desc.drawFloat3 = 0.0f;
    m_desc.drawVector0[1] = 7.0f;
    m_desc.drawFloat2 = 8.0f;
    auto pInternal = std::make_unique<Bm3InstanceInternal>();
    f32 v[104] = {};
    f32 p[40] = {};
    v[23 * 4] = 42.0f;
    Bm3BeginFrame();
    Bm3DrawParticleBatch(m_entry, pInternal.get(), s, v, p);
    Bm3EndFrame();
    const plat::FrameRecord f = Frame();
    ASSERT_EQ(f.draws.size(), 1u);
    const plat::DrawRecord& d = f.draws[0];
    ASSERT_TRUE(d.Ok()) << d.pszError;
    EXPECT_EQ(d.uPrimitiveCount, 2u);
    EXPECT_FLOAT_EQ(d.VsConstant(23)[0], 240.0f * 1.5f);
    EXPECT_EQ(v[23 * 4], 42.0f);                       // restored after the batch
    ExpectNear4(d.VsConstant(8), 1, 0, 0, 0);         // world: identity
    // Pixel registers reach the device one up (register 0 is the alpha test).
    ExpectNear4(d.PsConstant(2 + 1), 2.0002f, -0.00020004f, 0, 0, 1e-4f);
    ExpectNear4(d.PsConstant(7 + 1), 0, 7, 0, 8);
    ExpectNear4(d.PsConstant(8 + 1), 0, -1, 1, 0);
    EXPECT_EQ(Bm3Global().stats.uDrawCalls, 1u);

    // Without a vertex buffer, or without a program, the batch draws nothing.
    Bm3DrawEntry noBuffer = m_entry;
    noBuffer.pVertexBuffer = nullptr;
    Bm3DrawEntry noProgram = m_entry;
    noProgram.pProgram = nullptr;
    Bm3BeginFrame();
    Bm3DrawParticleBatch(noBuffer, pInternal.get(), s, v, p);
    Bm3DrawParticleBatch(noProgram, pInternal.get(), s, v, p);
    Bm3EndFrame();
    // The count is still 1 from the first batch: no Present came between, so the frame record goes
    // on and shows that the two incomplete entries added nothing.
    EXPECT_EQ(Frame().draws.size(), 1u);
    EXPECT_EQ(v[23 * 4], 42.0f);
}

TEST_F(Bm3InstanceDraw, DepthOfTheOriginAndTheHostPartHelpers)
{
    Bm3SceneParams& s = *Bm3GetSceneParams();
    const f32 id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(s.afView, id, sizeof(id));
    const f32 proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 1, 0, 0, -1, 0};
    std::memcpy(s.afProjection, proj, sizeof(proj));
    Bm3Instance inst;
    inst.afPosition[2] = 4.0f;
    // The origin is at z = 4, which projects to z = 2 x 4 - 1 = 7 and w = 4, so the depth is 7 / 4
    // = 1.75.
    EXPECT_FLOAT_EQ(Bm3GetInstanceDepth(&inst), (2.0f * 4.0f - 1.0f) / 4.0f);
    const f32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // origin on the camera plane
    inst.pMatrix = m;
    // The host matrix takes precedence over afPosition, which still has z = 4. Its origin gives w
    // = 0, and the function returns 0 instead of dividing.
    EXPECT_EQ(Bm3GetInstanceDepth(&inst), 0.0f);

    Bm3Instance copy;
    // The instance's own address serves only as a recognisable value, to show that copying and
    // initialising leave pInternal alone.
    void* pOwn = &copy;
    copy.pInternal = pOwn;
    inst.fStep = 0.5f;
    inst.afColor[1] = 0.25f;
    Bm3CopyInstanceHostPart(&copy, &inst);
    EXPECT_EQ(copy.fStep, 0.5f);
    EXPECT_EQ(copy.afColor[1], 0.25f);
    // The matrix is copied as a pointer, so both instances refer to the same host array.
    EXPECT_EQ(copy.pMatrix, m);
    EXPECT_EQ(copy.pInternal, pOwn);
    // Initialising puts the host part back to its defaults but keeps the internal pointer.
    Bm3InstanceInit(&copy);
    EXPECT_EQ(copy.fStep, 1.0f);
    EXPECT_EQ(copy.pMatrix, nullptr);
    EXPECT_EQ(copy.pInternal, pOwn);
    Bm3SceneParams* pScene = nullptr;
    Bm3StoreSceneParamsAddress(&pScene);
    EXPECT_EQ(pScene, Bm3GetSceneParams());

    // Entry points of an instance without internal part do nothing.
    Bm3Instance bare;
    Bm3UpdateInstance(&bare);
    Bm3DrawInstance(&bare);
    Bm3RestartInstance(&bare);
    EXPECT_FALSE(Bm3IsInstanceDone(&bare));
    EXPECT_EQ(Bm3GetInstanceName(&bare), nullptr);
    EXPECT_EQ(Bm3GetInstanceParamTable(&bare).uCount, 0u);
}

}  // namespace
