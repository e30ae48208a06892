// Writes stage event blocks (the layout read by stage/event_format.h): a
// u32 count and the records, each a name, a box (position, rotation in
// degrees, scale) and its keywords with their payloads and clauses.
//
//   CEventBlockWriter w;
//   w.Record("Start", {0, 0, 0});
//   w.Record("AreaCheck0", {0, 0, 200}, {0, 0, 0}, {200, 100, 200});
//   w.Record("Effect0", {0, 0, 0}).EffectOut(0, 0);
//   w.Record("AreaTutorial0", {0, 0, 0}).Keyword("TutorialOut").I32(1).Area(EventClauseDesc::In());
//   std::vector<u8> block = w.Block();        // the stage data's event block
//   std::vector<u8> entry = w.FieldEntry(3);  // the field pack's "data" entry
//
// Strings are written with their own length in the length byte (cut to
// 255), so a test can write one the reader must refuse; Raw appends bytes as
// they are (damaged records). Keywords are written in the order called.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/types.h"

// One area or timer clause: the kind and, by kind, a value, a button mask
// or a text (a name whose key is taken, or a flag name).
struct EventClauseDesc {
    s32 iKind = 0;
    s32 iValue = 0;
    s32 iMask = 0;
    std::string text;

    static EventClauseDesc In() { return {0, 0, 0, ""}; }
    static EventClauseDesc Of(s32 iKind, s32 iValue) { return {iKind, iValue, 0, ""}; }
    static EventClauseDesc Text(s32 iKind, std::string s) { return {iKind, 0, 0, std::move(s)}; }
    static EventClauseDesc Button(s32 iKind, s32 iMask, s32 iValue = 0) { return {iKind, iValue, iMask, ""}; }
};

class CEventBlockWriter {
public:
    using Vec3 = std::array<f32, 3>;

    // Starts a record (counted).
    CEventBlockWriter& Record(const std::string& name, Vec3 position, Vec3 rotation = {0, 0, 0},
                              Vec3 scale = {100, 100, 100});
    // Payload pieces after the record.
    CEventBlockWriter& Keyword(const std::string& keyword) { return Str(keyword); }
    CEventBlockWriter& Str(const std::string& s);
    CEventBlockWriter& I32(s32 i);
    CEventBlockWriter& I8(s8 i);
    CEventBlockWriter& Area(const EventClauseDesc& clause);
    CEventBlockWriter& Timer(const EventClauseDesc& clause);
    CEventBlockWriter& Raw(const std::vector<u8>& bytes);

    // Keywords with their payloads.
    CEventBlockWriter& AdvEvent(const std::string& scene, const EventClauseDesc& clause);
    CEventBlockWriter& AppearOut(const EventClauseDesc& clause);
    CEventBlockWriter& AppearOut2(s32 iJoinMode, const EventClauseDesc& clause);
    CEventBlockWriter& EndOut(const EventClauseDesc& timer);
    CEventBlockWriter& EffectOut(s32 iIndex, s8 iAttach);
    CEventBlockWriter& MissionOut(s32 a, s32 b, s32 c, const EventClauseDesc& clause);
    // "WarpOut", "StateChange", "WarpMenu", "TutorialOut", "EscapeOut",
    // "ItemOut": one i32 and an area clause.
    CEventBlockWriter& ParamOut(const std::string& keyword, s32 iParam, const EventClauseDesc& clause);

    s32 GetCount() const { return m_nCount; }
    // u32 count (iCount < 0: the records written) and the records.
    std::vector<u8> Block(s32 iCount = -1) const;
    // As Block, behind a "Ver." tag and its version when iVersion >= 0.
    std::vector<u8> FieldEntry(s32 iVersion = -1, s32 iCount = -1) const;
    const std::vector<u8>& Records() const { return m_bytes; }

private:
    std::vector<u8> m_bytes;
    s32 m_nCount = 0;
};

// The demo field's own events (its pack's "data" entry, behind a "Ver."
// tag): "AreaCheck1", the upper floor (x in [-400, 400], z in [-400, -300]
// at y 100), which stage events name by number.
std::vector<u8> WriteDemoFieldEventEntry();
// The demo stage's events: "Start" at the origin facing +z, "AreaCheck0"
// (the area the demo enemy scene starts in: x, z in [-100, 100] around
// z 200), "ClearPos" and "Goal" at (0, 0, 100), and "AreaGoal" on the demo
// field's upper floor around (0, 100, -350). Its mission is the demo quest's
// (kind 0): no enemy alive and every enemy scene cleared.
std::vector<u8> WriteDemoEventBlock();
// The VS arena's events: "Start" at DEMO_VS_START facing +z and
// "ClearPos" at the arena's middle; no goal, nothing to reach but the
// opponent.
constexpr f32 DEMO_VS_START[3] = {0.0f, 0.0f, -100.0f};
std::vector<u8> WriteDemoVsEventBlock();
// The second demo stage's events: those of the first (but "Start" on the
// upper floor, facing the ramp down), then the pickups of "AreaItem"
// events (a recovery item on the way in, a medal once a foe has fallen, a
// key item beside the start), "Effect" glows at the start, on the leader
// and on the leader while the beasts' leader stands, an "AreaState" over
// the fighting ground (attack up), an "AreaTalk" around the start and
// "BossEvent2", whose scene plays when the fight is won; the boss's
// landing place, the costume-change places, the leader-swap tutorial page
// on arrival, a hint spot at the ramp's head, a held view at its foot
// ("AreaMenu", one second), the mission's ground, an escape area on the
// upper floor (the field's "AreaCheck1": the first wave breaks off), and
// once the beasts' leader (the boss scene's enemy) is down an in-stage
// scene, the warp back to the start and the floor change.
std::vector<u8> WriteDemoStage2EventBlock();
// The deep's stage (the irregular quest under the quarry): the first
// stage's events and "BossEvent1", whose scene plays when the fight ends.
std::vector<u8> WriteDemoDeepEventBlock();
// The tower floor (0-based) whose mission is to reach its goal area.
constexpr s32 DEMO_TOWER_GOAL_FLOOR = 6;
// The tower floor (0-based) whose mission is to pick up its medals, and how
// many it strews over its ground.
constexpr s32 DEMO_TOWER_COLLECT_FLOOR = 5;
constexpr s32 DEMO_TOWER_COLLECT_MEDALS = 4;
// A tower floor's events: those of the first stage, the pair-attack
// tutorial page on arrival, once the floor's group is beaten the dock of
// the lift to the next floor, a glow over the leader once the whole party is
// down; on the goal floor its "AreaGoal" (the
// first one) stands across the fighting ground; on the collect floor its
// medals and a view held on the floor's group for a second as it comes.
std::vector<u8> WriteDemoTowerEventBlock(s32 iFloor);
