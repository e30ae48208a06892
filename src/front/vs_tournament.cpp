// The VS tournament's rules and its board (see vs_state.h, vs_tournament.h).
#include "front/vs_tournament.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/cmodelinst.h"
#include "sound/bgm.h"
#include "system/matrix.h"
#include "system/pad_input.h"
#include "system/random_gen.h"
#include "ui/mouse_rect.h"
#include "ui/tutorial.h"

namespace {

// Decide, cancel and the setup button are tested against the pad's trigger bits, left and right
// against its repeat bits, so a held direction can move the cursor on.
constexpr u32 kVsTournamentDecide = 0x400;
constexpr u32 kVsTournamentCancel = 0x200;
constexpr u32 kVsTournamentRight = 0x8;
constexpr u32 kVsTournamentLeft = 0x20;
constexpr s32 kBoardGroups = 29;  // groups 0..28 in the draw order

// Rounds 0 to 4 pair each slot with its neighbour; later lists gather every slot whose survivor
// can reach that side. Played in order, each round removes one fighter, so each list has one slot
// alive when its round comes: after round 0, side 0 of round 5 finds either 0 or 1.
constexpr VsBracketSide kBracket[VS_ROUNDS][2] = {
    {{1, {0}}, {1, {1}}},
    {{1, {2}}, {1, {3}}},
    {{1, {4}}, {1, {5}}},
    {{1, {6}}, {1, {7}}},
    {{1, {8}}, {1, {9}}},
    {{2, {0, 1}}, {2, {2, 3}}},
    {{2, {4, 5}}, {2, {6, 7}}},
    {{4, {4, 5, 6, 7}}, {2, {8, 9}}},
    {{4, {0, 1, 2, 3}}, {6, {4, 5, 6, 7, 8, 9}}},
};

// Each leg moves along one axis only, and a round's legs add to where earlier wins left the icon.
// Slot 0 winning round 0 goes 109 in y, 48 in x, 63 in y and ends at (48, 172); winning round 5
// takes it on to (138, 297).
constexpr VsWinPath kWinPath[VS_ROUNDS][2] = {
    {{3, {0, 48, 0}, {109, 0, 63}, 2, {1, 3}}, {3, {0, -48, 0}, {109, 0, 63}, 2, {2, 4}}},
    {{3, {0, 48, 0}, {109, 0, 63}, 2, {5, 7}}, {3, {0, -48, 0}, {109, 0, 63}, 2, {6, 8}}},
    {{3, {0, 48, 0}, {109, 0, 63}, 2, {9, 11}}, {3, {0, -48, 0}, {109, 0, 63}, 2, {10, 12}}},
    {{3, {0, 48, 0}, {109, 0, 63}, 2, {13, 15}}, {3, {0, -48, 0}, {109, 0, 63}, 2, {14, 16}}},
    {{3, {0, 48, 0}, {109, 0, 125}, 2, {17, 19}}, {3, {0, -48, 0}, {109, 0, 125}, 2, {18, 20}}},
    {{2, {90, 0, 0}, {0, 125, 0}, 1, {22, -1}}, {2, {-90, 0, 0}, {0, 125, 0}, 1, {23, -1}}},
    {{2, {93, 0, 0}, {0, 62, 0}, 1, {25, -1}}, {2, {-93, 0, 0}, {0, 62, 0}, 1, {26, -1}}},
    {{2, {143, 0, 0}, {0, 62, 0}, 1, {27, -1}}, {2, {-143, 0, 0}, {0, 125, 0}, 1, {21, -1}}},
    {{2, {260, 0, 0}, {0, 125, 0}, 1, {24, -1}}, {2, {-260, 0, 0}, {0, 62, 0}, 1, {28, -1}}},
};

// The rectangles count from 1 while slots and the model's nodes count from 0: slot 4 is "place_05"
// here but "j_entry_04" in Build.
constexpr const char* kPlaceRects[VS_SLOTS] = {"place_01", "place_02", "place_03", "place_04", "place_05",
                                               "place_06", "place_07", "place_08", "place_09", "place_10"};

// Also filters out the -1 that the slot searches and the mouse tests can give, before it is used
// as an index.
bool IsSlot(s32 a) { return a >= 0 && a < VS_SLOTS; }

f32 Sign(f32 f) { return f > 0.0f ? 1.0f : (f < 0.0f ? -1.0f : 0.0f); }

// One axis of the path: moves by the speed and stops at the target; true
// once there.
bool StepAxis(f32* pValue, f32 fTarget, f32 fSpeed)
{
    // AimLeg gives speed 0 to an axis the leg does not use. It counts as arrived at once, so the
    // other axis alone decides when the leg ends.
    if (fSpeed == 0.0f) {
        return true;
    }
    const bool bThere = fSpeed > 0.0f ? *pValue >= fTarget : *pValue <= fTarget;
    if (!bThere) {
        *pValue += fSpeed;
        // An overshoot is pulled back to the exact target, because AimLeg measures the next leg
        // from the offset reached here.
        if (fSpeed > 0.0f ? *pValue >= fTarget : *pValue <= fTarget) {
            *pValue = fTarget;
        }
    }
    return fSpeed > 0.0f ? *pValue >= fTarget : *pValue <= fTarget;
}

}  // namespace

