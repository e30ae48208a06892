// The runtime's lists: circular, doubly linked, with a sentinel head (first
// word previous, second next); a walk starts at the head's next. Lists that
// are searched by key are put in order with a comb sort on the list itself
// (gap x 10 / 13; a gap of 0 becomes 1, 9 or 10 becomes 11; unsigned keys;
// equal keys never swap) just before a lower-bound search.
#pragma once

#include "base/types.h"

struct Bm3ListNode {
    Bm3ListNode* pPrev;
    Bm3ListNode* pNext;
};

// The node's key; the caller knows what the node is embedded in.
using Bm3ListKeyFunc = u32 (*)(const Bm3ListNode* pNode);

void Bm3ListInit(Bm3ListNode* pHead);
bool Bm3ListIsEmpty(const Bm3ListNode* pHead);
u32 Bm3ListCount(const Bm3ListNode* pHead);
void Bm3ListAppend(Bm3ListNode* pHead, Bm3ListNode* pNode);  // at the tail
void Bm3ListPrepend(Bm3ListNode* pHead, Bm3ListNode* pNode); // at the front
void Bm3ListUnlink(Bm3ListNode* pNode);                      // the node's links are cleared

// The gap sequence of every comb sort of the runtime.
inline u32 Bm3CombNextGap(u32 uGap)
{
    uGap = uGap * 10 / 13;
    if (uGap == 0) return 1;
    if (uGap == 9 || uGap == 10) return 11;
    return uGap;
}

// The same comb sort over array positions 0 .. n-1: bLaterFirst(i, i + gap)
// tells whether the later element must come first; swap(i, j) exchanges two.
template <class LaterFirst, class Swap>
void Bm3CombSort(u32 uCount, LaterFirst bLaterFirst, Swap swap)
{
    if (uCount < 2) {
        return;
    }
    u32 uGap = uCount;
    bool bSwapped = true;
    while (uGap > 1 || bSwapped) {
        uGap = Bm3CombNextGap(uGap);
        bSwapped = false;
        for (u32 i = 0; i + uGap < uCount; ++i) {
            if (bLaterFirst(i, i + uGap)) {
                swap(i, i + uGap);
                bSwapped = true;
            }
        }
    }
}

void Bm3ListSortByKey(Bm3ListNode* pHead, Bm3ListKeyFunc pfnKey);
// The first node whose key is not below uKey in a sorted list; null when every key is below it.
Bm3ListNode* Bm3ListLowerBound(Bm3ListNode* pHead, Bm3ListKeyFunc pfnKey, u32 uKey);
// Sorts, then answers the node with exactly uKey, or null (a miss is never the next key's node).
Bm3ListNode* Bm3ListFindKey(Bm3ListNode* pHead, Bm3ListKeyFunc pfnKey, u32 uKey);

// The object a list node is embedded in; every listed record keeps its
// node first (checked with a static_assert beside the record).
template <class T>
T* Bm3ListOwner(Bm3ListNode* pNode)
{
    return reinterpret_cast<T*>(pNode);
}
