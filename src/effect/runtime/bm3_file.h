// A checked index over one effect-file image (records in bm3_file_format.h).
//
// The image is the game's, used in place and never written. Relocate()
// parses it once: it walks the node tree from offset 96 and checks every
// record before anything reads it (a known type, a record at least as large
// as its type's layout and inside the image, a child list whose count equals
// the child count and whose room lies in the data block, every string slot
// naming a terminated name inside the string block, every data slot inside
// the data block, the parameter tables and name tables whole, at most
// MAX_NODES records and MAX_DEPTH levels). A file that fails any check is
// refused as a whole: it has no root node and nothing of its tree is read.
// An accepted file keeps its records by offset and its children in a side
// table; its "parsed" state stands for the relocated bit of the header,
// which stays as stored. A second Relocate() does nothing.
//
// Blocks have no stored length: a block ends where the other block begins
// when that lies after it, else at the end of the image. Slots are resolved
// when they are read, each against its own block, with the extent the
// caller asks for; a slot or extent outside the block reads as none.
//
// Order: construct or Attach (the caller keeps the image alive and in
// place) -> Relocate once -> read from any number of instances. No lock:
// parsed on the side that creates instances, then only read.
#pragma once

#include <cstring>
#include <vector>

#include "base/byte_view.h"
#include "effect/runtime/bm3_file_format.h"
#include "effect/stage/bm3_curve.h"
#include "effect/stage/bm3_pattern_table.h"

// One node record of an accepted file.
struct Bm3FileNode {
    const u8* pRecord;          // the record inside the image
    u32 uFileOffset;
    u32 uType;
    u32 uRecordSize;
    u32 uChildCount;
    u32 uFirstChild;            // the children's indexes start here in the child table
    u32 uDepth;                 // 0 for the root
};

// An array resolved inside the data block.
struct Bm3ArrayRef {
    const u8* pFirst = nullptr; // null: none or outside the block
    u32 uCount = 0;
    u32 uFileOffset = 0;        // of the first element: its stable id
};

// One entry of a parameter table.
struct Bm3ParamView {
    const char* pszName = nullptr;      // null: none
    u32 uKind = 0;
    const char* pszString = nullptr;    // kind 2
    const u8* pData = nullptr;          // kinds 3 and 4
    u64 uInline = 0;                    // other kinds: the value as stored
};

class CBm3File {
public:
    static constexpr u32 MAX_NODES = 8192;
    static constexpr u32 MAX_DEPTH = 64;

    CBm3File() = default;
    CBm3File(const void* pImage, size_t uSize) { Attach(pImage, uSize); }

    // Binds an image and forgets any earlier index.
    void Attach(const void* pImage, size_t uSize);

    ByteView Image() const { return m_image; }
    // The header is present and its magic and version are right.
    bool IsValid() const { return m_bValid; }
    // Parses the image once; true when it was accepted (now or before).
    bool Relocate();
    bool IsRelocated() const { return m_eState == STATE_ACCEPTED; }
    bool IsRefused() const { return m_eState == STATE_REFUSED; }

    // Header (valid images; a default header otherwise).
    const Bm3FileHeader& Header() const { return m_header; }
    // 1 for 8-bit names, 2 for 16-bit names, 0 when not valid.
    u32 NameWidth() const;

    // The tree of an accepted file; null before Relocate and when refused.
    const Bm3FileNode* GetRootNode() const;
    u32 GetNodeCount() const { return IsRelocated() ? static_cast<u32>(m_nodes.size()) : 0; }
    const Bm3FileNode* GetNode(u32 i) const;    // pre-order; null past the count
    const Bm3FileNode* GetChild(const Bm3FileNode* pNode, u32 i) const;

    // A field inside a record; tDefault when it lies past the record.
    template <class T>
    T GetField(const Bm3FileNode* pNode, u32 uOffset, T tDefault = T{}) const
    {
        if (pNode == nullptr || uOffset > pNode->uRecordSize || sizeof(T) > pNode->uRecordSize - uOffset) {
            return tDefault;
        }
        T t;
        std::memcpy(&t, pNode->pRecord + uOffset, sizeof(T));
        return t;
    }
    // The name a record's string slot names; null for none or a bad slot.
    const char* GetNodeName(const Bm3FileNode* pNode, u32 uSlotOffset) const;
    // uBytes bytes at a record's data slot; null for none or past the block.
    const u8* GetNodeData(const Bm3FileNode* pNode, u32 uSlotOffset, size_t uBytes) const;
    // The array whose header lies at uHeaderOffset in the record (count at
    // +0, element slot at +8), with elements of uElemSize bytes. A null slot,
    // a negative count or elements past the block give an empty array.
    Bm3ArrayRef GetNodeArray(const Bm3FileNode* pNode, u32 uHeaderOffset, u32 uElemSize) const;
    CBm3Curve GetCurve(const Bm3FileNode* pNode, u32 uHeaderOffset) const;
    CBm3Curve3 GetCurve3(const Bm3FileNode* pNode, u32 uHeaderOffset) const;
    // The pattern table at uOffset in the record. A negative count, or
    // entries that do not lie whole inside the data block, give an empty
    // table (every index then shows the default entry).
    Bm3PatternTable GetPatternTable(const Bm3FileNode* pNode, u32 uOffset) const;
    // The parameter table of a node type that has one (types 2 to 7).
    Bm3ArrayRef GetNodeParamTable(const Bm3FileNode* pNode) const;

