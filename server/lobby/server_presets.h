// The few values of the shared presets that the server itself goes by, read
// from the data folder's copy of general-config.json when there is one.
#pragma once

#include <string>

namespace zorvan::server {

class StaticFiles;

struct ServerPresets {
    int rankedClockSec = 300;
    int rankedMatchLength = 1;
    int speedTurnMs = 6000;
    int pvpReconnectGraceSec = 60;
    int startingRating = 800;
};

// A missing file or key, or a value out of range, leaves the built-in value.
ServerPresets readServerPresets(const StaticFiles& files);
ServerPresets parseServerPresets(const std::string& text);

}  // namespace zorvan::server
