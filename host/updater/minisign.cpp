/*
 * Reads minisign public keys and signatures and checks packages against them with libsodium. A
 * text is held to a size limit, unwrapped when it is the base64 of a whole file, split into lines
 * and decoded into fixed-size fields. verifyPackage() does this for the key and then the
 * signature, and hands both to verifySignature(), which hashes the package and checks two Ed25519
 * signatures. Parsing and checking stop at the first failure and leave the reason in the caller's
 * error string. Functions that call libsodium directly run startSodium() first, so callers need no
 * set-up.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <cstring>
#include <mutex>

namespace zorvan::host::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// minisign's own limit on a comment line; anything longer is not its format
constexpr std::size_t kMaxLine = 8192;
constexpr std::size_t kMaxText = 4 * kMaxLine;

// sodium_init() returns 1 when the library is already set up, which is fine, so only a negative
// result ends the program. call_once lets several threads arrive here together.
void startSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) std::abort();  // no usable randomness: nothing is safe to do
    });
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::strchr(" \t\r\n", text.front()) != nullptr) text.remove_prefix(1);
    while (!text.empty() && std::strchr(" \t\r\n", text.back()) != nullptr) text.remove_suffix(1);
    return text;
}

// Lines without their line ends; an unfinished last line counts.
std::vector<std::string_view> linesOf(std::string_view text) {
    // Empty lines are kept because callers pick lines by position: "a\r\n\nb" gives "a", "" and
    // "b".
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// When the text is the base64 of a text starting with an untrusted comment,
// that text.
std::optional<std::string> unwrapBase64Text(std::string_view text) {
    std::optional<std::vector<std::uint8_t>> bytes = fromBase64(trimmed(text));
    if (!bytes) return std::nullopt;
    std::string decoded(bytes->begin(), bytes->end());
    if (decoded.rfind(kUntrusted, 0) != 0) return std::nullopt;
    return decoded;
}

}  // namespace

std::string toBase64(const std::uint8_t* data, std::size_t size) {
    startSodium();
    // This length includes the terminating zero, which the resize below takes off: 3 bytes need 5
    // here and leave 4 characters.
    const std::size_t length = sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL);
    std::string out(length, '\0');
    sodium_bin2base64(out.data(), length, data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text) {
    startSodium();
    if (text.empty() || text.size() > kMaxText) return std::nullopt;
    // Four characters carry three bytes, and the extra 3 covers rounding: the 56 characters of a
    // public key line get 45 bytes of room for 42, and the resize below drops the rest.
    std::vector<std::uint8_t> out(text.size() * 3 / 4 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // No characters are set to be skipped, and decoding must stop exactly at the end of the text,
    // so a line break or anything after the padding refuses the whole input.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string keyIdHex(const KeyId& id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Runs from the last byte to the first, as the id is little-endian: bytes 01 00 00 00 00 00 00
    // AB print as AB00000000000001. The index is unsigned, so it is tested before it is
    // decremented.
    for (std::size_t i = id.size(); i-- > 0;) {
        out += kHex[id[i] >> 4];
        out += kHex[id[i] & 15];
    }
    return out;
}

std::array<std::uint8_t, 64> packageHash(const std::uint8_t* data, std::size_t size) {
    startSodium();
    std::array<std::uint8_t, 64> hash{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, hash.size());
    crypto_generichash_update(&state, data, size);
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

std::optional<PublicKey> parsePublicKey(std::string_view text, std::string& error) {
    if (text.size() > kMaxText) {
        error = "the public key is too long";
        return std::nullopt;
    }
    std::string_view keyLine = trimmed(text);
    // Owns the decoded text that keyLine may point into, so it has to outlive the uses of keyLine
    // below.
    std::string unwrapped;
    if (keyLine.rfind(kUntrusted, 0) != 0) {
        // A bare key line is base64 too, but its bytes do not start with the comment prefix, so
        // nothing is unwrapped and it goes on to the decoding below as it is.
        if (std::optional<std::string> inner = unwrapBase64Text(keyLine)) unwrapped = *inner;
    }
    if (!unwrapped.empty()) keyLine = unwrapped;
    if (keyLine.rfind(kUntrusted, 0) == 0) {
        std::vector<std::string_view> lines = linesOf(keyLine);
        if (lines.size() < 2) {
            error = "the public key file has no key line";
            return std::nullopt;
        }
        keyLine = trimmed(lines[1]);
    }
    std::optional<std::vector<std::uint8_t>> bytes = fromBase64(keyLine);
    // The 42 bytes are two algorithm letters, 8 of key id and 32 of key. Testing the size first
    // keeps the indexing and the copies below in bounds.
    if (!bytes || bytes->size() != 2 + 8 + 32 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        error = "the public key is not a minisign Ed25519 key";
        return std::nullopt;
    }
    PublicKey key;
    std::memcpy(key.keyId.data(), bytes->data() + 2, 8);
    std::memcpy(key.key.data(), bytes->data() + 10, 32);
    return key;
}

std::optional<SignatureFile> parseSignature(std::string_view text, std::string& error) {
    if (text.size() > kMaxText) {
        error = "the signature is too long";
        return std::nullopt;
    }
    std::string unwrapped;
    if (trimmed(text).rfind(kUntrusted, 0) != 0) {
        std::optional<std::string> inner = unwrapBase64Text(text);
        if (!inner) {
            error = "the signature is neither a minisign signature nor its base64";
            return std::nullopt;
        }
        unwrapped = *inner;
        text = unwrapped;
    }
    std::vector<std::string_view> lines = linesOf(trimmed(text));
    // Trimming drops the final line end, and exactly four lines must remain, so text added after
    // the global signature is refused.
    if (lines.size() != 4 || lines[0].rfind(kUntrusted, 0) != 0 ||
        lines[2].rfind(kTrusted, 0) != 0) {
        error = "the signature does not have minisign's four lines";
        return std::nullopt;
    }
    SignatureFile parsed;
    parsed.untrustedComment = std::string(lines[0].substr(kUntrusted.size()));
    parsed.trustedComment = std::string(lines[2].substr(kTrusted.size()));

    std::optional<std::vector<std::uint8_t>> body = fromBase64(trimmed(lines[1]));
    if (!body || body->size() != 2 + 8 + 64) {
        error = "the signature line is malformed";
        return std::nullopt;
    }
    if ((*body)[0] != 'E' || (*body)[1] != 'D') {
        // the legacy form signs the raw file; only hashed signatures are made here
        error = "the signature is not of the hashed Ed25519 kind";
        return std::nullopt;
    }
    std::memcpy(parsed.keyId.data(), body->data() + 2, 8);
    std::memcpy(parsed.signature.data(), body->data() + 10, 64);

    std::optional<std::vector<std::uint8_t>> global = fromBase64(trimmed(lines[3]));
    if (!global || global->size() != 64) {
        error = "the global signature line is malformed";
        return std::nullopt;
    }
    std::memcpy(parsed.globalSignature.data(), global->data(), 64);
    return parsed;
}

bool verifySignature(const PublicKey& key, const SignatureFile& signature, const std::uint8_t* data,
                     std::size_t size, std::string& error) {
    startSodium();
    // Comparing ids first gives a clearer message when the wrong key is used. A matching id proves
    // nothing by itself; the two checks below decide.
    if (signature.keyId != key.keyId) {
        error = "the package was signed with another key (" + keyIdHex(signature.keyId) + ")";
        return false;
    }
    const std::array<std::uint8_t, 64> hash = packageHash(data, size);
    if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                    key.key.data()) != 0) {
        error = "the package signature does not verify";
        return false;
    }
    // The global signature covers the 64 signature bytes followed by the trusted comment without
    // its prefix: a 20-character comment makes 84 bytes. This ties the comment to one signature,
    // so it cannot be moved to another.
    std::vector<std::uint8_t> signedComment(signature.signature.begin(), signature.signature.end());
    signedComment.insert(signedComment.end(), signature.trustedComment.begin(),
                         signature.trustedComment.end());
    if (crypto_sign_verify_detached(signature.globalSignature.data(), signedComment.data(),
                                    signedComment.size(), key.key.data()) != 0) {
        error = "the signature's trusted comment does not verify";
        return false;
    }
    return true;
}

bool verifyPackage(std::string_view publicKeyText, std::string_view signatureText,
                   const std::vector<std::uint8_t>& package, std::string& error) {
    std::optional<PublicKey> key = parsePublicKey(publicKeyText, error);
    if (!key) return false;
    std::optional<SignatureFile> signature = parseSignature(signatureText, error);
    if (!signature) return false;
    return verifySignature(*key, *signature, package.data(), package.size(), error);
}

}  // namespace zorvan::host::updater