// ---- state and rules

VsState& GetVsState()
{
    // Built on the first call and kept until the program ends, so references to it stay valid; the
    // rules and the board all work on this one object.
    static VsState s_state;
    return s_state;
}

s32 GetVsPlayerFighter() { return GetVsState().iPlayerFighter; }

const VsBracketSide* GetVsBracketSide(s32 iRound, s32 iSide)
{
    if (iRound < 0 || iRound >= VS_ROUNDS || iSide < 0 || iSide > 1) {
        return nullptr;
    }
    return &kBracket[iRound][iSide];
}

const VsWinPath* GetVsWinPath(s32 iRound, s32 iSide)
{
    if (iRound < 0 || iRound >= VS_ROUNDS || iSide < 0 || iSide > 1) {
        return nullptr;
    }
    return &kWinPath[iRound][iSide];
}

s32 VsFirstAliveSlot(s32 iRound, s32 iSide)
{
    const VsBracketSide* pSide = GetVsBracketSide(iRound, iSide);
    if (pSide == nullptr) {
        return -1;
    }
    // Depends on the earlier rounds' losers being marked already; with two slots of a list still
    // alive, the earlier one in the list is taken.
    for (s32 i = 0; i < pSide->nSlots; ++i) {
        if (GetVsState().aEntry[pSide->aiSlot[i]].bAlive != 0) {
            return pSide->aiSlot[i];
        }
    }
    return -1;
}

s32 VsNextFreeSlot(s32 a, s32 iDir)
{
    const VsState& s = GetVsState();
    for (s32 n = 0; n < VS_SLOTS; ++n) {
        // The step comes before the test, so a itself is looked at last. Starting from -1 with +1
        // tests slot 0 first, and from 9 with +1 wraps to 0. If a is the only free slot, the tenth
        // step returns a.
        a += iDir;
        if (a < 0) {
            a = VS_SLOTS - 1;
        } else if (a >= VS_SLOTS) {
            a = 0;
        }
        // Any negative value counts as free, the player's placeholder included.
        if (s.aEntry[a].iFighter < 0) {
            return a;
        }
    }
    return -1;
}

bool VsMayPlaceFighter18(s32 a)
{
    // The range test must come first, as it keeps the partner index inside the array: 6 gives 7, 7
    // gives 6.
    return IsSlot(a) && a != 5 && GetVsState().aEntry[VsPartnerSlot(a)].iFighter != VS_FIGHTER_18;
}

bool MayPickFighter18()
{
    const VsState& s = GetVsState();
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        const s32 iPartner = VsPartnerSlot(a);
        // The same rule as VsMayPlaceFighter18, for free slots only: a partner equal to the
        // player's slot means a is 5.
        if (s.aEntry[a].iFighter < 0 && iPartner != VS_PLAYER_SLOT && s.aEntry[iPartner].iFighter != VS_FIGHTER_18) {
            return true;
        }
    }
    return false;
}

s32 TakeBackLastEntrant()
{
    VsState& s = GetVsState();
    s32 iFighter = 0;
    for (VsEntry& e : s.aEntry) {
        // nEntrants is only read here, so it must still hold the value it had when the fighter was
        // placed; adjusting the count is left to the caller.
        if (e.iPickOrder == s.nEntrants) {
            iFighter = e.iFighter;
            e.iFighter = VS_SLOT_EMPTY;
            e.iPickOrder = -1;
        }
    }
    return iFighter;
}

