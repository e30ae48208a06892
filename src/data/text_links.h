// The loading glue of the text tables and the subtitle table: the text pack
// "TEXT" in its own one-record set over the pool "GAME_TEXT", the subtitle
// file in the pool "JIMAKU_TEXT", both found through the file-name registry
// ("TEXT"/"GAME" and "TEXT"/"JIMAKU") and read by loader children of the
// boot task; and the subtitle file's items read from its in-memory pack.
// The text tables call the text pack's glue plainly (SetGameTextLinks only
// puts a test's stand-in in its place).
//
// The cue ids are not known here: CCatSubtitleLinks answers every name
// unknown. The game registers the sound library's subtitle links
// (sound/voice_caption.h), which read the items alike and find the cue ids
// in the sound bank.
#pragma once

#include "data/game_text.h"
#include "data/subtitle_table.h"
#include "system/ccatasset.h"

class CTextPackLinks : public CGameTextLinks {
public:
    void PrepareTextPack() override;
    bool RequestTextArchive(CTask* pParent) override;
    void* RequestSubtitleFile(CTask* pParent, s32 iCapacity, s32* piSize) override;
    void BuildTextPack() override;
    ByteView FindTextFile(const char* pszName) override;
    void* AllocTextCopy(size_t uSize) override;
    void ReleaseTextPack() override;

    CCatAsset& GetTextSet() { return m_TextSet; }

private:
    CCatAsset m_TextSet;  // one record, "TEXT"
};

// Items of section 0 of the subtitle file, read in memory.
class CCatSubtitleLinks : public CSubtitleLinks {
public:
    s32 GetItemCount(const ByteView& pack) override;
    ByteView GetItem(const ByteView& pack, s32 iIndex) override;
};

CTextPackLinks& GetTextPackLinks();
CCatSubtitleLinks& GetCatSubtitleLinks();
