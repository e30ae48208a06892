// OpenGL renderer: contexts, images, buffers, clears, copies, presentation.
#include "platform/gl/gl_renderer.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/checked/checked_objects.h"
#include "platform/pixel_ops.h"

namespace plat {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The OpenGL driver is unloaded with the window, before the leak check at
// exit could name the blocks it keeps: in address-sanitizer builds every
// library loaded once the first context exists stays loaded, so that the
// display libraries' suppressions match their frames.
int KeepLibraryLoaded(dl_phdr_info* pInfo, size_t, void*)
{
    const char* pszName = pInfo->dlpi_name;
    // RTLD_NOLOAD makes dlopen act on a library already in memory and load nothing new;
    // RTLD_NODELETE then pins it. Names without a leading slash, such as the empty one of the main
    // program, are passed over. Returning 0 keeps dl_iterate_phdr going to the next library.
    if (pszName != nullptr && pszName[0] == '/') ::dlopen(pszName, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}
#endif

// Whole names are compared one by one, so a name that merely begins another does not match. A
// context must be current, which is why CreateHere asks after SDL_GL_MakeCurrent.
bool HasExtension(const char* pszName)
{
    GLint iCount = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &iCount);
    for (GLint i = 0; i < iCount; ++i) {
        const char* psz = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (psz != nullptr && std::strcmp(psz, pszName) == 0) return true;
    }
    return false;
}

// Turns the device's presentation interval into the number of screen refreshes SDL waits for at a
// swap. A value with no case of its own waits for one.
int SwapIntervalOf(u32 uInterval)
{
    switch (uInterval) {
    case PRESENT_INTERVAL_IMMEDIATE: return 0;
    case PRESENT_INTERVAL_TWO: return 2;
    case PRESENT_INTERVAL_THREE: return 3;
    case PRESENT_INTERVAL_FOUR: return 4;
    default: return 1;
    }
}

// Holds the float internal formats that GetGlFormat can give, so a float format added there
// belongs here too. BindTargets uses the answer to set bFloatColor when at least one bound colour
// target is of such a format.
bool IsFloatTarget(GLenum eInternal)
{
    switch (eInternal) {
    case GL_R16F:
    case GL_RG16F:
    case GL_RGBA16F:
    case GL_R32F:
    case GL_RG32F:
    case GL_RGBA32F: return true;
    default: return false;
    }
}

void ClearColorOf(u32 uColor)
{
    const ColorF c = ColorFromArgb(uColor);
    glClearColor(c.r, c.g, c.b, c.a);
}

}  // namespace

// ---------------------------------------------------------------- creation --
GlRenderer::GlRenderer(CheckedDevice* pDevice, SDL_Window* pWindow) : m_pDevice(pDevice), m_pWindow(pWindow) {}

// The thread is started before the context is made, because a context is current on one thread and
// the GL work of this class runs on that one. When CreateHere fails, the unique_ptr destroys the
// renderer, and the destructor copes with a missing context and stops the thread.
std::unique_ptr<GlRenderer> GlRenderer::Create(CheckedDevice* pDevice, SDL_Window* pWindow,
                                               const PresentParams& rParams, std::string* pError)
{
    if (pWindow == nullptr || (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_OPENGL) == 0) {
        *pError = "the window cannot take OpenGL";
        return nullptr;
    }
    std::unique_ptr<GlRenderer> p(new GlRenderer(pDevice, pWindow));
    p->m_thread.Start();
    bool bMade = false;
    p->m_thread.Run([&] { bMade = p->CreateHere(rParams, pError); });
    if (!bMade) return nullptr;
    // Unset, empty or "0" leaves shade counting as it is; "draws" selects SHADE_DRAWS, and
    // anything else, such as "1", selects SHADE_FRAMES.
    if (const char* psz = std::getenv("ORV_GL_SHADE_COUNT");
        psz != nullptr && *psz != '\0' && std::strcmp(psz, "0") != 0) {
        p->SetShadeCounting(std::strcmp(psz, "draws") == 0 ? SHADE_DRAWS : SHADE_FRAMES);
    }
    return p;
}

