// The script machine's labels, call levels, fetching, waits and blocks.
#include <cstdio>
#include <cstring>

#include "adv/cgamescript.h"
#include "data/flag_store.h"
#include "data/scenario_events.h"
#include "graphics/screen_fade.h"
#include "system/cvsync.h"

namespace {

constexpr char LABEL_EXTENSION[] = ".TXT";
constexpr s32 LABEL_EXTENSION_LENGTH = 4;
constexpr s32 CODE_HIGH = 20000;
// Codes from 10000 to 19999 are moved down by 9997, so 10000 becomes 3. Codes from 20000 up become
// ADV_CMD_NOP.
constexpr s32 CODE_OFFSET_FIRST = 10000;
constexpr s32 CODE_OFFSET = 9997;

}  // namespace

// Keeps the pointer only, so the list must outlive its use. ResetMachine clears it, so this has to
// be called after a reset.
void CGameScript::SetLabelList(const ScriptLabelList* pList, s32 iKind)
{
    pLabelList = pList;
    nScenarioKind = iKind;
}

s32 CGameScript::GetLabelCount() const
{
    return pLabelList != nullptr && pLabelList->iCount > 0 ? pLabelList->iCount : 0;
}

// Compares the name with ".TXT" added, case included: "A01" finds "A01.TXT". Returns the index
// used by RunScriptNo and CallScriptNo, or -1.
s32 CGameScript::FindLabel(const char* pszName) const
{
    if (pszName == nullptr) {
        return -1;
    }
    const size_t uName = std::strlen(pszName);
    // The sum leaves out the zero byte, so equality is already too long.
    if (uName + LABEL_EXTENSION_LENGTH >= size_t(SCRIPT_LABEL_NAME)) {
        return -1;
    }
    char szFile[SCRIPT_LABEL_NAME];
    std::memcpy(szFile, pszName, uName);
    std::memcpy(szFile + uName, LABEL_EXTENSION, LABEL_EXTENSION_LENGTH + 1);
    for (s32 i = 0; i < GetLabelCount(); ++i) {
        const char* pszFile = pLabelList->ppNames != nullptr ? pLabelList->ppNames[i] : nullptr;
        if (pszFile != nullptr && std::strcmp(pszFile, szFile) == 0) {
            return i;
        }
    }
    return -1;
}

void CGameScript::GetLabelName(s32 n, char* pBuffer, s32 iSize) const
{
    if (pBuffer == nullptr || iSize < 1) {
        return;
    }
    pBuffer[0] = 0;
    if (n < 0 || n >= GetLabelCount() || pLabelList->ppNames == nullptr || pLabelList->ppNames[n] == nullptr) {
        return;
    }
    const char* pszFile = pLabelList->ppNames[n];
    // Takes off the last four characters without comparing them: "A01.TXT" has 7 and gives "A01".
    // A shorter file name gives an empty label.
    s32 iLength = s32(std::strlen(pszFile)) - LABEL_EXTENSION_LENGTH;
    iLength = iLength < 0 ? 0 : iLength;
    iLength = iLength < iSize - 1 ? iLength : iSize - 1;
    std::memcpy(pBuffer, pszFile, size_t(iLength));
    pBuffer[iLength] = 0;
}

// Overwrites the handle of the current level without releasing the old one. A caller replacing a
// script must keep the old handle and release it afterwards.
void CGameScript::LoadScript(const char* pText, s32 iSize)
{
    if (nDepth < 0 || nDepth >= SCRIPT_LEVELS) {
        return;
    }
    anHandle[nDepth] = cScript.Load(pText, iSize, apTable[0], apTable[1], apTable[2]);
}

// Drops the current level. A depth of -1 means that no script is loaded; the position of the level
// below is untouched, so it goes on where it called.
void CGameScript::ReturnFromScript()
{
    if (nDepth < 0) {
        return;
    }
    cScript.Release(anHandle[nDepth]);
    anHandle[nDepth] = -1;
    --nDepth;
}

void CGameScript::SetPosition(s32 p)
{
    if (nDepth >= 0) {
        anPos[nDepth] = p;
    }
}

bool CGameScript::IsPastEnd(s32 p) const
{
    const s32 iHandle = nDepth >= 0 ? anHandle[nDepth] : -1;
    return p >= cScript.GetCommandCount(iHandle);
}

