// CScriptAI: the enemies' table-driven brain. Its decisions come from the
// character's AI table (CAiTable: three distances, 100 level rows of timing
// and attack percentages, up to 50 action rows). On each think that passes
// its interval it takes the rows that fit the enemy's level and situation,
// picks one at random in proportion to the rows' weights (a weight of -1 is
// taken at once), and sets the base brain's state from the row's kind.
//
// Life: the enemy slot resets it, binds its character's table with the
// enemy's level when a body is loaded, starts it and hands it to the
// character as its brain. Task update thread (the character's update).
#pragma once

#include "actor/atk_data.h"
#include "base/types.h"
#include "chara/cbrainai.h"

constexpr s32 SCRIPT_AI_COUNTERS = 128;
constexpr s32 SCRIPT_AI_CANDIDATES = 32;

// Column indexes of a level row and an action row.
enum : s32 {
    AI_LEVEL_INTERVAL = 10,       // + band
    AI_LEVEL_INTERVAL_AIR = 14,   // + band
    AI_LEVEL_INTERVAL_DAMAGE = 18,
    AI_LEVEL_INTERVAL_AIR_DAMAGE = 19,
    AI_LEVEL_ESCAPE = 20,
    AI_ROW_LEVEL_LOW = 0,
    AI_ROW_LEVEL_HIGH = 1,
    AI_ROW_BAND = 2,  // + band
    AI_ROW_SITUATION = 6,
    AI_ROW_CONDITION = 7,  // 7, 8, 9
    AI_ROW_WEIGHT = 10,
    AI_ROW_LIMIT = 11,
    AI_ROW_LIMIT_OFF = 12,
    AI_ROW_KIND = 13,
    AI_ROW_PARAM = 14,
    AI_ROW_CHAIN = 15,
};

class CScriptAI : public CBrainAI {
public:
    CScriptAI();
    ~CScriptAI() override = default;

    void Reset() override;
    virtual void Start();
    void Think(f32 fStep) override;
    void Decide() override;
    // Stores the table and level, refills the use counters, sets the base's
    // distances (rule non-zero: lock-on at distance 0, else 1) and a new interval.
    virtual void BindTable(const CAiTable* pTable, s32 nLevel, s32 nRule);
    virtual void ChooseAction();

    // The weighted pick: the chosen row index, -1 for none.
    s32 PickRow();
    void ExecuteRow(s32 j);
    bool CanChange();
    // A new think interval for the current situation.
    f32 NewInterval();

    // ---- table reading (rows outside the table read as zero)
    s32 ActionCount() const;
    s32 LevelWord(s32 iRow, s32 iCol) const;
    s32 ActionWord(s32 j, s32 iCol) const;

    // ---- own members
    const CAiTable* pTable;
    s32 nLevel;
    s32 nDecision;
    f32 fLastStep;
    f32 fElapsed;
    f32 fInterval;
    f32 fActionTime;
    s16 anUses[SCRIPT_AI_COUNTERS];
    f32 fEscapeClock;
    s32 iCurRow;  // -1: no current row
    // The level row handed to the attack state (a copy, so that it stays
    // aligned and the table may be rebound).
    s32 anRates[AI_LEVEL_ROW_BYTES / 4];

protected:
    bool Situation(s32 nType) const;
    bool Condition(s32 nType) const;
    s32 Band() const;
    s32 LevelRow() const;
    void RefillUses();
};
