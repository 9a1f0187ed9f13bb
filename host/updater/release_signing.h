// The release side of signatures: key pairs and signatures written in
// minisign's file formats, so minisign itself reads and checks them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/minisign.h"

namespace zorvan::host::updater {

struct SecretKey {
    KeyId keyId{};
    std::array<std::uint8_t, 64> key{};  // libsodium's Ed25519 secret key (seed and public half)
};

struct KeyPair {
    PublicKey publicKey;
    SecretKey secretKey;
};

// The cost of deriving the key that encrypts a secret key file (scrypt).
struct KeyDerivationCost {
    std::uint64_t opsLimit;
    std::uint64_t memLimit;
};
// minisign's own choice: slow on purpose, about a gigabyte of memory.
KeyDerivationCost sensitiveCost();

KeyPair generateKeyPair();

std::string publicKeyFileText(const PublicKey& key);
// Encrypted with the passphrase; an empty passphrase writes the unencrypted
// form minisign reads without asking for one.
std::string secretKeyFileText(const SecretKey& key, std::string_view passphrase,
                              KeyDerivationCost cost);
std::optional<SecretKey> parseSecretKeyFile(std::string_view text, std::string_view passphrase,
                                            std::string& error);

// A .minisig file's text for the bytes; the trusted comment names the file.
std::string signatureFileText(const SecretKey& key, const std::vector<std::uint8_t>& data,
                              std::string_view trustedComment);

}  // namespace zorvan::host::updater
