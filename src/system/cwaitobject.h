// Wait objects: the recursive mutex behind every lock of the game and a
// manual-reset event (the task threads meet through plat::Handoff).
#pragma once

#include "platform/sync.h"
#include "base/types.h"

class CWaitObject {
public:
    constexpr CWaitObject() = default;
    virtual ~CWaitObject() = default;
    virtual bool Create() { return true; }
    virtual void Delete() {}
    virtual void Unlock() {}
};

// Recursive: the owning thread may lock it again. The mutex is made by the
// constructor, so a global CMutex is usable before any start-up call. A lock
// or unlock that fails ends the program.
class CMutex : public CWaitObject {
public:
    CMutex() = default;
    void Lock();
    void Unlock() override;

private:
    plat::RecursiveMutex m_Mutex;
};

// Holds a CMutex for a scope.
class CMutexGuard {
public:
    explicit CMutexGuard(CMutex& rMutex) : m_rMutex(rMutex) { m_rMutex.Lock(); }
    ~CMutexGuard() { m_rMutex.Unlock(); }
    CMutexGuard(const CMutexGuard&) = delete;
    CMutexGuard& operator=(const CMutexGuard&) = delete;

private:
    CMutex& m_rMutex;
};

// Manual-reset event. Blank until Create; every call on a blank event does
// nothing (Wait reports false).
class CEventFlg : public CWaitObject {
public:
    constexpr CEventFlg() = default;
    ~CEventFlg() override;
    CEventFlg(const CEventFlg&) = delete;
    CEventFlg& operator=(const CEventFlg&) = delete;

    bool Create() override;  // not signalled; a second Create remakes it
    void Delete() override;
    bool IsCreated() const { return m_pEvent != nullptr; }

    void Set();
    void Reset();
    bool Wait(s64 iTimeoutMs);  // -1 without limit, 0 only tests

private:
    plat::Event* m_pEvent = nullptr;
};
