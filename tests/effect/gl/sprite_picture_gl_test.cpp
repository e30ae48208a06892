// A sprite effect drawn by the runtime with the data builder's material
// shader bank on the window backend: its particles land in the picture where
// the scene's camera sees the instance, whatever the camera's translation.
#include "effect/runtime/bm3_runtime.h"
#include "effect/gl/bm3_gl_fixture.h"
#include "tools/demo_effect_pack_writer.h"
#include "tools/effect_file_writer.h"

namespace {

class SpritePictureGlTest : public Bm3GlTest {
protected:
    // The lit pixels of the back buffer: how many, and their mean position.
    struct Lit {
        u32 uCount = 0;
        f32 fX = 0.0f, fY = 0.0f;
    };
    Lit LitPixels()
    {
        Lit lit;
        for (u32 y = 0; y < HEIGHT; ++y) {
            for (u32 x = 0; x < WIDTH; ++x) {
                const u32 u = BackPixel(x, y);
                if (((u >> 16) & 0xFF) + ((u >> 8) & 0xFF) + (u & 0xFF) > 96) {
                    ++lit.uCount;
                    lit.fX += static_cast<f32>(x);
                    lit.fY += static_cast<f32>(y);
                }
            }
        }
        if (lit.uCount > 0) {
            lit.fX /= static_cast<f32>(lit.uCount);
            lit.fY /= static_cast<f32>(lit.uCount);
        }
        return lit;
    }
};

TEST_F(SpritePictureGlTest, ParticlesAppearWhereTheCameraSeesTheInstance)
{
    // A burst of the demo's falling sparks, seen from cameras placed apart:
    // the instance sits where each camera looks, a little to its right.
    Bm3FileDesc d = DemoActSpriteEffect();
    SetDemoBurst(&d, 8, 60);
    m_files["sparks"] = WriteBm3File(d);
    Bm3InstanceDesc desc;
    desc.pszName = "sparks";
    m_pInstance = Bm3CreateInstance(desc);
    ASSERT_NE(m_pInstance, nullptr);

    struct Camera {
        f32 afEye[3];   // the camera looks down -z from here
    };
    const Camera cameras[] = {{{0.0f, 0.0f, 20.0f}}, {{100.0f, -40.0f, 320.0f}}};
    for (const Camera& cam : cameras) {
        SCOPED_TRACE(cam.afEye[0]);
        Bm3RestartInstance(m_pInstance);
        // Row-vector matrices as the game keeps them: the view moves the eye
        // to the origin; a right-handed projection (near 1, far 1000).
        Bm3SceneParams& s = *Bm3GetSceneParams();
        const f32 view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -cam.afEye[0], -cam.afEye[1], -cam.afEye[2], 1};
        const f32 fFar = 1000.0f, fNear = 1.0f, q = fFar / (fNear - fFar);
        const f32 proj[16] = {1.5f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, q, -1, 0, 0, q * fNear, 0};
        std::memcpy(s.afView, view, sizeof(view));
        std::memcpy(s.afProjection, proj, sizeof(proj));
        s.iScreenWidth = WIDTH;
        s.iScreenHeight = HEIGHT;
        // 20 units before the eye, 4 to its right: a quarter of the way from
        // the middle to the right edge (x 0.3 in clip space).
        m_pInstance->afPosition[0] = cam.afEye[0] + 4.0f;
        m_pInstance->afPosition[1] = cam.afEye[1];
        m_pInstance->afPosition[2] = cam.afEye[2] - 20.0f;
        Bm3UpdateInstance(m_pInstance);
        ASSERT_EQ(m_pDevice->Clear(0, nullptr, plat::CLEAR_TARGET, BLACK, 1.0f, 0),
                  plat::RESULT_OK);
        Bm3BeginFrame();
        Bm3DrawInstance(m_pInstance);
        Bm3EndFrame();
        const plat::FrameRecord f = m_pChecked->GetCurrentFrame();
        ASSERT_FALSE(f.draws.empty()) << "the sparks were not drawn";
        for (const plat::DrawRecord& r : f.draws) ASSERT_TRUE(r.Ok()) << r.pszError;
        ASSERT_EQ(plat::GetLastGlError(), std::string()) << "OpenGL";
        const Lit lit = LitPixels();
        // One time unit on, the sparks have fallen about 2 units below the
        // instance and lie within a unit of that: about x 41, y 29.
        EXPECT_GE(lit.uCount, 4u) << "no sparks in the picture";
        EXPECT_NEAR(lit.fX, 0.65f * WIDTH, 6.0f);
        EXPECT_NEAR(lit.fY, 0.6f * HEIGHT, 6.0f);
        ASSERT_EQ(m_pDevice->Present(nullptr, nullptr, nullptr, nullptr), plat::RESULT_OK);
    }
}

}  // namespace