    // Name i of a name table; null when i is outside 0..count-1 or the name is bad.
    const char* GetName(u32 uTable, s32 i) const;
    s32 GetNameCount(u32 uTable) const;
    // String area 0..3 (string block + the header offset); null outside it.
    const char* GetStringArea(u32 i) const;
    // The file's own parameter table.
    Bm3ArrayRef GetParamTable() const;
    // Entry i of a parameter table; false when i is outside it.
    bool GetParam(const Bm3ArrayRef& table, s32 i, Bm3ParamView* pOut) const;

    // Start of the blocks; null when the header puts them past the image.
    const u8* StringBlock() const;
    const u8* DataBlock() const;

private:
    enum State { STATE_NEW, STATE_ACCEPTED, STATE_REFUSED };

    // Block b (0 string, 1 data): uBytes bytes at a slot, or null.
    const u8* ResolveSlot(u32 uBlock, const Bm3Slot& slot, size_t uBytes) const;
    const u8* ResolveOffset(u32 uBlock, u32 uOffset, size_t uBytes) const;
    // A terminated name at a string-block offset, or null.
    const char* NameAt(u32 uOffset) const;
    const char* NameAtSlot(const Bm3Slot& slot) const;
    Bm3Slot SlotAt(const u8* p) const;
    Bm3ArrayRef ArrayAt(const u8* pHeader, u32 uElemSize, bool bSignedCount) const;

    bool Parse();
    s32 ParseRecord(u32 uOffset, u32 uDepth);
    bool CheckParamTable(const u8* pHeader) const;
    bool CheckNameTables() const;

    ByteView m_image;
    Bm3FileHeader m_header{};
    bool m_bValid = false;
    State m_eState = STATE_NEW;
    u32 m_auBlockStart[2] = {};
    u32 m_auBlockSize[2] = {};      // 0 for a block past the image
    bool m_abBlockPresent[2] = {};
    std::vector<Bm3FileNode> m_nodes;
    std::vector<u32> m_children;
};

// The accessors as the rest of the runtime calls them. Each takes the
// file's index; a null or not valid file answers 0, null or false.
bool Bm3FileIsValid(const CBm3File* pFile);
bool Bm3FileIsRelocated(const CBm3File* pFile);
// Parses once; true when the file is accepted.
bool Bm3FileRelocate(CBm3File* pFile);
const Bm3FileNode* Bm3FileGetRootNode(const CBm3File* pFile);
s32 Bm3FileGetTextureNameCount(const CBm3File* pFile);
s32 Bm3FileGetModelNameCount(const CBm3File* pFile);
s32 Bm3FileGetSpareNameCount(const CBm3File* pFile);
s32 Bm3FileGetEffectNameCount(const CBm3File* pFile);
const char* Bm3FileGetTextureName(const CBm3File* pFile, s32 i);
const char* Bm3FileGetModelName(const CBm3File* pFile, s32 i);
const char* Bm3FileGetSpareName(const CBm3File* pFile, s32 i);
const char* Bm3FileGetEffectName(const CBm3File* pFile, s32 i);
const char* Bm3FileGetStringArea(const CBm3File* pFile, u32 i);
Bm3ArrayRef Bm3FileGetParamTable(const CBm3File* pFile);
s32 Bm3FileGetPreRollCount(const CBm3File* pFile);
u32 Bm3FileGetValue72(const CBm3File* pFile);
bool Bm3FileIsDrawRecordForm(const CBm3File* pFile);
bool Bm3FileIsDrawRecordSort(const CBm3File* pFile);
u32 Bm3FileGetDuration(const CBm3File* pFile);
// The duration in ticks (whole units x 10000), saturated at the largest tick count.
s32 Bm3FileGetDurationTicks(const CBm3File* pFile);
f32 Bm3FileGetBaseScale(const CBm3File* pFile);
u32 Bm3FileGetNameWidth(const CBm3File* pFile);
const u8* Bm3FileGetStringBlock(const CBm3File* pFile);
const u8* Bm3FileGetDataBlock(const CBm3File* pFile);

// The GPU particle emitter's 256-sample alpha table (node type 5: alpha
// source word 448, alpha curve 456, constant alpha 248).
void Bm3SampleCurve256(const CBm3File& file, const Bm3FileNode* pNode, f32 afTable[256]);
