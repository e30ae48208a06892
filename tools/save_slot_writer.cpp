// Slot files of the save-file container (see save_slot_writer.h).
#include "tools/save_slot_writer.h"

#include <cstring>

namespace {

constexpr size_t kHeaderBlock = 0x8000;
constexpr size_t kTitleAt = 0x0000;
constexpr size_t kDescriptionAt = 0x0400;
// Equal to 0x2000, so the description ends exactly where the length word begins at 0x2400.
constexpr size_t kDescriptionBytes = 8192;
constexpr size_t kLengthAt = 0x2400;
constexpr size_t kFlagAt = 0x2404;
constexpr size_t kDateAt = 0x2408;

// Writes the lowest byte first whatever the machine's own order: 0x8000 becomes 00 80 00 00.
void PutU32(std::vector<u8>* pOut, size_t uAt, u32 uValue)
{
    for (size_t i = 0; i < 4; ++i) {
        (*pOut)[uAt + i] = u8(uValue >> (8 * i));
    }
}

// Copies at most uBytes - 1 characters and writes no terminator itself; the closing zero comes
// from the buffer, which must be zero-filled beforehand.
void PutText(std::vector<u8>* pOut, size_t uAt, size_t uBytes, const std::string& s)
{
    const size_t n = s.size() < uBytes - 1 ? s.size() : uBytes - 1;
    std::memcpy(pOut->data() + uAt, s.data(), n);
}

}  // namespace

std::vector<u8> WriteSaveSlotFile(const GameData& data, const std::string& sDescription)
{
    std::vector<u8> out(kHeaderBlock + sizeof(GameData), 0);
    PutText(&out, kTitleAt, kDescriptionAt - kTitleAt, "Zavorine");
    PutText(&out, kDescriptionAt, kDescriptionBytes, sDescription);
    PutU32(&out, kLengthAt, u32(sizeof(GameData)));
    out[kFlagAt] = 1;
    const u32 auDate[6] = {2026, 12, 15, 1, 0, 0};
    for (size_t i = 0; i < 6; ++i) {
        PutU32(&out, kDateAt + 4 * i, auDate[i]);
    }
    // The block is a plain memory copy, so the layout of GameData is the file's layout.
    std::memcpy(out.data() + kHeaderBlock, &data, sizeof(GameData));
    return out;
}
