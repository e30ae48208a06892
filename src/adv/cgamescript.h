// The head of the story scene object: what the script machine posts for the
// scene (the message line, screen requests, character, mob and sound
// requests, the four timed lists) and the asset lists of the running label,
// with the small operations on them. The scene object derives from it.
//
// Timed lists hold their used entries at the front in ascending trigger
// order; the scene applies every due entry (FindDue* gives the last one)
// latest first and then removes them (Remove*).
#pragma once

#include "adv/script_requests.h"
#include "base/types.h"

class CGameScript {
public:
    CGameScript();
    CGameScript(const CGameScript&) = delete;
    CGameScript& operator=(const CGameScript&) = delete;

    // ---- asset lists (full lists take nothing)
    // Nothing when a used entry has the same row and pose.
    void AddCharaAsset(s32 iRow, s32 iId, s32 iPose);
    void AddMobAsset(s32 iId);
    void AddBgAsset(s32 iId);  // an id below 0 is ignored
    void ClearCharaAssets();
    void ClearMobAssets();
    void ClearBgAssets();
    s32 GetCharaAssetCount() const;
    s32 GetMobAssetCount() const;
    s32 GetBgAssetCount() const;

    // ---- character and mob requests
    s32 FindFreeCharaRequest() const;  // -1 when all are used
    s32 FindFreeMobRequest() const;
    void ClearCharaRequests();
    void ClearMobRequests();
    s32 GetCharaRequestCount() const;
    s32 GetMobRequestCount() const;

    // ---- sound requests: no cue (null or empty) finds the first record with
    // an empty cue name, a cue the first record with that name; -1 when none.
    s32 FindBgmRequest(const char* pszCue) const;
    s32 FindSeRequest(const char* pszCue) const;
    s32 FindVoiceRequest(const char* pszCue) const;
    s32 GetBgmPendingCount() const;
    s32 GetSePendingCount() const;
    s32 GetVoicePendingCount() const;

    // ---- timed lists: a value below 0 adds nothing; a trigger below 0 is 0;
    // a full list adds nothing; the list is sorted after each add.
    void AddTimedPose(s32 iMotion, s32 iTrigger, s32 iRow, s32 iId, s32 iPose);
    void AddTimedExpr(s32 iValue, s32 iTrigger, s32 iRow, s32 iId);
    void AddTimedBasePose(s32 iValue, s32 iTrigger, s32 iRow, s32 iId);
    void AddTimedEffect(s32 iValue, s32 iTrigger, s32 iRow, s32 iId);
    void SortTimedPoses();
    void SortTimedExprs();
    void SortTimedBasePoses();
    void SortTimedEffects();
    // Index of the last due entry at a position (every used entry when the
    // position is below 0); -1 when none is due.
    s32 FindDueTimedPose(s32 iPosition) const;
    s32 FindDueTimedExpr(s32 iPosition) const;
    s32 FindDueTimedBasePose(s32 iPosition) const;
    s32 FindDueTimedEffect(s32 iPosition) const;
    // Removes entries 0..i (below 0: nothing; 7 or more: all).
    void RemoveTimedPoses(s32 i);
    void RemoveTimedExprs(s32 i);
    void RemoveTimedBasePoses(s32 i);
    void RemoveTimedEffects(s32 i);
    void ClearTimedLists();
    s32 GetTimedPoseCount() const;
    s32 GetTimedExprCount() const;
    s32 GetTimedBasePoseCount() const;
    s32 GetTimedEffectCount() const;

    // Every request back to idle: character and mob requests reset, sound
    // request data reset, request bytes cleared, shake {idle, kind 2}, zoom
    // {idle, -1}, name visibility, character refresh and pause -1.
    void ClearRequests();
    bool HasNameVisRequest() const { return nNameVisReq >= 0; }
    bool HasCharRefreshRequest() const { return nCharRefreshReq >= 0; }

    // ---- message line
    char szMessage[512];
    s32 nMessageLen;
    f32 afMessageColour[3];
    s32 anVoiceLip[2];
    s32 nVoiceNo;
    char szSpeaker[32];
    char szVoiceCue[32];
    s32 nLineId;
    u8 bLineReady;
    u8 bCloseMsgReq;
    s32 nLineIdEnd;

    // ---- screen requests
    s32 nBgId;
    s32 nBgKind;        // 0 picture, 1 colour, 2 still
    f32 afBgColour[4];
    u8 bBgReq;
    s32 nBgNameIcon;
    char szBgName[64];
    u8 bBgNameReq;
    u8 bHideBgNameReq;
    u8 bChapterReq;
    s32 nChapterNo;
    u8 bLiveReq;
    s32 nLivePicture;
    s32 nLiveCmd;       // 37 show, 38 hide
    u8 bCloseAllReq;

    // ---- asset lists and requests
    CharaAsset aCharaAsset[SCRIPT_CHARA_ASSETS];
    AssetKey aMobAsset[SCRIPT_MOB_ASSETS];
    AssetKey aBgAsset[SCRIPT_BG_ASSETS];
    CharaRequest aCharaReq[SCRIPT_REQUESTS];
    MobRequest aMobReq[SCRIPT_REQUESTS];
    TimedPose aTimedPose[SCRIPT_REQUESTS];
    TimedCharaChange aTimedExpr[SCRIPT_REQUESTS];
    TimedCharaChange aTimedBasePose[SCRIPT_REQUESTS];
    TimedCharaChange aTimedEffect[SCRIPT_REQUESTS];
    SoundRequest aBgmReq[SCRIPT_BGM_REQUESTS];
    SoundRequest aSeReq[SCRIPT_SE_REQUESTS];
    SoundRequest aVoiceReq[SCRIPT_VOICE_REQUESTS];
    u8 bEndingReq;
    ShakeRequest cShakeReq;
    ZoomRequest cZoomReq;
    u8 bJumpReq;
    s32 nNameVisReq;      // 1 on, 0 off, -1 none
    s32 nCharRefreshReq;  // 0 refresh, -1 none
    s32 nPauseReq;        // -1 none
};
