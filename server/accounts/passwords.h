// Password hashes (argon2id) and the random tokens of sessions and mail links.
#pragma once

#include <string>

namespace zorvan::server {

// Must be called once before any other function here.
bool initialiseCrypto();

// argon2id at libsodium's interactive cost (t=2, 64 MiB): about 150 ms here.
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
