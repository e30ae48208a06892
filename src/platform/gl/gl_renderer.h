// The OpenGL renderer of the window backend's device (see gl_device.h).
//
// It is attached to a checked device (device_renderer.h), which keeps
// every object, state and rule; the renderer keeps an OpenGL copy of each
// texture, surface and buffer, made and updated when a draw, clear or copy
// first needs it, and draws what the device has validated.
//
// Conventions: OpenGL keeps every picture with the device's top row as its
// row 0 (textures are uploaded as they are in memory, and drawing turns y
// over to match), so render targets are read as textures the same way as
// loaded ones; the back buffer is turned over once, when it is shown.
//
// Threads: the device may be used from any thread (one call at a time,
// under its lock). The renderer has one context, current on a thread of its
// own (gl_call_thread.h) for the renderer's whole life; each call is queued
// there. So no context ever moves between threads, framebuffers and vertex
// state belong to that one context, and calls take effect in the order they
// were made, whichever thread made them (a picture one thread drew is there
// when another composes it). A draw whose textures, targets and buffers the
// renderer already holds as the device has them is posted with a copy of
// the bound state it reads (and of the caller's vertices and indices) and
// the caller goes on; every other call waits for the queue to reach it, and
// those are the only ones on the renderer's thread that read the device.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/checked/checked_device.h"
#include "platform/gl/gl_call_thread.h"
#include "platform/gl/gl_formats.h"
#include "platform/gl/gl_shaders.h"
#include "platform/media.h"

namespace plat {

class CheckedTexture;
class CheckedVertexBuffer;
class CheckedIndexBuffer;
class CheckedVertexDeclaration;
class CheckedVertexShader;
class CheckedPixelShader;
struct PixelLevel;
struct BufferStore;

class GlRenderer final : public DeviceRenderer {
public:
    // Makes the context on pWindow (on the renderer's own thread); null with
    // a message when OpenGL 3.3 cannot be had there.
    static std::unique_ptr<GlRenderer> Create(CheckedDevice* pDevice, SDL_Window* pWindow,
                                              const PresentParams& rParams, std::string* pError);
    ~GlRenderer() override;

    // ---- DeviceRenderer
    void Draw(const DrawView& rDraw) override;
    bool Clear(u32 uRectCount, const Rect* pRects, u32 uFlags, u32 uColor, f32 fZ, u32 uStencil) override;
    bool StretchRect(CheckedSurface* pSource, const Rect& rSource, CheckedSurface* pDest, const Rect& rDest,
                     u32 eFilter) override;
    void EndScene() override;
    Result Present(const Rect* pSource, const Rect* pDest) override;
    void Reset(const PresentParams& rParams) override;
    void Download(CheckedSurface* pSurface) override;
    void Forget(CheckedObject* pObject) override;
    Result CheckShader(const u32* pTokens, u32 uTokenCount, bool bPixel) override;
    bool ShowVideoPicture(const MediaVideoFrame& rFrame, const MediaWindowState& rWindow) override;

    // ---- inspection
    const std::string& GetRendererName() const { return m_sRendererName; }
    // (Each waits for the calls queued before it.)
    u32 CountPrograms();
    u32 CountDrawsSkipped();
    std::string GetLastError();
    // A pixel of what the window shows on an X display (0xFFRRGGBB, row 0 at the top); false elsewhere.
    bool ReadWindowPixel(u32 uX, u32 uY, u32* pArgb);

    // Counting the pixels a frame shades (its draws' fragment-shader
    // invocations where OpenGL counts them, else the samples that pass):
    // off unless asked, as each frame then waits for its count. Asked by
    // ORV_GL_SHADE_COUNT in the environment: "1" counts frames and prints,
    // every SHADE_REPORT_FRAMES frames shown, a "gl: shaded" line on the
    // error stream (the frames' mean and most as pixels and as windows);
    // "draws" also counts each draw and adds the draws that shaded most.
    static constexpr u32 SHADE_REPORT_FRAMES = 60;
    enum ShadeCounting : u8 { SHADE_OFF, SHADE_FRAMES, SHADE_DRAWS };
    struct ShadeFigures {
        u64 uFrames = 0;     // frames counted
        u64 uLast = 0;       // pixels the last frame shaded
        u64 uMost = 0;       // the most a frame shaded
        u64 uTotal = 0;      // over every frame counted
        u64 uWindow = 0;     // the back buffer's pixels
        bool bInvocations = false;  // fragment-shader invocations (else samples passed)
    };
    void SetShadeCounting(ShadeCounting eCounting);
    ShadeFigures GetShadeFigures();

private:
    // The context and what the renderer keeps of its state.
    struct Context {
        SDL_GLContext hContext = nullptr;
        GLuint uDrawFbo = 0, uReadFbo = 0;
        u64 uAttachEpoch = 0;
        GLuint auColor[MAX_RENDER_TARGETS] = {};
        GLint aiColorLevel[MAX_RENDER_TARGETS] = {};
        GLuint uDepth = 0;
        bool bDepthStencil = false;
        bool bFloatColor = false;  // a bound colour target keeps floats (blending there does not clamp)
        GLuint uUserVbo = 0, uUserIbo = 0;
    };
    // The context for one call on the renderer's thread (null when it has none).
    class Entered {
    public:
        explicit Entered(GlRenderer& r) : m_pCtx(r.Enter()) {}
        Context* Get() const { return m_pCtx; }

