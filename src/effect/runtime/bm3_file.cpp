/*
 * Reads a packed effect image in place: Attach checks the header and works out the extent of the
 * string and data blocks, and Relocate walks the node tree once and builds an index of it. Nothing
 * in the image is rewritten; slots stay offsets, and each read turns them into pointers through
 * ResolveOffset, which answers null for a range outside its block. Node lookups by GetRootNode and
 * GetChild answer null until Relocate has accepted the image, while the header tables can be read
 * as soon as Attach finds it valid. The free functions at the end wrap the class for callers that
 * may hold a null or invalid file.
 */
#include "effect/runtime/bm3_file.h"

#include <algorithm>
#include <limits>

#include "effect/runtime/bm3_node_layout.h"

namespace {

// These index the per-block arrays and must match the order of auStart in Attach.
constexpr u32 BLOCK_STRING = 0;
constexpr u32 BLOCK_DATA = 1;
constexpr u32 CHILD_ELEMENT_BYTES = 4;      // the room a file reserves per child

// Copies the bytes out because a record or table may start at any offset, where reading through a
// cast pointer could be misaligned. The caller must have checked that sizeof(T) bytes are there.
template <class T>
T Load(const u8* p)
{
    T t;
    std::memcpy(&t, p, sizeof(T));
    return t;
}

}  // namespace

// Starts over on a new image, which the file only points at through its view. Node pointers handed
// out earlier dangle afterwards, since the index is cleared here, and Relocate must be called
// again.
void CBm3File::Attach(const void* pImage, size_t uSize)
{
    m_image = ByteView(pImage, uSize);
    m_header = Bm3FileHeader{};
    m_eState = STATE_NEW;
    m_nodes.clear();
    m_children.clear();
    // An image too short for the header fails in Read, so the magic and version are compared only
    // on a header that was filled.
    m_bValid = m_image.Read(0, &m_header) && m_header.uMagic == BM3_FILE_MAGIC &&
               m_header.uVersion == BM3_FILE_VERSION;
    if (!m_bValid) {
        m_header = Bm3FileHeader{};
        for (u32 b = 0; b < 2; ++b) {
            m_auBlockStart[b] = 0;
            m_auBlockSize[b] = 0;
            m_abBlockPresent[b] = false;
        }
        return;
    }
    const u32 auStart[2] = {m_header.uStringBlock, m_header.uDataBlock};
    for (u32 b = 0; b < 2; ++b) {
        m_auBlockStart[b] = auStart[b];
        // A start equal to the image size counts as present, with size 0; only a start past the
        // end marks the block missing.
        m_abBlockPresent[b] = auStart[b] <= m_image.Size();
        if (!m_abBlockPresent[b]) {
            m_auBlockSize[b] = 0;
            continue;
        }
        // A block runs to the start of the other block if that lies after it, otherwise to the end
        // of the image. With 1000 bytes, strings at 200 and data at 600, both blocks get 400
        // bytes. If both start at the same offset, each runs to the end.
        size_t uEnd = m_image.Size();
        const u32 uOther = auStart[1 - b];
        if (uOther > auStart[b] && uOther < uEnd) {
            uEnd = uOther;
        }
        m_auBlockSize[b] = static_cast<u32>(uEnd - auStart[b]);
    }
}

// Bytes per name character: 1 when the top two bits of the name form are 01, and 2 for every other
// pattern. The low six bits are ignored, so 0x45 gives 1 and 0x85 gives 2.
u32 CBm3File::NameWidth() const
{
    if (!m_bValid) {
        return 0;
    }
    return (m_header.uNameForm & 0xC0) == 0x40 ? 1 : 2;
}

// ---- Slot resolution ----

Bm3Slot CBm3File::SlotAt(const u8* p) const
{
    return Load<Bm3Slot>(p);
}

// The bounds check that block reads go through. The offset is compared first so that the
// subtraction cannot wrap: in a block of 100 bytes, offset 96 with 8 bytes fails because only 4
// are left. Asking for 0 bytes checks the start alone, and then an offset equal to the block size
// passes and points at the block's end.
const u8* CBm3File::ResolveOffset(u32 uBlock, u32 uOffset, size_t uBytes) const
{
    if (!m_abBlockPresent[uBlock]) {
        return nullptr;
    }
    const u32 uSize = m_auBlockSize[uBlock];
    if (uOffset > uSize || uBytes > uSize - uOffset) {
        return nullptr;
    }
    return m_image.Data() + m_auBlockStart[uBlock] + uOffset;
}

