// The texture-layer families (animation, flip, UV translation, rotation and
// scale) bound to one layer of a node type's record. Every stage of a
// layer's table reads only that layer's fields and writes only that layer's
// state; a node type gets one table per layer and family from the templates
// below and hands them out through Bm3GetLayerModuleTable.
#pragma once

#include "effect/emitter/bm3_module_table.h"
#include "effect/stage/bm3_stage_motion.h"
#include "effect/stage/bm3_stage_texture.h"

// Used as a template argument, so every value must be a compile-time constant. All members but
// uLayer are record offsets, and the three arrays are indexed by Bm3UvAttr.
struct Bm3LayerFields {
    u32 uLayer;             // 0 or 1
    u32 uDurationScale;     // s32
    u32 uRandomStart;       // s32
    u32 uFramesPerCell;     // s32
    u32 uPatternTable;      // 16-byte pattern table
    // Per UV attribute (translation, rotation, scale): the six vec3
    // parameter groups, the value curve and the rate curve.
    u32 auParams[3];
    // Read by the modes that set the attribute from a curve; auRate is read by those that add a
    // curve to a random start.
    u32 auCurve[3];
    u32 auRate[3];
};

namespace bm3_layer_detail {

// These three casts are unchecked. They hold because a row lists its stages as init, update, draw,
// and each wrapper casts to the context of the place it stands in.
inline Bm3StageInitContext* Init(Bm3StageContext* p)
{
    return static_cast<Bm3StageInitContext*>(p);
}
inline Bm3StageUpdateContext* Update(Bm3StageContext* p)
{
    return static_cast<Bm3StageUpdateContext*>(p);
}
inline Bm3StageDrawContext* Draw(Bm3StageContext* p)
{
    return static_cast<Bm3StageDrawContext*>(p);
}

// Wraps the shared animation stages in the plain one-argument stage form. Nothing is cached: each
// call reads its parameters from the record through F, so the struct has no state of its own.
template <Bm3LayerFields F>
struct Anim {
    static s32 Scale(const Bm3StageContext* p) { return p->pFile->GetField<s32>(p->pNode, F.uDurationScale); }
    static s32 Start(const Bm3StageContext* p) { return p->pFile->GetField<s32>(p->pNode, F.uRandomStart); }
    static s32 Frames(const Bm3StageContext* p) { return p->pFile->GetField<s32>(p->pNode, F.uFramesPerCell); }
    static Bm3PatternTable Table(const Bm3StageContext* p) { return p->pFile->GetPatternTable(p->pNode, F.uPatternTable); }

    static void InitStart(Bm3StageContext* p) { Bm3StageInitPatternRandStart(Init(p), Start(p), Table(p), Scale(p)); }
    static void InitEntry(Bm3StageContext* p) { Bm3StageInitPatternRandEntry(Init(p), Table(p), Scale(p)); }
    static void Step(Bm3StageContext* p) { Bm3StageStepPattern(Update(p), Table(p), Scale(p)); }
    static void StepEntry(Bm3StageContext* p) { Bm3StageStepPatternRandEntry(Update(p), Table(p), Scale(p)); }
    static void ApplyPattern(Bm3StageContext* p) { Bm3StageApplyPatternUv(Draw(p), Table(p), F.uLayer); }
    // Takes no grid, so all GridStart rows share this one update stage, while the GridCell rows
    // need one per grid.
    static void StepGrid(Bm3StageContext* p) { Bm3StageStepGrid(Update(p), Scale(p), Frames(p)); }

    template <Bm3Grid G>
    static void InitGridStart(Bm3StageContext* p)
    {
        Bm3StageInitGridRandStart(Init(p), G, Scale(p), Frames(p), Start(p));
    }
    template <Bm3Grid G>
    static void InitGridCell(Bm3StageContext* p)
    {
        Bm3StageInitGridRandCell(Init(p), G, Scale(p), Frames(p));
    }
    template <Bm3Grid G>
    static void StepGridCell(Bm3StageContext* p)
    {
        Bm3StageStepGridRandCell(Update(p), G, Scale(p), Frames(p));
    }
    template <Bm3Grid G>
    static void ApplyGrid(Bm3StageContext* p)
    {
        Bm3StageApplyGridUv(Draw(p), G, F.uLayer);
    }

