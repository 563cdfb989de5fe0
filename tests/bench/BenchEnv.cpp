// Every benchmark runs without a sound device or a screen of SDL's: unless the caller chose drivers, the
// player's SDL uses its dummy drivers (else, without an X display, it could pick a text-mode driver that
// draws over the terminal the figures are printed on).
#include <cstdlib>

namespace {

const bool DummySdlDrivers = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