// A null slot and an offset outside the block both answer null, so a caller that must tell them
// apart tests IsNull first, as the checks in ParseRecord do. Only the low word is used as the
// offset.
const u8* CBm3File::ResolveSlot(u32 uBlock, const Bm3Slot& slot, size_t uBytes) const
{
    if (slot.IsNull()) {
        return nullptr;
    }
    return ResolveOffset(uBlock, slot.uLow, uBytes);
}

// Answers a name only if its terminator lies inside the string block, so the result can be read as
// a terminated string without leaving the block.
const char* CBm3File::NameAt(u32 uOffset) const
{
    const u8* pName = ResolveOffset(BLOCK_STRING, uOffset, 0);
    if (pName == nullptr) {
        return nullptr;
    }
    const size_t uLeft = m_auBlockSize[BLOCK_STRING] - uOffset;
    if (NameWidth() == 1) {
        return std::memchr(pName, 0, uLeft) != nullptr ? reinterpret_cast<const char*>(pName) : nullptr;
    }
    // Two-byte names are scanned in whole units from the name's start. In the bytes 41 00 00 42
    // the two zeros belong to different units and do not end the name. An odd last byte is never
    // examined.
    for (size_t i = 0; i + 2 <= uLeft; i += 2) {
        if (pName[i] == 0 && pName[i + 1] == 0) {
            return reinterpret_cast<const char*>(pName);
        }
    }
    return nullptr;
}

const char* CBm3File::NameAtSlot(const Bm3Slot& slot) const
{
    return slot.IsNull() ? nullptr : NameAt(slot.uLow);
}

// Resolves an array as a whole: the count is set only when every element fits in the data block,
// so a reader never sees a partial array. With bSignedCount, a count with its top bit set is taken
// as negative and gives an empty result.
Bm3ArrayRef CBm3File::ArrayAt(const u8* pHeader, u32 uElemSize, bool bSignedCount) const
{
    Bm3ArrayRef ref;
    const Bm3ArrayHeader header = Load<Bm3ArrayHeader>(pHeader);
    if (bSignedCount && static_cast<s32>(header.uCount) <= 0) {
        return ref;
    }
    if (header.uCount == 0 || header.first.IsNull()) {
        return ref;
    }
    // The product is formed in 64 bits, since a large count times the element size could wrap in
    // 32 bits and pass the block check with a small value.
    const u64 uBytes = static_cast<u64>(header.uCount) * uElemSize;
    if (uBytes > std::numeric_limits<u32>::max()) {
        return ref;
    }
    ref.pFirst = ResolveSlot(BLOCK_DATA, header.first, static_cast<size_t>(uBytes));
    if (ref.pFirst != nullptr) {
        ref.uCount = header.uCount;
        ref.uFileOffset = static_cast<u32>(ref.pFirst - m_image.Data());
    }
    return ref;
}

// ---- Node reads ----

const Bm3FileNode* CBm3File::GetRootNode() const
{
    return IsRelocated() && !m_nodes.empty() ? &m_nodes[0] : nullptr;
}

const Bm3FileNode* CBm3File::GetNode(u32 i) const
{
    return i < GetNodeCount() ? &m_nodes[i] : nullptr;
}

// Goes through m_children because the nodes are stored depth-first: a node's children are not
// neighbours in m_nodes when an earlier child has descendants of its own.
const Bm3FileNode* CBm3File::GetChild(const Bm3FileNode* pNode, u32 i) const
{
    if (pNode == nullptr || !IsRelocated() || i >= pNode->uChildCount) {
        return nullptr;
    }
    return &m_nodes[m_children[pNode->uFirstChild + i]];
}

const char* CBm3File::GetNodeName(const Bm3FileNode* pNode, u32 uSlotOffset) const
{
    // The slot itself must lie inside the record. Comparing the offset first keeps the unsigned
    // subtraction from wrapping when the offset is past the record's end.
    if (pNode == nullptr || uSlotOffset > pNode->uRecordSize || sizeof(Bm3Slot) > pNode->uRecordSize - uSlotOffset) {
        return nullptr;
    }
    return NameAtSlot(SlotAt(pNode->pRecord + uSlotOffset));
}

