/*
 * Chooses which rectangle of a texture a layer shows and mirrors it. For patterns and grids, an
 * init stage writes an index and a time left into an 8-byte slot, the update stage counts the time
 * down and picks the next index, and the draw stage turns the index into the layer's rectangle.
 * Flips edit that rectangle in place, so they must run after the stage that writes it. Each stage
 * that uses a slot moves the cursor past it, 8 bytes for an index and 4 for a random flip, even
 * when it changes nothing.
 */
#include "effect/stage/bm3_stage_texture.h"

#include <cstring>

namespace {

constexpr const auto& GRIDS = BM3_GRID_SHAPES;
constexpr const auto& CELL_SIZE = BM3_GRID_CELL_SIZE;
// Checks at compile time what the code below relies on: size times count is exactly 1 (0.25 x 4),
// and both counts are powers of two. Cells are picked by masking with count - 1, which gives wrong
// cells for a count such as 3.
static_assert([] {
    for (u32 i = 0; i < BM3_GRID_COUNT; ++i) {
        if (CELL_SIZE[i][0] * static_cast<f32>(GRIDS[i].uColumns) != 1.0f ||
            CELL_SIZE[i][1] * static_cast<f32>(GRIDS[i].uRows) != 1.0f ||
            (GRIDS[i].uColumns & (GRIDS[i].uColumns - 1)) != 0 || (GRIDS[i].uRows & (GRIDS[i].uRows - 1)) != 0) {
            return false;
        }
    }
    return true;
}());
// Every grid's cell count divides this, so an index kept modulo it shows
// the same cell.
constexpr u32 INDEX_PERIOD = 64;

// Four floats held in a register and stored whole (the compiler's vector extension).
typedef f32 Rect4 __attribute__((vector_size(16)));

// Copied byte for byte to and from the particle data, so its size must stay equal to the 8 the
// stages add to the cursor.
struct PatternSlot {
    s32 iIndex;
    f32 fTimeLeft;
};

// Leaves the cursor in place so that a stage can store back to the same slot; the caller adds the
// 8 bytes once it is done.
PatternSlot Bm3StageTextureLoad(const Bm3StageContext* c)
{
    PatternSlot s;
    std::memcpy(&s, c->pData + c->uCursor, sizeof(s));
    return s;
}
void Bm3StageTextureStore(Bm3StageContext* c, const PatternSlot& s)
{
    std::memcpy(c->pData + c->uCursor, &s, sizeof(s));
}

// A scaled duration; 0 or less counts as 1.
s32 Bm3StageTextureScaled(s32 iDuration, s32 iScale)
{
    // Multiplied in 64 bits, as the product of two s32 values can overflow 32: 100000 x 100000 is
    // held at 0x7FFFFFFF, and -3 x 2 gives 1.
    const s64 n = static_cast<s64>(iDuration) * iScale;
    return n <= 0 ? 1 : (n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(n));
}

// Indexes the table without a check, so the grid must have gone through Valid first.
u32 Cells(Bm3Grid eGrid)
{
    return GRIDS[eGrid].uColumns * GRIDS[eGrid].uRows;
}

Bm3Grid Valid(Bm3Grid eGrid)
{
    // The enum's type is unsigned, so this one comparison covers each value outside the table.
    return eGrid < BM3_GRID_COUNT ? eGrid : BM3_GRID_2X1;
}

f32* Rect(Bm3StageDrawContext* c, u32 uLayer)
{
    // Only the lowest bit counts, which keeps the index at 0 or 1; layer 2 would address layer 0.
    return c->aLayers[uLayer & 1].afUvRect;
}

void MirrorU(f32* r)
{
    // The origin moves to the far edge before the size changes sign; in the other order it would
    // move the wrong way. Origin 0.25 with width 0.25 becomes 0.5 with -0.25, the same span read
    // backwards. A second mirror restores it.
    r[0] += r[2];
    r[2] = -r[2];
}
void MirrorV(f32* r)
{
    r[1] += r[3];
    r[3] = -r[3];
}

s32 FlipValue(Bm3StageContext* c)
{
    s32 v;
    std::memcpy(&v, c->pData + c->uCursor, sizeof(v));
    c->uCursor += 4;
    return v;
}

}  // namespace

const Bm3GridShape& Bm3GetGridShape(Bm3Grid eGrid)
{
    return GRIDS[Valid(eGrid)];
}

