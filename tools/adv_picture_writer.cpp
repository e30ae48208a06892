#include "tools/adv_picture_writer.h"

#include <cstdio>
#include <filesystem>

#include "tools/fname_list_writer.h"
#include "tools/image_writer.h"
#include "tools/texture_bundle_writer.h"

namespace {

bool WriteBytes(const std::filesystem::path& path, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* pFile = std::fopen(path.string().c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bWritten = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bWritten;
}

std::string Number(const char* pszFormat, s32 n)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), pszFormat, n);
    return sz;
}

}  // namespace

std::vector<u8> WriteAdvPicture(s32 iImages, u32 uSize)
{
    std::vector<std::vector<u8>> images;
    for (s32 i = 0; i < iImages; ++i) {
        images.push_back(WritePng(uSize, uSize, 4, std::vector<u8>(size_t(uSize) * uSize * 4, u8(40 + 50 * i))));
    }
    return WriteTextureBundle(images);
}

void AddAdvBgEntry(CFnameListWriter* pList, s32 n, const std::string& sPath)
{
    pList->Group("UI").Entry({"ADVBG", Number("%04d", n)}, sPath);
}

void AddAdvMobEntry(CFnameListWriter* pList, s32 n, const std::string& sPath)
{
    pList->Group("UI").Entry({"ADVMOB", Number("%03d", n)}, sPath);
}

void AddAdvEffectEntry(CFnameListWriter* pList, const std::string& sPath)
{
    pList->Group("UI").Entry({"ADVEFF"}, sPath);
}

UiElementDesc AdvStateElement(const UiElementDesc& owner, const std::string& sState, const UiClipDesc& clip)
{
    UiElementDesc e(owner.name + "_" + sState);
    e.iModelCount = 0;
    e.iTextureSets = 0;
    e.nodes = owner.nodes;
    e.clips = {clip};
    return e;
}

std::vector<UiElementDesc> AdvEffectElements(s16 iOnFrames)
{
    std::vector<UiElementDesc> out;
    for (s32 k = 0; k < 11; ++k) {
        UiElementDesc e(Number("K_EFF_%02d", k));
        e.iModelCount = 4;
        e.iTextureSets = 4;
        e.iTextureEntries = 2;
        e.nodes = {{"j_eff", 0, 0, 0}};
        out.push_back(e);
        out.push_back(AdvStateElement(e, "ON", UiClipDesc(iOnFrames, f32(iOnFrames), 4.0f)));
    }
    return out;
}

bool WriteDemoAdvLayerFiles(const std::string& sFolder)
{
    const std::filesystem::path root(sFolder);
    CFnameListWriter list;
    AddAdvBgEntry(&list, 1, DEMO_ADV_BG_PATH);
    AddAdvMobEntry(&list, 1, DEMO_ADV_MOB_PATH);
    AddAdvEffectEntry(&list, DEMO_ADV_EFFECT_PATH);
    return WriteBytes(root / DEMO_ADV_BG_PATH, WriteAdvPicture(2, 8)) &&
           WriteBytes(root / DEMO_ADV_MOB_PATH, WriteAdvPicture(1, 8)) &&
           WriteBytes(root / DEMO_ADV_EFFECT_PATH, WriteUiPackage(AdvEffectElements())) &&
           WriteBytes(root / "Fnames" / "advlayer.fnm", list.Build());
}
