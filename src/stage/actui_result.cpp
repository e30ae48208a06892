// The result screen of a cleared stage.
#include "stage/actui_result.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "chara/party.h"
#include "data/fname_registry.h"
#include "data/game_state.h"
#include "data/game_text.h"
#include "data/loader.h"
#include "data/medal_book.h"
#include "graphics/font.h"
#include "graphics/text_draw.h"
#include "sound/bgm.h"
#include "sound/game_sound.h"
#include "sound/sys_voice.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_pause.h"
#include "system/cgamemem.h"
#include "system/cvsync.h"
#include "system/pad_input.h"
#include "ui/ccommonui.h"

namespace ActUiCtrl {
namespace {

// Runs the screen as one state machine: Update handles the current state and starts the clips and
// text painter of the next, then StepPlayers moves the clips and the shared text alpha, and Draw
// shows what is visible. The states that wait for a clip rely on the clip links made in Bind.
// TakeSnapshot keeps the pair rank and medal counts that ReadTotals and the grant state later
// compare against. Level reads and the experience grant go through one replaceable CResultParty
// object. Rank, pair rank and banner texture changes are undone after use, so the same layouts can
// be shown again.
enum : s32 { TITLE = 0, WINDOW_A = 1, RANK = 2, WINDOW_B = 3 };

constexpr const char* kPlayerNames[4] = {"RESULT_TITLE", "RESULT_WINDOW_A", "RESULT_RANK", "RESULT_WINDOW_B"};
// Indexed by rank, so rank 0 adds 10000 to a member's gain and rank 3 adds 1000.
constexpr s32 kRankBase[4] = {10000, 5000, 3000, 1000};
// Limits of ranks 0 to 2, read in pairs with kRankY: both must hold at the same index.
constexpr s32 kRankX[3] = {15, 30, 50};
constexpr s32 kRankY[3] = {0, 3, 5};
constexpr s32 kComboPerVanish = 300;
// The alpha steps are added once per Update and are not scaled by the frame step: 0.019 takes 53
// updates from 0 to 1, and -0.125 takes 8 back to 0.
constexpr f32 kAlphaIn = 0.019f;
constexpr f32 kAlphaWindowOut = -0.033f;
constexpr f32 kAlphaGains = 0.0012f;
constexpr f32 kAlphaLeave = -0.125f;
constexpr s32 kRankWait = 8;
constexpr s32 kRankVoiceLine = 29;
constexpr s32 kLevelUpVoiceLine = 33;  // lines 33..35
constexpr s32 kLevelUpVoices = 3;
constexpr s32 kTransformedVoice = 10;
constexpr s32 kMusicFade = 15;
constexpr s32 kRankEntry = 2;     // RANK's picture entry; rank r's picture is r + 2
constexpr s32 kPairEntry = 5;     // LILY_HEART's rank entry; pair rank p's picture is p + 5
constexpr s32 kBannerEntry = 3;   // a window's character picture
constexpr s32 kTensEntry = 8;
constexpr s32 kOnesEntry = 9;
constexpr s32 kMedalNameTable = 13;
constexpr f32 kMedalNameWidth = 150.0f;
constexpr s32 kRightMiddle = TEXT_ALIGN_RIGHT | TEXT_VALIGN_CENTER;
constexpr s32 kLeftMiddle = TEXT_VALIGN_CENTER;
constexpr s32 kCentred = TEXT_ALIGN_CENTER | TEXT_VALIGN_CENTER;
constexpr f32 kTextSpacing = -64.0f;
constexpr s32 kTextBytes = 64;

CResultParty s_defaultParty;
// Null means that GetResultParty hands out s_defaultParty.
CResultParty* s_pParty = nullptr;

// Creates a picture from its loaded file; a missing or damaged file leaves
// the texture empty.
void CreatePicture(CTexture& tex, const CUiTexLoader& loader)
{
    // Gives up a picture left from an earlier Bind before the texture is set up again.
    tex.Release();
    tex.Init();
    const void* pData = loader.GetData();
    if (pData != nullptr && loader.GetSize() > 0) {
        tex.LoadInMemory(pData, size_t(loader.GetSize()), loader.GetName());
    }
}

// "<stem>0N" with N the character id's digit.
void RequestPicture(CUiTexLoader& loader, const char* pszStem, s32 iId, s32 iBytes)
{
    char szName[UI_LOADER_NAME_BYTES];
    // Only the last digit of the id goes into the name: stem "banner" with id 3 or 13 gives
    // "banner03".
    std::snprintf(szName, sizeof(szName), "%s0%d", pszStem, iId % 10);
    loader.Release();
    loader.SetBufferSize(iBytes);
    loader.SetName(szName);
    loader.Load("UI", "ACT_RESULT", szName, nullptr);
}

// Borrows entry iSource of a picture for entry iEntry of instance i; the
// entry held before (to be put back), or null when nothing was borrowed.
TextureEntry* Borrow(GeneralUIBase& player, s32 i, s32 iEntry, const CTexture& from, s32 iSource, bool* pbDone)
{
    *pbDone = false;
    if (from.GetEntry(iSource) == nullptr) {
        return nullptr;
    }
    *pbDone = true;
    // Callers go by the flag, not by the returned pointer, to decide whether an entry has to be
    // put back.
    return player.CopyTextureEntry(i, iEntry, &from, iSource);
}

// Clip tests of the state machine. A player left unbound by a missing
// package element counts as having played its clip through, so the screen
// still reaches its end instead of waiting forever.
template <s32 A, s32 B>
bool ClipIsNot(const GeneralUI<A, B>& player, s32 i, s32 iClip)
{
    // With iClip 0 this tells that the entrance has played through, because the links set in Bind
    // carry clip 0 over into another clip.
    return !player.IsBound() || player.GetCurClip(i) != iClip;
}
template <s32 A, s32 B>
bool ClipAtLeast(const GeneralUI<A, B>& player, s32 i, s32 iClip)
{
    return !player.IsBound() || player.GetCurClip(i) >= iClip;
}
template <s32 A, s32 B>
bool ClipEnded(const GeneralUI<A, B>& player, s32 i)
{
    // Asked only of clips that Bind gives no follow-up; a linked clip would run over into the next
    // one instead of resting at its end.
    return !player.IsBound() || player.IsClipEnd(i);
}

}  // namespace

// The leading :: is needed in these forwarders: without it the name would find the member function
// itself and recurse without end.
f32 CResultParty::GetFormStat(s32 iMember, s32 iForm) { return ::GetFormStat(iMember, iForm); }
s32 CResultParty::GetFormRecord(s32 iMember, s32 iForm) { return ::GetFormRecord(iMember, iForm); }
s32 CResultParty::GetFormLevel(s32 iMember, s32 iForm) { return ::GetFormLevel(iMember, iForm); }
f32 CResultParty::GetMemberExpRate(s32 iMember) { return ::GetMemberExpRate(iMember); }
void CResultParty::AddMemberExperience(s32 iMember, s32 iAmount) { ::AddMemberExperience(iMember, iAmount); }
bool CResultParty::IsMemberTransformed(s32 iMember) { return GetPartyStatus(iMember).bTransformed != 0; }

void SetResultParty(CResultParty* pParty) { s_pParty = pParty; }
CResultParty& GetResultParty() { return s_pParty != nullptr ? *s_pParty : s_defaultParty; }

s32 CalcResultRank(s32 iHitsTaken, f32 fTotalDamage, s32 iVanishes, s32 iBestCombo)
{
    // Each full million of damage makes up for one hit taken. 20 hits with 5,500,000 damage give
    // 14.5, cut to 14. The division is done in f64 so the fraction is not lost to f32 rounding.
    const s32 x = s32(f64(iHitsTaken) - f64(fTotalDamage) / 1000000.0);
    // Integer division: a combo of 650 makes up for 2 vanishes, one of 299 for none.
    const s32 y = iVanishes - iBestCombo / kComboPerVanish;
    for (s32 i = 0; i < 3; ++i) {
        // The first pair that holds wins, so the limits must stay in rising order. x = 14 with y =
        // 0 gives rank 0; x = 14 with y = 2 fails the first pair on y and gives rank 1.
        if (x <= kRankX[i] && y <= kRankY[i]) {
            return i;
        }
    }
    return 3;
}

s32 CalcResultGain(s32 iRank, f32 fDamage, s32 iCombo)
{
    // The clamp keeps a rank outside 0..3 from reading past the table.
    const s32 iBase = kRankBase[std::clamp(iRank, 0, 3)];
    // Rank 1 with 2,000,000 damage and a combo of 100 gives 37000 + 500 + 5000 = 42500. Only the
    // damage part is cut to a whole number; the member's factor is applied later, in
    // StartExperience.
    return s32(fDamage * 0.05f * 0.37f) + iCombo * 5 + iBase;
}

CResult::CResult()
{
    // The textures are set up here because Init begins with Release, which already releases each
    // of them.
    m_Num.Init();
    for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
        m_aBanner[m].Init();
        m_Heart.aPicture[m].Init();
    }
}

