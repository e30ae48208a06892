// The colour and alpha families bound to a node type's record: particle
// alpha, particle colour (one-colour table) and the tint of each texture
// layer. A node type gets its tables from the templates below, one per
// family (and per layer for the layer families).
#pragma once

#include "effect/emitter/bm3_module_table.h"
#include "effect/stage/bm3_stage_color.h"

// Where a node type keeps its particle alpha and colour parameters.
struct Bm3ColorFields {
    // The members are byte offsets from the start of the node's record. VertexColor::ONE fills
    // this struct by position, so their order must not change without it.
    u32 uAlphaBase;         // f32; the alpha range follows it
    u32 uAlphaCurve;        // CBm3Curve
    u32 uPhaseRange;        // u32 N
    u32 uPhaseDivisor;      // s32 D (the base lifetime)
    u32 uColorBase;         // vec3; the range is at uColorRange
    u32 uColorRange;
    u32 uColorCurve;        // CBm3Curve3
};

// Where a node type keeps one texture layer's tint parameters.
struct Bm3LayerColorFields {
    // Not an offset like the others: it is handed to the apply stages to tell them which layer
    // they tint.
    u32 uLayer;             // 0 or 1
    u32 uColorBase;         // vec3
    u32 uColorRange;        // vec3
    u32 uColorCurve;        // CBm3Curve3
    u32 uAlphaBase;         // f32; the range follows it
    u32 uAlphaCurve;        // CBm3Curve
};

// Where a node type keeps its vertex colour sets, in slot order (slot i
// feeds corner colour i); set 0 also serves the one-colour modes.
struct Bm3VertexColorFields {
    // Also decides the draw stages and slot size in VertexColor. Array elements from uCount on are
    // not read.
    u32 uCount;             // 2 (strip points) or 4 (quad corners)
    u32 auBase[4];          // vec3 each; the range follows at auRange
    u32 auRange[4];
    u32 auCurve[4];         // CBm3Curve3 each
};

namespace bm3_color_detail {

// The three casts are unchecked. Which one is right follows from the column a function has in a
// mode row: the first column gets the init context, the second the update context, the third the
// draw context. A function put in the wrong column would read a foreign context type.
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

// Wraps the array so that ReadVec3 can return it by value.
struct Vec3 {
    f32 af[3];
};
inline Vec3 ReadVec3(const Bm3StageContext* p, u32 uOffset)
{
    Vec3 v{};
    const Bm3FileNode* pNode = p->pNode;
    // The offset is compared first so that the unsigned subtraction can't wrap. In a 20-byte
    // record, offset 8 leaves 12 bytes and takes the single copy; offset 12 leaves 8 and falls
    // through to the loop.
    if (pNode != nullptr && uOffset <= pNode->uRecordSize && pNode->uRecordSize - uOffset >= sizeof(v.af)) {
        // All three inside the record: one read of the image's bytes.
        std::memcpy(v.af, pNode->pRecord + uOffset, sizeof(v.af));
        return v;
    }
    // No node, or a vector that runs past the record's end: each component goes through GetField
    // by itself, so one that still fits is not lost with the others.
    for (u32 i = 0; i < 3; ++i) {
        v.af[i] = p->pFile->GetField<f32>(p->pNode, uOffset + 4 * i);
    }
    return v;
}
inline f32 ReadF32(const Bm3StageContext* p, u32 uOffset)
{
    return p->pFile->GetField<f32>(p->pNode, uOffset);
}

// The offsets are template arguments, so each function below is a plain function pointer with no
// state to carry, and each node type gets its own set. The functions only fetch parameters from
// the record; the work is done by the stage functions they call.
template <Bm3ColorFields F>
struct Alpha {
    static f32 Base(const Bm3StageContext* p) { return ReadF32(p, F.uAlphaBase); }
    // The range is the float right behind the base: a base at offset 16 has its range at 20.
    static f32 Range(const Bm3StageContext* p) { return ReadF32(p, F.uAlphaBase + 4); }
    static CBm3Curve Curve(const Bm3StageContext* p) { return Bm3StageCurve(p, F.uAlphaCurve); }
    static u32 N(const Bm3StageContext* p) { return p->pFile->GetField<u32>(p->pNode, F.uPhaseRange); }
    static s32 D(const Bm3StageContext* p) { return p->pFile->GetField<s32>(p->pNode, F.uPhaseDivisor); }

