// The demo road (see demo_road.h).
#include "tools/demo_road.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/headless/headless_window.h"
#include "platform/headless/road_script.h"
#include "tools/boot_data_writer.h"
#include "tools/event_block_writer.h"

namespace {

// n one-pass taps of a key, ten passes apart: a cursor stepped n entries.
std::string Steps(const char* pszKey, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += std::string("tap ") + pszKey + " 1\nidle 10\n";
    }
    return s;
}

// From the press to start to the stage's play: the party selection's first
// two characters, the loading screen closed with decide.
const char* const kToStage =
    "until stage/play 9000\n"
    "  tap k\n"
    "  idle 10\n"
    "end\n";

// From the title's press-start screen (its unlock notices closed) to its
// menu.
#define ORV_TITLE_UNLOCKS_TO_MENU      \
    "until title/press_start 3000\n"   \
    "  while title/unlock 600\n"       \
    "    tap k 1\n"                    \
    "    idle 20\n"                    \
    "  end\n"                          \
    "  idle 5\n"                       \
    "end\n"                            \
    "tap k\n"                          \
    "wait title/menu 600\n"

// A fight by play: the back camera turned (with the camera key) until the
// living foe nearest the leader stands ahead in the view, wherever it
// stands, behind the camera too; a lock-on to an enemy in view turns the
// leader to it; the leader walks (w, a, s, d by the view, under the rail
// camera too) up to the nearest living foe, swings twice and strikes once
// with the heavy button (O), until the stage's fight is over. Each round also asks
// for the form-change special (I with Q: only the transformed form has it),
// the transformation (R held with K: refused while the gauge is short, taken
// once a broken costume has filled half of it, and back to the first form
// when asked again) and the leader swap (down). The lock-on key is held one
// pass: the game tells a short press (turn to a target) from a long hold
// (recentre the camera) by the frames it was held. The camera key turns the
// view a full turn in some 25 passes, so the aim's bound is two turns and
// more. A fight's rounds stand in an until loop over the fight's end, and
// the fight must be won: after the end, its scenes and the clear, the
// result; a fight lost (the continue question, or a story quest starting
// over) or never ended fails the road at the fight's own lines, after the
// log line that names it.
#define ORV_FIGHT_OVER              \
    "while stage/fight_end 1800\n"  \
    "  idle 5\n"                    \
    "end\n"                         \
    "while stage/scene* 1800\n"     \
    "  idle 5\n"                    \
    "end\n"                         \
    "while stage/clear 1800\n"      \
    "  idle 5\n"                    \
    "end\n"                         \
    "expect stage/result\n"
const char* const kFight =
    "log the fight\n"
    "until stage/fight_end 12000\n"
    "  aim numpad6 60\n"
    "  tap q 1\n"
    "  idle 20\n"
    "  seek 60 150\n"
    "  tap i 4\n"
    "  idle 16\n"
    "  tap i 4\n"
    "  idle 16\n"
    "  tap o 4\n"
    "  idle 16\n"
    "  press q\n"
    "  tap i 4\n"
    "  release q\n"
    "  idle 20\n"
    "  press r\n"
    "  tap k 4\n"
    "  release r\n"
    "  idle 30\n"
    "  tap down 1\n"
    "  idle 30\n"
    "end\n" ORV_FIGHT_OVER
    "log the fight is won\n"
    "idle 60\n";

// The fights after the short road: each round of the fight above also
// dashes aside (K alone) and holds the attack button for a charged swing.
const char* const kFightExtraMoves =
    "  tap k 4\n"
    "  idle 16\n"
    "  hold i 40\n"
    "  idle 20\n";

// The tower's fight, where the world map has opened the pair attack (O with
// Q): each round asks for it in place of the leader swap, and leaves the
// keys alone while the two strike together (a swap would break it off).
// Refused with the refusal sound while the leader's gauge is under half.
// A round's transformation request. Rounds that call the pair attack ask
// for it after the joint attack, not before the call: the call is refused
// while a change plays, and a change asked for during the joint attack
// waits for its end.
const char* const kTransformRequest =
    "  press r\n"
    "  tap k 4\n"
    "  release r\n"
    "  idle 30\n";

const char* const kPairAttackRound =
    "  press q\n"
    "  tap o 4\n"
    "  release q\n"
    "  idle 300\n";

// The floor whose mission is a place to reach: its marked place spans the
// ground straight ahead of the start up to the far wall, so the leader
// walks straight on from the first pass of play (the camera behind it)
// until the game counts the mission done, a few steps in. No blow is
// needed, so how the foes move (and the random state that moves them)
// cannot keep the floor from its end; the fight's rounds after it only see
// the fight's end through to the result.
const char* const kWalkToGoal =
    "log the marked place: straight on from the start\n"
    "until stage/fight_end 3000\n"
    "  hold w 10\n"
    "end\n";

// The floor whose mission is to pick up its medals: they lie on the ground
// straight ahead of the start, so the leader walks straight on from the
// first pass of play (the camera behind it) and each medal comes to it as it
// passes, one after the other, until the game counts the mission done. As
// the floor's foes come in, the view holds on them for a moment (the
// leader stands still for a second). The first seen line forgets the
// earlier floors' passes.
const char* const kWalkForMedals =
    "seen stage/play\n"
    "log the floor's medals: straight on from the start\n"
    "until stage/fight_end 3000\n"
    "  hold w 10\n"
    "end\n"
    "seen stage/event_menu\n";

// A fight's text, its log line naming the fight when a name is given.
std::string NamedFight(const char* pszName)
{
    std::string s = kFight;
    if (pszName != nullptr) {
        const std::string sLog = "log the fight\n";
        s.replace(0, sLog.size(), std::string("log the fight: ") + pszName + "\n");
    }
    return s;
}

std::string PartyFightText(bool bPairAttack = false, const char* pszName = nullptr)
{
    std::string s = NamedFight(pszName);
    const size_t uEnd = s.find("end\n");
    if (uEnd != std::string::npos) {
        s.insert(uEnd, kFightExtraMoves);
    }
    if (bPairAttack) {
        const size_t uChange = s.find(kTransformRequest);
        if (uChange != std::string::npos) {
            s.erase(uChange, std::strlen(kTransformRequest));
        }
        const std::string sSwap = "  tap down 1\n  idle 30\n";
        const size_t uSwap = s.find(sSwap);
        if (uSwap != std::string::npos) {
            s.replace(uSwap, sSwap.size(), std::string(kPairAttackRound) + kTransformRequest);
        }
    }
    return s;
}

// The pair attack as a tower floor opens: each floor starts with full
// gauges and the leader standing, so the call is taken at the first pass
// of play, before any blow or change could refuse it.
std::string PairAttackOpenerText()
{
    return std::string("log the pair attack as the floor opens\n") + kPairAttackRound;
}

// A tower floor whose fight lasts past its first round: each floor starts
// with full gauges, so that round's request after the joint attack is
// taken; the state log shows the transformation among the fight's passes
// (the rounds swap no leader, so every change is one).
std::string TowerFightText(const char* pszName = nullptr)
{
    std::string s = PartyFightText(true, pszName);
    const size_t uEnd = s.find("end\n");
    if (uEnd != std::string::npos) {
        s.insert(uEnd + 4, "seen stage/change\n");
    }
    // The first seen line forgets the passes before the fight.
    return "seen stage/*\n" + s;
}

// The second story quest's fight: as above, and the beasts' leader, the
// stage's boss, comes on the field once the last brute is down and is
// brought down too; when the fight is won, the stage's boss scene brings it
// on again for its last word. Its coming is checked on the state log's line
// for it, which a transformation playing at that moment does not hide.
const char* const kFightEnd = "while stage/fight_end 1800\n  idle 5\nend\n";
const char* const kBossSceneEnemy = "while stage/scene 1800\n  idle 1\nend\nexpect stage/scene_enemy\n";

std::string BossFightText(const char* pszName = nullptr)
{
    std::string s = PartyFightText(false, pszName);
    const size_t uAt = s.find(kFightEnd);
    if (uAt != std::string::npos) {
        s.insert(uAt + std::strlen(kFightEnd), kBossSceneEnemy);
        s.insert(uAt, "seen event/boss_on\n");
    }
    return s;
}

// The first fight opens with one blow at the locked-on enemy and a shot of
// the hit (its sparks, flash and streaks); the fight then goes on as above.
// The blow lands some 6 to 9 passes after the press and its sparks show
// from a pass or two later (they keep the struck enemy's time, which the
// hit-stop slows), so a shot right after the tap could come before them: it
// waits until some 18 passes after the press, when the sparks have spread
// and the swing's streaks still show.
const char* const kFirstBlow =
    "log the first blow\n"
    "hold numpad6 12\n"
    "tap q 1\n"
    "idle 20\n"
    "hold w 36\n"
    "tap i 4\n"
    "idle 8\n"
    "shot stage_hit\n";

// The leader's skills, with the skill button (R) held and the skill window
// in: O starts the first slot's skill, I the second's; a new game's third
// slot is empty, so L with R starts nothing. The two skills take the
// leader's SP (1000 and 2000 of its 3000), so a third is refused until hits
// have earned SP back. Each skill's start is on the state log. They are
// swung on the second quest's upper floor, before the walk down to the
// beasts: no foe's blow can catch the leader in the middle of them.
const char* const kSkills =
    "log the skills: R held, O, I and L\n"
    "idle 30\n"
    "press r\n"
    "idle 10\n"
    "tap o 4\n"
    "idle 60\n"
    "seen skill/0\n"
    "tap i 4\n"
    "idle 60\n"
    "seen skill/1\n"
    "tap l 4\n"
    "idle 30\n"
    "release r\n"
    "idle 20\n";

// From the end of a quest's result, or a loaded game, to the world map's
// menu. Decide only while the result, the map's loading screen, the map's
// opening notices and its tutorial page wait for it: a press in flight when
// the menu has opened would be taken by the menu.
const char* const kToWorldMap =
    "until worldmap/* 6000\n"
    "  tap k\n"
    "  idle 20\n"
    "end\n"
    "while worldmap/loading_ready 600\n"
    "  tap k\n"
    "  idle 20\n"
    "end\n"
    "while worldmap/loading 1200\n"
    "  idle 5\n"
    "end\n"
    "until worldmap/menu 3000\n"
    "  while worldmap/opening 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while worldmap/tutorial 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n";

// Continue from the title: the sub-menu opens on "continue" once a slot
// file exists, so decide takes it; the load window's first row is slot 0,
// and its question is answered yes.
const char* const kContinue =
    "log continue the saved game from the title\n"
    "tap k\n"
    "wait title/submenu 300\n"
    "tap k 1\n"
    "wait title/load 600\n"
    "tap k 1\n"
    "wait title/load_confirm 600\n"
    "tap k 1\n"
    "log the loaded game's world map\n"
    "wait worldmap/* 3000\n";

// The setup menu's equipment: the first command for the first character,
// its own tutorial page closed, then the first accessory slot (the fourth
// slot of the equipment page) takes the first accessory of its list. Cursor
// moves are one-pass taps: a longer tap may auto-repeat when the program
// runs behind and counts two or three frames a pass.
const char* const kEquip =
    "log the setup menu's equipment: an accessory\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait worldmap/setup 300\n"
    "until worldmap/setup_chara 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "idle 20\n"
    "shot setup_chara\n"
    "until worldmap/equipment* 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "while worldmap/equipment_busy 600\n"
    "  idle 5\n"
    "end\n"
    "idle 10\n"
    "while worldmap/tutorial 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "wait worldmap/equipment 300\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait worldmap/equipment_list 300\n"
    "idle 20\n"
    "shot setup_equipment\n"
    "tap k 1\n"
    "wait worldmap/equipment 300\n"
    "log the accessory is worn\n"
    "idle 30\n"
    "log the character viewer: the first form, turned, then the second form\n"
    "tap i 1\n"
    "wait worldmap/equipment_view 600\n"
    "idle 60\n"
    "shot setup_viewer\n"
    "hold left 30\n"
    "hold up 20\n"
    "idle 30\n"
    "tap i 1\n"
    "wait worldmap/equipment 300\n"
    "idle 30\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap i 1\n"
    "wait worldmap/equipment_view 600\n"
    "idle 60\n"
    "tap l 1\n"
    "idle 60\n"
    "wait worldmap/equipment 300\n";

