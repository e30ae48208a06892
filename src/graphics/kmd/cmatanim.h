// Material animations: a record of per-frame material values (texture
// offsets of a material's first stage, material alpha) and the player that
// every model instance embeds.
//
// A record lies in section 6 of a pack and is read in place (fields at any
// address, read by copying): an 8-byte head, then F x E entries of 16 bytes,
// frame f's entries starting at entry f x E. The pack checks every record
// against its item when it makes its objects (matanim_cat_builder.h) and
// drops a damaged one, so lookups never hand it out; CheckMatAnimRecord is
// that check. CMatAnim::Play refuses a head without frames or with a
// negative entry count; a record of frames without entries plays and
// writes nothing.
//
// The player has two tracks that always play the same record with the same
// settings: track 0 writes texture offsets, track 1 material alphas. Per
// frame: Advance on the updating side; Commit when the owner flips its
// buffers; Apply at the start of the owner's draw. Apply uses the frame
// captured at the commit before the last one, so the draw never reads a
// frame the update is still changing. The values go into the shared model's
// materials and stay there until the next write.
#pragma once

#include <cstddef>

#include "base/types.h"

class CKmd;

// Head of a record.
struct MatAnimRecord {
    f32 fFrameCount;    // 0x00 F
    s16 iEntryCount;    // 0x04 E, entries per frame
    s16 iLoop;          // 0x06 not 0: the record loops
};
static_assert(sizeof(MatAnimRecord) == 8);
static_assert(offsetof(MatAnimRecord, iEntryCount) == 4);
static_assert(offsetof(MatAnimRecord, iLoop) == 6);

struct MatAnimEntry {
    s32 iMaterial;      // 0x00 index into the model's materials
    f32 fU;             // 0x04 U offset of the material's first stage
    f32 fV;             // 0x08 V offset
    f32 fValue;         // 0x0C alpha
};
static_assert(sizeof(MatAnimEntry) == 16);
static_assert(offsetof(MatAnimEntry, fValue) == 12);

// Whole frames a record holds entries for (F rounded up); 0 for a head
// whose F is not positive (or not a number) or whose E is negative.
s32 MatAnimFrameSlots(const MatAnimRecord* pRecord);
// True when the item of uSize bytes holds a head with F > 0 and E >= 0 and
// every entry of its frames.
bool CheckMatAnimRecord(const void* pItem, size_t uSize);

constexpr s32 MATANIM_TRACKS = 2;
constexpr s32 MATANIM_IDLE = -1;
constexpr s32 MATANIM_PLAYING = 0;

class CMatAnim {
public:
    CMatAnim() { Clear(); }
    virtual ~CMatAnim() { Clear(); }
    CMatAnim(const CMatAnim&) = delete;
    CMatAnim& operator=(const CMatAnim&) = delete;

    // Both tracks idle, every value 0, no model, no records.
    void Reset();
    void Bind(CKmd* pModel) { m_pModel = pModel; }
    // Both tracks play the record from fStart (applied, captured and current
    // frame); end = F - 1 for a negative fEnd, else fEnd held to F - 1.
    // Nothing for a null record or one that MatAnimFrameSlots gives 0.
    void Play(const MatAnimRecord* pRecord, f32 fSpeed, f32 fStart, f32 fEnd);
    // With a model: frame += speed x dt on each playing track; past the end a
    // looping record continues from the loop start, another holds the end.
    void Advance(f32 fDt);
    // Applied frame = captured frame, then captured frame = frame.
    void Commit();
    // With a model: offsets (track 0) and alphas (track 1) at the applied frames.
    void Apply() const;
    // True when both tracks are idle; false while a looping record plays;
    // else true once every playing track has reached its end.
    bool IsEnd() const;
    // The current frame of both tracks.
    void SetFrame(f32 fFrame);
    // Both tracks idle without a record (the model stays bound).
    void Stop()
    {
        for (s32 i = 0; i < MATANIM_TRACKS; ++i) {
            m_aiState[i] = MATANIM_IDLE;
            m_apRecord[i] = nullptr;
        }
    }

    s32 GetState(s32 iTrack) const { return Valid(iTrack) ? m_aiState[iTrack] : MATANIM_IDLE; }
    f32 GetFrame(s32 iTrack) const { return Valid(iTrack) ? m_afFrame[iTrack] : 0.0f; }
    f32 GetCapturedFrame(s32 iTrack) const { return Valid(iTrack) ? m_afCaptured[iTrack] : 0.0f; }
    f32 GetAppliedFrame(s32 iTrack) const { return Valid(iTrack) ? m_afApplied[iTrack] : 0.0f; }
    f32 GetEnd(s32 iTrack) const { return Valid(iTrack) ? m_afEnd[iTrack] : 0.0f; }
    f32 GetLoopStart(s32 iTrack) const { return Valid(iTrack) ? m_afLoopStart[iTrack] : 0.0f; }
    const MatAnimRecord* GetRecord(s32 iTrack) const { return Valid(iTrack) ? m_apRecord[iTrack] : nullptr; }
    CKmd* GetModel() const { return m_pModel; }

private:
    static bool Valid(s32 i) { return i >= 0 && i < MATANIM_TRACKS; }
    void Clear();

    s32 m_aiState[MATANIM_TRACKS];
    f32 m_afSpeed[MATANIM_TRACKS];
    f32 m_afFrame[MATANIM_TRACKS];
    f32 m_afCaptured[MATANIM_TRACKS];
    f32 m_afApplied[MATANIM_TRACKS];
    f32 m_afLoopStart[MATANIM_TRACKS];
    f32 m_afEnd[MATANIM_TRACKS];
    CKmd* m_pModel;
    const MatAnimRecord* m_apRecord[MATANIM_TRACKS];
};

// Writers over a model's materials at frame f of a record (nothing when the
// model is not loaded). Entries whose material is not in the model are
// skipped; a frame outside the record is held to its first or last frame.
// Offsets interpolate towards the next frame (frame 0 after the last one of
// a looping record) and are stored x 32767 as 16-bit values, except on a
// stage whose lock byte is set; alphas take frame trunc(f) as they stand.
void ApplyMatAnimOffsets(CKmd* pModel, const MatAnimRecord* pRecord, f32 f);
void ApplyMatAnimAlpha(CKmd* pModel, const MatAnimRecord* pRecord, f32 f);
