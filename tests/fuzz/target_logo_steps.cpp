// The logo sequence's "STEP" table as the logo task takes it: the records
// copied into the step pool by LogoReadSteps, then each record turned into
// its child task's words as the sequence starts it (the picture's hold
// time or the movie's skip delay in frames, the not-skippable flag).
#include "front/logo_task.h"
#include "fuzz_target.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/cvsync.h"
#include "tools/logo_table_writer.h"

namespace {

bool RunLogoSteps(const u8* pData, size_t uSize)
{
    const FuzzBytes table = FuzzCopy(pData, uSize);
    if (uSize > 0x7FFFFFFF || !InitMemoryArena()) {
        return false;
    }
    GetGameMem()->Init();
    const s32 nSteps = LogoReadSteps(table.empty() ? nullptr : table.data(), static_cast<s32>(table.size()));
    for (s32 iMode : {0, 1}) {
        SetFrameRateMode(iMode);
        for (s32 i = 0; i < nSteps; ++i) {
            const LogoStep* pStep = GetLogoStep(i);
            if (pStep == nullptr) {
                __builtin_trap();  // every counted record is there
            }
            const s32 iFrames = LogoStepFrames(*pStep);
            const u32 uNotSkippable = pStep->uSkippable ^ 1u;
            // A picture's hold may be 0; a movie's delay never is.
            if (iFrames < (pStep->iKind == LOGO_KIND_PICTURE ? 0 : 1)) {
                __builtin_trap();
            }
            Sum(&uNotSkippable, sizeof(uNotSkippable));
        }
    }
    SetFrameRateMode(0);
    const bool bRead = nSteps > 0 && GetLogoStepCount() == nSteps && GetLogoStep(nSteps) == nullptr;
    LogoTaskKill(nullptr);
    GetGameMem()->Release();
    TermMemoryArena();
    return bRead;
}

std::vector<FuzzBytes> LogoStepSeeds()
{
    return {WriteLogoSteps({{0, 0x11, 1, 2.0f}, {1, 0x22, 0, 3.5f}}),
            WriteLogoSteps({{1, 0x33, 1, 0.0f}, {0, 0x44, 0, 0.01f}, {2, 0x55, 1, 1e9f}})};
}

}  // namespace

ORV_FUZZ_TARGET(logo_steps, RunLogoSteps, LogoStepSeeds);
