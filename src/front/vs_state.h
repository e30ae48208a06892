// The VS mode's tournament state and the rules that fill and run it. The
// state is module-level: it outlives the VS menu's Release and Init, so it
// is intact when the menu reopens after a fight.
//
// Ten slots, single elimination in nine rounds; the player's fighter always
// takes slot 4. Fighter ids are 0..18 (0..17 may be the player's, 18 only
// an entrant); slot values below 0 are placeholders: -3 undecided, -2 the
// player's slot before the pick, -1 empty. A fighter plays as character
// id % 10 in its second form when the id is 10 or more.
//
// Each round pits the first surviving slot of one list of the bracket
// against the first surviving slot of another; the player's fights are
// played on a stage, every other fight is decided by VsDecideComputerFight.
#pragma once

#include "base/types.h"

constexpr s32 VS_SLOTS = 10;
constexpr s32 VS_PLAYER_SLOT = 4;
constexpr s32 VS_ROUNDS = 9;
constexpr s32 VS_BRACKET_LINES = 30;
constexpr s32 VS_FIGHTER_18 = 18;
constexpr s32 VS_FIGHTER_IDS = 19;

enum VsSlotValue : s32 {
    VS_SLOT_UNDECIDED = -3,
    VS_SLOT_PLAYER = -2,
    VS_SLOT_EMPTY = -1,
};

struct VsEntry {
    u8 bAlive = 1;      // has not lost a fight
    u8 bPlayer = 0;     // the player's slot
    s32 iFighter = VS_SLOT_EMPTY;
    f32 fOffsetX = 0.0f;  // the icon's place relative to its node (the winner's path)
    f32 fOffsetY = 0.0f;
    s32 iPickOrder = -1;  // the entrant count when the player placed it; 0 the player's own
};

struct VsState {
    s32 iPlayerFighter = -1;
    s32 iDifficulty = -1;  // 0..2
    s32 iMethod = -1;      // 0 placed by the player, 1 random
    s32 nEntrants = 0;     // slots filled by hand so far, the player's included
    s32 iPlacingFighter = -1;
    s32 iRound = 0;        // 0..8
    s32 aiFightFighter[2] = {-1, -1};
    s32 aiFightSlot[2] = {-1, -1};
    s32 iWinSide = 0;
    s32 iPlayerSide = -1;  // -1: the player is not in the fight
    u8 bPlayerInFight = 0;
    u8 bFighter18InFight = 0;
    u8 bPlayerLost = 0;    // the player lost the last fight
    s32 iOpponentFighter = -1;
    VsEntry aEntry[VS_SLOTS];
    u8 abLine[VS_BRACKET_LINES] = {};  // lit bracket-line groups
};

VsState& GetVsState();
s32 GetVsPlayerFighter();

// One side of a round: the slots it takes its fighter from, in order.
struct VsBracketSide {
    s32 nSlots;
    s32 aiSlot[6];
};
// The round's list for side 0 or 1; null outside 0..8 / 0..1.
const VsBracketSide* GetVsBracketSide(s32 iRound, s32 iSide);

// The winner's walk along the bracket: up to three legs in layout units,
// then up to two bracket-line groups lit (-1 none).
struct VsWinPath {
    s32 nLegs;
    f32 afLegX[3];
    f32 afLegY[3];
    s32 nLines;
    s32 aiLine[2];
};
const VsWinPath* GetVsWinPath(s32 iRound, s32 iSide);

// The first alive slot of the round's list for the side; -1 when none.
s32 VsFirstAliveSlot(s32 iRound, s32 iSide);
// The next slot without a fighter from a, stepping by iDir (+1 or -1) and
// wrapping; at most ten steps, so a full board answers -1.
s32 VsNextFreeSlot(s32 a, s32 iDir);
// The slot a meets in its first fight.
inline s32 VsPartnerSlot(s32 a) { return a ^ 1; }
// Fighter 18 may go into slot a: not slot 5 (the player's first opponent)
// and not beside another fighter 18.
bool VsMayPlaceFighter18(s32 a);
// Some free slot could still take fighter 18.
bool MayPickFighter18();
// Every slot whose pick order is the entrant count loses its fighter and
// pick order; that fighter, 0 when no slot matched.
s32 TakeBackLastEntrant();
// Fills the current fight of the round from the bracket.
void VsFindRoundFight();
// The winning side of a fight between computer fighters: fighter 18 always
// loses (both 18: side 1 wins), otherwise even chance from the shared
// random source.
s32 VsDecideComputerFight();
// The player's stage result (1 won, 2 lost) or 0 for a decided computer
// fight: the winning side, player-lost, the loser's slot eliminated.
void VsApplyFightResult(s32 iFightResult);
// Every slot alive at its node again, round 0 (fighters, player bytes and
// pick orders kept); the bracket lines are reset by the board.
void VsRestartSlots();