// A second save into the slot under the first (empty, so it is written at
// once), then that save deleted from the slot window: the delete key (I) on
// its row, decide on the question's own answer (no: the file stays, so the
// delete key asks again), then the cursor moved to yes, and the row reads
// empty again. The cursor
// goes back up to the first slot, the one the later loads and saves take
// (the window keeps its cursor between openings), and a right click (the
// mouse's cancel) closes it. On the menu the wheel turns the cursor a row
// down and back up.
const char* const kSaveSecondSlotDeleted =
    "log a second save into the next slot\n"
    "tap tab\n"
    "wait worldmap/save 300\n"
    "idle 20\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "until worldmap/menu 1800\n"
    "  idle 5\n"
    "end\n"
    "idle 30\n"
    "log the second save deleted from the slot window (decide on the question's own no keeps it)\n"
    "tap tab\n"
    "wait worldmap/save 300\n"
    "idle 20\n"
    "tap i 1\n"
    "wait worldmap/save_delete 300\n"
    "idle 20\n"
    "tap k 1\n"
    "wait worldmap/save 300\n"
    "idle 20\n"
    "tap i 1\n"
    "wait worldmap/save_delete 300\n"
    "idle 20\n"
    "shot save_delete\n"
    "tap left 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait worldmap/save 300\n"
    "idle 20\n"
    "shot save_deleted\n"
    "tap up 1\n"
    "idle 10\n"
    "log the slot window closed with a right click, the menu's cursor turned by the wheel and back\n"
    "click 1\n"
    "wait worldmap/menu 600\n"
    "idle 30\n"
    "wheel -1\n"
    "idle 10\n"
    "wheel 1\n"
    "idle 10\n";

// From the world map's menu back to the title's menu (yes to the question);
// a mode opened by the save is announced there, its notice closed.
const char* const kBackToTitle =
    "log back to the title\n"
    "tap l\n"
    "wait worldmap/back_to_title 300\n"
    "idle 30\n"
    "tap left\n"
    "tap k\n"
    ORV_TITLE_UNLOCKS_TO_MENU;

// The tower from the title's menu (its third entry; the slot is loaded
// first), its own tutorial page (a shot: text over a picture) closed, the
// first floor chosen and fought by play to its result.
const char* const kTower =
    "log the tower: its first floor\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait title/load 600\n"
    "tap k 1\n"
    "wait title/load_confirm 600\n"
    "tap k 1\n"
    "wait tower/* 3000\n"
    "until tower/tutorial 3000\n"
    "  idle 5\n"
    "end\n"
    "idle 90\n"
    "shot tower_tutorial\n"
    "until tower/menu 3000\n"
    "  while tower/tutorial 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 10\n"
    "while tower/tutorial 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "wait tower/menu 600\n"
    "idle 40\n"
    "shot tower_floors\n"
    "tap k 1\n"
    "wait tower/char_select 600\n"
    "idle 40\n"
    "shot tower_party\n";

// A stage's tutorial page, opened by the tutorial area the party starts
// in as play begins and closed with decide (the presses that took the
// stage's loading screen and intro close it when they come after it).
const char* const kStageTutorialPage =
    "log the stage's tutorial page\n"
    "seen stage/tutorial\n"
    "while stage/tutorial 900\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n";

// The quest board from the world map's menu (its first entry) and its
// dungeon list (a shot): the first dungeon's quests, the board's own
// tutorial page (an irregular quest under the cursor) closed. The board's
// label comes once its list has come to rest (rows opened and slid, names
// faded in): the shot shows it settled.
const char* const kQuestBoard =
    "log the quest board of the first dungeon\n"
    "tap k 1\n"
    "wait worldmap/dungeon_list 300\n"
    "idle 30\n"
    "shot dungeon_list\n"
    "tap k 1\n"
    "until worldmap/quest_board 900\n"
    "  while worldmap/tutorial 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "shot quest_board\n";

// The story scene read as a player reads it: a line on, its voice heard to
// its end, the backlog opened (O) with the lines read so far (the speaker's
// lip-sync holds while it is open), scrolled up and down, a line's
// voice heard again (decide) and the backlog closed; the automatic reading
// turned on (R) for a while and off again (cancel), the message window
// hidden and shown with cancel, the read-skip (Q) and the skip (I) turned
// on and off.
const char* const kStoryReading =
    "log the backlog: lines read, scrolled, a voice heard again, closed\n"
    // The greeting's voice has ended (decide goes on only then) before the
    // line is read on.
    "idle 300\n"
    "tap k 1\n"
    "idle 240\n"
    "until story/backlog 900\n"
    "  tap o 1\n"
    "  idle 30\n"
    "end\n"
    "idle 40\n"
    "shot story_backlog\n"
    "tap up 1\n"
    "idle 20\n"
    "tap up 1\n"
    "idle 20\n"
    "tap down 1\n"
    "idle 20\n"
    "tap k 1\n"
    "idle 90\n"
    "tap l 1\n"
    "wait story/adv 300\n"
    "idle 30\n"
    "log the story's automatic reading, the window hidden, the skips\n"
    "tap r 1\n"
    "idle 240\n"
    "shot story_auto\n"
    "tap l 1\n"
    "idle 30\n"
    "tap l 1\n"
    "idle 30\n"
    "shot story_hidden\n"
    "tap l 1\n"
    "idle 30\n"
    "tap q 1\n"
    "idle 20\n"
    "tap l 1\n"
    "idle 20\n"
    "tap i 1\n"
    "idle 6\n"
    "tap l 1\n"
    "idle 20\n";

// The story's first quest ("First steps", the board's last row: the board
// lists the newest quest first) played again and lost on purpose: the party
// walks into the foes and stands among them until it falls. The first two
// story quests start over at once, with no continue question: nothing is
// pressed after the fall, so a question would hold the road until its wait
// fails. Then the quest is fought again by play to its result.
const char* const kFirstQuestRetry =
    "log the first quest again from the board (its last row)\n"
    "pointer 160 173\n"
    "idle 10\n"
    "click 0\n"
    "wait worldmap/dungeon_list 300\n"
    "pointer 0 0\n"
    "idle 30\n"
    "tap k 1\n"
    "until worldmap/quest_board 900\n"
    "  while worldmap/tutorial 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 20\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "until stage/play 9000\n"
    "  tap k\n"
    "  idle 10\n"
    "end\n"
    "log the first quest lost on purpose: it starts over at once, no question\n"
    "until stage/fight_end 12000\n"
    "  tap q 1\n"
    "  idle 20\n"
    "  hold w 40\n"
    "end\n"
    "until stage/intro 1200\n"
    "  idle 1\n"
    "end\n"
    "seen stage/continue\n"
    "log the first quest fought again after its retry\n"
    "until stage/play 1800\n"
    "  idle 5\n"
    "end\n";

// A quest played with the game pad and the mouse, as a player who picks up
// the pad at the world map: plugging it in makes the pad the input device
// (the keyboard's keys no longer count until it is unplugged). The mouse
// points at the map's quest entry and clicks it, and the first row of the
// dungeon list; the pad's stick moves the board's cursor down and back up,
// A takes the quest and the party. In the fight the window loses the focus
// and gets it back: the stage opens its pause menu before the game pauses.
// Back in the fight the drawing device is lost while a swing's effects play
// (as another program taking the card loses it) and reset, the game pausing
// meanwhile (the stage opens its pause menu, closed with B): the fight goes
// on with its effects made and drawn again.
// There the mouse clicks the exit item (the quit question, answered no with
// B) and then the close item (B closes the menu should the click miss).
// The fight is the keyboard fight's moves on the pad: the right stick turns
// the camera, LB locks on, the left stick walks, X swings, Y strikes heavy,
// LB with X asks for the form's special, RB with A for the transformation,
// the d-pad's down swaps the leader. The quest is the board's irregular one
// ("Strange tremors", where the board's first visit left the cursor): once
// its wave is down the deep's warden comes and is brought down too, and
// when the fight ends the stage's boss scene, which plays won or lost,
// brings the warden on to face the pair and plays its lines with their
// captions (some 1,700 passes), then the stage ends with the quest cleared,
// no result screen. A goes on through the map's loading screen (it takes
// no click). Back at the menu the
// window loses the focus (the game pauses) and gets it back, is minimised
// (paused again) and restored, and the pad is unplugged: the keyboard is
// the device again. The pointer is put back in the corner, off every
// clickable rectangle.
const char* const kPadAndMouseQuest =
    "log the game pad plugged in at the world map; the mouse picks the quest\n"
    "pad plug 0\n"
    "idle 20\n"
    "pointer 160 173\n"
    "idle 10\n"
    "click 0\n"
    "wait worldmap/dungeon_list 300\n"
    "idle 30\n"
    "pointer 1007 122\n"
    "idle 10\n"
    "click 0\n"
    "until worldmap/quest_board 900\n"
    "  while worldmap/tutorial 600\n"
    "    padtap a 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "log the board's cursor moved by the pad's stick, the quest taken with A\n"
    "stick left 0 -32000\n"
    "idle 2\n"
    "stick left 0 0\n"
    "idle 20\n"
    "stick left 0 32000\n"
    "idle 2\n"
    "stick left 0 0\n"
    "idle 20\n"
    "shot pad_quest_board\n"
    "until stage/play 9000\n"
    "  padtap a\n"
    "  idle 10\n"
    "end\n"
    "idle 60\n"
    "log the window loses the focus in the fight: the stage's pause menu opens\n"
    "window blur\n"
    "idle 30\n"
    "window focus\n"
    "wait stage/pause 300\n"
    "idle 70\n"
    "shot stage_pause\n"
    "log the pause menu's exit clicked: the quit question, answered no with B\n"
    "pointer 608 518\n"
    "idle 10\n"
    "click 0\n"
    "idle 40\n"
    "shot pad_quit_question\n"
    "padtap b\n"
    "idle 40\n"
    "expect stage/pause\n"
    "log the pause menu's close clicked\n"
    "pointer 608 597\n"
    "idle 10\n"
    "click 0\n"
    "idle 20\n"
    "while stage/pause 300\n"
    "  padtap b\n"
    "  idle 20\n"
    "end\n"
    "wait stage/play 300\n"
    "pointer 0 0\n"
    "log the drawing device lost mid-fight while a swing's effects play: the fight goes on, its effects drawn again\n"
    "padtap x 4\n"
    "idle 4\n"
    "device lose 20\n"
    "idle 60\n"
    "while stage/pause 600\n"
    "  padtap b\n"
    "  idle 20\n"
    "end\n"
    "wait stage/play 600\n"
    "padtap x 4\n"
    "idle 6\n"
    "shot fight_after_device_loss\n"
    "log the fight on the pad\n"
    "until stage/fight_end 12000\n"
    "  stick right 32000 0\n"
    "  idle 12\n"
    "  stick right 0 0\n"
    "  padtap lb 1\n"
    "  idle 20\n"
    "  stick left 0 32000\n"
    "  idle 36\n"
    "  stick left 0 0\n"
    "  padtap x 4\n"
    "  idle 16\n"
    "  padtap x 4\n"
    "  idle 16\n"
    "  padtap y 4\n"
    "  idle 16\n"
    "  padpress lb\n"
    "  padtap x 4\n"
    "  padrelease lb\n"
    "  idle 20\n"
    "  padpress rb\n"
    "  padtap a 4\n"
    "  padrelease rb\n"
    "  idle 30\n"
    "  padtap down 1\n"
    "  idle 30\n"
    "end\n"
    "seen event/boss_on\n"
    "while stage/fight_end 1800\n"
    "  idle 5\n"
    "end\n"
    "while stage/scene 1800\n"
    "  idle 1\n"
    "end\n"
    "expect stage/scene_enemy\n"
    "while stage/scene_enemy 1800\n"
    "  idle 1\n"
    "end\n"
    "expect stage/scene_caption\n"
    "while stage/scene* 3600\n"
    "  idle 5\n"
    "end\n"
    "log the pad's fight is won; A through the map's loading\n"
    "until worldmap/* 6000\n"
    "  padtap a\n"
    "  idle 20\n"
    "end\n"
    "while worldmap/loading_ready 600\n"
    "  padtap a\n"
    "  idle 20\n"
    "end\n"
    "while worldmap/loading 1200\n"
    "  idle 5\n"
    "end\n"
    "until worldmap/menu 3000\n"
    "  while worldmap/opening 600\n"
    "    padtap a 1\n"
    "    idle 20\n"
    "  end\n"
    "  while worldmap/tutorial 600\n"
    "    padtap a 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 30\n"
    "log the window loses the focus and gets it back, is minimised and restored\n"
    "window blur\n"
    "idle 60\n"
    "window focus\n"
    "idle 90\n"
    "window minimise\n"
    "idle 60\n"
    "window restore\n"
    "idle 90\n"
    "wait worldmap/menu 300\n"
    "log the input device: the keyboard chosen from the configuration, the pad still plugged in\n"
    "pointer 160 440\n"
    "idle 10\n"
    "padtap a 1\n"
    "wait worldmap/config 300\n"
    "idle 90\n"
    "padtap rb 1\n"
    "idle 40\n"
    "padtap rb 1\n"
    "idle 40\n"
    "padtap rb 1\n"
    "idle 40\n"
    "padtap right 1\n"
    "idle 30\n"
    "shot config_device_keyboard\n"
    "log the keyboard's keys count: cancel leaves, yes keeps the change\n"
    "tap l 1\n"
    "idle 40\n"
    "tap k 1\n"
    "wait worldmap/menu 600\n"
    "idle 30\n"
    "log the game pad chosen again from the configuration (its device page)\n"
    "tap k 1\n"
    "wait worldmap/config 300\n"
    "idle 90\n"
    "tap right 1\n"
    "idle 30\n"
    "log the pad's key page: X given to the first action's second slot, the swap taken, the defaults back\n"
    "padtap rb 1\n"
    "idle 40\n"
    "padtap right 1\n"
    "idle 10\n"
    "padtap a 1\n"
    "idle 20\n"
    "padtap x 4\n"
    "idle 40\n"
    "padtap a 1\n"
    "idle 40\n"
    "padtap up 1\n"
    "idle 10\n"
    "padtap a 1\n"
    "idle 30\n"
    "padtap left 1\n"
    "idle 10\n"
    "padtap a 1\n"
    "idle 40\n"
    "log the pad's buttons count again: back to the first page, B leaves, A keeps the change\n"
    "padtap lb 1\n"
    "idle 40\n"
    "padtap lb 1\n"
    "idle 40\n"
    "padtap lb 1\n"
    "idle 40\n"
    "padtap lb 1\n"
    "idle 40\n"
    "padtap b 1\n"
    "idle 40\n"
    "padtap a 1\n"
    "wait worldmap/menu 600\n"
    "pointer 0 0\n"
    "idle 30\n"
    "log the pad unplugged: the keyboard again\n"
    "pad unplug 0\n"
    "pointer 0 0\n"
    "idle 30\n";
