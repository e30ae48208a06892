// Shared set-up for the pack tests: a fresh arena and pool list, an empty
// resident registry, recording object builders, and a stand-in for the
// loader that reads a whole archive image held in memory into a pack.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "system/cat_resident.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"
#include "system/cmemory.h"
#include "tools/ccatwriter.h"

// What a recording builder puts in each object.
struct FakeObject {
    u32 uMagic;       // kConstructed while alive
    s32 iKind;
    bool bRecover;
    s32 iMakes;
    void* pData;      // bytes given to Make
    s32 iSize;
    s32 iUnloads;
};
inline constexpr u32 kConstructed = 0xC0FFEE01u;

class FakeBuilder : public CCatObjectBuilder {
public:
    explicit FakeBuilder(s32 iKind, size_t uSize = sizeof(FakeObject)) : m_iKind(iKind), m_uSize(uSize) {}
    size_t GetObjectSize() const override { return m_uSize; }
    void Construct(void* p, bool bRecover) override
    {
        ++iConstructed;
        *static_cast<FakeObject*>(p) = FakeObject{kConstructed, m_iKind, bRecover, 0, nullptr, 0, 0};
    }
    void Make(void* p, void* pData, s32 iSize) override
    {
        ++iMade;
        FakeObject* pObj = static_cast<FakeObject*>(p);
        ++pObj->iMakes;
        pObj->pData = pData;
        pObj->iSize = iSize;
    }
    void Unload(void* p, bool) override
    {
        ++iUnloaded;
        ++static_cast<FakeObject*>(p)->iUnloads;
    }
    void Destroy(void* p) override
    {
        ++iDestroyed;
        static_cast<FakeObject*>(p)->uMagic = 0;
    }

    s32 iConstructed = 0, iMade = 0, iUnloaded = 0, iDestroyed = 0;

private:
    s32 m_iKind;
    size_t m_uSize;
};

template <class T>
const FakeObject* AsFake(T* p)
{
    return reinterpret_cast<const FakeObject*>(p);
}

// Reads `image` into a pack as the loader does: the head, then every listed
// section into a block of the pool. Returns the number of sections refused
// (-1 when the head itself is refused).
inline s32 LoadImage(CatAssetInfo* pPack, GameMemPool* pPool, const std::vector<u8>& image,
                     const char* pszPath = "data/test.cat")
{
    const ByteView whole(image.data(), image.size());
    size_t uHead = 0;
    const ByteView head = CatHeadLength(whole, image.size(), &uHead) ? whole.Sub(0, uHead) : whole;
    if (!CCatAsset::SetCatHeadData(pszPath, pPack, pPool, head, image.size())) {
        return -1;
    }
    s32 iRefused = 0;
    for (s32 iId = 0; iId < CAT_SECTION_COUNT; ++iId) {
        const u32 uSize = pPack->auSectionSize[iId];
        const u32 uOffset = pPack->auSectionOffset[iId];
        if (uSize == 0) {
            continue;
        }
        void* pBlock = GameMemAllocForSection(pPool, iId, s32(uSize));
        if (pBlock == nullptr) {
            ++iRefused;  // the pool has no room: the section stays unloaded
            continue;
        }
        std::memcpy(pBlock, image.data() + uOffset, uSize);
        iRefused += CatSetSection(pPack, iId, pBlock, uSize) ? 0 : 1;
    }
    return iRefused;
}

class CatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitMemoryArena());
        GetGameMem()->Init();
        ClearResidentRegistry();
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), &m_aBuilder[k]);
        }
        m_pPool = GetGameMem()->GetPool("CAT_TEST");
    }
    void TearDown() override
    {
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), nullptr);
        }
        GetGameMem()->Release();
        EXPECT_EQ(CMemory::GetStats().uBytesInUse, 0u);
        EXPECT_TRUE(CMemory::CheckHeap());
        TermMemoryArena();
    }

    // Bytes of the pool's area of a kind not in use, and its size.
    s32 Remaining(s32 iKind) const { return GameMemGetRemaining(m_pPool, iKind); }
    s32 AreaSize(s32 iKind) const { return GameMemGetArea(m_pPool, iKind)->iSize; }

    FakeBuilder m_aBuilder[CAT_OBJECT_KINDS] = {FakeBuilder(0), FakeBuilder(1), FakeBuilder(2), FakeBuilder(3)};
    GameMemPool* m_pPool = nullptr;
};