    static void InitRand(Bm3StageContext* p) { Bm3StageInitAlphaRand(Init(p), Base(p), Range(p)); }
    static void InitCurve(Bm3StageContext* p) { Bm3StageInitAlphaCurve(Init(p), Curve(p)); }
    static void InitCurveRand(Bm3StageContext* p) { Bm3StageInitAlphaCurveRand(Init(p), Curve(p), Range(p)); }
    static void InitPhase(Bm3StageContext* p) { Bm3StageInitAlphaCurvePhase(Init(p), N(p), D(p), Curve(p)); }
    static void InitRandPhase(Bm3StageContext* p)
    {
        Bm3StageInitAlphaCurveRandPhase(Init(p), N(p), D(p), Curve(p), Range(p));
    }
    // The curve arrives as the callback's argument, so the update stage has to be called from
    // inside the lambda.
    static void SetCurve(Bm3StageContext* p)
    {
        Bm3WithStageCurve(p, F.uAlphaCurve, [p](const CBm3Curve& c) { Bm3StageSetAlphaCurve(Update(p), c); });
    }
    static void SetCurveRand(Bm3StageContext* p)
    {
        // Read ahead of the curve and captured by value, so the callback doesn't go back to the
        // record for it.
        const f32 fRange = Range(p);
        Bm3WithStageCurve(p, F.uAlphaCurve,
                          [p, fRange](const CBm3Curve& c) { Bm3StageSetAlphaCurveRand(Update(p), c, fRange); });
    }
    // N and D go to the init stages only. The phase updates get no more than the curve, and the
    // range in the random variant.
    static void SetPhase(Bm3StageContext* p) { Bm3StageSetAlphaCurvePhase(Update(p), Curve(p)); }
    static void SetRandPhase(Bm3StageContext* p) { Bm3StageSetAlphaCurveRandPhase(Update(p), Curve(p), Range(p)); }

    // The row index is the mode number, so rows can't be reordered or dropped. A row holds the
    // init, update and draw stage and the bytes of its slot in the particle's stage data. That
    // number must match what the stages step over: Bm3StageApplyAlpha takes 4 bytes and
    // Bm3StageApplyAlphaPhase 8, while the zero mode stores nothing and needs no init.
    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{nullptr, Bm3StageSetAlphaZero, Bm3StageApplyAlphaZero}, 0},
        {{InitRand, Bm3StageSetAlphaStored, Bm3StageApplyAlpha}, 4},
        {{InitCurve, SetCurve, Bm3StageApplyAlpha}, 4},
        {{InitCurveRand, SetCurveRand, Bm3StageApplyAlpha}, 4},
        {{InitPhase, SetPhase, Bm3StageApplyAlphaPhase}, 8},
        {{InitRandPhase, SetRandPhase, Bm3StageApplyAlphaPhase}, 8},
    };
    // The row count comes from the array, so an added row is counted without a further edit.
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

// Only the three colour members of F are read here, which is what lets VertexColor reuse this
// template with its alpha members left at 0.
template <Bm3ColorFields F>
struct Color {
    static CBm3Curve3 Curve(const Bm3StageContext* p) { return Bm3StageCurve3(p, F.uColorCurve); }

    static void InitRand(Bm3StageContext* p)
    {
        const Vec3 b = ReadVec3(p, F.uColorBase), r = ReadVec3(p, F.uColorRange);
        Bm3StageInitColorRand(Init(p), b.af, r.af);
    }
    static void InitRandUniform(Bm3StageContext* p)
    {
        const Vec3 b = ReadVec3(p, F.uColorBase), r = ReadVec3(p, F.uColorRange);
        Bm3StageInitColorRandUniform(Init(p), b.af, r.af);
    }
    // The curve takes the place of the base, so uColorBase is not read in the curve modes.
    static void InitCurveRand(Bm3StageContext* p)
    {
        const Vec3 r = ReadVec3(p, F.uColorRange);
        Bm3StageInitColorCurveRand(Init(p), Curve(p), r.af);
    }
    static void InitCurveRandUniform(Bm3StageContext* p)
    {
        const Vec3 r = ReadVec3(p, F.uColorRange);
        Bm3StageInitColorCurveRandUniform(Init(p), Curve(p), r.af);
    }
    static void SetCurveRand(Bm3StageContext* p)
    {
        const Vec3 r = ReadVec3(p, F.uColorRange);
        // r is captured by reference, so the callback must have run before this function returns.
        Bm3WithStageCurve3(p, F.uColorCurve,
                           [p, &r](const CBm3Curve3& c) { Bm3StageSetColorCurveRand(Update(p), c, r.af); });
    }
    static void SetCurveRandUniform(Bm3StageContext* p)
    {
        const Vec3 r = ReadVec3(p, F.uColorRange);
        Bm3WithStageCurve3(p, F.uColorCurve,
                           [p, &r](const CBm3Curve3& c) { Bm3StageSetColorCurveRandUniform(Update(p), c, r.af); });
    }

