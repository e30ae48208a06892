#include "tools/enemy_scene_writer.h"

#include <array>
#include <cstring>

#include "tools/atk_data_writer.h"
#include "tools/demo_fight_ids.h"
#include "tools/table_bytes.h"

namespace {

void Name(CTableBytes& out, const std::string& s)
{
    const size_t n = s.size() < 255 ? s.size() : 255;
    out.U8(u8(n));
    out.Raw(s.data(), n);
}

void F32(CTableBytes& out, f32 f) { out.Raw(&f, 4); }

void AreaClause(CTableBytes& out, const EnemyClauseSpec& c)
{
    out.S32(c.nKind);
    switch (c.nKind) {
    case 3:
    case 12:
    case 5:
    case 15:
    case 16:
    case 17:
    case 18:
        Name(out, c.text);
        break;
    case 7:
    case 9:
        out.S32(c.nButtonMask);
        break;
    case 8:
        out.S32(c.nButtonMask);
        out.S32(c.nValue);
        break;
    default:
        out.S32(c.nValue);
        break;
    }
}

void TimerClause(CTableBytes& out, const EnemyClauseSpec& c)
{
    out.S32(c.nKind);
    if (c.nKind == 3 || c.nKind == 8 || (c.nKind >= 5 && c.nKind <= 7)) {
        Name(out, c.text);
    } else {
        out.S32(c.nValue);
    }
}

}  // namespace

std::vector<u8> BuildEnemySceneBlock(const std::vector<EnemySceneSpec>& scenes, s32 nStageVersion,
                                     s32 nStoredCount)
{
    CTableBytes out;
    out.S32(nStoredCount >= 0 ? nStoredCount : s32(scenes.size()));
    for (const EnemySceneSpec& s : scenes) {
        Name(out, s.name);
        for (f32 f : s.afPosition) {
            F32(out, f);
        }
        for (f32 f : s.afRotationDeg) {
            F32(out, f);
        }
        for (f32 f : s.afScale) {
            F32(out, f);
        }
        size_t nEntries = 0;
        if (s.keyword == "Solo") {
            nEntries = 1;
        } else if (s.keyword == "Group") {
            nEntries = 5;
        }
        if (!s.keyword.empty()) {
            Name(out, s.keyword);
        }
        for (size_t i = 0; i < nEntries; ++i) {
            EnemySceneEntrySpec e;
            e.nCount = 0;
            if (i < s.entries.size()) {
                e = s.entries[i];
            }
            Name(out, e.key);
            Name(out, e.variant);
            out.S32(e.nCount);
            out.S32(e.nLevel);
            F32(out, e.fMinScale);
            F32(out, e.fMaxScale);
            out.S32(e.nStock);
            if (nStageVersion >= 101) {
                out.U8(e.bHasDrop);
                out.S32(e.nDropMode);
            }
        }
        if (nEntries > 0) {
            AreaClause(out, s.appear);
            out.U8(s.bFlag);
        }
        if (s.bAppear2) {
            Name(out, "AppearOut2");
            out.S32(s.nJoinMode);
            AreaClause(out, s.appear2);
        }
        if (s.bEnd) {
            Name(out, "EndOut");
            TimerClause(out, s.end);
        }
    }
    return out.Bytes();
}

namespace {

void PutWord(u8* p, s32 i, s32 v) { std::memcpy(p + 4 * i, &v, 4); }

}  // namespace

namespace {

// The demo enemies' tables share one shape: three distances, one level row
// for every level, and action rows of 16 words.
// Columns of a row: levels, bands 0..3, situation, three conditions,
// weight, limit pair, kind, parameter, chain.
using AiRowWords = std::array<s32, 16>;

// Level 1 takes a row of its own when one is given.
std::vector<u8> BuildDemoAiFile(const s32 (&anDistance)[3], const s32 (&anLevel)[22],
                                const std::vector<AiRowWords>& rows, const s32 (*pLevel1)[22] = nullptr)
{
    AiFileSpec spec;
    std::memcpy(spec.abHead, anDistance, sizeof(anDistance));
    std::array<u8, AI_LEVEL_ROW_BYTES> level = {};
    for (s32 i = 0; i < 22; ++i) {
        PutWord(level.data(), i, anLevel[i]);
    }
    spec.levels.assign(AI_LEVEL_ROWS, level);
    if (pLevel1 != nullptr) {
        for (s32 i = 0; i < 22; ++i) {
            PutWord(spec.levels[0].data(), i, (*pLevel1)[i]);
        }
    }
    for (const AiRowWords& r : rows) {
        std::array<u8, AI_ACTION_ROW_BYTES> row = {};
        for (s32 i = 0; i < 16; ++i) {
            PutWord(row.data(), i, r[size_t(i)]);
        }
        spec.actions.push_back(row);
    }
    return BuildAiFile(spec);
}

}  // namespace

