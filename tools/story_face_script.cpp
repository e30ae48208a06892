#include "tools/story_face_script.h"

CsvRows DemoStoryCharaRows()
{
    // Expressions of model 0 that show something of their own: 1 a blush,
    // 17 a happy face, 26 an angry one, 29 a gloomy one (no lip-sync).
    CsvRows rows(31);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = {"Face" + std::to_string(i)};
    rows[0] = {"Smile", "Stand", "Nod", "SitNod", "KneelNod"};
    rows[1] = {"Blush", "Sit", "Lean", "SitLook", "KneelBow"};
    rows[2] = {"Face2", "Kneel", "Surprise", "SitStart"};
    rows[3] = {"Face3", "-", "Shrug"};
    rows[4] = {"Face4", "-", "Sigh"};
    rows[5] = {"Face5", "-", "Bow"};
    // Pose 3, the close-up, and its motions (column 5).
    rows[3][1] = "Close";
    rows[0].push_back("CloseTurn");
    rows[1].push_back("CloseLaugh");
    // Pose 4, far off, and its motion (column 6).
    rows[4][1] = "Far";
    rows[0].push_back("FarWave");
    rows[17][0] = "Happy";
    rows[26][0] = "Angry";
    rows[29][0] = "Gloom";
    return rows;
}

std::string DemoStoryFaceLines(s32 nAfterLine)
{
    // Triggers are frames of the scene clock, which restarts with every
    // line; the script goes on once the last change is made, so the
    // changes before the first line stay short.
    switch (nAfterLine) {
    case -1:
        // A blush and a nod while the chapter's title shows.
        return "{C13:Mia:Blush:10}\n"
               "{C12:Mia:Nod:Stand:30}\n";
    case 0:
        // "Wait, I know your face": one feeling, surprise. The plain face
        // (the title's blush gone), a lean that the surprise cuts into; no
        // other expression on the line.
        return "{C13:Mia:Smile:0}\n"
               "{C12:Mia:Lean:Stand:20}\n"
               "{C12:Mia:Surprise:Stand:110}\n";
    case 1:
        // She sits down (the other portrait) and nods, turns gloomy and
        // looks away, then starts.
        return "{C14:Mia:Sit:0}\n"
               "{C12:Mia:SitNod:Sit:10}\n"
               "{C13:Mia:Gloom:120}\n"
               "{C12:Mia:SitLook:Sit:130}\n"
               "{C12:Mia:SitStart:Sit:220}\n";
    case 2:
        // She kneels (the oldest portrait) and bows; up again: a shrug, a
        // sigh, a bow, and the smile to leave with.
        return "{C14:Mia:Kneel:0}\n"
               "{C12:Mia:KneelBow:Kneel:10}\n"
               "{C12:Mia:KneelNod:Kneel:70}\n"
               "{C14:Mia:Stand:130}\n"
               "{C12:Mia:Shrug:Stand:135}\n"
               "{C12:Mia:Sigh:Stand:220}\n"
               "{C12:Mia:Bow:Stand:330}\n"
               "{C13:Mia:Smile:410}\n";
    case 3:
        // The epilogue: far off she waves, then comes close, turns to the
        // reader, laughs with a blush (the ribbon swings), and speaks her
        // last line up close.
        return "{C14:Mia:Far:0}\n"
               "{C12:Mia:FarWave:Far:10}\n"
               "{C14:Mia:Close:80}\n"
               "{C12:Mia:CloseTurn:Close:90}\n"
               "{C13:Mia:Happy:170}\n"
               "{C12:Mia:CloseLaugh:Close:180}\n";
    default:
        return "";
    }
}
