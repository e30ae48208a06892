/*
 * Collects placed objects in memory and serialises them into a stage's placement block, and also
 * builds the demo objects that such blocks name. Object opens a record and the tag calls after it
 * fill the newest one through Last. Tags are encoded when they are called and kept as finished
 * bytes, so Build only joins them in a fixed order. The demo functions use the same names for
 * records and for the packed model files, so a rename has to be made in both places.
 */
#include "tools/placement_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "stage/touch_format.h"
#include "system/cat_format.h"
#include "tools/ccatwriter.h"
#include "tools/field_archive_writer.h"
#include "tools/field_scenery.h"
#include "tools/height_grid_writer.h"
#include "tools/table_bytes.h"
#include "tools/touch_mesh_writer.h"

namespace {

// Writes a length byte and then the characters, with no terminator. The length must fit one byte,
// so a text of 300 characters is cut to 255; an empty text is a single zero byte.
void PutText(CTableBytes& out, const std::string& text)
{
    const size_t uLength = text.size() < 255 ? text.size() : 255;
    out.U8(static_cast<u8>(uLength));
    out.Raw(text.data(), uLength);
}

void PutVec(CTableBytes& out, const CPlacementWriter::Vec3& v)
{
    out.Raw(&v.x, 4);
    out.Raw(&v.y, 4);
    out.Raw(&v.z, 4);
}

}  // namespace

// The kind decides which fields of the clause reach the file, and the others are dropped without
// notice: a clause made by Value with kind 3 writes an empty text, not its number. Kind 8 is the
// one that writes two numbers, mask first. Value(2, 1) falls to the default and gives the two
// words 2 and 1.
std::vector<u8> WriteAreaClauseBytes(const PlacementClause& c)
{
    CTableBytes out;
    out.S32(c.nKind);
    switch (c.nKind) {
    case 3:
    case 12:
    case 5:
    case 15:
    case 16:
    case 17:
    case 18:
        PutText(out, c.text);
        break;
    case 7:
    case 9:
        out.S32(c.nButtonMask);
        break;
    case 8:
        out.S32(c.nButtonMask);
        out.S32(c.nValue);
        break;
    default:
        out.S32(c.nValue);
        break;
    }
    return out.Bytes();
}

// Kinds are numbered separately from those of area clauses, so the two switches can't be merged:
// kind 8 carries a text here but a mask and a value there, and kind 12 carries a number here but a
// text there.
std::vector<u8> WriteTimerClauseBytes(const PlacementClause& c)
{
    CTableBytes out;
    out.S32(c.nKind);
    switch (c.nKind) {
    case 3:
    case 8:
    case 5:
    case 6:
    case 7:
        PutText(out, c.text);
        break;
    default:
        out.S32(c.nValue);
        break;
    }
    return out.Bytes();
}

// No payload size is written, so a reader has to know from the tag's name how many bytes follow. A
// "Box" tag takes 1 + 3 bytes of text and 24 of floats, 28 in all.
std::vector<u8> CPlacementWriter::Tag(const std::string& tag, const std::vector<u8>& payload)
{
    CTableBytes out;
    PutText(out, tag);
    out.Raw(payload.data(), payload.size());
    return out.Bytes();
}

std::vector<u8> CPlacementWriter::Floats(std::initializer_list<f32> values)
{
    CTableBytes out;
    for (f32 f : values) {
        out.Raw(&f, 4);
    }
    return out.Bytes();
}

// A tag given before the first Object opens an unnamed record, whose scale is zero rather than
// Object's default of 1. The reference is good only until m_records grows.
CPlacementWriter::Record& CPlacementWriter::Last()
{
    if (m_records.empty()) {
        m_records.emplace_back();
    }
    return m_records.back();
}

CPlacementWriter& CPlacementWriter::Object(std::string name, Vec3 position, Vec3 rotationDegrees, Vec3 scale)
{
    Record r;
    r.name = std::move(name);
    r.position = position;
    r.rotation = rotationDegrees;
    r.scale = scale;
    m_records.push_back(std::move(r));
    return *this;
}

CPlacementWriter& CPlacementWriter::Box(Vec3 c, Vec3 s)
{
    // Assigning to the slot means a second Box on the same object replaces the first. The other
    // tags behave the same way.
    Last().box = Tag("Box", Floats({c.x, c.y, c.z, s.x, s.y, s.z}));
    return *this;
}

CPlacementWriter& CPlacementWriter::Sphere(Vec3 c, f32 fRadius)
{
    Last().sphere = Tag("Sphere", Floats({c.x, c.y, c.z, fRadius}));
    return *this;
}

CPlacementWriter& CPlacementWriter::Capsule(Vec3 c, f32 fHeight, f32 fRadius)
{
    Last().capsule = Tag("Capsule", Floats({c.x, c.y, c.z, fHeight, fRadius}));
    return *this;
}