// The position is that of the last command fetched, and -1 stands before the first. With 3
// commands, position 2 is not yet the end: one more fetch at 3 gives the return command.
bool CGameScript::IsScriptEnd() const
{
    return nDepth < 0 || IsPastEnd(anPos[nDepth]);
}

s32 CGameScript::FetchCommand(s32 p)
{
    // Moves on before anything is decided, so skipped commands are passed too and ExecCommand's
    // loop cannot stay on one.
    SetPosition(p);
    s32 c = ADV_CMD_NONE;
    szArgText[0] = 0;
    nArgCount = 0;
    if (p < 0) {
        nCurCommand = ADV_CMD_NONE;
        return nCurCommand;
    }
    if (IsPastEnd(p)) {
        // A script that runs off its end acts as if it closed with a return command.
        c = ADV_CMD_RETURN;
    } else {
        nArgCount = cScript.ReadCommand(anHandle[nDepth], &c, szArgText, SCRIPT_ARG_CAPACITY, anArgStart,
                                        SCRIPT_ARG_STARTS, p);
        if (c >= CODE_HIGH) {
            c = ADV_CMD_NOP;
        } else if (c >= CODE_OFFSET_FIRST) {
            c -= CODE_OFFSET;
        }
    }
    // Block commands are fetched even inside a block that is off, because the nesting must still
    // be counted to find its end. The return command also gets through, so a script ending inside
    // such a block still leaves its level.
    if (c >= 0) {
        // Codes without a switch never run.
        if (c >= SCRIPT_COMMAND_CODES || abCmdEnabled[c] == 0) {
            c = ADV_CMD_SKIPPED;
        } else if (c != ADV_CMD_BLOCK_BEGIN && c != ADV_CMD_BLOCK_END && c != ADV_CMD_BLOCK_IF &&
                   c != ADV_CMD_RETURN && IsSkipping()) {
            c = ADV_CMD_SKIPPED;
        }
    }
    nCurCommand = c;
    return nCurCommand;
}

void CGameScript::TickWait(f32 fElapsedFrames)
{
    if (nWaitFrames > 0) {
        nWaitFrames -= s32(fElapsedFrames);
        if (nWaitFrames <= 0) {
            // Ends at -1 and not at 0, because ExecCommand takes 0 as a hold. With 2 frames a
            // call, 5 goes to 3, 1 and then -1.
            nWaitFrames = -1;
        }
    }
}

// Falls back to slot 0 when no block is open, so callers always get a valid slot.
BlockSlot& CGameScript::GetCurBlock()
{
    return aBlock[nBlockDepth >= 0 && nBlockDepth < SCRIPT_BLOCK_SLOTS ? nBlockDepth : 0];
}

void CGameScript::ClearBlock(s32 i)
{
    if (i < 0 || i >= SCRIPT_BLOCK_SLOTS) {
        return;
    }
    aBlock[i].bOff = 0;
    ClearFlagTest(&aBlock[i].cConditions);
}

bool CGameScript::IsOuterBlockOff() const
{
    // Looks only at slots below the current depth. The current block is left out so that TestBlock
    // can switch it on again.
    for (s32 i = 0; i < nBlockDepth && i < SCRIPT_BLOCK_SLOTS; ++i) {
        if (aBlock[i].bOff != 0) return true;
    }
    // A block refused for want of a slot counts as an enclosing block that is off.
    return nRefusedBlocks > 0;
}

bool CGameScript::IsSkipping() const
{
    const s32 iSlot = nBlockDepth >= 0 && nBlockDepth < SCRIPT_BLOCK_SLOTS ? nBlockDepth : 0;
    return IsOuterBlockOff() || aBlock[iSlot].bOff != 0;
}

void CGameScript::ReadBlockConditions(FlagTest* pPair)
{
    ClearFlagTest(pPair);
    for (s32 i = 0; i < 2; ++i) {
        // A condition needs both its flag name and its text. Two arguments give one condition,
        // four give two, and a third without a fourth is ignored.
        if (2 * i + 1 >= nArgCount) {
            break;
        }
        char szName[SCRIPT_ARG_CAPACITY];
        char szText[SCRIPT_ARG_CAPACITY];
        GetArgString(2 * i, szName, SCRIPT_ARG_CAPACITY);
        GetArgString(2 * i + 1, szText, SCRIPT_ARG_CAPACITY);
        SetFlagTest(pPair, i, szName, szText);
    }
}

