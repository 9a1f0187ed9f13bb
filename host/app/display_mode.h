// The two display modes and the one normalisation every mode text goes through.
#pragma once

#include <string>
#include <string_view>

namespace zorvan::host {

enum class DisplayMode { Fullscreen, Windowed };

// Exactly "windowed" is windowed; every other text (other case, empty, absent)
// is full screen, the default.
DisplayMode normaliseDisplayMode(std::string_view text);
const char* displayModeWord(DisplayMode mode);

}  // namespace zorvan::host
