// What the two layered quad kinds (the quad, node type 2, and the sprite,
// node type 3) share: their records hold the same module block (the
// selectors at the same distances from the block's first, layer 1's one
// step after layer 0's), and their stage lists walk the order table the same
// way. A kind describes its record with a Bm3LayerKindFields and its own
// places (the quad's corners and facing) with a Places type:
//     static const Bm3ModuleMode* Mode(const Bm3AffectorIterator*, const Bm3FileNode*, Bm3OrderPlace);
// answering null for a place it does not have.
#pragma once

#include "effect/emitter/bm3_kind_order.h"
#include "effect/emitter/bm3_module_table.h"
#include "effect/runtime/bm3_emitter.h"
#include "effect/stage/bm3_stage_layer.h"

// The selector fields of a layered kind's module block, named
// BM3_<KIND>_SEL_<FAMILY>, from the block's first field (the inherit
// selector); BM3_<KIND>_LAYER_STEP is layer 1's distance from layer 0.
#define BM3_LAYER_KIND_SELECTORS(KIND, FIRST)                        \
    constexpr u32 BM3_##KIND##_SEL_INHERIT = (FIRST);                \
    constexpr u32 BM3_##KIND##_SEL_SHAPE = (FIRST) + 32;             \
    constexpr u32 BM3_##KIND##_SEL_TRANS = (FIRST) + 36;             \
    constexpr u32 BM3_##KIND##_SEL_ROT = (FIRST) + 40;               \
    constexpr u32 BM3_##KIND##_SEL_SCALE = (FIRST) + 44;             \
    constexpr u32 BM3_##KIND##_SEL_COLOR = (FIRST) + 48;             \
    constexpr u32 BM3_##KIND##_SEL_ALPHA = (FIRST) + 52;             \
    constexpr u32 BM3_##KIND##_LAYER_STEP = 44;                      \
    constexpr u32 BM3_##KIND##_SEL_UV_ANIM = (FIRST) + 60;           \
    constexpr u32 BM3_##KIND##_SEL_UV_FLIP = (FIRST) + 64;           \
    constexpr u32 BM3_##KIND##_SEL_LAYER_COLOR = (FIRST) + 84;       \
    constexpr u32 BM3_##KIND##_SEL_LAYER_ALPHA = (FIRST) + 88;       \
    constexpr u32 BM3_##KIND##_SEL_UV_TRANS = (FIRST) + 92;          \
    constexpr u32 BM3_##KIND##_SEL_UV_ROT = (FIRST) + 96;            \
    constexpr u32 BM3_##KIND##_SEL_UV_SCALE = (FIRST) + 100

// The record fields a layered kind's stage lists read.
struct Bm3LayerKindFields {
    u32 uNodeType;
    u32 uFirstSelector;     // the module block's first field
    u32 uUvPivot0;
    u32 uUvPivot1;
    u32 uAlphaInherit;      // f32
    u32 uAlphaInheritMode;
    u32 uColorInherit;      // f32
    u32 uBlend;
};

// The selector field of each family (Bm3ModuleFamily order) in a block at uFirst.
struct Bm3LayerSelectors {
    Bm3OrderSelectors au;
};
constexpr Bm3LayerSelectors Bm3LayerKindSelectors(u32 uFirst)
{
    return {{uFirst, uFirst + 32, uFirst + 36, uFirst + 40, uFirst + 44, uFirst + 48, uFirst + 52, uFirst + 60,
             uFirst + 64, uFirst + 92, uFirst + 96, uFirst + 100, uFirst + 84, uFirst + 88}};
}
constexpr u32 BM3_LAYER_KIND_STEP = 44;

// The walk and the slot bytes of a layered kind (see the top of the file).
template <const Bm3LayerKindFields& K, class Places>
struct Bm3LayerKind {
    static constexpr Bm3LayerSelectors SELECTORS = Bm3LayerKindSelectors(K.uFirstSelector);

    // The row a selector picks; a layer family reads layer l's own table.
    static const Bm3ModuleMode* Selected(const CBm3File* pFile, const Bm3FileNode* pNode, Bm3ModuleFamily eFamily,
                                         u32 uSel, u32 l)
    {
        return Bm3GetModuleMode(Bm3GetLayerModuleTable(K.uNodeType, eFamily, l),
                                pFile->GetField<u32>(pNode, uSel + l * BM3_LAYER_KIND_STEP));
    }

    // UV-apply variant 1..8 of a layer: 1 + (no rotation) + 2 (no translation) + 4 (no scale).
    static u32 UvApplyIndex(const CBm3File* pFile, const Bm3FileNode* pNode, u32 uLayer)
    {
        const u32 d = uLayer * BM3_LAYER_KIND_STEP;
        const bool t = pFile->GetField<u32>(pNode, SELECTORS.au[BM3_FAMILY_UV_TRANS] + d) != 0;
        const bool r = pFile->GetField<u32>(pNode, SELECTORS.au[BM3_FAMILY_UV_ROT] + d) != 0;
        const bool s = pFile->GetField<u32>(pNode, SELECTORS.au[BM3_FAMILY_UV_SCALE] + d) != 0;
        return 1 + (r ? 0 : 1) + (t ? 0 : 2) + (s ? 0 : 4);
    }

