// The loading screen with scripted input: the three modes, party-picture
// flips by pad and by click, the outfit rules of characters 8 and 9, and
// the close countdown.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "data/game_state.h"
#include "data/game_text.h"
#include "graphics/kmd/cmatanim.h"
#include "graphics/texture_entry.h"
#include "system/ctask.h"
#include "system/cwaitobject.h"
#include "system/mouse_input.h"
#include "system/random_gen.h"
#include "tools/text_table_writer.h"
#include "tools/ui_texture_writer.h"
#include "ui_load_fixture.h"

namespace {

// Whether thread iTid sleeps in a futex wait on an address inside
// [pObject, pObject + uSize): the kernel's record of its current system
// call (/proc/self/task/<tid>/syscall: number, then the arguments).
bool IsWaitingOnFutexIn(pid_t iTid, const void* pObject, size_t uSize)
{
    // A thread that is not blocked has the word "running" in this file, so reading a number fails
    // and the answer is false. The first futex argument is the address waited on, so two fields
    // are enough.
    std::ifstream in("/proc/self/task/" + std::to_string(iTid) + "/syscall");
    long iCall = -1;
    std::string sAddress;
    if (!(in >> iCall >> sAddress) || iCall != SYS_futex) {
        return false;
    }
    const uintptr_t uAddress = static_cast<uintptr_t>(std::strtoull(sAddress.c_str(), nullptr, 16));
    const uintptr_t uBase = reinterpret_cast<uintptr_t>(pObject);
    // Accepts an address anywhere inside the object, end excluded, so the caller need not know
    // where the mutex keeps its futex word.
    return uAddress >= uBase && uAddress < uBase + uSize;
}

class CHelpTexts : public CGameTextLinks {
public:
    // The view points into the vector held by the map, so an entry must not be changed or removed
    // while the text tables are in use. An unknown name gives an empty view.
    ByteView FindTextFile(const char* pszName) override
    {
        const auto it = files.find(pszName);
        return it == files.end() ? ByteView() : ByteView(it->second.data(), it->second.size());
    }
    std::map<std::string, std::vector<u8>> files;
};

// Supplies the shared loading screen with help texts and small picture files, then drives it frame
// by frame. Start or StartParty opens it, Frame runs one update and one draw, and Close asks for
// the end. The close completes only while somebody calls IsClosed, which CallsAfterClipEnd does.
// The tests all reach the same screen through GetLoadingScreen, so what one leaves behind can be
// seen by the next.
class LoadingScreen : public UiLoadTest {
protected:
    void SetUp() override
    {
        UiLoadTest::SetUp();
        std::vector<TextTableEntry> help;
        for (s32 i = 0; i < 5; ++i) {
            help.push_back(TextEntry("LOADING_GENERAL", "tip " + std::to_string(i)));
        }
        // Ten characters with two outfits each give twenty captions, found at character + 10 *
        // outfit: character 2 in outfit 1 shows "chara 12".
        for (s32 i = 0; i < 20; ++i) {
            help.push_back(TextEntry("LOADING_CHARA", "chara " + std::to_string(i)));
        }
        m_texts.files["HELP"] = WriteTextTable(help);
        SetGameTextLinks(&m_texts);
        BindGameTextTables();
        CFnameListWriter list;
        list.Group("UI");
        for (s32 id = 0; id <= 9; ++id) {
            const std::string name = "back0" + std::to_string(id);
            WriteData("ui/" + name + ".bin", WriteUiTextureFile(2, 2, 2, u8(0x10 * id)));
            list.Entry({"COMMON", name}, "ui/" + name + ".bin");
        }
        AddList(list);
        ResetGameState();
    }
    void TearDown() override
    {
        // The texts are released while the links are still set, and the links are cleared before
        // m_texts, which they point to, is destroyed.
        ClearParty();
        ReleaseGameTexts();
        SetGameTextLinks(nullptr);
        UiLoadTest::TearDown();
    }
    // One frame of the system task's last draw pass.
    void Frame(u32 uTrigger = 0)
    {
        // The keys are set for this one update and draw only, so a press lasts a single frame and
        // does not repeat on the next.
        SetKeys(uTrigger);
        Screen().Update();
        Screen().Draw();
        ClearKeys();
    }
    void Party(s32 iCharaA, s32 iOutfitA, s32 iCharaB = -1)
    {
        SetPartyCount(iCharaB >= 0 ? 2 : 1);
        SetPartyMember(0, iCharaA, iOutfitA);
        if (iCharaB >= 0) {
            // The second member is stored with outfit 0, so an outfit 1 seen on that slot later
            // was carried over from the leader or chosen by a key.
            SetPartyMember(1, iCharaB, 0);
        }
    }
    // Starts the party-picture mode and lets the pictures arrive.
    void StartParty()
    {
        Screen().Start(LOADING_MODE_PARTY);
        EXPECT_FALSE(Screen().IsReady()) << "waits for the pictures";
        ASSERT_TRUE(PumpLoads());
        // Runs an update after the loads have finished, so the screen can take note of the
        // pictures before IsReady is asked.
        Frame();
        ASSERT_TRUE(Screen().IsReady());
    }
    // Frames until the picture switch has finished (bounded).
    bool SwitchDone()
    {
        for (s32 f = 0; f < 100; ++f) {
            // The state is checked before the first frame, so a key that was ignored also counts
            // as finished. Callers therefore check the slot or outfit afterwards.
            if (Screen().GetInputState() == CLoadingScreen::INPUT_WAIT) {
                return true;
            }
            Frame();
        }
        return false;
    }
    std::string Caption() { return Screen().GetCaption() != nullptr ? Screen().GetCaption() : "(none)"; }
    static bool ArrowShown(s32 k) { return Screen().GetArrow(k).IsVisible(0); }
    // The picture the panel's entry 0 shows.
    static TextureEntry* PanelEntry()
    {
        CModelInst* pInst = Screen().GetLayout().GetInstance(0);
        return pInst != nullptr && pInst->GetTexture() != nullptr ? pInst->GetTexture()->GetEntry(0) : nullptr;
    }
    static CLoadingScreen& Screen() { return GetLoadingScreen(); }
    // Click at a window pixel of the 960 x 544 host, one frame per step.
    void Click(s32 iX, s32 iY)
    {
        // Moving, pressing and releasing get a frame each, so the screen sees the cursor in place
        // before the button goes down, and sees the press before the release.
        SetCursorPosition(iX, iY);
        Frame();
        m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_DOWN, 0});
        Frame();
        m_in.input.Apply({plat::InputEventKind::MOUSE_BUTTON_UP, 0});
        Frame();
    }
    // Calls of IsClosed, one a frame, from the frame on which the closing
    // clip had ended, until it answers true; -1 when it never does.
    s32 CallsAfterClipEnd()
    {
        s32 iCalls = 0;
        for (s32 f = 0; f < 400; ++f) {
            // Read before IsClosed, because the call that answers true also ends the screen and
            // hides its layout. That last call is counted too, so a result of 16 means the
            // sixteenth call said yes.
            const bool bEnded = Screen().GetLayout().IsClipEnd(1);
            const bool bClosed = Screen().IsClosed();
            iCalls += bEnded ? 1 : 0;
            if (bClosed) {
                return iCalls;
            }
            Frame();
        }
        return -1;
    }
    // The highest alpha that instance i's material animation gives any
    // material at its current frame (what the instance draws with); -1
    // without an animation.
    static f32 DrawnAlpha(s32 i)
    {
        CModelInst* pInst = Screen().GetLayout().GetInstance(i);
        const MatAnimRecord* pRecord = pInst != nullptr ? pInst->GetMatAnim().GetRecord(1) : nullptr;
        if (pRecord == nullptr || MatAnimFrameSlots(pRecord) <= 0) {
            return -1.0f;
        }
        MatAnimRecord head;
        // The header and entries are copied out of the raw bytes, so the code does not depend on
        // how the record is aligned.
        std::memcpy(&head, pRecord, sizeof head);
        // The frame is cut to a whole number and held at the last slot: frame 12.7 of a record
        // with 10 slots reads slot 9.
        const s32 iFrame = std::min(s32(pInst->GetMatAnim().GetFrame(1)), MatAnimFrameSlots(pRecord) - 1);
        // Frames follow the header one after another, each holding iEntryCount entries. With 3
        // entries, frame 2 starts 6 entries past the header.
        const u8* pFrame = reinterpret_cast<const u8*>(pRecord) + sizeof head +
                           size_t(iFrame) * size_t(head.iEntryCount) * sizeof(MatAnimEntry);
        f32 fMax = 0.0f;
        for (s32 e = 0; e < head.iEntryCount; ++e) {
            MatAnimEntry entry;
            std::memcpy(&entry, pFrame + size_t(e) * sizeof entry, sizeof entry);
            fMax = std::max(fMax, entry.fValue);
        }
        return fMax;
    }
    CHelpTexts m_texts;
};

}  // namespace

