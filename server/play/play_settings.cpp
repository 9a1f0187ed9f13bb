/*
 * Reads the turn time and reconnect grace from the general preset. A key that is missing, not a
 * finite number or out of range leaves that one default standing.
 */
#include "play/play_settings.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "json_fields.h"
#include "log.h"

namespace zorvan::server {
namespace {

std::optional<double> finiteNumber(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

PlaySettings playSettingsFrom(const std::string& presetText) {
    PlaySettings settings;
    const std::optional<Json> preset = parseObject(presetText);
    if (!preset) return settings;
    // Zero and an hour or more are refused for a turn, while a grace of zero seconds is allowed. A
    // grace of 1.5 becomes 1500 ms.
    if (auto ms = finiteNumber(*preset, "speedTurnMs"); ms && *ms > 0 && *ms < 3.6e6) {
        settings.speedTurnMs = static_cast<std::int64_t>(std::llround(*ms));
    }
    if (auto sec = finiteNumber(*preset, "pvpReconnectGraceSec");
        sec && *sec >= 0 && *sec < 86400) {
        settings.graceMs = static_cast<std::int64_t>(std::llround(*sec * 1000));
    }
    return settings;
}

PlaySettings loadPlaySettings(const std::string& webDir, const std::string& dataDir) {
    // The data folder's copy wins over the web folder's.
    for (const std::string& folder : {dataDir, webDir}) {
        if (folder.empty()) continue;
        std::ifstream file(folder + "/presets/general-config.json", std::ios::binary);
        if (!file) continue;
        std::ostringstream text;
        text << file.rdbuf();
        // Tested here because playSettingsFrom would quietly answer defaults for broken text; this
        // way the next folder gets its chance.
        if (!parseObject(text.str())) {
            logLine("play", "general-config.json in " + folder + " is not a JSON object");
            continue;
        }
        return playSettingsFrom(text.str());
    }
    return PlaySettings{};
}

}  // namespace zorvan::server