s32 CResult::GetMemberCount() const
{
    return (m_aMember[0].iId >= 0 ? 1 : 0) + (m_aMember[1].iId >= 0 ? 1 : 0);
}

s32 CResult::GetTotal(s32 i) const
{
    switch (i) {
    case 0: return s32(m_fDamage);
    case 1: return m_iCombo;
    case 2: return m_iDefeated;
    case 3: return m_iHits;
    case 4: return m_iVanishes;
    default: return 0;
    }
}

// Walks the gains afresh at each call, counting only changed medals. With changes at medals 1 and
// 3 alone, row 0 gives 1, row 1 gives 3 and row 2 gives -1.
s32 CResult::GetMedalRow(s32 k) const
{
    if (k < 0 || k >= RESULT_MEDAL_ROWS) {
        return -1;
    }
    s32 iRow = 0;
    for (s32 i = m_iFirstMedal; i < RESULT_MEDALS; ++i) {
        if (m_aiGain[i] == -1) {
            continue;
        }
        if (iRow == k) {
            return i;
        }
        ++iRow;
    }
    return -1;
}

// Can be called again on a screen in use, since everything held is released first. The members
// must be filled before TakeSnapshot, which asks HasHeart and copies their ids.
void CResult::Init()
{
    Release();
    m_Set.Init();
    m_Set.MakeBuff(1);
    m_iPainter = RESULT_PAINT_NONE;
    m_pScreen = nullptr;
    m_bLevelUp = m_bHeartDone = m_bFinished = m_bLayouts = m_bBackground = 0;
    m_Heart.aiId[0] = m_Heart.aiId[1] = -1;
    m_Heart.iPairRank = m_Heart.iState = m_Heart.iNewPairRank = 0;
    m_iState = RESULT_STATE_DONE;
    const s32 nParty = GetPartyCount();
    for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
        Member& member = m_aMember[m];
        member = Member();
        if (m < nParty) {
            member.iId = GetPartyCharaId(m);
            // Ids 0 to 7 have two forms and so two banner windows; other members get one.
            member.bTwoForms = member.iId >= 0 && member.iId < 8 ? 1 : 0;
        }
    }
    TakeSnapshot();
}

