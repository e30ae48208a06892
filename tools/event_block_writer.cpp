#include "tools/event_block_writer.h"

#include <cstring>
#include <string>

#include "system/pad_input.h"
#include "tools/demo_fight_ids.h"

namespace {

template <class T>
void Put(std::vector<u8>* pOut, T value)
{
    u8 b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    pOut->insert(pOut->end(), b, b + sizeof(T));
}

void PutString(std::vector<u8>* pOut, const std::string& s)
{
    const size_t n = s.size() > 255 ? 255 : s.size();
    pOut->push_back(static_cast<u8>(n));
    pOut->insert(pOut->end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

CEventBlockWriter& CEventBlockWriter::Record(const std::string& name, Vec3 position, Vec3 rotation, Vec3 scale)
{
    ++m_nCount;
    PutString(&m_bytes, name);
    for (const Vec3& v : {position, rotation, scale}) {
        for (f32 f : v) {
            Put(&m_bytes, f);
        }
    }
    return *this;
}

CEventBlockWriter& CEventBlockWriter::Str(const std::string& s)
{
    PutString(&m_bytes, s);
    return *this;
}

CEventBlockWriter& CEventBlockWriter::I32(s32 i)
{
    Put(&m_bytes, i);
    return *this;
}

CEventBlockWriter& CEventBlockWriter::I8(s8 i)
{
    Put(&m_bytes, i);
    return *this;
}

CEventBlockWriter& CEventBlockWriter::Raw(const std::vector<u8>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

CEventBlockWriter& CEventBlockWriter::Area(const EventClauseDesc& c)
{
    I32(c.iKind);
    switch (c.iKind) {
    case 3:
    case 12:
    case 5:
    case 15:
    case 16:
    case 17:
    case 18:
        return Str(c.text);
    case 7:
    case 9:
        return I32(c.iMask);
    case 8:
        I32(c.iMask);
        return I32(c.iValue);
    default:
        return I32(c.iValue);
    }
}

CEventBlockWriter& CEventBlockWriter::Timer(const EventClauseDesc& c)
{
    I32(c.iKind);
    switch (c.iKind) {
    case 3:
    case 8:
    case 5:
    case 6:
    case 7:
        return Str(c.text);
    default:
        return I32(c.iValue);
    }
}

CEventBlockWriter& CEventBlockWriter::AdvEvent(const std::string& scene, const EventClauseDesc& clause)
{
    return Keyword("AdvEvent").Str(scene).Area(clause);
}

CEventBlockWriter& CEventBlockWriter::AppearOut(const EventClauseDesc& clause)
{
    return Keyword("AppearOut").Area(clause);
}

CEventBlockWriter& CEventBlockWriter::AppearOut2(s32 iJoinMode, const EventClauseDesc& clause)
{
    return Keyword("AppearOut2").I32(iJoinMode).Area(clause);
}

CEventBlockWriter& CEventBlockWriter::EndOut(const EventClauseDesc& timer)
{
    return Keyword("EndOut").Timer(timer);
}

CEventBlockWriter& CEventBlockWriter::EffectOut(s32 iIndex, s8 iAttach)
{
    return Keyword("EffectOut").I32(iIndex).I8(iAttach);
}

CEventBlockWriter& CEventBlockWriter::MissionOut(s32 a, s32 b, s32 c, const EventClauseDesc& clause)
{
    return Keyword("MissionOut").I32(a).I32(b).I32(c).Area(clause);
}

CEventBlockWriter& CEventBlockWriter::ParamOut(const std::string& keyword, s32 iParam, const EventClauseDesc& clause)
{
    return Keyword(keyword).I32(iParam).Area(clause);
}

std::vector<u8> CEventBlockWriter::Block(s32 iCount) const
{
    std::vector<u8> out;
    out.reserve(sizeof(u32) + m_bytes.size());
    Put(&out, static_cast<u32>(iCount < 0 ? m_nCount : iCount));
    out.insert(out.end(), m_bytes.begin(), m_bytes.end());
    return out;
}

std::vector<u8> CEventBlockWriter::FieldEntry(s32 iVersion, s32 iCount) const
{
    std::vector<u8> out;
    if (iVersion >= 0) {
        PutString(&out, "Ver.");
        Put(&out, iVersion);
    }
    const std::vector<u8> block = Block(iCount);
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

namespace {

// The first demo stage's events (see WriteDemoEventBlock).
void DemoFieldRecords(CEventBlockWriter* pWriter)
{
    CEventBlockWriter& w = *pWriter;
    w.Record("Start", {0.0f, 0.0f, 0.0f});
    w.Record("AreaCheck0", {0.0f, 0.0f, 200.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 200.0f, 200.0f});
    w.Record("ClearPos", {0.0f, 0.0f, 100.0f}, {0.0f, 180.0f, 0.0f});
    w.Record("Goal", {0.0f, 0.0f, 100.0f});
    w.Record("AreaGoal", {0.0f, 100.0f, -350.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 200.0f, 100.0f});
}

}  // namespace

std::vector<u8> WriteDemoFieldEventEntry()
{
    CEventBlockWriter w;
    // The upper floor, across the field's whole width.
    w.Record("AreaCheck1", {0.0f, 100.0f, -350.0f}, {0.0f, 0.0f, 0.0f}, {800.0f, 200.0f, 100.0f});
    return w.FieldEntry(1);
}

std::vector<u8> WriteDemoEventBlock()
{
    CEventBlockWriter w;
    DemoFieldRecords(&w);
    return w.Block();
}

std::vector<u8> WriteDemoVsEventBlock()
{
    CEventBlockWriter w;
    // The player's fighter starts on the arena's near side facing +z, the
    // opponent ahead of it (tools/enemy_scene_writer.h); the winner stands
    // at the arena's middle for the clear scene, facing the start.
    w.Record("Start", {DEMO_VS_START[0], DEMO_VS_START[1], DEMO_VS_START[2]});
    w.Record("ClearPos", {0.0f, 0.0f, 0.0f}, {0.0f, 180.0f, 0.0f});
    return w.Block();
}

std::vector<u8> WriteDemoDeepEventBlock()
{
    CEventBlockWriter w;
    // The first stage's events, except that the party starts facing the
    // hall's far end (-z), where the wave comes from and where the warden
    // stands in the boss scene: the camera behind the leader looks that way.
    w.Record("Start", {0.0f, 0.0f, 0.0f}, {0.0f, 180.0f, 0.0f});
    w.Record("AreaCheck0", {0.0f, 0.0f, 200.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 200.0f, 200.0f});
    w.Record("ClearPos", {0.0f, 0.0f, 100.0f}, {0.0f, 180.0f, 0.0f});
    w.Record("Goal", {0.0f, 0.0f, 100.0f});
    w.Record("AreaGoal", {0.0f, 100.0f, -350.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 200.0f, 100.0f});
    // The deep's boss scene, played when the fight ends, won or lost: the
    // warden of the deep (tools/demo_fight_ids.h) comes up to face the pair;
    // its scene action turns its own camera, over the pair's shoulders.
    w.Record("BossEvent1", {0.0f, 0.0f, 250.0f});
    return w.Block();
}

std::vector<u8> WriteDemoStage2EventBlock()
{
    CEventBlockWriter w;
    // The party starts on the upper floor, where the rail camera watches,
    // facing the ramp down to the fighting ground.
    w.Record("Start", {0.0f, 100.0f, -340.0f});
    w.Record("AreaCheck0", {0.0f, 0.0f, 200.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 200.0f, 200.0f});
    w.Record("ClearPos", {0.0f, 0.0f, 100.0f}, {0.0f, 180.0f, 0.0f});
    w.Record("Goal", {0.0f, 0.0f, 100.0f});
    w.Record("AreaGoal", {0.0f, 100.0f, -350.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 200.0f, 100.0f});
    // Pickups: a recovery item on the way in, a medal once the first foe
    // has fallen, a key item beside the start until the quest ("q1_01")
    // has been cleared once.
    w.Record("AreaItem0", {0.0f, 0.0f, 90.0f}, {0.0f, 0.0f, 0.0f}, {300.0f, 200.0f, 100.0f})
        .ParamOut("ItemOut", 1, EventClauseDesc::In());
    w.Record("AreaItem1", {-60.0f, 0.0f, 150.0f}).ParamOut("ItemOut", 0, EventClauseDesc::Of(2, 1));
    w.Record("AreaItem2", {40.0f, 0.0f, 50.0f}).ParamOut("ItemOut", 2, EventClauseDesc::Text(16, "q1_01"));
    // A glow at the start that plays for four seconds at a time, and one on
    // the leader once two foes have fallen.
    w.Record("Effect0", {0.0f, 0.0f, 0.0f}).EndOut(EventClauseDesc::Of(0, 4)).EffectOut(0, 0);
    w.Record("Effect1", {0.0f, 0.0f, 0.0f}).AppearOut(EventClauseDesc::Of(2, 2)).EffectOut(0, 1);
    // A glow on the leader while the beasts' leader is on the field: it
    // starts once the boss scene's enemy stands and ends when it is down.
    w.Record("Effect2", {0.0f, 0.0f, 0.0f})
        .AppearOut(EventClauseDesc::Text(12, DEMO_BOSS_KEY))
        .EndOut(EventClauseDesc::Text(3, DEMO_BOSS_KEY))
        .EffectOut(0, 1);
    // The fighting ground raises the leader's attack (state 2) while it
    // stands there; the state's glow ends after six seconds.
    w.Record("AreaState0", {0.0f, 0.0f, 150.0f}, {0.0f, 0.0f, 0.0f}, {500.0f, 200.0f, 300.0f})
        .EndOut(EventClauseDesc::Of(0, 6))
        .ParamOut("StateChange", 2, EventClauseDesc::In());
    // A place to talk around the start once no foe is engaged.
    w.Record("AreaTalk0", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {300.0f, 200.0f, 300.0f})
        .AppearOut(EventClauseDesc::In());
    // The stage's boss scene, played when the fight is won: the beasts'
    // leader (tools/demo_fight_ids.h) has its last word. The scene stands it
    // at the field's origin facing +z; its scene action turns its own
    // camera, in front of it, so it faces the view wherever the fight ended.
    w.Record("BossEvent2", {0.0f, 0.0f, 0.0f});
    // Where the beasts' leader lands when it leaps in: at the foot of the
    // ramp, between the ground and the way up, facing the party on the
    // ground.
    w.Record("BossJump0", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    // Where a broken costume is changed: on the fighting ground, facing
    // the start, and on the upper floor, facing the ramp.
    w.Record("CosBreakPos0", {0.0f, 0.0f, 150.0f}, {0.0f, 180.0f, 0.0f}, {500.0f, 200.0f, 300.0f});
    w.Record("CosBreakPos1", {0.0f, 100.0f, -340.0f}, {0.0f, 0.0f, 0.0f}, {800.0f, 200.0f, 100.0f});
    // The way back up: the warp's landing place at the start.
    w.Record("WarpPos0", {0.0f, 100.0f, -340.0f});
    // On arrival the leader-swap page: the second quest is fought by two.
    w.Record("AreaTutorial0", {0.0f, 100.0f, -340.0f}, {0.0f, 0.0f, 0.0f}, {300.0f, 200.0f, 100.0f})
        .ParamOut("TutorialOut", 1, EventClauseDesc::In());
    // A hint spot at the head of the ramp, read with decide.
    w.Record("AreaHelp0", {0.0f, 100.0f, -300.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 200.0f, 60.0f})
        .AppearOut(EventClauseDesc::Button(7, PAD_DECIDE));
    // At the foot of the ramp the view holds on the quarry floor for a
    // moment: the leader stands still for a second, the camera keeps still.
    w.Record("AreaMenu0", {0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 200.0f, 100.0f})
        .EndOut(EventClauseDesc::Of(0, 1))
        .ParamOut("WarpMenu", 0, EventClauseDesc::In());
    // The mission's ground: the beasts to bring down (three brutes, then
    // the caster).
    w.Record("AreaMission0", {0.0f, 0.0f, 150.0f}, {0.0f, 0.0f, 0.0f}, {500.0f, 200.0f, 300.0f})
        .MissionOut(1, 3, 0, EventClauseDesc::In());
    // Back up on the upper floor the fight is left: the first wave's beasts
    // break off and wait for the leader's return to the ground.
    // The upper floor is the field's own "AreaCheck1" (the field pack's
    // "data" entry, WriteDemoFieldEventEntry).
    w.Record("AreaEscape0", {0.0f, 100.0f, -350.0f}, {0.0f, 0.0f, 0.0f}, {800.0f, 200.0f, 100.0f})
        .ParamOut("EscapeOut", 1, EventClauseDesc::Of(1, 1));
    // Once the beasts' leader, the last to come, is down: the quarry
    // master's word (a scene not yet seen), the way back up to the start
    // and the way on to the next floor.
    const EventClauseDesc bossDown = EventClauseDesc::Text(3, DEMO_BOSS_KEY);
    w.Record("AreaAdv0", {0.0f, 0.0f, 150.0f}).AdvEvent("adv002", bossDown);
    w.Record("AreaWarp0", {0.0f, 0.0f, 150.0f}).Keyword("WarpOut").I32(0).Area(bossDown).Keyword("PosWarp").I32(0);
    w.Record("AreaFloor0", {0.0f, 0.0f, 250.0f}).Keyword("WarpFloor").I32(0).I32(1).Area(bossDown);
    return w.Block();
}

std::vector<u8> WriteDemoTowerEventBlock(s32 iFloor)
{
    CEventBlockWriter w;
    if (iFloor == DEMO_TOWER_GOAL_FLOOR) {
        // The place to reach: across the fighting ground, by the far wall.
        w.Record("AreaGoal", {0.0f, 0.0f, 200.0f}, {0.0f, 0.0f, 0.0f}, {300.0f, 200.0f, 200.0f});
    }
    DemoFieldRecords(&w);
    // The pair-attack page on arrival: the tower is climbed by two, and the
    // page fills the gauges to try it at once.
    w.Record("AreaTutorial0", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 200.0f, 200.0f})
        .ParamOut("TutorialOut", 3, EventClauseDesc::In());
    // Once the floor's group is beaten the lift to the next floor docks.
    w.Record("AreaDock0", {0.0f, 0.0f, 100.0f}).AppearOut(EventClauseDesc::Of(4, 1));
    // When the whole party is down a glow rises over the fallen leader (once
    // a play: a continue starts the floor's events over).
    w.Record("Effect0", {0.0f, 0.0f, 0.0f}).AppearOut(EventClauseDesc::Of(14, 0)).EffectOut(0, 1);
    if (iFloor == DEMO_TOWER_COLLECT_FLOOR) {
        // The floor's medals, strewn over the ground ahead of the start at
        // steps of their own, so that they come to the leader one at a time.
        static constexpr f32 kMedals[DEMO_TOWER_COLLECT_MEDALS][2] = {
            {-30.0f, 60.0f}, {40.0f, 130.0f}, {-50.0f, 200.0f}, {20.0f, 270.0f}};
        for (s32 i = 0; i < DEMO_TOWER_COLLECT_MEDALS; ++i) {
            w.Record("AreaItem" + std::to_string(i), {kMedals[i][0], 0.0f, kMedals[i][1]})
                .ParamOut("ItemOut", 0, EventClauseDesc::Of(6, 0));
        }
        // While the floor's group stands the view holds on it for a moment
        // as it comes in (once: the area is held for as long as they stand).
        w.Record("AreaMenu0", {0.0f, 0.0f, 0.0f})
            .EndOut(EventClauseDesc::Of(0, 1))
            .ParamOut("WarpMenu", 0, EventClauseDesc::Of(13, 1));
    }
    return w.Block();
}
