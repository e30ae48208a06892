/*
 * Builds the demo's act pack in memory and writes it to disk as one archive. The shadow's pixels
 * are computed and wrapped as a PNG in a texture bundle; each camera is a function from a time
 * fraction to a pose, sampled into a motion image. WriteDemoBootActPack gathers these and the
 * attack data under the names they are looked up by, and the file function below it stores the
 * result. The builders share no state, so they can be called alone and in any order.
 */
#include "tools/act_pack_writer.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "system/cat_format.h"
#include "system/name_hash.h"
#include "tools/atk_data_writer.h"
#include "tools/ccatwriter.h"
#include "tools/image_writer.h"
#include "tools/motion_writer.h"
#include "tools/texture_bundle_writer.h"

namespace {

constexpr f32 kPi = 3.14159265f;
// Key spacing of the demo camera motions, in frames.
constexpr s32 kKeyStep = 2;
// The lens track's focal length: about the back camera's field of view
// on the lens's 24 mm film.
constexpr f32 kFocalLength = 25.0f;

// Eases from 0 to 1 with no speed at either end: 0.25 gives 0.0625 * 2.5 = 0.156. There is no
// clamp, so t has to stay within 0 to 1.
f32 Smooth(f32 t) { return t * t * (3.0f - 2.0f * t); }

std::vector<u8> WriteSampledCamera(s32 nFrames, const std::function<KcmPose(f32)>& pose)
{
    return WriteSampledKcmImage(nFrames, kKeyStep, kFocalLength, pose);
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // A folder that already exists is no error, so the pack can be written again over an old one.
    if (ec) {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

std::vector<u8> WriteDemoShadowTexture()
{
    constexpr u32 kSize = 64;
    std::vector<u8> pixels(size_t(kSize) * kSize * 4, 0);
    for (u32 y = 0; y < kSize; ++y) {
        for (u32 x = 0; x < kSize; ++x) {
            // Measured at the pixel's centre, which keeps the blot symmetric: x = 0 gives -0.984
            // and x = 63 gives 0.984.
            const f32 dx = (static_cast<f32>(x) + 0.5f) / (kSize / 2) - 1.0f;
            const f32 dy = (static_cast<f32>(y) + 0.5f) / (kSize / 2) - 1.0f;
            const f32 r = std::sqrt(dx * dx + dy * dy);
            const f32 a = r >= 1.0f ? 0.0f : 1.0f - Smooth(r);
            // Only the alpha byte is written; the colour stays black from the fill. Alpha peaks
            // near 170 of 255, so the ground still shows through.
            pixels[(size_t(y) * kSize + x) * 4 + 3] = static_cast<u8>(a * 170.0f);
        }
    }
    return WriteTextureBundle({WritePng(kSize, kSize, 4, pixels)});
}

std::vector<u8> WriteDemoStartCamera()
{
    return WriteSampledCamera(DEMO_START_CAM_FRAMES, [](f32 t) {
        const f32 s = Smooth(t);
        // Ends at 180 degrees with radius 350 and height 170, which is (0, 170, -350), straight
        // behind the leader.
        const f32 fAngle = (40.0f + 140.0f * s) * kPi / 180.0f;  // from ahead-right round to behind
        const f32 fRadius = 520.0f - 170.0f * s;
        const f32 fHeight = 340.0f - 170.0f * s;
        return KcmPose{{fRadius * std::sin(fAngle), fHeight, fRadius * std::cos(fAngle)},
                          {0.0f, 110.0f - 20.0f * s, 40.0f * s}};
    });
}

std::vector<u8> WriteDemoClearCamera(bool bWide)
{
    // Moves the whole path back: z runs from 420 to 240, or from 500 to 320 when wide.
    const f32 fBack = bWide ? 80.0f : 0.0f;
    return WriteSampledCamera(DEMO_CLEAR_CAM_FRAMES, [fBack](f32 t) {
        const f32 s = Smooth(t);
        return KcmPose{{120.0f - 90.0f * s, 150.0f - 20.0f * s, 420.0f + fBack - 180.0f * s},
                          {0.0f, 110.0f + 10.0f * s, 0.0f}};
    });
}

std::vector<u8> WriteDemoBootActPack()
{
    CCatWriter w;
    w.File(CAT_SECTION_TEXTURE, "SHADOW", WriteDemoShadowTexture());
    w.File(CAT_SECTION_CAMERA, "START_CAM", WriteDemoStartCamera());
    w.File(CAT_SECTION_CAMERA, "CLEAR_CAM_2P", WriteDemoClearCamera(false));
    w.File(CAT_SECTION_CAMERA, "CLEAR_CAM_2P_G", WriteDemoClearCamera(true));
    w.File(CAT_SECTION_DATA, "COMMON_ATK", BuildDemoCommonAttackFile());
    w.NameTable();
    return w.Build();
}

bool WriteDemoBootActPackFile(const std::string& sFolder)
{
    return WriteBytes(std::filesystem::path(sFolder) / "boot/act.cat", WriteDemoBootActPack());
}