std::vector<u8> BuildDemoBruteAiFile()
{
    // Band 0 ends at 180 units: close enough for its blow to land.
    const s32 anDistance[3] = {180, 600, 1000};
    // Follow-ups 40 % (20 % before a hit), no specials, thinking every
    // 8 to 10 time units near and far.
    const s32 anLevel[22] = {40, 20, 50, 50, 0,  0,  0,  0,  0,  0,  18,
                             18, 18, 18, 18, 18, 18, 18, 18, 18, 0,  0};
    return BuildDemoAiFile(anDistance, anLevel,
                           {// Beyond band 0, whatever the height: close in on the party.
                            {1, 100, 0, 1, 1, 1, 0, 0, 0, 0, 60, -1, -1, 0, -1, 0},
                            // In band 0: strike (its one blow, attack type 0).
                            {1, 100, 1, 0, 0, 0, 0, 0, 0, 0, 60, -1, -1, 6, 1, 0},
                            // In band 0: a short pause between blows.
                            {1, 100, 1, 0, 0, 0, 0, 0, 0, 0, 15, -1, -1, 4, 10, 0}});
}

std::vector<u8> BuildDemoFighterAiFile()
{
    const s32 anDistance[3] = {180, 600, 1000};
    const s32 anLevel[22] = {40, 20, 50, 50, 0,  0,  0,  0,  0,  0,  18,
                             18, 18, 18, 18, 18, 18, 18, 18, 18, 0,  0};
    // The lowest difficulty: no follow-ups, thinking a twelfth as often.
    const s32 anGentle[22] = {0,   0,   50,  50,  0,   0,   0,   0,   0,   0,   216,
                              216, 216, 216, 216, 216, 216, 216, 216, 216, 0,   0};
    return BuildDemoAiFile(
        anDistance, anLevel,
        {// Beyond band 0: close in on the player.
         {2, 100, 0, 1, 1, 1, 0, 0, 0, 0, 60, -1, -1, 0, -1, 0},
         // In band 0: the basic attack (command 1) ...
         {2, 100, 1, 0, 0, 0, 0, 0, 0, 0, 60, -1, -1, 6, 1, 0},
         // ... or a short pause between blows.
         {2, 100, 1, 0, 0, 0, 0, 0, 0, 0, 15, -1, -1, 4, 10, 0},
         // Level 1 closes in as well, and strikes as often as it pauses,
         // each pause a long one: a player who stands still still loses.
         {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 60, -1, -1, 0, -1, 0},
         {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 30, -1, -1, 6, 1, 0},
         {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 30, -1, -1, 4, 120, 0}},
        &anGentle);
}

std::vector<u8> BuildDemoCasterAiFile()
{
    const s32 anDistance[3] = {180, 650, 1000};
    // Both basic attacks possible: a random percentage above 50 takes the
    // blow, otherwise the shot.
    const s32 anLevel[22] = {20, 10, 50, 50, 0,  0,  0,  0,  0,  0,  20,
                             20, 20, 20, 20, 20, 20, 20, 20, 20, 0,  0};
    return BuildDemoAiFile(anDistance, anLevel,
                           {// Far off (bands 2 and 3): come into band 1, shooting range.
                            {1, 100, 0, 0, 1, 1, 0, 0, 0, 0, 60, -1, -1, 1, -1, 0},
                            // In bands 1 and 2, the party on its level: throw a shot
                            // (attack type 1).
                            {1, 100, 0, 1, 1, 0, 0, 1, 0, 0, 50, -1, -1, 6, 2, 0},
                            // In band 1 or 2 with the party above or below: close in.
                            {1, 100, 0, 1, 1, 0, 0, 2, 0, 0, 50, -1, -1, 0, -1, 0},
                            // In band 1: step closer now and then.
                            {1, 100, 0, 1, 0, 0, 0, 0, 0, 0, 10, -1, -1, 0, -1, 0},
                            // Caught in band 0: strike (attack type 0) ...
                            {1, 100, 1, 0, 0, 0, 0, 0, 0, 0, 50, -1, -1, 6, 1, 0},
                            // ... or jump back out of reach (twice at most) ...
                            {1, 100, 1, 0, 0, 0, 0, 0, 0, 0, 25, 2, 0, 7, 2, 0},
                            // ... or back off into band 1 and guard its distance
                            // (twice at most: then it stands and fights).
                            {1, 100, 1, 0, 0, 0, 0, 0, 0, 0, 20, 2, 0, 1, -1, 0}});
}

