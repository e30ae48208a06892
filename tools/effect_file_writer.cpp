/*
 * Turns a tree of node descriptions into the bytes of an effect file. The description's setters
 * only queue their writes; a builder then walks the tree once, appending records to one buffer
 * while strings and payloads gather in two others. Slots hold offsets relative to the string or
 * data block, so they can be filled in before the tree's size is known, and the two block starts
 * enter the header last. The builder's buffers are not cleared, so a builder serves a single Build
 * call.
 */
#include "tools/effect_file_writer.h"

#include <cstring>

#include "effect/runtime/bm3_node_layout.h"
#include "effect/stage/bm3_motion_module.h"
#include "tools/table_bytes.h"

namespace {

template <class T>
void Put(std::vector<u8>* pBytes, size_t uOffset, const T& v)
{
    std::memcpy(pBytes->data() + uOffset, &v, sizeof(T));
}

class CBm3Builder {
public:
    CBm3Builder(const Bm3FileDesc& desc) : m_desc(desc) {}

    std::vector<u8> Build(Bm3FileLayout* pLayout);

private:
    u32 AddName(const std::string& sName);
    u32 AddData(const void* p, size_t n);
    u32 AddParams(const std::vector<Bm3ParamDesc>& params, Bm3ArrayHeader* pHeader);
    void WriteNode(const Bm3NodeDesc& node);
    // The second word is zero for an offset; AddParams uses both words when a slot carries an
    // inline 64-bit value.
    Bm3Slot Slot(u32 uOffset) const { return {uOffset, 0}; }