TEST_F(LoadingScreen, PlainModeShowsTheIndicatorOnlyAndClosesOnTheSixteenthCall)
{
    // Sets a known value first, so the check at the end shows that closing brought it back.
    SetMouseDecideDisabled(false);
    Screen().Start(LOADING_MODE_PLAIN);
    EXPECT_TRUE(Screen().IsReady());
    EXPECT_TRUE(Screen().IsBusy());
    EXPECT_TRUE(IsMouseDecideDisabled()) << "a click is no decide while the screen is up";
    for (s32 f = 0; f < 30; ++f) {
        Frame();
        EXPECT_FALSE(Screen().GetLayout().IsVisible(0)) << "the panel is hidden on every draw";
        EXPECT_FALSE(Screen().IsClosed()) << "no close asked for";
    }
    Screen().Close();
    EXPECT_EQ(CallsAfterClipEnd(), 16);
    EXPECT_FALSE(Screen().IsBusy());
    EXPECT_FALSE(Screen().IsReady());
    EXPECT_FALSE(Screen().GetLayout().IsVisible(1));
    EXPECT_FALSE(IsMouseDecideDisabled()) << "the setting from before the start";
}

TEST_F(LoadingScreen, ACloseWhoseClipHadEndedReportsOnTheSixthCall)
{
    // IsClosed is not called here until the clip has ended, whereas the plain mode test polls it
    // all along. The count expected from the clip's end is 6 instead of 16.
    Screen().Start(LOADING_MODE_PLAIN);
    Screen().Close();
    for (s32 f = 0; f < 100 && !Screen().GetLayout().IsClipEnd(1); ++f) {
        Frame();
    }
    ASSERT_TRUE(Screen().GetLayout().IsClipEnd(1));
    EXPECT_EQ(CallsAfterClipEnd(), 6);
}

