// Where each node type keeps its slots: the string-block slots, the
// parameter table and the data-block slots of its record, and the smallest
// record that holds every field the runtime reads of that type. The file
// reader checks each slot against its block with this table, and the
// effect-file writer fills records of exactly these layouts.
#pragma once

#include "base/types.h"

struct Bm3NodeLayout {
    bool bKnown;                    // false: the type does not occur in a file
    u32 uMinRecordSize;             // bytes up to the end of the last field read
    const u16* puStringSlots;       // record offsets, ascending
    u32 uStringSlotCount;
    u16 uParamTable;                // record offset of the parameter table's array header; 0: none
    const u16* puDataSlots;         // record offsets, ascending (the child list slot excluded)
    u32 uDataSlotCount;
};

// Layout of a node type; an unknown type (1, 8, 16, above 17) answers a
// layout with bKnown false.
const Bm3NodeLayout& Bm3GetNodeLayout(u32 uType);
