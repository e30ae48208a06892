// Writer of content information files (see dlc_info_writer.h).
#include "tools/dlc_info_writer.h"

#include <cstring>

#include "data/dlc_contents.h"

namespace {

void PutFields(std::vector<u8>& image, const std::vector<std::string>& texts, u32 uWidth)
{
    for (const std::string& text : texts) {
        const size_t uAt = image.size();
        // The zero fill both pads and ends the text: at a width of 8, "ab" is followed by six
        // zeros.
        image.resize(uAt + uWidth, 0);
        std::memcpy(image.data() + uAt, text.data(), text.size() < uWidth ? text.size() : uWidth);
    }
}

}  // namespace

std::vector<u8> WriteDlcInfo(const DlcInfoDesc& desc)
{
    DlcInfoHead head{};
    head.iFlagCount = static_cast<s32>(desc.flags.size());
    head.uFlagWidth = desc.uFlagWidth;
    head.iTextCount = static_cast<s32>(desc.texts.size());
    head.uTextWidth = desc.uTextWidth;
    std::vector<u8> image(sizeof(head));
    std::memcpy(image.data(), &head, sizeof(head));
    // The flags must come before the texts, because the head is given counts and widths but no
    // offsets: two flags of 32 bytes put the first text 64 bytes after the head.
    PutFields(image, desc.flags, desc.uFlagWidth);
    PutFields(image, desc.texts, desc.uTextWidth);
    return image;
}
