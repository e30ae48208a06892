// Font 0 as the demo data set builds it: the glyphs and advances the data
// builder draws from its typeface (no pages: enough to measure text as the
// game lays it out). The caller owns InitFonts and ReleaseFonts.
//
//   InitFonts();
//   ASSERT_TRUE(LoadDemoMeasuringFont());
//   MeasureText(...);
//   ReleaseFonts();
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/font.h"
#include "tools/font_pack_writer.h"

inline ::testing::AssertionResult LoadDemoMeasuringFont()
{
    FontPackDesc d;
    std::string sError;
    if (!RasterFontGlyphs(FONT_TYPEFACE_PATH, GameFontCharacters(), &d, &sError)) {
        return ::testing::AssertionFailure() << sError;
    }
    if (!d.widths.has_value()) {
        return ::testing::AssertionFailure() << "the typeface gave no advances";
    }
    const std::vector<u8> list = WriteFontCharacterList(d.characters);
    const std::vector<u8> widths = WriteFontWidthBlock(*d.widths);
    if (!BuildFontGlyphs(list.data(), list.size(), widths.data(), widths.size(), 0, FONT_BOOT_BLEND_TYPE)) {
        return ::testing::AssertionFailure() << "the glyph table was refused";
    }
    SetFont(0);
    return ::testing::AssertionSuccess();
}
