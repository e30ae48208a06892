// CEff3DCtrl_New: the model-effect container, its packs and its passes.
#include <cstdio>
#include <cstring>

#include "actor/ceffect3d.h"
#include "data/fname_registry.h"
#include "data/loader.h"
#include "graphics/ctexture.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/render_state.h"
#include "system/cgamemem.h"
#include "system/fixed_arena.h"
#include "system/name_hash.h"

namespace {

// Passed to both ArenaAlloc in Init and ArenaFree in Release; the two must name the same arena.
constexpr s32 kCeff3dctrlListArena = 0;  // the list block comes from fixed arena 0
constexpr size_t kNameSize = 64;

CEff3DCtrl_New g_Eff3DCtrl;

// Name of model m of section 0: the name-table name, else the section's own.
const char* ModelName(const CatAssetInfo* pPack, s32 m)
{
    if (const char* psz = CatGetFileName(pPack, CAT_SECTION_MODEL, m)) {
        return psz;
    }
    // Starts as null so that a lookup which writes nothing shows up as a model without a name,
    // which SetupEffect and Play both skip.
    const char* pszName = nullptr;
    CatGetFile(pPack, m, CAT_SECTION_MODEL, nullptr, &pszName);
    return pszName;
}

}  // namespace

CEff3DCtrl_New* GetEff3DCtrl() { return &g_Eff3DCtrl; }

void ParseEffectExtra(const u8* pExtra, size_t uSize, s32* pnBase, s32* pn2DLayer)
{
    s32 nBase = 0;
    // A leading "-" gives -1 whatever follows it; the digits behind it are not read.
    if (pExtra != nullptr && uSize > 0 && pExtra[0] == '-') {
        nBase = -1;
    } else if (pExtra != nullptr) {
        // The number ends at the first non-digit or after three characters: " 12" gives 12, "7 x"
        // gives 7 and "1234" gives 123.
        const size_t uDigits = uSize < 3 ? uSize : 3;
        size_t i = 0;
        while (i < uDigits && pExtra[i] == ' ') {
            ++i;
        }
        for (; i < uDigits && pExtra[i] >= '0' && pExtra[i] <= '9'; ++i) {
            nBase = nBase * 10 + (pExtra[i] - '0');
        }
    }
    // A record of fewer than six bytes counts as 2-D even when its number is readable.
    const bool b3D = pExtra != nullptr && uSize >= 6 && pExtra[4] == '3' && pExtra[5] == 'D';
    if (pnBase != nullptr) {
        *pnBase = nBase;
    }
    if (pn2DLayer != nullptr) {
        *pn2DLayer = b3D ? 0 : 1;
    }
}

CEff3DCtrl_New::CEff3DCtrl_New()
{
    ClearState();
    Mat44Zero(&m_mOrthoView);
    Mat44Zero(&m_mOrthoProjection);
    // Must be null before the first Init, which allocates the list block only when it finds none.
    m_pListBlock = nullptr;
    m_bPause = 0;
}

CEff3DCtrl_New::~CEff3DCtrl_New() = default;

// The same name keys the memory pool and the pack record of slot i, so everything that looks up
// either one has to build the name here.
void CEff3DCtrl_New::GetPackName(s32 i, char* pszOut, size_t uSize)
{
    std::snprintf(pszOut, uSize, "MODEL_EFFECT_3D_INFO_%d", i);
}

void CEff3DCtrl_New::ClearState()
{
    for (s32 i = 0; i < EFF3D_COUNT; ++i) {
        m_aPair[i] = Pair{0, 0, 0, 0};
        // Owner -1 equals no pair index, and pack slot -1 makes GetPack answer null, so cleared
        // entries are passed over without a flag of their own.
        m_anPackOwner[i] = -1;
        m_aSlot[i] = Slot{-1, 0, 0};
    }
    m_nPairs = 0;
    m_nPacksRequested = 0;
    m_nEffectsBuilt = 0;
}

