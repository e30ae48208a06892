/*
 * Checks a block of compiled shaders, works out which of them a material needs, and makes or
 * shares the program built from them. Bm3BindMaterial drives the path: the material's fields are
 * packed into a row index, the table turns that into vertex shader, pixel shader and vertex
 * format, and the bank supplies the tokens. The row index is packed in Bm3SelectRowIndex and
 * unpacked in RowRule, so a change to the bits in one must be made in the other. A bank must have
 * parsed successfully before it is used, and it points into the caller's block instead of copying
 * it.
 */
#include "bm3_shader_bank.h"

#include <cstring>

#include "effect/runtime/bm3_file.h"
#include "effect/runtime/bm3_model.h"

namespace {

// Marks an index with no shaders; Bm3BindMaterial refuses a row with any negative column.
constexpr Bm3PermutationRow NO_ROW = {-1, -1, -1, -1};

// Layer-2 mode -> the c of the row rule (modes 1..6; others 0).
s32 LayerTwoCode(u32 uMode)
{
    // Callers add 7 to the code, so the largest, 6, gives 13, the last value MaterialIndex
    // accepts. Mode 2 gives code 1 and so material 8. Modes from 7 up fall back to code 0.
    static const s32 s_aCode[7] = {0, 3, 1, 2, 4, 5, 6};
    return uMode < 7 ? s_aCode[uMode] : 0;
}

// m (0 untextured, 7..13 textured) -> 0..7, -1 for the unused 1..6.
constexpr s32 MaterialIndex(u32 m)
{
    // Closes the gap in the numbering so shader indices stay dense: 7 becomes 1 and 13 becomes 7.
    if (m == 0) return 0;
    if (m >= 7 && m <= 13) return static_cast<s32>(m) - 6;
    return -1;
}

bool NameSet(const Bm3MaterialDesc& d, u32 uOffset)
{
    const char* psz = d.pFile->GetNodeName(d.pNode, uOffset);
    return psz != nullptr && psz[0] != 0;
}

// Reads by byte offset in the node, so T and the offset must match that node kind's layout. pFile
// must not be null; Bm3SelectRowIndex tests it first.
template <class T>
T Field(const Bm3MaterialDesc& d, u32 uOffset)
{
    return d.pFile->GetField<T>(d.pNode, uOffset);
}

// Byte offsets of the same settings in the different node kinds, so one piece of code can serve
// them all.
struct SpriteOffsets {
    u32 uVariant, uSoft, uFog, uLayer2Mode, uScreen1, uScreen2;
};

}  // namespace

// Walks the sections in order, each a head, an entry table and a data area. On false, pOut may
// already hold some sections, so it is usable only after true.
bool Bm3ShaderBankParse(const void* pBlock, u32 uSize, Bm3ShaderBank* pOut)
{
    *pOut = Bm3ShaderBank{};
    if (pBlock == nullptr) {
        return false;
    }
    const u8* p = static_cast<const u8*>(pBlock);
    u32 uAt = 0;
    for (Bm3BankSection& section : pOut->aSections) {
        Bm3BankSectionHead head;
        // uAt never passes uSize, so the subtraction cannot wrap, where adding sizes taken from
        // the block could.
        if (sizeof(head) > uSize - uAt) {
            return false;
        }
        // Copied out because the head may lie at an address not aligned for its type.
        std::memcpy(&head, p + uAt, sizeof(head));
        uAt += sizeof(head);
        // The product is taken in 64 bits so a huge count cannot wrap to a small size. The table
        // may be larger than its entries need.
        if (u64{head.uCount} * sizeof(Bm3BankEntry) > head.uTableSize || head.uTableSize > uSize - uAt) {
            return false;
        }
        section.pEntries = p + uAt;
        uAt += head.uTableSize;
        if (head.uDataSize > uSize - uAt) {
            return false;
        }
        section.pData = p + uAt;
        section.uDataSize = head.uDataSize;
        section.uCount = head.uCount;
        uAt += head.uDataSize;
        for (u32 i = 0; i < head.uCount; ++i) {
            Bm3BankEntry e;
            std::memcpy(&e, section.pEntries + i * sizeof(e), sizeof(e));
            // Ids must equal positions, which lets Bm3ShaderBankGet index directly. Testing the
            // offset first keeps the subtraction from wrapping: with 100 data bytes, offset 90 and
            // size 10 pass, size 11 fails.
            if (e.uId != i || e.uOffset > head.uDataSize || e.uSize > head.uDataSize - e.uOffset) {
                return false;
            }
        }
    }
    // Counts the bytes used; extra bytes after the last section are accepted.
    pOut->uBytes = uAt;
    return true;
}

