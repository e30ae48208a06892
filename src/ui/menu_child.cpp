// Menu children, the placeholders and the character-select flags (see menu_child.h).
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

s32 CMenuCharSel::StoredIndex(s32 iSlot)
{
    static constexpr s32 kStored[SLOTS] = {0, 1, 2, 3, 5, 6, 7, 8, 4, 9};
    return iSlot >= 0 && iSlot < SLOTS ? kStored[iSlot] : -1;
}

bool CMenuCharSel::GetSlotFlag(s32 iSlot) const
{
    const s32 i = StoredIndex(iSlot);
    return i < 0 || m_auFlag[i] != 0;
}

void CMenuCharSel::SetSlotFlag(s32 iSlot, bool bFlag)
{
    const s32 i = StoredIndex(iSlot);
    if (i >= 0) {
        m_auFlag[i] = bFlag ? 1 : 0;
    }
}

CMenuCharSel& GetMenuCharSel()
{
    static CMenuCharSel s_charSel;
    return s_charSel;
}

CHelpMenuTop& GetHelpMenuTop()
{
    static CHelpMenuTop s_helpTop;
    return s_helpTop;
}