void VsFindRoundFight()
{
    VsState& s = GetVsState();
    s.bPlayerInFight = 0;
    s.bFighter18InFight = 0;
    s.iPlayerSide = -1;
    for (s32 iSide = 0; iSide < 2; ++iSide) {
        // A side with no slot alive keeps -1 for both slot and fighter.
        const s32 a = VsFirstAliveSlot(s.iRound, iSide);
        s.aiFightSlot[iSide] = a;
        s.aiFightFighter[iSide] = IsSlot(a) ? s.aEntry[a].iFighter : -1;
        if (!IsSlot(a)) {
            continue;
        }
        if (s.aEntry[a].bPlayer != 0) {
            s.bPlayerInFight = 1;
            // The player is tested first, so the fighter 18 flag speaks only of a computer
            // fighter.
            s.iPlayerSide = iSide;
        } else if (s.aEntry[a].iFighter == VS_FIGHTER_18) {
            s.bFighter18InFight = 1;
        }
    }
    if (s.bPlayerInFight != 0) {
        // Written only for the player's own fights, so during computer fights it still names the
        // player's last opponent.
        s.iOpponentFighter = s.aiFightFighter[1 - s.iPlayerSide];
    }
}

s32 VsDecideComputerFight()
{
    const VsState& s = GetVsState();
    // Testing side 0 first is what makes side 1 win when both are fighter 18.
    if (s.aiFightFighter[0] == VS_FIGHTER_18) {
        return 1;
    }
    if (s.aiFightFighter[1] == VS_FIGHTER_18) {
        return 0;
    }
    return GetRandomGen().GetPositiveInt() % 2;
}

void VsApplyFightResult(s32 iFightResult)
{
    VsState& s = GetVsState();
    s.bPlayerLost = 0;
    // For result 0 neither branch runs and iWinSide is used as it stands. VsDecideComputerFight
    // only returns the side, so the caller has to store it there first.
    if (iFightResult == 1) {
        s.iWinSide = s.iPlayerSide;
    } else if (iFightResult > 0) {
        s.bPlayerLost = 1;
        s.iWinSide = 1 - s.iPlayerSide;
    }
    // With iPlayerSide at -1, a win gives side -1 and a loss gives 1 - (-1) = 2; both would index
    // outside aiFightSlot below.
    if (s.iWinSide < 0 || s.iWinSide > 1) {
        // A player result outside a player's fight: side 0 stands.
        s.iWinSide = 0;
    }
    // Uses the slots stored by VsFindRoundFight, which must have run for this round. The round
    // number is not advanced here.
    const s32 iLoser = s.aiFightSlot[1 - s.iWinSide];
    if (IsSlot(iLoser)) {
        s.aEntry[iLoser].bAlive = 0;
    }
}

void VsRestartSlots()
{
    VsState& s = GetVsState();
    for (VsEntry& e : s.aEntry) {
        e.bAlive = 1;
        // The offsets must return to 0 because StartWinnerPath adds its legs to whatever is there.
        e.fOffsetX = 0.0f;
        e.fOffsetY = 0.0f;
    }
    s.iRound = 0;
}

// ---- the board

void CVsMenuTournamentUi::Reset()
{
    // Clears only the board's own members; the tournament in VsState is left alone and can be
    // shown again after a rebuild.
    CMenuBaseUi::Reset();
    m_iResult = VS_RESULT_NONE;
    m_iCursor = 0;
    m_iMode = VS_BOARD_DISPLAY;
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        m_aIcon[a].Reset();
        m_aiNode[a] = -1;
        m_aiPicture[a] = VS_ICON_UNDECIDED;
    }
    m_iLeg = 0;
    m_nLegs = 0;
    m_pPath = nullptr;
    m_iWinSlot = 0;
}

void CVsMenuTournamentUi::Release()
{
    CMenuBaseUi::Release();
    for (CVsMenuCharaIcon& icon : m_aIcon) {
        icon.Release();
    }
}

