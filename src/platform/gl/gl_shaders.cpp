// Translation of token streams to GLSL and linking of program pairs.
#include "platform/gl/gl_shaders.h"

#include <mojoshader/mojoshader.h>

#include <cstring>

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

u32 Slots(const std::vector<GlShaderCode::Range>& ranges)
{
    u32 n = 0;
    for (const auto& r : ranges) n += r.uCount;
    return n;
}

}  // namespace

bool TranslateShader(const u32* pTokens, u32 uTokenCount, bool bPixel, GlShaderCode* pOut, std::string* pError)
{
    const MOJOSHADER_parseData* pData =
        MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main", reinterpret_cast<const unsigned char*>(pTokens),
                         uTokenCount * 4u, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
    if (pData == nullptr) {
        *pError = "the shader translator ran out of memory";
        return false;
    }
    bool bOk = pData->error_count == 0 && pData->output != nullptr &&
               (pData->shader_type == (bPixel ? MOJOSHADER_TYPE_PIXEL : MOJOSHADER_TYPE_VERTEX));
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
        code.sSource.replace(uMain, 11, "void orv_shader_main()");
        code.sSource += VERTEX_EPILOGUE;
    }
    for (int i = 0; i < pData->uniform_count; ++i) {
        const MOJOSHADER_uniform& u = pData->uniforms[i];
        if (u.constant) continue;  // defined in the program itself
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
    if (!bPixel) {
        for (int i = 0; i < pData->attribute_count; ++i) {
            const MOJOSHADER_attribute& a = pData->attributes[i];
            code.attributes.push_back({static_cast<u32>(a.usage), static_cast<u32>(a.index), a.name});
        }
    }
    MOJOSHADER_freeParseData(pData);
    *pOut = std::move(code);
    return true;
}

bool LinkGlProgram(const GlShaderCode& vs, const GlShaderCode& ps, GlProgram* pOut, std::string* pError)
{
    GlProgram program;
    if (!Link(vs.sSource, ps.sSource, &program, pError)) return false;
    const GLuint p = program.uProgram;
    program.iVsFloat = glGetUniformLocation(p, "vs_uniforms_vec4");
    program.iVsInt = glGetUniformLocation(p, "vs_uniforms_ivec4");
    program.iVsBool = glGetUniformLocation(p, "vs_uniforms_bool");
    program.iPsFloat = glGetUniformLocation(p, "ps_uniforms_vec4");
    program.iPsInt = glGetUniformLocation(p, "ps_uniforms_ivec4");
    program.iPsBool = glGetUniformLocation(p, "ps_uniforms_bool");
    program.uVsFloatSlots = Slots(vs.floats);
    program.uVsIntSlots = Slots(vs.ints);
    program.uVsBoolSlots = Slots(vs.bools);
    program.uPsFloatSlots = Slots(ps.floats);
    program.uPsIntSlots = Slots(ps.ints);
    program.uPsBoolSlots = Slots(ps.bools);
    glUseProgram(p);
    // Pixel samplers use texture units 0..15, vertex samplers 16..19.
    for (const auto& s : ps.samplers) {
        const GLint iLoc = glGetUniformLocation(p, s.sName.c_str());
        if (iLoc >= 0) glUniform1i(iLoc, static_cast<GLint>(s.uIndex));
    }
    for (const auto& s : vs.samplers) {
        const GLint iLoc = glGetUniformLocation(p, s.sName.c_str());
        if (iLoc >= 0) glUniform1i(iLoc, static_cast<GLint>(16 + s.uIndex));
    }
    for (const auto& a : vs.attributes) {
        const GLint iLoc = glGetAttribLocation(p, a.sName.c_str());
        if (iLoc >= 0) program.inputs.push_back({a.uUsage, a.uIndex, iLoc});
    }
    *pOut = std::move(program);
    return true;
}

