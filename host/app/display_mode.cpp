/*
 * Converts between mode and text; a word from displayModeWord normalises back to the same mode.
 */
#include "app/display_mode.h"

namespace zorvan::host {

DisplayMode normaliseDisplayMode(std::string_view text) {
    return text == "windowed" ? DisplayMode::Windowed : DisplayMode::Fullscreen;
}

const char* displayModeWord(DisplayMode mode) {
    return mode == DisplayMode::Windowed ? "windowed" : "fullscreen";
}

}  // namespace zorvan::host
