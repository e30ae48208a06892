// Building a model from its image: the checks, the layout, the groups and
// their entries, the device buffers and the techniques of the materials.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/instance_group_draw.h"
#include "graphics/render_host.h"
#include "platform/device.h"
#include "base/byte_view.h"

// Bytes [uBegin, uEnd) of the image that a part takes; empty while nothing is added.
struct KmdSpan {
    u64 uBegin = ~u64(0);
    u64 uEnd = 0;
    void Add(u64 uFrom, u64 uBytes)
    {
        if (uBytes == 0) return;
        uBegin = std::min(uBegin, uFrom);
        uEnd = std::max(uEnd, uFrom + uBytes);
    }
    bool Empty() const { return uEnd <= uBegin; }
};

// Where the parts of a checked image lie.
struct CKmd::Layout {
    KmdHeader header;
    u8* pGroups = nullptr;
    u8* pCommands = nullptr;
    u64 uCommandWords = 0;   // words from the command offset to the image's end
    u8* pPalettes = nullptr;
    u8* pMaterials = nullptr;
    u8* pRanges = nullptr;
    u8* pIndices = nullptr;
    u8* pVertices = nullptr;
    u8* pInvBinds = nullptr;
    s32 iInvBinds = 0;
    u8* pNodes = nullptr;
    s32 iNodes = 0;
    u8* pTexRefs = nullptr;
    u64 uEntries = 0;        // draw entries of all groups
    // What the command lists reach: their words, and the ranges, indices and
    // palettes they name.
    KmdSpan commandSpan;
    KmdSpan rangeSpan;
    KmdSpan indexSpan;
    KmdSpan paletteSpan;
};

namespace {

constexpr u64 S32_MAX = u64(std::numeric_limits<s32>::max());

u64 Align16(u64 u)
{
    return (u + 15u) & ~u64(15u);
}

u16 CommandWord(const u8* pCommands, u64 uIndex)
{
    return KmdLoad<u16>(pCommands + 2 * uIndex);
}

// Bytes of one triangle's indices.
u32 TriangleBytes(u16 uFlags)
{
    return (uFlags & KMD_FLAG_INDEX32) ? 12u : 6u;
}

// Triangles a range draws.
u32 RangeTriangles(u16 uFlags, const u8* pRange)
{
    const u32 uCount = KmdLoad<u32>(pRange + offsetof(KmdRange, uTriangleCount));
    return (uFlags & KMD_FLAG_INDEX32) ? uCount : (uCount & 0xFFFFu);
}

u32 IndexAt(u16 uFlags, const u8* pIndices, u64 i)
{
    return (uFlags & KMD_FLAG_INDEX32) ? KmdLoad<u32>(pIndices + 4 * i) : KmdLoad<u16>(pIndices + 2 * i);
}

// Technique numbers of the remapped set (mode 1).
s32 RemapTechnique(s32 iNumber)
{
    if (iNumber >= 0 && iNumber <= 7) return iNumber + 72;
    if (iNumber == 8 || iNumber == 56) return 80;
    if (iNumber == 9 || iNumber == 57) return 81;
    if (iNumber == 10 || iNumber == 58) return 82;
    return iNumber;
}

}  // namespace

