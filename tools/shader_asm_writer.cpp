// Shader assembly to token streams (see shader_asm_writer.h).
#include "tools/shader_asm_writer.h"

#include <mojoshader/mojoshader.h>

#include <cctype>
#include <cstring>
#include <sstream>

namespace {

// Assembles shader text into Direct3D 9 token bytes with MojoShader, handing it the constant
// arrays and samplers as symbols. For pixel shaders of version 3 it then walks the finished tokens
// and writes the input usages back in. InputUsages lists the "v" declarations of the text in
// order, and the walk takes one entry for each matching declaration token, so the two must agree
// in order and number.
constexpr u32 OPCODE_DCL = 0x1F;
constexpr u32 OPCODE_COMMENT = 0xFFFE;

struct UsageName {
    const char* psz;
    u32 uUsage;
};
// Names are in lower case because the text is lowered before the comparison. The numbers go
// unchanged into the usage token.
constexpr UsageName USAGES[] = {
    {"position", 0}, {"blendweight", 1}, {"blendindices", 2}, {"normal", 3},  {"psize", 4},
    {"texcoord", 5}, {"tangent", 6},     {"binormal", 7},     {"tessfactor", 8}, {"positiont", 9},
    {"color", 10},   {"fog", 11},        {"depth", 12},       {"sample", 13},
};

// Usage and index of each "dcl_<usage><n> v#" line, in order (-1: not an input with a usage).
std::vector<std::pair<int, int>> InputUsages(const std::string& sSource)
{
    std::vector<std::pair<int, int>> out;
    std::istringstream in(sSource);
    std::string sLine;
    while (std::getline(in, sLine)) {
        std::istringstream words(sLine);
        std::string sOp, sReg;
        words >> sOp >> sReg;
        // The cast matters: std::tolower is undefined for negative values, which a plain char may
        // hold.
        for (char& c : sOp) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (sOp.rfind("dcl", 0) != 0 || sReg.empty() || (sReg[0] != 'v' && sReg[0] != 'V')) {
            continue;  // samplers and outputs keep what the assembler wrote
        }
        int iUsage = -1, iIndex = 0;
        // "dcl_texcoord3" leaves "texcoord3" after the four-character prefix, then splits into
        // index 3 and usage 5. Without trailing digits the index stays 0.
        if (sOp.size() > 4) {
            std::string sName = sOp.substr(4);
            size_t uDigits = sName.size();
            while (uDigits > 0 && std::isdigit(static_cast<unsigned char>(sName[uDigits - 1]))) --uDigits;
            if (uDigits < sName.size()) iIndex = std::stoi(sName.substr(uDigits));
            sName.resize(uDigits);
            for (const UsageName& u : USAGES) {
                if (sName == u.psz) iUsage = static_cast<int>(u.uUsage);
            }
        }
        // An entry is added even when no usage was found, since dropping it would shift all later
        // inputs by one.
        out.emplace_back(iUsage, iIndex);
    }
    return out;
}

}  // namespace