void CVsMenuTournamentUi::Update(f32 fStep)
{
    CMenuBaseUi::Update(fStep);
    for (CVsMenuCharaIcon& icon : m_aIcon) {
        icon.Update(fStep);
    }
}

bool CVsMenuTournamentUi::Draw(const Matrix44& view, const Matrix44& projection)
{
    const bool bDrawn = CMenuBaseUi::Draw(view, projection);
    for (s32 a = VS_SLOTS - 1; a >= 0; --a) {
        m_aIcon[a].Draw(view, projection);
    }
    return bDrawn;
}

void CVsMenuTournamentUi::Build(const CatAssetInfo* pPack, const char* pszName)
{
    // The row numbers are used elsewhere: OpenUnlessShown plays state 0 and Close plays state 2,
    // so the order of the rows must not change.
    constexpr TitleStateRow kStates[] = {{false, 1}, {true, -1}, {false, -1}};
    // On failure the nodes stay -1, and Calc then places no icon.
    if (!BuildTable(pPack, pszName, kStates, 3)) {
        return;
    }
    char szNode[24];
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        std::snprintf(szNode, sizeof(szNode), "j_entry_%02d", a);
        m_aiNode[a] = FindNodeIndex(0, szNode);
        m_aIcon[a].Build(pPack, "ICON");
    }
    const CModelInst* pInst = GetModelInst(0, -1);
    const CKmd* pModel = pInst != nullptr ? pInst->GetModel() : nullptr;
    if (pModel == nullptr) {
        return;
    }
    // The draw order holds a selector for every group of the model: groups
    // 0..28 their own mask entry, then zeros; a model with more groups than
    // the order's 35 entries never draws the rest.
    const s32 nOrder = std::max(VS_BOARD_ORDER_BYTES, s32(pModel->GetGroupCount()));
    // Never shorter than VS_BOARD_ORDER_BYTES, so the loop below stays inside the vector even for
    // a model with fewer groups. Entries past that length keep 0xFF.
    std::vector<u8> order(size_t(nOrder), u8(0xFF));
    for (s32 g = 0; g < VS_BOARD_ORDER_BYTES; ++g) {
        // Selector 0 ties the groups from 29 up to mask entry 0, the one entry ResetLines leaves
        // lit.
        order[size_t(g)] = g < kBoardGroups ? u8(g) : u8(0);
    }
    const u8 mask[VS_BRACKET_LINES] = {};
    SetGroupBuffers(0, nOrder, VS_BRACKET_LINES, nullptr, nullptr);
    SetGroupTables(0, order.data(), mask, nOrder, VS_BRACKET_LINES);
    // Switches on entry 0 alone, matching what ResetLines records in abLine.
    SetGroupVisible(0, 0, VS_BRACKET_LINES, true);
}

void CVsMenuTournamentUi::OpenUnlessShown()
{
    // Lets the layouts be changed on a board that is already up without playing its opening again.
    if (!IsInOrLoop()) {
        PlayState(0, 0, 1.0f, UI_PLAY_BOTH);
    }
}

bool CVsMenuTournamentUi::Open()
{
    m_iMode = VS_BOARD_DISPLAY;
    // This replaces every slot's entry, so Open starts an empty board. To show a tournament
    // already filled, use StartPlacement or StartWinnerPath, which open the board without wiping
    // it.
    ShowUndecided();
    for (CVsMenuCharaIcon& icon : m_aIcon) {
        icon.Open();
    }
    ResetLines();
    ApplyLines();
    // Read before OpenUnlessShown, which may start the opening state and so change the answer.
    const bool bWasShown = IsInOrLoop();
    OpenUnlessShown();
    return !bWasShown;
}

bool CVsMenuTournamentUi::Close()
{
    for (CVsMenuCharaIcon& icon : m_aIcon) {
        icon.Close();
    }
    return IsInOrLoop() ? PlayState(0, 2, 1.0f, UI_PLAY_BOTH) : false;
}