    // Held by reference, so the description has to outlive the builder.
    const Bm3FileDesc& m_desc;
    std::vector<u8> m_tree;
    CTableBytes m_strings;
    CTableBytes m_data;
    std::vector<u32> m_nodeOffsets;
};

// Equal names are not shared: each call appends another copy and returns that copy's offset in the
// string block.
u32 CBm3Builder::AddName(const std::string& sName)
{
    const u32 uOffset = static_cast<u32>(m_strings.Size());
    // Only the top two bits choose the form: 0x40 to 0x7F give 8-bit strings, other values 16-bit
    // units.
    if ((m_desc.uNameForm & 0xC0) == 0x40) {
        m_strings.CString(sName);
    } else {
        for (char c : sName) {
            // The cast stops sign extension where char is signed: byte 0xE9 becomes 0x00E9, not
            // 0xFFE9. Bytes are widened one by one, not decoded.
            m_strings.U16(static_cast<u8>(c));
        }
        m_strings.U16(0);
    }
    return uOffset;
}

// Pads before the payload, so the returned offset is a multiple of 4 within the data block: with 5
// bytes present, three zeros are added and the result is 8. An empty payload still gets an offset,
// which the next payload will share.
u32 CBm3Builder::AddData(const void* p, size_t n)
{
    while (m_data.Size() % 4 != 0) {
        m_data.U8(0);
    }
    const u32 uOffset = static_cast<u32>(m_data.Size());
    m_data.Raw(p, n);
    return uOffset;
}

// Collects the entries locally and appends them as one run at the end, since the payloads stored
// by the loop would otherwise land between them. It fills the caller's header but leaves writing
// it to the caller.
u32 CBm3Builder::AddParams(const std::vector<Bm3ParamDesc>& params, Bm3ArrayHeader* pHeader)
{
    std::vector<Bm3ParamEntry> entries;
    for (const Bm3ParamDesc& p : params) {
        Bm3ParamEntry e{};
        // An unset name gives the null slot, while an empty one still gets a real offset.
        e.name = p.name ? Slot(AddName(*p.name)) : BM3_NULL_SLOT;
        e.uKind = p.uKind;
        if (p.uKind == BM3_PARAM_STRING) {
            e.value = p.text ? Slot(AddName(*p.text)) : BM3_NULL_SLOT;
        } else if (p.uKind == BM3_PARAM_DATA_A || p.uKind == BM3_PARAM_DATA_B) {
            e.value = p.data ? Slot(AddData(p.data->data(), p.data->size())) : BM3_NULL_SLOT;
        } else {
            // The low word goes first: 0x0000000200000001 is stored as {1, 2}.
            e.value = {static_cast<u32>(p.uInline), static_cast<u32>(p.uInline >> 32)};
        }
        entries.push_back(e);
    }
    pHeader->uCount = static_cast<u32>(entries.size());
    pHeader->uReserved = 0;
    pHeader->first = entries.empty() ? BM3_NULL_SLOT : Slot(AddData(entries.data(), entries.size() * sizeof(Bm3ParamEntry)));
    return pHeader->uCount;
}

// Builds the record in layers where a later write wins over an earlier one: head, null slots,
// parameter table, names, data, arrays and finally pokes, which can therefore change any field,
// even the head's. The finished record is appended before its children are visited, which gives
// the pre-order layout.
void CBm3Builder::WriteNode(const Bm3NodeDesc& node)
{
    const Bm3NodeLayout& layout = Bm3GetNodeLayout(node.uType);
    const u32 uSize = Bm3NodeDescRecordSize(node);
    std::vector<u8> rec(uSize, 0);
    // Comparing with the space left avoids a wrapping sum, and the first test keeps the
    // subtraction from going below zero. In a record of 100 bytes, an 8-byte slot at 98 fails
    // because only 2 bytes remain; such a write is dropped.
    auto slotFits = [&](u32 uOffset, size_t n) { return uOffset <= uSize && n <= uSize - uOffset; };

    Bm3NodeRecord head{};
    head.uType = node.uType;
    head.uRecordSize = uSize;
    head.uChildCount = static_cast<u32>(node.children.size());
    head.uChildListCount = head.uChildCount;
    head.childList = BM3_NULL_SLOT;
    if (!node.children.empty()) {
        const std::vector<u8> room(node.children.size() * 4, 0);
        head.childList = Slot(AddData(room.data(), room.size()));
    }
    head.firstName = BM3_NULL_SLOT;
    if (slotFits(0, sizeof(head))) {
        Put(&rec, 0, head);
    }
    // Null slots go in before the names and data that may replace them. Left at zero, an unset
    // slot would read as offset 0 of its block.
    for (u32 i = 0; i < layout.uStringSlotCount; ++i) {
        if (slotFits(layout.puStringSlots[i], sizeof(Bm3Slot))) Put(&rec, layout.puStringSlots[i], BM3_NULL_SLOT);
    }
    for (u32 i = 0; i < layout.uDataSlotCount; ++i) {
        if (slotFits(layout.puDataSlots[i], sizeof(Bm3Slot))) Put(&rec, layout.puDataSlots[i], BM3_NULL_SLOT);
    }
    // A table offset of 0 means that the type has no parameter table, and the node's params are
    // then ignored.
    if (layout.uParamTable != 0 && slotFits(layout.uParamTable, sizeof(Bm3ArrayHeader))) {
        Bm3ArrayHeader params{};
        AddParams(node.params, &params);
        Put(&rec, layout.uParamTable, params);
    }
    for (const auto& [uSlot, sName] : node.names) {
        if (slotFits(uSlot, sizeof(Bm3Slot))) Put(&rec, uSlot, Slot(AddName(sName)));
    }
    for (const auto& [uSlot, bytes] : node.datas) {
        if (slotFits(uSlot, sizeof(Bm3Slot))) Put(&rec, uSlot, Slot(AddData(bytes.data(), bytes.size())));
    }
    for (const Bm3NodeDesc::ArrayDesc& a : node.arrays) {
        Bm3ArrayHeader header{};
        // Stored as described, without a check against the size of the elements.
        header.uCount = a.uCount;
        header.first = Slot(AddData(a.elements.data(), a.elements.size()));
        if (slotFits(a.uHeader, sizeof(header))) Put(&rec, a.uHeader, header);
    }
    for (const auto& [uOffset, bytes] : node.pokes) {
        if (slotFits(uOffset, bytes.size())) std::memcpy(rec.data() + uOffset, bytes.data(), bytes.size());
    }
    // Taken before the append, when the tree's size is still this record's start: after a root of
    // 200 bytes, the first child lies at 96 + 200 = 296.
    m_nodeOffsets.push_back(static_cast<u32>(BM3_ROOT_OFFSET + m_tree.size()));
    m_tree.insert(m_tree.end(), rec.begin(), rec.end());
    for (const Bm3NodeDesc& child : node.children) {
        WriteNode(child);
    }
}

std::vector<u8> CBm3Builder::Build(Bm3FileLayout* pLayout)
{
    Bm3FileHeader header{};
    header.uMagic = BM3_FILE_MAGIC;
    header.uVersion = BM3_FILE_VERSION;
    header.uNameForm = m_desc.uNameForm;
    header.iPreRollCount = m_desc.iPreRollCount;
    header.uValue72 = m_desc.uValue72;
    header.uDrawRecordForm = m_desc.uDrawRecordForm;
    header.uDrawRecordSort = m_desc.uDrawRecordSort;
    header.uStepModeA = m_desc.uStepModeA;
    header.uStepModeB = m_desc.uStepModeB;
    header.uDuration = m_desc.uDuration;
    header.fBaseScale = m_desc.fBaseScale;

    // The file's parameter table header first, its entries after it.
    Bm3ArrayHeader params{};
    header.uParamTable = AddData(&params, sizeof(params));
    AddParams(m_desc.params, &params);
    // AddData reserved this place with an empty header. The address is taken only now, because
    // appending the entries may have moved the buffer; the offset stays valid.
    std::memcpy(m_data.Bytes().data() + header.uParamTable, &params, sizeof(params));

    std::vector<u32> nameIndex;
    for (u32 t = 0; t < BM3_NAME_TABLE_COUNT; ++t) {
        std::vector<Bm3NameIndexEntry> entries;
        for (const std::string& sName : m_desc.names[t]) {
            entries.push_back({AddName(sName), 0});
        }
        header.aiNameCount[t] = static_cast<s32>(entries.size());
        // A table without names still gets an index offset, with a count of 0.
        header.auNameIndex[t] = AddData(entries.data(), entries.size() * sizeof(Bm3NameIndexEntry));
        nameIndex.push_back(header.auNameIndex[t]);
    }
    WriteNode(m_desc.root);

    // Both starts need the finished tree and strings: a tree of 400 bytes and 32 bytes of strings
    // give 496 and 528. The sums rely on the header filling exactly BM3_ROOT_OFFSET bytes, as the
    // tree is appended straight after it.
    header.uStringBlock = static_cast<u32>(BM3_ROOT_OFFSET + m_tree.size());
    header.uDataBlock = static_cast<u32>(header.uStringBlock + m_strings.Size());
    std::vector<u8> image(sizeof(header));
    std::memcpy(image.data(), &header, sizeof(header));
    AppendBytes(&image, m_tree);
    AppendBytes(&image, m_strings.Bytes());
    AppendBytes(&image, m_data.Bytes());
    if (pLayout != nullptr) {
        pLayout->uStringBlock = header.uStringBlock;
        pLayout->uDataBlock = header.uDataBlock;
        pLayout->nodeOffsets = m_nodeOffsets;
        pLayout->nameIndex = nameIndex;
    }
    return image;
}

}  // namespace

