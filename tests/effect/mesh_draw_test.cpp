// Mesh particles: one indexed draw per mesh and particle; the depth constants.
#include "runtime_fixture.h"

#include "effect/runtime/bm3_mesh_draw.h"
#include "effect/runtime/bm3_model.h"
#include "effect/runtime/bm3_shader_bank.h"

namespace {

// Draws a model of five one-triangle meshes for two particles and reads back the recorded draws,
// shader constants and statistics. SetUp creates real vertex and index buffers and one program
// shared by the meshes, and Record() links them into the draw record through tables of pointers. A
// test changes a program slot or the listed count and then calls Bm3DrawModelMeshes between
// Bm3BeginFrame and Bm3EndFrame. A separate test feeds scene ranges to Bm3BuildDepthConstants and
// needs no device.
class Bm3MeshDraw : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        ASSERT_TRUE(Init());
        Bm3MeshDesc mesh;
        mesh.vertices = {Bm3Vertex(0, 0, 0), Bm3Vertex(1, 0, 0), Bm3Vertex(0, 1, 0)};
        mesh.indices = {0, 1, 2};
        mesh.auColor[0] = 51;  // red 0.2
        Bm3ModelDesc desc;
        desc.meshes.assign(5, mesh);
        m_model = WriteBm3Model(desc);
        ASSERT_TRUE(Bm3ModelIsValid(m_model.data(), m_model.size()));
        Bm3Renderer* r = Renderer();
        for (u32 i = 0; i < 5; ++i) {
            m_vertices[i] = Bm3CreateStaticVertexBuffer(
                r, 0, Bm3ModelGetVertexStride(m_model.data(), i) * Bm3ModelGetVertexCount(m_model.data(), i),
                Bm3ModelGetVertices(m_model.data(), i));
            m_indices[i] = Bm3CreateIndexBuffer(r, 0, Bm3ModelGetIndexCount(m_model.data(), i),
                                                Bm3ModelGetIndexSize(m_model.data(), i),
                                                Bm3ModelGetIndices(m_model.data(), i));
            ASSERT_NE(m_vertices[i], nullptr);
            ASSERT_NE(m_indices[i], nullptr);
        }
        m_vs = MakeEffectBankShader(0, 16);
        m_ps = MakeEffectBankShader(1, 128);
        Bm3VertexElement elements[BM3_MAX_VERTEX_ELEMENTS];
        Bm3ProgramDesc program{1, m_vs.data(), static_cast<u32>(m_vs.size()), nullptr, 0, m_ps.data(),
                               static_cast<u32>(m_ps.size()), elements, Bm3BuildVertexElements(4, elements)};
        m_pProgram = Bm3CreateShaderProgram(r, program);
        ASSERT_NE(m_pProgram, nullptr);
        for (Bm3ShaderProgram*& p : m_programs) p = m_pProgram;

