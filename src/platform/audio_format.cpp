// Readers of the audio images: they follow the engine library's own walk
// through each image and check every count, offset, size and reference.
#include "platform/audio_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/file_system.h"

namespace plat {

namespace {

// A forward reader over an image: every read is checked; the first failure
// sticks, so a walk reads on and tests Ok() once at the end of a section.
class Cursor {
public:
    // The position starts at zero, and m_uAt moves only after a read has succeeded, so it stays at
    // or below the image size. Skip relies on that for its subtraction.
    explicit Cursor(const ByteView& image) : m_image(image) {}

    template <class T>
    T Get()
    {
        T t{};
        // After a failure each further read answers a zero value, so counts read from then on are
        // 0 and the loops they drive end at once.
        if (!m_bOk || !m_image.Read(m_uAt, &t)) {
            m_bOk = false;
            return T{};
        }
        m_uAt += sizeof(T);
        return t;
    }
    u8 U8() { return Get<u8>(); }
    u16 U16() { return Get<u16>(); }
    u32 U32() { return Get<u32>(); }
    s16 S16() { return Get<s16>(); }
    s32 S32() { return Get<s32>(); }
    f32 F32() { return Get<f32>(); }
    void Skip(u64 uBytes)
    {
        // Comparing with the bytes left, rather than adding uBytes to the position, cannot wrap
        // however large the product a caller passes in.
        if (!m_bOk || uBytes > m_image.Size() - m_uAt) {
            m_bOk = false;
            return;
        }
        m_uAt += size_t(uBytes);
    }
    // A zero-terminated string; the terminator must lie inside the image.
    std::string String()
    {
        size_t uLength = 0;
        const char* psz = m_bOk ? m_image.CString(m_uAt, &uLength) : nullptr;
        if (psz == nullptr) {
            m_bOk = false;
            return std::string();
        }
        // The length leaves out the terminator, so one more byte is stepped over to stand on
        // whatever follows the string.
        m_uAt += uLength + 1;
        return std::string(psz, uLength);
    }
    // A zero-terminated string inside a fixed field of uField bytes.
    std::string Field(size_t uField)
    {
        const u8* p = m_bOk ? m_image.Ptr(m_uAt, uField) : nullptr;
        const void* pEnd = p != nullptr ? std::memchr(p, 0, uField) : nullptr;
        if (pEnd == nullptr) {
            m_bOk = false;
            return std::string();
        }
        // The position moves by the whole field, not by the text: a 64-byte field holding "ab"
        // still takes 64 bytes, and what lies behind the terminator is ignored.
        m_uAt += uField;
        return std::string(reinterpret_cast<const char*>(p), static_cast<const u8*>(pEnd) - p);
    }
    // The walk must stand exactly at a declared offset.
    void Expect(u64 uOffset)
    {
        // Nothing is sought here. A mismatch between a declared offset and the bytes read so far
        // fails the walk, which rules out gaps, overlaps and reordered sections.
        if (m_uAt != uOffset) m_bOk = false;
    }
    void Fail() { m_bOk = false; }
    bool Ok() const { return m_bOk; }
    size_t At() const { return m_uAt; }

private:
    ByteView m_image;
    size_t m_uAt = 0;
    bool m_bOk = true;
};

// Takes 32 bits because wave banks store the version as a u32; the u16 of the other two images
// widens without loss.
bool SupportedContent(u32 uVersion) { return uVersion == 46 || uVersion == 45 || uVersion == 44; }

bool IsGain(f32 f) { return std::isfinite(f) && f >= 0.0f; }

// Event kinds of a track.
enum : u8 {
    // The values are the low five bits of an event's info word, and each kind fixes how many bytes
    // ReadEvents must step over.
    EVENT_STOP = 0,
    EVENT_PLAY_WAVE = 1,
    EVENT_PLAY_WAVE_TRACKS = 3,
    EVENT_PLAY_WAVE_EFFECTS = 4,
    EVENT_PLAY_WAVE_TRACKS_EFFECTS = 6,
    EVENT_PITCH = 7,
    EVENT_VOLUME = 8,
    EVENT_MARKER = 9,
    EVENT_PITCH_REPEATING = 16,
    EVENT_VOLUME_REPEATING = 17,
    EVENT_MARKER_REPEATING = 18,
};

struct WaveRef {
    u16 uWave;
    u8 uBank;
};

// uCode is the offset of the track's events in the image. A track without a wave keeps bHasWave
// false and a zeroed reference.
struct ParsedTrack {
    f32 fCentibels = 0.0f;
    u32 uCode = 0;
    bool bHasWave = false;
    WaveRef first = {};
    u8 uLoopCount = 0;
};

// uCode is the sound's own offset in the bank, the key by which cues and variation tables find it.
// Of the tracks only the first is kept, next to their count.
struct ParsedSound {
    u32 uCode = 0;
    u16 uCategory = AUDIO_NO_PARENT;
    f32 fCentibels = 0.0f;
    u8 uTrackCount = 0;
    ParsedTrack firstTrack;
    std::vector<u16> curves;
};

}  // namespace

f32 VolumeByteToCentibels(u8 uByte)
{
    // Byte 180 gives about 0.7, practically unity gain, and byte 255 about 601, a factor near 2.
    // Byte 0 takes the logarithm of zero and gives minus infinity, which CentibelsToGain turns
    // into gain 0.
    return f32(3969.0 * std::log10(double(uByte) / 28240.0) + 8715.0);
}

f32 CentibelsToGain(f32 fCentibels) { return f32(std::pow(10.0, double(fCentibels) / 2000.0)); }

u8 GainToVolumeByte(f32 fGain)
{
    // Written as a negated comparison so that NaN answers 0 along with zero and negative gains.
    if (!(fGain > 0.0f)) return 0;
    u8 uBest = 1;
    f32 fBestError = INFINITY;
    const f32 fTarget = 2000.0f * std::log10(fGain);
    // Tries the non-zero bytes one by one and keeps the nearest level in centibels, not in gain.
    // For gain 1.0 the target is 0: byte 179 lies about 9 away and byte 180 under 1, so 180 is
    // returned. On a tie the lower byte stays.
    for (u32 b = 1; b <= 255; ++b) {
        const f32 fError = std::fabs(VolumeByteToCentibels(u8(b)) - fTarget);
        if (fError < fBestError) {
            fBestError = fError;
            uBest = u8(b);
        }
    }
    return uBest;
}

f32 AudioCurveRecord::At(f32 fX) const
{
    if (points.empty()) return 0.0f;
    // From here on fX lies beyond the first point, so the loop's first segment has a start below
    // it.
    if (fX <= points.front().fX) return points.front().fY;
    for (size_t i = 1; i < points.size(); ++i) {
        const AudioRpcPoint& a = points[i - 1];
        const AudioRpcPoint& b = points[i];
        // The first point at or beyond fX closes the segment. Between (0, 0) and (100, -600), x 25
        // gives -150. Two points with the same x form a step: at that x the earlier one's value
        // holds, just beyond it the later one's.
        if (fX <= b.fX) {
            const f32 fSpan = b.fX - a.fX;
            // The span test keeps two points with equal x from dividing by zero.
            return fSpan > 0.0f ? a.fY + (b.fY - a.fY) * (fX - a.fX) / fSpan : b.fY;
        }
    }
    return points.back().fY;
}

s32 AudioSettingsView::FindCurve(u32 uCode) const
{
    // A linear search is enough to be unambiguous: codes are offsets of curves in the settings
    // image, so no two curves of one parsed image share one.
    for (size_t i = 0; i < curves.size(); ++i) {
        if (curves[i].uCode == uCode) return s32(i);
    }
    return -1;
}

AudioResult ParseAudioSettings(const ByteView& image, AudioSettingsView* pView)
{
    *pView = AudioSettingsView();
    Cursor c(image);
    // The operands run left to right, so the three reads follow the image's order. A truncated
    // image reads as 0 and fails the comparison.
    if (c.U32() != AUDIO_SETTINGS_MAGIC || !SupportedContent(c.U16()) || c.U16() != AUDIO_SETTINGS_TOOL) {
        return AUDIO_INVALID_DATA;
    }
    c.Skip(2 + 8);
    const u8 uFormat = c.U8();
    if (!c.Ok() || (uFormat != 3 && uFormat != 7)) return AUDIO_INVALID_DATA;
    const u16 uCategories = c.U16();
    const u16 uVariables = c.U16();
    const u16 uBlob1 = c.U16();
    const u16 uBlob2 = c.U16();
    const u16 uCurves = c.U16();
    const u16 uPresets = c.U16();
    c.U16();  // effect parameter count (the presets carry their own)
    u32 off[11];
    // The loop variable is a reference, so the eleven words land in off in the order in which the
    // image stores them.
    for (u32& o : off) o = c.U32();
    // Any effect preset is refused here, so the curves can be followed directly by blob 1 in the
    // checks below.
    if (!c.Ok() || uPresets != 0) return AUDIO_INVALID_DATA;
    // Indexes into off in the order of the header, which differs from the order in which the
    // sections lie. The last two offsets, for effect data, have no name because nothing reads
    // them.
    enum { CAT, VAR, BLOB1, CAT_INDEX, BLOB2, VAR_INDEX, CAT_NAMES, VAR_NAMES, CURVES };

    AudioSettingsView view;
    view.uCategoryCount = uCategories;
    view.uVariableCount = uVariables;
    // The walk stands at 77 after the header, so this is the one category offset that passes, even
    // with no categories.
    c.Expect(off[CAT]);
    for (u16 i = 0; i < uCategories && c.Ok(); ++i) {
        AudioCategoryRecord rec;
        rec.uInstanceLimit = c.U8();
        c.Skip(2 + 2 + 1);  // fades, limit behaviour
        rec.uParent = c.U16();
        rec.fVolume = CentibelsToGain(VolumeByteToCentibels(c.U8()));
        c.U8();  // visibility
        // A parent must come before its child. This rules out self-reference and cycles, so a
        // climb from any category reaches one without a parent. Category 2 may name 0 or 1, but
        // not 2 or 3.
        if (rec.uParent != AUDIO_NO_PARENT && rec.uParent >= i) c.Fail();
        view.categories.push_back(rec);
    }
    c.Expect(off[VAR]);
    for (u16 i = 0; i < uVariables && c.Ok(); ++i) {
        AudioVariableRecord rec;
        rec.uAccess = c.U8();
        rec.fInitial = c.F32();
        rec.fMin = c.F32();
        rec.fMax = c.F32();
        if (!std::isfinite(rec.fMin) || !std::isfinite(rec.fMax) || rec.fMin > rec.fMax ||
            !std::isfinite(rec.fInitial)) {
            c.Fail();
        }
        view.variables.push_back(rec);
    }
    // The offset is compared only when curves exist; without them its value does not matter.
    if (uCurves > 0) c.Expect(off[CURVES]);
    for (u16 i = 0; i < uCurves && c.Ok(); ++i) {
        AudioCurveRecord rec;
        // Taken before the curve's first byte is read, because sounds refer to a curve by the
        // offset of its start.
        rec.uCode = u32(c.At());
        rec.uVariable = c.U16();
        const u8 uPoints = c.U8();
        rec.uParameter = c.U16();
        for (u8 p = 0; p < uPoints && c.Ok(); ++p) {
            AudioRpcPoint pt;
            pt.fX = c.F32();
            pt.fY = c.F32();
            pt.uType = c.U8();
            // Points must not go back in x, since At stops at the first one that is not below its
            // argument. Equal x values are allowed.
            if (!std::isfinite(pt.fX) || !std::isfinite(pt.fY) || (!rec.points.empty() && pt.fX < rec.points.back().fX)) {
                c.Fail();
            }
            rec.points.push_back(pt);
        }
        // The engine evaluates curves of at least one point on known variables.
        if (uPoints == 0 || rec.uVariable >= uVariables) c.Fail();
        view.curves.push_back(std::move(rec));
    }
    c.Expect(off[BLOB1]);
    // The count is widened before multiplying, as in the skips below, so the product is formed in
    // 64 bits.
    c.Skip(u64(uBlob1) * 2);
    c.Expect(off[CAT_INDEX]);
    c.Skip(u64(uCategories) * AUDIO_NAME_INDEX_BYTES);
    c.Expect(off[CAT_NAMES]);
    // With the cursor still good, the category loop ran to its end and pushed uCategories records,
    // so the index is in range. The same holds for the variable names below.
    for (u16 i = 0; i < uCategories && c.Ok(); ++i) view.categories[i].name = c.String();
    c.Expect(off[BLOB2]);
    c.Skip(u64(uBlob2) * 2);
    c.Expect(off[VAR_INDEX]);
    c.Skip(u64(uVariables) * AUDIO_NAME_INDEX_BYTES);
    c.Expect(off[VAR_NAMES]);
    for (u16 i = 0; i < uVariables && c.Ok(); ++i) view.variables[i].name = c.String();
    // Trailing bytes are refused too: the last variable name must end exactly at the end of the
    // image.
    c.Expect(image.Size());
    if (!c.Ok()) return AUDIO_INVALID_DATA;
    *pView = std::move(view);
    return AUDIO_OK;
}

namespace {

// Reads one play-wave event's reference part and the events after it,
// keeping the first wave a track plays.
void ReadEvents(Cursor& c, ParsedTrack* pTrack)
{
    // Walks the events of one track and leaves the cursor behind the last one. Later waves are
    // still stepped over in full, because the next track's offset is compared with where this walk
    // ends.
    const u8 uEvents = c.U8();
    for (u8 e = 0; e < uEvents && c.Ok(); ++e) {
        const u32 uInfo = c.U32();
        c.U16();  // random offset
        if (c.U8() != 0xFF) c.Fail();
        // Only the low five bits select the kind; the remaining bits of the info word are not
        // used.
        const u8 uType = u8(uInfo & 0x1F);
        // Shared by the direct and the table events: the first call wins and later calls change
        // nothing, so the loop count stays paired with its own wave.
        auto firstWave = [&](WaveRef ref, u8 uLoop) {
            if (!pTrack->bHasWave) {
                pTrack->bHasWave = true;
                pTrack->first = ref;
                pTrack->uLoopCount = uLoop;
            }
        };
        // Reads a table of alternative waves: 8 bytes of head, then 5 bytes for each wave. Only
        // entry 0 is offered as the track's wave, and an empty table fails because it would have
        // none.
        auto trackTable = [&](u8 uLoop) {
            const u16 uTracks = c.U16();
            c.U16();  // variation kind
            c.Skip(4);
            if (uTracks == 0) c.Fail();
            for (u16 t = 0; t < uTracks && c.Ok(); ++t) {
                WaveRef ref;
                ref.uWave = c.U16();
                ref.uBank = c.U8();
                c.Skip(2);  // weights
                if (t == 0) firstWave(ref, uLoop);
            }
        };
        switch (uType) {
        case EVENT_STOP:
            c.U8();
            break;
        case EVENT_PLAY_WAVE:
        case EVENT_PLAY_WAVE_EFFECTS: {
            c.U8();  // flags
            WaveRef ref;
            ref.uWave = c.U16();
            ref.uBank = c.U8();
            const u8 uLoop = c.U8();
            c.Skip(4);  // position, angle
            // The variant with effects carries 24 more bytes, placed after the position and angle.
            // In the table events below the same 24 bytes come before the table.
            if (uType == EVENT_PLAY_WAVE_EFFECTS) c.Skip(2 + 2 + 1 + 1 + 16 + 2);
            firstWave(ref, uLoop);
            break;
        }
        case EVENT_PLAY_WAVE_TRACKS:
        case EVENT_PLAY_WAVE_TRACKS_EFFECTS: {
            c.U8();  // flags
            const u8 uLoop = c.U8();
            c.Skip(4);
            if (uType == EVENT_PLAY_WAVE_TRACKS_EFFECTS) c.Skip(2 + 2 + 1 + 1 + 16 + 2);
            trackTable(uLoop);
            break;
        }
        case EVENT_PITCH:
        case EVENT_VOLUME:
        case EVENT_PITCH_REPEATING:
        case EVENT_VOLUME_REPEATING: {
            const u8 uSettings = c.U8();
            // Bit 0 chooses between two layouts of different length: 14 further bytes when set,
            // otherwise a flag byte and 13 more. The repeating kinds add 4 bytes in the second
            // layout only.
            if (uSettings & 1) {
                c.Skip(12 + 2);
            } else {
                const u8 uFlags = c.U8();
                if ((uFlags & 0x0C) == 0) c.Fail();  // neither a set nor a random value
                c.Skip(8 + 5);
                if (uType == EVENT_PITCH_REPEATING || uType == EVENT_VOLUME_REPEATING) c.Skip(4);
            }
            break;
        }
        case EVENT_MARKER:
            c.Skip(4);
            break;
        case EVENT_MARKER_REPEATING:
            c.Skip(8);
            break;
        default:
            // The length of an unknown kind cannot be told, so the walk could not find the next
            // event.
            c.Fail();  // a kind the engine does not know
        }
    }
}

void ReadCurveCodes(Cursor& c, const AudioSettingsView& settings, std::vector<u16>* pCurves)
{
    const u8 uCount = c.U8();
    for (u8 i = 0; i < uCount && c.Ok(); ++i) {
        // Each code must belong to a curve of the given settings. A failed read yields code 0,
        // which lies inside the settings header and so matches no parsed curve.
        const s32 iCurve = settings.FindCurve(c.U32());
        if (iCurve < 0) {
            c.Fail();
        } else if (pCurves != nullptr) {
            pCurves->push_back(u16(iCurve));
        }
    }
}

// Reads one sound record with its tracks and events, leaving the cursor at the next sound.
// Optional blocks are present according to the flag bits and come in a fixed order: wave or track
// count, curves, effects, track heads, events.
bool ReadSound(Cursor& c, const AudioSettingsView& settings, ParsedSound* pSound)
{
    pSound->uCode = u32(c.At());
    const u8 uFlags = c.U8();
    pSound->uCategory = c.U16();
    pSound->fCentibels = VolumeByteToCentibels(c.U8());
    c.S16();  // pitch
    c.U8();   // priority
    c.U16();  // entry length
    std::vector<ParsedTrack> tracks;
    if (uFlags & 0x01) {
        pSound->uTrackCount = c.U8();
        tracks.resize(pSound->uTrackCount);
    } else {
        // Without bit 0 the sound is a single wave stored in place. It has no events, so its loop
        // count stays 0 and its track level stays 0.
        pSound->uTrackCount = 1;
        tracks.resize(1);
        tracks[0].bHasWave = true;
        tracks[0].first.uWave = c.U16();
        tracks[0].first.uBank = c.U8();
    }
    if (uFlags & 0x0E) {
        // The block's length counts its own two bytes, so the start is taken before they are read.
        // One curve code on the sound alone makes 2 + 1 + 4 = 7.
        const size_t uStart = c.At();
        const u16 uLength = c.U16();
        if (uFlags & 0x02) ReadCurveCodes(c, settings, &pSound->curves);
        if (uFlags & 0x04) {
            // Per-track curve codes are checked against the settings but not kept; adding them to
            // the sound's list would apply them to the sound as a whole.
            for (size_t t = 0; t < tracks.size() && c.Ok(); ++t) ReadCurveCodes(c, settings, nullptr);
        }
        c.Expect(uStart + uLength);
    }
    if (uFlags & 0x10) {
        c.Skip(2);
        const u8 uCodes = c.U8();
        c.Skip(u64(uCodes) * 4);
        if (uCodes != 0) c.Fail();  // effect presets are not carried by the settings we read
    }
    if (uFlags & 0x01) {
        // The 9-byte heads of all tracks come first and the events follow in the same order, hence
        // two loops over the same list.
        for (ParsedTrack& t : tracks) {
            t.fCentibels = VolumeByteToCentibels(c.U8());
            t.uCode = c.U32();
            c.Skip(1 + 1 + 2);  // filter, q, frequency
        }
        for (ParsedTrack& t : tracks) {
            // A track's code must be the very place the walk has reached, so events cannot be
            // shared between tracks or placed elsewhere.
            c.Expect(t.uCode);
            if (c.Ok()) ReadEvents(c, &t);
        }
    }
    if (pSound->uCategory != AUDIO_NO_PARENT && pSound->uCategory >= settings.uCategoryCount) c.Fail();
    // With zero tracks the default firstTrack stays, with bHasWave false.
    if (!tracks.empty()) pSound->firstTrack = tracks[0];
    return c.Ok();
}

AudioCueVariation FromSound(const ParsedSound& s)
{
    AudioCueVariation v;
    v.uCategory = s.uCategory;
    v.uWaveIndex = s.firstTrack.first.uWave;
    v.uWaveBank = s.firstTrack.first.uBank;
    v.uLoopCount = s.firstTrack.uLoopCount;
    v.uTrackCount = s.uTrackCount;
    // Levels add where gains would multiply: 601 for the sound and -1194 for the track give -593,
    // a gain near 0.51. A silent part is minus infinity, and the sum stays so, giving 0.
    v.fVolume = CentibelsToGain(s.fCentibels + s.firstTrack.fCentibels);
    v.curves = s.curves;
    return v;
}

}  // namespace

AudioResult ParseSoundBank(const ByteView& image, const AudioSettingsView& settings, AudioSoundBankView* pView)
{
    *pView = AudioSoundBankView();
    Cursor c(image);
    if (c.U32() != AUDIO_SOUND_BANK_MAGIC || !SupportedContent(c.U16()) || c.U16() != AUDIO_SOUND_BANK_TOOL) {
        return AUDIO_INVALID_DATA;
    }
    c.Skip(2 + 8);
    const u8 uPlatform = c.U8();
    const u16 uSimple = c.U16();
    const u16 uComplex = c.U16();
    c.U16();
    const u16 uHashCount = c.U16();
    const u8 uWaveBanks = c.U8();
    const u16 uSounds = c.U16();
    c.Skip(4);
    const s32 iSimpleOff = c.S32();
    const s32 iComplexOff = c.S32();
    const s32 iNamesOff = c.S32();
    c.Skip(4);
    const s32 iVariationOff = c.S32();
    const s32 iTransitionOff = c.S32();
    const s32 iWaveBankNamesOff = c.S32();
    const s32 iHashOff = c.S32();
    const s32 iNameIndexOff = c.S32();
    const s32 iSoundOff = c.S32();
    // Widened before adding, since two u16 counts can exceed 16 bits: 40000 + 30000 would wrap to
    // 4464 and pass the limit below.
    const u32 uCues = u32(uSimple) + uComplex;
    // A cue index is 16 bits and 0xFFFF answers "none".
    if (!c.Ok() || (uPlatform != 0 && uPlatform != 1 && uPlatform != 3) || uCues >= AUDIO_INVALID_INDEX) {
        return AUDIO_INVALID_DATA;
    }
    AudioSoundBankView view;
    view.name = c.Field(AUDIO_BANK_NAME_BYTES);
    // A negative offset becomes a very large unsigned one and then fails to match the walk's
    // position.
    c.Expect(u32(iWaveBankNamesOff));
    for (u8 i = 0; i < uWaveBanks && c.Ok(); ++i) view.waveBanks.push_back(c.Field(AUDIO_BANK_NAME_BYTES));
    c.Expect(u32(iSoundOff));
    // The lists grow as their records are read: a count in the header costs
    // nothing until the bytes behind it are there.
    std::vector<ParsedSound> sounds;
    for (u16 i = 0; i < uSounds && c.Ok(); ++i) {
        ParsedSound s;
        if (!ReadSound(c, settings, &s)) break;
        sounds.push_back(std::move(s));
    }
    // Finds a sound by its offset. The list is complete by now and no longer grows, so the
    // returned pointers stay valid for the rest of the function.
    auto findSound = [&](u32 uCode) -> const ParsedSound* {
        for (const ParsedSound& s : sounds) {
            if (s.uCode == uCode) return &s;
        }
        return nullptr;
    };
    // uCode is the offset of a sound when flag 0x04 is set, otherwise of a variation table.
    // uTransition 0 means none.
    struct CueEntry {
        u8 uFlags;
        u32 uCode;
        u32 uTransition;
    };
    std::vector<CueEntry> entries;
    if (uSimple > 0) c.Expect(u32(iSimpleOff));
    // Simple cues go in first and complex ones after them, so a position in entries is the cue's
    // index, and names are matched by the same index.
    for (u16 i = 0; i < uSimple && c.Ok(); ++i) {
        CueEntry e;
        e.uFlags = c.U8();
        e.uCode = c.U32();
        e.uTransition = 0;
        entries.push_back(e);
    }
    if (uComplex > 0) c.Expect(u32(iComplexOff));
    u32 uVariationTables = 0;
    u32 uTransitionTables = 0;
    for (u16 i = 0; i < uComplex && c.Ok(); ++i) {
        CueEntry e;
        e.uFlags = c.U8();
        e.uCode = c.U32();
        e.uTransition = c.U32();
        // Both 0 and all ones mean no transition table; folding them into 0 lets one test count
        // the tables.
        if (e.uTransition == 0xFFFFFFFFu) e.uTransition = 0;
        c.Skip(1 + 2 + 2 + 1);
        // The image does not store how many variation tables it has, so the walk expects one for
        // each complex cue that lacks flag 0x04.
        if (!(e.uFlags & 0x04)) ++uVariationTables;
        if (e.uTransition > 0) ++uTransitionTables;
        entries.push_back(e);
    }
    // Variation tables, by their offsets.
    struct Table {
        u32 uCode;
        std::vector<AudioCueVariation> variations;
    };
    std::vector<Table> tables;
    if (uVariationTables > 0) c.Expect(u32(iVariationOff));
    for (u32 i = 0; i < uVariationTables && c.Ok(); ++i) {
        Table t;
        t.uCode = u32(c.At());
        const u16 uEntries = c.U16();
        // The kind sits in bits 3 to 5 of the second word: 0x0008 gives kind 1. It decides the
        // length of each entry.
        const u16 uKind = (c.U16() >> 3) & 0x07;
        c.Skip(2);
        c.S16();  // interactive variable
        // An empty table is refused, so a cue that refers to a table has at least one variation.
        if (uEntries == 0) c.Fail();
        for (u16 j = 0; j < uEntries && c.Ok(); ++j) {
            AudioCueVariation v;
            // Kinds 0 and 4 name a wave directly, so category, gain and curves keep their
            // defaults. Kind 4 stores no weight range and leaves the weight at 255.
            if (uKind == 0 || uKind == 4) {
                v.uWaveIndex = c.U16();
                v.uWaveBank = c.U8();
                if (uKind == 0) {
                    const u8 uMin = c.U8();
                    const u8 uMax = c.U8();
                    // The weight is the width of the range, so 0 to 127 gives 127. A reversed
                    // range counts as 0 instead of wrapping.
                    v.uWeight = u8(uMax >= uMin ? uMax - uMin : 0);
                }
            } else if (uKind == 1 || uKind == 3) {
                const ParsedSound* pSound = findSound(c.U32());
                if (uKind == 1) {
                    const u8 uMin = c.U8();
                    const u8 uMax = c.U8();
                    if (pSound != nullptr) v = FromSound(*pSound);
                    // Set after the assignment from FromSound, which replaces the whole variation
                    // including its weight.
                    v.uWeight = u8(uMax >= uMin ? uMax - uMin : 0);
                } else {
                    c.Skip(12);
                    if (pSound != nullptr) v = FromSound(*pSound);
                }
                if (pSound == nullptr) c.Fail();
            } else {
                c.Fail();
            }
            t.variations.push_back(std::move(v));
        }
        tables.push_back(std::move(t));
    }
    if (uTransitionTables > 0) c.Expect(u32(iTransitionOff));
    for (u32 i = 0; i < uTransitionTables && c.Ok(); ++i) {
        const u32 uEntries = c.U32();
        // An entry count is a full u32 here, so the product needs 64 bits: otherwise a large count
        // could wrap to a small skip.
        c.Skip(u64(uEntries) * 26);
    }
    // An offset of -1 marks the table as absent. The hash, name index and name tables are each
    // optional in this way.
    if (iHashOff != -1) {
        c.Expect(u32(iHashOff));
        c.Skip(u64(uHashCount) * 2);
    }
    if (iNameIndexOff != -1) {
        c.Expect(u32(iNameIndexOff));
        c.Skip(u64(uCues) * 6);
    }
    std::vector<std::string> names;
    if (iNamesOff != -1) {
        c.Expect(u32(iNamesOff));
        for (u32 i = 0; i < uCues && c.Ok(); ++i) names.push_back(c.String());
    }
    c.Expect(image.Size());
    if (!c.Ok()) return AUDIO_INVALID_DATA;
    names.resize(uCues);  // unnamed cues when the bank has no name table

    // Each cue names a sound or a variation table that exists; every wave
    // reference names a wave bank of the list.
    for (u32 i = 0; i < uCues; ++i) {
        const CueEntry& e = entries[i];
        AudioCueRecord cue;
        cue.name = std::move(names[i]);
        if (e.uFlags & 0x04) {
            const ParsedSound* pSound = findSound(e.uCode);
            if (pSound == nullptr) return AUDIO_INVALID_DATA;
            cue.variations.push_back(FromSound(*pSound));
        } else {
            const auto it = std::find_if(tables.begin(), tables.end(), [&](const Table& t) { return t.uCode == e.uCode; });
            if (it == tables.end()) return AUDIO_INVALID_DATA;
            // Copied, not moved, because another cue may refer to the same table.
            cue.variations = it->variations;
        }
        for (const AudioCueVariation& v : cue.variations) {
            if (v.uWaveBank >= uWaveBanks || !IsGain(v.fVolume)) return AUDIO_INVALID_DATA;
        }
        view.cues.push_back(std::move(cue));
    }
    for (const ParsedSound& s : sounds) {
        // Covers sounds that no cue refers to, which the loop over the cues does not reach.
        if (s.firstTrack.bHasWave && s.firstTrack.first.uBank >= uWaveBanks) return AUDIO_INVALID_DATA;
    }
    view.uCueCount = u16(uCues);
    view.uWaveBankCount = uWaveBanks;
    *pView = std::move(view);
    return AUDIO_OK;
}

namespace {

struct WaveBankHeader {
    u32 uMagic;
    u32 uVersion;
    u32 uHeaderVersion;
    u32 segments[5][2];
};
// The header is read as one block straight from the image, so the struct must have exactly the
// stored size: 3 words and 5 pairs, 52 bytes.
static_assert(sizeof(WaveBankHeader) == AUDIO_WAVE_BANK_HEADER);

enum { SEG_BANK = 0, SEG_ENTRIES = 1, SEG_SEEK = 2, SEG_NAMES = 3, SEG_DATA = 4 };

bool ReadWaveBankHeader(const ByteView& head, u64 uImageBytes, WaveBankHeader* pHeader)
{
    if (!head.Read(0, pHeader) || pHeader->uMagic != AUDIO_WAVE_BANK_MAGIC || !SupportedContent(pHeader->uVersion) ||
        (pHeader->uHeaderVersion < 42 || pHeader->uHeaderVersion > AUDIO_WAVE_BANK_HEADER_VERSION)) {
        return false;
    }
    for (const auto& seg : pHeader->segments) {
        // Adding in 64 bits matters: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32
        // bits and seem to fit.
        if (u64(seg[0]) + seg[1] > uImageBytes) return false;
    }
    return pHeader->segments[SEG_BANK][1] >= AUDIO_WAVE_BANK_DATA;
}

}  // namespace

u32 WaveBankTableBytes(const ByteView& head, u64 uImageBytes)
{
    WaveBankHeader header;
    if (!ReadWaveBankHeader(head, uImageBytes, &header)) return 0;
    // The table reaches to the furthest end of the parts it needs. Bank data at 52 with 96 bytes
    // and entries at 148 with 240 bytes give 388. The result is at least the header size, which
    // leaves 0 free to mean failure.
    const u64 uEnd = std::max<u64>({u64(AUDIO_WAVE_BANK_HEADER),
                                    u64(header.segments[SEG_BANK][0]) + header.segments[SEG_BANK][1],
                                    u64(header.segments[SEG_ENTRIES][0]) + header.segments[SEG_ENTRIES][1]});
    return u32(uEnd);
}

AudioResult ParseWaveBank(const ByteView& image, bool bWhole, u64 uImageBytes, AudioWaveBankView* pView)
{
    *pView = AudioWaveBankView();
    // For an in-memory bank the given bytes are the image, so the caller's uImageBytes is ignored.
    if (bWhole) uImageBytes = image.Size();
    WaveBankHeader header;
    if (!ReadWaveBankHeader(image, uImageBytes, &header)) return AUDIO_INVALID_DATA;
    const u32 uTableEnd = WaveBankTableBytes(image, uImageBytes);
    // A streaming caller may hand over just the front of the image; the bank data and entries must
    // lie in the bytes at hand before they are read.
    if (uTableEnd == 0 || uTableEnd > image.Size()) return AUDIO_INVALID_DATA;

    const ByteView bank = image.Sub(header.segments[SEG_BANK][0], AUDIO_WAVE_BANK_DATA);
    Cursor c(bank);
    AudioWaveBankView view;
    view.uFlags = c.U32();
    const u32 uCount = c.U32();
    view.name = c.Field(AUDIO_BANK_NAME_BYTES);
    const u32 uEntryBytes = c.U32();
    c.U32();  // entry-name size
    const u32 uAlignment = c.U32();
    if (!c.Ok() || bank.Empty()) return AUDIO_INVALID_DATA;
    const bool bStreaming = (view.uFlags & WAVE_BANK_STREAMING) != 0;
    // The bank's kind must be the kind it is created as; the compact layout
    // and entries shorter than the full record are not read here.
    if (bStreaming == bWhole || (view.uFlags & WAVE_BANK_COMPACT) || uEntryBytes != AUDIO_WAVE_ENTRY_BYTES ||
        uCount >= AUDIO_INVALID_INDEX || u64(uCount) * uEntryBytes > header.segments[SEG_ENTRIES][1]) {
        return AUDIO_INVALID_DATA;
    }
    // The flag alone is accepted; a seek segment with bytes in it is not.
    if ((view.uFlags & WAVE_BANK_SEEK_TABLES) && header.segments[SEG_SEEK][1] > 0) return AUDIO_INVALID_DATA;
    if (bStreaming && (uAlignment == 0 || header.segments[SEG_DATA][0] % 2048 != 0)) return AUDIO_INVALID_DATA;

    const u32 uDataStart = header.segments[SEG_DATA][0];
    const u32 uDataLength = header.segments[SEG_DATA][1];
    for (u32 i = 0; i < uCount; ++i) {
        // A cursor of its own over a single entry keeps reads inside that entry. The fields after
        // the play region, the loop region among them, are not read.
        Cursor e(image.Sub(header.segments[SEG_ENTRIES][0] + size_t(i) * uEntryBytes, uEntryBytes));
        const u32 uFlagsDuration = e.U32();
        const u32 uFormat = e.U32();
        const u32 uOffset = e.U32();
        const u32 uLength = e.U32();
        if (!e.Ok()) return AUDIO_INVALID_DATA;
        AudioWaveRecord w;
        // The fields are packed from the low bit up. 0x82158888 unpacks to tag 0, 2 channels,
        // 44100 Hz, block align 4 and the 16-bit flag: stereo 16-bit PCM.
        w.uFormat = u8(uFormat & 0x3);
        w.uChannels = u8((uFormat >> 2) & 0x7);
        w.uSampleRate = (uFormat >> 5) & 0x3FFFF;
        const u32 uAlign = (uFormat >> 23) & 0xFF;
        const bool b16 = (uFormat >> 31) != 0;
        // The offset is checked first, so the subtraction in the last test cannot wrap.
        if (w.uChannels == 0 || w.uSampleRate == 0 || uOffset > uDataLength || uLength > uDataLength - uOffset) {
            return AUDIO_INVALID_DATA;
        }
        w.uDataOffset = uDataStart + uOffset;
        w.uDataSize = uLength;
        if (w.uFormat == WAVE_FORMAT_PCM) {
            w.uBitsPerSample = b16 ? 16 : 8;
            w.uBlockBytes = u32(w.uChannels) * (w.uBitsPerSample / 8u);
            w.uBlockFrames = 1;
            // The library takes the block size from the entry: it must be the frame's.
            if (uAlign != w.uBlockBytes) return AUDIO_INVALID_DATA;
        } else if (w.uFormat == WAVE_FORMAT_ADPCM) {
            w.uBitsPerSample = 16;
            // The stored align value is not the block size for ADPCM. With 48 and two channels a
            // block takes (48 + 22) * 2 = 140 bytes and decodes to (48 + 16) * 2 = 128 frames.
            w.uBlockBytes = (uAlign + 22) * w.uChannels;
            w.uBlockFrames = (uAlign + 16) * 2;
            if (w.uChannels > 2) return AUDIO_INVALID_DATA;  // the decoder takes mono and stereo
        } else {
            return AUDIO_INVALID_DATA;
        }
        // Only whole blocks are accepted, so the division in Frames() leaves no remainder. The
        // divisor is at least 1, since the channel count is not zero.
        if (w.uDataSize % w.uBlockBytes != 0) return AUDIO_INVALID_DATA;
        (void)uFlagsDuration;
        view.waves.push_back(w);
    }
    // The count was held below AUDIO_INVALID_INDEX above, so a wave's index never equals that
    // value.
    view.uWaveCount = u16(uCount);
    view.uTableEnd = uTableEnd;
    *pView = std::move(view);
    return AUDIO_OK;
}

// Reads in two steps because the table's length is known only from the header: first the fixed 52
// bytes, then the rest up to the table's end. The wave data itself is not loaded unless it lies
// before that end.
AudioResult ReadStreamingWaveBank(File* pFile, u32 uOffset, u64 uBytes, AudioWaveBankView* pView)
{
    *pView = AudioWaveBankView();
    std::vector<u8> table(AUDIO_WAVE_BANK_HEADER);
    if (uBytes < table.size() || pFile->ReadAt(table.data(), table.size(), uOffset) != table.size()) {
        return AUDIO_INVALID_DATA;
    }
    const u32 uTableEnd = WaveBankTableBytes(ByteView(table.data(), table.size()), uBytes);
    if (uTableEnd == 0) return AUDIO_INVALID_DATA;
    // Growing the vector keeps the header bytes already read, so only the remainder is fetched, to
    // be placed behind them.
    table.resize(uTableEnd);
    const size_t uRest = uTableEnd - AUDIO_WAVE_BANK_HEADER;
    // A short read counts as invalid data. The position is added up in 64 bits, so a bank near the
    // 4 GiB mark does not wrap.
    if (uRest != 0 && pFile->ReadAt(table.data() + AUDIO_WAVE_BANK_HEADER, uRest,
                                    u64(uOffset) + AUDIO_WAVE_BANK_HEADER) != uRest) {
        return AUDIO_INVALID_DATA;
    }
    // Passes the full image size along with the shorter table, so the segments are measured
    // against the file's image and not against the bytes in memory.
    return ParseWaveBank(ByteView(table.data(), table.size()), false, uBytes, pView);
}

}  // namespace plat
