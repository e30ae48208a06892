// The stage's event block: the u32 count and the records read one after
// another as the event controller reads them, each accepted record's
// clauses then tested for the shapes the controller relies on.
#include <cstring>

#include "fuzz_target.h"
#include "stage/event_format.h"
#include "tools/event_block_writer.h"

namespace {

bool RunEventBlock(const u8* pData, size_t uSize)
{
    const FuzzBytes bytes = FuzzCopy(pData, uSize);
    if (bytes.size() < sizeof(u32)) {
        return false;
    }
    u32 uCount = 0;
    std::memcpy(&uCount, bytes.data(), sizeof(u32));
    const ByteView data(bytes.data(), bytes.size());
    size_t uAt = sizeof(u32);
    EventDef def;
    u32 nRead = 0;
    for (; nRead < uCount; ++nRead) {
        if (!ReadEventRecord(data, &uAt, &def, 3)) {
            break;
        }
        const bool bNamesFit = std::strlen(def.szScene) < EVENT_NAME_BYTES &&
                               std::strlen(def.first.szFlagName) < EVENT_NAME_BYTES &&
                               std::strlen(def.second.szFlagName) < EVENT_NAME_BYTES &&
                               std::strlen(def.end.szFlagName) < EVENT_NAME_BYTES;
        const s32 iType = def.aiInt[EVENT_INT_TYPE];
        if (uAt > bytes.size() || !bNamesFit || iType < EVENT_NONE || iType >= EVENT_TYPE_COUNT) {
            __builtin_trap();
        }
    }
    return nRead == uCount;
}

std::vector<FuzzBytes> EventBlockSeeds()
{
    CEventBlockWriter w;
    w.Record("Start", {0, 0, 0});
    w.Record("AreaAdv1", {0, 0, 0}, {0, 90, 0}, {100, 100, 100})
        .AdvEvent("adv100", EventClauseDesc::Text(5, "flag_a"))
        .AppearOut2(1, EventClauseDesc::Button(8, 0x400, 2))
        .EndOut(EventClauseDesc::Of(0, 2));
    w.Record("Effect0", {0, 0, 0}).EffectOut(0, 1);
    return {WriteDemoEventBlock(), w.Block()};
}

}  // namespace

ORV_FUZZ_TARGET(event_block, RunEventBlock, EventBlockSeeds);
