/*
 * Answers, for a node type number, which byte offsets in that type's record hold string slots and
 * data slots, where its parameter table lies and how large the record must be. Bm3GetNodeLayout
 * picks one of the constant entries below, and an entry points at its offset arrays and takes the
 * counts from them through Count. The entries are read-only and live as long as the program, so
 * callers share them by reference and free nothing. A new type needs its arrays, an entry and a
 * case in the switch.
 */
#include "effect/runtime/bm3_node_layout.h"

namespace {

// Smallest records: the end of the last field each type's code reads.

constexpr u16 STRING_0[] = {0x20, 0x28, 0x30};
constexpr u16 DATA_0[] = {
    0x110, 0x120, 0x238, 0x248, 0x258, 0x268, 0x278, 0x288, 0x2A8};
constexpr u16 STRING_2[] = {0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50};
constexpr u16 DATA_2[] = {
    0x278, 0x288, 0x298, 0x2A8, 0x598, 0x5A8, 0x5B8, 0x5C8, 0x5D8, 0x5E8, 0x5F8, 0x608,
    0x618, 0x628, 0x638, 0x648, 0x658, 0x668, 0x678, 0x688, 0x698, 0x6A8, 0x6C8, 0x6D8,
    0x6E8, 0x6F8, 0x708, 0x718, 0x778, 0x788, 0x840};
constexpr u16 STRING_3[] = {0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50};
constexpr u16 DATA_3[] = {
    0x218, 0x228, 0x238, 0x248, 0x538, 0x548, 0x558, 0x568, 0x578, 0x588, 0x598, 0x5A8,
    0x5B8, 0x5C8, 0x5D8, 0x5E8, 0x5F8, 0x608, 0x618, 0x628, 0x638, 0x648, 0x668, 0x678,
    0x688, 0x6E8, 0x6F8};
constexpr u16 STRING_4[] = {0x20, 0x28, 0x30, 0x38, 0x40};
constexpr u16 DATA_4[] = {
    0x150, 0x160, 0x170, 0x180, 0x208, 0x218, 0x230};
constexpr u16 STRING_5[] = {0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50};
constexpr u16 DATA_5[] = {
    0x1D0, 0x1F8};
constexpr u16 STRING_6[] = {0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50, 0x58, 0x60};
// These are the type 3 data slots moved up by 0x40, entry for entry: 0x218 becomes 0x258 and 0x6F8
// becomes 0x738. The parameter table moves by the same amount, from 0x1E8 to 0x228.
constexpr u16 DATA_6[] = {
    0x258, 0x268, 0x278, 0x288, 0x578, 0x588, 0x598, 0x5A8, 0x5B8, 0x5C8, 0x5D8, 0x5E8,
    0x5F8, 0x608, 0x618, 0x628, 0x638, 0x648, 0x658, 0x668, 0x678, 0x688, 0x6A8, 0x6B8,
    0x6C8, 0x728, 0x738};
constexpr u16 STRING_7[] = {0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50};
constexpr u16 DATA_7[] = {
    0x258, 0x268, 0x278, 0x288, 0x298, 0x2A8, 0x550, 0x560, 0x570, 0x580, 0x590, 0x5A0,
    0x5B0, 0x5C0, 0x5D0, 0x5E0, 0x5F0, 0x600, 0x610, 0x620, 0x630, 0x640, 0x660, 0x670,
    0x680, 0x690, 0x6F0, 0x700};
constexpr u16 STRING_9[] = {0x20};
constexpr u16 DATA_9[] = {
    0x60, 0x80};
constexpr u16 STRING_10[] = {0x20};
constexpr u16 DATA_10[] = {
    0x90, 0xA0, 0xB0, 0xD0};
constexpr u16 STRING_11[] = {0x20};
constexpr u16 DATA_11[] = {
    0x80, 0x90, 0xB8, 0xC8};
constexpr u16 STRING_12[] = {0x20};
constexpr u16 DATA_12[] = {
    0x68, 0x78, 0xA0};
constexpr u16 STRING_13[] = {0x20};
constexpr u16 DATA_13[] = {
    0x60};
constexpr u16 STRING_14[] = {0x20};
constexpr u16 DATA_14[] = {
    0xA0, 0xB0, 0xC0};
constexpr u16 STRING_15[] = {0x20, 0x28, 0x30};
constexpr u16 DATA_15[] = {
    0xC0};
constexpr u16 STRING_17[] = {0x20, 0x28, 0x30};

// Takes the array by reference so that N is deduced from its type. A plain pointer does not
// compile here, and a count follows its list when offsets are added or removed.
template <size_t N>
constexpr u32 Count(const u16 (&)[N]) { return static_cast<u32>(N); }

// Null lists with zero counts make a loop over the slots do nothing. The zero minimum size would
// let a record of any length through, so bKnown has to be tested first.
const Bm3NodeLayout UNKNOWN = {false, 0, nullptr, 0, 0, nullptr, 0};
// The size can reach past the last slot's offset: 0x2A8 is 680, and the record must run to 696.
// The 0 after the string count says that the type has no parameter table.
const Bm3NodeLayout LAYOUT_0 = {true, 696, STRING_0, Count(STRING_0), 0, DATA_0, Count(DATA_0)};
const Bm3NodeLayout LAYOUT_2 = {true, 2128, STRING_2, Count(STRING_2), 0x248, DATA_2, Count(DATA_2)};
const Bm3NodeLayout LAYOUT_3 = {true, 1792, STRING_3, Count(STRING_3), 0x1E8, DATA_3, Count(DATA_3)};
const Bm3NodeLayout LAYOUT_4 = {true, 588, STRING_4, Count(STRING_4), 0x120, DATA_4, Count(DATA_4)};
const Bm3NodeLayout LAYOUT_5 = {true, 516, STRING_5, Count(STRING_5), 0x120, DATA_5, Count(DATA_5)};
const Bm3NodeLayout LAYOUT_6 = {true, 1904, STRING_6, Count(STRING_6), 0x228, DATA_6, Count(DATA_6)};
const Bm3NodeLayout LAYOUT_7 = {true, 1848, STRING_7, Count(STRING_7), 0x228, DATA_7, Count(DATA_7)};
const Bm3NodeLayout LAYOUT_9 = {true, 136, STRING_9, Count(STRING_9), 0, DATA_9, Count(DATA_9)};
const Bm3NodeLayout LAYOUT_10 = {true, 224, STRING_10, Count(STRING_10), 0, DATA_10, Count(DATA_10)};
const Bm3NodeLayout LAYOUT_11 = {true, 212, STRING_11, Count(STRING_11), 0, DATA_11, Count(DATA_11)};
const Bm3NodeLayout LAYOUT_12 = {true, 172, STRING_12, Count(STRING_12), 0, DATA_12, Count(DATA_12)};
const Bm3NodeLayout LAYOUT_13 = {true, 104, STRING_13, Count(STRING_13), 0, DATA_13, Count(DATA_13)};
const Bm3NodeLayout LAYOUT_14 = {true, 208, STRING_14, Count(STRING_14), 0, DATA_14, Count(DATA_14)};
const Bm3NodeLayout LAYOUT_15 = {true, 200, STRING_15, Count(STRING_15), 0, DATA_15, Count(DATA_15)};
// No data slots: C++ has no zero-length arrays, so the list is a null pointer with count 0. The
// size of 73 is an exact byte end and is not rounded up to an alignment.
const Bm3NodeLayout LAYOUT_17 = {true, 73, STRING_17, Count(STRING_17), 0, nullptr, 0};

}  // namespace

const Bm3NodeLayout& Bm3GetNodeLayout(u32 uType)
{
    switch (uType) {
    case 0: return LAYOUT_0;
    case 2: return LAYOUT_2;
    case 3: return LAYOUT_3;
    case 4: return LAYOUT_4;
    case 5: return LAYOUT_5;
    case 6: return LAYOUT_6;
    case 7: return LAYOUT_7;
    case 9: return LAYOUT_9;
    case 10: return LAYOUT_10;
    case 11: return LAYOUT_11;
    case 12: return LAYOUT_12;
    case 13: return LAYOUT_13;
    case 14: return LAYOUT_14;
    case 15: return LAYOUT_15;
    case 17: return LAYOUT_17;
    default: return UNKNOWN;
    }
}
