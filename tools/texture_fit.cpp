// Pictures written at the size and format the texture sets load them.
#include "tools/texture_fit.h"

#include "graphics/texture_entry.h"
#include "platform/image_loader.h"
#include "tools/image_writer.h"
#include "tools/texture_bundle_writer.h"

std::vector<u8> FitForTextureSet(const std::vector<u8>& file)
{
    plat::ImageInfo info{};
    // Empty or unreadable input comes back unchanged, so the caller gets a file for every input
    // and no error.
    if (file.empty() || plat::ReadImageInfo(file.data(), file.size(), &info) != plat::RESULT_OK) return file;
    plat::DecodedImage texture;
    if (plat::BuildTextureImage(file.data(), file.size(), GetImageLoadParams(), &texture) != plat::RESULT_OK) {
        return file;
    }
    // The level count must match too: a picture of the right size and format but with different
    // levels is still rewritten.
    if (texture.info.uWidth == info.uWidth && texture.info.uHeight == info.uHeight &&
        texture.info.eFormat == info.eFormat && texture.info.uMipLevels == info.uMipLevels) {
        return file;  // already loaded as it is
    }
    std::vector<std::vector<u8>> levels;
    levels.reserve(texture.levels.size());
    // The level bytes are moved out, so from here on only the info of the decoded texture may be
    // used.
    for (plat::ImageLevel& level : texture.levels) levels.push_back(std::move(level.bytes));
    return WriteDds(texture.info.eFormat, texture.info.uWidth, texture.info.uHeight, levels);
}

std::vector<u8> WriteFittedTextureBundle(const std::vector<std::vector<u8>>& images)
{
    std::vector<std::vector<u8>> fitted;
    fitted.reserve(images.size());
    // One result per image, in order, keeps each image's index in the bundle.
    for (const std::vector<u8>& image : images) fitted.push_back(FitForTextureSet(image));
    return WriteTextureBundle(fitted);
}
