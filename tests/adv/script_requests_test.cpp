// The script machine's request records and lists: asset lists without
// duplicates, timed lists in trigger order, due entries and removal, sound
// request look-ups and the clear operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "adv/cgamescript.h"

namespace {

std::vector<s32> Triggers(const TimedCharaChange (&list)[SCRIPT_REQUESTS])
{
    std::vector<s32> out;
    for (const TimedCharaChange& e : list) {
        if (e.bUsed != 0) out.push_back(e.iTrigger);
    }
    return out;
}

}  // namespace

TEST(ScriptRequests, TimedListsKeepTriggerOrderAndApplyDueEntries)
{
    auto gs = std::make_unique<CGameScript>();
    // 5, 2, 9, 2 -> 2, 2, 5, 9 with the first 2 (value 1) before the second (value 3).
    gs->AddTimedExpr(0, 5, 0, 0);
    gs->AddTimedExpr(1, 2, 0, 0);
    gs->AddTimedExpr(2, 9, 0, 0);
    gs->AddTimedExpr(3, 2, 0, 0);
    EXPECT_EQ(Triggers(gs->aTimedExpr), (std::vector<s32>{2, 2, 5, 9}));
    EXPECT_EQ(gs->aTimedExpr[0].iValue, 1);
    EXPECT_EQ(gs->aTimedExpr[1].iValue, 3);
    gs->AddTimedExpr(-1, 0, 0, 0);   // a negative value adds nothing
    gs->AddTimedExpr(4, -5, 0, 0);   // a negative trigger is 0
    EXPECT_EQ(Triggers(gs->aTimedExpr), (std::vector<s32>{0, 2, 2, 5, 9}));
    EXPECT_EQ(gs->FindDueTimedExpr(-1), 4);  // every used entry qualifies
    gs->ClearTimedLists();

    // 2, 5, 9 at position 5: the second is due; after applying, 9 is at the front.
    for (s32 t : {2, 5, 9}) gs->AddTimedEffect(t, t, 0, 0);
    const s32 iDue = gs->FindDueTimedEffect(5);
    EXPECT_EQ(iDue, 1);
    EXPECT_EQ(gs->FindDueTimedEffect(1), -1);
    gs->RemoveTimedEffects(iDue);
    EXPECT_EQ(Triggers(gs->aTimedEffect), (std::vector<s32>{9}));
    EXPECT_EQ(gs->aTimedEffect[0].iValue, 9);
    EXPECT_EQ(gs->aTimedEffect[1].iTrigger, 0);  // the freed tail is zeroed
    gs->RemoveTimedEffects(-1);
    EXPECT_EQ(gs->GetTimedEffectCount(), 1);
    gs->RemoveTimedEffects(7);
    EXPECT_EQ(gs->GetTimedEffectCount(), 0);

    // A full list takes nothing more.
    for (s32 i = 0; i < SCRIPT_REQUESTS + 2; ++i) gs->AddTimedPose(1, 10 - i, 0, 0, i);
    EXPECT_EQ(gs->GetTimedPoseCount(), SCRIPT_REQUESTS);
    EXPECT_EQ(gs->aTimedPose[0].iTrigger, 3);
    EXPECT_EQ(gs->aTimedPose[7].iTrigger, 10);
    gs->AddTimedPose(-1, 0, 0, 0, 0);
    EXPECT_EQ(gs->GetTimedPoseCount(), SCRIPT_REQUESTS);
}

TEST(ScriptRequests, AssetListsHoldEachAssetOnce)
{
    auto gs = std::make_unique<CGameScript>();
    gs->AddCharaAsset(3, 30, 1);
    gs->AddCharaAsset(3, 30, 2);  // the same character in another pose: a second entry
    gs->AddCharaAsset(3, 30, 1);  // the same pose again: nothing
    EXPECT_EQ(gs->GetCharaAssetCount(), 2);
    EXPECT_EQ(gs->aCharaAsset[1].iSlot, 1);
    EXPECT_EQ(gs->aCharaAsset[1].iPose, 2);
    for (s32 i = 0; i < 30; ++i) gs->AddMobAsset(i % 25);
    EXPECT_EQ(gs->GetMobAssetCount(), SCRIPT_MOB_ASSETS);
    gs->AddBgAsset(-1);
    gs->AddBgAsset(4);
    gs->AddBgAsset(4);
    EXPECT_EQ(gs->GetBgAssetCount(), 1);
    EXPECT_EQ(gs->aBgAsset[0].iId, 4);
    gs->ClearMobAssets();
    EXPECT_EQ(gs->GetMobAssetCount(), 0);
}

TEST(ScriptRequests, SoundLookupsAndClearing)
{
    auto gs = std::make_unique<CGameScript>();
    EXPECT_EQ(gs->FindSeRequest(nullptr), 0);
    std::snprintf(gs->aSeReq[0].szCue, SCRIPT_CUE_NAME, "se_door");
    gs->aSeReq[0].bPending = 1;
    std::snprintf(gs->aSeReq[2].szCue, SCRIPT_CUE_NAME, "se_bell");
    EXPECT_EQ(gs->FindSeRequest(""), 1);
    EXPECT_EQ(gs->FindSeRequest("se_bell"), 2);
    EXPECT_EQ(gs->FindSeRequest("se_none"), -1);
    EXPECT_EQ(gs->GetSePendingCount(), 1);
    EXPECT_EQ(gs->FindBgmRequest(nullptr), 0);

    gs->aCharaReq[0].bUsed = 1;
    gs->aCharaReq[1].bUsed = 1;
    EXPECT_EQ(gs->FindFreeCharaRequest(), 2);
    gs->cShakeReq = ShakeRequest{1, 0, 30};
    gs->cZoomReq = ZoomRequest{1, 7, 10, 2.0f};
    gs->nNameVisReq = 1;
    gs->bJumpReq = 1;
    gs->ClearRequests();
    EXPECT_EQ(gs->FindFreeCharaRequest(), 0);
    EXPECT_EQ(gs->aCharaReq[0].iCode, -1);
    EXPECT_EQ(gs->aSeReq[0].szCue[0], 0);
    EXPECT_EQ(gs->aSeReq[0].iVolume, 100);
    EXPECT_EQ(gs->aSeReq[0].iMode, -1);
    EXPECT_EQ(gs->aSeReq[0].iLoop, 1);
    EXPECT_EQ(gs->GetSePendingCount(), 0);
    EXPECT_EQ(gs->cShakeReq.bPending, 0);
    EXPECT_EQ(gs->cShakeReq.iKind, 2);
    EXPECT_EQ(gs->cZoomReq.iCommand, -1);
    EXPECT_FALSE(gs->HasNameVisRequest());
    EXPECT_EQ(gs->bJumpReq, 0);
}
