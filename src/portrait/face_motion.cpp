/*
 * Turns a versioned motion block into the tables of a FaceInstance. ReadHead finds byte order and
 * version, then FaceReadMotion runs the section readers in stored order over one shared cursor; a
 * reader takes what its version stores and fills in defaults for the rest. Later sections need
 * counts from earlier ones, such as the channel count for the masks and the layer id count for the
 * parts. A reader returns 1, or 0 with the last error set. Tables are attached to the instance as
 * soon as they are allocated, so FaceFreeMotionData can release a half-read one.
 */
#include "portrait/face_motion.h"

#include <bit>
#include <cstring>

#include "portrait/face_block_cursor.h"
#include "portrait/face_memory.h"
#include "portrait/face_slots.h"
#include "portrait/face_swap.h"

namespace {

// A single value takes one cell of 16 bytes, with the value in front and padding behind it.
constexpr size_t CELL = 16;
constexpr size_t CURVE_BYTES = 260;
constexpr size_t LINE_CURVE_BYTES = 260;
// The BYTES constants are what a record holds, the STRIDE constants the distance to the next
// record: 520 leaves 8 after division by 16, so a channel takes 512 + 16 = 528.
constexpr size_t CHANNEL_BYTES = 520;
constexpr size_t CHANNEL_STRIDE = 528;
constexpr size_t ATTACH_BYTES = 448;
constexpr size_t ATTACH_STRIDE = 464;
constexpr size_t PART_STRIDE = 64;
constexpr size_t SETTINGS_SPACE = 96;
constexpr size_t WAVES_BYTES = 96;
constexpr size_t HEADER_FLOATS_BYTES = 32;
constexpr s32 MAX_LAYER_RECORDS = FACE_LAYER_IDS;
constexpr s32 MAX_SLOT_KEY = 255;

// Records are copied byte for byte into these structures, so a changed member would shift the
// fields behind it. The asserts stop such a change at build time.
static_assert(sizeof(FaceCurve) == CURVE_BYTES && sizeof(FaceLineCurve) == LINE_CURVE_BYTES);
static_assert(sizeof(FaceChannel) == CHANNEL_BYTES && sizeof(FaceChannelAttachments) == ATTACH_BYTES);

// Failure of a read: the error word and the result 0.
s32 FaceMotionFail(s32 nError)
{
    FaceSetLastError(nError);
    return 0;
}

// True when n records of uBytes each, at a stride of uStride, follow (the
// last record's padding may be missing).
bool FitsRecords(const CFaceBlockCursor& cur, s32 n, size_t uBytes, size_t uStride)
{
    // Besides answering for an empty table, this keeps n − 1 from wrapping below.
    if (n <= 0) {
        return true;
    }
    // FitsArray is asked first, so the product in the second test is formed only for strides known
    // to fit. Three channels need 2 × 528 + 520 = 1576 bytes.
    return cur.FitsArray(static_cast<size_t>(n) - 1, uStride) &&
           cur.Fits((static_cast<size_t>(n) - 1) * uStride + uBytes);
}

// Length of a padded run of uLength bytes.
size_t PaddedLength(size_t uLength)
{
    // A run that already ends on a multiple of 16 still gets 16 bytes of padding: 20 becomes 32,
    // and 32 becomes 48.
    return uLength - uLength % 16 + 16;
}

struct MotionRead {
    CFaceBlockCursor& cur;
    FaceInstance* pInst;
    s32 v;   // version for the tests (negative reads as 0)
    bool bSwap;
};

s32 ReadShape(MotionRead& r)
{
    FaceInstance* p = r.pInst;
    // From version 32 on all 18 curves are stored, before that only the first 16. The padding
    // belongs to the group as a whole, not to each record: 20 × 260 bytes of curves and 16 × 4 of
    // shape values make 5264.
    if (r.v >= 32) {
        for (FaceCurve& c : p->aCurve) {
            r.cur.Copy(&c, CURVE_BYTES);
        }
        for (FaceLineCurve& c : p->aLineCurve) {
            r.cur.Copy(&c, LINE_CURVE_BYTES);
        }
        r.cur.Copy(p->afShape, FACE_SHAPE_VALUES * 4);
        r.cur.SkipPadding(5264);
    } else {
        for (s32 i = 0; i < 16; ++i) {
            r.cur.Copy(&p->aCurve[i], CURVE_BYTES);
        }
        for (FaceLineCurve& c : p->aLineCurve) {
            r.cur.Copy(&c, LINE_CURVE_BYTES);
        }
        const s32 nShape = r.v >= 20 ? FACE_SHAPE_VALUES : 14;
        r.cur.Copy(p->afShape, static_cast<size_t>(nShape) * 4);
        // The 16 curves take 4160 bytes, a multiple of 16, so leaving them out of the length does
        // not change the padding.
        r.cur.SkipPadding(2 * LINE_CURVE_BYTES + static_cast<size_t>(nShape) * 4);
    }
    if (!r.cur.Ok()) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    // Must come before the defaults and the count checks: the defaults are written in host order
    // and would be reversed, and a stored count has no meaning until it has been reversed.
    if (r.bSwap) {
        FaceSwapShapeBlock(p->aCurve, p->aLineCurve, p->afShape);
    }
    if (r.v < 32) {
        // Curves 16 and 17 are not in these blocks. Curve 16 becomes one point in the middle and
        // curve 17 an empty curve, with all their point slots at 0.5.
        for (s32 i = 16; i < 18; ++i) {
            FaceCurve& c = p->aCurve[i];
            c.nPointCount = i == 16 ? 1 : 0;
            for (auto& pt : c.afPoint) {
                pt[0] = 0.5f;
                pt[1] = 0.5f;
            }
        }
    }
    if (r.v < 20) {
        static const f32 kParams[5] = {0.15686275f, 0.3137255f, 0.15686275f, 0.039215688f, 0.43f};
        for (FaceLineCurve& c : p->aLineCurve) {
            std::memcpy(&c.afParam[6], kParams, sizeof(kParams));   // parameters 7..11
        }
        p->afShape[14] = 1.0f;
        p->afShape[15] = 1.0f;
    }
    // The counts bound loops over fixed point arrays, so a block with a count outside its array is
    // refused here instead of being clamped.
    for (const FaceCurve& c : p->aCurve) {
        if (c.nPointCount < 0 || c.nPointCount > FACE_CURVE_POINTS) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
    }
    for (const FaceLineCurve& c : p->aLineCurve) {
        if (c.nPointCount < 0 || c.nPointCount > FACE_LINE_CURVE_POINTS) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
    }
    return 1;
}

s32 ReadChannels(MotionRead& r)
{
    FaceInstance* p = r.pInst;
    s32 n = 0;
    if (!r.cur.CellS32(&n)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (n < 0) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    p->nChannelCount = n;
    r.cur.Run(p->afAnimHeader, HEADER_FLOATS_BYTES);
    // The size is tested before memory is taken, so a damaged count cannot ask for more than the
    // block could fill.
    if (!r.cur.Ok() || !FitsRecords(r.cur, n, CHANNEL_BYTES, CHANNEL_STRIDE)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    p->pChannels = static_cast<FaceChannel*>(FaceCalloc(static_cast<size_t>(n), CHANNEL_BYTES));
    if (p->pChannels == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    for (s32 i = 0; i < n; ++i) {
        r.cur.Copy(&p->pChannels[i], CHANNEL_BYTES);
        r.cur.SkipPadding(CHANNEL_BYTES);
    }
    if (!r.cur.Ok()) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (r.bSwap) {
        FaceSwapChannels(p->afAnimHeader, p->pChannels, n);
    }

    p->pChannelEx = static_cast<FaceChannelAttachments*>(FaceCalloc(static_cast<size_t>(n), ATTACH_BYTES));
    if (p->pChannelEx == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    // Every channel gets an attachment record whatever the version, so pChannelEx runs parallel to
    // pChannels. Blocks from version 16 on overwrite these defaults.
    for (s32 i = 0; i < n; ++i) {
        FaceDefaultAttachments(&p->pChannelEx[i]);
    }
    if (r.v >= 16) {
        if (!FitsRecords(r.cur, n, ATTACH_BYTES, ATTACH_STRIDE)) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
        for (s32 i = 0; i < n; ++i) {
            r.cur.Copy(&p->pChannelEx[i], ATTACH_BYTES);
            r.cur.SkipPadding(ATTACH_BYTES);
        }
        if (!r.cur.Ok()) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
        if (r.bSwap) {
            FaceSwapChannelAttachments(p->pChannelEx, n);
        }
    }
    return 1;
}

// One stored layer record into memory words 0..20 (as stored, unconverted
// defaults applied after byte reversal).
void PlaceLayerWords(const u8* pStored, s32 v, FaceLayerRecord* pOut)
{
    // Words a version does not store stay 0. From version 37 on all 21 words are stored. Versions
    // 7 to 36 store 18, and their words 5 to 17 land in 8 to 20. Older ones store 15, of which
    // word 5 is dropped and words 6 to 14 land in 12 to 20.
    u32 auWord[21] = {};
    auto stored = [pStored](s32 i) {
        u32 u;
        std::memcpy(&u, pStored + 4 * i, 4);
        return u;
    };
    if (v >= 37) {
        for (s32 i = 0; i < 21; ++i) {
            auWord[i] = stored(i);
        }
    } else if (v >= 7) {
        for (s32 i = 0; i < 5; ++i) {
            auWord[i] = stored(i);
        }
        for (s32 i = 5; i < 18; ++i) {
            auWord[i + 3] = stored(i);
        }
    } else {
        for (s32 i = 0; i < 5; ++i) {
            auWord[i] = stored(i);
        }
        for (s32 i = 6; i < 15; ++i) {
            auWord[i + 6] = stored(i);
        }
    }
    std::memcpy(pOut, auWord, sizeof(auWord));
    // Only the first stored byte of word 0 is kept.
    pOut->abPad[0] = pOut->abPad[1] = pOut->abPad[2] = 0;
}

s32 ReadLayers(MotionRead& r)
{
    FaceInstance* p = r.pInst;
    s32 nLayers = 0;
    // Blocks below version 2 have no layer table and go on with zero layers, as does a negative
    // count.
    if (r.v >= 2 && !r.cur.CellS32(&nLayers)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (nLayers < 0) {
        nLayers = 0;
    }
    if (nLayers > MAX_LAYER_RECORDS) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    // Record sizes of 15, 21 or 18 words, each followed by the padding up to the next multiple of
    // 16: 60 to 64, 84 to 96, 72 to 80.
    size_t uStored = 60, uStride = 64;
    if (r.v >= 37) {
        uStored = 84;
        uStride = 96;
    } else if (r.v >= 7) {
        uStored = 72;
        uStride = 80;
    }
    if (!FitsRecords(r.cur, nLayers, uStored, uStride)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    // One record more than the block holds, so that a portrait without layers still has one zeroed
    // record to point at.
    p->pLayers = static_cast<FaceLayerRecord*>(FaceCalloc(static_cast<size_t>(nLayers) + 1, sizeof(FaceLayerRecord)));
    if (p->pLayers == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    p->nLayerCount = nLayers;
    s32 nIdCount = 0;
    for (s32 i = 0; i < nLayers; ++i) {
        u8 abStored[84];
        r.cur.Copy(abStored, uStored);
        r.cur.SkipPadding(uStored);
        FaceLayerRecord& rec = p->pLayers[i];
        PlaceLayerWords(abStored, r.v, &rec);
        // The record is reversed after its words are placed, because the swapper works on the
        // memory layout, and before the defaults below, which are in host order.
        if (r.bSwap) {
            FaceSwapLayerRecord(&rec);
        }
        // These records get full opacity, and only the layer with id 2 gets both flags.
        if (r.v < 7) {
            rec.fOpacity = 1.0f;
            rec.bMask = rec.bLashesOver = rec.nLayerId == 2 ? 1 : 0;
        }
        if ((r.v < 7 || r.v >= 37) && rec.nLayerId == 0) {
            rec.fDepthWeight = 1.0f;
        }
        if (rec.nLayerId < 0 || rec.nLayerId > FACE_MAX_LAYER_ID) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
        // Only values above 255 are refused; negative ones pass.
        if (rec.nMeshIndex > MAX_SLOT_KEY || rec.nDrawKind > MAX_SLOT_KEY || rec.nZMapId > MAX_SLOT_KEY ||
            rec.nTorsoMapId > MAX_SLOT_KEY) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
        // The id count is the highest id plus one, not the number of layers: ids 0, 2 and 5 give
        // 6. ReadParts sizes its table from it.
        if (rec.nLayerId + 1 > nIdCount) {
            nIdCount = rec.nLayerId + 1;
        }
    }
    p->nLayerIdCount = nIdCount;

    if (r.v < 2) {
        // Blocks without a layer table: older outline widths and colour,
        // and the older key masks.
        for (FaceLineCurve& c : p->aLineCurve) {
            // Overwrites what ReadShape has just read; parameter index 2 keeps its stored value.
            // This is why the shape and the channels have to be read before the layers.
            c.afParam[0] = 0.2f;
            c.afParam[1] = 0.4f;
            c.afParam[3] = 80.0f / 255.0f;
            c.afParam[4] = 40.0f / 255.0f;
            c.afParam[5] = 10.0f / 255.0f;
        }
        for (s32 i = 0; i < p->nChannelCount; ++i) {
            for (FaceChannelKey& key : p->pChannels[i].aKey) {
                const s32 m = key.nKindMask;
                // Old value 1 becomes 3, 2 becomes 1, any other non-zero value becomes 2, and 0
                // stays. Old and new codes overlap, so the conversion must run exactly once for
                // each key.
                key.nKindMask = m == 1 ? 3 : m == 2 ? 1 : m != 0 ? 2 : 0;
            }
        }
    }
    return 1;
}

s32 ReadParts(MotionRead& r)
{
    FaceInstance* p = r.pInst;
    // The same sum is the bound in FacePartUvMap; a change here has to be made there too.
    const s32 nEntries = p->nLayerIdCount + FACE_FIXED_PARTS + 1;
    p->pParts = static_cast<FacePartRecord*>(FaceCalloc(static_cast<size_t>(nEntries), sizeof(FacePartRecord)));
    p->pPartTextureMode = static_cast<s32*>(FaceCalloc(static_cast<size_t>(nEntries), sizeof(s32)));
    if (p->pParts == nullptr || p->pPartTextureMode == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    const FacePartRecord sDefault = FaceDefaultPartRecord();
    // Every entry starts as the default record, so ids the block does not name, and all ids in
    // blocks below version 3, still read as an unset part.
    for (s32 i = 0; i < nEntries; ++i) {
        p->pParts[i] = sDefault;
    }
    if (r.v < 3) {
        return 1;
    }
    s32 nParts = 0;
    if (!r.cur.CellS32(&nParts)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (nParts < 0) {
        nParts = 0;
    }
    if (!r.cur.FitsArray(static_cast<size_t>(nParts), PART_STRIDE)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    p->nPartRecordCount = nParts;
    // Sized for the case that every stored record is a variant; nVariantPartCount tells how many
    // are filled.
    p->pVariantParts = static_cast<FacePartRecord*>(FaceCalloc(static_cast<size_t>(nParts), sizeof(FacePartRecord)));
    p->pVariantPartFlags = static_cast<s32*>(FaceCalloc(static_cast<size_t>(nParts), sizeof(s32)));
    if (p->pVariantParts == nullptr || p->pVariantPartFlags == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    for (s32 i = 0; i < nParts; ++i) {
        u8 abStored[PART_STRIDE] = {};
        // A record holds 52 bytes: the id in the first 4, then three rectangles of 16. Copying the
        // whole stride of 64 takes its padding along, so no SkipPadding follows.
        r.cur.Copy(abStored, PART_STRIDE);
        FacePartRecord rec = {};
        if (r.v >= 18) {
            std::memcpy(&rec.nPartId, abStored, 2);
        } else {
            rec.nPartId = abStored[0];
        }
        std::memcpy(rec.afPosRect, abStored + 4, 16);
        std::memcpy(rec.afTexRect, abStored + 20, 16);
        std::memcpy(rec.afTexRect2, abStored + 36, 16);
        if (r.bSwap) {
            const u16 nByteId = rec.nPartId;
            FaceSwapPartRecord(&rec);
            if (r.v < 18) {
                rec.nPartId = nByteId;   // a single byte is never reversed
            }
        }
        // Mirrors the rectangle vertically and exchanges the two values, so that the smaller one
        // stays in front: 0.1 and 0.4 become 0.6 and 0.9. A rectangle starting with −1 is unset
        // and left alone. The test works only on reversed values, so it comes after the swap.
        if (rec.afTexRect[0] != -1.0f) {
            const f32 fTop = rec.afTexRect[1];
            rec.afTexRect[1] = 1.0f - rec.afTexRect[3];
            rec.afTexRect[3] = 1.0f - fTop;
        }
        const s32 nId = rec.nPartId;
        // Ids from FACE_VARIANT_PART_ID on are appended to the variant list in stored order, so
        // equal ids can stand there side by side. A lower id indexes pParts directly, and a
        // repeated one replaces the earlier record.
        if (nId >= FACE_VARIANT_PART_ID) {
            if (nId > FACE_LAST_VARIANT_PART_ID) {
                return FaceMotionFail(FACE_ERROR_FORMAT);
            }
            p->pVariantParts[p->nVariantPartCount] = rec;
            p->pVariantPartFlags[p->nVariantPartCount] = 1;
            ++p->nVariantPartCount;
        } else {
            if (nId >= nEntries) {
                return FaceMotionFail(FACE_ERROR_FORMAT);
            }
            p->pParts[nId] = rec;
        }
    }
    return r.cur.Ok() ? 1 : FaceMotionFail(FACE_ERROR_FORMAT);
}

s32 ReadSettings(MotionRead& r)
{
    FaceInstance* p = r.pInst;
    if (r.v >= 5) {
        r.cur.CellS32(&p->nDefaultSlotCount);
        // More tables than layer ids could never be reached.
        if (p->nDefaultSlotCount < 0 || p->nDefaultSlotCount > FACE_SLOT_MAP_SIZE) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
    } else {
        p->nDefaultSlotCount = 4;
    }
    if (r.v >= 6) {
        u32 auWord[22] = {};
        u8 abStored[SETTINGS_SPACE];
        // Both layouts fill the same space: 88 bytes and 84 bytes each pad to 96.
        r.cur.Copy(abStored, SETTINGS_SPACE);
        if (r.v >= 36) {
            std::memcpy(auWord, abStored, 88);
        } else {
            // Before version 36 the block holds 21 words. Stored word 18 fills both memory words
            // 18 and 19, and stored words 19 and 20 move up to 20 and 21. The words are moved
            // before the reversal, which works on the memory layout.
            std::memcpy(auWord, abStored, 19 * 4);
            std::memcpy(&auWord[19], abStored + 18 * 4, 4);
            std::memcpy(&auWord[20], abStored + 19 * 4, 8);
        }
        std::memcpy(&p->sAutoSettings, auWord, sizeof(auWord));
        if (r.bSwap) {
            FaceSwapAutoSettings(&p->sAutoSettings);
        }
    } else {
        p->sAutoSettings = FaceDefaultAutoSettings();
    }
    if (r.v >= 8) {
        r.cur.Run(&p->sChannelWaves, WAVES_BYTES);
        if (r.bSwap) {
            FaceSwapChannelWaves(&p->sChannelWaves);
        }
    }
    // These tests follow the stored order, not the order of versions: the range values of version
    // 19 stand behind the cells of versions 22, 38 and 39. Sorting the tests by version would read
    // the wrong cells.
    if (r.v >= 22) {
        r.cur.CellF32(&p->fFileDepthScale);
        r.cur.CellF32(&p->fFileHeadPivotZ);
        // The flag tells values taken from the block apart from fields that were never stored.
        p->bHasFileDepth = 1;
    }
    if (r.v >= 38) {
        r.cur.CellF32(&p->fTeethDrop);
    }
    if (r.v >= 39) {
        r.cur.CellF32(&p->fFileEyeZ);
    }
    if (r.v >= 19) {
        for (f32& f : p->afRange) {
            r.cur.CellF32(&f);
        }
        p->bHasRange = 1;
    }
    // A failed read in the cells above shows up here, so they need no test of their own.
    return r.cur.Ok() ? 1 : FaceMotionFail(FACE_ERROR_FORMAT);
}

// A run of n 32-bit values into a new table (null for n ≤ 0).
template <class T>
s32 ReadWordRun(MotionRead& r, s32 n, T** ppOut)
{
    static_assert(sizeof(T) == 4);
    if (n <= 0) {
        return 1;
    }
    if (!r.cur.FitsArray(static_cast<size_t>(n), 4)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    *ppOut = static_cast<T*>(FaceAlloc(static_cast<size_t>(n) * 4));
    if (*ppOut == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    r.cur.Run(*ppOut, static_cast<size_t>(n) * 4);
    if (r.bSwap) {
        FaceSwap32Array(*ppOut, n);
    }
    return 1;
}

// A run of n 16-bit values into a new table (null for n ≤ 0); reversed by
// the record swapper.
s32 ReadHalfRun(MotionRead& r, s32 n, u16** ppOut)
{
    if (n <= 0) {
        return 1;
    }
    if (!r.cur.FitsArray(static_cast<size_t>(n), 2)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    *ppOut = static_cast<u16*>(FaceAlloc(static_cast<size_t>(n) * 2));
    if (*ppOut == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    r.cur.Run(*ppOut, static_cast<size_t>(n) * 2);
    return 1;
}

s32 ReadExpressions(MotionRead& r)
{
    FaceInstance* p = r.pInst;
    if (r.v < 21) {
        return 1;
    }
    s32 n = 0;
    if (!r.cur.CellS32(&n)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (n <= 0) {
        return 1;
    }
    // Each expression takes at least 11 cells and 32 bytes.
    if (!r.cur.FitsArray(static_cast<size_t>(n), 11 * CELL + 32)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    p->pExpressions = static_cast<FaceExpression*>(FaceCalloc(static_cast<size_t>(n), sizeof(FaceExpression)));
    if (p->pExpressions == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    // The count is set before the runs are read. If one of them fails, FaceFreeMotionData walks
    // all n entries and finds null pointers in those not reached, because the table was
    // zero-filled.
    p->nExpressionCount = n;
    for (s32 i = 0; i < n; ++i) {
        FaceExpression& e = p->pExpressions[i];
        r.cur.CellU32(&e.uWord0);
        r.cur.CellS32(&e.nStartLead);
        r.cur.CellS32(&e.nEndLead);
        r.cur.CellF32(&e.fRestGain);
        r.cur.CellS32(&e.nRestDuration);
        r.cur.CellF32(&e.fTalkGain);
        r.cur.CellS32(&e.nTalkDuration);
        r.cur.CellF32(&e.fEndGain);
        r.cur.CellS32(&e.nEndDuration);
        if (!r.cur.CellS32(&e.nCountA)) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
        // Three parallel runs of one length: entry k of the rest and talk values belongs to entry
        // k of the channels. ReadWordRun has already set the error, so a plain 0 is enough.
        if (!ReadWordRun(r, e.nCountA, &e.pChannelsA) || !ReadWordRun(r, e.nCountA, &e.pRestA) ||
            !ReadWordRun(r, e.nCountA, &e.pTalkA)) {
            return 0;
        }
        if (!r.cur.CellS32(&e.nCountB)) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
        if (!ReadWordRun(r, e.nCountB, &e.pChannelsB) || !ReadWordRun(r, e.nCountB, &e.pRestB) ||
            !ReadWordRun(r, e.nCountB, &e.pTalkB)) {
            return 0;
        }
        r.cur.Copy(e.auTrailing, 16);
        // 16 bytes are already a multiple of 16, so a full 16 bytes of padding follow them, as in
        // PaddedLength.
        r.cur.Skip(16);
        if (!r.cur.Ok()) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
    }
    return 1;
}

// A stored 32-bit word kept as it is in memory order (the record swapper
// reverses it later).
bool RawWord(CFaceBlockCursor& cur, u32* pOut)
{
    const bool bOk = cur.Copy(pOut, 4);
    if (bOk) {
        cur.SkipPadding(4);
    }
    return bOk;
}

// Counts come through CellS32 and are host values at once, because they size the runs that follow.
// The other words are taken raw and reversed by FaceSwapMesh at the end, together with the arrays.
// A new field must take exactly one of the two ways, or it ends up reversed twice or not at all.
s32 ReadMesh(MotionRead& r, FaceMesh* pMesh)
{
    CFaceBlockCursor& cur = r.cur;
    RawWord(cur, &pMesh->uWord0);
    cur.CellS32(&pMesh->nExtraCount);
    RawWord(cur, reinterpret_cast<u32*>(&pMesh->nColumns));
    RawWord(cur, reinterpret_cast<u32*>(&pMesh->nRows));
    RawWord(cur, reinterpret_cast<u32*>(&pMesh->nVertexCount));
    RawWord(cur, &pMesh->uWord5);
    cur.CellS32(&pMesh->nPointCount);
    if (!cur.Ok() || pMesh->nPointCount < 0 || pMesh->nExtraCount < 0) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    // A point is two floats, so 100 points need 800 bytes. The rest of the block is tested for
    // them before memory is taken.
    const size_t uPointBytes = static_cast<size_t>(pMesh->nPointCount) * 8;
    if (!cur.Fits(uPointBytes)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    pMesh->pPoints = static_cast<f32*>(FaceAlloc(uPointBytes));
    if (pMesh->pPoints == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    cur.Run(pMesh->pPoints, uPointBytes);
    cur.CellS32(&pMesh->nPointIndexCount);
    if (!cur.Ok() || pMesh->nPointIndexCount < 0) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (!ReadHalfRun(r, pMesh->nPointIndexCount, &pMesh->pPointIndex)) {
        return 0;
    }
    cur.CellS32(&pMesh->nTriangleIndexCount);
    if (!cur.Ok() || pMesh->nTriangleIndexCount < 0) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (!ReadHalfRun(r, pMesh->nTriangleIndexCount, &pMesh->pTriangleIndex)) {
        return 0;
    }
    RawWord(cur, &pMesh->auWord12[0]);
    RawWord(cur, &pMesh->auWord12[1]);
    // Without extra values the block holds no runs for them and the apExtra pointers stay null.
    if (pMesh->nExtraCount != 0) {
        for (u32*& pExtra : pMesh->apExtra) {
            if (!r.cur.FitsArray(static_cast<size_t>(pMesh->nExtraCount), 4)) {
                return FaceMotionFail(FACE_ERROR_FORMAT);
            }
            pExtra = static_cast<u32*>(FaceAlloc(static_cast<size_t>(pMesh->nExtraCount) * 4));
            if (pExtra == nullptr) {
                return FaceMotionFail(FACE_ERROR_MEMORY);
            }
            cur.Run(pExtra, static_cast<size_t>(pMesh->nExtraCount) * 4);
        }
    }
    // Both lookup tables consist of single bytes and need no reversal.
    pMesh->abColumnLookup = static_cast<u8*>(FaceAlloc(FACE_LOOKUP_SIZE));
    pMesh->abRowLookup = static_cast<u8*>(FaceAlloc(FACE_LOOKUP_SIZE));
    if (pMesh->abColumnLookup == nullptr || pMesh->abRowLookup == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    cur.Run(pMesh->abColumnLookup, FACE_LOOKUP_SIZE);
    cur.Run(pMesh->abRowLookup, FACE_LOOKUP_SIZE);
    if (!cur.Ok()) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (r.bSwap) {
        FaceSwapMesh(pMesh);
    }
    return 1;
}

s32 ReadMeshGroup(MotionRead& r, FaceMeshGroup* pGroup)
{
    CFaceBlockCursor& cur = r.cur;
    RawWord(cur, reinterpret_cast<u32*>(&pGroup->nColumns));
    RawWord(cur, reinterpret_cast<u32*>(&pGroup->nRows));
    cur.CellS32(&pGroup->nPointCount);
    if (!cur.Ok() || !ReadHalfRun(r, pGroup->nPointCount, &pGroup->pPoints)) {
        // Two failures meet here. A cursor failure has not set the error word yet, while
        // ReadHalfRun has set its own, which a format error would hide when memory ran out.
        return cur.Ok() ? 0 : FaceMotionFail(FACE_ERROR_FORMAT);
    }
    cur.CellS32(&pGroup->nIndexCount);
    if (!cur.Ok() || !ReadHalfRun(r, pGroup->nIndexCount, &pGroup->pIndices)) {
        return cur.Ok() ? 0 : FaceMotionFail(FACE_ERROR_FORMAT);
    }
    for (u32& u : pGroup->auWord6) {
        RawWord(cur, &u);
    }
    cur.CellS32(&pGroup->nArrayCount);
    if (!cur.Ok() || pGroup->nArrayCount < 0) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (pGroup->nArrayCount != 0) {
        const size_t uBytes = static_cast<size_t>(pGroup->nArrayCount) * 4;
        for (u32*& pArray : pGroup->apArray) {
            if (!cur.Fits(uBytes)) {
                return FaceMotionFail(FACE_ERROR_FORMAT);
            }
            pArray = static_cast<u32*>(FaceAlloc(uBytes));
            if (pArray == nullptr) {
                return FaceMotionFail(FACE_ERROR_MEMORY);
            }
            cur.Run(pArray, uBytes);
        }
    }
    if (!cur.Ok()) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (r.bSwap) {
        FaceSwapMeshGroup(pGroup);
    }
    return 1;
}

s32 ReadMeshes(MotionRead& r)
{
    FaceInstance* p = r.pInst;
    if (r.v < 9) {
        return 1;
    }
    s32 nIgnored = 0, n = 0;
    // The first cell is read only to step over it; the mesh count is in the second.
    r.cur.CellS32(&nIgnored);
    if (!r.cur.CellS32(&n)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (n <= 0) {
        return 1;
    }
    // A mesh takes at least 13 cells, a point run and two lookup runs.
    if (!r.cur.FitsArray(static_cast<size_t>(n), 13 * CELL + 16 + 2 * 112)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    p->pMeshes = static_cast<FaceMesh*>(FaceCalloc(static_cast<size_t>(n), sizeof(FaceMesh)));
    if (p->pMeshes == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    // Set before the meshes are read, for the same reason as the expression count: the cleanup
    // must reach the arrays of meshes read before a failure.
    p->nMeshCount = n;
    for (s32 i = 0; i < n; ++i) {
        if (!ReadMesh(r, &p->pMeshes[i])) {
            return 0;
        }
    }
    // The groups are stored only when the block has at least one mesh, and they stand behind the
    // last one.
    for (FaceMeshGroup& g : p->aMeshGroup) {
        if (!ReadMeshGroup(r, &g)) {
            return 0;
        }
    }
    return 1;
}

s32 ReadMasks(MotionRead& r)
{
    FaceInstance* p = r.pInst;
    if (r.v < 17) {
        return 1;
    }
    s32 n = 0;
    if (!r.cur.CellS32(&n)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    if (n <= 0) {
        return 1;
    }
    // A mask holds one byte for each channel, so ReadChannels must have run. With 20 channels a
    // padded mask takes 32 bytes; the last one may lack its padding, so three masks need 2 × 32 +
    // 20 = 84 bytes.
    const size_t uRun = PaddedLength(static_cast<size_t>(p->nChannelCount));
    if (!r.cur.FitsArray(static_cast<size_t>(n) - 1, uRun) ||
        !r.cur.Fits((static_cast<size_t>(n) - 1) * uRun + static_cast<size_t>(p->nChannelCount))) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    p->ppChannelMask = static_cast<u8**>(FaceCalloc(static_cast<size_t>(n), sizeof(u8*)));
    if (p->ppChannelMask == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    p->nChannelMaskCount = n;
    for (s32 i = 0; i < n; ++i) {
        p->ppChannelMask[i] = static_cast<u8*>(FaceCalloc(static_cast<size_t>(p->nChannelCount), 1));
        if (p->ppChannelMask[i] == nullptr) {
            return FaceMotionFail(FACE_ERROR_MEMORY);
        }
        r.cur.Run(p->ppChannelMask[i], static_cast<size_t>(p->nChannelCount));
    }
    return r.cur.Ok() ? 1 : FaceMotionFail(FACE_ERROR_FORMAT);
}

// Reads magic and version: 1 with the byte order and version, or 0.
bool ReadHead(const void* pBlock, size_t uSize, bool* pSwap, s32* pVersion)
{
    // 20 bytes reach just past the version word at byte 16, the last thing read here.
    if (pBlock == nullptr || uSize < 20) {
        return false;
    }
    const u8* b = static_cast<const u8*>(pBlock);
    u32 uMagic, uVersion;
    std::memcpy(&uMagic, b, 4);
    std::memcpy(&uVersion, b + 16, 4);
    // The magic is compared in host order first. If it matches only after reversal, the block was
    // written in the other byte order, and every multi-byte value must be reversed, beginning with
    // the version.
    if (uMagic == FACE_MOTION_MAGIC) {
        *pSwap = false;
    } else if (FaceReverse32(uMagic) == FACE_MOTION_MAGIC) {
        *pSwap = true;
        uVersion = FaceReverse32(uVersion);
    } else {
        return false;
    }
    *pVersion = static_cast<s32>(uVersion);
    // Only versions above the known maximum are refused. A negative one passes, and FaceReadMotion
    // treats it as version 0.
    return *pVersion <= FACE_MOTION_MAX_VERSION;
}

}  // namespace

void FaceDefaultAttachments(FaceChannelAttachments* pRecord)
{
    static const f32 kValues[13] = {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    for (FaceChannelAttachment& e : pRecord->aEntry) {
        e.nLayerId = 0;
        std::memcpy(e.afValue, kValues, sizeof(kValues));
    }
}

// The position rectangle and the second texture rectangle cover the unit square. The −1 in the
// first texture rectangle marks it as unset, and ReadParts tests for that mark before mirroring.
FacePartRecord FaceDefaultPartRecord()
{
    FacePartRecord r = {};
    r.afPosRect[2] = r.afPosRect[3] = 1.0f;
    for (f32& f : r.afTexRect) {
        f = -1.0f;
    }
    r.afTexRect2[2] = r.afTexRect2[3] = 1.0f;
    return r;
}

// Used for blocks below version 6, which store no settings; fields not named here stay 0.
FaceAutoSettings FaceDefaultAutoSettings()
{
    FaceAutoSettings s = {};
    for (s32 i = 0; i < 3; ++i) {
        s.abSwayOn[i] = 1;
        s.afSwayInterval[i] = 1.0f;
        s.afSwayAmplitude[i] = 6.0f;
    }
    s.bBlinkOn = 1;
    s.fBlinkInterval = 1.0f;
    s.anBlinkWeight[0] = 5;
    s.anBlinkWeight[1] = 1;
    s.anBlinkWeight[2] = 1;
    s.bGazeOn = 1;
    s.fGazeInterval = 1.0f;
    s.fGazeLimitX = 0.1f;
    s.fGazeLimitY = 0.05f;
    s.bWaveOn = 1;
    s.bBreathOn = 1;
    s.fWaveSpeed = 1.0f;
    s.fBreathSpeed = 1.0f;
    return s;
}

// Reads header cells only and needs no instance, so a host can ask for the sizes before creating
// one. The results are written only on success, and all five pointers must be valid. Below version
// 25 the flag and both sizes are 0.
s32 FaceGetMotionInfo(const void* pBlock, size_t uSize, s32* pVersion, s32* pBudgetFlag, s32* pBudgetSize,
                      s32* pInstanceSize, s32* pSwapped)
{
    bool bSwap = false;
    s32 nVersion = 0;
    if (!ReadHead(pBlock, uSize, &bSwap, &nVersion)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    s32 nFlag = 0, nBudget = 0, nInstance = 0;
    if (nVersion >= 25) {
        // Starts at byte 32 with the budget size; the instance size follows at 48. FaceReadMotion
        // takes the next two cells itself.
        CFaceBlockCursor cur(static_cast<const u8*>(pBlock), uSize, bSwap, 32);
        cur.CellS32(&nBudget);
        cur.CellS32(&nInstance);
        if (!cur.Ok()) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
        nFlag = 1;
    }
    *pVersion = nVersion;
    *pBudgetFlag = nFlag;
    *pBudgetSize = nBudget;
    *pInstanceSize = nInstance;
    *pSwapped = bSwap ? 1 : 0;
    return 1;
}

// The instance must come in zeroed or freshly freed: the readers overwrite its pointers without
// freeing them, and the variant count goes up from its present value. After a 0 the tables read so
// far stay attached, and the caller has to release them with FaceFreeMotionData.
s32 FaceReadMotion(const void* pBlock, size_t uSize, FaceInstance* pInst, const u8** ppBaked, size_t* puBakedSize)
{
    bool bSwap = false;
    s32 nVersion = 0;
    if (pInst == nullptr || !ReadHead(pBlock, uSize, &bSwap, &nVersion)) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    const u8* b = static_cast<const u8*>(pBlock);
    // The tests use v, while the instance keeps the version as stored, even a negative one.
    const s32 v = nVersion < 0 ? 0 : nVersion;
    pInst->nVersion = nVersion;

    CFaceBlockCursor cur(b, uSize, bSwap, 0);
    if (v >= 25) {
        // From version 25 on the header has six cells, with the work buffer sizes at bytes 64 and
        // 80 and the body at 96. Older blocks have two cells and a body at 32; their work buffers
        // stay null, so CFaceScratch falls back to the heap.
        CFaceBlockCursor head(b, uSize, bSwap, 64);
        s32 nWork = 0, nWorkC = 0;
        head.CellS32(&nWork);
        head.CellS32(&nWorkC);
        if (!head.Ok() || nWork < 0 || nWorkC < 0 || uSize < 96) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
        pInst->nWorkBufSize = nWork;
        pInst->nWorkBufCSize = nWorkC;
        // A and B share one size because CFaceScratch uses them as its two UV slots; C has its own
        // for the colours.
        pInst->pWorkBufA = FaceAlloc(static_cast<size_t>(nWork));
        pInst->pWorkBufB = FaceAlloc(static_cast<size_t>(nWork));
        pInst->pWorkBufC = FaceAlloc(static_cast<size_t>(nWorkC));
        if (pInst->pWorkBufA == nullptr || pInst->pWorkBufB == nullptr || pInst->pWorkBufC == nullptr) {
            return FaceMotionFail(FACE_ERROR_MEMORY);
        }
        cur = CFaceBlockCursor(b, uSize, bSwap, 96);
    } else {
        cur = CFaceBlockCursor(b, uSize, bSwap, 32);
    }
    // r refers to cur itself and does not copy it, so the cells read directly below and those read
    // inside the readers follow one another.
    MotionRead r{cur, pInst, v, bSwap};

    cur.CellS32(&pInst->nModelType);
    if (v >= 24) {
        cur.CellS32(&pInst->nLineCurveMode);
    }
    if (!cur.Ok()) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    // The calls stop at the first failure, whose error word is kept. Their order is that of the
    // block and cannot be changed.
    if (!ReadShape(r) || !ReadChannels(r) || !ReadLayers(r) || !ReadParts(r) || !ReadSettings(r) ||
        !ReadExpressions(r)) {
        return 0;
    }
    if (v >= 23) {
        cur.CellS32(&pInst->nImageWidth);
        cur.CellS32(&pInst->nImageHeight);
    }
    if (!ReadMeshes(r) || !ReadMasks(r)) {
        return 0;
    }
    if (v >= 4) {
        s32 nBaked = 0;
        if (!cur.CellS32(&nBaked)) {
            return FaceMotionFail(FACE_ERROR_FORMAT);
        }
        // The baked data is everything behind this cell when it holds 1. The pointer leads into
        // the caller's block, so the block must stay until the data is used or copied with
        // FaceCopyBakedData. Below version 4 neither output is written, so callers preset them.
        if (ppBaked != nullptr) {
            *ppBaked = nBaked == 1 ? b + cur.Pos() : nullptr;
        }
        if (puBakedSize != nullptr) {
            *puBakedSize = nBaked == 1 ? uSize - cur.Pos() : 0;
        }
    }
    return cur.Ok() ? 1 : FaceMotionFail(FACE_ERROR_FORMAT);
}

s32 FaceCopyBakedData(FaceInstance* p, const u8* pBaked, size_t uSize)
{
    // The limit also keeps the cast to 32 bits below from losing part of the size.
    if (uSize > 0x7FFFFFFFu) {
        return FaceMotionFail(FACE_ERROR_FORMAT);
    }
    // The copy is made before the old data is freed, so when memory runs out the instance keeps
    // what it had.
    u8* pCopy = static_cast<u8*>(FaceAlloc(uSize));
    if (pCopy == nullptr) {
        return FaceMotionFail(FACE_ERROR_MEMORY);
    }
    if (uSize != 0) {
        std::memcpy(pCopy, pBaked, uSize);
    }
    FaceFree(p->pBakedData);
    p->pBakedData = pCopy;
    p->nBakedSize = static_cast<u32>(uSize);
    return 1;
}

// Works on a complete, a half-read or an already freed instance: FaceFree ignores null, and the
// pointers released here are reset, so a second call finds nothing left to free.
void FaceFreeMotionData(FaceInstance* p)
{
    if (p == nullptr) {
        return;
    }
    FaceFree(p->pChannels);
    FaceFree(p->pChannelEx);
    FaceFree(p->pLayers);
    FaceFree(p->pParts);
    FaceFree(p->pPartTextureMode);
    FaceFree(p->pVariantParts);
    FaceFree(p->pVariantPartFlags);
    p->pChannels = nullptr;
    p->pChannelEx = nullptr;
    p->pLayers = nullptr;
    p->pParts = nullptr;
    p->pPartTextureMode = nullptr;
    p->pVariantParts = nullptr;
    p->pVariantPartFlags = nullptr;
    p->nLayerCount = p->nLayerIdCount = p->nPartRecordCount = p->nVariantPartCount = 0;

    // The arrays inside each entry go first, since the table holds the only pointers to them.
    // Meshes and masks below follow the same order.
    if (p->pExpressions != nullptr) {
        for (s32 i = 0; i < p->nExpressionCount; ++i) {
            FaceExpression& e = p->pExpressions[i];
            FaceFree(e.pChannelsA);
            FaceFree(e.pRestA);
            FaceFree(e.pTalkA);
            FaceFree(e.pChannelsB);
            FaceFree(e.pRestB);
            FaceFree(e.pTalkB);
        }
        FaceFree(p->pExpressions);
        p->pExpressions = nullptr;
    }
    p->nExpressionCount = 0;

    if (p->pMeshes != nullptr) {
        for (s32 i = 0; i < p->nMeshCount; ++i) {
            FaceMesh& m = p->pMeshes[i];
            FaceFree(m.pPoints);
            FaceFree(m.pPointIndex);
            FaceFree(m.pTriangleIndex);
            for (u32* pExtra : m.apExtra) {
                FaceFree(pExtra);
            }
            FaceFree(m.abColumnLookup);
            FaceFree(m.abRowLookup);
        }
        FaceFree(p->pMeshes);
        p->pMeshes = nullptr;
    }
    p->nMeshCount = 0;
    for (FaceMeshGroup& g : p->aMeshGroup) {
        FaceFree(g.pPoints);
        FaceFree(g.pIndices);
        for (u32* pArray : g.apArray) {
            FaceFree(pArray);
        }
        // Clears pointers and counts together. The groups are part of the instance itself, so
        // there is no table to free.
        g = FaceMeshGroup{};
    }

    if (p->ppChannelMask != nullptr) {
        for (s32 i = 0; i < p->nChannelMaskCount; ++i) {
            FaceFree(p->ppChannelMask[i]);
        }
        FaceFree(p->ppChannelMask);
        p->ppChannelMask = nullptr;
    }
    p->nChannelMaskCount = 0;

    FaceFreeChannelOffsetTables(p);
    FaceFree(p->pChannelState);
    p->pChannelState = nullptr;
    FaceFree(p->pBakedData);
    p->pBakedData = nullptr;
    p->nBakedSize = 0;

    FaceFree(p->pWorkBufA);
    FaceFree(p->pWorkBufB);
    FaceFree(p->pWorkBufC);
    p->pWorkBufA = p->pWorkBufB = p->pWorkBufC = nullptr;
    // The sizes go with the buffers, since CFaceScratch compares its requests against them.
    p->nWorkBufSize = p->nWorkBufCSize = 0;
}