namespace {

// The demo field's group scene "EnmGroup1": nBrutes brutes at a time and
// nCasters casters after them, each entry with nStock more held back, all
// at level nLevel.
std::vector<u8> DemoGroupSceneBlock(s32 nStageVersion, s32 nBrutes, s32 nCasters, s32 nStock, s32 nLevel)
{
    EnemySceneSpec scene;
    scene.name = "EnmGroup1";
    // The group appears on the demo field's lower floor, in front of the
    // start and inside its two walls (x 300, z 300) and the drop (z -100),
    // so that every enemy can be reached on foot.
    scene.afPosition[0] = -50.0f;
    scene.afPosition[2] = 100.0f;
    scene.afScale[0] = 600.0f;
    scene.afScale[1] = 400.0f;
    scene.afScale[2] = 300.0f;
    auto entry = [&](const char* pszKey, s32 nCount, f32 fMinScale, f32 fMaxScale) {
        EnemySceneEntrySpec e;
        e.key = pszKey;
        e.variant = "h0";
        e.nCount = nCount;
        e.nLevel = nLevel;
        e.fMinScale = fMinScale;
        e.fMaxScale = fMaxScale;
        e.nStock = nStock;
        e.bHasDrop = 1;
        e.nDropMode = 0;
        return e;
    };
    scene.entries = {entry(DEMO_BRUTE_KEY, nBrutes, 0.9f, 1.1f), entry(DEMO_CASTER_KEY, nCasters, 1.0f, 1.0f)};
    scene.appear.nKind = 0;  // the leader inside the box
    return BuildEnemySceneBlock({scene}, nStageVersion);
}

}  // namespace

std::vector<u8> BuildDemoEnemySceneBlock(s32 nStageVersion, s32 nCrowd)
{
    // Two brutes at a time with one more after, then a caster with one more.
    if (nCrowd > 0) {
        return DemoGroupSceneBlock(nStageVersion, nCrowd - nCrowd / 3, nCrowd / 3, 0, 2);
    }
    return DemoGroupSceneBlock(nStageVersion, 2, 1, 1, 2);
}

std::vector<u8> BuildDemoTowerEnemySceneBlock(s32 nStageVersion, s32 iFloor)
{
    const s32 f = iFloor < 0 ? 0 : (iFloor > TOWER_DEMO_FLOORS - 1 ? TOWER_DEMO_FLOORS - 1 : iFloor);
    // Floor 1 is the first quest's fight; every ten floors one more brute at
    // a time, every twenty one more caster, and the level rises by one a floor.
    return DemoGroupSceneBlock(nStageVersion, 2 + f / 10, 1 + f / 20, 1, 2 + f);
}

std::vector<u8> BuildDemoVsEnemySceneBlock(s32 nStageVersion)
{
    EnemySceneSpec scene;
    scene.name = "EnmSolo1";
    // One opponent, ahead of the start and off to one side, turned to face
    // the start's way. Its box covers the whole arena: the opponent appears
    // as the fight begins. The VS flow puts the opponent's character in
    // place of "en_vs".
    for (s32 i = 0; i < 3; ++i) {
        scene.afPosition[i] = DEMO_VS_OPPONENT[i];
    }
    scene.afRotationDeg[1] = 180.0f;
    scene.afScale[0] = 800.0f;
    scene.afScale[1] = 400.0f;
    scene.afScale[2] = 800.0f;
    scene.keyword = "Solo";
    scene.entries = {EnemySceneEntrySpec{.key = "en_vs", .variant = "h0", .nCount = 1, .nLevel = 1, .nStock = 0}};
    scene.appear.nKind = 0;  // the leader inside the box
    return BuildEnemySceneBlock({scene}, nStageVersion);
}

