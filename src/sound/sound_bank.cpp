// Bank pairs: creation from "ACB" files, release, and cue names and ids.
#include "sound/sound_bank.h"

#include <cstdio>
#include <cstring>

#include "platform/audio.h"
#include "platform/file_system.h"
#include "sound/sound_bank_kind.h"
#include "sound/sound_state.h"
#include "base/byte_view.h"

namespace {

// Builds, finds and frees pairs of sound-bank and wave-bank records in two fixed pools.
// SoundCreateBank picks a free record in both pools, checks the file header and lets one helper
// fill each record; SoundReleaseBank undoes this and clears the voices that used the bank. A
// record is in use exactly while its pBank is set, which is what the searches test. The records
// own the image copies and the streamed file, and the engine's bank must be destroyed before them.
constexpr u32 kStreamPacketSize = 32;

// A copy of an image for the engine, which reads it in place; null for no bytes.
u8* CopyImage(const ByteView& acb, u32 uOffset, u32 uSize)
{
    // The copy is what lets the caller drop its file buffer after creation while the engine goes
    // on reading the image.
    const u8* pFrom = acb.Ptr(uOffset, uSize);
    if (pFrom == nullptr || uSize == 0) return nullptr;
    u8* pCopy = new u8[uSize];
    std::memcpy(pCopy, pFrom, uSize);
    return pCopy;
}

// Answers the engine's result (AUDIO_FAIL without an engine or bytes).
plat::AudioResult CreateSoundBankRecord(SoundBankRec& rec, plat::AudioEngine* pEngine, const ByteView& acb,
                                        const AcbHeader& header, s32 iBankId, u32 uNameHash)
{
    u8* pCopy = CopyImage(acb, header.uSbOffset, header.uSbSize);
    plat::AudioSoundBank* pBank = nullptr;
    // Starting from AUDIO_FAIL keeps a missing engine or empty image apart from
    // AUDIO_INVALID_DATA, the one result for which SoundCreateBank throws the pair away.
    plat::AudioResult eResult = plat::AUDIO_FAIL;
    if (pEngine != nullptr && pCopy != nullptr) eResult = pEngine->CreateSoundBank(pCopy, header.uSbSize, 0, &pBank);
    if (eResult == plat::AUDIO_OK) {
        rec.pBank = pBank;
        rec.pData = pCopy;
        rec.nBankId = iBankId;
        // The kind is settled once here from the name hash; -1 is stored for an unlisted name, and
        // GetCuePolicy answers null for it.
        rec.nKind = FindSoundBankKind(uNameHash);
        return eResult;
    }
    // Refused: the record stays free.
    delete[] pCopy;
    return eResult;
}

// Answers the engine's result for an in-memory bank (AUDIO_OK for a streamed one).
plat::AudioResult CreateWaveBankRecord(WaveBankRec& rec, plat::AudioEngine* pEngine, const ByteView& acb,
                                       const AcbHeader& header, s32 iBankId, const char* pszAwbPath)
{
    plat::AudioWaveBank* pBank = nullptr;
    if (header.uWbSize != 0) {
        u8* pCopy = CopyImage(acb, header.uWbOffset, header.uWbSize);
        plat::AudioResult eResult = plat::AUDIO_FAIL;
        if (pEngine != nullptr && pCopy != nullptr) {
            eResult = pEngine->CreateInMemoryWaveBank(pCopy, header.uWbSize, 0, &pBank);
        }
        // Ownership of the copy passes to the record on success; otherwise it is freed here and
        // the record stays free.
        if (eResult == plat::AUDIO_OK) {
            rec.pBank = pBank;
            rec.pData = pCopy;
            rec.nBankId = iBankId;
        } else {
            delete[] pCopy;
        }
        return eResult;
    }
    // The file object is on the heap because the streaming bank reads through it long after this
    // function returns. The record owns it from then on.
    plat::File* pFile = new plat::File();
    if (pszAwbPath != nullptr && pFile->Open(pszAwbPath, plat::FileMode::Read)) {
        const plat::AudioStreamingParams params = {pFile, 0, 0, kStreamPacketSize};
        if (pEngine != nullptr && pEngine->CreateStreamingWaveBank(&params, &pBank) == plat::AUDIO_OK) {
            rec.pBank = pBank;
            rec.hFile = pFile;
            rec.bStreamed = 1;
            rec.nBankId = iBankId;
            return plat::AUDIO_OK;
        }
    }
    // Reached when the path is null, the file does not open, or the engine refuses the stream.
    // AUDIO_OK then lets the caller keep the sound bank without its waves.
    delete pFile;
    return plat::AUDIO_OK;
}

void FreeSoundBankRecord(SoundBankRec& rec)
{
    // Destroyed before its bytes are freed, since the engine reads them in place.
    if (rec.pBank != nullptr) rec.pBank->Destroy();
    delete[] rec.pData;
    // Resetting the record marks it free. Calling this on a record that is already free does
    // nothing harmful: there is no bank to destroy and deleting null is allowed.
    rec = SoundBankRec{nullptr, nullptr, -1, -1};
}

void FreeWaveBankRecord(WaveBankRec& rec)
{
    if (rec.pBank != nullptr) rec.pBank->Destroy();
    delete[] rec.pData;
    // Must follow Destroy, as the streaming bank may use the file until then.
    delete rec.hFile;  // closes the streamed file
    rec = WaveBankRec{nullptr, nullptr, 0, nullptr, -1};
}

}  // namespace