bool GlRenderer::CreateHere(const PresentParams& rParams, std::string* pError)
{
    // SDL reads these attributes when it creates the context, so they have to be set first.
    // Sharing is turned off, so the object names made here belong to this context alone.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Made current on this thread as it is made, and left current here.
    m_context.hContext = SDL_GL_CreateContext(m_pWindow);
    if (m_context.hContext == nullptr) {
        *pError = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
#if defined(__SANITIZE_ADDRESS__)
    ::dl_iterate_phdr(&KeepLibraryLoaded, nullptr);
#endif
    if (SDL_GL_MakeCurrent(m_pWindow, m_context.hContext) != 0) {
        *pError = std::string("the OpenGL context cannot be made current: ") + SDL_GetError();
        return false;
    }
    const char* pszRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* pszVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    m_sRendererName = std::string(pszRenderer ? pszRenderer : "?") + " / " + (pszVersion ? pszVersion : "?");
    m_bS3tc = HasExtension("GL_EXT_texture_compression_s3tc");
    glGenSamplers(SAMPLER_SLOTS, m_auSamplers);
    glGenFramebuffers(1, &m_context.uDrawFbo);
    glGenFramebuffers(1, &m_context.uReadFbo);
    glGenBuffers(1, &m_context.uUserVbo);
    glGenBuffers(1, &m_context.uUserIbo);
    // With clamping off, vertex colours outside 0 to 1 reach the later stages unchanged.
    glClampColor(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
    glFrontFace(GL_CCW);
    // The stages most 2-D draws use (texture times diffuse colour), linked
    // now so that a context that cannot run the device's programs is known at once.
    FixedFunctionStages common;
    // In each row entry 0 is the operation and entries 1 and 2 are its arguments. Stage 0
    // multiplies texture by diffuse for colour and alpha, and stage 1 is disabled to end the
    // chain. When no program comes back, the reason is taken from m_sLastError.
    common.aColor[0][0] = common.aAlpha[0][0] = TOP_MODULATE;
    common.aColor[0][1] = common.aAlpha[0][1] = TA_TEXTURE;
    common.aColor[0][2] = common.aAlpha[0][2] = TA_DIFFUSE;
    common.aColor[1][0] = common.aAlpha[1][0] = TOP_DISABLE;
    common.bTexture = true;
    if (FixedProgramFor(common.Normalised()) == nullptr) {
        *pError = m_sLastError;
        return false;
    }
    // This comes last, as the swap interval it sets needs the context that was made above.
    ResetHere(rParams);
    return true;
}

// The context is current on the renderer's thread, so it is released and deleted there, and only
// then is the thread stopped. Run lets the calls queued before it finish, so no posted draw is
// left to use the context. A renderer whose creation failed early has no context and just stops
// its thread.
GlRenderer::~GlRenderer()
{
    // Deleting the context deletes every object it holds.
    m_thread.Run([this] {
        if (m_context.hContext == nullptr) return;
        SDL_GL_MakeCurrent(m_pWindow, nullptr);
        SDL_GL_DeleteContext(m_context.hContext);
        m_context.hContext = nullptr;
    });
    m_thread.Stop();
}

// The gate to OpenGL: it gives the context on the renderer's thread, and null on another thread or
// when there is no context, on which callers give up. It is also the moment when names left behind
// by ForgetHere are deleted, as a context is known to be there.
GlRenderer::Context* GlRenderer::Enter()
{
    if (m_context.hContext == nullptr || !m_thread.IsThisThread()) return nullptr;
    DeleteDead();
    return &m_context;
}

// ForgetHere only puts names on these lists, so it can run without a context; the GL deletes
// happen here. Textures and buffers go in one call each, programs one at a time because
// glDeleteProgram takes a single name. Empty lists cost nothing.
void GlRenderer::DeleteDead()
{
    if (!m_deadTextures.empty()) {
        glDeleteTextures(static_cast<GLsizei>(m_deadTextures.size()), m_deadTextures.data());
        m_deadTextures.clear();
    }
    if (!m_deadBuffers.empty()) {
        glDeleteBuffers(static_cast<GLsizei>(m_deadBuffers.size()), m_deadBuffers.data());
        m_deadBuffers.clear();
    }
    for (GLuint u : m_deadPrograms) glDeleteProgram(u);
    m_deadPrograms.clear();
}

// The same message twice in a row is printed once, so a draw that fails in every frame does not
// flood stderr. Two errors that take turns are printed each time. It runs on the renderer's
// thread, where GetLastError reads the string as well.
void GlRenderer::NoteError(const std::string& sError)
{
    if (sError != m_sLastError) {
        std::fprintf(stderr, "[gl] %s\n", sError.c_str());
        m_sLastError = sError;
    }
}

// Drops the image, buffer, shader and programs held under an object's address. A later object may
// be given the same address, and an entry left here would then be taken for its own. A map that
// does not know the object is left as it is.
void GlRenderer::ForgetHere(CheckedObject* pObject)
{
    if (auto it = m_images.find(pObject); it != m_images.end()) {
        m_deadTextures.push_back(it->second.uTexture);
        m_images.erase(it);
        ++m_uAttachEpoch;  // a name held by a framebuffer may come back for another texture
    }
    if (auto it = m_buffers.find(pObject); it != m_buffers.end()) {
        m_deadBuffers.push_back(it->second.uBuffer);
        m_buffers.erase(it);
    }
    if (m_shaders.erase(pObject) > 0) {
        // Programs are keyed by a pair of shaders, so each pair with this one on either side goes
        // too. Erasing gives the next iterator, which is why the loop head does not advance it. A
        // program name of 0 has nothing to delete.
        for (auto it = m_programs.begin(); it != m_programs.end();) {
            if (it->first.first == pObject || it->first.second == pObject) {
                if (it->second.uProgram != 0) m_deadPrograms.push_back(it->second.uProgram);
                it = m_programs.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Translates the tokens and throws the code away: the answer is just whether translation succeeds.
// A refusal becomes RESULT_INVALID_CALL, and its reason goes to NoteError.
Result GlRenderer::CheckShader(const u32* pTokens, u32 uTokenCount, bool bPixel)
{
    // On the renderer's thread too, as the last error is kept there.
    Result eResult = RESULT_OK;
    m_thread.Run([&] {
        GlShaderCode code;
        std::string sError;
        if (!TranslateShader(pTokens, uTokenCount, bPixel, &code, &sError)) {
            NoteError("shader refused: " + sError);
            eResult = RESULT_INVALID_CALL;
        }
    });
    return eResult;
}

// ------------------------------------------------------------------ images --
GlRenderer::Image* GlRenderer::MakeImage(CheckedObject* pObject, Format eFormat, u32 uLevels)
{
    // The object's address is the key. Format and level count count only at the first call; later
    // calls get the image already held, whatever they pass. No pixels are sent here: the versions
    // start at 0, and the callers compare them and upload. Null means GetGlFormat has no layout
    // for the format.
    auto it = m_images.find(pObject);
    if (it != m_images.end()) return &it->second;
    Image image;
    if (!GetGlFormat(eFormat, m_bS3tc, &image.format)) return nullptr;
    image.eFormat = eFormat;
    image.uploaded.assign(uLevels, 0);
    glGenTextures(1, &image.uTexture);
    glBindTexture(GL_TEXTURE_2D, image.uTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // OpenGL's default last level is 1000, and with mipmapping a texture lacking levels within its
    // range is incomplete. Three levels give 2 here, so uLevels must be at least 1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(uLevels - 1));
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, image.format.aSwizzle);
    return &m_images.emplace(pObject, image).first->second;
}

// Sends one level in one of four ways, chosen by the flags of the image's format, then records the
// version of the pixel copy. That number is how TextureImage, SurfaceImage and DrawNeedsUpload
// later tell that the level is current. The texture stays bound afterwards.
void GlRenderer::UploadLevel(Image& rImage, u32 uLevel, PixelLevel& rLevel)
{
    const GlFormat& f = rImage.format;
    const GLsizei w = static_cast<GLsizei>(rLevel.uWidth), h = static_cast<GLsizei>(rLevel.uHeight);
    const GLint iLevel = static_cast<GLint>(uLevel);
    glBindTexture(GL_TEXTURE_2D, rImage.uTexture);
    // With an alignment of 1 OpenGL adds no padding of its own, so the step from row to row is
    // exactly the row length times the pixel size.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (f.bDepth) {
        // Depth is made and kept by OpenGL; the memory copy is not sent up.
        glTexImage2D(GL_TEXTURE_2D, iLevel, static_cast<GLint>(f.eInternal), w, h, 0, f.eFormat, f.eType, nullptr);
    } else if (f.bCompressed) {
        // The blocks go up as they are. The byte count has to be the one that width, height and
        // format imply, or OpenGL refuses the call.
        glCompressedTexImage2D(GL_TEXTURE_2D, iLevel, f.eInternal, w, h, 0, static_cast<GLsizei>(rLevel.bytes.size()),
                               rLevel.bytes.data());
    } else if (f.bConverted) {
        ColorImage image;
        DecodeImage(rLevel.eFormat, rLevel.bytes.data(), rLevel.uPitch, rLevel.uWidth, rLevel.uHeight, &image);
        glTexImage2D(GL_TEXTURE_2D, iLevel, static_cast<GLint>(f.eInternal), w, h, 0, GL_RGBA, GL_FLOAT,
                     image.pixels.data());
    } else {
        const u32 uBytesPerPixel = GetFormatInfo(rLevel.eFormat)->uBitsPerPixel / 8;
        // The row length counts pixels, not bytes: a pitch of 1024 at 4 bytes a pixel gives 256,
        // even when the level is only 250 wide. It goes back to 0 after the call, since other
        // uploads in this context share the setting.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, uBytesPerPixel ? static_cast<GLint>(rLevel.uPitch / uBytesPerPixel) : 0);
        glTexImage2D(GL_TEXTURE_2D, iLevel, static_cast<GLint>(f.eInternal), w, h, 0, f.eFormat, f.eType,
                     rLevel.bytes.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    rImage.uploaded[uLevel] = rLevel.uVersion;
}

GlRenderer::Image* GlRenderer::TextureImage(CheckedTexture* pTexture)
{
    if (m_bQueued) {
        // A posted call: its images are whole here (DrawNeedsUpload), and the device may be changing.
        auto it = m_images.find(pTexture);
        return it != m_images.end() ? &it->second : nullptr;
    }
    const u32 uLevels = pTexture->GetLevelCount();
    Image* pImage = MakeImage(pTexture, pTexture->TextureFormat(), uLevels);
    if (pImage == nullptr) return nullptr;
    // Levels are compared one by one, so changing a single mip level sends that level alone. The
    // test is for a different version, not a higher one.
    for (u32 i = 0; i < uLevels; ++i) {
        PixelLevel& rLevel = pTexture->Level(i);
        if (pImage->uploaded[i] != rLevel.uVersion) UploadLevel(*pImage, i, rLevel);
    }
    return pImage;
}

// A surface that is a level of a texture shares the texture's image, so what is drawn to it is
// seen when the texture is sampled; *pLevel tells which level to attach. A lone surface has an
// image of its own with one level. A null surface gives null and leaves *pLevel alone.
GlRenderer::Image* GlRenderer::SurfaceImage(CheckedSurface* pSurface, GLint* pLevel)
{
    if (pSurface == nullptr) return nullptr;
    if (CheckedTexture* pTexture = pSurface->Container()) {
        *pLevel = static_cast<GLint>(pSurface->LevelIndex());
        return TextureImage(pTexture);
    }
    *pLevel = 0;
    if (m_bQueued) {
        auto it = m_images.find(pSurface);
        return it != m_images.end() ? &it->second : nullptr;
    }
    PixelLevel& rLevel = pSurface->Pixels();
    Image* pImage = MakeImage(pSurface, rLevel.eFormat, 1);
    if (pImage != nullptr && pImage->uploaded[0] != rLevel.uVersion) UploadLevel(*pImage, 0, rLevel);
    return pImage;
}

// Copies the image back into the surface's memory. SurfaceImage comes first and uploads the memory
// if its version differs, so newer bytes are not overwritten with an older picture. The version is
// not changed here, so the level still counts as current and is not sent up again. Compressed
// images are left alone, as they are not attached to a framebuffer.
void GlRenderer::DownloadHere(CheckedSurface* pSurface)
{
    const Entered entered(*this);
    Context* pCtx = entered.Get();
    if (pCtx == nullptr) return;
    PixelLevel& rLevel = pSurface->Pixels();
    GLint iLevel = 0;
    Image* pImage = SurfaceImage(pSurface, &iLevel);
    if (pImage == nullptr || pImage->format.bCompressed) return;
    const GlFormat& f = pImage->format;
    if (!AttachOne(*pCtx, pCtx->uReadFbo, pSurface, true)) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, pCtx->uReadFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    const GLsizei w = static_cast<GLsizei>(rLevel.uWidth), h = static_cast<GLsizei>(rLevel.uHeight);
    // Depth is read as floats and stencil as bytes, in two reads, and WriteDepthStencil packs them
    // pixel by pixel into the memory format. Without a stencil part the second list stays zero,
    // and the last argument passes that on.
    if (f.bDepth) {
        const FormatInfo* pInfo = GetFormatInfo(rLevel.eFormat);
        std::vector<f32> depth(static_cast<size_t>(w) * h);
        glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        std::vector<u8> stencil(static_cast<size_t>(w) * h);
        if (f.bStencil) glReadPixels(0, 0, w, h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
        for (GLsizei y = 0; y < h; ++y) {
            for (GLsizei x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                // The column is multiplied by the bits before dividing: x = 3 at 32 bits a pixel
                // gives 3 * 32 / 8 = 12 bytes into the row.
                WriteDepthStencil(rLevel.eFormat, rLevel.Row(y) + static_cast<size_t>(x) * pInfo->uBitsPerPixel / 8,
                                  depth[i], stencil[i], true, f.bStencil);
            }
        }
    } else if (f.bConverted) {
        ColorImage image;
        image.Resize(rLevel.uWidth, rLevel.uHeight);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, image.pixels.data());
        EncodeImage(image, rLevel.eFormat, rLevel.bytes.data(), rLevel.uPitch);
    } else {
        // The mirror of the plain upload, with the same layout and the pitch again turned into
        // pixels. Uploads put memory row 0 at texture row 0, so rows come back in memory order and
        // nothing is turned over.
        const u32 uBytesPerPixel = GetFormatInfo(rLevel.eFormat)->uBitsPerPixel / 8;
        glPixelStorei(GL_PACK_ROW_LENGTH, uBytesPerPixel ? static_cast<GLint>(rLevel.uPitch / uBytesPerPixel) : 0);
        glReadPixels(0, 0, w, h, f.eFormat, f.eType, rLevel.bytes.data());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

// ----------------------------------------------------------------- buffers --
GLuint GlRenderer::BufferFor(CheckedObject* pObject, BufferStore& rStore, GLenum eTarget)
{
    // The buffer is left bound to eTarget on each way out, and callers may build on that. A store
    // seen for the first time goes up whole; later calls send the dirty range and empty it, so a
    // range of 256 to 320 sends 64 bytes. The OpenGL buffer keeps the size it was first given.
    auto it = m_buffers.find(pObject);
    if (m_bQueued) {
        // A posted call: the buffer is whole here (DrawNeedsUpload), and the device may be changing.
        const GLuint uBuffer = it != m_buffers.end() ? it->second.uBuffer : 0;
        glBindBuffer(eTarget, uBuffer);
        return uBuffer;
    }
    if (it == m_buffers.end()) {
        Buffer b;
        glGenBuffers(1, &b.uBuffer);
        b.uSize = static_cast<u32>(rStore.bytes.size());
        glBindBuffer(eTarget, b.uBuffer);
        glBufferData(eTarget, b.uSize, rStore.bytes.data(),
                     (rStore.uUsage & USAGE_DYNAMIC) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        rStore.uDirtyBegin = rStore.uDirtyEnd = 0;
        return m_buffers.emplace(pObject, b).first->second.uBuffer;
    }
    glBindBuffer(eTarget, it->second.uBuffer);
    if (rStore.uDirtyEnd > rStore.uDirtyBegin) {
        glBufferSubData(eTarget, rStore.uDirtyBegin, rStore.uDirtyEnd - rStore.uDirtyBegin,
                        rStore.bytes.data() + rStore.uDirtyBegin);
        rStore.uDirtyBegin = rStore.uDirtyEnd = 0;
    }
    return it->second.uBuffer;
}

// ------------------------------------------------------------ framebuffers --
bool GlRenderer::AttachOne(Context& rCtx, GLuint uFbo, CheckedSurface* pSurface, bool bRead)
{
    // Makes uFbo hold this one surface, for a read, copy or blit. The framebuffer may still carry
    // attachments from an earlier call, so the other points are emptied: a leftover could make it
    // incomplete or be written along with the surface. SurfaceImage brings the surface up to date
    // before it is attached.
    GLint iLevel = 0;
    Image* pImage = SurfaceImage(pSurface, &iLevel);
    if (pImage == nullptr || pImage->format.bCompressed) return false;
    const GLenum eTarget = bRead ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
    glBindFramebuffer(eTarget, uFbo);
    const bool bDepth = pImage->format.bDepth;
    glFramebufferTexture2D(eTarget, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, bDepth ? 0 : pImage->uTexture,
                           bDepth ? 0 : iLevel);
    // This empties the depth and stencil points together. Otherwise a surface with depth alone
    // could stay paired with the stencil of an earlier one.
    glFramebufferTexture2D(eTarget, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    if (bDepth) {
        glFramebufferTexture2D(eTarget, pImage->format.bStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                               GL_TEXTURE_2D, pImage->uTexture, iLevel);
    }
    for (u32 i = 1; i < MAX_RENDER_TARGETS; ++i) {
        glFramebufferTexture2D(eTarget, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
    }
    if (uFbo == rCtx.uDrawFbo) rCtx.uAttachEpoch = 0;  // the draw framebuffer no longer holds the targets
    // The choice of draw and read buffer is kept in the framebuffer itself. With depth alone it
    // has to be GL_NONE, because in OpenGL 3.3 a choice that names an empty colour attachment
    // makes the framebuffer incomplete.
    if (!bRead) {
        const GLenum eBuffer = bDepth ? GL_NONE : GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &eBuffer);
    } else {
        glReadBuffer(bDepth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    }
    return glCheckFramebufferStatus(eTarget) == GL_FRAMEBUFFER_COMPLETE;
}

// Attaches the bound colour targets and depth surface to the draw framebuffer, unless it holds
// them already. m_pBound must be set. Null slots are detached. A colour target with no image, or
// with a compressed or depth format, makes it fail; a depth surface without a usable depth image
// is merely left out.
bool GlRenderer::BindTargets(Context& rCtx)
{
    const BoundState& d = *m_pBound;
    GLuint auColor[MAX_RENDER_TARGETS] = {};
    GLint aiLevel[MAX_RENDER_TARGETS] = {};
    bool bFloat = false;
    for (u32 i = 0; i < MAX_RENDER_TARGETS; ++i) {
        if (d.apTargets[i] == nullptr) continue;
        Image* pImage = SurfaceImage(d.apTargets[i], &aiLevel[i]);
        if (pImage == nullptr || pImage->format.bCompressed || pImage->format.bDepth) return false;
        auColor[i] = pImage->uTexture;
        bFloat = bFloat || IsFloatTarget(pImage->format.eInternal);
    }
    GLuint uDepth = 0;
    bool bStencil = false;
    if (d.pDepth != nullptr) {
        GLint iLevel = 0;
        Image* pImage = SurfaceImage(d.pDepth, &iLevel);
        if (pImage != nullptr && pImage->format.bDepth) {
            uDepth = pImage->uTexture;
            bStencil = pImage->format.bStencil;
        }
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, rCtx.uDrawFbo);
    rCtx.bFloatColor = bFloat;
    // Names, levels, depth and epoch must all agree before the attaching is skipped. The epoch
    // covers what names cannot show: a texture name deleted and handed out again, or AttachOne
    // having put another surface on this framebuffer. Binding it and setting bFloatColor come
    // before the test, as both are needed either way.
    const bool bSame = rCtx.uAttachEpoch == m_uAttachEpoch && rCtx.uDepth == uDepth &&
                       rCtx.bDepthStencil == bStencil && std::equal(auColor, auColor + MAX_RENDER_TARGETS, rCtx.auColor) &&
                       std::equal(aiLevel, aiLevel + MAX_RENDER_TARGETS, rCtx.aiColorLevel);
    if (bSame) return true;
    GLenum aeBuffers[MAX_RENDER_TARGETS];
    for (u32 i = 0; i < MAX_RENDER_TARGETS; ++i) {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, auColor[i], aiLevel[i]);
        // An empty slot gets GL_NONE in its own place, so shader output i stays tied to attachment
        // i. Targets in slots 0 and 2 give attachment 0, none, attachment 2.
        aeBuffers[i] = auColor[i] != 0 ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        rCtx.auColor[i] = auColor[i];
        rCtx.aiColorLevel[i] = aiLevel[i];
    }
    glDrawBuffers(MAX_RENDER_TARGETS, aeBuffers);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, bStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                           GL_TEXTURE_2D, uDepth, 0);
    rCtx.uDepth = uDepth;
    rCtx.bDepthStencil = bStencil;
    rCtx.uAttachEpoch = m_uAttachEpoch;
    return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// ------------------------------------------------------- clears and copies --
bool GlRenderer::ClearHere(u32 uRectCount, const Rect* pRects, u32 uFlags, u32 uColor, f32 fZ, u32 uStencil)
{
    const Entered entered(*this);
    Context* pCtx = entered.Get();
    if (pCtx == nullptr || !BindTargets(*pCtx)) return false;
    const StateBlock& s = *m_pBound->pStates;
    const Viewport& v = s.viewport;
    // A clear reaches no further than the viewport, nor beyond the scissor rectangle when that
    // test is on. Right and bottom are one past the last pixel, so width is right minus left.
    Rect area = {static_cast<s32>(v.uX), static_cast<s32>(v.uY), static_cast<s32>(v.uX + v.uWidth),
                 static_cast<s32>(v.uY + v.uHeight)};
    if (s.renderStates[RS_SCISSOR_TEST_ENABLE] != 0) {
        area.iLeft = std::max(area.iLeft, s.scissor.iLeft);
        area.iTop = std::max(area.iTop, s.scissor.iTop);
        area.iRight = std::min(area.iRight, s.scissor.iRight);
        area.iBottom = std::min(area.iBottom, s.scissor.iBottom);
    }
    // glClear obeys the write masks, and an earlier draw may have left some of them closed. They
    // are not put back, so code that draws later cannot count on their former values.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    ClearColorOf(uColor);
    glClearDepth(fZ);
    glClearStencil(static_cast<GLint>(uStencil));
    GLbitfield uBits = 0;
    if (uFlags & CLEAR_TARGET) uBits |= GL_COLOR_BUFFER_BIT;
    // A depth or stencil clear is asked of OpenGL only when BindTargets has attached such a part.
    // Without one the flag is dropped, and the clear still counts as done.
    if ((uFlags & CLEAR_DEPTH) && pCtx->uDepth != 0) uBits |= GL_DEPTH_BUFFER_BIT;
    if ((uFlags & CLEAR_STENCIL) && pCtx->bDepthStencil) uBits |= GL_STENCIL_BUFFER_BIT;
    glEnable(GL_SCISSOR_TEST);
    // A null pointer or a count of zero means one piece that covers the whole area; otherwise each
    // rectangle is cut to the area and cleared by itself.
    const u32 uPieces = pRects != nullptr && uRectCount > 0 ? uRectCount : 1;
    for (u32 i = 0; i < uPieces; ++i) {
        Rect r = area;
        if (pRects != nullptr && uRectCount > 0) {
            r.iLeft = std::max(r.iLeft, pRects[i].iLeft);
            r.iTop = std::max(r.iTop, pRects[i].iTop);
            r.iRight = std::min(r.iRight, pRects[i].iRight);
            r.iBottom = std::min(r.iBottom, pRects[i].iBottom);
        }
        // glScissor refuses a negative size and keeps the previous box, so an empty piece must not
        // get that far. With an area 640 wide, a rectangle from 600 to 700 becomes 600 to 640,
        // while one from 700 to 800 becomes 700 to 640 and is dropped.
        if (r.iRight <= r.iLeft || r.iBottom <= r.iTop) continue;
        // Row 0 of a target is its top row, stored first in the texture, so iTop serves as the
        // box's lower y in OpenGL without turning it over.
        glScissor(r.iLeft, r.iTop, r.iRight - r.iLeft, r.iBottom - r.iTop);
        glClear(uBits);
    }
    glDisable(GL_SCISSOR_TEST);
    return true;
}

bool GlRenderer::StretchRectHere(CheckedSurface* pSource, const Rect& rs, CheckedSurface* pDest, const Rect& rd,
                                 u32 eFilter)
{
    const Entered entered(*this);
    Context* pCtx = entered.Get();
    if (pCtx == nullptr) return false;
    // The destination must be whole on this side before part of it is written.
    GLint iLevel = 0;
    Image* pDestImage = SurfaceImage(pDest, &iLevel);
    if (pDestImage == nullptr || pDestImage->format.bCompressed) return false;
    const bool bDepth = pDestImage->format.bDepth;
    // The source goes on the read framebuffer and the destination on the draw framebuffer, the two
    // ends of a blit. Borrowing the draw framebuffer resets its epoch, so the next BindTargets
    // attaches the device's targets again.
    if (!AttachOne(*pCtx, pCtx->uReadFbo, pSource, true) || !AttachOne(*pCtx, pCtx->uDrawFbo, pDest, false)) {
        return false;
    }
    // The scissor test would cut the blit, so it is turned off first.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // OpenGL allows only nearest filtering when depth or stencil is copied, so a linear request is
    // honoured for colour alone. The destination's format decides which planes are copied.
    glBlitFramebuffer(rs.iLeft, rs.iTop, rs.iRight, rs.iBottom, rd.iLeft, rd.iTop, rd.iRight, rd.iBottom,
                      bDepth ? (GL_DEPTH_BUFFER_BIT | (pDestImage->format.bStencil ? GL_STENCIL_BUFFER_BIT : 0))
                             : GL_COLOR_BUFFER_BIT,
                      (eFilter == FILTER_LINEAR && !bDepth) ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

// ---------------------------------------------------------- scene and frame --
Result GlRenderer::PresentHere()
{
    const Entered entered(*this);
    Context* pCtx = entered.Get();
    CheckedSurface* pBack = m_pDevice->m_pBackBuffer;
    if (pCtx == nullptr || pBack == nullptr) return RESULT_OK;
    ShadeFrameEnd();
    // The back buffer goes on the read framebuffer, which leaves the draw framebuffer and its
    // remembered attachments alone for the next frame. If it cannot be attached nothing is shown,
    // yet the result is still RESULT_OK.
    if (!AttachOne(*pCtx, pCtx->uReadFbo, pBack, true)) return RESULT_OK;
    int iWidth = 0, iHeight = 0;
    // The drawable size is in pixels and can differ from the window size on scaled displays; the
    // blit below needs pixels.
    SDL_GL_GetDrawableSize(m_pWindow, &iWidth, &iHeight);
    const PixelLevel& rLevel = pBack->Pixels();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Row 0 of the back buffer is the top of the window. A window of the
    // back buffer's size takes its pixels one for one, which the nearest
    // texel gives at a quarter of the reads; a scaled picture is filtered.
    const bool bOneForOne = static_cast<u32>(iWidth) == rLevel.uWidth && static_cast<u32>(iHeight) == rLevel.uHeight;
    // The destination's y runs from iHeight to 0 because OpenGL counts window rows from the
    // bottom. With 480 rows on both sides, source row 0 lands in window row 479, the top one.
    glBlitFramebuffer(0, 0, static_cast<GLint>(rLevel.uWidth), static_cast<GLint>(rLevel.uHeight), 0, iHeight, iWidth,
                      0, GL_COLOR_BUFFER_BIT, bOneForOne ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(m_pWindow);
    return RESULT_OK;
}

// This goes through Xlib and not the context, so it is not carried to the renderer's thread. It
// returns false and leaves *pArgb alone when the window is not an X11 one, the pixel lies outside
// it or no image comes back.
bool GlRenderer::ReadWindowPixel(u32 uX, u32 uY, u32* pArgb)
{
    // Asked of the X server: what the window really shows.
    SDL_SysWMinfo info;
    // SDL looks at the version in the structure to know which layout the caller was built with, so
    // it is filled in before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(m_pWindow, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    int iWidth = 0, iHeight = 0;
    SDL_GetWindowSize(m_pWindow, &iWidth, &iHeight);
    // Asking XGetImage for a pixel outside the window raises an X error, which by default ends the
    // program, so the range is tested beforehand.
    if (uX >= static_cast<u32>(iWidth) || uY >= static_cast<u32>(iHeight)) return false;
    XImage* pImage = XGetImage(info.info.x11.display, info.info.x11.window, static_cast<int>(uX), static_cast<int>(uY),
                               1, 1, AllPlanes, ZPixmap);
    if (pImage == nullptr) return false;
    const unsigned long uPixel = XGetPixel(pImage, 0, 0);
    // The channel is masked but not shifted: dividing by the mask cancels its position and scales
    // the value to 0 to 255. With a red mask of 0xF800, 0x8000 gives 32768 * 255 / 63488 = 131.
    const u32 uRed = static_cast<u32>((uPixel & pImage->red_mask) * 255 / pImage->red_mask);
    const u32 uGreen = static_cast<u32>((uPixel & pImage->green_mask) * 255 / pImage->green_mask);
    const u32 uBlue = static_cast<u32>((uPixel & pImage->blue_mask) * 255 / pImage->blue_mask);
    XDestroyImage(pImage);
    *pArgb = 0xFF000000u | uRed << 16 | uGreen << 8 | uBlue;
    return true;
}

// A picture of the window's size is kept in m_videoImage and again in m_uVideoTexture. It is
// redrawn and sent when the frame index, placement or size changes. The blit and the swap are done
// even for an unchanged picture, as the back buffer's content is undefined after a swap.
bool GlRenderer::ShowVideoPictureHere(const MediaVideoFrame& rFrame, const MediaWindowState& rWindow)
{
    const Entered entered(*this);
    Context* pCtx = entered.Get();
    if (pCtx == nullptr) return false;
    int iWidth = 0, iHeight = 0;
    SDL_GL_GetDrawableSize(m_pWindow, &iWidth, &iHeight);
    if (iWidth <= 0 || iHeight <= 0) return false;
    const u32 uWidth = static_cast<u32>(iWidth), uHeight = static_cast<u32>(iHeight);
    const s32 aiPlace[4] = {rWindow.iLeft, rWindow.iTop, rWindow.iWidth, rWindow.iHeight};
    // A new size counts as a move as well, so the upload below tests the size first: new storage
    // for a new size, the whole picture for a move, and otherwise the picture's rectangle.
    const bool bResized = uWidth != m_uVideoWidth || uHeight != m_uVideoHeight;
    const bool bMoved = bResized || std::memcmp(aiPlace, m_aiVideoPlace, sizeof(aiPlace)) != 0;
    if (bMoved || rFrame.uIndex != m_uVideoIndex) {
        // Black around the picture, as the video window's owner shows it.
        // Each new picture of the same placement covers the same rectangle,
        // so the black is laid again only when the placement or the size
        // changes, and only the picture's rectangle is sent again.
        if (bMoved) m_videoImage.assign(static_cast<size_t>(uWidth) * uHeight, 0xFF000000u);
        u8* pImage = reinterpret_cast<u8*>(m_videoImage.data());
        // The pitch is in bytes, four to a pixel. On failure the size, placement and index are not
        // recorded yet, so the next call finds the same difference and draws again.
        if (!DrawMediaPicture(rFrame, rWindow, pImage, uWidth, uHeight, uWidth * 4)) return false;
        if (m_uVideoTexture == 0) glGenTextures(1, &m_uVideoTexture);
        glBindTexture(GL_TEXTURE_2D, m_uVideoTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (bResized) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, iWidth, iHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, pImage);
        } else if (bMoved) {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, iWidth, iHeight, GL_BGRA, GL_UNSIGNED_BYTE, pImage);
        } else {
            // The placement clipped to the window, as the picture was drawn.
            const s64 iLeft = std::max<s64>(rWindow.iLeft, 0);
            const s64 iTop = std::max<s64>(rWindow.iTop, 0);
            // The sums are made in 64 bits, so a large left edge plus a width cannot overflow. A
            // picture 200 wide placed at -20 covers columns 0 to 180, and 180 columns are sent.
            const s64 iRight = std::min<s64>(static_cast<s64>(rWindow.iLeft) + rWindow.iWidth, uWidth);
            const s64 iBottom = std::min<s64>(static_cast<s64>(rWindow.iTop) + rWindow.iHeight, uHeight);
            // The rectangle lies inside a picture iWidth pixels wide, so rows step by that length
            // and the pointer moves to its first pixel. For left 5 and top 10 in a width of 640
            // that is (10 * 640 + 5) * 4 = 25620 bytes.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, iWidth);
            glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(iLeft), static_cast<GLint>(iTop),
                            static_cast<GLsizei>(iRight - iLeft), static_cast<GLsizei>(iBottom - iTop), GL_BGRA,
                            GL_UNSIGNED_BYTE, pImage + (static_cast<size_t>(iTop) * uWidth + iLeft) * 4);
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        m_uVideoWidth = uWidth;
        m_uVideoHeight = uHeight;
        m_uVideoIndex = rFrame.uIndex;
        std::memcpy(m_aiVideoPlace, aiPlace, sizeof(aiPlace));
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, pCtx->uReadFbo);
    // The video texture belongs to no device object, so it is attached directly and not by
    // AttachOne. The depth point is emptied too, as an earlier download of a depth surface may
    // have left something there.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_uVideoTexture, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const bool bComplete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (bComplete) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Row 0 of the image is the top of the window.
        glBlitFramebuffer(0, 0, iWidth, iHeight, 0, iHeight, iWidth, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (!bComplete) return false;
    SDL_GL_SwapWindow(m_pWindow);
    return true;
}

void GlRenderer::ResetHere(const PresentParams& rParams)
{
    // The parameters are kept even when there is no context. The swap interval belongs to the
    // current context, so it has to be set on the renderer's thread.
    m_present = rParams;
    const Entered entered(*this);
    if (entered.Get() != nullptr) SDL_GL_SetSwapInterval(SwapIntervalOf(rParams.uPresentationInterval));
}

// ------------------------------------------------- calls carried to the thread --
// Draws are posted when they can be (see DrawNeedsUpload); the rest run on
// the renderer's thread while the caller waits, after every call queued
// before them (gl_call_thread.h).
void GlRenderer::CopyBound(BoundState* pBound) const
{
    // Gathers plain pointers and takes no ownership. pStates names the device's live block, which
    // holds while the caller waits; for a posted draw it is redirected to a copy. Forget waits for
    // the queue, so entries found through these pointers stay in the maps until the draws queued
    // before it have run.
    const CheckedDevice& d = *m_pDevice;
    pBound->pStates = &d.m_states;
    std::copy(std::begin(d.m_apTargets), std::end(d.m_apTargets), pBound->apTargets);
    pBound->pDepth = d.m_pDepth;
    std::copy(std::begin(d.m_apTextures), std::end(d.m_apTextures), pBound->apTextures);
    for (u32 i = 0; i < MAX_STREAMS; ++i) {
        pBound->aStreams[i] = {d.m_aStreams[i].pBuffer, d.m_aStreams[i].uOffset, d.m_aStreams[i].uStride};
    }
    pBound->pIndices = d.m_pIndices;
    pBound->pDecl = d.m_pDecl;
    pBound->uFvf = d.m_uFvf;
    pBound->pVertexShader = d.m_pVertexShader;
    pBound->pPixelShader = d.m_pPixelShader;
}

// The renderer's lists of images and buffers change and its images are
// written only in waited calls, so the caller may read them here while
// posted draws run (which only look them up, and write buffers' bytes).
bool GlRenderer::TextureBehind(CheckedTexture* pTexture) const
{
    // True when a draw with this texture would have to upload: no image yet, fewer levels recorded
    // than the texture has, or one level whose version has changed. Draw then waits rather than
    // posts.
    auto it = m_images.find(pTexture);
    const u32 uLevels = pTexture->GetLevelCount();
    if (it == m_images.end() || it->second.uploaded.size() < uLevels) return true;
    for (u32 i = 0; i < uLevels; ++i) {
        if (it->second.uploaded[i] != pTexture->Level(i).uVersion) return true;
    }
    return false;
}

bool GlRenderer::DrawNeedsUpload(const BoundState& rBound, const DrawView& rDraw) const
{
    // A surface inside a texture is judged by all its levels, not just its own, because
    // SurfaceImage goes through TextureImage, which brings each of them up to date.
    auto surfaceBehind = [&](CheckedSurface* pSurface) {
        if (pSurface == nullptr) return false;
        if (CheckedTexture* pTexture = pSurface->Container()) return TextureBehind(pTexture);
        auto it = m_images.find(pSurface);
        return it == m_images.end() || it->second.uploaded.empty() || it->second.uploaded[0] != pSurface->Pixels().uVersion;
    };
    for (CheckedSurface* pTarget : rBound.apTargets) {
        if (surfaceBehind(pTarget)) return true;
    }
    if (surfaceBehind(rBound.pDepth)) return true;
    for (CheckedTexture* pTexture : rBound.apTextures) {
        if (pTexture != nullptr && TextureBehind(pTexture)) return true;
    }
    // A buffer the renderer does not hold yet is made by a waited draw; the
    // bytes written since are carried with the draw (CollectBufferUpdates).
    const bool bUser = rDraw.eCall == DRAW_PRIMITIVE_UP || rDraw.eCall == DRAW_INDEXED_PRIMITIVE_UP;
    // Draws from the caller's memory bring their vertices along, so the bound streams do not
    // matter to them. For the others, only streams in uStreamMask are looked at.
    if (!bUser) {
        for (u32 i = 0; i < MAX_STREAMS; ++i) {
            const BoundState::Stream& stream = rBound.aStreams[i];
            if ((rDraw.uStreamMask & (1u << i)) != 0 && stream.pBuffer != nullptr &&
                m_buffers.count(stream.pBuffer) == 0) {
                return true;
            }
        }
    }
    // A missing index buffer counts as not held, so such a draw waits. CollectBufferUpdates runs
    // only after this function has said false, and so may use pIndices without a test.
    if (rDraw.eCall == DRAW_INDEXED_PRIMITIVE && m_buffers.count(rBound.pIndices) == 0) return true;
    // A shader pair first drawn is translated from its tokens, which do not change: no upload.
    return false;
}

// Of a buffer's new bytes, a posted draw carries those it reads (the rest
// stay to be taken by the draws that read them): a buffer locked whole and
// drawn in part costs the part.
bool GlRenderer::CollectBufferUpdates(const BoundState& rBound, const DrawView& rDraw)
{
    // Lists, with one entry a buffer, the bytes that are both unsent and read by this draw. No
    // dirty range is changed here; Draw trims them after posting. When the list is full and the
    // answer is false, the waited draw therefore still finds all the new bytes to upload.
    m_uBufferUpdates = 0;
    auto collect = [&](const CheckedObject* pObject, BufferStore& rStore, GLenum eTarget, u64 uReadBegin, u64 uReadEnd) {
        // Unsent bytes 100 to 500 and a read of 384 to 512 give 384 to 500. No overlap means
        // nothing to carry, which counts as success.
        const u64 uBegin = std::max<u64>(rStore.uDirtyBegin, uReadBegin);
        const u64 uEnd = std::min<u64>(rStore.uDirtyEnd, uReadEnd);
        if (uEnd <= uBegin) return true;
        for (u32 i = 0; i < m_uBufferUpdates; ++i) {
            BufferUpdate& rUpdate = m_aBufferUpdates[i];
            if (rUpdate.pStore != &rStore) continue;
            // Read through two streams: both parts, and what lies between.
            const u64 uHullEnd = std::max<u64>(rUpdate.uOffset + rUpdate.uBytes, uEnd);
            // The hull's end is worked out before uOffset changes, since it depends on the old
            // offset. Parts 0 to 400 and 1000 to 1200 become offset 0 with 1200 bytes. The bytes
            // between lie in the same dirty range, so they are new ones too.
            rUpdate.uOffset = static_cast<u32>(std::min<u64>(rUpdate.uOffset, uBegin));
            rUpdate.uBytes = static_cast<u32>(uHullEnd - rUpdate.uOffset);
            return true;
        }
        if (m_uBufferUpdates == POSTED_BUFFERS) return false;
        m_aBufferUpdates[m_uBufferUpdates++] = {pObject, &rStore, eTarget, static_cast<u32>(uBegin), static_cast<u32>(uEnd - uBegin)};
        return true;
    };
    if (rDraw.eCall == DRAW_PRIMITIVE || rDraw.eCall == DRAW_INDEXED_PRIMITIVE) {
        for (u32 i = 0; i < MAX_STREAMS; ++i) {
            const BoundState::Stream& stream = rBound.aStreams[i];
            if ((rDraw.uStreamMask & (1u << i)) == 0 || stream.pBuffer == nullptr) continue;
            // The vertices read (validation keeps each within its stride); with a stride of none, all.
            u64 uReadBegin = 0, uReadEnd = ~u64(0);
            if (stream.uStride != 0) {
                // Offset 64, first vertex 10 and stride 32 begin the read at byte 384, and 4
                // vertices end it at 512. The products are made in 64 bits so that large counts do
                // not wrap.
                uReadBegin = stream.uOffset + static_cast<u64>(rDraw.iFirstVertex) * stream.uStride;
                uReadEnd = uReadBegin + static_cast<u64>(rDraw.uVertexCount) * stream.uStride;
            }
            if (!collect(stream.pBuffer, stream.pBuffer->store, GL_ARRAY_BUFFER, uReadBegin, uReadEnd)) return false;
        }
    }
    if (rDraw.eCall == DRAW_INDEXED_PRIMITIVE) {
        // Indices take 4 or 2 bytes: 12 short ones from index 6 on cover bytes 12 to 36.
        const u64 uSize = rBound.pIndices->eFormat == FMT_INDEX32 ? 4 : 2;
        if (!collect(rBound.pIndices, rBound.pIndices->store, GL_ELEMENT_ARRAY_BUFFER, rDraw.uStartIndex * uSize,
                     (static_cast<u64>(rDraw.uStartIndex) + rDraw.uIndexCount) * uSize)) {
            return false;
        }
    }
    return true;
}

void GlRenderer::ApplyBufferUpdates(const BufferUpdate* pUpdates, u32 uCount, const unsigned char* const* ppBytes)
{
    // Runs just before the draw that reads the bytes, so draws queued earlier have already used
    // the old ones. ppBytes[i] belongs to pUpdates[i], and the store itself is not touched, as the
    // caller may be writing to it. An update for a buffer not held, or reaching past its size, is
    // passed over.
    for (u32 i = 0; i < uCount; ++i) {
        const BufferUpdate& update = pUpdates[i];
        auto it = m_buffers.find(update.pObject);
        if (it != m_buffers.end() && update.uOffset + update.uBytes <= it->second.uSize) {
            glBindBuffer(update.eTarget, it->second.uBuffer);
            glBufferSubData(update.eTarget, update.uOffset, update.uBytes, ppBytes[i]);
        }
    }
}

void GlRenderer::TakeConstantUpdates()
{
    // Packs the registers written since the last call into records: first register, count, then 16
    // bytes a register. Numbers run through both banks, vertex registers first and pixel registers
    // after them. The device's written bits are cleared as they are read, so this belongs on the
    // caller's side, before the draw is queued.
    m_constantUpdates.clear();
    CheckedDevice& d = *m_pDevice;
    constexpr u32 uAll = VS_FLOAT_CONSTANTS + PS_FLOAT_CONSTANTS;
    auto registerAt = [&](u32 u) -> const f32* {
        return u < VS_FLOAT_CONSTANTS ? d.m_constants.vsFloat[u].data() : d.m_constants.psFloat[u - VS_FLOAT_CONSTANTS].data();
    };
    for (u32 uWord = 0; uWord < CheckedDevice::CONSTANT_WORDS; ++uWord) {
        u64 uBits = d.m_auConstantsWritten[uWord];
        d.m_auConstantsWritten[uWord] = 0;
        while (uBits != 0) {
            // A run of written registers within the word, not crossing from one bank to the other.
            const u32 uLow = static_cast<u32>(__builtin_ctzll(uBits));
            // With bits 1 and 2 set, uLow is 1, the shifted value is 3, and the lowest one in its
            // complement is bit 2, so the run is 2 long. A full word has a complement of 0, for
            // which __builtin_ctzll is undefined, hence the separate case.
            const u64 uFromLow = uBits >> uLow;
            u32 uRun = ~uFromLow == 0 ? 64 - uLow : static_cast<u32>(__builtin_ctzll(~uFromLow));
            u32 uFirst = uWord * 64 + uLow;
            // Bits past the last register are dropped. A run that is cut where the vertex bank
            // ends leaves its other bits set, and the loop takes them as the next run.
            if (uFirst >= uAll) break;
            uRun = std::min(uRun, uAll - uFirst);
            if (uFirst < VS_FLOAT_CONSTANTS) uRun = std::min(uRun, VS_FLOAT_CONSTANTS - uFirst);
            // Clears the bits up to the run's end. A shift by 64 is undefined, so a run that
            // reaches the top of the word gives 0 directly.
            uBits = uLow + uRun >= 64 ? 0 : uBits & ~((u64(1) << (uLow + uRun)) - 1);
            const u32 auHead[2] = {uFirst, uRun};
            const auto* pHead = reinterpret_cast<const u8*>(auHead);
            m_constantUpdates.insert(m_constantUpdates.end(), pHead, pHead + sizeof(auHead));
            // Registers of a bank lie side by side.
            const auto* pValues = reinterpret_cast<const u8*>(registerAt(uFirst));
            m_constantUpdates.insert(m_constantUpdates.end(), pValues, pValues + 16 * static_cast<size_t>(uRun));
        }
    }
}

void GlRenderer::ApplyConstantUpdates(const unsigned char* pUpdates, size_t uBytes)
{
    // Unpacks the records of TakeConstantUpdates into the renderer's own registers, which posted
    // draws can read while the device's change. The head is copied out because the bytes are not
    // assumed to be aligned. A run stays within one bank, so one destination is enough, and zero
    // bytes do nothing.
    u32 auHead[2];
    for (size_t uAt = 0; uAt + sizeof(auHead) <= uBytes;) {
        std::memcpy(auHead, pUpdates + uAt, sizeof(auHead));
        uAt += sizeof(auHead);
        const u32 uFirst = auHead[0], uRun = auHead[1];
        f32* pTo = uFirst < VS_FLOAT_CONSTANTS ? m_constants.vsFloat[uFirst].data()
                                               : m_constants.psFloat[uFirst - VS_FLOAT_CONSTANTS].data();
        std::memcpy(pTo, pUpdates + uAt, 16 * static_cast<size_t>(uRun));
        uAt += 16 * static_cast<size_t>(uRun);
    }
}

// Runs on the caller's thread and picks one of two ways. If something must be uploaded from the
// device's objects, the draw runs while the caller waits; otherwise what it reads is copied into
// the queue and the caller goes on at once, free to change the device. Both ways end in DrawHere
// with m_pBound set.
void GlRenderer::Draw(const DrawView& rDraw)
{
    BoundState bound;
    CopyBound(&bound);
    const bool bShaders = bound.pVertexShader != nullptr && bound.pPixelShader != nullptr;
    // The registers written since the last draw with shaders go with this one
    // (the others are in m_constants already).
    if (bShaders) {
        TakeConstantUpdates();
    } else {
        // The list may still hold the registers of an earlier draw, which must not go out again.
        // The device's written bits stay set, so those registers travel with the next draw that
        // has both shaders.
        m_constantUpdates.clear();
    }
    // A draw whose buffers have more new bytes than a posted draw carries
    // waits, and uploads them from the device's copies.
    if (DrawNeedsUpload(bound, rDraw) || !CollectBufferUpdates(bound, rDraw)) {
        m_thread.Run([&] {
            // The registers are applied first because DrawHere follows at once. m_bQueued stays
            // false on this way, which lets TextureImage, SurfaceImage and BufferFor read the
            // device's objects and upload.
            ApplyConstantUpdates(m_constantUpdates.data(), m_constantUpdates.size());
            m_pBound = &bound;
            DrawHere(rDraw);
            m_pBound = nullptr;
        });
        return;
    }
    // Posted: the states, the bound objects, the constant registers written
    // since, the caller's vertices and indices and the buffers' new bytes are
    // copied into the queue with the call, each once, straight from where the
    // caller and the device hold them.
    GlCallThread::Span aSpans[GlCallThread::MAX_SPANS] = {
        {bound.pStates, sizeof(StateBlock)},
        {&bound, sizeof(bound)},
        {m_constantUpdates.data(), m_constantUpdates.size()},
        {},
        {},
        {m_aBufferUpdates, m_uBufferUpdates * sizeof(BufferUpdate)}};
    // The positions are an agreement with the posted call below: 0 states, 1 bound objects, 2
    // constants, 3 user vertices, 4 user indices, 5 the list of buffer updates, and from 6 on the
    // bytes of each update. Spans not needed stay empty, so that the later ones keep their
    // numbers.
    static_assert(GlCallThread::MAX_SPANS >= 6 + POSTED_BUFFERS, "a span for each buffer's bytes");
    if (rDraw.eCall == DRAW_PRIMITIVE_UP || rDraw.eCall == DRAW_INDEXED_PRIMITIVE_UP) {
        // The copy starts at the caller's first byte, not at the first vertex drawn, so the draw's
        // own numbering still holds: first vertex 2, count 3 and stride 20 copy 100 bytes.
        aSpans[3] = {rDraw.pUserVertices,
                     static_cast<size_t>((static_cast<u64>(rDraw.iFirstVertex) + rDraw.uVertexCount) * rDraw.uUserStride)};
    }
    if (rDraw.eCall == DRAW_INDEXED_PRIMITIVE_UP) {
        aSpans[4] = {rDraw.pUserIndices, static_cast<size_t>(rDraw.uIndexCount) *
                                             (rDraw.eUserIndexFormat == FMT_INDEX32 ? 4 : 2)};
    }
    for (u32 i = 0; i < m_uBufferUpdates; ++i) {
        const BufferUpdate& update = m_aBufferUpdates[i];
        aSpans[6 + i] = {update.pStore->bytes.data() + update.uOffset, update.uBytes};
    }
    // These are locals so that the posted call captures their values; by the time it runs, the
    // members may already describe a later draw.
    const u32 uBufferUpdates = m_uBufferUpdates;
    const size_t uConstantBytes = m_constantUpdates.size();
    m_thread.Post(
        [this, draw = rDraw, uBufferUpdates, uConstantBytes](const unsigned char* const* ppCopies) mutable {
            BoundState bound;
            // This bound hides the outer one, which may be gone by now, and is filled from the
            // queue's copy. Its pStates still names the device's block until the next line points
            // it at the copied states.
            std::memcpy(static_cast<void*>(&bound), ppCopies[1], sizeof(bound));
            bound.pStates = reinterpret_cast<const StateBlock*>(ppCopies[0]);
            ApplyConstantUpdates(ppCopies[2], uConstantBytes);
            draw.pUserVertices = ppCopies[3];
            draw.pUserIndices = ppCopies[4];
            // The updates make GL calls before DrawHere runs, so the context is asked for here
            // already; without one they are skipped.
            if (uBufferUpdates > 0 && Enter() != nullptr) {
                ApplyBufferUpdates(reinterpret_cast<const BufferUpdate*>(ppCopies[5]), uBufferUpdates, ppCopies + 6);
            }
            // m_pBound names a local and must be cleared before the call ends. m_bQueued keeps the
            // lookups away from the device's objects while the caller may be changing them; it is
            // cleared so that a later waited call can upload again.
            m_pBound = &bound;
            m_bQueued = true;
            DrawHere(draw);
            m_bQueued = false;
            m_pBound = nullptr;
        },
        aSpans, 6 + m_uBufferUpdates);
    // The bytes taken went with the draw; what is left of the new bytes on
    // either side stays new (both sides: all of it).
    for (u32 i = 0; i < m_uBufferUpdates; ++i) {
        const BufferUpdate& update = m_aBufferUpdates[i];
        BufferStore& rStore = *update.pStore;
        const u32 uTakenEnd = update.uOffset + update.uBytes;
        // New bytes 0 to 1000 with 0 to 300 taken leave 300 to 1000. A part from the middle, say
        // 400 to 500, cannot be cut out of a single range, so all 1000 stay marked and those 100
        // may be sent again.
        if (update.uOffset == rStore.uDirtyBegin) {
            rStore.uDirtyBegin = uTakenEnd;
        } else if (uTakenEnd == rStore.uDirtyEnd) {
            rStore.uDirtyEnd = update.uOffset;
        }
        if (rStore.uDirtyEnd <= rStore.uDirtyBegin) rStore.uDirtyBegin = rStore.uDirtyEnd = 0;
    }
}

void GlRenderer::EndScene()
{
    // Has OpenGL start on the commands given so far, without waiting for them to finish. Being
    // posted, it comes after the scene's draws in the queue.
    m_thread.Post([this] {
        const Entered entered(*this);
        if (entered.Get() != nullptr) glFlush();
    });
}

Result GlRenderer::Present(const Rect*, const Rect*)
{
    // Waits: the frame's calls are all drawn when it returns, and the swap paces the caller.
    Result eResult = RESULT_OK;
    m_thread.Run([&] { eResult = PresentHere(); });
    return eResult;
}

void GlRenderer::Reset(const PresentParams& rParams)
{
    m_thread.Run([&] { ResetHere(rParams); });
}

void GlRenderer::Forget(CheckedObject* pObject)
{
    // Waits: the renderer's lists of images and buffers change only while the caller waits.
    m_thread.Run([&] { ForgetHere(pObject); });
}

void GlRenderer::Download(CheckedSurface* pSurface)
{
    // The surface's memory is filled when this returns, with the effect of the draws queued before
    // it included.
    m_thread.Run([&] { DownloadHere(pSurface); });
}

bool GlRenderer::Clear(u32 uRectCount, const Rect* pRects, u32 uFlags, u32 uColor, f32 fZ, u32 uStencil)
{
    // Waits: whether the targets could be cleared is the device's to know.
    BoundState bound;
    CopyBound(&bound);
    bool bDone = false;
    // bound points at the device's live states, which holds because the caller stands still
    // meanwhile. m_bQueued is false here, so ClearHere may upload a target that is behind before
    // clearing part of it.
    m_thread.Run([&] {
        m_pBound = &bound;
        bDone = ClearHere(uRectCount, pRects, uFlags, uColor, fZ, uStencil);
        m_pBound = nullptr;
    });
    return bDone;
}

bool GlRenderer::StretchRect(CheckedSurface* pSource, const Rect& rSource, CheckedSurface* pDest, const Rect& rDest,
                             u32 eFilter)
{
    bool bDone = false;
    m_thread.Run([&] { bDone = StretchRectHere(pSource, rSource, pDest, rDest, eFilter); });
    return bDone;
}

bool GlRenderer::ShowVideoPicture(const MediaVideoFrame& rFrame, const MediaWindowState& rWindow)
{
    bool bDone = false;
    m_thread.Run([&] { bDone = ShowVideoPictureHere(rFrame, rWindow); });
    return bDone;
}

u32 GlRenderer::CountPrograms()
{
    u32 uCount = 0;
    // Posted draws may add programs, so the map is read on the thread that changes it. The count
    // includes what the draws queued before this call have added.
    m_thread.Run([&] { uCount = static_cast<u32>(m_programs.size()); });
    return uCount;
}

u32 GlRenderer::CountDrawsSkipped()
{
    u32 uCount = 0;
    m_thread.Run([&] { uCount = m_uSkipped; });
    return uCount;
}

std::string GlRenderer::GetLastError()
{
    std::string s;
    // NoteError writes the string on the renderer's thread, so it is copied there as well and
    // never read half changed.
    m_thread.Run([&] { s = m_sLastError; });
    return s;
}

}  // namespace plat