// A caller may close the screen and go on without waiting for the close
// (the tower's first load does): the panel's vanish and the indicator's
// "loading done" still leave nothing on screen, in tip and plain mode.
TEST_F(LoadingScreen, AClosedScreenNobodyWaitsForLeavesNothingDrawn)
{
    for (s32 iMode : {LOADING_MODE_TIP, LOADING_MODE_PLAIN}) {
        Screen().Start(iMode);
        for (s32 f = 0; f < 30; ++f) {
            Frame();
        }
        // Proves the indicator was visible at first; without this the zero after the close would
        // also pass for something never drawn.
        EXPECT_GT(DrawnAlpha(1), 0.0f) << "mode " << iMode << ": the indicator shows while loading";
        Screen().Close();
        for (s32 f = 0; f < 60; ++f) {
            Frame();
        }
        EXPECT_TRUE(Screen().IsReady()) << "nobody asked whether it closed: still drawn";
        EXPECT_EQ(DrawnAlpha(1), 0.0f) << "mode " << iMode << ": the indicator faded out";
        if (iMode == LOADING_MODE_TIP) {
            EXPECT_EQ(DrawnAlpha(0), 0.0f) << "the panel faded out";
        }
        // Polling at last completes the close. The assertion is fatal because the next mode must
        // not start on a screen that is still up.
        ASSERT_GT(CallsAfterClipEnd(), 0);
    }
    // The party mode's prompt still stands until decide.
    Party(2, 0);
    StartParty();
    Screen().Close();
    for (s32 f = 0; f < 60; ++f) {
        Frame();
    }
    // Sixty frames were enough for the other modes to fade out, so an alpha above 0 here means the
    // prompt is being held for the player.
    EXPECT_GT(DrawnAlpha(1), 0.0f) << "the prompt to press decide shows";
    Frame(PAD_DECIDE);
    EXPECT_GT(CallsAfterClipEnd(), 0);
}

