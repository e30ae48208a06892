/*
 * Opens a cat image as views and pointers onto its own bytes, so the image must outlive the
 * ShaderContainer and whatever its accessors return. ReadShaderContainer finds the packs and
 * tables once, and the accessors then index what it stored.
 */
#include "graphics/shader_container.h"

#include <cstdint>

#include "system/cat_format.h"

namespace {

ByteView Item(ByteView section, s32 i)
{
    ByteView item;
    // The sign test comes first because -1 cast to u32 would ask for item 4294967295.
    if (i < 0 || !CatReadSectionItem(section, u32(i), &item)) {
        return ByteView();
    }
    return item;
}

// Section 0 of a shader pack and its item count; empty when the pack is damaged.
void ReadPack(ByteView pack, ByteView* pSection, s32* piCount)
{
    *pSection = ByteView();
    *piCount = 0;
    const ByteView section = CatHeadSectionView(pack, 0);
    u32 uCount = 0;
    // The count is kept as s32; a larger one would turn negative there.
    if (section.Empty() || !CatCheckSection(section) || !CatReadSectionCount(section, &uCount) ||
        uCount > u32(INT32_MAX)) {
        return;
    }
    *pSection = section;
    *piCount = s32(uCount);
}

}  // namespace

ByteView ShaderContainer::VertexShaderCode(s32 i) const
{
    return (i >= 0 && i < iVertexShaders) ? Item(vertexPack, i) : ByteView();
}

ByteView ShaderContainer::PixelShaderCode(s32 i) const
{
    return (i >= 0 && i < iPixelShaders) ? Item(pixelPack, i) : ByteView();
}

const TechniqueDef* ShaderContainer::Technique(s32 i) const
{
    return (pTechniques && i >= 0 && i < iTechniques) ? &pTechniques[i] : nullptr;
}

u32 ShaderContainer::PixelShaderFlags(s32 i) const
{
    if (i < 0) {
        return 0;
    }
    // Shader 3 has its word at byte 12; a read past the table gives the fallback 0.
    return pixelFlags.Get<u32>(size_t(i) * sizeof(u32), 0);
}

bool ReadShaderContainer(ByteView image, ShaderContainer* pOut)
{
    *pOut = ShaderContainer();
    const ByteView section = CatHeadSectionView(image, 0);
    if (section.Empty() || !CatCheckSection(section)) {
        return false;
    }
    // An absent pack becomes an empty view and a count of 0, so the container still reads as true.
    ReadPack(Item(section, SHADER_ITEM_VERTEX_PACK), &pOut->vertexPack, &pOut->iVertexShaders);
    ReadPack(Item(section, SHADER_ITEM_PIXEL_PACK), &pOut->pixelPack, &pOut->iPixelShaders);

    const ByteView techniques = Item(section, SHADER_ITEM_TECHNIQUES);
    if (!techniques.Empty() && reinterpret_cast<uintptr_t>(techniques.Data()) % alignof(TechniqueDef) == 0) {
        pOut->pTechniques = reinterpret_cast<const TechniqueDef*>(techniques.Data());
        // The division drops a partial last record: 50 bytes give 2 techniques.
        pOut->iTechniques = s32(techniques.Size() / sizeof(TechniqueDef));
    }
    pOut->pixelFlags = Item(section, SHADER_ITEM_PIXEL_FLAGS);
    return true;
}
