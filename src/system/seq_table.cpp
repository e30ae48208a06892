/*
 * Builds the built-in sequences and looks them up by key. Each command is a type plus raw 32-bit
 * words: the constructors here pack numbers, floats and text numbers into them, and the CSeqCmd
 * getters unpack them, so both sides must agree on which word holds what. FillSeqTable writes the
 * command arrays and then the table entries that point into them, all in one static store. It has
 * to run before GetSeqTable or FindSeqEntry is of use, and it takes the name keys as they are at
 * that moment.
 */
#include "system/seq_table.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "system/startup_keys.h"

namespace {

// Texts that sequence commands name (voice cue names).
constexpr const char* kSeqTexts[] = {
    "99_05780", "99_05790", "99_05800", "99_05810", "99_07950", "99_07960",
};
constexpr s32 kSeqTextCount = static_cast<s32>(sizeof(kSeqTexts) / sizeof(kSeqTexts[0]));

// Keeps the bit pattern instead of converting the value: 1.0f becomes 0x3F800000, and GetFloat
// turns it back.
u32 F(f32 f)
{
    return std::bit_cast<u32>(f);
}
// A negative number survives the trip: -1 is stored as 0xFFFFFFFF and GetInt returns -1.
u32 I(s32 i)
{
    return static_cast<u32>(i);
}
// Numbers are stored from 1 so that an unset word, 0, means no text. Text(0) stores 1, which
// GetText maps back to kSeqTexts[0].
u32 Text(s32 iIndex)
{
    return static_cast<u32>(iIndex + 1);
}

// Command constructors by word layout; words not given stay 0.
CSeqCmd MakeSeqCmd0(s32 iType)
{
    return CSeqCmd{iType, {0, 0, 0, 0, 0, 0}};
}
CSeqCmd MakeSeqCmd1(s32 iType, u32 uA)
{
    return CSeqCmd{iType, {uA, 0, 0, 0, 0, 0}};
}
CSeqCmd MakeSeqCmd2(s32 iType, u32 uA, u32 uB)
{
    return CSeqCmd{iType, {uA, uB, 0, 0, 0, 0}};
}
CSeqCmd MakeSeqCmd3(s32 iType, u32 uA, u32 uB, u32 uC)
{
    return CSeqCmd{iType, {uA, uB, uC, 0, 0, 0}};
}
CSeqCmd MakeSeqCmdAtEvent(s32 iType, s32 iA, s32 iB, u8 uC)
{
    return CSeqCmd{iType, {I(iA), I(iB), uC, 0, 0, 0}};
}
// The flag sits in word 4 here but in word 5 in MakeSeqCmdPlace, where the angle takes word 4.
CSeqCmd MakeSeqCmdEffect(s32 iType, s32 iA, f32 fX, f32 fY, f32 fZ, u8 uFlag)
{
    return CSeqCmd{iType, {I(iA), F(fX), F(fY), F(fZ), uFlag, 0}};
}
CSeqCmd MakeSeqCmdPlace(s32 iType, s32 iA, f32 fX, f32 fY, f32 fZ, f32 fAngle, u8 uFlag)
{
    return CSeqCmd{iType, {I(iA), F(fX), F(fY), F(fZ), F(fAngle), uFlag}};
}
CSeqCmd MakeSeqCmdPartner(s32 iType, s16 iA, s16 iB, f32 fX, f32 fY, f32 fZ)
{
    // Both halves pass through u16 first, otherwise a negative iA would spread its sign over the
    // upper half. For iA = -1 and iB = 2 the word is 0x0002FFFF, which GetLow16 and GetHigh16 read
    // as -1 and 2.
    const u32 uPair = static_cast<u16>(iA) | (static_cast<u32>(static_cast<u16>(iB)) << 16);
    return CSeqCmd{iType, {uPair, F(fX), F(fY), F(fZ), 0, 0}};
}
CSeqCmd MakeSeqCmdFade(s32 iType, f32 fFrames, s32 iColour, u8 uFlag)
{
    return CSeqCmd{iType, {F(fFrames), I(iColour), uFlag, 0, 0, 0}};
}

// Each count must match its list below. Too many commands fail to compile, but too few leave
// zeroed commands at the end without a warning.
constexpr s32 kCosBreakCount = 20;
constexpr s32 kClearSingleCount = 7;
constexpr s32 kClearDoubleCount = 11;
constexpr s32 kBoss1Count = 20;
constexpr s32 kBoss2Count = 10;

// The table entries keep pointers into these arrays, so the store has to live as long as anyone
// uses the table.
struct SeqStore {
    CSeqCmd aCosBreak00[kCosBreakCount];
    CSeqCmd aCosBreak01[kCosBreakCount];
    CSeqCmd aClearSingle[kClearSingleCount];
    CSeqCmd aClearDouble[kClearDoubleCount];
    CSeqCmd aClearDoubleG[kClearDoubleCount];
    CSeqCmd aBoss1[kBoss1Count];
    CSeqCmd aBoss2[kBoss2Count];
    CSeqEntry aTable[SEQ_TABLE_COUNT];
};
SeqStore s_seq;

// The two variants differ only in iPose, the third word of the type 17 command. pCmds must have
// room for kCosBreakCount commands.
void FillCosBreak(CSeqCmd* pCmds, s32 iPose)
{
    const u32 uLback = GetFixedNameKey(FIXED_NAME_LBACK);
    const CSeqCmd cmds[kCosBreakCount] = {
        MakeSeqCmd1(10, 1),
        MakeSeqCmd2(24, 0, 0),
        MakeSeqCmd1(15, 0),
        MakeSeqCmdEffect(11, 41, 0.0f, 0.0f, 0.0f, 1),
        MakeSeqCmdAtEvent(8, 0, 2, 0),
        MakeSeqCmd2(22, 0, 30),
        MakeSeqCmd1(26, 1),
        MakeSeqCmd1(25, 0),
        MakeSeqCmd1(16, 1),
        MakeSeqCmd3(17, 0, 9, I(iPose)),
        MakeSeqCmd1(10, 0),
        MakeSeqCmd2(18, 0, 2),
        MakeSeqCmd2(22, 0, 1),
        MakeSeqCmd3(12, 0, 69, uLback),
        MakeSeqCmd2(22, 2, 0),
        MakeSeqCmd1(25, 1),
        MakeSeqCmdEffect(11, 42, 0.0f, 0.0f, 0.0f, 0),
        MakeSeqCmd2(24, 0, 0),
        MakeSeqCmd1(16, 0),
        MakeSeqCmd0(14),
    };
    std::copy(std::begin(cmds), std::end(cmds), pCmds);
}

void FillClearSingle(CSeqCmd* pCmds)
{
    const CSeqCmd cmds[kClearSingleCount] = {
        MakeSeqCmdAtEvent(8, 0, 1, 1), MakeSeqCmd3(17, 0, 9, 2), MakeSeqCmd0(29), MakeSeqCmd1(25, 0),
        MakeSeqCmd2(22, 2, 0),         MakeSeqCmd2(22, 0, 25),   MakeSeqCmd1(25, 1),
    };
    std::copy(std::begin(cmds), std::end(cmds), pCmds);
}

// Holds the seven commands of the single version in the same order, plus four more. A change to
// the shared steps usually belongs in both lists. The two double variants differ only in
// uCameraKey.
void FillClearDouble(CSeqCmd* pCmds, u32 uCameraKey)
{
    const CSeqCmd cmds[kClearDoubleCount] = {
        MakeSeqCmdPartner(19, 1, 1, 0.0f, 0.0f, 0.0f),
        MakeSeqCmdAtEvent(8, 0, 1, 1),
        MakeSeqCmdAtEvent(8, 1, 1, 1),
        MakeSeqCmd3(17, 0, 9, 2),
        MakeSeqCmd3(17, 1, 9, 3),
        MakeSeqCmd2(27, 0, uCameraKey),
        MakeSeqCmd0(29),
        MakeSeqCmd1(25, 0),
        MakeSeqCmd2(22, 2, 0),
        MakeSeqCmd2(22, 0, 25),
        MakeSeqCmd1(25, 1),
    };
    std::copy(std::begin(cmds), std::end(cmds), pCmds);
}

void FillBoss1(CSeqCmd* pCmds)
{
    // Angles are in radians: the first two placements are turned by half a circle, the third is
    // not.
    constexpr f32 kPi = 3.1415927f;
    const CSeqCmd cmds[kBoss1Count] = {
        MakeSeqCmdPartner(19, 1, 1, 0.0f, 0.0f, 0.0f),
        MakeSeqCmd1(20, GetFixedNameKey(FIXED_NAME_EN27_00)),
        MakeSeqCmdPlace(9, 0, -75.0f, 0.0f, 300.0f, kPi, 1),
        MakeSeqCmdPlace(9, 1, 75.0f, 0.0f, 360.0f, kPi, 1),
        MakeSeqCmdPlace(9, 2, 0.0f, 0.0f, -600.0f, 0.0f, 1),
        MakeSeqCmd3(17, 0, 0, 2),
        MakeSeqCmd3(17, 1, 0, 2),
        MakeSeqCmd3(17, 2, 9, 4),
        MakeSeqCmd2(22, 0, 60),
        MakeSeqCmd1(3, Text(0)),
        MakeSeqCmd2(22, 0, 240),
        MakeSeqCmd1(3, Text(1)),
        MakeSeqCmd2(22, 0, 300),
        MakeSeqCmd1(3, Text(2)),
        MakeSeqCmd2(22, 0, 90),
        MakeSeqCmd1(3, Text(3)),
        MakeSeqCmd2(22, 0, 135),
        MakeSeqCmdFade(28, 45.0f, 255, 0),
        MakeSeqCmd2(22, 1, 0),
        MakeSeqCmd2(22, 0, 25),
    };
    std::copy(std::begin(cmds), std::end(cmds), pCmds);
}

// Takes texts 4 and 5, following the 0 to 3 of FillBoss1, so reordering kSeqTexts changes what
// both sequences name.
void FillBoss2(CSeqCmd* pCmds)
{
    const CSeqCmd cmds[kBoss2Count] = {
        MakeSeqCmd1(21, 0),
        MakeSeqCmd1(21, 1),
        MakeSeqCmd1(20, GetFixedNameKey(FIXED_NAME_EN28_00)),
        MakeSeqCmdPlace(9, 2, 0.0f, 0.0f, 0.0f, 0.0f, 1),
        MakeSeqCmd3(17, 2, 9, 5),
        MakeSeqCmd2(22, 0, 44),
        MakeSeqCmd1(3, Text(4)),
        MakeSeqCmd2(22, 0, 210),
        MakeSeqCmd1(3, Text(5)),
        MakeSeqCmd2(22, 2, 0),
    };
    std::copy(std::begin(cmds), std::end(cmds), pCmds);
}

}  // namespace

