#include "tools/event_block_writer.h"

#include <cstring>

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

std::vector<u8> WriteDemoEventBlock()
{
    CEventBlockWriter w;
    w.Record("Start", {0.0f, 0.0f, 0.0f});
    w.Record("AreaCheck0", {0.0f, 0.0f, 200.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 200.0f, 200.0f});
    w.Record("ClearPos", {0.0f, 0.0f, 100.0f}, {0.0f, 180.0f, 0.0f});
    w.Record("Goal", {0.0f, 0.0f, 100.0f});
    w.Record("AreaGoal", {0.0f, 100.0f, -350.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 200.0f, 100.0f});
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
    // has fallen, a key item beside the start.
    w.Record("AreaItem0", {0.0f, 0.0f, 90.0f}, {0.0f, 0.0f, 0.0f}, {300.0f, 200.0f, 100.0f})
        .ParamOut("ItemOut", 1, EventClauseDesc::In());
    w.Record("AreaItem1", {-60.0f, 0.0f, 150.0f}).ParamOut("ItemOut", 0, EventClauseDesc::Of(2, 1));
    w.Record("AreaItem2", {40.0f, 0.0f, 50.0f}).ParamOut("ItemOut", 2, EventClauseDesc::Of(6, 0));
    // A glow at the start that plays for four seconds at a time, and one on
    // the leader once two foes have fallen.
    w.Record("Effect0", {0.0f, 0.0f, 0.0f}).EndOut(EventClauseDesc::Of(0, 4)).EffectOut(0, 0);
    w.Record("Effect1", {0.0f, 0.0f, 0.0f}).AppearOut(EventClauseDesc::Of(2, 2)).EffectOut(0, 1);
    // The fighting ground raises the leader's attack (state 2) while it
    // stands there; the state's glow ends after six seconds.
    w.Record("AreaState0", {0.0f, 0.0f, 150.0f}, {0.0f, 0.0f, 0.0f}, {500.0f, 200.0f, 300.0f})
        .EndOut(EventClauseDesc::Of(0, 6))
        .ParamOut("StateChange", 2, EventClauseDesc::In());
    // A place to talk around the start once no foe is engaged.
    w.Record("AreaTalk0", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {300.0f, 200.0f, 300.0f})
        .AppearOut(EventClauseDesc::In());
    // The stage's boss scene, played when the fight is won.
    w.Record("BossEvent2", {0.0f, 0.0f, 250.0f});
    return w.Block();
}
