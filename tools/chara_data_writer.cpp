#include "tools/chara_data_writer.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <utility>

#include "chara/action_tables.h"
#include "chara/ccharacter.h"
#include "chara/motion_event_keys.h"
#include "data/item_tables.h"
#include "system/name_hash.h"
#include "tools/atk_data_writer.h"
#include "tools/chara_level_param_writer.h"
#include "tools/ccatwriter.h"
#include "tools/chara_model_demo_writer.h"
#include "tools/physics_param_writer.h"
#include "tools/costume_break_writer.h"
#include "tools/demo_fight_ids.h"
#include "tools/demo_names.h"
#include "tools/demo_party_status_writer.h"
#include "tools/enemy_scene_writer.h"

namespace {

// The action row of death number 1, the body lying after its dying motion.
constexpr s32 kDeadLyingRow = 81;

template <class T>
void Append(std::vector<u8>* pOut, const T& v)
{
    const size_t n = pOut->size();
    pOut->resize(n + sizeof(T));
    std::memcpy(pOut->data() + n, &v, sizeof(T));
}

std::vector<u8> CountHead(s32 nCount)
{
    std::vector<u8> out(16, 0);
    std::memcpy(out.data(), &nCount, 4);
    return out;
}

}  // namespace

CharaAttachEntry MakeCharaAttach(u32 uKey, u32 uFlags, f32 fAngleX, f32 fAngleY, f32 fAngleZ)
{
    CharaAttachEntry e{};
    e.uKey = uKey;
    e.uFlags = uFlags;
    e.afAngle[0] = fAngleX;
    e.afAngle[1] = fAngleY;
    e.afAngle[2] = fAngleZ;
    return e;
}

std::vector<u8> WriteCharaAttachItem(const std::vector<CharaAttachEntry>& entries, s32 nStatedCount)
{
    std::vector<u8> out = CountHead(nStatedCount);
    for (const CharaAttachEntry& e : entries) {
        Append(&out, e);
    }
    return out;
}

std::vector<u8> WriteCharaAttachItem(const std::vector<CharaAttachEntry>& entries)
{
    return WriteCharaAttachItem(entries, static_cast<s32>(entries.size()));
}

std::vector<u8> WriteCharaScale(const CharaScaleHead& head, const std::vector<CharaScaleEntry>& entries)
{
    std::vector<u8> out;
    Append(&out, head);
    for (const CharaScaleEntry& e : entries) {
        Append(&out, e);
    }
    return out;
}

CharaDemoRecord MakeCharaDemoRecord(s32 iSlot, s32 iMotion, s32 iParam)
{
    CharaDemoRecord r{};
    r.anWord[DEMO_W_SLOT] = iSlot;
    r.anWord[DEMO_W_MOTION] = iMotion;
    r.anWord[DEMO_W_PARAM] = iParam;
    r.anWord[DEMO_W_FLAG_OWNER] = -1;
    r.anWord[DEMO_W_HP] = -1;
    r.anWord[DEMO_W_AIR] = -1;
    r.anWord[DEMO_W_LEADER_HP] = -1;
    r.anWord[DEMO_W_LEADER_AIR] = -1;
    return r;
}

std::vector<u8> WriteCharaDemoParam(const std::vector<CharaDemoRecord>& records, s32 nStatedCount)
{
    std::vector<u8> out = CountHead(nStatedCount);
    for (const CharaDemoRecord& r : records) {
        Append(&out, r);
    }
    return out;
}

std::vector<u8> WriteCharaDemoParam(const std::vector<CharaDemoRecord>& records)
{
    return WriteCharaDemoParam(records, static_cast<s32>(records.size()));
}

std::vector<u8> WriteFacialData(const FacialDataDesc& desc)
{
    FacialHead head{};
    head.nEyes = desc.nStatedEyes != -1 ? desc.nStatedEyes : static_cast<s32>(desc.eyes.size());
    head.nMouths = desc.nStatedMouths != -1 ? desc.nStatedMouths : static_cast<s32>(desc.mouths.size());
    head.nExpressions =
        desc.nStatedExpressions != -1 ? desc.nStatedExpressions : static_cast<s32>(desc.expressions.size());
    std::vector<u8> out;
    Append(&out, head);
    for (const FacialPattern& p : desc.eyes) {
        Append(&out, p);
    }
    for (const FacialPattern& p : desc.mouths) {
        Append(&out, p);
    }
    for (const FacialExpressionData& e : desc.expressions) {
        Append(&out, e);
    }
    return out;
}