bool CGameScript::TestCondition(const FlagTest* pPair, s32 i)
{
    if (pPair->aiOp[i] == FLAG_OP_NONE) {
        // A test without a first condition works as an "else": it is true exactly when the block
        // was off, so bOff 1 becomes 0 and 0 becomes 1. A missing second condition counts as true.
        return i == 0 ? GetCurBlock().bOff != 0 : true;
    }
    return EvalFlagTest(pPair, i);
}

bool CGameScript::TestBlockConditions()
{
    const FlagTest* pPair = &GetCurBlock().cConditions;
    return TestCondition(pPair, 0) && TestCondition(pPair, 1);
}

void CGameScript::OpenBlock()
{
    // Once one block is refused, all blocks inside it are too, so the count matches the closing
    // commands that follow.
    if (nRefusedBlocks > 0 || nBlockDepth >= SCRIPT_BLOCK_SLOTS - 1) {
        ++nRefusedBlocks;
        return;
    }
    ++nBlockDepth;
    // A new block starts switched on; commands before its first test run.
    ClearBlock(nBlockDepth);
}

bool CGameScript::TestBlock()
{
    if (IsOuterBlockOff() || nBlockDepth < 0) {
        return false;
    }
    BlockSlot& slot = GetCurBlock();
    ReadBlockConditions(&slot.cConditions);
    // The test runs before the assignment and may read the old bOff through TestCondition, so bOff
    // must not be cleared earlier.
    slot.bOff = TestBlockConditions() ? 0 : 1;
    return true;
}

void CGameScript::CloseBlock()
{
    // Refused blocks are the innermost ones, so closing commands use up this count before any real
    // slot is closed.
    if (nRefusedBlocks > 0) {
        --nRefusedBlocks;
        return;
    }
    if (nBlockDepth < 0) {
        return;
    }
    // Must be cleared before the depth drops: at depth -1 IsSkipping still reads slot 0, and a
    // bOff left there would skip the rest of the script.
    ClearBlock(nBlockDepth);
    --nBlockDepth;
}

// ---------------------------------------------------------------- set-up

void CGameScript::ResetMachine()
{
    // Free rather than forget: a reset while buffers are held must not leak them.
    cScript.Free();
    // Only the pointers are dropped, nothing is deleted. The tables must be set again before names
    // can be looked up.
    for (const CCsvTable*& p : apTable) p = nullptr;
    szMessage[0] = 0;
    szSpeaker[0] = 0;
    szVoiceCue[0] = 0;
    nMessageLen = 0;
    bLineReady = 0;
    anVoiceLip[0] = anVoiceLip[1] = -1;
    for (u8& b : abCmdEnabled) b = 0;
    // Switches on the codes up to the return command except the two unused ones; those above it
    // stay off and are skipped by FetchCommand.
    for (s32 i = 0; i <= ADV_CMD_RETURN; ++i) abCmdEnabled[i] = (i == ADV_CMD_UNUSED_A || i == ADV_CMD_UNUSED_B) ? 0 : 1;
    nCurCommand = ADV_CMD_NONE;
    nBlockDepth = -1;
    nRefusedBlocks = 0;
    for (s32 i = 0; i < SCRIPT_BLOCK_SLOTS; ++i) ClearBlock(i);
    const auto ResetSounds = [](SoundRequest* p, s32 n) {
        for (s32 i = 0; i < n; ++i) {
            p[i].ResetRequest();
            p[i].iHandle = -1;
            p[i].cCallback.nVoice = -1;
        }
    };
    ResetSounds(aBgmReq, SCRIPT_BGM_REQUESTS);
    ResetSounds(aSeReq, SCRIPT_SE_REQUESTS);
    ResetSounds(aVoiceReq, SCRIPT_VOICE_REQUESTS);
    ClearCharaAssets();
    ClearMobAssets();
    ClearBgAssets();
    ClearTimedLists();
    ClearRequests();
    for (s32 i = 0; i < SCRIPT_LEVELS; ++i) {
        anHandle[i] = -1;
        anPos[i] = -1;
    }
    pLabelList = nullptr;
    nDepth = -1;
    ClearFade();
    cScriptFade.Init();
    // Negative means free to run; 0 would hold ExecCommand.
    nWaitFrames = -1;
    nScenarioKind = -1;
    bRecordRead = 0;
    bScanning = 0;
}

