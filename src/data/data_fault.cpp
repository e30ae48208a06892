// One line per missing or damaged data file (see data_fault.h).
#include "data/data_fault.h"

#include <cstdio>
#include <string>
#include <unordered_set>

namespace {

// Holds file names without the kind of fault: a file reported missing and later damaged gets one
// line, and the count stays 1.
std::unordered_set<std::string> s_named;
std::string s_last;
s32 s_dataFaultICount = 0;

const char* Problem(DataFaultKind eKind)
{
    switch (eKind) {
    case DATA_FAULT_MISSING:
        return "is missing or cannot be read";
    case DATA_FAULT_DAMAGED:
        return "is damaged";
    case DATA_FAULT_TOO_LARGE:
        return "is larger than the game can hold and may be damaged";
    case DATA_FAULT_UNLISTED:
        return "is not in the file list (Fnames)";
    }
    return "cannot be used";
}

}  // namespace

bool ReportDataFault(const char* pszFile, DataFaultKind eKind)
{
    // The null test has to come first, because insert builds a string from the pointer; second is
    // false when the name was already there.
    if (pszFile == nullptr || pszFile[0] == '\0' || !s_named.insert(pszFile).second) {
        return false;
    }
    s_last = std::string("data: ") + pszFile + " " + Problem(eKind) +
             "; copy the game data into the data folder again";
    ++s_dataFaultICount;
    std::fprintf(stderr, "%s\n", s_last.c_str());
    return true;
}

bool ReportUnlistedData(const char* pszGroup, const char* pszTag1, const char* pszTag2)
{
    if (pszGroup == nullptr || pszGroup[0] == '\0') {
        return false;
    }
    std::string name = pszGroup;
    // Null or empty tags add no slash: "UI", null and "QUEST" give "UI/QUEST", the same name as
    // with "QUEST" as first tag.
    for (const char* pszTag : {pszTag1, pszTag2}) {
        if (pszTag != nullptr && pszTag[0] != '\0') {
            name += "/";
            name += pszTag;
        }
    }
    return ReportDataFault(name.c_str(), DATA_FAULT_UNLISTED);
}

s32 GetDataFaultCount()
{
    return s_dataFaultICount;
}

// The pointer leads into s_last, so it holds only until the next new fault or a reset; empty text
// before the first fault.
const char* GetLastDataFault()
{
    return s_last.c_str();
}

void ResetDataFaults()
{
    s_named.clear();
    s_last.clear();
    s_dataFaultICount = 0;
}
