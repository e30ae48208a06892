#include "tools/demo_party_status_writer.h"

#include "data/equip_param.h"
#include "system/name_hash.h"
#include "tools/equip_param_writer.h"

namespace {

// One level row per level: base HP grows by iHpStep a level from iHp, the
// other stats stay. Stat 4 (the critical rate in thousandths) of 20 also
// adds 62.5 HP through the growth rule of these characters.
CharaParamDesc DemoPartyStatus(const char* pszKey, s32 iHp, s32 iHpStep, s16 iAttack, s16 iDefence, s32 iExpStep)
{
    CharaParamDesc desc;
    desc.key.uCharaKey = CalcNameHash(pszKey);
    for (s16 l = 1; l < MAX_LEVEL; ++l) {
        LevelRow r{};
        r.iExpToNext = iExpStep * l;
        r.iLevel = l;
        r.aiBaseStat[0] = static_cast<s16>(iHp + iHpStep * (l - 1));
        r.aiBaseStat[1] = 100;
        r.aiBaseStat[2] = iAttack;
        r.aiBaseStat[3] = iDefence;
        r.aiBaseStat[4] = 20;
        desc.rows.push_back(r);
    }
    return desc;
}

}  // namespace

// The leader ("n00") strikes with attack 10, so its string's hits (powers
// 10 and 14, chara_data_writer.cpp) take 10 and 14 HP off the demo enemies,
// and it gains no levels on the road (no experience to the next); its
// partner strikes a hundred times as hard and needs 100 x level for the
// next one.
// Defence 20 (30 in the second form) against the demo enemies' blows of 50
// leaves about 30 HP a blow: a few percent of the party's HP.
std::vector<u8> WriteDemoPartyStatusTable()
{
    return WriteCharaParam({DemoPartyStatus("n00", 900, 20, 10, 20, 0), DemoPartyStatus("n01", 700, 20, 1000, 20, 100),
                            DemoPartyStatus("g00", 1200, 25, 10, 30, 0), DemoPartyStatus("g01", 1000, 25, 1000, 30, 100)});
}
