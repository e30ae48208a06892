/*
 * Collects sections and files in memory and turns them into one archive image. The adding calls
 * reach their section through Find, which opens it on first use, so the order of calls fixes the
 * head order. Nothing is laid out until Build, which works on copies, so a writer can take more
 * files and be built again. Offsets are known only as bytes are appended, so Build reserves zeroed
 * heads first and patches their words in with CatPutU32.
 */
#include "tools/ccatwriter.h"

#include <algorithm>

namespace {

size_t Align16(size_t u) { return (u + 15) & ~size_t(15); }
u32 Align4(size_t u) { return u32((u + 3) & ~size_t(3)); }

void Append32(std::vector<u8>& out, u32 uValue)
{
    out.resize(out.size() + 4);
    CatPutU32(out, out.size() - 4, uValue);
}

}  // namespace

// Writes the low byte first whatever the host's byte order. An offset past the end lengthens the
// image with zero bytes instead of failing.
void CatPutU32(std::vector<u8>& image, size_t uOffset, u32 uValue)
{
    if (uOffset + 4 > image.size()) {
        image.resize(uOffset + 4);
    }
    for (int b = 0; b < 4; ++b) {
        image[uOffset + b] = u8(uValue >> (8 * b));
    }
}

u32 CatGetU32(const std::vector<u8>& image, size_t uOffset)
{
    return ByteView(image.data(), image.size()).Get<u32>(uOffset);
}

u32 CatLayout::SectionOffset(u32 uId) const
{
    for (const CatHeadEntry& e : entries) {
        if (e.uId == uId) {
            return e.uOffset;
        }
    }
    // 0 cannot be mistaken for a real offset, since the archive head fills the start of the image.
    return 0;
}

u32 CatLayout::SectionSize(u32 uId) const
{
    for (const CatHeadEntry& e : entries) {
        if (e.uId == uId) {
            return e.uSize;
        }
    }
    return 0;
}

std::vector<u8> CCatWriter::Bytes(std::string_view text)
{
    return std::vector<u8>(text.begin(), text.end());
}

// The reference points into m_sections and may dangle once another section is pushed, so callers
// use it at once and don't keep it.
CCatWriter::SectionDesc& CCatWriter::Find(u32 uId)
{
    for (SectionDesc& s : m_sections) {
        if (s.uId == uId) {
            return s;
        }
    }
    m_sections.push_back(SectionDesc{uId, true, {}});
    return m_sections.back();
}

CCatWriter& CCatWriter::Section(u32 uId, bool bNames)
{
    // The flag holds for the whole section, including files added before this call.
    Find(uId).bNames = bNames;
    return *this;
}

CCatWriter& CCatWriter::File(u32 uId, std::string_view name, std::vector<u8> data, std::vector<u8> extra)
{
    FileDesc file;
    file.strName = std::string(name);
    file.data = std::move(data);
    file.extra = std::move(extra);
    return Add(uId, std::move(file));
}

CCatWriter& CCatWriter::Add(u32 uId, FileDesc file)
{
    Find(uId).files.push_back(std::move(file));
    return *this;
}

CCatWriter& CCatWriter::Hole(u32 uId, u32 uSize)
{
    FileDesc file;
    file.bPresent = false;
    file.uHoleSize = uSize;
    return Add(uId, std::move(file));
}

// Opens the section now, which fixes its place in the head, but the table itself is made in Build,
// so files added after this call are listed too.
CCatWriter& CCatWriter::NameTable(u32 uNameStride, u32 uExtraStride)
{
    Find(CAT_SECTION_NAMES).bNames = false;
    m_bNameTable = true;
    m_uNameStride = uNameStride;
    m_uExtraStride = uExtraStride;
    return *this;
}

