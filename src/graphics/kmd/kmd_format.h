// File records of "kmd0" model images. All values are little-endian; every
// offset is a byte offset from the image start.
//
// Images are used in place but keep their layout: offsets are resolved
// against the image through checked views and kept as pointers in the model,
// never written back. Building writes the image only where the format says
// so: the vertex data is converted where it lies, unused bone-palette slots
// become -1, the magic's last byte becomes KMD_BUILT_MARK (so that an image
// builds once), and at run time the scroll fields of material texture slots,
// the offsets and alphas that material animations write (cmatanim.h) and the
// node data changed through CKmd::SetNodeInfo.
//
// Records may lie at any address inside an image, so they are read and
// written field by field (KmdLoad, KmdStore) rather than through typed pointers.
#pragma once

#include <cstddef>
#include <cstring>

#include "base/types.h"

// Format flags (header 0x06).
constexpr u16 KMD_FLAG_POSITION = 0x0001;
constexpr u16 KMD_FLAG_NORMAL = 0x0002;
constexpr u16 KMD_FLAG_UV0 = 0x0004;
constexpr u16 KMD_FLAG_UV1 = 0x0008;
constexpr u16 KMD_FLAG_UV2 = 0x0010;
constexpr u16 KMD_FLAG_COLOR = 0x0020;
constexpr u16 KMD_FLAG_INTERLEAVED = 0x0040;
constexpr u16 KMD_FLAG_PACKED_NORMAL = 0x0080;
constexpr u16 KMD_FLAG_INDEX32 = 0x0200;
constexpr u16 KMD_FLAG_SKIN = 0x0800;

// Command words: kind in the top four bits, argument in the low twelve.
constexpr u16 KMD_CMD_END = 1;
constexpr u16 KMD_CMD_MATERIAL = 2;
constexpr u16 KMD_CMD_PRIMITIVES = 3;
constexpr u16 KMD_CMD_PALETTE = 4;
constexpr u16 KMD_CMD_VALUE = 5;
constexpr u16 KmdCommand(u16 uKind, u16 uArgument)
{
    return static_cast<u16>((uKind << 12) | (uArgument & 0x0FFF));
}

constexpr char KMD_MAGIC[4] = {'k', 'm', 'd', '0'};
// Last magic byte of an image that a model has been built from.
constexpr char KMD_BUILT_MARK = '*';

constexpr s32 KMD_TEXTURE_SLOTS = 5;
constexpr s32 KMD_PALETTE_SLOTS = 32;
constexpr s32 KMD_TEXTURE_TABLE = 128;

