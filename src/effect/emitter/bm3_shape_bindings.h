// The emit-shape family bound to a node type's record fields. Every
// particle-owning node type has the same table (mode 1 sphere .. 8 model
// vertices in order; init list only, no slot); only where its record keeps
// the shape's parameters differs. A node type's builder gets its table from
// Bm3EmitShapeTable<its fields>() and registers it in Bm3GetModuleTable.
#pragma once

#include "effect/emitter/bm3_module_table.h"
#include "effect/stage/bm3_stage_emit.h"

// Byte offsets of the shape parameters in a node record.
struct Bm3EmitShapeFields {
    u32 uInner;         // f32 inner ratio
    u32 uSize;          // vec3
    u32 uLongitude;     // two f32: sphere longitude bounds, also the cylinder sector's angle bounds
    u32 uLatitude;      // two f32: sphere-sector latitude bounds, degrees from +Y
    u32 uRotation;      // vec3 Euler degrees (cylinder and box shapes)
    u32 uOutward;       // u8: take the shape's direction
    u32 uMeshScale;     // vec3
};

namespace bm3_shape_detail {

struct Vec3 {
    f32 af[3];
};

inline Vec3 Field3(const Bm3StageContext* p, u32 uOffset)
{
    Vec3 v{};
    for (u32 c = 0; c < 3; ++c) {
        v.af[c] = p->pFile->GetField<f32>(p->pNode, uOffset + 4 * c);
    }
    return v;
}

inline f32 Field(const Bm3StageContext* p, u32 uOffset)
{
    return p->pFile->GetField<f32>(p->pNode, uOffset);
}

inline Bm3StageInitContext* Init(Bm3StageContext* p)
{
    return static_cast<Bm3StageInitContext*>(p);
}

template <Bm3EmitShapeFields F>
struct Bindings {
    static u8 Flag(const Bm3StageContext* p) { return p->pFile->GetField<u8>(p->pNode, F.uOutward); }

    static void Sphere(Bm3StageContext* p)
    {
        Bm3StageEmitSphere(Init(p), Field(p, F.uInner), Field3(p, F.uSize).af, Flag(p));
    }
    static void SphereSector(Bm3StageContext* p)
    {
        Bm3StageEmitSphereSector(Init(p), Field(p, F.uInner), Field3(p, F.uSize).af, Field(p, F.uLongitude),
                                 Field(p, F.uLongitude + 4), Field(p, F.uLatitude), Field(p, F.uLatitude + 4),
                                 Flag(p));
    }
    static void Cylinder(Bm3StageContext* p)
    {
        Bm3StageEmitCylinder(Init(p), Field(p, F.uInner), Field3(p, F.uSize).af, Field3(p, F.uRotation).af, Flag(p));
    }
    static void CylinderSector(Bm3StageContext* p)
    {
        Bm3StageEmitCylinderSector(Init(p), Field(p, F.uInner), Field3(p, F.uSize).af, Field(p, F.uLongitude),
                                   Field(p, F.uLongitude + 4), Field3(p, F.uRotation).af, Flag(p));
    }
    static void Box(Bm3StageContext* p)
    {
        Bm3StageEmitBox(Init(p), Field(p, F.uInner), Field3(p, F.uSize).af, Field3(p, F.uRotation).af, Flag(p));
    }
    static void MeshSurface(Bm3StageContext* p)
    {
        Bm3StageEmitMeshSurface(Init(p), Field3(p, F.uMeshScale).af, Flag(p));
    }
    static void MeshVertex(Bm3StageContext* p)
    {
        Bm3StageEmitMeshVertex(Init(p), Field3(p, F.uMeshScale).af, Flag(p));
    }
    static void MeshVertexSeq(Bm3StageContext* p)
    {
        Bm3StageEmitMeshVertexSeq(Init(p), Field3(p, F.uMeshScale).af, Flag(p));
    }

    static constexpr Bm3ModuleMode MODES[] = {
        {{nullptr, nullptr, nullptr}, 0},
        {{Sphere, nullptr, nullptr}, 0},
        {{SphereSector, nullptr, nullptr}, 0},
        {{Cylinder, nullptr, nullptr}, 0},
        {{CylinderSector, nullptr, nullptr}, 0},
        {{Box, nullptr, nullptr}, 0},
        {{MeshSurface, nullptr, nullptr}, 0},
        {{MeshVertex, nullptr, nullptr}, 0},
        {{MeshVertexSeq, nullptr, nullptr}, 0},
    };
    static constexpr Bm3ModuleTable TABLE = {MODES, sizeof(MODES) / sizeof(MODES[0])};
};

}  // namespace bm3_shape_detail

// The emit-shape table of a node type whose record keeps the parameters at F.
template <Bm3EmitShapeFields F>
const Bm3ModuleTable& Bm3EmitShapeTable()
{
    return bm3_shape_detail::Bindings<F>::TABLE;
}