// Starts at a random point of the table's timeline, limited to its total length, by walking the
// entries until the draw falls inside one. With durations 10 and 20 and a draw of 14, entry 0 is
// passed, 4 remain, and entry 1 has 16 left; a scale of 2 stores 33. A limit of 0 takes no draw.
void Bm3StageInitPatternRandStart(Bm3StageInitContext* c, s32 iRandomStartRange, const Bm3PatternTable& table,
                                  s32 iDurationScale)
{
    s32 iLimit = iRandomStartRange;
    if (table.iTotalLength < iLimit) {
        iLimit = table.iTotalLength;
    }
    u32 r = iLimit != 0 ? Bm3RandNext(c->pRandom) % static_cast<u32>(iLimit) : 0u;
    PatternSlot s{0, 0.0f};   // a start past the table keeps 0 before the scaling
    while (s.iIndex < table.iEntryCount) {
        const s32 d = table.Entry(s.iIndex).iDuration;
        // Widened to s64 so that the unsigned draw and the signed duration compare by value.
        if (static_cast<s64>(r) < d) {
            s.fTimeLeft = static_cast<f32>(d - static_cast<s32>(r));
            break;
        }
        r -= static_cast<u32>(d);
        ++s.iIndex;
    }
    s.fTimeLeft = static_cast<f32>(iDurationScale) * s.fTimeLeft + 1.0f;
    Bm3StageTextureStore(c, s);
    c->uCursor += 8;
}

void Bm3StageInitPatternRandEntry(Bm3StageInitContext* c, const Bm3PatternTable& table, s32 iDurationScale)
{
    // Drawn before the entry count is tested, so an empty table uses up one random number too.
    const u32 uDraw = Bm3RandNext(c->pRandom);
    PatternSlot s;
    s.iIndex = table.iEntryCount > 0 ? static_cast<s32>(uDraw % static_cast<u32>(table.iEntryCount)) : 0;
    s.fTimeLeft = static_cast<f32>(Bm3StageTextureScaled(table.Entry(s.iIndex).iDuration, iDurationScale)) + 1.0f;
    Bm3StageTextureStore(c, s);
    c->uCursor += 8;
}

// Carries the overshoot into the following entries, so a long step can pass several. With 1 left
// and a step of 4, t is -3; scaled durations of 2 and then 5 give -1 and 4, so the index moves on
// by two. At the end a looping table returns to entry 0, and one that does not loop stays on its
// last entry and renews its time.
void Bm3StageStepPattern(Bm3StageUpdateContext* c, const Bm3PatternTable& table, s32 iDurationScale)
{
    PatternSlot s = Bm3StageTextureLoad(c);
    f32 t = s.fTimeLeft - c->fDt;
    if (t <= 0.0f) {
        // The small bound, rather than 0, also moves on from an entry that would be left with
        // almost no time.
        while (t < 0.000001f) {
            ++s.iIndex;
            if (s.iIndex >= table.iEntryCount) {
                s.iIndex = table.iLoop != 0 ? 0 : (table.iEntryCount > 0 ? table.iEntryCount - 1 : 0);
            }
            t += static_cast<f32>(Bm3StageTextureScaled(table.Entry(s.iIndex).iDuration, iDurationScale));
        }
    }
    s.fTimeLeft = t;
    Bm3StageTextureStore(c, s);
    c->uCursor += 8;
}

void Bm3StageStepPatternRandEntry(Bm3StageUpdateContext* c, const Bm3PatternTable& table, s32 iDurationScale)
{
    PatternSlot s = Bm3StageTextureLoad(c);
    const f32 t = s.fTimeLeft - c->fDt;
    s.fTimeLeft = t;
    // Drops the overshoot and draws once per expiry, however long the step was, unlike
    // Bm3StageStepPattern.
    if (t <= 0.0f) {
        const u32 uDraw = Bm3RandNext(c->pRandom);
        s.iIndex = table.iEntryCount > 0 ? static_cast<s32>(uDraw % static_cast<u32>(table.iEntryCount)) : 0;
        s.fTimeLeft = static_cast<f32>(Bm3StageTextureScaled(table.Entry(s.iIndex).iDuration, iDurationScale)) + 1.0f;
    }
    Bm3StageTextureStore(c, s);
    c->uCursor += 8;
}

