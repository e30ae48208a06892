/*
 * Drives an enemy from a bound table: each Think adds time to a clock, and when the clock passes
 * the current interval the situation is evaluated and Decide may choose a new row. CanChange holds
 * the current row until its action allows a switch; ChooseAction then tries an escape jump,
 * follows a chained row or asks PickRow for a weighted pick. ExecuteRow turns the row into a state
 * of the base brain, which Act carries out on each Think. BindTable must supply the table and
 * level first, and Start then clears the clocks and the current row.
 */
#include "chara/cscriptai.h"

#include <cstring>

#include "chara/ccharacter.h"
#include "system/cvsync.h"
#include "system/random_gen.h"

namespace {

constexpr f32 kBaseChainRate = 3.0f;  // a chained row's clock runs 1 + 3 times as fast
constexpr f32 kEscapeWait = 60.0f;
constexpr f32 kEscapeHitWait = 10.0f;
constexpr f32 kAliveLimitSeconds = 300.0f;

// Copies the four bytes out rather than casting the pointer, so the byte rows need no alignment.
// There is no range check here; LevelWord and ActionWord do that before calling.
s32 ReadWord(const u8* p, s32 iCol)
{
    s32 v = 0;
    std::memcpy(&v, p + size_t(iCol) * 4, 4);
    return v;
}

}  // namespace

CScriptAI::CScriptAI() : pTable(nullptr) { Reset(); }

void CScriptAI::Reset()
{
    CBrainAI::Reset();
    pTable = nullptr;
    nLevel = 0;
    nDecision = 0;
    fLastStep = 0.0f;
    fElapsed = fInterval = fActionTime = 0.0f;
    std::memset(anUses, 0, sizeof(anUses));
    fEscapeClock = 0.0f;
    iCurRow = -1;
}

// The count stored in the table is clamped to 0..AI_ACTION_ROW_MAX, so loops bounded by this
// method never leave aaAction, whatever the table holds.
s32 CScriptAI::ActionCount() const
{
    if (pTable == nullptr) {
        return 0;
    }
    const s32 n = pTable->nActionCount;
    return n < 0 ? 0 : (n > AI_ACTION_ROW_MAX ? AI_ACTION_ROW_MAX : n);
}

s32 CScriptAI::LevelWord(s32 iRow, s32 iCol) const
{
    if (pTable == nullptr || iRow < 0 || iRow >= AI_LEVEL_ROWS || iCol < 0 || iCol * 4 >= AI_LEVEL_ROW_BYTES) {
        return 0;
    }
    return ReadWord(pTable->aaLevel[iRow], iCol);
}

s32 CScriptAI::ActionWord(s32 j, s32 iCol) const
{
    if (j < 0 || j >= ActionCount() || iCol < 0 || iCol * 4 >= AI_ACTION_ROW_BYTES) {
        return 0;
    }
    return ReadWord(pTable->aaAction[j], iCol);
}

// Levels count from 1 and rows from 0: level 1 reads row 0, level 0 or below also reads row 0, and
// a level past the end reads the last row.
s32 CScriptAI::LevelRow() const
{
    const s32 L = nLevel - 1;
    return L < 0 ? 0 : (L >= AI_LEVEL_ROWS ? AI_LEVEL_ROWS - 1 : L);
}

// The bits are tested from band 0 upward, so the lowest band wins if several are set. Band 3 is
// the answer when none is.
s32 CScriptAI::Band() const
{
    if ((nSituation & BRAIN_SIT_BAND0) != 0) {
        return 0;
    }
    if ((nSituation & BRAIN_SIT_BAND1) != 0) {
        return 1;
    }
    if ((nSituation & BRAIN_SIT_BAND2) != 0) {
        return 2;
    }
    return 3;
}

void CScriptAI::RefillUses()
{
    for (s32 j = 0; j < ActionCount(); ++j) {
        // The counter is 16 bits wide, so a limit of -1 is stored as -1. PickRow reads such a row
        // as used up unless AI_ROW_LIMIT_OFF is -1 too.
        anUses[j] = s16(ActionWord(j, AI_ROW_LIMIT) & 0xFFFF);
    }
}