void CGameScript::ReleaseMachine()
{
    cScript.Free();
    // Freeing cScript above has already given up the buffers, so the handles are only forgotten
    // and not released one by one.
    for (s32 i = 0; i < SCRIPT_LEVELS; ++i) anHandle[i] = -1;
    nDepth = -1;
    pLabelList = nullptr;
    ClearFade();
    cScriptFade.Disable();
    for (SoundRequest& r : aBgmReq) r.cCallback.nVoice = -1;
    for (SoundRequest& r : aSeReq) r.cCallback.nVoice = -1;
    for (SoundRequest& r : aVoiceReq) r.cCallback.nVoice = -1;
}

s32 CGameScript::AllocScriptBuffers(void* pBlock)
{
    return cScript.GetBuffers().Alloc(SCRIPT_BUFFER_COUNT, SCRIPT_BUFFER_SIZE, pBlock);
}

// ---------------------------------------------------------------- starting labels

void CGameScript::RunLabel(const char* pszName, s32 iSetFlag)
{
    if (pszName == nullptr) {
        return;
    }
    // The value 1 sets the flag named like the label, even if the label is not found. Any other
    // non-zero value only sets bRecordRead.
    if (iSetFlag == 1) {
        SetFlag(pszName, 1);
    }
    bRecordRead = u8(iSetFlag != 0 ? 1 : 0);
    const s32 n = FindLabel(pszName);
    RunScriptNo(n);
    if (n >= 0) {
        // FindLabel accepted it, so the name fits.
        const size_t u = strnlen(pszName, sizeof(szCurLabel) - 1);
        std::memcpy(szCurLabel, pszName, u);
        szCurLabel[u] = 0;
    }
}

// Replaces the script of the current level, or opens level 0, scans it once for its assets and
// then rewinds it. An invalid number changes nothing.
void CGameScript::RunScriptNo(s32 n)
{
    if (n < 0 || n >= GetLabelCount() || pLabelList->ppData == nullptr || pLabelList->piSizes == nullptr) {
        return;
    }
    if (nDepth < 0) {
        nDepth = 0;
    }
    for (s32 i = 0; i < SCRIPT_BLOCK_SLOTS; ++i) ClearBlock(i);
    nBlockDepth = -1;
    nRefusedBlocks = 0;
    anPos[nDepth] = -1;
    // The level's previous script gives back its reference after the load,
    // so that restarting the same label keeps its entry.
    const s32 iOld = anHandle[nDepth];
    LoadScript(pLabelList->ppData[n], pLabelList->piSizes[n]);
    cScript.Release(iOld);

    // Asset scan: only the commands that name characters, mobs and
    // backgrounds run, blocks are not entered, so every branch is listed.
    const s32 iDepth = nDepth;
    // The scan borrows the command switches, so they are saved here and must be put back before
    // the script really runs.
    u8 abSaved[SCRIPT_COMMAND_CODES];
    std::memcpy(abSaved, abCmdEnabled, sizeof(abSaved));
    ClearCharaAssets();
    ClearMobAssets();
    ClearBgAssets();
    bLineReady = 0;
    nLineIdEnd = -1;
    for (s32 i = 0; i < SCRIPT_COMMAND_CODES; ++i) {
        // A command already switched off stays off in the scan. The return command is off too, so
        // the end of the script is skipped and the level is not left.
        abCmdEnabled[i] = (i == ADV_CMD_BG || i == ADV_CMD_MESSAGE || i == ADV_CMD_CHARA_ENTER ||
                           i == ADV_CMD_CHARA_MOTION_AT || i == ADV_CMD_CHARA_POSE_AT || i == ADV_CMD_MOB_SHOW) ? abSaved[i] : 0;
    }
    bScanning = 1;
    while (!IsScriptEnd()) {
        const s32 iBefore = anPos[nDepth];
        ExecCommand();
        // Each batch's requests are turned into asset entries and then cleared below, so the slots
        // are free for the next batch and nothing from the scan reaches the scene.
        for (const adv_script::CharaRequest& r : aCharaReq) {
            if (r.bUsed != 0) AddCharaAsset(r.iRow, r.iId, r.iPose);
        }
        for (const TimedPose& t : aTimedPose) {
            if (t.bUsed != 0) AddCharaAsset(t.iRow, t.iId, t.iPose);
        }
        for (const TimedCharaChange& t : aTimedBasePose) {
            if (t.bUsed != 0) AddCharaAsset(t.iRow, t.iId, t.iValue);
        }
        for (const MobRequest& r : aMobReq) {
            if (r.bUsed != 0) AddMobAsset(r.iId);
        }
        // Only kind 0 names a picture; for a plain colour nBgId is a colour row.
        if (bBgReq != 0 && nBgKind == 0) AddBgAsset(nBgId);
        // Overwritten at each message, so the id of the last one in the script remains, or -1 if
        // there is none.
        if (bLineReady != 0) nLineIdEnd = nLineId;
        ClearCharaRequests();
        ClearMobRequests();
        for (TimedPose& t : aTimedPose) t.bUsed = 0;
        for (TimedCharaChange& t : aTimedBasePose) t.bUsed = 0;
        bBgReq = 0;
        bLineReady = 0;
        // Lifts the hold that background and character commands set. Otherwise the next
        // ExecCommand would return without a step, and the check below would pass over commands
        // unread.
        nWaitFrames = -1;
        if (nDepth >= 0 && anPos[nDepth] == iBefore) {
            // A batch that made no step (a full request array waiting for the
            // scene) passes the command over so the scan always ends.
            anPos[nDepth] = iBefore + 1;
        }
    }
    bScanning = 0;
    std::memcpy(abCmdEnabled, abSaved, sizeof(abSaved));
    nDepth = iDepth;
    // Rewinds to before the first command, so the real run fetches command 0 first.
    anPos[nDepth] = -1;
    for (s32 i = 0; i < SCRIPT_BLOCK_SLOTS; ++i) ClearBlock(i);
    nBlockDepth = -1;
    nRefusedBlocks = 0;

    GetLabelName(n, szCurLabel, sizeof(szCurLabel));
    nCurLabelNo = n;
    nReadTable = FindEventIndex(szCurLabel);
}

