/*
 * Reads a few numeric settings from JSON text over built-in defaults. Each key is checked on its
 * own, so one bad value does not discard the others.
 */
#include "lobby/server_presets.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "json_fields.h"
#include "net/static_files.h"

namespace zorvan::server {
namespace {

// Leaves out untouched unless the key holds a finite number within low and high, both inclusive.
// The range is tested before rounding: with a low of 1, 0.6 is refused although it would round to
// 1, while 1.5 becomes 2.
void readNumber(const Json& config, const char* key, double low, double high, int& out) {
    auto it = config.find(key);
    if (it == config.end() || !it->is_number()) return;
    const double value = it->get<double>();
    if (!std::isfinite(value) || value < low || value > high) return;
    out = static_cast<int>(std::lround(value));
}

}  // namespace

ServerPresets parseServerPresets(const std::string& text) {
    ServerPresets presets;
    std::optional<Json> config = parseObject(text);
    // Text that does not parse as an object yields the defaults.
    if (!config) return presets;
    readNumber(*config, "rankedClockSec", 1, 24 * 3600, presets.rankedClockSec);
    readNumber(*config, "rankedMatchLength", 1, 9, presets.rankedMatchLength);
    readNumber(*config, "speedTurnMs", 1000, 600000, presets.speedTurnMs);
    readNumber(*config, "pvpReconnectGraceSec", 0, 3600, presets.pvpReconnectGraceSec);
    readNumber(*config, "startingRating", 100, 5000, presets.startingRating);
    return presets;
}

ServerPresets readServerPresets(const StaticFiles& files) {
    std::optional<StaticFile> file = files.find("/presets/general-config.json");
    if (!file) return {};
    std::ifstream in(file->path);
    std::stringstream text;
    text << in.rdbuf();
    return parseServerPresets(text.str());
}

}  // namespace zorvan::server
