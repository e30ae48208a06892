// The script commands: argument access, table lookups, colour tags and what
// each command code posts or changes.
#include <cstdio>
#include <cstring>

#include "adv/cgamescript.h"
#include "data/ccsvtable.h"
#include "data/flag_store.h"
#include "graphics/screen_fade.h"
#include "system/achievement.h"
#include "system/random_gen.h"

namespace {

// Longest converted line in bytes, without the zero byte. The member ConvertColourTags builds its
// result in a stack buffer of this size, so a larger message buffer alone does not allow longer
// lines.
constexpr s32 MESSAGE_MAX = 511;
constexpr s32 COLOUR_TAG_NAME_MAX = 31;
constexpr s32 CELL_NUMBER_MAX = 63;
constexpr s32 TIMED_ROW_LAST = 20;   // timed commands accept character rows 0..20
constexpr char COLOUR_ESCAPE = 0x07;

// Shift-JIS words of the shake direction.
constexpr char SHAKE_VERTICAL[] = "\x8F\x63";   // tate
constexpr char SHAKE_HORIZONTAL[] = "\x89\xA1"; // yoko

// Batch rules: when a command must wait its turn.
enum BatchRule : s32 {
    // Runs at any place in a batch. RuleOf gives this to every code it does not name.
    RULE_FREE,
    // Must be the first command of its batch. Found later, it is put back and opens the next
    // batch.
    RULE_FIRST,
    RULE_FIRST_FADE,
    // As RULE_FIRST_FADE, but a command that has to wait also sets nWaitFrames to 0. TickWait only
    // counts positive values down, so ExecCommand stays held until something else makes the value
    // negative.
    RULE_FIRST_FADE_HOLD,
    RULE_FIRST_HOLD,
    // Waits while bLineReady is set. ExecCommand clears that mark at the start of each batch.
    RULE_AFTER_LINE,
};

BatchRule RuleOf(s32 c)
{
    switch (c) {
    case ADV_CMD_BG: case ADV_CMD_BG_NAME: case ADV_CMD_FADE_IN_WHITE: case ADV_CMD_FADE_OUT_WHITE:
    case ADV_CMD_FADE_IN_BLACK: case ADV_CMD_FADE_OUT_BLACK: case ADV_CMD_CROSS_FADE:
    case ADV_CMD_BG_STILL:
        return RULE_FIRST_FADE_HOLD;
    case ADV_CMD_BG_NAME_HIDE: case ADV_CMD_MESSAGE_CLOSE: case ADV_CMD_CLOSE_ALL:
    case ADV_CMD_EXIT:
        return RULE_FIRST;
    case ADV_CMD_MOB_SHOW: case ADV_CMD_MOB_HIDE: case ADV_CMD_MOB_CHANGE:
        return RULE_FIRST_HOLD;
    case ADV_CMD_BLOCK_BEGIN: case ADV_CMD_BLOCK_END: case ADV_CMD_BLOCK_IF:
        return RULE_AFTER_LINE;
    case ADV_CMD_PAUSE: case ADV_CMD_CHAPTER: case ADV_CMD_LIVE_SHOW: case ADV_CMD_LIVE_HIDE:
    case ADV_CMD_ENDING: case ADV_CMD_JUMP: case ADV_CMD_RETURN:
        return RULE_FIRST_FADE;
    case ADV_CMD_MESSAGE:
        return RULE_AFTER_LINE;
    default:
        return RULE_FREE;
    }
}

// Takes a u8 because a plain char may be signed, which would make bytes from 0x80 up compare as
// negative.
bool IsLeadByte(u8 b) { return (b >= 0x7F && b <= 0x9F) || b >= 0xE0; }

s32 AtLeastZero(s32 v) { return v < 0 ? 0 : v; }

// Splits 0xRRGGBB into three parts of 0 to 1; the top byte is ignored. 0xFF8000 gives 1.0, about
// 0.502 and 0. The -1 that CellInt returns for a missing cell has all bits set and gives 1.0 three
// times.
void ColourOf(s32 iValue, f32* pRgb)
{
    const u32 u = u32(iValue);
    pRgb[0] = f32((u >> 16) & 0xFF) / 255.0f;
    pRgb[1] = f32((u >> 8) & 0xFF) / 255.0f;
    pRgb[2] = f32(u & 0xFF) / 255.0f;
}

// A cell read as a number; -1 without a table or outside its grid (so a
// missing colour reads as white).
s32 CellInt(const CCsvTable* pTable, s32 iColumn, s32 iRow)
{
    if (pTable == nullptr) return -1;
    const CsvCell cell = pTable->GetCell(iColumn, iRow);
    if (cell.pText == nullptr) return -1;
    char sz[CELL_NUMBER_MAX + 1];
    // The cell comes as a pointer and a length, so at most 63 bytes are copied and given a zero
    // byte before ParseInt sees them.
    const s32 n = cell.iLength < 0 ? 0 : (cell.iLength < CELL_NUMBER_MAX ? cell.iLength : CELL_NUMBER_MAX);
    std::memcpy(sz, cell.pText, size_t(n));
    sz[n] = 0;
    return ParseInt(sz, n);
}

// Bytes of the longest whole-glyph prefix of a text that fits iMost bytes.
s32 GlyphCut(const char* p, s32 iLength, s32 iMost)
{
    if (iLength <= iMost) return iLength;
    s32 i = 0;
    while (i < iMost) {
        // A lead byte that is the last byte of the text has no partner and counts as one byte, so
        // the byte past the end is never taken in.
        const s32 n = IsLeadByte(u8(p[i])) && i + 1 < iLength ? 2 : 1;
        // With two two-byte glyphs and iMost 3, the first moves i to 2, the second would reach 4,
        // and the result is 2.
        if (i + n > iMost) break;
        i += n;
    }
    return i;
}

// Copies a text cut to the buffer.
void CopyCut(char* pOut, s32 iSize, const char* pszIn)
{
    if (pOut == nullptr || iSize < 1) return;
    const s32 n = GlyphCut(pszIn, s32(std::strlen(pszIn)), iSize - 1);
    std::memcpy(pOut, pszIn, size_t(n));
    pOut[n] = 0;
}

}  // namespace

