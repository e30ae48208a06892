/*
 * Keeps a fixed table of named sound banks and turns calls by name into engine calls on slot
 * indexes. A request looks up the bank's file entries, takes the lowest free slot and lets the
 * loader fill that slot's data pointer; a later create call hands the loaded data to the engine,
 * and an unload takes both back. Set-up has to come first, because settings and banks load into
 * the one heap it binds. The resident list adds a group of bank hashes that are created and
 * unloaded together, and that action cue lookups search.
 */
#include "sound/game_sound.h"

#include "data/config_data.h"
#include "data/fname_registry.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "sound/sound_bank.h"
#include "sound/sound_engine.h"
#include "sound/sound_voice.h"
#include "sound/sys_voice.h"
#include "sound/voice_data.h"
#include "system/cmemory.h"
#include "system/name_hash.h"

namespace {

// auSlotName and aSlot run in parallel: index i of both describes one bank. A name of 0 marks the
// slot free, so 0 can never serve as a bank's hash. The loader is given addresses inside this
// object, which is why it has to stay in place while loads are pending.
struct GameSoundState {
    BlockHeap heap;
    // Doubles as the "set up" mark: requests are refused while it is null.
    void* pHeapBlock = nullptr;           // the 14 MiB block the heap is bound to
    void* pSettings = nullptr;            // the "ACF" file in the heap
    s32 nSettingsSize = 0;
    s32 nSlots = 0;
    u32 auSlotName[SOUND_BANK_SLOT_MAX] = {};
    SoundBankSlot aSlot[SOUND_BANK_SLOT_MAX] = {};
    u32 auResident[SOUND_RESIDENT_MAX] = {};
};

GameSoundState s_state;

// Bounded by the nSlots chosen at set-up, not by the array size.
bool IsUsableSlot(s32 iSlot)
{
    return iSlot >= 0 && iSlot < s_state.nSlots;
}

void EmptySlots()
{
    for (s32 i = 0; i < SOUND_BANK_SLOT_MAX; ++i) {
        s_state.auSlotName[i] = 0;
        s_state.aSlot[i] = SoundBankSlot{};
    }
}

void EmptyResidentList()
{
    for (u32& uHash : s_state.auResident) {
        uHash = 0;
    }
}

// A bank name's slot as a bank id for the engine; -1 when not registered.
s32 SlotOf(const char* pszBank)
{
    return FindSoundBank(pszBank);
}

}  // namespace

const char* GetSystemSeBank()
{
    return GetSysSeBankName();
}

const char* GetActSeBankName()
{
    return GetVoiceLanguage() == 1 ? "ACTSE" : "ACTSEen";
}

// ---- Set-up and shutdown ----

void SoundSysSetup()
{
    SoundSysInit(SOUND_BANK_SLOT_MAX);
    ResetSysVoice();
}

void SoundSysInit(s32 nSlots)
{
    // A second set-up ends the first one, so its banks are released and its block freed before the
    // pointer is overwritten.
    if (s_state.pHeapBlock != nullptr) {
        SoundSysTerm();
    }
    s_state.heap.Clear();
    s_state.pHeapBlock = AlignedAlloc(SOUND_HEAP_BYTES, SOUND_HEAP_ALIGN, "CSoundHeap");
    // If the allocation failed the heap is bound with size 0, and the null block makes later
    // requests answer false or -1.
    s_state.heap.Init(s_state.pHeapBlock, s_state.pHeapBlock != nullptr ? SOUND_HEAP_BYTES : 0);
    SoundInit(nullptr);
    s_state.pSettings = nullptr;
    s_state.nSettingsSize = 0;
    // Clamped to the array: 25 becomes 20 and -3 becomes 0.
    s_state.nSlots = nSlots < 0 ? 0 : (nSlots > SOUND_BANK_SLOT_MAX ? SOUND_BANK_SLOT_MAX : nSlots);
    EmptySlots();
    EmptyResidentList();
}

bool RequestSoundSettings(CTask* pTask)
{
    const FnameEntry* pEntry = FindFilePath("SOUND", "ACF");
    if (pEntry == nullptr || s_state.pHeapBlock == nullptr) {
        return false;
    }
    // The loader gets the addresses of pSettings and nSettingsSize, so SoundSysStart can tell from
    // a non-null pSettings that the file has arrived.
    return RequestPoolLoad(pTask, pEntry->szPath, &s_state.heap, &s_state.pSettings, &s_state.nSettingsSize);
}

bool SoundSysStart()
{
    if (s_state.pSettings == nullptr) {
        return false;
    }
    SoundStart(&s_state.heap, s_state.pSettings, s_state.nSettingsSize);
    return true;
}

void SoundSysShutdown()
{
    SoundRelease();
    SoundSysTerm();
}

