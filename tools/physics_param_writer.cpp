/*
 * Turns physics parameters into the raw bytes of their files by copying structs whole, so the
 * structs' memory layout is the file layout. The Make functions fill a head or a record with fixed
 * defaults, and the caller hands these to the Write functions, which put a head before the
 * records. The two record-list writers share StatedBytes for their size word; the bust writer has
 * none and relies on a fixed offset instead.
 */
#include "tools/physics_param_writer.h"

#include <cstring>

#include "tools/table_bytes.h"

namespace {

// A negative size asks for the computed one, so three records give 3 * PHYS_PARAM_RECORD_BYTES.
// Zero or more is written as given, even when it disagrees with the records.
u32 StatedBytes(size_t uRecords, s64 iStated)
{
    return iStated >= 0 ? static_cast<u32>(iStated) : static_cast<u32>(uRecords * PHYS_PARAM_RECORD_BYTES);
}

}  // namespace

PhysCosHeader MakePhysCosHeader(s32 nSkirtType)
{
    PhysCosHeader head;
    std::memset(&head, 0, sizeof(head));
    head.nSkirtType = nSkirtType;
    for (f32& f : head.afBodyRadius) {
        f = 10.0f;
    }
    for (auto& point : head.aaPoint) {
        const s32 nEmpty = -1;
        // Sets only the first four bytes of the point to the integer -1, by copy so that the
        // integer's bits land there whatever the element type; the rest stays zero.
        std::memcpy(point, &nEmpty, sizeof(nEmpty));
    }
    return head;
}

PhysCosParam MakePhysCosParam(s32 nKind, s32 nStrand, s32 nPosition, s32 nNode, f32 fDamping, f32 fStiffness)
{
    return PhysCosParam{nKind, nStrand, nPosition, nNode, fDamping, fStiffness, 30.0f, 0};
}

PhysHairParam MakePhysHairParam(s32 nStrand, s32 nPosition, u32 uNameHash, s32 nSide, f32 fDamping, f32 fStiffness)
{
    return PhysHairParam{nStrand, nPosition, uNameHash, nSide, fDamping, fStiffness, 0, 0};
}

std::vector<u8> WritePhysCosFile(const PhysCosHeader& head, const std::vector<PhysCosParam>& records, s64 iStatedBytes)
{
    PhysCosHeader h = head;
    // Replaces whatever size the caller left in the head; the change is made to a copy.
    h.uRecordBytes = StatedBytes(records.size(), iStatedBytes);
    std::vector<u8> out;
    AppendBytes(&out, &h, sizeof(h));
    for (const PhysCosParam& r : records) {
        AppendBytes(&out, &r, sizeof(r));
    }
    return out;
}

std::vector<u8> WritePhysHairFile(const std::vector<PhysHairParam>& records, s64 iStatedBytes)
{
    std::vector<u8> out(PHYS_HAIR_HEAD_BYTES, 0);
    const u32 uBytes = StatedBytes(records.size(), iStatedBytes);
    std::memcpy(out.data() + 16, &uBytes, sizeof(uBytes));
    for (const PhysHairParam& r : records) {
        AppendBytes(&out, &r, sizeof(r));
    }
    return out;
}

std::vector<u8> WritePhysBustFile(f32 fStiffness, f32 fDamping, const f32 (&afMin)[3], const f32 (&afMax)[3],
                                  u32 uNode1Hash, u32 uNode0Hash)
{
    // The zero fill up to PHYS_BUST_OFFSET makes the eight floats start exactly there, followed by
    // the two hashes.
    std::vector<u8> out(PHYS_BUST_OFFSET, 0);
    const f32 afParams[8] = {fStiffness, fDamping, afMin[0], afMin[1], afMin[2], afMax[0], afMax[1], afMax[2]};
    AppendBytes(&out, afParams, sizeof(afParams));
    AppendBytes(&out, &uNode1Hash, sizeof(uNode1Hash));
    AppendBytes(&out, &uNode0Hash, sizeof(uNode0Hash));
    return out;
}
