// The effect-file index: header facts, the tree, slots and tables, and the
// damaged files it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/runtime/bm3_file.h"
#include "effect_test_kit.h"
#include "tools/effect_file_writer.h"

namespace {

// Root with a quad emitter (two affectors below it) and a sub-effect reference.
Bm3FileDesc SampleFile()
{
    // Nodes are laid out parent first, so layout.nodeOffsets counts root 0, quad 1, gravity 2,
    // drag 3, reference 4. The tree test and the damage rows index by those numbers, so adding or
    // moving a node here shifts them.
    Bm3FileDesc d;
    d.uDuration = 10;
    d.fBaseScale = 2.5f;
    d.iPreRollCount = 3;
    d.uDrawRecordForm = 1;
    // Two texture names, one effect name and no model name, so the table tests cover a list, a
    // single entry and an empty table.
    d.names[BM3_NAMES_TEXTURE] = {"spark", "@backbuffer0"};
    d.names[BM3_NAMES_EFFECT] = {"sub"};
    d.params.push_back({std::string("speed"), 1, std::nullopt, std::nullopt, 0x1234});
    d.params.push_back({std::string("label"), BM3_PARAM_STRING, std::string("hello"), std::nullopt, 0});
    d.root.SetName(0x20, "root");
    Bm3NodeDesc& quad = d.root.AddChild(BM3_NODE_QUAD);
    quad.SetName(0x20, "quad");
    quad.SetU32(324, 7);
    // The key count sits at 0x598 - 8 and the slot of the key data at 0x598. The keys hold 2.0 at
    // time 0 and 4.0 at time 1, so halfway the curve gives 2 + (4 - 2) * 0.5 = 3.
    quad.SetCurve(0x598 - 8, {{1, 0, 0, 2.0f, 0.0f}, {1, 0, 0, 4.0f, 1.0f}});
    quad.params.push_back({std::string("p"), BM3_PARAM_DATA_A, std::nullopt, std::vector<u8>{1, 2, 3, 4}, 0});
    quad.AddChild(BM3_NODE_GRAVITY).SetU8(56, 1);
    quad.AddChild(BM3_NODE_DRAG);
    d.root.AddChild(BM3_NODE_REFERENCE).SetName(0x30, "sub");
    return d;
}

// Nothing here calls Bm3FileRelocate: these facts come from the header alone and must be readable
// before the tree is parsed.
TEST(EffectFile, HeaderFacts)
{
    const std::vector<u8> image = WriteBm3File(SampleFile());
    CBm3File file(image.data(), image.size());
    ASSERT_TRUE(Bm3FileIsValid(&file));
    EXPECT_EQ(Bm3FileGetDuration(&file), 10u);
    // One unit of duration is 10000 ticks, so 10 becomes 100000.
    EXPECT_EQ(Bm3FileGetDurationTicks(&file), 100000);
    EXPECT_FLOAT_EQ(Bm3FileGetBaseScale(&file), 2.5f);
    EXPECT_EQ(Bm3FileGetPreRollCount(&file), 3);
    EXPECT_TRUE(Bm3FileIsDrawRecordForm(&file));
    EXPECT_FALSE(Bm3FileIsDrawRecordSort(&file));
    EXPECT_EQ(Bm3FileGetNameWidth(&file), 1u);
    EXPECT_EQ(Bm3FileGetStringBlock(&file), image.data() + file.Header().uStringBlock);

    // A null or foreign file answers the not-valid column.
    EXPECT_FALSE(Bm3FileIsValid(nullptr));
    EXPECT_EQ(Bm3FileGetDuration(nullptr), 0u);
    EXPECT_EQ(Bm3FileGetRootNode(nullptr), nullptr);
}

TEST(EffectFile, NameFormByte)
{
    // Only 0x40 to 0x7F means one byte per character. The cases sit on both sides of each edge,
    // and 0xC0 and 0xFF show that testing bit 0x40 alone is not enough: the top two bits must be
    // exactly 01.
    const struct {
        u8 uForm;
        u32 uWidth;
    } cases[] = {{0x40, 1}, {0x7F, 1}, {0x00, 2}, {0x3F, 2}, {0x80, 2}, {0xC0, 2}, {0xFF, 2}};
    for (const auto& c : cases) {
        Bm3FileDesc d = SampleFile();
        d.uNameForm = c.uForm;
        const std::vector<u8> image = WriteBm3File(d);
        CBm3File file(image.data(), image.size());
        EXPECT_EQ(Bm3FileGetNameWidth(&file), c.uWidth) << "form " << int(c.uForm);
        ASSERT_TRUE(Bm3FileRelocate(&file)) << "form " << int(c.uForm);
        // 16-bit names are read as code units up to a zero unit.
        const char* pName = Bm3FileGetTextureName(&file, 0);
        ASSERT_NE(pName, nullptr);
        EXPECT_EQ(pName[0], 's');
        // The pointer leads to the raw name bytes. "spark" starts 's', 'p' in the narrow form and
        // 's', 0 in the wide one, where the low byte of each unit comes first.
        EXPECT_EQ(pName[1], c.uWidth == 1 ? 'p' : '\0');
    }
}

TEST(EffectFile, TreeAfterOneParse)
{
    Bm3FileLayout layout;
    const std::vector<u8> image = WriteBm3File(SampleFile(), &layout);
    CBm3File file(image.data(), image.size());
    EXPECT_EQ(Bm3FileGetRootNode(&file), nullptr) << "no tree before the parse";
    EXPECT_FALSE(Bm3FileIsRelocated(&file));
    ASSERT_TRUE(Bm3FileRelocate(&file));
    EXPECT_TRUE(Bm3FileIsRelocated(&file));

    const Bm3FileNode* pRoot = Bm3FileGetRootNode(&file);
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->uFileOffset, 96u);
    // The node points into the caller's buffer instead of holding a copy, so the image has to
    // outlive the file object and every node taken from it.
    EXPECT_EQ(pRoot->pRecord, image.data() + 96);
    EXPECT_STREQ(file.GetNodeName(pRoot, 0x20), "root");
    // The sample never sets the name slot at 0x28, and an unset slot reads as null, not as an
    // empty string.
    EXPECT_EQ(file.GetNodeName(pRoot, 0x28), nullptr);
    ASSERT_EQ(pRoot->uChildCount, 2u);
    // The count includes the root: root, quad, gravity, drag and reference.
    EXPECT_EQ(file.GetNodeCount(), 5u);

