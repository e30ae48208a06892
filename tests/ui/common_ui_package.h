// The common UI package the tests load into the common UI pool, written once
// per test program: drawing its pictures is most of a UI test's set-up.
#pragma once

#include <vector>

#include "base/types.h"
#include "tools/ui_package_writer.h"

inline const std::vector<u8>& CommonUiPackage()
{
    static const std::vector<u8> s_package = WriteUiPackage(CommonUiElements());
    return s_package;
}