void CResult::TakeSnapshot()
{
    if (HasHeart()) {
        m_Heart.aiId[0] = m_aMember[0].iId;
        m_Heart.aiId[1] = m_aMember[1].iId;
        m_Heart.iPairRank = GetPairRank();
    }
    // Compared with the current pair rank once the experience is granted, to decide whether the
    // heart plays.
    m_iStartPairRank = GetPairRank();
    for (s32 i = 0; i < RESULT_MEDALS; ++i) {
        m_aiStartMedal[i] = GetMedalCount(i);
    }
}

// Only queues and requests the files. The members must be known by now, as their ids pick the
// pictures; the heart pictures are requested only when both members are present.
void CResult::Load()
{
    CGameMem* pMem = GetGameMem();
    if (const FnameEntry* pEntry = FindFilePath("UI", "ACT_RESULT"); pEntry != nullptr) {
        // The package is loaded into this pool, so nothing is queued for it when the pool cannot
        // be created. The pictures below have loaders of their own and are requested all the same.
        if (pMem->CreatePool(RESULT_POOL_NAME) >= 0) {
            pMem->AllocDataArea(RESULT_POOL_NAME, RESULT_POOL_SIZE, 16);
            if (CatAssetInfo* pPack = m_Set.GetAssetInfo(RESULT_PACK_NAME); pPack != nullptr) {
                QueueCatLoad(pEntry, pPack, pMem->GetPool(RESULT_POOL_NAME));
            }
        }
    }
    m_NumLoader.Release();
    m_NumLoader.SetBufferSize(RESULT_NUM_SIZE);
    m_NumLoader.SetName("num");
    m_NumLoader.Load("UI", "ACT_RESULT", "num", nullptr);
    for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
        if (m_aMember[m].iId >= 0) {
            RequestPicture(m_aBannerLoader[m], "banner", m_aMember[m].iId, RESULT_BANNER_SIZE);
        }
    }
    if (HasHeart()) {
        for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
            RequestPicture(m_Heart.aLoader[m], "cha", m_aMember[m].iId, RESULT_HEART_PICTURE_SIZE);
        }
    }
}

// Turns the loaded files into players and textures and links the clips that Update waits on. If
// the package is not loaded the players stay unbound, and the clip tests then let each wait pass.
void CResult::Bind()
{
    m_Set.CreateAllObjects();
    CatAssetInfo* pPack = m_Set.GetAssetInfo(RESULT_PACK_NAME);
    const bool bLoaded = pPack != nullptr && CatIsLoaded(pPack);
    if (bLoaded) {
        // Both entrances, clip 0 and clip 1, run over into clip 2, which is the clip
        // RESULT_STATE_BG_IN waits for.
        m_Bg.SetNextClip(0, 2, true);
        m_Bg.SetNextClip(1, 2, true);
        m_Bg.Bind(pPack, "RESULT_BG", false);
        for (s32 i = 0; i < 4; ++i) {
            // Clip 0 is the entrance and clip 1 follows it. Clip 2, the exit, gets no link, so its
            // end can be tested.
            m_aPlayer[i].SetNextClip(0, 1, true);
            m_aPlayer[i].Bind(pPack, kPlayerNames[i], false);
        }
        m_Next.SetNextClip(0, 1, true);
        // Clip 2 returns to clip 1, so the button comes back after the totals are confirmed.
        m_Next.SetNextClip(2, 1, true);
        m_Next.Bind(pPack, "RESULT_NEXT", false);
        for (s32 k = 1; k < 4; ++k) {
            // Banner instances 1 to 3 take instance 0 as their source. The four stand for member
            // and form: instance 2 * m + f.
            m_Banner.SetInstanceSource(k, 0);
        }
        m_Banner.SetNextClip(0, 1, true);
        m_Banner.SetNextClip(2, 1, true);
        m_Banner.Bind(pPack, "RESULT_BANNER", false);
    }
    CreatePicture(m_Num, m_NumLoader);
    for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
        if (m_aMember[m].iId >= 0) {
            CreatePicture(m_aBanner[m], m_aBannerLoader[m]);
        }
    }
    for (s32 k = 0; k < 4; ++k) {
        char szNode[32];
        std::snprintf(szNode, sizeof(szNode), "j_cha_win_0%d", k);
        // Hangs each banner on its own node of WINDOW_B, so the banners move with that window.
        m_Banner.AttachToNodeOf(&m_aPlayer[WINDOW_B], 0, szNode, k);
    }
    // Everything below belongs to the heart; setup that a single member needs too must go above
    // this return.
    if (!HasHeart()) {
        return;
    }
    if (bLoaded) {
        m_Heart.Base.SetNextClip(0, 1, true);
        m_Heart.Base.Bind(pPack, "RESULT_LILY_BASE", false);
        // The lily runs 0, then 3, then 4, and StepHeart tells its progress from these clip
        // numbers.
        m_Heart.Lily.SetNextClip(0, 3, false);
        m_Heart.Lily.SetNextClip(3, 4, false);
        m_Heart.Lily.Bind(pPack, "RESULT_LILY_HEART", false);
    }
    for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
        CreatePicture(m_Heart.aPicture[m], m_Heart.aLoader[m]);
        bool bDone = false;
        // The earlier entries are not kept: the two pictures stay in the lily until Release
        // unbinds it.
        Borrow(m_Heart.Lily, 0, m, m_Heart.aPicture[m], 0, &bDone);
    }
}