void SoundSysTerm()
{
    // Banks are released while the engine is still up. The call skips slots that were never
    // created; their names go in EmptySlots and their data goes with the heap.
    for (s32 i = SOUND_BANK_SLOT_MAX - 1; i >= 0; --i) {
        UnloadSoundBankSlot(i);
    }
    SoundTerm();
    EmptySlots();
    s_state.pSettings = nullptr;
    s_state.nSettingsSize = 0;
    // Follows SoundTerm because the engine was started on this heap and on the settings stored in
    // it.
    s_state.heap.Clear();
    AlignedFree(s_state.pHeapBlock);
    s_state.pHeapBlock = nullptr;
    EmptyResidentList();
}

void SoundSysBindVoiceBank()
{
    SetSysVoiceBank(FindSoundBank(GetSysVoiceBankName()));
}

// ---- Banks ----

s32 RequestSoundBank(CTask* pTask, const char* pszName, const char* pszAlias)
{
    return RequestSoundBankByHash(pTask, CalcNameHash(pszName), CalcNameHash(pszAlias));
}

s32 RequestSoundBankByHash(CTask* pTask, u32 uNameHash, u32 uAliasHash)
{
    // Hash 0 would be stored as a free slot's name.
    if (uNameHash == 0) {
        return -1;
    }
    // Hashed on the first call only, then reused.
    static const u32 s_uGroup = CalcNameHash("SOUND");
    static const u32 s_uAcb = CalcNameHash("ACB");
    static const u32 s_uAwb = CalcNameHash("AWB");
    const FnameEntry* pAcb = FindFilePathByKey(s_uGroup, uNameHash, s_uAcb, 0, 0);
    const FnameEntry* pAwb = FindFilePathByKey(s_uGroup, uNameHash, s_uAwb, 0, 0);
    // Only the ACB entry is required; a bank without an AWB entry is registered with a null wave
    // path. This test precedes the search for a registered name, so a missing entry answers -1
    // even then.
    if (pAcb == nullptr) {
        return -1;
    }
    // The files are found by the bank's own name, but the slot is registered under the alias when
    // one is given. Later find, create and unload calls must therefore use the alias.
    const u32 uSlotName = uAliasHash != 0 ? uAliasHash : uNameHash;
    const s32 iFound = FindSoundBankByHash(uSlotName);
    if (iFound >= 0) {
        return iFound;
    }
    if (s_state.pHeapBlock == nullptr) {
        return -1;
    }
    s32 iSlot = -1;
    // The lowest free index wins, so on an empty table the order of requests decides the slot
    // numbers.
    for (s32 i = 0; i < s_state.nSlots && iSlot < 0; ++i) {
        if (s_state.auSlotName[i] == 0) {
            iSlot = i;
        }
    }
    if (iSlot < 0) {
        return -1;
    }
    SoundBankSlot& slot = s_state.aSlot[iSlot];
    slot = SoundBankSlot{};
    slot.pWavePath = pAwb != nullptr ? pAwb->szPath : nullptr;
    // The load fills pData and nSize of this slot. The name is written only after the loader
    // accepts, so a refusal leaves the slot free.
    if (!RequestPoolLoad(pTask, pAcb->szPath, &s_state.heap, &slot.pData, &slot.nSize)) {
        slot = SoundBankSlot{};
        return -1;
    }
    s_state.auSlotName[iSlot] = uSlotName;
    return iSlot;
}

s32 CreateSoundBank(const char* pszName)
{
    return CreateSoundBankByHash(CalcNameHash(pszName));
}

s32 CreateSoundBankByHash(u32 uHash)
{
    // An unregistered hash gives slot -1, which CreateSoundBankSlot rejects.
    return CreateSoundBankSlot(FindSoundBankByHash(uHash), uHash);
}

s32 CreateSoundBankSlot(s32 iSlot, u32 uKindHash)
{
    if (!IsUsableSlot(iSlot)) {
        return -1;
    }
    SoundBankSlot& slot = s_state.aSlot[iSlot];
    // Creating twice is harmless: the second call answers the slot without reaching the engine.
    if (slot.bCreated) {
        return iSlot;
    }
    // Null data means the load has not finished; the caller can try again later.
    if (slot.pData == nullptr) {
        return -1;
    }
    // Marked created even when the engine has no record for it: its cues are
    // then simply not found.
    slot.bCreated = 1;
    SoundCreateBank(iSlot, slot.pData, slot.nSize, slot.pWavePath, uKindHash);
    return iSlot;
}

void UnloadSoundBank(const char* pszName)
{
    UnloadSoundBankSlot(FindSoundBank(pszName));
}

void UnloadSoundBankByHash(u32 uHash)
{
    UnloadSoundBankSlot(FindSoundBankByHash(uHash));
}

