// The head of the story scene object: what the script machine posts for the
// scene (the message line, screen requests, character, mob and sound
// requests, the four timed lists) and the asset lists of the running label,
// with the small operations on them. The scene object derives from it.
//
// Timed lists hold their used entries at the front in ascending trigger
// order; the scene applies every due entry (FindDue* gives the last one)
// latest first and then removes them (Remove*).
#pragma once

#include "adv/cscript.h"
#include "adv/script_requests.h"
#include "base/types.h"
#include "data/flag_condition.h"
#include "graphics/cfadeinst.h"

class CCsvTable;

constexpr s32 SCRIPT_LEVELS = 10;        // call levels
constexpr s32 SCRIPT_BLOCK_SLOTS = 5;    // nested conditional blocks
constexpr s32 SCRIPT_TABLES = 37;        // scenario tables 0..36
constexpr s32 SCRIPT_COMMAND_CODES = 48; // command switches
constexpr s32 SCRIPT_LABEL_NAME = 64;    // a label with its ".TXT"
constexpr s32 SCRIPT_CHARA_TABLE = 16;   // table 16 + id: a character's expressions, poses, motions

// The command codes. The keywords that select them are data (the GAME section
// of the syntax table); 39 and 40 have no command and never run.
enum AdvCommand : s32 {
    ADV_CMD_BG = 0,
    ADV_CMD_BG_NAME = 1,
    ADV_CMD_BG_NAME_HIDE = 2,
    ADV_CMD_MESSAGE = 3,
    ADV_CMD_MESSAGE_CLOSE = 4,
    ADV_CMD_CLOSE_ALL = 5,
    ADV_CMD_WAIT = 6,
    ADV_CMD_ZOOM = 7,
    ADV_CMD_ZOOM_RESET = 8,
    ADV_CMD_CHARA_ENTER = 9,
    ADV_CMD_CHARA_LEAVE = 10,
    ADV_CMD_CHARA_MOVE = 11,
    ADV_CMD_CHARA_MOTION_AT = 12,
    ADV_CMD_CHARA_EXPR_AT = 13,
    ADV_CMD_CHARA_POSE_AT = 14,
    ADV_CMD_MOB_SHOW = 15,
    ADV_CMD_MOB_HIDE = 16,
    ADV_CMD_MOB_CHANGE = 17,
    ADV_CMD_FADE_IN_WHITE = 18,
    ADV_CMD_FADE_OUT_WHITE = 19,
    ADV_CMD_FADE_IN_BLACK = 20,
    ADV_CMD_FADE_OUT_BLACK = 21,
    ADV_CMD_SHAKE = 22,
    ADV_CMD_CROSS_FADE = 23,
    ADV_CMD_BG_STILL = 24,
    ADV_CMD_BLOCK_BEGIN = 25,
    ADV_CMD_BLOCK_END = 26,
    ADV_CMD_BLOCK_IF = 27,
    ADV_CMD_FLAG_SET = 28,
    ADV_CMD_FLAG_CALC = 29,
    ADV_CMD_CHARA_EFFECT_AT = 30,
    ADV_CMD_NAME_PLATE = 31,
    ADV_CMD_SE = 32,
    ADV_CMD_BGM = 33,
    ADV_CMD_VOICE = 34,
    ADV_CMD_PAUSE = 35,
    ADV_CMD_CHAPTER = 36,
    ADV_CMD_LIVE_SHOW = 37,
    ADV_CMD_LIVE_HIDE = 38,
    ADV_CMD_ENDING = 41,
    ADV_CMD_ACHIEVEMENT = 42,
    ADV_CMD_JUMP = 43,
    ADV_CMD_EXIT = 44,
    ADV_CMD_NOP = 45,     // also every code from 20000 up
    ADV_CMD_RETURN = 46,  // also read past the end of a script
};
constexpr s32 ADV_CMD_UNUSED_A = 39;
constexpr s32 ADV_CMD_UNUSED_B = 40;
constexpr s32 ADV_CMD_NONE = -1;
constexpr s32 ADV_CMD_SKIPPED = -2;