// The players are unbound before the textures are released, because the lily may still show the
// borrowed heart pictures. The background flag is cleared as well, so Draw shows nothing
// afterwards.
void CResult::Release()
{
    m_Bg.Unbind();
    m_Next.Unbind();
    m_Heart.Base.Unbind();
    m_Heart.Lily.Unbind();
    for (GeneralUI<1, 4>& player : m_aPlayer) {
        player.Unbind();
    }
    m_Banner.Unbind();
    for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
        m_aBanner[m].Release();
        m_aBanner[m].Init();
        m_aBannerLoader[m].Release();
        m_Heart.aPicture[m].Release();
        m_Heart.aPicture[m].Init();
        m_Heart.aLoader[m].Release();
    }
    m_Num.Release();
    m_Num.Init();
    m_NumLoader.Release();
    m_Set.Release();
    // Freed after the package set is released, since the package was loaded into this pool.
    GetGameMem()->FreePool(RESULT_POOL_NAME);
    m_bLayouts = 0;
    m_bBackground = 0;
}

void CResult::ReadTotals()
{
    // The cap keeps the damage within seven digits; the rank is worked out from the capped value
    // too.
    m_fDamage = std::min(GetStageTotalDamage(), RESULT_DAMAGE_CAP);
    m_iCombo = GetStageBestCombo();
    m_iDefeated = GetStageDefeated();
    m_iHits = GetStageHitsTaken();
    m_iVanishes = GetStageVanishes();
    CResultParty& party = GetResultParty();
    for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
        Member& member = m_aMember[m];
        if (member.iId < 0) {
            continue;
        }
        // These are the levels before the grant; the banners go on showing them until GrantMember
        // replaces them.
        member.aiLevel[0] = party.GetFormLevel(m, 0);
        if (member.bTwoForms != 0) {
            member.aiLevel[1] = party.GetFormLevel(m, 1);
        }
    }
    m_nChanged = 0;
    for (s32 i = 0; i < RESULT_MEDALS; ++i) {
        const s32 iNow = GetMedalCount(i);
        if (iNow == m_aiStartMedal[i]) {
            // -1 marks an unchanged medal, which GetMedalRow skips. A count going from 4 to 6
            // stores 2 instead.
            m_aiGain[i] = -1;
        } else {
            m_aiGain[i] = iNow - m_aiStartMedal[i];
            ++m_nChanged;
        }
    }
    m_iFirstMedal = 0;
}

void CResult::Start()
{
    // Every window, banner and button comes in at its own turn: the screen
    // shown again on the same layouts (the tower's next floor) starts as
    // bare as the first time, without the last result's banners.
    for (GeneralUI<1, 4>& player : m_aPlayer) {
        player.SetVisible(0, false);
    }
    m_Next.SetVisible(0, false);
    for (s32 k = 0; k < 2 * RESULT_MEMBERS; ++k) {
        m_Banner.SetVisible(k, false);
    }
    m_Heart.Base.SetVisible(0, false);
    m_Heart.Lily.SetVisible(0, false);
    PlayScreenSe("sys_ranking");
    m_iPainter = RESULT_PAINT_NONE;
    m_fAlpha = 0.0f;
    m_fAlphaStep = kAlphaIn;
    m_iState = RESULT_STATE_BG_IN;
    m_bFinished = 0;
    m_bLayouts = 1;
    // Must come before the rank, which is worked out from these totals.
    ReadTotals();
    m_iRank = CalcResultRank(m_iHits, m_fDamage, m_iVanishes, m_iCombo);
    // Trades the rank's picture into the entry the layout shows: rank 2 swaps entries 2 and 4.
    // RESULT_STATE_LEAVE makes the same swap again, which puts the original order back.
    m_aPlayer[RANK].SwapTextures(0, kRankEntry, m_iRank + kRankEntry);
    m_Heart.iState = 0;
    m_Bg.SetVisible(0, true);
    // Clip 1 is used when both members are present, clip 0 otherwise.
    m_Bg.Play(0, HasHeart() ? 1 : 0, false, true);
    if (m_pScreen != nullptr && m_pScreen->GetEntry(0) != nullptr) {
        // The still is taken here, so it must be handed over before Start; setting the pointer
        // later changes nothing until OnDisplayChanged runs.
        m_Bg.CopyTextureEntry(0, 0, m_pScreen, 0);
    }
    StopBgm(0);
    PlayBgm("bgm05", TakeBgmFade(), 0);
    m_bBackground = 1;
}

void CResult::OnDisplayChanged()
{
    if (m_bBackground != 0 && m_pScreen != nullptr && m_pScreen->GetEntry(0) != nullptr) {
        m_Bg.CopyTextureEntry(0, 0, m_pScreen, 0);
    }
}

