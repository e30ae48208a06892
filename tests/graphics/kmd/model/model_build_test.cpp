/*
 * Builds models from in-memory images and compares the result with values worked out by hand. A
 * test describes a model as a KmdDesc and either passes it to the fixture's Build or writes the
 * bytes with WriteKmdImage and calls MakeFromMemory itself. It then reads back group entries,
 * buffer contents and the count of held device resources. A build converts vertex data and marks
 * the magic inside the caller's image, and entries point into that image, so the bytes have to
 * outlive the model and serve one build. The two plain tests at ModelVertex call the conversion
 * and declaration helpers without a model.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

#include "graphics/ctexture.h"
#include "graphics/kmd/kmd_vertex.h"
#include "model_fixture.h"

namespace {

using ModelBuild = ModelTest;

// Copies the two bytes out instead of casting the pointer, so an odd offset or the aliasing rules
// cause no trouble. There is no range check: callers assert the buffer's size first, and uOffset +
// 2 must not exceed it.
u16 U16At(const std::vector<u8>& bytes, size_t uOffset)
{
    u16 u;
    std::memcpy(&u, bytes.data() + uOffset, 2);
    return u;
}

TEST_F(ModelBuild, BuildsGroupsEntriesBuffersAndTechniques)
{
    // The techniques have to be loaded before the build, because the entries already hold their
    // technique pointers when Build returns.
    LoadTechniques();
    CKmd_Toon* pModel = Build(QuadModel());
    ASSERT_TRUE(pModel->IsBuilt());
    EXPECT_TRUE(pModel->IsLoaded());
    EXPECT_FALSE(pModel->HasNodes());
    EXPECT_EQ(pModel->GetLoadState(), CKmd::LOAD_BUILT);
    EXPECT_FALSE(pModel->OwnsImage());
    ASSERT_EQ(pModel->GetGroupCount(), 1);

    const DrawGroupRecord* pGroup = pModel->GetGroup(0);
    // The quad's command list is one material command followed by one primitives command, and each
    // becomes one entry in the same order.
    ASSERT_EQ(pGroup->iEntryCount, 2);
    const DrawEntry& material = pGroup->pEntries[0];
    const DrawEntry& range = pGroup->pEntries[1];
    EXPECT_EQ(material.iKind, KMD_ENTRY_MATERIAL);
    EXPECT_EQ(material.iShaderIndex, TECH_TOON);
    // The UV0 bit depends on the material as well as the vertices: a material whose slot 0 names
    // no texture does not get it, as MaterialTexturesResolveThroughTheReferenceTable checks.
    EXPECT_EQ(material.uInputMask, KMD_INPUT_POSITION | KMD_INPUT_NORMAL | KMD_INPUT_UV0);
    EXPECT_EQ(TechniqueNumber(material.apTechnique[KMD_TECH_MAIN]), TECH_TOON);
    EXPECT_EQ(TechniqueNumber(material.apTechnique[KMD_TECH_SECOND]), 52);
    EXPECT_EQ(material.apTechnique[KMD_TECH_MAIN]->uVariant, 0) << "no colour, no skin";
    EXPECT_EQ(range.iKind, KMD_ENTRY_PRIMITIVES);
    // The range's smallest and largest vertex index are found at the build. A draw later takes its
    // vertex count from them: 3 - 0 + 1 = 4.
    EXPECT_EQ(range.uMinIndex, 0u);
    EXPECT_EQ(range.uMaxIndex, 3u);
    ASSERT_NE(range.pIndexBuffer, nullptr);
    const std::vector<u8> indices = IndexBytes(range.pIndexBuffer);
    // Two triangles of 16-bit indices: 6 x 2 = 12 bytes. Byte offset 6 is therefore index number 3
    // and byte offset 10 is index number 5, the last one.
    ASSERT_EQ(indices.size(), 12u);
    EXPECT_EQ(U16At(indices, 6), 2);
    EXPECT_EQ(U16At(indices, 10), 3);

    // Position takes 12 bytes, the packed normal 4 and the texture coordinates 4, which makes 20.
    // Four vertices then fill the 80 bytes checked below.
    EXPECT_EQ(pModel->GetStride(), 20u);
    EXPECT_EQ(pModel->GetDeclarationIndex(), 16);
    ASSERT_NE(pModel->GetVertexBuffer(), nullptr);
    const std::vector<u8> vertices = VertexBytes(pModel->GetVertexBuffer());
    ASSERT_EQ(vertices.size(), 80u);
    EXPECT_EQ(std::memcmp(vertices.data(), pModel->GetVertexData(), 80), 0) << "the buffer holds the converted data";

    // A build that asks for no particular number of instances has room for one and already counts
    // it as in use, with an identity matrix. Row 3 holds the translation.
    EXPECT_EQ(pModel->GetInstanceCapacity(), 1);
    EXPECT_EQ(pModel->GetInstancesInUse(), 1);
    Matrix44 m;
    pModel->GetInstanceMatrix(&m, 0);
    EXPECT_EQ(m.row[0].x, 1.0f);
    EXPECT_EQ(m.row[3].x, 0.0f);

    // The box's top grows by half: maximum y 2 becomes 3 and the centre's y 1.5.
    EXPECT_EQ(pModel->GetBounds().afMax[1], 3.0f);
    // Only the top moves. The bottom stays at 0, which gives the centre (0 + 3) / 2 = 1.5, and the
    // x extent keeps its value.
    EXPECT_EQ(pModel->GetBounds().afMin[1], 0.0f);
    EXPECT_EQ(pModel->GetBoundsCentre()[1], 1.5f);
    EXPECT_EQ(pModel->GetBounds().afMax[0], 1.0f);
}

// Conversion happens in place, so running it twice on the same bytes would spoil them. The mark
// written into the fourth magic byte is what makes a second build fail, whichever model object
// asks for it.
TEST_F(ModelBuild, AnImageBuildsOnce)
{
    std::vector<u8> image = WriteKmdImage(QuadModel());
    CKmd first;
    ASSERT_EQ(first.MakeFromMemory(image.data(), s32(image.size()), 0, 1), 0);
    EXPECT_EQ(image[3], u8(KMD_BUILT_MARK));

    CKmd second;
    // The image pointer is taken before the mark is noticed, which is why this model reports
    // loaded but not built. Callers have to test IsBuilt, or the return value, rather than
    // IsLoaded.
    EXPECT_EQ(second.MakeFromMemory(image.data(), s32(image.size()), 0, 1), -1);
    EXPECT_TRUE(second.IsLoaded()) << "a failed build keeps the image pointer";
    EXPECT_FALSE(second.IsBuilt());
    EXPECT_EQ(second.GetGroupCount(), 0);
    EXPECT_EQ(second.DrawGroup(0), -1);
    EXPECT_EQ(second.CreateDeviceObjects(), -1) << "nothing to re-create";
    EXPECT_EQ(second.ReleaseDeviceObjects(), -1);
    // MakeFromMemory drops what the model held before it looks at the new image. A failed call
    // therefore leaves the model empty instead of keeping the earlier build.
    EXPECT_EQ(first.MakeFromMemory(image.data(), s32(image.size()), 0, 1), -1) << "nor by the same model";
    EXPECT_EQ(first.GetVertexBuffer(), nullptr) << "the earlier build is given back";
}

// Unlike the damaged images further down, this one passes the checks and is marked before the
// build gives up, so the same bytes cannot be tried again.
TEST_F(ModelBuild, AZeroVertexCountFailsAfterTheImageIsTaken)
{
    KmdDesc d = QuadModel();
    d.vertices.clear();
    d.indices.clear();
    // A range of zero triangles starting at triangle 0 stays valid with an empty index list, so it
    // is the vertex count that makes the build fail and not the range check.
    d.ranges = {{0, 0}};
    std::vector<u8> image = WriteKmdImage(d);
    CKmd model;
    EXPECT_EQ(model.MakeFromMemory(image.data(), s32(image.size()), 0, 1), -1);
    EXPECT_TRUE(model.IsLoaded());
    EXPECT_EQ(model.GetGroupCount(), 0);
    EXPECT_EQ(image[3], u8(KMD_BUILT_MARK));
    EXPECT_EQ(ManagedHeld(), 0u);
}

// Texture coordinates become half floats (u = s / 1024, v = t / 1024 + 1)
// and the colour's first and third bytes swap, in either file form.
TEST_F(ModelBuild, VertexDataIsConvertedInPlaceFromBothFileForms)
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_COLOR | KMD_FLAG_UV0;  // declaration 10: stride 20
    d.vertices = {V(1, 2, 3), V(4, 5, 6), V(7, 8, 9)};
    // The three vertices cover a positive, a zero and a negative u, and v values on both sides of
    // the added 1.
    d.vertices[0].aaiUv[0][0] = 512;
    d.vertices[0].aaiUv[0][1] = -1024;
    d.vertices[1].aaiUv[0][0] = 0;
    d.vertices[1].aaiUv[0][1] = 0;
    d.vertices[2].aaiUv[0][0] = -512;
    d.vertices[2].aaiUv[0][1] = 512;
    const u8 auColour[4] = {10, 20, 30, 40};
    std::memcpy(d.vertices[0].auColour, auColour, 4);
    d.indices = {0, 1, 2};
    d.ranges = {{1, 0}};
    d.groups = {KmdGroupDesc({KmdCommand(KMD_CMD_PRIMITIVES, 0)})};

    struct Expect {
        u16 u, v;
    };
    // Worked values: vertex 0 has u = 512 / 1024 = 0.5 (0x3800) and v = -1024 / 1024 + 1 = 0.
    // Vertex 1 has u = 0 and v = 0 + 1 = 1 (0x3C00). Vertex 2 has u = -0.5 (0xB800) and v = 0.5 +
    // 1 = 1.5 (0x3E00).
    const Expect aUv[3] = {{0x3800, 0x0000}, {0x0000, 0x3C00}, {0xB800, 0x3E00}};
    // Both file forms must end in the same interleaved buffer, so one set of expectations serves
    // the two passes. Each pass copies the description, which keeps the interleaved flag out of
    // the planar one.
    for (bool bInterleaved : {true, false}) {
        SCOPED_TRACE(bInterleaved ? "interleaved" : "planar");
        KmdDesc form = d;
        if (bInterleaved) form.uFlags |= KMD_FLAG_INTERLEAVED;
        CKmd_Toon* pModel = Build(form);
        ASSERT_TRUE(pModel->IsBuilt());
        ASSERT_EQ(pModel->GetStride(), 20u);
        EXPECT_EQ(pModel->GetDeclarationIndex(), 10);
        const std::vector<u8> bytes = VertexBytes(pModel->GetVertexBuffer());
        ASSERT_EQ(bytes.size(), 60u);
        for (size_t v = 0; v < 3; ++v) {
            f32 afPos[3];
            std::memcpy(afPos, bytes.data() + 20 * v, 12);
            // The z values 3, 6 and 9 follow 3v + 3. A wrong stride or a mix-up of the planar
            // arrays would show here first.
            EXPECT_EQ(afPos[2], f32(3 * v + 3)) << "vertex " << v;
            // Within a 20-byte vertex the position takes bytes 0 to 11, the colour 12 to 15, u 16
            // and 17, and v 18 and 19.
            EXPECT_EQ(U16At(bytes, 20 * v + 16), aUv[v].u) << "vertex " << v;
            EXPECT_EQ(U16At(bytes, 20 * v + 18), aUv[v].v) << "vertex " << v;
        }
        // The colour 10, 20, 30, 40 comes out as 30, 20, 10, 40: the second and fourth bytes keep
        // their places.
        EXPECT_EQ(bytes[12], 30);
        EXPECT_EQ(bytes[13], 20);
        EXPECT_EQ(bytes[14], 10);
        EXPECT_EQ(bytes[15], 40);
    }
}

// Comparing bit patterns rather than values lets the cases tell -0.0 from 0.0 and pin the exact
// rounding. Just above 1.0 neighbouring halves are 1/1024 apart, so 1 + 1/2048 is a tie that goes
// down to the even 0x3C00, and 1 + 3/2048 is a tie that goes up to the even 0x3C02.
TEST(ModelVertex, FloatToHalfRoundsToNearestEven)
{
    struct Case {
        f32 f;
        u16 uHalf;
    };
    // 65504 is the largest finite half. Larger magnitudes do not become the IEEE infinity 0x7C00
    // here: every bit below the sign is set instead, giving 0x7FFF or 0xFFFF.
    const Case aCases[] = {
        {0.0f, 0x0000},    {-0.0f, 0x8000},       {1.0f, 0x3C00},       {0.5f, 0x3800},
        {-2.0f, 0xC000},   {65504.0f, 0x7BFF},    {1.0e6f, 0x7FFF},     {-1.0e6f, 0xFFFF},
        {6.1035156e-05f, 0x0400},  // smallest normal
        {5.9604645e-08f, 0x0001},  // smallest subnormal
        {1.0e-20f, 0x0000},        // far below the subnormals
        {1.00048828125f, 0x3C00},  // halfway between 0x3C00 and 0x3C01: to even
        {1.00146484375f, 0x3C02},  // halfway between 0x3C01 and 0x3C02: to even
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(FloatToHalf(c.f), c.uHalf) << c.f;
    }
}

// Each flag adds its elements to the vertex in a fixed layout, and the result is then looked up
// among the known declarations. An unknown layout still gets a correct stride but the index -1.
TEST(ModelVertex, FlagsGiveTheElementsStrideAndDeclaration)
{
    struct Case {
        u16 uFlags;
        u32 uStride;
        s32 iDeclaration;
    };
    // A packed normal needs both normal bits. With KMD_FLAG_NORMAL alone the normal is three
    // floats, so position and normal take 12 + 12 = 24 bytes instead of 16. Skinning adds 8 bytes:
    // position, skin and one coordinate set make 12 + 8 + 4 = 24.
    constexpr u16 P = KMD_FLAG_POSITION, N = KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL, S = KMD_FLAG_SKIN;
    const Case aCases[] = {
        {P | KMD_FLAG_UV0, 16, 17},
        {P | N | KMD_FLAG_UV0, 20, 16},
        {P | S | N | KMD_FLAG_COLOR | KMD_FLAG_UV0, 32, 8},
        {P | S | N | KMD_FLAG_UV0 | KMD_FLAG_UV1, 32, 14},
        {P | S | KMD_FLAG_UV0, 24, 15},
        {P | KMD_FLAG_COLOR, 16, 11},
        {P | KMD_FLAG_NORMAL, 24, -1},  // float normals match no declaration
        {P | KMD_FLAG_UV2, 16, -1},     // set 2 alone: usage index 2
    };
    for (const Case& c : aCases) {
        VertexElementDesc aElements[KMD_VERTEX_ELEMENTS_MAX];
        u32 uStride = 0;
        // Returns the number of elements written to aElements and passes the stride back through
        // the pointer. That count goes on to the declaration lookup.
        const s32 n = BuildKmdVertexElements(c.uFlags, aElements, &uStride);
        EXPECT_EQ(uStride, c.uStride) << std::hex << c.uFlags;
        EXPECT_EQ(FindVertexDeclaration(aElements, n), c.iDeclaration) << std::hex << c.uFlags;
        // The last element has to end exactly at the stride, so no padding follows it. In these
        // cases it is either a three-float element of 12 bytes or a 4-byte one.
        EXPECT_EQ(aElements[n - 1].uOffset + (aElements[n - 1].iType == VERTEX_TYPE_FLOAT ? 12u : 4u), uStride);
    }
}

// One group holds no commands and the other mixes known, unknown and skipped ones, so entry
// numbers and command numbers drift apart. Code that walks entries must not assume one entry for
// each command.
TEST_F(ModelBuild, CommandListsProduceEntriesInOrder)
{
    LoadTechniques();
    KmdDesc d = QuadModel();
    // Becomes material 1, whose shader code matches no technique definition and which names no
    // texture.
    d.materials.push_back(KmdMaterialDesc("NONE", 0x99));
    KmdGroupDesc empty;
    // Six commands give five entries. The zero word and the unknown command 7 each leave a
    // KMD_ENTRY_NONE placeholder, while the palette command leaves nothing because this model has
    // no skinning.
    KmdGroupDesc mixed({KmdCommand(KMD_CMD_VALUE, 0x123), 0x0000, KmdCommand(7, 1), KmdCommand(KMD_CMD_PALETTE, 0),
                        KmdCommand(KMD_CMD_MATERIAL, 1), KmdCommand(KMD_CMD_PRIMITIVES, 0)});
    mixed.uGroupFlags = 1;
    d.groups = {empty, mixed};
    CKmd_Toon* pModel = Build(d);
    ASSERT_TRUE(pModel->IsBuilt());
    ASSERT_EQ(pModel->GetGroupCount(), 2);
    // A group without entries still keeps its place, so the mixed group stays at index 1.
    EXPECT_EQ(pModel->GetGroup(0)->iEntryCount, 0) << "a list of only its end word";
    EXPECT_EQ(pModel->GetGroupCullMode(0), 0);
    EXPECT_EQ(pModel->GetGroupCullMode(1), 1) << "group flag bit 0";

    const DrawGroupRecord* pGroup = pModel->GetGroup(1);
    ASSERT_EQ(pGroup->iEntryCount, 5) << "the palette command produces no entry without skinning";
    const s32 aiKinds[] = {KMD_ENTRY_VALUE, KMD_ENTRY_NONE, KMD_ENTRY_NONE, KMD_ENTRY_MATERIAL, KMD_ENTRY_PRIMITIVES};
    for (s32 e = 0; e < 5; ++e) {
        EXPECT_EQ(pGroup->pEntries[e].iKind, aiKinds[e]) << "entry " << e;
    }
    EXPECT_EQ(pGroup->pEntries[0].uValue, 0x123u);
    // An unknown shader code does not fail the build. The main technique stays null, which makes
    // draws skip the material's ranges, while the second technique is filled in regardless.
    EXPECT_EQ(pGroup->pEntries[3].iShaderIndex, -1) << "no technique definition has the code";
    EXPECT_EQ(pGroup->pEntries[3].apTechnique[KMD_TECH_MAIN], nullptr);
    EXPECT_EQ(TechniqueNumber(pGroup->pEntries[3].apTechnique[KMD_TECH_SECOND]), 52);
    EXPECT_EQ(pGroup->pEntries[3].uInputMask, KMD_INPUT_POSITION | KMD_INPUT_NORMAL);
}

// With a palette size of 8 and a count of 5, slots 5, 6 and 7 are set to -1. Slots 0 to 4 keep
// their nodes, and slots from 8 on lie beyond the palette size and keep the 42 from the file.
TEST_F(ModelBuild, PalettesFillTheirUnusedSlotsUpToThePaletteSize)
{
    KmdDesc d = SkinnedModel();
    d.uPaletteSize = 8;
    KmdPaletteDesc p;
    p.iCount = 5;
    p.aiNode.fill(42);
    d.palettes = {p};
    KmdImageLayout layout;
    // The fixture owns the bytes, so they outlive the local model whose entries point into them.
    m_images.push_back(std::make_unique<std::vector<u8>>(WriteKmdImage(d, &layout)));
    std::vector<u8>& image = *m_images.back();
    CKmd model;
    ASSERT_EQ(model.MakeFromMemory(image.data(), s32(image.size()), 0, 1), 0);
    const DrawEntry& entry = model.GetGroup(0)->pEntries[1];
    ASSERT_EQ(entry.iKind, KMD_ENTRY_PALETTE);
    // The palette entry refers to the record inside the image and not to a copy, so the filled
    // slots can be read straight from the image bytes.
    EXPECT_EQ(entry.pData, image.data() + layout.uPalettes);
    for (s32 s = 0; s < KMD_PALETTE_SLOTS; ++s) {
        s32 iNode;
        // A palette record is a 4-byte count followed by 4-byte node numbers, which puts slot s at
        // offset 4 + 4 * s.
        std::memcpy(&iNode, image.data() + layout.uPalettes + 4 + 4 * s, 4);
        EXPECT_EQ(iNode, (s >= 5 && s < 8) ? -1 : 42) << "slot " << s;
    }
    EXPECT_EQ(model.GetNodeCount(), 3);
    EXPECT_TRUE(model.HasNodes());
    EXPECT_EQ(model.GetGroup(0)->pEntries[0].uInputMask & KMD_INPUT_SKIN, KMD_INPUT_SKIN);
}

// Damaged images are refused before anything in them changes, and build nothing.
TEST_F(ModelBuild, DamagedImagesAreRefused)
{
    using EditDesc = std::function<void(KmdDesc*)>;
    using EditImage = std::function<void(std::vector<u8>*, const KmdImageLayout&)>;
    // Makes an edit that overwrites one 32-bit word at a fixed image offset. The inner lambda
    // captures by value because the outer parameters are gone by the time the loop calls it.
    auto patch32 = [](size_t uOffset, u32 u) {
        return [=](std::vector<u8>* p, const KmdImageLayout&) { std::memcpy(p->data() + uOffset, &u, 4); };
    };
    // The desc edit runs before the image is written, so the writer lays out a consistent file
    // around the bad value. The image edit runs on the finished bytes. A null function means no
    // edit of that kind.
    struct Case {
        const char* pszName;
        bool bSkinned;
        EditDesc desc;
        EditImage image;
    };
    // Several offsets sit near the top of the 32-bit range, where adding a size in 32 bits would
    // wrap: 0xFFFFFFF0 + 0x20 = 0x10 looks like a valid position. Index 4 is the first one past
    // the quad's four vertices. In the last case no element flag is set, so the stride is 0 and
    // the size of the vertex data alone cannot expose the huge count.
    const Case aCases[] = {
        {"wrong magic", false, nullptr, [](std::vector<u8>* p, const KmdImageLayout&) { (*p)[3] = '1'; }},
        {"header cut short", false, nullptr,
         [](std::vector<u8>* p, const KmdImageLayout&) { p->resize(sizeof(KmdHeader) - 1); }},
        {"end word cut off", false, nullptr,
         [](std::vector<u8>* p, const KmdImageLayout& l) { p->resize(l.uCommands + 5); }},
        {"group table outside", false, nullptr, patch32(0x28, 0x7FFFFFF0u)},
        {"group count too large", false, nullptr, patch32(0x2C, 0x10000000u)},
        {"unread offset outside", false, nullptr, patch32(0x38, 0xFFFFFFF0u)},
        {"texture references outside", false, nullptr, patch32(0x94, 0xFFFFFFF0u)},
        {"material count past the end", false, nullptr, patch32(0x4C, 1000)},
        {"vertex data cut short", false, nullptr, patch32(0x60, 4000)},
        {"material index out of range", false,
         [](KmdDesc* d) { d->groups[0].commands[0] = KmdCommand(KMD_CMD_MATERIAL, 1); }, nullptr},
        {"range record outside", false,
         [](KmdDesc* d) { d->groups[0].commands[1] = KmdCommand(KMD_CMD_PRIMITIVES, 4000); }, nullptr},
        {"range indices outside", false, [](KmdDesc* d) { d->ranges[0].uFirstTriangle = 1000; }, nullptr},
        {"huge range", false,
         [](KmdDesc* d) {
             // With 16-bit indices only the low 16 bits of the triangle count are used, so the
             // 32-bit flag is needed for the whole value to count. 0xFFFFFFFF triangles of 12
             // index bytes each do not fit in 32 bits, so the size has to be worked out in a wider
             // type.
             d->uFlags |= KMD_FLAG_INDEX32;
             d->ranges[0].uTriangleCount = 0xFFFFFFFFu;
         },
         nullptr},
        {"index past the vertices", false, [](KmdDesc* d) { d->indices[5] = 4; }, nullptr},
        {"six texture slots", false, [](KmdDesc* d) { d->materials[0].iSlotCount = 6; }, nullptr},
        {"negative slot count", false, [](KmdDesc* d) { d->materials[0].iSlotCount = -1; }, nullptr},
        {"entry count below the list", false, [](KmdDesc* d) { d->groups[0].iEntryCount = 1; }, nullptr},
        {"palette size 33", true, [](KmdDesc* d) { d->uPaletteSize = 33; }, nullptr},
        {"palette record outside", true,
         [](KmdDesc* d) { d->groups[0].commands[1] = KmdCommand(KMD_CMD_PALETTE, 4000); }, nullptr},
        {"node table cut short", true, nullptr, patch32(0x90, 100000)},
        {"inverse binds cut short", true, nullptr, patch32(0x88, 100000)},
        // Parts that overlap: building rewrites some of them in place.
        {"materials over the vertex data", false, nullptr,
         [](std::vector<u8>* p, const KmdImageLayout& l) { std::memcpy(p->data() + 0x48, &l.uVertices, 4); }},
        {"ranges over the vertex data", false, nullptr,
         [](std::vector<u8>* p, const KmdImageLayout& l) { std::memcpy(p->data() + 0x50, &l.uVertices, 4); }},
        {"groups over the header", false, nullptr, patch32(0x28, 0x10)},
        {"palette over the command list", true, nullptr,
         [](std::vector<u8>* p, const KmdImageLayout& l) { std::memcpy(p->data() + 0x40, &l.uCommands, 4); }},
        {"nodes over the materials", true, nullptr,
         [](std::vector<u8>* p, const KmdImageLayout& l) { std::memcpy(p->data() + 0x8C, &l.uMaterials, 4); }},
        {"no vertex elements and 2^32 - 1 vertices", false,
         [](KmdDesc* d) { d->uFlags = KMD_FLAG_INTERLEAVED; }, patch32(0x60, 0xFFFFFFFFu)},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        KmdDesc d = c.bSkinned ? SkinnedModel() : QuadModel();
        if (c.desc) c.desc(&d);
        KmdImageLayout layout;
        std::vector<u8> image = WriteKmdImage(d, &layout);
        if (c.image) c.image(&image, layout);
        // Taken after both edits, so the comparison at the end sees only what MakeFromMemory
        // changed.
        const std::vector<u8> before = image;

        CKmd model;
        EXPECT_EQ(model.MakeFromMemory(image.data(), s32(image.size()), 0, 1), -1);
        EXPECT_FALSE(model.IsBuilt());
        // A refused image must leave the counts at zero and the lookups without a result, so that
        // later calls do not follow offsets that failed the checks.
        EXPECT_EQ(model.GetGroupCount(), 0);
        EXPECT_EQ(model.GetNodeCount(), 0);
        EXPECT_EQ(model.GetVertexBuffer(), nullptr);
        EXPECT_EQ(model.FindMaterial(0x51), -1);
        EXPECT_EQ(ManagedHeld(), 0u);
        // The comparison starts behind the four magic bytes, since the built mark may already be
        // there. The guard keeps the unsigned size() - 4 from wrapping on a very short image.
        if (image.size() > 4) {
            EXPECT_EQ(std::memcmp(image.data() + 4, before.data() + 4, image.size() - 4), 0) << "only the magic may change";
        }
    }
}

// Lookups answer -1 when nothing matches, and the node accessors return false for an index past
// the last node, so callers can probe without knowing the counts.
TEST_F(ModelBuild, NodesAndMaterialsAreFoundAndNodesMarked)
{
    KmdDesc d = SkinnedModel();
    d.materials.push_back(TexturedMaterial("TOON", 0x77, 9));
    CKmd_Toon* pModel = Build(d);
    EXPECT_EQ(pModel->FindNodeByName("arm"), 1);
    EXPECT_EQ(pModel->FindNode(CalcNameHash("hand")), 2);
    EXPECT_EQ(pModel->FindNodeByName("leg"), -1);
    EXPECT_EQ(pModel->FindMaterial(0x77), 1);
    EXPECT_EQ(pModel->FindMaterial(0x78), -1);
    // Material 1 names a texture in slot 0 only. An unused slot, a slot number past the five a
    // material can have and a material number past the last one give the same -1.
    EXPECT_EQ(pModel->GetMaterialTextureIndex(1, 0), 9);
    EXPECT_EQ(pModel->GetMaterialTextureIndex(1, 1), -1);
    EXPECT_EQ(pModel->GetMaterialTextureIndex(1, 5), -1);
    EXPECT_EQ(pModel->GetMaterialTextureIndex(2, 0), -1);

    s32 iParent = 0;
    Vector4 vPos;
    // The parent comes back as a node index, here 1 for the hand under the arm, and the position
    // gets w = 1. Either output pointer may be null, as the calls below show.
    ASSERT_TRUE(pModel->GetNodeInfo(2, &iParent, &vPos));
    EXPECT_EQ(iParent, 1);
    EXPECT_EQ(vPos.y, 0.5f);
    EXPECT_EQ(vPos.w, 1.0f);
    EXPECT_FALSE(pModel->GetNodeInfo(3, &iParent, &vPos));

    // Marking twice adds 1000 once; unmarking takes it off; a position is copied in.
    EXPECT_TRUE(pModel->SetNodeInfo(2, 1, nullptr));
    EXPECT_TRUE(pModel->SetNodeInfo(2, 1, nullptr));
    pModel->GetNodeInfo(2, &iParent, nullptr);
    EXPECT_EQ(iParent, 1001);
    const Vector4 vNew(3.0f, 4.0f, 5.0f, 0.0f);
    // Mark 0 takes the 1000 off again, 1001 back to 1, and the non-null position replaces the
    // stored one in the same call.
    EXPECT_TRUE(pModel->SetNodeInfo(2, 0, &vNew));
    pModel->GetNodeInfo(2, &iParent, &vPos);
    EXPECT_EQ(iParent, 1);
    EXPECT_EQ(vPos.x, 3.0f);
    EXPECT_EQ(vPos.z, 5.0f);
    EXPECT_FALSE(pModel->SetNodeInfo(3, 1, nullptr));
}

// A material slot holds a texture number, and that number selects an entry in the model's own
// table, which SetTextures fills from a set. Slot 1 names texture 2 and so leads to entry 2 of the
// set.
TEST_F(ModelBuild, TexturesComeFromSetsSlotsAndOverrides)
{
    CTexture set;
    MakeTargets(&set, 3);
    CTexture other;
    MakeTargets(&other, 2);

    KmdDesc d = QuadModel();
    d.materials[0].iSlotCount = 3;
    d.materials[0].aSlot[1].iTexture = 2;
    d.materials[0].aSlot[1].iStage = 1;
    d.materials[0].aSlot[2].iTexture = 200;
    d.materials[0].aSlot[2].iStage = 2;
    CKmd_Toon* pModel = Build(d);

    pModel->SetTextures(&set);
    EXPECT_EQ(pModel->GetTexture(0), set.GetEntry(0));
    EXPECT_EQ(pModel->GetTexture(2), set.GetEntry(2));
    EXPECT_EQ(pModel->GetTexture(3), nullptr);
    // The texture is looked up when asked for, so a set given after the build is found as well.
    EXPECT_EQ(pModel->FindGroupTexture(0, 1), set.GetEntry(2));
    EXPECT_EQ(pModel->FindGroupTexture(0, 2), nullptr) << "index 200 names no table slot";
    EXPECT_EQ(pModel->FindGroupTexture(1, 0), nullptr);

    pModel->SetTextures(nullptr);
    EXPECT_EQ(pModel->GetTexture(0), set.GetEntry(0)) << "a null set changes nothing";
    // The second set has two entries. Had the table kept its old contents, slot 2 would still show
    // the first set's texture.
    pModel->SetTextures(&other);
    EXPECT_EQ(pModel->GetTexture(2), nullptr) << "the table is emptied first";
    // The table has 128 slots: 127 is the last and a store to 128 is dropped.
    pModel->SetTexture(set.GetEntry(1), 127);
    pModel->SetTexture(set.GetEntry(1), 128);
    EXPECT_EQ(pModel->GetTexture(127), set.GetEntry(1));
    EXPECT_EQ(pModel->GetTexture(128), nullptr);

    // Nothing is read back from these calls. They only have to cope with a set entry that does not
    // exist and with a table slot one past the end.
    pModel->SetOverrideTexture(0, &other, 1);
    pModel->SetOverrideTexture(0, &other, 2);  // outside the set: ignored
    pModel->SetOverrideTexture(128, &other, 0);
    pModel->ClearOverrideTextures();
    // Table slots point at entries owned by the sets, so the sets are released after the last
    // lookup.
    set.Release();
    other.Release();
}

// Materials that read texture coordinates 0 resolve their slots through the
// texture-reference table into the texture table as it stands at the build.
TEST_F(ModelBuild, MaterialTexturesResolveThroughTheReferenceTable)
{
    CTexture set;
    MakeTargets(&set, 3);
    KmdDesc d = QuadModel();
    // Slot 0 follows reference 0 to table slot 2, and slot 1 follows reference 1 to table slot 0.
    // The numbers differ on purpose, so a lookup that skipped the references would return the
    // wrong entry.
    d.textureRefs = {2, 0, 300};
    d.materials[0].iSlotCount = 4;
    d.materials[0].aSlot[1].iTexture = 1;
    d.materials[0].aSlot[2].iTexture = 2;     // a reference naming slot 300: none
    d.materials[0].aSlot[3].iTexture = 5000;  // no such reference record
    d.materials.push_back(TexturedMaterial("TOON", 2, 0));
    d.materials[1].aSlot[0].iTexture = -1;    // no coordinates 0: nothing resolved
    d.materials[1].iSlotCount = 2;
    d.materials[1].aSlot[1].iTexture = 0;
    // Appended after the quad's material and primitives commands, so the second material becomes
    // entry 2.
    d.groups[0].commands.push_back(KmdCommand(KMD_CMD_MATERIAL, 1));
    std::vector<u8> image = WriteKmdImage(d);

    CKmd model;
    // The set has to be given before the build, because the entries keep the pointers resolved at
    // that moment.
    model.SetTextures(&set);
    ASSERT_EQ(model.MakeFromMemory(image.data(), s32(image.size()), 0, 1), 0);
    const DrawEntry& first = model.GetGroup(0)->pEntries[0];
    EXPECT_EQ(first.apResolved[0], set.GetEntry(2));
    EXPECT_EQ(first.apResolved[1], set.GetEntry(0));
    EXPECT_EQ(first.apResolved[2], nullptr);
    EXPECT_EQ(first.apResolved[3], nullptr);
    const DrawEntry& second = model.GetGroup(0)->pEntries[2];
    EXPECT_EQ(second.uInputMask & KMD_INPUT_UV0, 0u);
    // Slot 1 names a valid reference, so the null comes only from the material not reading
    // coordinates 0.
    EXPECT_EQ(second.apResolved[1], nullptr);
    // The entries hold pointers into the set, so the model lets go of them before the set is
    // released.
    model.Unload();
    set.Release();
}

TEST_F(ModelBuild, ReleaseAndRecreateRemakeBuffersFromTheConvertedImage)
{
    KmdDesc d = QuadModel();
    // The colour makes a second conversion visible: 10 and 30 swap once at the build, and another
    // pass would swap them back and change the coordinates too.
    d.uFlags |= KMD_FLAG_COLOR;
    d.vertices[0].auColour[0] = 10;
    d.vertices[0].auColour[2] = 30;
    CKmd_Toon* pModel = Build(d);
    const std::vector<u8> vertices = VertexBytes(pModel->GetVertexBuffer());
    const std::vector<u8> indices = IndexBytes(pModel->GetGroup(0)->pEntries[1].pIndexBuffer);

    EXPECT_EQ(pModel->ReleaseDeviceObjects(), 0);
    EXPECT_EQ(pModel->GetVertexBuffer(), nullptr);
    EXPECT_EQ(pModel->GetGroup(0)->pEntries[1].pIndexBuffer, nullptr);
    // The model held two device resources, one vertex buffer and one index buffer. Releasing gives
    // back both but keeps the groups and the converted image, which is all that re-creation needs.
    EXPECT_EQ(ManagedHeld(), 0u);

    EXPECT_EQ(pModel->CreateDeviceObjects(), 0);
    ASSERT_NE(pModel->GetVertexBuffer(), nullptr);
    EXPECT_EQ(VertexBytes(pModel->GetVertexBuffer()), vertices) << "converted once, not twice";
    EXPECT_EQ(IndexBytes(pModel->GetGroup(0)->pEntries[1].pIndexBuffer), indices);
    EXPECT_EQ(ManagedHeld(), 2u);

    // Through the recovery manager, as a device reset runs it.
    GetRecoverResourceManager().RegisterObject(pModel);
    // Releasing has to come first: the manager calls the registered model to drop its buffers, and
    // the second call makes them again.
    ReleaseRecoverableResources();
    EXPECT_EQ(ManagedHeld(), 0u);
    RecreateRecoverableResources();
    EXPECT_EQ(ManagedHeld(), 2u);
    // Unregistered before the test ends, so the manager keeps no pointer to a model that the
    // fixture will destroy.
    GetRecoverResourceManager().UnregisterObject(pModel);

    CKmd unloaded;
    EXPECT_EQ(unloaded.ReleaseDeviceObjects(), -1);
    EXPECT_EQ(unloaded.CreateDeviceObjects(), -1);
}

// Reset takes the new mode as its argument, while Unload goes back to mode 0. Both give back the
// buffers and forget the image.
TEST_F(ModelBuild, ResetAndUnloadGiveEverythingBack)
{
    CKmd_Toon* pModel = Build(SkinnedModel(), 2);
    EXPECT_EQ(pModel->GetMode(), 2);
    EXPECT_EQ(ManagedHeld(), 2u);
    pModel->Reset(1);
    EXPECT_EQ(pModel->GetMode(), 1);
    EXPECT_FALSE(pModel->IsLoaded());
    EXPECT_EQ(pModel->GetGroupCount(), 0);
    EXPECT_EQ(pModel->GetNodeCount(), 0);
    // -1 stands for no override, since 0 is itself a cull mode that can be forced.
    EXPECT_EQ(pModel->GetCullOverride(), -1);
    EXPECT_EQ(pModel->GetCapturedNode(), -1);
    EXPECT_EQ(ManagedHeld(), 0u) << "forgetting a buffer would leak it";

    CKmd_Toon* pOther = Build(QuadModel(), 3);
    pOther->Unload();
    EXPECT_EQ(pOther->GetMode(), 0);
    EXPECT_FALSE(pOther->IsLoaded());
    EXPECT_EQ(pOther->GetOutlineCullMode(0), -1);
    EXPECT_EQ(ManagedHeld(), 0u);
}

// A missing device is not a build error. The image is converted and the groups are made, and only
// the buffers wait for CreateDeviceObjects.
TEST_F(ModelBuild, WithoutADeviceAModelBuildsWithoutBuffersAndGetsThemLater)
{
    SetRenderDeviceOverride(nullptr);
    CKmd_Toon* pModel = Build(QuadModel());
    EXPECT_TRUE(pModel->IsBuilt());
    EXPECT_EQ(pModel->GetVertexBuffer(), nullptr);
    EXPECT_EQ(pModel->GetGroup(0)->pEntries[1].pIndexBuffer, nullptr);
    // The index limits come from scanning the image's indices and not from a buffer, so they are
    // known without a device.
    EXPECT_EQ(pModel->GetGroup(0)->pEntries[1].uMaxIndex, 3u);

    // The device has to be back before CreateDeviceObjects, which then fills in both the vertex
    // buffer and the entry's index buffer.
    SetRenderDeviceOverride(s_pRecorder);
    EXPECT_EQ(pModel->CreateDeviceObjects(), 0);
    EXPECT_NE(pModel->GetVertexBuffer(), nullptr);
    EXPECT_NE(pModel->GetGroup(0)->pEntries[1].pIndexBuffer, nullptr);
}

}  // namespace
