/*
 * Generates assembly text for each position of the effect shader bank, assembles it, and packs the
 * results into the bank's binary sections. A position's bits select the features, so the index
 * alone decides the source text. AssembleBankShader adds the identifying comment,
 * MakeEffectBankShader keeps each result in a static cache, and MakeEffectShaderSections gathers
 * them for WriteShaderBankSections. The demo writer stores that byte image on disk.
 */
#include "tools/effect_shader_bank_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "effect/cbm3ctrl.h"
#include "effect/runtime/bm3_shader_bank.h"
#include "platform/shader_tokens.h"
#include "tools/shader_asm_writer.h"
#include "tools/table_bytes.h"

#include <sstream>

namespace {

// Emits the low byte first whatever the host's byte order, so the bank's words are little-endian.
void Put32(std::vector<u8>& out, u32 v)
{
    for (u32 i = 0; i < 4; ++i) {
        out.push_back(static_cast<u8>(v >> (8 * i)));
    }
}

// Pads relative to the start of the buffer. The boundary holds in the final image because the head
// is 16 bytes and both table and data are padded to multiples of 16.
void PadTo16(std::vector<u8>& out)
{
    while (out.size() % 16 != 0) {
        out.push_back(0);
    }
}

}  // namespace

namespace {

// The constant table every bank shader of a kind carries.
std::vector<ShaderConstantArray> BankTable(bool bPixel)
{
    std::vector<ShaderConstantArray> out;
    for (const Bm3BankConstant& c : BM3_BANK_CONSTANTS) {
        if ((c.bPixel != 0) == bPixel) out.push_back({c.pszName, c.uRegister, c.uCount, c.bSampler != 0});
    }
    return out;
}

// Vertex shader families. Position: projMat . viewMat . worldMat . (position + offset, 1);
// the runtime stores each matrix transposed (register i holds column i), so a point is
// carried by four dp4s and a world direction back from view space by a sum of rows. Outputs: o1 colour, o2 uv (xy layer 1,
// zw layer 2), o3 and o4 the layer colours, o5 the clip position, o6 and o7 the tangent-space
// light and eye vectors (format 3), psize (formats 7 and 8).
std::string BankVertexSource(u32 uIndex)
{
    // Positions 0 to 15 hold four variants for each of formats 0 to 3, 16 to 63 hold sixteen for
    // each of formats 4 to 6, and 64 and 65 are formats 7 and 8. Position 45 gives q = 29: format
    // 5 with falloff and lighting on, f = 0 and s = 1. From 66 up everything stays zero, which
    // yields the plain format 0 program.
    u32 uFormat = 0, f = 0, s = 0, fo = 0, li = 0;
    if (uIndex < 16) {
        uFormat = uIndex / 4;
        f = (uIndex >> 1) & 1;
        s = uIndex & 1;
    } else if (uIndex < 64) {
        const u32 q = uIndex - 16;
        uFormat = 4 + q / 16;
        fo = (q >> 3) & 1;
        li = (q >> 2) & 1;
        f = (q >> 1) & 1;
        s = q & 1;
    } else if (uIndex < 66) {
        uFormat = 7 + (uIndex - 64);
    }
    (void)f;
    (void)s;
    std::ostringstream a;
    a << "vs_3_0\n"
      << "def c30, 0.0, 1.0, 0.5, -1.0\n"
      << "dcl_position v0\n"
      << "dcl_color v1\n";
    const bool bSprite = uFormat >= 1 && uFormat <= 3;
    const bool bMesh = uFormat >= 4 && uFormat <= 6;
    const bool bPoint = uFormat == 7 || uFormat == 8;
    if (bSprite) a << "dcl_texcoord0 v2\ndcl_texcoord1 v3\n";
    if (uFormat >= 2 && uFormat <= 3) a << "dcl_texcoord2 v4\ndcl_texcoord3 v5\n";
    if (uFormat == 3) a << "dcl_normal v6\ndcl_tangent v7\ndcl_binormal v8\n";
    if (bMesh) a << "dcl_normal v2\n";
    if (uFormat == 5 || uFormat == 6) a << "dcl_texcoord0 v3\n";
    if (bPoint) a << "dcl_texcoord0 v2\n";
    a << "dcl_position o0\ndcl_color0 o1\ndcl_texcoord0 o2\ndcl_texcoord1 o3\ndcl_texcoord2 o4\ndcl_texcoord3 o5\n";
    if (uFormat == 3) a << "dcl_texcoord4 o6\ndcl_texcoord5 o7\n";
    // o6 is either the light vector of format 3 or the point size; the formats exclude each other,
    // so the register is never declared twice.
    if (bPoint) a << "dcl_psize o6\n";
    // world, view and clip positions
    a << "add r0.xyz, v0.xyz, c17.xyz\nmov r0.w, c30.y\n"
      << "dp4 r1.x, r0, c8\ndp4 r1.y, r0, c9\ndp4 r1.z, r0, c10\ndp4 r1.w, r0, c11\n"
      << "dp4 r2.x, r1, c0\ndp4 r2.y, r1, c1\ndp4 r2.z, r1, c2\ndp4 r2.w, r1, c3\n"
      << "dp4 r3.x, r2, c4\ndp4 r3.y, r2, c5\ndp4 r3.z, r2, c6\ndp4 r3.w, r2, c7\n"
      << "mov o0, r3\nmov o5, r3\n"
      << "mov o2, c30.x\nmov o3, c30.y\nmov o4, c30.y\n";
    // Overrides the defaults written just above: zero uv and white layer colours. A format without
    // a layer colour thus multiplies by one in the pixel shader.
    if (bSprite) a << "mov o2.xy, v2.xy\nmov o3, v3\n";
    if (uFormat >= 2 && uFormat <= 3) a << "mov o2.zw, v4.xy\nmov o4, v5\n";
    // r2 must already hold the view position: negated and normalised it points to the eye. Summing
    // the rows c0 to c2 undoes the view rotation, which holds only for a view matrix without
    // scale. The dot products take v7, v8 and v6 in that order, so z is the component along the
    // normal.
    if (uFormat == 3) {
        // tangent-space light (toward the light) and eye vectors
        a << "mov r4.xyz, -c19.xyz\n"
          << "dp3 o6.x, r4.xyz, v7.xyz\ndp3 o6.y, r4.xyz, v8.xyz\ndp3 o6.z, r4.xyz, v6.xyz\nmov o6.w, c30.y\n"
          << "nrm r5.xyz, r2.xyz\nmov r5.xyz, -r5.xyz\n"
          << "mul r6.xyz, r5.x, c0.xyz\nmad r6.xyz, r5.y, c1.xyz, r6.xyz\nmad r6.xyz, r5.z, c2.xyz, r6.xyz\n"
          << "dp3 o7.x, r6.xyz, v7.xyz\ndp3 o7.y, r6.xyz, v8.xyz\ndp3 o7.z, r6.xyz, v6.xyz\nmov o7.w, c30.y\n";
    }
    if (bMesh) {
        a << "mul r7, c18, v1\n"
          << "dp3 r8.x, v2.xyz, c8.xyz\ndp3 r8.y, v2.xyz, c9.xyz\ndp3 r8.z, v2.xyz, c10.xyz\n"
          << "nrm r9.xyz, r8.xyz\n";
        // The saturated dot product gives surfaces turned away from the light no c20 share,
        // leaving c21 and the added c22. Only xyz changes, so alpha passes through lighting
        // untouched.
        if (li != 0) {
            a << "dp3_sat r10.x, -c19.xyz, r9.xyz\n"
              << "mad r10.xyz, c20.xyz, r10.x, c21.xyz\n"
              << "mad r7.xyz, r7.xyz, r10.xyz, c22.xyz\n";
        }
        // The weight is |normal . eye| raised to c23.w and blends from c25 edge-on to c24 face-on.
        // A dot product of 0.5 with power 2 gives 0.25, a quarter of the way to c24. The absolute
        // value treats both sides of a surface alike, and alpha is scaled too.
        if (fo != 0) {
            a << "add r11.xyz, c23.xyz, -r1.xyz\nnrm r12.xyz, r11.xyz\n"
              << "dp3 r13.x, r9.xyz, r12.xyz\nabs r13.x, r13.x\npow r13.x, r13.x, c23.w\n"
              << "add r14, c24, -c25\nmad r14, r13.x, r14, c25\nmul r7, r7, r14\n";
        }
        a << "mov o1, r7\n";
        // Each layer's uv is a 2x2 transform plus an offset: c13 with c12.xy for layer 1, c14 with
        // c12.zw for layer 2. Format 4 has no uv input and keeps the defaults.
        if (uFormat == 5 || uFormat == 6) {
            a << "mad r15.x, v3.x, c13.x, c12.x\nmad o2.x, v3.y, c13.y, r15.x\n"
              << "mad r15.y, v3.x, c13.z, c12.y\nmad o2.y, v3.y, c13.w, r15.y\n"
              << "mad r15.z, v3.x, c14.x, c12.z\nmad o2.z, v3.y, c14.y, r15.z\n"
              << "mad r15.w, v3.x, c14.z, c12.w\nmad o2.w, v3.y, c14.w, r15.w\n"
              << "mov o3, c15\nmov o4, c16\n";
        }
    } else {
        a << "mov o1, v1\n";
    }
    // Size is c23.x times the vertex size divided by clip w, so 64 * 2 / 16 gives 8. Here c23.x is
    // a size scale, whereas the mesh falloff reads c23 as eye position and power.
    if (bPoint) {
        a << "rcp r16.x, r3.w\nmul r16.y, c23.x, v2.x\nmul o6.x, r16.y, r16.x\n";
    }
    return a.str();
}

// Pixel shader families: the layer-1 texture (optionally at the screen position), the
// layer-2 modes, soft particles, fog, and the colour scale; point sprites separately.
std::string BankPixelSource(u32 uIndex)
{
    std::ostringstream a;
    a << "ps_3_0\n"
      << "def c30, 0.0, 1.0, 0.5, -0.5\n"
      << "def c31, 0.003921569, 0.0, 0.0, 0.0\n";
    // Point sprites return early and use none of the layer, fog or soft-particle code. Only
    // position 385 is textured; every other position from 384 up gets the plain colour program.
    if (uIndex >= 384) {
        const bool bTextured = uIndex == 385;
        a << "dcl_color0 v0\ndcl_texcoord0 v1.xy\n";
        if (bTextured) a << "dcl_2d s0\ntexld r1, v1, s0\nmul r0, r1, v0\n";
        else a << "mov r0, v0\n";
        a << "mul_sat r0, r0, c1\nmov oC0, r0\n";
        return a.str();
    }
    // Below 128 each mode has sixteen variants; from 128 to 383 it has 32, where k2 stays 0 and
    // the two lowest bits are ignored, so four neighbours share one text. Position 200 gives q =
    // 72: mi = 2, hence layer-2 code 1, with fog on and k1 and s off.
    u32 mi = 0, k1 = 0, k2 = 0, f = 0, s = 0;
    if (uIndex < 128) {
        mi = uIndex / 16;
        k1 = (uIndex >> 3) & 1;
        k2 = (uIndex >> 2) & 1;
        f = (uIndex >> 1) & 1;
        s = uIndex & 1;
    } else {
        const u32 q = uIndex - 128;
        mi = q / 32;
        k1 = (q >> 4) & 1;
        f = (q >> 3) & 1;
        s = (q >> 2) & 1;
    }
    const s32 c = mi == 0 ? -1 : static_cast<s32>(mi) - 1;   // layer-2 code; -1 untextured
    a << "dcl_color0 v0\ndcl_texcoord0 v1\ndcl_texcoord1 v2\ndcl_texcoord2 v3\ndcl_texcoord3 v4\n";
    if (c == 5) a << "dcl_texcoord4 v5\ndcl_texcoord5 v6\n";
    if (c >= 0) a << "dcl_2d s0\n";
    if (c >= 1) a << "dcl_2d s1\n";
    if (s != 0) a << "dcl_2d s2\n";
    // screen position of the pixel (0..1, y down)
    a << "rcp r10.w, v4.w\nmul r10.xy, v4.xy, r10.w\nmad r10.x, r10.x, c30.z, c30.z\nmad r10.y, r10.y, c30.w, c30.z\n"
      << "mov r10.zw, c30.x\n";
    if (c < 0) {
        a << "mov r0, v0\n";
    } else {
        a << (k1 != 0 ? "mov r1.xy, r10.xy\n" : "mov r1.xy, v1.xy\n")
          << (k2 != 0 ? "mov r2.xy, r10.xy\n" : "mov r2.xy, v1.zw\n")
          << "mov r1.zw, c30.x\nmov r2.zw, c30.x\n";
        // Layer 2 is sampled before layer 1 because code 6 uses its texel to move the layer-1
        // coordinates.
        if (c >= 1) a << "texld r3, r2, s1\n";
        // c10 gives the map's middle on a 0 to 255 scale, and c31.x divides it by 255. With c10.x
        // = 127.5 a texel of 0.75 is 0.25 off the middle; v3.x = 0.1 makes that 0.025, then the
        // strength r4.x scales it.
        if (c == 6) {
            // distortion: the layer-1 lookup moves by the map's offset from its middle
            a << "mul r4.x, r3.w, v3.w\nmad r4.yz, -c10.xxy, c31.x, r3.xxy\nmul r4.yz, r4.yyz, v3.xxy\n"
              << "mad r1.xy, r4.yzzw, r4.x, r1.xy\n";
        }
        a << "texld r5, r1, s0\nmul r0, r5, v0\nmul r0, r0, v2\n";
        // r6.xyz is the tinted layer-2 colour weighted by its alpha. Codes 2 to 4 combine it with
        // layer 1 and leave r0.w alone. For layer values 0.3 and 0.5, code 3 clamps to 0 while
        // code 4 gives 0.2.
        if (c >= 1 && c <= 4) a << "mul r3, r3, v3\nmul r6.xyz, r3.xyz, r3.w\n";
        if (c == 1) a << "mul r6.w, r3.w, v3.w\nmul_sat r0, r0, r6.w\n";
        if (c == 2) a << "add_sat r0.xyz, r0.xyz, r6.xyz\n";
        if (c == 3) a << "add_sat r0.xyz, r0.xyz, -r6.xyz\n";
        if (c == 4) a << "add_sat r0.xyz, r6.xyz, -r0.xyz\n";
        // Highlight from the half vector between the light and eye vectors, so it needs a format 3
        // vertex shader, the one that writes both. The max keeps a negative base out of pow.
        if (c == 5) {
            a << "add r7.xyz, v5.xyz, v6.xyz\nnrm r8.xyz, r7.xyz\ndp3 r9.x, r8.xyz, r3.xyz\nmax r9.x, r9.x, c30.x\n"
              << "pow r9.x, r9.x, c8.w\nmov_sat r0.xyz, r0.xyz\nmad_sat r0.xyz, c8.xyz, r9.x, r0.xyz\n";
        }
        if (c == 6) a << "mul r0.w, r0.w, r4.x\n";
    }
    if (s != 0) {
        // soft particle: the distance between the pixel and the scene in view depth
        a << "texld r11, r10, s2\n"
          << "mad r12.x, r11.x, c6.z, c7.z\nmad r12.y, r11.x, c6.w, c7.w\nrcp r12.y, r12.y\nmul r12.x, r12.x, r12.y\n"
          << "mul r13.x, v4.z, r10.w\n"
          << "mad r13.y, r13.x, c6.z, c7.z\nmad r13.z, r13.x, c6.w, c7.w\nrcp r13.z, r13.z\nmul r13.y, r13.y, r13.z\n"
          << "add r14.x, r13.y, -r12.x\nabs r14.x, r14.x\nabs r14.y, c9.x\nmul_sat r14.x, r14.x, r14.y\n"
          << "mad r14.x, r14.x, c9.y, c9.z\nmul r0.w, r0.w, r14.x\n";
    }
    // A factor of 1 keeps the pixel's colour and 0 gives the fog colour c2. With c3.x = 1.25 and
    // c3.y = -0.0025, w = 200 gives 0.75, a quarter fog. Alpha is not fogged.
    if (f != 0) {
        a << "mad_sat r15.x, c3.y, v4.w, c3.x\nlrp r0.xyz, r15.x, r0.xyz, c2.xyz\n";
    }
    a << "mul_sat r0, r0, c1\nmov oC0, r0\n";
    return a.str();
}

// The assembled program with the tag comment {tag, section, position} right after the version token.
std::vector<u8> AssembleBankShader(u32 uSection, u32 uIndex)
{
    const std::string sSource = uSection == 0 ? BankVertexSource(uIndex) : BankPixelSource(uIndex);
    std::string sError;
    std::vector<u8> body = AssembleShader(sSource, &sError, BankTable(uSection != 0));
    std::vector<u8> out;
    // A result too short for a version token and one more word counts as a failed assembly and
    // yields an empty shader.
    if (body.size() < 8) {
        return out;
    }
    AppendBytes(&out, body.data(), 4);
    // The upper half of the token is the comment's length in words, not counting the token itself.
    // It must stay equal to the three words that follow, or a reader would resume at the wrong
    // place.
    Put32(out, (3u << 16) | plat::SHADER_COMMENT_OPCODE);
    Put32(out, BM3_BANK_SHADER_TAG);
    Put32(out, uSection);
    Put32(out, uIndex);
    AppendBytes(&out, body.data() + 4, body.size() - 4);
    return out;
}

}  // namespace

