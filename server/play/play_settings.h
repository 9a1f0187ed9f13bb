// The figures the game rooms play by: some from the general settings preset,
// the rest the server's own.
#pragma once

#include <cstdint>

#include "lobby/server_presets.h"

namespace zorvan::server {

struct PlaySettings {
    std::int64_t speedTurnMs = 6000;      // preset "speedTurnMs"
    std::int64_t graceMs = 60000;         // preset "pvpReconnectGraceSec"
    std::int64_t drawCooldownMs = 60000;  // between two offers of one player in one game
    std::int64_t offerWindowMs = 25000;   // draw and rematch offers lapse (clients answer in 20 s)
    std::int64_t nextGamePauseMs = 3000;  // between the games of a match
    // The first turn of each game starts counting this much later: the
    // clients play their start cinematic meanwhile.
    std::int64_t startGraceMs = 3000;
    // A client's own Speed expiry is believed this early, for timer jitter.
    std::int64_t skipToleranceMs = 300;
};

inline PlaySettings playSettingsFor(const ServerPresets& presets) {
    PlaySettings settings;
    settings.speedTurnMs = presets.speedTurnMs;
    settings.graceMs = std::int64_t{presets.pvpReconnectGraceSec} * 1000;
    return settings;
}

}  // namespace zorvan::server
