/*
 * Lays out a model description as one binary image: header, vertices, indices, ranges, materials,
 * palettes, groups, commands, then the optional nodes with their inverse binds and the texture
 * references. The header goes out first as a placeholder; section offsets are noted as the image
 * grows and patched in at the end. The description's flags decide the vertex elements, the index
 * width and whether nodes are written, so the flags and the data must agree.
 */
#include "tools/model_writer.h"

#include <cstring>

#include "tools/table_bytes.h"

namespace {

// Zero-fills up to a multiple of uAlign, counted from the start of the image; an aligned size
// gains nothing. uAlign must not be 0.
void PadTo(CTableBytes* pOut, size_t uAlign)
{
    while (pOut->Size() % uAlign != 0) {
        pOut->U8(0);
    }
}

void Floats(CTableBytes* pOut, const f32* pf, size_t n)
{
    pOut->Raw(pf, n * sizeof(f32));
}

// Element writers in the file's forms.
void WritePosition(CTableBytes* pOut, const KmdVertexDesc& v) { Floats(pOut, v.afPosition, 3); }
void WriteWeights(CTableBytes* pOut, const KmdVertexDesc& v) { pOut->Raw(v.auWeights, 4); }
void WriteIndices(CTableBytes* pOut, const KmdVertexDesc& v) { pOut->Raw(v.auIndices, 4); }
void WriteColour(CTableBytes* pOut, const KmdVertexDesc& v) { pOut->Raw(v.auColour, 4); }
// A packed normal takes 4 bytes, an unpacked one 12, so this flag changes the vertex stride.
void WriteNormal(CTableBytes* pOut, const KmdVertexDesc& v, u16 uFlags)
{
    if (uFlags & KMD_FLAG_PACKED_NORMAL) {
        pOut->Raw(v.auPackedNormal, 4);
    } else {
        Floats(pOut, v.afNormal, 3);
    }
}
void WriteUv(CTableBytes* pOut, const KmdVertexDesc& v, s32 iSet)
{
    pOut->S16(v.aaiUv[iSet][0]);
    pOut->S16(v.aaiUv[iSet][1]);
}

// Indexed by UV set, in step with the iSet that WriteUv takes.
constexpr u16 UV_FLAGS[3] = {KMD_FLAG_UV0, KMD_FLAG_UV1, KMD_FLAG_UV2};

// Element order depends on the layout: interleaved vertices have the skin data right after the
// position, planar ones have it last. An interleaved vertex with position, skin, packed normal and
// one UV set takes 12 + 4 + 4 + 4 + 4 = 28 bytes.
void WriteVertices(CTableBytes* pOut, const KmdDesc& d)
{
    const u16 f = d.uFlags;
    if (f & KMD_FLAG_INTERLEAVED) {
        for (const KmdVertexDesc& v : d.vertices) {
            if (f & KMD_FLAG_POSITION) WritePosition(pOut, v);
            if (f & KMD_FLAG_SKIN) {
                WriteWeights(pOut, v);
                WriteIndices(pOut, v);
            }
            if (f & KMD_FLAG_NORMAL) WriteNormal(pOut, v, f);
            if (f & KMD_FLAG_COLOR) WriteColour(pOut, v);
            for (s32 s = 0; s < 3; ++s) {
                if (f & UV_FLAGS[s]) WriteUv(pOut, v, s);
            }
        }
        return;
    }
    // Planar: one array per element, each padded to 16 bytes.
    auto array = [&](bool bPresent, auto write) {
        // An absent element leaves no bytes, not even padding. Three positions take 36 bytes and
        // are padded to 48.
        if (!bPresent) return;
        for (const KmdVertexDesc& v : d.vertices) write(v);
        PadTo(pOut, 16);
    };
    array(f & KMD_FLAG_POSITION, [&](const KmdVertexDesc& v) { WritePosition(pOut, v); });
    array(f & KMD_FLAG_NORMAL, [&](const KmdVertexDesc& v) { WriteNormal(pOut, v, f); });
    for (s32 s = 0; s < 3; ++s) {
        array(f & UV_FLAGS[s], [&](const KmdVertexDesc& v) { WriteUv(pOut, v, s); });
    }
    array(f & KMD_FLAG_COLOR, [&](const KmdVertexDesc& v) { WriteColour(pOut, v); });
    array(f & KMD_FLAG_SKIN, [&](const KmdVertexDesc& v) { WriteWeights(pOut, v); });
    array(f & KMD_FLAG_SKIN, [&](const KmdVertexDesc& v) { WriteIndices(pOut, v); });
}

void WriteMaterial(CTableBytes* pOut, const KmdMaterialDesc& m)
{
    KmdMaterial rec{};
    rec.iSlotCount = m.iSlotCount;
    // Copies all slots, whatever iSlotCount says, so the record keeps a fixed size.
    for (s32 i = 0; i < KMD_TEXTURE_SLOTS; ++i) {
        KmdTextureSlot& s = rec.aSlot[i];
        s.iStage = m.aSlot[i].iStage;
        s.iTexture = m.aSlot[i].iTexture;
        s.afValue[0] = m.aSlot[i].afValue[0];
        s.afValue[1] = m.aSlot[i].afValue[1];
        s.iScrollU = m.aSlot[i].iScrollU;
        s.iScrollV = m.aSlot[i].iScrollV;
        s.uScrolling = m.aSlot[i].uLock;
    }
    rec.fAlpha = m.fAlpha;
    rec.fMaterialParam = m.fMaterialParam;
    rec.uKey = m.uKey;
    rec.fAlphaRef = m.fAlphaRef;
    for (size_t k = 0; k < 4; ++k) {
        // Shorter names are filled with spaces and longer ones cut to four characters, the same
        // form KmdShaderCode gives.
        rec.acShader[k] = k < m.shader.size() ? m.shader[k] : ' ';
    }
    std::memcpy(rec.afVector, m.afVector, sizeof(rec.afVector));
    rec.fScalar = m.fScalar;
    pOut->Raw(&rec, sizeof(rec));
}

// An explicit count of 0 or more wins, even if it disagrees with the commands. Otherwise each
// command counts once, except palette commands in a model without skin: material, palette,
// primitives gives 3 with skin and 2 without. The command code is the top four bits of the word.
u32 EntriesOf(const KmdGroupDesc& g, u16 uFlags)
{
    if (g.iEntryCount >= 0) {
        return u32(g.iEntryCount);
    }
    u32 n = 0;
    for (u16 w : g.commands) {
        n += ((w >> 12) == KMD_CMD_PALETTE && !(uFlags & KMD_FLAG_SKIN)) ? 0 : 1;
    }
    return n;
}

u32 ModelWriterAt(const CTableBytes& out)
{
    return u32(out.Size());
}

}  // namespace