// Needs no range test on the entry because parsing checked them all. The outputs are left
// untouched on false.
bool Bm3ShaderBankGet(const Bm3ShaderBank& bank, u32 uSection, u32 uIndex, const void** ppTokens, u32* puSize)
{
    if (uSection >= BM3_BANK_SECTIONS || uIndex >= bank.aSections[uSection].uCount) {
        return false;
    }
    const Bm3BankSection& s = bank.aSections[uSection];
    Bm3BankEntry e;
    std::memcpy(&e, s.pEntries + uIndex * sizeof(e), sizeof(e));
    *ppTokens = s.pData + e.uOffset;
    *puSize = e.uSize;
    return true;
}


namespace {

// The rows of the table, from the rule of the row bits (the table below is built from it at compile time).
constexpr Bm3PermutationRow RowRule(u32 r)
{
    if (r < BM3_ROW_MESH) {
        // Sprite, quad and strip emitters: v + 2s + 4f + 8k2 + 16k1 + 32m.
        const u32 s = (r >> 1) & 1, f = (r >> 2) & 1, k2 = (r >> 3) & 1, k1 = (r >> 4) & 1, m = r >> 5;
        const s32 mi = MaterialIndex(m);
        if (mi < 0) return NO_ROW;
        const s32 c = m == 0 ? -1 : static_cast<s32>(m) - 7;
        // Format 0 has no texture coordinates, 1 has one set for a single texture, 2 serves two
        // layers, and 3 adds normal, tangent and binormal for code 5.
        const s32 iFormat = c < 0 ? 0 : (c == 0 ? 1 : (c == 5 ? 3 : 2));
        // Row 262 is 256 + 4 + 2, so m = 8 with f and s set: material index 2 and format 2 give
        // vertex shader 2 * 4 + 3 = 11 and pixel shader 2 * 16 + 3 = 35. Bit v is not used, so
        // neighbouring rows share shaders.
        return {iFormat * 4 + static_cast<s32>(f * 2 + s), mi * 16 + static_cast<s32>(k1 * 8 + k2 * 4 + f * 2 + s), 0,
                iFormat};
    }
    if (r < BM3_ROW_POINT_SPRITE) {
        // Mesh emitters: 448 + v + 2fo + 4li + 8s + 16f + 64k1 + 128m (the 32 bit stays 0).
        const u32 q = r - BM3_ROW_MESH;
        const u32 fo = (q >> 1) & 1, li = (q >> 2) & 1, s = (q >> 3) & 1, f = (q >> 4) & 1, b32 = (q >> 5) & 1;
        const u32 k1 = (q >> 6) & 1, m = q >> 7;
        const s32 mi = MaterialIndex(m);
        if (mi < 0 || b32 != 0) return NO_ROW;
        const s32 iFormat = m == 0 ? 4 : (m == 7 ? 5 : 6);
        // The flags are packed in a different order for each shader. Row 1356 is 448 + 896 + 8 +
        // 4, so m = 7 with s and li set: vertex shader 16 + 16 + 4 + 1 = 37, pixel shader 128 + 32
        // + 4 + 2 = 166. The bases 16 and 128 follow the last sprite shaders, 15 and 127.
        return {16 + (iFormat - 4) * 16 + static_cast<s32>(fo * 8 + li * 4 + f * 2 + s),
                128 + mi * 32 + static_cast<s32>(k1 * 16 + f * 8 + s * 4 + li * 2 + fo), 0, iFormat};
    }
    if (r < BM3_PERMUTATION_ROWS) {
        // Takes the bit from r itself, not from the distance to the group's start, so
        // BM3_ROW_POINT_SPRITE must stay a multiple of 4.
        const s32 t = static_cast<s32>((r >> 1) & 1);
        return {64 + t, 384 + t, 0, 7 + t};
    }
    return NO_ROW;
}

constexpr Bm3PermutationTable BuildPermutationTable()
{
    Bm3PermutationTable t{};
    // The bound is inclusive: the table has one extra row at the end, which RowRule fills with
    // NO_ROW.
    for (u32 r = 0; r <= BM3_PERMUTATION_ROWS; ++r) {
        const Bm3PermutationRow row = RowRule(r);
        t[r] = {row.iVertexShader, row.iPixelShader, row.iExtra, row.iFormat};
    }
    return t;
}

}  // namespace