void UnloadSoundBankSlot(s32 iSlot)
{
    // Checked against the whole array rather than nSlots. The bCreated test leaves free slots and
    // slots still loading untouched.
    if (iSlot < 0 || iSlot >= SOUND_BANK_SLOT_MAX || !s_state.aSlot[iSlot].bCreated) {
        return;
    }
    SoundBankSlot& slot = s_state.aSlot[iSlot];
    // The engine lets go of the bank before its data is freed, since it was created on that
    // memory.
    SoundReleaseBank(iSlot);
    s_state.heap.Free(slot.pData);
    slot = SoundBankSlot{};
    s_state.auSlotName[iSlot] = 0;
}

s32 FindSoundBank(const char* pszName)
{
    return pszName == nullptr ? -1 : FindSoundBankByHash(CalcNameHash(pszName));
}

s32 FindSoundBankByHash(u32 uHash)
{
    // Without this test hash 0 would match the first free slot.
    if (uHash == 0) {
        return -1;
    }
    for (s32 i = 0; i < SOUND_BANK_SLOT_MAX; ++i) {
        if (s_state.auSlotName[i] == uHash) {
            return i;
        }
    }
    return -1;
}

bool RequestResidentBank(CTask* pTask, u32 uHash)
{
    if (uHash == 0) {
        return false;
    }
    // One pass looks for a duplicate and remembers the first gap. It cannot stop at the gap, as
    // the hash may stand further on.
    s32 iFree = -1;
    for (s32 i = 0; i < SOUND_RESIDENT_MAX; ++i) {
        if (s_state.auResident[i] == uHash) {
            return false;
        }
        if (iFree < 0 && s_state.auResident[i] == 0) {
            iFree = i;
        }
    }
    // The full list is tested first, so no bank is loaded that the list could not hold. A bank
    // already registered outside the list also passes here, and from then on is unloaded with the
    // resident ones.
    if (iFree < 0 || RequestSoundBankByHash(pTask, uHash, 0) < 0) {
        return false;
    }
    s_state.auResident[iFree] = uHash;
    return true;
}

void CreateResidentBanks()
{
    for (u32 uHash : s_state.auResident) {
        if (uHash != 0) {
            // Banks still loading are passed over and created ones are left alone, so the call can
            // be repeated.
            CreateSoundBankByHash(uHash);
        }
    }
}

void UnloadResidentBanks()
{
    for (u32& uHash : s_state.auResident) {
        if (uHash != 0) {
            UnloadSoundBankByHash(uHash);
            // Clearing the entry through the reference makes room for the next stage's requests.
            uHash = 0;
        }
    }
}

// ---- Cues ----

s32 GetBankCueId(const char* pszBank, const char* pszCue)
{
    const s32 iSlot = SlotOf(pszBank);
    return iSlot < 0 ? -1 : SoundGetCueId(iSlot, pszCue);
}

s32 GetBankCueIdByHash(u32 uBankHash, const char* pszCue)
{
    const s32 iSlot = FindSoundBankByHash(uBankHash);
    return iSlot < 0 ? -1 : SoundGetCueId(iSlot, pszCue);
}

const char* GetBankCueName(s32 iSlot, s32 iCueIndex)
{
    return iSlot < 0 || iSlot >= SOUND_BANK_SLOT_MAX ? nullptr : SoundGetCueName(iSlot, iCueIndex);
}

// Searches the action bank of the current voice language first, so a cue name found there hides
// the same name in a resident bank.
s32 FindActionCueId(const char* pszCue)
{
    const s32 iCueId = GetBankCueId(GetActSeBankName(), pszCue);
    if (iCueId >= 0) {
        return iCueId;
    }
    for (u32 uHash : s_state.auResident) {
        if (uHash == 0) {
            continue;
        }
        const s32 iFound = GetBankCueIdByHash(uHash, pszCue);
        if (iFound >= 0) {
            return iFound;
        }
    }
    return -1;
}

s32 PlaySound(const char* pszBank, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume,
              s32 iFadeFrames)
{
    // An unknown bank becomes slot -1, which PlaySoundInSlot turns into -1.
    return PlaySoundInSlot(SlotOf(pszBank), pszCue, pCallback, fVolume, iFadeFrames);
}

s32 PlaySoundInSlot(s32 iSlot, const char* pszCue, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume,
                    s32 iFadeFrames)
{
    if (iSlot < 0 || iSlot >= SOUND_BANK_SLOT_MAX) {
        return -1;
    }
    return SoundPlayByName(iSlot, pszCue, pCallback, fVolume, iFadeFrames);
}

s32 PlaySoundCue(s32 iCueId, KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume, s32 iFadeFrames)
{
    // The cue id already carries its bank, so no slot is looked up or checked here.
    return SoundPlay(iCueId, pCallback, fVolume, iFadeFrames);
}

