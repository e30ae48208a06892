/*
 * Supplies a rail camera with one path and its switching spheres, both taken from raw files of the
 * field. SetupFieldRail empties the camera, derives the two file names from the first model's
 * name, has ReadRailAreas check and convert the spheres, and then passes path and spheres on
 * together. ClearFieldRail takes them away again.
 */
#include "stage/field_rail.h"

#include <cmath>
#include <cstring>

#include "stage/cfieldctrl.h"
#include "stage/crailcamera.h"
#include "stage/field_names.h"
#include "system/cat_format.h"

s32 ReadRailAreas(const void* pData, u32 uSize, Sphere* pOut, s32 nMax)
{
    if (pData == nullptr || uSize < sizeof(RailAreaHeader) || nMax < 0) {
        return -1;
    }
    const u8* p = static_cast<const u8*>(pData);
    RailAreaHeader head;
    std::memcpy(&head, p, sizeof(head));
    if (std::memcmp(head.acMagic, "RSPH", 4) != 0 || head.uVersion != RAIL_AREA_VERSION) {
        return -1;
    }
    // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
    // overflowing: 48 bytes leave 32 after the header, room for 2 records. The size test above
    // keeps the subtraction from wrapping.
    if (head.uCount > static_cast<u32>(nMax) ||
        head.uCount > (uSize - sizeof(RailAreaHeader)) / sizeof(RailAreaRecord)) {
        return -1;
    }
    if (head.uCount > 0 && pOut == nullptr) {
        return -1;
    }
    for (u32 i = 0; i < head.uCount; ++i) {
        RailAreaRecord rec;
        // Copied out because the block may start at any address, aligned for f32 or not.
        std::memcpy(&rec, p + sizeof(RailAreaHeader) + size_t(i) * sizeof(RailAreaRecord), sizeof(rec));
        if (!std::isfinite(rec.fX) || !std::isfinite(rec.fY) || !std::isfinite(rec.fZ) ||
            !std::isfinite(rec.fRadius) || !(rec.fRadius > 0.0f)) {
            // Spheres before the bad one are already in pOut by now, so a caller must go by the
            // result alone.
            return -1;
        }
        pOut[i].vCentre = Vector4(rec.fX, rec.fY, rec.fZ, 1.0f);
        pOut[i].fRadius = rec.fRadius;
    }
    return static_cast<s32>(head.uCount);
}

s32 SetupFieldRail(CFieldCtrl& field, CRailCamera* pRail)
{
    if (pRail == nullptr) {
        return 0;
    }
    // Done before any check, so that each early return below leaves the camera without the paths
    // of an earlier field.
    pRail->SetPaths(nullptr, 0);
    char szBase[FIELD_NAME_CHARS + 1];
    char szPath[FIELD_NAME_CHARS + 1];
    char szAreas[FIELD_NAME_CHARS + 1];
    const char* pszModel = CatGetFileName(field.GetFieldPack(), CAT_SECTION_MODEL, 0);
    if (pszModel == nullptr || !FieldBaseName(pszModel, szBase, sizeof(szBase)) ||
        !FieldFileName(szBase, "P", szPath, sizeof(szPath)) || !FieldFileName(szBase, "S", szAreas, sizeof(szAreas))) {
        return 0;
    }
    const FieldFile path = field.FindFieldFile(szPath);
    const FieldFile areas = field.FindFieldFile(szAreas);
    if (path.pData == nullptr || areas.pData == nullptr) {
        return 0;
    }
    Sphere aSpheres[CRailCamera::MAX_SPHERES];
    const s32 nSpheres = ReadRailAreas(areas.pData, areas.uSize, aSpheres, CRailCamera::MAX_SPHERES);
    // An empty list (0) ends here just like a bad one (-1).
    if (nSpheres <= 0) {
        return 0;
    }
    Matrix44 world;
    world.InitIdentity();
    RailCameraPath rail;
    rail.path.Init(world, path.pData, path.uSize);
    rail.pSpheres = aSpheres;
    rail.nSpheres = nSpheres;
    // The camera copies the spheres; the path block is used in place.
    return pRail->SetPaths(&rail, 1) ? 1 : 0;
}

void ClearFieldRail(CRailCamera* pRail)
{
    if (pRail != nullptr) {
        pRail->SetPaths(nullptr, 0);
    }
}