    // The Uniform rows differ from their neighbours in the init and, for curves, the update
    // function. The slot is three floats, 12 bytes, either way, and the draw stage is the same.
    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{InitRand, Bm3StageSetColorStored, Bm3StageApplyColor}, 12},
        {{InitRandUniform, Bm3StageSetColorStored, Bm3StageApplyColor}, 12},
        {{InitCurveRand, SetCurveRand, Bm3StageApplyColor}, 12},
        {{InitCurveRandUniform, SetCurveRandUniform, Bm3StageApplyColor}, 12},
    };
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

// The init and update functions are not told the layer; only Apply passes it on. Two layers of a
// node type still get separate tables, because their F differ.
template <Bm3LayerColorFields F>
struct LayerColor {
    static CBm3Curve3 Curve(const Bm3StageContext* p) { return Bm3StageCurve3(p, F.uColorCurve); }
    static void InitRand(Bm3StageContext* p)
    {
        const Vec3 b = ReadVec3(p, F.uColorBase), r = ReadVec3(p, F.uColorRange);
        Bm3StageInitLayerColorRand(Init(p), b.af, r.af);
    }
    // Unlike the particle colour, a layer has a mode with a curve and no range, so this one reads
    // a single parameter.
    static void InitCurve(Bm3StageContext* p) { Bm3StageInitLayerColorCurve(Init(p), Curve(p)); }
    static void InitCurveRand(Bm3StageContext* p)
    {
        const Vec3 r = ReadVec3(p, F.uColorRange);
        Bm3StageInitLayerColorCurveRand(Init(p), Curve(p), r.af);
    }
    static void SetCurve(Bm3StageContext* p) { Bm3StageSetLayerColorCurve(Update(p), Curve(p)); }
    static void SetCurveRand(Bm3StageContext* p)
    {
        const Vec3 r = ReadVec3(p, F.uColorRange);
        Bm3StageSetLayerColorCurveRand(Update(p), Curve(p), r.af);
    }
    static void Apply(Bm3StageContext* p) { Bm3StageApplyLayerColor(Draw(p), F.uLayer); }

    // In mode 1 the value drawn at init is kept, so the update only steps over its 12 bytes.
    // Without that skip the stages after it would work on the wrong slot.
    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{InitRand, Bm3StageSkip12, Apply}, 12},
        {{InitCurve, SetCurve, Apply}, 12},
        {{InitCurveRand, SetCurveRand, Apply}, 12},
    };
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

// Has the same modes as LayerColor, with one float in place of three: the slot is 4 bytes and the
// skip of mode 1 shrinks with it.
template <Bm3LayerColorFields F>
struct LayerAlpha {
    static f32 Base(const Bm3StageContext* p) { return ReadF32(p, F.uAlphaBase); }
    static f32 Range(const Bm3StageContext* p) { return ReadF32(p, F.uAlphaBase + 4); }
    static CBm3Curve Curve(const Bm3StageContext* p) { return Bm3StageCurve(p, F.uAlphaCurve); }
    static void InitRand(Bm3StageContext* p) { Bm3StageInitLayerAlphaRand(Init(p), Base(p), Range(p)); }
    static void InitCurve(Bm3StageContext* p) { Bm3StageInitLayerAlphaCurve(Init(p), Curve(p)); }
    static void InitCurveRand(Bm3StageContext* p) { Bm3StageInitLayerAlphaCurveRand(Init(p), Curve(p), Range(p)); }
    static void SetCurve(Bm3StageContext* p) { Bm3StageSetLayerAlphaCurve(Update(p), Curve(p)); }
    static void SetCurveRand(Bm3StageContext* p) { Bm3StageSetLayerAlphaCurveRand(Update(p), Curve(p), Range(p)); }
    static void Apply(Bm3StageContext* p) { Bm3StageApplyLayerAlpha(Draw(p), F.uLayer); }

    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{InitRand, Bm3StageSkip4, Apply}, 4},
        {{InitCurve, SetCurve, Apply}, 4},
        {{InitCurveRand, SetCurveRand, Apply}, 4},
    };
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

