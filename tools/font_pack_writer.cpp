#include "tools/font_pack_writer.h"

#include "tools/ccatwriter.h"
#include "tools/texture_bundle_writer.h"

std::vector<u8> WriteFontCharacterList(const std::vector<u16>& codes)
{
    std::vector<u8> out;
    for (u16 uCode : codes) {
        if (uCode > 0xFF) {
            out.push_back(u8(uCode >> 8));
        }
        out.push_back(u8(uCode));
    }
    return out;
}

std::vector<u8> WriteFontWidthBlock(const FontWidthDesc& desc)
{
    std::vector<u8> out = {desc.bSplitNumbering, desc.uCellWidth, desc.uCellHeight, desc.uLineHeight,
                           desc.uFullAdvance};
    out.insert(out.end(), desc.narrowWidths.begin(), desc.narrowWidths.end());
    return out;
}

std::vector<u8> WriteFontPack(const FontPackDesc& desc)
{
    CCatWriter w;
    if (!desc.pages.empty()) {
        w.File(CAT_SECTION_DATA, "TEX", WriteTextureBundle(desc.pages));
    }
    if (!desc.icons.empty()) {
        w.File(CAT_SECTION_DATA, "BUTTON", WriteTextureBundle(desc.icons));
    }
    if (!desc.characters.empty()) {
        w.File(CAT_SECTION_DATA, "FILTER", WriteFontCharacterList(desc.characters));
    }
    if (desc.widths) {
        w.File(CAT_SECTION_DATA, "WIDTH", WriteFontWidthBlock(*desc.widths));
    }
    w.NameTable();
    return w.Build();
}