struct KmdHeader {
    char acMagic[4];        // 0x00 "kmd0"
    u16 uUnused04;          // 0x04 not read
    u16 uFlags;             // 0x06 KMD_FLAG_*
    u16 uPaletteSize;       // 0x08 matrix slots a bone palette fills (at most 32)
    u8 auUnused0A[6];       // 0x0A not read
    f32 afBoxMin[3];        // 0x10
    f32 afBoxMax[3];        // 0x1C
    u32 uGroupOffset;       // 0x28 KmdGroup records
    u32 uGroupCount;        // 0x2C
    u32 uCommandOffset;     // 0x30 u16 command words
    u32 uUnused34;          // 0x34 not read
    u32 uOffset38;          // 0x38 an offset, not otherwise read
    u32 uUnused3C;          // 0x3C not read
    u32 uPaletteOffset;     // 0x40 KmdPalette records
    u32 uUnused44;          // 0x44 not read
    u32 uMaterialOffset;    // 0x48 KmdMaterial records
    u32 uMaterialCount;     // 0x4C
    u32 uRangeOffset;       // 0x50 KmdRange records
    u32 uUnused54;          // 0x54 not read
    u32 uIndexOffset;       // 0x58 u16 or u32 indices
    u32 uUnused5C;          // 0x5C not read
    u32 uVertexCount;       // 0x60 0 makes the image invalid
    u32 uVertexOffset;      // 0x64
    u8 auUnused68[28];      // 0x68 not read
    u32 uInvBindOffset;     // 0x84 64-byte matrices, one per node (0: none)
    u32 uInvBindCount;      // 0x88
    u32 uNodeOffset;        // 0x8C KmdNode records (0: none)
    u32 uNodeCount;         // 0x90
    u32 uTexRefOffset;      // 0x94 KmdTextureRef records (0: none)
};
static_assert(sizeof(KmdHeader) == 0x98);
static_assert(offsetof(KmdHeader, uFlags) == 0x06);
static_assert(offsetof(KmdHeader, uPaletteSize) == 0x08);
static_assert(offsetof(KmdHeader, afBoxMin) == 0x10);
static_assert(offsetof(KmdHeader, afBoxMax) == 0x1C);
static_assert(offsetof(KmdHeader, uGroupOffset) == 0x28);
static_assert(offsetof(KmdHeader, uCommandOffset) == 0x30);
static_assert(offsetof(KmdHeader, uOffset38) == 0x38);
static_assert(offsetof(KmdHeader, uPaletteOffset) == 0x40);
static_assert(offsetof(KmdHeader, uMaterialOffset) == 0x48);
static_assert(offsetof(KmdHeader, uMaterialCount) == 0x4C);
static_assert(offsetof(KmdHeader, uRangeOffset) == 0x50);
static_assert(offsetof(KmdHeader, uIndexOffset) == 0x58);
static_assert(offsetof(KmdHeader, uVertexCount) == 0x60);
static_assert(offsetof(KmdHeader, uVertexOffset) == 0x64);
static_assert(offsetof(KmdHeader, uInvBindOffset) == 0x84);
static_assert(offsetof(KmdHeader, uInvBindCount) == 0x88);
static_assert(offsetof(KmdHeader, uNodeOffset) == 0x8C);
static_assert(offsetof(KmdHeader, uNodeCount) == 0x90);
static_assert(offsetof(KmdHeader, uTexRefOffset) == 0x94);

struct KmdGroup {
    f32 afBoxMin[3];        // 0x00
    f32 afBoxMax[3];        // 0x0C
    u32 uFirstCommand;      // 0x18 index of the first command word
    u16 uEntryCount;        // 0x1C entries the command list produces
    u16 uGroupFlags;        // 0x1E bit 0: initial cull mode 1
};
static_assert(sizeof(KmdGroup) == 32);
static_assert(offsetof(KmdGroup, uFirstCommand) == 0x18);
static_assert(offsetof(KmdGroup, uEntryCount) == 0x1C);
static_assert(offsetof(KmdGroup, uGroupFlags) == 0x1E);

struct KmdTextureSlot {
    s32 iStage;             // 0x00 sampler stage
    s32 iTexture;           // 0x04 texture-table slot; -1, or 128 and above: none
    f32 afValue[2];         // 0x08 x and y of the slot's texture constant
    u8 uUnused10;           // 0x10 not read
    u8 uScrolling;          // 0x11 written by the scroll calls; locks the offsets against material animations
    u8 auUnused12[2];       // 0x12 not read
    s16 iScrollU;           // 0x14 U speed in 1/255 units; the instance draw reads it as a U offset (1/32767)
    s16 iScrollV;           // 0x16 V speed; likewise the V offset
};
static_assert(sizeof(KmdTextureSlot) == 24);
static_assert(offsetof(KmdTextureSlot, iTexture) == 0x04);
static_assert(offsetof(KmdTextureSlot, afValue) == 0x08);
static_assert(offsetof(KmdTextureSlot, uScrolling) == 0x11);
static_assert(offsetof(KmdTextureSlot, iScrollU) == 0x14);
static_assert(offsetof(KmdTextureSlot, iScrollV) == 0x16);

