// Buffs taken from the "GAMESTATUS" buff rows: rates, refreshing, shared
// effects, heal kinds, the pause of camera-motion shots; and the combat
// statistics built on them.
#include <cstring>

#include "chara/chara_buffs.h"
#include "chara/enemy_links.h"
#include "hits_fixture.h"
#include "tools/game_status_writer.h"

namespace hitstest {
namespace {

using Buffs = HitsTest;

// Builds one buff row for the loader. The duration is in seconds, with 0 meaning an instant buff,
// and an effect of -1 means none.
GameStatusRowDesc BuffRow(u32 uKey, s32 nKind, f32 fValue, s32 nSeconds, s32 nEffect)
{
    CharaBuffDef d{};
    d.uKey = uKey;
    d.nKind = nKind;
    d.fValue = fValue;
    d.nDuration = nSeconds;
    d.nEffectId = nEffect;
    GameStatusRowDesc row;
    row.uKey = uKey;
    const u8* p = reinterpret_cast<const u8*>(&d);
    // The key travels in the row itself, so the data starts after the first 4 bytes of the
    // definition. This holds only while uKey is the first field and 4 bytes long.
    row.data.assign(p + 4, p + sizeof(d));
    return row;
}

void LoadBuffs(const std::vector<GameStatusRowDesc>& rows)
{
    const std::vector<u8> bytes = WriteGameStatus(2, rows);
    LoadGameStatusRows(bytes.data(), bytes.size());
}

// Each buff adds its value minus 1 to a rate of 1: 1.5 gives 1 + 0.5, and -2 then brings it to 1 +
// 0.5 - 3 = -1.5, which the floor lifts to 0.1.
TEST_F(Buffs, KindOneBonusesAreTheEnemysExperienceMultiplier)
{
    LoadBuffs({BuffRow(1, CHARA_BUFF_ENEMY, 1.5f, 10, -1), BuffRow(2, CHARA_BUFF_ENEMY, -2.0f, 10, -1)});
    HitChara c;
    EnemyCharaFacts facts;
    GetEnemyCharaFacts(&c, &facts);
    EXPECT_FLOAT_EQ(facts.fExperienceRate, 1.0f) << "no bonus";
    c.AddBuff(1);
    GetEnemyCharaFacts(&c, &facts);
    EXPECT_FLOAT_EQ(facts.fExperienceRate, 1.5f);
    c.AddBuff(2);
    GetEnemyCharaFacts(&c, &facts);
    EXPECT_FLOAT_EQ(facts.fExperienceRate, 0.1f) << "at least 0.1";
}

// Bonuses are summed, not multiplied: attack is 1 - 0.5 + 0.2 = 0.7, where a product would give
// 0.6, and speed is 1 + 0.5 + 0.5 = 2, not 2.25. The conditions act on top of the buffs: power
// doubles the attack from 70 to 140.
TEST_F(Buffs, RatesAddAsBonusesWithAFloor)
{
    LoadBuffs({BuffRow(1, CHARA_BUFF_ATTACK, 0.5f, 10, -1), BuffRow(2, CHARA_BUFF_ATTACK, 1.2f, 10, -1),
               BuffRow(3, CHARA_BUFF_DEFENCE, -0.5f, 10, -1), BuffRow(4, CHARA_BUFF_SPEED, 1.5f, 10, -1),
               BuffRow(5, CHARA_BUFF_SPEED, 1.5f, 10, -1)});
    HitChara c;
    // Starts at a value no rate can have, to show that the call writes 1 even when it returns
    // false; callers can multiply by the result without checking.
    f32 r = -1.0f;
    EXPECT_FALSE(c.GetBuffRate(CHARA_BUFF_ATTACK, &r));
    EXPECT_EQ(r, 1.0f);
    for (u32 k = 1; k <= 5; ++k) {
        c.AddBuff(k);
    }
    EXPECT_TRUE(c.GetBuffRate(CHARA_BUFF_ATTACK, &r));
    EXPECT_FLOAT_EQ(r, 0.7f);
    EXPECT_TRUE(c.GetBuffRate(CHARA_BUFF_DEFENCE, &r));
    EXPECT_FLOAT_EQ(r, 0.1f) << "below 0 gives 0.1";
    EXPECT_FLOAT_EQ(c.GetBuffRate3(), 2.0f);
    EXPECT_FLOAT_EQ(c.GetAttackPower(0), 70.0f);
    c.SetCondition(CHARA_COND_POWER);
    EXPECT_FLOAT_EQ(c.GetAttackPower(0), 140.0f);
    EXPECT_FLOAT_EQ(c.GetDefence(), 10.0f);
    EXPECT_FLOAT_EQ(c.GetDefenceRate(), 10.0f);
    c.SetCondition(CHARA_COND_GUARD_DOWN);
    EXPECT_FLOAT_EQ(c.GetDefenceRate(), 5.0f);
    // Guard down is still in force: 100 / 1 = 100, then halved to 50.
    c.S().fDefence = 0.0f;
    EXPECT_FLOAT_EQ(c.GetDefenceRate(), 50.0f) << "no defence counts as 1, never a division by 0";
    EXPECT_EQ(c.GetCritical(), c.Stats().fCritical);
    EXPECT_FLOAT_EQ(c.GetLongStep(), 8.0f * c.GetOwnStep());
}

// Adding a key that is already held restarts its time in the same slot and does not play the
// effect again. When the time runs out the slot is emptied and the effect is killed exactly once.
TEST_F(Buffs, RefreshKeepsOneEntryAndOneEffect)
{
    LoadBuffs({BuffRow(7, CHARA_BUFF_ATTACK, 1.5f, 2, 55)});
    HitChara c;
    c.AddBuff(7);
    // The row gives seconds, the entry counts frames, hence the product with the frame rate.
    const f32 fFull = 2.0f * static_cast<f32>(GetFrameRate());
    EXPECT_FLOAT_EQ(c.GetBuffEntry(0).fTimeLeft, fFull);
    c.UpdateBuffs(10.0f);
    c.AddBuff(7);
    EXPECT_FLOAT_EQ(c.GetBuffEntry(0).fTimeLeft, fFull) << "time restarts";
    EXPECT_EQ(c.GetBuffEntry(1).uKey, 0u);
    EXPECT_EQ(m_bank.PlayedIds(), (std::vector<u32>{55u}));
    EXPECT_EQ(m_bank.played[0].pOwner, &c);
    c.UpdateBuffs(fFull);
    EXPECT_EQ(c.GetBuffEntry(0).uKey, 0u);
    EXPECT_EQ(c.GetBuffEntry(0).nEffectId, -1);
    EXPECT_EQ(m_bank.killed, (std::vector<s32>{100}));
}

// Both rows name effect 60, so the second buff takes over the running handle. The buffs last 1 and
// 3 seconds, and the handle may be killed only when no entry refers to it any more.
TEST_F(Buffs, SharedEffectEndsWithTheLastBuff)
{
    LoadBuffs({BuffRow(1, CHARA_BUFF_ATTACK, 1.5f, 1, 60), BuffRow(2, CHARA_BUFF_DEFENCE, 1.5f, 3, 60)});
    HitChara c;
    c.AddBuff(1);
    c.AddBuff(2);
    EXPECT_EQ(m_bank.played.size(), 1u);
    EXPECT_EQ(c.GetBuffEntry(1).hEffect, c.GetBuffEntry(0).hEffect);
    const f32 fRate = static_cast<f32>(GetFrameRate());
    c.UpdateBuffs(fRate);
    EXPECT_EQ(c.GetBuffEntry(0).uKey, 0u);
    EXPECT_TRUE(m_bank.killed.empty()) << "the other buff still shows it";
    c.UpdateBuffs(2.0f * fRate);
    EXPECT_EQ(m_bank.killed, (std::vector<s32>{100}));
}

// An instant buff applies its value inside AddBuff and still plays its effect. A timed one adds
// its value on each update: 10 + 2 + 2 = 14.
TEST_F(Buffs, HealKindsInstantAndTimed)
{
    LoadBuffs({BuffRow(1, CHARA_BUFF_HEAL_HP, 30.0f, 0, 70), BuffRow(2, CHARA_BUFF_HEAL_SP, 2.0f, 1, -1),
               BuffRow(3, CHARA_BUFF_HEAL_HP, 80.0f, 0, -1)});
    HitChara c;
    c.SetHp(50.0f);
    c.SetSp(10.0f);
    c.AddBuff(1);
    EXPECT_FLOAT_EQ(c.GetHp(), 80.0f);
    EXPECT_EQ(c.GetBuffEntry(0).uKey, 0u) << "instant buffs leave no entry";
    EXPECT_EQ(m_bank.PlayedIds(), (std::vector<u32>{70u}));
    c.AddBuff(3);
    EXPECT_FLOAT_EQ(c.GetHp(), 100.0f) << "capped";
    c.AddBuff(2);
    c.UpdateBuffs(1.0f);
    c.UpdateBuffs(1.0f);
    EXPECT_FLOAT_EQ(c.GetSp(), 14.0f) << "every frame";
}

// A heal tick on a character at 0 HP used to bring it back to life.
TEST_F(Buffs, HealsNeverReviveADeadCharacter)
{
    LoadBuffs({BuffRow(1, CHARA_BUFF_HEAL_HP, 5.0f, 2, -1), BuffRow(3, CHARA_BUFF_HEAL_HP, 30.0f, 0, -1)});
    HitChara c;
    c.SetHp(50.0f);
    c.AddBuff(1);
    c.UpdateBuffs(1.0f);
    EXPECT_FLOAT_EQ(c.GetHp(), 55.0f) << "a living character heals each frame";
    // Only one frame of the two-second heal has passed, so it is still running when HP drops to 0
    // and the next update really puts the rule to the test.
    c.SetHp(0.0f);
    c.UpdateBuffs(1.0f);
    EXPECT_TRUE(c.IsDead()) << "the running heal does not revive";
    c.AddBuff(3);
    EXPECT_TRUE(c.IsDead()) << "nor does an instant heal";
    EXPECT_FLOAT_EQ(c.GetHp(), 0.0f);
}

// While the shot plays, neither the heal nor the countdown moves, so a buff loses no time to it.
TEST_F(Buffs, PausedDuringCameraMotionShots)
{
    LoadBuffs({BuffRow(2, CHARA_BUFF_HEAL_SP, 2.0f, 1, -1)});
    HitChara c;
    c.SetCameraMgr(&m_worldCamera);
    c.SetSp(10.0f);
    c.AddBuff(2);
    m_camera.bStream = true;
    c.UpdateBuffs(5.0f);
    EXPECT_FLOAT_EQ(c.GetSp(), 10.0f);
    EXPECT_FLOAT_EQ(c.GetBuffEntry(0).fTimeLeft, static_cast<f32>(GetFrameRate()));
    m_camera.bStream = false;
    // A step of 5 still adds 2 just once, giving 12 and not 20: the heal is applied per update,
    // while the step only shortens the remaining time.
    c.UpdateBuffs(5.0f);
    EXPECT_FLOAT_EQ(c.GetSp(), 12.0f);
}

TEST_F(Buffs, UnknownKeyAndFullSlotsDoNothing)
{
    std::vector<GameStatusRowDesc> rows;
    for (u32 k = 1; k <= 32; ++k) {
        // A value of 1 adds no bonus, so the rate stays at 1 with all slots filled; had key 40
        // found a slot, its value of 3 would have shown at the end.
        rows.push_back(BuffRow(k, CHARA_BUFF_ATTACK, 1.0f, 5, -1));
    }
    LoadBuffs(rows);
    HitChara c;
    c.AddBuff(0);
    c.AddBuff(999);
    EXPECT_EQ(c.GetBuffEntry(0).uKey, 0u);
    for (u32 k = 1; k <= 32; ++k) {
        c.AddBuff(k);
    }
    for (s32 i = 0; i < CHARA_BUFFS; ++i) {
        EXPECT_EQ(c.GetBuffEntry(i).uKey, static_cast<u32>(i + 1));
    }
    // a 33rd different key: the table keeps 32 rows, so a key in a full
    // character must come from a fresh table
    LoadBuffs({BuffRow(40, CHARA_BUFF_ATTACK, 3.0f, 5, -1)});
    c.AddBuff(40);
    f32 r = 0.0f;
    c.GetBuffRate(CHARA_BUFF_ATTACK, &r);
    EXPECT_FLOAT_EQ(r, 1.0f) << "no slot was free";
}

// The shield removes the damage and the break value from the hit but does not reject it:
// ReceiveHit still returns true, so code that depends on a hit having landed keeps working.
TEST_F(Buffs, NoDamageBuffShieldsTheHit)
{
    LoadBuffs({BuffRow(9, CHARA_BUFF_NO_DAMAGE, 1.0f, 5, -1)});
    HitChara c;
    c.AddBuff(9);
    CAtkSpawn s;
    s.fPower = 150.0f;
    s.fBreakDamage = 10.0f;
    s.nReaction = 2;
    s.nHitMode = ATK_HIT_PERSISTENT;
    s.fCritRate = -1.0f;
    ASSERT_TRUE(c.ReceiveHit(MakeAttack(s, 1)));
    EXPECT_EQ(c.HitRecord().fDamageTaken, 0.0f);
    EXPECT_EQ(c.HitRecord().fHitBreak, 0.0f);
    EXPECT_EQ(c.HitRecord().nHitReaction, 2) << "the reaction still happens";
}

}  // namespace
}  // namespace hitstest
