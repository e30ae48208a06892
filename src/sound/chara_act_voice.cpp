/*
 * Chooses and plays the lines characters speak during action. AcquireActVoice takes a player
 * object from fixed pools and Setup binds it to a character's voice set and sound bank; PlayAction
 * then turns a row number into a random entry, the entry into a cue and the cue into a voice.
 * CCharaActVoiceM speaks one line at a time and lets a higher priority cut in, while
 * CCharaActVoiceE serves several enemies of one key, one line per owner. TickActVoices must run
 * regularly to forget ended lines and count down the waits, and objects stay taken until released.
 */
#include "sound/chara_act_voice.h"

#include "base/link.h"

#include "data/chara_keys.h"
#include "data/config_data.h"
#include "data/game_state.h"
#include "sound/game_sound.h"
#include "sound/se_slots.h"
#include "sound/sound_3d.h"
#include "sound/sound_voice.h"
#include "sound/sys_voice.h"
#include "system/random_gen.h"

namespace {

// Partner kinds by (own, partner) character number.
struct PartnerKind {
    s8 iKind;
    s8 iOwn;
    s8 iPartner;
};
// The order within a pair matters: own 3 with partner 4 gives kind 1, while own 4 with partner 3
// is not listed and gives 0.
constexpr PartnerKind kPartnerKinds[] = {
    {1, 0, 4}, {1, 1, 5}, {1, 2, 6}, {1, 2, 7}, {1, 3, 4}, {1, 4, 0}, {1, 5, 1}, {1, 6, 2}, {1, 7, 2},
    {2, 0, 1}, {2, 1, 0}, {2, 2, 3}, {2, 3, 2}, {2, 4, 5}, {2, 5, 4}, {2, 6, 7}, {2, 7, 6}, {2, 8, 9}, {2, 9, 8},
};

constexpr s32 kPlayableRows[] = {6, 7, 11, 8, 9};
constexpr s32 kEnemyRows[] = {6, 6, 6, 6, 1};
constexpr s32 kRowOfEnemyChance = 7;

CLink<CActVoiceLinks> s_links("ActVoice");

// The global players, in their construction order.
CCharaActVoiceM s_aParty[2];
CCharaActVoiceM s_enemySide;
CCharaActVoiceE s_aEnemy[ACT_VOICE_ENEMY_OBJECTS];
// Stands in when no other object fits, so callers of AcquireActVoice need no null test.
CCharaActVoice s_silent;
bool s_bEnemyMute = false;
bool s_bActVoiceFlag = false;

CActVoiceLinks& Links()
{
    return s_links.Get();
}

const ActVoiceSet* FindSet(const VoiceKeyRecord* pRecords, u32 uKey)
{
    // Key 0 ends the record list, so it can never be looked up.
    if (pRecords == nullptr || uKey == 0) {
        return nullptr;
    }
    for (const VoiceKeyRecord* p = pRecords; p->uKey != 0; ++p) {
        if (p->uKey == uKey) {
            return p;
        }
    }
    return nullptr;
}

const ActVoiceSet* FindPlayerSet(u32 uKey)
{
    // The language is read at each lookup, but the players keep the set they found; a language
    // change reaches them when they are set up again.
    return FindSet(GetCharaVoiceRecords(GetVoiceLanguage()), uKey);
}

const ActVoiceSet* FindEnemySet(u32 uKey)
{
    return FindSet(GetEnemyVoiceRecords(GetVoiceLanguage()), uKey);
}

bool HasTables(const ActVoiceSet* pSet)
{
    return pSet != nullptr && pSet->pCueList != nullptr && pSet->pGroupTable != nullptr;
}

// The row's entry chosen at random; -1 for an empty row or one outside the table.
s32 PickEntry(const ActVoiceSet* pSet, s32 iRow)
{
    if (iRow < 0 || iRow >= ACT_VOICE_ROW_COUNT) {
        return -1;
    }
    const VoiceGroup& row = pSet->pGroupTable[iRow];
    if (row.nCount == 0 || row.pEntries == nullptr) {
        return -1;
    }
    // A row with a single entry uses no random number.
    const s32 i = row.nCount == 1 ? 0 : GetRandomGen().GetIntRange(0, row.nCount - 1);
    return row.pEntries[i];
}

Vector3 XYZ(const Vector4& v)
{
    return Vector3(v.x, v.y, v.z);
}

s32 BankCueId(s32 iBank, s32 iCueIndex)
{
    // The bank goes into bits 16 to 27 and the cue index into the low 16: bank 5, index 3 gives
    // 0x50003. The mask clears the top four bits, so the id is never negative, which
    // CCharaActVoiceM::PlayCue would refuse.
    return static_cast<s32>((static_cast<u32>(iBank) << 16) & 0x0FFFFFFFu) | (iCueIndex & 0xFFFF);
}

}  // namespace

