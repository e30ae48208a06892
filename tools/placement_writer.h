// Writes the placement records of a stage (the "OBJECT" block of its data):
//
//   CPlacementWriter w;
//   w.Object("crate", {0, 0, 100}, {0, 90, 0}, {1, 1, 1})
//       .Box({0, 0, 0}, {40, 60, 40})
//       .ObjectOut(30)                      // breakable, 30 hit points
//       .AppearOut(PlacementClause::Value(6, 0));
//   std::vector<u8> block = w.Build();     // u32 count, then the records
//
// Each record's tags are written in the one order the reader expects,
// whatever order they were given in; Extra appends raw bytes at the end of
// the record (a tag out of order, a damaged tail) and Count overrides the
// record count, for fixtures that the reader must survive.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/types.h"

// An area or timer clause of the event data: the kind and its payload.
struct PlacementClause {
    s32 nKind = 6;
    s32 nValue = 0;
    s32 nButtonMask = 0;
    std::string text;  // kinds that carry a name or flag name

    static PlacementClause Value(s32 nKind, s32 nValue)
    {
        PlacementClause c;
        c.nKind = nKind;
        c.nValue = nValue;
        return c;
    }
    static PlacementClause Text(s32 nKind, std::string text)
    {
        PlacementClause c;
        c.nKind = nKind;
        c.text = std::move(text);
        return c;
    }
};

// The payload bytes of an area clause and of a timer clause.
std::vector<u8> WriteAreaClauseBytes(const PlacementClause& clause);
std::vector<u8> WriteTimerClauseBytes(const PlacementClause& clause);

struct PlacementVec3 {
    f32 x = 0.0f, y = 0.0f, z = 0.0f;
};

class CPlacementWriter {
public:
    using Vec3 = PlacementVec3;

    // Starts a record; the name is written with its own length (cut to 255).
    CPlacementWriter& Object(std::string name, Vec3 position, Vec3 rotationDegrees = {}, Vec3 scale = {1, 1, 1});
    CPlacementWriter& Box(Vec3 centre, Vec3 size);
    CPlacementWriter& Sphere(Vec3 centre, f32 fRadius);
    CPlacementWriter& Capsule(Vec3 centre, f32 fHeight, f32 fRadius);
    // Breakable with hit points and the kept values and break kind.
    CPlacementWriter& ObjectOut(s32 nHitPoints, s32 nKept = 0, s32 nBreakKind = 0, s32 nKept2 = 0);
    // Present but not breakable.
    CPlacementWriter& ObjectOutSolid();
    CPlacementWriter& EffectOut(s32 nEffect);
    CPlacementWriter& AppearOut(const PlacementClause& clause);
    CPlacementWriter& AppearOut2(s32 nJoinMode, const PlacementClause& clause);
    CPlacementWriter& EndOut(const PlacementClause& clause);
    CPlacementWriter& CameraOut();
    CPlacementWriter& Extra(std::vector<u8> bytes);
    CPlacementWriter& Count(u32 uCount);

    std::vector<u8> Build() const;

    // A tag text and its payload as the reader takes them.
    static std::vector<u8> Tag(const std::string& tag, const std::vector<u8>& payload);
    static std::vector<u8> Floats(std::initializer_list<f32> values);

private:
    struct Record {
        std::string name;
        Vec3 position, rotation, scale;
        std::optional<std::vector<u8>> box, sphere, capsule, objectOut, effectOut, appear, appear2, end, camera;
        std::vector<u8> extra;
    };
    Record& Last();

    std::vector<Record> m_records;
    std::optional<u32> m_count;
};

// A placement block of one breakable crate ("demo_crate", 30 hit points)
// beside the start, as the tests load it with WriteDemoObjectArchive.
std::vector<u8> DemoPlacementBlock();
// The crate's files as the field's common pack holds them: its model, its
// wall and ground meshes ("demo_crate_w", "demo_crate_g") and height grid
// ("demo_crate_i"), a 30 x 30 block 45 units high around its origin.
constexpr const char* DEMO_OBJECT_PACK = "field/demo_common.cat";
std::vector<u8> WriteDemoObjectArchive();
// Writes it under sFolder; false when it cannot be written.
bool WriteDemoObjectFiles(const std::string& sFolder);

// The second demo stage's placement block: three breakable crates
// ("demo_crate", 30 hit points) on the fighting ground, an urn
// ("demo_urn", broken by one blow: its texture set is the breakable variant
// "demo_urn_b2") that comes out when the first foe falls or the leader
// walks into it, and a "barrier" before the far wall that opens once the
// first enemy wave (group scene 1) is cleared.
std::vector<u8> DemoStage2PlacementBlock();
// The placed objects' models, texture sets and wall and ground meshes, as
// the start-up pack holds them (where the stage looks for object models).
class CCatWriter;
void AddDemoObjectFiles(CCatWriter* pPack);
// Their height grids, which the stage reads from the field's own pack.
struct FieldArchiveDesc;
void AddDemoObjectGrids(FieldArchiveDesc* pField);
