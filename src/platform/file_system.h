// Files and folders of the host file system.
//
// Game paths were written for a case-insensitive file system with "\"
// separators. Every call here takes such a path: separators are turned into
// "/" and, when the exact name does not exist, each missing component is
// matched against its folder without regard to the case of ASCII letters.
// Names are raw bytes (Shift-JIS): the trail byte of a two-byte character is
// never taken for a separator or a letter.
//
// Reads and writes go through counted transfers so that tests can make them
// fail part-way (see InjectReadFault / InjectWriteFault).
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

namespace plat {

// Longest resolved path the layer handles, in bytes without the terminator.
constexpr size_t kMaxPathBytes = 4095;

// True for a Shift-JIS lead byte (the first byte of a two-byte character).
bool IsSjisLeadByte(u8 c);

// Copies pszPath with every "\" separator turned into "/". False (and an
// empty result) for null or a path longer than kMaxPathBytes.
bool NormalizePath(const char* pszPath, std::string* pOut);

// True when the two names are equal, ignoring the case of ASCII letters
// outside two-byte characters.
bool NameEqualsNoCase(const char* pszA, const char* pszB);

// The host path for a game path: the exact name when it exists, otherwise
// each missing component matched case-insensitively (the first match in
// byte order). With bForCreate the last component may be missing; it is then
// kept as given (or takes the name of an existing file that matches it).
// False when a component cannot be found or the path is unusable.
bool ResolvePath(const char* pszPath, std::string* pOut, bool bForCreate = false);

enum class FileMode {
    Read,   // existing file, reading only
    Write,  // created or truncated, writing only
};

// One open file. Reads and writes transfer as many bytes as they can and
// return the count; a count below the request means end of file or an error.
class File {
public:
    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const char* pszPath, FileMode eMode);
    // Closes the file; false when the system reported an error (for a
    // written file: the data may not have reached the disk).
    bool Close();
    bool IsOpen() const { return m_iFd >= 0; }

    // Size in bytes, or -1.
    s64 Size() const;
    // Moves the position to iOffset from the start.
    bool Seek(s64 iOffset);
    size_t Read(void* pBuffer, size_t uLength);
    // Reads at an offset without moving the position; safe from a worker
    // while no other call uses this file.
    size_t ReadAt(void* pBuffer, size_t uLength, u64 uOffset);
    size_t Write(const void* pData, size_t uLength);
    // Forces written data to the disk.
    bool Sync();

private:
    int m_iFd = -1;
};

// True when the file system can report on the path (a file or a folder).
bool Exists(const char* pszPath);
// Removes a file; false when it does not exist or cannot be removed.
bool RemoveFile(const char* pszPath);
// Puts the file pszFrom in the place of pszTo in one step (replacing it) and
// makes the change durable. Both must lie in the same folder.
bool ReplaceFile(const char* pszFrom, const char* pszTo);

struct FolderEntry {
    std::string sName;
    u64 uSize = 0;
    bool bDirectory = false;
};

// The regular files and folders of a folder ("." and ".." left out), sorted
// by name bytes so that listings are the same on every machine. False when
// the folder cannot be listed.
bool ListFolder(const char* pszFolder, std::vector<FolderEntry>* pEntries);

// Test hooks. After uBytes more bytes have been read (written) through any
// File, reads (writes) fail until the fault is cleared; the transfer that
// crosses the limit stops at it.
void InjectReadFault(u64 uBytes);
void InjectWriteFault(u64 uBytes);
void ClearFileFaults();

}  // namespace plat
