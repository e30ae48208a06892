// Writer of "kmd0" model images (plain and toon models share the format).
//
//   KmdDesc d;                                   // positions, interleaved
//   d.uFlags |= KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_SKIN;
//   d.vertices = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)};
//   d.indices = {0, 1, 2};
//   d.ranges = {{1, 0}};
//   d.materials = {KmdMaterialDesc("TOON", 0x10)};
//   d.groups = {KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PRIMITIVES, 0)})};
//   d.nodes = {{CalcNameHash("root"), {0, 0, 0}, -1}, {CalcNameHash("arm"), {0, 1, 0}, 0}};
//   std::vector<u8> image = WriteKmdImage(d);
//
// The image holds, in order: header, vertex data (in the file form the
// flags choose), indices (16- or 32-bit by KMD_FLAG_INDEX32), ranges,
// materials, palettes, groups, command words (each group's list followed by
// its end word), nodes, inverse bind matrices, texture references. Empty
// optional tables get offset 0. Vertex values are written in the file's
// forms: texture coordinates as 10-fraction-bit fixed point, colour bytes as
// given (the reader swaps the first and third).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "graphics/kmd/kmd_format.h"

struct KmdVertexDesc {
    f32 afPosition[3] = {};
    u8 auWeights[4] = {255, 0, 0, 0};
    u8 auIndices[4] = {};
    f32 afNormal[3] = {0.0f, 0.0f, 1.0f};   // without KMD_FLAG_PACKED_NORMAL
    u8 auPackedNormal[4] = {128, 128, 255, 0};
    u8 auColour[4] = {};                    // file order
    s16 aaiUv[3][2] = {};                   // sets 0..2, 10 fraction bits
};

struct KmdTextureSlotDesc {
    s32 iStage = 0;
    s32 iTexture = -1;
    f32 afValue[2] = {};
    s16 iScrollU = 0;       // also the instance draw's U offset
    s16 iScrollV = 0;
    u8 uLock = 0;           // the scrolling flag: material animations leave the offsets alone
};

struct KmdMaterialDesc {
    KmdMaterialDesc() = default;
    KmdMaterialDesc(const char* pszShader, u32 uKey) : shader(pszShader), uKey(uKey) {}

    std::string shader = "NONE";  // four characters
    u32 uKey = 0;
    f32 fAlphaRef = 0.0f;
    f32 afVector[3] = {};
    f32 fScalar = 1.0f;
    f32 fAlpha = 1.0f;            // drawn by instances
    f32 fMaterialParam = 30.0f;
    s32 iSlotCount = 0;
    KmdTextureSlotDesc aSlot[KMD_TEXTURE_SLOTS];
};

struct KmdRangeDesc {
    u32 uTriangleCount = 0;
    u32 uFirstTriangle = 0;
};

struct KmdPaletteDesc {
    s32 iCount = 0;
    std::array<s32, KMD_PALETTE_SLOTS> aiNode{};
};

struct KmdGroupDesc {
    KmdGroupDesc() = default;
    explicit KmdGroupDesc(std::vector<u16> list) : commands(std::move(list)) {}

    std::vector<u16> commands;  // without the end word, which the writer adds
    f32 afBoxMin[3] = {};
    f32 afBoxMax[3] = {};
    u16 uGroupFlags = 0;
    s32 iEntryCount = -1;       // -1: the entries the list produces
};

struct KmdNodeDesc {
    u32 uKey = 0;
    f32 afPosition[3] = {};
    s32 iParent = -1;
};

struct KmdDesc {
    u16 uFlags = KMD_FLAG_POSITION | KMD_FLAG_INTERLEAVED;
    u16 uPaletteSize = 0;
    f32 afBoxMin[3] = {};
    f32 afBoxMax[3] = {};
    std::vector<KmdVertexDesc> vertices;
    std::vector<u32> indices;
    std::vector<KmdRangeDesc> ranges;
    std::vector<KmdMaterialDesc> materials;
    std::vector<KmdPaletteDesc> palettes;
    std::vector<KmdGroupDesc> groups;
    std::vector<KmdNodeDesc> nodes;              // written with KMD_FLAG_SKIN
    std::vector<std::array<f32, 16>> inverseBinds;  // empty: identity for every node (with nodes)
    std::vector<u32> textureRefs;                // slot of each texture-reference record
};

// Byte offsets of the parts of a written image, for tests that damage one.
struct KmdImageLayout {
    u32 uVertices = 0;
    u32 uIndices = 0;
    u32 uRanges = 0;
    u32 uMaterials = 0;
    u32 uPalettes = 0;
    u32 uGroups = 0;
    u32 uCommands = 0;
    u32 uNodes = 0;
    u32 uInvBinds = 0;
    u32 uTexRefs = 0;
};

std::vector<u8> WriteKmdImage(const KmdDesc& desc, KmdImageLayout* pLayout = nullptr);

// The shader code of a material as the technique definitions name it (four
// characters, little-endian).
s32 KmdShaderCode(const char* pszCode);
