/*
 * Passes lock and event calls on to the platform objects; the event lives on the heap behind one
 * owned pointer, and null means blank.
 */
#include "system/cwaitobject.h"

void CMutex::Lock()
{
    if (!m_Mutex.Lock()) {
        plat::FatalError("CMutex::Lock");
    }
}

void CMutex::Unlock()
{
    if (!m_Mutex.Unlock()) {
        plat::FatalError("CMutex::Unlock");
    }
}

CEventFlg::~CEventFlg()
{
    Delete();
}

bool CEventFlg::Create()
{
    Delete();
    m_pEvent = new plat::Event(true, false);
    return true;
}

void CEventFlg::Delete()
{
    delete m_pEvent;
    // Null lets the destructor call Delete again after an explicit one.
    m_pEvent = nullptr;
}

void CEventFlg::Set()
{
    if (m_pEvent) {
        m_pEvent->Set();
    }
}

void CEventFlg::Reset()
{
    if (m_pEvent) {
        m_pEvent->Reset();
    }
}

bool CEventFlg::Wait(s64 iTimeoutMs)
{
    return m_pEvent ? m_pEvent->Wait(iTimeoutMs) : false;
}