CPlacementWriter& CPlacementWriter::ObjectOut(s32 nHitPoints, s32 nKept, s32 nBreakKind, s32 nKept2)
{
    CTableBytes out;
    // The leading 1 announces the four values that follow, making a payload of 17 bytes;
    // ObjectOutSolid writes a lone 0 in its place.
    out.U8(1);
    out.S32(nHitPoints);
    out.S32(nKept);
    out.S32(nBreakKind);
    out.S32(nKept2);
    Last().objectOut = Tag("ObjectOut", out.Bytes());
    return *this;
}

CPlacementWriter& CPlacementWriter::ObjectOutSolid()
{
    // Uses the same slot as ObjectOut, so the later of the two calls decides whether the object
    // can be broken.
    Last().objectOut = Tag("ObjectOut", {0});
    return *this;
}

CPlacementWriter& CPlacementWriter::EffectOut(s32 nEffect)
{
    CTableBytes out;
    out.S32(nEffect);
    out.U8(0);
    Last().effectOut = Tag("EffectOut", out.Bytes());
    return *this;
}

CPlacementWriter& CPlacementWriter::AppearOut(const PlacementClause& clause)
{
    Last().appear = Tag("AppearOut", WriteAreaClauseBytes(clause));
    return *this;
}

// The join mode stands before a complete area clause. This tag has its own slot, so it can be
// written even when AppearOut was not called.
CPlacementWriter& CPlacementWriter::AppearOut2(s32 nJoinMode, const PlacementClause& clause)
{
    CTableBytes out;
    out.S32(nJoinMode);
    const std::vector<u8> c = WriteAreaClauseBytes(clause);
    out.Raw(c.data(), c.size());
    Last().appear2 = Tag("AppearOut2", out.Bytes());
    return *this;
}

CPlacementWriter& CPlacementWriter::EndOut(const PlacementClause& clause)
{
    // Takes the timer form of the clause, where the appear tags take the area form; the same kind
    // number can give different bytes.
    Last().end = Tag("EndOut", WriteTimerClauseBytes(clause));
    return *this;
}

CPlacementWriter& CPlacementWriter::CameraOut()
{
    Last().camera = Tag("CameraOut", {1});
    return *this;
}

CPlacementWriter& CPlacementWriter::Extra(std::vector<u8> bytes)
{
    Record& r = Last();
    // Appends, so repeated calls add up where a repeated tag would replace.
    r.extra.insert(r.extra.end(), bytes.begin(), bytes.end());
    return *this;
}

CPlacementWriter& CPlacementWriter::Count(u32 uCount)
{
    m_count = uCount;
    return *this;
}

std::vector<u8> CPlacementWriter::Build() const
{
    CTableBytes out;
    // Count changes this word alone; the records below are written in full whatever it says, so
    // the two can be made to disagree.
    out.U32(m_count.value_or(static_cast<u32>(m_records.size())));
    for (const Record& r : m_records) {
        PutText(out, r.name);
        PutVec(out, r.position);
        PutVec(out, r.rotation);
        PutVec(out, r.scale);
        // The order of this list is the order of the tags in the file. A tag that was not set
        // leaves no bytes at all, not even a marker.
        for (const auto* pTag : {&r.box, &r.sphere, &r.capsule, &r.objectOut, &r.effectOut, &r.appear, &r.appear2,
                                 &r.end, &r.camera}) {
            if (pTag->has_value()) {
                out.Raw((*pTag)->data(), (*pTag)->size());
            }
        }
        out.Raw(r.extra.data(), r.extra.size());
    }
    return out.Bytes();
}

std::vector<u8> DemoPlacementBlock()
{
    CPlacementWriter w;
    // The block comes to 106 bytes: 4 for the count, 11 for the name, 36 for the three vectors, 28
    // for the Box tag and 27 for the ObjectOut tag.
    w.Object("demo_crate", {150.0f, 0.0f, 100.0f}, {0.0f, 45.0f, 0.0f}).Box({0, 0, 0}, {40.0f, 60.0f, 40.0f}).ObjectOut(30);
    return w.Build();
}

