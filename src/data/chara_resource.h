// Character resource packs: the model, motions, costume and weapon of every
// character shown on an action stage or in a party preview.
//
// Twelve slots, each a pack set of its own with twelve pack records, of which
// four are used: "MODEL", "MOTION_0", "COS" and "WEAPON_0". All slots draw on
// the one pool "CHARA_RESORCE". A request finds the slot that already holds
// the character (or claims a free one) and queues the archives it lacks; an
// archive that another slot has fully loaded is shared instead of loaded a
// second time (cat_resident.h).
//
//   SetupCharaResources();                       // root task, once
//   CharaRequest r{key, 0, 0, 0, 0};
//   FillCharaRequest(&form, &r);                 // costume, weapon, body
//   RequestCharaResource(&r);                    // queued on the loader
//   ...IsLoadFinished()...
//   CreateCharaResourceObjects();
//   CharaResource* pSlot = FindCharaSlot(&r);    // pSlot->Asset: the packs
//   ...
//   UnloadCharaResource(key);                    // or ClearCharaResources()
//   ReleaseCharaResources();                     // shutdown
//
// Registry lookups (first match each): group "CHARA" for models and motions,
// "CHARACOS" for costumes, "WEAPON" for weapons; the first tag is always the
// character key. The lookup keys come from InitCharaResourceKeys and the
// start-up tables (startup_keys.h).
//
// Failures: a request that finds no slot is dropped; a request whose model
// cannot be found keeps its claimed slot with nothing loaded; a missing
// motion, costume or weapon leaves that pack as it was. A damaged or
// unreadable archive leaves its pack empty (the loader releases it).
//
// A shared copy's tables and objects live in the buffer of the set that
// loaded the archive, so the sets are released only after every slot has
// been unloaded. No lock: task callbacks and the loader's steps on the update
// thread.
#pragma once

#include "system/ccatasset.h"
#include "base/types.h"

class BlockAllocatorBase;
struct FormRecord;
struct GameMemPool;

constexpr s32 CHARA_RESOURCE_SLOTS = 12;
constexpr s32 CHARA_RESOURCE_PACKS = 12;  // pack records of each slot
constexpr const char* CHARA_RESOURCE_POOL = "CHARA_RESORCE";
constexpr s32 CHARA_POOL_DATA_AREA = 24641536;
constexpr s32 CHARA_POOL_MODEL_AREA = 4194304;
constexpr s32 CHARA_POOL_TEXTURE_AREA = 25165824;
constexpr s32 CHARA_POOL_ALIGNMENT = 16;

// Pack records of a slot.
constexpr const char* CHARA_PACK_MODEL = "MODEL";
constexpr const char* CHARA_PACK_MOTION = "MOTION_0";
constexpr const char* CHARA_PACK_COSTUME = "COS";
constexpr const char* CHARA_PACK_WEAPON = "WEAPON_0";

// What a caller asks for.
struct CharaRequest {
    u32 uCharaKey;    // 0: no request
    u32 uCostumeKey;  // 0: any / the default costume
    u32 uWeaponKey;   // 0: none
    u32 uBodyKey;     // 0: the first model listed for the character
    s32 iKind;        // slots of different kinds never match; 0 the plain character
};

// One slot.
struct CharaResource {
    CCatAsset Asset;             // CHARA_RESOURCE_PACKS records once set up
    GameMemPool* pPool = nullptr;
    u32 uCharaKey = 0;           // 0: the slot is free
    u32 uCostumeKey = 0;
    u32 uWeaponKey = 0;
    s32 iKind = 0;
    // The set's own allocator and recovery byte: a record that held a shared
    // copy takes them back when the copy goes, so that what it loads next is
    // carved from its own set.
    BlockAllocatorBase* pOwnAllocator = nullptr;
    u8 bOwnRecover = 0;
};

// Keys of "CHARA", "CHARACOS", "MODEL", "MOTION", "cmn" and "act" (root task
// start; a request computes them when they are missing).
void InitCharaResourceKeys();

// ResetCharaResources, then InitCharaResources(12).
void SetupCharaResources();
// Every slot's set initialised; pool, keys and kind cleared; count 0.
void ResetCharaResources();
// Creates the pool with its three areas and gives slots 0..n-1 their pack
// records and the pool; n is clamped to 0..12 and becomes the count.
void InitCharaResources(s32 iSlots);
// Shutdown: unloads every slot (every shared copy with it), then releases
// every slot's set, sets the count to 0 and frees the pool.
void ReleaseCharaResources();

// Finds or claims a slot and loads the request's archives into it. The slot
// index, or -1 when nothing happens (null request, character key 0, no slot).
s32 RequestCharaResource(const CharaRequest* pRequest);
// Costume, weapon and body keys from the form's equipment records (the parts
// key of its costume, the model keys of its weapon and body); the character
// key and kind are left to the caller. Nothing for a null argument.
void FillCharaRequest(const FormRecord* pForm, CharaRequest* pRequest);
// Requests the character pack of a form key filled from the form's
// equipment (kind iKind) from the slots.
void RequestCharaPack(u32 uFormKey, const FormRecord& form, s32 iKind);

// The first set-up slot of the same character and kind whose costume and
// weapon equal the request's where the request's are not 0; otherwise, with
// bClaim, the first free slot, which takes the request's character, costume,
// weapon and kind. -1 for a null request, character key 0 or no slot.
s32 FindOrClaimCharaSlot(const CharaRequest* pRequest, bool bClaim);
CharaResource* FindCharaSlot(const CharaRequest* pRequest);
// Whether any pack of the matching slot holds loaded files.
bool IsCharaResourceReady(const CharaRequest* pRequest);
// The first slot with the key and kind 0; null for key 0 or none.
CharaResource* FindCharaResource(u32 uCharaKey);

// Unloading releases the files of every pack of a slot and frees the slot;
// the pool stays.
void UnloadCharaResource(u32 uCharaKey);  // every slot holding the key
void ClearCharaResources();               // every slot

// Builds the objects of every slot's packs after loading.
void CreateCharaResourceObjects();

s32 GetCharaResourceCount();
CharaResource* GetCharaResource(s32 iSlot);  // null outside 0..count - 1

class CharaResourceMgr {
public:
    CharaResourceMgr() = default;
    virtual ~CharaResourceMgr() = default;
    virtual void Release() { ReleaseCharaResources(); }
    virtual void CreateObjects() { CreateCharaResourceObjects(); }
    virtual s32 Request(const CharaRequest* pRequest) { return RequestCharaResource(pRequest); }
};
CharaResourceMgr* GetCharaResourceMgr();
