// Writes file-name lists (".fnm") from a short description in code:
//
//   CFnameListWriter w;                            // name width 32, no extra field
//   w.Group("BOOTSTRAP").Entry({"MAIN"}, "boot/main.cat");
//   w.Group("TEXT").Entry({"GAME"}, "text/game.cat").Entry({"JIMAKU"}, "text/jimaku.cat");
//   std::vector<u8> list = w.Build();
//
// Groups are written in the order first named; naming a group again adds to
// it. Names and tags are cut to the name width, paths to 128 bytes (a path
// of 128 bytes or more is written without a terminator).
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct FnameListEntry {
    std::vector<std::string> tags;  // up to three; "" or missing: no tag in that position
    std::string path;               // relative to the data or content folder
    u32 uFlags = 0;                 // bit 1: skipped
    std::string name;               // entry name
};

class CFnameListWriter {
public:
    explicit CFnameListWriter(u32 uNameWidth = 32, u32 uExtraWidth = 0)
        : m_uNameWidth(uNameWidth), m_uExtraWidth(uExtraWidth)
    {
    }

    // Opens a group (appended when new).
    CFnameListWriter& Group(const std::string& name);
    // Adds an entry to the open group.
    CFnameListWriter& Entry(std::vector<std::string> tags, std::string path, u32 uFlags = 0, std::string name = "");
    CFnameListWriter& Add(FnameListEntry entry);

    std::vector<u8> Build() const;

    // Adds the groups and entries of a built list (groups named again add
    // to the open ones); false, adding nothing, when the image is short or
    // its name width is one the game refuses.
    bool Append(const std::vector<u8>& image);

private:
    struct GroupDesc {
        std::string name;
        std::vector<FnameListEntry> entries;
    };
    std::vector<GroupDesc> m_groups;
    size_t m_uOpen = 0;
    u32 m_uNameWidth;
    u32 m_uExtraWidth;
};

// Joins every list file of FOLDER (read in name order, as the game reads
// them) into the one file OUT_NAME there and removes the others. A list
// read at start-up costs a few frames each, so one list starts the game
// sooner; the game finds the same entries in the same order within each
// group. False when a list cannot be read or the joined one written.
bool JoinFnameLists(const std::string& sFolder, const std::string& sOutName);
