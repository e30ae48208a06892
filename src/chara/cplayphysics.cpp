// CPlayPhysics: life cycle, parameter files, node restore and the per-frame
// bookkeeping.
#include "chara/cplayphysics.h"

#include <cstring>

#include "actor/ccast.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/ccatasset.h"
#include "system/fixed_arena.h"

namespace {

// PhysAlloc takes memory from this arena and Release gives it back to the same one, so both must
// keep using this number.
constexpr s32 kPhysArena = 2;
constexpr s32 kPhysAlign = 16;

// LookupBones stores the node of entry i in anTrunk[i]. BuildHair reads anTrunk[3] as the head, so
// "head" has to stay last.
const char* const kTrunkNames[4] = {"neck", "thorax", "hips", "head"};
const char* const kArmNames[6] = {"shoulder_R", "elbow_R", "hand_R", "shoulder_L", "elbow_L", "hand_L"};
const char* const kLegNames[6] = {"groin_R", "knee_R", "ankle_R", "groin_L", "knee_L", "ankle_L"};

// Bytes of records to copy: the file's stated size, cut to the list's room
// and to the bytes the file really has after its head.
s32 RecordBytes(u32 uStated, s32 iFileSize, s32 iHead)
{
    // A file no longer than its head gives 0 record bytes instead of a negative count.
    const s32 iPresent = iFileSize > iHead ? iFileSize - iHead : 0;
    // Widened to 64 bits so that a stated size above the s32 range stays positive and is cut
    // below. A stated 5000 in a file with 320 bytes after its head is cut to 3840, then to 320.
    s64 n = uStated;
    if (n > PHYS_PARAM_BYTES) {
        n = PHYS_PARAM_BYTES;
    }
    if (n > iPresent) {
        n = iPresent;
    }
    return static_cast<s32>(n);
}

}  // namespace

void* PhysAlloc(s32 nSize, s32 nAlign, PhysAllocator& alloc)
{
    if (alloc.nMode == 0) {
        return ArenaAlloc(kPhysArena, nSize, nAlign, "CPlayPhysics");
    }
    // Bump mode hands out the cursor as it stands, then moves it on by the rounded size: 100 bytes
    // at alignment 16 use up 112. Later results are aligned only if the first cursor was, and the
    // caller's block must have room for the requests, since its size is not known here.
    if (alloc.nMode == 1 && alloc.pCursor != nullptr && nSize >= 0 && nAlign > 0) {
        void* p = alloc.pCursor;
        const s32 nStep = (nSize + nAlign - 1) / nAlign * nAlign;
        alloc.pCursor += nStep;
        alloc.nUsed += nStep;
        return p;
    }
    return nullptr;
}

CPlayPhysics::CPlayPhysics() { ZeroAll(); }

// Does not return the buffers: arena memory has to go back through Release before the object dies.
CPlayPhysics::~CPlayPhysics() { ZeroAll(); }

void CPlayPhysics::ZeroAll()
{
    m_nAllocMode = 0;
    m_pOwner = nullptr;
    Mat44Zero(&m_mtxWorld);
    m_vRot = Vector4();
    std::memset(m_abKindOn, 0, sizeof(m_abKindOn));
    std::memset(static_cast<void*>(&m_set), 0, sizeof(m_set));
    std::memset(m_auBustRaw, 0, sizeof(m_auBustRaw));
    m_anSet[0] = m_anSet[1] = 0;
    m_anBodyRow[0] = m_anBodyRow[1] = 0;
    m_anHairRow[0] = m_anHairRow[1] = 0;
    m_nSide = 0;
    m_pCatAsset = nullptr;
    m_anBustHash[0] = m_anBustHash[1] = 0;
}

void CPlayPhysics::Reset()
{
    ZeroAll();
    // -1 stands for no row, as in Update without an owner; the 0 left by ZeroAll would read as a
    // real row.
    m_anBodyRow[0] = m_anBodyRow[1] = -1;
    m_anHairRow[0] = m_anHairRow[1] = -1;
}

void CPlayPhysics::Release()
{
    // In bump mode the buffers lie in the caller's block and are just forgotten. ZeroAll then
    // nulls the pointers, so a second call frees nothing. It also clears the owner and the asset
    // set, which must be given again before the next Setup.
    if (m_nAllocMode == 0) {
        void* apBuffers[5] = {m_set.pExtraParams, m_set.pHairParams, m_set.pCosParams, m_set.pSprings,
                              m_set.pParticles};
        for (void* p : apBuffers) {
            if (p != nullptr) {
                ArenaFree(kPhysArena, p);
            }
        }
    }
    ZeroAll();
}

s32 CPlayPhysics::SetOwner(CCast* pOwner)
{
    m_pOwner = pOwner;
    return 1;
}

