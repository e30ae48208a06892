// A story character's portrait: loading, expressions, motions, lip-sync and
// the effect widget it carries.
#include "adv/adv_character.h"

#include <cstdio>
#include <cstring>

#include "adv/adv_character_expr.h"
#include "adv/adv_effect_layer.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "system/cgamemem.h"

namespace {

constexpr const char* ADV_CHAR_PACK = "ADV_MP";
constexpr const char* ADV_CHAR_POOL = "mp_model";
// Times in milliseconds handed to the portrait: the blend into a motion, then the lead and tail of
// a lip-sync.
constexpr s32 ADV_MOTION_BLEND_MS = 300;
constexpr s32 ADV_LIPSYNC_LEAD_MS = 100;
constexpr s32 ADV_LIPSYNC_TAIL_MS = 300;

}  // namespace

// AdvSideFolderOf gives an empty string when a path does not fit, so the buffer must be able to
// hold the longest registry path.
static_assert(sizeof(CAdvCharacter::szSideFolder) >= FNAME_PATH_BYTES);

// Gives the package path without its extension: a/b.cat becomes a/b. A dot in a folder name does
// not count, so a.x/b stays whole, and neither does one that starts the last element, as in
// a/.cat. A null, empty or too long path gives an empty string, and a buffer of size zero is not
// written.
void AdvSideFolderOf(const char* pszPackPath, char* pszOut, size_t uOut)
{
    if (uOut == 0) {
        return;
    }
    pszOut[0] = '\0';
    const size_t uLen = pszPackPath != nullptr ? std::strlen(pszPackPath) : 0;
    if (uLen == 0 || uLen >= uOut) {
        return;
    }
    // The extension is the part after the last dot of the last path element.
    const char* pSlash = std::strrchr(pszPackPath, '/');
    const char* pDot = std::strrchr(pszPackPath, '.');
    const size_t uKeep = pDot != nullptr && (pSlash == nullptr || pDot > pSlash + 1)
                             ? static_cast<size_t>(pDot - pszPackPath)
                             : uLen;
    std::memcpy(pszOut, pszPackPath, uKeep);
    pszOut[uKeep] = '\0';
}

bool IsUiStateEnd(CMenuBaseUi* pUi)
{
    return pUi->IsStateEnd();
}

// -1 stands for none, and the counts of 0 make SetExpression and PlayMotion refuse every index
// until Build has filled them. The effect widget is let go without being stopped.
void CAdvCharacter::Clear()
{
    pack.Init();
    pack.MakeBuff(1);
    portrait.Clear();
    bShown = 0;
    bClockStarted = 0;
    bUseMotions = 0;
    nListIndex = -1;
    nModel = -1;
    nPose = -1;
    nLayerCount = 0;
    nMotionCount = 0;
    nExprCount = 0;
    nCurMotion = -1;
    nCurExpr = -1;
    nPlacement = -1;
    nBaseFace = 0;
    nFadeState = -1;
    nFadeFrames = 0;
    nMoveState = -1;
    nMoveFrames = 0;
    fFadeTime = 0.0f;
    fMoveTime = 0.0f;
    fShiftX = 0.0f;
    rcCur = {};
    rcFrom = {};
    rcTo = {};
    rcDraw = {};
    pEffectUi = nullptr;
    bExprRestore = 0;
    szSideFolder[0] = '\0';
}

CatAssetInfo* CAdvCharacter::GetPack()
{
    return pack.GetAssetInfo(ADV_CHAR_PACK);
}

// Queues the package of a model and pose, such as MP03 and POSE01 for 3 and 1. The fields are
// written after the load was queued, so a failed request leaves the earlier model, pose and folder
// in place.
bool CAdvCharacter::RequestLoad(s32 nModelNo, s32 nPoseNo, s32 nIndex)
{
    char szModel[32];
    char szPose[32];
    std::snprintf(szModel, sizeof(szModel), "MP%02d", nModelNo);
    std::snprintf(szPose, sizeof(szPose), "POSE%02d", nPoseNo);
    const FnameEntry* pEntry = FindFilePath("ADV", szModel, szPose);
    if (pEntry == nullptr || !QueueCatLoad(pEntry, GetPack(), GetGameMem()->GetPool(ADV_CHAR_POOL))) {
        return false;
    }
    AdvSideFolderOf(pEntry->szPath, szSideFolder, sizeof(szSideFolder));
    nListIndex = static_cast<s16>(nIndex);
    nModel = static_cast<s16>(nModelNo);
    nPose = static_cast<s16>(nPoseNo);
    return true;
}