// constinit forces the table to be built at compile time, so it is ready before any start-up code
// runs.
constinit const Bm3PermutationTable Bm3ShaderPermutationTable = BuildPermutationTable();

// Within a group the ranges follow on from each other: the three matrices take 4 places each, so
// texOffset starts at 12. A changed count moves every later start in its group.
const Bm3BankConstant BM3_BANK_CONSTANTS[BM3_BANK_CONSTANT_COUNT] = {
    {"viewMat", 0, 4, 0, 0},          {"projMat", 4, 4, 0, 0},        {"worldMat", 8, 4, 0, 0},
    {"texOffset", 12, 1, 0, 0},       {"tex1Rotate", 13, 1, 0, 0},    {"tex2Rotate", 14, 1, 0, 0},
    {"tex1ColorScale", 15, 1, 0, 0},  {"tex2ColorScale", 16, 1, 0, 0}, {"offset", 17, 1, 0, 0},
    {"diffuseColor", 18, 1, 0, 0},    {"lightDir", 19, 1, 0, 0},      {"lightColor", 20, 1, 0, 0},
    {"ambientLightColor", 21, 1, 0, 0}, {"emissionColor", 22, 1, 0, 0}, {"falloffParam", 23, 1, 0, 0},
    {"falloffColor1", 24, 1, 0, 0},   {"falloffColor2", 25, 1, 0, 0},
    {"colorScale", 1, 1, 1, 0},       {"fogColor", 2, 1, 1, 0},       {"fogArea", 3, 1, 1, 0},
    {"invProjMat", 4, 4, 1, 0},       {"specular", 8, 1, 1, 0},       {"softParam", 9, 1, 1, 0},
    {"distDMapMid", 10, 1, 1, 0},
    {"baseTex", 0, 1, 1, 1},          {"subTex", 1, 1, 1, 1},         {"depthTex", 2, 1, 1, 1},
};

Bm3PermutationRow Bm3GetPermutationRow(u32 r)
{
    if (r > BM3_PERMUTATION_ROWS) {
        return NO_ROW;
    }
    const auto& row = Bm3ShaderPermutationTable[r];
    return {row[0], row[1], row[2], row[3]};
}

