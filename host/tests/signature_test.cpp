// Release signatures: only the release key's signature over exactly the
// package's bytes, with its trusted comment intact, is accepted.
#include <gtest/gtest.h>

#include <functional>

#include "updater/minisign.h"
#include "updater/release_signing.h"

namespace zorvan::host::updater {
namespace {

// The braces call the vector's range constructor, because string iterators cannot be taken as a
// list of bytes.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// A signed package and the key that signed it.
struct Release {
    // Members are initialised in the order of declaration, so keys and package must stay above
    // publicKey and signature, which are made from them. Every Release gets a new key pair, while
    // the package bytes are the same in all of them.
    KeyPair keys = generateKeyPair();
    std::vector<std::uint8_t> package = bytesOf(std::string(4096, 'z') + "the new build");
    std::string publicKey = publicKeyFileText(keys.publicKey);
    std::string signature =
        signatureFileText(keys.secretKey, package, "timestamp:1\tfile:zorvan.tar.gz\thashed");
};

// Replaces one base64 character of a line (0-based) of a text.
std::string withLineChanged(std::string text, int line, std::size_t column) {
    std::size_t at = 0;
    for (int i = 0; i < line; ++i) at = text.find('\n', at) + 1;
    // The new character always differs from the old one and is still valid base64, so a refusal
    // comes from the changed bytes and not from the decoding.
    text[at + column] = text[at + column] == 'A' ? 'B' : 'A';
    return text;
}

TEST(Signature, EveryTamperingIsRefused) {
    const Release release;
    // Same package, different key pair: the source for the cases with a wrong key.
    const Release other;
    struct Case {
        const char* name;
        // Each change works on copies of the key, signature and package, so the cases do not
        // affect one another.
        std::function<void(std::string& key, std::string& signature, std::vector<std::uint8_t>&)>
            change;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"the signed package", [](auto&, auto&, auto&) {}, true},
        {"one byte of the package changed", [](auto&, auto&, auto& p) { p[100] ^= 1; }, false},
        {"the package's last byte changed", [](auto&, auto&, auto& p) { p.back() ^= 0x80; }, false},
        {"the package cut short", [](auto&, auto&, auto& p) { p.resize(p.size() - 1); }, false},
        {"the package emptied", [](auto&, auto&, auto& p) { p.clear(); }, false},
        {"a byte appended", [](auto&, auto&, auto& p) { p.push_back(0); }, false},
        {"the signature bytes changed",
         [](auto&, auto& s, auto&) { s = withLineChanged(s, 1, 40); }, false},
        {"the trusted comment changed",
         [](auto&, auto& s, auto&) { s.replace(s.find("file:"), 5, "File:"); }, false},
        {"the global signature changed",
         [](auto&, auto& s, auto&) { s = withLineChanged(s, 3, 10); }, false},
        {"the signature cut to three lines",
         [](auto&, auto& s, auto&) { s = s.substr(0, s.rfind('\n', s.size() - 2)); }, false},
        {"the signature line cut short",
         [](auto&, auto& s, auto&) {
             // Eight base64 characters are two whole groups, so the line still decodes but comes
             // out six bytes short. This case is therefore about the decoded length.
             const std::size_t line = s.find('\n') + 1;
             s.erase(line + 20, 8);
         },
         false},
        {"an empty signature", [](auto&, auto& s, auto&) { s.clear(); }, false},
        {"another key's public half", [&](auto& k, auto&, auto&) { k = other.publicKey; }, false},
        {"another key's signature of the same package",
         [&](auto&, auto& s, auto& p) {
             s = signatureFileText(other.keys.secretKey, p, "timestamp:1\tfile:x\thashed");
         },
         false},
        {"another key with the release key's id",
         [&](auto&, auto& s, auto& p) {
             // With the key id matching, comparing ids cannot refuse this one; only checking the
             // signature against the public key can.
             SecretKey forged = other.keys.secretKey;
             forged.keyId = release.keys.secretKey.keyId;
             s = signatureFileText(forged, p, "timestamp:1\tfile:x\thashed");
         },
         false},
        {"an empty public key", [](auto& k, auto&, auto&) { k.clear(); }, false},
    };
    for (const Case& c : cases) {
        std::string key = release.publicKey, signature = release.signature;
        std::vector<std::uint8_t> package = release.package;
        c.change(key, signature, package);
        std::string error;
        EXPECT_EQ(verifyPackage(key, signature, package, error), c.accepted)
            << c.name << ": " << error;
        // The verdict alone is not enough: a refusal must also say why.
        if (!c.accepted) EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(Signature, KeysAndSignaturesAreReadInEveryFormTheyTravelIn) {
    const Release release;
    // What follows the first newline is the key without its comment line.
    const std::string keyLine = release.publicKey.substr(release.publicKey.find('\n') + 1);
    // Here the whole key file, comment line included, is encoded once more, so it can be carried
    // as a single line.
    const std::string keyFileBase64 = toBase64(
        reinterpret_cast<const std::uint8_t*>(release.publicKey.data()), release.publicKey.size());
    const std::string signatureBase64 = toBase64(
        reinterpret_cast<const std::uint8_t*>(release.signature.data()), release.signature.size());
    // 152 base64 characters hold 112 to 114 bytes, so a change in the length of the key file's
    // comment line would show up here.
    EXPECT_EQ(keyFileBase64.size(), 152u) << "the build setting's length";
    std::string crlf = release.signature;
    // After the insertion the newline stands at at + 1, so the search resumes at at + 2. A step of
    // one would find the same newline again and never end.
    for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) {
        crlf.insert(at, "\r");
    }
    // All nine pairings must verify, since the form of the key and that of the signature are
    // independent.
    for (const std::string& key : {release.publicKey, keyLine, keyFileBase64}) {
        for (const std::string& signature : {release.signature, signatureBase64, crlf}) {
            std::string error;
            EXPECT_TRUE(verifyPackage(key, signature, release.package, error)) << error;
        }
    }
}

TEST(Signature, TheUnhashedLegacyFormIsRefused) {
    const Release release;
    std::string error;
    std::optional<SignatureFile> parsed = parseSignature(release.signature, error);
    ASSERT_TRUE(parsed);
    // In minisign, "Ed" marks a signature over the package itself and "ED" one over its hash. The
    // key id and signature bytes are kept, so those two letters are the only difference from the
    // accepted file.
    std::vector<std::uint8_t> body = {'E', 'd'};
    body.insert(body.end(), parsed->keyId.begin(), parsed->keyId.end());
    body.insert(body.end(), parsed->signature.begin(), parsed->signature.end());
    std::string legacy = release.signature;
    const std::size_t start = legacy.find('\n') + 1;
    // Replaces the second line up to its newline and leaves the comments and the global signature
    // as they were.
    legacy.replace(start, legacy.find('\n', start) - start, toBase64(body.data(), body.size()));
    EXPECT_FALSE(parseSignature(legacy, error));
    // The reason is checked as well, so a refusal for some other cause, such as a decoding error,
    // does not pass.
    EXPECT_NE(error.find("hashed"), std::string::npos) << error;
}

TEST(Signature, SecretKeyFilesOpenOnlyWithTheirPassphrase) {
    const KeyPair keys = generateKeyPair();
    // Reading takes no cost argument, so a file written with these values opens without the caller
    // knowing them.
    const KeyDerivationCost cheap{32768, 16u << 20};  // the file records its own cost
    struct Case {
        const char* written;
        const char* given;
        bool opens;
    };
    // A file written without a passphrase opens whatever is given. One written with a passphrase
    // needs exactly that one, and giving none is refused as well.
    for (const Case& c : std::vector<Case>{{"", "", true},
                                           {"", "anything", true},
                                           {"correct horse", "correct horse", true},
                                           {"correct horse", "correct hors", false},
                                           {"correct horse", "", false}}) {
        const std::string file = secretKeyFileText(keys.secretKey, c.written, cheap);
        std::string error;
        std::optional<SecretKey> opened = parseSecretKeyFile(file, c.given, error);
        EXPECT_EQ(opened.has_value(), c.opens) << c.written << " / " << c.given << ": " << error;
        if (opened) EXPECT_EQ(opened->key, keys.secretKey.key);
    }
    std::string error;
    std::string damaged = secretKeyFileText(keys.secretKey, "", cheap);
    // Flips one bit within the encoded key line. No passphrase was used, so the refusal cannot
    // come from a wrong one.
    damaged[damaged.find('\n') + 100] ^= 1;
    EXPECT_FALSE(parseSecretKeyFile(damaged, "", error));
}

}  // namespace
}  // namespace zorvan::host::updater