// Works out each member's gain and prepares the count-up. It needs the rank and the levels that
// Start has already read; nothing is added to the party yet.
void CResult::StartExperience()
{
    CResultParty& party = GetResultParty();
    for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
        Member& member = m_aMember[m];
        if (member.iId < 0) {
            continue;
        }
        // The better form counts for each value separately, so damage and combo may come from
        // different forms. The forms are not added up.
        const f32 fDamage = std::max(party.GetFormStat(m, 0), party.GetFormStat(m, 1));
        const s32 iCombo = std::max(party.GetFormRecord(m, 0), party.GetFormRecord(m, 1));
        s32 iGain = CalcResultGain(m_iRank, fDamage, iCombo);
        iGain = s32(f32(iGain) * party.GetMemberExpRate(m));
        for (s32 f = 0; f < RESULT_FORMS; ++f) {
            member.aiLevelShown[f] = member.aiLevel[f];
            member.aiShown[f] = 0;
            member.aiTarget[f] = iGain;
            // The count takes about 90 updates. A gain of 42500 steps by 472 and reaches its
            // target on the 91st, because 90 steps make only 42480.
            member.aiStep[f] = iGain / 90;
        }
    }
}

// Grants one member's experience, then compares the levels read before and after to find out
// whether any form rose.
void CResult::GrantMember()
{
    CResultParty& party = GetResultParty();
    const s32 m = m_iGrantMember;
    Member& member = m_aMember[m];
    const s32 nForms = member.bTwoForms != 0 ? 2 : 1;
    s32 aiBefore[RESULT_FORMS] = {};
    for (s32 f = 0; f < nForms; ++f) {
        aiBefore[f] = party.GetFormLevel(m, f);
    }
    // Called once per member, not once per form, because the amount goes to both forms.
    party.AddMemberExperience(m, member.aiTarget[0]);
    bool bRose = false;
    for (s32 f = 0; f < nForms; ++f) {
        const s32 iAfter = party.GetFormLevel(m, f);
        if (iAfter != aiBefore[f]) {
            bRose = true;
            m_bLevelUp = 1;
            // Holds back the next member's grant so that the level-up voices do not start
            // together. Without a level-up the countdown stays below zero and the next member
            // follows on the next update.
            m_iCountdown = RESULT_LEVEL_UP_WAIT;
        }
        member.aiLevel[f] = iAfter;
    }
    for (s32 f = 0; f < RESULT_FORMS; ++f) {
        // Sets the shown value to the full gain, as the count-up may have been cut short by the
        // button or by another slot finishing first.
        member.aiShown[f] = member.aiTarget[f];
        member.aiLevelShown[f] = member.aiLevel[f];
    }
    if (bRose) {
        // A transformed member speaks from a slot 10 higher: id 3 uses slot 13.
        const s32 iVoice = member.iId + (party.IsMemberTransformed(m) ? kTransformedVoice : 0);
        PlayCharaSlotVoice(iVoice, kLevelUpVoiceLine + std::rand() % kLevelUpVoices);
    }
}

// Plays the heart in four steps, one step at most per call, and leaves iState at 4 for Update to
// see. An unbound lily passes each wait at once, so the sequence still ends.
void CResult::StepHeart()
{
    Heart& h = m_Heart;
    switch (h.iState) {
    case 0:
        h.Lily.SwapTextures(0, kPairEntry, m_iStartPairRank + kPairEntry);
        h.Base.Play(0, 0, false, true);
        h.Lily.Play(0, 0, false, true);
        h.Base.SetVisible(0, true);
        h.Lily.SetVisible(0, true);
        h.iNewPairRank = GetPairRank();
        PlayScreenSe("sys_love_up");
        h.iState = 1;
        break;
    case 1:
        if (ClipIsNot(h.Lily, 0, 0)) {
            // The first swap is undone before the second is made. With old rank 1 and new rank 2,
            // entries 5 and 6 trade back, then 5 and 7 trade. Without the undo, the final swap in
            // step 3 would leave 5 and 6 exchanged.
            h.Lily.SwapTextures(0, kPairEntry, m_iStartPairRank + kPairEntry);
            h.Lily.SwapTextures(0, kPairEntry, h.iNewPairRank + kPairEntry);
            h.iState = 2;
        }
        break;
    case 2:
        if (ClipIsNot(h.Lily, 0, 3)) {
            // The lily has gone from clip 3 to its last clip, so the base starts leaving along
            // with it.
            h.Base.Play(0, 2, false, true);
            h.iState = 3;
        }
        break;
    case 3:
        if (ClipEnded(h.Lily, 0)) {
            h.Lily.SwapTextures(0, kPairEntry, h.iNewPairRank + kPairEntry);
            h.Base.SetVisible(0, false);
            h.Lily.SetVisible(0, false);
            h.iState = 4;
        }
        break;
    default:
        break;
    }
    h.Base.Update(1.0f);
    h.Lily.Update(1.0f);
}

// Runs after the state step in every Update, so clips started by a state already advance in the
// same frame. The background moves by a fixed step, the windows, button and banners by the scaled
// one.
void CResult::StepPlayers()
{
    const f32 fStep = GetScaledFrameStep();
    m_Bg.Update(1.0f);
    for (GeneralUI<1, 4>& player : m_aPlayer) {
        player.Update(fStep);
    }
    m_Next.Update(fStep);
    m_Banner.Advance(fStep);
    // The level and the experience bar show in the form-0 windows only.
    for (s32 k = 1; k < 4; k += 2) {
        // Instances 1 and 3 are the form-1 windows. The scales go in between Advance and
        // ApplyMatrices so that this frame's matrices take them up.
        m_Banner.SetNodeScale(k, "j_lv_main", 0.0f, 0.0f, 0.0f);
        m_Banner.SetNodeScale(k, "j_exp_b_00", 0.0f, 0.0f, 0.0f);
    }
    m_Banner.ApplyMatrices();
    m_fAlpha = std::clamp(m_fAlpha + m_fAlphaStep, 0.0f, 1.0f);
    // The rolling digits settle into the real totals once the fade-in is complete, whatever state
    // the screen has reached by then.
    if (m_iPainter == RESULT_PAINT_ROLLING && m_fAlpha >= 1.0f) {
        m_iPainter = RESULT_PAINT_TOTALS;
    }
}