void CScriptAI::BindTable(const CAiTable* pNew, s32 nNewLevel, s32 nRule)
{
    pTable = pNew;
    nLevel = nNewLevel;
    RefillUses();
    if (pTable != nullptr) {
        s32 d[3] = {};
        // The head of the table holds three integer distances. With 100, 300 and 800, afBand
        // becomes 100, 300, 800, 1600 and 100800.
        std::memcpy(d, pTable->abHead, sizeof(d));
        afBand[0] = f32(d[0]);
        afBand[1] = f32(d[1]);
        afBand[2] = f32(d[2]);
        afBand[3] = 2.0f * f32(d[2]);
        afBand[4] = f32(d[2]) + 100000.0f;
        fLockRange = nRule != 0 ? afBand[0] : afBand[1];
    }
    fElapsed = 0.0f;
    // Drawn last because NewInterval reads the level and table stored above. Without a table its
    // base value is 0.
    fInterval = NewInterval();
}

void CScriptAI::Start()
{
    Clear();
    nDecision = 0;
    // A zero interval makes the first Think with a table decide at once, so the interval drawn by
    // BindTable is dropped if Start follows it.
    fElapsed = fInterval = fActionTime = 0.0f;
    iCurRow = -1;
    if (pTable != nullptr) {
        RefillUses();
    }
}

// A damaged enemy uses one column whatever the distance; otherwise there is one column per band,
// with separate sets for ground and air. The word is spread by 10 percent either way and halved:
// 60 gives 54 to 66, and so an interval of 27 to 33.
f32 CScriptAI::NewInterval()
{
    const s32 L = LevelRow();
    s32 iCol = 0;
    if ((nSituation & BRAIN_SIT_DAMAGE) != 0) {
        iCol = (nSituation & BRAIN_SIT_AIR) != 0 ? AI_LEVEL_INTERVAL_AIR_DAMAGE : AI_LEVEL_INTERVAL_DAMAGE;
    } else {
        iCol = ((nSituation & BRAIN_SIT_AIR) != 0 ? AI_LEVEL_INTERVAL_AIR : AI_LEVEL_INTERVAL) + Band();
    }
    const f32 fBase = f32(LevelWord(L, iCol));
    return RandFloatRange(0.9f * fBase, 1.1f * fBase) * 0.5f;
}

void CScriptAI::Think(f32 fStep)
{
    if (bActive == 0 || pChara == nullptr || pChara->IsEventDriven() || pChara->IsThinkOff()) {
        return;
    }
    PickTarget(fStep);
    if (pTable != nullptr) {
        fElapsed += fStep;
        fLastStep = fStep;
        fActionTime -= fStep;
        fEscapeClock += fStep;
        if (iCurRow >= 0 && ActionWord(iCurRow, AI_ROW_CHAIN) != 0) {
            fElapsed += kBaseChainRate * fStep;
        }
        if (fElapsed >= fInterval) {
            // Subtracting instead of zeroing carries the surplus over: a clock at 32 with an
            // interval of 30 starts the next one at 2. The new interval is drawn before Evaluate
            // runs, so it uses nSituation as it stood before that call.
            fElapsed -= fInterval;
            fInterval = NewInterval();
            Evaluate();
            Decide();
        }
    }
    AddBandTime();
    Act();
}

void CScriptAI::Decide()
{
    AddBandTime();
    nDecision = 0;
    if (CanChange()) {
        ChooseAction();
    }
}

// An enemy in action category 0, in the damage situation or without a current row may always
// change. Otherwise the row's kind decides: kinds 0 to 4 wait for fActionTime to run out, kind 6
// waits until category 3 ends or its cancel window opens, and kind 8 waits for category 5 to end.
bool CScriptAI::CanChange()
{
    CCharacter* c = pChara;
    if (c == nullptr) {
        return false;
    }
    if (c->GetActionCat() == 0 || (nSituation & BRAIN_SIT_DAMAGE) != 0 || iCurRow < 0) {
        return true;
    }
    switch (ActionWord(iCurRow, AI_ROW_KIND)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        return fActionTime <= 0.0f;
    case 6:
        return !(c->GetActionCat() == 3 && !c->IsInCancelWindow());
    case 8:
        return c->GetActionCat() != 5;
    default:
        return true;
    }
}