bool CKmd::ReadLayout(Layout* pLayout) const
{
    const ByteView image(m_pImage, m_uImageSize);
    const KmdHeader& h = pLayout->header;
    const u16 uFlags = h.uFlags;
    const bool bSkin = (uFlags & KMD_FLAG_SKIN) != 0;

    if (!image.HasArray(h.uGroupOffset, h.uGroupCount, sizeof(KmdGroup)) || h.uGroupCount > S32_MAX ||
        !image.HasArray(h.uMaterialOffset, h.uMaterialCount, sizeof(KmdMaterial)) ||
        (bSkin && h.uPaletteSize > KMD_PALETTE_SLOTS)) {
        return false;
    }
    pLayout->pGroups = m_pImage + h.uGroupOffset;
    pLayout->pCommands = m_pImage + h.uCommandOffset;
    pLayout->uCommandWords = (m_uImageSize - h.uCommandOffset) / 2;
    pLayout->pPalettes = m_pImage + h.uPaletteOffset;
    pLayout->pMaterials = m_pImage + h.uMaterialOffset;
    pLayout->pRanges = m_pImage + h.uRangeOffset;
    pLayout->pIndices = m_pImage + h.uIndexOffset;
    pLayout->pVertices = m_pImage + h.uVertexOffset;
    pLayout->pTexRefs = h.uTexRefOffset ? m_pImage + h.uTexRefOffset : nullptr;

    for (u32 i = 0; i < h.uMaterialCount; ++i) {
        const s32 iSlots = KmdMaterialView(pLayout->pMaterials + sizeof(KmdMaterial) * i).GetSlotCount();
        if (iSlots < 0 || iSlots > KMD_TEXTURE_SLOTS) {
            return false;
        }
    }

    // Vertex data as the file holds it, and the buffer it becomes.
    const u64 uVertexBytes = KmdVertexDataBytes(uFlags, h.uVertexCount);
    VertexElementDesc aElements[KMD_VERTEX_ELEMENTS_MAX];
    u32 uStride = 0;
    BuildKmdVertexElements(uFlags, aElements, &uStride);
    // Building walks every vertex, so the count is bounded by the image
    // whatever the stride: a format without elements is refused.
    if (uStride == 0 || uVertexBytes > image.Size() || !image.Has(h.uVertexOffset, size_t(uVertexBytes)) ||
        u64(h.uVertexCount) * uStride > image.Size() || u64(h.uVertexCount) * uStride > S32_MAX) {
        return false;
    }

    if (bSkin) {
        if (h.uNodeOffset != 0) {
            if (h.uNodeCount > S32_MAX || !image.HasArray(h.uNodeOffset, h.uNodeCount, sizeof(KmdNode))) {
                return false;
            }
            pLayout->pNodes = m_pImage + h.uNodeOffset;
            pLayout->iNodes = s32(h.uNodeCount);
        }
        if (h.uInvBindOffset != 0) {
            const u32 uMatrices = std::max(h.uInvBindCount, u32(pLayout->iNodes));
            if (uMatrices > S32_MAX || !image.HasArray(h.uInvBindOffset, uMatrices, KMD_MATRIX_BYTES)) {
                return false;
            }
            pLayout->pInvBinds = m_pImage + h.uInvBindOffset;
            pLayout->iInvBinds = s32(h.uInvBindCount);
        }
    }

    if (!CheckCommandLists(pLayout)) {
        return false;
    }

    // Building rewrites the image in place (the magic, the vertex data, the
    // palettes' unused slots) and the running model writes materials and
    // nodes; every part is checked once, before that. So the parts must lie
    // apart: a rewrite may then never change a record that was checked.
    KmdSpan aPart[10];
    aPart[0].Add(0, sizeof(KmdHeader));
    aPart[1].Add(h.uGroupOffset, u64(h.uGroupCount) * sizeof(KmdGroup));
    aPart[2] = pLayout->commandSpan;
    aPart[3] = pLayout->paletteSpan;
    aPart[4].Add(h.uMaterialOffset, u64(h.uMaterialCount) * sizeof(KmdMaterial));
    aPart[5] = pLayout->rangeSpan;
    aPart[6] = pLayout->indexSpan;
    aPart[7].Add(h.uVertexOffset, uVertexBytes);
    if (pLayout->pNodes != nullptr) {
        aPart[8].Add(h.uNodeOffset, u64(pLayout->iNodes) * sizeof(KmdNode));
    }
    if (pLayout->pInvBinds != nullptr) {
        aPart[9].Add(h.uInvBindOffset,
                     u64(std::max(h.uInvBindCount, u32(pLayout->iNodes))) * KMD_MATRIX_BYTES);
    }
    for (size_t i = 0; i < std::size(aPart); ++i) {
        for (size_t j = i + 1; j < std::size(aPart); ++j) {
            if (!aPart[i].Empty() && !aPart[j].Empty() && aPart[i].uBegin < aPart[j].uEnd &&
                aPart[j].uBegin < aPart[i].uEnd) {
                return false;
            }
        }
    }
    return true;
}