    private:
        Context* m_pCtx;
    };
    // OpenGL copy of a texture or standalone surface.
    struct Image {
        GLuint uTexture = 0;
        GlFormat format;
        Format eFormat = FMT_UNKNOWN;
        std::vector<u64> uploaded;  // version of each level held
    };
    struct Buffer {
        GLuint uBuffer = 0;
        u32 uSize = 0;
    };
    struct Shader {
        GlShaderCode code;
        bool bFailed = false;
    };

    // The device's bound objects a draw or a clear reads, copied as the call
    // is made; the states are the device's while the caller waits and a copy
    // in the queue when the call is posted. (The shader constants are the
    // renderer's own copy, m_constants, kept up to date by each draw.)
    struct BoundState {
        const StateBlock* pStates = nullptr;
        CheckedSurface* apTargets[MAX_RENDER_TARGETS] = {};
        CheckedSurface* pDepth = nullptr;
        CheckedTexture* apTextures[SAMPLER_SLOTS] = {};
        struct Stream {
            CheckedVertexBuffer* pBuffer = nullptr;
            u32 uOffset = 0;
            u32 uStride = 0;
        } aStreams[MAX_STREAMS];
        CheckedIndexBuffer* pIndices = nullptr;
        CheckedVertexDeclaration* pDecl = nullptr;
        u32 uFvf = 0;
        CheckedVertexShader* pVertexShader = nullptr;
        CheckedPixelShader* pPixelShader = nullptr;
    };

    GlRenderer(CheckedDevice* pDevice, SDL_Window* pWindow);
    // On the caller's thread, under the device lock.
    void CopyBound(BoundState* pBound) const;
    // Whether a draw of this state would bring any image or buffer up to date
    // (reading the device's memory copies); such a draw waits.
    bool DrawNeedsUpload(const BoundState& rBound, const DrawView& rDraw) const;
    bool TextureBehind(CheckedTexture* pTexture) const;  // any level
    // The bytes written through locks into the buffers a posted draw reads
    // (of at most POSTED_BUFFERS buffers; false when there are more): noted
    // in m_aBufferUpdates, copied into the queue from the device's copies
    // with the draw, and on the renderer's thread written into the OpenGL
    // copies before it.
    static constexpr u32 POSTED_BUFFERS = 4;
    struct BufferUpdate {
        const CheckedObject* pObject;
        BufferStore* pStore;  // the caller's only
        GLenum eTarget;
        u32 uOffset;
        u32 uBytes;
    };
    bool CollectBufferUpdates(const BoundState& rBound, const DrawView& rDraw);
    void ApplyBufferUpdates(const BufferUpdate* pUpdates, u32 uCount, const unsigned char* const* ppBytes);
    // The shader constant registers written since the last draw with shaders,
    // taken from the device into m_constantUpdates (a record per run of
    // registers, each followed by its values), and on the renderer's thread
    // written into m_constants.
    void TakeConstantUpdates();
    void ApplyConstantUpdates(const unsigned char* pUpdates, size_t uBytes);
    // The context for a call (dead objects deleted); null when it has none. Calls use Entered instead.
    Context* Enter();
    // The calls as they run on the renderer's thread.
    bool CreateHere(const PresentParams& rParams, std::string* pError);
    void DrawHere(const DrawView& rDraw);
    bool ClearHere(u32 uRectCount, const Rect* pRects, u32 uFlags, u32 uColor, f32 fZ, u32 uStencil);
    bool StretchRectHere(CheckedSurface* pSource, const Rect& rSource, CheckedSurface* pDest, const Rect& rDest,
                         u32 eFilter);
    Result PresentHere();
    void ResetHere(const PresentParams& rParams);
    void DownloadHere(CheckedSurface* pSurface);
    void ForgetHere(CheckedObject* pObject);
    bool ShowVideoPictureHere(const MediaVideoFrame& rFrame, const MediaWindowState& rWindow);
    void DeleteDead();
    // The image of a surface (its texture's for a level) brought up to date; null when it cannot be had.
    Image* SurfaceImage(CheckedSurface* pSurface, GLint* pLevel);
    Image* TextureImage(CheckedTexture* pTexture);
    Image* MakeImage(CheckedObject* pObject, Format eFormat, u32 uLevels);
    void UploadLevel(Image& rImage, u32 uLevel, PixelLevel& rLevel);
    GLuint BufferFor(CheckedObject* pObject, struct BufferStore& rStore, GLenum eTarget);
    // Binds the draw framebuffer to the device's targets; false when they cannot be drawn to.
    bool BindTargets(Context& rCtx);
    bool AttachOne(Context& rCtx, GLuint uFbo, CheckedSurface* pSurface, bool bRead);
    void ApplyStates(const StateBlock& rStates, bool bFloatColor);
    void ApplySamplers(const StateBlock& rStates);
    GlProgram* ProgramFor(CheckedObject* pVertex, CheckedObject* pPixel);
    Shader* ShaderFor(CheckedObject* pShader, const std::vector<u32>& tokens, bool bPixel);
    void UploadConstants(const GlProgram& rProgram);
    FixedFunctionStages FixedStagesOf(const StateBlock& rStates) const;
    // The program of draws without shaders for these stages, linked on first use; null when it does not link.
    GlProgram* FixedProgramFor(const FixedFunctionStages& rStages);
    void FixedFunctionUniforms(const GlProgram& rProgram, const StateBlock& rStates, u32 uFvf);
    bool BindVertexInput(Context& rCtx, const DrawView& rDraw, const GlProgram& rProgram);
    // Pixel counting around a frame and a draw (see SetShadeCounting).
    void ShadeFrameBegin();
    void ShadeFrameEnd();
    void ShadeDrawBegin();
    void ShadeDrawEnd(const DrawView& rDraw, const GlProgram& rProgram);
    void ShadeReport();
    void NoteError(const std::string& sError);

