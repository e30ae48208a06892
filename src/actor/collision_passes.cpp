// The collision passes of cast list 0: body against body, the commit of
// the moved hit centres, and attack objects against their targets.
#include "actor/catkobj.h"
#include "actor/ccast.h"
#include "actor/ccastctrl.h"
#include "actor/shape_collide.h"

namespace {

bool IsBodyCharacter(s32 nKind) { return nKind == CAST_KIND_PARTY || nKind == CAST_KIND_ENEMY; }

bool TakesBodyHits(CCast* p) { return p->TestFlag(CAST_FLAG_ACTIVE) && p->TestFlag(CAST_FLAG_BODY_HIT); }

}  // namespace

// Compares the sweep rectangles in x and z only; height is left to the shape test that follows.
// The comparisons are strict, so rectangles that just touch count as overlapping. Corner 0 has to
// hold the lower x and z, and corner 1 the higher.
bool SweepRectsOverlap(CCast* pA, CCast* pB)
{
    const Vector4& aMin = *pA->GetSweepCorner(0);
    const Vector4& aMax = *pA->GetSweepCorner(1);
    const Vector4& bMin = *pB->GetSweepCorner(0);
    const Vector4& bMax = *pB->GetSweepCorner(1);
    return !(aMax.x < bMin.x || bMax.x < aMin.x || aMax.z < bMin.z || bMax.z < aMin.z);
}

void CommitCollisionAt(s32 i)
{
    if (CCastCtrl* pList = GetCastCtrl(0)) {
        if (CCast* p = pList->GetAppended(i)) {
            p->CommitCollisionPos();
        }
    }
}

void CCastCtrl::BodyPass()
{
    const s32 n = m_nListCount;
    for (s32 i = 0; i < n; ++i) {
        CCast* a = GetAppended(i);
        if (a == nullptr || !TakesBodyHits(a) || a->GetKind() == CAST_KIND_OBJECT) {
            continue;
        }
        // Starts at 0 rather than a + 1, so two characters meet twice, as (0,1) and as (1,0). The
        // halved depths of the pair tests rely on this.
        for (s32 j = 0; j < n; ++j) {
            CCast* b = GetAppended(j);
            if (b == nullptr || b == a || !TakesBodyHits(b)) {
                continue;
            }
            if (IsBodyCharacter(a->GetKind()) && b->GetKind() == CAST_KIND_OBJECT) {
                continue;
            }
            if (!SweepRectsOverlap(a, b)) {
                continue;
            }
            a->CollideWith(b);
        }
    }
}

void CCastCtrl::CommitCollision()
{
    // Two loops on purpose: each commit is done before the first AfterCollision runs, so a hook
    // does not see some casts moved and others not yet.
    const s32 n = m_nListCount;
    for (s32 i = 0; i < n; ++i) {
        if (GetAppended(i) != nullptr) {
            // Through list 0, as characters resolve their field collision there.
            CommitCollisionAt(i);
        }
    }
    for (s32 i = 0; i < n; ++i) {
        if (CCast* p = GetAppended(i)) {
            p->AfterCollision();
        }
    }
}

void CCastCtrl::AttackPass()
{
    if (m_ppAtk == nullptr) {
        return;
    }
    const s32 n = m_nListCount;
    // The attack array may have gaps. nLeft counts down the entries still to be found and ends the
    // scan early: with a count of 2 and entries in slots 0 and 3, slot 4 is not read.
    s32 nLeft = m_nAtkCount;
    for (s32 i = 0; i < m_nAtkCapacity && nLeft > 0; ++i) {
        CCast* pEntry = m_ppAtk[i];
        if (pEntry == nullptr) {
            continue;
        }
        // Must come before the kind and owner checks, since m_nAtkCount counts every non-null
        // entry, also the ones skipped below.
        --nLeft;
        if (pEntry->GetKind() != CAST_KIND_ATTACK) {
            continue;  // only attack objects are tested as attacks
        }
        CAtkObj* k = static_cast<CAtkObj*>(pEntry);
        CCast* pOwner = k->GetOwner();
        if (pOwner == nullptr) {
            continue;  // an attack without an owner has no side to test from
        }
        const s32 nOwnerKind = pOwner->GetKind();
        const s32 nCondIndex = k->GetCondIndex();
        const AtkActionEntry* pAction = k->GetAction();
        // Without an owning character, an action or a valid index there is nothing to evaluate,
        // and the target goes straight on to the overlap test.
        const bool bTestConds = k->GetOwnerCharacter() != nullptr && pAction != nullptr && nCondIndex >= 0;
        for (s32 j = 0; j < n; ++j) {
            CCast* t = GetAppended(j);
            if (t == nullptr || t == pOwner) {
                continue;
            }
            const s32 nKind = t->GetKind();
            // Spares targets of the owner's own kind, and leaves out attack objects and the kinds
            // numbered above them.
            if (nKind == nOwnerKind || nKind >= CAST_KIND_ATTACK) {
                continue;
            }
            // The owning character's hook is reached through its cast part.
            if (bTestConds && !pOwner->TestRowConds(pAction, nCondIndex, ToCharaPart(t))) {
                continue;
            }
            if (!SweepRectsOverlap(k, t)) {
                continue;
            }
            if ((k->CollideWith(t) & COLLIDE_ATTACK) != 0) {
                k->DeliverHit(t);
            }
        }
    }
    // The slots ran out before the counted entries did, so the count drops to what was found:
    // count 5 with 3 found leaves nLeft at 2 and the count at 3.
    if (nLeft > 0) {
        m_nAtkCount -= nLeft;
    }
}