void SetActVoiceLinks(CActVoiceLinks* pLinks)
{
    s_links.Set(pLinks);
}

s32 GetActVoicePartnerKind(u32 uOwnKey, u32 uPartnerKey)
{
    const s32 iOwn = GetCharaNo(uOwnKey);
    const s32 iPartner = GetCharaNo(uPartnerKey);
    for (const PartnerKind& k : kPartnerKinds) {
        if (k.iOwn == iOwn && k.iPartner == iPartner) {
            return k.iKind;
        }
    }
    return 0;
}

// ---- CCharaActVoiceM ----

void CCharaActVoiceM::Setup(bool bSide, u32 uKey)
{
    // AcquireActVoice calls this on objects already in use as well; returning here keeps their
    // line, cooldown and partner.
    if (bUsed) {
        return;
    }
    SetChara(uKey);
    bEnemySide = bSide ? 1 : 0;
    ForgetLine();
    // The partner starts as none, so SetPartner has to come after Setup.
    nPartnerKind = 0;
    bUsed = 1;
}

void CCharaActVoiceM::SetChara(u32 uKey)
{
    nKey = uKey;
    pSet = FindPlayerSet(uKey);
    bEnemySet = 0;
    // A key without a player set is tried as an enemy. The flag is set even if that fails too, and
    // pSet is then null, which makes PlayIndex and PlayAction refuse.
    if (pSet == nullptr) {
        pSet = FindEnemySet(uKey);
        bEnemySet = 1;
    }
    // Enemy lines come from the shared action effect bank, player lines from the character's own
    // bank.
    nBank = bEnemySet ? FindSoundBank(GetActSeBankName()) : FindSoundBankByHash(GetVoiceCharaKey(uKey));
}

void CCharaActVoiceM::SetPartner(u32 uKey)
{
    nPartnerKind = static_cast<s16>(GetActVoicePartnerKind(nKey, uKey));
}

bool CCharaActVoiceM::IsPlaying()
{
    // Voice and cue are asked for together, so a voice that has moved on to another cue does not
    // count as this line.
    return nVoice != -1 && nCueId != 0 && SoundIsVoiceCueActive(nVoice, nCueId);
}

s32 CCharaActVoiceM::PlayCue(s32 iCueId, const ActVoiceSource& src, s32 iPriority)
{
    if (iCueId < 0) {
        return -1;
    }
    // A running line gives way just to a strictly higher priority and never to its own cue: at
    // priority 2, a request with 2 is refused and one with 3 cuts in.
    if (IsPlaying() && (static_cast<s32>(nPriority) >= iPriority || iCueId == nCueId)) {
        return -1;
    }
    Stop();
    nCueId = iCueId;
    nPriority = static_cast<u16>(iPriority);
    b3D = src.bPositional;
    if (src.bPositional) {
        const Vector3 pos = XYZ(src.vPos), front = XYZ(src.vFront);
        // Beyond hearing distance nothing starts and −1 is stored, though the earlier line has
        // already been stopped.
        nVoice = IsWithinSeDistance(&pos) ? SoundPlay3D(iCueId, &pos, &front, nullptr, nullptr, 1.0f, 0) : -1;
    } else {
        nVoice = SoundPlay(iCueId, nullptr, 1.0f, 0);
    }
    return nVoice;
}