bool CKmd::CheckRange(Layout* pLayout, u32 uRange) const
{
    const Layout& layout = *pLayout;
    const ByteView image(m_pImage, m_uImageSize);
    const KmdHeader& h = layout.header;
    const u64 uRecord = u64(h.uRangeOffset) + u64(uRange) * sizeof(KmdRange);
    if (!image.Has(size_t(uRecord), sizeof(KmdRange))) {
        return false;
    }
    const u8* pRange = m_pImage + uRecord;
    const u32 uCount = RangeTriangles(h.uFlags, pRange);
    const u32 uFirst = KmdLoad<u32>(pRange + offsetof(KmdRange, uFirstTriangle));
    const u64 uStart = u64(h.uIndexOffset) + u64(uFirst) * TriangleBytes(h.uFlags);
    const u64 uBytes = u64(uCount) * TriangleBytes(h.uFlags);
    if (uStart > image.Size() || uBytes > image.Size() - uStart) {
        return false;
    }
    pLayout->rangeSpan.Add(uRecord, sizeof(KmdRange));
    pLayout->indexSpan.Add(uStart, uBytes);
    // Every index names a vertex of the model.
    const u8* pIndices = m_pImage + uStart;
    for (u64 i = 0; i < u64(uCount) * 3; ++i) {
        if (IndexAt(h.uFlags, pIndices, i) >= h.uVertexCount) {
            return false;
        }
    }
    return true;
}

bool CKmd::CheckCommandLists(Layout* pLayout) const
{
    const Layout& layout = *pLayout;
    const KmdHeader& h = layout.header;
    const ByteView image(m_pImage, m_uImageSize);
    const bool bSkin = (h.uFlags & KMD_FLAG_SKIN) != 0;
    // A range is checked once however many lists name it (each check walks its indices).
    std::vector<bool> abRangeChecked(0x1000, false);
    u64 uEntries = 0;
    for (u32 g = 0; g < h.uGroupCount; ++g) {
        const u8* pGroup = layout.pGroups + sizeof(KmdGroup) * size_t(g);
        const u64 uFirst = KmdLoad<u32>(pGroup + offsetof(KmdGroup, uFirstCommand));
        const u16 uEntryCount = KmdLoad<u16>(pGroup + offsetof(KmdGroup, uEntryCount));
        u32 uProduced = 0;
        for (u64 w = uFirst;; ++w) {
            if (w >= layout.uCommandWords) {
                return false;  // the list runs off the image without its end word
            }
            const u16 uWord = CommandWord(layout.pCommands, w);
            const u16 uKind = uWord >> 12;
            const u16 uArg = uWord & 0x0FFF;
            if (uKind == KMD_CMD_END) {
                pLayout->commandSpan.Add(u64(h.uCommandOffset) + 2 * uFirst, 2 * (w + 1 - uFirst));
                break;
            }
            if (uKind == KMD_CMD_PALETTE && !bSkin) {
                continue;  // produces no entry
            }
            if ((uKind == KMD_CMD_MATERIAL && uArg >= h.uMaterialCount) ||
                (uKind == KMD_CMD_PRIMITIVES && !abRangeChecked[uArg] && !CheckRange(pLayout, uArg)) ||
                (uKind == KMD_CMD_PALETTE &&
                 !image.Has(size_t(h.uPaletteOffset) + size_t(uArg) * sizeof(KmdPalette), sizeof(KmdPalette)))) {
                return false;
            }
            if (uKind == KMD_CMD_PRIMITIVES) {
                abRangeChecked[uArg] = true;
            } else if (uKind == KMD_CMD_PALETTE) {
                pLayout->paletteSpan.Add(u64(h.uPaletteOffset) + u64(uArg) * sizeof(KmdPalette), sizeof(KmdPalette));
            }
            if (++uProduced > uEntryCount) {
                return false;  // more entries than the group has room for
            }
        }
        uEntries += uEntryCount;
    }
    pLayout->uEntries = uEntries;
    return true;
}