const u8* CBm3File::GetNodeData(const Bm3FileNode* pNode, u32 uSlotOffset, size_t uBytes) const
{
    if (pNode == nullptr || uSlotOffset > pNode->uRecordSize || sizeof(Bm3Slot) > pNode->uRecordSize - uSlotOffset) {
        return nullptr;
    }
    return ResolveSlot(BLOCK_DATA, SlotAt(pNode->pRecord + uSlotOffset), uBytes);
}

Bm3ArrayRef CBm3File::GetNodeArray(const Bm3FileNode* pNode, u32 uHeaderOffset, u32 uElemSize) const
{
    if (pNode == nullptr || uHeaderOffset > pNode->uRecordSize ||
        sizeof(Bm3ArrayHeader) > pNode->uRecordSize - uHeaderOffset) {
        return {};
    }
    return ArrayAt(pNode->pRecord + uHeaderOffset, uElemSize, false);
}

CBm3Curve CBm3File::GetCurve(const Bm3FileNode* pNode, u32 uHeaderOffset) const
{
    const Bm3ArrayRef keys = GetNodeArray(pNode, uHeaderOffset, sizeof(Bm3CurveKey));
    // The clamp keeps the unsigned count from turning negative in the curve's signed count.
    return CBm3Curve(keys.pFirst, static_cast<s32>(std::min<u32>(keys.uCount, 0x7FFFFFFF)), keys.uFileOffset);
}

CBm3Curve3 CBm3File::GetCurve3(const Bm3FileNode* pNode, u32 uHeaderOffset) const
{
    const Bm3ArrayRef keys = GetNodeArray(pNode, uHeaderOffset, sizeof(Bm3CurveKey3));
    return CBm3Curve3(keys.pFirst, static_cast<s32>(std::min<u32>(keys.uCount, 0x7FFFFFFF)), keys.uFileOffset);
}

// Reads a table whose header packs two 16-bit values and a 32-bit one before the element slot, at
// bytes 0, 2, 4 and 8. The loop and total length are kept even when the entries do not resolve.
Bm3PatternTable CBm3File::GetPatternTable(const Bm3FileNode* pNode, u32 uOffset) const
{
    Bm3PatternTable table;
    if (pNode == nullptr || uOffset > pNode->uRecordSize || sizeof(Bm3ArrayHeader) > pNode->uRecordSize - uOffset) {
        return table;
    }
    const u8* p = pNode->pRecord + uOffset;
    std::memcpy(&table.iLoop, p, 2);
    std::memcpy(&table.iEntryCount, p + 2, 2);
    std::memcpy(&table.iTotalLength, p + 4, 4);
    // The same slot rule as any array, with the 16-bit count.
    Bm3ArrayHeader header{};
    // A negative count becomes 0 here. Widened directly to 32 bits, it would turn into a huge
    // unsigned count.
    header.uCount = table.iEntryCount > 0 ? static_cast<u32>(table.iEntryCount) : 0u;
    std::memcpy(&header.first, p + 8, sizeof(header.first));
    u8 abHeader[sizeof(Bm3ArrayHeader)];
    std::memcpy(abHeader, &header, sizeof(header));
    const Bm3ArrayRef entries = ArrayAt(abHeader, sizeof(Bm3PatternEntry), false);
    table.pEntries = entries.pFirst;
    // The cast back loses nothing, since the count came from a positive 16-bit value.
    table.iEntryCount = static_cast<s16>(entries.uCount);
    return table;
}

Bm3ArrayRef CBm3File::GetNodeParamTable(const Bm3FileNode* pNode) const
{
    if (pNode == nullptr) {
        return {};
    }
    const u32 uHeader = Bm3GetNodeLayout(pNode->uType).uParamTable;
    // A layout offset of 0 means the node type has no parameter table; offset 0 is the start of
    // the record head, so it cannot be a real position.
    if (uHeader == 0 || uHeader > pNode->uRecordSize || sizeof(Bm3ArrayHeader) > pNode->uRecordSize - uHeader) {
        return {};
    }
    return ArrayAt(pNode->pRecord + uHeader, sizeof(Bm3ParamEntry), true);
}

// ---- Header tables ----

s32 CBm3File::GetNameCount(u32 uTable) const
{
    // The count as stored, which may be negative; callers should loop with a signed index.
    return m_bValid && uTable < BM3_NAME_TABLE_COUNT ? m_header.aiNameCount[uTable] : 0;
}

