/*
 * Serialises a portrait motion description front to back into one byte block. WriteFaceMotion
 * walks the description once, lets the version decide which sections appear and in which form, and
 * hands records to helpers that append to the same CFaceBlockBytes. Nothing already written is
 * patched, so list counts go out before their records and layout offsets are the block's size just
 * before an item is added. Runs close with Pad, which adds a full 16 zeros when the run already
 * ends on a boundary: 4 words give 16 bytes of data and 16 of zeros.
 */
#include "tools/face_motion_writer.h"

#include <cstring>

#include "portrait/face_motion.h"
#include "tools/face_block_bytes.h"

namespace {

void WriteCurve(CFaceBlockBytes& out, const FaceCurve& c)
{
    out.S32(c.nPointCount);
    for (const auto& pt : c.afPoint) {
        out.F32(pt[0]);
        out.F32(pt[1]);
    }
}

void WriteLineCurve(CFaceBlockBytes& out, const FaceLineCurve& c)
{
    out.S32(c.nPointCount);
    for (const auto& pt : c.afPoint) {
        out.F32(pt[0]);
        out.F32(pt[1]);
    }
    for (f32 f : c.afParam) {
        out.F32(f);
    }
    out.Raw(c.abUnused, sizeof(c.abUnused));
}

// The 21 words of a layer record: word 0 its first byte, the rest 32-bit.
std::array<u32, 21> LayerWords(const FaceLayerRecord& r)
{
    // The copy takes sizeof(r) bytes into 84, so the record must be exactly 21 words long; a
    // larger record needs a larger array and new index ranges in WriteLayer.
    std::array<u32, 21> w;
    std::memcpy(w.data(), &r, sizeof(r));
    return w;
}

void WriteLayer(CFaceBlockBytes& out, const FaceLayerRecord& r, s32 v)
{
    const std::array<u32, 21> w = LayerWords(r);
    auto word = [&](s32 i) {
        // The flag is the first byte in both byte orders; sent through U32 it would land last in a
        // big-endian block.
        if (i == 0) {
            out.Byte(r.bVisible);
            out.Zeros(3);
        } else {
            out.U32(w[i]);
        }
    };
    // Must equal the bytes written by the chosen branch, as it sets the padding: 21 words are 84 +
    // 12 = 96 bytes, 18 words (5 to 7 dropped) 72 + 8 = 80, and 15 words (5 zeroed, 6 to 11
    // dropped) 60 + 4 = 64.
    size_t uStored;
    if (v >= 37) {
        for (s32 i = 0; i < 21; ++i) {
            word(i);
        }
        uStored = 84;
    } else if (v >= 7) {
        for (s32 i = 0; i < 5; ++i) {
            word(i);
        }
        for (s32 i = 8; i < 21; ++i) {
            word(i);
        }
        uStored = 72;
    } else {
        for (s32 i = 0; i < 5; ++i) {
            word(i);
        }
        out.U32(0);   // stored word 5, not read
        for (s32 i = 12; i < 21; ++i) {
            word(i);
        }
        uStored = 60;
    }
    out.Pad(uStored);
}

void WritePart(CFaceBlockBytes& out, const FacePartRecord& r, s32 v)
{
    if (v >= 18) {
        out.U16(r.nPartId);
        out.Zeros(2);
    } else {
        // Ids above 255 lose their high byte, 321 becoming 65, so the caller must drop such parts
        // for versions below 18.
        out.Byte(static_cast<u8>(r.nPartId));
        out.Zeros(3);
    }
    for (f32 f : r.afPosRect) {
        out.F32(f);
    }
    for (f32 f : r.afTexRect) {
        out.F32(f);
    }
    for (f32 f : r.afTexRect2) {
        out.F32(f);
    }
    out.Zeros(12);   // stride 64
}

template <class T>
void WordRun(CFaceBlockBytes& out, const std::vector<T>& values)
{
    static_assert(sizeof(T) == 4);
    for (T t : values) {
        u32 u;
        std::memcpy(&u, &t, 4);
        out.U32(u);
    }
    // An empty list still yields 16 zero bytes here, which is why callers with an optional list
    // test for empty first.
    out.Pad(values.size() * 4);
}

void HalfRun(CFaceBlockBytes& out, const std::vector<u16>& values)
{
    for (u16 h : values) {
        out.U16(h);
    }
    out.Pad(values.size() * 2);
}

void WriteExpression(CFaceBlockBytes& out, const FaceExpressionDesc& e)
{
    for (u32 w : e.auWord) {
        out.Cell(w);
    }
    // One count serves three lists, so restA and talkA must be as long as channelsA, or everything
    // after them shifts. A count of 0 is followed directly by the next count.
    out.CellS32(static_cast<s32>(e.channelsA.size()));
    if (!e.channelsA.empty()) {
        WordRun(out, e.channelsA);
        WordRun(out, e.restA);
        WordRun(out, e.talkA);
    }
    out.CellS32(static_cast<s32>(e.channelsB.size()));
    if (!e.channelsB.empty()) {
        WordRun(out, e.channelsB);
        WordRun(out, e.restB);
        WordRun(out, e.talkB);
    }
    out.Raw(e.auTrailing.data(), 16);   // never byte-reversed
    out.Zeros(16);
}

void WriteMesh(CFaceBlockBytes& out, const FaceMeshDesc& m)
{
    // Only the first extra array's length is stored, and it also decides whether the four are
    // written at all, so they must share it.
    const size_t uExtra = m.extra[0].size();
    out.Cell(m.uWord0);
    out.CellS32(static_cast<s32>(uExtra));
    out.CellS32(m.nColumns);
    out.CellS32(m.nRows);
    out.CellS32(m.nVertexCount);
    out.Cell(m.uWord5);
    // Counts points, not floats: 24 floats store 12. The run follows even when the list is empty,
    // unlike the index lists below.
    out.CellS32(static_cast<s32>(m.points.size() / 2));
    WordRun(out, m.points);
    out.CellS32(static_cast<s32>(m.pointIndex.size()));
    if (!m.pointIndex.empty()) {
        HalfRun(out, m.pointIndex);
    }
    out.CellS32(static_cast<s32>(m.triangleIndex.size()));
    if (!m.triangleIndex.empty()) {
        HalfRun(out, m.triangleIndex);
    }
    out.Cell(m.auWord12[0]);
    out.Cell(m.auWord12[1]);
    if (uExtra != 0) {
        for (const std::vector<u32>& a : m.extra) {
            WordRun(out, a);
        }
    }
    out.Raw(m.abColumnLookup.data(), FACE_LOOKUP_SIZE);
    out.Pad(FACE_LOOKUP_SIZE);
    out.Raw(m.abRowLookup.data(), FACE_LOOKUP_SIZE);
    out.Pad(FACE_LOOKUP_SIZE);
}

void WriteGroup(CFaceBlockBytes& out, const FaceMeshGroupDesc& g)
{
    out.CellS32(g.nColumns);
    out.CellS32(g.nRows);
    out.CellS32(static_cast<s32>(g.points.size()));
    if (!g.points.empty()) {
        HalfRun(out, g.points);
    }
    out.CellS32(static_cast<s32>(g.indices.size()));
    if (!g.indices.empty()) {
        HalfRun(out, g.indices);
    }
    for (u32 w : g.auWord6) {
        out.Cell(w);
    }
    // The first array's length stands for all five.
    out.CellS32(static_cast<s32>(g.arrays[0].size()));
    if (!g.arrays[0].empty()) {
        for (const std::vector<u32>& a : g.arrays) {
            WordRun(out, a);
        }
    }
}

}  // namespace

