#include "tools/tutorial_package_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/ccatwriter.h"
#include "tools/fname_list_writer.h"
#include "tools/mouse_rect_writer.h"
#include "tools/texture_bundle_writer.h"
#include "tools/tutorial_art.h"
#include "tools/ui_art.h"
#include "tools/ui_texture_writer.h"

namespace {

bool WriteFileBytes(const std::filesystem::path& path, const std::vector<u8>& bytes)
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

std::string TutorialPackageWriterTwoDigits(const char* pszPrefix, s32 i)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%s%02d", pszPrefix, i);
    return sz;
}

UiClipDesc Looping(s16 iFrames)
{
    UiClipDesc c(iFrames, 4.0f);
    c.bMatAnimLoop = true;
    return c;
}

// A page's package: its pictures' texture (when it has pictures) and its record.
std::vector<u8> PagePackage(const std::vector<u8>& pictures, const std::vector<u8>& record)
{
    CCatWriter w;
    if (!pictures.empty()) {
        w.File(CAT_SECTION_TEXTURE, "TUTO", pictures);
    }
    w.File(CAT_SECTION_DATA, "TUTO_DATA", record);
    w.NameTable();
    return w.Build();
}

}  // namespace

std::vector<u8> WriteTutorialPageRecord(const TutorialPageData& page)
{
    std::vector<u8> bytes(sizeof(TutorialPageData));
    std::memcpy(bytes.data(), &page, sizeof(page));
    return bytes;
}

std::vector<u8> WriteTutorialPackageFromRecord(const std::vector<u8>& record, s32 iPictures)
{
    return PagePackage(iPictures > 0 ? WriteUiTextureFile(2, 2, iPictures, 0x20) : std::vector<u8>(), record);
}

std::vector<u8> WriteTutorialPackage(const TutorialPageData& page, s32 iPictures)
{
    return WriteTutorialPackageFromRecord(WriteTutorialPageRecord(page), iPictures);
}

std::vector<u8> WriteTutorialPackageWithPictures(const TutorialPageData& page, const std::vector<std::vector<u8>>& pictures)
{
    return PagePackage(pictures.empty() ? std::vector<u8>() : WriteTextureBundle(pictures), WriteTutorialPageRecord(page));
}

std::vector<u8> WriteDemoTutorialPage(const DemoTutorialPage& p)
{
    const s32 iCount = p.iKind == 2 ? p.iPictures : s32(p.texts.size());
    const TutorialPageData page{p.iPage, p.iKind, iCount, p.iKind == 2 ? 1 : 0};
    return WriteTutorialPackageWithPictures(page, DemoTutorialPictures(p.iPage));
}

UiElementDesc TutorialPanelElement()
{
    UiElementDesc e("TUTO");
    DrawTutorialPanel(&e);
    return e;
}

std::vector<u8> WriteTutorialBasePackage()
{
    return WriteUiPackage({TutorialPanelElement()});
}

