/*
 * Serialises three point curves front to back into one buffer, in the byte order the description
 * picks.
 */
#include "tools/face_slgm_writer.h"

#include "portrait/face_attach.h"
#include "tools/face_block_bytes.h"

std::vector<u8> WriteFaceSlgm(const FaceSlgmDesc& d)
{
    CFaceBlockBytes out(d.bBigEndian);
    out.U32(0x4D474C53u);   // "SLGM" in the block's byte order
    for (s32 c = 0; c < 3; ++c) {
        // Pads from the current end, so the first gap is 16 - 4 = 12 zeros; no curve may run past
        // the next offset.
        out.Zeros(FACE_SLGM_CURVE_OFFSET[c] - out.Size());
        const FaceCurve& curve = d.aCurve[static_cast<size_t>(c)];
        out.S32(curve.nPointCount);
        // Writes the whole of afPoint, whatever nPointCount says.
        for (const auto& p : curve.afPoint) {
            out.F32(p[0]);
            out.F32(p[1]);
        }
    }
    return std::move(out.Bytes());
}
