// What the host asks of a window when it creates one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/window_geometry.h"

namespace zorvan::host {

struct WindowPlan {
    std::string label;
    std::string page;  // an embedded asset path, such as "zorvan.html"
    std::string title;
    Size minInnerSize;  // logical pixels
    Size innerSize;     // logical pixels
    bool fullscreen = false;
    std::optional<Position> position;  // logical pixels; nullopt leaves it to the system
    std::string pageScript;            // runs in the main frame before the page's own scripts
    // Where the web view keeps the page's storage and caches.
    std::filesystem::path webDataFolder;
};

}  // namespace zorvan::host