// Gives the four characters as they lie in memory, so the number depends on the host's byte order.
// "AB" becomes A, B and two spaces; pszCode must not be null.
s32 KmdShaderCode(const char* pszCode)
{
    char ac[4] = {' ', ' ', ' ', ' '};
    for (size_t i = 0; i < 4 && pszCode[i] != '\0'; ++i) {
        ac[i] = pszCode[i];
    }
    s32 iCode;
    std::memcpy(&iCode, ac, sizeof(iCode));
    return iCode;
}

std::vector<u8> WriteKmdImage(const KmdDesc& d, KmdImageLayout* pLayout)
{
    KmdImageLayout layout;
    KmdHeader h{};
    std::memcpy(h.acMagic, KMD_MAGIC, sizeof(h.acMagic));
    h.uFlags = d.uFlags;
    h.uPaletteSize = d.uPaletteSize;
    std::memcpy(h.afBoxMin, d.afBoxMin, sizeof(h.afBoxMin));
    std::memcpy(h.afBoxMax, d.afBoxMax, sizeof(h.afBoxMax));

    CTableBytes out;
    out.Raw(&h, sizeof(h));
    PadTo(&out, 16);

    layout.uVertices = ModelWriterAt(out);
    WriteVertices(&out, d);
    PadTo(&out, 4);

    layout.uIndices = ModelWriterAt(out);
    for (u32 i : d.indices) {
        if (d.uFlags & KMD_FLAG_INDEX32) {
            out.U32(i);
        } else {
            // Keeps the low 16 bits only: index 65536 would become 0, so larger models need
            // KMD_FLAG_INDEX32.
            out.U16(u16(i));
        }
    }
    PadTo(&out, 4);

    layout.uRanges = ModelWriterAt(out);
    for (const KmdRangeDesc& r : d.ranges) {
        out.U32(r.uTriangleCount);
        out.U32(r.uFirstTriangle);
    }

    layout.uMaterials = ModelWriterAt(out);
    for (const KmdMaterialDesc& m : d.materials) {
        WriteMaterial(&out, m);
    }

    layout.uPalettes = ModelWriterAt(out);
    for (const KmdPaletteDesc& p : d.palettes) {
        out.S32(p.iCount);
        // The whole node array is written, not just iCount entries, which keeps palette records
        // equal in size.
        for (s32 n : p.aiNode) out.S32(n);
    }

    // Groups, then their command lists.
    layout.uGroups = ModelWriterAt(out);
    u32 uFirst = 0;
    for (const KmdGroupDesc& g : d.groups) {
        KmdGroup rec{};
        std::memcpy(rec.afBoxMin, g.afBoxMin, sizeof(rec.afBoxMin));
        std::memcpy(rec.afBoxMax, g.afBoxMax, sizeof(rec.afBoxMax));
        rec.uFirstCommand = uFirst;
        rec.uEntryCount = u16(EntriesOf(g, d.uFlags));
        rec.uGroupFlags = g.uGroupFlags;
        out.Raw(&rec, sizeof(rec));
        // Counts command words, not bytes, with one more for the end mark written below. After a
        // first group of three commands the second starts at word 4. The list loop must keep the
        // same group order.
        uFirst += u32(g.commands.size()) + 1;
    }
    layout.uCommands = ModelWriterAt(out);
    for (const KmdGroupDesc& g : d.groups) {
        for (u16 w : g.commands) out.U16(w);
        out.U16(KmdCommand(KMD_CMD_END, 0));
    }
    PadTo(&out, 4);

    // Without skin or nodes both sections are skipped, and the header counts further down depend
    // on their offsets being 0.
    const bool bSkin = (d.uFlags & KMD_FLAG_SKIN) != 0;
    if (bSkin && !d.nodes.empty()) {
        layout.uNodes = ModelWriterAt(out);
        for (const KmdNodeDesc& n : d.nodes) {
            out.U32(n.uKey);
            Floats(&out, n.afPosition, 3);
            out.S32(n.iParent);
            out.U32(0);
        }
        // A node record is 24 bytes, so three nodes end at 72 and need padding before the
        // matrices.
        PadTo(&out, 16);
        layout.uInvBinds = ModelWriterAt(out);
        const std::array<f32, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // With no matrices given, each node gets an identity; otherwise the given number is
        // written, even if it differs from the node count.
        const size_t uCount = d.inverseBinds.empty() ? d.nodes.size() : d.inverseBinds.size();
        for (size_t i = 0; i < uCount; ++i) {
            Floats(&out, d.inverseBinds.empty() ? identity.data() : d.inverseBinds[i].data(), 16);
        }
    }
    if (!d.textureRefs.empty()) {
        layout.uTexRefs = ModelWriterAt(out);
        for (u32 uSlot : d.textureRefs) {
            out.U32(uSlot);
            // Three zero words fill each reference out to 16 bytes.
            for (s32 k = 0; k < 3; ++k) out.U32(0);
        }
    }

    // Header offsets and counts.
    std::vector<u8>& bytes = out.Bytes();
    // Taken only after the last append, since growing the vector may move its storage and leave
    // this pointer dangling.
    KmdHeader* pHeader = reinterpret_cast<KmdHeader*>(bytes.data());
    pHeader->uGroupOffset = layout.uGroups;
    pHeader->uGroupCount = u32(d.groups.size());
    pHeader->uCommandOffset = layout.uCommands;
    pHeader->uPaletteOffset = layout.uPalettes;
    pHeader->uMaterialOffset = layout.uMaterials;
    pHeader->uMaterialCount = u32(d.materials.size());
    pHeader->uRangeOffset = layout.uRanges;
    pHeader->uIndexOffset = layout.uIndices;
    pHeader->uVertexCount = u32(d.vertices.size());
    pHeader->uVertexOffset = layout.uVertices;
    pHeader->uInvBindOffset = layout.uInvBinds;
    pHeader->uInvBindCount = layout.uInvBinds ? u32(d.inverseBinds.empty() ? d.nodes.size() : d.inverseBinds.size()) : 0;
    pHeader->uNodeOffset = layout.uNodes;
    pHeader->uNodeCount = layout.uNodes ? u32(d.nodes.size()) : 0;
    pHeader->uTexRefOffset = layout.uTexRefs;
    if (pLayout) {
        *pLayout = layout;
    }
    // bytes is a reference, so without the move the whole image would be copied on return.
    return std::move(bytes);
}