void CVsMenuTournamentUi::SetSlotPicture(s32 iSlot, s32 iValue)
{
    if (!IsSlot(iSlot)) {
        return;
    }
    // Fighter ids 0 to 18 serve directly as picture numbers. Other values are mapped: -3 to
    // undecided, -2 to the player's picture, -1 or 19 to empty. Only the picture changes; the
    // slot's entry in VsState is not written.
    s32 iPattern = iValue;
    if (iValue == VS_SLOT_UNDECIDED) {
        iPattern = VS_ICON_UNDECIDED;
    } else if (iValue == VS_SLOT_PLAYER) {
        iPattern = VS_ICON_PLAYER;
    } else if (iValue < 0 || iValue >= VS_FIGHTER_IDS) {
        iPattern = VS_ICON_EMPTY;
    }
    m_aiPicture[iSlot] = iPattern;
    m_aIcon[iSlot].SetPicture(iPattern);
}

s32 CVsMenuTournamentUi::GetSlotPicture(s32 iSlot) const { return IsSlot(iSlot) ? m_aiPicture[iSlot] : -1; }

void CVsMenuTournamentUi::SetLine(s32 iGroup, bool bOn)
{
    if (iGroup < 0 || iGroup >= VS_BRACKET_LINES) {
        return;
    }
    // The model and abLine change together, so ApplyLines can light the same lines again on a
    // rebuilt board.
    SetGroupVisible(0, iGroup, VS_BRACKET_LINES, bOn);
    GetVsState().abLine[iGroup] = bOn ? 1 : 0;
}

void CVsMenuTournamentUi::ApplyLines()
{
    const VsState& s = GetVsState();
    for (s32 g = 0; g < VS_BRACKET_LINES; ++g) {
        SetGroupVisible(0, g, VS_BRACKET_LINES, s.abLine[g] != 0);
    }
}

void CVsMenuTournamentUi::ResetLines()
{
    VsState& s = GetVsState();
    for (s32 g = 0; g < VS_BRACKET_LINES; ++g) {
        // Changes the record only; the model follows when ApplyLines runs.
        s.abLine[g] = g == 0 ? 1 : 0;
    }
}

// ---- layouts

void CVsMenuTournamentUi::ShowUndecided()
{
    VsState& s = GetVsState();
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        // A fresh entry also drops the alive mark, offsets and pick order of the previous
        // tournament.
        s.aEntry[a] = VsEntry();
        s.aEntry[a].iFighter = VS_SLOT_UNDECIDED;
        SetSlotPicture(a, VS_SLOT_UNDECIDED);
        m_aIcon[a].SetStoredState(2);
        m_aIcon[a].SetPlayerMark(0);
    }
}

void CVsMenuTournamentUi::ShowPlayerPlaceholder()
{
    VsState& s = GetVsState();
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        const bool bPlayer = a == VS_PLAYER_SLOT;
        s.aEntry[a] = VsEntry();
        s.aEntry[a].bPlayer = bPlayer ? 1 : 0;
        // Both placeholders are negative and count as free. The player's real fighter must be in
        // slot 4 before StartPlacement, or the cursor could land there.
        s.aEntry[a].iFighter = bPlayer ? VS_SLOT_PLAYER : VS_SLOT_EMPTY;
        SetSlotPicture(a, s.aEntry[a].iFighter);
        m_aIcon[a].SetStoredState(2);
        m_aIcon[a].SetPlayerMark(s.aEntry[a].bPlayer);
    }
}

void CVsMenuTournamentUi::StartPlacement()
{
    const VsState& s = GetVsState();
    m_iMode = VS_BOARD_PLACE;
    // Gives the lowest free slot, or -1 on a full board, in which case no slot shows the fighter
    // being placed.
    m_iCursor = VsNextFreeSlot(-1, 1);
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        if (a == m_iCursor) {
            // A preview only: the entry stays negative until the player decides, so the slot still
            // counts as free.
            SetSlotPicture(a, s.iPlacingFighter);
            m_aIcon[a].SetStoredState(5);
        } else {
            SetSlotPicture(a, s.aEntry[a].iFighter);
            m_aIcon[a].SetStoredState(2);
        }
        m_aIcon[a].Open();
    }
    OpenUnlessShown();
}

