// Timer-period requests (see timer_period.h).
#include "platform/timer_period.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace plat {

namespace {
// Guards the list; each caller of Requests() holds it.
std::mutex s_lock;
std::vector<u32>& Requests()
{
    static std::vector<u32> s_requests;
    return s_requests;
}
}  // namespace

s32 BeginTimerPeriod(u32 uMilliseconds)
{
    // Zero never enters the list, so ending a period of 0 fails too.
    if (uMilliseconds == 0) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(s_lock);
    Requests().push_back(uMilliseconds);
    return 0;
}

s32 EndTimerPeriod(u32 uMilliseconds)
{
    std::lock_guard<std::mutex> guard(s_lock);
    std::vector<u32>& r = Requests();
    // Equal periods are separate entries and one call removes one: after two begins of 1, a single
    // end of 1 leaves one open.
    auto it = std::find(r.begin(), r.end(), uMilliseconds);
    if (it == r.end()) {
        return -1;
    }
    r.erase(it);
    return 0;
}

s32 GetOpenTimerPeriods()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return static_cast<s32>(Requests().size());
}

}  // namespace plat
