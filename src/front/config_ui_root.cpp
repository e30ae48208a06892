// The configuration root's default object (see config_ui_root.h).
#include "front/config_ui_root.h"

namespace {

CConfigUiRoot s_root;
CConfigUiRoot* s_pRoot = &s_root;

}  // namespace

CConfigUiRoot* GetConfigUiRoot() { return s_pRoot; }

void SetConfigUiRoot(CConfigUiRoot* pRoot) { s_pRoot = pRoot != nullptr ? pRoot : &s_root; }
