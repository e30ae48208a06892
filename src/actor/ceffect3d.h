// Model effects in 3-D: effects that are animated models (slash trails,
// auras, cut-in pictures) rather than particles.
//
// CEff3DCtrl_New (one global object, GetEff3DCtrl) owns three effect packs
// ("MODEL_EFFECT_3D_INFO_0..2", each with a pool of its own), three effect
// objects CEffect3D_New (casts with one model row) and the list of the
// playing ones. Packs are found through the file-name registry (group
// "EFFECT", tags model key, "MODELEFFECT", effect key). In a pack each model
// file is one effect object; the model's extra record gives its base number
// (first three characters: a right-aligned decimal, "-" first gives -1) and
// its layer (characters 4 and 5 "3D": drawn in the scene, else over the
// picture with an orthographic 960 x 544 camera); its motions "<model>_<n>"
// are effect numbers base + n.
//
// Life: Init, RegisterModel..., RequestLoads, (loads finish) BuildEffects,
// then each frame UpdateAll, CalcAll (under the draw lock), DrawAll in the
// scene pass and DrawAll2D in a pass of its own; Play, StopEffect, HideAll
// and ShowAll at any time after BuildEffects; StopAll, Release. At most three
// packs and three models in all: anything beyond is neither loaded nor built.
// No lock (the stage task and the draw thread keep to their phases).
#pragma once

#include "actor/ccast.h"
#include "actor/ccastctrl.h"
#include "graphics/ccamera.h"
#include "system/ccatasset.h"

class CTask;
struct CatAssetInfo;
struct GameMemPool;

// State bits of an effect.
enum : s32 {
    EFF3D_FINISHED = 0,     // to be taken out of the list
    EFF3D_PLAYING = 1,
    EFF3D_STOP_AT_END = 2,  // stops when row 0's motion ends
    EFF3D_BILLBOARD = 3,    // faces the camera
    EFF3D_HIDDEN = 4,
};

constexpr s32 EFF3D_COUNT = 3;  // effect objects, pack slots and registered pairs
constexpr s32 EFF3D_DATA_AREA = 0x44000;
constexpr s32 EFF3D_MODEL_AREA = 0x4000;
constexpr s32 EFF3D_TEXTURE_AREA = 0xC000;

// A play request.
struct Effect3DParams {
    s32 nEffect = 0;
    Vector4 vPosition;
    Vector4 vRotation;
    Vector4 vScale{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 vOffset;
    CCast* pParent = nullptr;
    s32 nParentRow = -1;
    s32 nParentNode = -1;
    Vector4 vColor;
};

class CEffect3D_New : public CCast {
public:
    CEffect3D_New() { ZeroOwn(); }
    ~CEffect3D_New() override { ZeroOwn(); }

    // Own fields zeroed; cast defaults; kind CAST_KIND_EFFECT; one model row.
    void Reset() override;
    void Release() override;
    // While playing: every row's motions advanced by dt and matrices built.
    void Update(f32 fDt) override;
    // While playing: buffers flipped, material animation stepped, world
    // matrix from the parent's node (plus the offset in its axes) or from
    // the own transform, stop at the motion's end, colour fade.
    void Calc() override;
    // While playing: every row's current instance (billboards face the camera).
    bool Draw(const Matrix44& view, const Matrix44& projection) override;

    void Setup(const CModelSetup& setup, u8 bStopAtEnd, u8 bBillboard, s32 n2DLayer);
    void SetParams(const Effect3DParams& request);
    void SetMotion(CKmo* pMotion, const Effect3DParams& request, bool bLoop);
    void PlayMatAnim(const MatAnimRecord* pClip, const Effect3DParams& request);
    void Start();
    void Stop();

    void SetBit(s32 n) { m_auState[Word(n)] |= 1u << (n & 31); }
    void ClearBit(s32 n) { m_auState[Word(n)] &= ~(1u << (n & 31)); }
    bool TestBit(s32 n) const { return (m_auState[Word(n)] & (1u << (n & 31))) != 0; }
    s32 Get2DLayer() const { return m_n2DLayer; }
    CCast* GetParent() const { return m_pParent; }
    const Vector4& GetOffset() const { return m_vOffset; }
    const Vector4& GetEffectColor() const { return m_vEffColor; }

private:
    // Bit n is bit n & 31 of word n >> 5; there is one word, so bits 32 and
    // up fold onto it rather than reach past it.
    static s32 Word(s32) { return 0; }
    void ZeroOwn();

