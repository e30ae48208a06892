// Missing or damaged game data, said once on the error stream.
//
// Every file the game reads comes from the data folder through the file list
// and the loader; when one cannot be had the scene that wanted it goes on
// without it where it can (a logo skipped, a story scene ended) or gives up
// (a stage goes back to the map). Either way the player, or whoever looks
// at the terminal, learns which file and what to do, in one line:
//
//   data: ./Stage/st_q1_01.cat is damaged; copy the game data into the data folder again
//
// A file is named once a run, however often it is asked for. Task update
// thread only; no lock.
#pragma once

#include "base/types.h"

enum DataFaultKind : s32 {
    DATA_FAULT_MISSING = 0,   // cannot be opened
    DATA_FAULT_DAMAGED = 1,   // opened, but its contents are not what the game reads
    DATA_FAULT_TOO_LARGE = 2, // larger than the room the game keeps for it
    DATA_FAULT_UNLISTED = 3,  // the file list names no such file (the name is "GROUP/TAG...")
};

// Prints the line for pszFile unless it was printed before. False when it
// was (or pszFile is null or empty).
bool ReportDataFault(const char* pszFile, DataFaultKind eKind);
// The same for a file the list does not name: group and up to two tags.
bool ReportUnlistedData(const char* pszGroup, const char* pszTag1 = nullptr, const char* pszTag2 = nullptr);

// For tests: the number of lines printed, the last one (without its line
// end, "" before the first) and a fresh start.
s32 GetDataFaultCount();
const char* GetLastDataFault();
void ResetDataFaults();
