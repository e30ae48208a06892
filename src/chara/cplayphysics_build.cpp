// CPlayPhysics chain build: skirt grid, bust, hair strands, costume strands
// and cloth, appended to one particle and spring array, and the parameter
// lookups over the costume and hair lists.
#include <cmath>
#include <cstring>

#include "chara/cplayphysics.h"
#include "graphics/kmd/cmodelinst.h"

namespace {

// Skirt strand -> group.
constexpr s32 kSkirtGroup[PHYS_SKIRT_STRANDS] = {0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7, 8, 9, 9, 10, 11};

Vector3 ToV3(const Vector4& v) { return Vector3(v.x, v.y, v.z); }

Vector3 Add3(const Vector3& a, const Vector3& b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }

Vector3 CplayphysicsBuildSub3(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }

f32 Dist3(const Vector3& a, const Vector3& b)
{
    const Vector3 d = CplayphysicsBuildSub3(a, b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The translation ends up in row[3], the row the builders read positions from.
Matrix44 TranslationOf(const Vector3& v)
{
    Matrix44 m;
    Mat44Translation(&m, v.x, v.y, v.z);
    return m;
}

// Node position for a chain: the root (column 0) from its world matrix, the
// others from their base positions; zero without either.
bool NodeLocal(const CModelInst* pModel, s32 node, bool bRoot, Vector4* pOut)
{
    *pOut = Vector4();
    // The two cases give different spaces: a root gets a world position, the others a base
    // position relative to their place in the model. The builders add the second kind onto the
    // first to place a strand.
    if (bRoot) {
        const Matrix44* pWorld = pModel->GetWorldMatrix(node);
        if (pWorld == nullptr) {
            return false;
        }
        *pOut = pWorld->row[3];
        return true;
    }
    return pModel->GetNodeInfo(pOut, node, nullptr);
}

}  // namespace

// ---- parameter lookups

const PhysCosParam* CPlayPhysics::FindCos(s32 node) const
{
    // Linear search in file order; if two records name the same node, the first one wins.
    for (s32 i = 0; i < m_set.nCosCount && m_set.pCosParams != nullptr; ++i) {
        const PhysCosParam* p = reinterpret_cast<const PhysCosParam*>(m_set.pCosParams) + i;
        if (p->nNode == node) {
            return p;
        }
    }
    return nullptr;
}

// Hair records carry name hashes, so each one is resolved in the hair model until its index equals
// the wanted node. Without a hair model nothing is found. The first matching record wins.
const PhysHairParam* CPlayPhysics::FindHair(s32 node) const
{
    const CModelInst* pHair = HairModel();
    for (s32 i = 0; i < m_set.nHairCount && m_set.pHairParams != nullptr && pHair != nullptr; ++i) {
        const PhysHairParam* p = reinterpret_cast<const PhysHairParam*>(m_set.pHairParams) + i;
        if (pHair->FindNodeById(p->uNameHash) == node) {
            return p;
        }
    }
    return nullptr;
}

// A result of 0 can mean a missing record, an unknown list or a stored 0; callers cannot tell them
// apart. The set argument has no effect, here or in the other lookups.
f32 CPlayPhysics::GetParamDamping(s32 list, s32 set, s32 key) const
{
    (void)set;
    if (list == 0) {
        const PhysCosParam* p = FindCos(key);
        return p != nullptr ? p->fDamping : 0.0f;
    }
    const PhysHairParam* p = list == 1 ? FindHair(key) : nullptr;
    return p != nullptr ? p->fDamping : 0.0f;
}

f32 CPlayPhysics::GetParamStiffness(s32 list, s32 set, s32 key) const
{
    (void)set;
    if (list == 0) {
        const PhysCosParam* p = FindCos(key);
        return p != nullptr ? p->fStiffness : 0.0f;
    }
    const PhysHairParam* p = list == 1 ? FindHair(key) : nullptr;
    return p != nullptr ? p->fStiffness : 0.0f;
}

f32 CPlayPhysics::GetParamFree(s32 list, s32 set, s32 key) const
{
    (void)set;
    if (list == 0) {
        const PhysCosParam* p = FindCos(key);
        return p != nullptr ? f32(p->nFree) : 0.0f;
    }
    const PhysHairParam* p = list == 1 ? FindHair(key) : nullptr;
    return p != nullptr ? f32(p->nFree) : 0.0f;
}

// The meaning depends on the list: the costume form gives the particle type, the hair form the
// side, which BuildHair stores in nChestSide.
s32 CPlayPhysics::GetParamKind(s32 list, s32 set, s32 key) const
{
    (void)set;
    if (list == 0) {
        const PhysCosParam* p = FindCos(key);
        return p != nullptr ? p->nKind : 0;
    }
    const PhysHairParam* p = list == 1 ? FindHair(key) : nullptr;
    return p != nullptr ? p->nSide : 0;
}

f32 CPlayPhysics::GetParamLimit(s32 list, s32 set, s32 key, s32 selector) const
{
    (void)set, (void)key;
    if (list == 0) {
        const PhysCosParam* p = FindCos(key);
        return p != nullptr ? p->fLimit : 0.0f;
    }
    // The hair form has no limit; selector 1 asks the extra list, which is
    // never filled.
    (void)selector;
    return 0.0f;
}

// Returns 64 bits so that a 32-bit name hash never collides with the -1 for no record: hash
// 0xFFFFFFFF comes back as 4294967295. BuildHair tests for a negative value before narrowing it
// again.
s64 CPlayPhysics::GetParamNode(s32 list, s32 set, s32 i) const
{
    (void)set;
    if (list == 0 && i >= 0 && i < m_set.nCosCount && m_set.pCosParams != nullptr) {
        return reinterpret_cast<const PhysCosParam*>(m_set.pCosParams)[i].nNode;
    }
    if (list == 1 && i >= 0 && i < m_set.nHairCount && m_set.pHairParams != nullptr) {
        return reinterpret_cast<const PhysHairParam*>(m_set.pHairParams)[i].uNameHash;
    }
    return -1;
}

s32 CPlayPhysics::GetParamStrand(s32 list, s32 set, s32 i) const
{
    (void)set;
    if (list == 0 && i >= 0 && i < m_set.nCosCount && m_set.pCosParams != nullptr) {
        return reinterpret_cast<const PhysCosParam*>(m_set.pCosParams)[i].nStrand;
    }
    if (list == 1 && i >= 0 && i < m_set.nHairCount && m_set.pHairParams != nullptr) {
        return reinterpret_cast<const PhysHairParam*>(m_set.pHairParams)[i].nStrand;
    }
    // BuildHair counts on this value past the last record: it differs from any strand number of
    // its walk and so ends the last strand.
    return -1;
}

// ---- appending

PhysParticle* CPlayPhysics::NewParticle()
{
    // A full array gives null, and the builders stop there, keeping what they have appended so
    // far.
    if (m_set.pParticles == nullptr || m_set.nParticles >= PHYS_PARTICLE_MAX) {
        return nullptr;
    }
    PhysParticle* p = &m_set.pParticles[m_set.nParticles++];
    // The slot may hold data of an earlier build. After clearing, the links are set to -1, because
    // 0 would name the first particle.
    std::memset(static_cast<void*>(p), 0, sizeof(*p));
    p->fWeight = 1.0f;
    p->nLink = -1;
    p->nChestSide = -1;
    p->nParent = -1;
    Mat44Identity(&p->mtxLocal);
    return p;
}

PhysSpring* CPlayPhysics::AddSpring(s32 kind, s32 a, s32 b, f32 stiffness)
{
    // Both ends must already be appended, which lets the builders pass an index computed by
    // subtraction and have a negative one refused. No slot is used up by a refused spring.
    if (m_set.pSprings == nullptr || m_set.nSprings >= PHYS_SPRING_MAX || a < 0 || b < 0 ||
        a >= m_set.nParticles || b >= m_set.nParticles) {
        return nullptr;
    }
    PhysSpring& s = m_set.pSprings[m_set.nSprings++];
    s.nKind = kind;
    s.nA = a;
    s.nB = b;
    // The rest length is taken from the current positions, so a builder has to set vPos of both
    // ends before it calls this.
    s.fRest = Dist3(m_set.pParticles[a].vPos, m_set.pParticles[b].vPos);
    s.fStiffness = stiffness;
    return &s;
}

// ---- builders

void CPlayPhysics::Build(s32 keepBustBase)
{
    // The builders append to the same arrays and nothing here resets the counts, so Setup or
    // Refresh must come first or the chains are added twice. World matrices are read along the way
    // and have to be up to date.
    BuildSkirt();
    BuildBust(keepBustBase);
    BuildHair();
    BuildCostumeStrands();
    BuildCostumeCloth();
}

void CPlayPhysics::BuildSkirt()
{
    CModelInst* pBody = BodyModel();
    if (pBody == nullptr) {
        return;
    }
    m_set.nSkirtType = m_set.cosHead.nSkirtType;
    if (m_set.nSkirtType == PHYS_SKIRT_NONE || m_set.pParticles == nullptr) {
        return;
    }
    s32 aaNode[PHYS_SKIRT_STRANDS][PHYS_SKIRT_COLUMNS];
    Vector4 aaLocal[PHYS_SKIRT_STRANDS][PHYS_SKIRT_COLUMNS];
    for (s32 s = 0; s < PHYS_SKIRT_STRANDS; ++s) {
        for (s32 c = 0; c < PHYS_SKIRT_COLUMNS; ++c) {
            aaNode[s][c] = -1;
            aaLocal[s][c] = Vector4();
            // The model names ten strands, A to J; the other seven rows keep -1 and produce no
            // particles.
            if (s < PHYS_SKIRT_NAMED) {
                char szName[] = "skirtA_00";  // letters A..J, columns 00..02
                // Index 5 is the letter and index 8 the last digit, so strand 2, column 1 gives
                // "skirtC_01".
                szName[5] = static_cast<char>('A' + s);
                szName[8] = static_cast<char>('0' + c);
                aaNode[s][c] = pBody->FindNode(szName);
            }
            // Node 0 (the model's root) is never a skirt node.
            if (aaNode[s][c] > 0 && pBody->GetWorldMatrix(aaNode[s][c]) != nullptr) {
                NodeLocal(pBody, aaNode[s][c], c == 0, &aaLocal[s][c]);
            }
        }
    }
    for (s32 s = 0; s < PHYS_SKIRT_STRANDS; ++s) {
        for (s32 c = 0; c < PHYS_SKIRT_COLUMNS; ++c) {
            const s32 n = aaNode[s][c];
            if (n <= 0) {
                continue;
            }
            // Read before NewParticle raises the count, so i is the index of the new particle and
            // i - 1 that of the one before it.
            const s32 i = m_set.nParticles;
            PhysParticle* p = NewParticle();
            if (p == nullptr) {
                return;
            }
            p->nType = PHYS_TYPE_SKIRT;
            p->fDamping = GetParamDamping(0, 0, n);
            p->fLimit = GetParamLimit(0, 0, n);
            p->fFree = GetParamFree(0, 0, n);
            p->vBase = aaLocal[s][c];
            // Three groups of columns per skirt group: strand 3 belongs to group 2, so its column
            // 1 gets 1 + 3 * 2 = 7.
            p->nGroup = c + 3 * kSkirtGroup[s];
            // The very first particle has no predecessor to hang from, so it is made a root
            // whatever its column is.
            if (c == 0 || i == 0) {
                p->vPos = p->vPrev = p->vOffset = ToV3(aaLocal[s][0]);
                p->fInvMass = 0.0f;
                p->bRoot = 1;
                p->nNode = aaNode[s][0] > 0 ? aaNode[s][0] : n;
                continue;
            }
            // Positions add up along the strand: the previous particle's position plus this node's
            // own base position. With a root at height 10 and base heights of -2 and -3, the
            // columns lie at 10, 8 and 5.
            p->vPos = p->vPrev = Add3(m_set.pParticles[i - 1].vPos, ToV3(aaLocal[s][c]));
            // Measured from the strand's root, not from the previous particle. nParentNode is
            // likewise the root's node, while nParent is the previous particle.
            p->vOffset = CplayphysicsBuildSub3(p->vPos, ToV3(aaLocal[s][0]));
            p->nParentNode = aaNode[s][0];
            p->nParent = i - 1;
            p->mtxLocal = TranslationOf(p->vOffset);
            p->fInvMass = 1.0f;
            p->nNode = n;
            const f32 fStiffness = GetParamStiffness(0, 0, n);
            AddSpring(1, i - 1, i, fStiffness);
            if (s > 0) {
                // With three particles in the strand before, i - 3 is its particle in the same
                // column: column 1 of strand B is particle 4 and is tied to particle 1 of strand
                // A.
                AddSpring(0, i - 3, i, fStiffness);  // skipped when i - 3 is before the first
            }
        }
    }
}

void CPlayPhysics::BuildBust(s32 keepBustBase)
{
    CModelInst* pBody = BodyModel();
    if (pBody == nullptr) {
        return;
    }
    // The first eight of the ten words are floats, copied bit for bit; the last two are node name
    // hashes.
    std::memcpy(m_set.afBust, m_auBustRaw, sizeof(m_set.afBust));
    // The hashes are taken in reverse: word 9 names the node of slot 0, word 8 that of slot 1.
    m_anBustHash[0] = m_auBustRaw[9];
    m_anBustHash[1] = m_auBustRaw[8];
    for (s32 k = 0; k < 2; ++k) {
        PhysBustNode& b = m_set.aBust[k];
        b.nNode = pBody->FindNodeById(m_anBustHash[k]);
        const Matrix44* pWorld = pBody->GetWorldMatrix(b.nNode);
        if (pWorld == nullptr) {
            continue;
        }
        b.vPos = pWorld->row[3];
        b.vVel = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        // A rebuild after Refresh passes 1 to keep the base positions of the first build, which
        // RestoreNodes writes back to the nodes.
        if (keepBustBase == 0) {
            pBody->GetNodeInfo(&m_set.avBustBase[k], b.nNode, nullptr);
        }
    }
}

void CPlayPhysics::BuildHair()
{
    s32 nStrands = 0, nLongest = 0;
    // Both counts are the highest number plus one, so strands 0 and 4 alone give 5. The buffer is
    // not null when the count is above 0, since ReadHairFile sets the count only after copying
    // into it.
    for (s32 i = 0; i < m_set.nHairCount; ++i) {
        const PhysHairParam& r = reinterpret_cast<const PhysHairParam*>(m_set.pHairParams)[i];
        nStrands = r.nStrand + 1 > nStrands ? r.nStrand + 1 : nStrands;
        nLongest = r.nPosition + 1 > nLongest ? r.nPosition + 1 : nLongest;
    }
    m_set.nHairStrands = nStrands;
    m_set.nHairLongest = nLongest;
    CModelInst* pBody = BodyModel();
    CModelInst* pHair = HairModel();
    if (pBody == nullptr || pHair == nullptr) {
        return;
    }
    const Matrix44* pHead = pBody->GetWorldMatrix(m_set.anTrunk[3]);
    if (pHead == nullptr) {
        return;
    }
    // Walks beyond 40 strands of 20 nodes are cut.
    const s32 nWalkStrands = nStrands < PHYS_HAIR_STRAND_MAX ? nStrands : PHYS_HAIR_STRAND_MAX;
    const s32 nWalkNodes = nLongest < PHYS_HAIR_NODE_MAX ? nLongest : PHYS_HAIR_NODE_MAX;
    s32 aaTable[PHYS_HAIR_STRAND_MAX][PHYS_HAIR_NODE_MAX];
    Vector3 aaPos[PHYS_HAIR_STRAND_MAX][PHYS_HAIR_NODE_MAX];
    // Slots the walk does not reach must read as -1, or the second pass would make particles from
    // them.
    for (auto& row : aaTable) {
        for (s32& n : row) {
            n = -1;
        }
    }
    // One cursor runs through the records in file order, so they have to be grouped by strand in
    // rising order. For strand numbers 0, 0, 0, 1, 1 the first strand takes records 0 to 2 and the
    // second takes 3 and 4.
    s32 cursor = 0;
    for (s32 f = 0; f < nWalkStrands; ++f) {
        for (s32 k = 0; k < nWalkNodes; ++k) {
            const s64 hash = GetParamNode(1, 0, cursor);
            const s32 node = hash < 0 ? -1 : pHair->FindNodeById(static_cast<u32>(hash));
            aaTable[f][k] = node;
            aaPos[f][k] = Vector3(0.0f, 0.0f, 0.0f);
            if (const Matrix44* pNode = pHair->GetWorldMatrix(node)) {
                Matrix44 m;
                // The hair node's matrix comes first and the head's second, which carries the node
                // from the hair model's space to where the body's head is.
                Mat44Multiply(&m, *pNode, *pHead);
                aaPos[f][k] = ToV3(m.row[3]);
            }
            ++cursor;
            if (GetParamStrand(1, 0, cursor) != f) {
                break;
            }
        }
    }
    for (s32 f = 0; f < nWalkStrands; ++f) {
        for (s32 k = 0; k < nWalkNodes; ++k) {
            const s32 node = aaTable[f][k];
            // A record whose node was not found in the hair model gets no particle.
            if (node == -1) {
                continue;
            }
            const s32 i = m_set.nParticles;
            PhysParticle* p = NewParticle();
            if (p == nullptr) {
                return;
            }
            p->nType = PHYS_TYPE_HAIR;
            // vBase stays zero for hair, as RestoreNodes leaves hair nodes alone.
            p->vPos = p->vPrev = aaPos[f][k];
            p->fDamping = GetParamDamping(1, 0, node);
            p->fLimit = GetParamLimit(1, 0, node);
            p->fFree = GetParamFree(1, 0, node);
            p->nChestSide = GetParamKind(1, 0, node);
            p->nGroup = 0;
            p->nNode = node;
            if (k > 0 && i > 0) {
                p->fInvMass = 1.0f;
                p->nParentNode = aaTable[f][k - 1];
                p->nParent = i - 1;
                if (PhysSpring* pSpring = AddSpring(1, i - 1, i, GetParamStiffness(1, 0, node))) {
                    // The rest length is set again from the table's positions for slots k and k -
                    // 1. It equals the one from AddSpring when the particle before came from slot
                    // k - 1.
                    pSpring->fRest = Dist3(aaPos[f][k], aaPos[f][k - 1]);
                }
            } else {
                p->fInvMass = 0.0f;
                p->bRoot = 1;
            }
        }
    }
}

void CPlayPhysics::BuildCostumeStrands() { BuildCostume(false); }

void CPlayPhysics::BuildCostumeCloth() { BuildCostume(true); }

// Shared by strands and cloth: the records are first sorted into a table by strand and position,
// then particles are appended from it, so the order of records in the file does not matter. Cloth
// adds springs across the strands at the end.
void CPlayPhysics::BuildCostume(bool bCloth)
{
    CModelInst* pBody = BodyModel();
    if (pBody == nullptr || m_set.pCosParams == nullptr) {
        return;
    }
    s32 aaTable[PHYS_COS_STRAND_MAX][PHYS_COS_POSITION_MAX];
    Vector4 aaLocal[PHYS_COS_STRAND_MAX][PHYS_COS_POSITION_MAX];
    s32 aaIndex[PHYS_COS_STRAND_MAX][PHYS_COS_POSITION_MAX];
    for (s32 s = 0; s < PHYS_COS_STRAND_MAX; ++s) {
        for (s32 q = 0; q < PHYS_COS_POSITION_MAX; ++q) {
            aaTable[s][q] = -1;
            aaIndex[s][q] = -1;
            aaLocal[s][q] = Vector4();
        }
    }
    s32 nMaxStrand = -1, nMaxPos = -1;
    const PhysCosParam* pRecords = reinterpret_cast<const PhysCosParam*>(m_set.pCosParams);
    for (s32 i = 0; i < m_set.nCosCount; ++i) {
        const PhysCosParam& r = pRecords[i];
        const bool bSelected = bCloth ? r.nKind == PHYS_TYPE_CLOTH : (r.nKind != 0 && r.nKind != PHYS_TYPE_CLOTH);
        // Records outside 100 strands of 20 positions are skipped.
        if (!bSelected || r.nStrand < 0 || r.nStrand >= PHYS_COS_STRAND_MAX || r.nPosition < 0 ||
            r.nPosition >= PHYS_COS_POSITION_MAX) {
            continue;
        }
        // If two selected records name the same strand and position, the later one replaces the
        // earlier.
        aaTable[r.nStrand][r.nPosition] = r.nNode;
        NodeLocal(pBody, r.nNode, r.nPosition == 0, &aaLocal[r.nStrand][r.nPosition]);
        nMaxStrand = r.nStrand > nMaxStrand ? r.nStrand : nMaxStrand;
        nMaxPos = r.nPosition > nMaxPos ? r.nPosition : nMaxPos;
    }
    // Cloth needs at least two of each: a cloth of one strand, or of roots
    // only, builds nothing.
    auto countOf = [bCloth](s32 nMax) { return bCloth ? (nMax > 0 ? nMax + 1 : nMax) : (nMax >= 0 ? nMax + 1 : 0); };
    const s32 nStrands = countOf(nMaxStrand);
    const s32 nPositions = countOf(nMaxPos);
    for (s32 s = 0; s < nStrands; ++s) {
        for (s32 q = 0; q < nPositions; ++q) {
            const s32 n = aaTable[s][q];
            if (n < 0) {
                continue;
            }
            const s32 i = m_set.nParticles;
            PhysParticle* p = NewParticle();
            if (p == nullptr) {
                return;
            }
            // Kept for the springs across strands, since gaps in the table make a particle's index
            // impossible to compute from s and q.
            aaIndex[s][q] = i;
            p->nType = GetParamKind(0, 0, n);
            p->fDamping = GetParamDamping(0, 0, n);
            p->fLimit = GetParamLimit(0, 0, n);
            p->fFree = GetParamFree(0, 0, n);
            p->vBase = aaLocal[s][q];
            // Cloth groups count rows below the roots: position 1 is group 0, and a root gets -1.
            p->nGroup = bCloth ? q - 1 : -1;
            // As in the skirt, the first particle of the whole array becomes a root because i - 1
            // would be -1.
            if (q == 0 || i == 0) {
                p->vPos = p->vPrev = p->vOffset = ToV3(aaLocal[s][0]);
                p->fInvMass = 0.0f;
                p->bRoot = 1;
                p->nNode = n;
                continue;
            }
            // Adds this node's base position to the previous particle, so positions have to be
            // appended in rising order from the root.
            p->vPos = p->vPrev = Add3(m_set.pParticles[i - 1].vPos, ToV3(aaLocal[s][q]));
            p->vOffset = CplayphysicsBuildSub3(p->vPos, ToV3(aaLocal[s][0]));
            p->nParentNode = aaTable[s][0];
            p->nParent = i - 1;
            p->mtxLocal = TranslationOf(p->vOffset);
            p->fInvMass = 1.0f;
            p->nNode = n;
            AddSpring(1, i - 1, i, GetParamStiffness(0, 0, n));
        }
    }
    if (!bCloth) {
        return;
    }
    // Runs after the particles are complete, because the index of strand s + 1 must be known.
    // Starting at position 1 leaves out the roots, whose inverse mass is 0. A full cloth of 3
    // strands by 4 positions gets 2 * 3 = 6 springs here.
    for (s32 s = 0; s + 1 < nStrands; ++s) {
        for (s32 q = 1; q < nPositions; ++q) {
            // A neighbour without a particle at this position gets no spring.
            if (aaIndex[s][q] >= 0 && aaIndex[s + 1][q] >= 0) {
                // The stiffness is that of the node in strand s, the lower-numbered of the two.
                AddSpring(0, aaIndex[s][q], aaIndex[s + 1][q], GetParamStiffness(0, 0, aaTable[s][q]));
            }
        }
    }
}
