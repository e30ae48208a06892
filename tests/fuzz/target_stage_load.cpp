// The stage's event and placement data as the stage loads them, not only
// through their record readers:
//   event_ctrl     the stage block and the field pack's "data" entry, read
//                  together by CEventCtrl::ReadEvents (its pool sized from
//                  the counts of both), then started and run for a few
//                  frames with a leader walking through the areas, and
//                  asked for the positions the stage asks for
//   field_objects  the placement block read by CFieldObjectCtrl::Load (its
//                  pools sized from the count, held to what the bytes can
//                  hold), then the appear and end tests, a few updates and
//                  the field probes
// Input of event_ctrl: u32 length L of the stage block, the stage block (L
// bytes), then the field entry (the rest).
#include <cstring>
#include <memory>

#include "base/byte_view.h"
#include "chara/ccharacter.h"
#include "fuzz_target.h"
#include "stage/ceventctrl.h"
#include "stage/cfieldctrl.h"
#include "stage/ctouchpolymgr.h"
#include "stage/event_links.h"
#include "stage/fieldobjctrl.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "system/cvsync.h"
#include "system/fixed_arena.h"
#include "system/pad_input.h"
#include "system/startup_keys.h"
#include "tools/event_block_writer.h"
#include "tools/placement_writer.h"