bool CKmd::MakeData(void* pImage, s32 iSize, s32 iCapacity)
{
    // 1. The image pointer is kept whatever follows.
    ReleaseBuild();
    m_pImage = static_cast<u8*>(pImage);
    m_uImageSize = (pImage != nullptr && iSize > 0) ? u32(iSize) : 0;
    const ByteView image(m_pImage, m_uImageSize);
    Layout layout;
    if (!image.Has(0, sizeof(KMD_MAGIC)) || std::memcmp(m_pImage, KMD_MAGIC, sizeof(KMD_MAGIC)) != 0 ||
        !image.Read(0, &layout.header)) {
        return false;
    }
    const KmdHeader& h = layout.header;

    // 2. Flags, palette size and box; the box's top grows by half.
    m_uFormatFlags = h.uFlags;
    m_uPaletteSize = h.uPaletteSize;
    for (s32 k = 0; k < 3; ++k) {
        m_box.afMin[k] = h.afBoxMin[k];
        m_box.afMax[k] = h.afBoxMax[k];
    }
    ScaleBoundsMax(Vector4(1.0f, 1.5f, 1.0f, 1.0f));
    for (s32 k = 0; k < 3; ++k) {
        m_afCentre[k] = (m_box.afMin[k] + m_box.afMax[k]) * 0.5f;
    }

    // 3. Every offset of the header lies inside the image; the image is now taken.
    const u32 auAlways[] = {h.uGroupOffset,    h.uCommandOffset, h.uOffset38,    h.uPaletteOffset,
                            h.uMaterialOffset, h.uRangeOffset,   h.uIndexOffset, h.uVertexOffset};
    const u32 auOptional[] = {h.uInvBindOffset, h.uNodeOffset, h.uTexRefOffset};
    for (u32 uOffset : auAlways) {
        if (uOffset > m_uImageSize) return false;
    }
    for (u32 uOffset : auOptional) {
        if (uOffset > m_uImageSize) return false;
    }
    m_pImage[sizeof(KMD_MAGIC) - 1] = KMD_BUILT_MARK;

    // 4.
    if (h.uVertexCount == 0) {
        return false;
    }
    if (!ReadLayout(&layout)) {
        return false;
    }

    // 6.
    BuildVertexElements(m_pImage);

    // 8 and 10. The group array, and the shape block: entries, then (16-byte
    // aligned) the instance matrices, then the node links.
    const u64 uMatrices = u64(std::max(iCapacity, 1));
    const u64 uEntryBytes = Align16(layout.uEntries * sizeof(DrawEntry));
    const u64 uLinkBytes = u64(layout.iNodes) * sizeof(const Matrix44*);
    const u64 uShapeBytes = uEntryBytes + uMatrices * sizeof(Matrix44) + uLinkBytes;
    if (uShapeBytes > S32_MAX || !AllocGroups(s32(h.uGroupCount)) ||
        !CMemory::MemAlloc(&m_shapeBlock, s32(uShapeBytes), MEM_KIND_MODEL, 16, "CKmd::MakeData ShapeDataBuffer")) {
        ReleaseBuild();
        return false;
    }

    // 5. Skeleton, and the parts the draw code reads.
    m_pInvBinds = layout.pInvBinds;
    m_iInvBindCount = layout.iInvBinds;
    m_nodes = KmdNodeTable(layout.pNodes, layout.iNodes);
    m_pSkinMatrices = nullptr;
    m_pNodeMatrices = nullptr;
    m_pMaterials = layout.pMaterials;
    m_uMaterialCount = h.uMaterialCount;
    m_pIndexData = layout.pIndices;
    m_pVertexData = layout.pVertices;
    m_uVertexCount = h.uVertexCount;
    m_pTexRefs = layout.pTexRefs;

    // 7. Vertex data to the declaration's form, where it lies.
    if (m_uFormatFlags & KMD_FLAG_INTERLEAVED) {
        ConvertPackedVertices(m_pVertexData, m_uVertexCount, m_aElements, m_iElementCount, m_uStride);
    } else if (!InterleaveVertices(m_pVertexData, m_uVertexCount, m_aElements, m_iElementCount, m_uStride)) {
        ReleaseBuild();
        return false;
    }

    // 9.
    m_bBuilt = true;
    MakeVertexBuffer();

    // 11 and 12.
    m_pShapeData = reinterpret_cast<DrawEntry*>(m_shapeBlock.m_pData);
    m_iInstanceCapacity = iCapacity;
    DrawEntry* pNext = m_pShapeData;
    for (s32 g = 0; g < m_iGroupCount; ++g) {
        FillGroup(layout, g, pNext);
        pNext += m_pGroups[g].iEntryCount;
    }

    // 13.
    m_pInstances = reinterpret_cast<Matrix44*>(m_shapeBlock.m_pData + uEntryBytes);
    for (u64 i = 0; i < uMatrices; ++i) {
        m_pInstances[i].InitIdentity();
    }
    m_ppLinks = reinterpret_cast<const Matrix44**>(m_shapeBlock.m_pData + uEntryBytes + uMatrices * sizeof(Matrix44));
    m_iInstancesInUse = 1;
    m_view.InitIdentity();
    m_projection.InitIdentity();

    // 14.
    BindMotion(nullptr, nullptr);
    return true;
}

