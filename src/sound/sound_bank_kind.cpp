// The bank kinds and their cue policy tables, kept as runs of cue indexes:
// the first run that holds an index gives its policy (an all-zero run: no policy).
#include "sound/sound_bank_kind.h"

#include "system/name_hash.h"

namespace {

// Turns a bank's name hash into a kind, and a kind with a cue index into a mixing policy.
// FindSoundBankKind answers a position in kKinds, and GetCuePolicy takes that number back and
// searches the kind's runs in order, both ends of a run included. Where runs overlap, the earlier
// one wins, so their order is part of the data. The tables are constant: nothing needs setting up,
// and a returned policy stays valid for the life of the program.
struct PolicyRun {
    u16 uFirst;
    u16 uLast;
    CuePolicy policy;
};

// iEntries is a bound of its own, not derived from the runs: an index below it that lies in no run
// has no policy, and one at or above it is turned away before the search.
struct KindTable {
    const PolicyRun* pRuns;
    s32 iRuns;
    s32 iEntries;  // cue indexes the table covers
};

// As a run this is more than a gap: it ends the search, and so cuts a hole in a wider run listed
// after it.
constexpr CuePolicy NONE = {0, 0, 0, 0};
constexpr CuePolicy TRIGGER0 = {1u << 0, 0, 0, 0};
constexpr CuePolicy TRIGGER1 = {1u << 1, 0, 0, 0};
constexpr CuePolicy TRIGGER2 = {1u << 2, 0, 0, 0};
constexpr CuePolicy DUCKED2 = {0, 1u << 2, 0, 0};
// 0x7 sets bits 0, 1 and 2: lowered by those three groups.
constexpr CuePolicy DUCKED012 = {0, 0x7, 0, 0};
constexpr CuePolicy LIMIT0 = {0, 0, 1u << 0, 0};
constexpr CuePolicy LIMIT1 = {0, 0, 1u << 1, 0};
constexpr CuePolicy LIMIT2 = {0, 0, 1u << 2, 0};
constexpr CuePolicy LIMIT3 = {0, 0, 1u << 3, 0};
constexpr CuePolicy EXCLUSIVE = {0, 0, 0, 1u << 0};

// These runs do not overlap, so their order is free. Cue 27 is lowered by groups 0, 1 and 2, cue
// 28 by group 2 alone, and cue 0 has no policy.
constexpr PolicyRun kBgm[] = {
    {1, 1, DUCKED2}, {28, 37, DUCKED2}, {2, 27, DUCKED012}, {38, 50, DUCKED012}, {56, 56, TRIGGER2},
};

// Character voices: two runs of 28 lines duck through group 0.
constexpr PolicyRun kVoice[] = {{39, 66, TRIGGER0}, {183, 210, TRIGGER0}};
// Both runs start one index earlier than in kVoice, with the same length of 28.
constexpr PolicyRun kVoiceEarly[] = {{38, 65, TRIGGER0}, {182, 209, TRIGGER0}};  // "n01en", "n04"
// The first run matches kVoice; the second starts three later, at 186.
constexpr PolicyRun kVoiceN03[] = {{39, 66, TRIGGER0}, {186, 213, TRIGGER0}};
constexpr PolicyRun kVoiceN07[] = {{40, 67, TRIGGER0}, {184, 211, TRIGGER0}};
// One run of 22 cues, and no second one.
constexpr PolicyRun kVoiceShort[] = {{39, 60, TRIGGER0}};  // "n08", "n09" and twins

// No overlaps here either. Cue 152 joins limit group 0, while its neighbours 151 and 153 lie in no
// run and have no policy.
constexpr PolicyRun kActSe[] = {
    {21, 74, LIMIT2},    {111, 113, LIMIT2}, {79, 79, LIMIT1},   {105, 105, LIMIT1},
    {154, 156, LIMIT1},  {170, 170, LIMIT1}, {174, 174, LIMIT1}, {178, 181, LIMIT1},
    {152, 152, LIMIT0},  {182, 182, EXCLUSIVE},
};

// The order matters: the last run takes what the earlier ones leave. Cue 50 stops at {4, 92} and
// triggers group 1, cue 96 stops at a NONE run and has no policy, and cue 93 falls through to the
// last run and triggers group 0. Moving that run up would hide the ones after it.
constexpr PolicyRun kSysVoice[] = {
    {2, 3, LIMIT2},         {1484, 1484, LIMIT3},   {4, 92, TRIGGER1},
    {148, 202, TRIGGER2},   {256, 325, TRIGGER2},   {415, 469, TRIGGER2},   {557, 610, TRIGGER2},
    {700, 761, TRIGGER2},   {849, 903, TRIGGER2},   {990, 1044, TRIGGER2},  {1132, 1187, TRIGGER2},
    {1277, 1334, TRIGGER2}, {1422, 1477, TRIGGER2},
    {0, 1, NONE},           {94, 99, NONE},         {204, 209, NONE},       {327, 332, NONE},
    {369, 374, NONE},       {470, 473, NONE},       {510, 513, NONE},       {553, 556, NONE},
    {612, 617, NONE},       {654, 659, NONE},       {763, 768, NONE},       {805, 810, NONE},
    {905, 910, NONE},       {946, 951, NONE},       {1047, 1052, NONE},     {1088, 1093, NONE},
    {1189, 1194, NONE},     {1231, 1236, NONE},     {1367, 1372, NONE},     {1379, 1384, NONE},
    {1478, 1483, NONE},
    {0, 1483, TRIGGER0},
};

// Same scheme, but the closing run ends at 808. Cue 5 meets a NONE run and has no policy; cue 10
// reaches the closing run and triggers group 0. Above 808 a NONE run gives the same answer as no
// run.
constexpr PolicyRun kSysVoiceEn[] = {
    {904, 904, LIMIT3},   {1482, 1483, LIMIT2}, {809, 897, TRIGGER1}, {906, 1481, TRIGGER2},
    {2, 7, NONE},         {43, 48, NONE},       {88, 93, NONE},       {131, 136, NONE},
    {177, 182, NONE},     {219, 224, NONE},     {264, 269, NONE},     {305, 310, NONE},
    {350, 355, NONE},     {392, 397, NONE},     {437, 442, NONE},     {479, 484, NONE},
    {526, 531, NONE},     {568, 573, NONE},     {613, 618, NONE},     {655, 660, NONE},
    {702, 707, NONE},     {755, 760, NONE},     {898, 903, NONE},     {905, 905, NONE},
    {1484, 1484, NONE},
    {0, 808, TRIGGER0},
};

// The run count is taken from the array's type, so adding a run to a table needs no second edit.
template <s32 N>
constexpr KindTable Table(const PolicyRun (&runs)[N], s32 iEntries)
{
    return KindTable{runs, N, iEntries};
}

struct KindEntry {
    const char* pszName;
    KindTable table;
};

constexpr s32 kVoiceEntries = 286;
// The position of an entry is its kind number, in step with SOUND_BANK_KIND_COUNT. Too many
// entries do not compile; too few would leave null names, which FindSoundBankKind would pass to
// CalcNameHash.
constexpr KindEntry kKinds[SOUND_BANK_KIND_COUNT] = {
    {"BGM", Table(kBgm, 62)},
    {"n00", Table(kVoice, kVoiceEntries)},       {"n00en", Table(kVoice, kVoiceEntries)},
    {"n01", Table(kVoice, kVoiceEntries)},       {"n01en", Table(kVoiceEarly, kVoiceEntries)},
    {"n02", Table(kVoice, kVoiceEntries)},       {"n02en", Table(kVoice, kVoiceEntries)},
    {"n03", Table(kVoiceN03, kVoiceEntries)},    {"n03en", Table(kVoice, kVoiceEntries)},
    {"n04", Table(kVoiceEarly, kVoiceEntries)},  {"n04en", Table(kVoice, kVoiceEntries)},
    {"n05", Table(kVoice, kVoiceEntries)},       {"n05en", Table(kVoice, kVoiceEntries)},
    {"n06", Table(kVoice, kVoiceEntries)},       {"n06en", Table(kVoice, kVoiceEntries)},
    {"n07", Table(kVoiceN07, kVoiceEntries)},    {"n07en", Table(kVoice, kVoiceEntries)},
    {"n08", Table(kVoiceShort, 129)},            {"n08en", Table(kVoiceShort, 129)},
    {"n09", Table(kVoiceShort, 129)},            {"n09en", Table(kVoiceShort, 129)},
    {"ACTSE", Table(kActSe, 196)},               {"ACTSEen", Table(kActSe, 196)},
    {"SYS_VOICE", Table(kSysVoice, 1485)},       {"SYS_VOICEen", Table(kSysVoiceEn, 1485)},
};

}  // namespace

