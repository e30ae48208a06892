// Writer of effect files ("IBMB", version 0x01030101), filling the records
// of src/effect/runtime/bm3_file_format.h.
//
//   Bm3FileDesc d;                               // 8-bit names, duration 1
//   d.names[BM3_NAMES_TEXTURE] = {"spark"};
//   Bm3NodeDesc& quad = d.root.AddChild(BM3_NODE_QUAD);
//   quad.SetName(0x20, "quad");
//   quad.SetU32(324, 1);                         // a module selector
//   quad.SetCurve(608, {{1, 0, 0, 0.0f, 0.0f}, {1, 0, 0, 1.0f, 1.0f}});
//   quad.AddChild(BM3_NODE_GRAVITY);
//   std::vector<u8> image = WriteBm3File(d);
//
// The image holds the header, the node tree from offset 96 (each record of
// its type's smallest size unless uRecordSize asks for more, followed by its
// children's subtrees), the string block and the data block. Every slot of a
// record's layout that the description leaves unset is written as none
// (all-ones); a child list gets 4 zero bytes of room per child. The file's
// parameter table header comes first in the data block.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "effect/runtime/bm3_file_format.h"
#include "effect/stage/bm3_curve.h"
#include "effect/stage/bm3_pattern_table.h"

struct Bm3ParamDesc {
    std::optional<std::string> name;
    u32 uKind = 0;
    std::optional<std::string> text;        // kind 2
    std::optional<std::vector<u8>> data;    // kinds 3 and 4
    u64 uInline = 0;                        // other kinds
};

struct Bm3NodeDesc {
    Bm3NodeDesc() = default;
    explicit Bm3NodeDesc(u32 uNodeType) : uType(uNodeType) {}

    Bm3NodeDesc& AddChild(u32 uNodeType);
    void SetU8(u32 uOffset, u8 v) { Poke(uOffset, &v, sizeof(v)); }
    void SetU32(u32 uOffset, u32 v) { Poke(uOffset, &v, sizeof(v)); }
    void SetF32(u32 uOffset, f32 v) { Poke(uOffset, &v, sizeof(v)); }
    void SetVec3(u32 uOffset, f32 x, f32 y, f32 z)
    {
        SetF32(uOffset, x);
        SetF32(uOffset + 4, y);
        SetF32(uOffset + 8, z);
    }
    void Poke(u32 uOffset, const void* p, size_t n);
    // A string slot naming sName.
    void SetName(u32 uSlot, const std::string& sName) { names.emplace_back(uSlot, sName); }
    // A data slot pointing at these bytes.
    void SetData(u32 uSlot, std::vector<u8> bytes) { datas.emplace_back(uSlot, std::move(bytes)); }
    // An array header at uHeader (count, element slot) over these elements.
    void SetArray(u32 uHeader, u32 uCount, std::vector<u8> elements);
    void SetCurve(u32 uHeader, const std::vector<Bm3CurveKey>& keys);
    void SetCurve3(u32 uHeader, const std::vector<Bm3CurveKey3>& keys);
    // A texture layer's pattern table; iCount below 0 stores the entries'
    // own count (a larger count makes a damaged table).
    void SetPatternTable(u32 uHeader, s16 iLoop, s32 iTotalLength, const std::vector<Bm3PatternEntry>& entries,
                         s32 iCount = -1);

    u32 uType = BM3_NODE_GENERATOR;
    u32 uRecordSize = 0;                    // 0: the type's smallest record
    std::vector<Bm3NodeDesc> children;
    std::vector<Bm3ParamDesc> params;       // types with a parameter table
    std::vector<std::pair<u32, std::vector<u8>>> pokes;
    std::vector<std::pair<u32, std::string>> names;
    std::vector<std::pair<u32, std::vector<u8>>> datas;
    struct ArrayDesc {
        u32 uHeader;
        u32 uCount;
        std::vector<u8> elements;
    };
    std::vector<ArrayDesc> arrays;
};

struct Bm3FileDesc {
    u8 uNameForm = 0x40;                    // 8-bit names
    s32 iPreRollCount = 0;
    u32 uValue72 = 0;
    u8 uDrawRecordForm = 0;
    u8 uDrawRecordSort = 0;
    u8 uStepModeA = 0;
    u8 uStepModeB = 0;
    u32 uDuration = 1;
    f32 fBaseScale = 1.0f;
    std::vector<std::string> names[BM3_NAME_TABLE_COUNT];
    std::vector<Bm3ParamDesc> params;
    Bm3NodeDesc root;
};

// Where the parts of a written image lie, for tests that damage one.
struct Bm3FileLayout {
    u32 uStringBlock = 0;
    u32 uDataBlock = 0;
    std::vector<u32> nodeOffsets;           // file offsets, pre-order (root first)
    std::vector<u32> nameIndex;             // data-block offset of each name table's index
};

std::vector<u8> WriteBm3File(const Bm3FileDesc& desc, Bm3FileLayout* pLayout = nullptr);

// A motion-module record (types 9 to 15; the field offsets are those of
// effect/stage/bm3_motion_module.h) appended to a node's module list, with
// its type's enable byte set or cleared. Another type is added as it is.
Bm3NodeDesc& AddMotionModule(Bm3NodeDesc& node, u32 uType, bool bEnabled = true);

// Size of the record a node description writes.
u32 Bm3NodeDescRecordSize(const Bm3NodeDesc& node);

// A GPU particle emitter (node type 5) record of N particles that draws:
// visible, life 60 frames, no start delay, blend mode 1, depth comparison
// less-or-equal, alpha test off, the constant alpha 1, one pattern cell.
// Tests and the demo set change single fields with SetU32 / SetF32 / SetU8.
Bm3NodeDesc Bm3GpuNodeDesc(u32 uCount);
