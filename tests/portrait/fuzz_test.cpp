// Damaged blocks through both readers: seeds written by the writers, then
// deterministic mutations (byte flips, telling 32-bit values, cuts). Every
// input must be read or refused without touching memory outside the block
// (the sanitizer build checks) and without leaking on refusal.
#include <random>

#include "face_device_fixture.h"
#include "portrait/face_bmam.h"
#include "portrait/face_interface.h"
#include "portrait/face_layer_mesh.h"
#include "portrait/face_layers.h"
#include "portrait/face_setup.h"
#include "portrait/face_swap.h"
#include "portrait/face_tables.h"
#include "portrait_fixture.h"
#include "tools/face_bmam_writer.h"

namespace {

// Feeds damaged blocks to the motion reader, the BMAM reader and the drawing code, and checks that
// each input is either accepted with sane values or refused with an expected error, with no
// allocation left over. Mutate makes every input from a valid seed block, and each test has a
// generator with a fixed start value, so a failing version and input number can be reproduced. The
// generator runs on through all loops of a test: a change to the seeds, the counts or the order of
// its calls changes the inputs that follow.
constexpr u32 kTelling[] = {0u, 1u, 2u, 16u, 24u, 25u, 32u, 33u, 130u, 131u, 132u, 160u, 161u, 255u, 256u, 360u,
                            361u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x01000000u};

// Makes one to four edits on a copy of the seed: a quarter of them flip a bit, half overwrite a
// word, and a quarter cut the block. The bytes from uKeepFrom up to uKeepTo are then put back;
// equal bounds keep nothing.
std::vector<u8> Mutate(const std::vector<u8>& seed, std::mt19937& rng, size_t uKeepFrom, size_t uKeepTo)
{
    std::vector<u8> out = seed;
    const s32 nEdits = 1 + static_cast<s32>(rng() % 4);
    // A cut can leave nothing, and the remainder by the size below would then divide by zero, so
    // the edits stop at an empty block.
    for (s32 e = 0; e < nEdits && !out.empty(); ++e) {
        const size_t uAt = rng() % out.size();
        switch (rng() % 4) {
        case 0:
            out[uAt] ^= static_cast<u8>(1u << (rng() % 8));
            break;
        case 1:
        case 2: {
            // Rounded down to a multiple of four, so that the value replaces a whole aligned
            // field: position 70 writes bytes 68 to 71.
            const size_t uWord = uAt & ~static_cast<size_t>(3);
            u32 u = kTelling[rng() % std::size(kTelling)];
            // Half the values are written in reversed byte order, so that a big-endian block also
            // gets to see them as the intended numbers.
            if (rng() % 2) {
                u = FaceReverse32(u);
            }
            // After a cut the last word may be incomplete, so only the bytes that exist are
            // written.
            for (size_t i = 0; i < 4 && uWord + i < out.size(); ++i) {
                out[uWord + i] = static_cast<u8>(u >> (8 * i));
            }
            break;
        }
        default:
            // uAt is below the size, so this always shortens the block and never adds bytes.
            out.resize(uAt);
            break;
        }
    }
    // The work-buffer sizes of the motion header are allocated as given;
    // keep them so the run stays small.
    for (size_t i = uKeepFrom; i < uKeepTo && i < out.size() && i < seed.size(); ++i) {
        out[i] = seed[i];
    }
    return out;
}

class PortraitFuzzTest : public PortraitTest {};

TEST_F(PortraitFuzzTest, MotionBlocks)
{
    std::mt19937 rng(0x5EED0001u);
    for (s32 v : {0, 2, 9, 21, 25, 33, 37, 39}) {
        for (bool bBig : {false, true}) {
            FaceMotionDesc d = RichMotion(v, bBig);
            d.baked.assign(160, 1);   // small values: sizes, depths and slot numbers alike
            d.baked[120] = 2;         // depth slot count
            const std::vector<u8> seed = WriteFaceMotion(d);
            for (s32 i = 0; i < 400; ++i) {
                // Exactly sized heap copies, so any read past the end is caught.
                const std::vector<u8> input = Mutate(seed, rng, 64, 96);
                FailingAllocator::Install(-1);
                {
                    ReadInstance r;
                    const s32 nResult = r.Read(input);
                    const s32 nError = FaceGetLastError();
                    ASSERT_TRUE(nResult == 1 || nError == FACE_ERROR_FORMAT || nError == FACE_ERROR_MEMORY)
                        << "version " << v << " input " << i << " error " << nError;
                    if (nResult == 1 && r.pBaked != nullptr) {
                        // A baked block that was accepted must end inside the input, however
                        // damaged its size field is.
                        ASSERT_LE(r.pBaked + r.uBakedSize, input.data() + input.size());
                        // The baked block read into the tables it fills.
                        FaceInstance& p = r.sInst;
                        // The tables must exist before baked data can be read into them. If either
                        // step refuses, there is nothing more to check for this input.
                        if (FaceBuildInstanceTables(&p) && FaceCopyBakedData(&p, r.pBaked, r.uBakedSize)) {
                            const s32 nBaked = FaceReadBakedData(p.pBakedData, p.nBakedSize, &p, bBig, p.nVersion);
                            ASSERT_TRUE(nBaked == 1 || FaceGetLastError() == FACE_ERROR_FORMAT);
                        }
                    }
                }
                ASSERT_EQ(0, FailingAllocator::nLive) << "version " << v << " input " << i;
            }
        }
    }
}

TEST_F(PortraitFuzzTest, BmamBlocks)
{
    std::mt19937 rng(0x5EED0002u);
    for (s32 v = 1; v <= 5; ++v) {
        for (bool bBig : {false, true}) {
            FaceBmamDesc d;
            d.nVersion = v;
            d.bBigEndian = bBig;
            d.nChannelCount = 4;
            d.nLayerValueCount = 3;
            d.nSettingsFlag = 1;
            d.frames.resize(5);
            const std::vector<u8> seed = WriteFaceBmam(d);
            for (s32 i = 0; i < 400; ++i) {
                // Nothing is kept here, so the whole block, header included, is open to damage.
                const std::vector<u8> input = Mutate(seed, rng, 0, 0);
                FailingAllocator::Install(-1);
                FaceBmam* p = FaceLoadBmam(input.data(), input.size());
                if (p == nullptr) {
                    ASSERT_EQ(FACE_ERROR_FORMAT, FaceGetLastError()) << "version " << v << " input " << i;
                } else {
                    // Taken before the block is freed and asserted afterwards, so that a failed
                    // check does not leave it allocated. With 5 frames the start may be 0 to 5 and
                    // the end −1 to 4.
                    const bool bLoopInside = p->nLoopStart >= 0 && p->nLoopStart <= p->nFrameCount &&
                                             p->nLoopEnd >= -1 && p->nLoopEnd < p->nFrameCount;
                    FaceFreeBmam(p);
                    ASSERT_TRUE(bLoopInside) << "version " << v << " input " << i;
                }
                ASSERT_EQ(0, FailingAllocator::nLive) << "version " << v << " input " << i;
            }
        }
    }
}

// The drawing data of damaged blocks: built (or refused for memory), morphed
// and its layers placed without touching memory outside any table, and all
// of it released.
TEST_F(PortraitFuzzTest, DrawDataOfDamagedBlocks)
{
    // Started without a host context: the meshes are built and the layers placed with no device
    // behind them.
    const FaceInitParams sGrid = {10, 10, 0};
    ASSERT_EQ(1, FaceInit(nullptr, &sGrid));
    std::mt19937 rng(0x5EED0003u);
    std::vector<FaceMotionDesc> seeds = {SmallPortrait(false, true), SmallPortrait(true, false),
                                         SmallPortrait(false, true), RichMotion(39), RichMotion(36, true)};
    // The third seed is the first one again with a mesh of its own and a mask, to take the paths
    // that the default grid does not.
    seeds[2].meshes.push_back(NineGrid());
    seeds[2].masks = {{1, 0}};
    for (FaceMotionDesc& d : seeds) {
        d.nBakedFlag = 0;
    }
    FaceTexture sTexture = {};
    s32 nBuilt = 0;
    for (size_t k = 0; k < seeds.size(); ++k) {
        const std::vector<u8> seed = WriteFaceMotion(seeds[k]);
        for (s32 i = 0; i < 150; ++i) {
            const std::vector<u8> input = Mutate(seed, rng, 64, 96);
            FailingAllocator::Install(-1);
            FaceSetAllocator(&FailingAllocator::Alloc, &FailingAllocator::Free);
            FaceInstance* p = FaceCreate(input.data(), input.size());
            if (p == nullptr) {
                continue;
            }
            // The model type comes from the damaged block itself, so the build must cope with
            // whatever value was read.
            if (FaceBuildDrawData(p, p->nModelType) == 1) {
                ++nBuilt;
                // All channels are set to 1, so that the morphing below has work to do with the
                // damaged tables instead of resting at zero.
                for (s32 c = 0; c < p->nChannelCount; ++c) {
                    p->pChannelState[c] = 1.0f;
                }
                p->afEyePosR[0] = p->afEyePosL[1] = 0.5f;
                FaceMorphLayers(p->pChannelState, p);
                FaceMorphDefault(p->pChannelState, p);
                // The count itself is included, so each call also gets the index just after the
                // last counted layer.
                for (s32 r = 0; r <= p->nLayerCount; ++r) {
                    FaceDrawExtraLayer(p, r);
                    const s32 nId = FaceGetLayerIdAt(p, r);
                    FaceDrawLayerMesh(p, nId, &sTexture, 0.1f, 1.0f, 1.0f, 30, p->pChannelState);
                    FaceDrawLayerFlat(p, nId, &sTexture, 0.1f, 1.0f, 1.0f, 30);
                }
                // Two points of three values: one inside the face's 0 to 1 range and one well
                // outside it, at (2, −1), where a grid lookup would leave the table if it were not
                // limited.
                f32 pt[6] = {0.3f, 0.7f, 0.0f, 2.0f, -1.0f, 0.0f};
                FaceProjectOntoFace(p, pt, 2);
            } else {
                // A block that could be created may be refused at this stage for lack of memory
                // only, not for its format.
                ASSERT_EQ(FACE_ERROR_MEMORY, FaceGetLastError()) << "seed " << k << " input " << i;
            }
            FaceDestroy(p);
            ASSERT_EQ(0, FailingAllocator::nLive) << "seed " << k << " input " << i;
        }
    }
    // Guards against a run in which nearly everything is refused and little gets tested: of 5 ×
    // 150 = 750 inputs more than 300 must build.
    EXPECT_GT(nBuilt, 300) << "most damaged blocks still make a portrait";
    FaceTerm();
}

}  // namespace
