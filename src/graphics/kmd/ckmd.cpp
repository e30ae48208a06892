/*
 * Takes a model through its life: an image comes in, MakeData builds from it, textures are
 * attached, lookups are answered, and everything is given back. Load and CopyFromMemory keep the
 * image in m_imageBlock, while MakeFromMemory works on bytes that stay the caller's. Teardown is
 * layered: ReleaseBuild drops what was built, ReleaseHeld also ends a read and frees the image
 * block, and Reset then blanks the remaining state. The order matters because the built parts
 * point into the image. Device buffers can be dropped and made again on their own, since the
 * groups and the image stay.
 */
#include "graphics/kmd/ckmd.h"

#include <cstring>

#include "graphics/ctexture.h"
#include "graphics/kmd/image_file_read.h"
#include "platform/device.h"
#include "system/cfileio.h"
#include "system/name_hash.h"

namespace {

// Guards slots from callers and texture indices read from material records alike: 0 and 127 pass,
// -1 and 128 do not.
bool InTable(s32 iSlot)
{
    return iSlot >= 0 && iSlot < KMD_TEXTURE_TABLE;
}

}  // namespace

CKmd::CKmd()
{
    m_model.InitIdentity();
    m_view.InitIdentity();
    m_projection.InitIdentity();
    Reset(0);
}

CKmd::~CKmd()
{
    // The qualified name fixes the call to this class: a derived part is already destroyed here,
    // and the virtual calls made further down also resolve to CKmd.
    CKmd::Unload();
    // m_imageBlock frees a block still held.
}

void CKmd::ReleaseBuild()
{
    // Must come before the shape block is freed: the draw entries lie in that block and hold the
    // index buffers to be released.
    ReleaseGroups();
    plat::SafeRelease(m_pVertexBuffer);
    if (m_shapeBlock.IsHeld()) {
        CMemory::MemFree(&m_shapeBlock);
    }
    // These pointers led into the shape block or the image. m_pImage is left alone, so IsLoaded
    // can still be true after this.
    m_pShapeData = nullptr;
    m_pInstances = nullptr;
    m_ppLinks = nullptr;
    m_iInstanceCapacity = 0;
    m_iInstancesInUse = 0;
    m_pInvBinds = nullptr;
    m_iInvBindCount = 0;
    m_nodes = KmdNodeTable();
    m_pMaterials = nullptr;
    m_uMaterialCount = 0;
    m_pIndexData = nullptr;
    m_pVertexData = nullptr;
    m_uVertexCount = 0;
    m_pTexRefs = nullptr;
    m_bBuilt = false;
}

void CKmd::ReleaseHeld()
{
    if (m_iLoadState == LOAD_READ && m_iFileEntry >= 0) {
        // A read job may still write into the image block: wait for it.
        CFileIO::Abort(m_iFileEntry);
    }
    // With -1 here a second call does not abort again, even while m_iLoadState still says
    // LOAD_READ.
    m_iFileEntry = -1;
    ReleaseBuild();
    if (m_imageBlock.IsHeld()) {
        CMemory::MemFree(&m_imageBlock);
    }
}

void CKmd::Reset(s32 iMode)
{
    // Has to run first: it needs the load state, file entry and blocks as they were, and the lines
    // below overwrite the load state.
    ReleaseHeld();
    m_iMode = iMode;
    m_pImage = nullptr;
    m_uImageSize = 0;
    m_pJointMatrices = nullptr;
    m_pSkinMatrices = nullptr;
    m_pNodeMatrices = nullptr;
    m_pCamera = nullptr;
    m_iLoadState = LOAD_IDLE;
    m_iLoadSize = 0;
    m_bOwnsImage = false;
    for (s32 i = 0; i < KMD_TEXTURE_TABLE; ++i) {
        m_apTexture[i] = nullptr;
        m_apOverride[i] = nullptr;
    }
    m_iElementCount = 0;
    m_uStride = 0;
    m_iDeclaration = -1;
    m_uConstantsFlag = 0;
    m_uLinksInUse = 0;
    m_uToonPass = 0;
    m_uAltTechnique = 0;
    m_uScrollFrozen = 0;
    m_uDrawReady = 0;
    m_pCurrentTechnique = nullptr;
    m_iCullOverride = -1;
    m_iCapturedNode = -1;
    m_captured.InitIdentity();
    Mat44Zero(&m_viewProjection);
    m_uFormatFlags = 0;
    m_uPaletteSize = 0;
}

void CKmd::Unload()
{
    // Reset releases again, but finds nothing left to free. It is called for the blanking, which
    // also puts the mode back to 0.
    ReleaseHeld();
    Reset(0);
}

