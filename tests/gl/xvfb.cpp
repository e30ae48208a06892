// The drawing device's tests run on the window backend's test display.
#include "window/xvfb_environment.cpp"