namespace {

// The memory the stage's loads draw on, for one input (the other targets of
// the replay program start and stop the arenas around their runs).
class CFuzzStageScope {
public:
    CFuzzStageScope()
    {
        if (!InitMemoryArena()) {
            return;
        }
        GetGameMem()->Init();
        m_bReady = SetupArenas() && GetTouchPolyMgr()->Init(CTouchPolyMgr::STAGE_SLOTS);
        InitStartupTables();
        SetTimeScale(1.0f);
        SetElapsedFrames(1.0f);
        SetFrameRateMode(0);
        SetInputOff(false);
        GetCurrentPadInput()->uTrigger = 0;
    }
    ~CFuzzStageScope()
    {
        GetTouchPolyMgr()->Term();
        GetGameMem()->Release();
        ReleaseArenas();
        TermMemoryArena();
    }
    CFuzzStageScope(const CFuzzStageScope&) = delete;
    CFuzzStageScope& operator=(const CFuzzStageScope&) = delete;
    bool Ready() const { return m_bReady; }

private:
    bool m_bReady = false;
};

class CFuzzLeader : public CCharacter {
public:
    CFuzzLeader()
    {
        Reset();
        SetKind(CAST_KIND_PARTY);
    }
    ~CFuzzLeader() override { Release(); }
};

class CFuzzEventStage : public CEventStageLinks {
public:
    CCharacter* GetLeaderCharacter() override { return pLeader; }
    CCharacter* pLeader = nullptr;
};

bool RunEventCtrl(const u8* pData, size_t uSize)
{
    const FuzzBytes bytes = FuzzCopy(pData, uSize);
    u32 uStage = 0;
    if (bytes.size() < sizeof(u32)) {
        return false;
    }
    std::memcpy(&uStage, bytes.data(), sizeof(u32));
    const size_t uRest = bytes.size() - sizeof(u32);
    if (uStage > uRest) {
        uStage = static_cast<u32>(uRest);
    }
    // Each source in a block of its own size, so that reading past either shows.
    const FuzzBytes stage = FuzzCopy(bytes.data() + sizeof(u32), uStage);
    const FuzzBytes field = FuzzCopy(bytes.data() + sizeof(u32) + uStage, uRest - uStage);

    CFuzzStageScope scope;
    if (!scope.Ready()) {
        return false;
    }
    auto pCtrl = std::make_unique<CEventCtrl>();
    auto pLeader = std::make_unique<CFuzzLeader>();
    CFuzzEventStage links;
    links.pLeader = pLeader.get();
    EventMission mission;
    pCtrl->Init();
    pCtrl->ReadEvents(ByteView(stage.data(), stage.size()), ByteView(field.data(), field.size()), nullptr, 0);
    const s32 nEvents = pCtrl->GetEventCount();
    pCtrl->SetStageLinks(&links);
    pCtrl->SetMissionSource(&mission);
    pCtrl->Start();
    Vector4 pos, rot;
    pCtrl->GetStartPos(&pos, &rot);
    for (s32 iFrame = 0; iFrame < 8; ++iFrame) {
        // The leader walks over the start and then across the field.
        pLeader->SetPosition(iFrame == 0 ? pos : Vector4(iFrame * 50.0f - 100.0f, 0.0f, iFrame * 30.0f, 1.0f));
        GetCurrentPadInput()->uTrigger = iFrame == 3 ? 0xFFFFFFFFu : 0;
        pCtrl->UpdateEvents(0.5f);
        pCtrl->CalcAll();
    }
    GetCurrentPadInput()->uTrigger = 0;
    Vector4 areas[8][4];
    pCtrl->CollectAreas(areas, 8, -1, -1);
    pCtrl->FindEventPos(&pos, &rot, -1, -1);
    pCtrl->FindCosBreakPos(Vector4(), &pos, &rot);
    pCtrl->GetBossEventKey();
    pCtrl->Restart();
    pCtrl->UpdateEvents(0.5f);
    // The leader's lists live in the stage pools the controller releases.
    pLeader.reset();
    pCtrl->Release();
    return nEvents > 0;
}

std::vector<FuzzBytes> EventCtrlSeeds()
{
    auto Join = [](const std::vector<u8>& stage, const std::vector<u8>& field) {
        FuzzBytes out(sizeof(u32));
        const u32 uStage = static_cast<u32>(stage.size());
        std::memcpy(out.data(), &uStage, sizeof(u32));
        out.insert(out.end(), stage.begin(), stage.end());
        out.insert(out.end(), field.begin(), field.end());
        return out;
    };
    CEventBlockWriter w;
    w.Record("Start", {0, 0, 0});
    w.Record("AreaAdv1", {0, 0, 0}, {0, 90, 0}, {100, 100, 100})
        .AdvEvent("adv100", EventClauseDesc::Text(5, "flag_a"))
        .AppearOut2(1, EventClauseDesc::Button(8, 0x400, 2))
        .EndOut(EventClauseDesc::Of(0, 2));
    w.Record("Effect0", {0, 0, 0}).EffectOut(0, 1);
    w.Record("Goal", {200, 0, 200});
    CEventBlockWriter field;
    field.Record("CosBreakPos0", {5, 0, 0});
    field.Record("CosBreakPos1", {6, 0, 0});
    return {Join(w.Block(), field.FieldEntry(101)), Join(WriteDemoEventBlock(), {}),
            Join(w.Block(), field.FieldEntry())};
}

bool RunFieldObjects(const u8* pData, size_t uSize)
{
    const FuzzBytes block = FuzzCopy(pData, uSize);
    CFuzzStageScope scope;
    if (!scope.Ready()) {
        return false;
    }
    auto pField = std::make_unique<CFieldCtrl>();
    auto pCtrl = std::make_unique<CFieldObjectCtrl>();
    pField->Init();
    FieldObjectLinks links;
    links.placement = ByteView(block.data(), block.size());
    links.pField = pField.get();
    pCtrl->Load(links);
    const s32 nObjects = pCtrl->GetObjectCount();
    for (s32 i = 0; i < nObjects; ++i) {
        pCtrl->GetObject(i);
    }
    for (s32 iFrame = 0; iFrame < 4; ++iFrame) {
        const Vector4 point(iFrame * 40.0f, 0.0f, iFrame * 20.0f, 1.0f);
        pCtrl->CheckAppear(point, nullptr);
        pCtrl->UpdateAll(1.0f);
        pCtrl->CheckEnd(point, nullptr);
        u32 uAttribute = 0;
        pCtrl->GetGridHeight(point, &uAttribute, 0);
    }
    pCtrl->ResetAll();
    pCtrl->Release();
    pField->Release();
    // Accepted: a count and room for at least one record to size the pools for.
    u32 uCount = 0;
    return links.placement.Read(0, &uCount) && uCount > 0 &&
           block.size() >= sizeof(u32) + FIELD_OBJECT_MIN_RECORD;
}

std::vector<FuzzBytes> FieldObjectSeeds()
{
    CPlacementWriter w;
    w.Object("crate", {1, 2, 3}, {0, -180, 0}).Box({0, 0, 0}, {10, 20, 30}).ObjectOut(30, 1, 2, 3).EffectOut(1);
    w.Object("barrier", {}).Sphere({}, 5).AppearOut(PlacementClause::Text(5, "FLAG")).AppearOut2(
        1, PlacementClause::Value(8, 2)).EndOut(PlacementClause::Text(3, "boss")).CameraOut();
    w.Object("pole", {}).Capsule({}, 40, 10).ObjectOutSolid();
    CPlacementWriter big;
    big.Object("crate", {2, 0, 0}).Box({}, {1, 1, 1});
    big.Count(0x7FFFFFFF);
    return {w.Build(), DemoPlacementBlock(), big.Build()};
}

}  // namespace

ORV_FUZZ_TARGET(event_ctrl, RunEventCtrl, EventCtrlSeeds);
ORV_FUZZ_TARGET(field_objects, RunFieldObjects, FieldObjectSeeds);
