// Loading a whole playable character from its packs: name and level, the
// action, attack and AI tables, the character parameters, the motion tables,
// the model instances carved from the caller's work buffer, the costume stage
// table and its texture sets, the facial data, scale and demo data, the stats
// and the physics link. Anything missing is skipped; Load never fails.
#include <cstring>

#include "base/byte_view.h"
#include "chara/chara_facial.h"
#include "chara/cplayable.h"
#include "graphics/kmd/ckcm.h"
#include "graphics/kmd/ckmd.h"
#include "graphics/kmd/ckmd_toon.h"
#include "graphics/kmd/ckmo.h"
#include "system/cat_format.h"
#include "system/ccatasset.h"

namespace {

constexpr const char* kBasePack = "MODEL";
constexpr const char* kCosPack = "COS";
constexpr const char* kMotionPack = "MOTION_0";
constexpr const char* kWeaponPack = "WEAPON_0";
constexpr s32 kKindSlots = 32;
constexpr s32 kCameraKind = 7;

// Gives null for a missing set as well as for a pack that is not loaded, so callers test one
// pointer and the helpers below accept that null as "nothing there".
CatAssetInfo* LoadedPack(CCatAsset* pSet, const char* pszName)
{
    if (pSet == nullptr || !pSet->IsLoaded(pszName)) {
        return nullptr;
    }
    return pSet->GetAssetInfo(pszName);
}

// The size is zeroed before the lookup, so a null pack leaves 0 in it rather than the size of the
// caller's previous lookup. This matters because callers reuse one size variable for several
// names.
const void* PackData(CatAssetInfo* pPack, const char* pszName, s32* pnSize)
{
    *pnSize = 0;
    return pPack != nullptr ? CatFindData(pPack, pszName, 0, pnSize) : nullptr;
}

// Goes from name key to file index within the model section, then from index to model. n picks
// among files sharing the key, and a negative index means no match.
CKmd* ModelByKey(CatAssetInfo* pPack, u32 uKey, s32 n)
{
    const s32 i = pPack != nullptr ? CatFindFileIndex(pPack, uKey, n, CAT_SECTION_MODEL) : -1;
    return i >= 0 ? CatGetModel(pPack, i) : nullptr;
}

CTexture* TextureByKey(CatAssetInfo* pPack, u32 uKey, s32 n)
{
    const s32 i = pPack != nullptr ? CatFindFileIndex(pPack, uKey, n, CAT_SECTION_TEXTURE) : -1;
    return i >= 0 ? CatGetTexture(pPack, i) : nullptr;
}

}  // namespace

// The two tables treat missing data differently. The action table is loaded even from an empty
// view, while the attack and combo data are left untouched when "ATTACK" is absent.
void CPlayableCharacter::LoadActionData(CCatAsset* pSet, CatAssetInfo* pMotionPack)
{
    (void)pSet;
    s32 nSize = 0;
    const void* pAnime = PackData(pMotionPack, "ANIME", &nSize);
    LoadActionTable(&m_ownActionTable, ByteView(pAnime, pAnime != nullptr ? size_t(nSize) : 0));
    const void* pAttack = PackData(pMotionPack, "ATTACK", &nSize);
    if (pAttack != nullptr) {
        LoadAtkData(&m_atkData, &m_comboTable, ByteView(pAttack, size_t(nSize)));
    }
}

bool CPlayableCharacter::LoadAiData(CCatAsset* pSet, CatAssetInfo* pMotionPack)
{
    (void)pSet;
    s32 nSize = 0;
    const void* pAi = PackData(pMotionPack, "AI", &nSize);
    if (pAi == nullptr) {
        return false;
    }
    LoadAiTable(&m_aiTable, ByteView(pAi, size_t(nSize)));
    return true;
}

