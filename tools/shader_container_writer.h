// Writes the compiled-shader container ("shader/initLoad.cat"): a cat image
// whose section 0 holds item 0 (a placeholder the renderer does not read),
// the vertex-shader pack, the pixel-shader pack (each a cat image of its
// own, one token stream per item of its section 0), the technique table
// (20-byte TechniqueDef records) and the pixel-shader flag words.
//
//   ShaderContainerDesc d;
//   d.vertexShaders = {MakeVertexShaderTokens(1), MakeVertexShaderTokens(2)};
//   d.pixelShaders = {MakePixelShaderTokens(1)};
//   d.techniques = {MakeTechniqueDef(0, -1, 0)};
//   d.pixelShaderFlags = {0x6};
//   std::vector<u8> image = WriteShaderContainer(d);
//
// An empty list leaves its item absent (offset 0).
#pragma once

#include <vector>

#include "graphics/technique_def.h"
#include "tools/ccatwriter.h"

struct ShaderContainerDesc {
    std::vector<std::vector<u8>> vertexShaders;
    std::vector<std::vector<u8>> pixelShaders;
    std::vector<TechniqueDef> techniques;
    std::vector<u32> pixelShaderFlags;
};

// pLayout (optional) receives where the outer image put its items.
std::vector<u8> WriteShaderContainer(const ShaderContainerDesc& desc, CatLayout* pLayout = nullptr);
// A shader pack: section 0 with one item per token stream.
std::vector<u8> WriteShaderPack(const std::vector<std::vector<u8>>& shaders);
std::vector<u8> WriteTechniqueTable(const std::vector<TechniqueDef>& techniques);

// Minimal valid shader-model-3 token streams: the version token, a comment
// carrying uTag (so that shaders can be told apart) and the end token.
std::vector<u8> MakeVertexShaderTokens(u32 uTag);
std::vector<u8> MakePixelShaderTokens(u32 uTag);

// A definition with both passes' shader indices (-1: none).
TechniqueDef MakeTechniqueDef(s16 iVs, s16 iVsSkinned, s16 iPs, s16 iVs1 = -1, s16 iVs1Skinned = -1,
                              s16 iPs1 = -1, s32 iKey = 0, s16 iRenderMode = 0, s16 iMaterialSetup = 0);