std::vector<u8> BuildDemoStage2EnemySceneBlock(s32 nStageVersion)
{
    // Two waves on the ground of the first stage's group: two brutes and a
    // caster, then, once that group is cleared, one more brute; then the
    // boss. Brutes throw
    // out a medal as they vanish (drop mode 0), the caster leaves a key item
    // (drop mode 2).
    auto entry = [](const char* pszKey, s32 nCount, s32 nDropMode, f32 fMinScale = 0.9f, f32 fMaxScale = 1.1f) {
        EnemySceneEntrySpec e;
        e.key = pszKey;
        e.variant = "h0";
        e.nCount = nCount;
        e.nLevel = 2;
        e.fMinScale = fMinScale;
        e.fMaxScale = fMaxScale;
        e.nStock = 0;
        e.bHasDrop = 1;
        e.nDropMode = nDropMode;
        return e;
    };
    EnemySceneSpec first;
    first.name = "EnmGroup1";
    first.afPosition[0] = -50.0f;
    first.afPosition[2] = 100.0f;
    first.afScale[0] = 600.0f;
    first.afScale[1] = 400.0f;
    first.afScale[2] = 300.0f;
    first.entries = {entry(DEMO_BRUTE_KEY, 2, 0), entry(DEMO_CASTER_KEY, 1, 2)};
    first.appear.nKind = 0;  // the leader inside the box
    EnemySceneSpec second = first;
    second.name = "EnmGroup2";
    second.entries = {entry(DEMO_BRUTE_KEY, 1, 0)};
    second.appear.nKind = 4;  // group scene 1 cleared
    second.appear.nValue = 1;
    // Once the last brute is down the beasts' leader comes, alone, where
    // the stage's boss scene will stand it (the field's origin, at the foot
    // of the ramp, facing the ground), a head taller than its brutes.
    EnemySceneSpec boss;
    boss.name = "EnmBoss3";
    boss.afPosition[2] = 0.0f;
    boss.afRotationDeg[1] = 0.0f;
    boss.afScale[0] = 600.0f;
    boss.afScale[1] = 400.0f;
    boss.afScale[2] = 300.0f;
    boss.keyword = "Solo";
    boss.entries = {entry(DEMO_BOSS_KEY, 1, 0, 1.4f, 1.4f)};
    boss.appear.nKind = 4;  // group scene 2 cleared
    boss.appear.nValue = 2;
    return BuildEnemySceneBlock({first, second, boss}, nStageVersion);
}

std::vector<u8> BuildDemoDeepEnemySceneBlock(s32 nStageVersion)
{
    // The first stage's wave (two brutes at a time with one more after, then
    // a caster with one more), fleeing up from the deep; once it is cleared the warden of the deep comes, alone,
    // further towards the hall's far end, taller than any brute.
    EnemySceneSpec group;
    group.name = "EnmGroup1";
    group.afPosition[0] = -50.0f;
    group.afPosition[2] = -100.0f;  // ahead of the start, towards the far end
    group.afScale[0] = 600.0f;
    group.afScale[1] = 400.0f;
    group.afScale[2] = 300.0f;
    auto entry = [](const char* pszKey, s32 nCount, s32 nStock, f32 fMinScale, f32 fMaxScale) {
        EnemySceneEntrySpec e;
        e.key = pszKey;
        e.variant = "h0";
        e.nCount = nCount;
        e.nLevel = 2;
        e.fMinScale = fMinScale;
        e.fMaxScale = fMaxScale;
        e.nStock = nStock;
        e.bHasDrop = 1;
        e.nDropMode = 0;
        return e;
    };
    group.entries = {entry(DEMO_BRUTE_KEY, 2, 1, 0.9f, 1.1f), entry(DEMO_CASTER_KEY, 1, 1, 1.0f, 1.0f)};
    group.appear.nKind = 0;  // the leader inside the box
    EnemySceneSpec boss;
    boss.name = "EnmBoss2";
    boss.afPosition[2] = -250.0f;  // facing the party at the start
    boss.afRotationDeg[1] = 0.0f;
    boss.afScale[0] = 600.0f;
    boss.afScale[1] = 400.0f;
    boss.afScale[2] = 300.0f;
    boss.keyword = "Solo";
    boss.entries = {entry(DEMO_DEEP_BOSS_KEY, 1, 0, 1.5f, 1.5f)};
    boss.appear.nKind = 4;  // group scene 1 cleared
    boss.appear.nValue = 1;
    return BuildEnemySceneBlock({group, boss}, nStageVersion);
}
