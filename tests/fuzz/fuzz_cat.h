// Reads a cat archive image into a pack record the way the loader reads a
// file: the head, then each section in a pool block of exactly its size.
// Shared by the targets that take packs through the game's own load.
#pragma once

#include <cstring>

#include "base/byte_view.h"
#include "fuzz_target.h"
#include "system/cat_format.h"
#include "system/ccatasset.h"
#include "system/cgamemem.h"

// False when the head or a section is refused (the loader then drops the
// pack) or the pool cannot hold a section.
inline bool FuzzReadCatIntoPack(CatAssetInfo* pPack, GameMemPool* pPool, const FuzzBytes& image)
{
    const ByteView whole(image.data(), image.size());
    size_t uHead = 0;
    if (pPack == nullptr || pPool == nullptr || !CatHeadLength(whole, image.size(), &uHead) ||
        !CCatAsset::SetCatHeadData("data/fuzz.cat", pPack, pPool, whole.Sub(0, uHead), image.size())) {
        return false;
    }
    for (s32 iId = 0; iId < CAT_SECTION_COUNT; ++iId) {
        const u32 uSize = pPack->auSectionSize[iId];
        if (uSize == 0) {
            continue;
        }
        if (pPack->auSectionOffset[iId] > image.size() || uSize > image.size() - pPack->auSectionOffset[iId]) {
            return false;
        }
        void* pBlock = GameMemAllocForSection(pPool, iId, static_cast<s32>(uSize));
        if (pBlock == nullptr) {
            return false;
        }
        std::memcpy(pBlock, image.data() + pPack->auSectionOffset[iId], uSize);
        if (!CatSetSection(pPack, iId, pBlock, uSize)) {
            return false;
        }
    }
    return true;
}
