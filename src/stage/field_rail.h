// The rail camera's paths of a field. A field may carry, beside its first
// part's collision files, a path block "<base>_P" (the rail-path layout of
// system/rail_path.h, placed at the origin) and its area list "<base>_S":
// one sphere per line of the block, sphere j switching on line j.
//
// The area list is a format of our own (little-endian):
//   +0  4 bytes "RSPH"
//   +4  u32 version (1)
//   +8  u32 sphere count
//   +12 u32 reserved
//   +16 count records of 16 bytes: f32 centre x, y, z, f32 radius
// A field without either file has no rail paths: the camera manager then
// never selects the rail camera.
#pragma once

#include "base/types.h"
#include "system/geometry.h"

class CFieldCtrl;
class CRailCamera;

struct RailAreaHeader {
    char acMagic[4];   // +0 "RSPH"
    u32 uVersion;      // +4
    u32 uCount;        // +8
    u32 uReserved;     // +12
};
static_assert(sizeof(RailAreaHeader) == 16);

struct RailAreaRecord {
    f32 fX, fY, fZ;  // +0
    f32 fRadius;     // +12
};
static_assert(sizeof(RailAreaRecord) == 16);

inline constexpr u32 RAIL_AREA_VERSION = 1;

// Reads the spheres of an area list into pOut (room for nMax). Returns the
// count, or -1 for a null or short block, a wrong magic or version, a count
// above nMax or records that do not fit in uSize bytes, or a radius that is
// not a positive finite number.
s32 ReadRailAreas(const void* pData, u32 uSize, Sphere* pOut, s32 nMax);

// Gives pRail the field's path and areas (found under the base name of the
// field pack's first model). Returns the number of paths given: 1, or 0
// when the field has none, a file is bad, or the camera refuses them (the
// camera then has no paths). The path block stays in the field's pool:
// the paths must be taken away (ClearFieldRail) before the field is released.
s32 SetupFieldRail(CFieldCtrl& field, CRailCamera* pRail);
void ClearFieldRail(CRailCamera* pRail);
