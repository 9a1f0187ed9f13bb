/*
 * Writes minisign key and signature files and reads secret key files back. A secret key travels
 * through a fixed 158-byte record: it is filled in, checksummed, encrypted if there is a
 * passphrase, and encoded as base64. Reading runs the same steps backwards, and the checksum then
 * tells whether the passphrase was right. Signing hashes the package, signs the hash, then signs
 * that signature together with the trusted comment. libsodium must be initialised before its
 * functions are used; here only the key pair generation does so itself.
 */
#include "updater/release_signing.h"

#include <sodium.h>

#include <cstring>

namespace zorvan::host::updater {
namespace {

// Opens the first line of each file written here. The reader checks only this prefix and ignores
// the rest of the line.
constexpr std::string_view kUntrusted = "untrusted comment: ";

// minisign's secret key record, byte for byte.
struct SecretKeyRecord {
    std::uint8_t signatureAlgorithm[2];
    // "Sc" for a key encrypted through scrypt, or two zero bytes for a key stored in the clear.
    std::uint8_t kdfAlgorithm[2];
    std::uint8_t checksumAlgorithm[2];
    std::uint8_t kdfSalt[32];
    // Both limits are stored as little-endian 64-bit numbers, and the reader derives with the
    // limits found in the file.
    std::uint8_t kdfOpsLimit[8];
    std::uint8_t kdfMemLimit[8];
    // the part the passphrase encrypts
    std::uint8_t keyId[8];
    std::uint8_t secretKey[64];
    std::uint8_t checksum[32];
};
// The record is copied to and from the decoded bytes as a whole, so its layout is the file format:
// 54 bytes in the clear, then 104 that may be encrypted.
static_assert(sizeof(SecretKeyRecord) == 158, "minisign's secret key record has no padding");
constexpr std::size_t kEncryptedOffset = offsetof(SecretKeyRecord, keyId);
constexpr std::size_t kEncryptedBytes = sizeof(SecretKeyRecord) - kEncryptedOffset;

// Shifts make the byte order independent of the host: 0x0102 is stored as 02 01 followed by six
// zeros.
void storeLe64(std::uint8_t* out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t loadLe64(const std::uint8_t* in) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

// BLAKE2b-256 over the algorithm, the key id and the secret key.
void checksumOf(const SecretKeyRecord& record, std::uint8_t out[32]) {
    // The sum is over the plain key, so it has to be computed before encryption when writing and
    // after decryption when reading.
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 32);
    crypto_generichash_update(&state, record.signatureAlgorithm, 2);
    crypto_generichash_update(&state, record.keyId, 8);
    crypto_generichash_update(&state, record.secretKey, 64);
    crypto_generichash_final(&state, out, 32);
}

// XORs the encrypted part with the passphrase's scrypt stream; false when the
// derivation fails (not enough memory).
bool applyPassphrase(SecretKeyRecord& record, std::string_view passphrase) {
    // XOR undoes itself, so the same call encrypts and decrypts. The salt and both limits must
    // already be in the record, since the stream is derived from them. On failure the record is
    // left unchanged.
    std::uint8_t stream[kEncryptedBytes];
    if (crypto_pwhash_scryptsalsa208sha256(
            stream, sizeof stream, passphrase.data(), passphrase.size(), record.kdfSalt,
            loadLe64(record.kdfOpsLimit),
            static_cast<std::size_t>(loadLe64(record.kdfMemLimit))) != 0) {
        return false;
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record) + kEncryptedOffset;
    for (std::size_t i = 0; i < kEncryptedBytes; ++i) bytes[i] ^= stream[i];
    sodium_memzero(stream, sizeof stream);
    return true;
}

}  // namespace

KeyDerivationCost sensitiveCost() {
    return {crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_SENSITIVE,
            crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE};
}

KeyPair generateKeyPair() {
    // A negative result means libsodium could not be set up, and no key may be made without its
    // random source; a repeated call returns 1 and passes.
    if (sodium_init() < 0) std::abort();
    KeyPair pair;
    crypto_sign_keypair(pair.publicKey.key.data(), pair.secretKey.key.data());
    // The id is random, not derived from the key, so both halves must carry the same copy for a
    // signature to be matched to its public key.
    randombytes_buf(pair.publicKey.keyId.data(), pair.publicKey.keyId.size());
    pair.secretKey.keyId = pair.publicKey.keyId;
    return pair;
}

std::string publicKeyFileText(const PublicKey& key) {
    // Two bytes of algorithm, 8 of key id and 32 of key make the 42.
    std::uint8_t bytes[42] = {'E', 'd'};
    std::memcpy(bytes + 2, key.keyId.data(), 8);
    std::memcpy(bytes + 10, key.key.data(), 32);
    return std::string(kUntrusted) + "minisign public key " + keyIdHex(key.keyId) + "\n" +
           toBase64(bytes, sizeof bytes) + "\n";
}

std::string secretKeyFileText(const SecretKey& key, std::string_view passphrase,
                              KeyDerivationCost cost) {
    // Zeroing the record matters: without a passphrase the kdfAlgorithm bytes stay zero, which is
    // how the reader recognises an unencrypted key.
    SecretKeyRecord record{};
    std::memcpy(record.signatureAlgorithm, "Ed", 2);
    std::memcpy(record.checksumAlgorithm, "B2", 2);
    if (!passphrase.empty()) std::memcpy(record.kdfAlgorithm, "Sc", 2);
    randombytes_buf(record.kdfSalt, sizeof record.kdfSalt);
    storeLe64(record.kdfOpsLimit, cost.opsLimit);
    storeLe64(record.kdfMemLimit, cost.memLimit);
    std::memcpy(record.keyId, key.keyId.data(), 8);
    std::memcpy(record.secretKey, key.key.data(), 64);
    checksumOf(record, record.checksum);
    // An empty text is the only sign that the derivation failed, so callers must test for it
    // before writing a file.
    if (!passphrase.empty() && !applyPassphrase(record, passphrase)) return {};
    std::string text =
        std::string(kUntrusted) +
        (passphrase.empty() ? "minisign secret key" : "minisign encrypted secret key") + "\n" +
        toBase64(reinterpret_cast<const std::uint8_t*>(&record), sizeof record) + "\n";
    // Without a passphrase the record holds the secret key in the clear. sodium_memzero is used
    // because a plain memset just before the end of a lifetime may be optimised away.
    sodium_memzero(&record, sizeof record);
    return text;
}

std::optional<SecretKey> parseSecretKeyFile(std::string_view text, std::string_view passphrase,
                                            std::string& error) {
    std::size_t lineEnd = text.find('\n');
    if (text.rfind(kUntrusted, 0) != 0 || lineEnd == std::string_view::npos) {
        error = "not a minisign secret key file";
        return std::nullopt;
    }
    std::string_view keyLine = text.substr(lineEnd + 1);
    // Takes off the final line break, including the '\r' of a file saved with CRLF endings, before
    // the base64 is decoded.
    while (!keyLine.empty() && (keyLine.back() == '\n' || keyLine.back() == '\r')) {
        keyLine.remove_suffix(1);
    }
    std::optional<std::vector<std::uint8_t>> bytes = fromBase64(keyLine);
    if (!bytes || bytes->size() != sizeof(SecretKeyRecord)) {
        error = "the secret key line is malformed";
        return std::nullopt;
    }
    SecretKeyRecord record;
    std::memcpy(&record, bytes->data(), sizeof record);
    sodium_memzero(bytes->data(), bytes->size());
    if (std::memcmp(record.signatureAlgorithm, "Ed", 2) != 0 ||
        std::memcmp(record.checksumAlgorithm, "B2", 2) != 0) {
        error = "the secret key is not a minisign Ed25519 key";
        return std::nullopt;
    }
    const bool encrypted = std::memcmp(record.kdfAlgorithm, "Sc", 2) == 0;
    if (!encrypted && (record.kdfAlgorithm[0] != 0 || record.kdfAlgorithm[1] != 0)) {
        error = "the secret key uses an unknown key derivation";
        return std::nullopt;
    }
    if (encrypted && !applyPassphrase(record, passphrase)) {
        error = "the passphrase's key could not be derived (not enough memory?)";
        return std::nullopt;
    }
    // A wrong passphrase raises no error of its own; it only decrypts to noise. The checksum is
    // what exposes it, and for an unencrypted file the same mismatch means damage.
    std::uint8_t expected[32];
    checksumOf(record, expected);
    if (sodium_memcmp(expected, record.checksum, 32) != 0) {
        error = encrypted ? "wrong passphrase for the secret key" : "the secret key is damaged";
        sodium_memzero(&record, sizeof record);
        return std::nullopt;
    }
    SecretKey key;
    std::memcpy(key.keyId.data(), record.keyId, 8);
    std::memcpy(key.key.data(), record.secretKey, 64);
    sodium_memzero(&record, sizeof record);
    return key;
}

std::string signatureFileText(const SecretKey& key, const std::vector<std::uint8_t>& data,
                              std::string_view trustedComment) {
    // "ED" marks a signature over the package's 64-byte hash instead of its bytes. The body is 2
    // bytes of algorithm, 8 of key id and 64 of signature.
    const std::array<std::uint8_t, 64> hash = packageHash(data.data(), data.size());
    std::uint8_t body[74] = {'E', 'D'};
    std::memcpy(body + 2, key.keyId.data(), 8);
    crypto_sign_detached(body + 10, nullptr, hash.data(), hash.size(), key.key.data());

    // The second signature covers the first one followed by the comment, so a comment cannot be
    // moved to another package's signature. The comment is written as one line of the file and
    // must hold no line break.
    std::vector<std::uint8_t> signedComment(body + 10, body + 74);
    signedComment.insert(signedComment.end(), trustedComment.begin(), trustedComment.end());
    std::uint8_t global[64];
    crypto_sign_detached(global, nullptr, signedComment.data(), signedComment.size(),
                         key.key.data());
    return std::string(kUntrusted) + "signature from zorvan-release secret key\n" +
           toBase64(body, sizeof body) + "\ntrusted comment: " + std::string(trustedComment) +
           "\n" + toBase64(global, sizeof global) + "\n";
}

}  // namespace zorvan::host::updater