void CEff3DCtrl_New::Init(s32 nCapacity, CCast** pArray, s32 nIgnored)
{
    (void)nCapacity, (void)pArray, (void)nIgnored;
    ClearState();
    char szName[kNameSize];
    for (s32 i = 0; i < EFF3D_COUNT; ++i) {
        GetPackName(i, szName, sizeof(szName));
        CGameMem* pMem = GetGameMem();
        pMem->CreatePool(szName);
        pMem->AllocDataArea(szName, EFF3D_DATA_AREA, 16);
        pMem->AllocModelArea(szName, EFF3D_MODEL_AREA, 16);
        pMem->AllocTextureArea(szName, EFF3D_TEXTURE_AREA, 16);
    }
    for (CEffect3D_New& e : m_aEffect) {
        e.Reset();
    }
    m_defaultParams = Effect3DParams();
    // A second Init without a Release in between reuses the block it already holds instead of
    // taking another from the arena.
    if (m_pListBlock == nullptr) {
        m_pListBlock = ArenaAlloc(kCeff3dctrlListArena, CalcArraySize(EFF3D_COUNT), 16, "Eff3D list");
    }
    // If the arena gave no block, the list is set up with capacity 0 rather than with three places
    // and a null array.
    CCasts::Init(m_pListBlock != nullptr ? EFF3D_COUNT : 0, static_cast<CCast**>(m_pListBlock), 0);
    m_Packs.MakeBuff(EFF3D_COUNT);
    // Leaves each effect object marked finished and not playing; SetParams takes the finished mark
    // off again when Play picks the object.
    StopAll();
    m_OrthoCamera.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_ORTHO);
    // The box is 480 - (-480) = 960 wide and 272 - (-272) = 544 high, so the origin of layer 1
    // effects lies in the middle of the picture, not in a corner.
    m_OrthoCamera.SetOrthoBox(-480.0f, 480.0f, 272.0f, -272.0f);
    m_OrthoCamera.SetPosition(Vector4(0.0f, 0.0f, 200.0f, 1.0f));
    m_bPause = 0;
}

void CEff3DCtrl_New::Release()
{
    // The effects go first, because their model rows were set up from models and textures of the
    // packs whose pools are freed below.
    for (CEffect3D_New& e : m_aEffect) {
        e.Release();
    }
    char szName[kNameSize];
    for (s32 i = 0; i < EFF3D_COUNT; ++i) {
        GetPackName(i, szName, sizeof(szName));
        GetGameMem()->FreePool(szName);
    }
    m_Packs.Release();
    CCasts::Release();
    // Given back only after CCasts::Release, since the block is the list's array. Nulling the
    // pointer makes the next Init allocate afresh.
    if (m_pListBlock != nullptr) {
        ArenaFree(kCeff3dctrlListArena, m_pListBlock);
        m_pListBlock = nullptr;
    }
    ClearState();
}

void CEff3DCtrl_New::RegisterModel(u32 uModelKey, u32 uEffectKey)
{
    s32 iFree = -1;
    for (s32 i = 0; i < EFF3D_COUNT; ++i) {
        const Pair& p = m_aPair[i];
        // The test for non-zero keys keeps an empty slot from passing as a registered pair when
        // both keys are 0.
        if (p.uModelKey == uModelKey && p.uEffectKey == uEffectKey && (uModelKey | uEffectKey) != 0) {
            return;  // already registered
        }
        if (iFree < 0 && p.uModelKey == 0 && p.uEffectKey == 0) {
            iFree = i;
        }
    }
    if (iFree < 0) {
        return;  // all three taken
    }
    m_aPair[iFree] = Pair{uModelKey, uEffectKey, 0, 0};
    // The count is the index of the last complete pair plus one, so loops up to m_nPairs can also
    // meet an incomplete pair in a lower slot. A pair with one zero key takes a slot but does not
    // raise the count itself.
    m_nPairs = 0;
    for (s32 i = 0; i < EFF3D_COUNT; ++i) {
        if (m_aPair[i].uModelKey != 0 && m_aPair[i].uEffectKey != 0) {
            m_nPairs = i + 1;
        }
    }
}

