// Readers of whole files held in memory: cat archive images read in place
// (the shader container and rectangle files are read this way), rail-path
// blocks, and image files (DDS, PNG, TGA, BMP); each followed by the walks
// the game makes over what was accepted.
#include <cstring>

#include "base/byte_view.h"
#include "fuzz_target.h"
#include "platform/image_file.h"
#include "system/cat_format.h"
#include "system/matrix.h"
#include "system/rail_path.h"
#include "tools/ccatwriter.h"
#include "tools/image_writer.h"
#include "tools/rail_path_writer.h"

namespace {

// Succeeds when the image has at least one section and each one passes CatCheckSection. A refused
// section does not end the walk: its items are skipped and the next header entry is tried.
bool RunCatImage(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    const ByteView img(image.data(), image.size());
    const s32 iSections = CatHeadSectionCount(img);
    u32 uSum = 0;
    // Starting from the section count makes an image with none report false, since the loop below
    // would have no chance to clear the flag.
    bool bAllSound = iSections > 0;
    for (s32 e = 0; e < iSections; ++e) {
        const s32 iId = CatHeadSectionId(img, e);
        const ByteView section = CatHeadSectionView(img, iId);
        if (!CatCheckSection(section)) {
            bAllSound = false;
            continue;
        }
        // Items are reached in two ways, through the checked section view and through the image
        // plus the section id, so both lookups run on the same input.
        const s32 iCount = CatMemSectionItemCount(img, iId);
        for (s32 i = 0; i < iCount; ++i) {
            uSum += Sum(CatSectionItem(section, i), CatSectionItemSize(section, i));
            if (const char* pszName = CatSectionItemName(section, i)) {
                uSum += static_cast<u32>(std::strlen(pszName));
            }
            uSum += Sum(CatMemSectionItem(img, iId, i), 1);
        }
    }
    // This walk runs even when a section was refused above, so these two readers have to cope with
    // images that are only partly sound.
    for (s32 i = 0; i < GetCatItemCount(img); ++i) {
        uSum += Sum(GetCatSection0Item(img, i), 1);
    }
    (void)uSum;
    return bAllSound;
}

// The first archive adds its ids in the order 3, 0, 5 and mixes in a hole and an empty name; the
// second holds one file with an extra block.
std::vector<FuzzBytes> CatImageSeeds()
{
    CCatWriter w;
    w.File(3, "cam", CCatWriter::Bytes("camera"));
    w.File(0, "vs_basic", CCatWriter::Bytes("tokens-0"));
    w.Hole(0, 16);
    w.File(0, "", CCatWriter::Bytes("tokens-2"));
    w.Section(5, false).File(5, "unnamed", CCatWriter::Bytes("xyz"));
    CCatWriter one;
    one.File(0, "rect", CCatWriter::Bytes("0123456789abcdef0123456789abcdef"), CCatWriter::Bytes("extra-16-bytes.."));
    return {w.Build(), one.Build()};
}

bool RunRailPath(const u8* pData, size_t uSize)
{
    const FuzzBytes block = FuzzCopy(pData, uSize);
    Matrix44 world;
    world.InitIdentity();
    RailPath path;
    path.Init(world, block.data(), block.size());
    bool bAnyLine = false;
    for (s32 iLine = 0; iLine < 8; ++iLine) {
        PathLine line;
        if (!GetPathLine(path, iLine, &line)) {
            continue;
        }
        bAnyLine = true;
        // The cap of 64 bounds the work whatever count the block claims; a negative count reads no
        // point.
        for (s32 i = 0; i < line.iCount && i < 64; ++i) {
            Vector4 point;
            GetPathPoint(line, i, &point);
        }
        f32 fDistance = 0.0f;
        FindNearestPathPoint(line, Vector4(1.0f, 0.0f, 1.0f, 1.0f), &fDistance);
        RailPosition pos;
        if (FindPathPosition(path, &pos, Vector4(3.0f, 0.0f, 2.0f, 1.0f), iLine)) {
            Vector4 out;
            GetPathPosition(path, pos, &out);
        }
    }
    return bAnyLine;
}

std::vector<FuzzBytes> RailPathSeeds()
{
    // Covers a line with a right-angled turn, a line of one point, an empty line, and a line whose
    // repeated point gives a segment of zero length.
    return {WriteRailPathData({{Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 0, 10)}, {Vector3(4, 5, 6)}, {}}),
            WriteRailPathData({{Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(5, 0, 0), Vector3(10, 0, 0)}})};
}

bool RunImage(const u8* pData, size_t uSize)
{
    const FuzzBytes file = FuzzCopy(pData, uSize);
    plat::ImageInfo info{};
    if (plat::ReadImageInfo(file.data(), file.size(), &info) != plat::RESULT_OK) {
        return false;
    }
    // The game never asks for more than a screen's worth of pixels from one
    // picture; keep the fuzzer's decodes to what a texture load would make.
    if (static_cast<u64>(info.uWidth) * info.uHeight > (1u << 22)) {
        // The header was accepted, so this counts as success without a decode. A picture of 2048
        // by 2048 sits exactly on the limit and is still decoded. Widening to u64 matters: 65536
        // by 65536 would wrap to 0 in 32 bits and pass.
        return true;
    }
    plat::DecodedImage image;
    if (plat::DecodeImageFile(file.data(), file.size(), &image) != plat::RESULT_OK) {
        return false;
    }
    u32 uSum = 0;
    for (const plat::ImageLevel& level : image.levels) {
        uSum += Sum(level.bytes.data(), static_cast<u32>(level.bytes.size()));
    }
    (void)uSum;
    return true;
}

std::vector<FuzzBytes> ImageSeeds()
{
    std::vector<u8> rgba(4 * 4 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        // The cast keeps the low byte, so the pattern wraps: i = 37 gives 259, stored as 3.
        rgba[i] = static_cast<u8>(i * 7);
    }
    std::vector<u8> rgb(4 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<u8>(i * 5);
    }
    // DXT1: one 8-byte block per 4 x 4 pixels; two levels.
    const std::vector<std::vector<u8>> dxt = {std::vector<u8>(8, 0x55), std::vector<u8>(8, 0xAA)};
    // The DXT1 levels are 4 x 4 and 2 x 2 pixels, and each still takes a whole 8-byte block.
    return {WritePng(4, 4, 4, rgba), WriteTga(4, 4, 3, rgb, true), WriteTga(4, 4, 4, rgba), WriteBmp(4, 4, rgb),
            WriteDds(plat::FMT_A8R8G8B8, 4, 4, {rgba}), WriteDds(plat::FMT_DXT1, 4, 4, dxt)};
}

}  // namespace

ORV_FUZZ_TARGET(cat_image, RunCatImage, CatImageSeeds);
ORV_FUZZ_TARGET(rail_path, RunRailPath, RailPathSeeds);
ORV_FUZZ_TARGET(image, RunImage, ImageSeeds);