s32 CSeqCmd::GetInt(s32 iParam) const
{
    // An index out of range reads as 0, just like a word the constructor left unset, so callers
    // cannot tell the two apart.
    return (iParam >= 0 && iParam < SEQ_PARAM_COUNT) ? static_cast<s32>(auWord[iParam]) : 0;
}

f32 CSeqCmd::GetFloat(s32 iParam) const
{
    // Reinterprets the bits, so it only makes sense for words stored with F. A word stored as I(1)
    // would read as about 1.4e-45.
    return (iParam >= 0 && iParam < SEQ_PARAM_COUNT) ? std::bit_cast<f32>(auWord[iParam]) : 0.0f;
}

u8 CSeqCmd::GetByte(s32 iParam) const
{
    // Takes the low byte only: a stored 256 reads as 0.
    return static_cast<u8>(GetKey(iParam) & 0xFFu);
}

s16 CSeqCmd::GetLow16(s32 iParam) const
{
    // Going through u16 and then s16 restores the sign, so 0xFFFF reads as -1.
    return static_cast<s16>(static_cast<u16>(GetKey(iParam) & 0xFFFFu));
}

s16 CSeqCmd::GetHigh16(s32 iParam) const
{
    return static_cast<s16>(static_cast<u16>(GetKey(iParam) >> 16));
}