s32 CCharaActVoiceM::PlayIndex(s32 iCueIndex, const ActVoiceSource& src, s32 iPriority)
{
    if (iCueIndex < 0 || pSet == nullptr) {
        return -1;
    }
    return PlayCue(BankCueId(nBank, iCueIndex), src, iPriority);
}

s32 CCharaActVoiceM::PlayAction(s32 iRow, const ActVoiceSource& src, s32 iPriority)
{
    // Rows 1 and 2 share one cooldown; the other rows are not held back by it.
    if (iRow == -1 || !HasTables(pSet) || ((iRow == 1 || iRow == 2) && nCooldown >= 1)) {
        return -1;
    }
    // Rows 29 and 11 are general requests that become partner lines: kind 1 turns 29 into 31 and
    // 11 into 12, kind 2 turns them into 30 and 13. On the final stage row 11 becomes 32 whatever
    // the partner.
    if (iRow == 29) {
        iRow = nPartnerKind == 1 ? 31 : (nPartnerKind == 2 ? 30 : iRow);
    } else if (iRow == 11) {
        iRow = IsFinalStage() ? 32 : (nPartnerKind == 1 ? 12 : (nPartnerKind == 2 ? 13 : iRow));
    }
    const s32 iEntry = PickEntry(pSet, iRow);
    if (iEntry < 0) {
        return -1;
    }
    // Rows hold entry numbers, not cues; the set's cue list translates them.
    const s32 iCueIndex = pSet->pCueList[iEntry];
    nLastCue = iCueIndex;
    const s32 iVoice = PlayCue(((nBank & 0xFFF) << 16) | iCueIndex, src, iPriority);
    if (iVoice < 0) {
        return -1;
    }
    // The cooldown starts after the line has really begun, so a refused request does not block the
    // next one.
    if (iRow == 1 || iRow == 2) {
        nCooldown = ACT_VOICE_COOLDOWN;
    }
    // The range is tested on the entry number, not the cue index; the first entry of the range
    // shows text 0.
    if (iEntry >= ACT_VOICE_TEXT_FIRST && iEntry <= ACT_VOICE_TEXT_LAST) {
        Links().ShowActVoiceText(iEntry - ACT_VOICE_TEXT_FIRST, nKey);
    }
    return iVoice;
}

void CCharaActVoiceM::Stop()
{
    if (IsPlaying()) {
        SoundStopCue(nCueId, 0);
    }
}

s32 CCharaActVoiceM::GetActionRow(s32 i)
{
    return i >= 0 && i < 5 ? kPlayableRows[i] : -1;
}

bool CCharaActVoiceM::Update(const ActVoiceSource& src)
{
    // An ended line is forgotten here too, so the result tells the caller whether the character is
    // still speaking.
    if (!IsPlaying()) {
        ForgetLine();
        return false;
    }
    // A line that started without a position is not moved, even if the source has one now.
    if (b3D && src.bPositional) {
        const Vector3 pos = XYZ(src.vPos), front(0.0f, 0.0f, 1.0f);
        MoveSeVoice(nVoice, &pos, &front);
    }
    return true;
}

void CCharaActVoiceM::Tick()
{
    if (!SoundIsVoiceCueActive(nVoice, nCueId)) {
        ForgetLine();
    }
    // Counted in calls, and it runs on whether or not a line is playing.
    if (nCooldown > 0) {
        --nCooldown;
    }
}

void CCharaActVoiceM::ForgetLine()
{
    nCueId = 0;
    nVoice = -1;
}

// Makes the object free for AcquireActVoice again. A line still sounding is not stopped; Stop has
// to be called before this, while the voice is still known.
void CCharaActVoiceM::Release()
{
    *this = CCharaActVoiceM{};
}

// ---- CCharaActVoiceE ----

void CCharaActVoiceE::Setup(bool /*bEnemySide*/, u32 uKey)
{
    if (bUsed) {
        return;
    }
    nKey = uKey;
    // Every entry must hold voice −1 before the first line, since that value marks it free.
    FreeEntries();
    pSet = FindEnemySet(uKey);
    nBank = FindSoundBank(GetActSeBankName());
    nChance = 0;
    bUsed = 1;
}

