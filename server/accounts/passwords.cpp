/*
 * Hashes and checks passwords with libsodium, and makes random tokens and their digests. The cost
 * in chosenLimits is shared by new hashes and plain to read without a lock, so it must be settled
 * before threads start hashing. Checking a password doesn't consult it, because each stored hash
 * string carries its own salt and cost.
 */
#include "accounts/passwords.h"

#include <sodium.h>

namespace zorvan::server {
namespace {

struct Argon2Limits {
    unsigned long long ops;
    std::size_t memory;
};

Argon2Limits limitsOf(PasswordCost cost) {
    switch (cost) {
        case PasswordCost::Moderate:
            return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
        case PasswordCost::Minimum:
            return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
        // Leaves the switch for the shared return below, so a value outside the enum also gets the
        // interactive limits.
        case PasswordCost::Interactive:
            break;
    }
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

// Set once at start-up, before any request thread runs.
Argon2Limits chosenLimits = limitsOf(PasswordCost::Interactive);

const std::string& dummyHash() {
    // Made on the first call, at the cost chosen by then, and kept for the rest of the run; a
    // later change of cost doesn't alter it.
    static const std::string hash = hashPassword("not a password anybody has");
    return hash;
}

}  // namespace

std::optional<PasswordCost> passwordCostNamed(std::string_view name) {
    if (name == "interactive") return PasswordCost::Interactive;
    if (name == "moderate") return PasswordCost::Moderate;
    if (name == "minimum") return PasswordCost::Minimum;
    return std::nullopt;
}

bool initialiseCrypto() {
    // sodium_init returns 1 when it has already run, so repeated calls count as success; only -1
    // is a failure.
    return sodium_init() >= 0;
}

void usePasswordCost(PasswordCost cost) {
    chosenLimits = limitsOf(cost);
}

std::string hashPassword(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), chosenLimits.ops,
                          chosenLimits.memory) != 0) {
        return {};  // out of memory: the caller answers with a server error
    }
    return out;
}

bool verifyPassword(const std::string& hash, const std::string& password) {
    // Empty is what hashPassword returns on failure, so such a value matches no password. A longer
    // string can't be one that libsodium made.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void verifyAgainstDummy(const std::string& password) {
    (void)verifyPassword(dummyHash(), password);
}

std::string passwordCostText() {
    // The limit is in bytes: 64 MiB is 67108864, shown as 65536KiB.
    return "argon2id t=" + std::to_string(chosenLimits.ops) +
           " m=" + std::to_string(chosenLimits.memory / 1024) + "KiB p=1";
}

std::string randomToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // The length macro counts the terminating zero, so 32 bytes need 44 characters here.
    char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(out, sizeof out, bytes, sizeof bytes,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return out;
}

// Unsalted, so the same token gives the same 64 hex digits each time and a stored digest can be
// found by equality.
std::string tokenHash(const std::string& token) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace zorvan::server
