/*
 * Writes the event, quest and quest event tables as a count followed by records of fixed size, and
 * packs them with a flag table into one archive. Lists inside a record go through Pairs or Array,
 * which pad or cut them to a set number of entries; this keeps the later fields at the offsets
 * noted beside them. Those offsets count from the start of a record, not of the table.
 */
#include "tools/scenario_table_writer.h"

#include "system/cat_format.h"
#include "tools/ccatwriter.h"
#include "tools/table_bytes.h"
#include "tools/text_table_writer.h"

namespace {

constexpr size_t kPairCount = 5;

// Writes five pairs whatever the list holds, 5 * 40 = 200 bytes: missing ones are blank and those
// past the fifth are dropped.
void Pairs(CTableBytes& out, const std::vector<ConditionPairDesc>& pairs)
{
    for (size_t i = 0; i < kPairCount; ++i) {
        const ConditionPairDesc pair = i < pairs.size() ? pairs[i] : ConditionPairDesc{};
        out.Field(pair.flag, 20);
        out.Field(pair.condition, 20);
    }
}

// The element type sets the width in the file, so changing a vector's type in the description
// would shift the fields after it. The 13 target indexes fill +160 to +186, two bytes each.
template <class T>
void Array(CTableBytes& out, const std::vector<T>& values, size_t uCount)
{
    for (size_t i = 0; i < uCount; ++i) {
        const T value = i < values.size() ? values[i] : T{};
        out.Raw(&value, sizeof(T));
    }
}

}  // namespace

std::vector<u8> WriteEventTable(const std::vector<EventDesc>& events)
{
    CTableBytes out;
    out.U32(static_cast<u32>(events.size()));
    for (const EventDesc& e : events) {
        out.Field(e.name, 24);     // +0
        out.S16(e.iTimingBit);     // +24
        out.S16(e.iScriptFile);    // +26
        out.S16(e.iPriority);      // +28
        out.S16(e.iOnce);          // +30
        out.S16(e.iCounted);       // +32
        out.S16(0);                // +34
        Pairs(out, e.conditions);  // +36
    }
    return std::move(out.Bytes());
}

std::vector<u8> WriteQuestTable(const std::vector<QuestDesc>& quests)
{
    CTableBytes out;
    out.U32(static_cast<u32>(quests.size()));
    for (const QuestDesc& q : quests) {
        // The five texts are passed on whole, before they go into their fixed-width fields; the
        // quest's name is left out.
        for (const std::string* pText : {&q.title, &q.area, &q.objective, &q.description, &q.client}) {
            LogWrittenText(*pText);
        }
        out.Field(q.name, 20);             // +0
        out.Field(q.title, 40);            // +20
        out.S16(q.iDungeon);               // +60
        out.S16(0);                        // +62
        out.U32(q.uCharaMask);             // +64
        out.Field(q.area, 28);             // +68
        out.U32(q.uCharaMask2);            // +96
        out.S16(q.iNumber);                // +100
        out.S16(q.iIrregular);             // +102
        out.S16(q.iStageKind);             // +104
        out.S16(q.iValue);                 // +106
        out.S16(q.iMissionKind);           // +108
        out.S16(q.iTargetCount);           // +110
        Array(out, q.targetAmounts, 8);    // +112
        Array(out, q.targetKeys, 8);       // +128
        Array(out, q.targetIndexes, 13);   // +160
        out.S16(q.iRewardCount);           // +186
        Array(out, q.rewardKeys, 16);      // +188
        out.Field(q.objective, 68);        // +252
        out.Field(q.description, 200);     // +320
        out.Field(q.client, 64);           // +520
    }
    return std::move(out.Bytes());
}

std::vector<u8> WriteQuestEvTable(const std::vector<QuestEvDesc>& records)
{
    CTableBytes out;
    out.U32(static_cast<u32>(records.size()));
    for (const QuestEvDesc& r : records) {
        out.Field(r.name, 24);     // +0
        out.S16(r.iCategory);      // +24
        out.S16(r.iCounted);       // +26
        // Fills +28 to +32, so that the pairs start at +32 and a record is 232 bytes long.
        out.U32(0);                // +28
        Pairs(out, r.conditions);  // +32
    }
    return std::move(out.Bytes());
}

std::vector<u8> WriteScenarioArchive(const std::vector<u8>& flags, const std::vector<u8>& events,
                                     const std::vector<u8>& quests, const std::vector<u8>& questEvs)
{
    CCatWriter w;
    const std::pair<const char*, const std::vector<u8>*> files[] = {
        {"FLAG", &flags}, {"EVENT", &events}, {"QUEST", &quests}, {"QUEST_EV", &questEvs}};
    for (const auto& [pszName, pBytes] : files) {
        // An empty vector leaves its file out of the archive. A table written from no records
        // still has its four count bytes, so it is packed.
        if (!pBytes->empty()) {
            w.File(CAT_SECTION_DATA, pszName, *pBytes);
        }
    }
    w.NameTable();
    return w.Build();
}