// Gives the row whose cell in iColumn matches the text, or -1 for no table, no text or a negative
// length or column. Only a return of exactly 1 from the search counts as a hit, and iRow is
// ignored otherwise.
s32 FindTableRow(const CCsvTable* pTable, const char* pText, s32 iLength, s32 iColumn)
{
    if (pTable == nullptr || pText == nullptr || iLength < 0 || iColumn < 0) {
        return -1;
    }
    s32 iRow = -1;
    return pTable->FindRowsFrom(&iRow, 0, 1, iColumn, pText, iLength) == 1 ? iRow : -1;
}

// Replaces "<cNAME>" by the ten-byte colour code and "</c>" by the two-byte return to the caller's
// colour, drops other closed tags and copies the rest. "<cRed>Hi</c>" becomes 10 + 2 + 2 = 14
// bytes. Returns the bytes written without the zero byte; a null input gives an empty text.
s32 ConvertColourTags(const CCsvTable* pColours, const char* pszIn, char* pOut, s32 iOutSize)
{
    if (pOut == nullptr || iOutSize < 1) {
        return 0;
    }
    s32 o = 0;
    const auto Put = [&](const char* p, s32 n) {
        // One byte is held back for the terminator, and a piece goes in whole or not at all. A
        // full buffer therefore ends the text between glyphs or codes, never inside one.
        if (n > iOutSize - 1 - o) return false;
        std::memcpy(pOut + o, p, size_t(n));
        o += n;
        return true;
    };
    const s32 iLength = pszIn != nullptr ? s32(std::strlen(pszIn)) : 0;
    s32 i = 0;
    s32 iSearch = 0;  // where the next ">" is looked for
    bool bRoom = true;
    while (bRoom && i < iLength) {
        if (pszIn[i] != '<') {
            const s32 n = IsLeadByte(u8(pszIn[i])) && i + 1 < iLength ? 2 : 1;
            bRoom = Put(pszIn + i, n);
            i += n;
            continue;
        }
        const char* pGt = static_cast<const char*>(std::memchr(pszIn + iSearch, '>', size_t(iLength - iSearch)));
        if (pGt == nullptr || pGt < pszIn + i) {
            break;  // an unclosed tag ends the text
        }
        const s32 iGt = s32(pGt - pszIn);
        // Only the letter after "<" is tested, and all up to ">" is the colour name. In "<cRed>"
        // at i = 0, iGt is 5 and the name has 5 - 2 = 3 bytes.
        if (i + 1 < iGt && pszIn[i + 1] == 'c') {
            s32 iName = iGt - (i + 2);
            iName = GlyphCut(pszIn + i + 2, iName, COLOUR_TAG_NAME_MAX);
            s32 iRow = FindTableRow(pColours, pszIn + i + 2, iName, 0);
            // An unknown colour name takes row 0. ADV_CMD_MESSAGE reads its base colour from row 0
            // of the table the member function passes here, so such text looks like the rest of
            // the line.
            iRow = iRow < 0 ? 0 : iRow;
            const s32 iColour = CellInt(pColours, 1, iRow);
            const u32 u = u32(iColour);
            // Holds the ten code bytes and the zero byte snprintf adds; only the ten are put out.
            // Colour 0xFF8000 gives 0x07, 'c' and "ff8000ff", the last pair being full alpha.
            char szEscape[12];
            std::snprintf(szEscape, sizeof(szEscape), "%cc%02x%02x%02x%02x", COLOUR_ESCAPE, (u >> 16) & 0xFF,
                          (u >> 8) & 0xFF, u & 0xFF, 0xFF);
            bRoom = Put(szEscape, 10);
        } else if (i + 2 < iGt && pszIn[i + 1] == '/' && pszIn[i + 2] == 'c') {
            const char szRestore[] = {COLOUR_ESCAPE, 'r'};
            bRoom = Put(szRestore, 2);
        }
        // Reached for unknown tags too, which is how they vanish from the text without output.
        i = iGt + 1;
        iSearch = i;
    }
    pOut[o] = 0;
    return o;
}

