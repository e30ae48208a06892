// The loader's test bed (a data folder, the virtual clock, the loader task)
// with recording object builders, for archives loaded by path from the
// registry and then bound.
#pragma once

#include <string>
#include <vector>

#include "system/cat/cat_fixture.h"
#include "data/loader/loader_fixture.h"

namespace packstest {

// A file of the given text.
inline std::vector<u8> Raw(const std::string& text)
{
    return CCatWriter::Bytes(text);
}

class PacksTest : public loadertest::LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), &m_aBuilder[k]);
        }
    }
    void TearDown() override
    {
        LoaderTest::TearDown();
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), nullptr);
        }
    }

    // Records in use in the load queue.
    static s32 QueuedRequests()
    {
        s32 iCount = 0;
        for (s32 i = 0; i < LOAD_QUEUE_SIZE; ++i) {
            iCount += GetLoadRequest(i)->pfnProc != nullptr ? 1 : 0;
        }
        return iCount;
    }

    static void WaitForLoader()
    {
        FramesUntil([] { return IsLoadFinished(); });
    }

    // Bytes of the named pool's area of a kind (0: no block).
    static s32 AreaSize(const char* pszPool, s32 iKind)
    {
        return GameMemGetArea(GetGameMem()->GetPool(pszPool), iKind)->iSize;
    }
    static bool PoolEmpty(const char* pszPool)
    {
        for (s32 iKind : {MEM_KIND_DATA, MEM_KIND_MODEL, MEM_KIND_TEXTURE, POOL_KIND_ALIGNED}) {
            if (AreaSize(pszPool, iKind) != 0) {
                return false;
            }
        }
        return true;
    }

    FakeBuilder m_aBuilder[CAT_OBJECT_KINDS] = {FakeBuilder(0), FakeBuilder(1), FakeBuilder(2), FakeBuilder(3)};
};

}  // namespace packstest
