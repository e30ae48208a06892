#include "tools/demo_party_status_writer.h"

#include <cstring>

#include "data/equip_param.h"
#include "system/name_hash.h"
#include "tools/equip_param_writer.h"

namespace {

// A character's figures at level 1 and how they grow: base HP by iHpStep a
// level, attack and defence by iStatStep a level; SP and stat 4 (the
// critical rate in thousandths, shown as speed) stay.
struct StatusLine {
    const char* pszKey;
    s32 iHp;
    s32 iHpStep;
    s16 iSp;
    s16 iAttack;
    s16 iDefence;
    s16 iSpeed;
    s16 iStatStep;
    s32 iExpStep;
};

// SP counts in thousands, as the skill window's pips and the gauge's cells
// show it: the table's SP figures are hundreds of a thirtieth of that.
constexpr s16 kSpScale = 30;
// The SP each of a form's skills costs, by skill number: one, two, one and
// three pips in the skill window (skill 4 has no row: it costs nothing).
constexpr s16 kSkillCost[SKILL_STEP_COUNT] = {1000, 2000, 1500, 3000};

// One level row per level; the experience to the next level is
// iExpStep x level (0: the character gains no levels).
CharaParamDesc DemoStatus(const StatusLine& s)
{
    CharaParamDesc desc;
    desc.key.uCharaKey = CalcNameHash(s.pszKey);
    for (s32 k = 0; k < SKILL_STEP_COUNT; ++k) {
        desc.aSteps[k] = SkillStep{1, kSkillCost[k]};
    }
    for (s16 l = 1; l < MAX_LEVEL; ++l) {
        LevelRow r{};
        r.iExpToNext = s.iExpStep * l;
        r.iLevel = l;
        r.aiBaseStat[0] = static_cast<s16>(s.iHp + s.iHpStep * (l - 1));
        r.aiBaseStat[1] = static_cast<s16>(s.iSp * kSpScale);
        r.aiBaseStat[2] = static_cast<s16>(s.iAttack + s.iStatStep * (l - 1));
        r.aiBaseStat[3] = static_cast<s16>(s.iDefence + s.iStatStep * (l - 1));
        r.aiBaseStat[4] = s.iSpeed;
        desc.rows.push_back(r);
    }
    return desc;
}

// SP below is in the table's hundreds (3000 SP for the leader: a skill of
// each of its first two slots and no more until it earns SP again).
// Every character has a build of its own and grows a level at a time:
// attack and defence by iStatStep, HP by iHpStep, the next level's
// experience 100 x level. The story pair starts at level 10: there the
// leader ("n00", Aster), a sword's balance, has 21 attack, 31 defence and
// about 1180 HP; its partner ("n01", Mia), lighter and quicker, 20 attack,
// 29 defence and 1035 HP. Their string (powers 10 and 14,
// chara_data_writer.cpp) takes some 20 and 30 HP a hit off the demo
// enemies: a brute falls to a handful of blows, a chief to a long string of
// them. Stat 4 (the critical rate in thousandths, shown as speed) also adds
// 3.125 HP a point through their growth rule. Their defence against the
// demo enemies' blows of 50 leaves about 20 HP a blow: a few percent of the
// party's HP.
// The other eight: the sturdy (Rook, Bram, Tobias) slow with much HP and
// defence, the quick (Selene, Ivy, Nell, Wren) light with a high speed, the
// learned (Corin, and Tobias and Wren, whose speed turns into SP) with more
// SP. Every second form has 300 HP, 20 SP, 4 attack, 10 defence and 4
// speed more, and 5 HP more a level.
constexpr StatusLine kStatus[] = {
    {"n00", 900, 24, 100, 12, 22, 20, 1, 100},    {"n01", 780, 20, 110, 11, 20, 24, 1, 100},
    {"g00", 1200, 29, 120, 16, 32, 24, 1, 100},   {"g01", 1080, 25, 130, 15, 30, 28, 1, 100},
    {"n02", 980, 24, 90, 14, 26, 14, 1, 100},     {"g02", 1280, 29, 110, 18, 36, 18, 1, 100},
    {"n03", 760, 18, 120, 12, 16, 28, 1, 100},    {"g03", 1060, 23, 140, 16, 26, 32, 1, 100},
    {"n04", 1020, 30, 80, 18, 24, 12, 1, 100},    {"g04", 1320, 35, 100, 22, 34, 16, 1, 100},
    {"n05", 700, 16, 110, 13, 14, 32, 1, 100},    {"g05", 1000, 21, 130, 17, 24, 36, 1, 100},
    {"n06", 820, 20, 140, 11, 18, 18, 1, 100},    {"g06", 1120, 25, 160, 15, 28, 22, 1, 100},
    {"n07", 740, 18, 100, 12, 15, 26, 1, 100},    {"g07", 1040, 23, 120, 16, 25, 30, 1, 100},
    {"n08", 1100, 28, 60, 10, 30, 10, 1, 100},    {"g08", 1400, 33, 80, 14, 40, 14, 1, 100},
    {"n09", 660, 14, 90, 12, 12, 30, 1, 100},     {"g09", 960, 19, 110, 16, 22, 34, 1, 100},
};

}  // namespace

std::vector<u8> WriteDemoPartyStatusTable()
{
    std::vector<CharaParamDesc> charas;
    for (const StatusLine& s : kStatus) {
        charas.push_back(DemoStatus(s));
    }
    return WriteCharaParam(charas);
}

bool FindDemoStartFigures(const char* pszKey, DemoStartFigures* pOut)
{
    for (const StatusLine& s : kStatus) {
        if (pszKey != nullptr && std::strcmp(s.pszKey, pszKey) == 0) {
            pOut->iHp = s.iHp;
            pOut->iAttack = s.iAttack;
            pOut->iDefence = s.iDefence;
            return true;
        }
    }
    return false;
}