    CCast* m_pParent;
    Vector4 m_vOffset;
    s32 m_n2DLayer;
    s32 m_nParentRow;
    s32 m_nParentNode;
    u32 m_auState[1];
    Vector4 m_vEffColor;
};

class CEff3DCtrl_New : public CCasts {
public:
    CEff3DCtrl_New();
    ~CEff3DCtrl_New() override;

    // Pools, effects, list of 3, pack set of 3, orthographic camera; the
    // arguments are not used.
    void Init(s32 nCapacity = 0, CCast** pArray = nullptr, s32 nIgnored = 0) override;
    void Release() override;
    void UpdateAll(f32 fDt) override;
    void CalcAll() override;
    // Scene pass: effects of layer 0 with the scene camera's matrices.
    void DrawAll() override;
    // True when at least one pack load was queued.
    virtual bool RequestLoads(CTask* pLoader);
    virtual void BuildEffects();
    // Over-picture pass: effects of layer 1 with the orthographic camera.
    virtual void DrawAll2D();

    void ClearState();
    // Stores (model key, effect key) in the first free of three pair slots,
    // unless already registered or all are taken.
    void RegisterModel(u32 uModelKey, u32 uEffectKey);
    bool Play(const Effect3DParams& request, bool bLoop);
    void StopEffect(s32 i);
    // Every effect object, whether or not its pack holds several models.
    void StopAll();
    void HideAll();
    void ShowAll();

    // The next free pack slot, now owned by pair p: its record and pool
    // (nothing written and -1 when all three are taken).
    s32 ClaimPackSlot(s32 p, CatAssetInfo** ppPack, GameMemPool** ppPool);
    static void GetPackName(s32 i, char* pszOut, size_t uSize);
    CatAssetInfo* GetPack(s32 i);
    CEffect3D_New* GetEffect(s32 i) { return (i >= 0 && i < EFF3D_COUNT) ? &m_aEffect[i] : nullptr; }
    s32 GetPairCount() const { return m_nPairs; }
    s32 GetPacksRequested() const { return m_nPacksRequested; }
    s32 GetEffectsBuilt() const { return m_nEffectsBuilt; }
    s32 GetEffectBase(s32 i) const { return (i >= 0 && i < EFF3D_COUNT) ? m_aSlot[i].nBase : 0; }
    const Effect3DParams& GetDefaultParams() const { return m_defaultParams; }
    void SetPaused(bool bOn) { m_bPause = bOn ? 1 : 0; }
    CCamera* GetOrthoCamera() { return &m_OrthoCamera; }

private:
    struct Pair {
        u32 uModelKey;
        u32 uEffectKey;
        u8 bRequested;
        u8 bBuilt;
    };
    // What Play needs of a built effect.
    struct Slot {
        s32 iPack;      // pack slot, -1: none built yet
        s32 iModel;     // model index in the pack
        s32 nBase;      // base number
    };

    bool RequestModelPacks(s32 p, CTask* pLoader);
    void BuildModelEffects(s32 p);
    void SetupEffect(s32 iSlot, CatAssetInfo* pPack, s32 iPack, s32 iModel, s32 n2DLayer);
    void DrawLayer(s32 n2DLayer, const Matrix44& view, const Matrix44& projection);

    CEffect3D_New m_aEffect[EFF3D_COUNT];
    CCatAsset m_Packs;
    Effect3DParams m_defaultParams;
    Pair m_aPair[EFF3D_COUNT];
    s32 m_nPairs;
    s32 m_anPackOwner[EFF3D_COUNT];
    s32 m_nPacksRequested;
    s32 m_nEffectsBuilt;
    Slot m_aSlot[EFF3D_COUNT];
    Matrix44 m_mOrthoView;
    Matrix44 m_mOrthoProjection;
    void* m_pListBlock;
    u8 m_bPause;
    CCamera m_OrthoCamera;
};

CEff3DCtrl_New* GetEff3DCtrl();

// Base number and layer from a model's extra record of uSize bytes (read
// only as far as it goes; null or empty: base 0, 2-D).
void ParseEffectExtra(const u8* pExtra, size_t uSize, s32* pnBase, s32* pn2DLayer);