namespace {

struct PackItem {
    u32 uSection;
    std::string sName;
    std::vector<u8> bytes;
};

PackItem DataItem(const char* pszName, std::vector<u8> bytes) { return {CAT_SECTION_DATA, pszName, std::move(bytes)}; }
PackItem PhysicsItem(const char* pszName, std::vector<u8> bytes)
{
    return {static_cast<u32>(PHYS_FILE_SECTION), pszName, std::move(bytes)};
}

// A model or motion file and (for models) its texture set under one name.
void AddModel(std::vector<PackItem>* pItems, const std::string& sName, std::vector<u8> model, DemoLookId eLook,
              s32 nTextures)
{
    pItems->push_back({CAT_SECTION_MODEL, sName, std::move(model)});
    pItems->push_back({CAT_SECTION_TEXTURE, sName, WriteDemoCharaTextures(eLook, nTextures)});
}

void AddBodyMotions(std::vector<PackItem>* pItems)
{
    for (const char* psz : DemoBodyMotionNames()) {
        pItems->push_back({CAT_SECTION_MOTION, psz, WriteDemoBodyMotion(psz)});
    }
}

bool WriteArchive(const std::string& sFolder, const std::string& sPath, const std::vector<PackItem>& items)
{
    CCatWriter w;
    for (const PackItem& item : items) {
        w.File(item.uSection, item.sName, item.bytes);
    }
    w.NameTable();
    const std::vector<u8> bytes = w.Build();
    const std::filesystem::path path = std::filesystem::path(sFolder) / sPath;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* pFile = std::fopen(path.string().c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bWritten;
}

// One attack of the demo party's ground string: the action row's motion,
// a hit window with its shape in front of the body, one hit with hit-stop
// and shakes, and a cancel window the next step of the string may take.
AtkActionEntry DemoCharaAttack(s32 nMotion, s32 nPower, s32 nHitEffect, s32 nHitCue)
{
    AtkActionEntry e;
    AtkMotionRow motion = {};
    motion.nMotion = nMotion;
    motion.fSpeed = 1.0f;
    motion.fEnd = -1.0f;
    motion.fBlend = 2.0f;
    e.motionRows = {motion};
    AtkAttackRow attack = {};
    attack.fHitStart = 2.0f;
    attack.fHitEnd = 8.0f;
    attack.fRowEnd = 14.0f;
    attack.fCancelStart = 4.0f;
    attack.fCancelEnd = -1.0f;
    e.attackRows = {attack};
    AtkHitShape shape = {};
    shape.nSource = -1;
    shape.afOffset[1] = 60.0f;
    shape.afOffset[2] = 60.0f;
    shape.fRadius = 120.0f;  // a wide sweep
    e.hitShapes = {shape};
    AtkHitRow hit = {};
    hit.fStart = 2.0f;
    hit.fEnd = 8.0f;
    hit.nHitCount = 1;
    hit.nPower = nPower;
    hit.nReaction = 1;
    hit.nCue = nHitCue;
    hit.nCueSet = -1;
    // A spark burst and a ring at the point of the hit.
    hit.anHitEffect[0] = nHitEffect;
    hit.anHitEffect[1] = DEMO_FX_HIT_RING;
    hit.nOwnerShake = 2;
    hit.nVictimShake = 3;
    hit.fHitStopCode = 65540.0f;  // the fixed step of three frames
    hit.nShapeFirst = 0;
    hit.nShapeLast = 0;
    e.hitRows = {hit};
    return e;
}

// The first step's shot: a wave thrown forward from the chest that
// stops at the first wall and ends in a short blast where it stops.
void AddDemoShot(AtkActionEntry* pEntry)
{
    AtkShotPattern pattern = {};
    pattern.nShape = 0;
    pattern.fRadius = 40.0f;
    pattern.bWallEnd = 1;
    pattern.bCarries = 1;
    AtkShotBurst burst = {};
    burst.nShape = 0;
    burst.nEffect = static_cast<s32>(DEMO_FX_HIT_RING);
    burst.fLife = 12.0f;
    burst.nHits = 1;
    burst.fInterval = 10.0f;
    burst.nPower = 4;
    burst.nReaction = 1;
    burst.nCue = 2;  // the blast (DEMO_BLAST_CUE)
    burst.nCueSet = -1;
    burst.anHitEffect[0] = static_cast<s32>(DEMO_FX_HIT);
    burst.anHitEffect[1] = -1;
    burst.fHitStopCode = 65538.0f;
    burst.fRadius = 80.0f;
    AtkShotRow row = {};
    row.fFire = 6.0f;
    row.fLife = 30.0f;
    row.nEffect = static_cast<s32>(DEMO_FX_SWING);
    row.afOffset[1] = 80.0f;
    row.afOffset[2] = 40.0f;
    row.afDir[2] = 12.0f;  // its length is the speed per frame unit
    row.nHits = 1;
    row.fInterval = 10.0f;
    row.nPower = 6;
    row.nReaction = 1;
    row.nCue = 1;
    row.nCueSet = -1;
    row.anHitEffect[0] = static_cast<s32>(DEMO_FX_HIT);
    row.anHitEffect[1] = static_cast<s32>(DEMO_FX_HIT_RING);
    row.fHitStopCode = 65538.0f;
    row.nPatternFirst = 0;
    row.nPatternLast = 0;
    row.nBurstFirst = 0;
    row.nBurstLast = 0;
    pEntry->shotPatterns = {pattern};
    pEntry->shotBursts = {burst};
    pEntry->shotRows = {row};
}

// A build-up of status condition nCondition over the whole attack: enough
// in one hit to pass the demo enemy's threshold.
AtkFrameEvent DemoConditionEvent(s32 nCondition, f32 fAmount)
{
    AtkFrameEvent ev = {};
    ev.nKind = 8;
    ev.fStart = 0.0f;
    ev.fEnd = -1.0f;  // to the end of the attack
    ev.uValue = static_cast<u32>(nCondition);
    ev.afValue[1] = fAmount;
    return ev;
}

// Name conditions that every demo fighter passes: the striker's key, its
// second name and its weapon's form name each differ from a name no
// character has, and the other's key likewise (no other: passes).
std::vector<AtkNameCondRow> DemoNameConds()
{
    const u32 uNobody = CalcNameHash("nobody");
    std::vector<AtkNameCondRow> rows;
    for (const auto& [nKind, nSubject] : {std::pair{2, 0}, std::pair{0, 0}, std::pair{3, 0}, std::pair{2, 1}}) {
        AtkNameCondRow row = {};
        row.nFrom = 0;
        row.nTo = -1;
        row.nKind = nKind;
        row.nSubject = nSubject;
        row.uNameKey = uNobody;
        row.nCompare = 1;  // different
        rows.push_back(row);
    }
    return rows;
}

// A buff the attack gives its striker as frame fFrame passes.
// Its flag conditions (0: none) both have to hold.
AtkStatusRow DemoSelfBuff(const char* pszBuff, f32 fFrame, s32 nState0 = 0, s32 nState1 = 0)
{
    AtkStatusRow row = {};
    row.head.nState0 = nState0;
    row.head.nState1 = nState1;
    row.fFrame = fFrame;
    row.uBuffKey = CalcNameHash(pszBuff);
    row.nTarget = 0;
    return row;
}

// The five skills of a form (skill k is step k of row 0 of combo group 4,
// entry kDemoSkillEntryFirst + k), each on the skills' rising cut with the
// heavy blow's spark and sound: 0 "Rising slash" a strong cut in front,
// 1 "Whirlwind" a sweep all round, 2 "Piercing thrust" a long reach, 3
// "Shield bash" a blow that stuns, 4 "Flash step" a quick light cut.
constexpr s32 kDemoSkillEntryFirst = 2;

void AddDemoSkills(AtkFileSpec* pSpec)
{
    ComboRow skills = {};
    for (s32 k = 0; k < SKILLS_PER_CHARA; ++k) {
        skills[size_t(k)] = AtkComboStep{19, kDemoSkillEntryFirst + k, 1, 0, 0};
        AtkActionEntry e = DemoCharaAttack(DEMO_SKILL_ACTION_ROW, 24, DEMO_FX_HEAVY_HIT, 1);
        e.attackRows[0].fHitStart = 4.0f;
        e.attackRows[0].fHitEnd = 10.0f;
        e.hitRows[0].fStart = 4.0f;
        e.hitRows[0].fEnd = 10.0f;
        pSpec->entries.push_back(e);
    }
    AtkActionEntry* pSkill = &pSpec->entries[size_t(kDemoSkillEntryFirst)];
    // Whirlwind: a full circle round the striker, 220 units out.
    AtkHitShape& round = pSkill[1].hitShapes[0];
    round.nKind = 1;
    round.afOffset[0] = round.afOffset[1] = round.afOffset[2] = 0.0f;
    round.fRadius = 220.0f;
    round.fSectorHeight = 200.0f;
    round.nAngle = 360;
    pSkill[1].hitRows[0].nPower = 18;
    // Piercing thrust: a ball far out in front.
    pSkill[2].hitShapes[0].afOffset[2] = 160.0f;
    pSkill[2].hitShapes[0].fRadius = 100.0f;
    pSkill[2].hitRows[0].nPower = 30;
    // Shield bash: a stun with the blow.
    pSkill[3].hitRows[0].nPower = 20;
    pSkill[3].frameEvents = {DemoConditionEvent(CHARA_COND_STUN, 150.0f)};
    // Flash step: a light cut with the first step's spark and sound.
    pSkill[4].hitRows[0].nPower = 14;
    pSkill[4].hitRows[0].nCue = 0;
    pSkill[4].hitRows[0].anHitEffect[0] = static_cast<s32>(DEMO_FX_HIT);
    // A skill ends its string (nothing follows it); swung at full HP it
    // focuses the striker, who regains some of the SP it cost.
    for (s32 k = 0; k < SKILLS_PER_CHARA; ++k) {
        pSkill[k].statusRows = {DemoSelfBuff("buff_focus", 4.0f, 8, 2)};
    }
    pSpec->combo[4] = {skills};
}

// The party's attack file: a two-step ground string on the first attack
// button (request code 2), entries 0 and 1 on action rows 20 and 21; the
// second step hits harder, with a heavier spark and sound; the first step
// also throws a shot. The second attack button (request code 3) starts the
// heavy entry alone: a heavy blow wears the costume, stuns what it hits and
// gives the striker the "buff_might" buff.
AtkFileSpec DemoCharaAttackSpec()
{
    AtkFileSpec spec;
    ComboRow first = {};
    first[0] = AtkComboStep{2, 0, 1, 0, 0x3};  // goes on to step 0 or 1 of the next row
    first[1] = AtkComboStep{3, 1, 1, 0, 0};
    ComboRow second = {};
    second[0] = AtkComboStep{2, 1, 1, 0, 0};
    // The first swing held to the end of its charge (request code 14) lets
    // the heavy entry out.
    second[1] = AtkComboStep{14, 1, 1, 0, 0};
    spec.combo[0] = {first, second};
    spec.sound.cues = {DEMO_HIT_CUE, DEMO_HEAVY_HIT_CUE, DEMO_BLAST_CUE};
    // A hit strikes at power x attack / 10: with the leader's attack of 21
    // at level 10 the string takes some 21 and 29 HP, the shot 13 and its
    // blast 8.
    spec.entries = {DemoCharaAttack(20, 10, DEMO_FX_HIT, 0), DemoCharaAttack(21, 14, DEMO_FX_HEAVY_HIT, 1)};
    AddDemoShot(&spec.entries[0]);
    // The wave leaves from the blade: the first weapon's root, 60 up along
    // it, and flies the way the striker faces.
    AtkShotRow& wave = spec.entries[0].shotRows[0];
    wave.nOrigin = 1;
    wave.uOriginNode = CalcNameHash("wroot");
    wave.afOffset[0] = 0.0f;
    wave.afOffset[1] = 60.0f;
    wave.afOffset[2] = 0.0f;
    spec.entries[1].frameEvents = {DemoConditionEvent(CHARA_COND_STUN, 150.0f)};
    // The heavy blow sweeps a wide arc in front of the striker rather than a
    // ball: 150 degrees, 200 units out, 200 high.
    AtkHitShape& arc = spec.entries[1].hitShapes[0];
    arc.nKind = 1;
    arc.afOffset[0] = arc.afOffset[1] = arc.afOffset[2] = 0.0f;
    arc.fRadius = 200.0f;
    arc.fSectorHeight = 200.0f;
    arc.nAngle = 150;
    AtkStatusRow might = {};
    might.fFrame = 2.0f;
    might.uBuffKey = CalcNameHash("buff_might");
    might.nTarget = 0;  // the striker itself
    // With it a quicker step (the same ring shows for both), and the light
    // first step regains a little SP as it swings.
    spec.entries[1].statusRows = {might, DemoSelfBuff("buff_swift", 2.0f)};
    // The SP comes back only while the striker is fresh (HP at 75 % or more)
    // and not charged.
    spec.entries[0].statusRows = {DemoSelfBuff("buff_focus", 2.0f, 9, 7)};
    // The striker's state shapes what the blows give it besides: a light
    // swing held to the end of its charge regains SP whatever the HP; the
    // second blow, struck as the string's next step (after a swing of
    // either button) with HP under half, regains SP as well; struck with HP
    // under a quarter it hardens the striker (a last stand), and struck
    // while the striker is answering a blow it took, it regains SP too.
    spec.entries[0].statusRows.push_back(DemoSelfBuff("buff_focus", 2.0f, 3));
    spec.entries[1].statusRows.push_back(DemoSelfBuff("buff_focus", 2.0f, 15, 11));
    spec.entries[1].statusRows.push_back(DemoSelfBuff("buff_guard", 2.0f, 12));
    spec.entries[1].statusRows.push_back(DemoSelfBuff("buff_focus", 2.0f, 14));
    // The first attack button held from the first swing's start charges it
    // (input kind 2: the first button, open to the swing's end) for 20.
    AtkInputRow charge = {};
    charge.fStart = 0.0f;
    charge.fEnd = -1.0f;
    charge.fCharge = 20.0f;
    charge.nInputKind = 2;
    charge.nNoJump = 1;
    charge.nLevel = 1;
    spec.entries[0].inputRows = {charge};
    AddDemoSkills(&spec);
    for (AtkActionEntry& e : spec.entries) {
        e.nameConds = DemoNameConds();
    }
    // The form-change special (request code 23) strikes with the heavy entry.
    ComboRow special = {};
    special[0] = AtkComboStep{23, 1, 1, 0, 0};
    spec.combo[5] = {special};
    return spec;
}

// An enemy's blow: the action row's motion, a hit window with its shape
// in front of the body reaching fReach units, one hit with the enemy hit's
// effect and sound, turning towards its target as it swings. With the
// enemies' attack of 10 its power of 50 strikes at 50, which the story
// pair's defence (about 30 at its first level of 10, 40 in the second form,
// a point more a level) brings to 20 HP or less: a few percent of the
// party's HP, so a fight costs some HP. (At level 1, under the charm, the
// pair's defence of about 20 lets 30 through, and the crowds of the tower's
// last floors can fell one of them.) Every hit taken also wears the struck
// character's costume and fills its gauge, as the party's own heavy blows
// do.
constexpr s32 kDemoEnemyBlowPower = 50;

AtkActionEntry DemoEnemyBlow(s32 nMotion, f32 fReach)
{
    AtkActionEntry e =
        DemoCharaAttack(nMotion, kDemoEnemyBlowPower, static_cast<s32>(DEMO_FX_ENEMY_HIT), 0);
    e.attackRows[0].fTurnSpeed = 0.25f;
    e.hitShapes[0].afOffset[1] = 80.0f;
    e.hitShapes[0].afOffset[2] = fReach * 0.5f;
    e.hitShapes[0].fRadius = fReach * 0.5f + 20.0f;
    e.hitRows[0].anHitEffect[1] = -1;
    e.hitRows[0].nReaction = 0;  // a flinch, never a fall
    e.hitRows[0].nOwnerShake = 0;
    e.hitRows[0].nVictimShake = 1;
    e.hitRows[0].fHitStopCode = 65537.0f;
    return e;
}

// The caster's shot: an orb thrown from the chest that flies 14 units a
// frame unit for 50, homing on the leader, stops at the first wall and
// bursts there; the orb
// strikes as a blow, its burst a little lighter.
AtkActionEntry DemoEnemyShot(s32 nMotion)
{
    AtkActionEntry e = DemoEnemyBlow(nMotion, 0.0f);
    e.hitShapes.clear();
    e.hitRows.clear();
    AddDemoShot(&e);
    AtkShotRow& row = e.shotRows[0];
    row.fFire = 5.0f;
    row.fLife = 50.0f;
    // Thrown from the chest: its node on the body, 40 out in front of it.
    row.uOriginNode = CalcNameHash("chest");
    row.afOffset[1] = 0.0f;
    row.afOffset[2] = 40.0f;
    row.afDir[2] = 14.0f;
    row.nPower = kDemoEnemyBlowPower;
    // It bends towards the party's leader while the leader stays within a
    // half-turn cone ahead of it (degrees a frame unit: pitch, yaw).
    row.afHoming[0] = 1.5f;
    row.afHoming[1] = 3.0f;
    row.nHomingCone = 90;
    row.nHomingBonus = 2;
    row.nCue = 0;
    row.anHitEffect[0] = static_cast<s32>(DEMO_FX_ENEMY_HIT);
    row.anHitEffect[1] = -1;
    row.nReaction = 0;
    row.fHitStopCode = 65537.0f;
    AtkShotBurst& burst = e.shotBursts[0];
    burst.nPower = 40;
    burst.nCue = 1;  // the blast
    burst.anHitEffect[0] = static_cast<s32>(DEMO_FX_ENEMY_HIT);
    burst.nReaction = 0;
    burst.fHitStopCode = 65537.0f;
    return e;
}

// The brute's attack file: a two-blow string on request code 2 (attack
// type 0), a cut and then a sweep.
AtkFileSpec DemoBruteAttackSpec()
{
    AtkFileSpec spec;
    ComboRow first = {};
    first[0] = AtkComboStep{2, 0, 1, 0, 0x1};
    ComboRow second = {};
    second[0] = AtkComboStep{2, 1, 1, 0, 0};
    spec.combo[0] = {first, second};
    spec.sound.cues = {DEMO_ENEMY_HIT_CUE};
    spec.entries = {DemoEnemyBlow(20, 170.0f), DemoEnemyBlow(21, 170.0f)};
    // The sweep is a club's reach: a segment from the chest out to the reach
    // with 50 units around it.
    AtkHitShape& club = spec.entries[1].hitShapes[0];
    club.nKind = 2;
    club.afOffset[0] = 0.0f;
    club.afOffset[1] = 80.0f;
    club.afOffset[2] = 0.0f;
    club.afSegEnd[0] = 0.0f;
    club.afSegEnd[1] = 80.0f;
    club.afSegEnd[2] = 170.0f;
    club.fRadius = 50.0f;
    // The sweep hardens the brute for a moment, one time in two (its attack
    // roll below 50).
    spec.entries[1].statusRows = {DemoSelfBuff("buff_guard", 2.0f, 25)};
    for (AtkActionEntry& e : spec.entries) {
        e.nameConds = DemoNameConds();
    }
    return spec;
}

// A boss's attack file: the brute's string, its opening cut swung with a
// boss's weight one time in three (its attack roll below 30; else the cut
// is the brute's flinch). The beasts' leader's heavy cut throws the struck
// one back off its feet (reaction 2: it flies a short way from the boss,
// lands, lies a moment and gets up); the deep's warden's flings it up into
// the air (reaction 7: up, over and down, then up again). A fighter whose
// break charge still holds only slides back on its feet.
AtkFileSpec DemoBossAttackSpec(bool bFling)
{
    AtkFileSpec spec = DemoBruteAttackSpec();
    std::vector<AtkHitRow>& rows = spec.entries[0].hitRows;
    rows[0].head.nState0 = 18;  // attack roll 30 or more
    AtkHitRow heavy = rows[0];
    heavy.head.nState0 = 23;  // attack roll under 30
    heavy.nReaction = bFling ? 7 : 2;
    heavy.afKnock[0] = 0.0f;
    heavy.afKnock[1] = bFling ? 20.0f : 6.0f;
    heavy.afKnock[2] = bFling ? 6.0f : 12.0f;
    heavy.fKeep = 0.85f;
    rows.push_back(heavy);
    return spec;
}

// The caster's attack file: a blow on request code 2 (attack type 0) and a
// shot on request code 3 (attack type 1), both on the first row.
AtkFileSpec DemoCasterAttackSpec()
{
    AtkFileSpec spec;
    ComboRow row = {};
    row[0] = AtkComboStep{2, 0, 1, 0, 0};
    row[1] = AtkComboStep{3, 1, 1, 0, 0};
    spec.combo[0] = {row};
    spec.sound.cues = {DEMO_ENEMY_HIT_CUE, DEMO_BLAST_CUE};
    spec.entries = {DemoEnemyBlow(21, 150.0f), DemoEnemyShot(20)};
    // Once it is hurt (HP under 75 %) its shot quickens its step for a
    // while.
    spec.entries[1].statusRows = {DemoSelfBuff("buff_swift", 4.0f, 10)};
    return spec;
}

// An attachment shown from the load, held at a body node: offset from the
// node, turned by the angles (degrees), at full size.
CharaAttachEntry DemoAttachAt(const char* pszKey, const char* pszNode, const std::array<f32, 3>& offset,
                              f32 fAngleX = 0.0f, f32 fAngleY = 0.0f, f32 fAngleZ = 0.0f)
{
    CharaAttachEntry e = MakeCharaAttach(CalcNameHash(pszKey), CHARA_ATTACH_SHOWN_AT_LOAD, fAngleX, fAngleY, fAngleZ);
    e.auAttachA[0] = CalcNameHash(pszNode);
    for (s32 k = 0; k < 3; ++k) {
        std::memcpy(&e.auAttachA[3 + k], &offset[size_t(k)], 4);
        const f32 fOne = 1.0f;
        std::memcpy(&e.auAttachB[k], &fOne, 4);
    }
    return e;
}

// The secondary-motion files: a hair strand over the head model's two
// nodes, the bust tuning over the body's "hips" and "head", and a costume
// strand and a two-strand cloth over the body's nodes (1 "hips", 3 "chest").
// No physics kind is ever switched on, so they tune chains that the models'
// own motion drives.
void AddPhysicsFiles(std::vector<PackItem>* pModel, std::vector<PackItem>* pCostume)
{
    pModel->push_back(PhysicsItem("physics_here", WritePhysHairFile({MakePhysHairParam(0, 0, CalcNameHash("root")),
                                                                   MakePhysHairParam(0, 1, CalcNameHash("face"))})));
    const f32 afMin[3] = {-2.0f, -2.0f, -1.0f};
    const f32 afMax[3] = {2.0f, 2.0f, 3.0f};
    pModel->push_back(PhysicsItem("physics_bust", WritePhysBustFile(0.3f, 0.85f, afMin, afMax, CalcNameHash("head"),
                                                                 CalcNameHash("hips"))));
    // Skirt type 0: the skirt grid is looked for (the demo body has none).
    pCostume->push_back(PhysicsItem(
        "physics_cos", WritePhysCosFile(MakePhysCosHeader(0),
                                        {MakePhysCosParam(1, 0, 0, 1), MakePhysCosParam(1, 0, 1, 3),
                                         MakePhysCosParam(PHYS_TYPE_CLOTH, 0, 0, 1),
                                         MakePhysCosParam(PHYS_TYPE_CLOTH, 0, 1, 3),
                                         MakePhysCosParam(PHYS_TYPE_CLOTH, 1, 0, 0),
                                         MakePhysCosParam(PHYS_TYPE_CLOTH, 1, 1, 3)})));
}

}  // namespace

// A fighter's level rows, one for each VS difficulty (level = difficulty + 1:
// the VS opponent takes the row of its level). The story stats rebuild hit
// points, attack and defence from the character table, so for the party
// only the rest counts, alike in every row: the body's radius (the
// playable's default body of 70), which is also the width of its ground
// shadow, its height and its walking speed.
// The opponent's figures follow the fighter's build in the character table:
// six tenths of its first level's HP and a tenth more a difficulty, twice
// its attack and 20 more, and 10 more a difficulty, and no defence, since
// the player's fighter strikes with the table's attack of a few tens. A blow
// of the demo's string (powers 10 and 14) by the leader at level 10 (attack
// 21) takes some 21 and 29 HP off the opponent; the opponent's own string,
// less the leader's defence of 31, some 20 to 100 by its build and the
// difficulty: a match is a fight of some tens of blows a side.
std::vector<u8> BuildDemoFighterParam(const std::string& sKey)
{
    DemoStartFigures start;
    if (!FindDemoStartFigures(sKey.c_str(), &start)) {
        start = DemoStartFigures{DEMO_FIGHTER_DEFAULT_HP, DEMO_FIGHTER_DEFAULT_ATTACK, 0};
    }
    CharaLevelParamSpec spec;
    for (s16 nLevel = 1; nLevel <= DEMO_VS_LEVELS; ++nLevel) {
        CharaLevelRow row = MakeCharaLevelRow(nLevel);
        row.nMaxHp = start.iHp * (5 + nLevel) / 10;
        row.nAttack = static_cast<s16>(2 * start.iAttack + 10 * nLevel + 20);
        row.nDefence = 0;
        row.nRadius = 70;
        row.nHeight = 160;
        row.fMoveSpeed = 48.0f;
        row.nAbility = -1;
        spec.rows.push_back(row);
    }
    return BuildCharaLevelParamFile(spec);
}

namespace {

// The party's attack rows do more as they play: the light swing (row 20)
// lights a ring at the body for its first frames, shouts and shakes the
// camera; the heavy blow (row 21) draws the camera in, blurs the screen and
// slows its own swing; the skills' row does some of each.
void AddDemoAttackKeys(ActionFileSpec* pAction)
{
    auto listsOf = [pAction](s32 iRow) -> ActionEventSpec& {
        for (auto& row : pAction->events) {
            if (row.first == iRow) {
                return row.second;
            }
        }
        pAction->events.push_back({iRow, ActionEventSpec{}});
        return pAction->events.back().second;
    };
    ActionEventSpec& light = listsOf(20);
    const MotionEffectKey ring{0, 1.0f, 5.0f, static_cast<s32>(DEMO_FX_HIT_RING), 0};
    AppendRecord(&light.lists[MOTION_EVENT_EFFECTS], &ring, sizeof(ring));
    const MotionFacialKey shout{0, 1.0f, CalcNameHash("shout"), 1};
    AppendRecord(&light.lists[MOTION_EVENT_FACIAL_KEYS], &shout, sizeof(shout));
    const MotionShakeKey shake{0, 3.0f, 1, 1};
    AppendRecord(&light.lists[MOTION_EVENT_SHAKES], &shake, sizeof(shake));
    ActionEventSpec& heavy = listsOf(21);
    const MotionCameraKey closer{0, 1.0f, 8.0f, 0, {0.0f, 40.0f, -60.0f}, 2, 2};
    AppendRecord(&heavy.lists[MOTION_EVENT_CAMERA_KEYS], &closer, sizeof(closer));
    const MotionBlurKey blur{2.0f, 6.0f, 0.5f, 0.6f, 0};
    AppendRecord(&heavy.lists[MOTION_EVENT_BLURS], &blur, sizeof(blur));
    const MotionSpeedKey slow{0, 2.0f, 6.0f, 0.7f};
    AppendRecord(&heavy.lists[MOTION_EVENT_SPEED_KEYS], &slow, sizeof(slow));
    // A skill lights the ring at the body as it crouches, shouts, blurs the
    // screen as it springs up and shakes the camera as it lands.
    ActionEventSpec& skill = listsOf(DEMO_SKILL_ACTION_ROW);
    AppendRecord(&skill.lists[MOTION_EVENT_EFFECTS], &ring, sizeof(ring));
    AppendRecord(&skill.lists[MOTION_EVENT_FACIAL_KEYS], &shout, sizeof(shout));
    const MotionBlurKey rising{4.0f, 10.0f, 0.5f, 0.6f, 0};
    AppendRecord(&skill.lists[MOTION_EVENT_BLURS], &rising, sizeof(rising));
    const MotionShakeKey landing{0, 11.0f, 1, 1};
    AppendRecord(&skill.lists[MOTION_EVENT_SHAKES], &landing, sizeof(landing));
}

// One character's four archives, named after its key.
bool WriteDemoChara(const std::string& sFolder, const std::string& sKey)
{
    CharaScaleHead scale{};
    scale.nCount = 2;
    CharaDemoRecord demo = MakeCharaDemoRecord(0, 12, 1);
    demo.anWord[DEMO_W_HP] = 30;
    FacialDataDesc facial;
    facial.eyes = {FacialPattern{3, {0, 1, 2}}};
    facial.mouths = {FacialPattern{1, {3, 0, 0}}, FacialPattern{1, {4, 0, 0}}};
    facial.expressions = {FacialExpressionData{CalcNameHash("normal"), 0, 0, {0, 0}},
                          FacialExpressionData{CalcNameHash("shout"), 0, 1, {0, 0}}};
    std::vector<PackItem> costume;
    std::vector<PackItem> model = {
        DataItem("CHARA_PARAM", BuildDemoFighterParam(sKey)),
        DataItem("CHARA_ACC", WriteCharaAttachItem({DemoAttachAt("acc_ring", "fore_l", {1.0f, -22.0f, 0.0f})})),
        DataItem("CHARA_SCALE",
                 WriteCharaScale(scale, {{0, 0, 1.0f, 1.0f, 1.0f}, {CalcNameHash("head"), 0, 1.1f, 1.1f, 1.1f}})),
        DataItem("DEMO_PARAM", WriteCharaDemoParam({demo})), DataItem("FACIAL", WriteFacialData(facial))};
    // The party's second forms ("g00", "g01") look like their first forms;
    // every other fighter wears its own colours.
    const s32 iKeyIndex = std::atoi(sKey.c_str() + 1) + (sKey[0] == 'g' ? 10 : 0);
    const DemoLookId eLook = DemoLookOfKey(iKeyIndex);
    AddPhysicsFiles(&model, &costume);
    AddModel(&model, "HEAD", WriteDemoCharaHead(eLook), eLook, 2);
    AddModel(&model, "acc_ring", WriteDemoCharaAccessory(), eLook, 1);
    bool bOk = WriteArchive(sFolder, "chara/" + sKey + "_h0.cat", model);
    // The costume breaks in three stages: the whole costume (body, coat,
    // shoulder guards), then the coat without the guards, then the body
    // alone; texture entry 0 is lent to the shreds.
    const StageTable stages = MakeStageTable(
        3, 0, {MakeStageRecord({0, 1, 2}, {0}), MakeStageRecord({0, 1}, {0}), MakeStageRecord({0}, {0})});
    costume.push_back(
        DataItem("COS_ACC", WriteCharaAttachItem({DemoAttachAt("ribbon", "head", {0.0f, 22.0f, -9.0f}, -30.0f)})));
    costume.push_back(DataItem("BREAK", WriteCostumeBreak(stages)));
    AddModel(&costume, "BODY", WriteDemoCharaBody(eLook), eLook, 2);
    AddModel(&costume, "ribbon", WriteDemoCharaAccessory(), eLook, 1);
    bOk = bOk && WriteArchive(sFolder, "chara/" + sKey + "_c0.cat", costume);
    // The motion pack: action, attack and AI tables of their current
    // versions and the body motions the action table names.
    // "n00" starts its dust effect (effect number 0 of its own effect pack)
    // as it walks or dashes.
    ActionFileSpec action = DemoCharaActionSpec(sKey == "n00" ? 0 : -1);
    // A fallen party member has no lying motion (the enemies' looping one):
    // once its dying motion ends it leaves the field and the partner takes
    // over, or the party is down.
    action.rows[kDeadLyingRow].anWord[0] = -1;
    action.auAttach[0] = CalcNameHash(("wep_" + sKey).c_str());
    AddDemoAttackKeys(&action);
    // The costume-break actions turn the camera round the character (camera
    // motion 0); the break scene waits for it with the cut-in up.
    action.motionLists[7] = {CalcNameHash(DEMO_COSBRK_CAM_NAME)};
    for (s32 iNo : {0, 1}) {
        const ActionMotionPair* pPair = FindActionMotionPair(GetBuiltinActionMotionMap(), 9, iNo);
        if (pPair != nullptr && pPair->nMotion >= 0 && pPair->nMotion < ACTION_ROW_COUNT) {
            action.rows[size_t(pPair->nMotion)].anWord[7] = 0;
        }
    }
    const AtkFileSpec attack = DemoCharaAttackSpec();
    std::vector<PackItem> motion = {DataItem("ANIME", BuildActionFile(action)),
                                    DataItem("ATTACK", BuildAttackFile(attack)),
                                    DataItem("AI", BuildDemoFighterAiFile())};
    AddBodyMotions(&motion);
    motion.push_back({CAT_SECTION_CAMERA, DEMO_COSBRK_CAM_NAME, WriteDemoCostumeBreakCamera()});
    bOk = bOk && WriteArchive(sFolder, "chara/" + sKey + "_m0.cat", motion);
    // The character's own weapon in the right hand; one holding two has the
    // second, its own copy under a key of its own, in the left.
    const s32 iChara = iKeyIndex % 10;
    const std::string sWeapon = "wep_" + sKey;
    const std::string sLeft = sWeapon + "_l";
    std::vector<CharaAttachEntry> grips = {DemoAttachAt(sWeapon.c_str(), "fore_r", {-1.0f, -28.0f, 2.0f}, 80.0f)};
    if (DemoCharaHoldsTwoWeapons(iChara)) {
        grips.push_back(DemoAttachAt(sLeft.c_str(), "fore_l", {1.0f, -28.0f, 2.0f}, 80.0f));
    }
    std::vector<PackItem> weapon = {DataItem("WEAPON_PARAM", WriteCharaAttachItem(grips))};
    AddModel(&weapon, sWeapon, WriteDemoCharaWeapon(iChara), eLook, 1);
    if (DemoCharaHoldsTwoWeapons(iChara)) {
        AddModel(&weapon, sLeft, WriteDemoCharaWeapon(iChara), eLook, 1);
    }
    return bOk && WriteArchive(sFolder, "weapon/" + sWeapon + ".cat", weapon);
}

// A demo enemy's one level row (every spawn level finds it): its stats,
// and the reward of its defeat: the experience it gives the party and the
// range of its money, whose hundreds are thrown out as coins.
// A handful of the party's string (some 20 and 30 HP a hit at the party's
// first level of 10) defeats either kind.
std::vector<u8> BuildDemoEnemyParam(s32 nMaxHp, f32 fMoveSpeed, u32 uExperience, s16 nMoneyLow, s16 nMoneyHigh)
{
    CharaLevelRow row = MakeCharaLevelRow(1);
    row.nMaxHp = nMaxHp;
    row.nAttack = 10;
    row.nDefence = 0;
    row.nPushResist = 10;
    row.nPushPower = 10;
    row.nRadius = 40;
    row.nHeight = 160;
    row.nCondBase = 100;
    row.nChargeBase = 0;
    row.fMoveSpeed = fMoveSpeed;
    row.nAbility = -1;
    row.uMoveWord = uExperience;
    row.nMoveWord1 = nMoneyLow;
    row.nMoveWord2 = nMoneyHigh;
    CharaLevelParamSpec spec;
    spec.rows.push_back(row);
    return BuildCharaLevelParamFile(spec);
}

// A boss's scene camera: its scene action (category 9, number iSceneNo)
// turns camera motion 0 of its pack, the image given.
struct DemoSceneCamera {
    s32 iSceneNo = -1;
    std::vector<u8> image;
};

// One demo enemy: a model pack (its stats and body; without a costume pack
// the body comes from the model pack) and a motion pack (actions with their
// events, attacks, AI table, the body motions and, for a boss, its scene camera).
bool WriteDemoEnemy(const std::string& sFolder, const std::string& sKey, DemoLookId eLook,
                    std::vector<u8> param, const AtkFileSpec& attack, std::vector<u8> ai,
                    DemoSceneCamera sceneCamera = {})
{
    std::vector<PackItem> model = {DataItem("CHARA_PARAM", std::move(param))};
    AddModel(&model, "BODY", WriteDemoCharaBody(eLook), eLook, 1);
    bool bOk = WriteArchive(sFolder, "chara/" + sKey + "_h0.cat", model);
    ActionFileSpec action = DemoCharaActionSpec();
    if (sceneCamera.iSceneNo >= 0) {
        action.motionLists[7] = {CalcNameHash(DEMO_BOSS_SCENE_CAM_NAME)};
        const ActionMotionPair* pPair = FindActionMotionPair(GetBuiltinActionMotionMap(), 9, sceneCamera.iSceneNo);
        if (pPair != nullptr && pPair->nMotion >= 0 && pPair->nMotion < ACTION_ROW_COUNT) {
            action.rows[size_t(pPair->nMotion)].anWord[7] = 0;
        }
    }
    std::vector<PackItem> motion = {DataItem("ANIME", BuildActionFile(action)),
                                    DataItem("ATTACK", BuildAttackFile(attack)), DataItem("AI", std::move(ai))};
    AddBodyMotions(&motion);
    if (sceneCamera.iSceneNo >= 0) {
        motion.push_back({CAT_SECTION_CAMERA, DEMO_BOSS_SCENE_CAM_NAME, std::move(sceneCamera.image)});
    }
    return bOk && WriteArchive(sFolder, "chara/" + sKey + "_m0.cat", motion);
}

}  // namespace

// The demo party: characters 0 and 1, each in its first and its second
// (transformed) form; the two demo enemy kinds, the beasts' leader and the
// deep's warden.
bool WriteDemoCharaFiles(const std::string& sFolder)
{
    // Every VS fighter: the party's two characters in both forms and the
    // other entrants the VS grid offers.
    bool bOk = true;
    for (s32 k = 0; k < DEMO_VS_FIGHTER_COUNT; ++k) {
        bOk = bOk && WriteDemoChara(sFolder, DemoFighterKey(k));
    }
    bOk = bOk && WriteDemoEnemy(sFolder, DEMO_BRUTE_KEY, DEMO_LOOK_E00, BuildDemoEnemyParam(80, 32.0f, 60, 100, 300),
                                DemoBruteAttackSpec(), BuildDemoBruteAiFile());
    bOk = bOk && WriteDemoEnemy(sFolder, DEMO_CASTER_KEY, DEMO_LOOK_E01, BuildDemoEnemyParam(60, 36.0f, 80, 200, 200),
                                DemoCasterAttackSpec(), BuildDemoCasterAiFile());
    // Four brutes' worth of hit points, slower on its feet, and a richer
    // reward.
    bOk = bOk && WriteDemoEnemy(sFolder, DEMO_BOSS_KEY, DEMO_LOOK_E00, BuildDemoEnemyParam(320, 28.0f, 300, 500, 900),
                                DemoBossAttackSpec(false), BuildDemoBruteAiFile(),
                                {DEMO_BOSS_SCENE_ACTION, WriteDemoBossSceneCamera()});
    // The deep's warden: five brutes' worth of hit points, the slowest on
    // its feet, the richest reward.
    bOk = bOk && WriteDemoEnemy(sFolder, DEMO_DEEP_BOSS_KEY, DEMO_LOOK_E02,
                                BuildDemoEnemyParam(400, 26.0f, 400, 600, 1200), DemoBossAttackSpec(true),
                                BuildDemoBruteAiFile(), {DEMO_DEEP_BOSS_SCENE_ACTION, WriteDemoDeepBossSceneCamera()});
    return bOk;
}
