// The VS tournament: the random draw, the placement rules for fighter 18,
// pick order and take-back, the computer fights, the bracket's rounds for
// the player, elimination, and the board's winner path.
#include <algorithm>
#include <set>

#include "front/vs_fixture.h"
#include "front/vs_tournament.h"
#include "system/random_gen.h"
#include "ui/tutorial.h"

namespace {

using namespace fronttest;

// Checks the tournament rules and the board that shows them against one shared VsState. Most tests
// write that state directly through Fill and then set the round, entrant count or fight fields
// themselves. Rule tests call the free functions alone. Board tests first run ShowBoard until the
// opening has finished, then send taps or pointer moves and compare the board's result, cursor and
// pictures with the state. VsFindRoundFight has to come before VsApplyFightResult, because it
// fills in the slots and sides that the result is applied to.
class VsTournament : public VsTest {
protected:
    // The base runs first because the board is built on m_pPack. The fixed random state makes
    // draws repeatable in tests that do not seed for themselves.
    void SetUp() override
    {
        VsTest::SetUp();
        GetRandomGen().SetState(12345);
        m_board.Reset();
        m_board.Build(m_pPack, "TOURNA");
    }
    // Mirrors SetUp in reverse: the board is released while the base fixture it was built on still
    // stands.
    void TearDown() override
    {
        m_board.Release();
        VsTest::TearDown();
    }
    // Slots 0..9 with these fighters (the player's slot marked), all alive.
    static void Fill(const std::vector<s32>& fighters)
    {
        // A value of -1 in the list leaves that slot free. The list needs VS_SLOTS values, since
        // it is indexed without a check. nEntrants, iPlacingFighter and the pick orders of a real
        // placement are not filled in, so tests that depend on them set them afterwards.
        VsState& s = GetVsState();
        for (s32 a = 0; a < VS_SLOTS; ++a) {
            s.aEntry[a] = VsEntry();
            s.aEntry[a].iFighter = fighters[size_t(a)];
            s.aEntry[a].bPlayer = a == VS_PLAYER_SLOT ? 1 : 0;
        }
        s.iPlayerFighter = fighters[VS_PLAYER_SLOT];
        s.iRound = 0;
    }
    // Opening also resets the lit bracket lines in VsState. A failed ASSERT here only leaves this
    // helper, so the calling test carries on.
    void ShowBoard()
    {
        m_board.Open();
        ASSERT_GE(FramesUntil(m_board, [&] { return m_board.IsLooping(); }), 0);
    }
    // Hand placement of the fighter with the board's cursor where it opens.
    void StartPlacing(s32 iFighter)
    {
        // The fighter is stored in the state first, as StartPlacement takes no argument. Clearing
        // the result keeps an answer from an earlier placement out of the next check.
        GetVsState().iPlacingFighter = iFighter;
        m_board.ResetResult();
        m_board.StartPlacement();
    }