void CKmd::FillGroup(const Layout& layout, s32 iGroup, DrawEntry* pEntries)
{
    const KmdHeader& h = layout.header;
    const u8* pFile = layout.pGroups + sizeof(KmdGroup) * size_t(iGroup);
    DrawGroupRecord& group = m_pGroups[iGroup];
    group.iEntryCount = KmdLoad<u16>(pFile + offsetof(KmdGroup, uEntryCount));
    group.uCullMode = u16(TestKmdGroupFlags(pFile, 1));
    std::memcpy(group.box.afMin, pFile + offsetof(KmdGroup, afBoxMin), sizeof(group.box.afMin));
    std::memcpy(group.box.afMax, pFile + offsetof(KmdGroup, afBoxMax), sizeof(group.box.afMax));
    group.pEntries = pEntries;
    for (s32 e = 0; e < group.iEntryCount; ++e) {
        pEntries[e] = DrawEntry{};
        pEntries[e].iKind = KMD_ENTRY_NONE;
        pEntries[e].iShaderIndex = -1;
    }

    const bool bSkin = (h.uFlags & KMD_FLAG_SKIN) != 0;
    s32 e = 0;
    for (u64 w = KmdLoad<u32>(pFile + offsetof(KmdGroup, uFirstCommand));; ++w) {
        const u16 uWord = CommandWord(layout.pCommands, w);
        const u16 uKind = uWord >> 12;
        const u16 uArg = uWord & 0x0FFF;
        if (uKind == KMD_CMD_END) {
            break;
        }
        DrawEntry& entry = pEntries[e];
        switch (uKind) {
        case KMD_CMD_MATERIAL: {
            entry.iKind = KMD_ENTRY_MATERIAL;
            entry.pData = layout.pMaterials + sizeof(KmdMaterial) * uArg;
            entry.iShaderIndex = FindTechniqueIndex(s32(KmdMaterialView(entry.pData).GetShaderCode()));
            SelectTechniques(&entry, m_iInstanceCapacity);
            ResolveTextures(&entry);
            break;
        }
        case KMD_CMD_PRIMITIVES:
            CreatePrimitiveBuffer(layout.pRanges + sizeof(KmdRange) * uArg, &entry);
            break;
        case KMD_CMD_PALETTE: {
            if (!bSkin) {
                continue;  // skipped without an entry
            }
            entry.iKind = KMD_ENTRY_PALETTE;
            entry.pData = layout.pPalettes + sizeof(KmdPalette) * uArg;
            const s32 iCount = KmdLoad<s32>(entry.pData + offsetof(KmdPalette, iCount));
            for (s32 s = std::max(iCount, 0); s < m_uPaletteSize; ++s) {
                KmdStore<s32>(entry.pData + offsetof(KmdPalette, aiNode) + 4 * size_t(s), -1);
            }
            break;
        }
        case KMD_CMD_VALUE:
            entry.iKind = KMD_ENTRY_VALUE;
            entry.uValue = uArg;
            break;
        default:
            break;  // an empty entry
        }
        ++e;
    }
}

void CKmd::ResolveTextures(DrawEntry* pEntry) const
{
    for (TextureEntry*& pResolved : pEntry->apResolved) {
        pResolved = nullptr;
    }
    if (!(pEntry->uInputMask & KMD_INPUT_UV0)) {
        return;
    }
    const ByteView image(m_pImage, m_uImageSize);
    const KmdMaterialView material(pEntry->pData);
    for (s32 i = 0; i < material.GetSlotCount(); ++i) {
        const s32 t = material.GetTexture(i);
        if (t < 0 || m_pTexRefs == nullptr) {
            continue;
        }
        const size_t uRecord = size_t(m_pTexRefs - m_pImage) + size_t(t) * sizeof(KmdTextureRef);
        u32 uSlot = 0;
        if (image.Read(uRecord, &uSlot) && uSlot < u32(KMD_TEXTURE_TABLE)) {
            pEntry->apResolved[i] = m_apTexture[uSlot];
        }
    }
}