s32 CKmd::ReleaseDeviceObjects()
{
    if (!IsLoaded() || !m_bBuilt) {
        return -1;
    }
    plat::SafeRelease(m_pVertexBuffer);
    for (s32 g = 0; g < m_iGroupCount; ++g) {
        for (s32 e = 0; e < m_pGroups[g].iEntryCount; ++e) {
            plat::SafeRelease(m_pGroups[g].pEntries[e].pIndexBuffer);
        }
    }
    return 0;
}

s32 CKmd::CreateDeviceObjects()
{
    if (!IsLoaded() || !m_bBuilt) {
        return -1;
    }
    MakeVertexBuffer();
    for (s32 g = 0; g < m_iGroupCount; ++g) {
        for (s32 e = 0; e < m_pGroups[g].iEntryCount; ++e) {
            DrawEntry& entry = m_pGroups[g].pEntries[e];
            if (entry.iKind == KMD_ENTRY_PRIMITIVES) {
                // The null range makes the entry keep the one it has, so only the device buffer is
                // new.
                CreatePrimitiveBuffer(nullptr, &entry);
            }
        }
    }
    return 0;
}

s32 CKmd::MakeFromMemory(void* pImage, s32 iSize, s32 /*iIgnored*/, s32 iCapacity)
{
    if (!MakeData(pImage, iSize, iCapacity)) {
        return -1;
    }
    m_bOwnsImage = false;
    m_iLoadState = LOAD_BUILT;
    return 0;
}

s32 CKmd::CopyFromMemory(const void* pImage, s32 iSize, s32 iIgnored, s32 iCapacity)
{
    // The old copy goes before the arguments are checked, so a failed call loses it too. pImage
    // must not point into that block.
    if (m_imageBlock.IsHeld()) {
        ReleaseBuild();  // it may have been built from the block
        CMemory::MemFree(&m_imageBlock);
        m_pImage = nullptr;
    }
    if (pImage == nullptr || iSize <= 0 ||
        !CMemory::MemAlloc(&m_imageBlock, iSize, MEM_KIND_MODEL, 16, "CKmd::CopyFromMemory")) {
        return -1;
    }
    std::memcpy(m_imageBlock.m_pData, pImage, size_t(iSize));
    const s32 iResult = MakeFromMemory(m_imageBlock.m_pData, iSize, iIgnored, iCapacity);
    if (iResult < 0) {
        // The copy goes: nothing may point into it.
        ReleaseBuild();
        CMemory::MemFree(&m_imageBlock);
        m_pImage = nullptr;
        m_uImageSize = 0;
        return iResult;
    }
    // Set only now because MakeFromMemory clears it on success.
    m_bOwnsImage = true;
    return iResult;
}

s32 CKmd::Load(const char* pszPath, s32 iCapacity)
{
    // Only these two states take the name; once reading has begun, a different pszPath no longer
    // changes it.
    if (m_iLoadState == LOAD_IDLE || m_iLoadState == LOAD_OPEN) {
        std::strncpy(m_szFileName, pszPath ? pszPath : "", KMD_FILE_NAME_SIZE - 1);
        // strncpy writes no terminator when the path has 63 characters or more, so the last byte
        // is set by hand.
        m_szFileName[KMD_FILE_NAME_SIZE - 1] = '\0';
        if (m_imageBlock.IsHeld()) {
            ReleaseBuild();  // the block is about to be replaced
        }
    }
    switch (StepImageFileRead(pszPath, &m_iLoadState, &m_iFileEntry, &m_iLoadSize, &m_imageBlock, MEM_KIND_MODEL,
                              "CKmd::Load")) {
    case IMAGE_READ_PENDING:
        return 0;
    case IMAGE_READ_DONE:
        break;
    case IMAGE_READ_FAILED:
        // Unload returns the state to LOAD_IDLE, so a later call starts the read afresh.
        Unload();
        return -1;
    default:
        return -1;
    }
    if (!MakeData(m_imageBlock.m_pData, m_iLoadSize, iCapacity)) {
        Unload();
        return -1;
    }
    m_bOwnsImage = true;
    m_iLoadState = LOAD_BUILT;
    return 0;
}

// ---- textures

void CKmd::SetTextures(const CTexture* pSet)
{
    if (pSet == nullptr) {
        return;
    }
    // The whole table is emptied first: after a set of 3 entries, slots 3 to 127 are null and
    // nothing of an earlier set remains. Overrides are not touched. The table borrows the entries,
    // so they must outlive its use.
    for (TextureEntry*& pSlot : m_apTexture) {
        pSlot = nullptr;
    }
    const s32 iCount = pSet->GetCount();
    for (s32 i = 0; i < iCount && i < KMD_TEXTURE_TABLE; ++i) {
        m_apTexture[i] = pSet->GetEntry(i);
    }
}