    CVsMenuTournamentUi m_board;
};

TEST_F(VsTournament, RandomEntrantsNeverPutFighter18InSlot5)
{
    ShowBoard();
    bool bSaw18 = false;
    // The seed also picks the player's fighter, cycling through 0..17: seed 20 gives fighter 2.
    // The player is therefore never fighter 18, and any 18 on the board comes from the draw.
    for (u32 uSeed = 0; uSeed < 300; ++uSeed) {
        SCOPED_TRACE(uSeed);
        GetRandomGen().SetState(uSeed);
        const s32 iPlayer = s32(uSeed % 18);
        m_board.ShowPlayerPlaceholder();
        GetVsState().iPlayerFighter = iPlayer;
        m_board.DrawRandomEntrants();
        const VsState& s = GetVsState();
        EXPECT_EQ(m_board.GetMode(), VS_BOARD_RANDOM);
        EXPECT_EQ(s.aEntry[VS_PLAYER_SLOT].iFighter, iPlayer);
        EXPECT_EQ(s.aEntry[VS_PLAYER_SLOT].bPlayer, 1);
        // Slot 5 holds the player's first opponent, met in round 2.
        EXPECT_NE(s.aEntry[5].iFighter, VS_FIGHTER_18);
        std::set<s32> seen;
        for (s32 a = 0; a < VS_SLOTS; ++a) {
            EXPECT_GE(s.aEntry[a].iFighter, 0);
            EXPECT_LT(s.aEntry[a].iFighter, VS_FIGHTER_IDS);
            EXPECT_EQ(s.aEntry[a].bPlayer, a == VS_PLAYER_SLOT ? 1 : 0);
            EXPECT_EQ(m_board.GetSlotPicture(a), s.aEntry[a].iFighter);
            // A set drops duplicates, so ten slots give a size of ten only if no fighter was drawn
            // twice.
            seen.insert(s.aEntry[a].iFighter);
            bSaw18 = bSaw18 || s.aEntry[a].iFighter == VS_FIGHTER_18;
        }
        EXPECT_EQ(seen.size(), size_t(VS_SLOTS)) << "ten different fighters";
    }
    // Without this, a draw that left fighter 18 out altogether would also pass the slot 5 check.
    EXPECT_TRUE(bSaw18) << "fighter 18 does enter other slots";
}

TEST_F(VsTournament, SlotRulesForFighter18AndTheFreeSlotSearch)
{
    // Slots 0, 3, 5, 8 and 9 are free. Slot 0 is refused because its pair, slot 1, holds an 18,
    // and slot 5 because it is the player's pair. Slot 3 sits beside fighter 2, and slots 8 and 9
    // beside each other, so these three are allowed. -1 is no slot and is refused too.
    Fill({-1, 18, 2, -1, 4, -1, 6, 7, -1, -1});
    struct Case {
        s32 a;
        bool bMay;
    };
    for (const Case& c : std::vector<Case>{{0, false}, {3, true}, {5, false}, {8, true}, {9, true}, {-1, false}}) {
        EXPECT_EQ(VsMayPlaceFighter18(c.a), c.bMay) << c.a;
    }
    // The search begins one step past the given slot, so -1 going up starts at slot 0. It wraps at
    // both ends: from 0 going down it reaches 9, and from 9 going up it reaches 0.
    EXPECT_EQ(VsNextFreeSlot(-1, 1), 0);
    EXPECT_EQ(VsNextFreeSlot(0, 1), 3);
    EXPECT_EQ(VsNextFreeSlot(0, -1), 9);
    EXPECT_EQ(VsNextFreeSlot(9, 1), 0);
    // One acceptable slot is enough; here 3, 8 and 9 all qualify.
    EXPECT_TRUE(MayPickFighter18());
    // Only slot 5 (beside the player) and slots beside an 18 free.
    Fill({18, -1, 2, 3, 4, -1, 6, 7, 8, 9});
    EXPECT_FALSE(MayPickFighter18());
    Fill({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(VsNextFreeSlot(3, 1), -1) << "a full board answers none";
    EXPECT_EQ(VsNextFreeSlot(-1, -1), -1);
}

TEST_F(VsTournament, PlacingFighter18IsRefusedInSlot5AndBesideAnother18)
{
    ShowBoard();
    // Only slots 5 and 7 are free, and neither may take fighter 18, so both refusals can be tried
    // with one cursor.
    Fill({0, 1, 2, 3, 4, -1, 18, -1, 8, 9});
    StartPlacing(VS_FIGHTER_18);
    ASSERT_EQ(m_board.GetCursor(), 5) << "the lowest free slot";
    EXPECT_EQ(m_board.GetSlotPicture(5), VS_FIGHTER_18);
    ASSERT_GE(FramesUntil(m_board, [&] { return m_board.IsLooping(); }), 0);
    Tap(m_board, kDecide);
    EXPECT_EQ(m_board.GetResult(), VS_RESULT_NONE) << "slot 5 refused";
    EXPECT_EQ(GetVsState().aEntry[5].iFighter, -1);
    // A refusal leaves the placement running, so the cursor can still move; it skips occupied slot
    // 6.
    Tap(m_board, kRight);
    ASSERT_EQ(m_board.GetCursor(), 7);
    EXPECT_EQ(m_board.GetSlotPicture(5), VS_ICON_EMPTY) << "the old slot shows empty again";
    Tap(m_board, kDecide);
    EXPECT_EQ(m_board.GetResult(), VS_RESULT_NONE) << "beside fighter 18 in slot 6";
    Tap(m_board, kRight);
    EXPECT_EQ(m_board.GetCursor(), 5) << "wraps over the occupied slots";
    Tap(m_board, kLeft);
    EXPECT_EQ(m_board.GetCursor(), 7);

    // Another fighter goes into slot 5 with the entrant count as its pick order.
    GetVsState().nEntrants = 6;
    // Starting again puts the cursor back on the lowest free slot, 5, so a single decide tests the
    // slot that was just refused to fighter 18.
    StartPlacing(12);
    Tap(m_board, kDecide);
    EXPECT_EQ(m_board.GetResult(), VS_RESULT_DECIDED);
    EXPECT_EQ(GetVsState().aEntry[5].iFighter, 12);
    EXPECT_EQ(GetVsState().aEntry[5].iPickOrder, 6);
}

TEST_F(VsTournament, PointerMovesOnlyOntoFreeSlotsAndAClickPlacesAtTheCursor)
{
    ShowBoard();
    Fill({0, -1, 2, -1, 4, 5, 6, 7, 8, 9});
    GetVsState().nEntrants = 8;
    StartPlacing(11);
    ASSERT_EQ(m_board.GetCursor(), 1);
    ASSERT_GE(FramesUntil(m_board, [&] { return m_board.IsLooping(); }), 0);
    // The layout names count from 1 and the slots from 0, so place_03 is slot 2.
    PointAtVs("place_03");  // slot 2: occupied
    Frame(m_board);
    EXPECT_EQ(m_board.GetCursor(), 1);
    PointAtVs("place_04");  // slot 3: free
    Frame(m_board);
    EXPECT_EQ(m_board.GetCursor(), 3);
    EXPECT_EQ(m_board.GetSlotPicture(1), VS_ICON_EMPTY);
    EXPECT_EQ(m_board.GetSlotPicture(3), 11);
    // The pointer is over slot 0 but the cursor stays on slot 3. The click acts as a decide at the
    // cursor and does not choose the slot under the pointer.
    PointAtVs("place_01");  // slot 0: occupied, clicked
    PressLeft();
    Frame(m_board);
    ReleaseLeft();
    Frame(m_board);
    EXPECT_EQ(m_board.GetResult(), VS_RESULT_DECIDED);
    EXPECT_EQ(GetVsState().aEntry[3].iFighter, 11) << "placed into the cursor slot";
    EXPECT_EQ(GetVsState().aEntry[0].iFighter, 0);

    // Cancel and the setup button.
    StartPlacing(13);
    // Slot 3 is now taken, so slot 1 is the only free one. Cancelling must remove the previewed
    // fighter's picture from it.
    Tap(m_board, kCancel);
    EXPECT_EQ(m_board.GetResult(), VS_RESULT_CANCELLED);
    EXPECT_EQ(m_board.GetSlotPicture(1), VS_ICON_EMPTY);
    StartPlacing(13);
    Tap(m_board, VS_SETUP_BUTTON);
    EXPECT_EQ(m_board.GetResult(), VS_RESULT_SETUP);
}

TEST_F(VsTournament, TakeBackRemovesTheLastPlacedEntrant)
{
    Fill({-1, 7, -1, -1, 4, 9, -1, -1, -1, -1});
    VsState& s = GetVsState();
    s.aEntry[4].iPickOrder = 0;
    s.aEntry[5].iPickOrder = 1;
    s.aEntry[1].iPickOrder = 2;
    // The entrant removed is the one whose pick order equals nEntrants, so the count must already
    // be lowered. Orders start at 0: three entrants hold 0, 1 and 2, and a count of 2 finds
    // fighter 7 in slot 1.
    s.nEntrants = 2;
    EXPECT_EQ(TakeBackLastEntrant(), 7);
    EXPECT_EQ(s.aEntry[1].iFighter, -1);
    EXPECT_EQ(s.aEntry[1].iPickOrder, -1);
    EXPECT_EQ(s.aEntry[5].iFighter, 9);
    s.nEntrants = 5;
    EXPECT_EQ(TakeBackLastEntrant(), 0) << "no slot with that pick order";
}

TEST_F(VsTournament, ComputerFightsFighter18AlwaysLoses)
{
    struct Case {
        s32 iSide0;
        s32 iSide1;
        s32 iWinner;  // -1: either
    };
    // With an 18 on both sides, side 1 wins, so the rule for side 0 takes precedence.
    const Case cases[] = {{18, 3, 1}, {3, 18, 0}, {18, 18, 1}, {2, 3, -1}};
    for (const Case& c : cases) {
        // Collecting winners over 64 seeds shows a fixed outcome as a set of one. For an ordinary
        // pair it shows that either side can win, not how often.
        std::set<s32> winners;
        for (u32 uSeed = 0; uSeed < 64; ++uSeed) {
            GetRandomGen().SetState(uSeed);
            GetVsState().aiFightFighter[0] = c.iSide0;
            GetVsState().aiFightFighter[1] = c.iSide1;
            winners.insert(VsDecideComputerFight());
        }
        if (c.iWinner >= 0) {
            EXPECT_EQ(winners, std::set<s32>{c.iWinner}) << c.iSide0 << " vs " << c.iSide1;
        } else {
            EXPECT_EQ(winners, (std::set<s32>{0, 1})) << "even chance";
        }
    }
}

// Winning every fight, the player (slot 4) meets slot 5 in round 2 and fights
// again in rounds 6, 7 and 8; the losers' slots are eliminated.
TEST_F(VsTournament, PlayerFightsInRounds2678WhileWinning)
{
    Fill({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    VsState& s = GetVsState();
    std::vector<s32> playerRounds;
    // The loop counts with the state's own iRound, because VsFindRoundFight reads the round from
    // there.
    for (s.iRound = 0; s.iRound < VS_ROUNDS; ++s.iRound) {
        VsFindRoundFight();
        if (s.bPlayerInFight != 0) {
            playerRounds.push_back(s.iRound);
            if (s.iRound == 2) {
                EXPECT_EQ(s.iOpponentFighter, 5);
                EXPECT_EQ(s.aiFightSlot[1 - s.iPlayerSide], 5);
            }
            // 1 reports a player win and 2 a player loss, and iWinSide is then worked out from
            // iPlayerSide. For a fight between computer fighters the argument is 0 and iWinSide
            // must be set beforehand.
            VsApplyFightResult(1);
            EXPECT_EQ(s.bPlayerLost, 0);
        } else {
            s.iWinSide = VsDecideComputerFight();
            VsApplyFightResult(0);
        }
        EXPECT_EQ(s.aEntry[s.aiFightSlot[1 - s.iWinSide]].bAlive, 0);
        EXPECT_EQ(s.aEntry[s.aiFightSlot[s.iWinSide]].bAlive, 1);
    }
    EXPECT_EQ(playerRounds, (std::vector<s32>{2, 6, 7, 8}));
    s32 nAlive = 0;
    for (const VsEntry& e : s.aEntry) {
        nAlive += e.bAlive;
    }
    // Each round eliminates one slot, so the nine rounds leave one of the ten.
    EXPECT_EQ(nAlive, 1);
    EXPECT_EQ(s.aEntry[VS_PLAYER_SLOT].bAlive, 1);

    // A restart revives every slot and keeps the fighters.
    VsRestartSlots();
    EXPECT_EQ(s.iRound, 0);
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        EXPECT_EQ(s.aEntry[a].bAlive, 1);
        EXPECT_EQ(s.aEntry[a].iFighter, a);
    }
}

TEST_F(VsTournament, APlayerLossEliminatesThePlayersSlot)
{
    Fill({0, 1, 2, 3, 4, 18, 6, 7, 8, 9});
    VsState& s = GetVsState();
    // Round 2 can be entered directly: it pairs slots 4 and 5 and needs no earlier winner.
    s.iRound = 2;
    VsFindRoundFight();
    ASSERT_EQ(s.bPlayerInFight, 1);
    EXPECT_EQ(s.bFighter18InFight, 1);
    EXPECT_EQ(s.iOpponentFighter, 18);
    VsApplyFightResult(2);
    EXPECT_EQ(s.bPlayerLost, 1);
    EXPECT_EQ(s.aEntry[VS_PLAYER_SLOT].bAlive, 0);
    EXPECT_EQ(s.aEntry[5].bAlive, 1);
    EXPECT_EQ(s.iWinSide, 1 - s.iPlayerSide);
    // Round 0 pairs slots 0 and 1, so the search has to clear what round 2 left behind. An
    // iPlayerSide of -1 means the player is not in this fight and must not be used as an index.
    s.iRound = 0;
    VsFindRoundFight();
    EXPECT_EQ(s.bFighter18InFight, 0);
    EXPECT_EQ(s.bPlayerInFight, 0);
    EXPECT_EQ(s.iPlayerSide, -1);
}

// The path advances 5 units per Calc whatever the frame step, lights its
// lines at its start, and decide jumps to its end.
TEST_F(VsTournament, WinnerPathLightsItsLinesAndWalksFivePerCalc)
{
    ShowBoard();
    Fill({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    VsState& s = GetVsState();
    s.iRound = 0;
    s.iWinSide = 0;
    // The round, winning side and loser are set by hand, in place of VsFindRoundFight and
    // VsApplyFightResult.
    s.aEntry[1].bAlive = 0;
    m_board.ResetResult();
    m_board.StartWinnerPath();
    EXPECT_EQ(m_board.GetWinningSlot(), 0);
    const u8* pMask = m_board.GetGroupMask(0);
    ASSERT_NE(pMask, nullptr);
    for (s32 g = 0; g < VS_BRACKET_LINES; ++g) {
        const bool bLit = g == 0 || g == 1 || g == 3;
        EXPECT_EQ(s.abLine[g], bLit ? 1 : 0) << g;
        EXPECT_EQ(pMask[g], bLit ? 1 : 0) << g;
    }
    // Legs (0, 109), (48, 0), (0, 63): 22 + 10 + 13 Calcs.
    s32 nCalcs = 0;
    // The cap of 200 ends the loop if the path never finishes.
    while (m_board.GetMode() == VS_BOARD_PATH && nCalcs < 200) {
        SampleInput();
        m_board.Update(3.0f);
        m_board.Calc();
        ++nCalcs;
    }
    // Each leg rounds up by itself: 109 / 5 = 21.8 gives 22, 48 / 5 = 9.6 gives 10 and 63 / 5 =
    // 12.6 gives 13. Carrying the remainders over would need 44 Calcs for the 220 units, not 45.
    // The end offset is the sum of the legs, (48, 109 + 63).
    EXPECT_EQ(nCalcs, 22 + 10 + 13);
    EXPECT_FLOAT_EQ(s.aEntry[0].fOffsetX, 48.0f);
    EXPECT_FLOAT_EQ(s.aEntry[0].fOffsetY, 172.0f);
    Tap(m_board, kDecide);
    EXPECT_EQ(m_board.GetResult(), VS_RESULT_DECIDED);

    // The next path (round 5, side 1) jumps to its end on decide.
    s.iRound = 5;
    s.iWinSide = 1;
    // With slot 2 out, side 1 of round 5 comes down to slot 3.
    s.aEntry[2].bAlive = 0;
    m_board.ResetResult();
    m_board.StartWinnerPath();
    EXPECT_EQ(m_board.GetWinningSlot(), 3);
    EXPECT_EQ(s.abLine[23], 1);
    EXPECT_EQ(s.abLine[1], 1) << "earlier lines stay lit";
    Tap(m_board, kDecide);
    EXPECT_EQ(m_board.GetMode(), VS_BOARD_PATH_DONE);
    EXPECT_EQ(m_board.GetResult(), VS_RESULT_NONE) << "the jump takes the press";
    EXPECT_FLOAT_EQ(s.aEntry[3].fOffsetX, -90.0f);
    EXPECT_FLOAT_EQ(s.aEntry[3].fOffsetY, 125.0f);
    EXPECT_EQ(m_board.GetIcon(2).GetStoredState(), 3) << "eliminated";
    EXPECT_EQ(m_board.GetIcon(3).GetStoredState(), 2);

    // Opening the board again resets the lines to group 0 alone.
    m_board.Open();
    for (s32 g = 0; g < VS_BRACKET_LINES; ++g) {
        EXPECT_EQ(s.abLine[g], g == 0 ? 1 : 0) << g;
    }
}

TEST_F(VsTournament, WaitingModesAnswerAndAnOpenTutorialHoldsThem)
{
    ShowBoard();
    Fill({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    m_board.WaitAgain();
    GetTutorialLauncher().Open(1);
    Tap(m_board, kDecide);
    EXPECT_EQ(m_board.GetResult(), VS_RESULT_NONE);
    // The launcher is shared, so it is replaced with a fresh one; a page left open would hold the
    // taps below as well.
    GetTutorialLauncher() = CTutorialLauncher();
    for (u32 uKey : {kDecide, kCancel, VS_SETUP_BUTTON}) {
        m_board.ResetResult();
        Tap(m_board, uKey);
        EXPECT_EQ(m_board.GetResult(),
                  uKey == kDecide ? VS_RESULT_DECIDED : (uKey == kCancel ? VS_RESULT_CANCELLED : VS_RESULT_SETUP));
    }
    m_board.SetMode(VS_BOARD_DISPLAY);
    // The loop's last tap left the setup answer behind, which would hide whether display mode
    // ignores decide.
    m_board.ResetResult();
    Tap(m_board, kDecide);
    EXPECT_EQ(m_board.GetResult(), VS_RESULT_NONE) << "display mode takes no input";
}

}  // namespace