s32 CEff3DCtrl_New::ClaimPackSlot(s32 p, CatAssetInfo** ppPack, GameMemPool** ppPool)
{
    if (m_nPacksRequested >= EFF3D_COUNT) {
        return -1;  // three packs at most: nothing is written past them
    }
    // Slots are handed out in rising order and not given back one by one; the counter is both the
    // number in use and the next free index.
    const s32 k = m_nPacksRequested++;
    char szName[kNameSize];
    GetPackName(k, szName, sizeof(szName));
    // This link outlives the request: RequestLoads recounts slots by it, and BuildModelEffects
    // finds the pair's packs through it once they are loaded.
    m_anPackOwner[k] = p;
    if (ppPack != nullptr) {
        *ppPack = m_Packs.GetAssetInfo(szName);
    }
    if (ppPool != nullptr) {
        *ppPool = GetGameMem()->GetPool(szName);
    }
    return k;
}

bool CEff3DCtrl_New::RequestModelPacks(s32 p, CTask* pLoader)
{
    const Pair& pair = m_aPair[p];
    const u32 uGroup = CalcNameHash("EFFECT");
    const u32 uTag = CalcNameHash("MODELEFFECT");
    const s32 n = CountFnameEntriesByKey(uGroup, pair.uModelKey, uTag, pair.uEffectKey);
    bool bQueued = false;
    for (s32 i = 0; i < n; ++i) {
        CatAssetInfo* pPack = nullptr;
        GameMemPool* pPool = nullptr;
        // The slot is claimed before the file is looked up, so when the slots run out the pair's
        // remaining files are left out.
        if (ClaimPackSlot(p, &pPack, &pPool) < 0) {
            break;
        }
        const FnameEntry* pEntry = FindFilePathByKey(uGroup, pair.uModelKey, uTag, pair.uEffectKey, i);
        bQueued |= RequestCatLoad(pLoader, pEntry, pPack, pPool);
    }
    // Set even when no file matched or the slots ran out, so a later RequestLoads does not ask for
    // this pair again until ClearState.
    m_aPair[p].bRequested = 1;
    return bQueued;
}

bool CEff3DCtrl_New::RequestLoads(CTask* pLoader)
{
    // Both counters restart on each call. With m_nEffectsBuilt at 0, Play finds nothing until
    // BuildEffects has run again.
    m_nPacksRequested = 0;
    m_nEffectsBuilt = 0;
    bool bQueued = false;
    for (s32 p = 0; p < m_nPairs; ++p) {
        // A pair requested earlier keeps its slots and is only counted. If pair 0 owns slots 0 and
        // 1, the count reaches 2 and a new pair 1 claims slot 2 instead of overwriting a loaded
        // pack.
        if (m_aPair[p].bRequested != 0) {
            for (s32 k = 0; k < EFF3D_COUNT; ++k) {
                m_nPacksRequested += m_anPackOwner[k] == p ? 1 : 0;
            }
        } else {
            bQueued |= RequestModelPacks(p, pLoader);
        }
    }
    return bQueued;
}

CatAssetInfo* CEff3DCtrl_New::GetPack(s32 i)
{
    if (i < 0 || i >= EFF3D_COUNT) {
        return nullptr;
    }
    char szName[kNameSize];
    GetPackName(i, szName, sizeof(szName));
    return m_Packs.HasPack(szName) ? m_Packs.GetAssetInfo(szName) : nullptr;
}

void CEff3DCtrl_New::BuildEffects()
{
    m_nPacksRequested = 0;
    m_nEffectsBuilt = 0;
    // Objects are created for all present packs before any effect is set up, because
    // BuildModelEffects passes over a pack whose bBuilt is still 0.
    for (s32 k = 0; k < EFF3D_COUNT; ++k) {
        if (CatAssetInfo* pPack = GetPack(k)) {
            CatCreateObjects(pPack);
        }
    }
    for (s32 p = 0; p < m_nPairs; ++p) {
        BuildModelEffects(p);
    }
}

