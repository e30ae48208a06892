/*
 * Checks the save container by writing it through GetSaveFile(), looking at the raw bytes on disk
 * and reading it back. A container is a header block of 0x8000 bytes followed by the payload. Save
 * and Load wrap one request each, and the tests damage files in between with Truncate or
 * WriteBytes, or break a write with an injected fault. The file table must be set up before the
 * first request, and the pinned date makes the stamped header predictable.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/local_time.h"
#include "system/cfileio.h"
#include "system/save_file.h"
#include "temp_folder.h"

namespace {

// Puts the number together from the lowest byte up, so the check demands little-endian files
// whatever the machine: 74 36 00 00 gives 0x3674 = 13940. The caller must make sure that uOffset +
// 3 is inside the vector.
u32 U32At(const std::vector<unsigned char>& bytes, size_t uOffset)
{
    return static_cast<u32>(bytes[uOffset]) | static_cast<u32>(bytes[uOffset + 1]) << 8 |
           static_cast<u32>(bytes[uOffset + 2]) << 16 | static_cast<u32>(bytes[uOffset + 3]) << 24;
}

// Seed 3 gives 3, 34, 65 and so on, wrapping at 256. Two patterns whose seeds differ by less than
// 256 differ in every byte, so old and new content cannot be mixed up.
std::vector<unsigned char> Pattern(size_t uSize, unsigned uSeed)
{
    std::vector<unsigned char> bytes(uSize);
    for (size_t i = 0; i < uSize; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 31 + uSeed);
    }
    return bytes;
}

}  // namespace

class SaveContainer : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        CFileIO::InitTable();
        // All six values are different, so two swapped date fields would show.
        m_Time.uYear = 2024;
        m_Time.uMonth = 2;
        m_Time.uDay = 29;
        m_Time.uHour = 23;
        m_Time.uMinute = 59;
        m_Time.uSecond = 58;
        plat::PinLocalDateTime(&m_Time);
    }
    void TearDown() override
    {
        // The pin is lifted and open files are closed before the base class removes the folder.
        plat::PinLocalDateTime(nullptr);
        CFileIO::CloseAll();
        TempFolderTest::TearDown();
    }

    int Save(const std::string& sName, std::vector<unsigned char>& payload, SaveHeader* pHeader = nullptr)
    {
        // Kept in a named variable because the request holds only a pointer to the text, which
        // must stay valid through the call.
        const std::string sPath = At(sName);
        SaveFileRequest request;
        request.pszPath = sPath.c_str();
        request.pPayload = payload.data();
        request.iPayloadLength = static_cast<s32>(payload.size());
        request.pHeader = pHeader;
        return GetSaveFile().Write(request);
    }
    // A null pBlock becomes a null payload with length 0, the form used for header-only reads.
    int Load(const std::string& sName, std::vector<unsigned char>* pBlock, SaveHeader* pHeader, u32 uFlags = 0)
    {
        const std::string sPath = At(sName);
        SaveFileRequest request;
        request.pszPath = sPath.c_str();
        request.pPayload = pBlock ? pBlock->data() : nullptr;
        request.iPayloadLength = pBlock ? static_cast<s32>(pBlock->size()) : 0;
        request.pHeader = pHeader;
        request.uFlags = uFlags;
        return GetSaveFile().Read(request);
    }
    void Truncate(const std::string& sName, size_t uSize)
    {
        std::filesystem::resize_file(At(sName), uSize);
    }

    plat::LocalDateTime m_Time;
};

TEST_F(SaveContainer, ExactByteLayout)
{
    std::vector<unsigned char> payload = Pattern(13940, 3);
    SaveHeader header{};
    std::strcpy(header.szTitle, "Zavorine");
    std::strcpy(header.szDescription, "Chapter 2\nThe tower");
    header.uFlag = 0x7F;  // stamped over
    ASSERT_EQ(Save("zavd_00.dat", payload, &header), 0);

    const std::vector<unsigned char> bytes = ReadBytes("zavd_00.dat");
    // 0x8000 (32768) header bytes + 13940 payload bytes.
    ASSERT_EQ(bytes.size(), 46708u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[0])), "Zavorine");
    // The title field takes 0x400 bytes and the description 0x2000, which puts the payload length
    // at 0x2400.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[0x400])), "Chapter 2\nThe tower");
    EXPECT_EQ(U32At(bytes, 0x2400), 13940u);
    // The caller's 0x7F has been overwritten.
    EXPECT_EQ(bytes[0x2404], 1);
    // Six 32-bit fields from 0x2408 on, ending at 0x2420.
    const u32 aExpectedTime[] = {2024, 2, 29, 23, 59, 58};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(U32At(bytes, 0x2408 + 4 * i), aExpectedTime[i]) << "date field " << i;
    }
    // Everything between the texts and fields, and after them, is zero.
    auto allZero = [&](size_t uFrom, size_t uTo) {
        for (size_t i = uFrom; i < uTo; ++i) {
            if (bytes[i] != 0) {
                return false;
            }
        }
        return true;
    };
    // The ranges leave out their end. The title has 8 characters and the description 19; 0x2405 to
    // 0x2407 is the gap between the one-byte flag and the aligned date.
    EXPECT_TRUE(allZero(8, 0x400));
    EXPECT_TRUE(allZero(0x400 + 19, 0x2400));
    EXPECT_TRUE(allZero(0x2405, 0x2408));
    EXPECT_TRUE(allZero(0x2420, 0x8000));
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), bytes.begin() + 0x8000));

    // The caller's header receives what was stamped.
    EXPECT_EQ(header.uPayloadLength, 13940u);
    EXPECT_EQ(header.uFlag, 1);
    EXPECT_EQ(header.uYear, 2024u);
    EXPECT_EQ(header.uSecond, 58u);
    EXPECT_STREQ(header.szTitle, "Zavorine");
}

TEST_F(SaveContainer, WithoutAHeaderAndWithTheRealClock)
{
    // With the pin lifted the date comes from the real clock, so only its bounds can be checked.
    plat::PinLocalDateTime(nullptr);
    std::vector<unsigned char> payload = Pattern(16, 1);
    ASSERT_EQ(Save("sys.dat", payload), 0);
    const std::vector<unsigned char> bytes = ReadBytes("sys.dat");
    ASSERT_EQ(bytes.size(), 0x8010u);
    // Without a caller's header the title is empty, while length and date are still stamped.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(U32At(bytes, 0x2400), 16u);
    EXPECT_GE(U32At(bytes, 0x2408), 2024u);
    EXPECT_GE(U32At(bytes, 0x240C), 1u);
    EXPECT_LE(U32At(bytes, 0x240C), 12u);
}

TEST_F(SaveContainer, ReadBackWholeAndHeaderOnly)
{
    std::vector<unsigned char> payload = Pattern(100, 9);
    SaveHeader header{};
    std::strcpy(header.szTitle, "Slot");
    ASSERT_EQ(Save("s.dat", payload, &header), 0);

    // The 0xAA fill shows which bytes the read has written.
    std::vector<unsigned char> block(0x8000, 0xAA);
    SaveHeader readHeader{};
    ASSERT_EQ(Load("S.DAT", &block, &readHeader), 0);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), block.begin()));
    EXPECT_EQ(block[100], 0) << "the rest of the block is cleared";
    EXPECT_EQ(block.back(), 0);
    EXPECT_STREQ(readHeader.szTitle, "Slot");
    EXPECT_EQ(readHeader.uPayloadLength, 100u);
    EXPECT_EQ(readHeader.uDay, 29u);

    // A block smaller than the payload gets only what fits.
    std::vector<unsigned char> small(40);
    ASSERT_EQ(Load("s.dat", &small, nullptr), 0);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), payload.begin()));

    // Header only: exactly 0x8000 bytes are enough.
    Truncate("s.dat", 0x8000);
    SaveHeader onlyHeader{};
    EXPECT_EQ(Load("s.dat", nullptr, &onlyHeader, SAVE_READ_HEADER_ONLY), 0);
    EXPECT_STREQ(onlyHeader.szTitle, "Slot");
    EXPECT_EQ(onlyHeader.uMonth, 2u);
}

TEST_F(SaveContainer, TruncatedContainersAreRejected)
{
    std::vector<unsigned char> payload = Pattern(64, 5);
    struct Case {
        size_t uSize;
        int iWhole;
        int iHeaderOnly;
    };
    // The limits for a payload of 64 bytes: 0x7FFF is one byte short of a header, 0x8000 is enough
    // for the header alone, and only 0x8000 + 64 holds everything.
    const Case cases[] = {
        {0, -1, -1},
        {100, -1, -1},
        {0x7FFF, -1, -1},
        {0x8000, -1, 0},
        {0x8000 + 63, -1, 0},
        {0x8000 + 64, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uSize);
        // Saved anew for each row because the row before has cut the file.
        ASSERT_EQ(Save("t.dat", payload), 0);
        Truncate("t.dat", c.uSize);
        std::vector<unsigned char> block(0x8000, 0xAA);
        SaveHeader header{};
        std::strcpy(header.szTitle, "untouched");
        EXPECT_EQ(Load("t.dat", &block, &header), c.iWhole);
        if (c.iWhole != 0) {
            EXPECT_EQ(block[0], 0xAA) << "a failed read leaves the block as it was";
            EXPECT_STREQ(header.szTitle, "untouched");
        }
        // With neither block nor header to fill, the call only reports whether the header can be
        // read.
        EXPECT_EQ(Load("t.dat", nullptr, nullptr, SAVE_READ_HEADER_ONLY), c.iHeaderOnly);
    }
}

TEST_F(SaveContainer, UnterminatedTextsFromAFileStayInsideTheirFields)
{
    // Every byte is "A", so neither text has a terminator. The length field is patched to 4 to
    // match the four bytes after the header; left alone it would claim 0x41414141.
    std::vector<unsigned char> bytes(0x8000 + 4, 'A');
    bytes[0x2400] = 4;
    bytes[0x2401] = bytes[0x2402] = bytes[0x2403] = 0;
    WriteBytes("odd.dat", bytes);
    SaveHeader header;
    ASSERT_EQ(Load("odd.dat", nullptr, &header, SAVE_READ_HEADER_ONLY), 0);
    // The last byte of each field (1024 and 8192 bytes) must come back as the terminator. The
    // header here is not initialised, so that zero can come only from the read.
    EXPECT_EQ(std::strlen(header.szTitle), 1023u);
    EXPECT_EQ(std::strlen(header.szDescription), 8191u);
}

TEST_F(SaveContainer, AFailedSaveKeepsTheOldFile)
{
    std::vector<unsigned char> oldPayload = Pattern(0x8000, 1);
    ASSERT_EQ(Save("zavd_01.dat", oldPayload), 0);
    const std::vector<unsigned char> oldBytes = ReadBytes("zavd_01.dat");

    std::vector<unsigned char> newPayload = Pattern(0x8000, 2);
    plat::InjectWriteFault(0x8000 + 0x4000);  // half-way through the payload
    EXPECT_EQ(Save("ZAVD_01.DAT", newPayload), -1);
    plat::ClearFileFaults();
    // Writing straight into the old file would have left a shortened or mixed one here.
    EXPECT_EQ(ReadBytes("zavd_01.dat"), oldBytes);

    std::vector<plat::FolderEntry> entries;
    ASSERT_TRUE(plat::ListFolder(m_sRoot.c_str(), &entries));
    ASSERT_EQ(entries.size(), 1u) << "no partial file is left behind";
    // Still the spelling of the first save, not that of the failed one.
    EXPECT_EQ(entries[0].sName, "zavd_01.dat");

    // A good save under another spelling replaces the same file.
    ASSERT_EQ(Save("ZAVD_01.DAT", newPayload), 0);
    ASSERT_TRUE(plat::ListFolder(m_sRoot.c_str(), &entries));
    ASSERT_EQ(entries.size(), 1u);
    const std::vector<unsigned char> newBytes = ReadBytes("zavd_01.dat");
    EXPECT_TRUE(std::equal(newPayload.begin(), newPayload.end(), newBytes.begin() + 0x8000));
}

TEST_F(SaveContainer, RefusedRequests)
{
    std::vector<unsigned char> payload(4, 1);
    std::vector<unsigned char> empty;
    // An empty payload is refused, and the check below shows that no file was made for it.
    EXPECT_EQ(Save("a.dat", empty), -1);
    // Missing folders are not created by a save.
    EXPECT_EQ(Save("no/folder/a.dat", payload), -1);
    EXPECT_FALSE(plat::Exists(At("a.dat").c_str()));

    ASSERT_EQ(Save("a.dat", payload), 0);
    std::vector<unsigned char> none;
    // A block of length 0 counts as no block unless the header-only flag is set.
    EXPECT_EQ(Load("a.dat", &none, nullptr), -1) << "no block";
    std::vector<unsigned char> block(4);
    EXPECT_EQ(Load("missing.dat", &block, nullptr), -1);
}

TEST_F(SaveContainer, HeaderListDeleteAndExists)
{
    std::vector<unsigned char> payload = Pattern(8, 4);
    SaveHeader header{};
    std::strcpy(header.szTitle, "first");
    ASSERT_EQ(Save("h0.dat", payload, &header), 0);
    ASSERT_EQ(Save("h2.dat", payload), 0);
    // Shorter than a header. Together with h1.dat, which is never written, the list has one good,
    // one missing and one damaged file.
    Truncate("h2.dat", 0x100);

    const std::string aPaths[] = {At("h0.dat"), At("h1.dat"), At("h2.dat")};
    const char* apszPaths[] = {aPaths[0].c_str(), aPaths[1].c_str(), aPaths[2].c_str()};
    SaveHeader aHeaders[3] = {};
    // 7 is neither success nor failure, so an entry that was not filled in would show.
    s32 aResults[3] = {7, 7, 7};
    SaveHeaderQuery query;
    query.ppszPaths = apszPaths;
    query.pHeaders = aHeaders;
    query.piResults = aResults;
    query.iCount = 3;
    // The call succeeds although two files failed; the outcome for each file is in its own result.
    ASSERT_EQ(GetSaveFile().ReadHeaders(query), 0);
    EXPECT_EQ(aResults[0], 0);
    EXPECT_EQ(aResults[1], -1);
    EXPECT_EQ(aResults[2], -1);
    EXPECT_STREQ(aHeaders[0].szTitle, "first");
    EXPECT_EQ(aHeaders[0].uPayloadLength, 8u);

    // Without a header array the query only fills in the results. A count of 0 or a null path list
    // makes the whole call fail.
    query.pHeaders = nullptr;
    EXPECT_EQ(GetSaveFile().ReadHeaders(query), 0);
    query.iCount = 0;
    EXPECT_EQ(GetSaveFile().ReadHeaders(query), -1);
    query.iCount = 3;
    query.ppszPaths = nullptr;
    EXPECT_EQ(GetSaveFile().ReadHeaders(query), -1);

    EXPECT_TRUE(GetSaveFile().Exists(aPaths[0].c_str()));
    // Delete finds the file under another spelling, and a second delete of the same file fails.
    EXPECT_EQ(GetSaveFile().Delete(At("H0.DAT").c_str()), 0);
    EXPECT_FALSE(GetSaveFile().Exists(aPaths[0].c_str()));
    EXPECT_EQ(GetSaveFile().Delete(aPaths[0].c_str()), -1);
    EXPECT_EQ(GetSaveFile().Delete(aPaths[1].c_str()), -1);
}
