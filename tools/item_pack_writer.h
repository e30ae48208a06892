// Writes the dropped items' archive ("ITEM_COM"): one model per name, by
// default the four the items use ("ITEM_MEDAL", "ITEM_RIPO", "ITEM_KEY",
// "ITEM_KEY_A"); a test leaves one out to make an archive outside the format.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

std::vector<std::string> ItemPackModelNames();
std::vector<u8> WriteItemPack(const std::vector<std::string>& models = ItemPackModelNames());

constexpr const char* DEMO_ITEM_PACK = "item/item_com.cat";
// Writes the demo item archive under sFolder; false when it cannot be written.
bool WriteDemoItemFiles(const std::string& sFolder);