s32 FindSoundBankRec(s32 iBankId)
{
    const SoundState& st = Sound();
    for (s32 i = 0; i < st.nSoundBanks; ++i) {
        // The pBank test also matters for the id: a freed record holds -1, so a search for -1
        // would otherwise find it.
        if (st.pSoundBanks[i].pBank != nullptr && st.pSoundBanks[i].nBankId == iBankId) return i;
    }
    return -1;
}

s32 FindWaveBankRec(s32 iBankId)
{
    const SoundState& st = Sound();
    for (s32 i = 0; i < st.nWaveBanks; ++i) {
        if (st.pWaveBanks[i].pBank != nullptr && st.pWaveBanks[i].nBankId == iBankId) return i;
    }
    return -1;
}

s32 FindFreeSoundBankRec()
{
    const SoundState& st = Sound();
    for (s32 i = 0; i < st.nSoundBanks; ++i) {
        if (st.pSoundBanks[i].pBank == nullptr) return i;
    }
    return -1;
}

s32 FindFreeWaveBankRec()
{
    const SoundState& st = Sound();
    for (s32 i = 0; i < st.nWaveBanks; ++i) {
        if (st.pWaveBanks[i].pBank == nullptr) return i;
    }
    return -1;
}

const SoundBankRec* SoundGetBankRec(s32 iRecord)
{
    const SoundState& st = Sound();
    return iRecord >= 0 && iRecord < st.nSoundBanks ? &st.pSoundBanks[iRecord] : nullptr;
}

const WaveBankRec* SoundGetWaveBankRec(s32 iRecord)
{
    const SoundState& st = Sound();
    return iRecord >= 0 && iRecord < st.nWaveBanks ? &st.pWaveBanks[iRecord] : nullptr;
}

