// What the action stage asks of the controllers and services around it.
//
// The stage's step machines (actstage_task.cpp, actstage_frame.cpp,
// actstage_modes.cpp) reach every controller and service through this one
// object: a command Do(op, ...) or a question Ask(op, ...). The game's own
// object (GetGameStageWorld) forwards each to the real controller; a test
// puts its own object in with SetActStageWorld to record the commands and
// script the answers. The party job's commands (STAGE_DO_PARTY_JOB) arrive
// on a job worker while the enemy commands run on the calling thread.
#pragma once

#include "base/types.h"
#include "system/vector.h"

class CCharacter;
class CPlayableCharacter;

enum StageDo : s32 {
    // Services of the runtime.
    STAGE_DO_MOUSE_BUTTONS_OFF,      // a: 1 off, 0 on
    STAGE_DO_MOUSE_DECIDE_OFF,       // a: 1 off, 0 on
    STAGE_DO_MENU_STICK_LOCK,        // a: 1 on, 0 off
    STAGE_DO_ACHIEVEMENT,            // a: number
    STAGE_DO_GLOBAL_FADE_OUT,        // a: 1 white, 0 black; f: frames
    STAGE_DO_GLOBAL_FADE_IN,         // a: 1 white, 0 black; f: frames
    STAGE_DO_FAST_LOAD,              // a: 1 on, 0 off
    STAGE_DO_LOADING_OPEN,           // a: mode
    STAGE_DO_LOADING_CLOSE,
    STAGE_DO_RESET_ARENA,            // a: arena
    STAGE_DO_CAPTURE_STATE,          // a: capture-state word; also the play-mode flag of mode -1
    STAGE_DO_DISPLAY_CALLBACK,       // a: 1 install the result screen's, 0 remove
    STAGE_DO_END_SLOW_MOTION,
    STAGE_DO_START_HIT_STOP,         // f: time scale; a: frames (-1 no end); p: exempt character
    STAGE_DO_END_HIT_STOP,
    STAGE_DO_STAGE_SPEED_RESET,
    STAGE_DO_BLUR_INIT,
    STAGE_DO_BLUR_START,             // the defeat blur
    STAGE_DO_BLUR_RELEASE,
    STAGE_DO_WIPE_INIT,
    STAGE_DO_WIPE_RELEASE,
    // Sound.
    STAGE_DO_SOUND_FRAME,
    STAGE_DO_ACTION_VOICE_STEP,
    STAGE_DO_PAUSE_SOUNDS,
    STAGE_DO_RESUME_SOUNDS,
    STAGE_DO_STOP_VOICES,
    STAGE_DO_STOP_STAGE_SOUNDS,      // the stage's sound effects and voices (reset)
    STAGE_DO_STOP_MUSIC,             // a: fade frames
    STAGE_DO_MUSIC_FOLLOW,           // a: 1 the stage music follows the stage, 0 stops following
    STAGE_DO_MUSIC_STEP,
    STAGE_DO_MUSIC_HOLD,
    STAGE_DO_MUSIC_RELEASE,
    STAGE_DO_MUSIC_FADE_HELD,        // fade out over 60 when it follows the stage and is held
    STAGE_DO_RESULT_MUSIC,
    STAGE_DO_SYSTEM_JINGLE,          // a: 0 start, 2 clear
    STAGE_DO_STOP_START_JINGLE,
    STAGE_DO_ACTION_VOICE_RESET,
    STAGE_DO_AMBIENT_VOICE,          // a: 1 set the ambient voice word, 0 clear
    STAGE_DO_ENEMY_VOICES_MUTE,      // a: 1 mute, 0 unmute
    STAGE_DO_VOICE_SEQ_PAUSE,
    STAGE_DO_VOICE_SEQ_RESUME,
    STAGE_DO_VOICE_SEQ_STOP,         // a: fade frames
    STAGE_DO_VOICE_SEQ_STEP,
    STAGE_DO_VOICE_GROUP,            // a: 0 VS opening, 1 chatter, 2 break, 3 defeat, 4 result
    STAGE_DO_EVENT_VOICE,            // a: event type
    STAGE_DO_OPENING_LINE,           // a: story quest number
    STAGE_DO_ACCESSORY_RECORD,       // the quest's accessory record
    STAGE_DO_ACTION_SE,              // a: action sound number, b: priority
    STAGE_DO_RELEASE_SOUND_TABLES,
    // Effects.
    STAGE_DO_EFFECT_BANKS_RELEASE,
    STAGE_DO_EFFECTS_STOP_ALL,
    STAGE_DO_EFFECT_PREPARE,
    STAGE_DO_EFFECT_UPDATE,          // the effect bank's update with the camera
    STAGE_DO_EFFECT_PRE_DRAW,        // a: 1 the effects' time runs
    STAGE_DO_EFFECT_DRAW_GROUP,      // a: group
    STAGE_DO_MODEL_EFFECTS_UPDATE,   // f: dt
    STAGE_DO_MODEL_EFFECTS_CALC,
    STAGE_DO_MODEL_EFFECTS_DRAW,
    STAGE_DO_CAMERA_EFFECT_FOLLOW,
    STAGE_DO_LISTENER,               // the 3-D sound listener at the camera
    // Casts and shots.
    STAGE_DO_CAST0_PASSES,           // body pass, collision commit, attack pass
    STAGE_DO_CAST0_CALC,
    STAGE_DO_CAST1_SYNC,
    STAGE_DO_MOVE_CASTS_TO_DRAW,
    STAGE_DO_CAST1_DRAW,
    STAGE_DO_CAST1_PASS_B,
    STAGE_DO_CAST1_PASS_C,
    STAGE_DO_CAST1_PASS_D,
    STAGE_DO_SHOTS_UPDATE,           // f: dt
    STAGE_DO_SHOTS_IDLE,
    STAGE_DO_HIT_STEPS,              // slow-motion and hit-stop steps
    STAGE_DO_WIPE_UPDATE,            // f: dt
    STAGE_DO_WIPE_DRAW,
    STAGE_DO_BLUR_STEP,              // f: dt
    STAGE_DO_BLUR_DRAW,
    // Party and pad brain.
    STAGE_DO_PARTY_JOB,              // f: step (on a job worker)
    STAGE_DO_PARTY_POST,             // both post steps
    STAGE_DO_PARTY_FRAME,
    STAGE_DO_PARTY_STATS_FRAME,
    STAGE_DO_PARTY_INIT,             // the child's set-up
    STAGE_DO_CTRLS_INIT,             // the stage controllers cleared for a new stage
    STAGE_DO_PARTY_LOAD,
    STAGE_DO_PARTY_BUILD,
    STAGE_DO_PARTY_PLACE,            // p: start position (Vector4[2]: point, rotation)
    STAGE_DO_PARTY_PLACE_CONTINUE,   // p: continue position
    STAGE_DO_PARTY_STATUS_INIT,
    STAGE_DO_PARTY_RELEASE,
    STAGE_DO_PARTY_WRITE_BACK,       // levels and experience
    STAGE_DO_PARTY_CLEAR_TOTALS,
    STAGE_DO_PARTY_STORE_ENTRIES,
    STAGE_DO_PARTY_CHEATS,
    STAGE_DO_PARTY_TRANSFORM,
    STAGE_DO_PARTY_SWAP,
    STAGE_DO_PARTY_VICTORY,
    STAGE_DO_PARTY_DRAW_STREAM,      // the leader slot drawn with the stream camera
    STAGE_DO_PARTY_FILL_GAUGES,
    STAGE_DO_PARTY_HOLD_CHATTER,
    STAGE_DO_PARTY_RELEASE_CHATTER,
    STAGE_DO_PARTY_PAIR_COUNT,       // the pair counter of the two members grows by one
    STAGE_DO_PARTY_TOWER_BEST,       // a: the kept floor
    STAGE_DO_LEADER_LINE,            // a: line, b: chance
    STAGE_DO_LEADER_GIVE_UP,
    STAGE_DO_LEADER_SKIP_VOICE,
    STAGE_DO_LEADER_CHANGE_START,    // cancel action, guard 600
    STAGE_DO_LEADER_CHANGE_MOTION,   // a: motion; hidden for 120
    STAGE_DO_LEADER_FADE_OUT,        // f: frames
    STAGE_DO_LEADER_FADE_IN,         // f: frames; a: 1 assisted (brain wait and guard 15)
    STAGE_DO_LEADER_BACK_CAMERA,     // the back camera takes the leader's rotation
    STAGE_DO_PAD_BRAIN_MODE,         // a: mode
    STAGE_DO_BREAK_SCENE_TAKEN,      // p: character (break guard 999, pending flag cleared)
    STAGE_DO_BREAK_SCENE_OVER,       // p: character (its break guard ends with the scene)
    // Enemies.
    STAGE_DO_ENEMY_RESERVE,          // 40 regular, 4 large
    STAGE_DO_ENEMY_UPDATE,           // a: slot, f: step (calling thread)
    STAGE_DO_ENEMY_POST,             // node calculation and second post step
    STAGE_DO_ENEMY_FRAME,            // f: dt
    STAGE_DO_ENEMY_BIND,             // camera manager, field, items
    STAGE_DO_ENEMY_RESET,
    STAGE_DO_ENEMY_STOP_BRAINS,
    STAGE_DO_ENEMY_MAP_POINTS,
    STAGE_DO_ENEMY_OVERHEAD_DRAW,
    STAGE_DO_ENEMY_RELEASE,
    STAGE_DO_ENEMY_RESOURCES,        // the collected enemies' character-resource requests
    STAGE_DO_ENEMY_RESOURCES_FREE,
    STAGE_DO_SCENES_LOAD,            // the stage file's enemy-scene block
    STAGE_DO_SCENES_RESET,
    STAGE_DO_SCENES_RELEASE,
    // Field, objects, items.
    STAGE_DO_FIELD_LOAD,
    STAGE_DO_FIELD_BUILD,
    STAGE_DO_FIELD_CASTS,            // f: dt
    STAGE_DO_FIELD_CALC,
    STAGE_DO_FIELD_DRAW,
    STAGE_DO_FIELD_TINT,             // a: 1 start, 0 end
    STAGE_DO_FIELD_RESET,
    STAGE_DO_FIELD_RELEASE,
    STAGE_DO_OBJECTS_LOAD,
    STAGE_DO_OBJECTS_UPDATE,         // f: dt
    STAGE_DO_OBJECTS_RESET,
    STAGE_DO_OBJECTS_RELEASE,
    STAGE_DO_ITEMS_LOAD,
    STAGE_DO_ITEMS_BIND,
    STAGE_DO_ITEMS_BUILD,
    STAGE_DO_ITEMS_UPDATE,           // f: dt
    STAGE_DO_ITEMS_RESET,
    STAGE_DO_ITEMS_RELEASE,
    // Events and sequences.
    STAGE_DO_EVENTS_LOAD,            // load and start
    STAGE_DO_EVENTS_UPDATE,          // f: dt
    STAGE_DO_EVENTS_CALC,
    STAGE_DO_EVENTS_RESTART,
    STAGE_DO_EVENTS_RELEASE,
    STAGE_DO_EVENT_SET_STATE,        // a: bit
    STAGE_DO_EVENT_CLEAR_STATE,      // a: bit
    STAGE_DO_EVENT_END_TUTORIAL,
    STAGE_DO_SEQ_START,              // a: scene key
    STAGE_DO_SEQ_STEP,
    STAGE_DO_SEQ_SKIP,
    STAGE_DO_SEQ_CALC,
    STAGE_DO_SEQ_ACTORS_JOB,         // f: time scale (on a job worker)
    STAGE_DO_SEQ_ACTORS_POST,
    STAGE_DO_SEQ_ACTORS_UPDATE,      // f: step
    STAGE_DO_SEQ_RELEASE_ACTORS,
    STAGE_DO_SEQ_RESET,
    STAGE_DO_SEQ_RELEASE,
    STAGE_DO_SEQ_DRAW_STILL,
    // Cameras.
    STAGE_DO_CAMERA_START,
    STAGE_DO_CAMERA_START_MOTION,    // "START_CAM" around the leader
    // In-stage display.
    STAGE_DO_UI_INIT,
    STAGE_DO_UI_LOAD,
    STAGE_DO_UI_BIND,
    STAGE_DO_UI_MINI_MAP,
    STAGE_DO_UI_RESET_STAGE,
    STAGE_DO_UI_RESET_RETRY,
    STAGE_DO_UI_CLEAR_DAMAGE,
    STAGE_DO_UI_UPDATE,
    STAGE_DO_UI_ANIMATE,
    STAGE_DO_UI_DRAW,
    STAGE_DO_UI_TERM,
    STAGE_DO_UI_ENTER_PLAY,
    STAGE_DO_UI_HIDE,
    STAGE_DO_UI_MISSION,
    STAGE_DO_UI_OPEN_PAUSE,
    STAGE_DO_UI_OPEN_SETUP_CHILD,    // a: 1 medal collection, 0 command list
    STAGE_DO_UI_PAUSE_SE,
    STAGE_DO_UI_CLOSE_PAUSE,
    STAGE_DO_UI_ENTER_VIEWER,
    STAGE_DO_UI_RETURN_VIEWER,
    STAGE_DO_UI_CUT_IN,
    STAGE_DO_UI_OPEN_CONTINUE,
    STAGE_DO_UI_ASK_TOWER,
    STAGE_DO_UI_START_RESULT,
    STAGE_DO_UI_RESULT_TEXTURE,      // p: screen texture
    STAGE_DO_UI_CLEAR_SPEECH,
    STAGE_DO_UI_DISPLAY_CHANGED,
    // Tutorial pages.
    STAGE_DO_TUTORIAL_OPEN,          // a: page
    STAGE_DO_TUTORIAL_UPDATE,
    STAGE_DO_TUTORIAL_DRAW,
    STAGE_DO_TUTORIAL_VOICE,         // a: page
    // Resources.
    STAGE_DO_BOOT_PACK_REQUEST,      // "BOOTSTRAP"/"ACT" into "BOOTSTRAP_ACT"
    STAGE_DO_BOOT_PACK_BIND,         // its "SHADOW"; at build "COMMON_ATK"
    STAGE_DO_BOOT_PACK_RESET,
    STAGE_DO_BOOT_POOL_CREATE,
    STAGE_DO_BOOT_POOL_RELEASE,
    STAGE_DO_ACT_SE_REQUEST,
    STAGE_DO_ACT_SE_BIND,
    STAGE_DO_MODEL_EFFECTS_INIT,     // and register the stage keys
    STAGE_DO_MODEL_EFFECTS_REQUEST,
    STAGE_DO_MODEL_EFFECTS_BUILD,
    STAGE_DO_MODEL_EFFECTS_RELEASE,
    STAGE_DO_STAGE_FILE_REQUEST,
    STAGE_DO_STAGE_FILE_PARSE,
    STAGE_DO_STAGE_FILE_RELEASE,
    STAGE_DO_LOAD_FAULT_NOTICE,      // the notice that the stage cannot be played
    STAGE_DO_PARTY_RESOURCES,        // voice banks and character packs
    STAGE_DO_CHARA_RESOURCES_BIND,
    STAGE_DO_CHARA_RESOURCES_RELEASE,
    STAGE_DO_EFFECT_BANKS_REQUEST,   // "act" and every stage key
    STAGE_DO_EFFECT_BANKS_UNLOAD,    // every stage key
    STAGE_DO_EFFECT_ACT_UNLOAD,
    STAGE_DO_COLLISION_INIT,         // 32 meshes
    STAGE_DO_COLLISION_RELEASE,
    STAGE_DO_CAST_LISTS_INIT,        // list 0: 128 casts and 128 attacks; list 1: 128 casts
    STAGE_DO_CAST_LISTS_RELEASE,
    STAGE_DO_SHOTS_CREATE,
    STAGE_DO_SHOTS_RELEASE,
    STAGE_DO_RESIDENT_BANKS_RELEASE,
    STAGE_DO_BACK_CAMERA_FOV,
    // The mini-map's point list and the leader's arrows emptied, before a
    // calculation gathers them again.
    STAGE_DO_MAP_LISTS_CLEAR,
    STAGE_DO_COUNT
};