// Serves two kinds of modes: one colour spread over the corners, built from set 0, and one colour
// per corner, built from all uCount sets.
template <Bm3VertexColorFields F>
struct VertexColor {
    // Set 0 in the shape Color expects. The zeros stand for the alpha and phase offsets, so Alpha
    // must not be instantiated with this value.
    static constexpr Bm3ColorFields ONE = {0, 0, 0, 0, F.auBase[0], F.auRange[0], F.auCurve[0]};
    // Fills the first uCount elements and leaves the rest alone, so whoever takes the array must
    // be given uCount too. It reads base, range and curve whatever the mode is.
    static void Sets(const Bm3StageContext* p, Bm3ColorSet* pSets)
    {
        for (u32 i = 0; i < F.uCount; ++i) {
            const Vec3 b = ReadVec3(p, F.auBase[i]), r = ReadVec3(p, F.auRange[i]);
            for (u32 k = 0; k < 3; ++k) {
                pSets[i].afBase[k] = b.af[k];
                pSets[i].afRange[k] = r.af[k];
            }
            pSets[i].curve = Bm3StageCurve3(p, F.auCurve[i]);
        }
    }
    // The init functions come from Color<ONE>, but the update goes to the Color1 stage, so
    // Color<ONE>::SetCurveRand can't stand in for it.
    static void SetOne(Bm3StageContext* p)
    {
        const Vec3 r = ReadVec3(p, F.auRange[0]);
        Bm3StageSetColor1CurveRand(Update(p), Color<ONE>::Curve(p), r.af);
    }
    static void SetOneUniform(Bm3StageContext* p)
    {
        const Vec3 r = ReadVec3(p, F.auRange[0]);
        Bm3StageSetColor1CurveRandUniform(Update(p), Color<ONE>::Curve(p), r.af);
    }
    // SHARED is a template argument for the same reason as F: each mask becomes a function of its
    // own that fits a mode row.
    template <u32 SHARED>
    static void InitRand(Bm3StageContext* p)
    {
        // Sized for the largest uCount, 4; with 2 the last two elements go unused.
        Bm3ColorSet sets[4];
        Sets(p, sets);
        Bm3StageInitColorNRand(Init(p), sets, F.uCount, SHARED);
    }
    template <u32 SHARED>
    static void InitCurve(Bm3StageContext* p)
    {
        Bm3ColorSet sets[4];
        Sets(p, sets);
        Bm3StageInitColorNCurveRand(Init(p), sets, F.uCount, SHARED);
    }
    template <u32 SHARED>
    static void SetCurve(Bm3StageContext* p)
    {
        Bm3ColorSet sets[4];
        Sets(p, sets);
        Bm3StageSetColorNCurveRand(Update(p), sets, F.uCount, SHARED);
    }

    // A count other than 4 gets the two-colour stages, so uCount has to be 2 or 4.
    static constexpr Bm3StageFunc SPREAD = F.uCount == 4 ? Bm3StageApplyColorSpread4 : Bm3StageApplyColorSpread2;
    static constexpr Bm3StageFunc APPLY = F.uCount == 4 ? Bm3StageApplyColor4 : Bm3StageApplyColor2;
    // Three floats per colour: 48 bytes for four and 24 for two, the same sizes SKIP steps over.
    // The two must change together.
    static constexpr u32 BYTES = 12 * F.uCount;
    static constexpr Bm3StageFunc SKIP = F.uCount == 4 ? Bm3StageSkip48 : Bm3StageSkip24;

    // The random colours stay as init left them, so the update column is only the skip.
    template <u32 SHARED>
    static constexpr Bm3ModuleMode Rand() { return {{InitRand<SHARED>, SKIP, APPLY}, BYTES}; }
    template <u32 SHARED>
    static constexpr Bm3ModuleMode Curve() { return {{InitCurve<SHARED>, SetCurve<SHARED>, APPLY}, BYTES}; }

