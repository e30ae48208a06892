// Shader-model-2/3 token streams as OpenGL programs: each stream is
// translated to GLSL once (MojoShader), each vertex and pixel pair linked on
// first use.
//
// The vertex program ends with the device's conventions: the picture is kept
// with its top row first in OpenGL's row order (y is turned over), the depth
// range 0..1 becomes OpenGL's -1..1, and positions move by half a pixel so
// that pixel centres fall where the data expects them.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx_enums.h"
#include "platform/gl/gl_api.h"

namespace plat {

struct GlShaderCode {
    bool bPixel = false;
    std::string sSource;
    // Constant registers, in the order of their slots in the packed uniform arrays.
    struct Range {
        u32 uRegister, uCount;
    };
    std::vector<Range> floats, ints, bools;
    struct Sampler {
        u32 uIndex;
        std::string sName;
    };
    std::vector<Sampler> samplers;
    struct Attribute {
        u32 uUsage, uIndex;
        std::string sName;
    };
    std::vector<Attribute> attributes;  // vertex inputs
};

// False (with the translator's message) for a stream it refuses.
bool TranslateShader(const u32* pTokens, u32 uTokenCount, bool bPixel, GlShaderCode* pOut, std::string* pError);

struct GlProgram {
    GLuint uProgram = 0;
    bool bFailed = false;
    GLint iVsFloat = -1, iVsInt = -1, iVsBool = -1;
    GLint iPsFloat = -1, iPsInt = -1, iPsBool = -1;
    GLint iFixup = -1;
    struct Input {
        u32 uUsage, uIndex;
        GLint iLocation;
    };
    std::vector<Input> inputs;
    u32 uVsFloatSlots = 0, uVsIntSlots = 0, uVsBoolSlots = 0;
    u32 uPsFloatSlots = 0, uPsIntSlots = 0, uPsBoolSlots = 0;
};

// Compiles and links a pair (the current context must be one of the device's).
bool LinkGlProgram(const GlShaderCode& vs, const GlShaderCode& ps, GlProgram* pOut, std::string* pError);

// The program of draws without shaders: transformed or untransformed
// positions, the diffuse colour, and texture stage 0 (see gl_draw.cpp).
bool LinkFixedFunctionProgram(GlProgram* pOut, std::string* pError);

}  // namespace plat