void CResult::Update()
{
    // Only the one state that runs in this update looks at the press; a press during a state that
    // does not read it is not remembered.
    const bool bDecide = (GetPadTrigger() & PAD_DECIDE) != 0;
    switch (m_iState) {
    case RESULT_STATE_BG_IN:
        if (ClipAtLeast(m_Bg, 0, 2)) {
            for (s32 i : {WINDOW_A, TITLE}) {
                m_aPlayer[i].Play(0, 0, false, true);
                m_aPlayer[i].SetVisible(0, true);
            }
            m_iPainter = RESULT_PAINT_ROLLING;
            m_iState = RESULT_STATE_WINDOW_IN;
        }
        break;
    case RESULT_STATE_WINDOW_IN:
        if (ClipIsNot(m_aPlayer[WINDOW_A], 0, 0)) {
            m_aPlayer[RANK].Play(0, 0, false, true);
            m_aPlayer[RANK].SetVisible(0, true);
            m_iCountdown = kRankWait;
            m_iState = RESULT_STATE_RANK_WAIT;
        }
        break;
    case RESULT_STATE_RANK_WAIT:
        // Tested after the decrement, so a wait of 8 ends on the ninth update.
        if (--m_iCountdown < 0) {
            PlayScreenSe("MENU_OPEN");
            PlayCharaSlotVoice(GetLeaderCharaNo(1), kRankVoiceLine + m_iRank);
            m_iState = RESULT_STATE_RANK_IN;
        }
        break;
    case RESULT_STATE_RANK_IN:
        if (ClipIsNot(m_aPlayer[RANK], 0, 0)) {
            m_Next.Play(0, 0, false, true);
            m_Next.SetVisible(0, true);
            PlayScreenSe("IMPROPER");
            m_iState = RESULT_STATE_NEXT_IN;
        }
        break;
    case RESULT_STATE_NEXT_IN:
        if (ClipIsNot(m_Next, 0, 0)) {
            m_iState = RESULT_STATE_TOTALS;
        }
        break;
    case RESULT_STATE_TOTALS:
        if (bDecide) {
            m_aPlayer[WINDOW_A].Play(0, 2, false, true);
            m_Next.Play(0, 2, false, true);
            // The totals fade while WINDOW_A plays its exit; the painter changes only when that
            // clip has ended.
            m_fAlphaStep = kAlphaWindowOut;
            PlayScreenSe("sys_pause");
            m_iState = RESULT_STATE_WINDOW_OUT;
        }
        break;
    case RESULT_STATE_WINDOW_OUT:
        if (ClipEnded(m_aPlayer[WINDOW_A], 0)) {
            m_aPlayer[WINDOW_A].SetVisible(0, false);
            m_aPlayer[WINDOW_B].SetVisible(0, true);
            m_aPlayer[WINDOW_B].Play(0, 0, false, true);
            for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
                if (m_aMember[m].iId < 0) {
                    continue;
                }
                for (s32 f = 0; f < (m_aMember[m].bTwoForms != 0 ? 2 : 1); ++f) {
                    m_Banner.SetVisible(2 * m + f, true);
                    m_Banner.Play(2 * m + f, 0, false, true);
                }
            }
            m_iState = RESULT_STATE_BANNER_IN;
            m_iPainter = RESULT_PAINT_GAINS;
            m_fAlphaStep = kAlphaGains;
            // Must run before the next draw, since PaintGains prints the targets it fills in.
            StartExperience();
        }
        break;
    case RESULT_STATE_BANNER_IN:
        if (ClipIsNot(m_aPlayer[WINDOW_B], 0, 0)) {
            // Cleared for each showing; a flag left from an earlier heart would make
            // RESULT_STATE_WAIT_END leave without waiting for the button.
            m_bHeartDone = 0;
            m_iState = RESULT_STATE_COUNT_UP;
        }
        break;
    case RESULT_STATE_COUNT_UP: {
        bool bPassed = false;
        for (Member& member : m_aMember) {
            if (member.iId < 0) {
                continue;
            }
            for (s32 f = 0; f < RESULT_FORMS; ++f) {
                member.aiShown[f] += member.aiStep[f];
                if (member.aiShown[f] >= member.aiTarget[f]) {
                    member.aiShown[f] = member.aiTarget[f];
                    bPassed = true;
                }
            }
        }
        // One slot reaching its target ends the count for everyone, and the button ends it early.
        // Either way the grant uses the full target, so skipping costs no experience.
        if (bPassed || bDecide) {
            // Zero makes the first grant happen on the next update, as the countdown is
            // decremented before the test.
            m_iCountdown = 0;
            m_iGrantMember = 0;
            m_bLevelUp = 0;
            m_fAlpha = 1.0f;
            m_iState = RESULT_STATE_GRANT;
        }
        break;
    }
    case RESULT_STATE_GRANT:
        if (--m_iCountdown < 0) {
            if (m_iGrantMember < RESULT_MEMBERS && m_aMember[m_iGrantMember].iId >= 0) {
                GrantMember();
            }
            ++m_iGrantMember;
            // Looks ahead, so the state moves on in the same update as the last member's grant,
            // without the level-up pause.
            if (m_iGrantMember >= RESULT_MEMBERS || m_aMember[m_iGrantMember].iId < 0) {
                if (m_bLevelUp != 0) {
                    StopBgm(0);
                    if (const s32 iBank = FindSoundBank(GetBgmBankName()); iBank >= 0) {
                        // The cue number carries the bank in its upper 16 bits and the cue in the
                        // lower ones: bank 3 gives 3 * 65536 + 52 = 196660.
                        PlayBgmCue((iBank << 16) | RESULT_LEVEL_UP_JINGLE, nullptr, 0);
                    }
                }
                // Read after all grants; without both members or without a changed pair rank the
                // heart states are skipped.
                m_iState = HasHeart() && GetPairRank() != m_iStartPairRank ? RESULT_STATE_HEART_ASK
                                                                           : RESULT_STATE_WAIT_END;
            }
        }
        break;
    case RESULT_STATE_HEART_ASK:
        if (bDecide) {
            m_Next.Play(0, 3, false, true);
            m_iState = RESULT_STATE_HEART;
        }
        break;
    case RESULT_STATE_HEART:
        StepHeart();
        if (m_Heart.iState >= 4) {
            m_bHeartDone = 1;
            m_iState = RESULT_STATE_WAIT_END;
        }
        break;
    case RESULT_STATE_WAIT_END:
        // After a heart the screen leaves by itself, as the player has already pressed the button
        // to start it.
        if (m_bHeartDone != 0 || bDecide) {
            for (s32 k = 0; k < 4; ++k) {
                if (m_Banner.IsVisible(k)) {
                    // The banners leave with clip 3, which has no follow-up; their clip 2 is
                    // linked back to clip 1.
                    m_Banner.Play(k, 3, false, true);
                }
            }
            for (s32 i : {TITLE, WINDOW_B, RANK}) {
                m_aPlayer[i].Play(0, 2, false, true);
            }
            m_fAlphaStep = kAlphaLeave;
            PlayScreenSe("sys_gamen_seni");
            m_iState = RESULT_STATE_LEAVE;
        }
        break;
    case RESULT_STATE_LEAVE:
        // Banner 0, the first member's form-0 window, stands for all the exits here.
        if (ClipEnded(m_Banner, 0)) {
            m_aPlayer[RANK].SwapTextures(0, kRankEntry, m_iRank + kRankEntry);
            m_bFinished = 1;
            // Only the layouts go: m_bBackground stays set, so the still remains on screen until
            // Release.
            m_bLayouts = 0;
            StopBgm(kMusicFade);
            m_iState = RESULT_STATE_DONE;
        }
        break;
    default:
        break;
    }
    StepPlayers();
}