    const Bm3FileNode* pQuad = file.GetChild(pRoot, 0);
    const Bm3FileNode* pRef = file.GetChild(pRoot, 1);
    ASSERT_NE(pQuad, nullptr);
    ASSERT_NE(pRef, nullptr);
    // An index equal to the child count is already out of range and answers null.
    EXPECT_EQ(file.GetChild(pRoot, 2), nullptr);
    EXPECT_EQ(pQuad->uType, BM3_NODE_QUAD);
    EXPECT_EQ(pQuad->uFileOffset, layout.nodeOffsets[1]);
    // The second child starts after the first child's whole subtree.
    EXPECT_EQ(pRef->uFileOffset, layout.nodeOffsets[4]);
    // Records follow each other without gaps. The two affector records take 136 + 104 = 240 bytes
    // after the quad's own, so a sibling can only be found by walking past all descendants of the
    // one before it.
    EXPECT_EQ(pRef->uFileOffset, pQuad->uFileOffset + pQuad->uRecordSize + 136 + 104);
    EXPECT_STREQ(file.GetNodeName(pRef, 0x30), "sub");
    EXPECT_EQ(file.GetChild(pQuad, 0)->uType, BM3_NODE_GRAVITY);
    EXPECT_EQ(file.GetChild(pQuad, 1)->uType, BM3_NODE_DRAG);
    EXPECT_EQ(file.GetField<u8>(file.GetChild(pQuad, 0), 56), 1);
    EXPECT_EQ(file.GetField<u32>(pQuad, 324), 7u);
    // The third argument is the fallback. An offset equal to the record size is the first one
    // outside the record, so the fallback 99 comes back instead of bytes of the next node.
    EXPECT_EQ(file.GetField<u32>(pQuad, pQuad->uRecordSize, 99u), 99u) << "a field past the record";

