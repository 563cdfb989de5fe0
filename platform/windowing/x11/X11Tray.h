// The notification-area host of the X11 backend (internal to platform/windowing/x11).
#pragma once

#include <memory>

class ITrayIconHost;
class TX11Backend;

std::unique_ptr<ITrayIconHost> MakeX11Tray(TX11Backend& Backend);
