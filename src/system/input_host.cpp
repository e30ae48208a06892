#include "system/input_host.h"

namespace {

CInputHost g_defaultInputHost;
CInputHost* g_pInputHost = nullptr;

}  // namespace

void SetInputHost(CInputHost* pHost)
{
    g_pInputHost = pHost;
}

CInputHost* GetInputHost()
{
    return g_pInputHost ? g_pInputHost : &g_defaultInputHost;
}