const char* GetSoundBankKindName(s32 iKind)
{
    return iKind >= 0 && iKind < SOUND_BANK_KIND_COUNT ? kKinds[iKind].pszName : nullptr;
}

s32 FindSoundBankKind(u32 uNameHash)
{
    for (s32 i = 0; i < SOUND_BANK_KIND_COUNT; ++i) {
        // The names are hashed anew on each call, up to 25 of them.
        if (CalcNameHash(kKinds[i].pszName) == uNameHash) return i;
    }
    return -1;
}

const CuePolicy* GetCuePolicy(s32 iKind, s32 iCueIndex)
{
    if (iKind < 0 || iKind >= SOUND_BANK_KIND_COUNT) return nullptr;
    const KindTable& table = kKinds[iKind].table;
    if (iCueIndex < 0 || iCueIndex >= table.iEntries) return nullptr;
    for (s32 i = 0; i < table.iRuns; ++i) {
        const PolicyRun& run = table.pRuns[i];
        if (iCueIndex < run.uFirst || iCueIndex > run.uLast) continue;
        const CuePolicy& p = run.policy;
        // An all-zero policy is reported as null, so a caller has one test for no policy, whether
        // the cue lies in a NONE run, in no run or past the table.
        const bool bNone = p.duckTrigger == 0 && p.ducked == 0 && p.limitGroups == 0 && p.exclusiveGroups == 0;
        return bNone ? nullptr : &p;
    }
    return nullptr;
}
