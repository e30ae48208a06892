// Fuzz target of the portrait texture block ("TEX" item): the image it
// gives must lie inside the bytes.
#include "fuzz_target.h"
#include "portrait/face_host_loader.h"
#include "tools/face_portrait_pack_writer.h"

namespace {

bool RunFaceTexBlock(const u8* pData, size_t uSize)
{
    const FuzzBytes block = FuzzCopy(pData, uSize);
    const u8* pImage = nullptr;
    size_t uImageSize = 0;
    if (!FaceFindTexImage(block.data(), block.size(), &pImage, &uImageSize)) {
        return false;
    }
    u32 uSum = 0;
    for (size_t i = 0; i < uImageSize; ++i) {
        uSum += pImage[i];
    }
    (void)uSum;
    return true;
}

std::vector<FuzzBytes> FaceTexBlockSeeds()
{
    return {WriteFaceTexBlock({{1, 2, 3, 4, 5}}), WriteFaceTexBlock({{6, 7}, {8, 9, 10}, {11}}),
            DemoPortraitPack().tex};
}

}  // namespace

ORV_FUZZ_TARGET(face_tex_block, RunFaceTexBlock, FaceTexBlockSeeds);