void CVsMenuTournamentUi::DrawRandomEntrants()
{
    VsState& s = GetVsState();
    m_iMode = VS_BOARD_RANDOM;
    struct Seed {
        s32 iFighter;
        s32 iValue;
    };
    // Room for all 19 ids; with a valid player fighter, 18 are used.
    Seed aSeed[VS_FIGHTER_IDS];
    s32 nSeeds = 0;
    for (s32 f = 0; f < VS_FIGHTER_IDS; ++f) {
        if (f != s.iPlayerFighter) {
            aSeed[nSeeds++] = {f, GetRandomGen().GetIntRange(0, 100)};
        }
    }
    // Shuffles by sorting on the random values, highest first. Equal values keep id order: if 3
    // and 7 both draw 50, 3 comes first.
    std::stable_sort(aSeed, aSeed + nSeeds, [](const Seed& a, const Seed& b) { return a.iValue > b.iValue; });
    s32 iNext = 0;
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        VsEntry& e = s.aEntry[a];
        e.bAlive = 1;
        e.fOffsetX = 0.0f;
        e.fOffsetY = 0.0f;
        if (a == VS_PLAYER_SLOT) {
            e.iFighter = s.iPlayerFighter;
            e.bPlayer = 1;
        } else {
            e.bPlayer = 0;
            // Fighter 18 is never the player's first opponent: passed over
            // at slot 5, it stays out of this tournament.
            if (a == 5 && iNext < nSeeds && aSeed[iNext].iFighter == VS_FIGHTER_18) {
                // Slots 0 to 3 have used seeds 0 to 3, so this happens only when fighter 18 was
                // sorted to index 4; slot 5 then takes seed 5.
                ++iNext;
            }
            // Nine slots and at most one skip use up to ten of the 18 or more seeds, so the empty
            // value is only a guard.
            e.iFighter = iNext < nSeeds ? aSeed[iNext++].iFighter : VS_SLOT_EMPTY;
        }
        m_aIcon[a].SetPlayerMark(e.bPlayer);
    }
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        SetSlotPicture(a, s.aEntry[a].iFighter);
        m_aIcon[a].SetStoredState(2);
        m_aIcon[a].Open();
    }
    OpenUnlessShown();
}

void CVsMenuTournamentUi::RedrawSlots()
{
    // Needed after a rule such as TakeBackLastEntrant, which changes the entries but not the
    // icons.
    const VsState& s = GetVsState();
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        SetSlotPicture(a, s.aEntry[a].iFighter);
    }
}

void CVsMenuTournamentUi::AimLeg()
{
    const VsEntry& e = GetVsState().aEntry[m_iWinSlot];
    const f32 fLegX = m_pPath->afLegX[m_iLeg];
    const f32 fLegY = m_pPath->afLegY[m_iLeg];
    // Targets are measured from the current offset, so this may run only at the start or once the
    // previous leg has ended. For round 0, side 0 from (0, 0) they are (0, 109), (48, 109) and
    // (48, 172).
    m_fTargetX = e.fOffsetX + fLegX;
    m_fTargetY = e.fOffsetY + fLegY;
    m_fSpeedX = f32(VS_PATH_SPEED) * Sign(fLegX);
    m_fSpeedY = f32(VS_PATH_SPEED) * Sign(fLegY);
}

void CVsMenuTournamentUi::StartWinnerPath()
{
    VsState& s = GetVsState();
    m_iMode = VS_BOARD_PATH;
    // Brings back the lines of earlier rounds before this round's are added.
    ApplyLines();
    // Expects VsApplyFightResult to have run and iRound still to be the round just fought;
    // advancing it earlier would pick another path and another slot.
    m_pPath = GetVsWinPath(s.iRound, s.iWinSide);
    const s32 iWin = VsFirstAliveSlot(s.iRound, s.iWinSide);
    // Slot 0 stands in when no winner is found, so m_iWinSlot is always a valid index.
    m_iWinSlot = IsSlot(iWin) ? iWin : 0;
    if (m_pPath == nullptr) {
        m_iMode = VS_BOARD_PATH_DONE;
    } else {
        for (s32 i = 0; i < m_pPath->nLines; ++i) {
            SetLine(m_pPath->aiLine[i], true);
        }
        m_iLeg = 0;
        m_nLegs = m_pPath->nLegs;
        const VsEntry& e = s.aEntry[m_iWinSlot];
        // The sum of all legs is worked out now, so that CalcPath can jump straight to the end
        // when the player skips the walk.
        m_fFinalX = e.fOffsetX;
        m_fFinalY = e.fOffsetY;
        for (s32 i = 0; i < m_nLegs; ++i) {
            m_fFinalX += m_pPath->afLegX[i];
            m_fFinalY += m_pPath->afLegY[i];
        }
        AimLeg();
    }
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        SetSlotPicture(a, s.aEntry[a].iFighter);
        // State 3 marks a beaten slot, state 2 one still in the tournament.
        m_aIcon[a].SetStoredState(s.aEntry[a].bAlive != 0 ? 2 : 3);
        m_aIcon[a].SetPlayerMark(s.aEntry[a].bPlayer);
        m_aIcon[a].Open();
    }
    OpenUnlessShown();
}