struct KmdMaterial {
    s32 iSlotCount;                             // 0x00 0..5
    KmdTextureSlot aSlot[KMD_TEXTURE_SLOTS];    // 0x04
    f32 fAlpha;                                 // 0x7C alpha of the instance draw (0 or less: not drawn)
    u8 auUnused80[16];                          // 0x80 not read
    u32 uKey;                                   // 0x90 material key
    f32 fAlphaRef;                              // 0x94
    u8 auUnused98[24];                          // 0x98 not read
    char acShader[4];                           // 0xB0 shader code, e.g. "RIM1"
    f32 afVector[3];                            // 0xB4 material vector
    f32 fMaterialParam;                         // 0xC0 material parameter of the instance draw
    f32 fScalar;                                // 0xC4 material scalar
};
static_assert(sizeof(KmdMaterial) == 200);
static_assert(offsetof(KmdMaterial, aSlot) == 0x04);
static_assert(offsetof(KmdMaterial, fAlpha) == 0x7C);
static_assert(offsetof(KmdMaterial, fMaterialParam) == 0xC0);
static_assert(offsetof(KmdMaterial, uKey) == 0x90);
static_assert(offsetof(KmdMaterial, fAlphaRef) == 0x94);
static_assert(offsetof(KmdMaterial, acShader) == 0xB0);
static_assert(offsetof(KmdMaterial, afVector) == 0xB4);
static_assert(offsetof(KmdMaterial, fScalar) == 0xC4);

struct KmdRange {
    u32 uTriangleCount;     // 0x00 with 16-bit indices only the low 16 bits count
    u32 uFirstTriangle;     // 0x04
};
static_assert(sizeof(KmdRange) == 8);

struct KmdPalette {
    s32 iCount;                         // 0x00
    s32 aiNode[KMD_PALETTE_SLOTS];      // 0x04 node of each matrix slot
};
static_assert(sizeof(KmdPalette) == 132);
static_assert(offsetof(KmdPalette, aiNode) == 0x04);

struct KmdNode {
    u32 uKey;               // 0x00 CalcNameHash of the node's name
    f32 afPosition[3];      // 0x04 bind position relative to the parent
    s32 iParent;            // 0x10 -1 for a root; CKmd::SetNodeInfo marks by adding 1000
    u32 uLink;              // 0x14 0 in a file; links are kept by the model
};
static_assert(sizeof(KmdNode) == 24);
static_assert(offsetof(KmdNode, afPosition) == 0x04);
static_assert(offsetof(KmdNode, iParent) == 0x10);

struct KmdTextureRef {
    u32 uSlot;              // 0x00 texture-table slot
    u8 auUnused[12];        // 0x04 not read
};
static_assert(sizeof(KmdTextureRef) == 16);

constexpr u32 KMD_MATRIX_BYTES = 64;  // inverse bind matrix: 16 floats, row by row

