// The data builder's command line.
//
//   orv_databuild demo <folder> [--quit-after <passes> | --road | --road-short | --road-late]
//       writes the demo data folder; with --quit-after the headless window
//       closes itself in that pass (0: never); with --road the demo road
//       (road.txt) is written beside the data and plays the game headless;
//       --road-short writes the road's first stretch instead (through both
//       story quests to the world map's quest board, with its shots, then quit);
//       --road-late writes the late road (a game played on from the slot and
//       system file the whole road leaves, which the caller copies in).
//   orv_databuild sound <description> <folder>
//       writes the bank pair a readable description gives (tools/sound_bank_text.h)
//       as <bank>.acb (and <bank>.awb when streamed), and settings.acf.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/demo_data_writer.h"
#include "tools/demo_road.h"
#include "tools/sound_bank_text.h"
#include "tools/sound_bank_writer.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: orv_databuild demo <folder> [--quit-after <passes> | --road | --road-short | --road-late]\n"
                 "       orv_databuild sound <description> <folder>\n");
    return 2;
}

bool WriteAll(const std::string& sPath, const std::vector<u8>& bytes)
{
    std::ofstream out(sPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

int BuildSound(const char* pszDescription, const std::string& sFolder)
{
    std::ifstream in(pszDescription, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "orv_databuild: cannot read %s\n", pszDescription);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    SoundBankText bank;
    std::string sError;
    if (!BuildSoundBankFromText(text.str(), &bank, &sError)) {
        std::fprintf(stderr, "orv_databuild: %s: %s\n", pszDescription, sError.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(sFolder, ec);
    // The bank's name becomes a file name: only plain names are taken.
    if (bank.name.find_first_of("/\\") != std::string::npos || bank.name == "." || bank.name == "..") {
        std::fprintf(stderr, "orv_databuild: bank name %s is not a plain file name\n", bank.name.c_str());
        return 1;
    }
    bool bOk = WriteAll(sFolder + "/" + bank.name + ".acb", bank.acb) &&
               WriteAll(sFolder + "/settings.acf", CSoundSettingsWriter::Standard().BuildAcf());
    if (!bank.awb.empty()) bOk = bOk && WriteAll(sFolder + "/" + bank.name + ".awb", bank.awb);
    if (!bOk) {
        std::fprintf(stderr, "orv_databuild: cannot write %s\n", sFolder.c_str());
        return 1;
    }
    std::printf("bank %s written to %s\n", bank.name.c_str(), sFolder.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "sound") == 0) {
        return BuildSound(argv[2], argv[3]);
    }
    if (argc < 3 || std::strcmp(argv[1], "demo") != 0) {
        return Usage();
    }
    const std::string sFolder = argv[2];
    unsigned long uQuitAfter = 0;
    bool bRoad = false;
    bool bShort = false;
    bool bLate = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--road") == 0) {
            bRoad = true;
        } else if (std::strcmp(argv[i], "--road-short") == 0) {
            bRoad = true;
            bShort = true;
        } else if (std::strcmp(argv[i], "--road-late") == 0) {
            bRoad = true;
            bLate = true;
        } else if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
            char* pEnd = nullptr;
            uQuitAfter = std::strtoul(argv[++i], &pEnd, 10);
            if (pEnd == argv[i] || *pEnd != '\0' || uQuitAfter > 0xFFFFFFFFul) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    if (bRoad && uQuitAfter != 0) {
        return Usage();
    }
    if (!WriteDemoDataSet(sFolder, static_cast<u32>(uQuitAfter)) || (bRoad && !(bLate ? WriteDemoLateRoad(sFolder) : WriteDemoRoad(sFolder, bShort)))) {
        std::fprintf(stderr, "orv_databuild: cannot write %s\n", sFolder.c_str());
        return 1;
    }
    std::printf("demo data written to %s\n", sFolder.c_str());
    return 0;
}