// ---- input and motion

void CVsMenuTournamentUi::MoveCursorTo(s32 iSlot)
{
    if (IsSlot(m_iCursor)) {
        // The cursor rests on free slots, so the one it leaves is drawn empty. Once a fighter has
        // been placed, StartPlacement must choose a new cursor before input resumes, or the next
        // move would blank that fighter's picture.
        SetSlotPicture(m_iCursor, VS_SLOT_EMPTY);
        m_aIcon[m_iCursor].PlayState(0, 2, 1.0f, UI_PLAY_BOTH);
    }
    m_iCursor = iSlot;
    SetSlotPicture(m_iCursor, GetVsState().iPlacingFighter);
    m_aIcon[m_iCursor].PlayState(0, 5, 1.0f, UI_PLAY_BOTH);
    PlaySeCursor(nullptr, 0);
}

void CVsMenuTournamentUi::CalcPlacement()
{
    VsState& s = GetVsState();
    MouseRectHit hits[VS_SLOTS] = {};
    CMouseRectTable& rects = GetMouseRectTable();
    const s32 iHover = rects.HitHover(VS_MOUSE_SECTION, kPlaceRects, VS_SLOTS, hits);
    const s32 iClick = rects.HitClick(VS_MOUSE_SECTION, kPlaceRects, VS_SLOTS, hits);
    bool bPointer = false;
    // Taken slots are ignored, so hovering over a placed fighter leaves the cursor where it is.
    if (IsSlot(iHover) && s.aEntry[iHover].iFighter < 0 && iHover != m_iCursor) {
        MoveCursorTo(iHover);
        bPointer = true;
    }
    const u32 uTrigger = GetPadTrigger();
    const u32 uRepeat = GetPadRepeat();
    // In a frame where hovering moved the cursor a click still decides, but the pad's button does
    // not.
    if (IsSlot(iClick) || (!bPointer && (uTrigger & kVsTournamentDecide) != 0)) {
        if (!IsSlot(m_iCursor)) {
            return;
        }
        // A refused slot leaves the result at none, so the player can go on choosing.
        if (s.iPlacingFighter == VS_FIGHTER_18 && !VsMayPlaceFighter18(m_iCursor)) {
            PlaySeError(nullptr, 0);
            return;
        }
        m_iResult = VS_RESULT_DECIDED;
        PlaySeDecide(nullptr, 0);
        s.aEntry[m_iCursor].iFighter = s.iPlacingFighter;
        // TakeBackLastEntrant finds the slot by this number. The entrant count itself is not
        // raised here.
        s.aEntry[m_iCursor].iPickOrder = s.nEntrants;
        m_aIcon[m_iCursor].PlayState(0, 2, 1.0f, UI_PLAY_BOTH);
        return;
    }
    if (bPointer) {
        return;
    }
    if ((uTrigger & kVsTournamentCancel) != 0) {
        m_iResult = VS_RESULT_CANCELLED;
        PlaySeCancel(nullptr, 0);
        // Removes the preview; the entry was never written, so nothing else needs undoing.
        if (IsSlot(m_iCursor)) {
            SetSlotPicture(m_iCursor, VS_SLOT_EMPTY);
            m_aIcon[m_iCursor].PlayState(0, 2, 1.0f, UI_PLAY_BOTH);
        }
    } else if ((uTrigger & VS_SETUP_BUTTON) != 0) {
        m_iResult = VS_RESULT_SETUP;
        PlaySeCursor(nullptr, 0);
    } else if ((uRepeat & (kVsTournamentLeft | kVsTournamentRight)) != 0 && IsSlot(m_iCursor)) {
        // Left wins if both directions are set. With one free slot the search returns the cursor
        // itself, and the test below then keeps the cursor still and silent.
        const s32 iTo = VsNextFreeSlot(m_iCursor, (uRepeat & kVsTournamentLeft) != 0 ? -1 : 1);
        if (IsSlot(iTo) && iTo != m_iCursor) {
            MoveCursorTo(iTo);
        }
    }
}