// The reference points into the children vector, so adding another child to the same node may
// invalidate it; finish one child before adding its sibling.
Bm3NodeDesc& Bm3NodeDesc::AddChild(u32 uNodeType)
{
    children.emplace_back(uNodeType);
    return children.back();
}

// Copies the bytes at once, so the setters can pass the address of their own parameter. Pokes are
// applied in call order: setting offset 160 again after Bm3GpuNodeDesc replaces its 60.
void Bm3NodeDesc::Poke(u32 uOffset, const void* p, size_t n)
{
    const u8* b = static_cast<const u8*>(p);
    pokes.emplace_back(uOffset, std::vector<u8>(b, b + n));
}

void Bm3NodeDesc::SetPatternTable(u32 uHeader, s16 iLoop, s32 iTotalLength,
                                  const std::vector<Bm3PatternEntry>& entries, s32 iCount)
{
    std::vector<u8> bytes(entries.size() * sizeof(Bm3PatternEntry));
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), entries.data(), bytes.size());
    }
    // With three entries, -1 stores 3, while 5 stores 5 over an array that still holds three.
    const s16 iStored = static_cast<s16>(iCount < 0 ? static_cast<s32>(entries.size()) : iCount);
    // SetArray places the entries and the slot that leads to them. The pokes then overlay the
    // header's first 8 bytes, which works because WriteNode applies pokes after arrays.
    SetArray(uHeader, static_cast<u32>(entries.size()), std::move(bytes));
    // The table's own head over the array header: i16 loop, i16 count, i32 total length.
    Poke(uHeader, &iLoop, sizeof(iLoop));
    Poke(uHeader + 2, &iStored, sizeof(iStored));
    Poke(uHeader + 4, &iTotalLength, sizeof(iTotalLength));
}