    // A curve read in place: its keys' id is their offset in the file.
    const CBm3Curve curve = file.GetCurve(pQuad, 0x598 - 8);
    EXPECT_EQ(curve.KeyCount(), 2u);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 3.0f);
    EXPECT_EQ(file.GetCurve(pQuad, 0x5A8 - 8).KeyCount(), 0u) << "a null slot is an empty curve";

    // A second parse is a no-op: the same index, the image untouched.
    const std::vector<u8> before = image;
    ASSERT_TRUE(Bm3FileRelocate(&file));
    EXPECT_EQ(Bm3FileGetRootNode(&file), pRoot);
    EXPECT_EQ(file.GetNodeCount(), 5u);
    EXPECT_EQ(image, before);
}

TEST(EffectFile, NameAndParameterTables)
{
    const std::vector<u8> image = WriteBm3File(SampleFile());
    CBm3File file(image.data(), image.size());
    ASSERT_TRUE(Bm3FileRelocate(&file));
    EXPECT_EQ(Bm3FileGetTextureNameCount(&file), 2);
    EXPECT_STREQ(Bm3FileGetTextureName(&file, 1), "@backbuffer0");
    // The index is signed, so both ends need a check: -1 and the count itself, 2, give null.
    EXPECT_EQ(Bm3FileGetTextureName(&file, -1), nullptr);
    EXPECT_EQ(Bm3FileGetTextureName(&file, 2), nullptr);
    EXPECT_STREQ(Bm3FileGetEffectName(&file, 0), "sub");
    EXPECT_EQ(Bm3FileGetModelNameCount(&file), 0);
    EXPECT_EQ(Bm3FileGetModelName(&file, 0), nullptr);

    const Bm3ArrayRef params = Bm3FileGetParamTable(&file);
    ASSERT_EQ(params.uCount, 2u);
    Bm3ParamView view;
    ASSERT_TRUE(file.GetParam(params, 0, &view));
    EXPECT_STREQ(view.pszName, "speed");
    EXPECT_EQ(view.uInline, 0x1234u) << "an inline value stays as stored";
    ASSERT_TRUE(file.GetParam(params, 1, &view));
    EXPECT_STREQ(view.pszString, "hello");
    EXPECT_FALSE(file.GetParam(params, 2, &view));

    // A node has a parameter table of its own, apart from the file's table above, but the same
    // GetParam reads both.
    const Bm3ArrayRef quadParams = file.GetNodeParamTable(file.GetChild(Bm3FileGetRootNode(&file), 0));
    ASSERT_EQ(quadParams.uCount, 1u);
    ASSERT_TRUE(file.GetParam(quadParams, 0, &view));
    ASSERT_NE(view.pData, nullptr);
    EXPECT_EQ(view.pData[3], 4);
}

TEST(EffectFile, SlotOffsetZeroIsTheBlockStart)
{
    Bm3FileDesc d = SampleFile();
    Bm3FileLayout layout;
    std::vector<u8> image = WriteBm3File(d, &layout);
    // The root's third name slot at 0: the first name of the string block.
    PutAt(&image, layout.nodeOffsets[0] + 0x30, Bm3Slot{0, 0});
    // Offset 0 is a real position and must not be taken for an unset slot, which gives null
    // instead.
    CBm3File file(image.data(), image.size());
    ASSERT_TRUE(Bm3FileRelocate(&file));
    // Pointers are compared, not text, so an equal name stored elsewhere in the block would not
    // pass.
    EXPECT_EQ(reinterpret_cast<const u8*>(file.GetNodeName(Bm3FileGetRootNode(&file), 0x30)),
              image.data() + layout.uStringBlock);
}

// One damaged file per row; each must be refused without reading outside it.
struct Damage {
    const char* pszWhat;
    // A plain function pointer, so the rows' lambdas cannot capture anything. The layout they get
    // describes the undamaged file.
    void (*apply)(std::vector<u8>* pImage, const Bm3FileLayout& layout);
};