enum StageAsk : s32 {
    STAGE_ASK_PAD_TRIGGER,           // newly pressed buttons
    STAGE_ASK_LOAD_FINISHED,
    STAGE_ASK_LOADING_CLOSED,
    STAGE_ASK_GLOBAL_FADE_IDLE,
    STAGE_ASK_GLOBAL_FADE_COVERED,
    STAGE_ASK_DISPLAY_CHANGING,
    STAGE_ASK_BLUR_ENDED,
    STAGE_ASK_JINGLE_PLAYING,
    STAGE_ASK_VOICE_SEQ_PLAYING,
    STAGE_ASK_SYSTEM_VOICE_DONE,
    STAGE_ASK_EFFECT_PLAY,           // a: effect id → handle (-1 failed)
    STAGE_ASK_EFFECT_ALIVE,          // a: handle
    STAGE_ASK_EFFECT_BANK_PENDING,
    STAGE_ASK_PARTY_COUNT,
    STAGE_ASK_LEADER_CHARA_NO,
    STAGE_ASK_PARTNER_CHARA_NO,
    STAGE_ASK_PARTY_DOWN,
    STAGE_ASK_PARTY_CHANGE,          // change kind, -1 none
    STAGE_ASK_PARTY_MIN_LEVEL,
    STAGE_ASK_PARTY_COUNTER,         // VS: the fight is won while above 0
    STAGE_ASK_LEADER_TRANSFORMED,
    STAGE_ASK_PARTNER_TRANSFORMED,
    STAGE_ASK_PARTNER_CAN_ANSWER,
    STAGE_ASK_PARTNER_GAUGE_EMPTY,
    STAGE_ASK_PARTNER_FORM,
    STAGE_ASK_PARTNER_READY,
    STAGE_ASK_LEADER_VOICE_DONE,
    STAGE_ASK_PAD_BRAIN_MODE,
    STAGE_ASK_BREAK_SCENE,           // p: character → 0, 1, or -1 none
    STAGE_ASK_CHARA_DYING,           // p: character
    STAGE_ASK_EVENT_STATE,           // a: bit
    STAGE_ASK_ROLE_SLOT_PAGE,        // the tutorial page of role slot 0's event, -1 none
    STAGE_ASK_BOSS_SCENE,            // a: 1 won, 2 lost → scene kind applying (0..2), -1 none
    STAGE_ASK_BOSS_SCENE_WON,        // the boss key's canned scene is of the won kind
    STAGE_ASK_SEQ_HAS_SCENE,         // a: scene key
    STAGE_ASK_SEQ_ENDED,
    STAGE_ASK_SEQ_SHOWS_STILL,
    STAGE_ASK_CAMERA_MOTION_DONE,
    STAGE_ASK_PAUSE_CLOSED,
    STAGE_ASK_PAUSE_RESULT,          // 1 resume, 2 view, 3 nothing, 4 retry, 5 retire
    STAGE_ASK_CONTINUE_DECIDED,      // 0 not yet, 1 accepted, 2 declined
    STAGE_ASK_TOWER_ANSWER,          // 0 open, 1 go on, 2 leave
    STAGE_ASK_RESULT_FINISHED,
    STAGE_ASK_TUTORIAL_SEEN,         // a: page
    STAGE_ASK_TUTORIAL_IDLE,
    STAGE_ASK_MISSION_KIND,
    STAGE_ASK_STORY_QUEST_NO,        // 0 or 1 for the first and second story quest, else 2
    STAGE_ASK_TOWER_LAST_QUEST,      // floor 49's quest
    STAGE_ASK_IRREGULAR_UNSEEN,      // an irregular quest whose story scene is unseen
    STAGE_ASK_ACCESSORY_DONE,        // the accessory condition of achievement 23
    STAGE_ASK_STAGE_FILE_FAULT,      // after the parse: the stage archive gave no header
    STAGE_ASK_FIELD_FAULT,           // after the field load: the field archive is not loaded
    STAGE_ASK_NOTICE_OPEN,           // the message box is on screen
    STAGE_ASK_COUNT
};