bool CScriptAI::Situation(s32 nType) const
{
    const u32 s = nSituation;
    const bool b8 = (s & BRAIN_SIT_AIR) != 0;
    const bool b9 = (s & BRAIN_SIT_DAMAGE) != 0;
    // While condition 2 or 3 is on, only rows of situation 8 fit, and those rows fit at no other
    // time.
    if (pChara != nullptr && (pChara->HasCondition(2) || pChara->HasCondition(3))) {
        return nType == 8;
    }
    switch (nType) {
    case 0: return !b8;
    case 1: return b8;
    case 2: return !b8 && b9;
    case 3: return b8 && b9;
    case 4: return nState == 11;
    case 5: return !b9 && nState != 11;
    case 6: return b9;
    default: return false;
    }
}

// A row names three of these and all must hold, so 0 serves as "no condition". A number without a
// case is false and keeps its row from being picked. With 1000 maximum HP, case 9 holds below 250
// and case 3 from 250 up.
bool CScriptAI::Condition(s32 nType) const
{
    CCharacter* c = pChara;
    const f32 fHp = c != nullptr ? c->Stats().fHp : 0.0f;
    const f32 fMax = c != nullptr ? c->Stats().fMaxHp : 0.0f;
    switch (nType) {
    case 0: return true;
    case 1: return (nSituation & (BRAIN_SIT_ABOVE | BRAIN_SIT_BELOW)) == 0;
    case 2: return (nSituation & (BRAIN_SIT_ABOVE | BRAIN_SIT_BELOW)) != 0;
    case 3: return fHp >= 0.25f * fMax;
    case 4: return fHp >= 0.5f * fMax;
    case 5: return fHp >= 0.75f * fMax;
    case 6: return fMax <= fHp;
    case 7: return fHp < 0.75f * fMax;
    case 8: return fHp < 0.5f * fMax;
    case 9: return fHp < 0.25f * fMax;
    case 10: return c != nullptr && c->Core().nHitStreak > 2;
    case 11: return c != nullptr && c->Core().nHitStreak > 4;
    case 12: return c != nullptr && c->Core().nHitStreak > 9;
    case 13: return pTargetChara != nullptr && pTargetChara->GetActionCat() == 3;
    case 14:
        return pTargetChara != nullptr && pTargetChara->GetActionCat() == 3 &&
               pTargetChara->Core().fActionTime <= fInterval;
    case 17: return c != nullptr && c->GetActionCat() == 5;
    case 18: return c != nullptr && c->IsShown();
    case 19: return c != nullptr && !c->IsShown();
    case 20: return c != nullptr && c->Core().fSpawnTime > kAliveLimitSeconds * GetFrameRateF();
    default: return false;
    }
}