std::vector<u8> WriteFaceMotion(const FaceMotionDesc& d, FaceMotionLayout* pLayout)
{
    FaceMotionLayout layout;
    CFaceBlockBytes out(d.bBigEndian);
    // A negative version is stored as given but laid out as version 0.
    const s32 v = d.nVersion < 0 ? 0 : d.nVersion;

    out.Cell(FACE_MOTION_MAGIC);
    out.CellS32(d.nVersion);
    if (v >= 25) {
        out.CellS32(d.nBudgetSize);
        out.CellS32(d.nInstanceSize);
        out.CellS32(d.nWorkBufSize);
        out.CellS32(d.nWorkBufCSize);
    }
    // Byte 32 before version 25 and byte 96 from it on, where four more cells precede the body.
    layout.uBody = out.Size();

    out.CellS32(d.nModelType);
    if (v >= 24) {
        out.CellS32(d.nLineCurveMode);
    }
    layout.uShape = out.Size();
    if (v >= 32) {
        for (const FaceCurve& c : d.aCurve) {
            WriteCurve(out, c);
        }
        for (const FaceLineCurve& c : d.aLineCurve) {
            WriteLineCurve(out, c);
        }
        for (f32 f : d.afShape) {
            out.F32(f);
        }
        out.Pad(5264);
    } else {
        for (s32 i = 0; i < 16; ++i) {
            WriteCurve(out, d.aCurve[static_cast<size_t>(i)]);
        }
        for (const FaceLineCurve& c : d.aLineCurve) {
            WriteLineCurve(out, c);
        }
        const s32 nShape = v >= 20 ? 16 : 14;
        for (s32 i = 0; i < nShape; ++i) {
            out.F32(d.afShape[static_cast<size_t>(i)]);
        }
        // 14 shape values give 576 and so 16 zeros; 16 values give 584 and so 8.
        out.Pad(520 + static_cast<size_t>(nShape) * 4);
    }

    layout.uChannelCount = out.Size();
    out.CellS32(static_cast<s32>(d.channels.size()));
    for (f32 f : d.afAnimHeader) {
        out.F32(f);
    }
    out.Pad(32);
    for (const FaceChannel& ch : d.channels) {
        out.F32(ch.fValue);
        out.S32(ch.bEnabled);
        for (const FaceChannelKey& k : ch.aKey) {
            out.S32(k.nKindMask);
            for (f32 f : k.afParam) {
                out.F32(f);
            }
        }
        out.Pad(520);
    }
    if (v >= 16) {
        for (size_t i = 0; i < d.channels.size(); ++i) {
            // The loop runs over channels, not attachments, so each channel gets a record: a
            // missing one is stored as zeros and surplus ones are left out.
            FaceChannelAttachments a = {};
            if (i < d.attachments.size()) {
                a = d.attachments[i];
            }
            for (const FaceChannelAttachment& e : a.aEntry) {
                out.S32(e.nLayerId);
                for (f32 f : e.afValue) {
                    out.F32(f);
                }
            }
            out.Pad(448);
        }
    }
    if (v >= 2) {
        layout.uLayerCount = out.Size();
        out.CellS32(static_cast<s32>(d.layers.size()));
        for (const FaceLayerRecord& r : d.layers) {
            layout.layerAt.push_back(out.Size());
            WriteLayer(out, r, v);
        }
    }
    if (v >= 3) {
        layout.uPartCount = out.Size();
        out.CellS32(static_cast<s32>(d.parts.size()));
        for (const FacePartRecord& r : d.parts) {
            layout.partAt.push_back(out.Size());
            WritePart(out, r, v);
        }
    }
    if (v >= 5) {
        layout.uDefaultSlotCount = out.Size();
        out.CellS32(d.nDefaultSlotCount);
    }
    if (v >= 6) {
        u32 auWord[22];
        std::memcpy(auWord, &d.sAutoSettings, sizeof(auWord));
        const s32 nStored = v >= 36 ? 22 : 21;
        for (s32 i = 0; i < 22; ++i) {
            if (nStored == 21 && i == 19) {
                continue;   // the older form keeps one word for both switches
            }
            out.U32(auWord[i]);
        }
        // Fills the settings to 96 bytes: 8 zeros after 22 words, 12 after 21.
        out.Zeros(96 - static_cast<size_t>(nStored) * 4);
    }
    if (v >= 8) {
        u32 auWord[24];
        std::memcpy(auWord, &d.sChannelWaves, sizeof(auWord));
        for (u32 w : auWord) {
            out.U32(w);
        }
        out.Pad(96);
    }
    // Sections follow the block's order, not the order of versions: 22, 38 and 39 come before 19
    // and 21, and 4 comes last. Sorting these tests would move stored fields.
    if (v >= 22) {
        out.CellF32(d.fDepthScale);
        out.CellF32(d.fHeadPivotZ);
    }
    if (v >= 38) {
        out.CellF32(d.fTeethDrop);
    }
    if (v >= 39) {
        out.CellF32(d.fEyeZ);
    }
    if (v >= 19) {
        for (f32 f : d.afRange) {
            out.CellF32(f);
        }
    }
    if (v >= 21) {
        layout.uExpressionCount = out.Size();
        out.CellS32(static_cast<s32>(d.expressions.size()));
        for (const FaceExpressionDesc& e : d.expressions) {
            WriteExpression(out, e);
        }
    }
    if (v >= 23) {
        out.CellS32(d.nImageWidth);
        out.CellS32(d.nImageHeight);
    }
    if (v >= 9) {
        out.CellS32(0);   // ignored cell
        // Taken after the ignored cell, so that the offset points at the count itself.
        layout.uMeshCount = out.Size();
        out.CellS32(static_cast<s32>(d.meshes.size()));
        for (const FaceMeshDesc& m : d.meshes) {
            layout.meshAt.push_back(out.Size());
            WriteMesh(out, m);
        }
        // The groups have no count of their own: all three follow a non-empty mesh list, and an
        // empty group still takes its count cells.
        if (!d.meshes.empty()) {
            for (const FaceMeshGroupDesc& g : d.groups) {
                WriteGroup(out, g);
            }
        }
    }
    if (v >= 17) {
        layout.uMaskCount = out.Size();
        out.CellS32(static_cast<s32>(d.masks.size()));
        for (const std::vector<u8>& m : d.masks) {
            // The channel count sets the length of each mask: a short one is filled with 0 and a
            // longer one is cut.
            for (size_t i = 0; i < d.channels.size(); ++i) {
                out.Byte(i < m.size() ? m[i] : 0);
            }
            out.Pad(d.channels.size());
        }
    }
    if (v >= 4) {
        layout.uBakedFlag = out.Size();
        out.CellS32(d.nBakedFlag);
        // Set even when no baked values follow, and then equal to the block's size. The values
        // carry neither count nor padding, so they must stay last.
        layout.uBaked = out.Size();
        if (d.nBakedFlag == 1) {
            for (u32 w : d.baked) {
                out.U32(w);
            }
        }
    }
    if (pLayout != nullptr) {
        *pLayout = layout;
    }
    // Bytes() returns a reference, so without the move the whole block would be copied.
    return std::move(out.Bytes());
}
