// Writer of the logo table (see logo_table_writer.h).
#include "tools/logo_table_writer.h"

#include <cstring>

#include "front/logo_task.h"

// Sizes the whole image first, then copies record i to LOGO_STEP_HEAD_SIZE + i * sizeof(LogoStep).
// An empty list gives the head alone, with count 0.
std::vector<u8> WriteLogoSteps(const std::vector<LogoStepDesc>& steps)
{
    std::vector<u8> image(LOGO_STEP_HEAD_SIZE + steps.size() * sizeof(LogoStep));
    const s32 iCount = static_cast<s32>(steps.size());
    std::memcpy(image.data(), &iCount, sizeof(iCount));
    for (size_t i = 0; i < steps.size(); ++i) {
        // Zeroed, so a field not set below is stored as 0.
        LogoStep record{};
        record.iKind = steps[i].iKind;
        record.uNameKey = steps[i].uNameKey;
        record.uSkippable = steps[i].uSkippable;
        record.fSeconds = steps[i].fSeconds;
        std::memcpy(image.data() + LOGO_STEP_HEAD_SIZE + i * sizeof(LogoStep), &record, sizeof(record));
    }
    return image;
}
