/*
 * Turns the bytes of a stage's event data into EventDef structs, one record per call.
 * ReadEventRecord clears the target, splits the name into type and number, reads three vectors,
 * then tries the optional keywords in table order, each filling integers or condition clauses. It
 * works on its own copy of the offset and writes it back only at the end, so after a false answer
 * the caller's offset still points at the refused record, while the EventDef may be partly filled.
 */
#include "stage/event_format.h"

#include <cstring>

#include "system/name_hash.h"

namespace {

// The index is the EventType value, so the order must match that enum. No name here is a prefix of
// another; a new one that breaks this must have the longer name first, because ParseEventName
// takes the first prefix that fits.
const char* const kTypeNames[EVENT_TYPE_COUNT] = {
    "Start",     "ClearPos",   "CosBreakPos",  "BossEvent1", "BossEvent2", "Goal",     "WarpPos",   "Effect",
    "BossJump",  "AreaCheck",  "AreaGoal",     "AreaEscape", "AreaTutorial", "AreaItem", "AreaAdv", "AreaHelp",
    "AreaTalk",  "AreaDock",   "AreaWarp",     "AreaFloor",  "AreaMission", "AreaState", "AreaMenu",
};

constexpr f32 kEventFormatPi = 3.1415927f;
constexpr f32 kTwoPi = 6.2831855f;

bool ReadVector3(const ByteView& data, size_t* puOffset, Vector4* pOut, f32 fW)
{
    f32 af[3];
    if (!data.Read(*puOffset, &af)) {
        return false;
    }
    *puOffset += sizeof(af);
    pOut->Set(af[0], af[1], af[2], fW);
    return true;
}

// Whether the string at the offset equals the keyword (nothing consumed).
bool PeekKeyword(const ByteView& data, size_t uOffset, const char* pszKeyword)
{
    // The offset is a by-value copy, so peeking moves nothing. A failed read, as at the end of the
    // data, counts as "not this keyword", which lets a last record end without any.
    char sz[EVENT_STRING_MAX + 1];
    return ReadEventText(data, &uOffset, sz, sizeof(sz)) && std::strcmp(sz, pszKeyword) == 0;
}

// The number behind a type name: [-]digits over the whole rest, else -1.
s32 ParseNumber(const char* psz)
{
    bool bNegative = false;
    if (*psz == '-') {
        bNegative = true;
        ++psz;
    }
    if (*psz == '\0') {
        return -1;
    }
    s64 n = 0;
    for (; *psz != '\0'; ++psz) {
        if (*psz < '0' || *psz > '9') {
            return -1;
        }
        n = n * 10 + (*psz - '0');
        // Clamping after each digit keeps the s64 from overflowing on long digit runs; the result
        // stays within -2147483647..2147483647.
        if (n > 0x7FFFFFFF) {
            n = 0x7FFFFFFF;
        }
    }
    return static_cast<s32>(bNegative ? -n : n);
}

}  // namespace

const char* const kEventKeywords[EVENT_KW_COUNT] = {
    "AdvEvent",    "WarpOut",    "WarpFloor", "PosWarp",     "PosRoom",     "MissionOut", "AppearOut", "AppearOut2",
    "EndOut",      "EffectOut",  "StateChange", "WarpMenu",  "TutorialOut", "EscapeOut",  "ItemOut",
};

const char* GetEventTypeName(s32 iType)
{
    return iType >= 0 && iType < EVENT_TYPE_COUNT ? kTypeNames[iType] : nullptr;
}

s32 GetEventEffectNumber(s32 iIndex)
{
    return iIndex == 0 ? 0 : -1;
}

void EventDef::Clear()
{
    position = Vector4();
    rotation = Vector4();
    scale = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    for (s32& i : aiInt) {
        i = -1;
    }
    // Stays 0 unless the record is one of the two boss event types, which store a name hash here.
    aiInt[EVENT_INT_BOSS_KEY] = 0;
    std::memset(szScene, 0, sizeof(szScene));
    ClearAreaClause(&first);
    ClearAreaClause(&second);
    aiMission[0] = -1;
    aiMission[1] = 0;
    aiMission[2] = 0;
    ClearTimerClause(&end);
}

void ParseEventName(const char* pszName, s32* piType, s32* piNumber)
{
    *piType = EVENT_NONE;
    *piNumber = -1;
    for (s32 t = 0; t < EVENT_TYPE_COUNT; ++t) {
        const size_t n = std::strlen(kTypeNames[t]);
        // A prefix match: "BossEvent12" gives type 3 and number 2, "AreaGoal" gives type 10 and
        // leaves the number at -1.
        if (std::strncmp(pszName, kTypeNames[t], n) == 0) {
            *piType = t;
            if (pszName[n] != '\0') {
                *piNumber = ParseNumber(pszName + n);
            }
            return;
        }
    }
}

f32 EventAngleToRadians(f32 fDegrees)
{
    // At most one full turn is added or taken off: 270 degrees is about 4.712, which comes out as
    // -1.571.
    const f32 a = fDegrees * kEventFormatPi / 180.0f;
    if (a <= -kEventFormatPi) {
        return a + kTwoPi;
    }
    if (a > kEventFormatPi) {
        return a - kTwoPi;
    }
    return a;
}

