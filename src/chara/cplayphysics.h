// CPlayPhysics: the secondary-motion object every fighting character owns.
// It holds the chain set of the character's hair, skirt, costume strands and
// cloth and bust (particles and springs built from the model's nodes), the
// three parameter files that tune them ("physics_cos" in pack "COS",
// "physics_here" and "physics_bust" in pack "MODEL", section 8 of the
// character's resource set), the body bones the chains would collide with,
// and per-frame rows passed from the update side to the draw side through a
// double buffer.
//
// Four kinds, in this order: 0 hair, 1 skirt, 2 costume, 3 bust. Their
// enable bytes start off and nothing in the game switches one on: the
// hair, costume and bust follow their models' own motion. What runs is the
// life cycle, the set-up, the build, the node restore and the buffer
// bookkeeping.
//
// Life: Reset (with the character) -> SetOwner, SetCatAsset -> Setup ->
// RestoreNodes -> CalcNodes of the owner -> Build(0); a texture change runs
// Refresh then Build(1). Each frame: Update (update side), FlipBuffer (the
// owner's calc), Apply (draw side). Release returns the buffers. No lock:
// the double buffer separates the two sides.
#pragma once

#include "base/types.h"
#include "system/matrix.h"
#include "system/vector.h"

class CCast;
class CCatAsset;
class CModelInst;

// The pack section the three parameter files are looked up in.
constexpr s32 PHYS_FILE_SECTION = 8;
constexpr s32 PHYS_PARTICLE_MAX = 500;
constexpr s32 PHYS_SPRING_MAX = 500;
constexpr s32 PHYS_PARAM_BYTES = 3840;
constexpr s32 PHYS_PARAM_RECORD_BYTES = 32;
constexpr s32 PHYS_PARAM_MAX = PHYS_PARAM_BYTES / PHYS_PARAM_RECORD_BYTES;  // 120
constexpr s32 PHYS_HAIR_HEAD_BYTES = 24;
constexpr s32 PHYS_BUST_WORDS = 10;
constexpr s32 PHYS_BUST_OFFSET = 16;
constexpr s32 PHYS_SKIRT_STRANDS = 17;
constexpr s32 PHYS_SKIRT_NAMED = 10;
constexpr s32 PHYS_SKIRT_COLUMNS = 3;
constexpr s32 PHYS_SKIRT_NONE = 4;  // skirt type without a skirt grid
constexpr s32 PHYS_HAIR_STRAND_MAX = 40;
constexpr s32 PHYS_HAIR_NODE_MAX = 20;
constexpr s32 PHYS_COS_STRAND_MAX = 100;
constexpr s32 PHYS_COS_POSITION_MAX = 20;

enum : s32 {
    PHYS_KIND_HAIR = 0,
    PHYS_KIND_SKIRT = 1,
    PHYS_KIND_COSTUME = 2,
    PHYS_KIND_BUST = 3,
    PHYS_KIND_COUNT = 4,
};

// Particle types (nType): 0 skirt, 2 hair, 7 cloth, other: a costume strand kind.
enum : s32 {
    PHYS_TYPE_SKIRT = 0,
    PHYS_TYPE_HAIR = 2,
    PHYS_TYPE_CLOTH = 7,
};

// The first 2132 bytes of "physics_cos".
struct PhysCosHeader {
    u8 abUnused0[16];
    s32 nSkirtType;           // +16 4: no skirt grid
    f32 afBodyRadius[14];     // +20 head, neck-thorax, thorax-hips, chest, arms L/R, legs L/R
    u8 abUnused76[1024];      // +76
    u8 aaPoint[32][32];       // +1100 collision points; first word -1: empty
    u32 uRecordBytes;         // +2124 bytes of node records that follow
    u8 abUnused2128[4];       // +2128
};
static_assert(sizeof(PhysCosHeader) == 2132);

// Node parameter record, costume form ("physics_cos" from +2132).
struct PhysCosParam {
    s32 nKind;       // 0 none, 7 cloth, other: strand kind (the particle type)
    s32 nStrand;
    s32 nPosition;   // 0: root
    s32 nNode;       // node index in the body model
    f32 fDamping;
    f32 fStiffness;
    f32 fLimit;
    s32 nFree;
};
static_assert(sizeof(PhysCosParam) == PHYS_PARAM_RECORD_BYTES);

// Node parameter record, hair form ("physics_here" from +24).
struct PhysHairParam {
    s32 nStrand;
    s32 nPosition;
    u32 uNameHash;   // node in the hair model
    s32 nSide;       // 1 or 2
    f32 fDamping;
    f32 fStiffness;
    s32 nUnused;
    s32 nFree;
};
static_assert(sizeof(PhysHairParam) == PHYS_PARAM_RECORD_BYTES);

struct PhysParticle {
    s32 nType;
    f32 fWeight;
    f32 fInvMass;      // 0 for a strand root
    f32 fDamping;
    s32 bRoot;
    Vector3 vPos;
    Vector3 vPrev;
    s32 nNode;
    s32 nParentNode;
    s32 nParent;       // previous particle of the strand, -1 for a root
    s32 nLink;
    s32 nGroup;
    s32 nChestSide;
    Vector3 vOffset;
    Matrix44 mtxLocal;
    Vector4 vBase;     // node base position read at build (restored later)
    f32 fLimit;
    f32 fFree;
};

struct PhysSpring {
    s32 nKind;  // 1 along a strand, 0 across strands
    s32 nA;
    s32 nB;
    f32 fRest;
    f32 fStiffness;
};

struct PhysBustNode {
    Vector4 vPos;
    Vector4 vVel;
    s32 nNode;
};