void CKmd::BuildVertexElements(const void* pImage)
{
    m_iElementCount = 0;
    m_uStride = 0;
    m_iDeclaration = -1;
    if (pImage == nullptr) {
        return;
    }
    const u16 uFlags = KmdLoad<u16>(static_cast<const u8*>(pImage) + offsetof(KmdHeader, uFlags));
    m_iElementCount = BuildKmdVertexElements(uFlags, m_aElements, &m_uStride);
    m_iDeclaration = FindVertexDeclaration(m_aElements, m_iElementCount);
}

bool CKmd::AllocGroups(s32 iCount)
{
    if (m_groupBlock.IsHeld()) {
        CMemory::MemFree(&m_groupBlock);
    }
    m_pGroups = nullptr;
    m_iGroupCount = 0;
    const u64 uBytes = u64(std::max(iCount, 0)) * sizeof(DrawGroupRecord);
    if (uBytes > S32_MAX || !CMemory::MemAlloc(&m_groupBlock, s32(uBytes), MEM_KIND_MODEL, 16, "CKmd::AllocGroups")) {
        return false;
    }
    m_pGroups = reinterpret_cast<DrawGroupRecord*>(m_groupBlock.m_pData);
    m_iGroupCount = std::max(iCount, 0);
    return true;
}

void CKmd::ReleaseGroups()
{
    for (s32 g = 0; g < m_iGroupCount; ++g) {
        for (s32 e = 0; e < m_pGroups[g].iEntryCount; ++e) {
            DrawEntry& entry = m_pGroups[g].pEntries[e];
            plat::SafeRelease(entry.pIndexBuffer);
            for (TechniqueRecord*& pTechnique : entry.apTechnique) {
                pTechnique = nullptr;
            }
        }
    }
    if (m_groupBlock.IsHeld()) {
        CMemory::MemFree(&m_groupBlock);
    }
    m_pGroups = nullptr;
    m_iGroupCount = 0;
    m_pCurrentTechnique = nullptr;
}

bool CKmd::MakeVertexBuffer()
{
    plat::SafeRelease(m_pVertexBuffer);
    plat::Device* pDevice = GetRenderDevice();
    const u32 uBytes = m_uStride * m_uVertexCount;
    if (pDevice == nullptr || uBytes == 0 ||
        pDevice->CreateVertexBuffer(uBytes, plat::USAGE_WRITE_ONLY, 0, plat::POOL_MANAGED, &m_pVertexBuffer) !=
            plat::RESULT_OK) {
        m_pVertexBuffer = nullptr;
        return false;
    }
    void* pBits = nullptr;
    if (m_pVertexBuffer->Lock(0, 0, &pBits, plat::LOCK_NONE) != plat::RESULT_OK || pBits == nullptr) {
        plat::SafeRelease(m_pVertexBuffer);
        return false;
    }
    std::memcpy(pBits, m_pVertexData, uBytes);
    m_pVertexBuffer->Unlock();
    return true;
}