void Bm3StageApplyPatternUv(Bm3StageDrawContext* c, const Bm3PatternTable& table, u32 uLayer)
{
    const Bm3PatternEntry e = table.Entry(Bm3StageTextureLoad(c).iIndex);
    f32* r = Rect(c, uLayer);
    r[0] = e.fU;
    r[1] = e.fV;
    r[2] = e.fWidth;
    r[3] = e.fHeight;
    c->uCursor += 8;
}

// Works out the start cell by division, since all cells last n. For 2 x 2 cells with scale 2 and 3
// frames, n is 6 and a full cycle 24. A start range of 20 gives 40, cut to 24; a draw of 15 then
// starts at cell 2 with 6 - 3 + 1 = 4 left.
void Bm3StageInitGridRandStart(Bm3StageInitContext* c, Bm3Grid eGrid, s32 iDurationScale, s32 iFramesPerCell,
                               s32 iRandomStartRange)
{
    const s32 n = Bm3StageTextureScaled(iDurationScale, iFramesPerCell);
    const s64 iAll = static_cast<s64>(Cells(Valid(eGrid))) * n;
    s64 iLimit = static_cast<s64>(iDurationScale) * iRandomStartRange;
    if (iAll < iLimit) {
        iLimit = iAll;
    }
    const u32 r = iLimit != 0 ? Bm3RandNext(c->pRandom) % static_cast<u32>(iLimit) : 0u;
    PatternSlot s;
    s.iIndex = static_cast<s32>(r / static_cast<u32>(n));
    s.fTimeLeft = static_cast<f32>(n - static_cast<s32>(r % static_cast<u32>(n))) + 1.0f;
    Bm3StageTextureStore(c, s);
    c->uCursor += 8;
}

void Bm3StageInitGridRandCell(Bm3StageInitContext* c, Bm3Grid eGrid, s32 iDurationScale, s32 iFramesPerCell)
{
    PatternSlot s;
    // The cell count is a power of two, so the mask gives 0 to count - 1 without a division.
    s.iIndex = static_cast<s32>(Bm3RandNext(c->pRandom) & (Cells(Valid(eGrid)) - 1));
    s.fTimeLeft = static_cast<f32>(Bm3StageTextureScaled(iDurationScale, iFramesPerCell));
    Bm3StageTextureStore(c, s);
    c->uCursor += 8;
}

// Skips any number of cells in one calculation instead of a loop. With n = 4, 1 left and a step of
// 10, t is -9 and k is 2, so the index advances by 3 and 12 is added back, leaving 3.
void Bm3StageStepGrid(Bm3StageUpdateContext* c, s32 iDurationScale, s32 iFramesPerCell)
{
    PatternSlot s = Bm3StageTextureLoad(c);
    const f32 t = s.fTimeLeft - c->fDt;
    s.fTimeLeft = t;
    if (t <= 0.0f) {
        const s32 n = Bm3StageTextureScaled(iDurationScale, iFramesPerCell);
        // Clamped before the conversion so a huge step cannot overflow it.
        f32 fk = -t * (1.0f / static_cast<f32>(n));
        // Written as a negated comparison so that NaN enters the branch too; it becomes 0, as
        // converting it to an integer is undefined.
        if (!(fk < 1.0e9f)) {
            fk = fk != fk ? 0.0f : 1.0e9f;
        }
        const u32 k = static_cast<u32>(fk);
        const u32 uAdvance = (k + 1) % INDEX_PERIOD;
        // Both terms are reduced before they are added, so the sum stays below 128: index 62
        // advanced by 3 gives 1.
        s.iIndex = static_cast<s32>((static_cast<u32>(s.iIndex) % INDEX_PERIOD + uAdvance) % INDEX_PERIOD);
        s.fTimeLeft = t + static_cast<f32>((k + 1) * static_cast<u32>(n));
    }
    Bm3StageTextureStore(c, s);
    c->uCursor += 8;
}

void Bm3StageStepGridRandCell(Bm3StageUpdateContext* c, Bm3Grid eGrid, s32 iDurationScale, s32 iFramesPerCell)
{
    PatternSlot s = Bm3StageTextureLoad(c);
    const f32 t = s.fTimeLeft - c->fDt;
    s.fTimeLeft = t;
    // The old cell is not excluded, so the draw can pick it again.
    if (t <= 0.0f) {
        s.iIndex = static_cast<s32>(Bm3RandNext(c->pRandom) & (Cells(Valid(eGrid)) - 1));
        s.fTimeLeft = static_cast<f32>(Bm3StageTextureScaled(iDurationScale, iFramesPerCell));
    }
    Bm3StageTextureStore(c, s);
    c->uCursor += 8;
}