s32 CCharaActVoiceE::PlayCue(s32 iCueId, const ActVoiceSource& src, s32 iPriority)
{
    if (s_bEnemyMute) {
        return -1;
    }
    Entry* pFree = nullptr;
    for (Entry& e : aEntry) {
        // The loop goes on after finding a free entry, because the owner may have a line in a
        // later one. A second line of the same owner is refused whatever its priority.
        if (e.nVoice != -1 && e.nOwner == src.nOwner) {
            return -1;
        }
        if (pFree == nullptr && e.nVoice == -1) {
            pFree = &e;
        }
    }
    if (pFree == nullptr) {
        return -1;
    }
    Vector3 pos = XYZ(src.vPos), front = XYZ(src.vFront);
    const s32 iVoice = src.bPositional ? PlaySeAt(iCueId, 1, &pos, &front) : PlaySeAt(iCueId, 1, nullptr, nullptr);
    if (iVoice < 0) {
        return -1;
    }
    // Filled in after the voice has started, so a failed start leaves the entry free.
    pFree->nOwner = src.nOwner;
    pFree->nCueId = iCueId;
    pFree->nPriority = static_cast<u16>(iPriority);
    pFree->nVoice = iVoice;
    return iVoice;
}

s32 CCharaActVoiceE::PlayIndex(s32 iCueIndex, const ActVoiceSource& src, s32 iPriority)
{
    if (s_bEnemyMute || iCueIndex < 0) {
        return -1;
    }
    return PlayCue(BankCueId(nBank, iCueIndex), src, iPriority > 0 ? iPriority : 0);
}

s32 CCharaActVoiceE::PlayAction(s32 iRow, const ActVoiceSource& src, s32 iPriority)
{
    if (iRow == -1 || !HasTables(pSet) || s_bEnemyMute) {
        return -1;
    }
    if (iRow == kRowOfEnemyChance) {
        // nChance is the percentage for staying silent. It starts at 0, rises by a fixed step with
        // each request that gets through, up to 100, and falls by 1 per Tick, so frequent requests
        // of this row grow rarer.
        if (RandPercent(nChance)) {
            return -1;
        }
        nChance = nChance + ACT_VOICE_CHANCE_STEP > 100 ? 100 : nChance + ACT_VOICE_CHANCE_STEP;
    }
    const s32 iEntry = PickEntry(pSet, iRow);
    if (iEntry < 0) {
        return -1;
    }
    return PlayCue(BankCueId(nBank, pSet->pCueList[iEntry]), src, iPriority);
}

s32 CCharaActVoiceE::GetActionRow(s32 i)
{
    return i >= 0 && i < 5 ? kEnemyRows[i] : -1;
}

bool CCharaActVoiceE::Update(const ActVoiceSource& src)
{
    for (Entry& e : aEntry) {
        // PlayCue allows one entry per owner, so the first match is the one to move.
        if (e.nVoice != -1 && e.nOwner == src.nOwner) {
            if (src.bPositional) {
                const Vector3 pos = XYZ(src.vPos), front(0.0f, 0.0f, 1.0f);
                MoveSeVoice(e.nVoice, &pos, &front);
            }
            return true;
        }
    }
    return false;
}

void CCharaActVoiceE::Tick()
{
    if (nChance > 0) {
        --nChance;
    }
    for (Entry& e : aEntry) {
        if (e.nVoice != -1 && !IsSoundVoiceActive(e.nVoice)) {
            e = Entry{0, 0, -1, 0};
            // At most one ended entry is freed per call: three lines that end together take three
            // ticks to clear.
            break;
        }
    }
}

void CCharaActVoiceE::FreeEntries()
{
    for (Entry& e : aEntry) {
        e = Entry{0, 0, -1, 0};
    }
}

void CCharaActVoiceE::Release()
{
    *this = CCharaActVoiceE{};
    // Repeated after the reset so that every entry has voice −1; a 0 there would read as taken.
    FreeEntries();
}

// ---- The players ----

