// Character resource tests: the loader test bed (data folder, virtual clock,
// pools, loader task) with recording object builders, the start-up keys and
// the twelve slots set up. Archives are written into the data folder; each
// carries one model and a data file "ID" holding its own relative path, so a
// test reads back which archive a pack holds.
#pragma once

#include <string>
#include <vector>

#include "system/cat/cat_fixture.h"
#include "data/chara_keys.h"
#include "data/chara_resource.h"
#include "data/equip_param.h"
#include "data/loader/loader_fixture.h"
#include "system/name_hash.h"
#include "system/startup_keys.h"

namespace charatest {

inline u32 K(const char* pszName)
{
    return CalcNameHash(pszName);
}

// A registry entry: group, up to three tags, the archive's relative path.
struct ListedArchive {
    std::string group;
    std::vector<std::string> tags;
    std::string path;
};

class CharaTest : public loadertest::LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), &m_aBuilder[k]);
        }
        InitStartupTables();
        InitCharaResourceKeys();
        SetupCharaResources();
        FastLoadOn();
    }
    void ReleaseSets() override
    {
        ReleaseCharaResources();
        ClearEquipTables();
        ClearResidentRegistry();
        for (s32 k = 0; k < CAT_OBJECT_KINDS; ++k) {
            SetCatObjectBuilder(CatObjectKind(k), nullptr);
        }
    }

    static std::vector<u8> ArchiveImage(const std::string& sPath, CatLayout* pLayout = nullptr)
    {
        CCatWriter w;
        w.File(CAT_SECTION_MODEL, "body", CCatWriter::Bytes("kmd0 " + sPath));
        w.File(CAT_SECTION_DATA, "ID", CCatWriter::Bytes(sPath));
        w.NameTable();
        return w.Build(pLayout);
    }

    // Writes each archive (once per path) and lists the entries in order.
    void List(const std::vector<ListedArchive>& entries)
    {
        CFnameListWriter list;
        for (const ListedArchive& e : entries) {
            list.Group(e.group).Entry(e.tags, e.path);
            WriteFile(e.path, ArchiveImage(e.path));
        }
        const std::vector<u8> image = list.Build();
        ASSERT_GT(ParseFnameList(ByteView(image.data(), image.size()), nullptr), 0);
    }

    static void LoadAll()
    {
        FramesUntil([] { return IsLoadFinished(); });
    }

    // The path of the archive a pack of the slot holds; "" when the pack is
    // unclaimed or holds nothing.
    static std::string Holds(const CharaResource* pSlot, const char* pszPack)
    {
        if (pSlot == nullptr) {
            return "(no slot)";
        }
        CCatAsset& set = const_cast<CCatAsset&>(pSlot->Asset);
        if (!set.HasPack(pszPack)) {
            return "";
        }
        s32 iSize = 0;
        const void* pData = CatFindData(set.GetAssetInfo(pszPack), "ID", 0, &iSize);
        return pData ? std::string(static_cast<const char*>(pData), static_cast<size_t>(iSize)) : "";
    }
    static CatAssetInfo* Pack(CharaResource* pSlot, const char* pszPack)
    {
        return pSlot && pSlot->Asset.HasPack(pszPack) ? pSlot->Asset.GetAssetInfo(pszPack) : nullptr;
    }

    // Records in use in the loader queue.
    static s32 Queued()
    {
        s32 n = 0;
        for (s32 i = 0; i < LOAD_QUEUE_SIZE; ++i) {
            n += GetLoadRequest(i)->pfnProc != nullptr;
        }
        return n;
    }

    static bool PoolIsFree()
    {
        GameMemPool* pPool = GetGameMem()->GetPool(CHARA_RESOURCE_POOL);
        for (s32 iKind : {MEM_KIND_DATA, MEM_KIND_MODEL, MEM_KIND_TEXTURE}) {
            if (GameMemGetRemaining(pPool, iKind) != GameMemGetArea(pPool, iKind)->iSize) {
                return false;
            }
        }
        return true;
    }

    FakeBuilder m_aBuilder[CAT_OBJECT_KINDS] = {FakeBuilder(0), FakeBuilder(1), FakeBuilder(2), FakeBuilder(3)};
};

}  // namespace charatest