f32 CResult::NodeScale(GeneralUIBase& player, s32 i, const char* pszNode)
{
    return player.GetNodeScale(i, pszNode).x;
}

// Draws text at a layout node, so it follows the window's animation. All text uses the one
// m_fAlpha, which lets a single step fade everything a painter prints.
void CResult::PaintAt(GeneralUIBase& player, s32 i, const char* pszNode, const char* pszText, s32 iFlags,
                      f32 fScale, f32 fScaleX)
{
    if (pszText == nullptr) {
        return;
    }
    Vector4 screen;
    ProjectToUiScreen(&screen, player.GetNodePosition(i, pszNode, true));
    DrawString(pszText, screen.x, screen.y, 1.0f, 1.0f, 1.0f, m_fAlpha, fScaleX, fScale, iFlags, 0.0f, kTextSpacing,
               kTextSpacing);
}

void CResult::PaintRolling()
{
    GeneralUIBase& window = m_aPlayer[WINDOW_A];
    const f32 fScale = NodeScale(window, 0, "font_00");
    for (s32 i = 0; i < RESULT_TOTALS; ++i) {
        char szText[kTextBytes];
        std::snprintf(szText, sizeof(szText), "%d", GetTotal(i));
        // Replaces each character by a random digit but keeps the length: 1234 rolls as four
        // digits.
        for (char* p = szText; *p != '\0'; ++p) {
            *p = char('0' + m_RollingDigits.NextByte() % 10);
        }
        char szNode[32];
        std::snprintf(szNode, sizeof(szNode), "font_%02d", i);
        PaintAt(window, 0, szNode, szText, kRightMiddle, fScale, fScale);
    }
}