// ---------------------------------------------------------------- arguments

s32 CGameScript::GetArgString(s32 i, char* pBuffer, s32 iSize) const
{
    s32 iLength = 0;
    const char* pStart = szArgText;
    // The end of field i is read from the next start, so i + 1 must also lie inside anArgStart.
    if (i >= 0 && i < nArgCount && i + 1 < SCRIPT_ARG_STARTS) {
        const s32 iFrom = anArgStart[i];
        // Every field but the last is followed by the two bytes of its colon.
        iLength = anArgStart[i + 1] - iFrom - (i + 1 < nArgCount ? 2 : 0);
        if (iFrom < 0 || iFrom >= SCRIPT_ARG_CAPACITY || iLength < 0) {
            iLength = 0;
        } else {
            // Keeps the field inside szArgText with its last byte left over, so a buffer of
            // SCRIPT_ARG_CAPACITY bytes takes any field uncut.
            iLength = iLength > SCRIPT_ARG_CAPACITY - 1 - iFrom ? SCRIPT_ARG_CAPACITY - 1 - iFrom : iLength;
            pStart = szArgText + iFrom;
        }
    }
    if (pBuffer != nullptr && iSize > 0) {
        const s32 n = GlyphCut(pStart, iLength, iSize - 1);
        std::memcpy(pBuffer, pStart, size_t(n));
        pBuffer[n] = 0;
    }
    return iLength;
}

// An empty or absent field gives -1, the same as a written -1. Many commands therefore treat a
// negative result as "not given" and put in their own default.
s32 CGameScript::GetArgInt(s32 i) const
{
    char sz[SCRIPT_ARG_CAPACITY];
    const s32 n = GetArgString(i, sz, sizeof(sz));
    return n > 0 ? ParseInt(sz, n) : -1;
}

// Looks the field up as a key and leaves it in the member szKey, which the next call overwrites. A
// key too long for szKey is refused, since its cut form could match a different row.
s32 CGameScript::GetArgRow(s32 i, s32 iTable, s32 iColumn)
{
    const s32 n = GetArgString(i, szKey, sizeof(szKey));
    if (n > s32(sizeof(szKey)) - 1 || iTable < 0 || iTable >= SCRIPT_TABLES) {
        szKey[0] = 0;
        return -1;
    }
    return FindTableRow(apTable[iTable], szKey, n, iColumn);
}

// Goes from name to number in table 15: column 0 is searched and column 1 of the row found is
// returned.
s32 CGameScript::GetArgEffectNo(s32 i)
{
    const s32 iRow = GetArgRow(i, 15, 0);
    return iRow < 0 ? -1 : GetCellInt(15, 1, iRow);
}

s32 CGameScript::FindColourRow(const char* pText, s32 iLength) const
{
    return FindTableRow(apTable[11], pText, iLength, 0);
}

s32 CGameScript::GetCellInt(s32 iTable, s32 iColumn, s32 iRow) const
{
    return iTable < 0 || iTable >= SCRIPT_TABLES ? -1 : CellInt(apTable[iTable], iColumn, iRow);
}