// Within a node record the rows patch the type at +0, the record size at +4, the child count at
// +0x08, the child list's count at +0x10 and its slot at +0x18. Offsets near the top of the range
// also probe for wraparound: in 32 bits 0xFFFFFFF0 + 0x20 is 0x10, which would look in range.
const Damage DAMAGES[] = {
    {"bad magic", [](std::vector<u8>* p, const Bm3FileLayout&) { PutAt<u32>(p, 0, 0x12345678); }},
    {"bad version", [](std::vector<u8>* p, const Bm3FileLayout&) { PutAt<u32>(p, 4, 0x01030102); }},
    {"cut inside the header", [](std::vector<u8>* p, const Bm3FileLayout&) { p->resize(60); }},
    {"cut inside the tree", [](std::vector<u8>* p, const Bm3FileLayout& l) { p->resize(l.nodeOffsets[2] + 8); }},
    {"string block past the end", [](std::vector<u8>* p, const Bm3FileLayout&) { PutAt<u32>(p, 88, 0x7FFFFFF0); }},
    {"name slot past its block",
     [](std::vector<u8>* p, const Bm3FileLayout& l) { PutAt(p, l.nodeOffsets[1] + 0x20, Bm3Slot{0x00FFFFFF, 0}); }},
    {"data slot past its block",
     [](std::vector<u8>* p, const Bm3FileLayout& l) { PutAt(p, l.nodeOffsets[1] + 0x278, Bm3Slot{0x00FFFFFF, 0}); }},
    {"child list past its block",
     [](std::vector<u8>* p, const Bm3FileLayout& l) { PutAt(p, l.nodeOffsets[0] + 0x18, Bm3Slot{0xFFFFFFF0, 0}); }},
    {"child list count differs",
     [](std::vector<u8>* p, const Bm3FileLayout& l) { PutAt<u32>(p, l.nodeOffsets[0] + 0x10, 3); }},
    {"child count runs past the end",
     [](std::vector<u8>* p, const Bm3FileLayout& l) {
         // Both counts change together. With only one changed, the file would already be refused
         // because the two differ, as in the row above, and the missing third child would go
         // untested.
         PutAt<u32>(p, l.nodeOffsets[0] + 0x08, 3);
         PutAt<u32>(p, l.nodeOffsets[0] + 0x10, 3);
     }},
    {"unknown type 16", [](std::vector<u8>* p, const Bm3FileLayout& l) { PutAt<u32>(p, l.nodeOffsets[2], 16); }},
    {"unknown type 1", [](std::vector<u8>* p, const Bm3FileLayout& l) { PutAt<u32>(p, l.nodeOffsets[1], 1); }},
    {"unknown type 18", [](std::vector<u8>* p, const Bm3FileLayout& l) { PutAt<u32>(p, l.nodeOffsets[4], 18); }},
    {"record below its layout",
     [](std::vector<u8>* p, const Bm3FileLayout& l) { PutAt<u32>(p, l.nodeOffsets[1] + 4, 0x400); }},
    {"record past the end",
     [](std::vector<u8>* p, const Bm3FileLayout& l) { PutAt<u32>(p, l.nodeOffsets[4] + 4, 0x7FFFFFFF); }},
    {"root of another type", [](std::vector<u8>* p, const Bm3FileLayout&) { PutAt<u32>(p, 96, 17); }},
    {"unterminated name",
     [](std::vector<u8>* p, const Bm3FileLayout& l) {
         // The last name of the string block loses its terminator, which
         // is also the block's last byte.
         (*p)[l.uDataBlock - 1] = 'x';
     }},
    {"name index past its block",
     [](std::vector<u8>* p, const Bm3FileLayout&) { PutAt<s32>(p, 16, 0x01000000); }},
    {"parameter table past its block",
     [](std::vector<u8>* p, const Bm3FileLayout& l) { PutAt<u32>(p, l.uDataBlock + 0, 0x00100000); }},
};

TEST(EffectFile, DamagedFilesAreRefused)
{
    Bm3FileLayout layout;
    const std::vector<u8> good = WriteBm3File(SampleFile(), &layout);
    {
        // The base file has to parse first, otherwise every row below could pass for a reason
        // unrelated to its damage.
        CBm3File file(good.data(), good.size());
        ASSERT_TRUE(Bm3FileRelocate(&file)) << "the undamaged file";
    }
    for (const Damage& damage : DAMAGES) {
        // Each row starts from a fresh copy, so damage does not add up and the offsets in layout
        // stay right.
        std::vector<u8> image = good;
        damage.apply(&image, layout);
        // A copy of exactly the damaged size, so a read past it is caught.
        std::vector<u8> exact(image.begin(), image.end());
        // Shrinking a vector keeps its old allocation, so after a cut to 60 bytes the image would
        // still own the memory behind the cut and a memory checker could miss a read there.
        CBm3File file(exact.data(), exact.size());
        EXPECT_FALSE(Bm3FileRelocate(&file)) << damage.pszWhat;
        // A refused file must not expose a partly built tree: the root stays null and the node
        // count 0 even when the damage lies in a late node.
        EXPECT_EQ(Bm3FileGetRootNode(&file), nullptr) << damage.pszWhat;
        EXPECT_EQ(file.GetNodeCount(), 0u) << damage.pszWhat;
    }
}

