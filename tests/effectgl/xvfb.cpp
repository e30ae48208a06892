// The GPU particle passes run on the window backend's test display.
#include "window/xvfb_environment.cpp"