TEST_F(LoadingScreen, TipModeChoosesOneOfFiveTipsPerStart)
{
    for (u32 uSeed : {1u, 77u, 1234u, 99999u}) {
        GetRandomGen().SetState(uSeed);
        RandomGen copy;
        copy.SetState(uSeed);
        // A second generator with the same seed foretells the tip. This works as long as Start
        // takes its tip from the first number drawn after SetState.
        const s32 iTip = copy.GetPositiveInt() % 5;
        Screen().Start(LOADING_MODE_TIP);
        EXPECT_EQ(Caption(), "tip " + std::to_string(iTip)) << uSeed;
        EXPECT_EQ(std::string(Screen().GetCaptionAnchor()), "font_03");
        Frame();
        EXPECT_TRUE(Screen().GetLayout().IsVisible(0)) << "the panel shows in tip mode";
        for (s32 f = 0; f < 10; ++f) {
            Frame();
        }
        EXPECT_EQ(Caption(), "tip " + std::to_string(iTip)) << "chosen once per start";
        EXPECT_GT(Screen().GetCaptionAlpha(), 0.0f);
        Screen().Close();
        ASSERT_GT(CallsAfterClipEnd(), 0);
    }
}

TEST_F(LoadingScreen, PartyPicturesFlipByPadAndLeaveOnlyWithDecideAfterTheClose)
{
    Party(2, 1, 5);
    StartParty();
    EXPECT_EQ(Screen().GetShownSlot(), 0);
    EXPECT_EQ(Screen().GetOutfit(), 1) << "the leader's outfit";
    EXPECT_EQ(Caption(), "chara 12");
    EXPECT_EQ(std::string(Screen().GetCaptionAnchor()), "font_02");
    // The outfit is the index into the slot's picture set. The pointers are compared, so the panel
    // must show that very entry and not a copy.
    EXPECT_EQ(PanelEntry(), Screen().GetPictureSet(0).GetEntry(1));
    for (s32 k = 0; k < 4; ++k) {
        EXPECT_TRUE(ArrowShown(k)) << k;
    }

    Frame(PAD_RIGHT);
    EXPECT_EQ(Screen().GetInputState(), CLoadingScreen::INPUT_SWITCH);
    ASSERT_TRUE(SwitchDone());
    EXPECT_EQ(Screen().GetShownSlot(), 1);
    // The flip keeps outfit 1 although this member is stored with outfit 0, hence 5 + 10 = 15.
    EXPECT_EQ(Caption(), "chara 15");
    EXPECT_EQ(PanelEntry(), Screen().GetPictureSet(1).GetEntry(1));

    Frame(PAD_UP);
    ASSERT_TRUE(SwitchDone());
    EXPECT_EQ(Screen().GetOutfit(), 0);
    EXPECT_EQ(Caption(), "chara 5");
    EXPECT_EQ(PanelEntry(), Screen().GetPictureSet(1).GetEntry(0));

    Frame(PAD_DECIDE);
    EXPECT_EQ(Screen().GetInputState(), CLoadingScreen::INPUT_WAIT) << "decide does nothing while loading";
    Screen().Close();
    for (s32 f = 0; f < 120; ++f) {
        // Polls IsClosed for 120 frames after Close, so neither time nor the number of calls may
        // end the party mode; it takes the decide key.
        Frame();
        ASSERT_FALSE(Screen().IsClosed()) << "the screen waits for the player on frame " << f;
    }
    Frame(PAD_DECIDE);
    EXPECT_EQ(Screen().GetInputState(), CLoadingScreen::INPUT_LEAVE);
    EXPECT_GT(CallsAfterClipEnd(), 0);
    EXPECT_EQ(Screen().GetMode(), LOADING_MODE_PLAIN) << "a closed party screen holds mode 0";
    EXPECT_EQ(Screen().GetPictureSet(0).GetCount(), 0) << "pictures freed";
    EXPECT_FALSE(Screen().GetPictureLoader(1).IsHeld());
    EXPECT_NE(PanelEntry(), Screen().GetPictureSet(1).GetEntry(0)) << "the panel's own entry is back";
}