// Unlike RunLabel this keeps the caller's level, and it neither scans for assets nor changes
// szCurLabel. The label's flag is set even when the label is not found.
void CGameScript::CallLabel(const char* pszName)
{
    if (pszName == nullptr) {
        return;
    }
    SetFlag(pszName, 1);
    CallScriptNo(FindLabel(pszName));
}

void CGameScript::CallScriptNo(s32 n)
{
    if (n < 0 || n >= GetLabelCount() || pLabelList->ppData == nullptr || pLabelList->piSizes == nullptr) {
        return;
    }
    if (nDepth >= SCRIPT_LEVELS - 1) {
        // Kept at the last level: its script is replaced.
        const s32 iOld = anHandle[nDepth];
        // At the deepest level the running script is lost: a later return goes to the level below,
        // not back to it.
        anPos[nDepth] = -1;
        LoadScript(pLabelList->ppData[n], pLabelList->piSizes[n]);
        cScript.Release(iOld);
        return;
    }
    // The caller's position stays in its own level, so after the return the command following the
    // call is fetched. The block state is shared and not reset here.
    ++nDepth;
    anPos[nDepth] = -1;
    anHandle[nDepth] = -1;
    LoadScript(pLabelList->ppData[n], pLabelList->piSizes[n]);
}

// ---------------------------------------------------------------- batches

void CGameScript::ExecCommand()
{
    // Each call runs one batch, unless a wait or hold is on. The batch lasts until RunCommand
    // returns false or the script ends.
    if (nWaitFrames >= 0) {
        return;
    }
    bLineReady = 0;
    bBgReq = 0;
    s32 n = 0;
    while (!IsScriptEnd()) {
        // Read again on each turn, because a return command changes nDepth within the batch.
        const s32 iPrev = anPos[nDepth];
        const s32 c = FetchCommand(iPrev + 1);
        if (c < 0) {
            continue;  // skipped
        }
        // Skipped commands are not counted, so a command that must come first may still follow
        // them in the same batch.
        ++n;
        if (!RunCommand(c, n, iPrev)) {
            break;
        }
    }
}

void CGameScript::UpdateScriptFade() { cScriptFade.Update(GetElapsedFrames()); }
void CGameScript::DrawScriptFade() { cScriptFade.Draw(); }
void CGameScript::DrawScriptCrossFade() { DrawCrossFade(); }
