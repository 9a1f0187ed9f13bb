// Release signatures in minisign's formats: Ed25519 over the BLAKE2b-512
// hash of the package ("ED"), with a trusted comment bound to the signature
// by a second, global signature. Only the prehashed form is accepted.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::host::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId keyId{};
    std::array<std::uint8_t, 32> key{};
};

struct SignatureFile {
    std::string untrustedComment;  // after "untrusted comment: "
    KeyId keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;  // after "trusted comment: "
    std::array<std::uint8_t, 64> globalSignature{};
};

// A public key from its key file's text, from the file's second line alone,
// or from the base64 encoding of the whole file. nullopt with the reason.
std::optional<PublicKey> parsePublicKey(std::string_view text, std::string& error);

// A .minisig file's text, or the base64 encoding of that text (as release
// manifests carry it).
std::optional<SignatureFile> parseSignature(std::string_view text, std::string& error);

// True when the signature was made by the key over exactly these bytes and
// its trusted comment is the one that was signed.
bool verifySignature(const PublicKey& key, const SignatureFile& signature, const std::uint8_t* data,
                     std::size_t size, std::string& error);

// Whole-text checks, for the callers that hold both texts.
bool verifyPackage(std::string_view publicKeyText, std::string_view signatureText,
                   const std::vector<std::uint8_t>& package, std::string& error);

// Base64 as minisign writes it (standard alphabet, padded).
std::string toBase64(const std::uint8_t* data, std::size_t size);
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text);

// The key id as minisign prints it: the little-endian number in hex.
std::string keyIdHex(const KeyId& id);

// BLAKE2b-512 of the bytes, the hash that "ED" signatures sign.
std::array<std::uint8_t, 64> packageHash(const std::uint8_t* data, std::size_t size);

}  // namespace zorvan::host::updater
