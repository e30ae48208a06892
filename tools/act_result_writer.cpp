// Writers of the stage's result screen pictures.
#include "tools/act_result_writer.h"

#include <cstdio>
#include <filesystem>

#include "tools/fname_list_writer.h"
#include "tools/ui_texture_writer.h"

namespace {

// A folder that could not be made is not reported by itself; it shows as a failed open. fclose
// stands first in the return, so the file is closed even after a short write, and its result
// counts because buffered bytes may fail only then.
bool WritePath(const std::filesystem::path& path, const std::vector<u8>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* pFile = std::fopen(path.string().c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bOk = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bOk;
}

// Clip 0 in, 1 loop, 2 out, then extra clips; short so tests run them through.
std::vector<UiClipDesc> Clips(s32 n)
{
    std::vector<UiClipDesc> clips;
    for (s32 j = 0; j < n; ++j) {
        // The values differ from clip to clip, 4, 5, 6 and 1, 2, 3 for three clips, so a test can
        // tell which one is playing.
        clips.push_back(UiClipDesc(s16(4 + j), 0.0f, f32(j + 1)));
    }
    return clips;
}

// Sets what the result elements have in common; callers add nodes and keys to the returned copy.
UiElementDesc Element(const char* pszName, s32 nClips, s32 nEntries)
{
    UiElementDesc e(pszName);
    e.clips = Clips(nClips);
    e.iTextureEntries = nEntries;
    return e;
}

// The stem is a printf format that takes one int: "font_%02d" with 5 gives "font_05". Longer names
// are cut at 31 characters.
std::string Named(const char* pszStem, s32 n)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), pszStem, n);
    return sz;
}

}  // namespace

std::vector<UiElementDesc> ActResultElements()
{
    UiElementDesc title = Element("RESULT_TITLE", 3, 2);
    UiElementDesc windowA = Element("RESULT_WINDOW_A", 3, 2);
    // Points 0 to 4: the totals' figures, one column. Points 5 to 16: the
    // medal rows under them, each a name at the row's left (5 + 2k) and its
    // gain at the row's right (6 + 2k), on one line.
    for (s32 i = 0; i <= 4; ++i) {
        windowA.nodes.push_back({Named("font_%02d", i), 100.0f, kResultTotalTop - kResultTotalStep * f32(i), 0.0f});
    }
    // Name and gain share one y, and the numbers interleave: k = 0 makes font_05 and font_06, k =
    // 5 makes font_15 and font_16.
    for (s32 k = 0; k < 6; ++k) {
        const f32 y = kResultMedalTop - kResultMedalStep * f32(k);
        windowA.nodes.push_back({Named("font_%02d", 5 + 2 * k), kResultMedalNameX, y, 0.0f});
        windowA.nodes.push_back({Named("font_%02d", 6 + 2 * k), kResultMedalGainX, y, 0.0f});
    }
    UiElementDesc rank = Element("RESULT_RANK", 3, 6);
    UiElementDesc windowB = Element("RESULT_WINDOW_B", 3, 2);
    for (s32 k = 0; k < 4; ++k) {
        // The four nodes stand at -300, -100, 100 and 300, evenly around the centre.
        windowB.nodes.push_back({Named("j_cha_win_%02d", k), -300.0f + 200.0f * f32(k), 0.0f, 0.0f});
    }
    UiElementDesc next = Element("RESULT_NEXT", 4, 2);
    UiElementDesc banner = Element("RESULT_BANNER", 4, 12);
    banner.nodes = {{"j_lv_main", kResultBannerLevelX, kResultBannerFiguresY, 0},
                    {"j_exp_b_00", 0, kResultBannerBarY, 0},
                    {"font_00", kResultBannerGainX, kResultBannerFiguresY, 0}};
    // By reference, so the keys land in the banner's own clips. All four carry the same scale for
    // font_00, which keeps the figures' size from depending on the clip being played.
    for (UiClipDesc& clip : banner.clips) {
        clip.nodeKeys.push_back({"font_00", 6, kResultBannerGainScale, kResultBannerGainScale});
        clip.nodeKeys.push_back({"font_00", 7, kResultBannerGainScale, kResultBannerGainScale});
    }
    UiElementDesc bg = Element("RESULT_BG", 3, 2);
    UiElementDesc base = Element("RESULT_LILY_BASE", 3, 2);
    UiElementDesc heart = Element("RESULT_LILY_HEART", 5, 16);
    return {title, windowA, rank, windowB, next, banner, bg, base, heart};
}

std::vector<u8> WriteActResultPicture(s32 iEntries, u8 uShade)
{
    return WriteUiTextureFile(4, 4, iEntries, uShade);
}

bool WriteDemoActResultFiles(const std::string& sFolder)
{
    const std::filesystem::path root(sFolder);
    CFnameListWriter list;
    // The package first: its lookup leaves the second tag open and takes
    // the first entry tagged "ACT_RESULT".
    list.Group("UI").Entry({"ACT_RESULT"}, DEMO_ACT_RESULT_PATH);
    bool bOk = WritePath(root / DEMO_ACT_RESULT_PATH, WriteUiPackage(ActResultElements()));
    // Without a new Group call this entry stays in "UI".
    list.Entry({"ACT_RESULT", "num"}, "ui/act_result/num.bin");
    // After the first failure the && skips the remaining writes, while the loop still adds its
    // entries to the list.
    bOk = bOk && WritePath(root / "ui/act_result/num.bin", WriteActResultPicture(10, 0x10));
    for (s32 id = 0; id <= 9; ++id) {
        for (const char* pszStem : {"banner", "cha"}) {
            // The fixed "0" gives two digits for ids up to 9 only; a larger range would need real
            // padding.
            const std::string name = std::string(pszStem) + "0" + std::to_string(id);
            const std::string path = "ui/act_result/" + name + ".bin";
            list.Entry({"ACT_RESULT", name}, path);
            // The shade rises by 8 per id, from 0 to 72, so the pictures of different ids can be
            // told apart.
            bOk = bOk && WritePath(root / path, WriteActResultPicture(2, u8(0x08 * id)));
        }
    }
    // The list goes last and only if all went well, so it is not written naming a picture that
    // failed.
    return bOk && WritePath(root / "Fnames" / "act_result.fnm", list.Build());
}
