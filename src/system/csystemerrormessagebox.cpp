// The device-error box (see csystemerrormessagebox.h).
#include "system/csystemerrormessagebox.h"

#include <cstring>

#include "platform/window.h"
#include "system/csystem.h"

namespace {
CSystemErrorMessageBox s_errorBox;

void AppendText(char* pszBuffer, const char* pszText)
{
    // The buffer must already be terminated and hold SYSTEM_ERROR_TEXT_SIZE bytes. Text that does
    // not fit is cut silently, but the terminator is still written: with 1020 characters present,
    // three more go to 1020..1022 and the zero to 1023.
    const size_t uLen = std::strlen(pszBuffer);
    size_t i = 0;
    while (pszText[i] != '\0' && uLen + i + 1 < static_cast<size_t>(SYSTEM_ERROR_TEXT_SIZE)) {
        pszBuffer[uLen + i] = pszText[i];
        ++i;
    }
    pszBuffer[uLen + i] = '\0';
}
}  // namespace

bool CSystemErrorMessageBox::Arm(s32 iError)
{
    if (iError == 0) {
        m_uErrorBits |= 1u;
    }
    // A further error while a box is pending adds its bit but does not restart the sequence.
    if (m_iState == 0) {
        m_iState = 1;
    }
    return true;
}

bool CSystemErrorMessageBox::IsWaitingForWindow() const
{
    return m_iState == 2 && IsExclusiveFullScreen();
}

void CSystemErrorMessageBox::Update()
{
    switch (m_iState) {
    case 1:
        // Each state takes its own pass, so even in a window the box appears on the third Update
        // after Arm at the earliest.
        m_iState = 2;
        break;
    case 2:
        if (!IsExclusiveFullScreen()) {
            m_iState = 3;
        }
        break;
    case 3: {
        char szText[SYSTEM_ERROR_TEXT_SIZE] = {};
        if (m_uErrorBits & 1u) {
            AppendText(szText, SYSTEM_ERROR_TEXT_VIDEO_MEMORY);
            AppendText(szText, "\n");
        }
        plat::GetWindowSystem()->MessageBox(nullptr, szText, SYSTEM_ERROR_CAPTION,
                                            plat::MESSAGE_BOX_OK | plat::MESSAGE_BOX_TOPMOST);
        m_uErrorBits = 0;
        m_iState = 0;
        break;
    }
    default:
        break;
    }
}

void CSystemErrorMessageBox::Clear()
{
    m_iState = 0;
    m_uErrorBits = 0;
}

CSystemErrorMessageBox& GetSystemErrorMessageBox()
{
    return s_errorBox;
}