// Any non-zero section selects the pixel source, and the index is not range-checked, unlike in
// MakeEffectBankShader.
std::string EffectBankShaderSource(u32 uSection, u32 uIndex)
{
    return uSection == 0 ? BankVertexSource(uIndex) : BankPixelSource(uIndex);
}

std::vector<u8> MakeEffectBankShader(u32 uSection, u32 uIndex)
{
    // Both rows have the pixel count, so the vertex count must not exceed it. An empty slot means
    // not yet built; a shader that fails to assemble stays empty and is tried again on the next
    // call.
    static std::vector<u8> s_cache[2][BM3_BANK_PIXEL_SHADERS];
    if (uSection > 1 || uIndex >= (uSection == 0 ? BM3_BANK_VERTEX_SHADERS : BM3_BANK_PIXEL_SHADERS)) {
        return {};
    }
    std::vector<u8>& cached = s_cache[uSection][uIndex];
    if (cached.empty()) {
        cached = AssembleBankShader(uSection, uIndex);
    }
    return cached;
}

Bm3BankSections MakeEffectShaderSections()
{
    // The third section is left without shaders, but it is still written as a 16-byte head of
    // zeros.
    Bm3BankSections s;
    for (u32 i = 0; i < BM3_BANK_VERTEX_SHADERS; ++i) {
        s[0].push_back(MakeEffectBankShader(0, i));
    }
    for (u32 i = 0; i < BM3_BANK_PIXEL_SHADERS; ++i) {
        s[1].push_back(MakeEffectBankShader(1, i));
    }
    return s;
}

