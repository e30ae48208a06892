/*
 * Keeps circular lists whose links live inside the listed records, so nothing here allocates or
 * frees. An empty list is a head linked to itself, which spares inserting and detaching any null
 * test; Bm3ListInit therefore has to run first. A lookup by key sorts the list in place, then
 * bisects it.
 */
#include "bm3_list.h"

namespace {

void InsertAfter(Bm3ListNode* pAt, Bm3ListNode* pNode)
{
    // The node's own links are set while pAt->pNext still names the old successor.
    pNode->pPrev = pAt;
    pNode->pNext = pAt->pNext;
    pAt->pNext->pPrev = pNode;
    pAt->pNext = pNode;
}

void Detach(Bm3ListNode* pNode)
{
    pNode->pPrev->pNext = pNode->pNext;
    pNode->pNext->pPrev = pNode->pPrev;
}

// Exchanges the places of two nodes of one list.
void SwapPlaces(Bm3ListNode* pA, Bm3ListNode* pB)
{
    // Neighbours need their own case: the saved predecessor of one would be the other, already
    // detached.
    if (pA->pNext == pB) {
        Detach(pB);
        InsertAfter(pA->pPrev, pB);
    } else if (pB->pNext == pA) {
        Detach(pA);
        InsertAfter(pB->pPrev, pA);
    } else {
        Bm3ListNode* pBeforeA = pA->pPrev;
        Bm3ListNode* pBeforeB = pB->pPrev;
        Detach(pA);
        Detach(pB);
        InsertAfter(pBeforeA, pB);
        InsertAfter(pBeforeB, pA);
    }
}

}  // namespace

void Bm3ListInit(Bm3ListNode* pHead)
{
    pHead->pPrev = pHead;
    pHead->pNext = pHead;
}

bool Bm3ListIsEmpty(const Bm3ListNode* pHead)
{
    return pHead->pNext == pHead;
}

u32 Bm3ListCount(const Bm3ListNode* pHead)
{
    u32 n = 0;
    for (const Bm3ListNode* p = pHead->pNext; p != pHead; p = p->pNext) {
        ++n;
    }
    return n;
}

void Bm3ListAppend(Bm3ListNode* pHead, Bm3ListNode* pNode)
{
    InsertAfter(pHead->pPrev, pNode);
}

void Bm3ListPrepend(Bm3ListNode* pHead, Bm3ListNode* pNode)
{
    InsertAfter(pHead, pNode);
}

void Bm3ListUnlink(Bm3ListNode* pNode)
{
    // Null links mark a node already unlinked, so a second call changes nothing.
    if (pNode->pPrev != nullptr && pNode->pNext != nullptr) {
        Detach(pNode);
    }
    pNode->pPrev = nullptr;
    pNode->pNext = nullptr;
}

void Bm3ListSortByKey(Bm3ListNode* pHead, Bm3ListKeyFunc pfnKey)
{
    const u32 uCount = Bm3ListCount(pHead);
    if (uCount < 2) {
        return;
    }
    u32 uGap = uCount;
    bool bSwapped = true;
    while (uGap > 1 || bSwapped) {
        // Twelve nodes give the gaps 11, 8, 6, 4, 3, 2, 1.
        uGap = Bm3CombNextGap(uGap);
        bSwapped = false;
        Bm3ListNode* pA = pHead->pNext;
        Bm3ListNode* pB = pA;
        for (u32 i = 0; i < uGap && pB != pHead; ++i) {
            pB = pB->pNext;
        }
        while (pB != pHead) {
            if (pfnKey(pB) < pfnKey(pA)) {
                SwapPlaces(pA, pB);
                // The nodes have traded places, so the cursors are exchanged to keep their
                // positions and their gap.
                Bm3ListNode* pT = pA;
                pA = pB;
                pB = pT;
                bSwapped = true;
            }
            pA = pA->pNext;
            pB = pB->pNext;
        }
    }
}

Bm3ListNode* Bm3ListLowerBound(Bm3ListNode* pHead, Bm3ListKeyFunc pfnKey, u32 uKey)
{
    Bm3ListNode* pFirst = pHead->pNext;
    u32 uCount = Bm3ListCount(pHead);
    while (uCount > 0) {
        // With keys 2, 5, 5, 9 and uKey 5, the middle is the third, second, then first node, and
        // the first 5 is answered.
        const u32 uHalf = uCount / 2;
        Bm3ListNode* pMid = pFirst;
        for (u32 i = 0; i < uHalf; ++i) {
            pMid = pMid->pNext;
        }
        if (pfnKey(pMid) < uKey) {
            pFirst = pMid->pNext;
            uCount -= uHalf + 1;
        } else {
            uCount = uHalf;
        }
    }
    return pFirst == pHead ? nullptr : pFirst;
}

Bm3ListNode* Bm3ListFindKey(Bm3ListNode* pHead, Bm3ListKeyFunc pfnKey, u32 uKey)
{
    if (Bm3ListIsEmpty(pHead)) {
        return nullptr;
    }
    // Reorders the list, so no walk over it may be under way.
    Bm3ListSortByKey(pHead, pfnKey);
    Bm3ListNode* p = Bm3ListLowerBound(pHead, pfnKey, uKey);
    return (p != nullptr && pfnKey(p) == uKey) ? p : nullptr;
}
