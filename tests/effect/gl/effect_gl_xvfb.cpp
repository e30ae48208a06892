// The GPU particle passes run on the window backend's test display.
#include "platform/sdl/xvfb_environment.cpp"
