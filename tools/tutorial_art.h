// The demo tutorials' content: the sixteen pages (their kinds, titles and
// texts), the pictures of the picture pages, and the drawn list window and
// picture panel.
//
//   for (const DemoTutorialPage& p : DemoTutorialPages()) { ... p.iPage, p.title ... }
//   std::vector<std::vector<u8>> pictures = DemoTutorialPictures(3);   // PNG files
//   UiElementDesc list("TUTO_LIST");
//   DrawTutorialList(&list);                                          // window, rows, titles
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "tools/text_table_writer.h"
#include "tools/ui_package_writer.h"

struct DemoTutorialPage {
    s32 iPage = 0;
    s32 iKind = 0;          // 0 text, 1 text with a picture a text, 2 pictures
    const char* pszTitle = "";
    std::vector<std::string> texts;  // kinds 0 and 1: one entry a picture (kind 1)
    s32 iPictures = 0;      // kinds 1 and 2
};

// Pages 1..16, in page order. The screens open their own pages: 1 VS mode,
// 2 the tower, 4 the party selection, 5 the world map, 6 irregular quests,
// 7 the setup menu, 8 the equipment, 9 the command list, 10 the rank list,
// 11 the medals; the others are read from the list.
const std::vector<DemoTutorialPage>& DemoTutorialPages();
// The texts "tuto01".."tuto16" of the text table "TUTORIAL".
std::vector<TextTableEntry> DemoTutorialTexts();
// The PNG pictures of page iPage (none for text pages).
std::vector<std::vector<u8>> DemoTutorialPictures(s32 iPage);

// The list window's rows in the UI camera's 960 x 544 units (y up): row r's
// plate (TUTORIAL_LIST_ROW_W x TUTORIAL_LIST_ROW_H) centred at
// (TUTORIAL_LIST_ROW_X, TUTORIAL_LIST_ROW_TOP - TUTORIAL_LIST_ROW_PITCH r);
// the scroll bar's node and its track (TUTORIAL_LIST_TRACK_H high) at
// (TUTORIAL_LIST_SCROLL_X, TUTORIAL_LIST_SCROLL_Y), the thumb moving 147
// units either side of it. The bar's mouse area is a little taller than the
// track (TUTORIAL_LIST_BAR_AREA_H), so that its ends are easy to take.
constexpr f32 TUTORIAL_LIST_ROW_X = -30.0f;
constexpr f32 TUTORIAL_LIST_ROW_TOP = 151.1f;
constexpr f32 TUTORIAL_LIST_ROW_PITCH = 45.33f;
constexpr f32 TUTORIAL_LIST_ROW_W = 500.0f;
constexpr f32 TUTORIAL_LIST_ROW_H = 38.0f;
constexpr f32 TUTORIAL_LIST_SCROLL_X = 270.0f;
constexpr f32 TUTORIAL_LIST_SCROLL_Y = 10.0f;
constexpr f32 TUTORIAL_LIST_TRACK_H = 300.0f;
constexpr f32 TUTORIAL_LIST_BAR_AREA_H = 322.0f;

// The list window "TUTO_LIST" of the common package: a window over the
// seven rows, the rows' plates (material k + 2 draws texture entry k, the
// entry the list replaces with row k's title), the scroll track; texture
// set 1 holds the locked row and the sixteen titles (entry 1 + row).
void DrawTutorialList(UiElementDesc* pList);
// The picture panel "TUTO" of the base package: a frame, the current
// picture (texture entry 1) and the previous and next ones (entries 0 and
// 2) that grow over it while a page turns.
void DrawTutorialPanel(UiElementDesc* pPanel);
