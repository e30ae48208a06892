// CPU cost per frame of the headless device with its frame records off (as
// the game runs) and on (as tests and the road's shots read them), on the
// same frames drawn alternately on two devices in one run. The frame is a
// busy stage's as the device sees it: the off-screen target cleared, 60
// skinned models (each with its matrices, bone palette, material and light
// constants in runs of registers, its texture, states, buffers and one
// indexed draw), 40 screen sprites drawn from memory with the same
// projection, then present. Reports the calling thread's CPU time per frame
// of each device, their ratio, and the accepted draws each kept of its
// last frame (all 100 with records on, none off).
#include <benchmark/benchmark.h>
#include <time.h>

#include <string>
#include <vector>

#include "platform/checked/checked_device.h"
#include "platform/checked/format_support.h"
#include "platform/checked/checked_config.h"
#include "tools/shader_asm_writer.h"

namespace {

// The back buffer's size, and also the scale of the sprites' projection, so sprite corners are
// given in pixels of this target.
constexpr u32 WIDTH = 960, HEIGHT = 544;
constexpr u32 MODELS = 60, SPRITES = 40;
// MODEL_VERTICES equals MODEL_TRIANGLES * 3, so the index pattern in Make names each vertex once.
// The indices are 16 bits wide, which limits how far the vertex count can grow.
constexpr u32 MODEL_VERTICES = 1200, MODEL_TRIANGLES = 400;

// CPU time charged to the calling thread alone: time asleep, or work done on other threads, does
// not show. Only the difference of two readings is used.
double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// 32 bytes. The offsets 0, 12 and 24 in modelElements follow this field order, and its size is the
// stream stride, so a changed field must be changed there too.
struct ModelVertex {
    f32 x, y, z, nx, ny, nz, u, v;
};

// 24 bytes, described to the device by the offsets 0, 12 and 16 in spriteElements.
struct SpriteVertex {
    f32 x, y, z;
    u32 uColor;
    f32 u, v;
};

// One device and the frame's resources on it.
struct StageFrame {
    // The pointers start null because Release runs on both frames even when Make stopped early or
    // was never called.
    plat::Device* pDevice = nullptr;
    plat::Texture* pTexture = nullptr;
    plat::VertexBuffer* pVertices = nullptr;
    plat::IndexBuffer* pIndices = nullptr;
    plat::VertexShader* pModelVs = nullptr;
    plat::VertexShader* pSpriteVs = nullptr;
    plat::PixelShader* pPs = nullptr;
    plat::VertexDeclaration* pModelDecl = nullptr;
    plat::VertexDeclaration* pSpriteDecl = nullptr;

