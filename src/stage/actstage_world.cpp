// The game's own answers to the stage's commands and questions.
//
// Each command goes to the controller or service that owns it, and each
// question is answered by its owner. The few commands that nothing in this
// game starts or reads fall to the default case and do nothing (the case
// names them).
#include "stage/actstage_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actor/ccastctrl.h"
#include "actor/ceffect3d.h"
#include "actor/hitstop.h"
#include "chara/cbrainpad.h"
#include "chara/cenemy.h"
#include "chara/cstoryplayable.h"
#include "chara/ccharacter.h"
#include "chara/party.h"
#include "graphics/kmd/ckcm.h"
#include "stage/actstage_event_links.h"
#include "stage/actstage_objects.h"
#include "stage/actui_ctrl.h"
#include "stage/actui_gauge.h"
#include "stage/actui_damage.h"
#include "stage/actui_pieces.h"
#include "stage/actui_result.h"
#include "stage/field_rail.h"
#include "chara/shot_emitter.h"
#include "data/boot_groups.h"
#include "data/chara_resource.h"
#include "data/chara_status.h"
#include "data/data_fault.h"
#include "data/fname_registry.h"
#include "data/game_text.h"
#include "data/game_data.h"
#include "data/game_state.h"
#include "data/item_tables.h"
#include "data/loader.h"
#include "data/quest_table.h"
#include "effect/cbm3ctrl.h"
#include "graphics/cblur.h"
#include "graphics/cwipe.h"
#include "graphics/screen_fade.h"
#include "sound/chara_act_voice.h"
#include "sound/game_sound.h"
#include "sound/se_slots.h"
#include "sound/sound_3d.h"
#include "sound/sound_bank.h"
#include "sound/stage_music.h"
#include "sound/sys_voice.h"
#include "stage/actstage.h"
#include "stage/ctouchpolymgr.h"
#include "system/achievement.h"
#include "system/ctask.h"
#include "system/cvsync.h"
#include "system/display_change.h"
#include "system/fixed_arena.h"
#include "system/name_hash.h"
#include "system/mouse_input.h"
#include "system/pad_input.h"
#include "system/root_task.h"
#include "system/seq_table.h"
#include "ui/loading_screen.h"
#include "ui/msgbox.h"
#include "ui/tutorial.h"