std::vector<u8> WriteShaderBankSections(const Bm3BankSections& sections)
{
    std::vector<u8> out;
    // Offsets count from the start of the section's own data, and sizes exclude padding. Shaders
    // of 20 and 8 bytes get offsets 0 and 32, with 48 data bytes in all; their 24-byte table grows
    // to 32.
    for (const auto& shaders : sections) {
        std::vector<u8> table;
        std::vector<u8> data;
        for (u32 i = 0; i < shaders.size(); ++i) {
            Put32(table, i);
            Put32(table, static_cast<u32>(data.size()));
            Put32(table, static_cast<u32>(shaders[i].size()));
            data.insert(data.end(), shaders[i].begin(), shaders[i].end());
            PadTo16(data);
        }
        // Padding comes before the head is written, because the head records the padded table
        // size.
        PadTo16(table);
        Put32(out, static_cast<u32>(shaders.size()));
        Put32(out, static_cast<u32>(table.size()));
        Put32(out, static_cast<u32>(data.size()));
        Put32(out, 0);
        out.insert(out.end(), table.begin(), table.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

std::vector<u8> WriteEffectShaderBank()
{
    return WriteShaderBankSections(MakeEffectShaderSections());
}

bool WriteDemoEffectShaderBank(const std::string& sFolder)
{
    const std::filesystem::path path = std::filesystem::path(sFolder) / BM3_SHADER_BANK_FILE;
    std::error_code ec;
    // The error code is not examined: if the folder cannot be made, opening the file fails and the
    // function returns false.
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::vector<u8> bank = WriteEffectShaderBank();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
    return static_cast<bool>(out);
}
