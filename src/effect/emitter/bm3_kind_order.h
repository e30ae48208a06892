// The module order of the quad and sprite kinds' three lists (init, update,
// draw), one for both kinds. A place is a family row read at the kind's own
// selector of that family (both layers' selectors for a layer family), the
// affectors, or a place of the kind's own stages; a kind passes over the
// places it has no stages for (the sprite has neither corners nor facing).
// Only the list builders read it: nothing here runs per particle.
#pragma once

#include "effect/emitter/bm3_module_table.h"

enum Bm3OrderPlace : u8 {
    BM3_ORDER_MODULE,           // the family row at the kind's selector
    BM3_ORDER_CORNERS,          // the quad's corners
    BM3_ORDER_MOTION,           // the affectors
    BM3_ORDER_FACING,           // the quad's facing
    BM3_ORDER_UV_APPLY,         // the UV frame of both layers
    BM3_ORDER_ALPHA_INHERIT,
    BM3_ORDER_COLOR_INHERIT,
    BM3_ORDER_END,
};

struct Bm3OrderEntry {
    Bm3OrderPlace ePlace;
    Bm3ModuleFamily eFamily;    // BM3_ORDER_MODULE only
    u8 bLayers;                 // the selector of layer 0, then that of layer 1
    u8 uPhases;                 // bit ph: the place is in list ph
};

// A kind's selector field of each family, indexed by Bm3ModuleFamily.
using Bm3OrderSelectors = u32[BM3_FAMILY_COUNT];

namespace bm3_kind_order_detail {

constexpr u8 ALL = 7, INIT = 1, DRAW = 4;   // phase bits

constexpr Bm3OrderEntry Mod(Bm3ModuleFamily eFamily, u8 uPhases = ALL)
{
    return {BM3_ORDER_MODULE, eFamily, 0, uPhases};
}
constexpr Bm3OrderEntry Layer(Bm3ModuleFamily eFamily)
{
    return {BM3_ORDER_MODULE, eFamily, 1, ALL};
}
constexpr Bm3OrderEntry Place(Bm3OrderPlace ePlace, u8 uPhases = ALL)
{
    return {ePlace, BM3_FAMILY_COUNT, 0, uPhases};
}

}  // namespace bm3_kind_order_detail

// The three lists in one: each list takes the places whose phase bit it has,
// in this order.
inline constexpr Bm3OrderEntry BM3_KIND_ORDER[] = {
    bm3_kind_order_detail::Mod(BM3_FAMILY_INHERIT),
    bm3_kind_order_detail::Mod(BM3_FAMILY_SHAPE, bm3_kind_order_detail::INIT),
    bm3_kind_order_detail::Mod(BM3_FAMILY_SCALE),
    bm3_kind_order_detail::Mod(BM3_FAMILY_ROT),
    bm3_kind_order_detail::Mod(BM3_FAMILY_POS),
    bm3_kind_order_detail::Place(BM3_ORDER_CORNERS),
    bm3_kind_order_detail::Place(BM3_ORDER_MOTION),
    bm3_kind_order_detail::Place(BM3_ORDER_FACING),
    bm3_kind_order_detail::Layer(BM3_FAMILY_UV_ANIM),
    bm3_kind_order_detail::Layer(BM3_FAMILY_UV_FLIP),
    bm3_kind_order_detail::Layer(BM3_FAMILY_UV_TRANS),
    bm3_kind_order_detail::Layer(BM3_FAMILY_UV_ROT),
    bm3_kind_order_detail::Layer(BM3_FAMILY_UV_SCALE),
    bm3_kind_order_detail::Place(BM3_ORDER_UV_APPLY, bm3_kind_order_detail::DRAW),
    bm3_kind_order_detail::Layer(BM3_FAMILY_LAYER_COLOR),
    bm3_kind_order_detail::Layer(BM3_FAMILY_LAYER_ALPHA),
    bm3_kind_order_detail::Mod(BM3_FAMILY_ALPHA),
    bm3_kind_order_detail::Place(BM3_ORDER_ALPHA_INHERIT, bm3_kind_order_detail::DRAW),
    bm3_kind_order_detail::Mod(BM3_FAMILY_COLOR),
    bm3_kind_order_detail::Place(BM3_ORDER_COLOR_INHERIT, bm3_kind_order_detail::DRAW),
    bm3_kind_order_detail::Place(BM3_ORDER_END),
};

// Whether a place is in list ph.
constexpr bool Bm3OrderIn(const Bm3OrderEntry& e, u32 ph)
{
    return ((e.uPhases >> ph) & 1u) != 0;
}

// Calls f(stage) for each stage a family place of list ph gives (rows
// without a stage in that list are passed over); select(family, selector,
// layer) answers the row.
template <class Select, class F>
inline void Bm3EachOrderModule(u32 ph, const Bm3OrderEntry& e, const Bm3OrderSelectors& auSelectors,
                               Select select, F f)
{
    for (u32 l = 0; l < (e.bLayers != 0 ? 2u : 1u); ++l) {
        const Bm3ModuleMode* pMode = select(e.eFamily, auSelectors[e.eFamily], l);
        if (pMode != nullptr && pMode->aStage[ph] != nullptr) {
            f(pMode->aStage[ph]);
        }
    }
}
