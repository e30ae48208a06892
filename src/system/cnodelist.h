// Sentinel-headed list of payload records of one type, kept in the order of
// appending. Nodes come from a node pool when one is set (carved in order
// from a caller's buffer) or else from the system heap. An index outside the
// list yields the sentinel's spare record, never null.
//
// Owners size a node pool with NODE_SIZE bytes per record (plus at most
// alignof(Node) - 1 bytes when the buffer is not aligned for a node).
#pragma once

#include <concepts>
#include <new>
#include <utility>

#include "base/types.h"

template <class T>
class CNodeList {
public:
    struct Node {
        Node* pNext = nullptr;
        Node* pPrev = nullptr;
        u8 bFromHeap = 0;  // given back to the heap by Clear
        T Payload{};
    };
    static constexpr s32 NODE_SIZE = s32(sizeof(Node));

    // Constructs the spare record; acquires nothing.
    CNodeList() { Init(); }
    virtual ~CNodeList() { Clear(); }
    CNodeList(const CNodeList&) = delete;
    CNodeList& operator=(const CNodeList&) = delete;

    // Empties the list (heap nodes are given back) and forgets the node pool.
    void Init()
    {
        Clear();
        m_pPoolCur = m_pPoolStart = nullptr;
        m_iPoolRemaining = m_iPoolSize = 0;
    }

    // Later nodes are carved from `pBuffer` in order.
    void SetNodePool(void* pBuffer, s32 iSize)
    {
        m_pPoolCur = m_pPoolStart = static_cast<u8*>(pBuffer);
        m_iPoolRemaining = m_iPoolSize = pBuffer != nullptr && iSize > 0 ? iSize : 0;
    }

    // Copies (or moves) `record` into a new node at the end. False, list
    // unchanged, when a node pool is set and has no room for another node or
    // when the heap refuses one.
    bool Append(const T& record)
        requires std::copy_constructible<T>
    {
        return Link(NewNode(record));
    }
    bool Append(T&& record) { return Link(NewNode(std::move(record))); }

    // The payload at a 0-based index, or the spare record for any index
    // outside 0..count - 1.
    T* ListGetAt(s32 iIndex)
    {
        if (iIndex < 0 || iIndex >= m_iCount) {
            return &m_Sentinel.Payload;
        }
        Node* pNode = m_Sentinel.pNext;
        for (s32 i = 0; i < iIndex; ++i) {
            pNode = pNode->pNext;
        }
        return &pNode->Payload;
    }

    s32 GetCount() const { return m_iCount; }

    // Unlinks every node (heap nodes are given back) and rewinds the node pool.
    void Clear()
    {
        Node* pNode = m_Sentinel.pNext;
        while (pNode != nullptr && pNode != &m_Sentinel) {
            Node* pNext = pNode->pNext;
            if (pNode->bFromHeap) {
                delete pNode;
            } else {
                pNode->~Node();
            }
            pNode = pNext;
        }
        m_Sentinel.pNext = m_Sentinel.pPrev = &m_Sentinel;
        m_iCount = 0;
        m_pPoolCur = m_pPoolStart;
        m_iPoolRemaining = m_iPoolSize;
    }

    // Walking in list order: for (T& record : list).
    class Iterator {
    public:
        explicit Iterator(Node* pNode) : m_pNode(pNode) {}
        T& operator*() const { return m_pNode->Payload; }
        Iterator& operator++()
        {
            m_pNode = m_pNode->pNext;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_pNode != other.m_pNode; }

    private:
        Node* m_pNode;
    };
    Iterator begin() { return Iterator(m_Sentinel.pNext); }
    Iterator end() { return Iterator(&m_Sentinel); }

private:
    template <class U>
    Node* NewNode(U&& record)
    {
        if (m_pPoolStart == nullptr) {
            Node* pNode = new (std::nothrow) Node{nullptr, nullptr, 1, std::forward<U>(record)};
            return pNode;
        }
        const uintptr_t uCur = reinterpret_cast<uintptr_t>(m_pPoolCur);
        const uintptr_t uPad = (alignof(Node) - uCur % alignof(Node)) % alignof(Node);
        if (m_iPoolRemaining < 0 || u64(m_iPoolRemaining) < uPad + sizeof(Node)) {
            return nullptr;
        }
        void* pMem = m_pPoolCur + uPad;
        m_pPoolCur += uPad + sizeof(Node);
        m_iPoolRemaining -= s32(uPad + sizeof(Node));
        return new (pMem) Node{nullptr, nullptr, 0, std::forward<U>(record)};
    }

    bool Link(Node* pNode)
    {
        if (pNode == nullptr) {
            return false;
        }
        pNode->pNext = &m_Sentinel;
        pNode->pPrev = m_Sentinel.pPrev;
        m_Sentinel.pPrev->pNext = pNode;
        m_Sentinel.pPrev = pNode;
        ++m_iCount;
        return true;
    }

    Node m_Sentinel;  // its payload is the spare record
    s32 m_iCount = 0;
    u8* m_pPoolCur = nullptr;
    u8* m_pPoolStart = nullptr;
    s32 m_iPoolRemaining = 0;
    s32 m_iPoolSize = 0;
};