    // Modes 1 to 4 spread one colour over the corners.
    static constexpr Bm3ModuleMode ONE_ROWS[5] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{Color<ONE>::InitRand, Bm3StageSkip12, SPREAD}, 12},
        {{Color<ONE>::InitRandUniform, Bm3StageSkip12, SPREAD}, 12},
        {{Color<ONE>::InitCurveRand, SetOne, SPREAD}, 12},
        {{Color<ONE>::InitCurveRandUniform, SetOneUniform, SPREAD}, 12},
    };
};

// Two colours (strip points): modes 7, 8, 11 and 12 repeat 5, 6, 9 and 10.
template <Bm3VertexColorFields F>
struct Color2 {
    using V = VertexColor<F>;
    // Five one-colour rows, four random and four curve rows make modes 0 to 12. The repeated rows
    // must stay: without the second random pair, mode 9 would land on index 7.
    static constexpr Bm3ModuleMode MODES[] = {
        V::ONE_ROWS[0], V::ONE_ROWS[1], V::ONE_ROWS[2], V::ONE_ROWS[3], V::ONE_ROWS[4],
        V::template Rand<3>(), V::template Rand<0>(), V::template Rand<3>(), V::template Rand<0>(),
        V::template Curve<3>(), V::template Curve<0>(), V::template Curve<3>(), V::template Curve<0>(),
    };
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

// Four colours (quad corners): 5 + k random and 21 + k curve members, k the
// letter combination (Bm3Color4SharedMask).
template <Bm3VertexColorFields F>
struct Color4 {
    using V = VertexColor<F>;
    // The pack expands in order, so K's position gives the mode: 0 yields modes 5 and 21, 15
    // yields 20 and 36. With the five one-colour rows that makes 37. The list given to R must
    // therefore stay complete and ascending.
    template <u32... K>
    struct Rows {
        static constexpr Bm3ModuleMode MODES[] = {
            V::ONE_ROWS[0], V::ONE_ROWS[1], V::ONE_ROWS[2], V::ONE_ROWS[3], V::ONE_ROWS[4],
            V::template Rand<Bm3Color4SharedMask(K)>()...,
            V::template Curve<Bm3Color4SharedMask(K)>()...,
        };
    };
    using R = Rows<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>;
    static constexpr Bm3ModuleTable TABLE = {R::MODES, sizeof(R::MODES) / sizeof(R::MODES[0])};
};

}  // namespace bm3_color_detail

// The colour table of a node type with vertex colours (two or four).
template <Bm3VertexColorFields F>
const Bm3ModuleTable& Bm3VertexColorTable()
{
    // Decided at compile time, so only the matching table is instantiated. The tables are static
    // constants, so the returned reference stays valid for the whole run.
    if constexpr (F.uCount == 4) {
        return bm3_color_detail::Color4<F>::TABLE;
    } else {
        return bm3_color_detail::Color2<F>::TABLE;
    }
}

// The particle alpha or colour table of a node type; null for another family.
template <Bm3ColorFields F>
const Bm3ModuleTable* Bm3ColorTable(Bm3ModuleFamily eFamily)
{
    using namespace bm3_color_detail;
    // Callers have to test for null before using the result; vertex colours have their own
    // function above.
    switch (eFamily) {
    case BM3_FAMILY_ALPHA:
        return &Alpha<F>::TABLE;
    case BM3_FAMILY_COLOR:
        return &Color<F>::TABLE;
    default:
        return nullptr;
    }
}

// The layer colour or layer alpha table of one texture layer; null for
// another family.
template <Bm3LayerColorFields F>
const Bm3ModuleTable* Bm3LayerColorTable(Bm3ModuleFamily eFamily)
{
    using namespace bm3_color_detail;
    // The layer is fixed by F and not by the family, so a node type with two layers asks once with
    // each layer's fields.
    switch (eFamily) {
    case BM3_FAMILY_LAYER_COLOR:
        return &LayerColor<F>::TABLE;
    case BM3_FAMILY_LAYER_ALPHA:
        return &LayerAlpha<F>::TABLE;
    default:
        return nullptr;
    }
}
