/*
 * Serialises a material animation as one head followed by its entries, frame after frame, with
 * nothing between the frames.
 */
#include "tools/matanim_writer.h"

#include <cstring>

std::vector<u8> WriteMatAnimRecord(const MatAnimDesc& desc)
{
    MatAnimRecord head{};
    head.fFrameCount = desc.fFrameCount;
    // A given count is stored unchecked against the frames; without frames the derived count is 0.
    head.iEntryCount = s16(desc.iEntryCount != -1 ? desc.iEntryCount : (desc.frames.empty() ? 0 : s32(desc.frames[0].size())));
    head.iLoop = desc.bLoop ? 1 : 0;
    std::vector<u8> out(sizeof(head));
    std::memcpy(out.data(), &head, sizeof(head));
    for (const std::vector<MatAnimEntry>& frame : desc.frames) {
        for (const MatAnimEntry& e : frame) {
            const size_t uAt = out.size();
            out.resize(uAt + sizeof(e));
            std::memcpy(out.data() + uAt, &e, sizeof(e));
        }
    }
    return out;
}
