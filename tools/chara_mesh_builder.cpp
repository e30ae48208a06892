/*
 * Builds a skinned demo mesh out of prisms and ellipsoids, and paints simple pictures that are
 * encoded as DXT1. Each shape appends its points through Vertex to one shared list and its faces
 * through Triangle to the list of its group. Build then joins the group lists into one index run,
 * adds boxes, material, palette and nodes, and hands the description to WriteKmdImage. Shapes
 * therefore have to be added before Build.
 */
#include "tools/chara_mesh_builder.h"

#include <algorithm>
#include <cmath>

#include "system/name_hash.h"
#include "tools/image_writer.h"

namespace {

constexpr f32 kPi = 3.14159265f;

using V3 = std::array<f32, 3>;

V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Cross(const V3& a, const V3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector gives +y, so a prism whose ends coincide still gets a usable axis.
V3 Normalised(const V3& a)
{
    const f32 l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return l > 0.0f ? V3{a[0] / l, a[1] / l, a[2] / l} : V3{0.0f, 1.0f, 0.0f};
}

// Maps -1..1 onto 0..255: -1 gives 0, 0 gives 128 (127.5 rounded away from zero) and 1 gives 255.
u8 PackNormal(f32 f)
{
    return u8(std::clamp(std::lround((f * 0.5f + 0.5f) * 255.0f), 0L, 255L));
}

// Texture coordinates in the file's fixed point; v is stored from the
// bottom edge (the reader adds 1).
s16 FixedU(f32 u) { return s16(std::lround(u * 1024.0f)); }
// For example v = 0.25 is stored as -768, which reads back as -0.75 + 1.
s16 FixedV(f32 v) { return s16(std::lround((v - 1.0f) * 1024.0f)); }

}  // namespace

CDemoMeshBuilder::CDemoMeshBuilder(std::vector<DemoNode> nodes, f32 fScale)
    : m_nodes(std::move(nodes)), m_fScale(fScale)
{
    // Nodes are scaled once here and shapes in Vertex, so Build works on final sizes throughout.
    for (DemoNode& n : m_nodes) {
        for (f32& c : n.position) {
            c *= fScale;
        }
    }
    // The box starts inside out, so that the first vertex sets both ends.
    m_boxMin = {1e9f, 1e9f, 1e9f};
    m_boxMax = {-1e9f, -1e9f, -1e9f};
}

// Takes a position in unscaled model space, not relative to the node. The new vertex's index is
// the list's size before the call, which the shapes rely on when they number their faces.
void CDemoMeshBuilder::Vertex(s32 iNode, const V3& p, const V3& n, f32 u, f32 v)
{
    KmdVertexDesc d;
    for (s32 k = 0; k < 3; ++k) {
        const f32 c = p[size_t(k)] * m_fScale;
        d.afPosition[k] = c;
        d.auPackedNormal[k] = PackNormal(n[size_t(k)]);
        m_boxMin[size_t(k)] = std::min(m_boxMin[size_t(k)], c);
        m_boxMax[size_t(k)] = std::max(m_boxMax[size_t(k)], c);
    }
    d.auIndices[0] = u8(iNode);  // the palette holds every node in order
    d.aaiUv[0][0] = FixedU(u);
    d.aaiUv[0][1] = FixedV(v);
    m_desc.vertices.push_back(d);
}

// Group lists grow on demand; iGroup must not be negative.
void CDemoMeshBuilder::Triangle(s32 iGroup, u32 a, u32 b, u32 c)
{
    if (size_t(iGroup) >= m_groupIndices.size()) {
        m_groupIndices.resize(size_t(iGroup) + 1);
    }
    m_groupIndices[size_t(iGroup)].insert(m_groupIndices[size_t(iGroup)].end(), {a, b, c});
}

// Each end has its own radius, so limbs can taper. The result is 4 * (nSides + 1) vertices and 4 *
// nSides triangles: six sides give 28 and 24. nSides divides the angles and must be at least 3 for
// a solid.
void CDemoMeshBuilder::Prism(s32 iNode, s32 iGroup, V3 a, V3 b, f32 ra, f32 rb, s32 nSides, const DemoUvRect& uv,
                             f32 fDepth)
{
    const V3 axis = Normalised(Sub(b, a));
    // Across axes: x (or z for a limb along x) and their cross product, so
    // that fDepth flattens front to back.
    const V3 ref = std::fabs(axis[0]) > 0.9f ? V3{0.0f, 0.0f, 1.0f} : V3{1.0f, 0.0f, 0.0f};
    // The double cross product leaves the part of ref at right angles to the axis. For an axis
    // along +y, s is +x and t is -z.
    const V3 s = Normalised(Cross(Cross(axis, ref), axis));
    const V3 t = Normalised(Cross(axis, s));
    const u32 uBase = u32(m_desc.vertices.size());
    // Two rings with a seam column, then the two caps (centre and ring).
    for (s32 ring = 0; ring < 2; ++ring) {
        const V3& c = ring == 0 ? a : b;
        const f32 r = ring == 0 ? ra : rb;
        for (s32 i = 0; i <= nSides; ++i) {
            // The half step turns flat sides, not corners, towards s and t: four sides put the
            // corners at 45, 135, 225 and 315 degrees.
            const f32 ang = 2.0f * kPi * f32(i) / f32(nSides) + kPi / f32(nSides);
            const f32 cs = std::cos(ang);
            const f32 sn = std::sin(ang) * fDepth;
            V3 p, n;
            for (s32 k = 0; k < 3; ++k) {
                n[size_t(k)] = cs * s[size_t(k)] + sn * t[size_t(k)];
                // The direction is used before normalising, so the fDepth squash reaches the
                // position; only the stored normal gets unit length.
                p[size_t(k)] = c[size_t(k)] + r * n[size_t(k)];
            }
            Vertex(iNode, p, Normalised(n), uv.u0 + (uv.u1 - uv.u0) * f32(i) / f32(nSides),
                   ring == 0 ? uv.v1 : uv.v0);
        }
    }
    const u32 uRing = u32(nSides + 1);
    for (u32 i = 0; i < u32(nSides); ++i) {
        // Outward faces wind the way the ellipsoid's do: the outline pass
        // culls them and draws only the shell behind.
        const u32 b0 = uBase + i, b1 = b0 + 1, t0 = b0 + uRing, t1 = t0 + 1;
        Triangle(iGroup, b0, b1, t0);
        Triangle(iGroup, b1, t1, t0);
    }
    // Caps need vertices of their own because their normals point along the axis; sharing the side
    // rings would round off the shading at the edge.
    for (s32 cap = 0; cap < 2; ++cap) {
        const V3& c = cap == 0 ? a : b;
        const V3 n = cap == 0 ? V3{-axis[0], -axis[1], -axis[2]} : axis;
        const u32 uCentre = u32(m_desc.vertices.size());
        const f32 um = 0.5f * (uv.u0 + uv.u1);
        const f32 vm = cap == 0 ? uv.v1 : uv.v0;
        Vertex(iNode, c, n, um, vm);
        const u32 uFrom = uBase + u32(cap) * uRing;
        for (u32 i = 0; i < u32(nSides); ++i) {
            // The ring's vertices are stored scaled: back to full size.
            const KmdVertexDesc& q = m_desc.vertices[uFrom + i];
            // The values are copied into a temporary before Vertex appends. The append may move
            // the list, so q is fetched anew on each pass.
            Vertex(iNode, {q.afPosition[0] / m_fScale, q.afPosition[1] / m_fScale, q.afPosition[2] / m_fScale}, n,
                   um, vm);
        }
        for (u32 i = 0; i < u32(nSides); ++i) {
            const u32 p0 = uCentre + 1 + i;
            // The cap ring has no seam column, so the last side wraps to its first vertex.
            const u32 p1 = uCentre + 1 + (i + 1) % u32(nSides);
            // The ring runs counter-clockwise seen from beyond b, so the cap at a swaps two
            // corners to face outward.
            if (cap == 0) {
                Triangle(iGroup, uCentre, p1, p0);
            } else {
                Triangle(iGroup, uCentre, p0, p1);
            }
        }
    }
}

// Rows run from the +y pole down, each with a seam column. The poles are repeated across their
// row, so each column keeps its own u. The radii must not be zero, as the normals divide by them.
void CDemoMeshBuilder::Ellipsoid(s32 iNode, s32 iGroup, V3 centre, V3 radii, s32 nRings, s32 nSides,
                                 const DemoUvRect& uv)
{
    const u32 uBase = u32(m_desc.vertices.size());
    for (s32 r = 0; r <= nRings; ++r) {
        const f32 th = kPi * f32(r) / f32(nRings);
        for (s32 i = 0; i <= nSides; ++i) {
            // u = 0.25 faces +z.
            const f32 ph = 2.0f * kPi * f32(i) / f32(nSides);
            const V3 unit = {std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
            const V3 p = {centre[0] + radii[0] * unit[0], centre[1] + radii[1] * unit[1],
                          centre[2] + radii[2] * unit[2]};
            // Dividing by the radii gives the true surface normal; the plain direction would lean
            // wrongly on a flattened shape.
            const V3 n = Normalised({unit[0] / radii[0], unit[1] / radii[1], unit[2] / radii[2]});
            Vertex(iNode, p, n, uv.u0 + (uv.u1 - uv.u0) * f32(i) / f32(nSides),
                   uv.v0 + (uv.v1 - uv.v0) * f32(r) / f32(nRings));
        }
    }
    const u32 uRow = u32(nSides + 1);
    for (u32 r = 0; r < u32(nRings); ++r) {
        for (u32 i = 0; i < u32(nSides); ++i) {
            // a and b lie on the upper row, c and d below them. In the rows touching a pole one of
            // the two triangles has no area.
            const u32 a = uBase + r * uRow + i, b = a + 1, c = a + uRow, d = c + 1;
            Triangle(iGroup, a, b, c);
            Triangle(iGroup, b, d, c);
        }
    }
}

std::vector<u8> CDemoMeshBuilder::Build(s32 nGroups)
{
    KmdDesc& d = m_desc;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED |
               KMD_FLAG_SKIN;
    d.uPaletteSize = u16(m_nodes.size());
    // Pads unused groups with empty lists, and drops the triangles of groups from nGroups upwards.
    m_groupIndices.resize(size_t(nGroups));
    d.indices.clear();
    d.ranges.clear();
    d.groups.clear();
    for (s32 g = 0; g < nGroups; ++g) {
        const std::vector<u32>& list = m_groupIndices[size_t(g)];
        // Triangle count, then first triangle, taken before this group's indices are appended.
        // Groups of 24 and 192 triangles give {24, 0} and {192, 24}.
        d.ranges.push_back({u32(list.size() / 3), u32(d.indices.size() / 3)});
        d.indices.insert(d.indices.end(), list.begin(), list.end());
        KmdGroupDesc group({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0),
                            KmdCommand(KMD_CMD_PRIMITIVES, u16(g))});
        V3 lo = {1e9f, 1e9f, 1e9f}, hi = {-1e9f, -1e9f, -1e9f};
        for (u32 i : list) {
            for (s32 k = 0; k < 3; ++k) {
                lo[size_t(k)] = std::min(lo[size_t(k)], d.vertices[i].afPosition[k]);
                hi[size_t(k)] = std::max(hi[size_t(k)], d.vertices[i].afPosition[k]);
            }
        }
        for (s32 k = 0; k < 3; ++k) {
            // An empty group gets a zero box instead of the inverted start limits.
            group.afBoxMin[k] = list.empty() ? 0.0f : lo[size_t(k)];
            group.afBoxMax[k] = list.empty() ? 0.0f : hi[size_t(k)];
        }
        d.groups.push_back(group);
    }
    // With 65535 vertices the highest index is 65534 and still fits 16 bits.
    if (d.vertices.size() > 0xFFFF) {
        d.uFlags |= KMD_FLAG_INDEX32;
    }
    for (s32 k = 0; k < 3; ++k) {
        d.afBoxMin[k] = m_boxMin[size_t(k)];
        d.afBoxMax[k] = m_boxMax[size_t(k)];
    }
    KmdMaterialDesc m("TOON", CalcNameHash("demo_chara"));
    m.iSlotCount = 1;
    m.aSlot[0].iTexture = 0;
    d.materials = {m};
    KmdPaletteDesc p;
    // The node count must fit aiNode.
    p.iCount = s32(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        p.aiNode[i] = s32(i);
    }
    d.palettes = {p};
    d.nodes.clear();
    d.inverseBinds.clear();
    for (const DemoNode& n : m_nodes) {
        KmdNodeDesc node;
        node.uKey = CalcNameHash(n.pszName);
        node.iParent = n.iParent;
        // Positions in m_nodes are absolute while the file wants offsets from the parent: a child
        // at y 1.5 under a parent at 1.0 is written as 0.5. A negative parent marks a root,
        // measured from the origin.
        const V3 parent = n.iParent >= 0 ? m_nodes[size_t(n.iParent)].position : V3{0.0f, 0.0f, 0.0f};
        for (s32 k = 0; k < 3; ++k) {
            node.afPosition[k] = n.position[size_t(k)] - parent[size_t(k)];
        }
        d.nodes.push_back(node);
        // The bind pose is a pure translation: its inverse moves back.
        d.inverseBinds.push_back(
            {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -n.position[0], -n.position[1], -n.position[2], 1});
    }
    return WriteKmdImage(d);
}

// The right and bottom edges are exclusive, and parts outside the picture are clipped. The colour
// is 0xRRGGBB, written fully opaque.
void DemoPicture::Fill(s32 x0, s32 y0, s32 x1, s32 y1, u32 uRgb)
{
    for (s32 y = std::max(0, y0); y < std::min(nHeight, y1); ++y) {
        for (s32 x = std::max(0, x0); x < std::min(nWidth, x1); ++x) {
            u8* p = &pixels[size_t((y * nWidth + x) * 4)];
            p[0] = u8(uRgb >> 16);
            p[1] = u8(uRgb >> 8);
            p[2] = u8(uRgb);
            p[3] = 255;
        }
    }
}

// Tests pixel centres: a disc at (4, 4) with radius 2 covers columns 2 to 5 of row 4.
void DemoPicture::Disc(f32 cx, f32 cy, f32 rx, f32 ry, u32 uRgb)
{
    for (s32 y = 0; y < nHeight; ++y) {
        for (s32 x = 0; x < nWidth; ++x) {
            const f32 dx = (f32(x) + 0.5f - cx) / rx;
            const f32 dy = (f32(y) + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) {
                Fill(x, y, x + 1, y + 1, uRgb);
            }
        }
    }
}

// Multiplies the colours already there and leaves alpha alone, so it has to follow the painting it
// shades.
void DemoPicture::Shade(s32 x0, s32 y0, s32 x1, s32 y1, f32 fTop, f32 fBottom)
{
    for (s32 y = std::max(0, y0); y < std::min(nHeight, y1); ++y) {
        // Measured from the unclipped y0, so clipping does not shift the gradient. From 1.0 to 0.6
        // over five rows, the middle row gets 0.8; a single row takes fTop, avoiding a division by
        // zero.
        const f32 f = y1 - 1 > y0 ? fTop + (fBottom - fTop) * f32(y - y0) / f32(y1 - 1 - y0) : fTop;
        for (s32 x = std::max(0, x0); x < std::min(nWidth, x1); ++x) {
            u8* p = &pixels[size_t((y * nWidth + x) * 4)];
            for (s32 k = 0; k < 3; ++k) {
                p[k] = u8(std::clamp(f32(p[k]) * f, 0.0f, 255.0f));
            }
        }
    }
}

std::vector<u8> DemoPicture::Dxt1() const { return EncodeDxt1(u32(nWidth), u32(nHeight), pixels); }