// Looks up the motions of one kind for the own table and each extra table. Kind 0 is the body, 1
// the hair, 2 + a the attachment a, and 7 the camera. The joint maximum is only ever raised, so
// the caller must start it at 0; a null pack or a kind out of range leaves it as it was.
void CPlayableCharacter::ResolveMotions(s32 iKind, s32* pnMaxJoints, CatAssetInfo* pMotionPack,
                                        CatAssetInfo** ppExtraPacks)
{
    if (pMotionPack == nullptr || iKind < 0 || iKind >= ACTION_MOTION_LIST_COUNT) {
        return;
    }
    auto resolveSet = [&](const CActionTable& table, CKmo** ppMotions, void** ppCamera, CatAssetInfo* pFirst) {
        const std::vector<u32>& keys = table.aMotionList[iKind];
        // A kind owns 32 slots in the motion array, so keys past the 32nd are dropped; writing
        // them would run into the next kind's slots.
        const s32 nKeys = static_cast<s32>(keys.size()) < kKindSlots ? static_cast<s32>(keys.size()) : kKindSlots;
        for (s32 i = 0; i < nKeys; ++i) {
            const u32 uKey = keys[static_cast<size_t>(i)];
            // A zero key still uses up its position, so slot i always belongs to key i of the
            // list.
            if (uKey == 0) {
                continue;
            }
            // Search order: the table's first pack, then the extra packs in order. The first pack
            // that has the key wins, and the inner loop stops there.
            CatAssetInfo* apSearch[1 + CHARA_EXTRA_ACTION_TABLES] = {pFirst};
            for (s32 e = 0; e < CHARA_EXTRA_ACTION_TABLES; ++e) {
                apSearch[1 + e] = ppExtraPacks != nullptr ? ppExtraPacks[e] : nullptr;
            }
            for (CatAssetInfo* pPack : apSearch) {
                if (pPack == nullptr) {
                    continue;
                }
                // Camera motions go to an array of their own, indexed by key alone, and do not
                // count towards the joint maximum.
                if (iKind == kCameraKind) {
                    if (CKcm* p = CatFindCameraMotion(pPack, uKey, 0)) {
                        ppCamera[i] = p;
                        break;
                    }
                    continue;
                }
                const s32 iFile = CatFindFileIndex(pPack, uKey, 0, CAT_SECTION_MOTION);
                CKmo* p = iFile >= 0 ? CatGetMotion(pPack, iFile) : nullptr;
                if (p != nullptr) {
                    // Slots are laid out kind by kind: key 3 of kind 2 goes to 2 * 32 + 3 = 67.
                    // GetAttachJointCount reads the array back with the same formula.
                    ppMotions[iKind * kKindSlots + i] = p;
                    if (pnMaxJoints != nullptr && p->GetJointCount() > *pnMaxJoints) {
                        *pnMaxJoints = p->GetJointCount();
                    }
                    break;
                }
            }
        }
    };
    resolveSet(m_ownActionTable, m_apOwnMotion, m_apOwnCameraMotion, pMotionPack);
    for (s32 e = 0; e < m_nExtraActionTables && e < CHARA_EXTRA_ACTION_TABLES; ++e) {
        CatAssetInfo* pOwn = ppExtraPacks != nullptr ? ppExtraPacks[e] : nullptr;
        if (CActionTable* pTable = ExtraActionTable(e)) {
            // An extra table starts with its own pack when it has one; the main motion pack is
            // then not searched for it. Load passes only null extra packs, so there every table
            // searches the main one.
            resolveSet(*pTable, m_aapExtraMotion[e], m_aapExtraCameraMotion[e], pOwn != nullptr ? pOwn : pMotionPack);
        }
    }
}

// Finds the largest joint count among the motions of every attachment entry with this key, over
// the own and extra tables. It reads the slots filled by ResolveMotions, so it must run after
// that; with no motions, or with key 0, the result is 0.
s32 CPlayableCharacter::GetAttachJointCount(u32 uKey)
{
    if (uKey == 0) {
        return 0;
    }
    s32 nMax = 0;
    auto scan = [&](const CActionTable& table, CKmo* const* ppMotions) {
        for (s32 a = 0; a < ACTION_ATTACH_COUNT; ++a) {
            if (table.aAttach[a].uNameKey != uKey) {
                continue;
            }
            for (s32 i = 0; i < kKindSlots; ++i) {
                // Attachment a uses kind 2 + a: entry 1, motion 4 is slot 3 * 32 + 4 = 100.
                const CKmo* p = ppMotions[(2 + a) * kKindSlots + i];
                if (p != nullptr && p->GetJointCount() > nMax) {
                    nMax = p->GetJointCount();
                }
            }
        }
    };
    scan(m_ownActionTable, m_apOwnMotion);
    for (s32 e = 0; e < m_nExtraActionTables && e < CHARA_EXTRA_ACTION_TABLES; ++e) {
        if (const CActionTable* pTable = ExtraActionTable(e)) {
            scan(*pTable, m_aapExtraMotion[e]);
        }
    }
    return nMax;
}

