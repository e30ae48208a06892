/*
 * Turns game paths into host paths and performs file and folder operations on them through POSIX
 * calls. A path is first normalized, then tried as it stands, and only if that fails walked
 * component by component against the folders on disk; opening, removing, replacing and listing all
 * start with that resolution. Reads and writes share one transfer loop that retries interrupted
 * calls and charges the bytes moved to two process-wide fault budgets, which affect every open
 * file at once. Failures come back as false, -1 or a short count.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat {

namespace {

// Remaining bytes before an injected fault; negative when none is armed.
std::atomic<s64> g_iReadBudget{-1};
// Atomic because ReadAt may run on a worker while another thread arms or clears a fault.
std::atomic<s64> g_iWriteBudget{-1};

// How many of uWant bytes the armed fault lets through.
size_t Allowance(const std::atomic<s64>& budget, size_t uWant)
{
    const s64 iLeft = budget.load();
    if (iLeft < 0) {
        return uWant;
    }
    return static_cast<size_t>(std::min<u64>(uWant, static_cast<u64>(iLeft)));
}

// Stops at 0, which means the fault has struck, and leaves a negative budget alone. A failed
// exchange reloads iLeft, so a fault cleared meanwhile ends the loop instead of being armed again.
void Spend(std::atomic<s64>& budget, size_t uDone)
{
    s64 iLeft = budget.load();
    while (iLeft >= 0) {
        const s64 iNext = std::max<s64>(0, iLeft - static_cast<s64>(uDone));
        if (budget.compare_exchange_weak(iLeft, iNext)) {
            break;
        }
    }
}

// Moves up to uLength bytes with repeated system calls (io(pointer, count,
// bytes done so far)), as far as an armed fault allows. The count moved.
template <class Io>
size_t Transfer(std::atomic<s64>& budget, void* pBuffer, size_t uLength, Io io)
{
    if (pBuffer == nullptr && uLength != 0) {
        return 0;
    }
    // With 100 bytes left, two requests of 60 move 60 and then 40; later ones get 0 and make no
    // system call.
    const size_t uAllowed = Allowance(budget, uLength);
    size_t uDone = 0;
    while (uDone < uAllowed) {
        const ssize_t iMoved = io(static_cast<u8*>(pBuffer) + uDone, uAllowed - uDone, uDone);
        if (iMoved < 0 && errno == EINTR) {
            continue;
        }
        // Zero is end of file and a negative value a real error; both end the loop, and the bytes
        // already moved are still counted.
        if (iMoved <= 0) {
            break;
        }
        uDone += static_cast<size_t>(iMoved);
    }
    Spend(budget, uDone);
    return uDone;
}

bool IsAsciiUpper(u8 c) { return c >= 'A' && c <= 'Z'; }
u8 FoldAscii(u8 c) { return IsAsciiUpper(c) ? static_cast<u8>(c + ('a' - 'A')) : c; }

// An empty path stands for the current folder, since ResolvePath starts relative paths with an
// empty base.
bool StatPath(const std::string& sPath, struct stat* pSt)
{
    return ::stat(sPath.empty() ? "." : sPath.c_str(), pSt) == 0;
}

void AppendComponent(std::string* pBase, const std::string& sComp)
{
    if (!pBase->empty() && pBase->back() != '/') {
        pBase->push_back('/');
    }
    pBase->append(sComp);
}

// The entry of sFolder whose name matches sName regardless of ASCII case; the
// lowest in byte order when several do.
bool FindNoCase(const std::string& sFolder, const std::string& sName, std::string* pFound)
{
    DIR* pDir = ::opendir(sFolder.empty() ? "." : sFolder.c_str());
    if (pDir == nullptr) {
        return false;
    }
    bool bFound = false;
    while (const dirent* pEnt = ::readdir(pDir)) {
        if (!NameEqualsNoCase(pEnt->d_name, sName.c_str())) {
            continue;
        }
        if (!bFound || std::strcmp(pEnt->d_name, pFound->c_str()) < 0) {
            *pFound = pEnt->d_name;
            bFound = true;
        }
    }
    ::closedir(pDir);
    return bFound;
}

// "save/a.dat" gives "save", "/a.dat" gives "/", and a bare "a.dat" gives ".", so the result can
// be opened in each case.
std::string FolderOf(const std::string& sPath)
{
    const size_t uSlash = sPath.rfind('/');
    if (uSlash == std::string::npos) {
        return ".";
    }
    return uSlash == 0 ? "/" : sPath.substr(0, uSlash);
}

}  // namespace

bool IsSjisLeadByte(u8 c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool NormalizePath(const char* pszPath, std::string* pOut)
{
    pOut->clear();
    if (pszPath == nullptr) {
        return false;
    }
    const size_t uLength = std::strlen(pszPath);
    if (uLength > kMaxPathBytes) {
        return false;
    }
    pOut->reserve(uLength);
    for (size_t i = 0; i < uLength; ++i) {
        const u8 c = static_cast<u8>(pszPath[i]);
        // The trail byte is copied unseen because it may equal a backslash: 0x83 0x5C stays as it
        // is. A lead byte that ends the string has no partner and is copied alone below.
        if (IsSjisLeadByte(c) && i + 1 < uLength) {
            pOut->push_back(static_cast<char>(c));
            pOut->push_back(pszPath[++i]);
            continue;
        }
        pOut->push_back(c == '\\' ? '/' : static_cast<char>(c));
    }
    return true;
}

bool NameEqualsNoCase(const char* pszA, const char* pszB)
{
    const u8* a = reinterpret_cast<const u8*>(pszA);
    const u8* b = reinterpret_cast<const u8*>(pszB);
    while (*a != 0 && *b != 0) {
        if (IsSjisLeadByte(*a)) {
            // Two-byte characters compare exactly, both bytes.
            if (*a != *b || a[1] != b[1]) {
                return false;
            }
            // Both names end after a lone lead byte here; stepping on by two would pass the
            // terminators.
            if (a[1] == 0) {
                return true;
            }
            a += 2;
            b += 2;
            continue;
        }
        if (FoldAscii(*a) != FoldAscii(*b)) {
            return false;
        }
        ++a;
        ++b;
    }
    // At least one name has ended, so this holds only when both have: "ab" and "abc" differ.
    return *a == *b;
}

bool ResolvePath(const char* pszPath, std::string* pOut, bool bForCreate)
{
    std::string sNorm;
    if (!NormalizePath(pszPath, &sNorm) || sNorm.empty()) {
        pOut->clear();
        return false;
    }
    struct stat st;
    // An exact hit skips the folder scans and keeps the spelling given, doubled separators
    // included.
    if (StatPath(sNorm, &st)) {
        *pOut = std::move(sNorm);
        return true;
    }

    std::string sBase;
    size_t uPos = 0;
    if (sNorm[0] == '/') {
        sBase = "/";
        uPos = 1;
    }
    while (uPos <= sNorm.size()) {
        // A plain byte search is enough here, as 0x2F is outside the range of Shift-JIS trail
        // bytes.
        size_t uEnd = sNorm.find('/', uPos);
        const bool bLast = uEnd == std::string::npos;
        if (bLast) {
            uEnd = sNorm.size();
        }
        const std::string sComp = sNorm.substr(uPos, uEnd - uPos);
        uPos = uEnd + 1;
        if (sComp.empty()) {
            // A doubled or trailing separator.
            if (!sBase.empty() && sBase.back() != '/') {
                sBase.push_back('/');
            }
        } else if (sComp == "." || sComp == "..") {
            AppendComponent(&sBase, sComp);
        } else {
            // The exact spelling wins over a case-insensitive match at each level, so with both
            // "Data" and "DATA" present the one asked for is taken.
            std::string sExact = sBase;
            AppendComponent(&sExact, sComp);
            std::string sFound;
            if (StatPath(sExact, &st)) {
                sBase = std::move(sExact);
            } else if (FindNoCase(sBase, sComp, &sFound)) {
                AppendComponent(&sBase, sFound);
            } else if (bForCreate && bLast) {
                // Only the final component may be new. In "new/" the final component is the empty
                // one after the separator, so a missing "new" is still refused.
                sBase = std::move(sExact);
            } else {
                pOut->clear();
                return false;
            }
        }
        if (bLast) {
            break;
        }
    }
    if (sBase.size() > kMaxPathBytes) {
        pOut->clear();
        return false;
    }
    *pOut = std::move(sBase);
    return true;
}

bool File::Open(const char* pszPath, FileMode eMode)
{
    Close();
    std::string sPath;
    // Write mode resolves for creation, yet an existing "Save.dat" is reused when "SAVE.DAT" is
    // asked for.
    if (!ResolvePath(pszPath, &sPath, eMode == FileMode::Write)) {
        return false;
    }
    // Folders, pipes and devices are not files to the game. Something there
    // that is not a regular file is refused before it is opened (a pipe
    // would block the open until a writer came, a device would be
    // truncated), and the open itself does not wait, in case it was put
    // there in between; the check on the opened file settles it.
    struct stat st;
    if (::stat(sPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return false;
    }
    const int iFlags = (eMode == FileMode::Write ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    int iFd;
    do {
        iFd = ::open(sPath.c_str(), iFlags, 0666);
    } while (iFd < 0 && errno == EINTR);
    if (iFd < 0) {
        return false;
    }
    if (::fstat(iFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(iFd);
        return false;
    }
    // Non-blocking mode was only for the open; it is taken off so that later transfers wait for
    // their data as usual.
    const int iStatus = ::fcntl(iFd, F_GETFL);
    if (iStatus < 0 || ::fcntl(iFd, F_SETFL, iStatus & ~O_NONBLOCK) != 0) {
        ::close(iFd);
        return false;
    }
    m_iFd = iFd;
    return true;
}

bool File::Close()
{
    if (m_iFd < 0) {
        return true;
    }
    // The descriptor is forgotten even when close reports an error. Closing it again could hit a
    // number the system has since given to another file.
    const int iResult = ::close(m_iFd);
    m_iFd = -1;
    return iResult == 0;
}

s64 File::Size() const
{
    struct stat st;
    if (m_iFd < 0 || ::fstat(m_iFd, &st) != 0) {
        return -1;
    }
    return static_cast<s64>(st.st_size);
}

bool File::Seek(s64 iOffset)
{
    return m_iFd >= 0 && iOffset >= 0 && ::lseek(m_iFd, static_cast<off_t>(iOffset), SEEK_SET) == iOffset;
}

size_t File::Read(void* pBuffer, size_t uLength)
{
    // On a closed file the descriptor is -1, so the system call fails and the count is 0.
    const int iFd = m_iFd;
    return Transfer(g_iReadBudget, pBuffer, uLength, [iFd](u8* p, size_t n, size_t) { return ::read(iFd, p, n); });
}

size_t File::ReadAt(void* pBuffer, size_t uLength, u64 uOffset)
{
    const int iFd = m_iFd;
    return Transfer(g_iReadBudget, pBuffer, uLength, [iFd, uOffset](u8* p, size_t n, size_t uDone) {
        // Adding uDone lets a partial read carry on where it stopped, since pread leaves the file
        // position alone.
        return ::pread(iFd, p, n, static_cast<off_t>(uOffset + uDone));
    });
}

size_t File::Write(const void* pData, size_t uLength)
{
    const int iFd = m_iFd;
    return Transfer(g_iWriteBudget, const_cast<void*>(pData), uLength,
                    [iFd](const u8* p, size_t n, size_t) { return ::write(iFd, p, n); });
}

bool File::Sync()
{
    return m_iFd >= 0 && ::fsync(m_iFd) == 0;
}

bool Exists(const char* pszPath)
{
    std::string sPath;
    struct stat st;
    // Resolving is not proof enough: "." and ".." are appended without a check, so the finished
    // path is tested as well.
    return ResolvePath(pszPath, &sPath) && StatPath(sPath, &st);
}

bool RemoveFile(const char* pszPath)
{
    std::string sPath;
    return ResolvePath(pszPath, &sPath) && std::remove(sPath.c_str()) == 0;
}

bool ReplaceFile(const char* pszFrom, const char* pszTo)
{
    std::string sFrom;
    std::string sTo;
    // The source must exist, while the target may be new. Only the folder is synced below, so the
    // source's contents need File::Sync beforehand.
    if (!ResolvePath(pszFrom, &sFrom) || !ResolvePath(pszTo, &sTo, true)) {
        return false;
    }
    if (::rename(sFrom.c_str(), sTo.c_str()) != 0) {
        return false;
    }
    // The new name is only durable once its folder is on the disk.
    const int iDir = ::open(FolderOf(sTo).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iDir < 0) {
        return false;
    }
    // A failure from here on comes after the rename, so false does not mean the old file is still
    // in place.
    const bool bSynced = ::fsync(iDir) == 0;
    ::close(iDir);
    return bSynced;
}

bool ListFolder(const char* pszFolder, std::vector<FolderEntry>* pEntries)
{
    pEntries->clear();
    std::string sFolder;
    if (!ResolvePath(pszFolder, &sFolder)) {
        return false;
    }
    DIR* pDir = ::opendir(sFolder.c_str());
    if (pDir == nullptr) {
        return false;
    }
    const int iDirFd = ::dirfd(pDir);
    while (const dirent* pEnt = ::readdir(pDir)) {
        if (std::strcmp(pEnt->d_name, ".") == 0 || std::strcmp(pEnt->d_name, "..") == 0) {
            continue;
        }
        struct stat st;
        // Looks the name up relative to the open folder and follows symbolic links: a link to a
        // folder is listed as a folder, and a dangling link is left out.
        if (::fstatat(iDirFd, pEnt->d_name, &st, 0) != 0) {
            continue;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            continue;
        }
        FolderEntry entry;
        entry.sName = pEnt->d_name;
        entry.uSize = static_cast<u64>(st.st_size);
        entry.bDirectory = S_ISDIR(st.st_mode);
        pEntries->push_back(std::move(entry));
    }
    ::closedir(pDir);
    std::sort(pEntries->begin(), pEntries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.sName < b.sName; });
    return true;
}

void InjectReadFault(u64 uBytes)
{
    // Clamped because a count above INT64_MAX would turn negative and read as no fault armed. With
    // 0 the very next read fails.
    g_iReadBudget = static_cast<s64>(std::min<u64>(uBytes, INT64_MAX));
}

void InjectWriteFault(u64 uBytes)
{
    g_iWriteBudget = static_cast<s64>(std::min<u64>(uBytes, INT64_MAX));
}

void ClearFileFaults()
{
    g_iReadBudget = -1;
    g_iWriteBudget = -1;
}

}  // namespace plat