// Filters rows by level, band, situation, conditions and remaining uses, then draws by weight. The
// kind 7 and 8 checks use pChara without a null test, so a character must be bound.
s32 CScriptAI::PickRow()
{
    s32 anCand[SCRIPT_AI_CANDIDATES];
    s32 nCand = 0;
    s32 nSum = 0;
    const s32 nLv = nLevel < 1 ? 1 : nLevel;
    const s32 b = Band();
    for (s32 j = 0; j < ActionCount(); ++j) {
        if (ActionWord(j, AI_ROW_LEVEL_LOW) > nLv || nLv > ActionWord(j, AI_ROW_LEVEL_HIGH)) {
            continue;
        }
        if (ActionWord(j, AI_ROW_BAND + b) == 0 || !Situation(ActionWord(j, AI_ROW_SITUATION))) {
            continue;
        }
        if (!Condition(ActionWord(j, AI_ROW_CONDITION)) || !Condition(ActionWord(j, AI_ROW_CONDITION + 1)) ||
            !Condition(ActionWord(j, AI_ROW_CONDITION + 2))) {
            continue;
        }
        const bool bUnlimited = ActionWord(j, AI_ROW_LIMIT) == -1 && ActionWord(j, AI_ROW_LIMIT_OFF) == -1;
        if (!bUnlimited && anUses[j] <= 0) {
            continue;
        }
        const s32 w = ActionWord(j, AI_ROW_WEIGHT);
        if (w == 0) {
            continue;
        }
        const s32 k = ActionWord(j, AI_ROW_KIND);
        if ((k == 7 && !pChara->CanRequest(4, -1)) || (k == 8 && !pChara->CanRequest(5, -1))) {
            continue;
        }
        // A weight of -1 ends the scan at once, even with candidates already gathered, so among
        // several such rows the first in table order wins.
        if (w == -1) {
            return j;
        }
        // The candidate list holds 32 rows; rows past it are not taken.
        if (nCand < SCRIPT_AI_CANDIDATES && w > 0) {
            anCand[nCand++] = j;
            nSum += w;
        }
    }
    // No candidates, or weights that sum to nothing: no row (never % 0).
    if (nCand == 0 || nSum <= 0) {
        return -1;
    }
    // With weights 10, 30 and 60 the draw is 0 to 99. A draw of 35 goes to 25 after the first row
    // and to -5 after the second, which picks the second.
    s32 r = GetRandomGen().GetPositiveInt() % nSum;
    for (s32 i = 0; i < nCand; ++i) {
        r -= ActionWord(anCand[i], AI_ROW_WEIGHT);
        if (r < 0) {
            return anCand[i];
        }
    }
    return anCand[nCand - 1];
}

void CScriptAI::ChooseAction()
{
    CCharacter* c = pChara;
    if (c == nullptr) {
        return;
    }
    const s32 L = LevelRow();
    if ((nSituation & BRAIN_SIT_CAN_EVADE) != 0 && fEscapeClock > kEscapeWait && !c->IsDead() &&
        c->Core().fHitStreakTime > kEscapeHitWait) {
        // The clock restarts whether or not the roll below succeeds, so a failed roll also costs a
        // full wait before the next try.
        fEscapeClock = 0.0f;
        if (GetRandomGen().GetPositiveInt() % 100 < LevelWord(L, AI_LEVEL_ESCAPE)) {
            iCurRow = -1;
            StartJumpAtTarget();
            return;
        }
    }
    s32 j = -1;
    if (iCurRow >= 0 && ActionWord(iCurRow, AI_ROW_CHAIN) != 0 && !c->HasCondition(3) && !c->HasCondition(2)) {
        // A chained row hands over to the next row directly, without PickRow's checks on level,
        // band, conditions or uses.
        j = iCurRow + 1 < ActionCount() ? iCurRow + 1 : -1;
    } else {
        j = PickRow();
    }
    if (j >= 0) {
        ExecuteRow(j);
    }
}

void CScriptAI::ExecuteRow(s32 j)
{
    if (j < 0 || j >= ActionCount()) {
        return;
    }
    nDecision = 0;
    const s32 k = ActionWord(j, AI_ROW_KIND);
    const s32 p = ActionWord(j, AI_ROW_PARAM);
    for (s32 i = 0; i < AI_LEVEL_ROW_BYTES / 4; ++i) {
        // Copied before the kinds are handled, because the attack kinds pass anRates to
        // StartAttack.
        anRates[i] = LevelWord(LevelRow(), i);
    }
    if (k >= 0 && k <= 4) {
        // A parameter of -1 lets the action last one think interval; any other value is the time
        // itself. Kinds 0 to 3 then become approach states 3 to 6, and kind 4 stands idle.
        fActionTime = p == -1 ? fInterval : f32(p);
        if (k <= 3) {
            StartApproach(3 + k);
        } else {
            ToIdle();
        }
    } else if (k == 5) {
        StartAttack(13, anRates);
    } else if (k == 6) {
        StartAttack(p, anRates);
    } else if (k == 7) {
        StartDirectedJump(p);
    } else if (k == 8) {
        StartJumpAtTarget();
    }
    // Unlimited rows count down as well, but PickRow ignores their counter.
    anUses[j] = s16(anUses[j] - 1);
    iCurRow = j;
}
