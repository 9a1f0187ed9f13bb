// Password hashes (argon2id) and the random tokens of sessions and mail links.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvan::server {

// How much work a new password hash costs: libsodium's interactive cost by
// default, its moderate cost (t=3, 256 MiB) for a server with memory to spare,
// and the minimum so tests that sign up hundreds of players do not spend
// minutes hashing.
enum class PasswordCost { Interactive, Moderate, Minimum };

std::optional<PasswordCost> passwordCostNamed(std::string_view name);  // "interactive", ...

// Must be called once before any other function here.
bool initialiseCrypto();
// Chooses the cost of the hashes made from now on; call before serving.
// Stored hashes keep the cost they were made with and still verify.
void usePasswordCost(PasswordCost cost);

// argon2id at the chosen cost (interactive: t=2, 64 MiB, about 150 ms here).
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);
// Spends the same time as a real check, so a missing account cannot be told
// apart from a wrong password by the clock.
void verifyAgainstDummy(const std::string& password);
std::string passwordCostText();

// 256 random bits as unpadded base64url (43 characters).
std::string randomToken();
// What is stored instead of a token: SHA-256, in lower-case hex.
std::string tokenHash(const std::string& token);

}  // namespace zorvan::server