const char* CBm3File::GetName(u32 uTable, s32 i) const
{
    if (!m_bValid || uTable >= BM3_NAME_TABLE_COUNT || i < 0 || i >= m_header.aiNameCount[uTable]) {
        return nullptr;
    }
    // Computed in 64 bits so that an index start near the 32-bit limit is refused and does not
    // wrap to a low offset.
    const u64 uEntry = m_header.auNameIndex[uTable] + static_cast<u64>(i) * sizeof(Bm3NameIndexEntry);
    if (uEntry > std::numeric_limits<u32>::max()) {
        return nullptr;
    }
    const u8* pEntry = ResolveOffset(BLOCK_DATA, static_cast<u32>(uEntry), sizeof(Bm3NameIndexEntry));
    if (pEntry == nullptr) {
        return nullptr;
    }
    return NameAt(Load<Bm3NameIndexEntry>(pEntry).uName);
}

// Checks only that the area's start lies in the string block. Unlike NameAt, it looks for no
// terminator.
const char* CBm3File::GetStringArea(u32 i) const
{
    if (!m_bValid || i >= BM3_STRING_AREA_COUNT) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(ResolveOffset(BLOCK_STRING, m_header.auStringArea[i], 0));
}

Bm3ArrayRef CBm3File::GetParamTable() const
{
    const u8* pHeader = m_bValid ? ResolveOffset(BLOCK_DATA, m_header.uParamTable, sizeof(Bm3ArrayHeader)) : nullptr;
    return pHeader != nullptr ? ArrayAt(pHeader, sizeof(Bm3ParamEntry), true) : Bm3ArrayRef{};
}

// On false, pOut is left untouched. On true, only the value field that fits the entry's kind is
// filled, and a string or data pointer can still be null if its slot is null or does not resolve.
bool CBm3File::GetParam(const Bm3ArrayRef& table, s32 i, Bm3ParamView* pOut) const
{
    if (table.pFirst == nullptr || i < 0 || static_cast<u32>(i) >= table.uCount) {
        return false;
    }
    const Bm3ParamEntry entry = Load<Bm3ParamEntry>(table.pFirst + static_cast<size_t>(i) * sizeof(Bm3ParamEntry));
    *pOut = Bm3ParamView{};
    pOut->pszName = NameAtSlot(entry.name);
    pOut->uKind = entry.uKind;
    if (entry.uKind == BM3_PARAM_STRING) {
        pOut->pszString = NameAtSlot(entry.value);
    } else if (entry.uKind == BM3_PARAM_DATA_A || entry.uKind == BM3_PARAM_DATA_B) {
        // Only the start is checked, because the entry carries no size for its data.
        pOut->pData = ResolveSlot(BLOCK_DATA, entry.value, 0);
    } else {
        // For the other kinds the slot's two words are the value itself, low word first: uLow 1
        // and uHigh 2 give 0x200000001.
        pOut->uInline = static_cast<u64>(entry.value.uLow) | (static_cast<u64>(entry.value.uHigh) << 32);
    }
    return true;
}

const u8* CBm3File::StringBlock() const
{
    return m_abBlockPresent[BLOCK_STRING] ? m_image.Data() + m_auBlockStart[BLOCK_STRING] : nullptr;
}

const u8* CBm3File::DataBlock() const
{
    return m_abBlockPresent[BLOCK_DATA] ? m_image.Data() + m_auBlockStart[BLOCK_DATA] : nullptr;
}

// ---- Parsing ----

bool CBm3File::Relocate()
{
    // The image is parsed once per Attach and the answer is kept, so repeated calls are cheap and
    // node pointers from an accepted file stay good until the next Attach.
    if (m_eState == STATE_NEW) {
        m_eState = Parse() ? STATE_ACCEPTED : STATE_REFUSED;
        if (m_eState == STATE_REFUSED) {
            // Parse may stop halfway; dropping its nodes leaves no partial tree behind.
            m_nodes.clear();
            m_children.clear();
        }
    }
    return m_eState == STATE_ACCEPTED;
}