s32 StopSound(const char* pszBank, const char* pszCue, s32 iFadeFrames)
{
    return StopSoundInSlot(SlotOf(pszBank), pszCue, iFadeFrames);
}

s32 StopSoundInSlot(s32 iSlot, const char* pszCue, s32 iFadeFrames)
{
    if (iSlot < 0 || iSlot >= SOUND_BANK_SLOT_MAX) {
        return -1;
    }
    return SoundStopByName(iSlot, pszCue, iFadeFrames);
}

s32 StopSoundCue(s32 iCueId, s32 iFadeFrames)
{
    return SoundStopCue(iCueId, iFadeFrames);
}

s32 StopSoundVoice(s32 iVoice, s32 iFadeFrames)
{
    if (iVoice < 0) {
        return -1;
    }
    return iFadeFrames <= 0 ? SoundStopVoice(iVoice) : SoundFadeOutVoice(iVoice, iFadeFrames);
}

s32 PauseSoundVoice(s32 iVoice)
{
    return iVoice < 0 ? -1 : SoundPauseVoice(iVoice);
}

s32 ResumeSoundVoice(s32 iVoice)
{
    return iVoice < 0 ? -1 : SoundResumeVoice(iVoice);
}

bool IsSoundVoiceActive(s32 iVoice)
{
    // The sign test comes first, so the -1 of a failed play can be passed in directly.
    return iVoice >= 0 && SoundIsVoiceActive(iVoice);
}

s32 SetSoundVoiceVolume(s32 iVoice, f32 fVolume)
{
    return SoundSetVoiceVolume(iVoice, fVolume);
}

bool IsCueSounding(s32 iCueId)
{
    return SoundIsCueSounding(iCueId);
}

bool IsCueActive(s32 iCueId)
{
    return SoundIsCueActive(iCueId);
}

bool IsCallbackSounding(const KORVEX::ISoundPlaybackCallback* pCallback)
{
    if (pCallback == nullptr || pCallback->nVoice < 0) {
        return true;
    }
    return SoundIsVoiceSounding(pCallback->nVoice);
}

s32 SetSoundCategoryVolume(s32 iCategory, f32 fVolume)
{
    return SetCategoryVolume(iCategory, fVolume);
}

void PauseSounds()
{
    for (s32 i = SOUND_PAUSE_FIRST_SLOT; i <= SOUND_PAUSE_LAST_SLOT; ++i) {
        // The slot index serves as the engine's bank id, and both bounds are included.
        SoundPauseBank(i);
    }
}

void ResumeSounds()
{
    SoundResumeAll();
}

void StopAllSound()
{
    SoundStopAll();
}

// ---- State ----

const SoundBankSlot* GetSoundBankSlot(s32 iSlot)
{
    return iSlot < 0 || iSlot >= SOUND_BANK_SLOT_MAX ? nullptr : &s_state.aSlot[iSlot];
}

u32 GetSoundSlotName(s32 iSlot)
{
    return iSlot < 0 || iSlot >= SOUND_BANK_SLOT_MAX ? 0 : s_state.auSlotName[iSlot];
}

u32 GetResidentBank(s32 i)
{
    return i < 0 || i >= SOUND_RESIDENT_MAX ? 0 : s_state.auResident[i];
}

BlockAllocatorBase* GetSoundHeap()
{
    return &s_state.heap;
}

bool IsSoundHeapBound()
{
    return s_state.pHeapBlock != nullptr;
}

const void* GetSoundSettings(s32* piSize)
{
    // The size is optional; a caller that wants only the pointer passes null.
    if (piSize != nullptr) {
        *piSize = s_state.nSettingsSize;
    }
    return s_state.pSettings;
}

// ---- Boot ----

namespace {

// The order is fixed: requested on an empty table, these become slots 0 to 3.
const char* const kBootBanks[] = {"BGM", "SYSTEM", "SYS_VOICE", "SYS_VOICEen"};

}  // namespace

s32 RequestBootSoundBanks(CTask* pTask)
{
    s32 iCount = 0;
    for (const char* pszName : kBootBanks) {
        // Slot 0 is a valid answer, hence the comparison with 0 instead of a truth test. A bank
        // that was already registered counts too.
        iCount += RequestSoundBank(pTask, pszName, nullptr) >= 0 ? 1 : 0;
    }
    RequestVoiceTables(pTask);
    return iCount;
}

s32 CreateBootSoundBanks()
{
    // Binding needs only the registered name, so it can precede the creation of the bank.
    SoundSysBindVoiceBank();
    BuildVoiceTables();
    s32 iCount = 0;
    for (const char* pszName : kBootBanks) {
        iCount += CreateSoundBank(pszName) >= 0 ? 1 : 0;
    }
    return iCount;
}
