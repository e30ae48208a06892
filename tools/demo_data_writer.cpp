// The demo data folder (see demo_data_writer.h).
#include "tools/demo_data_writer.h"

#include <cstdio>
#include <filesystem>

#include "platform/headless/headless_window.h"
#include "tools/act_pack_writer.h"
#include "tools/adv_picture_writer.h"
#include "tools/act_result_writer.h"
#include "tools/atk_data_writer.h"
#include "tools/boot_data_writer.h"
#include "tools/chara_data_writer.h"
#include "tools/demo_effect_pack_writer.h"
#include "tools/effect_shader_bank_writer.h"
#include "tools/face_portrait_pack_writer.h"
#include "tools/field_archive_writer.h"
#include "tools/fname_list_writer.h"
#include "tools/item_pack_writer.h"
#include "tools/lipsync_demo_writer.h"
#include "tools/model_effect_pack_writer.h"
#include "tools/model_demo_writer.h"
#include "tools/placement_writer.h"
#include "tools/stage_archive_writer.h"
#include "tools/movie_writer.h"
#include "tools/script_pack_writer.h"
#include "tools/sound_demo_writer.h"
#include "tools/tutorial_package_writer.h"
#include "tools/ui_art_map.h"
#include "tools/ui_package_writer.h"

namespace {

// Replaces an existing file; the folder must already be there. Binary mode keeps line feeds as
// they are on Windows.
bool WriteTextFile(const std::string& sPath, const std::string& sText)
{
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    if (pFile == nullptr) {
        return false;
    }
    const bool bWritten = std::fwrite(sText.data(), 1, sText.size(), pFile) == sText.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, since buffered bytes may only fail when they are flushed here.
    return std::fclose(pFile) == 0 && bWritten;
}

}  // namespace

std::string MakeSettingsText(const std::string& sDataPath)
{
    return "[database]\npath=" + sDataPath + "\n";
}

std::string MakeQuitScriptText(u32 uPass)
{
    // For uPass 3 the text is the magic followed by " 1", a comment line naming pass 3, and the
    // line "3 close".
    return std::string(plat::HEADLESS_SCRIPT_MAGIC) + " 1\n# close the window in pass " + std::to_string(uPass) +
           "\n" + std::to_string(uPass) + " close\n";
}

bool WriteDemoDataSet(const std::string& sFolder, u32 uQuitAfter)
{
    std::error_code ec;
    // A folder that already exists is no error, so a set can be written over an earlier one.
    std::filesystem::create_directories(sFolder, ec);
    if (ec) {
        return false;
    }
    // The path "." makes the data root the working directory of the run, so the folder can be
    // moved. Here and below, the first writer that fails ends the whole call; files written up to
    // then stay on disk.
    if (!WriteTextFile(sFolder + "/ApplicationConfig.ini", MakeSettingsText(".")) || !WriteBootDataSet(sFolder, &AddDemoObjectFiles) ||
        !WriteDemoModelFiles(sFolder)) {
        return false;
    }
    if (!WriteDemoScenarioPacks(sFolder) || !WriteDemoLipSyncPack(sFolder) || !WriteDemoStoryPortraits(sFolder)) {
        return false;
    }
    if (!WriteSoundDemoData(sFolder) ||
        !WriteStorySoundBanks(sFolder, DemoStoryVoiceCues(), DemoStoryVoiceSeconds(), DemoStoryEffectCues())) {
        return false;
    }
    // The act pack: the common attacks with the stage's shadow and cameras.
    if (!WriteDemoBootActPackFile(sFolder) || !WriteDemoCharaFiles(sFolder)) {
        return false;
    }
    if (!WriteDemoMovies(sFolder) || !WriteDemoFieldFiles(sFolder) || !WriteDemoModelEffectFiles(sFolder)) {
        return false;
    }
    if (!WriteDemoItemFiles(sFolder) || !WriteDemoObjectFiles(sFolder) || !WriteDemoStageFiles(sFolder)) {
        return false;
    }
    if (!WriteDemoEffectShaderBank(sFolder) || !WriteDemoActPackFile(sFolder)) {
        return false;
    }
    if (!WriteDemoUiFiles(sFolder) || !WriteDemoAdvLayerFiles(sFolder) || !WriteDemoTutorialFiles(sFolder)) {
        return false;
    }
    if (!WriteDemoActResultFiles(sFolder)) {
        return false;
    }
    // The world map's and the stage's packages with drawn pictures.
    if (!WriteDemoMapUiArt(sFolder)) {
        return false;
    }
    // Each writer made its own list file; the game reads them all at
    // start-up, a few frames each, so they go out as one.
    if (!JoinFnameLists(sFolder + "/Fnames", "demo.fnm")) {
        // Has to follow the writers above: a list file made after this call would not be joined
        // into demo.fnm.
        return false;
    }
    const std::string sScript = sFolder + "/" + plat::HEADLESS_SCRIPT_FILE;
    if (uQuitAfter == 0) {
        // With no quit pass asked for, a script left by an earlier call must go, or it would still
        // close the window of the next run. A missing script is no error for remove, and its
        // result does not affect the return value.
        std::filesystem::remove(sScript, ec);
        return true;
    }
    return WriteTextFile(sScript, MakeQuitScriptText(uQuitAfter));
}