std::vector<u8> WriteDemoObjectArchive()
{
    // Walls around the block and its top as ground, in the crate's own space.
    CTouchMeshWriter walls(-50.0f, -50.0f, 4, 4, 25.0f);
    walls.AddQuad({30.0f, 0.0f, -30.0f}, {30.0f, 0.0f, 30.0f}, {30.0f, 45.0f, 30.0f}, {30.0f, 45.0f, -30.0f},
                  TOUCH_WALL);
    walls.AddQuad({-30.0f, 0.0f, 30.0f}, {-30.0f, 0.0f, -30.0f}, {-30.0f, 45.0f, -30.0f}, {-30.0f, 45.0f, 30.0f},
                  TOUCH_WALL);
    // Laid on the same grid as the walls: four cells of 25 from -50 reach 50, which leaves a
    // margor of 20 around the block's 30 on either side.
    CTouchMeshWriter ground(-50.0f, -50.0f, 4, 4, 25.0f);
    ground.AddQuad({-30.0f, 45.0f, -30.0f}, {-30.0f, 45.0f, 30.0f}, {30.0f, 45.0f, 30.0f}, {30.0f, 45.0f, -30.0f},
                   TOUCH_GROUND);
    CHeightGridWriter grid(TitGridHeader{0.5f, -30.0f, 0.0f, -30.0f, 10.0f, 1000.0f, 10.0f, 0});
    // The fill value 90 times the header's 0.5 is 45, the height of the ground quad above. Six
    // cells of 10 from -30 reach 30, so the layer covers just the block's top.
    grid.Fill(grid.AddLayer(-30.0f, -30.0f, 6, 6), 90, 1);
    FieldArchiveDesc d;
    d.models.push_back({"demo_crate", WriteFieldQuadModel(30.0f)});
    d.files.push_back({"demo_crate_w", walls.Build()});
    d.files.push_back({"demo_crate_g", ground.Build()});
    d.files.push_back({"demo_crate_i", grid.Build()});
    return WriteFieldArchive(d);
}

bool WriteDemoObjectFiles(const std::string& sFolder)
{
    const std::filesystem::path path = std::filesystem::path(sFolder) / DEMO_OBJECT_PACK;
    std::error_code ec;
    // A folder that already exists is no error here, and the error code overload reports failure
    // through ec instead of throwing.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return false;
    }
    const std::vector<u8> pack = WriteDemoObjectArchive();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    // A failed open leaves the stream in a failed state, so the write above does nothing and the
    // result is false.
    return static_cast<bool>(out);
}

namespace {

// A closed box of half-widths (fHalfX, fHalfZ) standing fHeight high on the
// object's origin: four sides and a lid, drawn from both sides.
std::vector<SceneryQuad> BoxQuads(f32 fHalfX, f32 fHeight, f32 fHalfZ, s32 iMaterial, f32 fTile)
{
    const f32 x = fHalfX, z = fHalfZ, h = fHeight;
    return {{{-x, 0, -z}, {-x, h, -z}, {x, h, -z}, {x, 0, -z}, iMaterial, fTile},
            {{x, 0, z}, {x, h, z}, {-x, h, z}, {-x, 0, z}, iMaterial, fTile},
            {{x, 0, -z}, {x, h, -z}, {x, h, z}, {x, 0, z}, iMaterial, fTile},
            {{-x, 0, z}, {-x, h, z}, {-x, h, -z}, {-x, 0, -z}, iMaterial, fTile},
            {{-x, h, -z}, {-x, h, z}, {x, h, z}, {x, h, -z}, iMaterial, fTile}};
}

// The wall and ground meshes of such a box, in the object's own space.
std::vector<u8> BoxWalls(f32 fHalfX, f32 fHeight, f32 fHalfZ)
{
    const f32 x = fHalfX, z = fHalfZ, h = fHeight;
    const f32 fCell = 25.0f;
    // Sizes a square grid from the larger half-width with a margin of one cell. Half-widths of 100
    // and 10 give 2 * 125 / 25 = 10 cells, from -125 to 125; 30 and 30 give 4.4, rounded up to 5
    // so that the far edge is still covered.
    const s32 n = static_cast<s32>(std::ceil(2.0f * (std::max(x, z) + fCell) / fCell));
    CTouchMeshWriter walls(-std::max(x, z) - fCell, -std::max(x, z) - fCell, n, n, fCell);
    // Each side lists two bottom corners and then the two above them, and all four run the same
    // way round as seen from outside. Swapping corners in one would turn it against the rest.
    walls.AddQuad({x, 0, -z}, {x, 0, z}, {x, h, z}, {x, h, -z}, TOUCH_WALL);
    walls.AddQuad({-x, 0, z}, {-x, 0, -z}, {-x, h, -z}, {-x, h, z}, TOUCH_WALL);
    walls.AddQuad({-x, 0, -z}, {x, 0, -z}, {x, h, -z}, {-x, h, -z}, TOUCH_WALL);
    walls.AddQuad({x, 0, z}, {-x, 0, z}, {-x, h, z}, {x, h, z}, TOUCH_WALL);
    return walls.Build();
}

// Holds the lid alone, as the sides belong to BoxWalls. The grid is worked out just as it is
// there, so a change to the cell size or margin should be made in both.
std::vector<u8> BoxGround(f32 fHalfX, f32 fHeight, f32 fHalfZ)
{
    const f32 x = fHalfX, z = fHalfZ, h = fHeight;
    const f32 fCell = 25.0f;
    const s32 n = static_cast<s32>(std::ceil(2.0f * (std::max(x, z) + fCell) / fCell));
    CTouchMeshWriter ground(-std::max(x, z) - fCell, -std::max(x, z) - fCell, n, n, fCell);
    ground.AddQuad({-x, h, -z}, {-x, h, z}, {x, h, z}, {x, h, -z}, TOUCH_GROUND);
    return ground.Build();
}

}  // namespace