void CKmd::SetOverrideTexture(s32 iSlot, const CTexture* pSet, s32 iEntry)
{
    // A null set or a bad index leaves the earlier override in place; only ClearOverrideTextures
    // removes one.
    if (pSet != nullptr && InTable(iSlot) && iEntry >= 0 && iEntry < pSet->GetCount()) {
        m_apOverride[iSlot] = pSet->GetEntry(iEntry);
    }
}

void CKmd::ClearOverrideTextures()
{
    for (TextureEntry*& pSlot : m_apOverride) {
        pSlot = nullptr;
    }
}

void CKmd::SetTexture(TextureEntry* pEntry, s32 iSlot)
{
    if (InTable(iSlot)) {
        m_apTexture[iSlot] = pEntry;
    }
}

TextureEntry* CKmd::GetTexture(s32 iSlot) const
{
    return InTable(iSlot) ? m_apTexture[iSlot] : nullptr;
}

TextureEntry* CKmd::FindGroupTexture(s32 iGroup, s32 iStage) const
{
    const DrawGroupRecord* pGroup = GetGroup(iGroup);
    for (s32 e = 0; pGroup && e < pGroup->iEntryCount; ++e) {
        const DrawEntry& entry = pGroup->pEntries[e];
        if (entry.iKind != KMD_ENTRY_MATERIAL) {
            continue;
        }
        const KmdMaterialView material(entry.pData);
        for (s32 i = 0; i < material.GetSlotCount(); ++i) {
            const s32 t = material.GetTexture(i);
            // A slot with the right stage but no texture in the table is passed over and the
            // search goes on. Overrides are not considered.
            if (InTable(t) && m_apTexture[t] != nullptr && material.GetStage(i) == iStage) {
                return m_apTexture[t];
            }
        }
    }
    return nullptr;
}

// ---- nodes and materials

bool CKmd::GetNodeInfo(s32 iNode, s32* piParent, Vector4* pPosition) const
{
    if (!m_nodes.Has(iNode)) {
        return false;
    }
    // The parent is given as stored, including the 1000 that SetNodeInfo adds to a mark: parent 5,
    // once marked, reads 1005.
    if (piParent) {
        *piParent = m_nodes.GetParent(iNode);
    }
    if (pPosition) {
        *pPosition = Vector4(m_nodes.GetPosition(iNode, 0), m_nodes.GetPosition(iNode, 1),
                             m_nodes.GetPosition(iNode, 2), 1.0f);
    }
    return true;
}

bool CKmd::SetNodeInfo(s32 iNode, u8 uMark, const Vector4* pPosition)
{
    if (!m_nodes.Has(iNode)) {
        return false;
    }
    const s32 iParent = m_nodes.GetParent(iNode);
    if (uMark && iParent < 1000) {
        m_nodes.SetParent(iNode, iParent + 1000);
    } else if (!uMark && iParent > 1000) {
        m_nodes.SetParent(iNode, iParent - 1000);
    }
    // Null keeps the stored position. w is dropped, and GetNodeInfo answers 1 in its place.
    if (pPosition) {
        m_nodes.SetPosition(iNode, 0, pPosition->x);
        m_nodes.SetPosition(iNode, 1, pPosition->y);
        m_nodes.SetPosition(iNode, 2, pPosition->z);
    }
    return true;
}

s32 CKmd::FindNode(u32 uKey) const
{
    // Linear search; with duplicate keys the lowest index wins.
    for (s32 i = 0; i < m_nodes.GetCount(); ++i) {
        if (m_nodes.GetKey(i) == uKey) {
            return i;
        }
    }
    return -1;
}

s32 CKmd::FindNodeByName(const char* pszName) const
{
    return FindNode(CalcNameHash(pszName));
}

s32 CKmd::FindMaterial(u32 uKey) const
{
    for (u32 i = 0; m_bBuilt && i < m_uMaterialCount; ++i) {
        // Material records lie back to back in the image, so record i starts i times the record
        // size after the first.
        if (KmdMaterialView(m_pMaterials + sizeof(KmdMaterial) * i).GetKey() == uKey) {
            return s32(i);
        }
    }
    return -1;
}

s32 CKmd::GetMaterialTextureIndex(s32 iMaterial, s32 iSlot) const
{
    // The negative test must precede the cast, which would turn -1 into a huge unsigned number.
    // The index returned is the record's own and may lie outside the texture table; GetTexture
    // answers null for such a one.
    if (!m_bBuilt || iMaterial < 0 || u32(iMaterial) >= m_uMaterialCount || iSlot < 0 || iSlot >= KMD_TEXTURE_SLOTS) {
        return -1;
    }
    return KmdMaterialView(m_pMaterials + sizeof(KmdMaterial) * size_t(iMaterial)).GetTexture(iSlot);
}

void CKmd::ClearConstantsFlag(u8 /*uIgnored*/)
{
    m_uConstantsFlag = 0;
}
