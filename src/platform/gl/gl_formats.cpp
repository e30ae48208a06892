// Pixel formats as OpenGL textures. Memory copies keep the device's byte
// order (A8R8G8B8 is B, G, R, A in memory), which OpenGL reads as BGRA; the
// formats without such a layout are converted through float colours.
#include "platform/gl/gl_formats.h"

namespace plat {

namespace {

// Each entry names what a shader reads in that channel, in the order red, green, blue, alpha. The
// arguments replace the identity order a GlFormat starts with, and MakeImage hands the four to
// OpenGL when it makes the texture.
void Swizzle(GlFormat* p, GLint r, GLint g, GLint b, GLint a)
{
    p->aSwizzle[0] = r;
    p->aSwizzle[1] = g;
    p->aSwizzle[2] = b;
    p->aSwizzle[3] = a;
}

}  // namespace

// The answer is built in a local that starts from the GlFormat defaults and is copied out at the
// end, so *pOut keeps its old value when the result is false. The formats in the switch are
// handled by name, the rest by what their FormatInfo says.
bool GetGlFormat(Format eFormat, bool bS3tc, GlFormat* pOut)
{
    GlFormat f;
    auto set = [&f](GLenum eInternal, GLenum eLayout, GLenum eType) {
        f.eInternal = eInternal;
        f.eFormat = eLayout;
        f.eType = eType;
    };
    switch (eFormat) {
    case FMT_A8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); break;
    // The X byte is uploaded with the rest though it holds no meaningful alpha; the swizzle makes
    // alpha read as one whatever it contains. The other X formats below work the same way.
    case FMT_X8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); Swizzle(&f, GL_RED, GL_GREEN, GL_BLUE, GL_ONE); break;
    case FMT_A8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
    case FMT_X8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); Swizzle(&f, GL_RED, GL_GREEN, GL_BLUE, GL_ONE); break;
    case FMT_R8G8B8: set(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE); break;
    case FMT_R5G6B5: set(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
    // The _REV types put the first component in the lowest bits: with GL_BGRA, blue takes bits 0
    // to 4, green 5 to 9, red 10 to 14 and alpha bit 15, so 0xFC00 is opaque red.
    case FMT_A1R5G5B5: set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
    case FMT_X1R5G5B5:
        set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
        Swizzle(&f, GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case FMT_A4R4G4B4: set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
    case FMT_X4R4G4B4:
        set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
        Swizzle(&f, GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case FMT_A2R10G10B10: set(GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
    case FMT_A2B10G10R10: set(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
    // Channels this format does not store read as one; without the swizzle OpenGL would give zero
    // for the missing blue.
    case FMT_G16R16: set(GL_RG16, GL_RG, GL_UNSIGNED_SHORT); Swizzle(&f, GL_RED, GL_GREEN, GL_ONE, GL_ONE); break;
    case FMT_A16B16G16R16: set(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT); break;
    case FMT_L8: set(GL_R8, GL_RED, GL_UNSIGNED_BYTE); Swizzle(&f, GL_RED, GL_RED, GL_RED, GL_ONE); break;
    case FMT_L16: set(GL_R16, GL_RED, GL_UNSIGNED_SHORT); Swizzle(&f, GL_RED, GL_RED, GL_RED, GL_ONE); break;
    // The one stored byte lands in red, so alpha is fetched from there and the colour reads as
    // black.
    case FMT_A8: set(GL_R8, GL_RED, GL_UNSIGNED_BYTE); Swizzle(&f, GL_ZERO, GL_ZERO, GL_ZERO, GL_RED); break;
    case FMT_A8L8: set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE); Swizzle(&f, GL_RED, GL_RED, GL_RED, GL_GREEN); break;
    case FMT_V8U8: set(GL_RG8_SNORM, GL_RG, GL_BYTE); Swizzle(&f, GL_RED, GL_GREEN, GL_ONE, GL_ONE); break;
    case FMT_Q8W8V8U8: set(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE); break;
    case FMT_V16U16: set(GL_RG16_SNORM, GL_RG, GL_SHORT); Swizzle(&f, GL_RED, GL_GREEN, GL_ONE, GL_ONE); break;
    case FMT_R16F: set(GL_R16F, GL_RED, GL_HALF_FLOAT); Swizzle(&f, GL_RED, GL_ONE, GL_ONE, GL_ONE); break;
    case FMT_G16R16F: set(GL_RG16F, GL_RG, GL_HALF_FLOAT); Swizzle(&f, GL_RED, GL_GREEN, GL_ONE, GL_ONE); break;
    case FMT_A16B16G16R16F: set(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT); break;
    case FMT_R32F: set(GL_R32F, GL_RED, GL_FLOAT); Swizzle(&f, GL_RED, GL_ONE, GL_ONE, GL_ONE); break;
    case FMT_G32R32F: set(GL_RG32F, GL_RG, GL_FLOAT); Swizzle(&f, GL_RED, GL_GREEN, GL_ONE, GL_ONE); break;
    case FMT_A32B32G32R32F: set(GL_RGBA32F, GL_RGBA, GL_FLOAT); break;
    case FMT_DXT1:
    case FMT_DXT2:
    case FMT_DXT3:
    case FMT_DXT4:
    case FMT_DXT5:
        // DXT2 shares the block layout of DXT3, and DXT4 that of DXT5; the pairs differ in
        // premultiplied colour, which the texture does not record. eFormat and eType stay zero for
        // blocks, so code that transfers by them has to test bCompressed first.
        if (bS3tc) {
            f.bCompressed = true;
            f.eInternal = eFormat == FMT_DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                          : (eFormat == FMT_DXT2 || eFormat == FMT_DXT3) ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                                        : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        } else {
            f.bConverted = true;
            set(GL_RGBA8, GL_RGBA, GL_FLOAT);
        }
        break;
    case FMT_D16:
    case FMT_D16_LOCKABLE:
        set(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
        f.bDepth = true;
        break;
    case FMT_D32:
        set(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
        f.bDepth = true;
        break;
    case FMT_D32F_LOCKABLE:
        set(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
        f.bDepth = true;
        break;
    case FMT_D24X8:
        set(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
        f.bDepth = true;
        break;
    case FMT_D24S8:
    case FMT_D24X4S4:
    case FMT_D24FS8:
    case FMT_D15S1:
        set(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
        f.bDepth = true;
        f.bStencil = true;
        break;
    default: {
        // Float formats go to GL_RGBA32F so that values outside 0 to 1 survive; the others are
        // kept at eight bits a channel.
        const FormatInfo* pInfo = GetFormatInfo(eFormat);
        if (pInfo == nullptr || !pInfo->bColor) return false;
        // The rest (R3G3B2, A8R3G3B2, A4L4, palettes...) through float colours.
        f.bConverted = true;
        set(pInfo->bFloat ? GL_RGBA32F : GL_RGBA8, GL_RGBA, GL_FLOAT);
        break;
    }
    }
    *pOut = f;
    return true;
}

}  // namespace plat