    // The grid is fixed by the row, not read from the record, and a row must use the same G in
    // each stage that takes one.
    template <Bm3Grid G>
    static constexpr Bm3ModuleMode GridStart() { return {{InitGridStart<G>, StepGrid, ApplyGrid<G>}, 8}; }
    template <Bm3Grid G>
    static constexpr Bm3ModuleMode GridCell() { return {{InitGridCell<G>, StepGridCell<G>, ApplyGrid<G>}, 8}; }

    // A row's position is its mode number, so reordering rows changes what existing records
    // select. Modes 1 and 2 use the pattern table, 3 to 7 a grid with a random start, 8 to 12 a
    // grid with random cells. Both grid runs list the sizes in the same order: 4X4 is mode 6 in
    // the first and 6 + 5 = 11 in the second.
    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{InitStart, Step, ApplyPattern}, 8},
        {{InitEntry, StepEntry, ApplyPattern}, 8},
        GridStart<BM3_GRID_2X1>(), GridStart<BM3_GRID_2X2>(), GridStart<BM3_GRID_4X1>(),
        GridStart<BM3_GRID_4X4>(), GridStart<BM3_GRID_8X8>(),
        GridCell<BM3_GRID_2X1>(), GridCell<BM3_GRID_2X2>(), GridCell<BM3_GRID_4X1>(),
        GridCell<BM3_GRID_4X4>(), GridCell<BM3_GRID_8X8>(),
    };
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

// Needs no record field beyond the selector, so it depends on the layer number alone.
template <u32 LAYER>
struct Flip {
    // Binds the layer to a two-argument draw stage, which gives it the signature a mode row
    // stores.
    template <void (*FN)(Bm3StageDrawContext*, u32)>
    static void Apply(Bm3StageContext* p)
    {
        FN(Draw(p), LAYER);
    }
    // Fixed flips (1 to 3) act at draw only and own no slot. The random ones (4 to 8) keep 4 bytes
    // from init and still fill the update place with a skip stage, as slots lie in the same order
    // in every list. Mode 6 has an init stage of its own; the other random modes share one and
    // differ only in the draw stage.
    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{nullptr, nullptr, Apply<Bm3StageApplyUvFlipU>}, 0},
        {{nullptr, nullptr, Apply<Bm3StageApplyUvFlipV>}, 0},
        {{nullptr, nullptr, Apply<Bm3StageApplyUvFlipUV>}, 0},
        {{Bm3StageInitUvFlipRand, Bm3StageSkip4, Apply<Bm3StageApplyUvFlipURand>}, 4},
        {{Bm3StageInitUvFlipRand, Bm3StageSkip4, Apply<Bm3StageApplyUvFlipVRand>}, 4},
        {{Bm3StageInitUvFlipUVRand, Bm3StageSkip4, Apply<Bm3StageApplyUvFlipUVRand>}, 4},
        {{Bm3StageInitUvFlipRand, Bm3StageSkip4, Apply<Bm3StageApplyUvFlipUAndVRand>}, 4},
        {{Bm3StageInitUvFlipRand, Bm3StageSkip4, Apply<Bm3StageApplyUvFlipVAndURand>}, 4},
    };
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

// A picks one entry from each of F's arrays, so translation, rotation and scale run the same code
// on different record fields.
template <Bm3LayerFields F, Bm3UvAttr A>
struct Uv {
    struct Params {
        f32 af[6][3];
    };
    static Params P(const Bm3StageContext* p)
    {
        // All six groups are read whichever mode asks, so the 72 bytes from auParams[A] must
        // belong to this attribute.
        Params r{};
        for (u32 g = 0; g < 6; ++g) {
            for (u32 i = 0; i < 3; ++i) {
                // Groups are 12 bytes apart and floats 4: group 3, component 2 lies at 12 * 3 + 4
                // * 2 = 44 bytes from the start.
                r.af[g][i] = p->pFile->GetField<f32>(p->pNode, F.auParams[A] + 12 * g + 4 * i);
            }
        }
        return r;
    }
    static CBm3Curve3 Curve(const Bm3StageContext* p) { return Bm3StageCurve3(p, F.auCurve[A]); }
    static CBm3Curve3 Rate(const Bm3StageContext* p) { return Bm3StageCurve3(p, F.auRate[A]); }