// Returns an empty vector on failure and then fills *pError if the pointer is given; on success
// *pError is left untouched.
std::vector<u8> AssembleShader(const std::string& sSource, std::string* pError,
                               const std::vector<ShaderConstantArray>& arrays)
{
    std::vector<MOJOSHADER_symbol> symbols;
    for (const ShaderConstantArray& a : arrays) {
        MOJOSHADER_symbol s{};
        // The symbol only borrows the string, so a must stay a reference into arrays; a copy would
        // be gone before the assembler reads the name.
        s.name = a.sName.c_str();
        s.register_index = a.uRegister;
        s.register_count = a.uCount;
        if (a.bSampler) {
            s.register_set = MOJOSHADER_SYMREGSET_SAMPLER;
            // A sampler takes one register, whatever uCount says.
            s.register_count = 1;
            s.info.parameter_class = MOJOSHADER_SYMCLASS_OBJECT;
            s.info.parameter_type = MOJOSHADER_SYMTYPE_SAMPLER2D;
            s.info.rows = 1;
            s.info.columns = 1;
            s.info.elements = 1;
        } else {
            s.register_set = MOJOSHADER_SYMREGSET_FLOAT4;
            s.info.parameter_class = MOJOSHADER_SYMCLASS_VECTOR;
            s.info.parameter_type = MOJOSHADER_SYMTYPE_FLOAT;
            s.info.rows = 1;
            s.info.columns = 4;
            s.info.elements = a.uCount;
        }
        symbols.push_back(s);
    }
    const MOJOSHADER_parseData* pData = MOJOSHADER_assemble(
        "shader", sSource.c_str(), static_cast<unsigned int>(sSource.size()), nullptr, 0,
        symbols.empty() ? nullptr : symbols.data(), static_cast<unsigned int>(symbols.size()), nullptr, 0, nullptr,
        nullptr, nullptr, nullptr, nullptr);
    std::vector<u8> out;
    if (pData->error_count > 0 || pData->output == nullptr) {
        if (pError != nullptr) {
            *pError = pData->error_count > 0 && pData->errors[0].error ? pData->errors[0].error : "no output";
        }
        MOJOSHADER_freeParseData(pData);
        return out;
    }
    // The output belongs to pData, so the bytes and the shader type are both taken before it is
    // freed.
    out.assign(reinterpret_cast<const u8*>(pData->output), reinterpret_cast<const u8*>(pData->output) + pData->output_len);
    const bool bPixel3 = pData->shader_type == MOJOSHADER_TYPE_PIXEL && pData->major_ver == 3;
    MOJOSHADER_freeParseData(pData);
    if (bPixel3) {
        // The assembler leaves the usage of pixel-shader inputs out; put it back from the text.
        const std::vector<std::pair<int, int>> usages = InputUsages(sSource);
        size_t uNext = 0;
        const size_t uTokens = out.size() / 4;
        auto token = [&out](size_t i) {
            u32 t;
            std::memcpy(&t, out.data() + i * 4, 4);
            return t;
        };
        // Token 0 is the version, so the walk begins at 1.
        for (size_t i = 1; i < uTokens;) {
            const u32 t = token(i);
            if ((t & 0xFFFF) == OPCODE_COMMENT) {
                // A comment keeps its length in 15 bits from bit 16; 0x0003FFFE skips four tokens,
                // itself included. Its contents must not be read as instructions.
                i += 1 + ((t >> 16) & 0x7FFF);
                continue;
            }
            const u32 uLength = (t >> 24) & 0x0F;
            if ((t & 0xFFFF) == OPCODE_DCL && i + 2 < uTokens) {
                const u32 uDest = token(i + 2);
                // The register type is split: its low three bits sit at 28 to 30 and its high two
                // at 11 and 12. Type 17 has bits 28 and 12 set.
                const u32 uRegType = ((uDest >> 28) & 7) | ((uDest >> 8) & 0x18);
                // Inputs (1) and the position and face registers (17) are the "v" lines of the text.
                if ((uRegType == 1 || uRegType == 17) && uNext < usages.size()) {
                    // The entry is used up for type 17 too, though its token is not rewritten, to
                    // keep the pairing in step.
                    const auto [iUsage, iIndex] = usages[uNext++];
                    if (uRegType == 1 && iUsage >= 0) {
                        // For texcoord3 this gives 0x80030005. One token replaces another, so the
                        // stream's length does not change.
                        const u32 uUsageToken = 0x80000000u | static_cast<u32>(iUsage) | (static_cast<u32>(iIndex) << 16);
                        std::memcpy(out.data() + (i + 1) * 4, &uUsageToken, 4);
                    }
                }
            }
            if (t == 0x0000FFFFu) break;
            i += 1 + uLength;
        }
    }
    return out;
}