std::vector<UiElementDesc> LoadingAndTutorialListElements()
{
    UiElementDesc loading("LOADING");
    loading.iModelCount = 2;  // the panel, the indicator
    // Each model draws from its own texture set: the indicator's set holds
    // the same pictures as the panel's (the party mode swaps only the
    // panel's backdrop).
    loading.iTextureSets = 2;
    // The tip ("font_03") starts at the band's left and ends short of the
    // indicator at its right end.
    loading.nodes = {{"font_02", -200, -200, 0}, {"font_03", -440, -212, 0}};
    for (s32 k = 0; k < 4; ++k) {
        loading.nodes.push_back({TutorialPackageWriterTwoDigits("j_cur_", k), kLoadingArrowX[k], kLoadingArrowY[k], 0});
    }
    // 0 panel in, 1 idle, 2 out; 3 indicator in, 4 loop, 5 done, 6 after,
    // 7 waiting for decide, 8 unused, 9 leave.
    loading.clips = {UiClipDesc(8),  Looping(20), UiClipDesc(8), UiClipDesc(6), Looping(20),
                     UiClipDesc(6),  UiClipDesc(6), Looping(20), UiClipDesc(4), UiClipDesc(8)};
    // Pictures: the panel (model 0) a backdrop (entry 0, where the party
    // mode copies a character's picture) and a band for the tip; the
    // indicator (model 1) "NOW LOADING" (material 2) while loading, "READY"
    // (material 3) while it waits for decide.
    {
        using namespace ui_art;
        loading.nodes.push_back({"j_ind", kLoadingIndicatorX, kLoadingIndicatorY, 0});
        loading.materials = {"load_back", "load_band", "load_now", "load_ready"};
        loading.materialTextures = {0, 1, 2, 3};
        loading.modelQuads = {{ArtQuad(0, 0, 960, 544, 0), ArtQuad(0, -212, 960, 90, 1)},
                              {ArtQuad(kLoadingIndicatorX, kLoadingIndicatorY, kLoadingIndicatorW, kLoadingIndicatorH, 2, "j_ind"),
                               ArtQuad(kLoadingIndicatorX, kLoadingIndicatorY, kLoadingIndicatorW, kLoadingIndicatorH, 3, "j_ind")}};
        UiCanvas back(256, 128);
        back.Gradient(0, 0, 256, 128, UiRgba(16, 24, 60), UiRgba(4, 6, 20));
        for (s32 i = 0; i < 6; ++i) {
            back.Ring(40 + 36 * i, 50 + (i % 2) * 12, 10 + i * 3, 1, UiRgba(120, 140, 220, 60));
        }
        UiCanvas band(256, 32);
        band.Gradient(0, 0, 256, 32, UiRgba(10, 14, 40, 220), UiRgba(30, 40, 90, 220));
        band.Fill(0, 0, 256, 1, Gold());
        UiCanvas ready(256, 32);
        ready.TextIn(0, 0, 256, 32, "READY - PRESS DECIDE", 2, Gold());
        loading.textureImages = {{back.Png(), band.Png(), ArtLabel(256, 32, "NOW LOADING...", 2, Ink()), ready.Png()}};
        const std::vector<f32> kNow = {1, 1, 1, 0};
        const std::vector<f32> kReady = {1, 1, 0, 1};
        UiClipDesc pulse = ArtClip(20, true, 1, 1, kNow);
        pulse.nodeKeys = {{"j_ind", 6, 1.0f, 1.1f}, {"j_ind", 7, 1.0f, 1.1f}};
        // The vanishing clips end transparent: a caller that closes the
        // screen and does not wait for it (the tower's first load) is left
        // with nothing on screen. "Loading done" fades "NOW LOADING" out;
        // in the party mode the prompt then fades in and waits.
        loading.clips = {ArtClip(8, false, 1, 1, kNow),   ArtClip(20, true, 1, 1, kNow),  ArtClip(8, false, 1, 0),
                         ArtClip(6, false, 1, 1, kNow),   pulse,                          ArtClip(6, false, 1, 0, kNow),
                         ArtClip(6, false, 0, 1, kReady), ArtClip(20, true, 1, 1, kReady), ArtClip(4, false, 1, 1, kNow),
                         ArtClip(8, false, 1, 0, kReady)};
    }

    UiElementDesc list("TUTO_LIST");
    list.iTextureSets = 2;
    list.iTextureEntries = 17;  // set 0: seven row slots, the window, the track; set 1: locked + 16 titles
    DrawTutorialList(&list);
    return {loading, list};
}

// A party member's plain loading picture, two outfits: a figure on a ground
// of the member's colour with the member's number (the drawn art pass,
// ui_art_map.h, writes the drawn pictures over these).
static std::vector<u8> LoadingPicture(s32 id)
{
    std::vector<std::vector<u8>> outfits;
    for (s32 k = 0; k < 2; ++k) {
        const UiRgba hue(u8(60 + (id * 53) % 160), u8(50 + (id * 97) % 150), u8(90 + (id * 31) % 140));
        UiCanvas c(256, 128);
        c.Gradient(0, 0, 256, 128, hue.Shade(0.9f), hue.Shade(0.25f));
        const UiRgba body = k == 0 ? UiRgba(230, 230, 240, 200) : UiRgba(250, 210, 120, 200);
        c.Disc(128, 34, 16, body);
        c.Fill(104, 54, 48, 60, body);
        c.Text(12, 100, "NO." + std::to_string(id), 2, ui_art::Ink());
        outfits.push_back(c.Png());
    }
    return WriteTextureBundle(outfits);
}

bool WriteDemoTutorialFiles(const std::string& sFolder)
{
    const std::filesystem::path root(sFolder);
    CFnameListWriter list;
    list.Group("UI").Entry({"TUTORIAL", "base"}, "ui/tutorial/base.cat");
    bool bOk = WriteFileBytes(root / "ui/tutorial/base.cat", WriteTutorialBasePackage());
    for (const DemoTutorialPage& p : DemoTutorialPages()) {
        const std::string name = TutorialPackageWriterTwoDigits("tuto", p.iPage);
        const std::string path = "ui/tutorial/" + name + ".cat";
        list.Entry({"TUTORIAL", name}, path);
        bOk = bOk && WriteFileBytes(root / path, WriteDemoTutorialPage(p));
    }
    for (s32 id = 0; id <= 9; ++id) {
        const std::string name = "back0" + std::to_string(id);
        const std::string path = "ui/loading/" + name + ".bin";
        list.Entry({"COMMON", name}, path);
        bOk = bOk && WriteFileBytes(root / path, LoadingPicture(id));
    }
    return bOk && WriteFileBytes(root / "Fnames" / "ui_tutorial.fnm", list.Build());
}
