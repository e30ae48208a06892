/*
 * Turns a frame-by-frame description into a block stored by column: after the header, one value is
 * written for all frames before the next value begins, so value k of frame f sits at word k *
 * frames + f of the data. WriteFaceBmam and FaceBmamColumnCount test the same version thresholds.
 * A column group added or dropped in one must change in the other too, or the stored column count
 * no longer matches the data.
 */
#include "tools/face_bmam_writer.h"

#include <cstring>

#include "portrait/face_bmam.h"
#include "tools/face_block_bytes.h"

s32 FaceBmamColumnCount(const FaceBmamDesc& d)
{
    const s32 v = d.nVersion;
    const s32 nQ = v >= 2 ? d.nChannelCount : 32;
    const s32 nR = v >= 3 ? d.nLayerValueCount : 35;
    // Version 1 gives 12 + 32 + 35 + 3 = 82 whatever counts the description holds; version 5 with
    // 8 channels and 3 layer values gives 27, then FACE_PART_TYPES + 4 more.
    s32 n = 12 + nQ + nR + (v >= 5 ? 4 : 3);
    if (v >= 2) {
        n += FACE_PART_TYPES + 4;
    }
    return n;
}

std::vector<u8> WriteFaceBmam(const FaceBmamDesc& d)
{
    CFaceBlockBytes out(d.bBigEndian);
    const s32 v = d.nVersion;
    const s32 nQ = v >= 2 ? d.nChannelCount : 32;
    const s32 nR = v >= 3 ? d.nLayerValueCount : 35;
    const s32 nF = static_cast<s32>(d.frames.size());

    out.U32(FACE_BMAM_MAGIC);
    out.S32(v);
    out.F32(d.fFps);
    // An override, 0 included, changes only the stored number; the columns below are still written
    // in full.
    out.S32(d.nColumnCountOverride >= 0 ? d.nColumnCountOverride : FaceBmamColumnCount(d));
    if (v >= 2) {
        out.S32(nQ);
    }
    if (v >= 3) {
        out.S32(nR);
    }
    out.S32(d.nFrameCountOverride >= 0 ? d.nFrameCountOverride : nF);
    if (v >= 2) {
        out.S32(d.nLoopStart);
        out.S32(d.nLoopEnd);
        out.S32(d.nSettingsFlag);
        if (d.nSettingsFlag != 0) {
            u32 auWord[22];
            std::memcpy(auWord, &d.sSettings, sizeof(auWord));
            for (s32 i = 0; i < 22; ++i) {
                if (v < 4 && i == 19) {
                    continue;   // the older form keeps one word for both switches
                }
                out.U32(auWord[i]);
            }
        }
    }
    if (v >= 5) {
        for (f32 f : d.afOut) {
            out.F32(f);
        }
    }

    auto column = [&](auto value) {
        for (const FaceBmamFrameDesc& fr : d.frames) {
            out.U32(value(fr));
        }
    };
    auto bits = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    // A list shorter than the declared count reads as 0 and a longer one is cut off by the loops
    // below, so every frame fills every column.
    auto at = [](const std::vector<f32>& values, s32 i) {
        return static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : 0.0f;
    };
    for (s32 i = 0; i < 12; ++i) {
        column([&](const FaceBmamFrameDesc& fr) { return bits(fr.afFirst[static_cast<size_t>(i)]); });
    }
    for (s32 q = 0; q < nQ; ++q) {
        column([&](const FaceBmamFrameDesc& fr) { return bits(at(fr.channels, q)); });
    }
    for (s32 l = 0; l < nR; ++l) {
        column([&](const FaceBmamFrameDesc& fr) { return bits(at(fr.layers, l)); });
    }
    for (s32 i = 0; i < (v >= 5 ? 4 : 3); ++i) {
        column([&](const FaceBmamFrameDesc& fr) { return bits(fr.afPlacement[static_cast<size_t>(i)]); });
    }
    if (v >= 2) {
        for (s32 t = 0; t < FACE_PART_TYPES; ++t) {
            column([&](const FaceBmamFrameDesc& fr) {
                return static_cast<u32>(fr.anPartVariant[static_cast<size_t>(t)]);
            });
        }
        for (s32 k = 0; k < 4; ++k) {
            column([&](const FaceBmamFrameDesc& fr) { return bits(fr.afKeep[static_cast<size_t>(k)]); });
        }
    }
    return std::move(out.Bytes());
}
