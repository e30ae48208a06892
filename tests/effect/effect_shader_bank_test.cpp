// The material shader bank: rows, shared programs, the bank block's checks.
#include "runtime_fixture.h"

#include "effect/runtime/bm3_shader_bank.h"
#include "platform/shader_tokens.h"

#include <cstring>

namespace {

// One emitter record of a file, parsed.
struct LoadedEmitter {
    // The parsed file is attached to this vector's memory, so the vector must live as long as the
    // file and must not be resized. Copying a LoadedEmitter would leave the copy's file and node
    // tied to the source's bytes.
    std::vector<u8> image;
    CBm3File file;
    const Bm3FileNode* pNode = nullptr;

    explicit LoadedEmitter(const Bm3NodeDesc& node)
    {
        Bm3FileDesc d;
        d.root.children.push_back(node);
        image = WriteBm3File(d);
        file.Attach(image.data(), image.size());
        // A gtest ASSERT cannot be used in a constructor, so a failed relocation is recorded and
        // construction carries on to the node lookup.
        EXPECT_TRUE(file.Relocate());
        pNode = file.GetChild(file.GetRootNode(), 0);
    }

    // The result holds pointers into this object and to the caller's model, so both must outlive
    // it. The kind comes from the caller, not from the node, which lets one node be tried as
    // several kinds. The point-sprite flag and the program start at zero for the tests to set.
    Bm3MaterialDesc Desc(u32 uKind, const void* pModel = nullptr) const
    {
        return Bm3MaterialDesc{uKind, &file, pNode, pModel, 0, 0, nullptr};
    }
};

// Second-layer mode and second texture are set independently, so a caller can build a material
// that asks for a layer it has no texture for.
Bm3NodeDesc Sprite(bool bTexture, u32 uLayer2Mode, bool bLayer2Texture, u8 uVariant = 0)
{
    Bm3NodeDesc n(BM3_NODE_SPRITE);
    if (bTexture) n.SetName(64, "tex1");
    if (bLayer2Texture) n.SetName(80, "tex2");
    n.SetU32(1696, uLayer2Mode);
    n.SetU8(225, uVariant);
    return n;
}

TEST(Bm3ShaderRows, SpriteAndMeshMaterialsSelectTheirRanges)
{
    const LoadedEmitter plain(Sprite(true, 0, false));
    const LoadedEmitter mode1(Sprite(true, 1, true));
    const LoadedEmitter incomplete(Sprite(true, 2, false));
    // The lambda returns a temporary that is built directly in the constant, with no copy, so the
    // file's pointers stay with their own image.
    const LoadedEmitter soft = [] {
        Bm3NodeDesc n = Sprite(true, 0, false, 1);
        n.SetU8(230, 1);
        n.SetF32(456, 0.5f);
        return LoadedEmitter(n);
    }();
    EXPECT_EQ(Bm3SelectRowIndex(plain.Desc(1)), 224);
    EXPECT_EQ(Bm3SelectRowIndex(mode1.Desc(1)), 320);
    // The first texture is present here, but mode 2 lacks its second one, and that is enough to
    // drop the whole material to the untextured rows.
    EXPECT_LT(Bm3SelectRowIndex(incomplete.Desc(1)), 32);  // untextured
    // The variant byte adds the 1, while the byte at 230 and the float at 456 together add the 2
    // and the 4, giving row 231.
    EXPECT_EQ(Bm3SelectRowIndex(soft.Desc(1)), 224 + 1 + 2 + 4);

    // The point-sprite flag overrides the sprite range but keeps the texture decision: the
    // textured material goes to 2242 with format 8, the incomplete one to 2240 with format 7.
    Bm3MaterialDesc sprite = plain.Desc(1);
    sprite.uPointSprite = 1;
    EXPECT_EQ(Bm3SelectRowIndex(sprite), 2242);
    EXPECT_EQ(Bm3SelectShaderRow(sprite).iFormat, 8);
    sprite = incomplete.Desc(1);
    sprite.uPointSprite = 1;
    EXPECT_EQ(Bm3SelectRowIndex(sprite), 2240);
    EXPECT_EQ(Bm3SelectShaderRow(sprite).iFormat, 7);

    // A mesh emitter without texture names, textured by its model.
    const std::vector<u8> textured = SmallModel(1, "skin");
    const std::vector<u8> bare = SmallModel(1);
    const LoadedEmitter mesh{Bm3NodeDesc(BM3_NODE_MESH)};
    EXPECT_GE(Bm3SelectRowIndex(mesh.Desc(4, textured.data())), 1344);
    EXPECT_EQ(Bm3SelectRowIndex(mesh.Desc(4, bare.data())), 448);

    const LoadedEmitter point{Bm3NodeDesc(BM3_NODE_POINT)};
    EXPECT_EQ(Bm3SelectRowIndex(point.Desc(2)), 2240);
    // Same node, different kind: kind 3 has no row. The row lookup still returns a value, filled
    // with -1, so callers test the shader index.
    EXPECT_EQ(Bm3SelectRowIndex(point.Desc(3)), -1);
    EXPECT_EQ(Bm3SelectShaderRow(point.Desc(3)).iVertexShader, -1);
}

TEST(Bm3ShaderRows, EveryUsableRowNamesABankShaderAndVariantsSharePairs)
{
    u32 uUsable = 0;
    for (u32 r = 0; r < BM3_PERMUTATION_ROWS; ++r) {
        const Bm3PermutationRow row = Bm3GetPermutationRow(r);
        // Flipping the lowest bit pairs row 224 with 225 and back. That bit is the variant, so
        // both rows must name the same shaders and format.
        const Bm3PermutationRow twin = Bm3GetPermutationRow(r ^ 1);
        EXPECT_EQ(row.iVertexShader, twin.iVertexShader) << r;
        EXPECT_EQ(row.iPixelShader, twin.iPixelShader) << r;
        EXPECT_EQ(row.iFormat, twin.iFormat) << r;
        // A negative vertex shader marks an unusable row. The twin checks above still cover it,
        // but it is not counted and its ranges are not tested.
        if (row.iVertexShader < 0) {
            continue;
        }
        ++uUsable;
        EXPECT_LT(row.iVertexShader, static_cast<s32>(BM3_BANK_VERTEX_SHADERS)) << r;
        EXPECT_LT(row.iPixelShader, static_cast<s32>(BM3_BANK_PIXEL_SHADERS)) << r;
        EXPECT_EQ(row.iExtra, 0) << r;
        // The vertex format must suit the row's range: 0 to 3 for sprites, 4 to 6 for meshes, 7
        // and 8 for point sprites.
        const s32 iFirst = r < BM3_ROW_MESH ? 0 : (r < BM3_ROW_POINT_SPRITE ? 4 : 7);
        const s32 iLast = r < BM3_ROW_MESH ? 3 : (r < BM3_ROW_POINT_SPRITE ? 6 : 8);
        EXPECT_GE(row.iFormat, iFirst) << r;
        EXPECT_LE(row.iFormat, iLast) << r;
    }
    EXPECT_EQ(uUsable, 256u + 512u + 4u);  // sprite, mesh and point-sprite rows
    EXPECT_EQ(Bm3GetPermutationRow(BM3_PERMUTATION_ROWS).iFormat, -1);

    const u32 auBytes[9] = {16, 40, 64, 100, 28, 36, 36, 24, 24};
    // Byte size by element type. The element sizes of a format must add up to its whole vertex
    // size, 40 for format 1, so padding or a dropped element shows as a wrong sum.
    static const u32 s_aElemBytes[5] = {4, 8, 12, 16, 4};
    for (u32 f = 0; f < 9; ++f) {
        Bm3VertexElement e[BM3_MAX_VERTEX_ELEMENTS];
        const u32 n = Bm3BuildVertexElements(f, e);
        u32 uSum = 0;
        for (u32 i = 0; i < n; ++i) uSum += s_aElemBytes[e[i].uType];
        EXPECT_EQ(uSum, auBytes[f]) << "format " << f;
        EXPECT_EQ(Bm3VertexFormatBytes(f), auBytes[f]);
    }
    Bm3VertexElement e[BM3_MAX_VERTEX_ELEMENTS];
    EXPECT_EQ(Bm3BuildVertexElements(9, e), 0u);
}

class Bm3ShaderBankTest : public RuntimeTest {};

TEST_F(Bm3ShaderBankTest, EmittersOnOnePairShareOneProgram)
{
    ASSERT_TRUE(Init());
    const LoadedEmitter a(Sprite(true, 0, false, 0));
    const LoadedEmitter b(Sprite(true, 0, false, 1));  // differs only in the variant bit
    const LoadedEmitter c(Sprite(false, 0, false));
    Bm3MaterialDesc da = a.Desc(1), db = b.Desc(1), dc = c.Desc(1);
    Bm3ShaderProgram* pA = Bm3BindMaterial(Bm3Global().bank, Renderer(), &da);
    Bm3ShaderProgram* pB = Bm3BindMaterial(Bm3Global().bank, Renderer(), &db);
    Bm3ShaderProgram* pC = Bm3BindMaterial(Bm3Global().bank, Renderer(), &dc);
    ASSERT_NE(pA, nullptr);
    EXPECT_EQ(pA, pB);
    // Two binds landed on this pair, from rows 224 and 225. The third material uses another pair
    // and leaves the count alone.
    EXPECT_EQ(pA->uRefCount, 2u);
    EXPECT_NE(pA, pC);
    const Bm3PermutationRow row = Bm3SelectShaderRow(da);
    EXPECT_EQ(pA->uKey, static_cast<u32>(row.iVertexShader) << 16 | static_cast<u32>(row.iPixelShader));
    EXPECT_EQ(db.pProgram, pA);

    const LoadedEmitter point{Bm3NodeDesc(BM3_NODE_POINT)};
    Bm3MaterialDesc none = point.Desc(3);
    EXPECT_EQ(Bm3BindMaterial(Bm3Global().bank, Renderer(), &none), nullptr);
    // One release per successful bind: the shared program appears twice in this list and so loses
    // both references. The failed bind returned null and has nothing to release.
    for (Bm3ShaderProgram* p : {pA, pB, pC}) {
        Bm3ReleaseShaderProgram(p);
    }
    EXPECT_TRUE(Bm3ListIsEmpty(&Renderer()->programs));
}

TEST(Bm3ShaderBankBlock, SectionsAreCheckedAgainstTheBlock)
{
    const std::vector<u8> good = WriteEffectShaderBank();
    Bm3ShaderBank bank;
    ASSERT_TRUE(Bm3ShaderBankParse(good.data(), static_cast<u32>(good.size()), &bank));
    EXPECT_EQ(bank.aSections[0].uCount, BM3_BANK_VERTEX_SHADERS);
    EXPECT_EQ(bank.aSections[1].uCount, BM3_BANK_PIXEL_SHADERS);
    EXPECT_EQ(bank.aSections[2].uCount, 0u);
    const void* pTokens = nullptr;
    u32 uSize = 0;
    ASSERT_TRUE(Bm3ShaderBankGet(bank, 1, 435, &pTokens, &uSize));
    EXPECT_EQ(std::vector<u8>(static_cast<const u8*>(pTokens), static_cast<const u8*>(pTokens) + uSize),
              MakeEffectBankShader(1, 435));
    // Index 435 is the last pixel shader, so 436 is the first one past the end.
    EXPECT_FALSE(Bm3ShaderBankGet(bank, 1, 436, &pTokens, &uSize));

    // A block given with more bytes than the sections take is fine.
    std::vector<u8> longer = good;
    longer.resize(good.size() + 1024);
    EXPECT_TRUE(Bm3ShaderBankParse(longer.data(), static_cast<u32>(longer.size()), &bank));
    EXPECT_EQ(bank.uBytes, good.size());

    // Overwrites four bytes in a fresh copy of the good block, so a rejection can be put down to
    // that single field.
    auto damaged = [&](size_t uAt, u32 uValue) {
        std::vector<u8> b = good;
        std::memcpy(b.data() + uAt, &uValue, 4);
        return b;
    };
    // 110 entries of 12 bytes take 1320 bytes, and the table occupies 1328. The data size must be
    // read here, before the loop below passes the same bank to parses that fail.
    const u32 uSection1 = 16 + 1328 + static_cast<u32>(bank.aSections[0].uDataSize);  // head + table of 110
    // Entry 5 starts at 16 + 60 = 76. The size 0xFFFFFFF0 plus a 16-byte head wraps to 0 in 32
    // bits, so a bounds check on a wrapped sum would accept it. A table of 12 bytes has room for
    // one entry.
    const std::vector<std::vector<u8>> bad = {
        damaged(8, 0x7FFFFFFF),                    // section 0 data runs past the block
        damaged(uSection1 + 4, 0xFFFFFFF0),        // section 1 table runs past the block
        damaged(16 + 12 * 5, 4),                   // entry 5 of section 0 names another position
        damaged(16 + 12 * 5 + 8, 0x10000000),      // entry 5 runs past its data
        damaged(4, 12),                            // a table too small for its count
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(Bm3ShaderBankParse(bad[i].data(), static_cast<u32>(bad[i].size()), &bank)) << i;
    }
    // One byte short is already too short, as the sections use the good block to its last byte.
    EXPECT_FALSE(Bm3ShaderBankParse(good.data(), static_cast<u32>(good.size() - 1), &bank));
    EXPECT_FALSE(Bm3ShaderBankParse(nullptr, 0, &bank));
}

}  // namespace