// The indicator ("NOW LOADING", then the prompt to press decide) draws from
// its own pictures, before and after a party picture takes the panel's
// backdrop.
TEST_F(LoadingScreen, TheIndicatorHasItsOwnPicturesBesideThePartyPicture)
{
    auto indicator = [] {
        CModelInst* pInst = Screen().GetLayout().GetInstance(1);
        return pInst != nullptr ? pInst->GetTexture() : nullptr;
    };
    ASSERT_NE(indicator(), nullptr) << "bound without pictures";
    EXPECT_GE(indicator()->GetCount(), 4) << "backdrop, band, loading and ready pictures";
    Party(2, 0, 5);
    StartParty();
    ASSERT_NE(indicator(), nullptr);
    EXPECT_EQ(PanelEntry(), Screen().GetPictureSet(0).GetEntry(0));
    // If panel and indicator shared one texture set, putting the party picture into the panel's
    // entry 0 would change the indicator as well.
    for (s32 e = 0; e < indicator()->GetCount(); ++e) {
        EXPECT_NE(indicator()->GetEntry(e), PanelEntry()) << "entry " << e << " is not the party picture";
    }
}

TEST_F(LoadingScreen, CharactersEightAndNineHaveOneOutfit)
{
    // The party asks for outfit 1, but the caption must be "chara 8" and not "chara 18".
    Party(8, 1, 3);
    StartParty();
    EXPECT_EQ(Screen().GetOutfit(), 0) << "outfit 0 whatever the party says";
    EXPECT_EQ(Caption(), "chara 8");
    EXPECT_FALSE(ArrowShown(2));
    EXPECT_FALSE(ArrowShown(3));
    Frame(PAD_DOWN);
    EXPECT_EQ(Screen().GetInputState(), CLoadingScreen::INPUT_WAIT) << "up and down do nothing";

    // Going left from slot 0 wraps round to slot 1 in a party of two.
    Frame(PAD_LEFT);
    ASSERT_TRUE(SwitchDone());
    EXPECT_EQ(Screen().GetShownSlot(), 1);
    EXPECT_TRUE(ArrowShown(2));
    Frame(PAD_UP);
    ASSERT_TRUE(SwitchDone());
    EXPECT_EQ(Screen().GetOutfit(), 1);

    // Character 3 has just been put into outfit 1, so this flip shows that the outfit falls back
    // to 0 when character 8 returns, rather than being carried over.
    Frame(PAD_RIGHT);
    ASSERT_TRUE(SwitchDone());
    EXPECT_EQ(Screen().GetShownSlot(), 0);
    EXPECT_EQ(Screen().GetOutfit(), 0) << "back on character 8";
    EXPECT_FALSE(ArrowShown(2));
    EXPECT_FALSE(ArrowShown(3));
    Screen().Reset();
}

