// A small builder of skinned "kmd0" meshes out of simple solids: tapered
// prisms (limbs, torsos, blades) and ellipsoids (heads, hands, shoulder
// pads), each bound whole to one node of a skeleton and painted from a
// rectangle of the model's one texture. The demo characters are built
// with it (chara_model_demo_writer.cpp).
//
//   CDemoMeshBuilder b({{"root", -1, {0, 0, 0}}, {"arm", 0, {0, 100, 0}}});
//   b.Prism(1, 0, {0, 100, 0}, {0, 60, 0}, 5, 4, 8, kSleeve);
//   std::vector<u8> image = b.Build(1);
//
// Node positions are given in model space; the builder writes each node's
// position relative to its parent and the inverse bind matrices, so
// vertices stay in model space. Every part belongs to a mesh group; each
// group is one material and palette and one triangle range.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/types.h"
#include "tools/model_writer.h"

struct DemoNode {
    const char* pszName;
    s32 iParent;                  // an earlier node, or -1
    std::array<f32, 3> position;  // model space
};

// A rectangle of the texture, in texture coordinates (0..1, v down).
struct DemoUvRect {
    f32 u0, v0, u1, v1;
};

class CDemoMeshBuilder {
public:
    // fScale sizes the whole figure, its nodes and its solids alike (the
    // solids are given at full size).
    explicit CDemoMeshBuilder(std::vector<DemoNode> nodes, f32 fScale = 1.0f);

    // A prism of nSides sides from the centre a (radius ra) to the centre b
    // (radius rb), closed at both ends; the texture's rectangle wraps
    // around it, its top edge at b. fDepth scales the radius across the
    // second axis (flat torsos).
    void Prism(s32 iNode, s32 iGroup, std::array<f32, 3> a, std::array<f32, 3> b, f32 ra, f32 rb, s32 nSides,
               const DemoUvRect& uv, f32 fDepth = 1.0f);
    // An ellipsoid; u runs once around it with its quarter facing +z (the
    // front), v from top to bottom.
    void Ellipsoid(s32 iNode, s32 iGroup, std::array<f32, 3> centre, std::array<f32, 3> radii, s32 nRings,
                   s32 nSides, const DemoUvRect& uv);

    s32 VertexCount() const { return s32(m_desc.vertices.size()); }
    // The image: nGroups groups in order, all drawn with the "TOON"
    // material on texture 0 and one palette of every node.
    std::vector<u8> Build(s32 nGroups);

private:
    void Vertex(s32 iNode, const std::array<f32, 3>& p, const std::array<f32, 3>& n, f32 u, f32 v);
    void Triangle(s32 iGroup, u32 a, u32 b, u32 c);

    std::vector<DemoNode> m_nodes;
    f32 m_fScale = 1.0f;
    KmdDesc m_desc;
    std::vector<std::vector<u32>> m_groupIndices;
    std::array<f32, 3> m_boxMin{};
    std::array<f32, 3> m_boxMax{};
};

// An RGBA picture of w x h, filled by the painting helpers below.
struct DemoPicture {
    DemoPicture(s32 w, s32 h) : nWidth(w), nHeight(h), pixels(size_t(w * h * 4), 255) {}
    void Fill(s32 x0, s32 y0, s32 x1, s32 y1, u32 uRgb);
    // A filled ellipse centred at (cx, cy).
    void Disc(f32 cx, f32 cy, f32 rx, f32 ry, u32 uRgb);
    // Darkens (fAmount < 1) or lightens every pixel of a rectangle by rows:
    // a vertical shade from fTop to fBottom.
    void Shade(s32 x0, s32 y0, s32 x1, s32 y1, f32 fTop, f32 fBottom);
    // The picture as DXT1 blocks (width and height multiples of 4; opaque).
    std::vector<u8> Dxt1() const;

    s32 nWidth;
    s32 nHeight;
    std::vector<u8> pixels;
};
