// Shader-model-2/3 token streams as OpenGL programs: each stream is
// translated to GLSL once (MojoShader), each vertex and pixel pair linked on
// first use.
//
// The vertex program ends with the device's conventions: the picture is kept
// with its top row first in OpenGL's row order (y is turned over), the depth
// range 0..1 becomes OpenGL's -1..1, and positions move by half a pixel so
// that pixel centres fall where the data expects them.
#pragma once

#include <array>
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
    GLint iVsFloat = -1, iPsFloat = -1;
    GLint iFixup = -1;
    struct Input {
        u32 uUsage, uIndex;
        GLint iLocation;
    };
    std::vector<Input> inputs;
    u32 uVsFloatSlots = 0, uPsFloatSlots = 0;
    // A program of draws without shaders, and its uniforms.
    bool bFixedFunction = false;
    struct FixedUniforms {
        GLint iMatrix = -1, iScreen = -1, iTransformed = -1, iHasColor = -1, iFactor = -1, iConstant1 = -1;
    } fixed;
};

// Compiles and links a pair (the current context must be one of the device's).
bool LinkGlProgram(const GlShaderCode& vs, const GlShaderCode& ps, GlProgram* pOut, std::string* pError);

// The texture stages of a draw without shaders: for stages 0 and 1 the
// colour and the alpha operation with their two arguments, and whether
// stage 0 has a texture. Each setting gets a pixel program of its own
// that computes only what the stages ask (a program that chose among
// every operation for every pixel made the software rasteriser's 2-D
// frames a fifth slower).
struct FixedFunctionStages {
    u32 aColor[2][3] = {};  // per stage: operation, argument 1, argument 2
    u32 aAlpha[2][3] = {};
    bool bTexture = false;
    // The same stages with what they do not look at cleared (arguments of
    // a disabled operation, stage 1 after a disabled stage), so that
    // settings that draw alike share a program.
    FixedFunctionStages Normalised() const;
    std::array<u32, 13> Key() const;
};

std::string FixedFunctionPixelSource(const FixedFunctionStages& rStages);

// A program of draws without shaders: transformed or untransformed
// positions, the diffuse colour, and the given texture stages.
bool LinkFixedFunctionProgram(const FixedFunctionStages& rStages, GlProgram* pOut, std::string* pError);

}  // namespace plat
