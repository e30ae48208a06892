// The demo road's text: what its keys must do on any machine's speed.
#include "platform/headless/road_script.h"
#include "tools/demo_road.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The game counts how long a key was held in frames of real time, and a slow
// pass counts up to three of them. The lock-on key turns to an enemy when it
// is let go within eight frames and recentres the camera when held longer.
constexpr int kMostFramesAPass = 3;
constexpr int kLockOnHoldFrames = 8;

// The passes each tap of the lock-on key (Q, or the pad's LB) holds it.
std::vector<int> LockOnTaps(const std::string& sRoad)
{
    std::vector<int> taps;
    std::istringstream in(sRoad);
    std::string sLine;
    while (std::getline(in, sLine)) {
        std::istringstream words(sLine);
        std::string sVerb, sKey;
        words >> sVerb >> sKey;
        if ((sVerb == "tap" && sKey == "q") || (sVerb == "padtap" && sKey == "lb")) {
            int nPasses = plat::ROAD_TAP_HOLD_PASSES;
            words >> nPasses;
            taps.push_back(nPasses);
        }
    }
    return taps;
}

TEST(DemoRoad, EveryTapOfTheLockOnKeyStaysAShortPressOnASlowMachine)
{
    for (const std::string& sRoad : {DemoRoadText(), DemoShortRoadText(), DemoStageRoundsRoadText(2)}) {
        const std::vector<int> taps = LockOnTaps(sRoad);
        EXPECT_FALSE(taps.empty()) << "the fights lock on";
        for (int nPasses : taps) {
            EXPECT_LT(nPasses * kMostFramesAPass, kLockOnHoldFrames) << "a tap of " << nPasses << " passes";
        }
    }
}

}  // namespace
