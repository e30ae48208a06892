// The script machine's labels, call levels, fetching, waits and blocks.
#include <cstring>

#include "adv/cgamescript.h"

namespace {

constexpr char LABEL_EXTENSION[] = ".TXT";
constexpr s32 LABEL_EXTENSION_LENGTH = 4;
constexpr s32 CODE_HIGH = 20000;
constexpr s32 CODE_OFFSET_FIRST = 10000;
constexpr s32 CODE_OFFSET = 9997;

}  // namespace

void CGameScript::SetLabelList(const ScriptLabelList* pList, s32 iKind)
{
    pLabelList = pList;
    nScenarioKind = iKind;
}

s32 CGameScript::GetLabelCount() const
{
    return pLabelList != nullptr && pLabelList->iCount > 0 ? pLabelList->iCount : 0;
}

s32 CGameScript::FindLabel(const char* pszName) const
{
    if (pszName == nullptr) {
        return -1;
    }
    const size_t uName = std::strlen(pszName);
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
    s32 iLength = s32(std::strlen(pszFile)) - LABEL_EXTENSION_LENGTH;
    iLength = iLength < 0 ? 0 : iLength;
    iLength = iLength < iSize - 1 ? iLength : iSize - 1;
    std::memcpy(pBuffer, pszFile, size_t(iLength));
    pBuffer[iLength] = 0;
}

void CGameScript::LoadScript(const char* pText, s32 iSize)
{
    if (nDepth < 0 || nDepth >= SCRIPT_LEVELS) {
        return;
    }
    anHandle[nDepth] = cScript.Load(pText, iSize, apTable[0], apTable[1], apTable[2]);
}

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

bool CGameScript::IsScriptEnd() const
{
    return nDepth < 0 || IsPastEnd(anPos[nDepth]);
}

s32 CGameScript::FetchCommand(s32 p)
{
    SetPosition(p);
    s32 c = ADV_CMD_NONE;
    szArgText[0] = 0;
    nArgCount = 0;
    if (p < 0) {
        nCurCommand = ADV_CMD_NONE;
        return nCurCommand;
    }
    if (IsPastEnd(p)) {
        c = ADV_CMD_END;
    } else {
        nArgCount = cScript.ReadCommand(anHandle[nDepth], &c, szArgText, SCRIPT_ARG_CAPACITY, anArgStart,
                                        SCRIPT_ARG_STARTS, p);
        if (c >= CODE_HIGH) {
            c = ADV_CMD_MAPPED_HIGH;
        } else if (c >= CODE_OFFSET_FIRST) {
            c -= CODE_OFFSET;
        }
    }
    if (c >= 0) {
        // Codes without a switch never run.
        if (c >= SCRIPT_COMMAND_CODES || abCmdEnabled[c] == 0) {
            c = ADV_CMD_SKIPPED;
        } else if (c != ADV_CMD_BLOCK_OPEN && c != ADV_CMD_BLOCK_CLOSE && c != ADV_CMD_BLOCK_TEST &&
                   c != ADV_CMD_END && IsSkipping()) {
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
            nWaitFrames = -1;
        }
    }
}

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
        const s32 iName = 2 * i, iText = 2 * i + 1;
        if (iText >= nArgCount) {
            break;
        }
        char szName[SCRIPT_ARG_CAPACITY];
        char szText[SCRIPT_ARG_CAPACITY];
        const auto Field = [this](s32 k, char* pOut) {
            s32 iLength = anArgStart[k + 1] - anArgStart[k] - (k + 1 < nArgCount ? 2 : 0);
            iLength = iLength < 0 ? 0 : (iLength > SCRIPT_ARG_CAPACITY - 1 ? SCRIPT_ARG_CAPACITY - 1 : iLength);
            std::memcpy(pOut, szArgText + anArgStart[k], size_t(iLength));
            pOut[iLength] = 0;
        };
        Field(iName, szName);
        Field(iText, szText);
        SetFlagTest(pPair, i, szName, szText);
    }
}

bool CGameScript::TestCondition(const FlagTest* pPair, s32 i)
{
    if (pPair->aiOp[i] == FLAG_OP_NONE) {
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
    if (nRefusedBlocks > 0 || nBlockDepth >= SCRIPT_BLOCK_SLOTS - 1) {
        ++nRefusedBlocks;
        return;
    }
    ++nBlockDepth;
    ClearBlock(nBlockDepth);
}

bool CGameScript::TestBlock()
{
    if (IsOuterBlockOff() || nBlockDepth < 0) {
        return false;
    }
    BlockSlot& slot = GetCurBlock();
    ReadBlockConditions(&slot.cConditions);
    slot.bOff = TestBlockConditions() ? 0 : 1;
    return true;
}

void CGameScript::CloseBlock()
{
    if (nRefusedBlocks > 0) {
        --nRefusedBlocks;
        return;
    }
    if (nBlockDepth < 0) {
        return;
    }
    ClearBlock(nBlockDepth);
    --nBlockDepth;
}