// One field of a record at any address: copied in and out.
template <class T>
T KmdLoad(const u8* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <class T>
void KmdStore(u8* p, const T& v)
{
    std::memcpy(p, &v, sizeof(T));
}

// A material record inside an image (checked when the model was built).
class KmdMaterialView {
public:
    KmdMaterialView() = default;
    explicit KmdMaterialView(u8* p) : m_p(p) {}

    bool IsValid() const { return m_p != nullptr; }
    u8* Bytes() const { return m_p; }

    s32 GetSlotCount() const { return KmdLoad<s32>(m_p + offsetof(KmdMaterial, iSlotCount)); }
    u32 GetKey() const { return KmdLoad<u32>(m_p + offsetof(KmdMaterial, uKey)); }
    f32 GetAlphaRef() const { return KmdLoad<f32>(m_p + offsetof(KmdMaterial, fAlphaRef)); }
    u32 GetShaderCode() const { return KmdLoad<u32>(m_p + offsetof(KmdMaterial, acShader)); }
    f32 GetVector(s32 i) const { return KmdLoad<f32>(m_p + offsetof(KmdMaterial, afVector) + 4 * size_t(i)); }
    f32 GetScalar() const { return KmdLoad<f32>(m_p + offsetof(KmdMaterial, fScalar)); }
    f32 GetAlpha() const { return KmdLoad<f32>(m_p + offsetof(KmdMaterial, fAlpha)); }
    void SetAlpha(f32 f) const { KmdStore<f32>(m_p + offsetof(KmdMaterial, fAlpha), f); }
    f32 GetMaterialParam() const { return KmdLoad<f32>(m_p + offsetof(KmdMaterial, fMaterialParam)); }

    // Texture slot i (0..4).
    s32 GetStage(s32 i) const { return KmdLoad<s32>(Slot(i) + offsetof(KmdTextureSlot, iStage)); }
    s32 GetTexture(s32 i) const { return KmdLoad<s32>(Slot(i) + offsetof(KmdTextureSlot, iTexture)); }
    f32 GetValue(s32 i, s32 k) const
    {
        return KmdLoad<f32>(Slot(i) + offsetof(KmdTextureSlot, afValue) + 4 * size_t(k & 1));
    }
    u8 GetScrolling(s32 i) const { return Slot(i)[offsetof(KmdTextureSlot, uScrolling)]; }
    s16 GetScrollU(s32 i) const { return KmdLoad<s16>(Slot(i) + offsetof(KmdTextureSlot, iScrollU)); }
    s16 GetScrollV(s32 i) const { return KmdLoad<s16>(Slot(i) + offsetof(KmdTextureSlot, iScrollV)); }
    // The offsets of slot i (the scroll fields), the lock byte untouched.
    void SetOffsets(s32 i, s16 iU, s16 iV) const
    {
        u8* p = Slot(i);
        KmdStore<s16>(p + offsetof(KmdTextureSlot, iScrollU), iU);
        KmdStore<s16>(p + offsetof(KmdTextureSlot, iScrollV), iV);
    }
    void SetScroll(s32 i, s16 iU, s16 iV, u8 uFlag) const
    {
        u8* p = Slot(i);
        KmdStore<s16>(p + offsetof(KmdTextureSlot, iScrollU), iU);
        KmdStore<s16>(p + offsetof(KmdTextureSlot, iScrollV), iV);
        p[offsetof(KmdTextureSlot, uScrolling)] = uFlag;
    }

private:
    u8* Slot(s32 i) const { return m_p + offsetof(KmdMaterial, aSlot) + sizeof(KmdTextureSlot) * size_t(i); }

    u8* m_p = nullptr;
};

// The node table inside an image.
class KmdNodeTable {
public:
    KmdNodeTable() = default;
    KmdNodeTable(u8* p, s32 iCount) : m_p(p), m_iCount(p ? iCount : 0) {}

    s32 GetCount() const { return m_iCount; }
    bool Has(s32 i) const { return i >= 0 && i < m_iCount; }
    // Node i must exist (Has).
    u32 GetKey(s32 i) const { return KmdLoad<u32>(Node(i) + offsetof(KmdNode, uKey)); }
    s32 GetParent(s32 i) const { return KmdLoad<s32>(Node(i) + offsetof(KmdNode, iParent)); }
    void SetParent(s32 i, s32 iParent) const { KmdStore<s32>(Node(i) + offsetof(KmdNode, iParent), iParent); }
    f32 GetPosition(s32 i, s32 k) const
    {
        return KmdLoad<f32>(Node(i) + offsetof(KmdNode, afPosition) + 4 * size_t(k));
    }
    void SetPosition(s32 i, s32 k, f32 f) const
    {
        KmdStore<f32>(Node(i) + offsetof(KmdNode, afPosition) + 4 * size_t(k), f);
    }

private:
    u8* Node(s32 i) const { return m_p + sizeof(KmdNode) * size_t(i); }

    u8* m_p = nullptr;
    s32 m_iCount = 0;
};