    // The parameter groups go in pairs: 0 and 1 for the value, 2 and 3 for the velocity, 4 and 5
    // for the acceleration. Each init stage takes one pair more than the one before.
    static void InitRand(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitUvRand(Init(p), A, q.af[0], q.af[1]);
    }
    static void InitRandVel(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitUvRandVel(Init(p), A, q.af[0], q.af[1], q.af[2], q.af[3]);
    }
    static void InitRandVelAcc(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitUvRandVelAcc(Init(p), A, q.af[0], q.af[1], q.af[2], q.af[3], q.af[4], q.af[5]);
    }
    // The null stands where the random form passes group 1. SetCurve and SetCurveRand must make
    // the same choice as the init stage of their row.
    static void InitCurve(Bm3StageContext* p) { Bm3StageInitUvCurve(Init(p), A, Curve(p), nullptr); }
    static void InitCurveRand(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageInitUvCurve(Init(p), A, Curve(p), q.af[1]);
    }
    static void SetCurve(Bm3StageContext* p) { Bm3StageSetUvCurve(Update(p), A, Curve(p), nullptr); }
    static void SetCurveRand(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageSetUvCurve(Update(p), A, Curve(p), q.af[1]);
    }
    // Adds the rate curve to the value InitRand left in the slot, whereas SetCurve works from the
    // value curve. The random form passes group 3, the second of the velocity pair.
    static void AddCurve(Bm3StageContext* p) { Bm3StageAddUvCurve(Update(p), A, Rate(p), nullptr); }
    static void AddCurveRand(Bm3StageContext* p)
    {
        const Params q = P(p);
        Bm3StageAddUvCurve(Update(p), A, Rate(p), q.af[3]);
    }
    // SLOT tells the draw stage how large this row's slot is, so it must equal the row's
    // uSlotBytes: 12 for a value, 24 with a velocity, 36 with an acceleration too.
    template <u32 SLOT>
    static void Apply(Bm3StageContext* p)
    {
        Bm3StageApplyUv(Draw(p), A, F.uLayer, SLOT);
    }

    // Modes 4 and 5 follow the value curve, 6 and 7 start at random and add the rate curve. Those
    // four keep a 12-byte slot, the same size as mode 1.
    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{InitRand, Bm3StageSkip12, Apply<12>}, 12},
        {{InitRandVel, Bm3StageStepUvRandVel, Apply<24>}, 24},
        {{InitRandVelAcc, Bm3StageStepUvRandVelAcc, Apply<36>}, 36},
        {{InitCurve, SetCurve, Apply<12>}, 12},
        {{InitCurveRand, SetCurveRand, Apply<12>}, 12},
        {{InitRand, AddCurve, Apply<12>}, 12},
        {{InitRand, AddCurveRand, Apply<12>}, 12},
    };
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

}  // namespace bm3_layer_detail

// The table of a texture-layer family for the layer F describes; null for a
// family that is not a texture-layer animation or UV family.
template <Bm3LayerFields F>
const Bm3ModuleTable* Bm3LayerTable(Bm3ModuleFamily eFamily)
{
    using namespace bm3_layer_detail;
    // Layer colour and layer alpha also end in the default, so a caller can take null as the sign
    // to try its colour table next.
    switch (eFamily) {
    case BM3_FAMILY_UV_ANIM:
        return &Anim<F>::TABLE;
    case BM3_FAMILY_UV_FLIP:
        // Keyed by the layer only, so node types that bind the same layer number share one table.
        return &Flip<F.uLayer>::TABLE;
    case BM3_FAMILY_UV_TRANS:
        return &Uv<F, BM3_UV_ATTR_TRANS>::TABLE;
    case BM3_FAMILY_UV_ROT:
        return &Uv<F, BM3_UV_ATTR_ROT>::TABLE;
    case BM3_FAMILY_UV_SCALE:
        return &Uv<F, BM3_UV_ATTR_SCALE>::TABLE;
    default:
        return nullptr;
    }
}