std::vector<u8> DemoStage2PlacementBlock()
{
    CPlacementWriter w;
    // Crates on the fighting ground, each broken by three blows or so.
    w.Object("demo_crate", {150.0f, 0.0f, 100.0f}, {0.0f, 45.0f, 0.0f}).Box({0, 0, 0}, {40.0f, 45.0f, 40.0f}).ObjectOut(30);
    w.Object("demo_crate", {-110.0f, 0.0f, 70.0f}, {0.0f, 10.0f, 0.0f}).Box({0, 0, 0}, {40.0f, 45.0f, 40.0f}).ObjectOut(30);
    w.Object("demo_crate", {40.0f, 0.0f, 190.0f}, {0.0f, -30.0f, 0.0f}).Box({0, 0, 0}, {40.0f, 45.0f, 40.0f}).ObjectOut(30);
    // An urn that breaks at one blow (its texture set is a breakable
    // variant); it comes out once the first foe falls, or when the leader
    // walks into its own box.
    w.Object("demo_urn", {-160.0f, 0.0f, 170.0f})
        .Sphere({0, 0, 0}, 14.0f)
        .AppearOut(PlacementClause::Value(2, 1))
        .AppearOut2(1, PlacementClause::Value(0, 0));
    // A barrier before the far wall, beyond where the foes appear: it stands
    // from the start and opens (its end clause) once the first wave of foes
    // is beaten.
    w.Object("barrier", {0.0f, 0.0f, 275.0f})
        .Box({0, 0, 0}, {134.0f, 90.0f, 14.0f})
        .EffectOut(0)
        .EndOut(PlacementClause::Value(4, 1));
    return w.Build();
}

void AddDemoObjectFiles(CCatWriter* pPack)
{
    // The crate: a plank box 60 wide and 45 high; the urn: a small stone
    // block; the barrier: a brick wall 200 wide.
    struct Shape {
        const char* pszName;
        // Kept apart from the model's name because the urn's texture set is named differently from
        // its model.
        const char* pszTexture;
        // The widths are halves but the height is whole: 30, 45, 30 is a box 60 wide and 45 high,
        // standing on its origin.
        f32 fHalfX, fHeight, fHalfZ;
        s32 iMaterial;
        // When false, the "_w" and "_g" files are left out of the pack, as for the urn.
        bool bMeshes;
    };
    const Shape kShapes[] = {{"demo_crate", "demo_crate", 30.0f, 45.0f, 30.0f, SCENERY_CEILING, true},
                             {"demo_urn", "demo_urn_b2", 14.0f, 36.0f, 14.0f, SCENERY_PIT, false},
                             {"barrier", "barrier", 100.0f, 90.0f, 10.0f, SCENERY_WALL, true}};
    for (const Shape& s : kShapes) {
        pPack->File(CAT_SECTION_MODEL, s.pszName,
                    WriteSceneryModel(BoxQuads(s.fHalfX, s.fHeight, s.fHalfZ, s.iMaterial, 50.0f), SCENERY_MATERIALS));
        pPack->File(CAT_SECTION_TEXTURE, s.pszTexture, WriteSceneryTextures());
        if (s.bMeshes) {
            pPack->File(CAT_SECTION_DATA, std::string(s.pszName) + "_w", BoxWalls(s.fHalfX, s.fHeight, s.fHalfZ));
            pPack->File(CAT_SECTION_DATA, std::string(s.pszName) + "_g", BoxGround(s.fHalfX, s.fHeight, s.fHalfZ));
        }
    }
}

void AddDemoObjectGrids(FieldArchiveDesc* pField)
{
    // The crate's top as a height grid (read from the field's own pack).
    CHeightGridWriter grid(TitGridHeader{0.5f, -30.0f, 0.0f, -30.0f, 10.0f, 1000.0f, 10.0f, 0});
    // Uses the same numbers as WriteDemoObjectArchive: 90 * 0.5 = 45, equal to the crate's height
    // in AddDemoObjectFiles, so a change of that height must be carried over here.
    grid.Fill(grid.AddLayer(-30.0f, -30.0f, 6, 6), 90, 1);
    pField->files.push_back({"demo_crate_i", grid.Build()});
}