bool ReadEventRecord(const ByteView& data, size_t* puOffset, EventDef* pDef, s32 iFloor)
{
    pDef->Clear();
    size_t uAt = *puOffset;
    char szName[EVENT_STRING_MAX + 1];
    if (!ReadEventText(data, &uAt, szName, sizeof(szName))) {
        return false;
    }
    s32* ai = pDef->aiInt;
    ParseEventName(szName, &ai[EVENT_INT_TYPE], &ai[EVENT_INT_NUMBER]);
    if (ai[EVENT_INT_TYPE] == EVENT_BOSS_EVENT1 || ai[EVENT_INT_TYPE] == EVENT_BOSS_EVENT2) {
        // The hash covers the whole name with its number, not just the type prefix.
        ai[EVENT_INT_BOSS_KEY] = static_cast<s32>(CalcNameHash(szName));
    }
    if (!ReadVector3(data, &uAt, &pDef->position, 1.0f) || !ReadVector3(data, &uAt, &pDef->rotation, 0.0f) ||
        !ReadVector3(data, &uAt, &pDef->scale, 1.0f)) {
        return false;
    }
    pDef->rotation.Set(EventAngleToRadians(pDef->rotation.x), EventAngleToRadians(pDef->rotation.y),
                       EventAngleToRadians(pDef->rotation.z), 0.0f);

    bool bOk = true;
    // One forward pass: a keyword that repeats or comes after a later one is not consumed, and the
    // next record would start at it.
    for (s32 k = 0; k < EVENT_KW_COUNT && bOk; ++k) {
        if (!PeekKeyword(data, uAt, kEventKeywords[k])) {
            continue;
        }
        // Steps over the keyword that the peek left in place, so the cases start at its values.
        ReadEventText(data, &uAt, nullptr, 0);
        s32 a = 0, b = 0, c = 0;
        switch (k) {
        case EVENT_KW_ADV_EVENT:
            bOk = ReadEventText(data, &uAt, pDef->szScene, EVENT_NAME_BYTES) &&
                  ReadAreaClause(data, &uAt, &pDef->first);
            break;
        case EVENT_KW_WARP_OUT:
            bOk = ReadI32(data, &uAt, &ai[EVENT_INT_PARAM]) && ReadAreaClause(data, &uAt, &pDef->first);
            ai[EVENT_INT_EXTRA] = 99;
            break;
        case EVENT_KW_WARP_FLOOR:
            bOk = ReadI32(data, &uAt, &a) && ReadI32(data, &uAt, &b);
            ai[EVENT_INT_PARAM2] = a;
            ai[EVENT_INT_PARAM] = b;
            // Replaces any number taken from the name: with a first value of 3, floor 5 gives 1
            // and floor 2 gives 0.
            ai[EVENT_INT_NUMBER] = ai[EVENT_INT_EXTRA] = iFloor >= a ? 1 : 0;
            bOk = bOk && ReadAreaClause(data, &uAt, &pDef->first);
            break;
        case EVENT_KW_POS_WARP:
            bOk = ReadI32(data, &uAt, &ai[EVENT_INT_PARAM]);
            break;
        case EVENT_KW_POS_ROOM:
            // The second integer is read only to reach the key behind it; its value is dropped.
            bOk = ReadI32(data, &uAt, &ai[EVENT_INT_PARAM]) && ReadI32(data, &uAt, &a) &&
                  ReadTextKey(data, &uAt, &ai[EVENT_INT_KEY]);
            ai[EVENT_INT_PARAM2] = 0;
            break;
        case EVENT_KW_MISSION_OUT:
            bOk = ReadI32(data, &uAt, &a) && ReadI32(data, &uAt, &b) && ReadI32(data, &uAt, &c);
            // The data order differs from the stored order: 4, 10, 2 in the record become {4, 2,
            // 10}.
            pDef->aiMission[0] = a;
            pDef->aiMission[1] = c;
            pDef->aiMission[2] = b;
            bOk = bOk && ReadAreaClause(data, &uAt, &pDef->first);
            break;
        case EVENT_KW_APPEAR_OUT:
            bOk = ReadAreaClause(data, &uAt, &pDef->first);
            break;
        case EVENT_KW_APPEAR_OUT2:
            bOk = ReadI32(data, &uAt, &a) && ReadAreaClause(data, &uAt, &pDef->second);
            // Set after the clause is read, so nothing that read leaves in the field can replace
            // the mode.
            pDef->second.nJoinMode = a;
            break;
        case EVENT_KW_END_OUT:
            bOk = ReadTimerClause(data, &uAt, &pDef->end);
            break;
        case EVENT_KW_EFFECT_OUT: {
            s8 nAttach = 0;
            bOk = ReadI32(data, &uAt, &a) && data.Read(uAt, &nAttach);
            // Read takes the offset by value, so the single byte must be stepped over by hand.
            uAt += sizeof(s8);
            ai[EVENT_INT_PARAM] = GetEventEffectNumber(a);
            ai[EVENT_INT_PARAM2] = nAttach;
            break;
        }
        case EVENT_KW_TUTORIAL_OUT:
            bOk = ReadI32(data, &uAt, &a) && ReadAreaClause(data, &uAt, &pDef->first);
            ai[EVENT_INT_PARAM] = 12 + a;
            break;
        default:  // StateChange, WarpMenu, EscapeOut, ItemOut
            // Other keywords write this integer too; when a record has several, the one later in
            // the table wins.
            bOk = ReadI32(data, &uAt, &ai[EVENT_INT_PARAM]) && ReadAreaClause(data, &uAt, &pDef->first);
            break;
        }
    }
    if (!bOk) {
        return false;
    }
    // Must follow the loop, since keywords set both fields. Effect index 0 without a clause
    // becomes AREA_ALWAYS; index 5 maps to -1 and its clause stays absent.
    if (ai[EVENT_INT_TYPE] == EVENT_EFFECT && ai[EVENT_INT_PARAM] >= 0 && pDef->first.nKind < 0) {
        pDef->first.nKind = AREA_ALWAYS;
    }
    *puOffset = uAt;
    return true;
}
