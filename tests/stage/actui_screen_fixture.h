// Tests of the in-stage display's screens: the UI load fixture (common
// package, message box, mouse rectangles of the demo data, load queue) with
// the screens' sounds recorded, and the game state they read reset.
#pragma once

#include <string>
#include <vector>

#include "data/game_data.h"
#include "data/game_state.h"
#include "data/medal_book.h"
#include "stage/actui_pause.h"
#include "ui/ui_load_fixture.h"

class ActUiScreenTest : public UiLoadTest {
protected:
    void SetUp() override
    {
        UiLoadTest::SetUp();
        s_pSounds = &m_asSounds;
        ActUiCtrl::SetScreenSeObserver([](const char* pszCue) { s_pSounds->push_back(pszCue); });
        ResetGame();
    }
    void TearDown() override
    {
        ActUiCtrl::SetScreenSeObserver(nullptr);
        s_pSounds = nullptr;
        ResetGame();
        UiLoadTest::TearDown();
    }
    static void ResetGame()
    {
        SetGameMode(0);
        SetCurQuest(-1);
        ClearParty();
        SetPartyCount(0);
        ClearStageHandOverAll();
        for (s32 i = 0; i < 30; ++i) {
            SetMedalCount(i, 0);
        }
    }
    // Window pixels of a 1920 x 1080 rectangle point on the 960 x 544 host.
    static void PointAt(f32 fX, f32 fY) { SetCursorPosition(s32(fX * 0.5f), 2 + s32(fY * 0.5f)); }
    static void PointAway() { SetCursorPosition(950, 540); }
    bool Heard(const char* pszCue) const
    {
        for (const std::string& s : m_asSounds) {
            if (s == pszCue) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> m_asSounds;
    static inline std::vector<std::string>* s_pSounds = nullptr;
};
