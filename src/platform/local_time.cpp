/*
 * Gives the system's local calendar time unless a pinned value stands in for it.
 */
#include "platform/local_time.h"

#include <ctime>
#include <mutex>

namespace plat {

namespace {

std::mutex g_PinMutex;
bool g_bPinned = false;
LocalDateTime g_Pinned;

}  // namespace

LocalDateTime GetLocalDateTime()
{
    {
        // Flag and value are read under one lock, so a pin being changed on another thread cannot
        // be copied half-written.
        std::lock_guard<std::mutex> lock(g_PinMutex);
        if (g_bPinned) {
            return g_Pinned;
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm tmNow{};
    LocalDateTime dt;
    // A failed conversion returns the all-zero date.
    if (::localtime_r(&now, &tmNow) == nullptr) {
        return dt;
    }
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
    dt.uYear = static_cast<u32>(tmNow.tm_year + 1900);
    dt.uMonth = static_cast<u32>(tmNow.tm_mon + 1);
    dt.uDay = static_cast<u32>(tmNow.tm_mday);
    dt.uHour = static_cast<u32>(tmNow.tm_hour);
    dt.uMinute = static_cast<u32>(tmNow.tm_min);
    dt.uSecond = static_cast<u32>(tmNow.tm_sec);
    return dt;
}

void PinLocalDateTime(const LocalDateTime* pFixed)
{
    std::lock_guard<std::mutex> lock(g_PinMutex);
    g_bPinned = pFixed != nullptr;
    if (pFixed) {
        g_Pinned = *pFixed;
    }
}

}  // namespace plat