#undef ORV_FIGHT_OVER

// The screen size changed from the configuration and changed back, as a
// player tries a bigger window: the pointer moves the map's cursor onto its
// configuration entry, decide opens it, the page key goes to the display
// page, the size row steps one size up, and leaving keeps the change (yes,
// the question's first answer): the window takes the new size and the
// device is reset for it, the game pausing meanwhile. The configuration
// opens again on the page it was left at: there the size steps back down,
// kept the same way.
const char* const kScreenSizeChange =
    "log the screen size one step up from the configuration, kept\n"
    "pointer 160 440\n"
    "idle 10\n"
    "tap k 1\n"
    "wait worldmap/config 300\n"
    "idle 90\n"
    "tap r 1\n"
    "idle 40\n"
    "tap r 1\n"
    "idle 40\n"
    "tap right 1\n"
    "idle 30\n"
    "tap l 1\n"
    "idle 40\n"
    "tap k 1\n"
    "wait worldmap/menu 600\n"
    "idle 60\n"
    "shot screen_size_up\n"
    "log the screen size back down, kept\n"
    "tap k 1\n"
    "wait worldmap/config 300\n"
    "idle 90\n"
    "tap left 1\n"
    "idle 30\n"
    "tap l 1\n"
    "idle 40\n"
    "tap k 1\n"
    "wait worldmap/menu 600\n"
    "pointer 0 0\n"
    "idle 60\n";

// Where the short road (the road's first stretch, played in the window for
// its shots and by slow builds) ends.
const char* const kShortRoadEnd = "# the short road ends here\n";

// Back from a submenu of the world map to its main menu with cancel.
const char* const kBackToMenu =
    "until worldmap/menu 900\n"
    "  tap l\n"
    "  idle 40\n"
    "end\n"
    "idle 20\n";

// The VS mode from the title's menu (its second entry; the slot is loaded
// first): the title card and the VS tutorial page, the lowest difficulty,
// entrants placed by hand, the first fighter for the player and the second
// fighter in every other slot, so that the player's opponent is a fighter
// the demo has. The computer fights of the first two rounds are watched
// (each winner's walk closed with decide) up to the player's VS card.
const char* const kVsToMatch =
    "log the VS mode: the title card\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait title/load 600\n"
    "tap k 1\n"
    "wait title/load_confirm 600\n"
    "tap k 1\n"
    "wait vs/* 3000\n"
    "until vs/difficulty 3000\n"
    "  while vs/loading_ready 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while vs/title_card 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while vs/tutorial 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 30\n"
    "log the VS difficulty, the way entrants are chosen, the player's fighter\n"
    "tap k 1\n"
    "wait vs/method 600\n"
    "idle 10\n"
    "tap k 1\n"
    "wait vs/own_pick 600\n"
    "idle 60\n"
    "shot vs_select\n"
    "tap k 1\n"
    "wait vs/entrant_pick 600\n"
    "log the entrants: the second fighter in every free slot\n"
    "tap right 1\n"
    "idle 10\n"
    "until vs/start 6000\n"
    "  while vs/entrant_pick 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while vs/place 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 10\n"
    "log start the tournament; the first rounds' computer fights\n"
    "tap k 1\n"
    "until vs/vs_card 6000\n"
    "  while vs/talk 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while vs/path 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 90\n"
    "shot vs_card\n"
    "log the player's match\n";

// One round of a VS fight, played as a person would in the closed arena:
// the last swing let finish (a turn is refused while it lasts), the camera
// turned until the opponent stands ahead in the view, a press of
// the lock-on button turns the fighter to the opponent and the camera
// behind it, a short run closes in (a long one would run past the opponent
// into the wall), a second lock-on aims again, and three blows.
#define ORV_VS_ROUND(indent, walk) \
    indent "idle 30\n"            \
    indent "aim numpad6 60\n"     \
    indent "tap q 1\n"            \
    indent "idle 20\n"            \
    indent walk                   \
    indent "tap q 1\n"            \
    indent "idle 6\n"             \
    indent "tap i 4\n"            \
    indent "idle 16\n"            \
    indent "tap i 4\n"            \
    indent "idle 16\n"            \
    indent "tap i 4\n"
#define ORV_VS_FIGHT_ROUND(indent) ORV_VS_ROUND(indent, "hold w 10\n")

// The same round where the opponent may stand anywhere in the arena (the
// drawn tournament's matches): the walk goes up to the opponent, however
// far, rather than a short run.
#define ORV_VS_SEEK_ROUND(indent) ORV_VS_ROUND(indent, "seek 60 150\n")

// The VS match fought by play, to the VS result screen.
const char* const kVsMatch =
    "log the VS fight\n"
    "until stage/fight_end 12000\n"
    ORV_VS_FIGHT_ROUND("  ")
    "end\n"
    "log the VS fight is won\n"
    "until vs/result 3000\n"
    "  idle 5\n"
    "end\n"
    "idle 60\n"
    "shot vs_result\n";

// A won match leads on through the tournament: the result closed, the
// computer fights of the next rounds watched, up to the player's second
// match. That one is given up from the pause menu (the pause button, tab;
// its fifth item; its question asks no first, so left, then yes), which
// brings the VS menu back at its after-tournament menu; its first entry,
// yes to the question (yes first), goes back to the title.
const char* const kVsNextRounds =
    "log the VS result closed; the next rounds up to the player's next match\n"
    "until vs/vs_card 9000\n"
    "  while vs/result 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while vs/talk 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while vs/path 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 30\n";

const char* const kVsRetire =
    "log the next match given up from the pause menu\n"
    "idle 60\n"
    "tap tab 1\n"
    "wait stage/pause 300\n"
    "idle 20\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait stage/pause_question 300\n"
    "idle 10\n"
    "tap left 1\n"
    "idle 10\n"
    "tap k 1\n"
    "log the VS menu's after-tournament menu: back to the title\n"
    "until vs/after 6000\n"
    "  while vs/loading_ready 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 30\n"
    "shot vs_after\n"
    "tap k 1\n"
    "wait vs/question 300\n"
    "idle 10\n"
    "tap k 1\n"
    ORV_TITLE_UNLOCKS_TO_MENU;

// The VS mode's slot loaded from the title's menu (the entry already
// chosen), its loading screen and title card closed, up to the difficulty.
#define ORV_VS_LOAD_TO_DIFFICULTY      \
    "tap k 1\n"                        \
    "wait title/load 600\n"            \
    "tap k 1\n"                        \
    "wait title/load_confirm 600\n"    \
    "tap k 1\n"                        \
    "wait vs/* 3000\n"                 \
    "until vs/difficulty 3000\n"       \
    "  while vs/loading_ready 600\n"   \
    "    tap k 1\n"                    \
    "    idle 20\n"                    \
    "  end\n"                          \
    "  while vs/title_card 600\n"      \
    "    tap k 1\n"                    \
    "    idle 20\n"                    \
    "  end\n"                          \
    "  idle 5\n"                       \
    "end\n"

// A page of a VS scene turned once its line has been typed out, and the
// next line's voice heard (after the portraits' moves between the two);
// the scene's last page closed, up to the scene's end (the label leaves
// vs/adv).
#define ORV_VS_SCENE_NEXT_LINE(CUE) \
    "idle 240\n"                    \
    "tap k 1\n"                     \
    "idle 150\n"                    \
    "expect vs/adv\n"               \
    "seen voice/ADV_VOICE/" CUE "\n"

#define ORV_VS_SCENE_CLOSE \
    "while vs/adv 3000\n"  \
    "  tap k 1\n"          \
    "  idle 40\n"          \
    "end\n"

