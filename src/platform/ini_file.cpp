// Settings-file reader (see ini_file.h).
#include "platform/ini_file.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace plat {

namespace {

// Looks up one value in a settings file and copies it into the caller's buffer. Each lookup reads
// the file again, so nothing is cached. FindValue returns a view into the loaded text, which must
// therefore live until the copy is done. An unreadable file or an absent key yields the default.
constexpr s64 kMaxIniBytes = 1 << 20;

// A carriage return is stripped only at the end, where CRLF files leave one after the split at
// '\n'.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Copies the view because the comparison takes a C string and a view has no terminator.
bool EqualsNoCase(std::string_view a, const char* psz)
{
    const std::string sA(a);
    return NameEqualsNoCase(sA.c_str(), psz);
}

bool ReadWholeFile(const char* pszFile, std::string* pText)
{
    File file;
    if (pszFile == nullptr || !file.Open(pszFile, FileMode::Read)) {
        return false;
    }
    const s64 iSize = file.Size();
    if (iSize < 0 || iSize > kMaxIniBytes) {
        return false;
    }
    pText->assign(static_cast<size_t>(iSize), '\0');
    // A short read counts as failure, so a partial text is not searched.
    return file.Read(pText->data(), pText->size()) == pText->size();
}

// The value of the key in the text, or false.
bool FindValue(std::string_view text, const char* pszSection, const char* pszKey, std::string_view* pValue)
{
    bool bInSection = false;
    while (!text.empty()) {
        const size_t uEnd = text.find('\n');
        std::string_view line = Trim(text.substr(0, uEnd));
        // A last line without a newline leaves the text empty, which ends the loop.
        text = uEnd == std::string_view::npos ? std::string_view{} : text.substr(uEnd + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const size_t uClose = line.find(']');
            if (uClose == std::string_view::npos) {
                // A header without ']' still ends the current section; keys below it are skipped
                // until the next header.
                bInSection = false;
                continue;
            }
            bInSection = EqualsNoCase(Trim(line.substr(1, uClose - 1)), pszSection);
            continue;
        }
        if (!bInSection) {
            continue;
        }
        // Splits at the first '=', so "a=b=c" gives the value "b=c".
        const size_t uEq = line.find('=');
        if (uEq == std::string_view::npos || !EqualsNoCase(Trim(line.substr(0, uEq)), pszKey)) {
            continue;
        }
        std::string_view value = Trim(line.substr(uEq + 1));
        // The length test keeps a lone quote from matching itself. Spaces inside the quotes
        // survive.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        *pValue = value;
        return true;
    }
    return false;
}

}  // namespace

u32 ReadIniString(const char* pszFile, const char* pszSection, const char* pszKey, const char* pszDefault,
                  char* pszOut, u32 uOutSize)
{
    if (pszOut == nullptr || uOutSize == 0) {
        return 0;
    }
    std::string sText;
    std::string_view value = pszDefault ? std::string_view(pszDefault) : std::string_view{};
    std::string_view found;
    if (pszSection != nullptr && pszKey != nullptr && ReadWholeFile(pszFile, &sText) &&
        FindValue(sText, pszSection, pszKey, &found)) {
        value = found;
    }
    // Leaves room for the terminator: 10 characters into a buffer of 8 are cut to 7, and 7 is
    // returned.
    const size_t uCount = value.size() < uOutSize - 1 ? value.size() : uOutSize - 1;
    std::memcpy(pszOut, value.data(), uCount);
    pszOut[uCount] = '\0';
    return static_cast<u32>(uCount);
}

}  // namespace plat