namespace {

constexpr f32 kStageBackCameraFov = 0.6981317f;  // 40 degrees, set at the end of loading
// The first of the four quest lines of the first two story quests: the one
// said once the start jingle has ended.
constexpr s32 kQuestOpeningLine = 12;
constexpr s32 kDeathCategory = 7;              // the action category of dying and death

CActStageWorld s_gameWorld;
CActStageWorld* s_pWorld = nullptr;

// The result screen learns of a display change; the capture waits a frame.
void StageDisplayChanged(void* /*pContext*/) { OnStageDisplayChanged(); }

EffectParam MakeEffect(u32 uId)
{
    EffectParam p{};
    p.uEffectId = uId;
    p.position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    p.scale = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    p.color = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    p.fSpeed = 1.0f;
    p.iModelRow = -1;
    p.iNode = -1;
    return p;
}

const CCamera* ActiveCamera()
{
    s32 iMode = 0;
    return GetActStage().m_cCameraMgr.GetCamera(&iMode);
}

// Listener 0 at the active camera, facing where it looks.
void SetListenerAtCamera()
{
    const CCamera* pCam = ActiveCamera();
    if (pCam == nullptr) {
        return;
    }
    Vector4 eye, target;
    pCam->GetPosition(&eye);
    pCam->GetTarget(&target);
    Vector3 position;
    position.CopyFrom(eye);
    Vector3 front(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    const f32 fLength = std::sqrt(front.x * front.x + front.y * front.y + front.z * front.z);
    if (fLength > 0.0f) {
        front = Vector3(front.x / fLength, front.y / fLength, front.z / fLength);
    } else {
        front = Vector3(0.0f, 0.0f, 1.0f);
    }
    SoundSetListener(0, &position, &front, nullptr);
}

CCast* LeaderCast(CCharacter* pChara) { return pChara; }

CActStage& St() { return GetActStage(); }

// The field archive of the stage file's field key, its variant as "%02d".
// Whether the last parse of the stage archive gave a header.
bool s_bStageFileRead = false;

// The registry entry of the stage archive a stage of kind iKind loads.
const FnameEntry* StageFileEntry(s32 iKind)
{
    return iKind == STAGE_GAME_VS ? FindFilePath(STAGE_GROUP_NAME, STAGE_VS_TAG)
                                  : FindFilePath(STAGE_GROUP_NAME, nullptr, nullptr, nullptr, GetCurQuest());
}

void RequestFieldArchive()
{
    const u32 uKey = GetStageFieldKey();
    const s32 iVariant = static_cast<s32>(GetStageFieldVariant());
    if (!St().m_cFieldCtrl.LoadByKey(uKey, iVariant)) {
        char szKey[16];
        char szVariant[16];
        std::snprintf(szKey, sizeof(szKey), "%08x", uKey);
        std::snprintf(szVariant, sizeof(szVariant), "%02d", iVariant);
        ReportUnlistedData("FIELD", szKey, szVariant);
    }
}

bool FieldArchiveLoaded()
{
    const CatAssetInfo* pPack = St().m_cFieldCtrl.GetFieldPack();
    return pPack != nullptr && CatIsLoaded(pPack);
}

void CameraMatrices(Matrix44* pView, Matrix44* pProj)
{
    const CCamera* pCam = ActiveCamera();
    if (pCam != nullptr) {
        pCam->GetView(pView);
        pCam->GetProjection(pProj);
    } else {
        pView->InitIdentity();
        pProj->InitIdentity();
    }
}

// Each collected enemy's model, costume "c0" and weapon: "w0" for enemies
// that carry effects ("w0".."w2" by the VS difficulty), else its variant.
void RequestEnemyResources()
{
    static const char* const kVsWeapons[3] = {"w0", "w1", "w2"};
    const bool bVs = GetStageGameKind() == STAGE_GAME_VS;
    const s32 iDifficulty = GetVsDifficulty();
    for (s32 i = 0; i < GetStageEnemyKeyCount(); ++i) {
        const StageEnemyKey* e = GetStageEnemyKey(i);
        CharaRequest r{};
        r.uCharaKey = e->uKey;
        r.uCostumeKey = CalcNameHash("c0");
        if (e->uFlag != 0) {
            const char* pszWeapon = bVs && iDifficulty >= 0 && iDifficulty <= 2 ? kVsWeapons[iDifficulty] : "w0";
            r.uWeaponKey = CalcNameHash(pszWeapon);
        } else {
            r.uWeaponKey = static_cast<u32>(e->iVariant);
        }
        RequestCharaResource(&r);
    }
}

// Empties one fixed arena: every block it handed out is forgotten and the
// whole range is free again (an arena not set up stays as it is).
void ResetFixedArena(s32 iArena)
{
    ArenaAllocator* pArena = GetArena(iArena);
    if (pArena == nullptr || pArena->GetBase() == nullptr) {
        return;
    }
    u8* pBase = pArena->GetBase();
    const s32 iSize = pArena->GetSize();
    pArena->Clear();
    pArena->Init(pBase, iSize, 1);
}

// The marker block's reset also clears the map centre: that is kept.
void ClearLeaderArrows()
{
    const Vector4 centre = GetMiniMapPlayerPos();
    ResetMiniMapMarkers();
    SetMiniMapPlayerPos(centre);
}

// A slot is transformed while its second form is the one on the field.
bool IsSlotTransformed(const CPartySlot* pSlot) { return pSlot != nullptr && pSlot->m_nForm == 1; }

// The member slot that is not the leader's, with two members.
CPartySlot* PartnerSlot()
{
    if (GetPartyMemberCount() < 2) {
        return nullptr;
    }
    for (s32 i = 0; i < PARTY_SLOTS; ++i) {
        CPartySlot* pSlot = GetPartyMemberSlot(i);
        if (pSlot != nullptr && pSlot != GetLeaderSlot()) {
            return pSlot;
        }
    }
    return nullptr;
}

bool s_bEffectLoadPending = false;

// The playable behind a stage character: a form of a party slot or the body
// of an enemy slot; null for anything else, so a question about an unknown
// character answers "nothing there".
CPlayableCharacter* StagePlayable(const void* p)
{
    if (p == nullptr) {
        return nullptr;
    }
    for (s32 i = 0; i < PARTY_SLOTS; ++i) {
        CPartySlot* pSlot = GetPartyMemberSlot(i);
        for (s32 f = 0; pSlot != nullptr && f < 2; ++f) {
            CStoryPlayable* pForm = pSlot->m_apForm[f];
            if (pForm != nullptr && static_cast<const CCharacter*>(pForm) == p) {
                return pForm;
            }
        }
    }
    for (s32 i = 0; i < STAGE_ENEMY_SLOTS; ++i) {
        CEnemy* pEnemy = St().m_cEnemyMgr.GetSlot(i);
        if (pEnemy != nullptr && pEnemy->GetCharacter() != nullptr && pEnemy->GetCharacter() == p) {
            return pEnemy->GetBody();
        }
    }
    return nullptr;
}

// The partner can answer the leader's line: on the field side of the party,
// not down and not already talking.
bool CanPartnerAnswer() { return HasPartnerInField() && !IsPartnerDown() && !IsPartnerVoiceBusy(); }

// The enemy scenes' distinct enemies with their effect flags.
s32 CollectStageEnemyKeys(u32* puKeys, s32* piVariants, u8* puFlags, s32 iCapacity)
{
    u32 auVariant[STAGE_ENEMY_KEY_CAPACITY] = {};
    if (iCapacity > STAGE_ENEMY_KEY_CAPACITY) {
        iCapacity = STAGE_ENEMY_KEY_CAPACITY;
    }
    const s32 n = St().m_cSceneCtrl.CollectKeys(puKeys, iCapacity, auVariant, 0, puFlags);
    for (s32 i = 0; i < n; ++i) {
        piVariants[i] = static_cast<s32>(auVariant[i]);
    }
    return n;
}

void RequestEffectBank(u32 uKey) { GetBm3Ctrl()->RequestSlot(uKey, uKey); }
void UnloadEffectBank(u32 uKey) { GetBm3Ctrl()->UnloadSlot(uKey, uKey); }


}  // namespace

CActStageWorld& GetGameStageWorld() { return s_gameWorld; }
CActStageWorld& StageWorld() { return s_pWorld != nullptr ? *s_pWorld : s_gameWorld; }
void SetActStageWorld(CActStageWorld* pWorld) { s_pWorld = pWorld; }

void CActStageWorld::Do(StageDo eOp, s32 a, s32 b, f32 f, const void* p)
{
    switch (eOp) {
    case STAGE_DO_MOUSE_BUTTONS_OFF:
        SetMouseButtonsDisabled(a != 0);
        break;
    case STAGE_DO_MOUSE_DECIDE_OFF:
        SetMouseDecideDisabled(a != 0);
        break;
    case STAGE_DO_MENU_STICK_LOCK:
        // While locked the stick works the menus' cursor.
        SetStickAsCursorKeys(a != 0);
        break;
    case STAGE_DO_BOOT_PACK_RESET:
        ActGroupInit();
        break;
    case STAGE_DO_BOOT_POOL_CREATE:
        ActGroupPrepare();
        break;
    case STAGE_DO_BOOT_PACK_REQUEST:
        ActGroupLoad();
        break;
    case STAGE_DO_BOOT_PACK_BIND:
        if (a == 0) {
            ActGroupBind();
        } else {
            ActGroupBindAttack();
        }
        break;
    case STAGE_DO_BOOT_POOL_RELEASE:
        ActGroupRelease();
        break;
    case STAGE_DO_CAMERA_START_MOTION: {
        CKcm* pMotion = AsCameraMotion(GetActStartCamera());
        CCharacter* pLeader = GetLeader();
        if (pMotion != nullptr && pLeader != nullptr) {
            GetActStage().m_cCameraMgr.PlayCameraMotion(pMotion, LeaderCast(pLeader), 1, 0.0f, -1.0f, false);
        }
        break;
    }
    // ---- the two cast lists: 0 where the casts gather and collide, 1 the draw list
    case STAGE_DO_CAST0_PASSES:
        if (CCastCtrl* c0 = GetCastCtrl(0)) {
            c0->BodyPass();
            c0->CommitCollision();
            c0->AttackPass();
        }
        break;
    case STAGE_DO_CAST0_CALC:
        if (CCastCtrl* c0 = GetCastCtrl(0)) {
            c0->SetCamera(ActiveCamera());
            c0->CalcAll();
        }
        break;
    case STAGE_DO_CAST1_SYNC:
        if (CCastCtrl* c0 = GetCastCtrl(0)) {
            c0->SetCamera(ActiveCamera());
        }
        GetEff3DCtrl()->SetCamera(ActiveCamera());
        if (CCastCtrl* c1 = GetCastCtrl(1)) {
            c1->SetCamera(ActiveCamera());
            c1->SyncAll();
        }
        break;
    case STAGE_DO_MOVE_CASTS_TO_DRAW:
        if (CCastCtrl* c1 = GetCastCtrl(1)) {
            c1->SetCamera(ActiveCamera());
        }
        MoveCastsToDrawList();
        break;
    case STAGE_DO_CAST1_DRAW:
        if (CCastCtrl* c1 = GetCastCtrl(1)) {
            c1->DrawAll();
        }
        break;
    case STAGE_DO_CAST1_PASS_B:
        if (CCastCtrl* c1 = GetCastCtrl(1)) {
            c1->DrawPassBAll();
            c1->StepHideCounts();
        }
        break;
    case STAGE_DO_CAST1_PASS_C:
        if (CCastCtrl* c1 = GetCastCtrl(1)) {
            c1->DrawPassCAll();
        }
        break;
    case STAGE_DO_CAST1_PASS_D:
        if (CCastCtrl* c1 = GetCastCtrl(1)) {
            c1->DrawPassDAll();
        }
        break;
    case STAGE_DO_CAST_LISTS_INIT:
        // The lists' arrays come from the arena reset just before, so a
        // previous stage's arrays are gone with it.
        if (CCastCtrl* c0 = GetCastCtrl(0)) {
            c0->InitWithAttackList(128, 128);
            c0->SetCamera(ActiveCamera());
        }
        if (CCastCtrl* c1 = GetCastCtrl(1)) {
            c1->Init(128);
            c1->SetCamera(ActiveCamera());
        }
        EndHitStop();
        StopSlowMotion();
        break;
    case STAGE_DO_CAST_LISTS_RELEASE:
        for (s32 i = 0; i < 2; ++i) {
            if (CCastCtrl* c = GetCastCtrl(i)) {
                c->Clear();
            }
        }
        break;
    // ---- the screen blur ("BlurTex") and the wipe
    case STAGE_DO_BLUR_INIT:
        GetBlur().Init();
        break;
    case STAGE_DO_BLUR_START:
        // The defeat blur in the default colour, captured again every frame.
        GetBlur().SetColor(nullptr);
        GetBlur().Start(65.0f, 0.35f, 0.2f, 1.0f, 6, 1);
        break;
    case STAGE_DO_BLUR_STEP:
        GetBlur().Update(f);
        break;
    case STAGE_DO_BLUR_DRAW:
        GetBlur().Draw();
        break;
    case STAGE_DO_BLUR_RELEASE:
        GetBlur().Release();
        break;
    case STAGE_DO_WIPE_INIT:
        GetWipe().Init();
        break;
    case STAGE_DO_WIPE_UPDATE:
        GetWipe().Update(f);
        break;
    case STAGE_DO_WIPE_DRAW:
        GetWipe().Draw();
        break;
    case STAGE_DO_WIPE_RELEASE:
        GetWipe().Reset();
        break;
    // ---- shot emitters
    case STAGE_DO_SHOTS_CREATE:
        InitShotEmitters();
        break;
    case STAGE_DO_SHOTS_UPDATE:
        UpdateShotEmitters(f);
        break;
    case STAGE_DO_SHOTS_IDLE:
        // A frozen world: the shots stay put, their effects keep following.
        FollowShotEffects();
        break;
    case STAGE_DO_SHOTS_RELEASE:
        ReleaseShotEmitters();
        break;
    case STAGE_DO_COLLISION_INIT:
        GetTouchPolyMgr()->Init(CTouchPolyMgr::STAGE_SLOTS);
        break;
    case STAGE_DO_COLLISION_RELEASE:
        GetTouchPolyMgr()->Term();
        break;
    case STAGE_DO_PARTY_RESOURCES:
        RegisterPartyResources();
        break;
    case STAGE_DO_ENEMY_RESOURCES:
        RequestEnemyResources();
        break;
    case STAGE_DO_CHARA_RESOURCES_BIND:
        CreateCharaResourceObjects();
        break;
    case STAGE_DO_ENEMY_RESOURCES_FREE:
        for (s32 i = 0; i < GetStageEnemyKeyCount(); ++i) {
            UnloadCharaResource(GetStageEnemyKey(i)->uKey);
        }
        break;
    case STAGE_DO_CHARA_RESOURCES_RELEASE:
        ClearCharaResources();
        break;
    case STAGE_DO_ACHIEVEMENT:
        UnlockAchievement(a);
        break;
    case STAGE_DO_GLOBAL_FADE_OUT:
        if (a != 0) {
            FadeOutWhite(f, 1.0f);
        } else {
            FadeOutBlack(f, 1.0f);
        }
        break;
    case STAGE_DO_GLOBAL_FADE_IN:
        if (a != 0) {
            FadeInWhite(f, 1.0f);
        } else {
            FadeInBlack(f, 1.0f);
        }
        break;
    case STAGE_DO_FAST_LOAD:
        SetFastLoad(a);
        break;
    case STAGE_DO_LOADING_OPEN:
        GetLoadingScreen().Start(a);
        break;
    case STAGE_DO_LOADING_CLOSE:
        GetLoadingScreen().Close();
        break;
    case STAGE_DO_DISPLAY_CALLBACK:
        SetDisplayChangeCallback(a != 0 ? &StageDisplayChanged : nullptr, nullptr);
        break;
    // ---- hit stop and slow motion
    case STAGE_DO_START_HIT_STOP:
        // a: frames (-1: until ended), f: scale, p: the exempt character.
        StartHitStop(static_cast<const CCharacter*>(p), f, a < 0 ? 0.0f : static_cast<f32>(a));
        break;
    case STAGE_DO_END_HIT_STOP:
        EndHitStop();
        break;
    case STAGE_DO_END_SLOW_MOTION:
        StopSlowMotion();
        break;
    case STAGE_DO_HIT_STEPS:
        UpdateSlowMotion();
        UpdateHitStop();
        break;
    case STAGE_DO_STAGE_SPEED_RESET:
        SetStageSpeed(1.0f);
        break;
    case STAGE_DO_ACT_SE_REQUEST:
        // Queued on the loader itself, so the preload's wait covers it.
        if (GetLoaderTask() != nullptr) {
            RequestResidentBank(GetLoaderTask(), CalcNameHash(GetActSeBankName()));
        }
        break;
    case STAGE_DO_ACT_SE_BIND:
        // The stage's effect requests start empty, then learn the camera
        // (for the distance cut-off) and the action bank.
        CreateResidentBanks();
        ResetSeSystem();
        BindSeCamera();
        BindActSeBank();
        break;
    case STAGE_DO_ACTION_SE: {
        const s32 iBank = FindSoundBank(GetActSeBankName());
        if (iBank >= 0) {
            RequestSe(MakeSoundCueId(iBank, a), b, nullptr, nullptr);
        }
        break;
    }
    case STAGE_DO_SOUND_FRAME:
        UpdateSe();
        break;
    case STAGE_DO_STOP_STAGE_SOUNDS:
        StopAllSe();
        break;
    case STAGE_DO_RELEASE_SOUND_TABLES:
        ResetSeSystem();
        break;
    case STAGE_DO_LISTENER:
        SetListenerAtCamera();
        break;
    case STAGE_DO_ACTION_VOICE_STEP:
        TickActVoices();
        break;
    case STAGE_DO_ACTION_VOICE_RESET:
        // Lines and cool-downs are forgotten; the players the characters
        // took at set-up stay theirs.
        ResetActVoiceState();
        break;
    case STAGE_DO_ENEMY_VOICES_MUTE:
        SetEnemyVoiceMute(a != 0);
        break;
    case STAGE_DO_RESIDENT_BANKS_RELEASE:
        UnloadResidentBanks();
        break;
    case STAGE_DO_STOP_VOICES:
        StopSysVoice();
        break;
    case STAGE_DO_PAUSE_SOUNDS:
        PauseSe(true);
        break;
    case STAGE_DO_RESUME_SOUNDS:
        PauseSe(false);
        break;
    case STAGE_DO_STOP_MUSIC:
        if (a <= 30) {
            StopStageMusicQuick();
        } else {
            StopStageMusic();
        }
        break;
    case STAGE_DO_MUSIC_FOLLOW:
        if (a != 0) {
            StartStageMusic();
        } else {
            StopFollowingStage();
        }
        break;
    case STAGE_DO_MUSIC_STEP:
        UpdateStageMusic();
        break;
    case STAGE_DO_MUSIC_HOLD:
        HoldStageMusic();
        break;
    case STAGE_DO_MUSIC_FADE_HELD:
        HoldStageMusic();
        break;
    case STAGE_DO_MUSIC_RELEASE:
        ReleaseStageMusic();
        break;
    case STAGE_DO_VOICE_SEQ_PAUSE:
        PauseVoiceSequence();
        break;
    case STAGE_DO_VOICE_SEQ_RESUME:
        ResumeVoiceSequence();
        break;
    case STAGE_DO_VOICE_SEQ_STOP:
        StopVoiceSequence(a);
        break;
    case STAGE_DO_VOICE_SEQ_STEP:
        UpdateVoiceSequence();
        break;
    case STAGE_DO_EVENT_VOICE:
        PlayEventVoice(a);
        break;
    case STAGE_DO_SYSTEM_JINGLE:
        PlayStageJingle(a);
        break;
    case STAGE_DO_STOP_START_JINGLE:
        StopStartJingle();
        break;
    case STAGE_DO_RESULT_MUSIC:
        FadeOutToResultMusic();
        break;
    // ---- effect banks: "act" and one bank per stage key (pack and group keyed alike)
    case STAGE_DO_EFFECT_BANKS_REQUEST: {
        RequestEffectBank(CalcNameHash("act"));
        for (s32 i = 0; i < GetStageKeyCount(); ++i) {
            RequestEffectBank(GetStageKey(i));
        }
        s_bEffectLoadPending = GetLoaderTask() != nullptr && GetBm3Ctrl()->LoadRequested(GetLoaderTask());
        break;
    }
    case STAGE_DO_EFFECT_PREPARE:
        // A fresh start: the instances and registrations of the loaded packs and
        // the default scene (the screen layer's camera among it).
        GetBm3Ctrl()->Reload();
        break;
    case STAGE_DO_EFFECT_BANKS_UNLOAD:
        for (s32 i = 0; i < GetStageKeyCount(); ++i) {
            UnloadEffectBank(GetStageKey(i));
        }
        break;
    case STAGE_DO_EFFECT_ACT_UNLOAD:
        UnloadEffectBank(CalcNameHash("act"));
        break;
    case STAGE_DO_EFFECT_BANKS_RELEASE:
        GetBm3Ctrl()->ReleaseAll();
        break;
    case STAGE_DO_EFFECTS_STOP_ALL:
        GetBm3Ctrl()->StopAll(true);
        GetEff3DCtrl()->StopAll();
        break;
    case STAGE_DO_EFFECT_UPDATE:
        GetBm3Ctrl()->Update(ActiveCamera());
        break;
    case STAGE_DO_EFFECT_PRE_DRAW:
        GetBm3Ctrl()->PrepareFrame(a != 0);
        break;
    case STAGE_DO_EFFECT_DRAW_GROUP:
        if (a == 0) {
            GetBm3Ctrl()->DrawPass0();
        } else {
            GetBm3Ctrl()->DrawPass1();
        }
        break;
    // ---- 3-D model effects: each stage key names its own effect packs
    // (registry tags: key, "MODELEFFECT", key)
    case STAGE_DO_MODEL_EFFECTS_INIT:
        GetEff3DCtrl()->Init();
        for (s32 i = 0; i < GetStageKeyCount(); ++i) {
            GetEff3DCtrl()->RegisterModel(GetStageKey(i), GetStageKey(i));
        }
        break;
    case STAGE_DO_MODEL_EFFECTS_REQUEST:
        if (GetLoaderTask() != nullptr) {
            GetEff3DCtrl()->RequestLoads(GetLoaderTask());
        }
        break;
    case STAGE_DO_MODEL_EFFECTS_BUILD:
        GetEff3DCtrl()->BuildEffects();
        break;
    case STAGE_DO_MODEL_EFFECTS_RELEASE:
        GetEff3DCtrl()->StopAll();
        GetEff3DCtrl()->Release();
        break;
    case STAGE_DO_MODEL_EFFECTS_UPDATE:
        GetEff3DCtrl()->UpdateAll(f);
        break;
    case STAGE_DO_MODEL_EFFECTS_CALC:
        GetEff3DCtrl()->CalcAll();
        GetEff3DCtrl()->SetCamera(ActiveCamera());
        break;
    case STAGE_DO_MODEL_EFFECTS_DRAW:
        GetEff3DCtrl()->DrawAll();
        break;
    case STAGE_DO_TUTORIAL_OPEN:
        GetTutorialLauncher().Open(a);
        break;
    case STAGE_DO_TUTORIAL_UPDATE:
        GetTutorialLauncher().Update();
        break;
    case STAGE_DO_TUTORIAL_DRAW:
        GetTutorialLauncher().Draw();
        break;
    case STAGE_DO_STAGE_FILE_REQUEST: {
        CActStage& st = GetActStage();
        if (st.m_bScenePackReady == 0) {
            st.m_cScenePack.Init();
            st.m_bScenePackReady = 1;
        }
        // A missing entry queues nothing: the parse then finds no data.
        s_bStageFileRead = false;
        if (StageFileEntry(a) == nullptr) {
            char szQuest[16];
            std::snprintf(szQuest, sizeof(szQuest), "%d", static_cast<int>(GetCurQuest()));
            ReportUnlistedData(STAGE_GROUP_NAME, a == STAGE_GAME_VS ? STAGE_VS_TAG : szQuest);
        }
        if (a == STAGE_GAME_VS) {
            st.m_cScenePack.RequestVsStageArchive();
        } else {
            st.m_cScenePack.RequestStageArchive(GetCurQuest());
        }
        break;
    }
    case STAGE_DO_STAGE_FILE_PARSE:
        s_bStageFileRead = GetActStage().m_bScenePackReady != 0 && GetActStage().m_cScenePack.ReadStageHeader();
        if (!s_bStageFileRead) {
            // An archive the loader could not read is named already.
            const FnameEntry* pEntry = StageFileEntry(GetStageGameKind());
            ReportDataFault(pEntry != nullptr ? pEntry->szPath : nullptr, DATA_FAULT_DAMAGED);
        }
        break;
    case STAGE_DO_LOAD_FAULT_NOTICE: {
        const char* pszText = GetHelpText("STAGE_LOAD_FAILED", 0);
        MsgBoxSetText(pszText != nullptr && pszText[0] != '\0'
                          ? pszText
                          : "This stage cannot be played: its data is missing or damaged.");
        MsgBoxOpen(MSGBOX_NOTICE);
        break;
    }
    case STAGE_DO_STAGE_FILE_RELEASE:
        if (GetActStage().m_bScenePackReady != 0) {
            GetActStage().m_cScenePack.Release();
            GetActStage().m_bScenePackReady = 0;
        }
        break;
    case STAGE_DO_FIELD_LOAD:
        RequestFieldArchive();
        break;
    case STAGE_DO_FIELD_BUILD:
        St().m_cFieldCtrl.Build(GetStageDataPos(), nullptr);
        St().m_cFieldCtrl.SetObjectProbe(StageObjectsProbe());
        SetupFieldRail(St().m_cFieldCtrl, St().m_cCameraMgr.GetRailCamera());
        break;
    case STAGE_DO_FIELD_CASTS:
        St().m_cFieldCtrl.UpdateAll(f);
        break;
    case STAGE_DO_FIELD_CALC:
        St().m_cFieldCtrl.CalcAll();
        break;
    case STAGE_DO_FIELD_DRAW: {
        Matrix44 view, proj;
        CameraMatrices(&view, &proj);
        St().m_cFieldCtrl.SetCamera(ActiveCamera());
        St().m_cFieldCtrl.DrawPass1(view, proj);
        St().m_cFieldCtrl.DrawPass2(view, proj);
        break;
    }
    case STAGE_DO_FIELD_TINT:
        if (a != 0) {
            St().m_cFieldCtrl.StartTint(Vector4(0.35f, 0.35f, 0.35f, 1.0f), 15.0f);
        } else {
            St().m_cFieldCtrl.EndTint(Vector4(0.35f, 0.35f, 0.35f, 1.0f), 15.0f, 10.0f);
        }
        break;
    case STAGE_DO_FIELD_RESET:
        St().m_cFieldCtrl.ClearBackdrop();
        break;
    // ---- enemies and enemy scenes
    case STAGE_DO_ENEMY_RESERVE:
        St().m_cEnemyMgr.AllocSlotMemory(40, 4);
        break;
    case STAGE_DO_SCENES_LOAD: {
        const SceneArchive& scene = St().m_cScenePack;
        if (scene.GetEnemyData() != nullptr && scene.GetEnemySize() > 0) {
            St().m_cSceneCtrl.Load(scene.GetEnemyData(), static_cast<size_t>(scene.GetEnemySize()),
                                   static_cast<s32>(GetStageDataVersion()));
        }
        St().m_cEnemyMgr.SetBossDemand(St().m_cSceneCtrl.CountBossEnemies());
        break;
    }
    case STAGE_DO_ENEMY_UPDATE:
        St().m_cEnemyMgr.AnimateOne(a);
        break;
    case STAGE_DO_ENEMY_POST:
        St().m_cEnemyMgr.CalcAll();
        break;
    case STAGE_DO_ENEMY_FRAME:
        St().m_cEnemyMgr.Update(f);
        break;
    case STAGE_DO_ENEMY_BIND: {
        PlayableSetup setup;
        setup.nWord0 = 1;
        setup.pCameraMgr = &St().m_cCameraMgr;
        setup.nWord2 = 0;
        St().m_cEnemyMgr.Setup(setup);
        St().m_cEnemyMgr.SetField(&St().m_cFieldCtrl);
        St().m_cEnemyMgr.SetItemCtrl(&St().m_cItemCtrl);
        St().m_cSceneCtrl.SetField(&St().m_cFieldCtrl);
        break;
    }
    case STAGE_DO_ENEMY_RESET:
        St().m_cEnemyMgr.StopAll();
        break;
    case STAGE_DO_SCENES_RESET:
        St().m_cSceneCtrl.ResetAll();
        break;
    case STAGE_DO_ENEMY_STOP_BRAINS:
        St().m_cEnemyMgr.StopBrains();
        break;
    case STAGE_DO_ENEMY_MAP_POINTS:
        St().m_cEnemyMgr.AddMapPoints();
        // The overhead gauges drawn until the next calculation.
        St().m_cEnemyMgr.CaptureGauges();
        break;
    case STAGE_DO_ENEMY_OVERHEAD_DRAW: {
        Matrix44 view, proj;
        CameraMatrices(&view, &proj);
        St().m_cEnemyMgr.DrawInfo(view, proj);
        break;
    }
    case STAGE_DO_ENEMY_RELEASE:
        St().m_cEnemyMgr.Release();
        break;
    case STAGE_DO_SCENES_RELEASE:
        St().m_cSceneCtrl.Release();
        break;
    case STAGE_DO_CTRLS_INIT:
        St().m_cEnemyMgr.Init();
        St().m_cSceneCtrl.Clear();
        St().m_cFieldCtrl.Init();
        StageObjectsInit();
        St().m_cEventCtrl.Init();
        St().m_cSeqPlayer.Clear();
        St().m_cItemCtrl.Init();
        break;
    // ---- party and pad brain
    case STAGE_DO_PARTY_INIT:
        InitParty();
        break;
    case STAGE_DO_PARTY_LOAD:
        LoadParty();
        break;
    case STAGE_DO_PARTY_BUILD:
        BuildParty();
        break;
    case STAGE_DO_PARTY_PLACE:
    case STAGE_DO_PARTY_PLACE_CONTINUE: {
        const Vector4* pos = static_cast<const Vector4*>(p);
        if (eOp == STAGE_DO_PARTY_PLACE_CONTINUE) {
            PlacePartyAtContinue(pos[0], pos[1]);
        } else if (St().m_nChildState == STAGE_STEP_RESET) {
            ResetPartyForRetry(pos[0], pos[1]);
        } else {
            PlaceParty(pos[0], pos[1]);
        }
        break;
    }
    case STAGE_DO_PARTY_RELEASE:
        ReleaseParty();
        break;
    case STAGE_DO_PARTY_JOB:
        PartyJobUpdate(f);
        break;
    case STAGE_DO_PARTY_POST:
        PartyPostStep();
        PartyPostStep2();
        break;
    case STAGE_DO_PARTY_FRAME:
        PartyFrame();
        break;
    case STAGE_DO_PARTY_STATS_FRAME:
        PartyStatsFrame();
        break;
    case STAGE_DO_PARTY_STATUS_INIT:
        WritePartyStatus();
        break;
    case STAGE_DO_PARTY_WRITE_BACK:
        WriteBackPartyLevels();
        break;
    case STAGE_DO_PARTY_TOWER_BEST:
        for (s32 i = 0; i < GetPartyCount(); ++i) {
            RaiseBestTowerFloor(GetPartyCharaId(i), a);
        }
        break;
    case STAGE_DO_PARTY_PAIR_COUNT:
        if (GetPartyCount() == 2) {
            AddPairValue(GetPartyCharaId(0), GetPartyCharaId(1));
        }
        break;
    case STAGE_DO_PARTY_STORE_ENTRIES:
        // The entries take the records the write-back has just changed.
        for (s32 i = 0; i < GetPartyCount(); ++i) {
            SetPartyMember(i, GetPartyCharaId(i), GetPartyOutfit(i));
        }
        break;
    case STAGE_DO_PARTY_CLEAR_TOTALS:
        WritePartyClearTotals();
        break;
    case STAGE_DO_PARTY_CHEATS:
        ApplyCheatSwitches();
        break;
    case STAGE_DO_PARTY_TRANSFORM:
        TransformLeader();
        break;
    case STAGE_DO_PARTY_SWAP:
        SwapLeader();
        break;
    case STAGE_DO_PARTY_VICTORY:
        VictoryPose();
        break;
    case STAGE_DO_PARTY_DRAW_STREAM:
        if (CPartySlot* pSlot = GetLeaderSlot()) {
            pSlot->DrawWithCamera(ActiveCamera());
        }
        break;
    case STAGE_DO_PARTY_FILL_GAUGES:
        FillAllGauges();
        ActUiCtrl::GetGaugeWindow().TakeGaugeFill();
        break;
    case STAGE_DO_PARTY_HOLD_CHATTER:
        HoldChatter();
        break;
    case STAGE_DO_PARTY_RELEASE_CHATTER:
        ReleaseChatter();
        break;
    case STAGE_DO_LEADER_LINE:
        // The intro's line is the party's own; the leader-change lines are
        // played by the leader with the given priority.
        if (a == 19 || a == 20) {
            PlayIntroLine();
        } else if (CCharacter* pLeader = GetLeader()) {
            pLeader->PlayActionVoice(a, b);
        }
        break;
    case STAGE_DO_LEADER_CHANGE_MOTION:
        if (CCharacter* pLeader = GetLeader()) {
            pLeader->PlayMotionDirect(a, 0);
            pLeader->SetHideTime(120.0f);
        }
        break;
    case STAGE_DO_LEADER_FADE_OUT:
        // The body fade's value is the share of the body faded away (0
        // whole, 1 gone): the leader that leaves fades from whole to gone,
        // and the one that comes in from gone to whole.
        if (CCharacter* pLeader = GetLeader()) {
            pLeader->StartFadeIn(f, 0.0f);
        }
        break;
    case STAGE_DO_LEADER_FADE_IN:
        // The new leader; an assisted take-over also holds its brain and
        // keeps it from being hit briefly.
        if (CCharacter* pLeader = GetLeader()) {
            if (a != 0) {
                pLeader->SetBrainWait(15.0f);
                if (CPlayableCharacter* pPlayable = StagePlayable(pLeader)) {
                    pPlayable->SetNoHitTime(15.0f);
                }
            }
            // From gone to whole (see the fade-out above); the fade ends
            // itself with the body whole.
            pLeader->StartFadeOut(f, 0.0f);
        }
        break;
    case STAGE_DO_LEADER_CHANGE_START:
        // The leader drops what it is doing and cannot be hit while the
        // change plays.
        if (CPlayableCharacter* pLeader = StagePlayable(GetLeader())) {
            pLeader->SetStand();
            pLeader->SetNoHitTime(600.0f);
        }
        break;
    case STAGE_DO_BREAK_SCENE_TAKEN:
        // The scene of the costume break is about to play: the character
        // cannot be hit meanwhile and its break is no longer pending.
        if (CPlayableCharacter* pChara = StagePlayable(p)) {
            pChara->SetNoHitTime(999.0f);
            pChara->ClearBreakBit(0);
            pChara->ClearBreakBit(1);
        }
        break;
    case STAGE_DO_BREAK_SCENE_OVER:
        // The guard covered the scene only: left to run down it would keep
        // the character from being hit long after the fight went on.
        if (CPlayableCharacter* pChara = StagePlayable(p)) {
            pChara->SetNoHitTime(0.0f);
        }
        break;
    case STAGE_DO_LEADER_BACK_CAMERA:
        if (CCharacter* pLeader = GetLeader()) {
            St().m_cCameraMgr.GetBackCamera()->SetRotation(*pLeader->GetRotation());
        }
        break;
    case STAGE_DO_LEADER_GIVE_UP:
        PlayGiveUpLine();
        break;
    case STAGE_DO_LEADER_SKIP_VOICE:
        SkipLeaderVoice();
        break;
    case STAGE_DO_PAD_BRAIN_MODE:
        SetPadBrainMode(a);
        break;
    // ---- events, objects, items, sequences
    case STAGE_DO_EVENTS_LOAD: {
        const SceneArchive& scene = St().m_cScenePack;
        EventCtrlLinks links;
        links.pStage = &GetActStageEventLinks();
        links.eventBlock = scene.GetEventData() != nullptr
                               ? ByteView(scene.GetEventData(), static_cast<size_t>(scene.GetEventSize()))
                               : ByteView();
        links.pField = &St().m_cFieldCtrl;
        St().m_cEventCtrl.Load(links, -1);
        St().m_cEventCtrl.Start();
        break;
    }
    case STAGE_DO_EVENTS_UPDATE:
        St().m_cEventCtrl.UpdateAll(f);
        break;
    case STAGE_DO_EVENTS_CALC:
        St().m_cEventCtrl.CalcAll();
        break;
    case STAGE_DO_EVENTS_RESTART:
        St().m_cEventCtrl.Restart();
        break;
    case STAGE_DO_EVENTS_RELEASE:
        St().m_cEventCtrl.Release();
        break;
    case STAGE_DO_EVENT_SET_STATE:
        St().m_cEventCtrl.SetStateFlag(a);
        break;
    case STAGE_DO_EVENT_CLEAR_STATE:
        St().m_cEventCtrl.ClearStateFlag(a);
        break;
    case STAGE_DO_EVENT_END_TUTORIAL:
        St().m_cEventCtrl.EndTutorial();
        break;
    case STAGE_DO_OBJECTS_LOAD: {
        const SceneArchive& scene = St().m_cScenePack;
        StageObjectsLoad(scene.GetReadPos() != nullptr
                             ? ByteView(scene.GetReadPos(), static_cast<size_t>(scene.GetReadSize()))
                             : ByteView(),
                         &St().m_cCameraMgr, &St().m_cItemCtrl, &St().m_cFieldCtrl);
        break;
    }
    case STAGE_DO_OBJECTS_UPDATE:
        StageObjectsUpdate(f);
        break;
    case STAGE_DO_OBJECTS_RESET:
        StageObjectsReset();
        break;
    case STAGE_DO_OBJECTS_RELEASE:
        StageObjectsRelease();
        break;
    case STAGE_DO_ITEMS_LOAD:
        St().m_cItemCtrl.Load();
        break;
    case STAGE_DO_ITEMS_BIND:
        St().m_cItemCtrl.IsLoaded();
        break;
    case STAGE_DO_ITEMS_BUILD: {
        ItemCtrlLinks links;
        links.pField = &St().m_cFieldCtrl;
        links.pEvents = &St().m_cEventCtrl;
        St().m_cItemCtrl.Build(links);
        break;
    }
    case STAGE_DO_ITEMS_UPDATE:
        St().m_cItemCtrl.UpdateAll(f);
        break;
    case STAGE_DO_ITEMS_RESET:
        St().m_cItemCtrl.ClearAll();
        break;
    case STAGE_DO_ITEMS_RELEASE:
        St().m_cItemCtrl.Release();
        break;
    case STAGE_DO_SEQ_RESET:
        St().m_cSeqPlayer.Reset();
        break;
    case STAGE_DO_SEQ_START: {
        CSeqPlayer& seq = St().m_cSeqPlayer;
        seq.Clear();
        seq.SelectSequence(static_cast<u32>(a));
        seq.SetActor(0, St().m_pSceneChara);
        seq.SetScreenTexture(&St().m_cScreenTex);
        seq.SetLinks(&St().m_cEventCtrl, &St().m_cCameraMgr, &St().m_cFieldCtrl, &GetActStageEventLinks());
        seq.Request();
        break;
    }
    case STAGE_DO_SEQ_STEP:
        St().m_cSeqPlayer.Begin();
        St().m_cSeqPlayer.Step();
        break;
    case STAGE_DO_SEQ_SKIP:
        St().m_cSeqPlayer.Skip();
        break;
    case STAGE_DO_SEQ_CALC:
        St().m_cSeqPlayer.CalcActors();
        break;
    case STAGE_DO_SEQ_ACTORS_JOB:
        St().m_cSeqPlayer.AnimateActors(f);
        break;
    case STAGE_DO_SEQ_ACTORS_POST:
        // After the actors' job: their node calculation and the step after it.
        St().m_cSeqPlayer.CalcActors();
        break;
    case STAGE_DO_SEQ_ACTORS_UPDATE:
        St().m_cSeqPlayer.UpdateActors();
        break;
    case STAGE_DO_SEQ_RELEASE_ACTORS:
        St().m_cSeqPlayer.End();
        break;
    case STAGE_DO_SEQ_RELEASE:
        St().m_cSeqPlayer.Release();
        break;
    case STAGE_DO_SEQ_DRAW_STILL:
        St().m_cSeqPlayer.DrawStill();
        St().m_cSeqPlayer.DrawCaption();
        break;
    // ---- in-stage display
    case STAGE_DO_UI_INIT:
        ActUiCtrl::Init();
        break;
    case STAGE_DO_UI_LOAD:
        ActUiCtrl::Load();
        break;
    case STAGE_DO_UI_BIND:
        ActUiCtrl::Bind();
        break;
    case STAGE_DO_UI_MINI_MAP:
        ActUiCtrl::LoadMiniMap(St().m_cFieldCtrl.GetFieldPack());
        break;
    case STAGE_DO_UI_RESET_STAGE:
        ActUiCtrl::ResetForStage();
        break;
    case STAGE_DO_UI_RESET_RETRY:
        ActUiCtrl::ResetForRetry();
        break;
    case STAGE_DO_UI_CLEAR_DAMAGE:
        ActUiCtrl::ClearDamageNumbers();
        break;
    case STAGE_DO_UI_UPDATE: {
        // The display's logic runs in the world update while the draw pass may
        // still draw it on "DispThread": the two must not overlap.
        CSharedDrawLock lock;
        ActUiCtrl::Update();
        break;
    }
    case STAGE_DO_UI_ANIMATE:
        ActUiCtrl::Animate();
        break;
    case STAGE_DO_UI_DRAW:
        ActUiCtrl::Draw();
        break;
    case STAGE_DO_MAP_LISTS_CLEAR:
        // Map points and the leader's arrows are gathered again by every
        // calculation; the map centre stays until the party stores the next
        // one.
        ActUiCtrl::ClearMapPoints();
        ClearLeaderArrows();
        break;
    case STAGE_DO_UI_TERM:
        ActUiCtrl::Term();
        break;
    case STAGE_DO_UI_ENTER_PLAY:
        ActUiCtrl::EnterPlay();
        break;
    case STAGE_DO_UI_HIDE:
        ActUiCtrl::Hide();
        break;
    case STAGE_DO_UI_MISSION:
        ActUiCtrl::ShowMissionMessage();
        break;
    case STAGE_DO_UI_OPEN_PAUSE:
        ActUiCtrl::OpenPause();
        break;
    case STAGE_DO_UI_OPEN_SETUP_CHILD:
        ActUiCtrl::OpenSetupChild(a != 0);
        break;
    case STAGE_DO_UI_PAUSE_SE:
        ActUiCtrl::PlayPauseSe();
        break;
    case STAGE_DO_UI_CLOSE_PAUSE:
        ActUiCtrl::ClosePause();
        break;
    case STAGE_DO_UI_ENTER_VIEWER:
        ActUiCtrl::EnterViewer();
        break;
    case STAGE_DO_UI_RETURN_VIEWER:
        ActUiCtrl::ReturnFromViewer();
        break;
    case STAGE_DO_UI_CUT_IN:
        ActUiCtrl::EnterCutIn();
        break;
    case STAGE_DO_UI_OPEN_CONTINUE:
        ActUiCtrl::OpenContinue();
        break;
    case STAGE_DO_UI_ASK_TOWER:
        ActUiCtrl::AskTowerNext();
        break;
    case STAGE_DO_UI_START_RESULT:
        ActUiCtrl::StartResult();
        break;
    case STAGE_DO_UI_RESULT_TEXTURE:
        ActUiCtrl::SetResultScreenTexture(const_cast<CTexture*>(static_cast<const CTexture*>(p)));
        break;
    case STAGE_DO_UI_CLEAR_SPEECH:
        ActUiCtrl::ClearSpeech();
        break;
    case STAGE_DO_FIELD_RELEASE:
        // The rail paths point into the field's pool.
        ClearFieldRail(GetActStage().m_cCameraMgr.GetRailCamera());
        GetActStage().m_cFieldCtrl.Release();
        break;
    case STAGE_DO_CAPTURE_STATE:
        SetCaptureDrawMode(a);
        break;
    case STAGE_DO_BACK_CAMERA_FOV:
        GetActStage().m_cCameraMgr.GetBackCamera()->SetFov(kStageBackCameraFov);
        break;
    case STAGE_DO_ACCESSORY_RECORD:
        RecordStageAccessory(GetStageGameKind(), GetTowerRunFloor());
        break;
    case STAGE_DO_UI_DISPLAY_CHANGED:
        ActUiCtrl::NotifyResultDisplayChanged();
        break;
    case STAGE_DO_RESET_ARENA:
        ResetFixedArena(a);
        break;
    case STAGE_DO_CAMERA_START:
        GetActStage().m_cCameraMgr.SetFieldCtrl(&GetActStage().m_cFieldCtrl);
        GetActStage().m_cCameraMgr.ChooseMode(false);
        GetActStage().m_cCameraMgr.RestartCamera();
        break;
    case STAGE_DO_OPENING_LINE:
        // The quest voice picks the current quest's row itself (nothing
        // after the second story quest).
        PlayQuestVoice(kQuestOpeningLine);
        break;
    default:
        // Nothing to do for the camera-attached effect (no command starts
        // one), the ambient voice word (nothing reads it), the VS voice
        // groups and the tutorial pages' lines (no voice sequence or line is
        // assigned to them).
        break;
    }
}

s32 CActStageWorld::Ask(StageAsk eOp, s32 a, const void* p)
{
    switch (eOp) {
    case STAGE_ASK_PAD_TRIGGER:
        return static_cast<s32>(GetPadTrigger());
    case STAGE_ASK_LOAD_FINISHED:
        return IsLoadFinished() ? 1 : 0;
    case STAGE_ASK_STAGE_FILE_FAULT:
        return s_bStageFileRead ? 0 : 1;
    case STAGE_ASK_FIELD_FAULT:
        return FieldArchiveLoaded() ? 0 : 1;
    case STAGE_ASK_NOTICE_OPEN:
        return MsgBoxIsClosed() ? 0 : 1;
    case STAGE_ASK_LOADING_CLOSED:
        return GetLoadingScreen().IsClosed() ? 1 : 0;
    case STAGE_ASK_GLOBAL_FADE_IDLE:
        return IsFadeIdle() ? 1 : 0;
    case STAGE_ASK_GLOBAL_FADE_COVERED:
        return IsFadeIdle() && IsFadeOutEnd() ? 1 : 0;
    case STAGE_ASK_DISPLAY_CHANGING:
        return IsDisplayChanging() ? 1 : 0;
    case STAGE_ASK_EFFECT_BANK_PENDING:
        return s_bEffectLoadPending ? 1 : 0;
    case STAGE_ASK_EFFECT_PLAY:
        return GetBm3Ctrl()->Play(MakeEffect(static_cast<u32>(a)));
    case STAGE_ASK_EFFECT_ALIVE:
        return a >= 0 && !GetBm3Ctrl()->IsEnded(a) ? 1 : 0;
    case STAGE_ASK_PARTY_COUNT: {
        // Until the party module has loaded its members (the preload adds
        // the party's keys before that), the party record's size.
        const s32 n = GetPartyMemberCount();
        return n > 0 ? n : std::min(GetPartyCount(), 2);
    }
    case STAGE_ASK_LEADER_CHARA_NO:
        return GetLeaderCharaNo(true);
    case STAGE_ASK_PARTNER_CHARA_NO:
        return GetPartnerCharaNo();
    case STAGE_ASK_LEADER_TRANSFORMED:
        return IsSlotTransformed(GetLeaderSlot()) ? 1 : 0;
    case STAGE_ASK_PARTNER_TRANSFORMED:
        return IsSlotTransformed(PartnerSlot()) ? 1 : 0;
    case STAGE_ASK_PARTY_DOWN:
        return IsPartyDown() ? 1 : 0;
    case STAGE_ASK_PARTY_CHANGE:
        return GetPartyChangeRequest();
    case STAGE_ASK_PARTY_MIN_LEVEL:
        return GetPartyMinLevel();
    case STAGE_ASK_PARTY_COUNTER:
        return GetPartyCounter();
    case STAGE_ASK_LEADER_VOICE_DONE:
        return IsLeaderVoiceDone() ? 1 : 0;
    case STAGE_ASK_PAD_BRAIN_MODE:
        return GetPadBrainMode();
    case STAGE_ASK_EVENT_STATE:
        return St().m_cEventCtrl.TestStateFlag(a) ? 1 : 0;
    case STAGE_ASK_ROLE_SLOT_PAGE: {
        const CEvent* pEvent = St().m_cEventCtrl.GetRoleEvent(0);
        return pEvent != nullptr ? pEvent->GetInt(2) : -1;
    }
    case STAGE_ASK_BOSS_SCENE: {
        const u32 uKey = static_cast<u32>(St().m_cEventCtrl.GetBossEventKey());
        if (uKey == 0) {
            return -1;
        }
        const CSeqPlayer& seq = St().m_cSeqPlayer;
        if (seq.HasSequenceWithRule(uKey, 0)) {
            return 0;
        }
        return seq.HasSequenceWithRule(uKey, a) ? a : -1;
    }
    case STAGE_ASK_BOSS_SCENE_WON:
        return St().m_cSeqPlayer.HasSequenceWithRule(static_cast<u32>(St().m_cEventCtrl.GetBossEventKey()), 1) ? 1
                                                                                                               : 0;
    case STAGE_ASK_SEQ_HAS_SCENE:
        // The scene key was chosen for its rule already (a boss scene by
        // the fight's outcome): any canned scene of that key plays.
        return FindSeqEntry(static_cast<u32>(a)) != nullptr ? 1 : 0;
    case STAGE_ASK_SEQ_ENDED:
        return St().m_cSeqPlayer.IsFinished() ? 1 : 0;
    case STAGE_ASK_SEQ_SHOWS_STILL:
        return St().m_cSeqPlayer.IsStillShown() ? 1 : 0;
    case STAGE_ASK_BREAK_SCENE: {
        const CPlayableCharacter* pChara = StagePlayable(p);
        return pChara != nullptr ? pChara->GetBreakBit() : -1;
    }
    case STAGE_ASK_CHARA_DYING: {
        // Dead, or in the death category (dying, fallen, vanishing).
        const CCharacter* pChara = StagePlayable(p);
        return pChara != nullptr && (pChara->IsDead() || pChara->GetActionCat() == kDeathCategory) ? 1 : 0;
    }
    case STAGE_ASK_PARTNER_CAN_ANSWER:
        return CanPartnerAnswer() ? 1 : 0;
    case STAGE_ASK_PARTNER_GAUGE_EMPTY: {
        const CStoryPlayable* pPartner = GetPartnerPlayable();
        return pPartner != nullptr && pPartner->GetPercentGauge() <= 0.0f ? 1 : 0;
    }
    case STAGE_ASK_PARTNER_FORM:
        return IsSlotTransformed(PartnerSlot()) ? 1 : 0;
    case STAGE_ASK_PARTNER_READY:
        return HasPartnerInField() && !IsPartnerDown() ? 1 : 0;
    case STAGE_ASK_BLUR_ENDED:
        return GetBlur().IsActive() ? 0 : 1;
    case STAGE_ASK_VOICE_SEQ_PLAYING:
        return IsVoiceSequencePlaying() ? 1 : 0;
    case STAGE_ASK_SYSTEM_VOICE_DONE:
        return IsSysVoicePlaying() ? 0 : 1;
    case STAGE_ASK_TUTORIAL_IDLE:
        return GetTutorialLauncher().IsIdle() ? 1 : 0;
    case STAGE_ASK_PAUSE_CLOSED:
        return ActUiCtrl::IsPauseClosed() ? 1 : 0;
    case STAGE_ASK_PAUSE_RESULT:
        return ActUiCtrl::GetPauseResult();
    case STAGE_ASK_CONTINUE_DECIDED:
        return !ActUiCtrl::IsContinueDecided() ? 0 : ActUiCtrl::IsContinueDeclined() ? 2 : 1;
    case STAGE_ASK_TOWER_ANSWER:
        return !ActUiCtrl::IsQuestionClosed() ? 0 : ActUiCtrl::IsQuestionDeclined() ? 2 : 1;
    case STAGE_ASK_CAMERA_MOTION_DONE:
        // The motion's own end: the playback flag stays set until the
        // camera choice that the intro makes only after this answer.
        return GetActStage().m_cCameraMgr.IsCameraMotionFinished() ? 1 : 0;
    case STAGE_ASK_TUTORIAL_SEEN:
        return IsTutorialSeen(a) ? 1 : 0;
    case STAGE_ASK_MISSION_KIND:
        return GetCurMissionKind();
    case STAGE_ASK_STORY_QUEST_NO: {
        // The first and second story quests are the quests numbered 0 and
        // 1 in the story's own numbering (the quest table's first two
        // rows); the figure a record keeps beside its name is its party
        // size, which names no quest.
        const s32 iQuest = GetCurQuest();
        for (s32 n = 0; n < 2; ++n) {
            if (iQuest >= 0 && iQuest == GetQuestIndexOf(n, 0)) {
                return n;
            }
        }
        return 2;
    }
    case STAGE_ASK_IRREGULAR_UNSEEN:
        return IsIrregularQuest(-1) && !IsIrregularAdvSeen(-1) ? 1 : 0;
    case STAGE_ASK_TOWER_LAST_QUEST:
        return IsTowerLastFloor() ? 1 : 0;
    case STAGE_ASK_JINGLE_PLAYING:
        // The last of the start, big-defeat and clear jingles.
        return IsQuestJinglePlaying() ? 1 : 0;
    case STAGE_ASK_RESULT_FINISHED:
        return ActUiCtrl::IsResultFinished() ? 1 : 0;
    case STAGE_ASK_ACCESSORY_DONE:
        // A member cleared the stage wearing one of the listed accessories.
        return IsPartyWearingListedAccessory() ? 1 : 0;
    default:
        return 0;
    }
}

CPlayableCharacter* FindStagePlayable(const CCharacter* pChara) { return StagePlayable(pChara); }

void RecordStageAccessory(s32 iGameKind, s32 iFloor)
{
    SetTowerCleanMarker(iGameKind == STAGE_GAME_TOWER && iFloor == 50 && IsAcce009Set());
}

CCharacter* CActStageWorld::GetLeader() { return GetLeaderCharacter(); }
CCharacter* CActStageWorld::GetFirstEnemy()
{
    CEnemy* pEnemy = St().m_cEnemyMgr.GetSlot(0);
    return pEnemy != nullptr ? pEnemy->GetCharacter() : nullptr;
}
u32 CActStageWorld::GetBossEventKey() { return static_cast<u32>(St().m_cEventCtrl.GetBossEventKey()); }
bool CActStageWorld::GetStartPos(Vector4* pPoint, Vector4* pRotation)
{
    return St().m_cEventCtrl.GetStartPos(pPoint, pRotation);
}
// The first "ClearPos" of any number; the caller falls back to the start.
bool CActStageWorld::GetContinuePos(Vector4* pPoint, Vector4* pRotation)
{
    return St().m_cEventCtrl.FindEventPos(pPoint, pRotation, EVENT_CLEAR_POS, -1);
}
u32 CActStageWorld::GetPartyKey(s32 i) { return i >= 0 && i < GetPartyCount() ? GetPartyCharaKey(i) : 0; }
s32 CActStageWorld::CollectEnemyKeys(u32* puKeys, s32* piVariants, u8* puFlags, s32 iCapacity)
{
    return CollectStageEnemyKeys(puKeys, piVariants, puFlags, iCapacity);
}