// A second tournament with its entrants drawn at random (the method menu's
// second entry), fought by play to the champion: each round's VS card and
// fight, the result screens, the computer fights' talk and the winners'
// walks closed with decide. The champion screen and the champion's talk are
// closed with decide too (and the notices of what the win unlocked: the
// chapter's reward accessory and a cheat); the champion's story scene (the
// twins at the arena) is read page by page, each line's voice heard in
// turn, and closed; the save question after it is answered yes, the game
// is saved over the slot the mode loaded, and the VS mode goes back to the
// title.
const char* const kVsChampion =
    "log the VS mode again: entrants drawn at random\n"
    "idle 30\n"
    "tap down 1\n"
    "idle 10\n"
    ORV_VS_LOAD_TO_DIFFICULTY
    "idle 30\n"
    "tap k 1\n"
    "wait vs/method 600\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait vs/own_pick 600\n"
    "idle 20\n"
    "tap k 1\n"
    "wait vs/random 600\n"
    "idle 60\n"
    "shot vs_random\n"
    "tap k 1\n"
    "wait vs/start 600\n"
    "idle 10\n"
    "log start the drawn tournament and play it to the champion\n"
    "tap k 1\n"
    "until vs/champion 90000\n"
    "  while vs/vs_card 600\n"
    "    idle 30\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while vs/result 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while vs/talk 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while vs/path 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while stage/intro 1800\n"
    "    tap k 1\n"
    "    idle 10\n"
    "  end\n"
    "  while stage/continue* 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while stage/play 12000\n"
    ORV_VS_SEEK_ROUND("    ")
    "  end\n"
    "  idle 5\n"
    "end\n"
    "log the champion\n"
    "idle 90\n"
    "shot vs_champion\n"
    "tap k 1\n"
    "wait vs/talk 3000\n"
    "idle 15\n"
    "shot vs_champion_talk\n"
    "log the champion's two lines heard to their end\n"
    "seen vs/talk\n"
    "idle 300\n"
    "seen voice/SYS_VOICE/6\n"
    "until vs/menu_busy 3000\n"
    "  while vs/talk 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while vs/question 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "log the champion's story scene: the twins at the arena, paged line by line\n"
    "until vs/adv 3000\n"
    "  idle 5\n"
    "end\n"
    "idle 150\n"
    "expect vs/adv\n"
    "shot vs_champion_scene\n"
    "seen voice/ADV_VOICE/lina_007\n"
    ORV_VS_SCENE_NEXT_LINE("mia_015")
    ORV_VS_SCENE_NEXT_LINE("lina_008")
    ORV_VS_SCENE_CLOSE
    "log the save question after the champion: yes, into the slot the mode loaded\n"
    "wait vs/question 3000\n"
    "idle 30\n"
    "shot vs_save_question\n"
    "tap k 1\n"
    "wait vs/save 600\n"
    "until title/* 1800\n"
    "  while vs/save 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  while vs/save_confirm 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    ORV_TITLE_UNLOCKS_TO_MENU;

// A third tournament at the highest difficulty, where the opponent closes
// in and strikes (tools/enemy_scene_writer.h): the setup menu opened from
// the VS menu (I) and left, entrants drawn at random, the start question
// cancelled back to them (they stay as drawn) and taken, the
// computer fights watched up to the player's match, and there the player
// stands still until the opponent wins. A lost VS fight asks no continue
// question: the result screen shows the loss, the lost match's scene plays
// (the player's beaten fighter named, Mia's word after it and Lina's
// answer, each voice heard in turn: a seen line on its first page starts
// the count of voices from there), and the VS menu comes back at its
// after-tournament menu. Its second entry starts the same tournament
// over (the match is lost once more), its third goes back to the top menu,
// whose cancel and yes to the question lead back to the title.
#define ORV_VS_TO_PLAYER_MATCH           \
    "until stage/play 30000\n"           \
    "  while vs/vs_card 600\n"           \
    "    idle 30\n"                      \
    "    tap k 1\n"                      \
    "    idle 20\n"                      \
    "  end\n"                            \
    "  while vs/talk 600\n"              \
    "    tap k 1\n"                      \
    "    idle 20\n"                      \
    "  end\n"                            \
    "  while vs/path 600\n"              \
    "    tap k 1\n"                      \
    "    idle 20\n"                      \
    "  end\n"                            \
    "  while stage/intro 1800\n"         \
    "    tap k 1\n"                      \
    "    idle 10\n"                      \
    "  end\n"                            \
    "  idle 5\n"                         \
    "end\n"

#define ORV_VS_MATCH_LOST(SHOT)                                           \
    "until stage/fight_end 12000\n"                                       \
    "  idle 10\n"                                                         \
    "end\n"                                                               \
    "wait stage/continue 600\n"                                           \
    "until vs/result_lost 3000\n"                                         \
    "  idle 5\n"                                                          \
    "end\n"                                                               \
    "idle 30\n"                                                           \
    "expect vs/result_lost\n"                                             \
    "tap k 1\n"                                                           \
    "log the lost match's scene: the beaten fighter named, Mia's word, Lina's answer\n" \
    "until vs/adv 3000\n"                                                 \
    "  idle 5\n"                                                          \
    "end\n"                                                               \
    "idle 120\n"                                                          \
    "expect vs/adv\n"                                                     \
    SHOT                                                                  \
    "seen vs/adv\n"                                                       \
    ORV_VS_SCENE_NEXT_LINE("mia_016")                                     \
    ORV_VS_SCENE_NEXT_LINE("lina_009")                                    \
    ORV_VS_SCENE_CLOSE                                                    \
    "until vs/after 6000\n"                                               \
    "  while vs/loading_ready 600\n"                                      \
    "    tap k 1\n"                                                       \
    "    idle 20\n"                                                       \
    "  end\n"                                                             \
    "  idle 5\n"                                                          \
    "end\n"                                                               \
    "idle 30\n"

const char* const kVsLost =
    "log the VS mode at its highest difficulty, entrants drawn at random\n"
    "idle 30\n"
    "tap down 1\n"
    "idle 10\n"
    ORV_VS_LOAD_TO_DIFFICULTY
    "idle 30\n"
    "log the setup menu from the VS menu (I), left with cancel\n"
    "tap i 1\n"
    "wait vs/setup 600\n"
    "idle 30\n"
    "until vs/difficulty 3000\n"
    "  tap l 1\n"
    "  idle 40\n"
    "end\n"
    "idle 30\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait vs/method 600\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait vs/own_pick 600\n"
    "idle 20\n"
    "tap k 1\n"
    "wait vs/random 600\n"
    "idle 20\n"
    "tap k 1\n"
    "wait vs/start 600\n"
    "log the start question cancelled back to the drawn entrants, then taken\n"
    "idle 20\n"
    "tap l 1\n"
    "wait vs/random 600\n"
    "idle 20\n"
    "tap k 1\n"
    "wait vs/start 600\n"
    "idle 10\n"
    "log start the tournament; the computer fights up to the player's match\n"
    "tap k 1\n" ORV_VS_TO_PLAYER_MATCH
    "log the player's match, lost: the result shows the loss, the lost match's scene, the after-tournament menu\n"
    ORV_VS_MATCH_LOST("shot vs_lost_scene\n")
    "shot vs_after_lost\n"
    "log the same tournament started over from the after-tournament menu\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n" ORV_VS_TO_PLAYER_MATCH
    "log the player's match lost once more\n"
    ORV_VS_MATCH_LOST("")
    "log back to the VS top menu from the after-tournament menu\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "until vs/difficulty 3000\n"
    "  idle 5\n"
    "end\n"
    "idle 30\n"
    "log the top menu cancelled, yes to the question: back to the title\n"
    "tap l 1\n"
    "wait vs/question 300\n"
    "idle 10\n"
    "tap k 1\n"
    ORV_TITLE_UNLOCKS_TO_MENU;

// The configuration from the world map's menu (its cursor on it), every tab
// in turn with the page keys: each row of the sound and camera, game and
// display pages stepped there and back, the last row's reset asked and
// answered with its default (no); the input device; on the key page a second key given to the
// first action (P), the second action's second slot asked for a key the
// first action holds (W: the swap question, answered yes), the list scrolled
// by the wheel and the cursor keys, and its reset entry answered yes (the
// default keys back); on the voice page each group switched off and on again
// and its reset asked (no). Nothing is left changed, so leaving asks no
// question whether to keep the changes.
//
// The rows are stepped right and back left; the first iLeftFirst rows, on
// their highest value, left and back right instead, so that they too end
// where they began.
std::string ConfigRowSweep(int iRows, int iLeftFirst = 0)
{
    std::string s;
    for (int i = 0; i < iRows; ++i) {
        const char* pszFirst = i < iLeftFirst ? "left" : "right";
        const char* pszBack = i < iLeftFirst ? "right" : "left";
        s += std::string("tap ") + pszFirst + " 1\n"
             "idle 8\n"
             "tap " + pszBack + " 1\n"
             "idle 8\n"
             "tap down 1\n"
             "idle 8\n";
    }
    return s;
}

// The reset row's question (the page's last row), asked and answered with
// its default, no: the settings stay as the road set them (the pages' own
// tests answer yes and check the defaults).
const char* const kConfigResetAsked =
    "tap k 1\n"
    "idle 30\n"
    "tap k 1\n"
    "idle 40\n";

// The key page's reset question answered yes (the cursor moved from the
// default, no, to yes).
const char* const kConfigResetAnsweredYes =
    "tap k 1\n"
    "idle 30\n"
    "tap left 1\n"
    "idle 10\n"
    "tap k 1\n"
    "idle 40\n";

const char* const kConfigNextTab =
    "tap r 1\n"
    "idle 40\n";

std::string ConfigPagesText()
{
    std::string s =
        "log the configuration's pages, one by one\n"
        "tap k 1\n"
        "wait worldmap/config 300\n"
        "idle 90\n"
        "log the sound and camera page\n";
    // The four volumes are full (100).
    s += ConfigRowSweep(8, 4);
    s += kConfigResetAsked;
    s += kConfigNextTab;
    s += "log the game page\n";
    s += ConfigRowSweep(6);
    s += kConfigResetAsked;
    s += kConfigNextTab;
    s += "log the display page\n";
    s += ConfigRowSweep(2);
    s += "shot config_video\n";
    s += kConfigResetAsked;
    s += kConfigNextTab;
    s += "log the input device page\n"
         "tap right 1\n"
         "idle 20\n"
         "tap left 1\n"
         "idle 20\n";
    s += kConfigNextTab;
    // A captured key stays held a few passes, as a player's press does: the
    // page waits for its release before it takes the next key.
    s += "log the key page: a second key, a swap, the wheel, the defaults\n"
         "tap right 1\n"
         "idle 10\n"
         "tap k 1\n"
         "idle 20\n"
         "tap p 4\n"
         "idle 30\n"
         "tap down 1\n"
         "idle 10\n"
         "tap k 1\n"
         "idle 20\n"
         "tap w 4\n"
         "idle 40\n"
         "shot config_key_swap\n"
         "tap k 1\n"
         "idle 40\n"
         "wheel -1\n"
         "idle 10\n"
         "wheel 1\n"
         "idle 10\n";
    for (int i = 0; i < 10; ++i) {
        s += "tap down 1\n"
             "idle 6\n";
    }
    s += "shot config_keys\n";
    // Back up to the first row, and up once more to the reset entry, whose
    // question is answered yes: the second key and the swap are undone, the
    // keys are the defaults again.
    for (int i = 0; i < 12; ++i) {
        s += "tap up 1\n"
             "idle 6\n";
    }
    s += kConfigResetAnsweredYes;
    s += kConfigNextTab;
    s += "log the voice page\n";
    s += ConfigRowSweep(11);
    s += "wheel -1\n"
         "idle 10\n"
         "wheel 1\n"
         "idle 10\n"
         "shot config_voices\n";
    s += kConfigResetAsked;
    s += kConfigNextTab;
    // Every other page's rows were stepped there and back and the keys are
    // the defaults they were on entry: nothing is changed, so one cancel
    // leaves with no question whether to keep the changes.
    s += "log leave the configuration: nothing changed, no question\n"
         "tap l 1\n"
         "wait worldmap/menu 300\n";
    return s;
}

// The setup menu's other pages from the world map's menu, its cursor on the
// configuration (the sixth entry): up to the setup menu (the third). The
// command list for the first character: its pages, the transformed form,
// the next and previous character. Each page's own tutorial page is closed
// when it opens (a pass after the page has come to rest: the road looks for
// it once more).
const char* const kSetupCommandList =
    "log the setup menu's command list\n"
    "tap up 1\n"
    "idle 10\n"
    "tap up 1\n"
    "idle 10\n"
    "tap up 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait worldmap/setup 300\n"
    "idle 60\n"
    "while worldmap/tutorial 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "tap down 1\n"
    "idle 10\n"
    "until worldmap/setup_chara 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "until worldmap/commands* 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "until worldmap/commands 600\n"
    "  while worldmap/tutorial 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 20\n"
    "while worldmap/tutorial 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "wait worldmap/commands 300\n"
    "idle 20\n"
    "tap down 1\n"
    "idle 20\n"
    "tap down 1\n"
    "idle 20\n"
    "tap up 1\n"
    "idle 20\n"
    "log the command list: the transformed form\n"
    "tap i 1\n"
    "idle 30\n"
    "shot setup_commands\n"
    "log the command list: the next character and back\n"
    "tap r 1\n"
    "idle 10\n"
    "wait worldmap/commands 600\n"
    "idle 20\n"
    "tap q 1\n"
    "idle 10\n"
    "wait worldmap/commands 600\n"
    "idle 20\n"
    "tap l 1\n"
    "wait worldmap/setup 600\n"
    "idle 30\n";

