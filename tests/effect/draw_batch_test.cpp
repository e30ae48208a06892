// Draw-record ordering and the batching into an instance's command list.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "effect/runtime/bm3_draw_batch.h"
#include "effect/runtime/bm3_shader_bank.h"

namespace {

// Batches into draw slot 0 of a binding whose command and entry storage are members of the
// fixture, so tests can inspect the raw output after each call.
class Bm3Batching : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first: m_binding has no initializer of its own, and clearing it later would
        // wipe the slot set up below.
        std::memset(static_cast<void*>(&m_binding), 0, sizeof(m_binding));
        m_array = Bm3DrawCommandArray{m_aCommands, 16};
        m_binding.aDraw[0] = Bm3DrawArrays{&m_array, 0, m_aEntries, 16};
        m_desc = Desc();
    }

    Bm3DrawDesc Desc()
    {
        Bm3DrawDesc d{};
        d.blendMode = 1;
        d.sixVertexForm = 1;
        // Record turns vertices into bytes with the same 40, so the two must change together or
        // adjacent records stop being contiguous.
        d.vertexStride = 40;
        d.drawResource = &m_material;
        d.drawFloat0 = 0.5f;
        return d;
    }

    Bm3DrawRecord Record(u32 uKind, const void* pObject, u32 uOffsetVertices, u32 uCount = 6)
    {
        // Takes the start in vertices and stores it in bytes: vertex 6 becomes byte 240, exactly
        // where a six-vertex record at 0 ends.
        return Bm3DrawRecord{uKind, 0, pObject, 0, 0.0f, uOffsetVertices * 40, uCount};
    }

    // The vertex counts of the entries written, in command order.
    std::vector<u32> Counts(const std::vector<Bm3DrawRecord>& records)
    {
        // Restarts the slot, so each call stands alone. Commands and entries from earlier calls
        // stay in the arrays, which is why only those below uFilled are read.
        m_binding.aDraw[0].uFilled = 0;
        Bm3BatchDrawRecords(&m_binding, 0, records.data(), records.data() + records.size());
        std::vector<u32> counts;
        for (u32 i = 0; i < m_binding.aDraw[0].uFilled; ++i) {
            const Bm3DrawCommand& c = m_aCommands[i];
            // pValue is an entry only for BM3_CMD_ENTRY. Other commands show up as 1000 plus their
            // kind, which no vertex count used here reaches.
            counts.push_back(c.uKind == BM3_CMD_ENTRY ? static_cast<const Bm3DrawEntry*>(c.pValue)->uVertexCount
                                                      : 1000 + c.uKind);
        }
        return counts;
    }

    Bm3EffectBinding m_binding;
    Bm3DrawCommandArray m_array{};
    Bm3DrawCommand m_aCommands[16] = {};
    Bm3DrawEntry m_aEntries[16] = {};
    u32 m_uResource = 0x1234;
    // The program pointer is just the address of m_uResource. It serves for identity comparison
    // and must not be dereferenced as a program.
    Bm3MaterialDesc m_material{0, nullptr, nullptr, nullptr, 0, 0, reinterpret_cast<Bm3ShaderProgram*>(&m_uResource)};
    Bm3DrawDesc m_desc{};
};

TEST_F(Bm3Batching, ContiguousDrawsOfOneDescriptionMerge)
{
    // Runs at 0, 6 and 12 join into 18 vertices, and the kind-1 record joins the kind-0 ones.
    EXPECT_EQ(Counts({Record(0, &m_desc, 0), Record(0, &m_desc, 6), Record(1, &m_desc, 12)}),
              (std::vector<u32>{18}));
    // The first run ends at vertex 6 but the next starts at 7, so a new entry begins; the third
    // starts at 7 + 6 = 13 and extends it to 12.
    EXPECT_EQ(Counts({Record(0, &m_desc, 0), Record(0, &m_desc, 7), Record(0, &m_desc, 13)}),
              (std::vector<u32>{6, 12}));
    // A kind-3 record is never extended; a mergeable one may absorb it.
    EXPECT_EQ(Counts({Record(3, &m_desc, 0), Record(0, &m_desc, 6)}), (std::vector<u32>{6, 6}));
    EXPECT_EQ(Counts({Record(0, &m_desc, 0), Record(3, &m_desc, 6)}), (std::vector<u32>{12}));
    // Model and GPU commands pass through; records without a description are skipped.
    int model = 0;
    // The null records leave no trace. The last record starts where the earlier draw ended, yet
    // stays separate because command 1002 lies between them and merging would change the order.
    EXPECT_EQ(Counts({Record(4, &model, 0), Record(0, nullptr, 0), Record(5, nullptr, 0), Record(0, &m_desc, 0),
                      Record(5, &model, 6), Record(0, &m_desc, 6)}),
              (std::vector<u32>{1001, 6, 1002, 6}));
    EXPECT_EQ(Counts({}), (std::vector<u32>{}));

    // A reference to the first entry slot, so it shows what the Counts call below writes there.
    const Bm3DrawEntry& e = m_aEntries[0];
    Counts({Record(0, &m_desc, 2)});
    EXPECT_EQ(e.pDesc, &m_desc);
    EXPECT_EQ(e.uVertexOffset, 80u);
    EXPECT_EQ(e.uVertexStride, 40u);
    EXPECT_EQ(e.pProgram, m_material.pProgram);
    // The entry points into the description instead of holding the floats, so the description must
    // outlive the command list.
    EXPECT_EQ(e.pFloats, &m_desc.drawFloat1);
}