    // Returns false at the first failure and leaves whatever was already created in the members;
    // the caller must still call Release. bRecord is the one setting that differs between the two
    // devices.
    bool Make(plat::Display* pDisplay, bool bRecord)
    {
        plat::PresentParams params;
        params.uBackBufferWidth = WIDTH;
        params.uBackBufferHeight = HEIGHT;
        params.bWindowed = true;
        // The depth and stencil surface is needed by Draw, which clears both and draws the models
        // with depth on.
        params.bEnableAutoDepthStencil = true;
        params.eAutoDepthStencilFormat = plat::FMT_D24S8;
        if (pDisplay->CreateDevice(0, plat::DEVICE_HARDWARE, nullptr,
                                   plat::CREATE_HARDWARE_VERTEX_PROCESSING | plat::CREATE_MULTITHREADED, &params,
                                   &pDevice) != plat::RESULT_OK) {
            return false;
        }
        plat::AsChecked(pDevice)->SetFrameRecording(bRecord);
        std::string sError;
        // m4x4 takes the dot product of the position with c0 to c3 in turn, so each constant
        // register holds one row of the matrix.
        const std::vector<u8> modelVs = AssembleShader(
            "vs_3_0\ndcl_position v0\ndcl_normal v1\ndcl_texcoord v2\ndcl_position o0\ndcl_texcoord o1\n"
            "m4x4 o0, v0, c0\nmov o1, v2\n",
            &sError);
        const std::vector<u8> spriteVs = AssembleShader(
            "vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\ndcl_position o0\ndcl_color o1\n"
            "dcl_texcoord o2\nm4x4 o0, v0, c0\nmov o1, v1\nmov o2, v2\n",
            &sError);
        // The texture is multiplied by c0, which only Model sets. The sprites share this shader
        // and use the value the last model left there, four ones.
        const std::vector<u8> ps =
            AssembleShader("ps_3_0\ndcl_texcoord v0.xy\ndcl_2d s0\ntexld r0, v0, s0\nmul oC0, r0, c0\n", &sError);
        const plat::VertexElement modelElements[] = {
            {0, 0, plat::DECLTYPE_FLOAT3, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_POSITION, 0},
            {0, 12, plat::DECLTYPE_FLOAT3, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_NORMAL, 0},
            {0, 24, plat::DECLTYPE_FLOAT2, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_TEXCOORD, 0},
            plat::VERTEX_ELEMENT_END,
        };
        const plat::VertexElement spriteElements[] = {
            {0, 0, plat::DECLTYPE_FLOAT3, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_POSITION, 0},
            {0, 12, plat::DECLTYPE_COLOR, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_COLOR, 0},
            {0, 16, plat::DECLTYPE_FLOAT2, plat::DECLMETHOD_DEFAULT, plat::DECLUSAGE_TEXCOORD, 0},
            plat::VERTEX_ELEMENT_END,
        };
        // The chain stops at the first failure, and the empty checks come before any bytecode
        // reaches the device. The buffers hold 1200 * 32 = 38,400 bytes of vertices and 400 * 3 *
        // 2 = 2,400 bytes of indices.
        if (modelVs.empty() || spriteVs.empty() || ps.empty() ||
            pDevice->CreateVertexShader(modelVs.data(), static_cast<u32>(modelVs.size()), &pModelVs) !=
                plat::RESULT_OK ||
            pDevice->CreateVertexShader(spriteVs.data(), static_cast<u32>(spriteVs.size()), &pSpriteVs) !=
                plat::RESULT_OK ||
            pDevice->CreatePixelShader(ps.data(), static_cast<u32>(ps.size()), &pPs) != plat::RESULT_OK ||
            pDevice->CreateVertexDeclaration(modelElements, &pModelDecl) != plat::RESULT_OK ||
            pDevice->CreateVertexDeclaration(spriteElements, &pSpriteDecl) != plat::RESULT_OK ||
            pDevice->CreateTexture(256, 256, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &pTexture) !=
                plat::RESULT_OK ||
            pDevice->CreateVertexBuffer(MODEL_VERTICES * sizeof(ModelVertex), plat::USAGE_WRITE_ONLY, 0,
                                        plat::POOL_MANAGED, &pVertices) != plat::RESULT_OK ||
            pDevice->CreateIndexBuffer(MODEL_TRIANGLES * 3 * 2, plat::USAGE_WRITE_ONLY, plat::FMT_INDEX16,
                                       plat::POOL_MANAGED, &pIndices) != plat::RESULT_OK) {
            return false;
        }
        void* pData = nullptr;
        if (pVertices->Lock(0, 0, &pData, 0) != plat::RESULT_OK) return false;
        auto* pVertex = static_cast<ModelVertex*>(pData);
        for (u32 i = 0; i < MODEL_VERTICES; ++i) {
            const f32 f = static_cast<f32>(i);
            pVertex[i] = {f * 0.01f, f * 0.02f, 0.5f, 0, 0, 1, f / MODEL_VERTICES, 0.5f};
        }
        pVertices->Unlock();
        if (pIndices->Lock(0, 0, &pData, 0) != plat::RESULT_OK) return false;
        auto* pIndex = static_cast<u16*>(pData);
        // Steps of 7 wrap around the vertices: i = 171 gives 1197 and i = 172 gives 1204 % 1200 =
        // 4. As 7 and 1200 share no factor, no vertex repeats within the 1200 indices.
        for (u32 i = 0; i < MODEL_TRIANGLES * 3; ++i) pIndex[i] = static_cast<u16>((i * 7) % MODEL_VERTICES);
        pIndices->Unlock();
        return true;
    }