// The rank list (the setup menu's third command) for the first character:
// down the partners past the three rows shown, a pair's talks (the first
// one heard line by line to its end, the next ones cut short), the rank's
// bonus notice, the next and previous character, the page's tutorial asked
// again, then back to the setup menu.
const char* const kSetupLilyRank =
    "log the setup menu's rank list\n"
    "tap down 1\n"
    "idle 10\n"
    "until worldmap/setup_chara 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "until worldmap/lily* 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "until worldmap/lily 600\n"
    "  while worldmap/tutorial 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 20\n"
    "while worldmap/tutorial 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "wait worldmap/lily 300\n"
    "idle 20\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "tap up 1\n"
    "idle 15\n"
    "shot setup_lily\n"
    "log the rank list: the pair's talks, the first heard to its end\n"
    "seen worldmap/lily\n"
    "tap o 1\n"
    "idle 360\n"
    "seen voice/SYS_VOICE/4\n"
    "tap o 1\n"
    "idle 30\n"
    "tap k 1\n"
    "idle 30\n"
    "tap k 1\n"
    "idle 20\n"
    "log the rank list: the rank's bonus\n"
    "tap i 1\n"
    "wait worldmap/lily_notice 300\n"
    "idle 30\n"
    "shot setup_lily_bonus\n"
    "tap k 1\n"
    "wait worldmap/lily 300\n"
    "idle 20\n"
    "log the rank list: the next character and back, the list wrapped\n"
    "tap r 1\n"
    "idle 30\n"
    "tap q 1\n"
    "idle 30\n"
    "tap up 1\n"
    "idle 15\n"
    "tap up 1\n"
    "idle 15\n"
    "tap up 1\n"
    "idle 15\n"
    "tap up 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "tap h 1\n"
    "idle 10\n"
    "while worldmap/tutorial 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "wait worldmap/lily 300\n"
    "tap l 1\n"
    "wait worldmap/setup 600\n"
    "idle 30\n";

// The medal collection (the setup menu's fourth command): around the grid,
// past its two rows shown and wrapped both ways, then the first medal (the brutes the quests
// fought) opened on its reward screen: its levels, a claim its count does
// not reach yet, the next obtained medal (the casters') and back; then back
// to the grid and the setup menu.
const char* const kSetupMedals =
    "log the setup menu's medal collection\n"
    "tap down 1\n"
    "idle 10\n"
    "until worldmap/medals* 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "until worldmap/medals 600\n"
    "  while worldmap/tutorial 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 20\n"
    "while worldmap/tutorial 600\n"
    "  tap k 1\n"
    "  idle 20\n"
    "end\n"
    "wait worldmap/medals 300\n"
    "idle 20\n"
    "tap right 1\n"
    "idle 15\n"
    "tap right 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "tap left 1\n"
    "idle 15\n"
    "tap left 1\n"
    "idle 15\n"
    "tap left 1\n"
    "idle 15\n"
    "tap r 1\n"
    "idle 15\n"
    "tap q 1\n"
    "idle 15\n"
    "tap r 1\n"
    "idle 30\n"
    "shot setup_medals\n"
    "log the medal collection: the first medal's rewards\n"
    "tap k 1\n"
    "until worldmap/medal_rewards 600\n"
    "  idle 5\n"
    "end\n"
    "idle 20\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "tap up 1\n"
    "idle 15\n"
    "tap up 1\n"
    "idle 15\n"
    "tap k 1\n"
    "idle 15\n"
    "shot setup_medal_rewards\n"
    "tap r 1\n"
    "idle 30\n"
    "tap q 1\n"
    "idle 30\n"
    "tap l 1\n"
    "until worldmap/medals 600\n"
    "  idle 5\n"
    "end\n"
    "idle 20\n"
    "tap l 1\n"
    "wait worldmap/setup 600\n"
    "idle 30\n";

// The stage's view mode from its pause menu (the pause button, tab; down to
// the viewer, decide): the world holds still and the camera behind the
// leader looks at it from its pause view's distance, which the leader's
// place at the floor's start puts beyond the field's border wall. The
// camera is turned a little (the right stick's key, numpad 6) and shot;
// cancel goes back to the pause menu, and cancel again to the fight.
const char* const kStageViewer =
    "log the stage's pause menu: the viewer, the camera turned round the leader\n"
    "wait stage/play 300\n"
    "idle 10\n"
    "tap tab 1\n"
    "wait stage/pause 300\n"
    "idle 30\n"
    "tap down 1\n"
    "idle 15\n"
    "tap k 1\n"
    "wait stage/view 300\n"
    "idle 20\n"
    "hold numpad6 12\n"
    "idle 20\n"
    "expect stage/view\n";
const char* const kStageViewerBack =
    "tap l 1\n"
    "wait stage/pause 300\n"
    "idle 20\n"
    "while stage/pause 300\n"
    "  tap l 1\n"
    "  idle 20\n"
    "end\n"
    "wait stage/play 300\n";

// The tower's first floor: first a look at the party in the stage's view
// mode (above), then lost, as a player new to its foes who walks up to
// them (locked on) and only stands there until the party falls: the
// continue question comes up over the party revived at the floor's
// continue point, the fixed camera looking at it from behind and above.
// Its cursor goes from yes to no and back (it wraps both ways).
// The costume break under the foes' blows: the break's scene holds the
// captured screen as a still for some 60 passes, then the cut-in frames
// that captured moment until the scene ends (the shot falls in it). The
// leader keeps walking on (w held two passes at a time, so the scene's start
// is seen at once).
const char* const kCostumeBreakCutIn =
    "until stage/scene 12000\n"
    "  hold w 2\n"
    "end\n"
    "idle 65\n";

std::string TowerLossText(bool bShot)
{
    std::string s;
    if (bShot) {
        s += kStageViewer;
        s += "shot tower_view\n";
        s += kStageViewerBack;
    }
    s += "log the tower's first floor lost: the party walks into the foes and stands among them until it falls\n";
    if (bShot) {
        s += "log the first blows break the leader's costume: the cut-in shows the captured moment\n"
             "tap q 1\n"
             "idle 20\n";
        s += kCostumeBreakCutIn;
        s += "shot tower_cutin\n";
    }
    // The floor's glow over the fallen party: begun once the party is down
    // (the seen line before the walk forgets the passes before it).
    s += "seen stage/*\n"
         "until stage/continue* 12000\n"
         "  tap q 1\n"
         "  idle 20\n"
         "  hold w 40\n"
         "end\n"
         "seen event/Effect0\n"
        "log the continue question: yes under the cursor, then no, then yes again\n"
        "wait stage/continue_yes 900\n"
        "idle 30\n";
    if (bShot) {
        s += "shot stage_continue\n";
    }
    s += "tap right 1\n"
         "idle 20\n"
         "expect stage/continue_no\n"
         "tap right 1\n"
         "idle 20\n"
         "expect stage/continue_yes\n"
         "tap left 1\n"
         "idle 20\n"
         "expect stage/continue_no\n"
         "tap left 1\n"
         "idle 20\n"
         "expect stage/continue_yes\n";
    return s;
}

// The first loss given up (no): the leader's give-up line, and the tower's
// floor list again; the first floor chosen once more.
const char* const kTowerGiveUp =
    "log no: the party gives up, back to the tower's floors\n"
    "tap right 1\n"
    "idle 20\n"
    "expect stage/continue_no\n"
    "tap k 1\n"
    "idle 10\n"
    "expect stage/continue\n"
    "until tower/menu 6000\n"
    "  while tower/loading_ready 600\n"
    "    tap k 1\n"
    "    idle 20\n"
    "  end\n"
    "  idle 5\n"
    "end\n"
    "idle 30\n"
    "log the first floor once more\n"
    "tap k 1\n"
    "wait tower/char_select 600\n";

// The second loss continued (yes): the floor starts over from its intro and
// is fought by play to its result.
const char* const kTowerContinue =
    "log yes: the floor starts over\n"
    "tap k 1\n"
    "idle 10\n"
    "expect stage/continue\n"
    "wait stage/intro 900\n";

// The tower's floor list before its first climb: back from the floor
// choice to the list, the cursor moved up past the floors that can be
// reached (the first ten), which opens the floor-50 report; down leaves it,
// and the first floor is chosen again.
std::string TowerReportText()
{
    std::string s =
        "log the tower's floor-50 report: the cursor past the floors in reach\n"
        "tap l 1\n"
        "wait tower/menu 600\n"
        "idle 20\n";
    s += Steps("up", 10);
    s += "until tower/report 900\n"
         "  idle 5\n"
         "end\n"
         "idle 60\n"
         "shot tower_report\n"
         "tap down 1\n"
         "wait tower/menu 900\n"
         "idle 20\n";
    s += Steps("down", 9);
    s += "tap k 1\n"
         "wait tower/char_select 600\n";
    return s;
}

// The content switches from the title's menu (its fifth entry): down the
// seven rows and round to the first, whose content the demo set installs:
// switched off and on again; cancel closes the panel, and the menu's cursor
// goes back to its first entry.
std::string TitleContentText()
{
    std::string s =
        "log the title's content switches\n"
        "idle 20\n";
    s += Steps("down", 4);
    s += "tap k 1\n"
         "wait title/content 600\n"
         "idle 30\n";
    s += Steps("down", 7);
    s += "tap right 1\n"
         "idle 20\n"
         "shot title_content\n"
         "tap right 1\n"
         "idle 20\n"
         "tap l 1\n"
         "wait title/menu 600\n"
         "idle 20\n";
    s += Steps("up", 4);
    return s;
}

// A story scene chosen on the world map read through with decide, its
// loading screen and the fresh map's loading screen and notices closed,
// until the map's menu takes input again.
#define ORV_SCENE_TO_FRESH_MAP               \
    "until worldmap/menu 3000\n"             \
    "  while story/* 1800\n"                 \
    "    tap k 1\n"                          \
    "    idle 20\n"                          \
    "  end\n"                                \
    "  while worldmap/loading_ready 600\n"   \
    "    tap k 1\n"                          \
    "    idle 20\n"                          \
    "  end\n"                                \
    "  while worldmap/opening 600\n"         \
    "    tap k 1\n"                          \
    "    idle 20\n"                          \
    "  end\n"                                \
    "  idle 5\n"                             \
    "end\n"                                  \
    "idle 20\n"

// From the world map's menu, its cursor on the setup menu: the cities (the
// second entry), the list's first city (the capital) open with its NEW mark
// since the first quest was cleared, chosen: its town event read through
// to its end; then, on the fresh map, the cities again with the capital
// locked (decide refused, the list stays), left with cancel, the cursor
// back on the setup menu.
const char* const kCapitalVisit =
    "log the world map's cities: the capital's town event\n"
    "tap up 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait worldmap/city_new 300\n"
    "idle 60\n"
    "expect worldmap/city_new\n"
    "shot worldmap_city_new\n"
    "tap k 1\n"
    "wait story/adv 1800\n"
    "idle 120\n"
    "expect story/adv\n"
    "shot story_city\n"
    ORV_SCENE_TO_FRESH_MAP
    "log the capital locked again\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait worldmap/cities 300\n"
    "idle 60\n"
    "tap k 1\n"
    "idle 30\n"
    "expect worldmap/cities\n"
    "shot worldmap_city_locked\n"
    "until worldmap/menu 900\n"
    "  tap l\n"
    "  idle 40\n"
    "end\n"
    "idle 20\n"
    "tap down 1\n"
    "idle 10\n";

// From the world map's menu, its cursor on the setup menu: the cities (the
// second entry), their list stepped down and up, and the tutorial list (the
// fifth entry) stepped through, its first row's page (pictures alone)
// opened, turned and read to its end, each left with cancel.
const char* const kWorldCitiesAndTutorials =
    "log the world map's cities\n"
    "tap up 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait worldmap/cities 300\n"
    "idle 60\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "shot worldmap_cities\n"
    "tap up 1\n"
    "idle 15\n"
    "tap up 1\n"
    "idle 15\n"
    "log the news: Aster's third report, opened by the story's epilogue\n"
    "tap up 1\n"
    "idle 15\n"
    "tap k 1\n"
    "wait worldmap/news 600\n"
    "idle 30\n"
    "shot worldmap_news\n"
    "tap k 1\n"
    "wait worldmap/news_list 300\n"
    "idle 20\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "shot worldmap_news_list\n"
    "tap k 1\n"
    "wait story/adv 1800\n"
    "idle 120\n"
    "shot story_news\n"
    ORV_SCENE_TO_FRESH_MAP
    "seen voice/ADV_VOICE/news_002\n"
    "# back on a fresh map, the cursor on its first entry: the cities, and\n"
    "# from their first entry up to the news\n"
    "log the news: Mia's first report, opened by reading Aster's third\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait worldmap/cities 300\n"
    "idle 60\n"
    "tap up 1\n"
    "idle 15\n"
    "tap k 1\n"
    "wait worldmap/news 600\n"
    "idle 30\n"
    "# Mia, next to Aster in the top row; her first report\n"
    "tap right 1\n"
    "idle 15\n"
    "tap k 1\n"
    "wait worldmap/news_list 300\n"
    "idle 20\n"
    "tap k 1\n"
    "wait story/adv 1800\n"
    "idle 60\n"
    "expect story/adv\n"
    ORV_SCENE_TO_FRESH_MAP
    "seen voice/ADV_VOICE/news_009\n"
    "# back on a fresh map, the cursor on its first entry: on to the cities'\n"
    "tap down 1\n"
    "idle 10\n"
    "log the world map's tutorial list\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap down 1\n"
    "idle 10\n"
    "tap k 1\n"
    "wait worldmap/tutorials 300\n"
    "idle 60\n"
    "tap down 1\n"
    "idle 15\n"
    "tap down 1\n"
    "idle 15\n"
    "shot worldmap_tutorials\n"
    "tap up 1\n"
    "idle 15\n"
    "tap up 1\n"
    "idle 15\n"
    "log the list's first page: its pictures turned, then closed\n"
    "tap k 1\n"
    "wait worldmap/tutorial 300\n"
    "idle 90\n"
    "tap right 1\n"
    "idle 3\n"
    "shot tutorial_turn\n"
    "idle 40\n"
    "shot tutorial_picture\n"
    "until worldmap/tutorials 900\n"
    "  tap k 1\n"
    "  idle 30\n"
    "end\n"
    "idle 30\n";

// The title's opening movie played by the title itself when it is left
// alone, in exclusive full screen. Right after the screen size's change:
// the configuration (the pointer on the sixth entry) opens again on its
// display page with the cursor on the size, the screen mode (the next row)
// is stepped from a window to full screen, and the change kept (yes to the
// question when leaving). Then the window is minimised, as a player who
// switches to another program: full screen is given up and the device is
// lost (the game pauses) until the window is restored and the device reset.
const char* const kFullScreenFromMap =
    "log full screen from the world map's configuration\n"
    "pointer 160 440\n"
    "idle 10\n"
    "pointer 0 0\n"
    "idle 10\n"
    "tap k 1\n"
    "wait worldmap/config 300\n"
    "idle 90\n"
    "tap down 1\n"
    "idle 10\n"
    "tap right 1\n"
    "idle 20\n"
    "tap l 1\n"
    "idle 40\n"
    "tap k 1\n"
    "until worldmap/menu 900\n"
    "  idle 10\n"
    "end\n"
    "idle 60\n"
    "log minimised in full screen: the screen is given up, the device lost until restored, then reset\n"
    "window minimise\n"
    "idle 90\n"
    "window restore\n"
    "idle 30\n"
    "wait worldmap/menu 600\n"
    "idle 60\n";

// Back to the title, where the press to start is left alone until the title
// plays the opening movie by itself (after a minute; the movie leaves full
// screen for its length and takes it back at its end); the movie is watched
// to its end, and the title comes back. Then the title's configuration (its
// fourth entry) puts the screen back into a window, and the menu's cursor
// goes back to its first entry.
std::string TitleAttractMovieText()
{
    std::string s = kBackToTitle;
    const std::string sAttract =
        "log the title left alone: its opening movie, watched to its end\n"
        "until movie/opening 5400\n"
        "  idle 10\n"
        "end\n"
        "idle 120\n"
        "shot attract_movie\n"
        "until title/press_start 3000\n"
        "  while title/unlock 600\n"
        "    tap k 1\n"
        "    idle 20\n"
        "  end\n"
        "  idle 5\n"
        "end\n"
        "idle 30\n";
    s.insert(s.rfind("tap k\nwait title/menu"), sAttract);
    s += "log the title's configuration: back to a window\n"
         "idle 30\n";
    s += Steps("down", 3);
    s += "tap k 1\n"
         "wait title/config 600\n"
         "idle 90\n"
         "tap r 1\n"
         "idle 40\n"
         "tap r 1\n"
         "idle 40\n"
         "tap down 1\n"
         "idle 10\n"
         "tap left 1\n"
         "idle 20\n"
         "tap l 1\n"
         "idle 40\n"
         "tap k 1\n"
         "until title/menu 900\n"
         "  idle 10\n"
         "end\n"
         "idle 60\n";
    s += Steps("up", 3);
    return s;
}

// The window's focus lost and got back while the logo movie plays (it
// plays from about pass 275 to 375), as when the player switches to another
// program and back: the game pauses, and the movie with it, then both go on.
const char* const kLogoMovieFocusLoss =
    "# the window loses its focus during the logo movie, and gets it back\n"
    "310 deactivate\n"
    "310 killfocus\n"
    "340 activate\n";

std::string DemoVsRoadText()
{
    std::string s = kVsToMatch;
    s += kToStage;
    s += kVsMatch;
    s += kVsNextRounds;
    s += kToStage;
    s += kVsRetire;
    s += kVsChampion;
    s += kVsLost;
    return s;
}

// ---- The tower's last floors ----
// From the title's press-start screen (its unlock notices closed) to its menu.
#define ORV_PRESS_START_TO_MENU ORV_TITLE_UNLOCKS_TO_MENU "idle 30\n"

// From the tower's floor list back to the title's menu: cancel, and yes
// (the first answer) to the question.
const char* const kTowerToTitle =
    "tap l 1\n"
    "wait tower/question 600\n"
    "idle 10\n"
    "tap left 1\n"
    "idle 10\n"
    "tap k 1\n"
    ORV_PRESS_START_TO_MENU;

// A cleared floor's result and the tower's question after it (go on to the
// next?) answered no: the run ends and the floor list comes back.
const char* const kTowerQuestionNo =
        "until stage/tower_question 3000\n"
        "  tap k 1\n"
        "  idle 20\n"
        "end\n"
        "idle 30\n"
        "tap right 1\n"
        "idle 10\n"
        "tap k 1\n"
        "until tower/menu 3000\n"
        "  while tower/loading_ready 600\n"
        "    tap k 1\n"
        "    idle 20\n"
        "  end\n"
        "  idle 5\n"
        "end\n"
        "idle 20\n";

// A floor's result and the tower's question after it (go on to the
// next?) answered no: the run ends and the floor list comes back; its
// cancel asks whether to go back to the title, and yes goes there. Then the
// tower once more with the demo's own tower game (the load window's last
// slot, one up from the first: its two characters have cleared floor 48):
// floor 49 chosen, fought, and the question after it answered yes, so the
// stage loads floor 50 in place; floor 50 fought, with no question after
// it, and the floor list opened after the clear shows the floor-50 report
// at once: both characters get their stamps (with the report's sound),
// the count of those still to reach the top goes from 10 to 8, and, the
// top having been won at level 1 (the slot's charm), the tower's crown is
// given with a notice. Down leaves the report; back to the title.
std::string TowerTopText()
{
    std::string s = "log the seventh floor's result, the question after it answered no\n";
    s += kTowerQuestionNo;
    s += "log the floor list's cancel: back to the title\n";
    s += kTowerToTitle;
    s += "log the tower game of the last slot: floor 49\n"
         "tap down 1\n"
         "idle 10\n"
         "tap down 1\n"
         "idle 10\n"
         "tap k 1\n"
         "wait title/load 600\n"
         "idle 20\n"
         "tap up 1\n"
         "idle 20\n"
         "shot title_load_tower_slot\n"
         "tap k 1\n"
         "wait title/load_confirm 600\n"
         "tap k 1\n"
         "wait tower/* 3000\n"
         "until tower/menu 3000\n"
         "  idle 5\n"
         "end\n"
         "idle 20\n"
         "while tower/tutorial 600\n"
         "  tap k 1\n"
         "  idle 20\n"
         "end\n"
         "wait tower/menu 600\n"
         "idle 20\n";
    s += Steps("up", DEMO_TOWER_SLOT_BEST_FLOOR);
    s += "idle 20\n"
         "expect tower/menu\n"
         "shot tower_floor49\n"
         "tap k 1\n"
         "wait tower/char_select 600\n"
         "idle 20\n";
    s += kToStage;
    s += PartyFightText(true, "floor 49");
    s += "log floor 49's result, the question after it answered yes: floor 50\n"
         "until stage/tower_question 3000\n"
         "  tap k 1\n"
         "  idle 20\n"
         "end\n"
         "idle 30\n"
         "shot tower_question\n"
         "tap k 1\n"
         "while stage/tower_question 300\n"
         "  idle 5\n"
         "end\n";
    // The stage loads floor 50 behind the party pictures, which decide leaves.
    s += kToStage;
    s += PartyFightText(true, "floor 50");
    s += "log floor 50's result: no question, the floor-50 report with its stamps\n"
         "until tower/report_stamps 6000\n"
         "  while stage/tower_question 600\n"
         "    idle 5\n"
         "  end\n"
         "  while stage/* 600\n"
         "    tap k 1\n"
         "    idle 20\n"
         "  end\n"
         "  while tower/loading_ready 600\n"
         "    tap k 1\n"
         "    idle 20\n"
         "  end\n"
         "  idle 1\n"
         "end\n"
         "seen stage/result\n"
         "shot tower_report_stamps\n"
         "log the tower's crown for the top won at level 1\n"
         "wait tower/notice 900\n"
         "idle 30\n"
         "shot tower_reward\n"
         "tap k 1\n"
         "wait tower/report 900\n"
         "idle 30\n"
         "shot tower_report_top\n"
         "tap down 1\n"
         "wait tower/menu 900\n"
         "idle 20\n";
    s += kTowerToTitle;
    return s;
}
// ---- end of the tower's last floors ----

// ---- The story's ending ----
// The tower game's story continued from the title (the load window keeps
// its cursor on the last slot, where the tower's load left it): its last quest ("Back to the quarry", the board's first row) once
// more, now that Aster's report has been seen, fought by play;
// after its result the ending scene (the festival night) plays to its ending
// command, then the staff roll; the save question after it is answered no,
// and the story goes back to the title.
std::string StoryEndingText()
{
    std::string s =
        "log the story's ending: the tower game's story continued\n"
        "tap k\n"
        "wait title/submenu 300\n"
        "tap k 1\n"
        "wait title/load 600\n"
        "idle 20\n"
        "shot title_load_story_end\n"
        "tap k 1\n"
        "wait title/load_confirm 600\n"
        "tap k 1\n";
    s += kToWorldMap;
    s += "idle 60\n"
         "log the story's last quest once more\n"
         "tap k 1\n"
         "wait worldmap/dungeon_list 300\n"
         "idle 30\n"
         "tap k 1\n"
         "until worldmap/quest_board 900\n"
         "  while worldmap/tutorial 600\n"
         "    tap k 1\n"
         "    idle 20\n"
         "  end\n"
         "  idle 5\n"
         "end\n"
         "idle 20\n"
         // The board lists the newest quest first: the irregular quest
         // stands above the story's last quest.
         "tap down 1\n"
         "idle 10\n"
         "shot ending_quest_board\n";
    s += kToStage;
    s += "hold w 60\n";
    s += BossFightText("the story's last quest");
    s += "log the quest's result, the ending scene\n"
         "until story/adv 6000\n"
         "  tap k 1\n"
         "  idle 14\n"
         "end\n"
         "idle 240\n"
         "shot story_ending\n"
         "until story/movie 6000\n"
         "  tap k 1\n"
         "  idle 20\n"
         "end\n"
         "log the staff roll\n"
         "seen story/adv_live\n"
         "idle 60\n"
         "shot staff_roll\n"
         "while story/movie 1800\n"
         "  idle 5\n"
         "end\n"
         "log the save question after the ending: no; back to the title\n"
         "wait story/question 600\n"
         "idle 20\n"
         "shot ending_save_question\n"
         "tap right 1\n"
         "idle 10\n"
         "tap k 1\n" ORV_PRESS_START_TO_MENU;
    return s;
}
// ---- end of the story's ending ----

// ---- The floor of medals with Tobias ----
// Once the story has ended: the tower game once more from the title (the
// load window keeps its cursor on the last slot, where the story's load
// left it), the cursor down to the first floor (the list stops there) and
// up to the floor of medals, Aster and Tobias picked (the cursor right past
// the characters who have not climbed that far), the medals picked up on a
// walk straight on. Tobias's transformation is still locked, so he comes to
// the stage with an empty gauge that the collect mission fills once, as
// the medals' count stands at three (the state log's "gauge gift slot 1
// gauge 100"). The question after the floor answered no, and from the floor
// list back to the title. Played last, so the road before it keeps its own
// course.
std::string TowerMedalGiftText()
{
    std::string s =
        "log the floor of medals with Aster and Tobias: his gauge's gift\n"
        "tap down 1\n"
        "idle 10\n"
        "tap down 1\n"
        "idle 10\n"
        "tap k 1\n"
        "wait title/load 600\n"
        "idle 20\n"
        "tap k 1\n"
        "wait title/load_confirm 600\n"
        "tap k 1\n"
        "wait tower/* 3000\n";
    // The floor list, and once it has come in, the notice it opens over
    // itself (closed with decide) and the report, should it open again.
    const char* const pszToList =
        "until tower/menu 3000\n"
        "  while tower/notice 600\n"
        "    tap k 1\n"
        "    idle 20\n"
        "  end\n"
        "  while tower/report 600\n"
        "    tap down 1\n"
        "    idle 20\n"
        "  end\n"
        "  while tower/tutorial 600\n"
        "    tap k 1\n"
        "    idle 20\n"
        "  end\n"
        "  idle 5\n"
        "end\n"
        "idle 60\n";
    s += pszToList;
    s += pszToList;
    s += Steps("down", DEMO_TOWER_SLOT_BEST_FLOOR + 6);
    s += Steps("up", DEMO_TOWER_COLLECT_FLOOR);
    s += "idle 20\n"
         "expect tower/menu\n"
         "tap k 1\n"
         "wait tower/char_select 600\n"
         "idle 20\n"
         "tap k 1\n"
         "idle 20\n"
         "tap right 1\n"
         "idle 20\n";
    s += kToStage;
    s += kWalkForMedals;
    s += PartyFightText(false, "the floor of medals with Tobias");
    s += "log the floor's result, the question after it answered no\n";
    s += kTowerQuestionNo;
    s += kTowerToTitle;
    return s;
}
// ---- end of the floor of medals with Tobias ----

// The card runs out of video memory at the title: the display is reset at
// its size and mode, and the error box tells the player once the reset is
// done; the title's menu takes its keys again.
const char* const kVideoMemoryOut =
    "log the card out of video memory at the title: the display reset, the error box\n"
    "device full\n"
    "idle 120\n"
    "tap down 1\n"
    "idle 20\n"
    "tap up 1\n"
    "idle 20\n"
    "expect title/menu\n";

// A drag with the left button held at the title, one pass in each of the
// eight directions: the right stick's four bindings follow the drag, and
// the release ends it.
const char* const kTitleDrag =
    "log a drag with the left button at the title: the right stick follows it\n"
    "mousedown 0\n"
    "idle 2\n"
    "mousemove 20 0\n"
    "idle 1\n"
    "mousemove -20 0\n"
    "idle 1\n"
    "mousemove 0 20\n"
    "idle 1\n"
    "mousemove 0 -20\n"
    "idle 1\n"
    "mousemove 20 20\n"
    "idle 1\n"
    "mousemove -20 -20\n"
    "idle 1\n"
    "mousemove 20 -20\n"
    "idle 1\n"
    "mousemove -20 20\n"
    "idle 1\n"
    "mouseup 0\n"
    "idle 10\n"
    "expect title/menu\n";

}  // namespace

std::string DemoRoadText()
{
    std::string s = std::string(plat::ROAD_SCRIPT_MAGIC) + " 1\n";
    s += "# The demo road: logo, title, a new game, the story scene, two quests\n"
         "# fought by play, the world map's menus, a save, a second save deleted,\n"
         "# back to the title, the\n"
         "# saved game continued, an accessory equipped, back to the title, a VS\n"
         "# match fought to its result and the next one given up, back to the\n"
         "# title, a VS tournament with drawn entrants won to the champion, saved,\n"
         "# back to the title, a VS tournament at the highest difficulty whose match\n"
         "# is lost, started over and lost again, back to the title, the tower's\n"
         "# first floor lost and given up, lost again\n"
         "# and continued, fought to its result, the six floors above it fought to\n"
         "# their results, the tower's top floors from a saved game, the ending,\n"
         "# the floor of medals, the card out of video memory at the title, a\n"
         "# drag of the mouse there, quit.\n"
         "log the logo and the title's notices\n"
         "wait logo/hold 1800\n"
         "shot logo_studio\n"
         "wait logo/wait 300\n"
         "wait logo/hold 300\n"
         "shot logo_engine\n"
         "wait logo/movie 600\n"
         "idle 30\n"
         "shot logo_movie\n"
         "until title/press_start 1800\n"
         "  tap k\n"
         "  idle 20\n"
         "end\n"
         "idle 60\n"
         "shot title_press_start\n"
         "tap k\n"
         "wait title/menu 600\n"
         "idle 60\n"
         "shot title_menu_0\n"
         "tap down 1\n"
         "idle 30\n"
         "shot title_menu_1\n"
         "log the configuration from the title's menu\n"
         "tap down 1\n"
         "idle 10\n"
         "tap down 1\n"
         "idle 10\n"
         "tap k 1\n"
         "wait title/config 600\n"
         "idle 90\n"
         "shot title_config\n"
         "log the second voice language, kept: the boss scene's lines come with captions\n"
         "tap down 1\n"
         "idle 8\n"
         "tap down 1\n"
         "idle 8\n"
         "tap down 1\n"
         "idle 8\n"
         "tap down 1\n"
         "idle 8\n"
         "tap right 1\n"
         "idle 20\n"
         "shot title_config_voice\n"
         "tap l 1\n"
         "idle 40\n"
         "tap k 1\n"
         "idle 40\n"
         "until title/menu 900\n"
         "  tap l\n"
         "  idle 40\n"
         "end\n"
         "idle 30\n"
         "tap up 1\n"
         "idle 10\n"
         "tap up 1\n"
         "idle 10\n"
         "tap up 1\n"
         "idle 30\n"
         "log a new game\n"
         "tap k\n"
         "wait title/submenu 300\n"
         // The demo's tower game is a slot file: the sub-menu opens on
         // "continue", and a step goes to the new game.
         "idle 20\n"
         "tap up 1\n"
         "idle 20\n"
         "tap k\n"
         "wait title/confirm 300\n"
         // Its two answers stand side by side: right to the second, left
         // back to the first, which decide takes.
         "idle 20\n"
         "tap right 1\n"
         "idle 20\n"
         "shot title_confirm_second\n"
         "tap left 1\n"
         "idle 20\n"
         "shot title_confirm_first\n"
         "tap k\n"
         "log the story scene, the world map, the quest board and the party\n"
         "wait story/* 3000\n"
         "idle 600\n"
         "shot story_talk\n";
    s += kStoryReading;
    // The epilogue: the twins together under the festival's banner.
    s += "log the story's epilogue: the still, the twins, the banner\n"
         "until story/adv_live 9000\n"
         "  tap k 1\n"
         "  idle 20\n"
         "end\n"
         "idle 30\n"
         "shot story_live\n"
         "until story/adv 3000\n"
         "  tap k 1\n"
         "  idle 20\n"
         "end\n";
    s += "until worldmap/quest_board 9000\n"
         "  tap k 1\n"
         "  idle 20\n"
         "end\n"
         "idle 30\n"
         "shot party_select\n";
    s += kToStage;
    s += "idle 90\n"
         "shot stage_play\n";
    s += kFirstBlow;
    // The quest's opening line sounds once the start jingle has ended.
    s += "seen voice/SYS_VOICE/747\n";
    s += kFight;
    s += "idle 240\n"
         "shot stage_result\n";
    s += "log the result, the second quest\n";
    s += kToStage;
    // The second quest opens with the leader-swap page (the stage's
    // tutorial area at the start), closed with decide.
    s += kStageTutorialPage;
    // Play goes on with the second quest's own opening line.
    s += "idle 10\n"
         "seen voice/SYS_VOICE/802\n";
    s += kSkills;
    // The second stage starts on the upper floor, where the rail camera
    // watches from the side: walk down the ramp into the beasts' ground
    // before the first lock-on, so that they are there to be locked on to.
    // At the ramp's foot the view holds on the ground for a second.
    s += "hold w 60\n";
    // On the way down the ramp the view was held.
    s += "seen stage/event_menu\n";
    {
        // The boss scene after the fight: its first line's caption, a
        // moment after its voice has started, over the beasts' leader.
        std::string sSecond = BossFightText();
        const std::string sSceneEnemy = kBossSceneEnemy;
        const size_t uScene = sSecond.find(sSceneEnemy);
        if (uScene != std::string::npos) {
            sSecond.insert(uScene + sSceneEnemy.size(),
                           "while stage/scene_enemy 1800\n  idle 1\nend\nidle 20\nshot stage_caption\n");
        }
        s += sSecond;
    }
    s += "seen stage/scene_caption\n";
    // Decide only while the result, the map's loading screen and the map's
    // opening notices wait for it: a press in flight when the menu has
    // opened would be taken by the menu.
    // Presses only while the stage's result and clear wait for them: the
    // story then plays its opening movie, which a press would skip.
    s += "log the result, the opening movie, the world map\n"
         "while stage/* 6000\n"
         "  tap k 1\n"
         "  idle 14\n"
         "end\n"
         "wait story/movie 900\n"
         "idle 30\n"
         "shot opening_movie\n";
    s += kToWorldMap;
    s += "idle 60\n"
         "log the map's tutorial page\n"
         "until worldmap/menu 900\n"
         "  tap k\n"
         "  idle 30\n"
         "end\n"
         "idle 60\n"
         "shot worldmap_menu\n";
    s += kQuestBoard;
    s += kShortRoadEnd;
    s += kBackToMenu;
    s += "log the setup menu\n"
         "tap down\n"
         "tap down\n"
         "tap k\n"
         "wait worldmap/setup 300\n"
         "idle 120\n";
    s += kBackToMenu;
    s += "log the sound test: a track\n"
         "tap down\n"
         "tap k\n"
         "wait worldmap/sound_test 300\n"
         "idle 90\n"
         "shot sound_test\n"
         "tap k\n"
         "idle 240\n";
    s += kBackToMenu;
    s += "log the configuration\n"
         "tap down\n"
         "tap down\n"
         "tap k\n"
         "wait worldmap/config 300\n"
         "idle 90\n"
         "shot worldmap_config\n";
    s += kBackToMenu;
    s += ConfigPagesText();
    s += kBackToMenu;
    // The voice language switched to English from the configuration and
    // kept: the setup menu's greeting comes from the English system voices;
    // then switched back to Japanese and kept, and the greeting comes from
    // the Japanese ones again. The screen opens on the tab and each page on
    // the row it was left on: the pages above left it on the voice page (the
    // last tab, a page step before the sound page) and the sound page on its
    // reset row, four rows under the language. The map's cursor stays on the
    // configuration, three entries under the setup menu.
    for (const char* pszBank : {"SYS_VOICEen", "SYS_VOICE"}) {
        const bool bFirst = std::strcmp(pszBank, "SYS_VOICEen") == 0;
        s += std::string("log the voice language switched, the setup menu's greeting from ") + pszBank + "\n";
        s += "tap k 1\n"
             "wait worldmap/config 300\n"
             "idle 90\n";
        if (bFirst) {
            s += kConfigNextTab;
            s += Steps("up", 4);
        }
        s += "tap right 1\n"
             "idle 20\n"
             "tap l 1\n"
             "idle 40\n"
             "tap k 1\n"
             "idle 40\n";
        s += kBackToMenu;
        s += Steps("up", 3);
        s += "tap k 1\n"
             "wait worldmap/setup 300\n"
             "idle 30\n";
        s += std::string("seen voice/") + pszBank + "/*\n";
        s += kBackToMenu;
        s += Steps("down", 3);
    }
    s += kSetupCommandList;
    s += kSetupLilyRank;
    s += kSetupMedals;
    s += kBackToMenu;
    s += kCapitalVisit;
    s += kWorldCitiesAndTutorials;
    s += kBackToMenu;
    // Decide only while the slot window or its question waits for it: a
    // press in flight when the menu has come back would be taken by the
    // menu and open the entry its cursor stands on.
    s += "log save the game to a slot (the save button)\n"
         "tap tab\n"
         "wait worldmap/save 300\n"
         "until worldmap/menu 1800\n"
         "  while worldmap/save 600\n"
         "    tap k 1\n"
         "    idle 20\n"
         "  end\n"
         "  while worldmap/save_confirm 600\n"
         "    tap k 1\n"
         "    idle 20\n"
         "  end\n"
         "  idle 5\n"
         "end\n"
         "idle 30\n";
    s += kSaveSecondSlotDeleted;
    s += kBackToTitle;
    s += kContinue;
    s += kToWorldMap;
    s += "wait worldmap/menu 600\n"
         "idle 60\n";
    s += kEquip;
    s += kBackToMenu;
    s += kPadAndMouseQuest;
    s += kFirstQuestRetry;
    s += PartyFightText();
    s += kToWorldMap;
    s += "wait worldmap/menu 600\n"
         "idle 60\n";
    s += kScreenSizeChange;
    s += kFullScreenFromMap;
    s += TitleAttractMovieText();
    s += DemoVsRoadText();
    s += TitleContentText();
    s += kTower;
    s += TowerReportText();
    s += kToStage;
    // The floor opens with the pair-attack page, which fills the gauges
    // (seen once: the floor's later starts go straight to the fight).
    s += kStageTutorialPage;
    s += TowerLossText(true);
    s += kTowerGiveUp;
    s += kToStage;
    s += TowerLossText(false);
    s += kTowerContinue;
    s += TowerFightText();
    // The tower climbs on from a floor's result to the next floor's stage:
    // six more floors, each with a mission of its own (five foes counted
    // down, a chain of three hits, a blow on each kind of foe, a brute
    // brought down, four medals picked up, the marked place reached). The page
    // was seen on the first floor.
    for (int iFloor = 2; iFloor <= 7; ++iFloor) {
        s += "log the tower's floor " + std::to_string(iFloor) + "\n";
        s += kToStage;
        // The floor of a blow on each kind of foe opens with the pair attack.
        if (iFloor == 4) {
            s += PairAttackOpenerText();
        }
        if (iFloor == DEMO_TOWER_GOAL_FLOOR + 1) {
            s += kWalkToGoal;
        }
        if (iFloor == DEMO_TOWER_COLLECT_FLOOR + 1) {
            s += kWalkForMedals;
        }
        std::string sName = "the tower's floor ";
        sName += std::to_string(iFloor);
        // The first floor's fight saw the round's transformation; with the
        // levels the party has gained by here, the next floors' missions
        // may end theirs before the round's request.
        s += PartyFightText(true, sName.c_str());
    }
    s += TowerTopText();
    s += StoryEndingText();
    s += TowerMedalGiftText();
    s += kVideoMemoryOut;
    s += kTitleDrag;
    s += "log quit\n"
         "quit\n";
    return s;
}

