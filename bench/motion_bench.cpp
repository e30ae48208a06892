// Motion hot paths: building the sample tables of a 32-joint motion, and the
// per-frame evaluation (two table reads per channel, a blend and the
// slerps) with and without a second motion to blend toward; one camera
// motion update.
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/kmd/ckcm.h"
#include "graphics/kmd/ckmo.h"
#include "system/cmemory.h"
#include "tools/motion_writer.h"

namespace {

// Builds synthetic motions in memory and times loading them, evaluating them and stepping a camera
// motion. Skeleton supplies all the key data: joint j gets key 0x100 + j and nine lists whose keys
// are 3, 4, 5 or 6 frames apart, so the channels do not share the same key times. The writers turn
// this into an image, from which the motion objects are made while the memory arena is running.
MotionBodyDesc Skeleton(s16 iFrames, int iJoints)
{
    MotionBodyDesc desc;
    desc.iFrameCount = iFrames;
    desc.joints.resize(static_cast<size_t>(iJoints));
    for (int j = 0; j < iJoints; ++j) {
        MotionJointDesc& joint = desc.joints[static_cast<size_t>(j)];
        joint.uKey = 0x100u + static_cast<u32>(j);
        for (size_t c = 0; c < 9; ++c) {
            for (u16 f = 0; f <= static_cast<u16>(iFrames); f = static_cast<u16>(f + 3 + c % 4)) {
                joint.lists[c].push_back({f, 0.01f * f + static_cast<f32>(c)});
            }
        }
    }
    return desc;
}

void BM_KmoBuild(benchmark::State& state)
{
    InitMemoryArena();
    const std::vector<u8> stored = WriteKmoImage(Skeleton(120, 32));
    std::vector<u8> image;
    for (auto _ : state) {
        // Each pass loads from a fresh copy, since the load gets a writable buffer; the copy is
        // included in the time.
        image = stored;
        CKmo motion;
        benchmark::DoNotOptimize(motion.MakeFromMemory(image.data(), static_cast<s32>(image.size()), 0, -1));
    }
    TermMemoryArena();
}
BENCHMARK(BM_KmoBuild);

void BM_KmoEvaluate(benchmark::State& state)
{
    // The block ends the motions' lives before the arena is closed.
    InitMemoryArena();
    {
        std::vector<u8> imageA = WriteKmoImage(Skeleton(120, 32));
        // Half the length of the first motion, so the blend mixes motions of 120 and 60 frames.
        std::vector<u8> imageB = WriteKmoImage(Skeleton(60, 32));
        CKmo a, b;
        a.MakeFromMemory(imageA.data(), static_cast<s32>(imageA.size()), 0, -1);
        b.MakeFromMemory(imageB.data(), static_cast<s32>(imageB.size()), 0, -1);
        std::vector<Matrix44> out(32);
        a.SetOutput(out.data(), 0, 32);
        a.SetJointLimit(31, 0);
        a.SetSpeed(0.5f);
        const bool bBlend = state.range(0) != 0;
        for (auto _ : state) {
            // A null second motion selects the single case; everything else stays the same, so the
            // two results differ by the cost of blending.
            a.EvaluateBlend(bBlend ? &b : nullptr, 0.4f, 20.0f, 0, 0, nullptr, 1);
            benchmark::DoNotOptimize(out.data());
        }
        state.SetLabel(bBlend ? "blend" : "single");
    }
    TermMemoryArena();
}
BENCHMARK(BM_KmoEvaluate)->Arg(0)->Arg(1);

void BM_KcmUpdate(benchmark::State& state)
{
    InitMemoryArena();
    {
        // Three joints, matching the three output matrices below.
        std::vector<u8> image = WriteKcmImage(Skeleton(600, 3), KcmLensDesc{});
        CKcm kcm;
        kcm.MakeData(image.data(), static_cast<s32>(image.size()), nullptr);
        std::vector<Matrix44> out(3);
        kcm.SetOutputMatrices(out.data(), 3);
        // Looping keeps the motion running however many passes the library chooses.
        kcm.SetLoop(1);
        kcm.SetSpeed(0.5f);
        for (auto _ : state) {
            benchmark::DoNotOptimize(kcm.Update());
        }
        // Released while its output matrices and the arena still exist.
        kcm.Release();
    }
    TermMemoryArena();
}
BENCHMARK(BM_KcmUpdate);

}  // namespace
