// Sound banks, wave banks and cues of the headless audio engine.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "support/audio_headless_objects.h"
#include "platform/file_system.h"

namespace plat {

namespace {

// Plays cues without sound, by arithmetic on a microsecond clock. A sound bank's Start picks a
// variation, finds its wave bank by name, creates a cue and hands it to the engine. Work then
// moves the cue through its states: a streamed cue must read a first packet before it plays, and a
// playing one goes through Advance, which turns elapsed time into position and loops and has
// Stream read the file up to that point. Positions are kept in ticks of microseconds times sample
// rate, a million to a frame, so steps shorter than a frame add up without rounding.
constexpr u64 kMicrosPerSecond = 1'000'000;

// Bytes of wave data that hold the first uFrames frames (whole blocks).
u64 BytesAt(const AudioWaveRecord& wave, u64 uFrames)
{
    // Rounds down to blocks played through: with 128 frames and 140 bytes to a block, 300 frames
    // give 2 blocks, so 280 bytes. A block size of 0 gives 0 instead of a division by zero.
    return wave.uBlockFrames == 0 ? 0 : (uFrames / wave.uBlockFrames) * wave.uBlockBytes;
}

}  // namespace

// --------------------------------------------------------------------- cue --
HeadlessCue::HeadlessCue(HeadlessAudioEngine* pEngine, HeadlessSoundBank* pBank, HeadlessWaveBank* pWaveBank,
                         u16 uIndex, const AudioCueVariation& variation, u16 uVariation, const AudioWaveRecord& wave,
                         u32 uOffsetMs, bool bPlay)
    : m_pEngine(pEngine),
      m_pBank(pBank),
      m_pWaveBank(pWaveBank),
      m_uIndex(uIndex),
      m_variation(variation),
      m_uVariation(uVariation),
      m_wave(wave),
      m_uLength(wave.Frames()),
      m_uLastMicros(AudioNow()),
      m_uLoopsLeft(variation.uLoopCount)
{
    const u64 uPass = m_uLength * kMicrosPerSecond;
    // An offset past the end is held at the end of the wave: 600 ms into 24000 frames at 48000 Hz
    // would be frame 28800 and becomes 24000. The next Advance while playing then ends or loops
    // the cue.
    m_uTicks = std::min(u64(uOffsetMs) * 1000u * wave.uSampleRate, uPass);
    if (pWaveBank->IsStreamed()) {
        // The first packet is read at the next DoWork.
        m_eBase = Base::PREPARING;
        m_bPlayPending = bPlay;
        // Streaming counts from the offset, so the data before it is never read.
        m_uStreamed = BytesAt(wave, m_uTicks / kMicrosPerSecond);
    } else {
        m_eBase = bPlay ? Base::PLAYING : Base::PREPARED;
    }
    const AudioSettingsView& settings = pEngine->Settings();
    for (u16 uVar : pEngine->CueVariables()) {
        const AudioVariableRecord& var = settings.Variable(uVar);
        // The values follow the order of CueVariables(), which makes a position in that list the
        // variable index of the cue's methods.
        m_variables.push_back(std::clamp(var.fInitial, var.fMin, var.fMax));
    }
}

u32 HeadlessCue::StateBits() const
{
    u32 uBits = 0;
    switch (m_eBase) {
    case Base::PREPARING: uBits = CUE_STATE_PREPARING; break;
    case Base::PREPARED: uBits = CUE_STATE_PREPARED; break;
    case Base::PLAYING: uBits = CUE_STATE_PLAYING; break;
    case Base::STOPPING: uBits = CUE_STATE_STOPPING; break;
    case Base::STOPPED: uBits = CUE_STATE_STOPPED; break;
    }
    if (!m_bPaused) return uBits;
    // A playing cue that is paused reports only the pause.
    return m_eBase == Base::PLAYING ? u32(CUE_STATE_PAUSED) : (uBits | CUE_STATE_PAUSED);
}

// A cue still preparing only notes the wish, and Work starts it once its first packet is read. A
// cue already playing, stopping or stopped cannot be started again.
AudioResult HeadlessCue::Play()
{
    if (m_eBase == Base::PREPARED) {
        m_eBase = Base::PLAYING;
        // Time spent prepared must not count as playing time, so the clock restarts here.
        m_uLastMicros = AudioNow();
        return AUDIO_OK;
    }
    if (m_eBase == Base::PREPARING) {
        m_bPlayPending = true;
        return AUDIO_OK;
    }
    return AUDIO_INVALID_STATE;
}

AudioResult HeadlessCue::Stop(u32 uFlags)
{
    if (uFlags > AUDIO_STOP_IMMEDIATE) return AUDIO_INVALID_ARG;
    if (m_eBase == Base::STOPPED) return AUDIO_OK;
    // Brings the position up to now first; the cue may turn out to have ended, or failed to read,
    // before the stop.
    Advance(AudioNow());
    if (m_eBase == Base::STOPPED) return AUDIO_OK;
    // Without the immediate flag the cue reports stopping until the next Work, and its position
    // stays where it is.
    m_eBase = uFlags == AUDIO_STOP_IMMEDIATE ? Base::STOPPED : Base::STOPPING;
    m_bPaused = false;
    m_bPlayPending = false;
    return AUDIO_OK;
}

AudioResult HeadlessCue::GetState(u32* puState)
{
    if (puState == nullptr) return AUDIO_INVALID_ARG;
    *puState = StateBits();
    return AUDIO_OK;
}

// A cue that is preparing or prepared can be paused too; it still primes and accepts Play, but its
// position stands still until the pause is lifted. Repeating the current setting changes nothing
// and succeeds.
AudioResult HeadlessCue::Pause(bool bPause)
{
    if (m_eBase == Base::STOPPING || m_eBase == Base::STOPPED) return AUDIO_INVALID_STATE;
    const u64 uNow = AudioNow();
    if (bPause && !m_bPaused) {
        Advance(uNow);
        if (m_eBase == Base::STOPPED) return AUDIO_INVALID_STATE;
        m_bPaused = true;
    } else if (!bPause && m_bPaused) {
        m_bPaused = false;
        // Drops the time since the last step, which would otherwise be played in one jump.
        m_uLastMicros = uNow;
    }
    return AUDIO_OK;
}

AudioResult HeadlessCue::Destroy()
{
    // The engine must let go of the cue while it still exists; after the delete neither this
    // method nor the caller may touch it.
    m_pEngine->ForgetCue(this);
    delete this;
    return AUDIO_OK;
}

u16 HeadlessCue::GetVariableIndex(const char* pszName)
{
    if (pszName == nullptr) return AUDIO_INVALID_INDEX;
    const std::vector<u16>& vars = m_pEngine->CueVariables();
    for (size_t i = 0; i < vars.size(); ++i) {
        if (m_pEngine->Settings().Variable(vars[i]).name == pszName) return u16(i);
    }
    return AUDIO_INVALID_INDEX;
}

AudioResult HeadlessCue::SetVariable(u16 uIndex, f32 fValue)
{
    // NaN is refused because clamp would let it through; infinities end up at the nearest limit.
    if (uIndex >= m_variables.size() || std::isnan(fValue)) return AUDIO_INVALID_ARG;
    const AudioVariableRecord var = m_pEngine->Settings().Variable(m_pEngine->CueVariables()[uIndex]);
    m_variables[uIndex] = std::clamp(fValue, var.fMin, var.fMax);
    return AUDIO_OK;
}

AudioResult HeadlessCue::GetVariable(u16 uIndex, f32* pfValue)
{
    if (pfValue == nullptr || uIndex >= m_variables.size()) return AUDIO_INVALID_ARG;
    *pfValue = m_variables[uIndex];
    return AUDIO_OK;
}

AudioResult HeadlessCue::GetInstanceProperties(AudioCueInstanceProperties* pProperties)
{
    if (pProperties == nullptr) return AUDIO_INVALID_ARG;
    pProperties->uActiveVariation = m_uVariation;
    pProperties->uTrackCount = m_variation.uTrackCount;
    pProperties->uFirstTrackChannels = m_wave.uChannels;
    return AUDIO_OK;
}

AudioResult HeadlessCue::SetMatrixCoefficients(u32 uSrc, u32 uDst, const f32* pCoefficients)
{
    AudioMixFormat mix;
    if (m_pEngine->GetFinalMixFormat(&mix) != AUDIO_OK) return AUDIO_NOT_INITIALIZED;
    if (pCoefficients == nullptr || uSrc != m_wave.uChannels || uDst != mix.uChannels) return AUDIO_INVALID_ARG;
    // All coefficients are checked before any is stored, so a refused matrix leaves the previous
    // one in place. A stereo wave in a stereo mix takes 2 x 2 = 4 of them.
    for (u32 i = 0; i < uSrc * uDst; ++i) {
        if (!std::isfinite(pCoefficients[i])) return AUDIO_INVALID_ARG;
    }
    m_matrix.assign(pCoefficients, pCoefficients + uSrc * uDst);
    return AUDIO_OK;
}

void HeadlessCue::Work(u64 uNow)
{
    switch (m_eBase) {
    case Base::PREPARING: {
        // Prime: the first packet must be readable before the cue can sound.
        const u64 uStart = m_uStreamed % std::max<u64>(m_wave.uDataSize, 1);
        // The wave's end limits the read, and an empty wave gives 0 and needs none. m_uStreamed
        // does not move here, so Stream reads these bytes again as the cue plays.
        const u32 uLength = u32(std::min<u64>(m_pWaveBank->PacketBytes(), m_wave.uDataSize - uStart));
        if (uLength != 0 && !m_pWaveBank->ReadData(u64(m_wave.uDataOffset) + uStart, uLength)) {
            m_eBase = Base::STOPPED;
            m_pEngine->CountStreamError();
            break;
        }
        m_eBase = m_bPlayPending ? Base::PLAYING : Base::PREPARED;
        m_bPlayPending = false;
        m_uLastMicros = uNow;
        break;
    }
    case Base::STOPPING: m_eBase = Base::STOPPED; break;
    case Base::PLAYING: Advance(uNow); break;
    default: break;
    }
}

void HeadlessCue::Advance(u64 uNow)
{
    if (m_eBase != Base::PLAYING || m_bPaused) {
        m_uLastMicros = uNow;
        return;
    }
    // A clock that steps back counts as no time passed.
    const u64 uElapsed = uNow > m_uLastMicros ? uNow - m_uLastMicros : 0;
    m_uLastMicros = uNow;
    m_uTicks += uElapsed * m_wave.uSampleRate;
    const u64 uPass = m_uLength * kMicrosPerSecond;
    bool bEnded = false;
    if (m_uTicks >= uPass) {
        const u64 uPasses = uPass == 0 ? 0 : m_uTicks / uPass;
        if (uPass == 0) {
            // Decided before the loop count, since with a pass of 0 ticks an endless loop would
            // never get anywhere.
            bEnded = true;  // an empty wave ends at once, loops or not
        } else if (m_uLoopsLeft != AUDIO_LOOP_FOREVER && uPasses > m_uLoopsLeft) {
            m_uPlays += m_uLoopsLeft;
            m_uLoopsLeft = 0;
            m_uTicks = uPass;
            bEnded = true;
        } else {
            m_uTicks -= uPasses * uPass;
            m_uPlays = u32(std::min<u64>(m_uPlays + uPasses, 0xFFFFFFFFu));
            if (m_uLoopsLeft != AUDIO_LOOP_FOREVER) m_uLoopsLeft -= u32(uPasses);
        }
    }
    // Comes after the position is settled but before the end takes effect, so the last stretch of
    // a finished cue is still read. A failed read stops the cue even if it had loops left.
    if (m_pWaveBank != nullptr && m_pWaveBank->IsStreamed() && !Stream()) {
        m_eBase = Base::STOPPED;
        m_pEngine->CountStreamError();
        return;
    }
    if (bEnded) m_eBase = Base::STOPPED;
}

bool HeadlessCue::Stream()
{
    const u64 uDataSize = m_wave.uDataSize;
    if (uDataSize == 0) return true;
    // Counts bytes over all passes, m_uPlays including the one in progress: in the third pass of a
    // 1000-byte wave, 200 bytes in, the target is 2200.
    const u64 uTarget = u64(m_uPlays - 1) * uDataSize + BytesAt(m_wave, m_uTicks / kMicrosPerSecond);
    // More than one pass behind: what was missed is not read again.
    if (uTarget > m_uStreamed + uDataSize) m_uStreamed = uTarget - uDataSize;
    while (m_uStreamed < uTarget) {
        const u64 uInPass = m_uStreamed % uDataSize;
        // A chunk also stops at the end of the wave, so no read runs from one pass into the next.
        const u32 uChunk = u32(std::min<u64>({m_pWaveBank->PacketBytes(), uTarget - m_uStreamed, uDataSize - uInPass}));
        if (!m_pWaveBank->ReadData(u64(m_wave.uDataOffset) + uInPass, uChunk)) return false;
        m_uStreamed += uChunk;
    }
    return true;
}

// Stopping the cue along with clearing the pointer keeps Work and Advance from reading through it;
// Describe then gives an empty wave bank name.
void HeadlessCue::LoseWaveBank()
{
    m_pWaveBank = nullptr;
    m_eBase = Base::STOPPED;
    m_bPaused = false;
    m_bPlayPending = false;
}

void HeadlessCue::Describe(HeadlessCueInfo* pInfo) const
{
    const AudioCueRecord& rec = m_pBank->View().Cue(m_uIndex);
    pInfo->sSoundBank = m_pBank->View().Name();
    pInfo->sCue = rec.name;
    pInfo->sWaveBank = m_pWaveBank != nullptr ? m_pWaveBank->View().Name() : "";
    pInfo->uCueIndex = m_uIndex;
    pInfo->uState = StateBits();
    pInfo->uChannels = m_wave.uChannels;
    pInfo->uSampleRate = m_wave.uSampleRate;
    pInfo->uPosition = std::min(m_uTicks / kMicrosPerSecond, m_uLength);
    pInfo->uLength = m_uLength;
    pInfo->uPlays = m_uPlays;
    pInfo->bStreamed = m_pWaveBank != nullptr && m_pWaveBank->IsStreamed();
    // Worked out anew on each call from the cue's present variables.
    pInfo->fGain = m_pEngine->CueGain(m_variation, m_variables);
    pInfo->variables = m_variables;
    pInfo->matrix = m_matrix;
}

// -------------------------------------------------------------- sound bank --
u16 HeadlessSoundBank::GetCueIndex(const char* pszName)
{
    if (pszName == nullptr) return AUDIO_INVALID_INDEX;
    for (u16 i = 0; i < m_view.uCueCount; ++i) {
        if (m_view.Cue(i).name == pszName) return i;
    }
    return AUDIO_INVALID_INDEX;
}

AudioResult HeadlessSoundBank::GetCueCount(u16* puCount)
{
    if (puCount == nullptr) return AUDIO_INVALID_ARG;
    *puCount = m_view.uCueCount;
    return AUDIO_OK;
}

AudioResult HeadlessSoundBank::GetCueProperties(u16 uIndex, AudioCueProperties* pProperties)
{
    if (pProperties == nullptr || uIndex >= m_view.uCueCount) return AUDIO_INVALID_ARG;
    const AudioCueRecord& rec = m_view.Cue(uIndex);
    std::memset(pProperties->szName, 0, AUDIO_NAME_BYTES);
    // Copies at most one byte less than the field holds, so a long name is cut and the zero fill
    // ends it.
    std::memcpy(pProperties->szName, rec.name.data(), std::min<size_t>(rec.name.size(), AUDIO_NAME_BYTES - 1));
    // Category and loop count are those of the first variation, though Start may choose another.
    // The record must have at least one variation.
    pProperties->uCategory = rec.variations[0].uCategory;
    pProperties->uLoopCount = rec.variations[0].uLoopCount;
    pProperties->uVariationCount = u8(std::min<size_t>(rec.variations.size(), 255));
    return AUDIO_OK;
}

AudioResult HeadlessSoundBank::Prepare(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, AudioCue** ppCue)
{
    return Start(uIndex, uFlags, uTimeOffsetMs, false, ppCue);
}

AudioResult HeadlessSoundBank::Play(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, AudioCue** ppCue)
{
    return Start(uIndex, uFlags, uTimeOffsetMs, true, ppCue);
}

// *ppCue is cleared once the arguments pass, so later failures leave it null. A planned fault is
// used up only by a call with valid arguments, and no variation is chosen when there is no room.
AudioResult HeadlessSoundBank::Start(u16 uIndex, u32 uFlags, u32 uTimeOffsetMs, bool bPlay, AudioCue** ppCue)
{
    if (ppCue == nullptr || uFlags != 0 || uIndex >= m_view.uCueCount) return AUDIO_INVALID_ARG;
    *ppCue = nullptr;
    if (TakeAudioFault(&HeadlessAudioConfig::uFailCueStarts)) return AUDIO_FAIL;
    if (!m_pEngine->HasRoomForCue()) return AUDIO_OUT_OF_VOICES;
    const AudioCueRecord& rec = m_view.Cue(uIndex);
    const u16 uVariation = m_pEngine->ChooseVariation(rec);
    const AudioCueVariation& variation = rec.variations[uVariation];
    // Looked up at each start, so the wave bank need not exist until a cue wants it.
    HeadlessWaveBank* pWaveBank = m_pEngine->FindWaveBank(m_view.WaveBankName(variation.uWaveBank));
    if (pWaveBank == nullptr) return AUDIO_WAVE_BANK_NOT_FOUND;
    // The index can be checked only now, against the bank actually found under that name.
    if (variation.uWaveIndex >= pWaveBank->View().uWaveCount) return AUDIO_INVALID_DATA;
    HeadlessCue* pCue = new HeadlessCue(m_pEngine, this, pWaveBank, uIndex, variation, uVariation,
                                        pWaveBank->View().Wave(variation.uWaveIndex), uTimeOffsetMs, bPlay);
    m_pEngine->AddCue(pCue);
    *ppCue = pCue;
    return AUDIO_OK;
}

AudioResult HeadlessSoundBank::Destroy()
{
    m_pEngine->ForgetSoundBank(this);
    delete this;
    return AUDIO_OK;
}

// --------------------------------------------------------------- wave bank --
HeadlessWaveBank::HeadlessWaveBank(HeadlessAudioEngine* pEngine, AudioWaveBankView&& view, File* pFile,
                                   u32 uFileOffset, u32 uPacketBytes)
    : m_pEngine(pEngine),
      m_view(std::move(view)),
      m_pFile(pFile),
      m_uFileOffset(uFileOffset),
      m_uPacketBytes(uPacketBytes)
{
    // One packet of scratch space, overwritten by each read; a bank without a file gets none.
    if (pFile != nullptr) m_packet.resize(uPacketBytes);
}

AudioResult HeadlessWaveBank::GetWaveCount(u16* puCount)
{
    if (puCount == nullptr) return AUDIO_INVALID_ARG;
    *puCount = m_view.uWaveCount;
    return AUDIO_OK;
}

AudioResult HeadlessWaveBank::Destroy()
{
    m_pEngine->ForgetWaveBank(this);
    delete this;
    return AUDIO_OK;
}

// Reads only to prove that the file can deliver the data. A short read fails, yet the bytes that
// did arrive are counted. Requests larger than a packet are refused, so callers split them.
bool HeadlessWaveBank::ReadData(u64 uOffset, u32 uLength)
{
    if (m_pFile == nullptr || uLength > m_packet.size()) return false;
    const u64 uAt = u64(m_uFileOffset) + uOffset;
    const size_t uRead = m_pFile->ReadAt(m_packet.data(), uLength, uAt);
    m_pEngine->CountStreamed(uRead);
    return uRead == uLength;
}

}  // namespace plat
