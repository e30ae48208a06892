// Readers of the portrait attachments: the glasses block, then the same
// bytes as a glasses outline text.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_target.h"
#include "portrait/face_attach.h"
#include "portrait/face_memory.h"
#include "tools/face_slgm_writer.h"

namespace {

// Gives the same bytes to two readers and aborts if either leaves a point count outside its array;
// only the first reader's result decides the return value.
bool RunGlassesBlock(const u8* pData, size_t uSize)
{
    const FuzzBytes bytes = FuzzCopy(pData, uSize);
    FaceCurve a[3] = {};
    const s32 nOk = FaceReadSlgm(bytes.data(), bytes.size(), a);
    // Checked whether or not the read succeeded; the curves start zeroed, so an untouched one
    // passes with a count of 0.
    for (const FaceCurve& c : a) {
        if (c.nPointCount < 0 || c.nPointCount > FACE_CURVE_POINTS) {
            std::abort();
        }
    }
    auto pGlasses = std::make_unique<FaceGlasses>();
    std::memset(pGlasses.get(), 0, sizeof(FaceGlasses));
    FaceReadGlassesOutline(pGlasses.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (pGlasses->nOutlineCount < 0 || pGlasses->nOutlineCount > FACE_GLASSES_OUTLINE) {
        std::abort();
    }
    FaceGetLastError();
    return nOk == 1;
}

std::vector<FuzzBytes> GlassesBlockSeeds()
{
    FaceSlgmDesc d;
    d.aCurve[0].nPointCount = 3;
    d.aCurve[1].nPointCount = 32;
    d.aCurve[2].afPoint[5][1] = 0.5f;
    std::vector<FuzzBytes> out = {WriteFaceSlgm(d)};
    // The same description is written again in the other byte order, so both have a seed.
    d.bBigEndian = true;
    out.push_back(WriteFaceSlgm(d));
    return out;
}

}  // namespace

ORV_FUZZ_TARGET(glasses_block, RunGlassesBlock, GlassesBlockSeeds);
