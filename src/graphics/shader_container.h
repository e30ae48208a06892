// The compiled-shader container "shader/initLoad.cat": a cat image whose
// section 0 holds, by item number,
//   0  not read here
//   1  vertex-shader pack: a cat image whose section-0 item i is the
//      token stream of vertex shader i (its item count is the shader count)
//   2  pixel-shader pack, the same for pixel shaders
//   3  technique table: TechniqueDef records, 20 bytes each
//   4  pixel-shader flag table: one u32 per pixel shader
// An item with offset 0 is absent.
//
// Reading checks every table, item and record against the bytes of the
// image: a damaged or missing part reads as empty (no shaders, no
// techniques, no flags), never as memory outside the image. A technique
// table that is not 4-byte aligned in memory is taken as absent too, since
// its records are used in place.
#pragma once

#include "graphics/technique_def.h"
#include "base/byte_view.h"

constexpr s32 SHADER_ITEM_VERTEX_PACK = 1;
constexpr s32 SHADER_ITEM_PIXEL_PACK = 2;
constexpr s32 SHADER_ITEM_TECHNIQUES = 3;
constexpr s32 SHADER_ITEM_PIXEL_FLAGS = 4;

struct ShaderContainer {
    ByteView vertexPack;  // section 0 of the vertex-shader pack
    s32 iVertexShaders = 0;
    ByteView pixelPack;
    s32 iPixelShaders = 0;
    const TechniqueDef* pTechniques = nullptr;
    s32 iTechniques = 0;
    ByteView pixelFlags;

    // Token stream of shader i of a pack; an empty view outside the pack.
    ByteView VertexShaderCode(s32 i) const;
    ByteView PixelShaderCode(s32 i) const;
    const TechniqueDef* Technique(s32 i) const;  // null outside the table
    u32 PixelShaderFlags(s32 i) const;           // 0 outside the table
};

// Reads the container held whole in `image`. Parts that do not fit read as
// empty; false when the image has no readable section 0 at all.
bool ReadShaderContainer(ByteView image, ShaderContainer* pOut);