// Writes the model row into every attachment entry with this key, in the own and extra tables
// alike, so several entries can share one model.
void CPlayableCharacter::BindAttachRow(u32 uKey, s32 iRow)
{
    auto bind = [&](CActionTable& table) {
        for (ActionAttach& a : table.aAttach) {
            if (a.uNameKey == uKey) {
                a.nModelRow = iRow;
            }
        }
    };
    bind(m_ownActionTable);
    for (s32 e = 0; e < m_nExtraActionTables && e < CHARA_EXTRA_ACTION_TABLES; ++e) {
        if (CActionTable* pTable = ExtraActionTable(e)) {
            bind(*pTable);
        }
    }
}

namespace {

// One model instance of a row: the carve is checked against the row's work
// size and against what is left of the caller's buffer (GetPlayableWorkSize
// bytes) first; a model whose carve does not fit takes its arrays from the
// model arena instead, and the cursor stays.
struct CarveState {
    u8** ppCursor;
    s32* pnUsed;
    s32 nTotal;  // bytes carved by this load
    s32 nLimit;  // bytes of the caller's buffer; -1: the playable work size
    bool bShort; // a row's carve found no room left in the caller's buffer
};

// Sets up one model instance, with three outcomes. If the row's work size fits, the arrays are
// carved from the caller's buffer. If there is no cursor or the carve does not fit the row or the
// playable work size, no work memory is passed. If only the caller's own limit is exceeded, the
// model is not attached at all and bShort is set.
void AttachModel(CCast* pCast, CarveState& carve, s32 iRow, s32 iSlot, CKmd* pModel, CTexture* pTextures,
                 s32 nJoints, bool bUseJoints)
{
    if (pModel == nullptr) {
        return;
    }
    CModelSetup setup;
    setup.nRow = iRow;
    setup.pModel = pModel;
    setup.nAttach = 1;
    setup.pTextureSet = pTextures;
    setup.nRestart = 0;
    setup.nNodeCount = nJoints;
    setup.SetUseNodeCount(bUseJoints ? 1 : 0);
    const s32 nRowSize = *GetRowWorkSize(iRow);
    // The joint count enters the size only when it is to be used; otherwise 0 is passed and the
    // model's own node count decides.
    const s32 nNeed = CalcRowCarve(pModel->GetNodeCount(), bUseJoints ? nJoints : 0);
    u8* pCursor = carve.ppCursor != nullptr ? *carve.ppCursor : nullptr;
    const bool bRoom = carve.nTotal + nRowSize <= GetPlayableWorkSize();
    // The full row size must be left, not just the bytes needed, since the row size is what is
    // handed over as nWorkSize. With a limit of 1000 and 700 carved, 300 remain, so a row size of
    // 400 is refused. A negative limit switches this test off.
    const bool bLimit = carve.nLimit < 0 || nRowSize <= carve.nLimit - carve.nTotal;
    if (pCursor != nullptr && nNeed >= 0 && nNeed <= nRowSize && bRoom && !bLimit) {
        carve.bShort = true;
        return;
    }
    if (pCursor != nullptr && nNeed >= 0 && nNeed <= nRowSize && bRoom) {
        setup.pWork = pCursor;
        setup.nWorkSize = nRowSize;
    }
    s32 nUsed = 0;
    pCast->SetModelEx(setup, &nUsed, iSlot, nullptr);
    // Cursor and totals move only when buffer memory was offered and used, and then by the bytes
    // really used, so the next instance starts right behind this one.
    if (setup.pWork == nullptr || nUsed <= 0) {
        return;
    }
    *carve.ppCursor += nUsed;
    carve.nTotal += nUsed;
    if (carve.pnUsed != nullptr) {
        *carve.pnUsed += nUsed;
    }
}

}  // namespace