    // Draw must have set the model declaration and both shaders first. The states set here outlast
    // the call and carry into the next model and the sprites.
    void Model(u32 uModel, u32 uFrame)
    {
        // Each model's matrices and bone palette differ from the last model's
        // (every register written), its material and lights mostly repeat.
        const f32 fMove = static_cast<f32>(uModel) + static_cast<f32>(uFrame) * 0.001f;
        f32 aMatrices[12 * 4];
        for (u32 i = 0; i < 12 * 4; ++i) aMatrices[i] = fMove + static_cast<f32>(i);
        pDevice->SetVertexShaderConstantF(0, aMatrices, 4);   // world view projection
        pDevice->SetVertexShaderConstantF(4, aMatrices, 4);   // world
        for (u32 uRun = 0; uRun < 6; ++uRun) {                 // bones, three registers each
            pDevice->SetVertexShaderConstantF(16 + uRun * 3, aMatrices + uRun * 8, 3);
        }
        const f32 aMaterial[4 * 4] = {1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 1, 0.2f, 0.2f, 0.2f, 0, 0, 0, 0, 16};
        pDevice->SetVertexShaderConstantF(8, aMaterial, 4);
        // The last component runs 0, 1, 2 and around again, so this register changes from one
        // model to the next while the material stays the same.
        const f32 aLight[4] = {0.3f, -0.8f, 0.5f, static_cast<f32>(uModel % 3)};
        pDevice->SetVertexShaderConstantF(12, aLight, 1);
        pDevice->SetPixelShaderConstantF(0, aMaterial, 2);
        pDevice->SetPixelShaderConstantF(2, aLight, 1);
        // Culling flips on every model. The last one, model 59, leaves it off, and the sprites are
        // drawn with that.
        pDevice->SetRenderState(plat::RS_CULL_MODE, uModel % 2 == 0 ? plat::CULL_CCW : plat::CULL_NONE);
        pDevice->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, uModel % 5 == 0 ? 1 : 0);
        // Every fourth model unbinds the texture and binds it again, two real changes; the others
        // mostly repeat the binding already there. The draw has pTexture bound either way.
        pDevice->SetTexture(0, uModel % 4 == 0 ? nullptr : pTexture);
        pDevice->SetTexture(0, pTexture);
        pDevice->SetStreamSource(0, pVertices, 0, sizeof(ModelVertex));
        pDevice->SetIndices(pIndices);
        pDevice->DrawIndexedPrimitive(plat::PRIM_TRIANGLE_LIST, 0, 0, MODEL_VERTICES, 0, MODEL_TRIANGLES);
    }

    void Draw(u32 uFrame)
    {
        pDevice->BeginScene();
        pDevice->Clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_DEPTH | plat::CLEAR_STENCIL, 0xFF000000u, 1.0f,
                       0);
        // The previous frame's sprites turned depth off, so it is turned on again before the
        // models.
        pDevice->SetRenderState(plat::RS_DEPTH_ENABLE, 1);
        pDevice->SetVertexDeclaration(pModelDecl);
        pDevice->SetVertexShader(pModelVs);
        pDevice->SetPixelShader(pPs);
        for (u32 m = 0; m < MODELS; ++m) Model(m, uFrame);
        // The screen's sprites: one projection, blended, from memory.
        pDevice->SetRenderState(plat::RS_DEPTH_ENABLE, 0);
        // Model 59 leaves blending off (59 % 5 is 4), so the sprites have to enable it themselves.
        pDevice->SetRenderState(plat::RS_ALPHA_BLEND_ENABLE, 1);
        pDevice->SetVertexDeclaration(pSpriteDecl);
        pDevice->SetVertexShader(pSpriteVs);
        // Maps pixels to clip space with y pointing down: x = 0 gives -1 and x = 960 gives 1,
        // while y = 0 gives 1 and y = 544 gives -1. Depth passes through and w is 1.
        const f32 aProjection[16] = {2.0f / WIDTH, 0, 0, -1, 0, -2.0f / HEIGHT, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
        for (u32 s = 0; s < SPRITES; ++s) {
            // The same matrix is sent for each sprite; the first send replaces the last model's
            // rows in c0 to c3.
            pDevice->SetVertexShaderConstantF(0, aProjection, 4);
            // Sprites step 20 pixels right and 37 down, wrapping at the bottom: s = 14 gives y =
            // 518, s = 15 gives 555 % 544 = 11.
            const f32 x0 = static_cast<f32>(s * 20), y0 = static_cast<f32>((s * 37) % HEIGHT);
            const SpriteVertex v[4] = {{x0, y0, 0.5f, 0xFFFFFFFFu, 0, 0},
                                       {x0 + 32, y0, 0.5f, 0xFFFFFFFFu, 1, 0},
                                       {x0, y0 + 32, 0.5f, 0xFFFFFFFFu, 0, 1},
                                       {x0 + 32, y0 + 32, 0.5f, 0xFFFFFFFFu, 1, 1}};
            pDevice->DrawPrimitiveUP(plat::PRIM_TRIANGLE_STRIP, 2, v, sizeof(SpriteVertex));
        }
        pDevice->SetTexture(0, nullptr);
        pDevice->EndScene();
        pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }

    // Accepted draws the device kept of its last presented frame.
    u32 LastFrameDraws()
    {
        plat::FrameRecord last;
        // Gives 0 when the device has no such frame to hand out.
        return plat::AsChecked(pDevice)->GetFrame(1, &last) ? last.CountDraws() : 0;
    }

    // The device goes last, after the resources made from it.
    void Release()
    {
        plat::SafeRelease(pTexture);
        plat::SafeRelease(pVertices);
        plat::SafeRelease(pIndices);
        plat::SafeRelease(pModelVs);
        plat::SafeRelease(pSpriteVs);
        plat::SafeRelease(pPs);
        plat::SafeRelease(pModelDecl);
        plat::SafeRelease(pSpriteDecl);
        plat::SafeRelease(pDevice);
    }
};

void BM_StageFrameRecordsOffAgainstOn(benchmark::State& state)
{
    plat::ResetCheckedConfig();
    plat::Display* pDisplay = nullptr;
    plat::CreateCheckedDisplay(&pDisplay);
    StageFrame off, on;
    // If off.Make fails, on.Make is not run. A null display stands for a failed creation, as the
    // call's result is not read.
    if (pDisplay == nullptr || !off.Make(pDisplay, false) || !on.Make(pDisplay, true)) {
        state.SkipWithError("the headless device or the frame's resources could not be made");
    } else {
        double fOff = 0, fOn = 0;
        u32 uFrame = 0;
        for (auto _ : state) {
            // Both devices draw the frame, in turns: which goes first alternates.
            for (u32 k = 0; k < 2; ++k) {
                // Frame 0 draws off then on, frame 1 on then off, so neither device always runs on
                // caches the other has just filled.
                const bool bOff = ((uFrame + k) & 1) == 0;
                const double t = ThreadSeconds();
                (bOff ? off : on).Draw(uFrame);
                (bOff ? fOff : fOn) += ThreadSeconds() - t;
            }
            // Advanced after both draws, so both devices get the same frame number and therefore
            // the same constants.
            ++uFrame;
        }
        // Total seconds to microseconds per frame: 0.5 s over 2000 frames is 250. uFrame counts
        // frames per device, not draws of both.
        state.counters["off_us"] = benchmark::Counter(fOff * 1e6 / uFrame);
        state.counters["on_us"] = benchmark::Counter(fOn * 1e6 / uFrame);
        state.counters["on_to_off"] = benchmark::Counter(fOff > 0 ? fOn / fOff : 0);
        // The kept draws must be read before Release lets the devices go.
        state.counters["draws_kept_off"] = benchmark::Counter(off.LastFrameDraws());
        state.counters["draws_kept_on"] = benchmark::Counter(on.LastFrameDraws());
    }
    // Reached after a failed setup as well. Both devices are released before the display that
    // created them.
    off.Release();
    on.Release();
    plat::SafeRelease(pDisplay);
    plat::ResetCheckedConfig();
}
// One iteration draws the frame on both devices, so the table's own time covers the pair; the
// per-device cost is in the counters.
BENCHMARK(BM_StageFrameRecordsOffAgainstOn)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace
