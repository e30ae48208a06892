// CCasts, CCastCtrl and the two global cast lists.
#include "actor/ccastctrl.h"

#include <cstdlib>
#include <cstring>

#include "actor/ccast.h"
#include "graphics/ccamera.h"
#include "system/fixed_arena.h"

namespace {

// Holds casts as raw pointers in fixed arrays where null marks a free position, so arrays are
// zeroed before use and an add takes the first gap. The base counts casts placed by Add or SetAt
// in m_nCount and tells each its position; the derived list is filled by Append and counted in
// m_nListCount instead. Casts gathered in list 0 are sorted by a depth key, calculated, then
// copied in that order to list 1, whose draw passes walk it forwards or backwards. Init must come
// before the first add.
constexpr s32 kListArena = CAST_ROW_ARENA;

// The two scene lists, constructed before the entry point, destroyed at exit.
CCastCtrl g_aCastCtrl[2];

// Rounds up to a multiple of 16: 24 becomes 39, and masking the low four bits leaves 32, while 32
// stays 32.
size_t CcastctrlPad16(size_t n) { return (n + 15) & ~size_t(15); }

// The sorted elements are pointers, so each argument points to a CCast*. Null entries are not
// tolerated here: the sorted range must be filled without gaps, which Append does after a Clear.
int CompareCastDepth(const void* pA, const void* pB)
{
    const f32 a = (*static_cast<CCast* const*>(pA))->GetDepth();
    const f32 b = (*static_cast<CCast* const*>(pB))->GetDepth();
    if (a < b) {
        return -1;
    }
    if (a > b) {
        return 1;
    }
    return 0;  // equal or not comparable (NaN)
}

}  // namespace

// ---- CCasts

void CCasts::ZeroCasts()
{
    m_nCapacity = 0;
    m_nCount = 0;
    m_ppItems = nullptr;
    Mat44Zero(&m_mView);
    Mat44Zero(&m_mProjection);
    m_bOwnsItems = 0;
}

s32 CCasts::CalcArraySize(s32 nCapacity)
{
    return nCapacity > 0 ? static_cast<s32>(CcastctrlPad16(size_t(nCapacity) * sizeof(CCast*))) : 0;
}

void CCasts::Init(s32 nCapacity, CCast** pArray, s32 nIgnored)
{
    (void)nIgnored;
    m_nCapacity = nCapacity > 0 ? nCapacity : 0;
    m_nCount = 0;
    m_ppItems = nullptr;
    m_bOwnsItems = 0;
    if (m_nCapacity == 0) {
        return;
    }
    if (pArray != nullptr) {
        m_ppItems = pArray;
    } else {
        m_ppItems = static_cast<CCast**>(ArenaAlloc(kListArena, CalcArraySize(m_nCapacity), 16, "CCasts"));
        if (m_ppItems == nullptr) {
            // CalcArraySize and the loops rely on the capacity matching real storage, so a failed
            // allocation leaves an empty but usable container.
            m_nCapacity = 0;  // nothing to hold: every add is refused
            return;
        }
        m_bOwnsItems = 1;
    }
    // FindFree and SetAt take null as free, so a caller's array is wiped too; the padding bytes
    // past the capacity are not.
    std::memset(static_cast<void*>(m_ppItems), 0, size_t(m_nCapacity) * sizeof(CCast*));
}

// Frees the array only when Init allocated it. The held casts are not written to, so unlike
// ClearAll this may run after they are gone.
void CCasts::Release()
{
    if (m_bOwnsItems != 0 && m_ppItems != nullptr) {
        ArenaFree(kListArena, m_ppItems);
    }
    m_ppItems = nullptr;
    m_bOwnsItems = 0;
    m_nCapacity = 0;
    m_nCount = 0;
}

void CCasts::UpdateAll(f32 fStep)
{
    // nSeen ends the scan once m_nCount casts have been met, so gaps cost little and trailing free
    // positions are not visited.
    for (s32 i = 0, nSeen = 0; i < m_nCapacity && nSeen < m_nCount; ++i) {
        if (CCast* p = m_ppItems[i]) {
            ++nSeen;
            p->Update(fStep);
        }
    }
}

void CCasts::CalcAll()
{
    for (s32 i = 0, nSeen = 0; i < m_nCapacity && nSeen < m_nCount; ++i) {
        if (CCast* p = m_ppItems[i]) {
            ++nSeen;
            p->Calc();
        }
    }
}

void CCasts::DrawAll()
{
    for (s32 i = 0, nSeen = 0; i < m_nCapacity && nSeen < m_nCount; ++i) {
        CCast* p = m_ppItems[i];
        if (p != nullptr && p->TestFlag(CAST_FLAG_ACTIVE)) {
            ++nSeen;
            p->Draw(m_mView, m_mProjection);
        }
    }
}

void CCasts::SetCamera(const CCamera* pCamera)
{
    if (pCamera == nullptr) {
        return;
    }
    pCamera->GetView(&m_mView);
    pCamera->GetProjection(&m_mProjection);
}

