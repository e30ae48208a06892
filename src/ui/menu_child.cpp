// Menu children and the placeholders (see menu_child.h).
#include "ui/menu_child.h"

#include "graphics/font.h"
#include "graphics/text_draw.h"
#include "system/pad_input.h"

namespace {

// The placeholders' optional text: none.
const char* ReturnNull(const char* /*pszKey*/)
{
    return nullptr;
}

constexpr s32 kTopLeft = 0;

}  // namespace

void CWorldMenuTypeBase::Update()
{
    // The result stays at 1 until Open sets it back to 0, so a child that is shown again without
    // Open would count as finished at once.
    if ((GetPadTrigger() & PAD_CANCEL) != 0) {
        m_iResult = 1;
    }
}

void CWorldMenuTypeBase::Draw()
{
    SetFont(0);
    DrawString(ReturnNull(GetTextKey()), 32.0f, 32.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, kTopLeft, 0.0f, 0.0f,
               0.0f);
}

CMenuChildBase* GetWorldMenuType(s32 iType)
{
    // Function statics: repeated calls with one type return the same object, so a result left by
    // an earlier use is still there until Open clears it.
    static CWorldMenuTypeA s_typeA;
    static CWorldMenuTypeB s_typeB;
    static CWorldMenuTypeC s_typeC;
    switch (iType) {
    case 0:
        return &s_typeA;
    case 1:
        return &s_typeB;
    case 2:
        return &s_typeC;
    default:
        return nullptr;
    }
}

CHelpMenuTop& GetHelpMenuTop()
{
    static CHelpMenuTop s_helpTop;
    return s_helpTop;
}