s32 CGameScript::GetArgSoundMode() const
{
    char sz[8];
    // The length is that of the whole field, so a longer word cut to fit sz cannot pass for "STOP"
    // or "VOL".
    const s32 n = GetArgString(1, sz, sizeof(sz));
    if (n == 4 && std::strcmp(sz, "STOP") == 0) return 1;
    if (n == 3 && std::strcmp(sz, "VOL") == 0) return 2;
    return 0;  // "PLAY" and anything else
}

void CGameScript::ConvertColourTags(char* pszText, s32 iSize) const
{
    if (pszText == nullptr || iSize < 1) return;
    // The conversion needs a second buffer because codes can be longer than their tags: "<cA>" has
    // 4 bytes and its code 10, so writing in place would overrun text still to be read.
    char szOut[MESSAGE_MAX + 1];
    const s32 iOut = iSize < s32(sizeof(szOut)) ? iSize : s32(sizeof(szOut));
    ::ConvertColourTags(apTable[11], pszText, szOut, iOut);
    // Fits because iOut was never larger than iSize.
    std::memcpy(pszText, szOut, std::strlen(szOut) + 1);
}

// ---------------------------------------------------------------- commands

namespace {

bool Matches(const char* psz, const char* pszWord) { return std::strcmp(psz, pszWord) == 0; }

}  // namespace