// Loads in an order the later steps depend on: tables before motions, motions before models (which
// need the joint counts), models before the tables are bound. Missing packs or entries still give
// true; false means that at least one model was left out because the caller's nWorkLimit was too
// small.
bool CPlayableCharacter::Load(u32 uCharaName, s32 nLevel, const PlayableSetup* pSetup, u8** ppWorkCursor,
                              s32* pnWorkUsed, CCatAsset* pMotionPacks, s32 nWorkLimit)
{
    CCatAsset* P = GetPack();
    if (P == nullptr) {
        return true;
    }
    // Motion, action, AI and parameter data may come from a separate set; models, textures and
    // weapons are always taken from the character's own.
    CCatAsset* M = pMotionPacks != nullptr ? pMotionPacks : P;
    // 2.
    SetCharaName(uCharaName);
    SetFlag(CAST_FLAG_ACTIVE);
    // The level has to be stored before InitStats, which picks the level row by it.
    m_stats.nLevel = nLevel;
    SetUp(pSetup != nullptr ? pSetup->pCameraMgr : nullptr);
    ResetActionTables();
    // 3.
    CatAssetInfo* B = LoadedPack(P, kBasePack);
    const bool bCos = P->IsLoaded(kCosPack);
    // Without a loaded costume pack C is the base pack, so the body, the stage table and the
    // costume accessories are then looked up in "MODEL".
    CatAssetInfo* C = bCos ? P->GetAssetInfo(kCosPack) : B;
    CatAssetInfo* D = LoadedPack(M, kMotionPack);
    // 4.
    if (D != nullptr) {
        LoadActionData(M, D);
        LoadAiData(M, D);
    }
    // 5. The character parameters: "MOTION_0" first, then "MODEL".
    s32 nParamSize = 0;
    const void* pParam = PackData(D, "CHARA_PARAM", &nParamSize);
    if (pParam == nullptr) {
        pParam = PackData(LoadedPack(M, kBasePack), "CHARA_PARAM", &nParamSize);
    }
    // Only the pointer and size are stored here, so the pack data must stay in place for as long
    // as they are used.
    m_pCharaParamData = pParam;
    m_nCharaParamSize = pParam != nullptr ? nParamSize : 0;
    LoadCharaParam(ByteView(pParam, size_t(m_nCharaParamSize)));
    // 6. The model rows and the attachment entries from the packs.
    for (CKmo*& p : m_apOwnMotion) {
        p = nullptr;
    }
    for (void*& p : m_apOwnCameraMotion) {
        p = nullptr;
    }
    CatAssetInfo* apExtra[CHARA_EXTRA_ACTION_TABLES] = {};
    BuildParts();
    // 7.
    s32 nBodyJoints = 0;
    s32 nHairJoints = 0;
    s32 anAttachJoints[ACTION_ATTACH_COUNT] = {};
    // These calls fill the motion slots and collect joint counts. They must come before any
    // AttachModel, since the counts set the size of the instances, and before GetAttachJointCount,
    // which reads the slots.
    ResolveMotions(0, &nBodyJoints, D, apExtra);
    ResolveMotions(1, &nHairJoints, D, apExtra);
    for (s32 i = 0; i < ACTION_ATTACH_COUNT; ++i) {
        ResolveMotions(2 + i, &anAttachJoints[i], D, apExtra);
    }
    ResolveMotions(kCameraKind, nullptr, D, apExtra);
    s32 nHeadJoints = 0;
    // With no hair instance the head takes over the hair's joint count: 12 hair joints give a head
    // count of 12. With hair present the head count stays 0.
    if (GetRowInstanceCount(CHARA_ROW_HAIR) <= 0) {
        const s32 n = nHairJoints > nHeadJoints ? nHairJoints : nHeadJoints;
        nHairJoints = nHeadJoints = n;
    }
    CarveState carve{ppWorkCursor, pnWorkUsed, 0, nWorkLimit, false};
    // 8. Hair.
    for (s32 u = 0; u < GetRowInstanceCount(CHARA_ROW_HAIR); ++u) {
        AttachModel(this, carve, CHARA_ROW_HAIR, u, B != nullptr ? CatFindModel(B, "HAIR", u) : nullptr,
                    AsTexture(P->FindTexture(kBasePack, "HAIR", u)), nHairJoints, true);
    }
    // 9. Head; its last texture set goes to the facial data.
    CTexture* pHeadTextures = nullptr;
    for (s32 u = 0; u < GetRowInstanceCount(CHARA_ROW_HEAD); ++u) {
        CTexture* pTex = AsTexture(P->FindTexture(kBasePack, "HEAD", u));
        if (pTex != nullptr) {
            pHeadTextures = pTex;
        }
        AttachModel(this, carve, CHARA_ROW_HEAD, u, B != nullptr ? CatFindModel(B, "HEAD", u) : nullptr, pTex,
                    nHeadJoints, true);
    }
    // 10. Body, from the costume pack when loaded; slots past the pack's
    // bodies take them again.
    const char* pszBodyPack = bCos ? kCosPack : kBasePack;
    CTexture* pBodyTextures = nullptr;
    for (s32 u = 0; u < GetRowInstanceCount(CHARA_ROW_BODY); ++u) {
        const s32 k = P->CountFilesNamed(pszBodyPack, "BODY");
        // With 2 bodies in the pack, slots 0 and 1 use occurrences 0 and 1, and slot 2 goes back
        // to 2 - 2 = 0. Model and texture share this number, so they stay paired.
        const s32 nOcc = (k > 0 && u >= k) ? u - k : u;
        CTexture* pTex = AsTexture(P->FindTexture(pszBodyPack, "BODY", nOcc));
        if (pTex != nullptr) {
            pBodyTextures = pTex;
        }
        AttachModel(this, carve, CHARA_ROW_BODY, u, C != nullptr ? CatFindModel(C, "BODY", nOcc) : nullptr, pTex,
                    nBodyJoints, true);
    }
    if (GetRowInstanceCount(CHARA_ROW_BODY) > 0) {
        SetMoveNodeByName(CHARA_ROW_BODY, "ido");
    }
    // 11. Stage table and its texture sets.
    s32 nBreakSize = 0;
    const void* pBreak = PackData(C, "BREAK", &nBreakSize);
    SetStageTableData(pBreak, nBreakSize);
    // Stage sets hold links into the body's texture set, so both the table and a body set are
    // needed. With several bodies, the last texture set found is the one linked.
    if (m_pStageTable != nullptr && pBodyTextures != nullptr) {
        // All sets are released first, including those beyond the new table's stage count, so no
        // links from an earlier load remain.
        for (CTexture& t : m_aStageTextures) {
            t.Release();
        }
        const s32 nBody = pBodyTextures->GetCount();
        for (s32 s = 0; s < m_pStageTable->nStages; ++s) {
            const StageRecord& r = m_pStageTable->aStage[s];
            CTexture& t = m_aStageTextures[s];
            t.Init();
            t.CreateEmpty("STAGE_TEX", r.nTextures);
            for (s32 j = 0; j < r.nTextures; ++j) {
                // Entries outside the body set are left empty.
                if (r.anTexture[j] < nBody) {
                    t.LinkEntry(pBodyTextures, r.anTexture[j], j);
                }
            }
        }
        m_pShredTexture = pBodyTextures->GetEntry(m_pStageTable->nShredTexture);
    }
    // 12. Facial data.
    if (FacialController* pFacial = GetFacialCtrl()) {
        s32 nSize = 0;
        const void* p = PackData(B, "FACIAL", &nSize);
        // Runs even when the pack has no "FACIAL" data or no head textures were found; Load then
        // receives null pointers and size 0.
        pFacial->Load(p, nSize, pHeadTextures);
    }
    // 13. Character accessories; 14. costume accessories (their entries
    // follow the character's).
    const s32 nCharaAcc = GetCharaAccCount();
    auto attachAccessory = [&](CatAssetInfo* pPack, s32 iEntry, s32 iRow) {
        CharaAttachEntry* pEntry = GetAccessoryEntry(iEntry);
        if (iRow < 0 || pEntry == nullptr) {
            return;
        }
        CKmd* pModel = ModelByKey(pPack, pEntry->uKey, 0);
        CTexture* pTex = TextureByKey(pPack, pEntry->uKey, 0);
        const s32 n = GetAttachJointCount(pEntry->uKey);
        // Model and texture are both required. If either is missing, nothing is attached and the
        // action entries keep their previous row.
        if (pModel != nullptr && pTex != nullptr) {
            AttachModel(this, carve, iRow, 0, pModel, pTex, n, n >= 1);
            BindAttachRow(pEntry->uKey, iRow);
        }
    };
    for (s32 u = 0; u < nCharaAcc; ++u) {
        attachAccessory(B, u, GetCharaAccRow(u));
    }
    for (s32 u = 0; u < GetCosAccCount(); ++u) {
        // Costume entries are numbered after the character's: with 2 character accessories, the
        // first costume one is entry 2.
        attachAccessory(C, nCharaAcc + u, GetCosAccRow(nCharaAcc + u));
    }
    // 15. Weapons.
    CatAssetInfo* W = LoadedPack(P, kWeaponPack);
    for (s32 g = 0; g < m_weaponTable.nCount && g < CHARA_WEAPON_ENTRIES; ++g) {
        CharaAttachEntry& e = m_weaponTable.aEntry[g];
        CKmd* pModel = ModelByKey(W, e.uKey, 0);
        // A weapon whose key is not in the pack takes the pack's first model, and likewise its
        // first texture. The joint count is still looked up by the weapon's own key.
        if (pModel == nullptr && W != nullptr) {
            pModel = CatGetModel(W, 0);
        }
        CTexture* pTex = TextureByKey(W, e.uKey, 0);
        if (pTex == nullptr && W != nullptr) {
            pTex = CatGetTexture(W, 0);
        }
        const s32 n = GetAttachJointCount(e.uKey);
        if (pModel != nullptr && pTex != nullptr && e.nRow >= 0 && e.nRow < CHARA_ROW_COUNT) {
            AttachModel(this, carve, e.nRow, 0, pModel, pTex, n, n >= 1);
            BindAttachRow(e.uKey, e.nRow);
        }
    }
    // 16.
    s32 nSize = 0;
    const void* pScale = PackData(B, "CHARA_SCALE", &nSize);
    SetCharaScale(pScale, nSize);
    const void* pDemo = PackData(B, "DEMO_PARAM", &nSize);
    SetDemoParam(pDemo, nSize);
    // 17. The action data, the motion tables and the weapon table bound.
    Restart();
    // Comes after the accessories and weapons, because BindAttachRow has by then written their
    // rows into the action tables.
    BindActionData();
    BindWeaponTable();
    m_physics.SetCatAsset(P);
    // 18.
    InitStats(pSetup != nullptr ? pSetup->bPartyMember : u8{0});
    // Cleared before the test so that loading again as a non-member does not keep the flag from
    // the previous load.
    ClearOwnFlag(PLAYABLE_FLAG_PARTY);
    if (pSetup != nullptr && pSetup->bPartyMember != 0) {
        SetOwnFlag(PLAYABLE_FLAG_PARTY);
    }
    // 19.
    OnLoaded();
    // 20. A character loaded dead comes back with 1 HP.
    if (IsDead()) {
        // The maximum is raised first so that the 1 HP given below does not exceed it.
        if (m_stats.fMaxHp <= 0.0f) {
            SetMaxHpRaw(1.0f);
        }
        SetHp(1.0f);
    }
    // 21.
    for (s32 r = 0; r < GetModelRowCount(); ++r) {
        SetRowCullTest(r, false);
    }
    return !carve.bShort;
}
