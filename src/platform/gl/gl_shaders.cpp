// Translation of token streams to GLSL and linking of program pairs.
#include "platform/gl/gl_shaders.h"

#include <mojoshader/mojoshader.h>

#include <cstring>
#include <string>

namespace plat {

namespace {

// Appended to every vertex program: turns the picture over, maps depth and
// moves by half a pixel (orv_posFixup.xy = 1 / viewport size).
constexpr const char* VERTEX_EPILOGUE =
    "uniform vec4 orv_posFixup;\n"
    "void main()\n"
    "{\n"
    "\torv_shader_main();\n"
    "\tgl_Position.y = -gl_Position.y;\n"
    "\tgl_Position.xy += orv_posFixup.xy * gl_Position.w;\n"
    "\tgl_Position.z = gl_Position.z * 2.0 - gl_Position.w;\n"
    "}\n";

// Returns a shader the caller must delete, or 0 with the compiler's log in *pError. A failed
// shader is deleted here.
GLuint CompileStage(GLenum eStage, const std::string& sSource, std::string* pError)
{
    const GLuint uShader = glCreateShader(eStage);
    const char* psz = sSource.c_str();
    glShaderSource(uShader, 1, &psz, nullptr);
    glCompileShader(uShader);
    GLint iOk = 0;
    glGetShaderiv(uShader, GL_COMPILE_STATUS, &iOk);
    if (!iOk) {
        char aLog[1024] = {};
        glGetShaderInfoLog(uShader, sizeof(aLog) - 1, nullptr, aLog);
        *pError = aLog;
        glDeleteShader(uShader);
        return 0;
    }
    return uShader;
}

// Builds a program from two sources. Only on success does it write to *pOut, and the caller then
// owns the program; on failure every GL object made here is deleted.
bool Link(const std::string& sVertex, const std::string& sPixel, GlProgram* pOut, std::string* pError)
{
    const GLuint uVs = CompileStage(GL_VERTEX_SHADER, sVertex, pError);
    if (uVs == 0) return false;
    const GLuint uPs = CompileStage(GL_FRAGMENT_SHADER, sPixel, pError);
    if (uPs == 0) {
        glDeleteShader(uVs);
        return false;
    }
    const GLuint uProgram = glCreateProgram();
    glAttachShader(uProgram, uVs);
    glAttachShader(uProgram, uPs);
    glLinkProgram(uProgram);
    // The shaders are still attached, so this only marks them: GL frees them when the program
    // itself is deleted. Both outcomes of the link are thus covered.
    glDeleteShader(uVs);
    glDeleteShader(uPs);
    GLint iOk = 0;
    glGetProgramiv(uProgram, GL_LINK_STATUS, &iOk);
    if (!iOk) {
        char aLog[1024] = {};
        glGetProgramInfoLog(uProgram, sizeof(aLog) - 1, nullptr, aLog);
        *pError = aLog;
        glDeleteProgram(uProgram);
        return false;
    }
    pOut->uProgram = uProgram;
    pOut->iFixup = glGetUniformLocation(uProgram, "orv_posFixup");
    return true;
}

// Adds up the lengths of the ranges rather than taking the highest register, as the uniform arrays
// hold the used ranges packed together. Registers 0..3 and 10..11 make 4 + 2 = 6 slots, not 12.
u32 Slots(const std::vector<GlShaderCode::Range>& ranges)
{
    u32 n = 0;
    for (const auto& r : ranges) n += r.uCount;
    return n;
}

// Sets uSlots elements of an ivec4 (uWidth 4) or bool (uWidth 1) uniform
// array of the program in use to zero; nothing when the program has none.
void ZeroUniforms(GLint iLocation, u32 uSlots, u32 uWidth)
{
    if (iLocation < 0 || uSlots == 0) return;
    // One GLint for each component: three ivec4 slots need 3 * 4 = 12 zeros, three bool slots need
    // 3.
    const std::vector<GLint> zeros(static_cast<size_t>(uSlots) * uWidth, 0);
    if (uWidth == 4) {
        glUniform4iv(iLocation, static_cast<GLsizei>(uSlots), zeros.data());
    } else {
        glUniform1iv(iLocation, static_cast<GLsizei>(uSlots), zeros.data());
    }
}

}  // namespace

// Translates the tokens and gathers what LinkGlProgram needs to find registers, samplers and
// inputs by name. *pOut is written only on success, and the parse data is freed on each path that
// received it.
bool TranslateShader(const u32* pTokens, u32 uTokenCount, bool bPixel, GlShaderCode* pOut, std::string* pError)
{
    // The library takes the length in bytes, hence four for each 32-bit token. The null allocator
    // arguments select its default memory functions.
    const MOJOSHADER_parseData* pData =
        MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main", reinterpret_cast<const unsigned char*>(pTokens),
                         uTokenCount * 4u, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
    if (pData == nullptr) {
        *pError = "the shader translator ran out of memory";
        return false;
    }
    // A program that parses without errors is still refused when it is of the other kind, for
    // example a pixel program passed with bPixel false.
    bool bOk = pData->error_count == 0 && pData->output != nullptr &&
               (pData->shader_type == (bPixel ? MOJOSHADER_TYPE_PIXEL : MOJOSHADER_TYPE_VERTEX));
    // The message belongs to pData, so it is copied into *pError before the data is freed.
    if (!bOk) {
        *pError = pData->error_count > 0 && pData->errors[0].error != nullptr ? pData->errors[0].error
                                                                              : "not a shader of this kind";
        MOJOSHADER_freeParseData(pData);
        return false;
    }
    GlShaderCode code;
    code.bPixel = bPixel;
    code.sSource.assign(pData->output, static_cast<size_t>(pData->output_len));
    if (!bPixel) {
        // The translator's entry point becomes a function the epilogue's main calls.
        const size_t uMain = code.sSource.find("void main()");
        if (uMain == std::string::npos) {
            *pError = "the translated vertex program has no main function";
            MOJOSHADER_freeParseData(pData);
            return false;
        }
        // 11 is the length of "void main()". The epilogue defines main itself, and two definitions
        // would not compile.
        code.sSource.replace(uMain, 11, "void orv_shader_main()");
        // The epilogue scales its shift by w so that it survives the division by w. At a width of
        // 800 it is 1/800 of a range 2 wide, where a pixel measures 2/800, so half a pixel. Depth
        // runs from 0..w to -w..w: z = 0 becomes -w and z = w stays w.
        code.sSource += VERTEX_EPILOGUE;
    }
    for (int i = 0; i < pData->uniform_count; ++i) {
        const MOJOSHADER_uniform& u = pData->uniforms[i];
        if (u.constant) continue;  // defined in the program itself
        // A uniform that is not an array has an array_count of 0 but still takes one register.
        const GlShaderCode::Range r = {static_cast<u32>(u.index), u.array_count > 0 ? static_cast<u32>(u.array_count) : 1u};
        switch (u.type) {
        case MOJOSHADER_UNIFORM_FLOAT: code.floats.push_back(r); break;
        case MOJOSHADER_UNIFORM_INT: code.ints.push_back(r); break;
        case MOJOSHADER_UNIFORM_BOOL: code.bools.push_back(r); break;
        default: break;
        }
    }
    for (int i = 0; i < pData->sampler_count; ++i) {
        code.samplers.push_back({static_cast<u32>(pData->samplers[i].index), pData->samplers[i].name});
    }
    // Attributes pair a usage and index with the name of a GLSL input. LinkGlProgram turns them
    // into locations; a pixel program has no vertex inputs to match.
    if (!bPixel) {
        for (int i = 0; i < pData->attribute_count; ++i) {
            const MOJOSHADER_attribute& a = pData->attributes[i];
            code.attributes.push_back({static_cast<u32>(a.usage), static_cast<u32>(a.index), a.name});
        }
    }
    // Nothing may read pData or its strings after this.
    MOJOSHADER_freeParseData(pData);
    *pOut = std::move(code);
    return true;
}

// Links a translated pair and looks up its uniforms and inputs. On success the new program is left
// in use, so a caller that keeps track of the current program must allow for that.
bool LinkGlProgram(const GlShaderCode& vs, const GlShaderCode& ps, GlProgram* pOut, std::string* pError)
{
    GlProgram program;
    if (!Link(vs.sSource, ps.sSource, &program, pError)) return false;
    const GLuint p = program.uProgram;
    program.iVsFloat = glGetUniformLocation(p, "vs_uniforms_vec4");
    program.iPsFloat = glGetUniformLocation(p, "ps_uniforms_vec4");
    // The number of vec4 elements in each float array, counted as packed by Slots.
    program.uVsFloatSlots = Slots(vs.floats);
    program.uPsFloatSlots = Slots(ps.floats);
    // glUniform calls act on the program in use, so this must come before the zeroing and the
    // sampler units below.
    glUseProgram(p);
    // The device has no integer or boolean registers to set: the ones a
    // program reads hold zero, written once here.
    ZeroUniforms(glGetUniformLocation(p, "vs_uniforms_ivec4"), Slots(vs.ints), 4);
    ZeroUniforms(glGetUniformLocation(p, "vs_uniforms_bool"), Slots(vs.bools), 1);
    ZeroUniforms(glGetUniformLocation(p, "ps_uniforms_ivec4"), Slots(ps.ints), 4);
    ZeroUniforms(glGetUniformLocation(p, "ps_uniforms_bool"), Slots(ps.bools), 1);
    // Pixel samplers use texture units 0..15, vertex samplers 16..19.
    for (const auto& s : ps.samplers) {
        // The GLSL linker may drop a sampler that does not affect the result; its location is then
        // -1 and there is nothing to set.
        const GLint iLoc = glGetUniformLocation(p, s.sName.c_str());
        if (iLoc >= 0) glUniform1i(iLoc, static_cast<GLint>(s.uIndex));
    }
    for (const auto& s : vs.samplers) {
        const GLint iLoc = glGetUniformLocation(p, s.sName.c_str());
        // Vertex sampler 2, for instance, reads from unit 16 + 2 = 18, clear of the pixel
        // samplers.
        if (iLoc >= 0) glUniform1i(iLoc, static_cast<GLint>(16 + s.uIndex));
    }
    for (const auto& a : vs.attributes) {
        const GLint iLoc = glGetAttribLocation(p, a.sName.c_str());
        // Inputs the linker removed are left out, so each entry has a real attribute location.
        if (iLoc >= 0) program.inputs.push_back({a.uUsage, a.uIndex, iLoc});
    }
    *pOut = std::move(program);
    return true;
}

namespace {

// One argument of a texture stage: the register it names, complemented
// and/or with its alpha spread to every channel. On stage 0 both the
// current colour and the constant are the diffuse colour.
std::string StageArg(u32 uArg, const char* pszCurrent, const char* pszConstant)
{
    const char* pszRegister = "d";
    // The low four bits choose the register, 16 asks for the complement and 32 for the alpha
    // spread. A register not listed here reads the diffuse colour "d".
    switch (uArg % 16) {
    case TA_CURRENT: pszRegister = pszCurrent; break;
    case TA_TEXTURE: pszRegister = "tex"; break;
    case TA_TFACTOR: pszRegister = "ff_factor"; break;
    case TA_CONSTANT: pszRegister = pszConstant; break;
    default: break;
    }
    const bool bComplement = (uArg / 16) % 2 == 1;
    const bool bReplicate = uArg / 32 == 1;
    std::string s;
    // The outer brackets make .aaaa apply to the whole argument. TA_TEXTURE + 16 + 32 gives
    // "((vec4(1.0) - tex)).aaaa".
    if (bReplicate) s += "(";
    if (bComplement) s += "(vec4(1.0) - ";
    s += pszRegister;
    if (bComplement) s += ")";
    if (bReplicate) s += ").aaaa";
    return s;
}

// One operation of a texture stage on its two arguments; an operation the
// program does not know keeps the current colour.
std::string StageOp(u32 uOp, const std::string& a, const std::string& b, const char* pszCurrent)
{
    // Arguments arrive from StageArg already bracketed where needed, so they can be joined with
    // operators directly. The result itself is not bracketed and must stand alone, as on the right
    // of an assignment.
    switch (uOp) {
    case TOP_SELECT_ARG1: return a;
    case TOP_SELECT_ARG2: return b;
    // Not clamped, unlike the scaled forms: a product of two values in 0..1 stays in 0..1.
    case TOP_MODULATE: return a + " * " + b;
    case TOP_MODULATE_2X: return "clamp(" + a + " * " + b + " * 2.0, 0.0, 1.0)";
    case TOP_MODULATE_4X: return "clamp(" + a + " * " + b + " * 4.0, 0.0, 1.0)";
    case TOP_ADD: return "clamp(" + a + " + " + b + ", 0.0, 1.0)";
    // The offset lets an argument darken as well as brighten: 0.75 + 0.25 - 0.5 = 0.5, while 0.9 +
    // 0.9 - 0.5 = 1.3 is clamped to 1.
    case TOP_ADD_SIGNED: return "clamp(" + a + " + " + b + " - 0.5, 0.0, 1.0)";
    case TOP_SUBTRACT: return "clamp(" + a + " - " + b + ", 0.0, 1.0)";
    // mix returns its second value at weight 1, so full alpha gives the first argument and zero
    // alpha the second.
    case TOP_BLEND_DIFFUSE_ALPHA: return "mix(" + b + ", " + a + ", d.a)";
    case TOP_BLEND_TEXTURE_ALPHA: return "mix(" + b + ", " + a + ", tex.a)";
    default: return pszCurrent;
    }
}

// aStage holds the operation, then its two arguments. The expression yields a full vec4 for colour
// and alpha stages alike; FixedFunctionPixelSource picks the channels it needs.
std::string StageExpr(const u32 aStage[3], const char* pszCurrent, const char* pszConstant)
{
    return StageOp(aStage[0], StageArg(aStage[1], pszCurrent, pszConstant), StageArg(aStage[2], pszCurrent, pszConstant),
                   pszCurrent);
}

}  // namespace

// Brings settings that draw the same to the same values, so that they can share one program.
// Arguments of a disabled operation have no effect and become 0.
FixedFunctionStages FixedFunctionStages::Normalised() const
{
    FixedFunctionStages n = *this;
    for (int i = 0; i < 2; ++i) {
        if (n.aColor[i][0] <= TOP_DISABLE) n.aColor[i][1] = n.aColor[i][2] = 0;
        if (n.aAlpha[i][0] <= TOP_DISABLE) n.aAlpha[i][1] = n.aAlpha[i][2] = 0;
    }
    // A disabled stage 1 ends the cascade: its alpha is never looked at.
    if (n.aColor[1][0] <= TOP_DISABLE) {
        // Operations below TOP_DISABLE count as disabled too and are folded into that one value,
        // or equal stages would still differ.
        n.aColor[1][0] = TOP_DISABLE;
        n.aAlpha[1][0] = TOP_DISABLE;
        n.aAlpha[1][1] = n.aAlpha[1][2] = 0;
    }
    return n;
}

// Lists every setting as it stands, without normalising, so equivalent stages have equal keys only
// after Normalised(). The factor and constant colours are absent because they are uniforms and
// need no new program.
std::array<u32, 13> FixedFunctionStages::Key() const
{
    return {aColor[0][0], aColor[0][1], aColor[0][2], aAlpha[0][0], aAlpha[0][1], aAlpha[0][2],
            aColor[1][0], aColor[1][1], aColor[1][2], aAlpha[1][0], aAlpha[1][1], aAlpha[1][2],
            bTexture ? 1u : 0u};
}

// Writes the stages out as straight GLSL. Colour and alpha are worked out as two separate vec4
// values, c and a, and joined at the end from c's rgb and a's alpha.
std::string FixedFunctionPixelSource(const FixedFunctionStages& rStages)
{
    const FixedFunctionStages st = rStages.Normalised();
    std::string s =
        "#version 120\n"
        "uniform sampler2D ff_texture;\n"
        "uniform vec4 ff_factor;\n"
        "uniform vec4 ff_constant1;\n"  // stage 1's constant colour
        "varying vec4 ff_vColor;\n"
        "varying vec2 ff_vTex;\n"
        "void main()\n"
        "{\n";
    // Without a texture tex is opaque white, so multiplying by it changes nothing.
    s += st.bTexture ? "\tvec4 tex = texture2D(ff_texture, ff_vTex);\n" : "\tvec4 tex = vec4(1.0);\n";
    // The current colour on stage 0 is the diffuse colour.
    s += "\tvec4 d = ff_vColor;\n";
    // Modulating the texture with the diffuse colour writes "vec4 c = tex * d;". A disabled stage
    // 0 passes the diffuse colour on.
    s += "\tvec4 c = " + (st.aColor[0][0] == TOP_DISABLE ? std::string("d") : StageExpr(st.aColor[0], "d", "d")) + ";\n";
    s += "\tvec4 a = " + (st.aAlpha[0][0] == TOP_DISABLE ? std::string("d") : StageExpr(st.aAlpha[0], "d", "d")) + ";\n";
    // Stage 1 works on stage 0's result (a stage-1 texture is not sampled).
    if (st.aColor[1][0] > TOP_DISABLE) {
        // Stage 0's result is saved in cur before c and a are overwritten. Both stage 1
        // expressions read cur, so the new colour cannot leak into the alpha.
        s += "\tvec4 cur = vec4(c.rgb, a.a);\n";
        s += "\tvec4 k = ff_constant1;\n";
        s += "\tc = " + StageExpr(st.aColor[1], "cur", "k") + ";\n";
        // With only stage 1's alpha disabled, stage 0's alpha goes through unchanged.
        s += "\ta = " + (st.aAlpha[1][0] > TOP_DISABLE ? StageExpr(st.aAlpha[1], "cur", "k") : std::string("cur")) + ";\n";
    }
    s += "\tgl_FragColor = vec4(c.rgb, a.a);\n"
         "}\n";
    return s;
}

// Builds the program used in place of a shader pair. Like LinkGlProgram it writes *pOut only on
// success and leaves the new program in use.
bool LinkFixedFunctionProgram(const FixedFunctionStages& rStages, GlProgram* pOut, std::string* pError)
{
    // Inputs: position (usage 0 or transformed 9), colour 0, texture coordinate 0.
    static const char* VS =
        "#version 120\n"
        "attribute vec4 ff_position;\n"
        "attribute vec4 ff_color;\n"
        "attribute vec4 ff_texcoord;\n"
        "uniform mat4 ff_matrix;\n"       // world * view * projection (row vectors), uploaded as stored
        "uniform vec4 ff_screen;\n"       // viewport x, y, width, height
        "uniform int ff_transformed;\n"   // positions are already in pixels
        "uniform int ff_hasColor;\n"
        "varying vec4 ff_vColor;\n"
        "varying vec2 ff_vTex;\n"
        "void orv_shader_main()\n"
        "{\n"
        "\tif (ff_transformed != 0) {\n"
        "\t\tfloat w = ff_position.w != 0.0 ? 1.0 / ff_position.w : 1.0;\n"
        "\t\tvec2 ndc = vec2((ff_position.x - ff_screen.x) / ff_screen.z * 2.0 - 1.0,\n"
        "\t\t                1.0 - (ff_position.y - ff_screen.y) / ff_screen.w * 2.0);\n"
        "\t\tgl_Position = vec4(ndc * w, ff_position.z * w, w);\n"
        "\t} else {\n"
        "\t\tgl_Position = ff_matrix * vec4(ff_position.xyz, 1.0);\n"
        "\t}\n"
        "\tff_vColor = ff_hasColor != 0 ? ff_color : vec4(1.0);\n"
        "\tff_vTex = ff_texcoord.xy;\n"
        "}\n";
    GlProgram program;
    // VS defines orv_shader_main itself, so the epilogue fits it unchanged. For transformed
    // positions w holds the reciprocal, and 0 counts as 1. In an 800x600 viewport at 0,0, the
    // pixel (400, 150) becomes (0, 0.5), and the epilogue then turns y to -0.5 before its
    // half-pixel shift.
    if (!Link(std::string(VS) + VERTEX_EPILOGUE, FixedFunctionPixelSource(rStages), &program, pError)) return false;
    const GLuint p = program.uProgram;
    glUseProgram(p);
    // Needs the program in use. If the pixel source samples no texture the location is -1, which
    // glUniform1i ignores.
    glUniform1i(glGetUniformLocation(p, "ff_texture"), 0);
    // The inputs are matched by usage and index: 0 is the position, 10 the colour and 5 the
    // texture coordinate, each with index 0.
    program.inputs.push_back({0, 0, glGetAttribLocation(p, "ff_position")});
    program.inputs.push_back({10, 0, glGetAttribLocation(p, "ff_color")});
    program.inputs.push_back({5, 0, glGetAttribLocation(p, "ff_texcoord")});
    // Marks that the fixed locations below are filled in; ShadeDrawEnd also shows it in its key.
    program.bFixedFunction = true;
    // Only locations are stored here. Uniforms are zero after linking, so ff_matrix must be
    // uploaded before untransformed vertices are drawn, or they all collapse to one point. GL
    // reads the stored rows as columns, which makes ff_matrix * v equal to the row vector v times
    // the stored matrix.
    program.fixed.iMatrix = glGetUniformLocation(p, "ff_matrix");
    program.fixed.iScreen = glGetUniformLocation(p, "ff_screen");
    program.fixed.iTransformed = glGetUniformLocation(p, "ff_transformed");
    program.fixed.iHasColor = glGetUniformLocation(p, "ff_hasColor");
    program.fixed.iFactor = glGetUniformLocation(p, "ff_factor");
    program.fixed.iConstant1 = glGetUniformLocation(p, "ff_constant1");
    *pOut = std::move(program);
    return true;
}

}  // namespace plat