TEST_F(LoadingScreen, OneMemberCannotFlipSideways)
{
    Party(4, 0);
    StartParty();
    // Arrows 0 and 1 belong to the sideways flip, which needs a second member; 2 and 3 belong to
    // the outfits.
    EXPECT_FALSE(ArrowShown(0));
    EXPECT_FALSE(ArrowShown(1));
    Frame(PAD_LEFT);
    Frame(PAD_RIGHT);
    EXPECT_EQ(Screen().GetInputState(), CLoadingScreen::INPUT_WAIT);
    EXPECT_EQ(Screen().GetShownSlot(), 0);
    EXPECT_EQ(Screen().GetChara(1), -1);
    Screen().Reset();
}

TEST_F(LoadingScreen, ClicksFlipAndTheAdvanceButtonLeavesOnceClosing)
{
    Party(1, 0, 6);
    StartParty();
    Click(50, 272);  // "arrow_left"
    ASSERT_TRUE(SwitchDone());
    EXPECT_EQ(Screen().GetShownSlot(), 1);
    Click(200, 152);  // "arrow_up"
    ASSERT_TRUE(SwitchDone());
    EXPECT_EQ(Screen().GetOutfit(), 1);
    Click(810, 510);  // "btn_advance" (the READY plate) before the close
    EXPECT_EQ(Screen().GetInputState(), CLoadingScreen::INPUT_WAIT);
    // The same pixel is clicked before and after this call, so the close alone makes the
    // difference between waiting and leaving.
    Screen().Close();
    Click(810, 510);
    EXPECT_EQ(Screen().GetInputState(), CLoadingScreen::INPUT_LEAVE);
    EXPECT_GT(CallsAfterClipEnd(), 0);
}

TEST_F(LoadingScreen, AScreenWithoutItsPackageStillCloses)
{
    // Without a package there are no layout instances. The closing clip must still count as ended,
    // or the polling below would return -1.
    Screen().Unbind();
    Screen().Start(LOADING_MODE_TIP);
    Frame();
    Screen().Close();
    EXPECT_GT(CallsAfterClipEnd(), 0) << "callers waiting for the close are not held forever";
    // The screen is shared with the other tests, so its package has to be put back.
    Screen().Bind(GetCommonUiPack());
}

TEST_F(LoadingScreen, AStartWaitsForTheDrawPassThatHoldsTheScreen)
{
    // The draw pass holds the shared draw mutex while it runs the screen; a
    // start from a plain update pass (the stage's) must wait for its end.
    // The wait is seen in the kernel's record of the updater thread: it
    // sleeps in a futex on the mutex itself (not a time-based guess).
    Party(2, 0, 5);
    std::atomic<bool> bStarted{false};
    std::atomic<pid_t> iTid{0};
    CMutex& mutex = GetSharedDrawMutex();
    // The test thread plays the part of the draw pass by holding the mutex while the updater
    // thread tries to start the screen.
    mutex.Lock();
    std::thread updater([&] {
        // The proc path needs the kernel's thread number, which std::thread::id does not give. It
        // is published before Start, so the test thread can watch the updater while it is blocked.
        iTid = static_cast<pid_t>(::syscall(SYS_gettid));
        Screen().Start(LOADING_MODE_PARTY);
        bStarted = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool bWaiting = false;
    // Ends on the first sighting of the wait, on a start that got through, or after 30 seconds, so
    // that a failure cannot hang the test.
    while (!bWaiting && !bStarted.load() && std::chrono::steady_clock::now() < deadline) {
        bWaiting = iTid.load() != 0 && IsWaitingOnFutexIn(iTid.load(), &mutex, sizeof(mutex));
        std::this_thread::yield();
    }
    EXPECT_TRUE(bWaiting) << "the updater never waited on the shared draw mutex";
    EXPECT_FALSE(bStarted.load()) << "the start ran inside the draw pass";
    // Must come before the join, since the updater cannot finish Start until the mutex is free.
    // The checks above are not fatal for the same reason: returning early would leave the mutex
    // locked and destroy a thread that can still be joined, which terminates the program.
    mutex.Unlock();
    updater.join();
    EXPECT_TRUE(bStarted.load());
    EXPECT_TRUE(Screen().ArePicturesPending());
    ASSERT_TRUE(PumpLoads());
    Screen().Reset();
}