    CheckedDevice* m_pDevice;
    SDL_Window* m_pWindow;
    Context m_context;
    bool m_bS3tc = false;
    std::string m_sRendererName;
    PresentParams m_present{};

    std::unordered_map<const CheckedObject*, Image> m_images;
    std::unordered_map<const CheckedObject*, Buffer> m_buffers;
    std::unordered_map<const CheckedObject*, std::unique_ptr<Shader>> m_shaders;
    std::map<std::pair<const CheckedObject*, const CheckedObject*>, GlProgram> m_programs;
    std::map<std::array<u32, 13>, GlProgram> m_fixedPrograms;
    GLuint m_auSamplers[SAMPLER_SLOTS] = {};
    std::vector<GLuint> m_deadTextures, m_deadBuffers, m_deadPrograms;
    u64 m_uAttachEpoch = 1;
    u32 m_uSkipped = 0;
    std::string m_sLastError;
    std::vector<f32> m_scratchFloats;
    // The movie picture as last shown: the window-sized image it was placed
    // in (one BGRA pixel an element), its texture, and what it was made from
    // (remade only when that changes).
    std::vector<u32> m_videoImage;
    GLuint m_uVideoTexture = 0;
    u32 m_uVideoWidth = 0, m_uVideoHeight = 0;
    u64 m_uVideoIndex = 0;
    s32 m_aiVideoPlace[4] = {};
    // Pixel counting.
    struct ShadeTally {
        u64 uPixels = 0;
        u64 uDraws = 0;
    };
    ShadeCounting m_eShade = SHADE_OFF;
    GLenum m_eShadeTarget = GL_SAMPLES_PASSED;
    GLuint m_uShadeQuery = 0;
    bool m_bShadeActive = false;
    u64 m_uShadeFrame = 0;  // this frame's pixels so far (draw counting)
    ShadeFigures m_shade;
    u64 m_uShadeSpanTotal = 0, m_uShadeSpanMost = 0, m_uShadeSpanFrames = 0;
    std::map<std::string, ShadeTally> m_shadeDraws;  // per kind of draw over the span
    std::vector<std::string> m_shadeFrameDraws, m_shadeLastFrameDraws;  // this frame's and the last one's large draws
    // The call running on the renderer's thread: the state it reads, and
    // whether it was posted (then nothing is uploaded and the device is not read).
    const BoundState* m_pBound = nullptr;
    bool m_bQueued = false;
    std::vector<u8> m_constantUpdates;  // the caller's, under the device lock
    BufferUpdate m_aBufferUpdates[POSTED_BUFFERS] = {};
    u32 m_uBufferUpdates = 0;
    ShaderConstants m_constants;  // the registers as the draws on the renderer's thread see them
    // Last, so that it is stopped before the members its calls use go.
    GlCallThread m_thread;
};

}  // namespace plat