        // Particle 0: translation (7, 8, 9), colour (0.5, 1, 1, 0.25); particle 1: identity.
        for (u32 k = 0; k < 2; ++k) {
            f32* p = &m_particles[k * BM3_MESH_PARTICLE_WORDS];
            // Words 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so this loop makes an
            // identity. Words 20 to 39 below hold their own index plus 100 per particle, so a
            // constant read back tells which word and which particle it came from.
            for (u32 i = 0; i < 4; ++i) p[i * 5] = 1.0f;
            for (u32 i = 16; i < 20; ++i) p[i] = 1.0f;
            for (u32 i = 20; i < 40; ++i) p[i] = static_cast<f32>(i + k * 100);
        }
        // The matrix is stored by rows, so words 12 to 14 are the translation.
        m_particles[12] = 7.0f;
        m_particles[13] = 8.0f;
        m_particles[14] = 9.0f;
        m_particles[16] = 0.5f;
        m_particles[19] = 0.25f;
    }

    // The tables hold addresses of the fixture's slots, not the buffers themselves, so a slot
    // changed after this call is still seen through the record. The record is valid only as long
    // as the fixture.
    Bm3MeshDrawRecord Record()
    {
        Bm3MeshDrawRecord rec{};
        for (u32 i = 0; i < 5; ++i) {
            m_vertexWords[i] = &m_vertices[i];
            m_indexWords[i] = &m_indices[i];
            m_programWords[i] = &m_programs[i];
        }
        rec.pModel = m_model.data();
        rec.pMaterial = &m_material;
        rec.ppVertexBuffers = m_vertexWords;
        rec.ppIndexBuffers = m_indexWords;
        rec.pParticles = m_particles;
        rec.uParticleStride = BM3_MESH_PARTICLE_WORDS;
        rec.puOrder = m_auOrder;
        rec.uListed = 2;
        rec.ppPrograms = m_programWords;
        rec.pDepth = &m_depth;
        return rec;
    }

    std::vector<u8> m_model, m_vs, m_ps;
    Bm3VertexBuffer* m_vertices[5] = {};
    Bm3IndexBuffer* m_indices[5] = {};
    Bm3ShaderProgram* m_pProgram = nullptr;
    Bm3ShaderProgram* m_programs[5] = {};
    // The result words the record's tables point at.
    Bm3VertexBuffer* const* m_vertexWords[5] = {};
    Bm3IndexBuffer* const* m_indexWords[5] = {};
    Bm3ShaderProgram* const* m_programWords[5] = {};
    f32 m_particles[2 * BM3_MESH_PARTICLE_WORDS] = {};
    u32 m_auOrder[2] = {0, 1};
    Bm3MeshMaterial m_material{4, 1, 2, 0.5f, 1, 1, 1};
    Bm3DepthRecord m_depth{};
    f32 m_afVertex[104] = {};
    f32 m_afPixel[40] = {};
};

