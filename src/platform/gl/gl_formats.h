// How each pixel format of the device is kept in an OpenGL texture.
#pragma once

#include "platform/gfx_format.h"
#include "platform/gl/gl_api.h"

namespace plat {

struct GlFormat {
    GLenum eInternal = 0;
    GLenum eFormat = 0;  // upload and read-back layout of the memory copy
    GLenum eType = 0;
    bool bCompressed = false;
    bool bDepth = false;
    bool bStencil = false;
    // The memory copy cannot be handed to OpenGL as it is: it is decoded to
    // float colours (RGBA, GL_FLOAT) on the way up and encoded on the way back.
    bool bConverted = false;
    GLint aSwizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// The layout of eFormat; false for a format no texture can hold (vertex data, indices, unknown numbers).
bool GetGlFormat(Format eFormat, bool bS3tc, GlFormat* pOut);

}  // namespace plat