// Needs the loaded package, plus nModel and szSideFolder from RequestLoad. bUseMotions must be set
// beforehand: with 0 no motion is taken over and PlayMotion refuses every number.
void CAdvCharacter::Build()
{
    CatAssetInfo* pPack = GetPack();
    CatCreateObjects(pPack);
    s32 nModelSize = 0;
    s32 nTexSize = 0;
    const void* pModel = CatFindData(pPack, "MODEL", 0, &nModelSize);
    const void* pTex = CatFindData(pPack, "TEX", 0, &nTexSize);
    portrait.Load(pModel, nModelSize, pTex, nTexSize, szSideFolder[0] != '\0' ? szSideFolder : nullptr);
    nLayerCount = static_cast<s16>(portrait.GetLayerCount());

    nMotionCount = static_cast<s16>(bUseMotions != 0 ? CatCountData(pPack, "ANIM") : 0);
    portrait.AllocMotions(nMotionCount);
    for (s32 i = 0; i < nMotionCount; ++i) {
        s32 nSize = 0;
        const void* pAnim = CatFindData(pPack, "ANIM", i, &nSize);
        // The position in the package becomes the motion number, which PlayMotion also uses to
        // look up the expression.
        portrait.SetMotion(pAnim, nSize, i);
    }
    // The portrait holds its own copies from here on.
    pack.Release();
    // Freed after the package that was loaded into it. The pool has one fixed name for all
    // characters, so no other character's package should be waiting in it.
    GetGameMem()->FreePool(ADV_CHAR_POOL);
    nExprCount = static_cast<s16>(AdvGetExprCount(nModel));
}

void CAdvCharacter::Release()
{
    portrait.Release();
    pack.Release();
    GetGameMem()->FreePool(ADV_CHAR_POOL);
}

// ---- expressions and motions

void CAdvCharacter::SetExpression(s32 n, bool bForced)
{
    // An unforced change is refused while a motion runs. The range check also stops the -1 that
    // ReapplyExpression passes when no expression was set yet.
    if (n < 0 || n >= nExprCount || (!bForced && !portrait.IsMotionIdle())) {
        return;
    }
    if (!AdvApplyExpression(portrait, nModel, n)) {
        return;
    }
    // Recorded once the expression was applied, so a failure keeps the former number and base
    // face.
    nCurExpr = static_cast<s16>(n);
    nBaseFace = AdvGetExpr(nModel, n)->nBaseFace;
}

void CAdvCharacter::ReapplyExpression()
{
    SetExpression(nCurExpr, false);
}

void CAdvCharacter::PlayMotion(s32 m)
{
    if (m < 0 || m >= nMotionCount) {
        return;
    }
    // A motion the table does not list brings no expression.
    const s32 nExpr = AdvGetMotionExpr(nModel, nPose, m);
    if (nExpr >= 0) {
        // Forced, because a motion that is still running would otherwise block the expression of
        // the new one.
        SetExpression(nExpr, true);
    }
    portrait.PlayMotion(m, ADV_MOTION_BLEND_MS, 0);
    nCurMotion = static_cast<s16>(m);
    bExprRestore = 1;
}

bool CAdvCharacter::IsMotionIdle() const
{
    return portrait.IsMotionIdle();
}

// ---- lip-sync

void CAdvCharacter::StartLipSync(const void* pEnvelope, u32 uSize)
{
    // A base face of 0 takes no lip-sync. Clear sets 0 as well, so the mouth stays still until an
    // expression has been applied.
    if (nBaseFace != 0) {
        portrait.PlayLipSync(pEnvelope, uSize, ADV_LIPSYNC_LEAD_MS, ADV_LIPSYNC_TAIL_MS);
    }
}

void CAdvCharacter::StopLipSync()
{
    portrait.StopLipSync();
}

void CAdvCharacter::HoldLipSync()
{
    portrait.HoldLipSync();
}

void CAdvCharacter::ResumeLipSync()
{
    portrait.ResumeLipSync();
}

// ---- effect widget

void CAdvCharacter::AttachEffect(CAdvEffectUi* pUi)
{
    // The widget is not owned: Release does not delete it and UpdateEffect goes on using the
    // pointer, so it has to stay alive until AttachEffect(nullptr) or Clear.
    pEffectUi = pUi;
    if (pUi != nullptr) {
        pUi->Play();
    }
}

void CAdvCharacter::UpdateEffect(f32 fStep)
{
    if (pEffectUi != nullptr) {
        pEffectUi->Update(fStep);
    }
}