void Bm3StageApplyGridUv(Bm3StageDrawContext* c, Bm3Grid eGrid, u32 uLayer)
{
    f32 afCell[4];
    // Checks the grid itself, so Valid is not needed here. For 4 x 4 cells, index 6 is column 2,
    // row 1: (0.5, 0.25, 0.25, 0.25).
    Bm3GridCellRect(eGrid, Bm3StageTextureLoad(c).iIndex, afCell);
    // The rectangle in one store: the UV stage after this one reads it back
    // at once, and parts of a single store reach such reads without a wait.
    const Rect4 rect = {afCell[0], afCell[1], afCell[2], afCell[3]};
    std::memcpy(Rect(c, uLayer), &rect, sizeof(rect));
    c->uCursor += 8;
}

void Bm3StageInitUvFlipRand(Bm3StageContext* c)
{
    const s32 v = static_cast<s32>(Bm3RandNext(static_cast<Bm3StageInitContext*>(c)->pRandom) & 1u);
    std::memcpy(c->pData + c->uCursor, &v, sizeof(v));
    c->uCursor += 4;
}

void Bm3StageInitUvFlipUVRand(Bm3StageContext* c)
{
    Bm3Rand* pRandom = static_cast<Bm3StageInitContext*>(c)->pRandom;
    // Two separate statements fix which draw goes to which axis; inside one expression the order
    // of the calls would be unspecified. Both bits set store 17.
    const u32 a = Bm3RandNext(pRandom);
    const u32 b = Bm3RandNext(pRandom);
    const s32 v = static_cast<s32>((a & 1u) | ((b & 1u) << 4));
    std::memcpy(c->pData + c->uCursor, &v, sizeof(v));
    c->uCursor += 4;
}

// The fixed flips have no slot, so the cursor stays where it is.
void Bm3StageApplyUvFlipU(Bm3StageDrawContext* c, u32 uLayer)
{
    MirrorU(Rect(c, uLayer));
}
void Bm3StageApplyUvFlipV(Bm3StageDrawContext* c, u32 uLayer)
{
    MirrorV(Rect(c, uLayer));
}
void Bm3StageApplyUvFlipUV(Bm3StageDrawContext* c, u32 uLayer)
{
    MirrorU(Rect(c, uLayer));
    MirrorV(Rect(c, uLayer));
}
void Bm3StageApplyUvFlipURand(Bm3StageDrawContext* c, u32 uLayer)
{
    // The value is read whether or not the mirror happens, because reading it is what moves the
    // cursor past the slot.
    if (FlipValue(c) == 1) {
        MirrorU(Rect(c, uLayer));
    }
}
void Bm3StageApplyUvFlipVRand(Bm3StageDrawContext* c, u32 uLayer)
{
    if (FlipValue(c) == 1) {
        MirrorV(Rect(c, uLayer));
    }
}
void Bm3StageApplyUvFlipUVRand(Bm3StageDrawContext* c, u32 uLayer)
{
    // Read once into a local: a second FlipValue call would move the cursor again and return the
    // next slot's bytes.
    const s32 v = FlipValue(c);
    if ((v & 1) != 0) {
        MirrorU(Rect(c, uLayer));
    }
    if ((v & 16) != 0) {
        MirrorV(Rect(c, uLayer));
    }
}
// U is mirrored in each draw and V by the stored value, which must be the 0 or 1 of
// Bm3StageInitUvFlipRand; the two-axis value 17 would not match.
void Bm3StageApplyUvFlipUAndVRand(Bm3StageDrawContext* c, u32 uLayer)
{
    MirrorU(Rect(c, uLayer));
    if (FlipValue(c) == 1) {
        MirrorV(Rect(c, uLayer));
    }
}
void Bm3StageApplyUvFlipVAndURand(Bm3StageDrawContext* c, u32 uLayer)
{
    MirrorV(Rect(c, uLayer));
    if (FlipValue(c) == 1) {
        MirrorU(Rect(c, uLayer));
    }
}