bool LinkFixedFunctionProgram(GlProgram* pOut, std::string* pError)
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
    static const char* PS =
        "#version 120\n"
        "uniform sampler2D ff_texture;\n"
        "uniform ivec4 ff_stage;\n"   // colour op, colour arg 1, colour arg 2, texture bound
        "uniform ivec4 ff_alpha;\n"   // alpha op, alpha arg 1, alpha arg 2
        "uniform ivec4 ff_stage1;\n"  // stage 1: colour op, arg 1, arg 2 (no texture of its own)
        "uniform ivec4 ff_alpha1;\n"  // stage 1: alpha op, arg 1, arg 2
        "uniform vec4 ff_factor;\n"
        "uniform vec4 ff_constant1;\n"  // stage 1's constant colour
        "varying vec4 ff_vColor;\n"
        "varying vec2 ff_vTex;\n"
        "vec4 Arg(int a, vec4 tex, vec4 cur, vec4 konst)\n"
        "{\n"
        "\tint which = a - (a / 16) * 16;\n"
        "\tvec4 v = which == 1 ? cur : (which == 2 ? tex : (which == 3 ? ff_factor : (which == 6 ? konst : ff_vColor)));\n"
        "\tif ((a / 16) - (a / 32) * 2 == 1) v = vec4(1.0) - v;\n"
        "\tif (a / 32 == 1) v = v.aaaa;\n"
        "\treturn v;\n"
        "}\n"
        "vec4 Op(int op, vec4 a, vec4 b, vec4 tex, vec4 cur)\n"
        "{\n"
        "\tif (op == 2) return a;\n"
        "\tif (op == 3) return b;\n"
        "\tif (op == 4) return a * b;\n"
        "\tif (op == 5) return clamp(a * b * 2.0, 0.0, 1.0);\n"
        "\tif (op == 6) return clamp(a * b * 4.0, 0.0, 1.0);\n"
        "\tif (op == 7) return clamp(a + b, 0.0, 1.0);\n"
        "\tif (op == 8) return clamp(a + b - 0.5, 0.0, 1.0);\n"
        "\tif (op == 10) return clamp(a - b, 0.0, 1.0);\n"
        "\tif (op == 12) return mix(b, a, ff_vColor.a);\n"
        "\tif (op == 13) return mix(b, a, tex.a);\n"
        "\treturn cur;\n"
        "}\n"
        "void main()\n"
        "{\n"
        "\tvec4 tex = ff_stage.w != 0 ? texture2D(ff_texture, ff_vTex) : vec4(1.0);\n"
        "\tvec4 d = ff_vColor;\n"   // current on stage 0 is the diffuse colour
        "\tvec4 c = ff_stage.x == 1 ? d : Op(ff_stage.x, Arg(ff_stage.y, tex, d, d), Arg(ff_stage.z, tex, d, d), tex, d);\n"
        "\tvec4 a = ff_alpha.x == 1 ? d : Op(ff_alpha.x, Arg(ff_alpha.y, tex, d, d), Arg(ff_alpha.z, tex, d, d), tex, d);\n"
        "\tvec4 cur = vec4(c.rgb, a.a);\n"
        "\tif (ff_stage1.x > 1) {\n"   // a disabled stage 1 ends the cascade
        "\t\tvec4 k = ff_constant1;\n"
        "\t\tc = Op(ff_stage1.x, Arg(ff_stage1.y, tex, cur, k), Arg(ff_stage1.z, tex, cur, k), tex, cur);\n"
        "\t\ta = ff_alpha1.x > 1 ? Op(ff_alpha1.x, Arg(ff_alpha1.y, tex, cur, k), Arg(ff_alpha1.z, tex, cur, k), tex, cur) : cur;\n"
        "\t}\n"
        "\tgl_FragColor = vec4(c.rgb, a.a);\n"
        "}\n";
    GlProgram program;
    if (!Link(std::string(VS) + VERTEX_EPILOGUE, PS, &program, pError)) return false;
    const GLuint p = program.uProgram;
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "ff_texture"), 0);
    program.inputs.push_back({0, 0, glGetAttribLocation(p, "ff_position")});
    program.inputs.push_back({10, 0, glGetAttribLocation(p, "ff_color")});
    program.inputs.push_back({5, 0, glGetAttribLocation(p, "ff_texcoord")});
    *pOut = std::move(program);
    return true;
}

}  // namespace plat