// The script files of a scenario: one per label, named label + ".TXT".
struct ScriptLabelList {
    const char* const* ppData;
    const s32* piSizes;
    s32 iCount;
    const char* const* ppNames;
};

// A conditional block: off (its commands are skipped) and a condition pair.
struct BlockSlot {
    u8 bOff;
    FlagTest cConditions;
};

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

    // ---- machine: labels, call levels, blocks and fetching
    // Binds the label list and the scenario kind; the count is 0 without a list.
    void SetLabelList(const ScriptLabelList* pList, s32 iKind);
    s32 GetLabelCount() const;
    // Index of the first label whose file name is name + ".TXT", -1 when none
    // (or when the name with its extension does not fit 64 bytes).
    s32 FindLabel(const char* pszName) const;
    // The file name of label n without its four-character extension, cut to
    // the buffer; nothing for a null buffer or a size below 1.
    void GetLabelName(s32 n, char* pBuffer, s32 iSize) const;
    // Loads a script text into the current level's handle (-1 when refused:
    // the level then reads as ended, its first fetch being the end command).
    void LoadScript(const char* pText, s32 iSize);
    // Releases the current level's script and leaves the level.
    void ReturnFromScript();
    void SetPosition(s32 p);
    bool IsPastEnd(s32 p) const;
    bool IsScriptEnd() const;
    // Code of the command at position p (also made the level's position):
    // -1 before the first, 46 past the end, -2 when skipped; the argument
    // text and fields go to szArgText, anArgStart and nArgCount.
    s32 FetchCommand(s32 p);
    // Counts a frame wait down by the whole elapsed frames; at 0 or below
    // the wait ends (-1). A wait of 0 is ended only by the scene.
    void TickWait(f32 fElapsedFrames);

    BlockSlot& GetCurBlock();
    void ClearBlock(s32 i);
    bool IsOuterBlockOff() const;
    bool IsSkipping() const;
    // Arguments 2i and 2i + 1 as flag name and condition text, for i = 0, 1.
    void ReadBlockConditions(FlagTest* pPair);
    bool TestCondition(const FlagTest* pPair, s32 i);
    bool TestBlockConditions();
    // The block commands: open a slot (a sixth level is refused and its
    // commands skipped until its close), test its conditions (no arguments:
    // flip), close it. The open and test end the batch when they return false.
    void OpenBlock();
    bool TestBlock();
    void CloseBlock();

    // ---- set-up, starting labels, batches and the script fade
    // Everything back to its start-up state: no script (level -1), every
    // switch on but 39, 40 and 47, waits and requests idle, the fade idle.
    // Buffers still held are freed first.
    void ResetMachine();
    // Frees the script buffers, forgets the label list, clears the global
    // fade, disables the script fade; the sound callbacks forget their voices.
    void ReleaseMachine();
    // The ten script buffers in the scene's block; what CScriptBuff::Alloc gives (0: none).
    s32 AllocScriptBuffers(void* pBlock);
    // Sets the label's flag when iSetFlag is 1, then RunScriptNo of its number.
    void RunLabel(const char* pszName, s32 iSetFlag);
    // Starts label n at the current level (level 0 when none runs) after the
    // asset scan; nothing for a label that is not in the list.
    void RunScriptNo(s32 n);
    // One level deeper (kept at the last level) with label n's script.
    void CallLabel(const char* pszName);
    void CallScriptNo(s32 n);
    // One batch of commands: nothing while a wait runs or after the end.
    void ExecCommand();
    void UpdateScriptFade();
    void DrawScriptFade();
    void DrawScriptCrossFade();

    // ---- the commands
    // Argument i copied into the buffer (cut to iSize - 1, empty when absent);
    // returns its whole length.
    s32 GetArgString(s32 i, char* pBuffer, s32 iSize) const;
    // Argument i as a decimal number; -1 when empty or not a number.
    s32 GetArgInt(s32 i) const;
    // Row of argument i in a table's column; -1 when not found, when there is
    // no such table or when the argument is longer than szKey holds.
    s32 GetArgRow(s32 i, s32 iTable, s32 iColumn);
    s32 GetArgSpeakerRow(s32 i) { return GetArgRow(i, 1, 0); }
    s32 GetArgCharaRow(s32 i) { return GetArgRow(i, 3, 0); }
    s32 GetArgMobRow(s32 i) { return GetArgRow(i, 4, 0); }
    s32 GetArgPlaceRow(s32 i) { return GetArgRow(i, 12, 0); }
    s32 GetArgTransRow(s32 i) { return GetArgRow(i, 13, 0); }
    s32 GetArgExprRow(s32 i, s32 iId) { return GetArgRow(i, SCRIPT_CHARA_TABLE + iId, 0); }
    s32 GetArgPoseRow(s32 i, s32 iId) { return GetArgRow(i, SCRIPT_CHARA_TABLE + iId, 1); }
    s32 GetArgMotionRow(s32 i, s32 iId, s32 iPose) { return GetArgRow(i, SCRIPT_CHARA_TABLE + iId, iPose + 2); }
    // Column 1 of the effect's row in table 15; -1 when not found.
    s32 GetArgEffectNo(s32 i);
    // Row of a colour tag name in table 11; -1 when not found.
    s32 FindColourRow(const char* pText, s32 iLength) const;
    // The cell read as a number; -1 without the table.
    s32 GetCellInt(s32 iTable, s32 iColumn, s32 iRow) const;
    // Argument 1: "PLAY" 0, "STOP" 1, "VOL" 2, anything else 0.
    s32 GetArgSoundMode() const;
    // Colour tags of a message text turned into escapes, in place (at most
    // 511 bytes are kept).
    void ConvertColourTags(char* pszText, s32 iSize) const;
    const char* GetMessageText(s32* piLength) const
    {
        if (piLength != nullptr) *piLength = nMessageLen;
        return szMessage;
    }
    const char* GetSpeakerName() const { return szSpeaker; }
    // Runs command c, the n-th of the batch, fetched after position iPrev;
    // false ends the batch.
    bool RunCommand(s32 c, s32 n, s32 iPrev);

    char szCurLabel[SCRIPT_LABEL_NAME];
    CScript cScript;
    s32 nCurLabelNo;
    u8 bRecordRead;
    s32 nReadTable;
    const ScriptLabelList* pLabelList;
    const CCsvTable* apTable[SCRIPT_TABLES];
    s32 nScenarioKind;
    s32 nWaitFrames;      // -1 running, 0 until the scene is idle, > 0 frames
    s32 anHandle[SCRIPT_LEVELS];
    s32 anPos[SCRIPT_LEVELS];
    s32 nDepth;           // -1 when no script runs
    s32 nBlockDepth;      // -1 when no block is open
    s32 nRefusedBlocks;   // blocks opened past the last slot, still open
    BlockSlot aBlock[SCRIPT_BLOCK_SLOTS];
    char szArgText[SCRIPT_ARG_CAPACITY];
    s32 nArgCount;
    s32 anArgStart[SCRIPT_ARG_STARTS];
    char szKey[64];
    s32 nCurCommand;
    u8 abCmdEnabled[SCRIPT_COMMAND_CODES];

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
    adv_script::CharaRequest aCharaReq[SCRIPT_REQUESTS];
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
    CFadeInst cScriptFade;
    u8 bScanning;         // the asset scan runs: the script fade is not waited for
};

// First row of a table whose cell in the column has exactly the given bytes;
// -1 when none or without a table.
s32 FindTableRow(const CCsvTable* pTable, const char* pText, s32 iLength, s32 iColumn);
// Colour tags of a text turned into escapes: "<cName>" becomes 0x07 'c' and
// the colour of Name in the colour table (row 0 when not found) as eight hex
// digits red, green, blue, ff; "</c" tags become 0x07 'r'; other tags are
// dropped; an unclosed tag ends the text. Returns the output length (at most
// iOutSize - 1 bytes).
s32 ConvertColourTags(const CCsvTable* pColours, const char* pszIn, char* pOut, s32 iOutSize);