std::string DemoShortRoadText()
{
    const std::string sRoad = DemoRoadText();
    return sRoad.substr(0, sRoad.find(kShortRoadEnd)) + "log the short road ends\nquit\n";
}

std::string DemoLateRoadText()
{
    std::string s;
    s.reserve(16384);
    s += plat::ROAD_SCRIPT_MAGIC;
    s += " 1\n";
    s += "# The late road: a game played on (its slot and system file come from the\n"
         "# whole road's end): the load window, the save window, the equipment and\n"
         "# an accessory's list, the VS mode to its first match (given up), the\n"
         "# tower's floors and a floor's fight to the leader's costume break, quit.\n"
         "log the logo and the title\n"
         "wait logo/hold 1800\n"
         "until title/press_start 1800\n"
         "  tap k\n"
         "  idle 20\n"
         "end\n"
         "tap k\n"
         "wait title/menu 600\n"
         "idle 30\n"
         "log continue: the load window\n"
         "tap k\n"
         "wait title/submenu 300\n"
         "idle 20\n"
         "shot late_title_continue\n"
         "tap k 1\n"
         "wait title/load 600\n"
         "idle 40\n"
         "shot late_load\n"
         "tap k 1\n"
         "wait title/load_confirm 600\n"
         "tap k 1\n"
         "wait worldmap/* 3000\n";
    s += kToWorldMap;
    s += "wait worldmap/menu 600\n"
         "idle 60\n"
         "log the save window, left with cancel\n"
         "tap tab\n"
         "wait worldmap/save 300\n"
         "idle 40\n"
         "shot late_save\n"
         "tap l 1\n"
         "wait worldmap/menu 600\n"
         "idle 30\n"
         "log the setup menu: a character chosen, the equipment, an accessory's list left unchanged\n"
         "tap down 1\n"
         "idle 10\n"
         "tap down 1\n"
         "idle 10\n"
         "tap k 1\n"
         "wait worldmap/setup 300\n"
         "until worldmap/setup_chara 600\n"
         "  while worldmap/tutorial 600\n"
         "    tap k 1\n"
         "    idle 20\n"
         "  end\n"
         "  tap k 1\n"
         "  idle 20\n"
         "end\n"
         "idle 30\n"
         "shot late_setup_chara\n"
         "until worldmap/equipment* 600\n"
         "  tap k 1\n"
         "  idle 20\n"
         "end\n"
         "while worldmap/equipment_busy 600\n"
         "  idle 5\n"
         "end\n"
         "idle 10\n"
         "while worldmap/tutorial 600\n"
         "  tap k 1\n"
         "  idle 20\n"
         "end\n"
         "wait worldmap/equipment 300\n"
         "idle 30\n"
         "shot late_equipment\n"
         "tap down 1\n"
         "idle 10\n"
         "tap down 1\n"
         "idle 10\n"
         "tap down 1\n"
         "idle 10\n"
         "tap k 1\n"
         "wait worldmap/equipment_list 300\n"
         "idle 30\n"
         "shot late_equipment_list\n"
         "tap l 1\n"
         "wait worldmap/equipment 300\n"
         "idle 20\n";
    for (const char* pszPart : {kBackToMenu, kBackToTitle, kVsToMatch}) {
        s += pszPart;
    }
    s += "until stage/play 9000\n"
         "  tap k 1\n"
         "  idle 10\n"
         "end\n"
         "idle 30\n"
         "shot late_vs_fight\n";
    s += kVsRetire;
    s += "log the tower: its floors, the party, a floor's fight\n"
         "tap down 1\n"
         "idle 10\n"
         "tap down 1\n"
         "idle 10\n"
         "tap k 1\n"
         "wait title/load 600\n"
         "tap k 1\n"
         "wait title/load_confirm 600\n"
         "tap k 1\n"
         "wait tower/* 3000\n"
         "until tower/menu 3000\n"
         "  while tower/loading_ready 600\n"
         "    tap k 1\n"
         "    idle 20\n"
         "  end\n"
         "  while tower/tutorial 600\n"
         "    tap k 1\n"
         "    idle 20\n"
         "  end\n"
         "  idle 5\n"
         "end\n"
         "idle 40\n"
         "shot late_tower_floors\n"
         "tap k 1\n"
         "wait tower/char_select 600\n"
         "idle 40\n"
         "shot late_tower_party\n";
    s += kToStage;
    s += "while stage/tutorial 900\n"
         "  tap k 1\n"
         "  idle 20\n"
         "end\n"
         "idle 30\n"
         "shot late_tower_fight\n";
    s += kStageViewer;
    s += "shot late_tower_view\n";
    s += kStageViewerBack;
    s += "log the floor's foes break the leader's costume: the cut-in shows the captured moment\n";
    s += kCostumeBreakCutIn;
    s += "shot late_tower_cutin\n"
         "log the late road ends\n"
         "quit\n";
    // The VS mode's shots come with the whole road's texts: named as the
    // late road's here.
    for (size_t uAt = s.find("shot vs_"); uAt != std::string::npos; uAt = s.find("shot vs_", uAt)) {
        s.replace(uAt, 5, "shot late_");
    }
    return s;
}

std::string DemoStageRoundsRoadText(int nRounds)
{
    const std::string sRoad = DemoRoadText();
    const std::string sFight = kFight;
    const std::string sLoop = "until stage/fight_end 12000\n";
    const size_t uBody = sFight.find(sLoop) + sLoop.size();
    const std::string sRound = sFight.substr(uBody, sFight.find("end\n", uBody) - uBody);
    std::string s = sRoad.substr(0, sRoad.find("log the first blow\n")) + "log the rounds begin\n";
    for (int i = 0; i < nRounds; ++i) {
        s += sRound;
    }
    return s + "log the rounds end\nquit\n";
}

bool WriteDemoRoad(const std::string& sFolder, bool bShort)
{
    return WriteDemoRoadText(sFolder, bShort ? DemoShortRoadText() : DemoRoadText(), !bShort);
}

bool WriteDemoLateRoad(const std::string& sFolder) { return WriteDemoRoadText(sFolder, DemoLateRoadText(), false); }

bool WriteDemoRoadText(const std::string& sFolder, const std::string& sRoad, bool bLogoFocusLoss)
{
    std::ofstream road(sFolder + "/" + plat::ROAD_SCRIPT_FILE, std::ios::binary);
    road << sRoad;
    std::ofstream script(sFolder + "/" + plat::HEADLESS_SCRIPT_FILE, std::ios::binary);
    script << plat::HEADLESS_SCRIPT_MAGIC << " 1\n# headless: the road (road.txt) plays the game and quits it\n";
    if (bLogoFocusLoss) {
        script << kLogoMovieFocusLoss;
    }
    // The road's own tower game (the load window's last slot): a player's
    // demo folder starts without saves, the road's with this one, which it
    // loads for the tower's last floors and the story's ending.
    const std::vector<u8> slot = DemoTowerSlot();
    std::ofstream tower(sFolder + "/" + DEMO_TOWER_SLOT_FILE, std::ios::binary);
    tower.write(reinterpret_cast<const char*>(slot.data()), static_cast<std::streamsize>(slot.size()));
    // Beside it a damaged slot, which the load windows of the road list
    // as empty (the tower game's shot shows its row).
    std::ofstream damaged(sFolder + "/" + DEMO_DAMAGED_SLOT_FILE, std::ios::binary);
    damaged.write(reinterpret_cast<const char*>(slot.data()),
                  static_cast<std::streamsize>(std::min(slot.size(), DEMO_DAMAGED_SLOT_BYTES)));
    return static_cast<bool>(road.flush()) && static_cast<bool>(script.flush()) && static_cast<bool>(tower.flush()) &&
           static_cast<bool>(damaged.flush());
}