// Writes to each held cast, so they must still exist. It walks the whole capacity rather than
// stopping at m_nCount, because CCastCtrl::Append fills positions without raising that count.
void CCasts::ClearAll()
{
    for (s32 i = 0; i < m_nCapacity && m_ppItems != nullptr; ++i) {
        if (m_ppItems[i] != nullptr) {
            m_ppItems[i]->SetListIndex(-1);
            m_ppItems[i] = nullptr;
        }
    }
    m_nCount = 0;
}

s32 CCasts::FindFree() const
{
    for (s32 i = 0; i < m_nCapacity && m_ppItems != nullptr; ++i) {
        if (m_ppItems[i] == nullptr) {
            return i;
        }
    }
    return -1;
}

// Keeps three things in step: the array entry, the cast's own list index and m_nCount. An occupied
// position is refused, not replaced, with -1.
s32 CCasts::SetAt(CCast* pCast, s32 i)
{
    if (pCast == nullptr || !ValidIndex(i) || m_ppItems[i] != nullptr) {
        return -1;
    }
    m_ppItems[i] = pCast;
    pCast->SetListIndex(i);
    ++m_nCount;
    return i;
}

s32 CCasts::Add(CCast* pCast)
{
    if (pCast == nullptr) {
        return -1;
    }
    const s32 i = FindFree();
    return i < 0 ? -1 : SetAt(pCast, i);
}

// Leaves a gap instead of shifting later casts, so their stored list indices stay valid; the next
// Add reuses the lowest gap.
void CCasts::RemoveAt(s32 i)
{
    if (!ValidIndex(i) || m_ppItems[i] == nullptr) {
        return;
    }
    m_ppItems[i]->SetListIndex(-1);
    m_ppItems[i] = nullptr;
    --m_nCount;
}

s32 CCasts::IndexOf(const CCast* pCast) const
{
    if (pCast == nullptr) {
        return -1;
    }
    for (s32 i = 0, nSeen = 0; i < m_nCapacity && nSeen < m_nCount; ++i) {
        if (m_ppItems[i] != nullptr) {
            ++nSeen;
            if (m_ppItems[i] == pCast) {
                return i;
            }
        }
    }
    return -1;
}

// ---- CCastCtrl

void CCastCtrl::ZeroCtrl()
{
    m_nListCount = 0;
    m_nAtkCapacity = 0;
    m_nAtkCount = 0;
    m_pCamera = nullptr;
    m_ppAtk = nullptr;
}

// The caller's array is ignored: this list always allocates its own. The attack pointer is
// overwritten without being freed, so Release must precede a second Init.
void CCastCtrl::Init(s32 nCapacity, CCast** pArray, s32 nIgnored)
{
    (void)pArray;
    CCasts::Init(nCapacity, nullptr, nIgnored);
    ZeroCtrl();
}

void CCastCtrl::Release()
{
    CCasts::Release();
    if (m_ppAtk != nullptr) {
        ArenaFree(kListArena, m_ppAtk);
    }
    ZeroCtrl();
}

void CCastCtrl::InitWithAttackList(s32 nCapacity, s32 nAtkCapacity)
{
    Init(nCapacity);
    m_nAtkCapacity = nAtkCapacity > 0 ? nAtkCapacity : 0;
    if (m_nAtkCapacity > 0) {
        m_ppAtk = static_cast<CCast**>(ArenaAlloc(kListArena, CalcArraySize(m_nAtkCapacity), 16, "CCastCtrl atk"));
        if (m_ppAtk == nullptr) {
            m_nAtkCapacity = 0;
        } else {
            std::memset(static_cast<void*>(m_ppAtk), 0, size_t(m_nAtkCapacity) * sizeof(CCast*));
        }
    }
    m_nAtkCount = 0;
}

// Appended casts get list index -1 through ClearAll, whereas attack entries are just dropped and
// keep the index they had.
void CCastCtrl::Clear()
{
    ClearAll();
    m_nListCount = 0;
    for (s32 i = 0; i < m_nAtkCapacity && m_ppAtk != nullptr; ++i) {
        m_ppAtk[i] = nullptr;
    }
    m_nAtkCount = 0;
}

void CCastCtrl::Append(CCast* pCast)
{
    if (pCast == nullptr) {
        return;
    }
    const s32 i = FindFree();
    if (i < 0) {
        return;  // full: the cast is neither collided nor drawn this frame
    }
    // m_nCount stays unchanged, so the inherited UpdateAll and IndexOf, which stop at that count,
    // do not see appended casts. Filling from the front keeps positions 0 to m_nListCount - 1
    // occupied, as the loops below expect.
    m_ppItems[i] = pCast;
    ++m_nListCount;
}

s32 CCastCtrl::FindFreeAttack() const
{
    for (s32 i = 0; i < m_nAtkCapacity && m_ppAtk != nullptr; ++i) {
        if (m_ppAtk[i] == nullptr) {
            return i;
        }
    }
    return -1;
}