void CKmd::CreatePrimitiveBuffer(u8* pRange, DrawEntry* pEntry)
{
    pEntry->iKind = KMD_ENTRY_PRIMITIVES;
    if (pRange != nullptr) {
        pEntry->pData = pRange;
    }
    plat::SafeRelease(pEntry->pIndexBuffer);
    const u16 uFlags = m_uFormatFlags;
    const u32 uCount = RangeTriangles(uFlags, pEntry->pData);
    const u32 uFirst = KmdLoad<u32>(pEntry->pData + offsetof(KmdRange, uFirstTriangle));
    const u8* pSource = m_pIndexData + u64(uFirst) * TriangleBytes(uFlags);
    u32 uLowest = 0x7FFFFFFFu;
    u32 uHighest = 0;
    for (u64 i = 0; i < u64(uCount) * 3; ++i) {
        const u32 uIndex = IndexAt(uFlags, pSource, i);
        uLowest = std::min(uLowest, uIndex);
        uHighest = std::max(uHighest, uIndex);
    }
    pEntry->uMinIndex = uLowest;
    pEntry->uMaxIndex = uHighest;

    plat::Device* pDevice = GetRenderDevice();
    const u64 uBytes = u64(uCount) * TriangleBytes(uFlags);
    if (pDevice == nullptr || uBytes == 0 || uBytes > 0xFFFFFFFFu) {
        return;  // nothing to draw, or nothing to draw it on
    }
    const plat::Format eFormat = (uFlags & KMD_FLAG_INDEX32) ? plat::FMT_INDEX32 : plat::FMT_INDEX16;
    if (pDevice->CreateIndexBuffer(u32(uBytes), plat::USAGE_WRITE_ONLY, eFormat, plat::POOL_MANAGED,
                                   &pEntry->pIndexBuffer) != plat::RESULT_OK) {
        pEntry->pIndexBuffer = nullptr;
        return;
    }
    void* pBits = nullptr;
    if (pEntry->pIndexBuffer->Lock(0, 0, &pBits, plat::LOCK_NONE) != plat::RESULT_OK || pBits == nullptr) {
        plat::SafeRelease(pEntry->pIndexBuffer);
        return;
    }
    std::memcpy(pBits, pSource, size_t(uBytes));
    pEntry->pIndexBuffer->Unlock();
}

s32 CKmd::GatherTechniqueInput(DrawEntry* pEntry, VertexElementDesc* pList) const
{
    s32 n = 0;
    auto add = [&](s32 iUsage, s16 iIndex) {
        for (s32 i = 0; i < m_iElementCount; ++i) {
            if (m_aElements[i].iUsage == iUsage && m_aElements[i].iUsageIndex == iIndex) {
                pList[n++] = m_aElements[i];
                return;
            }
        }
    };
    const KmdMaterialView material(pEntry->pData);
    u32 uMask = KMD_INPUT_POSITION;
    add(VERTEX_USAGE_POSITION, 0);
    if (m_uFormatFlags & KMD_FLAG_NORMAL) {
        uMask |= KMD_INPUT_NORMAL;
        add(VERTEX_USAGE_NORMAL, 0);
    }
    // Slots 0..2 are read whatever the material's slot count.
    const u32 auUv[3] = {KMD_INPUT_UV0, KMD_INPUT_UV1, KMD_INPUT_UV2};
    for (s16 i = 0; i < 3; ++i) {
        if (material.GetTexture(i) != -1) {
            uMask |= auUv[i];
            add(VERTEX_USAGE_TEXCOORD, i);
        }
    }
    if (m_uFormatFlags & KMD_FLAG_COLOR) {
        uMask |= KMD_INPUT_COLOR;
        add(VERTEX_USAGE_COLOR, 0);
    }
    if (m_uFormatFlags & KMD_FLAG_SKIN) {
        uMask |= KMD_INPUT_SKIN;
        add(VERTEX_USAGE_BLEND_WEIGHT, 0);
        add(VERTEX_USAGE_BLEND_INDICES, 0);
    }
    pEntry->uInputMask = uMask;
    return n;
}

s32 CKmd::SelectMainTechniques(DrawEntry* pEntry, s32 iVariant, bool bRemap, VertexElementDesc* pList)
{
    const s32 n = GatherTechniqueInput(pEntry, pList);
    const s32 iFlags = iVariant & 0x7F;
    for (TechniqueRecord*& pTechnique : pEntry->apTechnique) {
        pTechnique = nullptr;
    }
    const s32 j = pEntry->iShaderIndex;
    if (j >= 0) {
        const s32 iNumber = (bRemap && m_iMode == 1) ? RemapTechnique(j) : j;
        pEntry->apTechnique[KMD_TECH_MAIN] = FindTechnique(iNumber, pList, n, iFlags);
    }
    pEntry->apTechnique[KMD_TECH_SECOND] = FindTechnique(KMD_SECOND_TECHNIQUE, pList, n, iFlags);
    return n;
}

void CKmd::SelectTechniques(DrawEntry* pEntry, s32 iVariant)
{
    VertexElementDesc aList[KMD_VERTEX_ELEMENTS_MAX];
    SelectMainTechniques(pEntry, iVariant, true, aList);
}