u32 CSeqCmd::GetKey(s32 iParam) const
{
    return (iParam >= 0 && iParam < SEQ_PARAM_COUNT) ? auWord[iParam] : 0;
}

const char* CSeqCmd::GetText(s32 iParam) const
{
    const u32 uNumber = GetKey(iParam);
    // Valid numbers run from 1 to kSeqTextCount. The null result also covers a parameter index out
    // of range, since GetKey gives 0 for it.
    if (uNumber == 0 || uNumber > static_cast<u32>(kSeqTextCount)) {
        return nullptr;
    }
    return kSeqTexts[uNumber - 1];
}

// A second call rewrites the same storage, so entry pointers handed out earlier stay valid but may
// show new keys.
void FillSeqTable()
{
    FillCosBreak(s_seq.aCosBreak00, 0);
    FillCosBreak(s_seq.aCosBreak01, 1);
    FillClearSingle(s_seq.aClearSingle);
    FillClearDouble(s_seq.aClearDouble, GetFixedNameKey(FIXED_NAME_CLEAR_CAM_2P));
    FillClearDouble(s_seq.aClearDoubleG, GetFixedNameKey(FIXED_NAME_CLEAR_CAM_2P_G));
    FillBoss1(s_seq.aBoss1);
    FillBoss2(s_seq.aBoss2);

    // Carries the index of a fixed name; the loop below turns it into the key that lookups
    // compare.
    struct Row {
        s32 iName;
        const CSeqCmd* pCmds;
        s32 iCount;
        s32 iFormRule;
        u8 bResume;
    };
    // Only the two cosbreak rows set bResume, and only the second boss event depends on the form
    // flag.
    const Row rows[SEQ_TABLE_COUNT] = {
        {FIXED_NAME_DEMO_COSBREAK00, s_seq.aCosBreak00, kCosBreakCount, SEQ_FORM_ANY, 1},
        {FIXED_NAME_DEMO_COSBREAK01, s_seq.aCosBreak01, kCosBreakCount, SEQ_FORM_ANY, 1},
        {FIXED_NAME_DEMO_CLEAR_SINGLE, s_seq.aClearSingle, kClearSingleCount, SEQ_FORM_ANY, 0},
        {FIXED_NAME_DEMO_CLEAR_DOUBLE, s_seq.aClearDouble, kClearDoubleCount, SEQ_FORM_ANY, 0},
        {FIXED_NAME_DEMO_CLEAR_DOUBLE_G, s_seq.aClearDoubleG, kClearDoubleCount, SEQ_FORM_ANY, 0},
        {FIXED_NAME_BOSS_EVENT1, s_seq.aBoss1, kBoss1Count, SEQ_FORM_ANY, 0},
        {FIXED_NAME_BOSS_EVENT2, s_seq.aBoss2, kBoss2Count, SEQ_FORM_FLAG_ON, 0},
    };
    for (s32 i = 0; i < SEQ_TABLE_COUNT; ++i) {
        const Row& row = rows[i];
        s_seq.aTable[i] = {GetFixedNameKey(row.iName), row.pCmds, row.iCount, row.iFormRule, row.bResume};
    }
}

const CSeqEntry* GetSeqTable()
{
    return s_seq.aTable;
}

const CSeqEntry* FindSeqEntry(u32 uKey)
{
    // Key 0 is refused up front, so an entry whose key is 0 can never be found by accident.
    if (uKey == 0) {
        return nullptr;
    }
    // Searches in table order, so if two entries shared a key the earlier row would win.
    for (const CSeqEntry& entry : s_seq.aTable) {
        if (entry.uKey == uKey) {
            return &entry;
        }
    }
    return nullptr;
}

// A flag other than 0 or 1, such as 2, passes only SEQ_FORM_ANY, and an unknown rule accepts
// nothing.
bool SeqFormRuleAccepts(s32 iFormRule, s32 iFormFlag)
{
    switch (iFormRule) {
    case SEQ_FORM_ANY:
        return true;
    case SEQ_FORM_FLAG_ON:
        return iFormFlag == 1;
    case SEQ_FORM_FLAG_OFF:
        return iFormFlag == 0;
    default:
        return false;
    }
}