s32 SoundCreateBank(s32 iBankId, const void* pAcb, s32 iAcbSize, const char* pszAwbPath, u32 uNameHash)
{
    SoundState& st = Sound();
    // Both records are found before anything is created, so a full pool cannot leave half a pair
    // behind.
    const s32 iSound = FindFreeSoundBankRec();
    if (iSound < 0) return -1;
    const s32 iWave = FindFreeWaveBankRec();
    if (iWave < 0 || iBankId < 0) return -1;

    // The header's offsets and sizes must lie inside the file.
    const ByteView acb(pAcb, iAcbSize > 0 ? size_t(iAcbSize) : 0);
    AcbHeader header;
    // The wave range is checked only for a non-zero size; with size 0 the waves are streamed and
    // the offset is not used. A negative file size became an empty view above.
    if (!acb.Read(0, &header) || !acb.Has(header.uSbOffset, header.uSbSize) ||
        (header.uWbSize != 0 && !acb.Has(header.uWbOffset, header.uWbSize))) {
        return -1;
    }
    plat::AudioEngine* pEngine = SoundGetPlatformEngine();
    const plat::AudioResult eSound = CreateSoundBankRecord(st.pSoundBanks[iSound], pEngine, acb, header, iBankId, uNameHash);
    const plat::AudioResult eWave = CreateWaveBankRecord(st.pWaveBanks[iWave], pEngine, acb, header, iBankId, pszAwbPath);
    // A damaged image inside the file refuses the whole file: nothing is kept.
    if (eSound == plat::AUDIO_INVALID_DATA || eWave == plat::AUDIO_INVALID_DATA) {
        // Either record may have been left free by its helper; the free functions accept that.
        FreeSoundBankRecord(st.pSoundBanks[iSound]);
        FreeWaveBankRecord(st.pWaveBanks[iWave]);
        return -1;
    }
    return 1;
}

s32 SoundReleaseBank(s32 iBankId)
{
    SoundState& st = Sound();
    if (st.pSoundBanks == nullptr || st.pWaveBanks == nullptr) return 0;
    // Voices are stopped while their cues and bank still exist; after the records are freed those
    // cues must not be touched.
    for (s32 i = 0; i < st.nVoices; ++i) {
        SoundVoice& v = st.pVoices[i];
        if (v.pCue != nullptr && SoundCueBankId(v.nCueId) == iBankId && IsVoiceActive(v)) StopVoiceNow(v);
    }
    const s32 iSound = FindSoundBankRec(iBankId);
    if (iSound >= 0) FreeSoundBankRecord(st.pSoundBanks[iSound]);
    const s32 iWave = FindWaveBankRec(iBankId);
    if (iWave >= 0) FreeWaveBankRecord(st.pWaveBanks[iWave]);
    // The cues went with their bank.
    for (s32 i = 0; i < st.nVoices; ++i) {
        SoundVoice& v = st.pVoices[i];
        // This pass goes by cue id, not by pCue, so it also resets voices that were no longer
        // active. The SOUND_NO_CUE test is needed because -1 decodes to bank 0xFFF (4095), and
        // releasing that bank would otherwise reset the empty voices too.
        if (v.nCueId != SOUND_NO_CUE && SoundCueBankId(v.nCueId) == iBankId) ResetVoice(v);
    }
    return 1;
}

s32 SoundGetCueId(s32 iBankId, const char* pszCueName)
{
    const s32 iRec = FindSoundBankRec(iBankId);
    if (iRec < 0 || pszCueName == nullptr) return SOUND_NO_CUE;
    const u16 uIndex = Sound().pSoundBanks[iRec].pBank->GetCueIndex(pszCueName);
    // Bank 2 with cue index 5 gives (2 << 16) | 5 = 131077.
    return uIndex == plat::AUDIO_INVALID_INDEX ? SOUND_NO_CUE : MakeSoundCueId(iBankId, uIndex);
}

const char* SoundGetCueName(s32 iBankId, s32 iCueIndex)
{
    const s32 iRec = FindSoundBankRec(iBankId);
    // The range is checked before the cast to u16 below, where 65536 would wrap to 0 and name the
    // wrong cue.
    if (iRec < 0 || iCueIndex < 0 || iCueIndex >= plat::AUDIO_INVALID_INDEX) return nullptr;
    plat::AudioCueProperties props;
    if (Sound().pSoundBanks[iRec].pBank->GetCueProperties(u16(iCueIndex), &props) != plat::AUDIO_OK) return nullptr;
    // The properties are local, so the name is copied out to outlive this call; snprintf cuts a
    // name that is too long and still terminates it.
    std::snprintf(Sound().szCueName, sizeof(Sound().szCueName), "%s", props.szName);
    return Sound().szCueName;
}