// Gives -1 for a missing file or node and for a kind not handled below.
s32 Bm3SelectRowIndex(const Bm3MaterialDesc& d)
{
    if (d.pFile == nullptr || d.pNode == nullptr) {
        return -1;
    }
    if (d.uKind == 0 || d.uKind == 1 || d.uKind == 5) {
        static const SpriteOffsets s_aOffsets[3] = {
            {325, 330, 556, 1840, 1860, 1864},
            {225, 230, 456, 1696, 1716, 1720},
            {258, 263, 512, 1704, 1724, 1728},
        };
        const SpriteOffsets& o = s_aOffsets[d.uKind == 5 ? 2 : d.uKind];
        const u32 uMode = Field<u32>(d, o.uLayer2Mode);
        u32 t = 0;
        if (NameSet(d, 64)) {
            // A non-zero mode needs both names; with the second one missing the material counts as
            // untextured, even though the first is set.
            t = uMode == 0 ? 1 : (NameSet(d, 80) ? 2 : 0);
        }
        const u32 v = Field<u8>(d, o.uVariant) != 0 ? 1 : 0;
        // Point sprites keep only the variant and texture bits; the softness, fog and screen
        // settings do not affect their row.
        if (d.uKind != 5 && d.uPointSprite != 0) {
            return static_cast<s32>(BM3_ROW_POINT_SPRITE + v + (t != 0 ? 2 : 0));
        }
        const u32 s = Field<u8>(d, o.uSoft) != 0 ? 1 : 0;
        const u32 f = Field<f32>(d, o.uFog) != 0.0f ? 1 : 0;
        const u32 k1 = Field<u32>(d, o.uScreen1) == 1 ? 1 : 0;
        const u32 k2 = Field<u32>(d, o.uScreen2) == 1 ? 1 : 0;
        const u32 m = t == 0 ? 0 : 7 + static_cast<u32>(LayerTwoCode(uMode));
        // A textured material with mode 2, softness and fog has m = 8 and gives 2 + 4 + 256 = 262,
        // the row worked through in RowRule.
        return static_cast<s32>(v + 2 * s + 4 * f + 8 * k2 + 16 * k1 + 32 * m);
    }
    if (d.uKind == 2) {
        return static_cast<s32>(BM3_ROW_POINT_SPRITE + (NameSet(d, 64) ? 2 : 0) + (Field<u32>(d, 128) != 0 ? 1 : 0));
    }
    if (d.uKind == 4) {
        const u32 uMode = Field<u32>(d, 1760);
        bool bTextured = NameSet(d, 80) && (uMode == 0 || NameSet(d, 96));
        // When the node's own names do not suffice, the mesh's texture in the model decides. The
        // mesh number is tested against the count before the lookup.
        if (!bTextured && d.pModel != nullptr && d.uMesh < Bm3ModelGetMeshCount(d.pModel)) {
            const char* psz = Bm3ModelGetTextureName(d.pModel, d.uMesh, 0);
            bTextured = psz != nullptr && psz[0] != 0;
        }
        const u32 v = Field<u8>(d, 273) != 0 ? 1 : 0;
        const u32 fo = Field<u8>(d, 280) != 0 ? 1 : 0;
        const u32 li = Field<u8>(d, 276) != 0 ? 1 : 0;
        const u32 s = Field<u8>(d, 279) != 0 ? 1 : 0;
        const u32 f = Field<f32>(d, 508) != 0.0f ? 1 : 0;
        const u32 k1 = Field<u32>(d, 1780) == 1 ? 1 : 0;
        const u32 m = bTextured ? 7 + static_cast<u32>(LayerTwoCode(uMode)) : 0;
        // The 32 bit is skipped because RowRule answers NO_ROW for rows that have it set.
        return static_cast<s32>(BM3_ROW_MESH + v + 2 * fo + 4 * li + 8 * s + 16 * f + 64 * k1 + 128 * m);
    }
    return -1;
}

Bm3PermutationRow Bm3SelectShaderRow(const Bm3MaterialDesc& desc)
{
    const s32 iRow = Bm3SelectRowIndex(desc);
    return iRow < 0 ? NO_ROW : Bm3GetPermutationRow(static_cast<u32>(iRow));
}

