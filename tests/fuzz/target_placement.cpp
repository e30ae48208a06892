// The placement records of a stage: every record of a block read in turn,
// as the object controller reads them, until one runs past the end.
#include <cstdlib>
#include <cstring>

#include "base/byte_view.h"
#include "fuzz_target.h"
#include "stage/fieldobj_record.h"
#include "tools/placement_writer.h"

namespace {

// Walks a counted block with ReadObjectRecord, uAt being the cursor it moves on, and aborts if
// that cursor or a name's length leaves its bounds.
bool RunPlacement(const u8* pData, size_t uSize)
{
    const FuzzBytes block = FuzzCopy(pData, uSize);
    const ByteView data(block.data(), block.size());
    u32 uCount = 0;
    if (!data.Read(0, &uCount)) {
        return false;
    }
    size_t uAt = sizeof(u32);
    s32 nRead = 0;
    // The count comes from the input, so it is capped: 0xFFFFFFFF followed by two readable records
    // ends at the third read, not after billions.
    for (u32 i = 0; i < uCount && i < 4096; ++i) {
        ObjectSetupRecord setup;
        ObjectShapeRecord shape;
        char szName[OBJECT_NAME_CHARS + 1];
        if (!ReadObjectRecord(data, &uAt, &setup, &shape, szName, sizeof(szName))) {
            break;
        }
        // The cursor may equal the block's size, as the last record can end exactly there.
        if (uAt > block.size() || std::strlen(szName) > size_t(OBJECT_NAME_CHARS)) {
            std::abort();
        }
        ++nRead;
    }
    // One whole record is enough, even if a later one is cut short.
    return nRead > 0;
}

std::vector<FuzzBytes> PlacementSeeds()
{
    CPlacementWriter w;
    w.Object("crate", {1, 2, 3}, {0, -180, 0}).Box({0, 0, 0}, {10, 20, 30}).ObjectOut(30, 1, 2, 3).EffectOut(1);
    w.Object("barrier", {}).Sphere({}, 5).AppearOut(PlacementClause::Text(5, "FLAG")).AppearOut2(
        1, PlacementClause::Value(8, 2)).EndOut(PlacementClause::Text(3, "boss")).CameraOut();
    w.Object("pole", {}).Capsule({}, 40, 10).ObjectOutSolid();
    return {w.Build(), DemoPlacementBlock()};
}

}  // namespace

ORV_FUZZ_TARGET(placement, RunPlacement, PlacementSeeds);
