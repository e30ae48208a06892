// Upward links. A lower layer reaches a higher one only through a small
// interface object that the composition root registers; until then (and in
// a test of the lower layer alone) the interface's own do-nothing default
// answers. Every link has a name and is listed, so the root can check that
// each link whose implementation exists in the build is registered. In
// debug builds, falling back to the default of a link that the root marked
// as implemented aborts with the link's name: a missing registration is a
// wiring fault, never a silent no-op.
//
// Links are objects with static storage; they list themselves at
// construction. Set them between runs of the program, never while it runs.
#pragma once

class CLinkBase {
public:
    explicit CLinkBase(const char* pszName);
    CLinkBase(const CLinkBase&) = delete;
    CLinkBase& operator=(const CLinkBase&) = delete;

    const char* GetName() const { return m_pszName; }
    virtual bool IsSet() const = 0;
    virtual void Clear() = 0;
    const CLinkBase* GetNext() const { return m_pNext; }

protected:
    ~CLinkBase() = default;
    // Called when the default answers; aborts in debug builds when the link
    // is marked implemented.
    void OnDefaultUsed() const;

private:
    const char* m_pszName;
    CLinkBase* m_pNext;
};

template <class T>
class CLink final : public CLinkBase {
public:
    explicit CLink(const char* pszName) : CLinkBase(pszName) {}
    // The registered object, or the default.
    T& Get()
    {
        if (m_p != nullptr) {
            return *m_p;
        }
        OnDefaultUsed();
        return m_default;
    }
    // Null goes back to the default. The object must outlive its registration.
    void Set(T* p) { m_p = p; }
    bool IsSet() const override { return m_p != nullptr; }
    void Clear() override { m_p = nullptr; }
    bool IsDefault(const T* p) const { return p == &m_default; }

private:
    T* m_p = nullptr;
    T m_default{};
};

// The listed links, in no particular order; null ends the list.
const CLinkBase* GetFirstLink();
const CLinkBase* FindLink(const char* pszName);
// The names of the links whose implementation exists (set by the root; a
// null list clears it). The strings must outlive the marking.
void MarkImplementedLinks(const char* const* ppszNames, int iCount);
bool IsLinkMarkedImplemented(const char* pszName);
// Clears every registration (back to the defaults).
void ClearAllLinks();
