/*
 * Hands out the module tables for the quad emitter, bound to the field offsets of its record. The
 * offset lists are compile-time constants passed as template arguments, so each list yields its
 * own table instance. Bm3QuadModuleTable answers the emitter-wide families itself and sends the
 * rest to a per-layer lookup, which tries two tables in turn.
 */
#include "effect/emitter/bm3_quad_bindings.h"

#include "effect/emitter/bm3_color_bindings.h"
#include "effect/emitter/bm3_layer_bindings.h"
#include "effect/emitter/bm3_motion_bindings.h"
#include "effect/emitter/bm3_position_bindings.h"
#include "effect/emitter/bm3_shape_bindings.h"

namespace {

// inner ratio, size, longitude and latitude bounds, rotation, flag, mesh scale
constexpr Bm3EmitShapeFields QUAD_SHAPE_FIELDS = {0x20C, 0x2B8, 0x210, 0x218, 0x2C4, 0x13E, 0x2D0};
constexpr Bm3MotionFields QUAD_POS_FIELDS = {0x2DC, 0x590, 0x5A0};
constexpr Bm3MotionFields QUAD_ROT_FIELDS = {0x324, 0x5B0, 0x5C0};
constexpr Bm3MotionFields QUAD_SCALE_FIELDS = {0x36C, 0x5D0, 0x5E0};
// Alpha: base (range after it), curve, phase count, divisor; the one-colour
// fields are those of corner c0.
constexpr Bm3ColorFields QUAD_COLOR_FIELDS = {0x220, 0x280, 0x19C, 0x15C, 0x68, 0x78, 0x6C0};
constexpr Bm3VertexColorFields QUAD_CORNER_COLOR_FIELDS = {
    4, {0x68, 0xA8, 0xC8, 0x88}, {0x78, 0xB8, 0xD8, 0x98}, {0x6C0, 0x6E0, 0x6F0, 0x6D0}};
constexpr Bm3LayerFields QUAD_LAYER_FIELDS[2] = {
    {0, 0x1A8, 0x1AC, 0x1B4, 0x770, {0x3CC, 0x414, 0x45C}, {0x5F0, 0x610, 0x630}, {0x600, 0x620, 0x640}},
    {1, 0x1D4, 0x1D8, 0x1E0, 0x780, {0x4B0, 0x4F8, 0x540}, {0x650, 0x670, 0x690}, {0x660, 0x680, 0x6A0}},
};
constexpr Bm3LayerColorFields QUAD_LAYER_COLOR_FIELDS[2] = {
    {0, 0xF8, 0x108, 0x700, 0x234, 0x290},
    {1, 0x118, 0x128, 0x710, 0x23C, 0x2A0},
};

template <u32 L>
const Bm3ModuleTable* Bm3QuadBindingsLayerTable(Bm3ModuleFamily eFamily)
{
    // The texture-coordinate tables are asked first; a null answer means the family is not one of
    // theirs, and the layer colour tables get their turn.
    if (const Bm3ModuleTable* t = Bm3LayerTable<QUAD_LAYER_FIELDS[L]>(eFamily)) {
        return t;
    }
    return Bm3LayerColorTable<QUAD_LAYER_COLOR_FIELDS[L]>(eFamily);
}

}  // namespace

const Bm3ModuleTable* Bm3QuadModuleTable(Bm3ModuleFamily eFamily, u32 uLayer)
{
    switch (eFamily) {
    case BM3_FAMILY_SHAPE:
        return &Bm3EmitShapeTable<QUAD_SHAPE_FIELDS>();
    case BM3_FAMILY_POS:
        return &Bm3PosTable<QUAD_POS_FIELDS>();
    case BM3_FAMILY_ROT:
        return &Bm3RotTable<QUAD_ROT_FIELDS>();
    case BM3_FAMILY_SCALE:
        return &Bm3ScaleTable<QUAD_SCALE_FIELDS>();
    case BM3_FAMILY_COLOR:
        return &Bm3VertexColorTable<QUAD_CORNER_COLOR_FIELDS>();
    case BM3_FAMILY_ALPHA:
        return Bm3ColorTable<QUAD_COLOR_FIELDS>(eFamily);
    default:
        // A layer other than 1 reads layer 0's fields, so a uLayer of 2 picks layer 0 and does not
        // index past the two-entry lists.
        return uLayer == 1 ? Bm3QuadBindingsLayerTable<1>(eFamily) : Bm3QuadBindingsLayerTable<0>(eFamily);
    }
}
