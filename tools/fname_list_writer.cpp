/*
 * Builds, reads back and merges file-name lists, which hold named groups of fixed-width entries.
 * Group picks the open group and Add puts entries into it, so the order of calls decides where an
 * entry lands. Build writes the groups out, and Append parses such an image and feeds it through
 * the same Group and Add. JoinFnameLists runs a folder's files through one writer and replaces
 * them with a single list.
 */
#include "tools/fname_list_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "data/fname_registry.h"
#include "tools/table_bytes.h"

namespace {

constexpr size_t kPathField = 128;
constexpr size_t kHeadBytes = sizeof(FnameListHead);
constexpr u32 kExtraWidthMax = 4096;

// Copies the bytes because uAt may be unaligned; the caller must have checked that four bytes are
// there.
u32 ReadU32(const std::vector<u8>& image, size_t uAt)
{
    u32 v = 0;
    std::memcpy(&v, image.data() + uAt, sizeof(v));
    return v;
}

// A field's text, cut at its terminator.
std::string ReadField(const std::vector<u8>& image, size_t uAt, size_t uWidth)
{
    // A name that fills its field has no terminator, so the scan stops at uWidth.
    const char* p = reinterpret_cast<const char*>(image.data() + uAt);
    return std::string(p, ::strnlen(p, uWidth));
}

}  // namespace

// Reopens a group already known by that name, else adds it at the end. Calling it with A, B, A
// leaves two groups with A open.
CFnameListWriter& CFnameListWriter::Group(const std::string& name)
{
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].name == name) {
            m_uOpen = i;
            return *this;
        }
    }
    m_groups.push_back(GroupDesc{name, {}});
    m_uOpen = m_groups.size() - 1;
    return *this;
}

CFnameListWriter& CFnameListWriter::Entry(std::vector<std::string> tags, std::string path, u32 uFlags,
                                          std::string name)
{
    return Add(FnameListEntry{std::move(tags), std::move(path), uFlags, std::move(name)});
}

CFnameListWriter& CFnameListWriter::Add(FnameListEntry entry)
{
    // An entry added before any Group call goes into a group with an empty name.
    if (m_groups.empty()) {
        Group("");
    }
    m_groups[m_uOpen].entries.push_back(std::move(entry));
    return *this;
}

std::vector<u8> CFnameListWriter::Build() const
{
    CTableBytes out;
    out.U32(static_cast<u32>(m_groups.size()));
    out.U32(0);
    out.U32(m_uNameWidth);
    out.U32(m_uExtraWidth);
    for (const GroupDesc& group : m_groups) {
        out.Field(group.name, m_uNameWidth);
        out.U32(static_cast<u32>(group.entries.size()));
        for (const FnameListEntry& entry : group.entries) {
            // Each entry takes exactly three tag fields: missing tags are written empty, and tags
            // past the third are left out.
            for (size_t t = 0; t < 3; ++t) {
                out.Field(t < entry.tags.size() ? entry.tags[t] : std::string(), m_uNameWidth);
            }
            out.Field(entry.name, m_uNameWidth);
            out.Field(entry.path, kPathField);
            out.Field(std::string(), m_uExtraWidth);
            out.U32(entry.uFlags);
        }
    }
    return out.Bytes();
}

// Returns false on a malformed image and then leaves this writer as it was. After success the
// image's last group is the open one.
bool CFnameListWriter::Append(const std::vector<u8>& image)
{
    if (image.size() < kHeadBytes) {
        return false;
    }
    const u32 uGroups = ReadU32(image, 0);
    const u32 uName = ReadU32(image, 8);
    const u32 uExtra = ReadU32(image, 12);
    if (uName == 0 || uName > static_cast<u32>(FNAME_NAME_WIDTH_MAX) || uExtra > kExtraWidthMax) {
        return false;
    }
    // Four name-wide fields (three tags and the name), path, extra bytes and flags: with names of
    // 32 and no extra, 128 + 128 + 0 + 4 = 260.
    const size_t uEntryBytes = 4 * size_t{uName} + kPathField + uExtra + sizeof(u32);
    // Parsed into a separate writer first, so an image that breaks off halfway adds nothing here.
    CFnameListWriter read(m_uNameWidth, m_uExtraWidth);
    size_t uAt = kHeadBytes;
    for (u32 g = 0; g < uGroups; ++g) {
        // uAt never passes the image's end, so this subtraction cannot wrap.
        if (image.size() - uAt < uName + sizeof(u32)) {
            return false;
        }
        read.Group(ReadField(image, uAt, uName));
        const u32 uCount = ReadU32(image, uAt + uName);
        uAt += uName + sizeof(u32);
        // Dividing keeps a huge count from overflowing a product. With 700 bytes left and 260 per
        // entry, a count of 3 is refused.
        if (uCount > (image.size() - uAt) / uEntryBytes) {
            return false;
        }
        for (u32 e = 0; e < uCount; ++e, uAt += uEntryBytes) {
            FnameListEntry entry;
            for (size_t t = 0; t < 3; ++t) {
                entry.tags.push_back(ReadField(image, uAt + t * uName, uName));
            }
            entry.name = ReadField(image, uAt + 3 * size_t{uName}, uName);
            entry.path = ReadField(image, uAt + 4 * size_t{uName}, kPathField);
            entry.uFlags = ReadU32(image, uAt + 4 * size_t{uName} + kPathField + uExtra);
            read.Add(std::move(entry));
        }
    }
    // Groups of the same name merge, and repeated entries are all kept.
    for (GroupDesc& group : read.m_groups) {
        Group(group.name);
        for (FnameListEntry& entry : group.entries) {
            Add(std::move(entry));
        }
    }
    // Widened so that names from the wider list still fit when Build writes every group at one
    // width.
    m_uNameWidth = std::max(m_uNameWidth, uName);
    return true;
}

bool JoinFnameLists(const std::string& sFolder, const std::string& sOutName)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> lists;
    for (const fs::directory_entry& item : fs::directory_iterator(sFolder, ec)) {
        if (item.is_regular_file(ec)) {
            lists.push_back(item.path());
        }
    }
    if (ec) {
        return false;
    }
    // Directory order is unspecified; sorting makes the same files give the same group and entry
    // order.
    std::sort(lists.begin(), lists.end());
    CFnameListWriter joined;
    for (const fs::path& path : lists) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<u8> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            return false;
        }
        // One file that does not parse ends the join before anything in the folder has changed.
        if (!joined.Append(image)) {
            return false;
        }
    }
    const std::vector<u8> out = joined.Build();
    const fs::path outPath = fs::path(sFolder) / sOutName;
    const fs::path tmpPath = fs::path(sFolder) / (sOutName + ".tmp");
    {
        std::ofstream file(tmpPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        if (!file.good()) {
            fs::remove(tmpPath, ec);
            return false;
        }
    }
    // The joined list takes its place before the others go, so a failure
    // leaves every entry listed somewhere.
    fs::rename(tmpPath, outPath, ec);
    if (ec) {
        fs::remove(tmpPath, ec);
        return false;
    }
    bool bRemoved = true;
    for (const fs::path& path : lists) {
        // An output file from an earlier join was read in as a list too; its path now holds the
        // new one, so it must stay.
        if (path != outPath && !fs::remove(path, ec)) {
            bRemoved = false;
        }
    }
    return bRemoved;
}