void CVsMenuTournamentUi::CalcWaiting()
{
    const u32 uTrigger = GetPadTrigger();
    if ((uTrigger & kVsTournamentDecide) != 0) {
        m_iResult = VS_RESULT_DECIDED;
        PlaySeDecide(nullptr, 0);
    } else if (m_iMode == VS_BOARD_PATH_DONE) {
        // After a fight the board can only be confirmed; cancel and setup are ignored.
        return;
    } else if ((uTrigger & kVsTournamentCancel) != 0) {
        m_iResult = VS_RESULT_CANCELLED;
        PlaySeCancel(nullptr, 0);
    } else if ((uTrigger & VS_SETUP_BUTTON) != 0) {
        m_iResult = VS_RESULT_SETUP;
        PlaySeCursor(nullptr, 0);
    }
}

void CVsMenuTournamentUi::CalcPath()
{
    VsEntry& e = GetVsState().aEntry[m_iWinSlot];
    // Skipping the walk sets no result: the board moves to VS_BOARD_PATH_DONE, and a further
    // press, read by CalcWaiting, is needed to go on.
    if ((GetPadTrigger() & kVsTournamentDecide) != 0 || m_pPath == nullptr) {
        e.fOffsetX = m_fFinalX;
        e.fOffsetY = m_fFinalY;
        m_iMode = VS_BOARD_PATH_DONE;
        return;
    }
    const bool bX = StepAxis(&e.fOffsetX, m_fTargetX, m_fSpeedX);
    const bool bY = StepAxis(&e.fOffsetY, m_fTargetY, m_fSpeedY);
    // A leg ends only when both axes have arrived.
    if (!bX || !bY) {
        return;
    }
    ++m_iLeg;
    if (m_iLeg < m_nLegs) {
        AimLeg();
    } else {
        m_iMode = VS_BOARD_PATH_DONE;
    }
}

void CVsMenuTournamentUi::Calc()
{
    // Once a result is set, input and the winner's walk stop until it is back to none. The layout
    // methods do not clear it, so the owner must do so before the next step.
    if (GetTutorialLauncher().IsIdle() && m_iResult == VS_RESULT_NONE) {
        if (m_iMode == VS_BOARD_PATH) {
            CalcPath();
        } else if (m_iMode == VS_BOARD_PATH_DONE) {
            // The two path modes run even while the board is still opening; the others wait until
            // it loops.
            CalcWaiting();
        } else if (IsLooping()) {
            if (m_iMode == VS_BOARD_PLACE) {
                CalcPlacement();
            } else if (m_iMode == VS_BOARD_RANDOM || m_iMode == VS_BOARD_WAIT_AGAIN) {
                CalcWaiting();
            }
        }
    }
    // Runs after the input and path step, so the offsets applied to the icons below are this
    // frame's.
    CMenuBaseUi::Calc();
    const VsState& s = GetVsState();
    const CModelInst* pInst = GetModelInst(0, -1);
    for (s32 a = 0; a < VS_SLOTS; ++a) {
        m_aIcon[a].Calc();
        // Null when the model or the slot's node is absent; the icon then keeps its last matrix.
        const Matrix44* pNode = pInst != nullptr && m_aiNode[a] >= 0 ? pInst->GetWorldMatrix(m_aiNode[a]) : nullptr;
        if (pNode != nullptr) {
            Matrix44 m;
            Vector4 v;
            // The offset is added to the slot's own node, so a winner's icon keeps its node and
            // only drifts from it: slot 0 after round 0 stands at (48, 172) from "j_entry_00".
            v.x = s.aEntry[a].fOffsetX;
            v.y = s.aEntry[a].fOffsetY;
            v.z = 0.0f;
            v.w = 0.0f;
            MatrixAddTranslation(&m, *pNode, v);
            m_aIcon[a].SetWorldMatrix(m);
        }
    }
}