TEST_F(Bm3MeshDraw, AMissingProgramEndsTheRecordAfterTheMeshesBeforeIt)
{
    // Meshes 0 and 1 each draw both particles, giving 4 draws. The missing program of mesh 2 ends
    // the record, so meshes 3 and 4 are not drawn although their programs are set.
    m_programs[2] = nullptr;
    Bm3GetSceneParams()->pDepthSurface = MakeTexture();
    m_depth.bUseDepthTexture = 1;
    Bm3BeginFrame();
    Bm3ResetFrameStatistics();
    Bm3DrawModelMeshes(Record(), "fx", m_afVertex, m_afPixel);
    Bm3EndFrame();
    const plat::FrameRecord f = Frame();
    ASSERT_EQ(f.draws.size(), 4u);
    for (const plat::DrawRecord& d : f.draws) {
        EXPECT_TRUE(d.Ok()) << d.pszError;
        EXPECT_EQ(d.eCall, plat::DRAW_INDEXED_PRIMITIVE);
        EXPECT_EQ(d.uPrimitiveCount, 1u);
        EXPECT_EQ(d.RenderState(plat::RS_CULL_MODE), plat::CULL_CW);
        EXPECT_EQ(d.RenderState(plat::RS_DEPTH_FUNC), plat::CMP_LESS_EQUAL);  // code 1 + 1
        EXPECT_EQ(d.RenderState(plat::RS_ALPHA_FUNC), plat::CMP_GREATER);     // code 2 + 1
        EXPECT_EQ(d.Texture(2), Bm3GetSceneParams()->pDepthSurface->GetSerial());
    }
    // Particle 0 of mesh 0: the matrix transposed into c8..c11, colours multiplied into c18.
    const plat::DrawRecord& d0 = f.draws[0];
    // Transposing moves translation words 12, 13 and 14 into the fourth component of c8, c9 and
    // c10.
    EXPECT_FLOAT_EQ(d0.VsConstant(8)[3], 7.0f);
    EXPECT_FLOAT_EQ(d0.VsConstant(9)[3], 8.0f);
    EXPECT_FLOAT_EQ(d0.VsConstant(10)[3], 9.0f);
    EXPECT_NEAR(d0.VsConstant(18)[0], 0.2f * 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(d0.VsConstant(18)[3], 0.25f);
    EXPECT_FLOAT_EQ(d0.VsConstant(12)[0], 20.0f);
    // Draw 1 is mesh 0 with particle 1. Words 20 to 39 fill c12 to c16, so the last component of
    // c16 is word 39, stored as 39 + 100.
    EXPECT_FLOAT_EQ(f.draws[1].VsConstant(16)[3], 139.0f);
    EXPECT_EQ(f.draws[0].uVertexShader, f.draws[3].uVertexShader);

    const Bm3Statistics* pStats = Bm3GetStatistics();
    EXPECT_EQ(pStats->uDrawCalls, 4u);
    // Four draws of three indices each.
    EXPECT_EQ(pStats->uDrawElements, 12u);
}

TEST_F(Bm3MeshDraw, NoListedParticleSetsTheStateAndDrawsNothing)
{
    Bm3MeshDrawRecord rec = Record();
    rec.uListed = 0;
    Bm3BeginFrame();
    Bm3DrawModelMeshes(rec, "fx", m_afVertex, m_afPixel);
    EXPECT_EQ(Frame().draws.size(), 0u);
    // With nothing listed the meshes are still walked, so the index buffer left requested is that
    // of the last one, mesh 4.
    EXPECT_EQ(Renderer()->state.pIndexBuffer, m_indices[4]);
    EXPECT_EQ(Renderer()->state.uIndexKind, 2u);
    Bm3EndFrame();
    EXPECT_EQ(Renderer()->state.pIndexBuffer, nullptr);  // the end of a pass clears the request
}

TEST(Bm3DepthConstants, FollowTheSceneRangeAndTheSign)
{
    struct Case {
        f32 fNear, fFar, fFade, fSign;
        f32 afC2[2];
        f32 afC8[4];
    };
    // The first c2 value is far / (far - near), with 1 added when the fade is 0: a range of 1 to
    // 101 gives 1.01 with fade 1 and 2.01 with fade 0. A positive sign puts 1, 0 in the middle of
    // c8; zero and negative signs put -1, 1 there.
    const Case cases[] = {
        {1.0f, 5000.0f, 0.0f, 0.0f, {2.0002f, -0.00020004f}, {0, -1, 1, 0}},
        {1.0f, 101.0f, 0.0f, 2.0f, {1.0f + 101.0f / 100.0f, -0.01f}, {2, 1, 0, 0}},
        {1.0f, 101.0f, 1.0f, -1.0f, {1.01f, -0.01f}, {-1, -1, 1, 0}},
    };
    for (const Case& c : cases) {
        // The scene parameters are one shared object, so each case starts from defaults, and the
        // test restores the defaults at its end for whatever runs next.
        Bm3SceneParams* s = Bm3GetSceneParams();
        *s = Bm3SceneParams{};
        s->fNear = c.fNear;
        s->fFar = c.fFar;
        Bm3DepthRecord depth{c.fFade, {1, 2, 3, 4}, c.fSign, {5, 6, 7, 8}, 0};
        f32 afPixel[40] = {};
        Bm3BuildDepthConstants(depth, afPixel);
        // A register is four floats, so c2 starts at float 8, c7 at 28, c8 at 32 and c9 at 36.
        EXPECT_NEAR(afPixel[8], c.afC2[0], 1e-4) << c.fFar << "/" << c.fFade;
        EXPECT_NEAR(afPixel[9], c.afC2[1], 1e-7) << c.fFar << "/" << c.fFade;
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(afPixel[32 + i], c.afC8[i]) << c.fSign;
            EXPECT_FLOAT_EQ(afPixel[28 + i], static_cast<f32>(i + 1));
            EXPECT_FLOAT_EQ(afPixel[36 + i], static_cast<f32>(i + 5));
        }
    }
    *Bm3GetSceneParams() = Bm3SceneParams{};
}

}  // namespace