void CEff3DCtrl_New::BuildModelEffects(s32 p)
{
    for (s32 k = 0; k < EFF3D_COUNT; ++k) {
        if (m_anPackOwner[k] != p) {
            continue;
        }
        CatAssetInfo* pPack = GetPack(k);
        ++m_nPacksRequested;
        if (pPack == nullptr || pPack->bBuilt == 0) {
            continue;  // not loaded, or refused when it was read
        }
        const s32 nModels = CatGetModelCount(pPack, nullptr);
        // The limit spans all packs and pairs: with two models in each of two packs, the first
        // pack fills effects 0 and 1, the second gives effect 2, and its other model is dropped.
        for (s32 m = 0; m < nModels && m_nEffectsBuilt < EFF3D_COUNT; ++m) {
            const u8* pExtra = CatGetFileExtra(pPack, CAT_SECTION_MODEL, m);
            s32 nBase = 0;
            s32 n2D = 1;
            ParseEffectExtra(pExtra, CatGetFileExtraSize(pPack, CAT_SECTION_MODEL, m), &nBase, &n2D);
            m_aSlot[m_nEffectsBuilt] = Slot{k, m, nBase};
            SetupEffect(m_nEffectsBuilt, pPack, k, m, n2D);
            ++m_nEffectsBuilt;
        }
    }
    m_aPair[p].bBuilt = 1;
}

void CEff3DCtrl_New::SetupEffect(s32 iSlot, CatAssetInfo* pPack, s32 iPack, s32 iModel, s32 n2DLayer)
{
    (void)iPack;
    if (iSlot < 0 || iSlot >= EFF3D_COUNT) {
        return;
    }
    const char* pszName = ModelName(pPack, iModel);
    // The slot still counts as built; Play meets the same missing name and moves on to the next
    // slot.
    if (pszName == nullptr) {
        return;
    }
    // The instance gets room for the largest joint count of the pack's motions.
    s32 nJoints = 0;
    // The motions of the whole pack are counted, not just this model's: joint counts of 20, 35 and
    // 28 reserve room for 35, so Play can switch motions without a new setup.
    const s32 nMotions = CatGetMotionCount(pPack, nullptr);
    for (s32 i = 0; i < nMotions; ++i) {
        if (const CKmo* pMotion = CatGetMotion(pPack, i)) {
            nJoints = pMotion->GetJointCount() > nJoints ? pMotion->GetJointCount() : nJoints;
        }
    }
    CModelSetup setup;
    setup.nRow = 0;
    setup.pModel = CatFindModel(pPack, pszName, 0);
    setup.nAttach = 0;
    setup.pTextureSet = CatFindTexture(pPack, pszName, 0);
    setup.nRestart = 0;
    setup.nNodeCount = nJoints;
    setup.nUseNodeCount = 1;
    setup.pMatAnim = static_cast<const MatAnimRecord*>(CatFindMatAnim(pPack, nullptr, 0, nullptr));
    m_aEffect[iSlot].Setup(setup, 0, 0, n2DLayer);
}

// Searches the built effects in slot order and starts the first whose base plus motion number
// equals the request. With base 10, a request for 12 plays "<model>_2". The answer is false when
// no motion fits. Playing an effect that is already running restarts the same object, as each
// model has just one.
bool CEff3DCtrl_New::Play(const Effect3DParams& request, bool bLoop)
{
    char szMotion[kNameSize + 16];
    for (s32 k = 0; k < m_nEffectsBuilt; ++k) {
        const Slot& slot = m_aSlot[k];
        CatAssetInfo* pPack = GetPack(slot.iPack);
        const char* pszName = pPack != nullptr ? ModelName(pPack, slot.iModel) : nullptr;
        if (pszName == nullptr) {
            continue;
        }
        // The pack's motion total is only an upper bound for n, since the motions may belong to
        // several models; numbers without a motion are skipped.
        const s32 nMotions = CatGetMotionCount(pPack, nullptr);
        for (s32 n = 0; n < nMotions; ++n) {
            std::snprintf(szMotion, sizeof(szMotion), "%s_%d", pszName, n);
            CKmo* pMotion = CatFindMotion(pPack, szMotion, 0);
            if (pMotion == nullptr || slot.nBase + n != request.nEffect) {
                continue;
            }
            CEffect3D_New& e = m_aEffect[k];
            e.SetParams(request);
            e.SetMotion(pMotion, request, bLoop);
            e.PlayMatAnim(static_cast<const MatAnimRecord*>(CatFindMatAnim(pPack, szMotion, 0, nullptr)), request);
            e.Start();
            // List position and effect index are kept equal, which StopEffect relies on to find
            // the entry.
            SetAt(&e, k);
            return true;
        }
    }
    return false;
}