void Bm3NodeDesc::SetArray(u32 uHeader, u32 uCount, std::vector<u8> elements)
{
    arrays.push_back({uHeader, uCount, std::move(elements)});
}

void Bm3NodeDesc::SetCurve(u32 uHeader, const std::vector<Bm3CurveKey>& keys)
{
    const u8* p = reinterpret_cast<const u8*>(keys.data());
    SetArray(uHeader, static_cast<u32>(keys.size()), std::vector<u8>(p, p + keys.size() * sizeof(Bm3CurveKey)));
}

void Bm3NodeDesc::SetCurve3(u32 uHeader, const std::vector<Bm3CurveKey3>& keys)
{
    const u8* p = reinterpret_cast<const u8*>(keys.data());
    SetArray(uHeader, static_cast<u32>(keys.size()), std::vector<u8>(p, p + keys.size() * sizeof(Bm3CurveKey3)));
}

// A requested size below the type's minimum is kept, down to the size of the common node record;
// WriteNode then drops the fields that no longer fit.
u32 Bm3NodeDescRecordSize(const Bm3NodeDesc& node)
{
    const u32 uMin = Bm3GetNodeLayout(node.uType).uMinRecordSize;
    const u32 uSize = node.uRecordSize != 0 ? node.uRecordSize : uMin;
    return uSize < sizeof(Bm3NodeRecord) ? static_cast<u32>(sizeof(Bm3NodeRecord)) : uSize;
}

std::vector<u8> WriteBm3File(const Bm3FileDesc& desc, Bm3FileLayout* pLayout)
{
    CBm3Builder builder(desc);
    return builder.Build(pLayout);
}

// Fields not set here stay zero or null, since WriteNode starts from a zeroed record.
Bm3NodeDesc Bm3GpuNodeDesc(u32 uCount)
{
    Bm3NodeDesc n(BM3_NODE_GPU);
    n.SetU8(136, 1);                // visible
    n.SetU32(160, 60);              // life
    n.SetU32(172, uCount);
    n.SetU32(180, 1);               // pattern time factor
    n.SetU32(184, 1);               // grid time factor
    n.SetF32(240, 4.0f);            // size
    n.SetF32(248, 1.0f);            // constant alpha
    for (u32 k = 0; k < 3; ++k) n.SetF32(104 + 4 * k, 1.0f);     // white
    n.SetU32(444, 1);               // blend
    n.SetU32(476, 1);               // depth less-or-equal
    return n;
}

Bm3NodeDesc& AddMotionModule(Bm3NodeDesc& node, u32 uType, bool bEnabled)
{
    Bm3NodeDesc& m = node.AddChild(uType);
    // Indexed by the distance from BM3_NODE_GRAVITY, so the entries must stay in type order: type
    // 11 takes entry 2, the vortex byte. The range test below keeps other types from indexing past
    // the table.
    static constexpr u32 ENABLE_BYTE[] = {bm3_gravity::ENABLED,     bm3_wind::ENABLED, bm3_vortex::ENABLED,
                                          bm3_point_force::ENABLED, bm3_drag::ENABLED, bm3_collision::ENABLED,
                                          bm3_target::ENABLED};
    if (uType >= BM3_NODE_GRAVITY && uType <= BM3_NODE_TARGET) {
        m.SetU8(ENABLE_BYTE[uType - BM3_NODE_GRAVITY], bEnabled ? 1 : 0);
    }
    return m;
}