    // The stage walk (Bm3CountKindStages, Bm3FillKindStages): f(stage) for
    // each stage of list ph in order, fMotion() at the affectors' place.
    template <class F, class M>
    static void Each(u32 ph, const Bm3AffectorIterator* it, const Bm3FileNode* pNode, F f, M fMotion)
    {
        const CBm3File* pFile = it->pFile;
        auto select = [pFile, pNode](Bm3ModuleFamily eFamily, u32 uSel, u32 l) {
            return Selected(pFile, pNode, eFamily, uSel, l);
        };
        for (const Bm3OrderEntry* e = BM3_KIND_ORDER; e->ePlace != BM3_ORDER_END; ++e) {
            if (!Bm3OrderIn(*e, ph)) {
                continue;
            }
            switch (e->ePlace) {
            case BM3_ORDER_MODULE:
                Bm3EachOrderModule(ph, *e, SELECTORS.au, select, f);
                break;
            case BM3_ORDER_CORNERS:
            case BM3_ORDER_FACING:
                if (const Bm3ModuleMode* pMode = Places::Mode(it, pNode, e->ePlace)) {
                    if (pMode->aStage[ph] != nullptr) {
                        f(pMode->aStage[ph]);
                    }
                }
                break;
            case BM3_ORDER_MOTION:
                fMotion();
                break;
            case BM3_ORDER_UV_APPLY:
                f(BM3_UV_APPLY_STAGES<0, K.uUvPivot0>[UvApplyIndex(pFile, pNode, 0)]);
                f(BM3_UV_APPLY_STAGES<1, K.uUvPivot1>[UvApplyIndex(pFile, pNode, 1)]);
                break;
            case BM3_ORDER_ALPHA_INHERIT:
                if (Bm3StageFunc s = Bm3SelectAlphaInheritStage(pFile->GetField<f32>(pNode, K.uAlphaInherit),
                                                                pFile->GetField<u32>(pNode, K.uAlphaInheritMode))) {
                    f(s);
                }
                break;
            case BM3_ORDER_COLOR_INHERIT:
                if (Bm3StageFunc s = Bm3SelectColorInheritStage(pFile->GetField<f32>(pNode, K.uColorInherit),
                                                                pFile->GetField<u32>(pNode, K.uBlend))) {
                    f(s);
                }
                break;
            default:
                break;
            }
        }
    }

    // The slot bytes of the init list's modules and places, motion modules
    // included; 0 without an iterator, file or node.
    static u32 StageDataSize(const Bm3AffectorIterator* it, const Bm3FileNode* pNode)
    {
        if (it == nullptr || it->pFile == nullptr || pNode == nullptr) {
            return 0;
        }
        u32 uBytes = Bm3MotionModuleSlotBytes(it->pFile, pNode);
        for (const Bm3OrderEntry* e = BM3_KIND_ORDER; e->ePlace != BM3_ORDER_END; ++e) {
            if (!Bm3OrderIn(*e, BM3_PHASE_INIT)) {
                continue;
            }
            if (e->ePlace == BM3_ORDER_CORNERS || e->ePlace == BM3_ORDER_FACING) {
                const Bm3ModuleMode* pMode = Places::Mode(it, pNode, e->ePlace);
                uBytes += pMode != nullptr ? pMode->uSlotBytes : 0;
                continue;
            }
            if (e->ePlace != BM3_ORDER_MODULE) {
                continue;
            }
            for (u32 l = 0; l < (e->bLayers != 0 ? 2u : 1u); ++l) {
                const Bm3ModuleMode* pMode = Selected(it->pFile, pNode, e->eFamily, SELECTORS.au[e->eFamily], l);
                uBytes += pMode != nullptr ? pMode->uSlotBytes : 0;
            }
        }
        return uBytes;
    }
};

// Where a layered kind's record keeps its draw state.
struct Bm3LayerDrawFields {
    u32 uBlend;
    u32 uWord1;
    u32 uWord2;         // read only when the byte at uByte2 is set (else 7)
    u32 uByte2;
    u32 uFloat0, uFloat1, uFloat2, uFloat3;
    u32 uByte0, uByte1, uByte3;
    u32 uVector0, uVector1;     // three floats each
};

// Fills the draw state of a node from its record (the vertex form is the kind's).
inline void Bm3ReadLayerDraw(Bm3DrawDesc* d, const CBm3File* pFile, const Bm3FileNode* pNode,
                             const Bm3LayerDrawFields& f)
{
    auto u32At = [&](u32 o) { return pFile->GetField<u32>(pNode, o); };
    auto f32At = [&](u32 o) { return pFile->GetField<f32>(pNode, o); };
    auto u8At = [&](u32 o) { return pFile->GetField<u8>(pNode, o); };
    d->blendMode = u32At(f.uBlend);
    d->drawWord1 = u32At(f.uWord1);
    d->drawWord2 = u8At(f.uByte2) != 0 ? u32At(f.uWord2) : 7;
    d->drawFloat0 = f32At(f.uFloat0);
    d->drawByte0 = u8At(f.uByte0);
    d->drawByte1 = u8At(f.uByte1);
    d->drawByte2 = u8At(f.uByte2);
    d->drawFloat1 = f32At(f.uFloat1);
    for (u32 k = 0; k < 3; ++k) {
        d->drawVector0[k] = f32At(f.uVector0 + 4 * k);
        d->drawVector1[k] = f32At(f.uVector1 + 4 * k);
    }
    d->drawFloat2 = f32At(f.uFloat2);
    d->drawFloat3 = f32At(f.uFloat3);
    d->drawVector1[3] = 0.0f;
    d->drawByte3 = u8At(f.uByte3);
}

// The file of a create context's gathered node; null without one.
inline const CBm3File* Bm3ContextFile(const Bm3CreateContext* c)
{
    return c != nullptr && c->pGatherNode != nullptr ? c->pGatherNode->pFile : nullptr;
}

// Whether a name slot of a node holds a name.
inline bool Bm3NodeNameSet(const CBm3File* pFile, const Bm3FileNode* pNode, u32 uSlot)
{
    const char* psz = pFile != nullptr ? pFile->GetNodeName(pNode, uSlot) : nullptr;
    return psz != nullptr && psz[0] != 0;
}
