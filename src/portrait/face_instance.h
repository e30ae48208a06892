// FaceInstance: one animated portrait, opaque to the host.
//
// Holds what the motion block and the animation text fill: the curves,
// channels, layers, parts, settings, expressions, meshes and masks, and the
// per-layer slot tables that depend on the channels.
#pragma once

#include "base/types.h"
#include "portrait/face_animators.h"
#include "portrait/face_records.h"

inline constexpr s32 FACE_SLOT_MAP_SIZE = 132;   // layer ids 0..131
inline constexpr s32 FACE_PART_SLOTS = 21;       // fixed parts with a texture
inline constexpr s32 FACE_BASE_MAPS = 3;
inline constexpr s32 FACE_Z_MAPS = 34;
inline constexpr s32 FACE_TORSO_MAPS = 33;
inline constexpr s32 FACE_DRAW_IDS = 177;        // draw ids 0..176
inline constexpr s32 FACE_DRAW_LIST_SIZE = 308;

struct FaceHostMesh;
struct FaceTexture;
struct FaceBmam;
struct FaceGlasses;
struct FaceColourOverlay;
struct FaceMapOverlay;

// A quad frame: top-right, top-left, bottom-right, bottom-left (x, y).
struct FaceFrame {
    f32 afPoint[4][2];
};

// A (duration, delay) pair of a layer's motion cross-fade.
struct FaceLayerFade {
    f32 fDuration;
    f32 fDelay;
};

struct FaceInstance {
    s32 nModelType;                  // bit 0: three-dimensional eyes
    u32 nAutoTime;                   // time of the last automatic step

    // Automatic animators.
    FaceSway sSwayX, sSwayY, sSwayZ;
    FaceBlink sBlink;
    FaceGaze sGaze;
    FaceIdleMotion sIdle;
    FacePoseTween sBasePose, sHeadOffsetTween;
    FaceLook sLook;
    FaceEyeTarget sEyeTarget;
    FaceChannelTween sChannelTween;
    FaceLidFloorTween sLidFloorTween;
    FaceBlinkShot sBlinkShot;
    FaceLipSync sLipSync;
    u32 nMotionTime;
    u32 nBlendStart;
    s32 bBlending;
    s32 nBlendDuration;
    f32 fBlend;
    FaceBmam* pMotion;               // current and incoming motion
    FaceBmam* pNextMotion;
    FaceExpressionTiming sExprTiming;
    s32 bExpressionOn;

    // Pose block: written by the update, read by drawing.
    f32 afEyePosR[3], afEyePosL[3];  // x, y animated; the third belongs to drawing
    f32 afHeadAngle[3];              // degrees
    f32 afHeadOffset[3];
    f32* pChannelInput;              // raw channel values
    f32 afLidR[4], afLidAlphaR[4];   // four lid samples of each eye and their alphas
    f32 afLidL[4], afLidAlphaL[4];
    f32 fLidFloorR, fLidFloorL;

    // Textures of the fixed parts 0..20 and of layer ids 0..130 (131: the
    // base texture).
    FaceTexture* apPartTexture[FACE_PART_SLOTS];
    FaceTexture* apLayerTexture[FACE_SLOT_MAP_SIZE];

    // Parts and variants.
    s32 nPartRecordCount;
    FacePartRecord* pParts;          // nLayerIdCount + 31 entries, by part id
    s32* pPartTextureMode;           // one per pParts entry
    s32 nVariantPartCount;
    FacePartRecord* pVariantParts;   // room for nPartRecordCount records
    s32* pVariantPartFlags;
    FaceHostMesh** ppVariantPartMesh;                // one per variant part record
    FaceHostMesh* apPartTypeDefault[FACE_PART_TYPES];
    FaceHostMesh* apPartTypeCurrent[FACE_PART_TYPES];  // copies of the current meshes
    s32 anPartTypeVariant[FACE_PART_TYPES];          // 0: the default

    // Gray maps: base maps 0..2, ;ZMAP ids 0..33, ;TORSOMAP ids 0..32.
    const void* apBaseMap[FACE_BASE_MAPS];
    const void* apZMap[FACE_Z_MAPS];
    const void* apTorsoMap[FACE_TORSO_MAPS];

    s32 nImageWidth, nImageHeight;   // 0: 512 × 512

    FaceCurve aCurve[FACE_CURVE_COUNT];
    FaceLineCurve aLineCurve[FACE_LINE_CURVE_COUNT];
    f32 afShape[FACE_SHAPE_VALUES];

    FaceLayerRecord* pLayers;        // nLayerCount + 1 records
    s32 nLayerCount;
    s32 nLayerIdCount;               // largest layer id + 1

    FaceLayerFade asLayerFadeIn[FACE_LAYER_IDS];
    FaceLayerFade asLayerFadeOut[FACE_LAYER_IDS];

    FaceAutoSettings sAutoSettings;
    FaceChannelWaveTable sChannelWaves;
    FaceChannel* pChannels;
    FaceChannelAttachments* pChannelEx;
    s32 nChannelCount;

    f32 afHeadPivot[3];
    f32 fDepthScale;
    f32 fEyeZ;

    s32 nDefaultSlotCount;           // per-point tables without layers

    s32 nBaseMapWidth, nBaseMapHeight;