struct PhysAllocator {
    s32 nMode = 0;          // 0 memory arena 2; 1 bump allocation from the block
    u8* pCursor = nullptr;
    s32 nUsed = 0;
    u8 bRenew = 0;          // forget the five buffer pointers first
};

// Mode 0: arena 2; mode 1 with a cursor: the cursor, which then grows by
// the size rounded up to the alignment; null otherwise.
void* PhysAlloc(s32 nSize, s32 nAlign, PhysAllocator& alloc);

struct PhysChainSet {
    s32 nParticles;
    s32 nSprings;
    PhysParticle* pParticles;  // room for 500
    PhysSpring* pSprings;      // room for 500
    s32 nSkirtType;
    f32 afBust[8];             // stiffness, damping, offset min x y z, max x y z
    PhysBustNode aBust[2];
    s32 nHairStrands;
    s32 nHairLongest;
    s32 anTrunk[4];            // neck, thorax, hips, head
    s32 anArm[6];
    s32 anLeg[6];
    PhysCosHeader cosHead;
    s32 nCosCount;
    u8* pCosParams;            // 3840 bytes
    u8 abHairHead[PHYS_HAIR_HEAD_BYTES];
    s32 nHairCount;
    u8* pHairParams;           // 3840 bytes
    u8 abExtraHead[PHYS_HAIR_HEAD_BYTES];
    s32 nExtraCount;           // never filled
    u8* pExtraParams;          // 3840 bytes
    Vector4 avBustBase[2];
};

class CPlayPhysics {
public:
    CPlayPhysics();
    virtual ~CPlayPhysics();
    CPlayPhysics(const CPlayPhysics&) = delete;
    CPlayPhysics& operator=(const CPlayPhysics&) = delete;

    // Zeroes everything (buffers forgotten, not returned); rows -1, side 0.
    void Reset();
    // Mode 0: the five buffers go back to arena 2; then everything zeroed.
    void Release();
    // The owning character's cast (its body and hair rows name the models).
    s32 SetOwner(CCast* pOwner);
    // The character's resource set searched for the parameter files.
    void SetCatAsset(CCatAsset* pSet) { m_pCatAsset = pSet; }
    void Setup();
    void SetupEx(PhysAllocator& alloc);
    // The set-up without the costume file (the costume records drop out).
    void Refresh();
    void Build(s32 keepBustBase);
    void BuildSkirt();
    void BuildBust(s32 keepBustBase);
    void BuildHair();
    void BuildCostumeStrands();
    void BuildCostumeCloth();
    // Gives the bust and non-root, non-hair particle nodes their base positions.
    void RestoreNodes();
    void Update(s32 eventDriven, s32 state, u8 selector, const Matrix44& world, const Vector4& rot);
    void FlipBuffer() { m_nSide ^= 1; }
    void Apply(s32 eventDriven);
    void SetKindEnabled(s32 kind, u8 on);
    bool IsKindEnabled(s32 kind) const { return kind >= 0 && kind < PHYS_KIND_COUNT && m_abKindOn[kind] != 0; }
    bool IsKindAllowedInEvent(s32 kind) const { return kind != PHYS_KIND_HAIR; }

    // Parameter lookups: list 0 the costume list (key: node index), list 1
    // the hair list (key: node index in the hair model); 0 when no record.
    f32 GetParamDamping(s32 list, s32 set, s32 key) const;
    f32 GetParamStiffness(s32 list, s32 set, s32 key) const;
    f32 GetParamFree(s32 list, s32 set, s32 key) const;
    s32 GetParamKind(s32 list, s32 set, s32 key) const;
    f32 GetParamLimit(s32 list, s32 set, s32 key, s32 selector = 0) const;
    // Record i: its node (costume) or name hash (hair), and its strand; -1
    // at or past the count.
    s64 GetParamNode(s32 list, s32 set, s32 i) const;
    s32 GetParamStrand(s32 list, s32 set, s32 i) const;

    const PhysChainSet& GetSet() const { return m_set; }
    s32 GetAllocMode() const { return m_nAllocMode; }
    s32 GetSide() const { return m_nSide; }
    s32 GetSetOfSide(s32 side) const { return m_anSet[side & 1]; }
    s32 GetBodyRowOfSide(s32 side) const { return m_anBodyRow[side & 1]; }
    s32 GetHairRowOfSide(s32 side) const { return m_anHairRow[side & 1]; }
    const u32* GetBustRaw() const { return m_auBustRaw; }
    const Matrix44& GetWorld() const { return m_mtxWorld; }

private:
    void ZeroAll();
    CModelInst* BodyModel() const;
    CModelInst* HairModel() const;
    // Section 8 file of a pack; null (and size 0) when absent.
    const u8* FindFile(const char* pszPack, const char* pszName, s32* piSize) const;
    void LookupBones(CModelInst* pBody);
    void ReadHairFile();
    void ReadBustFile();
    const PhysCosParam* FindCos(s32 node) const;
    const PhysHairParam* FindHair(s32 node) const;
    PhysParticle* NewParticle();
    // Null when the spring array is full or an end is not a particle.
    PhysSpring* AddSpring(s32 kind, s32 a, s32 b, f32 stiffness);
    void BuildCostume(bool bCloth);

    s32 m_nAllocMode;
    CCast* m_pOwner;
    Matrix44 m_mtxWorld;
    Vector4 m_vRot;
    u8 m_abKindOn[PHYS_KIND_COUNT];
    PhysChainSet m_set;
    u32 m_auBustRaw[PHYS_BUST_WORDS];
    s32 m_anSet[2];
    s32 m_anBodyRow[2];
    s32 m_anHairRow[2];
    s32 m_nSide;
    CCatAsset* m_pCatAsset;
    u32 m_anBustHash[2];
};
