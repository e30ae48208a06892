#include "tools/fname_list_writer.h"

#include <utility>

#include "tools/table_bytes.h"

namespace {

constexpr size_t kPathField = 128;

}  // namespace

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
