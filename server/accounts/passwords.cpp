#include "accounts/passwords.h"

#include <sodium.h>

namespace zorvan::server {
namespace {

const std::string& dummyHash() {
    static const std::string hash = hashPassword("not a password anybody has");
    return hash;
}

}  // namespace

bool initialiseCrypto() {
    return sodium_init() >= 0;
}

std::string hashPassword(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};  // out of memory: the caller answers with a server error
    }
    return out;
}

bool verifyPassword(const std::string& hash, const std::string& password) {
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void verifyAgainstDummy(const std::string& password) {
    (void)verifyPassword(dummyHash(), password);
}

std::string passwordCostText() {
    return "argon2id t=" + std::to_string(crypto_pwhash_OPSLIMIT_INTERACTIVE) +
           " m=" + std::to_string(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024) + "KiB p=1";
}

std::string randomToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(out, sizeof out, bytes, sizeof bytes,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return out;
}

std::string tokenHash(const std::string& token) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace zorvan::server