CModelInst* CPlayPhysics::BodyModel() const
{
    // The row is asked for on each call, so a changed body row takes effect without another
    // SetOwner.
    return m_pOwner != nullptr ? m_pOwner->GetModelInst(m_pOwner->GetBodyRow(), -1) : nullptr;
}

CModelInst* CPlayPhysics::HairModel() const
{
    return m_pOwner != nullptr ? m_pOwner->GetModelInst(m_pOwner->GetHairRow(), -1) : nullptr;
}

const u8* CPlayPhysics::FindFile(const char* pszPack, const char* pszName, s32* piSize) const
{
    *piSize = 0;
    if (m_pCatAsset == nullptr) {
        return nullptr;
    }
    const CatAssetInfo* pPack = m_pCatAsset->GetAssetInfo(pszPack);
    if (pPack == nullptr) {
        return nullptr;
    }
    s32 iSize = 0;
    const void* p = CatFindFile(pPack, pszName, 0, PHYS_FILE_SECTION, &iSize, nullptr);
    if (p == nullptr || iSize <= 0) {
        return nullptr;
    }
    *piSize = iSize;
    return static_cast<const u8*>(p);
}

void CPlayPhysics::LookupBones(CModelInst* pBody)
{
    for (s32 i = 0; i < 4; ++i) {
        m_set.anTrunk[i] = pBody->FindNode(kTrunkNames[i]);
    }
    for (s32 i = 0; i < 6; ++i) {
        m_set.anArm[i] = pBody->FindNode(kArmNames[i]);
        m_set.anLeg[i] = pBody->FindNode(kLegNames[i]);
    }
}

void CPlayPhysics::ReadHairFile()
{
    s32 iSize = 0;
    const u8* p = FindFile("MODEL", "physics_here", &iSize);
    // Cleared before the checks, so a missing or short file leaves an empty list rather than the
    // records of an earlier one.
    m_set.nHairCount = 0;
    // The 24-byte head must be whole before anything of the file is used.
    if (p == nullptr || iSize < PHYS_HAIR_HEAD_BYTES) {
        return;
    }
    std::memcpy(m_set.abHairHead, p, PHYS_HAIR_HEAD_BYTES);
    u32 uStated = 0;
    std::memcpy(&uStated, p + 16, sizeof(uStated));
    const s32 nBytes = RecordBytes(uStated, iSize, PHYS_HAIR_HEAD_BYTES);
    if (m_set.pHairParams != nullptr && nBytes > 0) {
        std::memcpy(m_set.pHairParams, p + PHYS_HAIR_HEAD_BYTES, size_t(nBytes));
        // A partial record at the end is copied but not counted: 100 bytes give 3 records of 32.
        m_set.nHairCount = nBytes / PHYS_PARAM_RECORD_BYTES;
    }
}

void CPlayPhysics::ReadBustFile()
{
    s32 iSize = 0;
    const u8* p = FindFile("MODEL", "physics_bust", &iSize);
    // Needs 16 + 40 = 56 bytes. With a shorter or missing file the words read earlier stay in
    // place.
    if (p != nullptr && iSize >= PHYS_BUST_OFFSET + s32(sizeof(m_auBustRaw))) {
        std::memcpy(m_auBustRaw, p + PHYS_BUST_OFFSET, sizeof(m_auBustRaw));
    }
}

void CPlayPhysics::Setup()
{
    PhysAllocator alloc;
    SetupEx(alloc);
}