std::vector<u8> CCatWriter::NameTableBytes() const
{
    // Holes are numbered as well, so that later files keep their place in the count.
    std::vector<const FileDesc*> numbered;
    for (const SectionDesc& s : m_sections) {
        if (s.uId < u32(CAT_FILE_SECTIONS)) {
            for (const FileDesc& f : s.files) {
                numbered.push_back(&f);
            }
        }
    }
    auto tableName = [](const FileDesc* f) -> const std::string& { return f->tableName ? *f->tableName : f->strName; };

    u32 uNameStride = m_uNameStride;
    if (uNameStride == AUTO) {
        size_t uLongest = 0;
        for (const FileDesc* f : numbered) {
            uLongest = std::max(uLongest, tableName(f).size());
        }
        // The added byte is the terminator: a longest name of 10 gives 11, rounded up to 12.
        uNameStride = Align4(uLongest + 1);
    }
    u32 uExtraStride = m_uExtraStride;
    if (uExtraStride == AUTO) {
        size_t uLongest = 0;
        for (const FileDesc* f : numbered) {
            uLongest = std::max(uLongest, f->extra.size());
        }
        uExtraStride = Align4(uLongest);
    }

    std::vector<u8> out;
    Append32(out, u32(numbered.size()));
    Append32(out, 0);
    Append32(out, uNameStride);
    Append32(out, uExtraStride);
    // The four words above take 16 bytes, so with 3 files and a name stride of 12 the extras start
    // at 16 + 36 = 52.
    for (const FileDesc* f : numbered) {
        const size_t uAt = out.size();
        out.resize(uAt + uNameStride, 0);
        const std::string& name = tableName(f);
        std::copy_n(name.begin(), std::min<size_t>(name.size(), uNameStride), out.begin() + uAt);
    }
    if (uExtraStride > 0) {
        for (const FileDesc* f : numbered) {
            const size_t uAt = out.size();
            out.resize(uAt + uExtraStride, 0);
            std::copy_n(f->extra.begin(), std::min<size_t>(f->extra.size(), uExtraStride), out.begin() + uAt);
        }
    }
    return out;
}

std::vector<u8> CCatWriter::Build(CatLayout* pLayout) const
{
    const size_t uCount = m_sections.size();
    std::vector<u8> image(sizeof(CatHeadFixed) + CAT_HEAD_ENTRY_BYTES * uCount, 0);
    CatPutU32(image, 4, u32(uCount));

    CatLayout layout;
    for (size_t k = 0; k < uCount; ++k) {
        // A copy, because the name table goes in front of the section's own files for this build
        // only; kept in the member, it would pile up with each call.
        SectionDesc s = m_sections[k];
        if (s.uId == u32(CAT_SECTION_NAMES) && m_bNameTable) {
            FileDesc table;
            table.data = NameTableBytes();
            s.files.insert(s.files.begin(), std::move(table));
        }
        const u32 n = u32(s.files.size());
        std::vector<u8> sec(sizeof(CatSectionHead) + 4 * size_t(n) * (s.bNames ? 3 : 2), 0);
        CatPutU32(sec, 0, s.bNames ? CAT_SECTION_FLAG_NAMES : 0);
        CatPutU32(sec, 4, n);
        std::vector<u32> fileAt(n, 0);
        for (u32 i = 0; i < n; ++i) {
            const FileDesc& f = s.files[i];
            // The sizes follow all n offsets: with 3 files, the size of file 1 is word 4 after the
            // section head.
            const size_t uSizeWord = sizeof(CatSectionHead) + 4 * (size_t(n) + i);
            if (!f.bPresent) {
                // The offset word keeps its 0, which no present file can have, as files start
                // behind the section head.
                CatPutU32(sec, uSizeWord, f.uHoleSize);
                continue;
            }
            sec.resize(Align16(sec.size()), 0);
            fileAt[i] = u32(sec.size());
            CatPutU32(sec, sizeof(CatSectionHead) + 4 * size_t(i), fileAt[i]);
            CatPutU32(sec, uSizeWord, u32(f.data.size()));
            sec.insert(sec.end(), f.data.begin(), f.data.end());
        }
        if (s.bNames) {
            for (u32 i = 0; i < n; ++i) {
                if (s.files[i].strName.empty()) {
                    continue;
                }
                CatPutU32(sec, sizeof(CatSectionHead) + 4 * (2 * size_t(n) + i), u32(sec.size()));
                sec.insert(sec.end(), s.files[i].strName.begin(), s.files[i].strName.end());
                sec.push_back(0);
            }
        }

        // The padding belongs to no section, as the size recorded below leaves it out.
        image.resize(Align16(image.size()), 0);
        const u32 uOffset = u32(image.size());
        image.insert(image.end(), sec.begin(), sec.end());

        // The head is four arrays, not records: with 3 sections, section 1 has its offset at byte
        // 4 after the fixed part, its size at 16, its id at 28 and its file count at 40.
        const size_t uWord = sizeof(CatHeadFixed) + 4 * k;
        CatPutU32(image, uWord, uOffset);
        CatPutU32(image, uWord + 4 * uCount, u32(sec.size()));
        CatPutU32(image, uWord + 8 * uCount, s.uId);
        CatPutU32(image, uWord + 12 * uCount, n);

        layout.entries.push_back(CatHeadEntry{uOffset, u32(sec.size()), s.uId, n});
        if (s.uId == u32(CAT_SECTION_NAMES) && m_bNameTable) {
            // File offsets count from the section's start, so the section's own offset is added;
            // the table is file 0 there.
            layout.uNameTableOffset = uOffset + fileAt[0];
        }
    }
    if (pLayout) {
        *pLayout = std::move(layout);
    }
    return image;
}