class CActStageWorld {
public:
    virtual ~CActStageWorld() = default;
    virtual void Do(StageDo eOp, s32 a = 0, s32 b = 0, f32 f = 0.0f, const void* p = nullptr);
    virtual s32 Ask(StageAsk eOp, s32 a = 0, const void* p = nullptr);
    // The party's characters, null when absent.
    virtual CCharacter* GetLeader();
    virtual CCharacter* GetFirstEnemy();
    // The boss event's scene key, 0 when none.
    virtual u32 GetBossEventKey();
    // Start (and continue) position: point and rotation; false without one.
    virtual bool GetStartPos(Vector4* pPoint, Vector4* pRotation);
    virtual bool GetContinuePos(Vector4* pPoint, Vector4* pRotation);
    // Party member i's character name key, 0 without one.
    virtual u32 GetPartyKey(s32 i);
    // The enemy scenes' distinct (name key, variant, flag) triples, at most iCapacity.
    virtual s32 CollectEnemyKeys(u32* puKeys, s32* piVariants, u8* puFlags, s32 iCapacity);
};

// The game's own object; the stage uses SetActStageWorld's object while one is set.
CActStageWorld& GetGameStageWorld();
// The accessory record of a cleared stage: the tower's clean marker is set
// only for floor 50 of the tower cleared with "SET_ACCE009" worn, else cleared.
void RecordStageAccessory(s32 iGameKind, s32 iFloor);
// The playable body of a character on the stage (a party form or an
// enemy's body); null for any other character.
CPlayableCharacter* FindStagePlayable(const CCharacter* pChara);
CActStageWorld& StageWorld();
void SetActStageWorld(CActStageWorld* pWorld);