// Runs command c, the n-th of its batch counted from 1. True lets ExecCommand go on to the next
// command, false ends the batch. Most commands only fill request fields and do not act themselves.
bool CGameScript::RunCommand(s32 c, s32 n, s32 iPrev)
{
    const BatchRule rule = RuleOf(c);
    // A running fade does not count during the asset scan of RunLabel's script start, which must
    // pass through the whole script at once.
    const bool bFadeBusy = bScanning == 0 && !cScriptFade.IsIdle();
    bool bWait = false;
    switch (rule) {
    case RULE_FIRST:
    case RULE_FIRST_HOLD:
        bWait = n > 1;
        break;
    case RULE_FIRST_FADE:
    case RULE_FIRST_FADE_HOLD:
        bWait = n > 1 || bFadeBusy;
        break;
    case RULE_AFTER_LINE:
        bWait = bLineReady != 0;
        break;
    case RULE_FREE:
        break;
    }
    if (c == ADV_CMD_BG_NAME && bBgNameReq != 0) {
        bWait = true;  // the previous name is still to be shown
    }
    if (bWait) {
        if (rule == RULE_FIRST_FADE_HOLD || rule == RULE_FIRST_HOLD) {
            nWaitFrames = 0;
        }
        // Puts the position back before this command, so the next batch fetches the same one again
        // as its first. Nothing may be posted before this point, or it would be posted twice.
        SetPosition(iPrev);
        return false;
    }

    char sz[SCRIPT_ARG_CAPACITY];
    switch (c) {
    case ADV_CMD_BG: {  // background: a picture, else a plain colour
        bBgReq = 1;
        // nBgKind tells what nBgId means: for 0 the value from column 1 of table 8, for 1 a row of
        // the colour table 10, for 2 a row of table 7.
        nBgKind = 0;
        const s32 iRow = GetArgRow(0, 8, 0);
        if (iRow >= 0) {
            nBgId = GetCellInt(8, 1, iRow);
        } else {
            const s32 iColour = GetArgRow(0, 10, 0);
            if (iColour >= 0) {
                nBgId = iColour;
                nBgKind = 1;
                ColourOf(GetCellInt(10, 1, iColour), afBgColour);
            } else {
                bBgReq = 0;
            }
        }
        // Holds the batches after this one, because ExecCommand returns at once while nWaitFrames
        // is 0 or more.
        nWaitFrames = 0;
        return false;
    }
    case ADV_CMD_BG_NAME: {
        // The name is field 1 and the icon key field 2; field 0 is not read. An unknown icon
        // becomes row 0.
        GetArgString(1, szBgName, sizeof(szBgName));
        const s32 iIcon = GetArgRow(2, 9, 0);
        nBgNameIcon = iIcon < 0 ? 0 : iIcon;
        bBgNameReq = 1;
        nWaitFrames = 0;
        return false;
    }
    case ADV_CMD_BG_NAME_HIDE:
        bHideBgNameReq = 1;
        return false;
    // Fields: 0 speaker key, 1 speaker name shown, 2 text, 3 voice cue, 4 line id. The name is
    // taken from the script, so it is filled even when the key has no row.
    case ADV_CMD_MESSAGE: {
        bLineReady = 1;
        szMessage[0] = 0;
        GetArgString(2, szMessage, sizeof(szMessage));
        // Done before the length is taken, so nMessageLen counts the bytes of the colour codes and
        // not those of the tags.
        ConvertColourTags(szMessage, sizeof(szMessage));
        nMessageLen = s32(std::strlen(szMessage));
        const s32 iSpeaker = GetArgSpeakerRow(0);
        GetArgString(1, szSpeaker, sizeof(szSpeaker));
        if (iSpeaker >= 0) {
            anVoiceLip[0] = GetCellInt(1, 1, iSpeaker);
            anVoiceLip[1] = GetCellInt(1, 2, iSpeaker);
            nVoiceNo = GetCellInt(1, 3, iSpeaker);
        } else {
            // Without a speaker row the values are set to -1, or those of the previous line would
            // stay.
            anVoiceLip[0] = anVoiceLip[1] = -1;
            nVoiceNo = -1;
        }
        GetArgString(3, szVoiceCue, sizeof(szVoiceCue));
        nLineId = GetArgInt(4);
        ColourOf(GetCellInt(11, 1, 0), afMessageColour);
        return false;
    }
    case ADV_CMD_MESSAGE_CLOSE:
        bCloseMsgReq = 1;
        return false;
    case ADV_CMD_CLOSE_ALL:
        bCloseAllReq = 1;
        return false;
    case ADV_CMD_WAIT:
        // A positive count is run down by TickWait. A missing number gives -1, which holds
        // nothing, though the batch still ends here.
        nWaitFrames = GetArgInt(0);
        return false;
    case ADV_CMD_ZOOM:
        cZoomReq.bPending = 1;
        cZoomReq.iCommand = ADV_CMD_ZOOM;
        cZoomReq.iFrames = AtLeastZero(GetArgInt(1));
        // The field is a percentage: 150 gives 1.5.
        cZoomReq.fFactor = f32(GetArgInt(0)) / 100.0f;
        return true;
    case ADV_CMD_ZOOM_RESET:
        cZoomReq.bPending = 1;
        // The reset writes no factor, so fFactor keeps its last value and iCommand has to be read
        // first.
        cZoomReq.iCommand = ADV_CMD_ZOOM_RESET;
        cZoomReq.iFrames = AtLeastZero(GetArgInt(0));
        return true;
    case ADV_CMD_CHARA_ENTER:
    case ADV_CMD_CHARA_LEAVE:
    case ADV_CMD_CHARA_MOVE: {
        const s32 iReq = FindFreeCharaRequest();
        // With no free slot the batch ends, but the position has already moved past this command,
        // so it is not tried again.
        if (iReq < 0) {
            return false;  // dropped
        }
        const s32 iRow = GetArgCharaRow(0);
        if (iRow < 0) {
            return true;
        }
        adv_script::CharaRequest& r = aCharaReq[iReq];
        // The slot is not cleared first. Leaving writes no pose or placement and moving writes no
        // pose or transition, so those members may still hold an earlier request's values; iCode
        // tells which count.
        r.iRow = iRow;
        r.iId = GetCellInt(3, 1, iRow);
        r.iCode = c;
        r.iSpare = 0;
        r.bUsed = 1;
        if (c == ADV_CMD_CHARA_ENTER) {
            r.iPose = AtLeastZero(GetArgPoseRow(1, r.iId));
            r.iPlacement = AtLeastZero(GetArgPlaceRow(2));
            r.iFrames = AtLeastZero(GetArgInt(3));
            r.iTransition = AtLeastZero(GetArgTransRow(4));
        } else if (c == ADV_CMD_CHARA_LEAVE) {
            r.iFrames = AtLeastZero(GetArgInt(1));
            r.iTransition = AtLeastZero(GetArgTransRow(2));
        } else {
            r.iPlacement = AtLeastZero(GetArgPlaceRow(1));
            r.iFrames = AtLeastZero(GetArgInt(2));
        }
        // Returning true lets further commands join this batch, for instance several characters
        // entering together; the hold only stops the batch after it.
        nWaitFrames = 0;
        return true;
    }
    case ADV_CMD_CHARA_MOTION_AT:
    case ADV_CMD_CHARA_EXPR_AT:
    case ADV_CMD_CHARA_POSE_AT:
    case ADV_CMD_CHARA_EFFECT_AT: {
        // Measured before the add, so the entry that fills the list still lets the batch go on.
        // Expressions and effects have no such limit here and never end the batch.
        const bool bFull = (c == ADV_CMD_CHARA_MOTION_AT && GetTimedPoseCount() >= SCRIPT_REQUESTS) ||
                           (c == ADV_CMD_CHARA_POSE_AT && GetTimedBasePoseCount() >= SCRIPT_REQUESTS);
        const s32 iRow = GetArgCharaRow(0);
        if (iRow >= 0 && iRow <= TIMED_ROW_LAST) {
            const s32 iId = GetCellInt(3, 1, iRow);
            // A motion names its pose in field 2, which moves its trigger to field 3; the others
            // have it in field 2.
            const s32 iTrigger = AtLeastZero(GetArgInt(c == ADV_CMD_CHARA_MOTION_AT ? 3 : 2));
            if (c == ADV_CMD_CHARA_MOTION_AT) {
                // The pose comes first because the motion is looked up for that pose as well as
                // for the character.
                const s32 iPose = AtLeastZero(GetArgPoseRow(2, iId));
                const s32 iMotion = GetArgMotionRow(1, iId, iPose);
                if (iMotion >= 0) AddTimedPose(iMotion, iTrigger, iRow, iId, iPose);
            } else if (c == ADV_CMD_CHARA_EXPR_AT) {
                AddTimedExpr(GetArgExprRow(1, iId), iTrigger, iRow, iId);
            } else if (c == ADV_CMD_CHARA_POSE_AT) {
                AddTimedBasePose(GetArgPoseRow(1, iId), iTrigger, iRow, iId);
            } else {
                AddTimedEffect(GetArgEffectNo(1), iTrigger, iRow, iId);
            }
        }
        return !bFull;
    }
    // The rule RULE_FIRST_HOLD means two of these never share a batch: the second has n above 1
    // and is put back.
    case ADV_CMD_MOB_SHOW:
    case ADV_CMD_MOB_HIDE:
    case ADV_CMD_MOB_CHANGE: {
        const s32 iReq = FindFreeMobRequest();
        if (iReq < 0) {
            return false;
        }
        const s32 iRow = GetArgMobRow(0);
        if (iRow < 0) {
            return true;
        }
        MobRequest& r = aMobReq[iReq];
        r.iId = GetCellInt(4, 1, iRow);
        r.iCode = c;
        r.iSpare = 0;
        r.bUsed = 1;
        // Hiding needs only the id and the code, and unlike the other two does not hold the next
        // batch.
        if (c != ADV_CMD_MOB_HIDE) {
            r.iPlacement = AtLeastZero(GetArgPlaceRow(1));
            r.iFrames = AtLeastZero(GetArgInt(2));
            nWaitFrames = 0;
        }
        return true;
    }
    case ADV_CMD_FADE_IN_WHITE:
    case ADV_CMD_FADE_OUT_WHITE:
    case ADV_CMD_FADE_IN_BLACK:
    case ADV_CMD_FADE_OUT_BLACK: {
        s32 iFrames = GetArgInt(0);
        // Without a length the "out" commands take 30 frames and the "in" commands 0.
        if (iFrames < 0) iFrames = (c == ADV_CMD_FADE_OUT_WHITE || c == ADV_CMD_FADE_OUT_BLACK) ? 30 : 0;
        const f32 f = f32(iFrames);
        if (c == ADV_CMD_FADE_IN_WHITE) cScriptFade.FadeInWhite(f, 1.0f);
        if (c == ADV_CMD_FADE_OUT_WHITE) cScriptFade.FadeOutWhite(f, 1.0f);
        if (c == ADV_CMD_FADE_IN_BLACK) cScriptFade.FadeInBlack(f, 1.0f);
        if (c == ADV_CMD_FADE_OUT_BLACK) cScriptFade.FadeOutBlack(f, 1.0f);
        return false;
    }
    case ADV_CMD_SHAKE: {
        cShakeReq.bPending = 1;
        cShakeReq.iFrames = AtLeastZero(GetArgInt(0));
        GetArgString(1, sz, sizeof(sz));
        // Kind 0 is vertical, 1 horizontal, and 2 stands for anything else, including an empty
        // field.
        cShakeReq.iKind = Matches(sz, SHAKE_VERTICAL) ? 0 : (Matches(sz, SHAKE_HORIZONTAL) ? 1 : 2);
        return true;
    }
    case ADV_CMD_CROSS_FADE: {
        const s32 iFrames = GetArgInt(0);
        StartCrossFade(f32(iFrames < 0 ? 30 : iFrames), 1.0f);
        nCharRefreshReq = 0;
        return false;
    }
    case ADV_CMD_BG_STILL: {
        const s32 iRow = GetArgRow(0, 7, 0);
        // Here nBgId is the row itself, not a value read from it. An unknown name leaves no
        // request and lets the batch go on.
        bBgReq = iRow >= 0 ? 1 : 0;
        nBgKind = 2;
        nBgId = iRow;
        nWaitFrames = 0;
        return iRow < 0;
    }
    case ADV_CMD_BLOCK_BEGIN:
        OpenBlock();
        return true;
    case ADV_CMD_BLOCK_END:
        CloseBlock();
        return true;
    case ADV_CMD_BLOCK_IF:
        return TestBlock();
    case ADV_CMD_FLAG_SET: {
        GetArgString(0, sz, sizeof(sz));
        char szValue[SCRIPT_ARG_CAPACITY];
        GetArgString(1, szValue, sizeof(szValue));
        s32 v = 0;
        // A two-bit flag holds two switches: ON and OFF change bit 1, UNLOCK and LOCK bit 0, each
        // keeping the other. From 1, ON gives 3 and LOCK then gives 2. Any other word is read as a
        // number for the whole value.
        if (GetFlagKindByName(sz) == FLAG_KIND_TWO_BIT) {
            v = GetFlagValue(sz);
            if (Matches(szValue, "ON")) v |= 2;
            else if (Matches(szValue, "OFF")) v &= ~2;
            else if (Matches(szValue, "UNLOCK")) v |= 1;
            else if (Matches(szValue, "LOCK")) v &= ~1;
            else v = GetArgInt(1);
        } else if (Matches(szValue, "ON") || Matches(szValue, "UNLOCK")) {
            v = 1;
        } else if (Matches(szValue, "OFF") || Matches(szValue, "LOCK")) {
            v = 0;
        } else {
            v = GetArgInt(1);
        }
        SetFlag(sz, v);
        return true;
    }
    case ADV_CMD_FLAG_CALC: {
        GetArgString(0, sz, sizeof(sz));
        if (!IsFlagDefined(sz)) {
            return true;
        }
        char szOp[8];
        const s32 iOp = GetArgString(1, szOp, sizeof(szOp));
        char szOperand[SCRIPT_ARG_CAPACITY];
        GetArgString(2, szOperand, sizeof(szOperand));
        s32 iOperand = GetArgInt(2);
        // The operand may be a number or the name of a flag. A defined flag wins, so a flag whose
        // name looks like a number would be used in place of that number.
        if (szOperand[0] != 0 && IsFlagDefined(szOperand)) {
            iOperand = GetFlagValue(szOperand);
        }
        s32 v = GetFlagValue(sz);
        const s32 iKind = GetFlagKindByName(sz);
        const bool bNumber = iKind != FLAG_KIND_BIT && iKind != FLAG_KIND_TWO_BIT;
        // The operator must be exactly one byte. "=" works for every kind of flag, the arithmetic
        // only for flags that are not bit or two-bit; otherwise v is stored back unchanged.
        if (iOp == 1 && szOp[0] == '=') {
            v = iOperand;
        } else if (iOp == 1 && bNumber) {
            // Wrapping arithmetic: the flag keeps its low bits like any store.
            const u32 a = u32(v), b = u32(iOperand);
            switch (szOp[0]) {
            case '+': v = s32(a + b); break;
            case '-': v = s32(a - b); break;
            case '*': v = s32(a * b); break;
            case '/':
                // Division by zero and INT32_MIN / -1, whose result does not fit an s32, leave the
                // value as it was. Other quotients drop the fraction: -7 / 2 gives -3.
                if (iOperand != 0 && !(v == INT32_MIN && iOperand == -1)) v /= iOperand;
                break;
            default: break;
            }
        }
        SetFlag(sz, v);
        return true;
    }
    case ADV_CMD_NAME_PLATE:
        GetArgString(0, sz, sizeof(sz));
        if (Matches(sz, "ON")) nNameVisReq = 1;
        else if (Matches(sz, "OFF")) nNameVisReq = 0;
        return true;
    // Fields: 0 cue, 1 mode, 2 fade frames, 3 volume and, for sound effects only, 4 loop. A
    // missing volume means 100 and a missing loop 1; the other two lists always get loop 0.
    case ADV_CMD_SE:
    case ADV_CMD_BGM:
    case ADV_CMD_VOICE: {
        char szCue[SCRIPT_CUE_NAME];
        GetArgString(0, szCue, sizeof(szCue));
        const s32 iMode = GetArgSoundMode();
        const s32 iFade = AtLeastZero(GetArgInt(2));
        s32 iVolume = GetArgInt(3);
        iVolume = iVolume < 0 ? 100 : iVolume;
        s32 iLoop = 0;
        if (c == ADV_CMD_SE) {
            iLoop = GetArgInt(4);
            iLoop = iLoop < 0 ? 1 : iLoop;
        }
        SoundRequest* pList = c == ADV_CMD_SE ? aSeReq : (c == ADV_CMD_BGM ? aBgmReq : aVoiceReq);
        // STOP and VOL search by the cue, since they are meant for a sound requested before.
        const char* pszFind = iMode == 0 ? "" : szCue;
        const s32 iReq = c == ADV_CMD_SE ? FindSeRequest(pszFind) : (c == ADV_CMD_BGM ? FindBgmRequest(pszFind) : FindVoiceRequest(pszFind));
        if (iReq < 0 || (iMode != 0 && szCue[0] == 0)) {
            return true;
        }
        SoundRequest& r = pList[iReq];
        CopyCut(r.szCue, sizeof(r.szCue), szCue);
        r.iMode = iMode;
        r.iVolume = iVolume;
        r.iFadeFrames = iFade;
        r.iLoop = iLoop;
        r.iSpare = 0;
        r.bPending = 1;
        // Only a start drops the handle. STOP and VOL keep the one in the entry, which still
        // refers to the sound they change.
        if (iMode == 0) r.iHandle = -1;
        return true;
    }
    case ADV_CMD_PAUSE: {
        const s32 v = GetArgInt(0);
        if (v < 0) return true;
        nPauseReq = v;
        return false;
    }
    case ADV_CMD_CHAPTER: {
        const s32 v = GetArgInt(0);
        // Scripts count chapters from 1 and nChapterNo from 0, so 3 is stored as 2. Zero, negative
        // and missing numbers are passed over.
        if (v <= 0) return true;
        nChapterNo = v - 1;
        bChapterReq = 1;
        return false;
    }
    case ADV_CMD_LIVE_SHOW: {
        const s32 iRow = GetArgRow(0, 6, 0);
        if (iRow < 0) return true;
        nLivePicture = iRow;
        nLiveCmd = ADV_CMD_LIVE_SHOW;
        bLiveReq = 1;
        return false;
    }
    case ADV_CMD_LIVE_HIDE:
        nLiveCmd = ADV_CMD_LIVE_HIDE;
        bLiveReq = 1;
        return false;
    case ADV_CMD_ENDING:
        SetFlag("Ending", 1);
        bEndingReq = 1;
        return false;
    case ADV_CMD_ACHIEVEMENT: {
        if (GetArgString(0, sz, sizeof(sz)) > 0) {
            // The row found in column 4 of table 1 is itself the achievement number, so the order
            // of that table's rows matters.
            const s32 iRow = GetArgRow(0, 1, 4);
            if (iRow >= 0) UnlockAchievement(iRow);
        }
        return true;
    }
    case ADV_CMD_JUMP: {
        char szOther[SCRIPT_ARG_CAPACITY];
        GetArgString(0, sz, sizeof(sz));
        GetArgString(1, szOther, sizeof(szOther));
        const char* pszChoice = sz;
        // The random number is drawn only when a second label is given, so a plain jump does not
        // advance the shared generator.
        if (szOther[0] != 0 && GetRandomGen().GetIntRange(0, 1) == 1) {
            pszChoice = szOther;
        }
        szCurLabel[0] = 0;
        // Only the target name and the request are posted. The script level stays as it is, and
        // the batch ends so that nothing after the jump runs.
        CopyCut(szCurLabel, sizeof(szCurLabel), pszChoice);
        bJumpReq = 1;
        return false;
    }
    case ADV_CMD_EXIT:
        while (nDepth >= 0) ReturnFromScript();
        return false;
    // Also produced by FetchCommand at the end of a script. While a caller's level remains the
    // batch goes on there, from the position that level kept.
    case ADV_CMD_RETURN:
        ReturnFromScript();
        return nDepth >= 0;
    default:  // ADV_CMD_NOP and codes that do nothing
        return true;
    }
}