TEST(Bm3ShaderBankPrograms, EveryShaderIsAProgramOfItsKindWithTheSharedConstantTable)
{
    const auto contains = [](const std::vector<u8>& tokens, const char* psz) {
        // Built from iterators, the string keeps zero bytes, so the search covers the whole token
        // stream instead of stopping at the first zero.
        const std::string s(tokens.begin(), tokens.end());
        return s.find(psz) != std::string::npos;
    };
    for (u32 uSection : {0u, 1u}) {
        const u32 uCount = uSection == 0 ? BM3_BANK_VERTEX_SHADERS : BM3_BANK_PIXEL_SHADERS;
        for (u32 i = 0; i < uCount; ++i) {
            SCOPED_TRACE(testing::Message() << "section " << uSection << " shader " << i);
            const std::vector<u8> t = MakeEffectBankShader(uSection, i);
            plat::ShaderInfo info{};
            ASSERT_EQ(plat::ValidateShaderTokens(t.data(), t.size(), uSection == 0 ? plat::SHADER_VERTEX
                                                                                   : plat::SHADER_PIXEL,
                                                 &info),
                      plat::RESULT_OK)
                << EffectBankShaderSource(uSection, i);
            EXPECT_GT(info.uInstructionCount, 2u);
            // Words 2 to 4 carry the tag, the section and the index. They make the bytes of every
            // bank shader differ, so a lookup that returned the wrong shader would fail a byte
            // comparison.
            u32 auHead[5];
            std::memcpy(auHead, t.data(), sizeof(auHead));
            EXPECT_EQ(auHead[2], BM3_BANK_SHADER_TAG);
            EXPECT_EQ(auHead[3], uSection);
            EXPECT_EQ(auHead[4], i);
            EXPECT_TRUE(contains(t, uSection == 0 ? "viewMat" : "colorScale"));
        }
    }
    // The table is constant data: rows follow the rule, the closing row is all -1.
    EXPECT_EQ(Bm3ShaderPermutationTable[BM3_PERMUTATION_ROWS], (std::array<s32, 4>{-1, -1, -1, -1}));
    // Rows 2241 and 2243 are the variant twins of 2240 and 2242, and the fourth value is the
    // vertex format they share.
    EXPECT_EQ(Bm3ShaderPermutationTable[2241][3], 7);
    EXPECT_EQ(Bm3ShaderPermutationTable[2243][3], 8);
}