TEST_F(Bm3Batching, DescriptionsMatchFieldByField)
{
    Bm3NameRecord tex{};
    Bm3NameRecord otherTex{};
    Bm3DrawDesc a = Desc();
    a.texture0.pRecord = &tex;
    struct Case {
        const char* pszWhat;
        void (*pfnChange)(Bm3DrawDesc&, Bm3NameRecord*);
        bool bMatch;
    };
    // Each case changes one thing. drawByte3 and the texture's name do not count towards a match,
    // and floats may differ slightly: 0.0005 still matches, 0.002 does not.
    const Case cases[] = {
        {"same", [](Bm3DrawDesc&, Bm3NameRecord*) {}, true},
        {"drawByte3", [](Bm3DrawDesc& d, Bm3NameRecord*) { d.drawByte3 = 9; }, true},
        {"texture name", [](Bm3DrawDesc& d, Bm3NameRecord*) { d.texture0.pszName = "other"; }, true},
        {"float within 0.001", [](Bm3DrawDesc& d, Bm3NameRecord*) { d.drawVector1[2] += 0.0005f; }, true},
        {"float past 0.001", [](Bm3DrawDesc& d, Bm3NameRecord*) { d.drawFloat3 += 0.002f; }, false},
        {"stride", [](Bm3DrawDesc& d, Bm3NameRecord*) { d.vertexStride = 64; }, false},
        {"no resource", [](Bm3DrawDesc& d, Bm3NameRecord*) { d.drawResource = nullptr; }, false},
        {"blend", [](Bm3DrawDesc& d, Bm3NameRecord*) { d.blendMode = 2; }, false},
        {"byte 2", [](Bm3DrawDesc& d, Bm3NameRecord*) { d.drawByte2 = 1; }, false},
        {"texture bound elsewhere", [](Bm3DrawDesc& d, Bm3NameRecord* p) { d.texture0.pRecord = p; }, false},
        {"sampler word", [](Bm3DrawDesc& d, Bm3NameRecord*) { d.texture0.uFilter = 1; }, false},
        {"second layer only on one", [](Bm3DrawDesc& d, Bm3NameRecord* p) { d.texture1.pRecord = p; }, false},
    };
    // Makes otherTex differ from tex in its texture reference as well as its address; tex keeps a
    // null one.
    otherTex.pTextureRef = reinterpret_cast<Bm3TextureRef*>(&m_uResource);
    for (const Case& c : cases) {
        // A fresh copy for each case, so changes do not add up.
        Bm3DrawDesc b = a;
        c.pfnChange(b, &otherTex);
        EXPECT_EQ(Bm3DrawDescMatches(a, b), c.bMatch) << c.pszWhat;
    }
}

TEST(Bm3DrawOrder, SortsAscendingWithTolerancesAndIndexTies)
{
    std::vector<Bm3DrawRecord> records(5);
    const f32 afDepth[5] = {3.0f, 1.0005f, 2.0f, 1.0f, 0.5f};
    for (u32 i = 0; i < 5; ++i) records[i].fDepth = afDepth[i];
    std::vector<u32> order(5);
    std::iota(order.begin(), order.end(), 0u);
    // Only the index array is permuted; expectations look records up through it.
    Bm3SortDrawRecords(order.data(), 5, records.data());
    EXPECT_EQ(order, (std::vector<u32>{4, 1, 3, 2, 0}));  // 1.0005 and 1.0 tie: smaller index first

    std::vector<Bm3DeferredRecord> deferred(4);
    const f32 afKey[4] = {2.0f, 1.0f, 1.0004f, 1.0f};
    const f32 afSecond[4] = {0.0f, 5.0f, 5.0f, 3.0f};
    for (u32 i = 0; i < 4; ++i) {
        deferred[i].fKey = afKey[i];
        deferred[i].fSecondKey = afSecond[i];
    }
    std::vector<u32> keys(4);
    std::iota(keys.begin(), keys.end(), 0u);
    // Records 1, 2 and 3 tie on the first key within the tolerance. The second key puts 3 (3.0)
    // ahead, and 1 and 2 tie again, so the smaller index wins.
    Bm3SortDeferredByKeys(keys.data(), 4, deferred.data());
    EXPECT_EQ(keys, (std::vector<u32>{3, 1, 2, 0}));
    // Back to the identity order, so the second sort does not start from the first one's result.
    std::iota(keys.begin(), keys.end(), 0u);
    Bm3SortDeferredByKey(keys.data(), 4, deferred.data());
    EXPECT_EQ(keys[3], 0u);
    EXPECT_EQ(keys[2], 2u);  // 1.0004 is above 1.0 with no tolerance
}

TEST(Bm3DrawOrder, ManyRecordsEndSorted)
{
    std::vector<Bm3DrawRecord> records(300);
    for (u32 i = 0; i < records.size(); ++i) {
        // Depths are whole numbers from 0 to 96, far enough apart that the tolerance never joins
        // two different ones. Records i and i + 97 share a depth, so 300 records give many index
        // ties.
        records[i].fDepth = static_cast<f32>((i * 7919u) % 97u);
    }
    std::vector<u32> order(records.size());
    std::iota(order.begin(), order.end(), 0u);
    Bm3SortDrawRecords(order.data(), static_cast<u32>(order.size()), records.data());
    for (u32 i = 1; i < order.size(); ++i) {
        const f32 a = records[order[i - 1]].fDepth, b = records[order[i]].fDepth;
        // Strict on depth and then index, so an index appearing twice in a row would fail too.
        ASSERT_TRUE(a < b || (a == b && order[i - 1] < order[i])) << i;
    }
}

}  // namespace