void CResult::PaintTotals()
{
    GeneralUIBase& window = m_aPlayer[WINDOW_A];
    const f32 fScale = NodeScale(window, 0, "font_00");
    for (s32 i = 0; i < RESULT_TOTALS; ++i) {
        char szText[kTextBytes];
        std::snprintf(szText, sizeof(szText), i == 0 ? "%9d" : "%3d", GetTotal(i));
        char szNode[32];
        std::snprintf(szNode, sizeof(szNode), "font_%02d", i);
        PaintAt(window, 0, szNode, szText, kRightMiddle, fScale, fScale);
    }
    const char* pszUnit = GetHelpText("RESULT", 0);
    for (s32 k = 0; k < RESULT_MEDAL_ROWS; ++k) {
        const s32 iMedal = GetMedalRow(k);
        if (iMedal < 0) {
            break;
        }
        char szNode[32];
        const char* pszName = GetTableText(kMedalNameTable, "MEDAL_ENEMY_NAME", iMedal);
        if (pszName != nullptr) {
            const f32 fWidth = MeasureStringWidth(pszName, fScale);
            // Narrows a long name to 150 units and keeps its height. The width was measured at
            // fScale, so at scale 0.8 a width of 200 gives 0.8 * 150 / 200 = 0.6.
            const f32 fScaleX = fWidth > kMedalNameWidth ? fScale * kMedalNameWidth / fWidth : fScale;
            // The five totals use nodes font_00 to font_04, so row 0 has its name at font_05 and
            // its count at font_06, and row 5 ends at font_16.
            std::snprintf(szNode, sizeof(szNode), "font_%02d", 5 + 2 * k);
            PaintAt(window, 0, szNode, pszName, kLeftMiddle, fScale, fScaleX);
        }
        char szText[kTextBytes];
        std::snprintf(szText, sizeof(szText), "%3d%s", m_aiGain[iMedal], pszUnit != nullptr ? pszUnit : "");
        std::snprintf(szNode, sizeof(szNode), "font_%02d", 6 + 2 * k);
        PaintAt(window, 0, szNode, szText, kRightMiddle, fScale, fScale);
    }
}

void CResult::PaintGains()
{
    for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
        if (m_aMember[m].iId < 0) {
            continue;
        }
        char szText[kTextBytes];
        // Prints the full gain from the start, not the counted value in aiShown.
        std::snprintf(szText, sizeof(szText), "+%d", m_aMember[m].aiTarget[0]);
        const f32 fScale = NodeScale(m_Banner, 2 * m, "font_00");
        PaintAt(m_Banner, 2 * m, "font_00", szText, kCentred, fScale, fScale);
    }
}

void CResult::DrawNumbers()
{
    SetFont(0);
    switch (m_iPainter) {
    case RESULT_PAINT_ROLLING: PaintRolling(); break;
    case RESULT_PAINT_TOTALS: PaintTotals(); break;
    case RESULT_PAINT_GAINS: PaintGains(); break;
    default: break;
    }
}

// Textures are changed per instance just around its draw call and put back at once, so the next
// draw starts from the layout's own entries.
void CResult::DrawBanners()
{
    CResultParty& party = GetResultParty();
    for (s32 m = 0; m < RESULT_MEMBERS; ++m) {
        const Member& member = m_aMember[m];
        if (member.iId < 0) {
            continue;
        }
        // For a transformed member the two pictures change places, so the form in play appears in
        // the first window, the one with the level.
        const bool bSwapForms = member.iId < 8 && party.IsMemberTransformed(m);
        for (s32 f = 0; f < (member.bTwoForms != 0 ? 2 : 1); ++f) {
            const s32 i = 2 * m + f;
            if (!m_Banner.IsVisible(i)) {
                continue;
            }
            bool bPicture = false;
            TextureEntry* pOwnPicture =
                Borrow(m_Banner, i, kBannerEntry, m_aBanner[m], bSwapForms ? 1 - f : f, &bPicture);
            bool bTens = false;
            bool bOnes = false;
            TextureEntry* pOwnTens = nullptr;
            TextureEntry* pOwnOnes = nullptr;
            if (f == 0) {
                // The lower bound keeps the remainders below from giving a negative entry. Level
                // 47 takes pictures 4 and 7 of the number texture.
                const s32 iLevel = std::max(member.aiLevelShown[0], 0);
                pOwnTens = Borrow(m_Banner, i, kTensEntry, m_Num, (iLevel / 10) % 10, &bTens);
                pOwnOnes = Borrow(m_Banner, i, kOnesEntry, m_Num, iLevel % 10, &bOnes);
                m_Banner.SwapTextures(i, 5, 10);
                m_Banner.SwapTextures(i, 7, 11);
            }
            m_Banner.DrawInstance(i);
            if (f == 0) {
                // Repeating the two swaps restores the order they had before the draw.
                m_Banner.SwapTextures(i, 7, 11);
                m_Banner.SwapTextures(i, 5, 10);
                if (bOnes) {
                    m_Banner.ReplaceTextureEntry(i, kOnesEntry, pOwnOnes);
                }
                if (bTens) {
                    m_Banner.ReplaceTextureEntry(i, kTensEntry, pOwnTens);
                }
            }
            if (bPicture) {
                m_Banner.ReplaceTextureEntry(i, kBannerEntry, pOwnPicture);
            }
        }
    }
}

// Later calls cover earlier ones: numbers lie over windows and banners, the heart over the
// numbers, and the button over everything.
void CResult::Draw()
{
    if (m_bBackground != 0) {
        m_Bg.Draw();
    }
    if (m_bLayouts == 0) {
        return;
    }
    for (GeneralUI<1, 4>& player : m_aPlayer) {
        player.Draw();
    }
    DrawBanners();
    DrawNumbers();
    m_Heart.Base.Draw();
    m_Heart.Lily.Draw();
    m_Next.Draw();
}

CResult& GetResult()
{
    // Built on the first call and kept until the program ends, so all callers share the same
    // state.
    static CResult s_result;
    return s_result;
}

void SetResultScreenTexture(CTexture* pTexture) { GetResult().SetScreenTexture(pTexture); }
void NotifyResultDisplayChanged() { GetResult().OnDisplayChanged(); }

}  // namespace ActUiCtrl
