// A ready instance layer over a heap-0 block of the game's size, with the
// runtime stand-in behind it; torn down and reset after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "bm3_runtime_stub.h"
#include "effect/effect_layer.h"

class LayerFixture : public ::testing::Test {
protected:
    static constexpr u32 HEAP0_BYTES = 3145728;
    static constexpr u32 HEAP1_BYTES = 1024 * 1024;

    void SetUp() override
    {
        StubReset();
        m_pHeap0 = std::aligned_alloc(16, HEAP0_BYTES);
        m_pHeap1 = std::aligned_alloc(16, HEAP1_BYTES);
        EffectInitParams params{};
        params.iScreenWidth = 1920;
        params.iScreenHeight = 1088;
        params.pHeapBlock = m_pHeap0;
        params.uHeapSize = HEAP0_BYTES;
        params.uHeapRecords = 8000;
        params.pShaderBank = &m_shaderBank;
        ASSERT_TRUE(EffectInit(params));
        // The last argument comes to 1000 records.
        ASSERT_TRUE(EffectCreateHeap(1, m_pHeap1, HEAP1_BYTES, 20000 / 20));
        EffectSelectHeap(1, true);
    }

    void TearDown() override
    {
        EffectDestroyAll();
        // Clears the hook so that one set by a test is not called during the next.
        EffectSetUpdateHook(nullptr);
        StubReset();
        // The blocks go last, because the layer's heaps lie inside them until EffectDestroyAll.
        std::free(m_pHeap0);
        std::free(m_pHeap1);
    }

    // Group 0 is drawn in pass 0 and group 1 in pass 1.
    void Register(u32 uId, s32 iCount, const char* pszFile = "BM_EFF_A", u32 uGroup = 0)
    {
        EffectRegisterDesc desc{uId, pszFile, iCount, uGroup};
        EffectRegisterInstances(desc);
    }

    static s32 Play(u32 uId, u32 uGroupKey = 0, u8 bPersistent = 0, u32 uPriority = 16)
    {
        CBm3PlayDesc desc;
        desc.uEffectId = uId;
        desc.uGroupKey = uGroupKey;
        desc.bPersistent = bPersistent;
        desc.uDrawPriority = uPriority;
        return EffectPlay(desc);
    }

    // Not usable after a device loss until the effect is registered again, because the record's
    // instance pointer is null meanwhile.
    static StubInstance* Inst(s32 iIndex) { return StubOf(EffectGetRecord(iIndex)->pInstance); }

    void* m_pHeap0 = nullptr;
    void* m_pHeap1 = nullptr;
    int m_shaderBank = 0;
};
