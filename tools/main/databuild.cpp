// The data builder's command line.
//
//   orv_databuild demo <folder> [--quit-after <passes>]
//       writes the demo data folder; with --quit-after the headless window
//       closes itself in that pass (0: never).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/demo_data_writer.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: orv_databuild demo <folder> [--quit-after <passes>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "demo") != 0) {
        return Usage();
    }
    const std::string sFolder = argv[2];
    unsigned long uQuitAfter = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
            char* pEnd = nullptr;
            uQuitAfter = std::strtoul(argv[++i], &pEnd, 10);
            if (pEnd == argv[i] || *pEnd != '\0' || uQuitAfter > 0xFFFFFFFFul) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    if (!WriteDemoDataSet(sFolder, static_cast<u32>(uQuitAfter))) {
        std::fprintf(stderr, "orv_databuild: cannot write %s\n", sFolder.c_str());
        return 1;
    }
    std::printf("demo data written to %s\n", sFolder.c_str());
    return 0;
}