    // Per-point work tables, shared by layers through slots (a byte map
    // from layer id to slot per family; FACE_NO_SLOT where none).
    f32* pPointScratch;              // largest mesh point count × (x, y, z)
    f32* pCurPointPos;               // position table in use
    f32** ppPointPos;                // points × (x, y, z) per slot
    s32 nPointPosSlots;
    u8 abPointPosSlot[FACE_SLOT_MAP_SIZE];
    f32* pPointZHair;                // depth tables of layer ids 2 and 0
    f32* pPointZFace;
    f32** ppPointZ;                  // points per slot
    s32 nPointZSlots;
    u8 abPointZSlot[FACE_SLOT_MAP_SIZE];
    s32 nPointZWeightSlots;          // per mesh before version 37
    u8 abPointZWeightSlot[FACE_SLOT_MAP_SIZE];
    f32** ppPointZWeight;
    FaceHostMesh** ppLayerMesh;      // by layer id, filled by the mesh build
    f32** ppLayerUV;                 // by layer id: points × (u, v)
    s32 nLayerTableSize;             // entries of ppLayerMesh and ppLayerUV

    // Channel-offset slot tables: channels × points × (x, y) per slot.
    f32** ppChannelPointOffset;
    s32 nChannelOffsetSlots;
    u8 abChannelOffsetSlot[FACE_SLOT_MAP_SIZE];

    s32 nChannelMaskCount;
    u8** ppChannelMask;              // nChannelMaskCount tables of N bytes
    f32* pChannelState;              // one per channel

    f32 afAnimHeader[FACE_ANIM_HEADER];

    s32 nMeshCount;
    FaceMesh* pMeshes;
    FaceMeshGroup aMeshGroup[3];

    u8 bHasRange;
    f32 afRange[4];
    s32 nExpressionCount;
    FaceExpression* pExpressions;
    s32 bHasFileDepth;
    f32 fFileDepthScale, fFileHeadPivotZ;
    f32 fTeethDrop;
    f32 fFileEyeZ;
    s32 nVersion;
    f32* pfChannelScratch;           // channel vectors of the update's two motions
    f32* pfChannelTarget;
    s32 nLineCurveMode;

    // Meshes whose variants the part types select (built by the mesh set-up).
    FaceHostMesh* pMeshTeethLower;
    FaceHostMesh* pMeshTeethUpper;
    FaceHostMesh* apEyeQuadR[5];
    FaceHostMesh* apEyeQuadL[5];
    FaceHostMesh* pMeshBrowR;
    FaceHostMesh* pMeshBrowL;

    u32 nSkipMask;                   // drawing steps to leave out
    f32 fFaceAlphaRef;
    s32 nDrawMode;

    s32 bUseBudget;                  // the budget hook was told of this instance
    s32 nBudgetBytes;
    s32 nBudgetInstanceSize;         // instance size the block's writer assumed

    // Baked block: a runtime-owned copy, so it never outlives its bytes.
    u8* pBakedData;
    u32 nBakedSize;

    void* pWorkBufA;
    void* pWorkBufB;
    s32 nWorkBufSize;
    void* pWorkBufC;
    s32 nWorkBufCSize;

    // Drawing data, built by FaceBuildDrawData and freed by FaceFreeDrawData.
    s32 bLayerMoves;                 // channels move extra layers
    FaceFrame asRefFrame;            // reference frame of channel keys
    FaceFrame asFaceFrame;           // the portrait's own frame
    FaceHostMesh* pFaceMeshRef;      // layer meshes of ids 0 and 2
    FaceHostMesh* pHairMeshRef;
    FaceHostMesh* pMeshLips;
    FaceHostMesh* apEyeRingR[2];     // lid skin, lashes
    FaceHostMesh* apEyeRingL[2];
    FaceHostMesh* apMeshCrease[2];   // right, left
    FaceHostMesh* pMeshMouthShadow;
    FaceHostMesh* apMeshLashShadow[2];
    FaceHostMesh* apMeshLidBlur[2];
    FaceHostMesh* pMeshBackdrop;
    s32 anLipsRegion[4];             // first column, first row, last column, last row
    s32 anBrowRegionR[4];
    s32 anBrowRegionL[4];
    s32 nMaskLayerId;
    s32 nLashLayerId;
    s32 nDrawListCountA;             // stencil mode
    s32 nDrawListCountB;             // hook mode
    s32 anDrawListA[FACE_DRAW_LIST_SIZE];
    s32 anDrawListB[FACE_DRAW_LIST_SIZE];

    // Drawing state as last set, and what each draw id was drawn with.
    f32 fCurAlphaRef;
    s32 nCurStencil;
    s32 nCurBlend;
    s32 nCurPassKind;
    s32 nCurHookMode;
    s32 anCurHookRect[4];            // x, y, width, height
    f32 (*apDrawMatrix)[16];         // FACE_DRAW_IDS matrices
    f32* afDrawAlphaRef;
    s32* anDrawBlend;
    s32* anDrawStencil;
    s32* anDrawPassKind;
    s32* anDrawHookMode;
    s32* anDrawHookX;
    s32* anDrawHookWidth;
    s32* anDrawHookY;
    s32* anDrawHookHeight;
    u8* pbDrawn;

    // Per-channel work vectors of the morph (the channel vectors are the
    // update's pfChannelScratch and pfChannelTarget above).
    s32* pActiveChannels;
    s32* pActiveChannelsMasked;

    // Written by each draw: the rectangle it drew into and the mouth
    // opening (Σ eased channel value × the channel's rest value).
    s32 anViewport[4];               // x, y, width, height
    f32 fMouthOpen;

    // Attachments drawn over the layers (none unless the host attaches
    // them; the instance does not own them).
    FaceGlasses* pGlasses;
    FaceColourOverlay* pColourOverlays;   // lists linked through pNext
    FaceMapOverlay* pMapOverlays;
};
