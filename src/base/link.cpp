// The list of upward links and the implemented marks (see link.h).
#include "base/link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Constant-initialised, so links of any unit can list themselves during
// static construction.
CLinkBase* s_pFirstLink = nullptr;
const char* const* s_ppImplemented = nullptr;
int s_iImplementedCount = 0;

}  // namespace

// The old head goes into m_pNext before the body replaces it, so the newest link comes first.
// Nothing takes a link off the list, so one destroyed early would leave a dangling entry.
CLinkBase::CLinkBase(const char* pszName) : m_pszName(pszName), m_pNext(s_pFirstLink)
{
    s_pFirstLink = this;
}

// With NDEBUG defined the body is empty and CLink::Get just hands out its default.
void CLinkBase::OnDefaultUsed() const
{
#ifndef NDEBUG
    if (IsLinkMarkedImplemented(m_pszName)) {
        std::fprintf(stderr, "link \"%s\" answered by its default although its implementation exists\n", m_pszName);
        std::abort();
    }
#endif
}

const CLinkBase* GetFirstLink()
{
    return s_pFirstLink;
}

const CLinkBase* FindLink(const char* pszName)
{
    for (const CLinkBase* p = s_pFirstLink; p != nullptr; p = p->GetNext()) {
        if (std::strcmp(p->GetName(), pszName) == 0) {
            return p;
        }
    }
    return nullptr;
}

void MarkImplementedLinks(const char* const* ppszNames, int iCount)
{
    s_ppImplemented = ppszNames;
    // A null list or a count below 1 is stored as 0, so IsLinkMarkedImplemented never reads
    // through a null array.
    s_iImplementedCount = ppszNames != nullptr && iCount > 0 ? iCount : 0;
}

bool IsLinkMarkedImplemented(const char* pszName)
{
    for (int i = 0; i < s_iImplementedCount; ++i) {
        if (std::strcmp(s_ppImplemented[i], pszName) == 0) {
            return true;
        }
    }
    return false;
}

void ClearAllLinks()
{
    // Drops the registrations while the links themselves stay listed; the cast undoes the const
    // that GetNext adds.
    for (CLinkBase* p = s_pFirstLink; p != nullptr; p = const_cast<CLinkBase*>(p->GetNext())) {
        p->Clear();
    }
}
