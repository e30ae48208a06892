// Effect model data: accessors, validation of damaged images, and the mesh
// emitter shapes over it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effect/emitter/bm3_shapes.h"
#include "effect/runtime/bm3_model.h"
#include "effect_test_kit.h"
#include "tools/effect_model_writer.h"

namespace {

// Two triangles in the XY plane: area 0.5 at the origin, area 1.5 at x = 10.
Bm3MeshDesc TwoTriangles()
{
    // Vertices 0 to 2 form the first triangle and 3 to 5 the second, with no vertex shared. The
    // tests build on these numbers: the areas add up to 2, and the gap between x = 1 and x = 10
    // makes points of the two triangles easy to tell apart.
    Bm3MeshDesc mesh;
    mesh.vertices = {Bm3Vertex(0, 0, 0), Bm3Vertex(1, 0, 0), Bm3Vertex(0, 1, 0),
                     Bm3Vertex(10, 0, 0), Bm3Vertex(13, 0, 0), Bm3Vertex(10, 1, 0)};
    for (Bm3VertexDesc& v : mesh.vertices) {
        v.afNormal[0] = 0;
        v.afNormal[1] = 0;
        // Length 2 on purpose: a shape that copied the stored normal would return 2 here, and one
        // that normalises it returns 1.
        v.afNormal[2] = 2;
    }
    mesh.indices = {0, 1, 2, 3, 4, 5};
    mesh.textureNames[0] = "smoke";
    mesh.textureNames[1] = "glow";
    return mesh;
}

TEST(EffectModel, Accessors)
{
    // Four different byte values show the channel order. Byte 0 ends up in the low byte of the
    // colour word, so FF 80 00 40 reads as 0x400080FF, and as floats each byte is divided by 255:
    // 0x80 is 128 / 255 = 0.50196.
    Bm3MeshDesc first = TwoTriangles();
    first.auColor[0] = 0xFF;
    first.auColor[1] = 0x80;
    first.auColor[2] = 0x00;
    first.auColor[3] = 0x40;
    first.uWord0C = 77;
    Bm3MeshDesc second = TwoTriangles();
    // A name that is not set is stored as the word 0xFFFFFFFF, which the accessor must turn into
    // null and not into an offset.
    second.textureNames[0].reset();
    Bm3ModelLayout layout;
    const std::vector<u8> image = WriteBm3Model({{first, second}}, &layout);
    ASSERT_TRUE(Bm3ModelIsValid(image.data(), image.size()));
    const void* p = image.data();

    EXPECT_EQ(Bm3ModelGetMeshCount(p), 2u);
    EXPECT_EQ(Bm3ModelGetMesh(p, 1), image.data() + layout.meshEntries[1]);
    // Valid mesh numbers are 0 and 1, so the count itself is the first number that must give null.
    EXPECT_EQ(Bm3ModelGetMesh(p, 2), nullptr);
    EXPECT_EQ(Bm3ModelGetVertexCount(p, 0), 6u);
    EXPECT_EQ(Bm3ModelGetVertexStride(p, 0), 32u);
    EXPECT_EQ(Bm3ModelGetIndexCount(p, 0), 6u);
    EXPECT_EQ(Bm3ModelGetIndexSize(p, 0), 2u);
    EXPECT_EQ(Bm3ModelGetIndices(p, 0), image.data() + layout.meshIndices[0]);
    // 0.5 for the first triangle plus 1.5 for the second.
    EXPECT_FLOAT_EQ(Bm3ModelGetTotalArea(p, 0), 2.0f);
    EXPECT_EQ(Bm3ModelGetMeshWord0C(p, 0), 77u);
    EXPECT_EQ(Bm3ModelGetMeshColorWord(p, 0), 0x400080FFu);

    f32 afColor[4];
    Bm3ModelGetMeshColor(afColor, p, 0);
    EXPECT_FLOAT_EQ(afColor[0], 1.0f);
    EXPECT_NEAR(afColor[1], 0.50196f, 1e-5f);
    EXPECT_EQ(afColor[2], 0.0f);
    EXPECT_NEAR(afColor[3], 0.25098f, 1e-5f);
    // The array still holds 0.25098 in alpha from the call before, so the 1 read afterwards proves
    // that a null model writes an opaque default.
    Bm3ModelGetMeshColor(afColor, nullptr, 0);
    EXPECT_EQ(afColor[3], 1.0f);

    EXPECT_STREQ(Bm3ModelGetTextureName(p, 0, 0), "smoke");
    EXPECT_STREQ(Bm3ModelGetTextureName(p, 0, 1), "glow");
    EXPECT_STREQ(Bm3ModelGetTextureName(p, 0, 2), "glow") << "any layer above 0 reads name 1";
    EXPECT_EQ(Bm3ModelGetTextureName(p, 1, 0), nullptr) << "0xFFFFFFFF: none";
    // Name word 0 is the first byte of the string area.
    EXPECT_EQ(reinterpret_cast<const u8*>(Bm3ModelGetTextureName(p, 0, 0)), image.data() + layout.areas.uStrings);

    // An image without meshes is valid, so callers have to expect null even for mesh 0.
    const std::vector<u8> empty = WriteBm3Model({});
    ASSERT_TRUE(Bm3ModelIsValid(empty.data(), empty.size()));
    EXPECT_EQ(Bm3ModelGetMesh(empty.data(), 0), nullptr);
}

TEST(EffectModel, IndexSizeFollowsTheVertexCount)
{
    // The two counts lie on either side of the switch in index width. With 65536 vertices the
    // highest index is 65535 and would still fit in two bytes, but the width follows the count, so
    // four bytes are expected.
    for (u32 uVertices : {65535u, 65536u}) {
        Bm3MeshDesc mesh;
        mesh.vertices.resize(uVertices);
        mesh.vertices[uVertices - 1] = Bm3Vertex(0, 1, 0);
        mesh.vertices[uVertices - 2] = Bm3Vertex(1, 0, 0);
        // Using the last two vertices puts the largest possible indices into the array: 65533 and
        // 65534 for the first count, 65534 and 65535 for the second.
        mesh.indices = {0, uVertices - 2, uVertices - 1};
        const std::vector<u8> image = WriteBm3Model({{mesh}});
        ASSERT_TRUE(Bm3ModelIsValid(image.data(), image.size())) << uVertices;
        EXPECT_EQ(Bm3ModelGetIndexSize(image.data(), 0), uVertices == 65535 ? 2u : 4u);
        EXPECT_EQ(Bm3ModelGetIndex(image.data(), 0, 2), uVertices - 1);

        // The surface shape reads the wide indices as they are: every point
        // lies in the one triangle (0,0,0) (1,0,0) (0,1,0).
        Bm3Rand rand;
        Bm3RandSeed(&rand, 1);
        const f32 afScale[3] = {1, 1, 1};
        for (u32 i = 0; i < 50; ++i) {
            // A point that is never written stays at -9 and fails the lower bounds below.
            f32 afP[3] = {-9, -9, -9};
            f32 afN[3];
            Bm3ShapeMeshSurface(afP, afN, image.data(), afScale, &rand);
            EXPECT_GE(afP[0], -1e-5f);
            EXPECT_GE(afP[1], -1e-5f);
            EXPECT_LE(afP[0] + afP[1], 1.0f + 1e-5f);
            EXPECT_EQ(afP[2], 0.0f);
        }
    }
}

struct ModelDamage {
    const char* pszWhat;
    // This is a plain function pointer, so the lambdas in the table cannot capture and take the
    // offsets they need from the layout. The vector is passed by pointer because a damage may also
    // change its length.
    void (*apply)(std::vector<u8>* pImage, const Bm3ModelLayout& layout);
};

const ModelDamage MODEL_DAMAGES[] = {
    {"bad magic", [](std::vector<u8>* p, const Bm3ModelLayout&) { PutAt<u32>(p, 0, 0x4D335243); }},
    {"bad version", [](std::vector<u8>* p, const Bm3ModelLayout&) { PutAt<u32>(p, 4, 34); }},
    {"cut inside the header", [](std::vector<u8>* p, const Bm3ModelLayout&) { p->resize(0x30); }},
    {"mesh table past the end", [](std::vector<u8>* p, const Bm3ModelLayout&) { PutAt<u8>(p, 0x30, 200); }},
    {"vertex area past the end",
     [](std::vector<u8>* p, const Bm3ModelLayout&) { PutAt<u32>(p, 0x1C, 0xFFFFFF00); }},
    {"vertex count past the area",
     [](std::vector<u8>* p, const Bm3ModelLayout& l) { PutAt<u32>(p, l.meshEntries[0] + 0x24, 0x10000000); }},
    {"index array past the end",
     [](std::vector<u8>* p, const Bm3ModelLayout& l) { PutAt<u32>(p, l.meshEntries[0] + 0x2C, 0x3000000); }},
    {"index at the vertex count",
     [](std::vector<u8>* p, const Bm3ModelLayout& l) { PutAt<u16>(p, l.meshIndices[0] + 2, 6); }},
    {"area table past the end",
     [](std::vector<u8>* p, const Bm3ModelLayout& l) { PutAt<u32>(p, l.meshEntries[0] + 0x38, 0x7FFFFFFF); }},
    {"texture name past the end",
     [](std::vector<u8>* p, const Bm3ModelLayout& l) { PutAt<u32>(p, l.meshEntries[0] + 0x14, 0x00FFFFFF); }},
    {"unterminated texture name",
     [](std::vector<u8>* p, const Bm3ModelLayout& l) {
         // The name runs to the image's end without a terminator.
         PutAt<u32>(p, l.meshEntries[0] + 0x18, static_cast<u32>(p->size()) - l.areas.uStrings - 1);
         // Name words count from the start of the string area, so size - uStrings - 1 is the
         // image's last byte. With a size of 1000 and strings at 900, the word is 99 and the name
         // starts at byte 999. Overwriting that byte leaves no terminator inside the image.
         p->back() = 'x';
     }},
};

TEST(EffectModel, DamagedImagesAreRefused)
{
    Bm3ModelLayout layout;
    const std::vector<u8> good = WriteBm3Model({{TwoTriangles()}}, &layout);
    ASSERT_TRUE(Bm3ModelIsValid(good.data(), good.size()));
    // A null pointer is refused even when the size given with it is not zero.
    EXPECT_FALSE(Bm3ModelIsValid(nullptr, 100));
    for (const ModelDamage& damage : MODEL_DAMAGES) {
        // Each row starts from a fresh copy, so damages do not add up and a failure belongs to the
        // one named row.
        std::vector<u8> image = good;
        damage.apply(&image, layout);
        // The cut row shrinks its vector, which may keep the old storage. The second copy is made
        // from the remaining bytes alone, so reading beyond them is not hidden by leftovers of the
        // good image.
        std::vector<u8> exact(image.begin(), image.end());
        EXPECT_FALSE(Bm3ModelIsValid(exact.data(), exact.size())) << damage.pszWhat;
    }
}

TEST(EffectModelShape, TrianglePickIsAreaWeighted)
{
    Bm3MeshDesc mesh = TwoTriangles();
    // A zero-area triangle in the middle is never picked.
    mesh.vertices.push_back(Bm3Vertex(5, 5, 5));
    // The areas are 0.5, 0 and 1.5 of a total of 2, which gives the expected shares 0.25, 0 and
    // 0.75.
    mesh.indices = {0, 1, 2, 6, 6, 6, 3, 4, 5};
    const std::vector<u8> image = WriteBm3Model({{mesh}});
    ASSERT_TRUE(Bm3ModelIsValid(image.data(), image.size()));
    Bm3Rand rand;
    Bm3RandSeed(&rand, 21);
    u32 auHits[3] = {};
    for (u32 i = 0; i < 4000; ++i) {
        const s32 t = Bm3PickMeshTriangle(image.data(), 0, &rand);
        // These two checks are ASSERT because the result is used as an index into auHits right
        // after them.
        ASSERT_GE(t, 0);
        ASSERT_LT(t, 3);
        ++auHits[t];
    }
    EXPECT_EQ(auHits[1], 0u);
    EXPECT_NEAR(auHits[0] / 4000.0, 0.25, 0.03);
    EXPECT_NEAR(auHits[2] / 4000.0, 0.75, 0.03);

    // A draw above the last table entry (through rounding) takes the last triangle.
    Bm3MeshDesc low = TwoTriangles();
    low.areaTable = {0.25f, 0.5f};
    Bm3ModelLayout layout;
    std::vector<u8> lowImage = WriteBm3Model({{low}}, &layout);
    // The table ends at 0.5 while the total claims 4, so draws spread over the total mostly land
    // beyond the last entry. Two triangles exist, so 1 is the highest number allowed.
    PutAt<f32>(&lowImage, layout.meshEntries[0] + 0x34, 4.0f);   // total above the table
    Bm3RandSeed(&rand, 3);
    for (u32 i = 0; i < 100; ++i) {
        EXPECT_LE(Bm3PickMeshTriangle(lowImage.data(), 0, &rand), 1);
    }
}

TEST(EffectModelShape, VerticesAndEmptyModels)
{
    Bm3MeshDesc a;
    // Neither mesh has indices: the vertex shapes work on vertices alone and need no triangles.
    a.vertices = {Bm3Vertex(1, 0, 0), Bm3Vertex(2, 0, 0)};
    Bm3MeshDesc b;
    b.vertices = {Bm3Vertex(3, 0, 0)};
    const std::vector<u8> image = WriteBm3Model({{a, b}});
    ASSERT_TRUE(Bm3ModelIsValid(image.data(), image.size()));
    const f32 afScale[3] = {2, 1, 1};
    f32 afP[3];
    f32 afN[3];
    // The sequence runs through the vertices of all meshes and then starts again. The x values 1,
    // 2 and 3 are doubled by the scale to 2, 4 and 6, and n = 3 is back at the first vertex.
    const f32 afExpect[] = {2, 4, 6, 2, 4};
    for (u32 n = 0; n < 5; ++n) {
        Bm3ShapeMeshVertexSeq(afP, afN, image.data(), afScale, n);
        EXPECT_EQ(afP[0], afExpect[n]) << "n = " << n;
        EXPECT_FLOAT_EQ(afN[1], 1.0f);
    }
    Bm3Rand rand;
    Bm3RandSeed(&rand, 4);
    for (u32 i = 0; i < 50; ++i) {
        Bm3ShapeMeshVertexRand(afP, afN, image.data(), afScale, &rand);
        EXPECT_TRUE(afP[0] == 2 || afP[0] == 4 || afP[0] == 6);
    }

    // No meshes, no vertices, no triangles, no model: nothing is written.
    Bm3MeshDesc bare;
    const std::vector<u8> none = WriteBm3Model({});
    const std::vector<u8> hollow = WriteBm3Model({{bare}});
    for (const std::vector<u8>* pImage : {&none, &hollow}) {
        ASSERT_TRUE(Bm3ModelIsValid(pImage->data(), pImage->size()));
        // 7 is a value no shape would produce here, so a default such as zero would be noticed as
        // well as a real point.
        f32 afOut[3] = {7, 7, 7};
        f32 afNorm[3] = {7, 7, 7};
        Bm3ShapeMeshSurface(afOut, afNorm, pImage->data(), afScale, &rand);
        Bm3ShapeMeshVertexRand(afOut, afNorm, pImage->data(), afScale, &rand);
        // The sequence number wraps at the vertex count, which is 0 here, so the empty case has to
        // be left before a remainder is taken.
        Bm3ShapeMeshVertexSeq(afOut, afNorm, pImage->data(), afScale, 3);
        EXPECT_EQ(afOut[0], 7.0f);
        EXPECT_EQ(afNorm[0], 7.0f);
    }
    f32 afOut[3] = {7, 7, 7};
    Bm3ShapeMeshSurface(afOut, afN, nullptr, afScale, &rand);
    EXPECT_EQ(afOut[0], 7.0f);
}

TEST(EffectModelShape, SurfacePointsLieOnTheMesh)
{
    const std::vector<u8> image = WriteBm3Model({{TwoTriangles()}});
    Bm3Rand rand;
    Bm3RandSeed(&rand, 30);
    const f32 afScale[3] = {1, 1, 1};
    for (u32 i = 0; i < 200; ++i) {
        f32 afP[3];
        f32 afN[3];
        Bm3ShapeMeshSurface(afP, afN, image.data(), afScale, &rand);
        EXPECT_EQ(afP[2], 0.0f);
        EXPECT_FLOAT_EQ(afN[2], 1.0f) << "the normal is normalised";
        const bool bFirst = afP[0] <= 1.0f + 1e-5f && afP[0] + afP[1] <= 1.0f + 1e-5f;
        // The second triangle's long edge satisfies (x - 10) / 3 + y = 1; the point (11.5, 0.5)
        // gives 0.5 + 0.5 and lies exactly on it. The tolerance is wider than for the first
        // triangle because floats are coarser near 10.
        const bool bSecond = afP[0] >= 10.0f - 1e-4f && (afP[0] - 10.0f) / 3.0f + afP[1] <= 1.0f + 1e-4f;
        // A point mixed from corners of both triangles would tend to fall into the gap between
        // them, where neither condition holds.
        EXPECT_TRUE(bFirst || bSecond) << afP[0] << ", " << afP[1];
    }
}

}  // namespace
