// OpenGL renderer: draws. States, samplers, programs, constants and vertex
// input are set from the device's bound state before each draw.
#include <algorithm>
#include <cstring>

#include "platform/gl/gl_renderer.h"
#include "platform/checked/checked_objects.h"
#include "platform/pixel_ops.h"

namespace plat {

namespace {

// Turns the device's bound state into OpenGL calls and issues one draw. DrawHere leads: it enters
// a context, binds the targets, picks a program (a linked shader pair or a fixed-function one),
// applies states and samplers, makes the program current, uploads its constants, binds the vertex
// arrays and then draws. When a context, target, program or vertex stream cannot be had, the draw
// is counted in m_uSkipped and left out. Programs and translated shaders are cached, failures
// included, so a refused shader or pair is not tried again at every draw.
f32 FloatOf(u32 u)
{
    f32 f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Serves the depth, alpha and stencil tests alike. A value not listed, CMP_ALWAYS among them,
// passes every pixel.
GLenum CompareOf(u32 e)
{
    switch (e) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESS_EQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOT_EQUAL: return GL_NOTEQUAL;
    case CMP_GREATER_EQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The two BLEND_BOTH_ values are not listed and would come out as GL_ONE; ApplyStates replaces
// both factors itself when it finds one as the source blend. The blend-factor cases read the
// colour that ApplyStates sets with glBlendColor.
GLenum BlendOf(u32 e)
{
    switch (e) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DEST_ALPHA: return GL_DST_ALPHA;
    case BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DEST_COLOR: return GL_DST_COLOR;
    case BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
    case BLEND_BLEND_FACTOR: return GL_CONSTANT_COLOR;
    case BLEND_INV_BLEND_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

GLenum BlendOpOf(u32 e)
{
    switch (e) {
    case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case BLENDOP_REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BLENDOP_MIN: return GL_MIN;
    case BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum StencilOpOf(u32 e)
{
    switch (e) {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    // The names cross over: OpenGL's plain GL_INCR and GL_DECR stop at the ends of the range, and
    // the _WRAP forms run over. With 8 stencil bits, 255 stays 255 under STENCILOP_INCR_SAT and
    // becomes 0 under STENCILOP_INCR.
    case STENCILOP_INCR_SAT: return GL_INCR;
    case STENCILOP_DECR_SAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLint AddressOf(u32 e)
{
    switch (e) {
    case ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case ADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case ADDRESS_MIRROR_ONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Triangle lists have no case of their own and take the default.
GLenum PrimitiveOf(PrimitiveType e)
{
    switch (e) {
    case PRIM_POINT_LIST: return GL_POINTS;
    case PRIM_LINE_LIST: return GL_LINES;
    case PRIM_LINE_STRIP: return GL_LINE_STRIP;
    case PRIM_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case PRIM_TRIANGLE_FAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Components, type and normalisation of a declaration type.
struct AttribLayout {
    GLint iSize;
    GLenum eType;
    GLboolean bNormalized;
};

// Gives false, with *p untouched, for a type it does not list; BindVertexInput then feeds the
// input a constant. Normalised integers are scaled to the unit range (a byte of 255 arrives as
// 1.0), the others keep their value (a short of 300 arrives as 300.0). OpenGL accepts GL_BGRA as a
// size only together with normalisation.
bool LayoutOf(u32 uType, AttribLayout* p)
{
    switch (uType) {
    case DECLTYPE_FLOAT1: *p = {1, GL_FLOAT, GL_FALSE}; return true;
    case DECLTYPE_FLOAT2: *p = {2, GL_FLOAT, GL_FALSE}; return true;
    case DECLTYPE_FLOAT3: *p = {3, GL_FLOAT, GL_FALSE}; return true;
    case DECLTYPE_FLOAT4: *p = {4, GL_FLOAT, GL_FALSE}; return true;
    // Packed colours are bytes B, G, R, A: OpenGL reads them in that order with a size of GL_BGRA.
    case DECLTYPE_COLOR: *p = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
    case DECLTYPE_UBYTE4: *p = {4, GL_UNSIGNED_BYTE, GL_FALSE}; return true;
    case DECLTYPE_SHORT2: *p = {2, GL_SHORT, GL_FALSE}; return true;
    case DECLTYPE_SHORT4: *p = {4, GL_SHORT, GL_FALSE}; return true;
    case DECLTYPE_UBYTE4N: *p = {4, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
    case DECLTYPE_SHORT2N: *p = {2, GL_SHORT, GL_TRUE}; return true;
    case DECLTYPE_SHORT4N: *p = {4, GL_SHORT, GL_TRUE}; return true;
    case DECLTYPE_USHORT2N: *p = {2, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
    case DECLTYPE_USHORT4N: *p = {4, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
    // OpenGL takes the packed 2_10_10_10 types only with a size of 4 or GL_BGRA, hence 4 here
    // although the type's name speaks of three.
    case DECLTYPE_UDEC3: *p = {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE}; return true;
    case DECLTYPE_DEC3N: *p = {4, GL_INT_2_10_10_10_REV, GL_TRUE}; return true;
    case DECLTYPE_FLOAT16_2: *p = {2, GL_HALF_FLOAT, GL_FALSE}; return true;
    case DECLTYPE_FLOAT16_4: *p = {4, GL_HALF_FLOAT, GL_FALSE}; return true;
    default: return false;
    }
}

// The elements of a fixed-function vertex format.
std::vector<VertexElement> ElementsOfFvf(u32 uFvf)
{
    std::vector<VertexElement> out;
    u16 uOffset = 0;
    // Appends an element of stream 0 at the running offset and moves the offset past it. The calls
    // below must therefore follow the order of the fields in the vertex: a three-float position, a
    // diffuse colour and one two-float texture coordinate land at offsets 0, 12 and 16.
    auto add = [&](u8 uType, u8 uUsage, u8 uIndex) {
        out.push_back({0, uOffset, uType, DECLMETHOD_DEFAULT, uUsage, uIndex});
        uOffset = static_cast<u16>(uOffset + DeclTypeSize(uType));
    };
    const u32 uPosition = uFvf & FVF_POSITION_MASK;
    if (uPosition == FVF_XYZRHW) {
        add(DECLTYPE_FLOAT4, DECLUSAGE_POSITIONT, 0);
    } else if (uPosition == FVF_XYZW) {
        add(DECLTYPE_FLOAT4, DECLUSAGE_POSITION, 0);
    } else if (uPosition != 0) {
        add(DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0);
        const u32 uWeights = uPosition >= FVF_XYZB1 && uPosition <= FVF_XYZB5 ? (uPosition - FVF_XYZ) / 2 : 0;
        if (uWeights > 0) {
            const bool bLastIndices = (uFvf & (FVF_LASTBETA_UBYTE4 | FVF_LASTBETA_COLOR)) != 0;
            const u32 uPlain = bLastIndices ? uWeights - 1 : uWeights;
            // Counts on DECLTYPE_FLOAT1 to DECLTYPE_FLOAT4 being consecutive numbers: three
            // weights give FLOAT1 + 2, which is FLOAT3. One element holds at most four floats,
            // hence the limit.
            if (uPlain > 0) add(static_cast<u8>(DECLTYPE_FLOAT1 + std::min<u32>(uPlain, 4) - 1), DECLUSAGE_BLEND_WEIGHT, 0);
            if (bLastIndices) {
                add((uFvf & FVF_LASTBETA_COLOR) ? DECLTYPE_COLOR : DECLTYPE_UBYTE4, DECLUSAGE_BLEND_INDICES, 0);
            }
        }
    }
    if (uFvf & FVF_NORMAL) add(DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0);
    if (uFvf & FVF_PSIZE) add(DECLTYPE_FLOAT1, DECLUSAGE_PSIZE, 0);
    if (uFvf & FVF_DIFFUSE) add(DECLTYPE_COLOR, DECLUSAGE_COLOR, 0);
    if (uFvf & FVF_SPECULAR) add(DECLTYPE_COLOR, DECLUSAGE_COLOR, 1);
    const u32 uTexCount = (uFvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    // Eight sets use up the two-bit size fields, as the last one sits at bits 30 and 31. A ninth
    // would shift a 32-bit value by 32, which C++ leaves undefined.
    for (u32 i = 0; i < uTexCount && i < 8; ++i) {
        // Bits 16 + 2i: 0 two floats, 1 three, 2 four, 3 one.
        static const u8 kTypes[4] = {DECLTYPE_FLOAT2, DECLTYPE_FLOAT3, DECLTYPE_FLOAT4, DECLTYPE_FLOAT1};
        add(kTypes[(uFvf >> (16 + 2 * i)) & 3], DECLUSAGE_TEXCOORD, static_cast<u8>(i));
    }
    return out;
}

// Computes a * b, for row vectors the transform a followed by b. The sum is built in a local
// matrix that starts at zero, so pOut may point to a or b.
void Multiply(const Matrix4& a, const Matrix4& b, Matrix4* pOut)
{
    Matrix4 r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
        }
    }
    *pOut = r;
}

}  // namespace

// ------------------------------------------------------------------ states --
// Tests and blends whose outcome is fixed are switched off rather than run
// for every pixel: a depth test that always passes and writes nothing, an
// alpha test that always passes, and a blend that takes the source as it is
// (one times the source plus zero times the target, on targets that clamp,
// so a target's infinities cannot turn into zero times infinity). The
// pixels are the same; the renderer reads the depth and target pixels less.
void GlRenderer::ApplyStates(const StateBlock& s, bool bFloatColor)
{
    const auto& rs = s.renderStates;
    const Viewport& v = s.viewport;
    // The viewport's top goes in where OpenGL expects the bottom edge. That fits because drawing
    // turns y over, so the device's first row is OpenGL's lowest; the scissor below relies on the
    // same.
    glViewport(static_cast<GLint>(v.uX), static_cast<GLint>(v.uY), static_cast<GLsizei>(v.uWidth),
               static_cast<GLsizei>(v.uHeight));
    glDepthRange(v.fMinZ, v.fMaxZ);
    if (rs[RS_SCISSOR_TEST_ENABLE] != 0) {
        glEnable(GL_SCISSOR_TEST);
        // OpenGL refuses a negative width or height with an error and keeps the old rectangle. A
        // reversed rectangle, say left 100 and right 60, is made 0 wide instead and lets no pixel
        // through.
        glScissor(s.scissor.iLeft, s.scissor.iTop, std::max(0, s.scissor.iRight - s.scissor.iLeft),
                  std::max(0, s.scissor.iBottom - s.scissor.iTop));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // Depth.
    const bool bDepthDecided = rs[RS_DEPTH_FUNC] == CMP_ALWAYS && rs[RS_DEPTH_WRITE_ENABLE] == 0;
    // OpenGL writes depth only while the depth test is enabled. CMP_ALWAYS with writing on must
    // therefore keep the test running; only with writing off as well can it be dropped.
    if (rs[RS_DEPTH_ENABLE] != DEPTH_OFF && !bDepthDecided) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareOf(rs[RS_DEPTH_FUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[RS_DEPTH_WRITE_ENABLE] != 0 ? GL_TRUE : GL_FALSE);
    // Render states are 32-bit words, and float states carry the bits of the float: 0x3F000000 is
    // 0.5, not a large integer. A numeric cast here would give a wrong bias.
    const f32 fSlope = FloatOf(rs[RS_SLOPE_SCALE_DEPTH_BIAS]);
    const f32 fBias = FloatOf(rs[RS_DEPTH_BIAS]);
    if (fSlope != 0.0f || fBias != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Wireframe fill draws polygons as lines, for which OpenGL has a switch of its own;
        // without it the bias would vanish in that mode.
        glEnable(GL_POLYGON_OFFSET_LINE);
        // The device's bias is in depth units (0..1); OpenGL's in steps of the depth buffer.
        glPolygonOffset(fSlope, fBias * 16777215.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
    }
    // Faces: drawing turns y over, so the device's clockwise faces are OpenGL's counter-clockwise ones.
    switch (rs[RS_CULL_MODE]) {
    case CULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case CULL_CCW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    glPolygonMode(GL_FRONT_AND_BACK, rs[RS_FILL_MODE] == FILL_POINT       ? GL_POINT
                                     : rs[RS_FILL_MODE] == FILL_WIREFRAME ? GL_LINE
                                                                          : GL_FILL);
    // Alpha test (after the pixel shader, as the device does it).
    if (rs[RS_ALPHA_TEST_ENABLE] != 0 && rs[RS_ALPHA_FUNC] != CMP_ALWAYS) {
        // Only the low 8 bits of the reference count, scaled to the 0..1 range OpenGL compares in:
        // 0x80 becomes 128 / 255, about 0.502. This fixed test exists only in a compatibility
        // profile.
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(CompareOf(rs[RS_ALPHA_FUNC]), static_cast<f32>(rs[RS_ALPHA_REF] & 0xFF) / 255.0f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    // Blending.
    if (rs[RS_ALPHA_BLEND_ENABLE] != 0) {
        GLenum eSrc = BlendOf(rs[RS_SRC_BLEND]), eDst = BlendOf(rs[RS_DEST_BLEND]);
        // These source values set both factors at once, so whatever the target blend says is
        // overridden here.
        if (rs[RS_SRC_BLEND] == BLEND_BOTH_SRC_ALPHA) {
            eSrc = GL_SRC_ALPHA;
            eDst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (rs[RS_SRC_BLEND] == BLEND_BOTH_INV_SRC_ALPHA) {
            eSrc = GL_ONE_MINUS_SRC_ALPHA;
            eDst = GL_SRC_ALPHA;
        }
        // Alpha follows the colour factors and operation, including a pair replaced just above,
        // unless separate alpha blending is on.
        GLenum eSrcA = eSrc, eDstA = eDst, eOpA = BlendOpOf(rs[RS_BLEND_OP]);
        if (rs[RS_SEPARATE_ALPHA_BLEND_ENABLE] != 0) {
            eSrcA = BlendOf(rs[RS_SRC_BLEND_ALPHA]);
            eDstA = BlendOf(rs[RS_DEST_BLEND_ALPHA]);
            eOpA = BlendOpOf(rs[RS_BLEND_OP_ALPHA]);
        }
        const GLenum eOp = BlendOpOf(rs[RS_BLEND_OP]);
        const bool bSourceAsIs = !bFloatColor && eSrc == GL_ONE && eDst == GL_ZERO && eOp == GL_FUNC_ADD &&
                                 eSrcA == GL_ONE && eDstA == GL_ZERO && eOpA == GL_FUNC_ADD;
        if (bSourceAsIs) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(eSrc, eDst, eSrcA, eDstA);
            glBlendEquationSeparate(eOp, eOpA);
            const ColorF f = ColorFromArgb(rs[RS_BLEND_FACTOR]);
            glBlendColor(f.r, f.g, f.b, f.a);
        }
    } else {
        glDisable(GL_BLEND);
    }
    static const RenderStateType kWrite[MAX_RENDER_TARGETS] = {RS_COLOR_WRITE_ENABLE, RS_COLOR_WRITE_ENABLE1,
                                                               RS_COLOR_WRITE_ENABLE2, RS_COLOR_WRITE_ENABLE3};
    for (u32 i = 0; i < MAX_RENDER_TARGETS; ++i) {
        const u32 m = rs[kWrite[i]];
        // The masks stay set after the draw, and in OpenGL they limit glClear as well as drawing.
        // The same holds for the scissor, the depth mask and the stencil write mask.
        glColorMaski(i, (m & COLOR_WRITE_RED) != 0, (m & COLOR_WRITE_GREEN) != 0, (m & COLOR_WRITE_BLUE) != 0,
                     (m & COLOR_WRITE_ALPHA) != 0);
    }
    // Stencil; the counter-clockwise side (OpenGL's back faces) has its own when two-sided.
    if (rs[RS_STENCIL_ENABLE] != 0) {
        glEnable(GL_STENCIL_TEST);
        const GLint iRef = static_cast<GLint>(rs[RS_STENCIL_REF]);
        const GLuint uMask = rs[RS_STENCIL_MASK];
        // With one-sided stencil the back faces get the same function and operations as the front,
        // so values of an earlier two-sided draw cannot linger there. Reference and mask are
        // shared by both sides in either mode.
        const bool bTwo = rs[RS_TWO_SIDED_STENCIL_MODE] != 0;
        glStencilFuncSeparate(GL_FRONT, CompareOf(rs[RS_STENCIL_FUNC]), iRef, uMask);
        glStencilOpSeparate(GL_FRONT, StencilOpOf(rs[RS_STENCIL_FAIL]), StencilOpOf(rs[RS_STENCIL_DEPTH_FAIL]),
                            StencilOpOf(rs[RS_STENCIL_PASS]));
        glStencilFuncSeparate(GL_BACK, CompareOf(rs[bTwo ? RS_CCW_STENCIL_FUNC : RS_STENCIL_FUNC]), iRef, uMask);
        glStencilOpSeparate(GL_BACK, StencilOpOf(rs[bTwo ? RS_CCW_STENCIL_FAIL : RS_STENCIL_FAIL]),
                            StencilOpOf(rs[bTwo ? RS_CCW_STENCIL_DEPTH_FAIL : RS_STENCIL_DEPTH_FAIL]),
                            StencilOpOf(rs[bTwo ? RS_CCW_STENCIL_PASS : RS_STENCIL_PASS]));
        // Sets the write mask of both faces at once.
        glStencilMask(rs[RS_STENCIL_WRITE_MASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    const f32 fPoint = FloatOf(rs[RS_POINT_SIZE]);
    // OpenGL rejects a size of zero or less, so such values draw points one pixel wide.
    glPointSize(fPoint > 0.0f ? fPoint : 1.0f);
}

// Binds a texture and a sampler object for each slot. Filters and addressing go into the slot's
// sampler object, which OpenGL uses in place of the texture's own settings, so one texture can sit
// in two slots with different filters. Every slot is visited, so a texture that is no longer bound
// on the device is taken off its unit too.
void GlRenderer::ApplySamplers(const StateBlock& s)
{
    const BoundState& d = *m_pBound;
    for (u32 uSlot = 0; uSlot < SAMPLER_SLOTS; ++uSlot) {
        CheckedTexture* pTexture = d.apTextures[uSlot];
        // The unit is chosen before TextureImage as well, because a bind made during an upload
        // lands on the active unit. Left on the previous slot's unit, it would replace the texture
        // just bound there.
        glActiveTexture(GL_TEXTURE0 + uSlot);
        Image* pImage = pTexture != nullptr ? TextureImage(pTexture) : nullptr;
        // TextureImage may bind while uploading: bind after it.
        glActiveTexture(GL_TEXTURE0 + uSlot);
        glBindTexture(GL_TEXTURE_2D, pImage != nullptr ? pImage->uTexture : 0);
        // The sampler object of an empty slot keeps its old settings; they are written anew once
        // the slot has a texture again.
        if (pImage == nullptr) continue;
        const auto& ss = s.samplerStates[uSlot];
        const GLuint uSampler = m_auSamplers[uSlot];
        glBindSampler(uSlot, uSampler);
        glSamplerParameteri(uSampler, GL_TEXTURE_WRAP_S, AddressOf(ss[SAMP_ADDRESS_U]));
        glSamplerParameteri(uSampler, GL_TEXTURE_WRAP_T, AddressOf(ss[SAMP_ADDRESS_V]));
        const u32 uMag = ss[SAMP_MAG_FILTER], uMin = ss[SAMP_MIN_FILTER], uMip = ss[SAMP_MIP_FILTER];
        glSamplerParameteri(uSampler, GL_TEXTURE_MAG_FILTER, uMag == FILTER_POINT ? GL_NEAREST : GL_LINEAR);
        const bool bMinLinear = uMin != FILTER_POINT;
        // OpenGL joins the minification and mip filters in one value. Without a mip filter the
        // plain forms stay, which read the base level alone. Anisotropic minification with a
        // linear mip filter, for example, ends as GL_LINEAR_MIPMAP_LINEAR.
        GLint iMin = bMinLinear ? GL_LINEAR : GL_NEAREST;
        if (uMip == FILTER_POINT) iMin = bMinLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (uMip == FILTER_LINEAR || uMip == FILTER_ANISOTROPIC) {
            iMin = bMinLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        glSamplerParameteri(uSampler, GL_TEXTURE_MIN_FILTER, iMin);
        // The device's maximum mip level names the largest image that may be used, and larger
        // images have lower numbers, so it is OpenGL's minimum: 2 keeps levels 0 and 1 from being
        // sampled.
        glSamplerParameterf(uSampler, GL_TEXTURE_MIN_LOD, static_cast<f32>(ss[SAMP_MAX_MIP_LEVEL]));
        glSamplerParameterf(uSampler, GL_TEXTURE_LOD_BIAS, FloatOf(ss[SAMP_MIPMAP_LOD_BIAS]));
        // Both the filter and the setting matter: without an anisotropic filter the value is reset
        // to 1, since the sampler object may still hold more from an earlier draw. OpenGL gives an
        // error for values below 1, hence the lower limit.
        const f32 fAniso = (uMin == FILTER_ANISOTROPIC || uMag == FILTER_ANISOTROPIC)
                               ? static_cast<f32>(std::max<u32>(1, ss[SAMP_MAX_ANISOTROPY]))
                               : 1.0f;
        glSamplerParameterf(uSampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, fAniso);
        const ColorF b = ColorFromArgb(ss[SAMP_BORDER_COLOR]);
        const f32 afBorder[4] = {b.r, b.g, b.b, b.a};
        glSamplerParameterfv(uSampler, GL_TEXTURE_BORDER_COLOR, afBorder);
    }
    // Leaves unit 0 active, so that later binds do not depend on how many slots were visited.
    glActiveTexture(GL_TEXTURE0);
}

// ----------------------------------------------------------------- shaders --
GlRenderer::Shader* GlRenderer::ShaderFor(CheckedObject* pShader, const std::vector<u32>& tokens, bool bPixel)
{
    // The object's address is the key, so an entry must not outlive its shader: a new object at
    // the same address would be given the old code. The returned pointer leads to a separately
    // allocated Shader and not into the map's storage.
    auto it = m_shaders.find(pShader);
    if (it != m_shaders.end()) return it->second.get();
    auto p = std::make_unique<Shader>();
    std::string sError;
    if (!TranslateShader(tokens.data(), static_cast<u32>(tokens.size()), bPixel, &p->code, &sError)) {
        // The failed shader is stored all the same, so its error is noted once and later lookups
        // return it with bFailed set.
        p->bFailed = true;
        NoteError("shader refused: " + sError);
    }
    return m_shaders.emplace(pShader, std::move(p)).first->second.get();
}

GlProgram* GlRenderer::ProgramFor(CheckedObject* pVertex, CheckedObject* pPixel)
{
    // The pair is the key because linking joins both stages: one vertex shader used with three
    // pixel shaders is translated once and linked three times.
    const auto key = std::make_pair(static_cast<const CheckedObject*>(pVertex), static_cast<const CheckedObject*>(pPixel));
    auto it = m_programs.find(key);
    if (it != m_programs.end()) return it->second.bFailed ? nullptr : &it->second;
    auto* pVs = static_cast<CheckedVertexShader*>(pVertex);
    auto* pPs = static_cast<CheckedPixelShader*>(pPixel);
    // Both shaders are translated before either result is looked at, so when both are refused both
    // errors are noted.
    Shader* pV = ShaderFor(pVertex, pVs->tokens, false);
    Shader* pP = ShaderFor(pPixel, pPs->tokens, true);
    GlProgram program;
    std::string sError;
    if (pV->bFailed || pP->bFailed || !LinkGlProgram(pV->code, pP->code, &program, &sError)) {
        program.bFailed = true;
        // The text is empty when translation failed, as linking was then not tried and ShaderFor
        // has already noted the cause.
        if (!sError.empty()) NoteError("shader pair does not link: " + sError);
    }
    auto& rStored = m_programs.emplace(key, std::move(program)).first->second;
    return rStored.bFailed ? nullptr : &rStored;
}

void GlRenderer::UploadConstants(const GlProgram& rProgram)
{
    const ShaderConstants& c = m_constants;
    // The operator would add an empty entry for an unknown shader, and following it would crash.
    // ProgramFor must have run for this bound pair first, which DrawHere sees to.
    const GlShaderCode* pCodes[2] = {&m_shaders[static_cast<const CheckedObject*>(m_pBound->pVertexShader)]->code,
                                     &m_shaders[static_cast<const CheckedObject*>(m_pBound->pPixelShader)]->code};
    for (int iKind = 0; iKind < 2; ++iKind) {
        const GlShaderCode& code = *pCodes[iKind];
        const GLint iFloat = iKind == 0 ? rProgram.iVsFloat : rProgram.iPsFloat;
        const u32 uLimit = iKind == 0 ? VS_FLOAT_CONSTANTS : PS_FLOAT_CONSTANTS;
        if (iFloat >= 0) {
            m_scratchFloats.clear();
            // Only the registers the shader's code lists are sent, packed one after another.
            // Ranges of 4 registers from 0 and 1 register at 10 give 5 vectors, 20 floats, with
            // register 10 at index 4; the order must match the one the translated code was given.
            for (const auto& r : code.floats) {
                for (u32 i = 0; i < r.uCount; ++i) {
                    const u32 uReg = r.uRegister + i;
                    // A register beyond the limit is sent as zeros rather than left out, so the
                    // ranges after it keep their places.
                    const f32* p = uReg < uLimit ? (iKind == 0 ? c.vsFloat[uReg].data() : c.psFloat[uReg].data()) : nullptr;
                    for (int k = 0; k < 4; ++k) m_scratchFloats.push_back(p ? p[k] : 0.0f);
                }
            }
            glUniform4fv(iFloat, static_cast<GLsizei>(m_scratchFloats.size() / 4), m_scratchFloats.data());
        }
    }
}

FixedFunctionStages GlRenderer::FixedStagesOf(const StateBlock& s) const
{
    FixedFunctionStages st;
    const auto& st0 = s.stageStates[0];
    const auto& st1 = s.stageStates[1];
    // The texture counts only if one is bound at slot 0 and stage 0 is in use.
    st.bTexture = m_pBound->apTextures[0] != nullptr && st0[TSS_COLOR_OP] != TOP_DISABLE;
    st.aColor[0][0] = st0[TSS_COLOR_OP];
    st.aColor[0][1] = st0[TSS_COLOR_ARG1];
    st.aColor[0][2] = st0[TSS_COLOR_ARG2];
    st.aAlpha[0][0] = st0[TSS_ALPHA_OP];
    st.aAlpha[0][1] = st0[TSS_ALPHA_ARG1];
    st.aAlpha[0][2] = st0[TSS_ALPHA_ARG2];
    // Stage 1 works on stage 0's result; a disabled stage 0 disables it too.
    st.aColor[1][0] = st0[TSS_COLOR_OP] != TOP_DISABLE ? st1[TSS_COLOR_OP] : static_cast<u32>(TOP_DISABLE);
    st.aColor[1][1] = st1[TSS_COLOR_ARG1];
    st.aColor[1][2] = st1[TSS_COLOR_ARG2];
    st.aAlpha[1][0] = st1[TSS_ALPHA_OP];
    st.aAlpha[1][1] = st1[TSS_ALPHA_ARG1];
    st.aAlpha[1][2] = st1[TSS_ALPHA_ARG2];
    // The normalised form is what FixedProgramFor builds its key from, so stage settings that
    // normalise to the same values share one program.
    return st.Normalised();
}

GlProgram* GlRenderer::FixedProgramFor(const FixedFunctionStages& rStages)
{
    const auto key = rStages.Key();
    // A program that failed to link stays in the map with bFailed set and gives null from then on,
    // without linking again.
    auto it = m_fixedPrograms.find(key);
    if (it != m_fixedPrograms.end()) return it->second.bFailed ? nullptr : &it->second;
    GlProgram program;
    std::string sError;
    if (!LinkFixedFunctionProgram(rStages, &program, &sError)) {
        NoteError("a fixed-function program does not link: " + sError);
        program.bFailed = true;
    }
    auto& rStored = m_fixedPrograms.emplace(key, std::move(program)).first->second;
    return rStored.bFailed ? nullptr : &rStored;
}

void GlRenderer::FixedFunctionUniforms(const GlProgram& rProgram, const StateBlock& s, u32 uFvf)
{
    const GlProgram::FixedUniforms& u = rProgram.fixed;
    Matrix4 wv, wvp;
    // With row vectors the leftmost matrix acts first, so the order is world, view, projection.
    Multiply(s.world, s.view, &wv);
    Multiply(wv, s.projection, &wvp);
    // The device's row-vector matrix (p * M) stored row by row is, read by OpenGL as
    // column-major, the transpose of M: the program applies it as ff_matrix * p.
    glUniformMatrix4fv(u.iMatrix, 1, GL_FALSE, &wvp.m[0][0]);
    const Viewport& v = s.viewport;
    // A viewport of zero width or height is passed on as 1, so the program never gets a zero size.
    glUniform4f(u.iScreen, static_cast<f32>(v.uX), static_cast<f32>(v.uY), static_cast<f32>(std::max(1u, v.uWidth)),
                static_cast<f32>(std::max(1u, v.uHeight)));
    std::vector<VertexElement> elements;
    // A declaration wins over the vertex format, the same choice that BindVertexInput makes; the
    // two must agree, or the flags below would describe other vertices than those bound.
    if (m_pBound->pDecl != nullptr) {
        elements = m_pBound->pDecl->elements;
    } else {
        elements = ElementsOfFvf(uFvf);
    }
    bool bTransformed = false, bColor = false;
    for (const VertexElement& e : elements) {
        if (e.uUsage == DECLUSAGE_POSITIONT) bTransformed = true;
        // Vertices without a first colour leave that input at the constant (0, 0, 0, 1) set in
        // BindVertexInput. The flag lets the program tell this from a colour that really is black.
        if (e.uUsage == DECLUSAGE_COLOR && e.uUsageIndex == 0) bColor = true;
    }
    glUniform1i(u.iTransformed, bTransformed ? 1 : 0);
    glUniform1i(u.iHasColor, bColor ? 1 : 0);
    const ColorF f = ColorFromArgb(s.renderStates[RS_TEXTURE_FACTOR]);
    glUniform4f(u.iFactor, f.r, f.g, f.b, f.a);
    const ColorF k = ColorFromArgb(s.stageStates[1][TSS_CONSTANT]);
    glUniform4f(u.iConstant1, k.r, k.g, k.b, k.a);
}

// ------------------------------------------------------------ vertex input --
bool GlRenderer::BindVertexInput(Context& rCtx, const DrawView& rDraw, const GlProgram& rProgram)
{
    // Works by input of the program and not by element of the vertex: each input looks for the
    // element with its usage and index, and elements nobody asks for are ignored. Returns false,
    // and the draw is skipped, when a needed stream has no buffer. The program's uniforms are not
    // touched here.
    const BoundState& d = *m_pBound;
    const bool bUser = rDraw.eCall == DRAW_PRIMITIVE_UP || rDraw.eCall == DRAW_INDEXED_PRIMITIVE_UP;
    const std::vector<VertexElement> fvfElements = d.pDecl == nullptr ? ElementsOfFvf(d.uFvf) : std::vector<VertexElement>();
    const std::vector<VertexElement>& elements = d.pDecl != nullptr ? d.pDecl->elements : fvfElements;
    const bool bFixed = rProgram.bFixedFunction;

    static GLint s_iMaxAttribs = 0;
    if (s_iMaxAttribs == 0) glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &s_iMaxAttribs);
    // Arrays enabled by an earlier draw would still be read, from buffers that may be too short
    // for this one, so all are switched off and only the needed ones enabled again.
    for (GLint i = 0; i < s_iMaxAttribs; ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));

    if (bUser) {
        // The caller's vertices, up to the last one the draw may read.
        const u64 uBytes = (static_cast<u64>(rDraw.iFirstVertex) + rDraw.uVertexCount) * rDraw.uUserStride;
        // The copy starts at vertex 0 of the caller's array even when the draw starts later, so
        // first vertex and indices hold without adjustment. First vertex 2, count 4 and stride 20
        // copy 120 bytes. The product is taken in 64 bits so that it cannot wrap at 32.
        glBindBuffer(GL_ARRAY_BUFFER, rCtx.uUserVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uBytes), rDraw.pUserVertices, GL_STREAM_DRAW);
    }
    for (const GlProgram::Input& in : rProgram.inputs) {
        if (in.iLocation < 0) continue;
        const VertexElement* pElement = nullptr;
        for (const VertexElement& e : elements) {
            u32 uUsage = e.uUsage;
            // The fixed-function program takes transformed positions at its position input.
            if (bFixed && uUsage == DECLUSAGE_POSITIONT) uUsage = DECLUSAGE_POSITION;
            if (uUsage == in.uUsage && e.uUsageIndex == in.uIndex) {
                pElement = &e;
                break;
            }
        }
        const GLuint uLoc = static_cast<GLuint>(in.iLocation);
        AttribLayout layout;
        if (pElement == nullptr || !LayoutOf(pElement->uType, &layout)) {
            // This is the value OpenGL itself fills in for missing components. It must be set each
            // time, since the constant of an input outlasts the draw.
            glVertexAttrib4f(uLoc, 0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        u64 uBase = 0;
        u32 uStride = 0;
        if (bUser) {
            uStride = rDraw.uUserStride;
        } else {
            const auto& stream = d.aStreams[pElement->uStream];
            if (stream.pBuffer == nullptr) return false;
            // The pointer call below records whichever buffer is bound to GL_ARRAY_BUFFER at that
            // moment, so this must leave the stream's buffer bound. Elements may come from
            // different streams, hence a call for each input.
            BufferFor(stream.pBuffer, stream.pBuffer->store, GL_ARRAY_BUFFER);
            uBase = stream.uOffset;
            uStride = stream.uStride;
        }
        if (bUser) glBindBuffer(GL_ARRAY_BUFFER, rCtx.uUserVbo);
        glEnableVertexAttribArray(uLoc);
        // With a buffer bound the last argument is a byte offset and not an address: a stream
        // offset of 64 and an element offset of 12 give 76.
        glVertexAttribPointer(uLoc, layout.iSize, layout.eType, layout.bNormalized, static_cast<GLsizei>(uStride),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(uBase + pElement->uOffset)));
    }
    return true;
}

// -------------------------------------------------------------------- draw --
void GlRenderer::DrawHere(const DrawView& rDraw)
{
    const BoundState& d = *m_pBound;
    // Lives until the function returns, so it also covers the early returns below.
    const Entered entered(*this);
    Context* pCtx = entered.Get();
    // The targets come first because ApplyStates needs the bFloatColor of what is bound.
    if (pCtx == nullptr || !BindTargets(*pCtx)) {
        ++m_uSkipped;
        return;
    }
    GlProgram* pProgram = nullptr;
    const bool bShaders = d.pVertexShader != nullptr && d.pPixelShader != nullptr;
    // Either both shaders are set or neither is. A single one has no counterpart to be linked
    // with, so pProgram stays null and the draw is skipped below.
    if (bShaders) {
        pProgram = ProgramFor(d.pVertexShader, d.pPixelShader);
    } else if (d.pVertexShader == nullptr && d.pPixelShader == nullptr) {
        pProgram = FixedProgramFor(FixedStagesOf(*d.pStates));
    } else {
        NoteError("a model-2 shader without a partner is not drawn");
    }
    if (pProgram == nullptr) {
        ++m_uSkipped;
        return;
    }
    const StateBlock& s = *d.pStates;
    ApplyStates(s, pCtx->bFloatColor);
    ApplySamplers(s);
    // Uniform calls act on the current program, so this must come before the fixup, the
    // fixed-function uniforms and the constants.
    glUseProgram(pProgram->uProgram);
    if (pProgram->iFixup >= 0) {
        // Clip space is 2 wide across the viewport, so one over its size is half a pixel: for 1280
        // x 720 about 0.00078 and 0.00139. The lower limit of 1 avoids a division by zero.
        glUniform4f(pProgram->iFixup, 1.0f / static_cast<f32>(std::max(1u, s.viewport.uWidth)),
                    1.0f / static_cast<f32>(std::max(1u, s.viewport.uHeight)), 0.0f, 0.0f);
    }
    if (pProgram->bFixedFunction) {
        FixedFunctionUniforms(*pProgram, s, d.uFvf);
    } else {
        UploadConstants(*pProgram);
    }
    if (!BindVertexInput(*pCtx, rDraw, *pProgram)) {
        ++m_uSkipped;
        return;
    }
    const GLenum eMode = PrimitiveOf(rDraw.eType);
    // Begin and end enclose the draw call alone; nothing between them returns early, so they stay
    // paired.
    ShadeDrawBegin();
    switch (rDraw.eCall) {
    case DRAW_PRIMITIVE:
    case DRAW_PRIMITIVE_UP:
        glDrawArrays(eMode, static_cast<GLint>(rDraw.iFirstVertex), static_cast<GLsizei>(rDraw.uVertexCount));
        break;
    case DRAW_INDEXED_PRIMITIVE: {
        // This kind of draw needs an index buffer on the device, as pIndices is followed at once.
        // Its format decides both the index type and the size used for the byte offset below.
        const bool b32 = d.pIndices->eFormat == FMT_INDEX32;
        BufferFor(d.pIndices, d.pIndices->store, GL_ELEMENT_ARRAY_BUFFER);
        // The start is counted in indices and OpenGL wants bytes: start 6 is offset 12 with 16-bit
        // indices and 24 with 32-bit ones. The base vertex is added to each index after it is
        // read, so the buffer needs no rewriting.
        glDrawElementsBaseVertex(eMode, static_cast<GLsizei>(rDraw.uIndexCount),
                                 b32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(static_cast<uintptr_t>(rDraw.uStartIndex) * (b32 ? 4 : 2)),
                                 rDraw.iBaseVertex);
        break;
    }
    case DRAW_INDEXED_PRIMITIVE_UP: {
        const bool b32 = rDraw.eUserIndexFormat == FMT_INDEX32;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pCtx->uUserIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(rDraw.uIndexCount) * (b32 ? 4 : 2),
                     rDraw.pUserIndices, GL_STREAM_DRAW);
        // The null pointer means offset 0 of the index buffer just filled.
        glDrawElements(eMode, static_cast<GLsizei>(rDraw.uIndexCount), b32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       nullptr);
        break;
    }
    }
    ShadeDrawEnd(rDraw, *pProgram);
    // The early returns above come before any index buffer is bound, so this one place is enough
    // to leave none behind.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace plat