void CEff3DCtrl_New::StopEffect(s32 i)
{
    if (i < 0 || i >= EFF3D_COUNT) {
        return;
    }
    m_aEffect[i].Stop();
    // The entry is removed only if it really is this effect, so stopping one that is not listed
    // leaves the list alone.
    if (ValidIndex(i) && Get(i) == &m_aEffect[i]) {
        RemoveAt(i);
    }
}

void CEff3DCtrl_New::StopAll()
{
    for (s32 i = 0; i < EFF3D_COUNT; ++i) {
        StopEffect(i);
    }
}

void CEff3DCtrl_New::HideAll()
{
    for (s32 i = 0; i < m_nCapacity; ++i) {
        auto* p = static_cast<CEffect3D_New*>(Get(i));
        // Only playing effects are hidden; one started after this call is visible.
        if (p != nullptr && p->TestBit(EFF3D_PLAYING)) {
            p->SetBit(EFF3D_HIDDEN);
        }
    }
}

void CEff3DCtrl_New::ShowAll()
{
    for (s32 i = 0; i < m_nCapacity; ++i) {
        if (auto* p = static_cast<CEffect3D_New*>(Get(i))) {
            p->ClearBit(EFF3D_HIDDEN);
        }
    }
}

void CEff3DCtrl_New::UpdateAll(f32 fDt)
{
    if (m_bPause == 0) {
        for (s32 i = 0; i < m_nCapacity; ++i) {
            auto* p = static_cast<CEffect3D_New*>(Get(i));
            if (p == nullptr) {
                continue;
            }
            p->Update(fDt);
            // Effects are stopped in Calc or by StopEffect, and one that ended in Calc leaves the
            // list here, on the next unpaused update.
            if (p->TestBit(EFF3D_FINISHED)) {
                RemoveAt(i);
            }
        }
    }
    m_OrthoCamera.Update();
}

void CEff3DCtrl_New::CalcAll()
{
    if (m_bPause == 0) {
        CCasts::CalcAll();
    }
    // Fetched even while paused, so that DrawAll2D follows the camera, which UpdateAll also keeps
    // updating during a pause.
    m_OrthoCamera.GetView(&m_mOrthoView);
    m_OrthoCamera.GetProjection(&m_mOrthoProjection);
}

void CEff3DCtrl_New::DrawLayer(s32 n2DLayer, const Matrix44& view, const Matrix44& projection)
{
    for (s32 i = 0; i < m_nCapacity; ++i) {
        auto* p = static_cast<CEffect3D_New*>(Get(i));
        if (p == nullptr || p->TestBit(EFF3D_HIDDEN) || p->Get2DLayer() != n2DLayer) {
            continue;
        }
        // A stopped effect waiting for its removal draws nothing, its
        // outline pass included.
        if (!p->TestBit(EFF3D_PLAYING)) {
            continue;
        }
        p->Draw(view, projection);
        if (p->TestFlag(CAST_FLAG_SECOND_PASS)) {
            p->DrawSecondPass(view, projection);
        }
    }
}

void CEff3DCtrl_New::DrawAll()
{
    // Depth writes are off only for the effects; both draw passes put depth writing and render
    // mode 0 back for whatever is drawn next.
    SetZWrite(0);
    DrawLayer(0, m_mView, m_mProjection);
    SetZWrite(1);
    SetRenderMode(0);
}

void CEff3DCtrl_New::DrawAll2D()
{
    SetRenderMode(1);
    SetZWrite(0);
    DrawLayer(1, m_mOrthoView, m_mOrthoProjection);
    SetZWrite(1);
    SetRenderMode(0);
}
