#include "stage/event_format.h"

#include <cstring>

#include "system/name_hash.h"

namespace {

const char* const kTypeNames[EVENT_TYPE_COUNT] = {
    "Start",     "ClearPos",   "CosBreakPos",  "BossEvent1", "BossEvent2", "Goal",     "WarpPos",   "Effect",
    "BossJump",  "AreaCheck",  "AreaGoal",     "AreaEscape", "AreaTutorial", "AreaItem", "AreaAdv", "AreaHelp",
    "AreaTalk",  "AreaDock",   "AreaWarp",     "AreaFloor",  "AreaMission", "AreaState", "AreaMenu",
};

constexpr f32 kPi = 3.1415927f;
constexpr f32 kTwoPi = 6.2831855f;

template <class T>
const u8* ReadValue(const u8* p, const u8* pEnd, T* pOut)
{
    if (p == nullptr || pEnd < p || static_cast<size_t>(pEnd - p) < sizeof(T)) {
        return nullptr;
    }
    std::memcpy(pOut, p, sizeof(T));
    return p + sizeof(T);
}

const u8* ReadVector3(const u8* p, const u8* pEnd, Vector4* pOut, f32 fW)
{
    f32 af[3];
    p = ReadValue(p, pEnd, &af);
    if (p != nullptr) {
        pOut->Set(af[0], af[1], af[2], fW);
    }
    return p;
}

// Whether the string at p equals the keyword (nothing consumed).
bool PeekKeyword(const u8* p, const u8* pEnd, const char* pszKeyword)
{
    char sz[EVENT_STRING_MAX + 1];
    return ReadEventString(p, pEnd, sz, sizeof(sz)) != nullptr && std::strcmp(sz, pszKeyword) == 0;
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

void EventAreaClause::Clear()
{
    for (Vector4& v : aCorner) {
        v = Vector4();
    }
    iKind = -1;
    iValue = 0;
    iButtonMask = 0;
    std::memset(szFlag, 0, sizeof(szFlag));
    iJoinMode = 0;
}

void EventTimerClause::Clear()
{
    iKind = -1;
    iValue = 0;
    fTimer = 0.0f;
    std::memset(szFlag, 0, sizeof(szFlag));
}

void EventDef::Clear()
{
    position = Vector4();
    rotation = Vector4();
    scale = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    for (s32& i : aiInt) {
        i = -1;
    }
    aiInt[EVENT_INT_BOSS_KEY] = 0;
    std::memset(szScene, 0, sizeof(szScene));
    first.Clear();
    second.Clear();
    aiMission[0] = -1;
    aiMission[1] = 0;
    aiMission[2] = 0;
    end.Clear();
}

const u8* ReadEventString(const u8* p, const u8* pEnd, char* pszOut, s32 iCapacity)
{
    s8 nLength = 0;
    p = ReadValue(p, pEnd, &nLength);
    if (p == nullptr || nLength < 0 || nLength > EVENT_STRING_MAX || pEnd - p < nLength) {
        return nullptr;
    }
    if (pszOut != nullptr && iCapacity > 0) {
        const s32 n = nLength < iCapacity - 1 ? nLength : iCapacity - 1;
        std::memcpy(pszOut, p, static_cast<size_t>(n));
        pszOut[n] = '\0';
    }
    return p + nLength;
}

namespace {

const u8* ReadStringKey(const u8* p, const u8* pEnd, s32* piOut)
{
    char sz[EVENT_STRING_MAX + 1];
    p = ReadEventString(p, pEnd, sz, sizeof(sz));
    if (p != nullptr) {
        *piOut = static_cast<s32>(CalcNameHash(sz));
    }
    return p;
}

}  // namespace

const u8* ReadAreaClause(const u8* p, const u8* pEnd, EventAreaClause* pClause)
{
    p = ReadValue(p, pEnd, &pClause->iKind);
    if (p == nullptr) {
        return nullptr;
    }
    switch (pClause->iKind) {
    case AREA_KEY_CLEARED:
    case AREA_KEY_ALIVE:
        return ReadStringKey(p, pEnd, &pClause->iValue);
    case AREA_FLAG_SET:
    case AREA_FLAG_SET2:
    case AREA_FLAG_CLEAR:
    case AREA_IN_FLAG_SET:
    case AREA_IN_FLAG_CLEAR:
        return ReadEventString(p, pEnd, pClause->szFlag, EVENT_NAME_BYTES);
    case AREA_IN_BUTTON:
    case AREA_BUTTON:
        return ReadValue(p, pEnd, &pClause->iButtonMask);
    case AREA_CHECK_BUTTON:
        p = ReadValue(p, pEnd, &pClause->iButtonMask);
        return ReadValue(p, pEnd, &pClause->iValue);
    default:
        return ReadValue(p, pEnd, &pClause->iValue);
    }
}

const u8* ReadTimerClause(const u8* p, const u8* pEnd, EventTimerClause* pClause)
{
    p = ReadValue(p, pEnd, &pClause->iKind);
    if (p == nullptr) {
        return nullptr;
    }
    switch (pClause->iKind) {
    case 3:
    case 8:
        return ReadStringKey(p, pEnd, &pClause->iValue);
    case 5:
    case 6:
    case 7:
        return ReadEventString(p, pEnd, pClause->szFlag, EVENT_NAME_BYTES);
    default:
        return ReadValue(p, pEnd, &pClause->iValue);
    }
}

void ParseEventName(const char* pszName, s32* piType, s32* piNumber)
{
    *piType = EVENT_NONE;
    *piNumber = -1;
    for (s32 t = 0; t < EVENT_TYPE_COUNT; ++t) {
        const size_t n = std::strlen(kTypeNames[t]);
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
    const f32 a = fDegrees * kPi / 180.0f;
    if (a <= -kPi) {
        return a + kTwoPi;
    }
    if (a > kPi) {
        return a - kTwoPi;
    }
    return a;
}

const u8* ReadEventRecord(const u8* p, const u8* pEnd, EventDef* pDef, s32 iFloor)
{
    pDef->Clear();
    char szName[EVENT_STRING_MAX + 1];
    p = ReadEventString(p, pEnd, szName, sizeof(szName));
    if (p == nullptr) {
        return nullptr;
    }
    s32* ai = pDef->aiInt;
    ParseEventName(szName, &ai[EVENT_INT_TYPE], &ai[EVENT_INT_NUMBER]);
    if (ai[EVENT_INT_TYPE] == EVENT_BOSS_EVENT1 || ai[EVENT_INT_TYPE] == EVENT_BOSS_EVENT2) {
        ai[EVENT_INT_BOSS_KEY] = static_cast<s32>(CalcNameHash(szName));
    }
    p = ReadVector3(p, pEnd, &pDef->position, 1.0f);
    p = ReadVector3(p, pEnd, &pDef->rotation, 0.0f);
    p = ReadVector3(p, pEnd, &pDef->scale, 1.0f);
    if (p == nullptr) {
        return nullptr;
    }
    pDef->rotation.Set(EventAngleToRadians(pDef->rotation.x), EventAngleToRadians(pDef->rotation.y),
                       EventAngleToRadians(pDef->rotation.z), 0.0f);

    for (s32 k = 0; k < EVENT_KW_COUNT && p != nullptr; ++k) {
        if (!PeekKeyword(p, pEnd, kEventKeywords[k])) {
            continue;
        }
        p = ReadEventString(p, pEnd, nullptr, 0);
        s32 a = 0, b = 0, c = 0;
        switch (k) {
        case EVENT_KW_ADV_EVENT:
            p = ReadEventString(p, pEnd, pDef->szScene, EVENT_NAME_BYTES);
            p = ReadAreaClause(p, pEnd, &pDef->first);
            break;
        case EVENT_KW_WARP_OUT:
            p = ReadValue(p, pEnd, &ai[EVENT_INT_PARAM]);
            ai[EVENT_INT_EXTRA] = 99;
            p = ReadAreaClause(p, pEnd, &pDef->first);
            break;
        case EVENT_KW_WARP_FLOOR:
            p = ReadValue(p, pEnd, &a);
            p = ReadValue(p, pEnd, &b);
            ai[EVENT_INT_PARAM2] = a;
            ai[EVENT_INT_PARAM] = b;
            ai[EVENT_INT_NUMBER] = ai[EVENT_INT_EXTRA] = iFloor >= a ? 1 : 0;
            p = ReadAreaClause(p, pEnd, &pDef->first);
            break;
        case EVENT_KW_POS_WARP:
            p = ReadValue(p, pEnd, &ai[EVENT_INT_PARAM]);
            break;
        case EVENT_KW_POS_ROOM:
            p = ReadValue(p, pEnd, &ai[EVENT_INT_PARAM]);
            p = ReadValue(p, pEnd, &a);
            ai[EVENT_INT_PARAM2] = 0;
            p = ReadStringKey(p, pEnd, &ai[EVENT_INT_KEY]);
            break;
        case EVENT_KW_MISSION_OUT:
            p = ReadValue(p, pEnd, &a);
            p = ReadValue(p, pEnd, &b);
            p = ReadValue(p, pEnd, &c);
            pDef->aiMission[0] = a;
            pDef->aiMission[1] = c;
            pDef->aiMission[2] = b;
            p = ReadAreaClause(p, pEnd, &pDef->first);
            break;
        case EVENT_KW_APPEAR_OUT:
            p = ReadAreaClause(p, pEnd, &pDef->first);
            break;
        case EVENT_KW_APPEAR_OUT2:
            p = ReadValue(p, pEnd, &a);
            p = ReadAreaClause(p, pEnd, &pDef->second);
            pDef->second.iJoinMode = a;
            break;
        case EVENT_KW_END_OUT:
            p = ReadTimerClause(p, pEnd, &pDef->end);
            break;
        case EVENT_KW_EFFECT_OUT: {
            s8 nAttach = 0;
            p = ReadValue(p, pEnd, &a);
            p = ReadValue(p, pEnd, &nAttach);
            ai[EVENT_INT_PARAM] = GetEventEffectNumber(a);
            ai[EVENT_INT_PARAM2] = nAttach;
            break;
        }
        case EVENT_KW_TUTORIAL_OUT:
            p = ReadValue(p, pEnd, &a);
            ai[EVENT_INT_PARAM] = 12 + a;
            p = ReadAreaClause(p, pEnd, &pDef->first);
            break;
        default:  // StateChange, WarpMenu, EscapeOut, ItemOut
            p = ReadValue(p, pEnd, &ai[EVENT_INT_PARAM]);
            p = ReadAreaClause(p, pEnd, &pDef->first);
            break;
        }
    }
    if (p == nullptr) {
        return nullptr;
    }
    if (ai[EVENT_INT_TYPE] == EVENT_EFFECT && ai[EVENT_INT_PARAM] >= 0 && pDef->first.iKind < 0) {
        pDef->first.iKind = AREA_ALWAYS;
    }
    return p;
}