Bm3ShaderProgram* Bm3BindMaterial(const Bm3ShaderBank& bank, Bm3Renderer* pRenderer, Bm3MaterialDesc* pDesc)
{
    // Cleared first, so an early return never leaves an old program in the description.
    pDesc->pProgram = nullptr;
    const Bm3PermutationRow row = Bm3SelectShaderRow(*pDesc);
    if (row.iVertexShader < 0 || row.iPixelShader < 0 || row.iExtra < 0 || row.iFormat < 0) {
        return nullptr;
    }
    // Vertex shader 11 and pixel shader 35 give key 0x000B0023. The format need not be in the key,
    // because each vertex shader index belongs to a single format.
    const u32 uKey = (static_cast<u32>(row.iVertexShader) << 16) | (static_cast<u32>(row.iPixelShader) & 0xFFFFu);
    if (Bm3ShaderProgram* pFound = Bm3FindShaderProgram(pRenderer, uKey)) {
        // A shared program gains a reference for each material bound to it.
        ++pFound->uRefCount;
        pDesc->pProgram = pFound;
        return pFound;
    }
    Bm3ProgramDesc program{};
    program.uKey = uKey;
    if (!Bm3ShaderBankGet(bank, 0, static_cast<u32>(row.iVertexShader), &program.pVertexTokens,
                          &program.uVertexSize) ||
        !Bm3ShaderBankGet(bank, 1, static_cast<u32>(row.iPixelShader), &program.pPixelTokens, &program.uPixelSize)) {
        return nullptr;
    }
    if (bank.aSections[2].uCount != 0 && row.iExtra != 0) {
        Bm3ShaderBankGet(bank, 2, static_cast<u32>(row.iExtra), &program.pExtraTokens, &program.uExtraSize);
    }
    // This array ends with the function, so Bm3CreateShaderProgram must finish with the elements
    // before it returns.
    Bm3VertexElement aElements[BM3_MAX_VERTEX_ELEMENTS];
    program.pElements = aElements;
    program.uElementCount = Bm3BuildVertexElements(static_cast<u32>(row.iFormat), aElements);
    pDesc->pProgram = Bm3CreateShaderProgram(pRenderer, program);
    return pDesc->pProgram;
}

// The element order is the vertex layout, and its sizes must add up to Bm3VertexFormatBytes.
// Format 3 is the longest with nine elements, which aOut must have room for.
u32 Bm3BuildVertexElements(u32 uFormat, Bm3VertexElement aOut[BM3_MAX_VERTEX_ELEMENTS])
{
    u32 n = 0;
    auto add = [&](u8 uType, u8 uUsage, u8 uIndex) { aOut[n++] = Bm3VertexElement{uType, uUsage, uIndex}; };
    if (uFormat > 8) {
        return 0;
    }
    add(BM3_ELEM_FLOAT3, BM3_USAGE_POSITION, 0);
    add(BM3_ELEM_UBYTE4N, BM3_USAGE_COLOR, 0);
    if (uFormat >= 1 && uFormat <= 3) {
        add(BM3_ELEM_FLOAT2, BM3_USAGE_TEXCOORD, 0);
        add(BM3_ELEM_FLOAT4, BM3_USAGE_TEXCOORD, 1);
        if (uFormat >= 2) {
            add(BM3_ELEM_FLOAT2, BM3_USAGE_TEXCOORD, 2);
            add(BM3_ELEM_FLOAT4, BM3_USAGE_TEXCOORD, 3);
        }
        if (uFormat == 3) {
            add(BM3_ELEM_FLOAT3, BM3_USAGE_NORMAL, 0);
            add(BM3_ELEM_FLOAT3, BM3_USAGE_TANGENT, 0);
            add(BM3_ELEM_FLOAT3, BM3_USAGE_BINORMAL, 0);
        }
    } else if (uFormat >= 4 && uFormat <= 6) {
        add(BM3_ELEM_FLOAT3, BM3_USAGE_NORMAL, 0);
        if (uFormat >= 5) {
            add(BM3_ELEM_FLOAT2, BM3_USAGE_TEXCOORD, 0);
        }
    } else if (uFormat >= 7) {
        add(BM3_ELEM_FLOAT2, BM3_USAGE_TEXCOORD, 0);
    }
    return n;
}

u32 Bm3VertexFormatBytes(u32 uFormat)
{
    // Position and colour take 12 + 4 = 16 bytes; format 1 adds 8 + 16 for 40, format 2 the same
    // again for 64, and format 3 three vectors of 12 for 100. Change this together with
    // Bm3BuildVertexElements.
    static const u32 s_aBytes[9] = {16, 40, 64, 100, 28, 36, 36, 24, 24};
    return uFormat < 9 ? s_aBytes[uFormat] : 0;
}