CCharaActVoice* AcquireActVoice(bool bEnemySide, u32 uKey)
{
    CCharaActVoice* pVoice = &s_silent;
    if (!bEnemySide) {
        // The whole pool is searched for the key before a free object is taken, otherwise a
        // character in the second place could be given the first as well.
        for (CCharaActVoiceM& m : s_aParty) {
            if (m.bUsed && m.nKey == uKey) {
                pVoice = &m;
                break;
            }
        }
        for (s32 i = 0; i < 2 && pVoice == &s_silent; ++i) {
            if (!s_aParty[i].bUsed) {
                pVoice = &s_aParty[i];
            }
        }
    } else if (FindPlayerSet(uKey) != nullptr) {
        // One object serves all player characters on the enemy side; once in use it keeps its
        // first key until it is released.
        pVoice = &s_enemySide;
    } else if (FindEnemySet(uKey) != nullptr) {
        // Enemies with the same key share an object, and its entries tell them apart by owner.
        // With the pool full, the silent object is returned.
        for (CCharaActVoiceE& e : s_aEnemy) {
            if (e.bUsed && e.nKey == uKey) {
                pVoice = &e;
                break;
            }
        }
        for (s32 i = 0; i < ACT_VOICE_ENEMY_OBJECTS && pVoice == &s_silent; ++i) {
            if (!s_aEnemy[i].bUsed) {
                pVoice = &s_aEnemy[i];
            }
        }
    }
    pVoice->Setup(bEnemySide, uKey);
    return pVoice;
}

CCharaActVoiceM* GetPartyActVoice(s32 i)
{
    return i >= 0 && i < 2 ? &s_aParty[i] : nullptr;
}

CCharaActVoiceM* GetEnemySideActVoice()
{
    return &s_enemySide;
}

CCharaActVoiceE* GetEnemyActVoice(s32 i)
{
    return i >= 0 && i < ACT_VOICE_ENEMY_OBJECTS ? &s_aEnemy[i] : nullptr;
}

CCharaActVoice* GetSilentActVoice()
{
    return &s_silent;
}

void StopPartyActVoices()
{
    for (CCharaActVoiceM& m : s_aParty) {
        m.Stop();
    }
}

void TickActVoices()
{
    // Objects not in use are skipped; they have no line or countdown to look after.
    for (CCharaActVoiceM& m : s_aParty) {
        if (m.bUsed) m.Tick();
    }
    if (s_enemySide.bUsed) {
        s_enemySide.Tick();
    }
    for (CCharaActVoiceE& e : s_aEnemy) {
        if (e.bUsed) e.Tick();
    }
}

void ResetActVoiceState()
{
    for (CCharaActVoiceM* p : {&s_aParty[0], &s_aParty[1], &s_enemySide}) {
        // The line is forgotten, not stopped, and the object keeps its key, voice set and bank, so
        // it can speak again without a new Setup.
        p->ForgetLine();
        p->nCooldown = 0;
    }
    for (CCharaActVoiceE& e : s_aEnemy) {
        e.FreeEntries();
    }
}

void ResetCharaActVoices()
{
    for (CCharaActVoiceM& m : s_aParty) {
        m.Release();
    }
    // Covers the enemy-side object too, so after this every pool is free and each character has to
    // be acquired again.
    ReleaseEnemyActVoices();
    s_bActVoiceFlag = false;
    s_bEnemyMute = false;
}

void ReleaseEnemyActVoices()
{
    // The party objects are left alone, so enemies can be exchanged while the party keeps its
    // voices.
    for (CCharaActVoiceE& e : s_aEnemy) {
        e.Release();
    }
    s_enemySide.Release();
}

void SetEnemyVoiceMute(bool bMute)
{
    // Blocks new lines of the CCharaActVoiceE objects; lines already sounding go on, and the
    // player character on the enemy side is not affected.
    s_bEnemyMute = bMute;
}

void SetActVoiceFlag(bool bFlag)
{
    // Kept for callers to read back; no player here tests it.
    s_bActVoiceFlag = bFlag;
}

bool GetActVoiceFlag()
{
    return s_bActVoiceFlag;
}