// Requires each slot in use to resolve, while null name and value slots are accepted. The caller
// must have checked that the array header at pHeader is readable.
bool CBm3File::CheckParamTable(const u8* pHeader) const
{
    const Bm3ArrayHeader header = Load<Bm3ArrayHeader>(pHeader);
    const s32 iCount = static_cast<s32>(header.uCount);
    if (iCount <= 0) {
        // No entries: the element slot still has to lie in its block.
        return header.first.IsNull() || ResolveSlot(BLOCK_DATA, header.first, 0) != nullptr;
    }
    const Bm3ArrayRef table = ArrayAt(pHeader, sizeof(Bm3ParamEntry), true);
    // The count is positive here, so an empty result means a null element slot or entries that do
    // not fit, and the table is refused.
    if (table.pFirst == nullptr) {
        return false;
    }
    for (u32 i = 0; i < table.uCount; ++i) {
        const Bm3ParamEntry entry = Load<Bm3ParamEntry>(table.pFirst + static_cast<size_t>(i) * sizeof(Bm3ParamEntry));
        if (!entry.name.IsNull() && NameAtSlot(entry.name) == nullptr) {
            return false;
        }
        if (entry.uKind == BM3_PARAM_STRING && !entry.value.IsNull() && NameAtSlot(entry.value) == nullptr) {
            return false;
        }
        if ((entry.uKind == BM3_PARAM_DATA_A || entry.uKind == BM3_PARAM_DATA_B) && !entry.value.IsNull() &&
            ResolveSlot(BLOCK_DATA, entry.value, 0) == nullptr) {
            return false;
        }
    }
    return true;
}

bool CBm3File::CheckNameTables() const
{
    for (u32 t = 0; t < BM3_NAME_TABLE_COUNT; ++t) {
        const s32 iCount = m_header.aiNameCount[t];
        if (iCount <= 0) {
            continue;
        }
        // Checking the whole index first also bounds the loop below by the size of the data block,
        // however large the stored count is.
        if (ResolveOffset(BLOCK_DATA, m_header.auNameIndex[t], static_cast<size_t>(iCount) * sizeof(Bm3NameIndexEntry)) ==
            nullptr) {
            return false;
        }
        for (s32 i = 0; i < iCount; ++i) {
            if (GetName(t, i) == nullptr) {
                return false;
            }
        }
    }
    return true;
}

// Checks the record at uOffset and appends it to the index; its index, or
// -1 when the record is refused.
s32 CBm3File::ParseRecord(u32 uOffset, u32 uDepth)
{
    // Together with the depth limit, the node limit keeps a malformed tree from growing the index
    // or the walk without bound.
    if (uDepth > MAX_DEPTH || m_nodes.size() >= MAX_NODES || !m_image.Has(uOffset, sizeof(Bm3NodeRecord))) {
        return -1;
    }
    const u8* pRecord = m_image.Data() + uOffset;
    const Bm3NodeRecord head = Load<Bm3NodeRecord>(pRecord);
    const Bm3NodeLayout& layout = Bm3GetNodeLayout(head.uType);
    // The slot reads below rely on the minimum record size covering the layout's offsets, so this
    // test must come before them.
    if (!layout.bKnown || head.uRecordSize < layout.uMinRecordSize || !m_image.Has(uOffset, head.uRecordSize)) {
        return -1;
    }
    // The 1 leaves room for this node, which is not yet in the list: if the limit were 100 with 10
    // nodes stored, up to 89 children would pass. The first test guarantees the subtraction does
    // not wrap.
    if (head.uChildListCount != head.uChildCount || head.uChildCount > MAX_NODES - m_nodes.size() - 1) {
        return -1;
    }
    // The child list only has to have its room in the data block; its contents are not read. Parse
    // finds the children by their position after the parent record.
    if (head.uChildCount > 0 ? ResolveSlot(BLOCK_DATA, head.childList, head.uChildCount * CHILD_ELEMENT_BYTES) == nullptr
                             : (!head.childList.IsNull() && ResolveSlot(BLOCK_DATA, head.childList, 0) == nullptr)) {
        return -1;
    }
    for (u32 i = 0; i < layout.uStringSlotCount; ++i) {
        const Bm3Slot slot = SlotAt(pRecord + layout.puStringSlots[i]);
        if (!slot.IsNull() && NameAtSlot(slot) == nullptr) {
            return -1;
        }
    }
    if (layout.uParamTable != 0 && !CheckParamTable(pRecord + layout.uParamTable)) {
        return -1;
    }
    for (u32 i = 0; i < layout.uDataSlotCount; ++i) {
        const Bm3Slot slot = SlotAt(pRecord + layout.puDataSlots[i]);
        if (!slot.IsNull() && ResolveSlot(BLOCK_DATA, slot, 0) == nullptr) {
            return -1;
        }
    }
    Bm3FileNode node;
    node.pRecord = pRecord;
    node.uFileOffset = uOffset;
    node.uType = head.uType;
    node.uRecordSize = head.uRecordSize;
    node.uChildCount = head.uChildCount;
    // Reserves one run of entries for the children before any is parsed; Parse fills them in. For
    // a root with children A and B, where A has a child C, the nodes are stored as root 0, A 1, C
    // 2, B 3 and m_children becomes 1, 3, 2, with A's run starting at entry 2.
    node.uFirstChild = static_cast<u32>(m_children.size());
    node.uDepth = uDepth;
    m_children.resize(m_children.size() + head.uChildCount, 0);
    m_nodes.push_back(node);
    return static_cast<s32>(m_nodes.size() - 1);
}

