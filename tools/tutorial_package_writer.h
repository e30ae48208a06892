// Writers of the tutorial packages and of the common package's loading and
// tutorial-list elements.
//
// A page package ("UI"/"TUTORIAL"/"tuto%02d") holds the page record as raw
// file 0 of section 9 and the page's pictures as texture set "TUTO":
//   TutorialPageData page{3, 2, 4, 0};               // page 3, kind 2, 4 pictures
//   std::vector<u8> pack = WriteTutorialPackage(page, 4);
// The base package ("UI"/"TUTORIAL"/"base") holds the picture panel's
// layout element "TUTO" (clips 0..5, nodes "j_l" and "j_r").
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/ui_package_writer.h"
#include "ui/tutorial.h"

// The 16-byte page record, laid out as the reader's TutorialPageData.
std::vector<u8> WriteTutorialPageRecord(const TutorialPageData& page);
// Section 9 file 0 = the record bytes (given whole, so a test can cut them),
// section 1 "TUTO" = iPictures entries (none when 0).
std::vector<u8> WriteTutorialPackageFromRecord(const std::vector<u8>& record, s32 iPictures);
std::vector<u8> WriteTutorialPackage(const TutorialPageData& page, s32 iPictures);
// The same with the pictures given (PNG or DDS files) as texture set "TUTO".
std::vector<u8> WriteTutorialPackageWithPictures(const TutorialPageData& page,
                                                 const std::vector<std::vector<u8>>& pictures);
// A demo page's package as the demo data holds it: a text page counts its
// texts, a picture page (which opens with the panel's second appearing
// clip) its pictures.
struct DemoTutorialPage;
std::vector<u8> WriteDemoTutorialPage(const DemoTutorialPage& p);

UiElementDesc TutorialPanelElement();
std::vector<u8> WriteTutorialBasePackage();

// The loading screen's "LOADING" (layout units, y up): the four arrows'
// nodes "j_cur_00".."j_cur_03" (left, right, up, down: a cross at the
// screen's left, clear of the party member drawn right of the middle), and
// the indicator's node "j_ind" with its NOW LOADING / READY plate.
constexpr f32 kLoadingArrowX[4] = {-430.0f, -80.0f, -280.0f, -280.0f};
constexpr f32 kLoadingArrowY[4] = {0.0f, 0.0f, 121.0f, -131.0f};
constexpr f32 kLoadingIndicatorX = 330.0f;
constexpr f32 kLoadingIndicatorY = -238.0f;
constexpr f32 kLoadingIndicatorW = 240.0f;
constexpr f32 kLoadingIndicatorH = 30.0f;
// The common package's "LOADING" (panel and indicator, clips 0..9, nodes
// "j_cur_00".."j_cur_03", "font_02", "font_03") and "TUTO_LIST" (clips
// 0..2, nodes "j_yubi_00".."j_yubi_06" and "j_scroll"; texture set 1 holds
// the locked picture and the sixteen row titles).
std::vector<UiElementDesc> LoadingAndTutorialListElements();

// The demo tutorials: the base package and pages 1..16 (tutorial_art.h),
// and the loading pictures "back00".."back09", with their registry list
// Fnames/ui_tutorial.fnm under sFolder. The list's name sorts
// after "ui.fnm", so these "UI" entries follow the common package's.
bool WriteDemoTutorialFiles(const std::string& sFolder);
