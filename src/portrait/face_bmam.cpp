/*
 * Turns a packed motion block into a heap-allocated FaceBmam, or only works out how much memory
 * that would take. Both entry points run the same header check and size calculation, so a block
 * that measures is also one the loader accepts. Loading then builds the motion and its frames,
 * copies the block's columns into temporary tables in native byte order, and transposes them from
 * one array per value to one record per frame. Each budget amount is reported before its
 * allocations and returned on every failure path. The motion remembers its own amount so that
 * freeing it returns exactly what loading reported.
 */
#include "portrait/face_bmam.h"

#include <bit>
#include <cstring>

#include "portrait/face_block_cursor.h"
#include "portrait/face_memory.h"
#include "portrait/face_motion.h"
#include "portrait/face_swap.h"

namespace {

constexpr s32 FIRST_COLUMNS = 12;   // head angle, head offset, eyes, lid floors
constexpr s32 PART_COLUMNS = FACE_PART_TYPES;
constexpr s32 KEEP_COLUMNS = 4;

// The header as stored, in native order.
struct BmamHeader {
    // True when the block's byte order is the reverse of the native one, which applies to the
    // columns as well as the header.
    bool bSwap = false;
    s32 nVersion = 0;
    f32 fFps = 0.0f;
    s32 nColumns = 0;
    // Versions that do not store a count keep these defaults: 32 channels in version 1, 35 layer
    // values in versions 1 and 2.
    s32 nChannels = 32;
    s32 nLayerValues = 35;
    s32 nFrames = 0;
    s32 nLoopStart = 0, nLoopEnd = 0;
    s32 nSettingsFlag = 0;
    u32 auSettings[22] = {};
    // Kept as they are below version 5, where the block has no such values.
    f32 afOut[4] = {0.0f, 0.0f, 0.5f, 0.5f};
    // Byte offset of the first column from the start of the block, magic included.
    size_t uColumnsAt = 0;
};

s32 PlacementColumns(s32 v)
{
    return v >= 5 ? 4 : 3;
}

// Summed in 64 bits so that a huge stored channel count cannot wrap into a plausible total.
// Version 1 gives 12 + 32 + 35 + 3 = 82.
s64 ExpectedColumns(const BmamHeader& h)
{
    s64 n = s64{FIRST_COLUMNS} + h.nChannels + h.nLayerValues + PlacementColumns(h.nVersion);
    if (h.nVersion >= 2) {
        n += PART_COLUMNS + KEEP_COLUMNS;
    }
    return n;
}

// Fills h in stored order and accepts the block only if its counts agree with each other and with
// its length. After a false return h may be partly filled and must not be used.
bool ReadHeader(const void* pBlock, size_t uSize, BmamHeader* h)
{
    if (pBlock == nullptr || uSize < 16) {
        return false;
    }
    const u8* b = static_cast<const u8*>(pBlock);
    u32 uMagic;
    std::memcpy(&uMagic, b, 4);
    if (uMagic == FACE_BMAM_MAGIC) {
        h->bSwap = false;
    } else if (FaceReverse32(uMagic) == FACE_BMAM_MAGIC) {
        h->bSwap = true;
    } else {
        return false;
    }
    // Starts behind the 4 magic bytes. A read that does not fit makes all later ones fail, so the
    // fields below are read unchecked and tested once at the end.
    CFaceBlockCursor cur(b, uSize, h->bSwap, 4);
    cur.S32(&h->nVersion);
    // Checked before going on, because the version decides which fields follow.
    if (!cur.Ok() || h->nVersion < 1 || h->nVersion > FACE_BMAM_MAX_VERSION) {
        return false;
    }
    const s32 v = h->nVersion;
    cur.F32(&h->fFps);
    cur.S32(&h->nColumns);
    if (v >= 2) {
        cur.S32(&h->nChannels);
    }
    if (v >= 3) {
        cur.S32(&h->nLayerValues);
    }
    cur.S32(&h->nFrames);
    if (v >= 2) {
        cur.S32(&h->nLoopStart);
        cur.S32(&h->nLoopEnd);
        cur.S32(&h->nSettingsFlag);
        if (h->nSettingsFlag != 0) {
            if (v >= 4) {
                for (u32& u : h->auSettings) {
                    cur.U32(&u);
                }
            } else {
                // Versions 2 and 3 store 21 words instead of 22: word 18 serves for entry 19 too,
                // and the last two words land in entries 20 and 21.
                for (s32 i = 0; i < 19; ++i) {
                    cur.U32(&h->auSettings[i]);
                }
                h->auSettings[19] = h->auSettings[18];
                cur.U32(&h->auSettings[20]);
                cur.U32(&h->auSettings[21]);
            }
        }
    }
    if (v >= 5) {
        for (f32& f : h->afOut) {
            cur.F32(&f);
        }
    }
    if (!cur.Ok()) {
        return false;
    }
    // The layer limit is the size of afLayer in a frame, which the loader fills without a further
    // check.
    if (h->nChannels < 0 || h->nLayerValues < 0 || h->nLayerValues > FACE_BMAM_LAYER_VALUES ||
        h->nFrames <= 0) {
        return false;
    }
    // The loader derives column positions partly from the front and partly from the end of the row
    // of columns; they meet only because this total is exact.
    if (h->nColumns != ExpectedColumns(*h)) {
        return false;
    }
    h->uColumnsAt = cur.Pos();
    return cur.FitsArray(static_cast<size_t>(h->nColumns) * static_cast<size_t>(h->nFrames), 4);
}

bool Measure(const BmamHeader& h, s32* pPersistent, s32* pTemporary)
{
    const u64 F = static_cast<u64>(h.nFrames);
    const u64 Q = static_cast<u64>(h.nChannels);
    const u64 C = static_cast<u64>(h.nColumns);
    // For 100 frames, 32 channels and 82 columns this is 152 + 64800 + 12800 = 77752 bytes, and
    // the temporary size is 656 + 32800 = 33456. Pointers count as 4 bytes whatever the build
    // uses.
    const u64 uPersistent = FACE_BMAM_OBJECT_BYTES + FACE_BMAM_FRAME_BYTES * F + 4 * F * Q;
    const u64 uTemporary = 2 * 4 * C + 4 * F * C;
    // Both sizes are handed out as s32 and later reported negated, so neither may exceed the
    // signed range.
    if (uPersistent > 0x7FFFFFFFu || uTemporary > 0x7FFFFFFFu) {
        return false;
    }
    *pPersistent = static_cast<s32>(uPersistent);
    *pTemporary = static_cast<s32>(uTemporary);
    return true;
}

// Relies on nFrameCount matching the allocated table. Channel arrays go first, since their
// pointers live in that table.
void FreeFrames(FaceBmam* p)
{
    if (p->pFrames != nullptr) {
        for (s32 i = 0; i < p->nFrameCount; ++i) {
            FaceFree(p->pFrames[i].pfChannel);
        }
        FaceFree(p->pFrames);
        p->pFrames = nullptr;
    }
}

f32 Clamp01(f32 f)
{
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

// The loop range of the stored start and end (end stored as last frame + 1).
void SetLoop(FaceBmam* p, const BmamHeader& h)
{
    // The loop never ends later than the second-to-last frame: 98 for 100 frames.
    const s32 nLast = h.nFrames - 2;
    if (h.nVersion < 2) {
        p->nLoopStart = 0;
        p->nLoopEnd = nLast;
        return;
    }
    // Stored values below the first frame count as frame 0 (a negative
    // range would index before the frame table).
    s32 nStart = h.nLoopStart > 0 ? h.nLoopStart : 0;
    s32 nEnd = h.nLoopEnd > 1 ? h.nLoopEnd - 1 : 0;
    if (nStart > nEnd) {
        nStart = nEnd;
    }
    // The start is held against the stored end first and the frame limit second, so a start beyond
    // the limit goes back to 0 instead of sticking to the end. With 100 frames, a stored 99 and
    // 100 becomes 0 to 98.
    if (nStart > nLast) {
        nStart = 0;
    }
    if (nEnd > nLast) {
        nEnd = nLast;
    }
    p->nLoopStart = nStart;
    p->nLoopEnd = nEnd;
}

// Undoes a load that ran out of memory.
FaceBmam* FailMemory(FaceBmam* p, s32 nTemporaryReported)
{
    if (nTemporaryReported != 0) {
        FaceReportBudget(-nTemporaryReported);
    }
    if (p != nullptr) {
        FreeFrames(p);
        FaceReportBudget(-p->nBudgetBytes);
        FaceFree(p);
    }
    FaceSetLastError(FACE_ERROR_MEMORY);
    return nullptr;
}

// Takes the full table length, not the number of columns filled; entries not reached yet are still
// null from the zeroed allocation.
void FreeColumns(u32** ppColumns, s32 nColumns)
{
    if (ppColumns == nullptr) {
        return;
    }
    for (s32 i = 0; i < nColumns; ++i) {
        FaceFree(ppColumns[i]);
    }
    FaceFree(ppColumns);
}

}  // namespace

s32 FaceMeasureBmam(const void* pBlock, size_t uSize, s32* pPersistent, s32* pTemporary)
{
    BmamHeader h;
    if (!ReadHeader(pBlock, uSize, &h) || !Measure(h, pPersistent, pTemporary)) {
        return 0;
    }
    return 1;
}

FaceBmam* FaceLoadBmam(const void* pBlock, size_t uSize)
{
    BmamHeader h;
    s32 nPersistent = 0, nTemporary = 0;
    if (!ReadHeader(pBlock, uSize, &h) || !Measure(h, &nPersistent, &nTemporary)) {
        FaceSetLastError(FACE_ERROR_FORMAT);
        return nullptr;
    }
    const s32 v = h.nVersion;
    const s32 F = h.nFrames;
    const s32 Q = h.nChannels;
    const s32 R = h.nLayerValues;
    const s32 C = h.nColumns;

    FaceReportBudget(nPersistent);
    FaceBmam* p = static_cast<FaceBmam*>(FaceCalloc(1, sizeof(FaceBmam)));
    if (p == nullptr) {
        FaceReportBudget(-nPersistent);
        FaceSetLastError(FACE_ERROR_MEMORY);
        return nullptr;
    }
    // Stored at once, because FailMemory and FaceFreeBmam both read the amount to return from
    // here.
    p->nBudgetBytes = nPersistent;
    p->fFps = h.fFps;
    p->nChannelCount = Q;
    p->nLayerValueCount = R;
    p->pFrames = static_cast<FaceBmamFrame*>(FaceCalloc(static_cast<size_t>(F), sizeof(FaceBmamFrame)));
    if (p->pFrames == nullptr) {
        return FailMemory(p, 0);
    }
    // Set only once the table exists and before the channel arrays are made, so a failure halfway
    // still lets FreeFrames visit all frames.
    p->nFrameCount = F;
    for (s32 f = 0; f < F; ++f) {
        p->pFrames[f].pfChannel = static_cast<f32*>(FaceCalloc(static_cast<size_t>(Q), sizeof(f32)));
        if (p->pFrames[f].pfChannel == nullptr) {
            return FailMemory(p, 0);
        }
    }

    SetLoop(p, h);
    if (v < 2) {
        p->sSettings = FaceDefaultAutoSettings();
    } else if (h.nSettingsFlag != 0) {
        std::memcpy(&p->sSettings, h.auSettings, sizeof(h.auSettings));
    }
    // Comes after the copy, so stored words cannot decide these three flags. A block of version 2
    // or later without settings leaves sSettings zeroed.
    if (v < 2 || h.nSettingsFlag != 0) {
        p->sSettings.abSwayOn[0] = p->sSettings.abSwayOn[1] = p->sSettings.abSwayOn[2] = 1;
    }
    p->fOutA = h.afOut[0];
    p->fOutB = h.afOut[1];
    p->afOutExtra[0] = h.afOut[2];
    p->afOutExtra[1] = h.afOut[3];

    // Column copies: part-variant columns are integers, the rest floats.
    FaceReportBudget(nTemporary);
    u32** ppFloatColumns = static_cast<u32**>(FaceCalloc(static_cast<size_t>(C), sizeof(u32*)));
    u32** ppIntColumns = static_cast<u32**>(FaceCalloc(static_cast<size_t>(C), sizeof(u32*)));
    if (ppFloatColumns == nullptr || ppIntColumns == nullptr) {
        FaceFree(ppFloatColumns);
        FaceFree(ppIntColumns);
        return FailMemory(p, nTemporary);
    }
    // Counted back from the end. It means something only from version 2 on, which is why the test
    // for integer columns checks the version first.
    const s32 nFirstPart = C - PART_COLUMNS - KEEP_COLUMNS;
    const u8* pColumn = static_cast<const u8*>(pBlock) + h.uColumnsAt;
    for (s32 k = 0; k < C; ++k) {
        const bool bInt = v >= 2 && k >= nFirstPart && k < nFirstPart + PART_COLUMNS;
        u32* pCopy = static_cast<u32*>(FaceAlloc(static_cast<size_t>(F) * 4));
        if (pCopy == nullptr) {
            FreeColumns(ppFloatColumns, C);
            FreeColumns(ppIntColumns, C);
            return FailMemory(p, nTemporary);
        }
        // Columns lie one after another, F words each: with 100 frames, frame 5 of column 2 is
        // word 205. Swapping works on the copy, so the caller's block stays unchanged.
        std::memcpy(pCopy, pColumn + static_cast<size_t>(k) * static_cast<size_t>(F) * 4, static_cast<size_t>(F) * 4);
        if (h.bSwap) {
            FaceSwap32Array(pCopy, F);
        }
        (bInt ? ppIntColumns : ppFloatColumns)[k] = pCopy;
    }

    // Valid only for float columns; an integer column has a null entry in this table.
    auto fcol = [&](s32 k, s32 f) { return std::bit_cast<f32>(ppFloatColumns[k][f]); };
    const s32 nChannelAt = FIRST_COLUMNS;
    const s32 nLayerAt = nChannelAt + Q;
    const s32 nPlacementAt = nLayerAt + R;
    const s32 nKeepAt = nFirstPart + PART_COLUMNS;
    for (s32 f = 0; f < F; ++f) {
        FaceBmamFrame& fr = p->pFrames[f];
        for (s32 i = 0; i < 3; ++i) {
            fr.afHeadAngle[i] = fcol(i, f);
            fr.afHeadOffset[i] = fcol(3 + i, f);
        }
        fr.afEyeR[0] = fcol(6, f);
        fr.afEyeR[1] = fcol(7, f);
        fr.afEyeL[0] = fcol(8, f);
        fr.afEyeL[1] = fcol(9, f);
        fr.afLidFloor[0] = fcol(10, f);
        fr.afLidFloor[1] = fcol(11, f);
        for (s32 q = 0; q < Q; ++q) {
            fr.pfChannel[q] = fcol(nChannelAt + q, f);
        }
        for (s32 l = 0; l < R; ++l) {
            fr.afLayer[l] = fcol(nLayerAt + l, f);
        }
        // Below version 5 only three values are filled and the fourth stays 0.
        for (s32 i = 0; i < PlacementColumns(v); ++i) {
            fr.afPlacement[i] = fcol(nPlacementAt + i, f);
        }
        if (v >= 2) {
            for (s32 t = 0; t < PART_COLUMNS; ++t) {
                fr.anPartVariant[t] = static_cast<s32>(ppIntColumns[nFirstPart + t][f]);
            }
            // Stored in the order pose, eye, lid, channel.
            fr.fPoseKeep = Clamp01(fcol(nKeepAt, f));
            fr.fEyeKeep = Clamp01(fcol(nKeepAt + 1, f));
            fr.fLidKeep = Clamp01(fcol(nKeepAt + 2, f));
            fr.fChannelKeep = Clamp01(fcol(nKeepAt + 3, f));
        }
    }
    FreeColumns(ppFloatColumns, C);
    FreeColumns(ppIntColumns, C);
    FaceReportBudget(-nTemporary);
    return p;
}

s32 FaceFreeBmam(FaceBmam* pMotion)
{
    if (pMotion == nullptr) {
        return 0;
    }
    // Must precede the frees, as the amount is stored in the motion itself.
    FaceReportBudget(-pMotion->nBudgetBytes);
    FreeFrames(pMotion);
    FaceFree(pMotion);
    return 1;
}