// Checks the header tables first, then walks the tree with its own stack, so depth costs no
// recursion. Any refused record refuses the whole file.
bool CBm3File::Parse()
{
    if (!m_bValid || !m_abBlockPresent[BLOCK_STRING] || !m_abBlockPresent[BLOCK_DATA]) {
        return false;
    }
    if (!CheckNameTables()) {
        return false;
    }
    const u8* pParams = ResolveOffset(BLOCK_DATA, m_header.uParamTable, sizeof(Bm3ArrayHeader));
    if (pParams == nullptr || !CheckParamTable(pParams)) {
        return false;
    }
    // Depth-first over the tree; each frame knows where its next child starts.
    struct Frame {
        u32 uNode;
        u64 uNext;
        u32 uChild;
    };
    const s32 iRoot = ParseRecord(BM3_ROOT_OFFSET, 0);
    if (iRoot < 0 || m_nodes[0].uType != BM3_NODE_GENERATOR) {
        return false;
    }
    std::vector<Frame> stack;
    // A node's first child starts right after its record.
    stack.push_back({0, static_cast<u64>(BM3_ROOT_OFFSET) + m_nodes[0].uRecordSize, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        // Copied, not referenced: ParseRecord appends to m_nodes and may move its storage.
        const Bm3FileNode parent = m_nodes[top.uNode];
        if (top.uChild == parent.uChildCount) {
            // The end of a finished subtree is where the parent's next child begins. If the root
            // record ends at 200, child A takes 80 bytes and A's child takes 40, then A's subtree
            // ends at 320 and the root's second child is read there.
            const u64 uEnd = top.uNext;
            stack.pop_back();
            if (!stack.empty()) {
                stack.back().uNext = uEnd;
            }
            continue;
        }
        // Tested in 64 bits before the offset is narrowed for ParseRecord.
        if (top.uNext > m_image.Size()) {
            return false;
        }
        const u32 uChildOffset = static_cast<u32>(top.uNext);
        const s32 iChild = ParseRecord(uChildOffset, parent.uDepth + 1);
        if (iChild < 0) {
            return false;
        }
        m_children[parent.uFirstChild + top.uChild] = static_cast<u32>(iChild);
        // Must come before the push, which may move the stack's storage and leave top dangling.
        ++top.uChild;
        stack.push_back({static_cast<u32>(iChild), static_cast<u64>(uChildOffset) + m_nodes[iChild].uRecordSize, 0});
    }
    return true;
}

// ---- Accessors ----

bool Bm3FileIsValid(const CBm3File* pFile)
{
    // The shared guard of the wrappers that read header fields directly; they answer 0, false or
    // null when it fails.
    return pFile != nullptr && pFile->IsValid();
}

bool Bm3FileIsRelocated(const CBm3File* pFile)
{
    return Bm3FileIsValid(pFile) && pFile->IsRelocated();
}

bool Bm3FileRelocate(CBm3File* pFile)
{
    return Bm3FileIsValid(pFile) && pFile->Relocate();
}

const Bm3FileNode* Bm3FileGetRootNode(const CBm3File* pFile)
{
    return Bm3FileIsValid(pFile) ? pFile->GetRootNode() : nullptr;
}

// A null test is enough for the name functions, because GetNameCount and GetName check validity
// themselves.
s32 Bm3FileGetTextureNameCount(const CBm3File* pFile) { return pFile ? pFile->GetNameCount(BM3_NAMES_TEXTURE) : 0; }
s32 Bm3FileGetModelNameCount(const CBm3File* pFile) { return pFile ? pFile->GetNameCount(BM3_NAMES_MODEL) : 0; }
s32 Bm3FileGetSpareNameCount(const CBm3File* pFile) { return pFile ? pFile->GetNameCount(BM3_NAMES_SPARE) : 0; }
s32 Bm3FileGetEffectNameCount(const CBm3File* pFile) { return pFile ? pFile->GetNameCount(BM3_NAMES_EFFECT) : 0; }

const char* Bm3FileGetTextureName(const CBm3File* pFile, s32 i)
{
    return pFile ? pFile->GetName(BM3_NAMES_TEXTURE, i) : nullptr;
}
const char* Bm3FileGetModelName(const CBm3File* pFile, s32 i)
{
    return pFile ? pFile->GetName(BM3_NAMES_MODEL, i) : nullptr;
}
const char* Bm3FileGetSpareName(const CBm3File* pFile, s32 i)
{
    return pFile ? pFile->GetName(BM3_NAMES_SPARE, i) : nullptr;
}
const char* Bm3FileGetEffectName(const CBm3File* pFile, s32 i)
{
    return pFile ? pFile->GetName(BM3_NAMES_EFFECT, i) : nullptr;
}

const char* Bm3FileGetStringArea(const CBm3File* pFile, u32 i)
{
    return pFile ? pFile->GetStringArea(i) : nullptr;
}

Bm3ArrayRef Bm3FileGetParamTable(const CBm3File* pFile)
{
    return pFile ? pFile->GetParamTable() : Bm3ArrayRef{};
}

s32 Bm3FileGetPreRollCount(const CBm3File* pFile) { return Bm3FileIsValid(pFile) ? pFile->Header().iPreRollCount : 0; }
u32 Bm3FileGetValue72(const CBm3File* pFile) { return Bm3FileIsValid(pFile) ? pFile->Header().uValue72 : 0; }

bool Bm3FileIsDrawRecordForm(const CBm3File* pFile)
{
    // Only the value 1 turns this on; any other stored value reads as false.
    return Bm3FileIsValid(pFile) && pFile->Header().uDrawRecordForm == 1;
}

bool Bm3FileIsDrawRecordSort(const CBm3File* pFile)
{
    return Bm3FileIsValid(pFile) && pFile->Header().uDrawRecordSort == 1;
}

u32 Bm3FileGetDuration(const CBm3File* pFile) { return Bm3FileIsValid(pFile) ? pFile->Header().uDuration : 0; }

s32 Bm3FileGetDurationTicks(const CBm3File* pFile)
{
    // Multiplied in 64 bits and then clamped, so a very long duration becomes 2147483647 ticks
    // instead of wrapping to a short or negative one.
    const u64 uTicks = static_cast<u64>(Bm3FileGetDuration(pFile)) * BM3_TICKS_PER_UNIT;
    return static_cast<s32>(std::min<u64>(uTicks, std::numeric_limits<s32>::max()));
}

f32 Bm3FileGetBaseScale(const CBm3File* pFile) { return Bm3FileIsValid(pFile) ? pFile->Header().fBaseScale : 0.0f; }
u32 Bm3FileGetNameWidth(const CBm3File* pFile) { return pFile ? pFile->NameWidth() : 0; }
const u8* Bm3FileGetStringBlock(const CBm3File* pFile) { return pFile ? pFile->StringBlock() : nullptr; }
const u8* Bm3FileGetDataBlock(const CBm3File* pFile) { return pFile ? pFile->DataBlock() : nullptr; }

// Fills the table from the node's alpha curve when its source field is 1, and otherwise passes the
// constant for the sampling overload to use. The node's type is not checked here.
void Bm3SampleCurve256(const CBm3File& file, const Bm3FileNode* pNode, f32 afTable[256])
{
    // Byte offsets into the node's record; they hold only for a node type whose record has these
    // fields at these places.
    constexpr u32 GPU_CONSTANT_ALPHA = 248;
    constexpr u32 GPU_ALPHA_SOURCE = 448;
    constexpr u32 GPU_ALPHA_CURVE = 456;
    const bool bCurve = file.GetField<u32>(pNode, GPU_ALPHA_SOURCE) == 1;
    Bm3SampleCurve256(file.GetCurve(pNode, GPU_ALPHA_CURVE), bCurve, file.GetField<f32>(pNode, GPU_CONSTANT_ALPHA),
                      afTable);
}