void CCastCtrl::AppendAttack(CCast* pAttack)
{
    if (pAttack == nullptr) {
        return;
    }
    const s32 i = FindFreeAttack();
    if (i < 0) {
        return;
    }
    m_ppAtk[i] = pAttack;
    pAttack->SetListIndex(i);
    ++m_nAtkCount;
}

CCast* CCastCtrl::GetAppended(s32 i) const
{
    if (i < 0 || i >= m_nListCount || m_ppItems == nullptr) {
        return nullptr;
    }
    return m_ppItems[i];
}

// The base copies the matrices for drawing, while the pointer is kept for sorting, so the camera
// must outlive its use here. Null leaves the old matrices in place but turns depth sorting off.
void CCastCtrl::SetCamera(const CCamera* pCamera)
{
    CCasts::SetCamera(pCamera);
    m_pCamera = pCamera;
}

void CCastCtrl::SortByDepth()
{
    const s32 n = m_nListCount;
    if (m_pCamera != nullptr && n > 0) {
        Matrix44 view;
        m_pCamera->GetView(&view);
        const Vector4 r = view.GetRow(3);
        for (s32 i = 0; i < n; ++i) {
            CCast* p = m_ppItems[i];
            if (p == nullptr) {
                continue;
            }
            const Vector4* pPos = p->GetPosition();
            // With row (0, 0, 1, 5) and position (2, 3, 4) the key is 4 + 5 = 9.
            p->SetDepth(r.x * pPos->x + r.y * pPos->y + r.z * pPos->z + r.w);
            p->SetDrawOrder(i);
            p->SetModelCamera(const_cast<CCamera*>(m_pCamera));
        }
        // qsort is not stable, so casts with equal keys may come out in either order.
        std::qsort(m_ppItems, size_t(n), sizeof(CCast*), CompareCastDepth);
    }
    // Runs without a camera as well, so draw order matches the array position in both cases.
    for (s32 i = 0; i < n; ++i) {
        if (m_ppItems[i] != nullptr) {
            m_ppItems[i]->SetDrawOrder(i);
        }
    }
}

void CCastCtrl::CalcAll()
{
    SortByDepth();
    for (s32 i = 0; i < m_nListCount; ++i) {
        if (m_ppItems[i] != nullptr) {
            m_ppItems[i]->Calc();
        }
    }
}

void CCastCtrl::SyncAll()
{
    SortByDepth();
    for (s32 i = 0; i < m_nListCount; ++i) {
        if (m_ppItems[i] != nullptr) {
            m_ppItems[i]->SyncFrame();
        }
    }
}

// Does not sort: it uses the order left by the last sort, or on list 1 the order in which casts
// were handed over.
void CCastCtrl::DrawAll()
{
    for (s32 i = 0; i < m_nListCount; ++i) {
        CCast* p = m_ppItems[i];
        if (p != nullptr && p->TestFlag(CAST_FLAG_ACTIVE) && p->IsDrawable()) {
            p->Draw(m_mView, m_mProjection);
        }
    }
}

void CCastCtrl::DrawPassBAll()
{
    // Backwards means from the highest depth key to the lowest after a sort. Unlike DrawAll, this
    // pass does not require the ACTIVE flag.
    for (s32 i = m_nListCount - 1; i >= 0; --i) {
        CCast* p = m_ppItems[i];
        if (p != nullptr && p->IsDrawable()) {
            p->DrawPassB(m_mView, m_mProjection);
        }
    }
}

void CCastCtrl::DrawPassCAll()
{
    for (s32 i = m_nListCount - 1; i >= 0; --i) {
        CCast* p = m_ppItems[i];
        if (p != nullptr && p->IsDrawable()) {
            p->DrawPassC(m_mView, m_mProjection);
        }
    }
}

void CCastCtrl::DrawPassDAll()
{
    for (s32 i = 0; i < m_nListCount; ++i) {
        CCast* p = m_ppItems[i];
        if (p != nullptr && p->IsDrawable()) {
            p->DrawPassD(m_mView, m_mProjection);
        }
    }
}

void CCastCtrl::StepHideCounts()
{
    for (s32 i = 0; i < m_nListCount; ++i) {
        CCast* p = m_ppItems[i];
        // The test above zero stops the countdown there; inactive casts keep their count until
        // they are active again.
        if (p != nullptr && p->TestFlag(CAST_FLAG_ACTIVE) && p->GetHideCount() > 0) {
            p->LowerHideCount();
        }
    }
}

CCastCtrl* GetCastCtrl(s32 n) { return (n == 0 || n == 1) ? &g_aCastCtrl[n] : nullptr; }

// Append order carries list 0's sorted order over. Casts beyond list 1's capacity are dropped.
// List 0 must be cleared last, since GetAppended returns null once its count is zero; that Clear
// also empties its attack list and sets the moved casts' list index to -1.
void MoveCastsToDrawList()
{
    CCastCtrl* p0 = GetCastCtrl(0);
    CCastCtrl* p1 = GetCastCtrl(1);
    const s32 n = p0->GetCount();
    p1->Clear();
    for (s32 i = 0; i < n; ++i) {
        p1->Append(p0->GetAppended(i));
    }
    p0->Clear();
}
