// What a name, an address and a password must look like. Each check answers
// the player-facing reason, or nothing when the value is fine.
#pragma once

#include <optional>
#include <string>

namespace zorvan::server {

std::string lowerAscii(std::string text);
std::string trimmed(const std::string& text);

// Names are 3-12 of a-z, 0-9, "_" and "-", stored in lower case. Names the
// game itself speaks with (ADA, the system, staff words) are not for players.
std::optional<std::string> nameProblem(const std::string& lowerName);
// Could this be an existing account's name? Lookups of anything else need
// not reach the database.
bool isNameShape(const std::string& lowerName);
std::optional<std::string> emailProblem(const std::string& lowerEmail);
std::optional<std::string> passwordProblem(const std::string& password);
// An avatar id of the preset: letters, digits, "_" and "-", up to 40.
bool isAvatarIdShape(const std::string& id);

}  // namespace zorvan::server