TEST(EffectFile, DeepAndWideTreesAreBounded)
{
    // A chain deeper than the limit.
    Bm3FileDesc deep;
    Bm3NodeDesc* pNode = &deep.root;
    // With the root at depth 0, the <= adds MAX_DEPTH + 1 nodes in a chain, so the last one lies a
    // single level beyond the limit.
    for (u32 i = 0; i <= CBm3File::MAX_DEPTH; ++i) {
        pNode = &pNode->AddChild(BM3_NODE_REFERENCE);
    }
    std::vector<u8> image = WriteBm3File(deep);
    CBm3File tooDeep(image.data(), image.size());
    EXPECT_FALSE(Bm3FileRelocate(&tooDeep));

    // One level less is accepted.
    Bm3FileDesc ok;
    pNode = &ok.root;
    for (u32 i = 0; i < CBm3File::MAX_DEPTH; ++i) {
        pNode = &pNode->AddChild(BM3_NODE_REFERENCE);
    }
    // Assigning a new image replaces the buffer tooDeep was built on, so tooDeep must not be
    // queried from here on.
    image = WriteBm3File(ok);
    CBm3File deepest(image.data(), image.size());
    EXPECT_TRUE(Bm3FileRelocate(&deepest));
    // MAX_DEPTH references plus the root.
    EXPECT_EQ(deepest.GetNodeCount(), CBm3File::MAX_DEPTH + 1);

    // A huge child count is refused before anything is reserved for it.
    Bm3FileLayout layout;
    image = WriteBm3File(Bm3FileDesc{}, &layout);
    // The file holds a lone root at offset 96. Both counts get the same value so that a mismatch
    // between them cannot be the reason for the refusal.
    PutAt<u32>(&image, 96 + 0x08, 0xFFFFFFFF);
    PutAt<u32>(&image, 96 + 0x10, 0xFFFFFFFF);
    CBm3File wide(image.data(), image.size());
    EXPECT_FALSE(Bm3FileRelocate(&wide));
}

TEST(EffectFile, ArraysAreCheckedAgainstTheBlock)
{
    Bm3FileDesc d;
    Bm3NodeDesc& quad = d.root.AddChild(BM3_NODE_QUAD);
    quad.SetCurve(0x598 - 8, {{1, 0, 0, 1.0f, 0.0f}});
    Bm3FileLayout layout;
    std::vector<u8> image = WriteBm3File(d, &layout);
    // The curve claims more keys than the data block holds: read as empty.
    PutAt<u32>(&image, layout.nodeOffsets[1] + 0x598 - 8, 0x10000);
    CBm3File file(image.data(), image.size());
    // An oversized key count does not fail the parse, unlike an oversized parameter table. It is
    // checked when the curve is read, so one bad curve leaves the rest of the tree usable.
    ASSERT_TRUE(Bm3FileRelocate(&file));
    const Bm3FileNode* pQuad = file.GetChild(Bm3FileGetRootNode(&file), 0);
    EXPECT_EQ(file.GetCurve(pQuad, 0x598 - 8).KeyCount(), 0u);
    // The last argument is a size in bytes. A key takes 20, so 0x10000 keys would need 1310720
    // bytes, far more than the block has.
    EXPECT_EQ(file.GetNodeData(pQuad, 0x598, 20 * 0x10000), nullptr);
    // The slot itself is still good: asking for the one key really stored succeeds, so it is the
    // size that made the call above fail.
    EXPECT_NE(file.GetNodeData(pQuad, 0x598, 20), nullptr);
}

}  // namespace
