// The material shader bank and its permutation table.
//
// The bank is one block the game hands over at init: three sections in a
// row (vertex shaders, pixel shaders, an unused third), each a 16-byte head
// {count, table size, data size, 0}, count 12-byte entries {position, offset
// from the data start, size} padded to the table size, then the data. The
// block is checked whole against its real size before anything is read:
// every table and every shader must lie inside it (Bm3ShaderBankParse).
//
// Each drawing emitter folds its material settings into a row of the
// permutation table (2244 rows + a closing row of -1); the row names a
// vertex shader, a pixel shader, a third-section shader and a vertex
// format. The table follows one fixed rule from the row bits (see
// Bm3GetPermutationRow), so rows that differ only in the variant bit share
// their pair, and the data builder writes a bank of the same layout
// (tools/effect_shader_bank_writer.h).
#pragma once

#include <array>

#include "base/types.h"
#include "effect/runtime/bm3_renderer.h"

class CBm3File;
struct Bm3FileNode;

constexpr u32 BM3_BANK_SECTIONS = 3;
constexpr u32 BM3_BANK_VERTEX_SHADERS = 110;
constexpr u32 BM3_BANK_PIXEL_SHADERS = 436;
constexpr u32 BM3_PERMUTATION_ROWS = 2244;
constexpr u32 BM3_ROW_POINT_SPRITE = 2240;
constexpr u32 BM3_ROW_MESH = 448;

struct Bm3BankSectionHead {
    u32 uCount;
    u32 uTableSize;     // 12 x count, padded to 16
    u32 uDataSize;      // a multiple of 16
    u32 uReserved;
};
static_assert(sizeof(Bm3BankSectionHead) == 16);

struct Bm3BankEntry {
    u32 uId;            // equal to its position
    u32 uOffset;        // from the section's data start, a multiple of 16
    u32 uSize;
};
static_assert(sizeof(Bm3BankEntry) == 12);

struct Bm3BankSection {
    u32 uCount = 0;
    const u8* pEntries = nullptr;
    const u8* pData = nullptr;
    u32 uDataSize = 0;
};

struct Bm3ShaderBank {
    Bm3BankSection aSections[BM3_BANK_SECTIONS];
    u32 uBytes = 0;     // the bytes the three sections take
};

// Checks the block and fills pOut; false for a block too short for any of
// its sections, tables or shaders, or with an entry whose id is not its position.
bool Bm3ShaderBankParse(const void* pBlock, u32 uSize, Bm3ShaderBank* pOut);
// Shader i of a section (its tokens and size); false outside the section.
bool Bm3ShaderBankGet(const Bm3ShaderBank& bank, u32 uSection, u32 uIndex, const void** ppTokens, u32* puSize);

struct Bm3PermutationRow {
    s32 iVertexShader;
    s32 iPixelShader;
    s32 iExtra;         // third section; 0 for every row
    s32 iFormat;
};
// The permutation table: rows of {vertex shader, pixel shader, third
// section, vertex format}, 2244 of them and a closing row of -1; constant
// data built at compile time from the row rule.
using Bm3PermutationTable = std::array<std::array<s32, 4>, BM3_PERMUTATION_ROWS + 1>;
extern const Bm3PermutationTable Bm3ShaderPermutationTable;
// Row r of the table (r up to 2244, the closing row); all -1 past it.
Bm3PermutationRow Bm3GetPermutationRow(u32 uRow);

// The constant registers and samplers every bank shader shares, by the
// names of the shaders' constant tables: the vertex block (registers 0..25)
// and the pixel block (registers 1..10, samplers 0..2).
struct Bm3BankConstant {
    const char* pszName;
    u32 uRegister;
    u32 uCount;
    u8 bPixel;
    u8 bSampler;
};
constexpr u32 BM3_BANK_CONSTANT_COUNT = 27;
extern const Bm3BankConstant BM3_BANK_CONSTANTS[BM3_BANK_CONSTANT_COUNT];

// Material kinds: 0 node type 2, 1 node type 3, 2 node type 4, 4 node type 6, 5 node type 7.
struct Bm3MaterialDesc {
    u32 uKind;
    const CBm3File* pFile;
    const Bm3FileNode* pNode;
    const void* pModel;             // kind 4: the bound model data
    u32 uMesh;                      // kind 4: the mesh of the model
    u32 uPointSprite;               // kinds 0 and 1: drawn as point sprites
    Bm3ShaderProgram* pProgram;     // the result
};

// The row a descriptor selects, -1 when it has no material.
s32 Bm3SelectRowIndex(const Bm3MaterialDesc& desc);
Bm3PermutationRow Bm3SelectShaderRow(const Bm3MaterialDesc& desc);
// Finds or builds the program of the descriptor's row (shared by key
// vs << 16 | ps & 0xFFFF); stored in the descriptor too. Null when the kind
// has no material, the row is unusable or the program cannot be made.
Bm3ShaderProgram* Bm3BindMaterial(const Bm3ShaderBank& bank, Bm3Renderer* pRenderer, Bm3MaterialDesc* pDesc);
// The elements of a vertex format (0..8; others have none); answers the count.
u32 Bm3BuildVertexElements(u32 uFormat, Bm3VertexElement aOut[BM3_MAX_VERTEX_ELEMENTS]);
// Bytes of one vertex of a format.
u32 Bm3VertexFormatBytes(u32 uFormat);