void CPlayPhysics::SetupEx(PhysAllocator& alloc)
{
    if (m_pOwner == nullptr) {
        return;
    }
    // Renewing drops the pointers without freeing them, so that new buffers are allocated below.
    // Buffers still held from arena 2 must be released first.
    if (alloc.bRenew != 0) {
        m_set.pParticles = nullptr;
        m_set.pSprings = nullptr;
        m_set.pCosParams = nullptr;
        m_set.pHairParams = nullptr;
        m_set.pExtraParams = nullptr;
    }
    m_set.nParticles = 0;
    m_set.nSprings = 0;
    CModelInst* pBody = BodyModel();
    if (pBody == nullptr) {
        return;
    }
    m_nAllocMode = alloc.nMode;
    // A buffer kept from an earlier set-up is used again instead of being allocated a second time.
    if (m_set.pParticles == nullptr) {
        m_set.pParticles = static_cast<PhysParticle*>(
            PhysAlloc(s32(sizeof(PhysParticle)) * PHYS_PARTICLE_MAX, kPhysAlign, alloc));
    }
    if (m_set.pSprings == nullptr) {
        m_set.pSprings =
            static_cast<PhysSpring*>(PhysAlloc(s32(sizeof(PhysSpring)) * PHYS_SPRING_MAX, kPhysAlign, alloc));
    }
    LookupBones(pBody);

    s32 iCosSize = 0;
    const u8* pCos = FindFile("COS", "physics_cos", &iCosSize);
    const bool bCos = pCos != nullptr && iCosSize >= s32(sizeof(PhysCosHeader));
    if (bCos) {
        std::memcpy(static_cast<void*>(&m_set.cosHead), pCos, sizeof(PhysCosHeader));
    }
    // Allocated even without a costume file, so the room taken from a bump block does not depend
    // on which files are present.
    if (m_set.pCosParams == nullptr) {
        m_set.pCosParams = static_cast<u8*>(PhysAlloc(PHYS_PARAM_BYTES, kPhysAlign, alloc));
    }
    m_set.nCosCount = 0;
    if (bCos && m_set.pCosParams != nullptr) {
        const s32 nBytes = RecordBytes(m_set.cosHead.uRecordBytes, iCosSize, s32(sizeof(PhysCosHeader)));
        if (nBytes > 0) {
            std::memcpy(m_set.pCosParams, pCos + sizeof(PhysCosHeader), size_t(nBytes));
            m_set.nCosCount = nBytes / PHYS_PARAM_RECORD_BYTES;
        }
    }

    if (m_set.pHairParams == nullptr) {
        m_set.pHairParams = static_cast<u8*>(PhysAlloc(PHYS_PARAM_BYTES, kPhysAlign, alloc));
    }
    ReadHairFile();
    if (m_set.pExtraParams == nullptr) {
        m_set.pExtraParams = static_cast<u8*>(PhysAlloc(PHYS_PARAM_BYTES, kPhysAlign, alloc));
    }
    ReadBustFile();
    for (s32 k = 0; k < PHYS_KIND_COUNT; ++k) {
        SetKindEnabled(k, 0);
    }
}

void CPlayPhysics::Refresh()
{
    if (m_pOwner == nullptr) {
        return;
    }
    m_set.nParticles = 0;
    m_set.nSprings = 0;
    if (m_set.pParticles != nullptr) {
        std::memset(static_cast<void*>(m_set.pParticles), 0, sizeof(PhysParticle) * PHYS_PARTICLE_MAX);
    }
    if (m_set.pSprings != nullptr) {
        std::memset(static_cast<void*>(m_set.pSprings), 0, sizeof(PhysSpring) * PHYS_SPRING_MAX);
    }
    CModelInst* pBody = BodyModel();
    if (pBody == nullptr) {
        return;
    }
    LookupBones(pBody);
    // With no costume records Build makes no costume particles. cosHead is kept, so the skirt type
    // still decides on the grid, whose parameter lookups then give 0.
    m_set.nCosCount = 0;
    ReadHairFile();
    ReadBustFile();
    m_nSide = 0;
}

void CPlayPhysics::RestoreNodes()
{
    CModelInst* pBody = BodyModel();
    if (pBody == nullptr) {
        return;
    }
    for (s32 k = 0; k < 2; ++k) {
        pBody->SetNodeInfo(&m_set.avBustBase[k], m_set.aBust[k].nNode, false);
    }
    for (s32 i = 0; i < m_set.nParticles; ++i) {
        const PhysParticle& p = m_set.pParticles[i];
        // Hair node indices belong to the hair model, not to this body. The vBase of a root at
        // position 0 came from a world matrix, so it must not be written back as a node's base
        // position.
        if (p.nType != PHYS_TYPE_HAIR && p.bRoot == 0) {
            pBody->SetNodeInfo(&p.vBase, p.nNode, false);
        }
    }
}

void CPlayPhysics::Update(s32 eventDriven, s32 state, u8 selector, const Matrix44& world, const Vector4& rot)
{
    (void)state, (void)selector;
    // Writes the slot that is not current; FlipBuffer then makes it the current one. With side 0
    // the rows go to slot 1, and readers of side 0 keep the previous rows until the flip.
    const s32 w = m_nSide ^ 1;
    m_mtxWorld = world;
    m_vRot = rot;
    m_anSet[w] = 0;  // the one chain set
    m_anBodyRow[w] = m_pOwner != nullptr ? m_pOwner->GetBodyRow() : -1;
    m_anHairRow[w] = m_pOwner != nullptr ? m_pOwner->GetHairRow() : -1;
    // The per-kind steps (bust, hair, skirt, costume) run only for a kind
    // that is switched on (and, during an event, allowed in it). No caller
    // switches one on and the game carries no simulation for them, so the
    // kinds are never stepped: the chains follow the model's motion.
    (void)eventDriven;
}

void CPlayPhysics::Apply(s32 eventDriven)
{
    // The write-back of the kinds switched on, for the rows the update side
    // recorded; with every kind off (always, see Update) nothing changes.
    (void)eventDriven;
}

void CPlayPhysics::SetKindEnabled(s32 kind, u8 on)
{
    // A kind out of range is ignored here, and IsKindEnabled reports it as off.
    if (kind >= 0 && kind < PHYS_KIND_COUNT) {
        m_abKindOn[kind] = on;
    }
}
