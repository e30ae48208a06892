#include "tools/lipsync_demo_writer.h"

#include <filesystem>
#include <fstream>

#include "tools/lipsync_writer.h"
#include "tools/script_pack_writer.h"

std::vector<std::string> DemoVoiceCues()
{
    static constexpr std::string_view MARK = "{VOICE:";
    std::vector<std::string> cues;
    for (const SceneScriptDesc& s : DemoSceneScripts()) {
        for (size_t at = s.text.find(MARK); at != std::string::npos; at = s.text.find(MARK, at + 1)) {
            const size_t uBegin = at + MARK.size();
            const size_t uEnd = s.text.find('}', uBegin);
            if (uEnd != std::string::npos) {
                cues.push_back(s.text.substr(uBegin, uEnd - uBegin));
            }
        }
    }
    return cues;
}

bool WriteDemoLipSyncPack(const std::string& sFolder)
{
    std::vector<LipSyncFileDesc> files;
    u32 uSeed = 1;
    for (const std::string& cue : DemoVoiceCues()) {
        LipSyncEnvelopeDesc env;
        env.samples = MakeTalkSamples(150, uSeed++);   // 2.5 s at 60 a second
        files.push_back({cue + ".env", WriteLipSyncEnvelope(env)});
    }
    std::error_code ec;
    std::filesystem::create_directories(sFolder + "/adv", ec);
    const std::vector<u8> pack = WriteLipSyncPack(files);
    std::ofstream out(sFolder + "/adv/lipsync_mp.cat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    return static_cast<bool>(out);
}
