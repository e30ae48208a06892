// The drawing device's tests run on the window backend's test display.
#include "platform/sdl/xvfb_environment.cpp"
