/*
 * Checks which buffer locks the device accepts and what becomes of the bytes written through them.
 * A table of lock calls runs against one dynamic and one managed buffer, both write-only, and each
 * accepted lock is unlocked before the next row. An index buffer is then filled under two nested
 * locks and read back through a third.
 */
#include <cstring>

#include "gfx_fixture.h"

using namespace plat;

TEST_F(GfxTest, BufferLocksFollowUsageRules)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    VertexBuffer* pDynamic = nullptr;
    VertexBuffer* pStatic = nullptr;
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(256, USAGE_DYNAMIC | USAGE_WRITE_ONLY, 0, POOL_DEFAULT, &pDynamic),
              RESULT_OK);
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(256, USAGE_WRITE_ONLY, 0, POOL_MANAGED, &pStatic), RESULT_OK);
    struct Case {
        VertexBuffer* pBuffer;
        u32 uOffset, uSize, uFlags;
        Result eExpected;
        const char* pszWhat;
    };
    // Both buffers hold 256 bytes. 200 + 57 = 257 is refused, while 200 + 56 = 256 just fits;
    // offset 256 with size 0 is accepted, but 257 is not.
    const Case cases[] = {
        {pDynamic, 0, 0, LOCK_DISCARD, RESULT_OK, "discard on a dynamic buffer"},
        {pDynamic, 64, 64, LOCK_NO_OVERWRITE, RESULT_OK, "no-overwrite on a dynamic buffer"},
        {pStatic, 0, 0, LOCK_DISCARD, RESULT_INVALID_CALL, "discard needs a dynamic buffer"},
        {pStatic, 0, 0, LOCK_NO_OVERWRITE, RESULT_INVALID_CALL, "no-overwrite needs a dynamic buffer"},
        {pDynamic, 0, 0, LOCK_DISCARD | LOCK_NO_OVERWRITE, RESULT_INVALID_CALL, "both at once"},
        {pStatic, 0, 0, LOCK_READ_ONLY, RESULT_INVALID_CALL, "read-only on a write-only buffer"},
        {pStatic, 200, 57, 0, RESULT_INVALID_CALL, "one byte past the end"},
        {pStatic, 257, 0, 0, RESULT_INVALID_CALL, "offset past the end"},
        {pStatic, 200, 56, 0, RESULT_OK, "up to the last byte"},
        {pStatic, 256, 0, 0, RESULT_OK, "empty range at the end"},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy, so the null check on a refused lock proves that Lock wrote
        // the pointer.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.pBuffer->Lock(c.uOffset, c.uSize, &p, c.uFlags), c.eExpected) << c.pszWhat;
        if (c.eExpected == RESULT_OK) {
            EXPECT_NE(p, nullptr);
            EXPECT_EQ(c.pBuffer->Unlock(), RESULT_OK);
        } else {
            EXPECT_EQ(p, nullptr) << c.pszWhat;
        }
    }
    EXPECT_EQ(pStatic->Unlock(), RESULT_INVALID_CALL) << "unlock without a lock";
    pDynamic->Release();
    pStatic->Release();
}

TEST_F(GfxTest, BufferDataIsKeptAndLocksNest)
{
    ASSERT_EQ(MakeDevice(), RESULT_OK);
    IndexBuffer* pIndices = nullptr;
    ASSERT_EQ(m_pDevice->CreateIndexBuffer(12, USAGE_WRITE_ONLY, FMT_INDEX16, POOL_MANAGED, &pIndices), RESULT_OK);
    IndexBuffer* pBad = reinterpret_cast<IndexBuffer*>(&pIndices);
    EXPECT_EQ(m_pDevice->CreateIndexBuffer(12, 0, FMT_A8R8G8B8, POOL_MANAGED, &pBad), RESULT_INVALID_CALL);
    EXPECT_EQ(pBad, nullptr) << "a refused creation nulls the pointer";
    void* pA = nullptr;
    void* pB = nullptr;
    ASSERT_EQ(pIndices->Lock(0, 0, &pA, 0), RESULT_OK);
    // The first lock is still open here, so two unlocks must follow. Byte 6 is the fourth 16-bit
    // index.
    ASSERT_EQ(pIndices->Lock(6, 6, &pB, 0), RESULT_OK);
    EXPECT_EQ(static_cast<u8*>(pB) - static_cast<u8*>(pA), 6);
    const u16 values[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(pA, values, sizeof(values));
    EXPECT_EQ(pIndices->Unlock(), RESULT_OK);
    EXPECT_EQ(pIndices->Unlock(), RESULT_OK);
    // A plain lock with no discard flag must show the earlier bytes.
    ASSERT_EQ(pIndices->Lock(0, 0, &pA, 0), RESULT_OK);
    EXPECT_EQ(std::memcmp(pA, values, sizeof(values)), 0);
    pIndices->Unlock();
    IndexBufferDesc desc;
    pIndices->GetDesc(&desc);
    EXPECT_EQ(desc.eFormat, FMT_INDEX16);
    EXPECT_EQ(desc.uSize, 12u);
    EXPECT_EQ(desc.ePool, POOL_MANAGED);
    pIndices->Release();
}
