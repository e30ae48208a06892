/*
 * Gives each voice cue of the demo a generated loudness envelope as long as its voice speaks, then
 * writes the pack of them and a name list that leads to it. A cue's place in the list picks its
 * seed, so reordering the cues can change the samples.
 */
#include "tools/lipsync_demo_writer.h"

#include <filesystem>
#include <fstream>

#include "tools/fname_list_writer.h"
#include "tools/lipsync_writer.h"
#include "tools/script_pack_writer.h"

std::vector<std::string> DemoVoiceCues()
{
    // Story cues come first, then those of the scene scripts; a cue named twice stays twice.
    std::vector<std::string> cues = DemoStoryVoiceCues();
    for (const SceneScriptDesc& s : DemoSceneScripts()) {
        for (std::string& cue : LipSyncVoiceCues(s.text)) {
            cues.push_back(std::move(cue));
        }
    }
    return cues;
}

bool WriteDemoLipSyncPack(const std::string& sFolder)
{
    std::vector<LipSyncFileDesc> files;
    u32 uSeed = 1;
    for (const std::string& cue : DemoVoiceCues()) {
        // The added half rounds to the nearest sample: 1.51 s gives 90.6 + 0.5 = 91.1, cut to 91
        // samples.
        LipSyncEnvelopeDesc env;
        // As long as the voice speaks, at 60 a second.
        env.samples = MakeTalkSamples(static_cast<s32>(DemoStoryVoiceSecondsOf(cue) * 60.0f + 0.5f), uSeed++);
        files.push_back({cue + ".env", WriteLipSyncEnvelope(env)});
    }
    std::error_code ec;
    std::filesystem::create_directories(sFolder + "/adv", ec);
    std::filesystem::create_directories(sFolder + "/Fnames", ec);
    const std::vector<u8> pack = WriteLipSyncPack(files);
    std::ofstream out(sFolder + "/adv/lipsync_mp.cat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    CFnameListWriter list;
    list.Group("LIPSYNC").Entry({"MP"}, "adv/lipsync_mp.cat");
    list.Group("LIPSYNCen").Entry({"MP"}, "adv/lipsync_mp.cat");
    const std::vector<u8> bytes = list.Build();
    std::ofstream fnm(sFolder + "/Fnames/lipsync.fnm", std::ios::binary);
    fnm.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return static_cast<bool>(out) && static_cast<bool>(fnm);
}
