// zorvan-release: the release side of updates.
//   zorvan-release keygen BASE        writes BASE.pub and BASE.key
//   zorvan-release sign BASE.key FILE writes FILE.minisig
//   zorvan-release verify BASE.pub FILE   checks FILE.minisig
//   zorvan-release manifest --version V --url URL --package FILE [options]
// The secret key is encrypted with ZORVAN_RELEASE_PASSPHRASE (set it empty
// for an unencrypted key).
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "updater/minisign.h"
#include "updater/release_manifest.h"
#include "updater/release_signing.h"

namespace fs = std::filesystem;
using namespace zorvan::host::updater;

namespace {

int usage() {
    std::cerr << "usage:\n"
                 "  zorvan-release keygen BASE\n"
                 "  zorvan-release sign BASE.key FILE\n"
                 "  zorvan-release verify BASE.pub FILE\n"
                 "  zorvan-release manifest --version V --url URL --package FILE\n"
                 "      [--signature FILE.minisig] [--notes TEXT] [--platform KEY]\n"
                 "      [--key BASE.pub] [--out latest.json]\n"
                 "platforms: linux-x86_64 (default), windows-x86_64\n";
    return 2;
}

// Status 1 means that the work failed, while usage() returns 2 for a command line of the wrong
// shape, so a calling script can tell them apart.
int failWith(const std::string& message) {
    std::cerr << "zorvan-release: " << message << "\n";
    return 1;
}

// Binary mode brings packages and keys back byte for byte. A file that cannot be opened gives
// nullopt, while an empty one gives an empty string, which callers have to judge for themselves.
std::optional<std::string> readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::vector<std::uint8_t>> readBytes(const fs::path& path) {
    std::optional<std::string> text = readText(path);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

// Written whole or not at all; a secret key is readable by its owner only.
bool writeText(const fs::path& path, const std::string& text, bool secret) {
    // The partial file sits in the target's own folder, so the rename stays on one file system and
    // replaces an existing file in one step.
    const fs::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        if (secret) ::chmod(partial.c_str(), 0600);
        out << text;
        // Flushing here brings a full disk to light while the old file is still in place; left to
        // the destructor, the error would go unreported.
        if (!out.flush()) return false;
    }
    std::error_code error;
    fs::rename(partial, path, error);
    return !error;
}

// Keeps an unset variable apart from an empty one: keygen() insists that it is set, while sign()
// takes unset as empty.
std::optional<std::string> passphrase() {
    const char* value = std::getenv("ZORVAN_RELEASE_PASSPHRASE");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

int keygen(const std::string& base) {
    const fs::path pub = base + ".pub", key = base + ".key";
    if (fs::exists(pub) || fs::exists(key)) {
        return failWith(pub.string() + " or " + key.string() +
                        " exists; a key is never overwritten");
    }
    std::optional<std::string> secret = passphrase();
    if (!secret) {
        return failWith("set ZORVAN_RELEASE_PASSPHRASE (empty for an unencrypted secret key)");
    }
    const KeyPair pair = generateKeyPair();
    const std::string keyText = secretKeyFileText(pair.secretKey, *secret, sensitiveCost());
    // An empty text stands for failure here; going on would write an empty key file.
    if (keyText.empty()) return failWith("the secret key could not be encrypted (memory?)");
    // The secret key goes first, and || stops at the first failure, so no public key is written
    // when its secret half could not be saved.
    if (!writeText(key, keyText, true) ||
        !writeText(pub, publicKeyFileText(pair.publicKey), false)) {
        return failWith("cannot write the key files");
    }
    std::cout << "key id " << keyIdHex(pair.publicKey.keyId) << "\npublic key: " << pub.string()
              << "\nsecret key: " << key.string() << " (keep it off the repository)\n";
    return 0;
}

int sign(const std::string& keyFile, const std::string& file) {
    std::optional<std::string> keyText = readText(keyFile);
    if (!keyText) return failWith("cannot read " + keyFile);
    std::string error;
    std::optional<SecretKey> key = parseSecretKeyFile(*keyText, passphrase().value_or(""), error);
    if (!key) return failWith(keyFile + ": " + error);
    std::optional<std::vector<std::uint8_t>> data = readBytes(file);
    if (!data) return failWith("cannot read " + file);
    // Only the last part of the path is recorded: signing out/app.tar.gz gives "file:app.tar.gz",
    // without the folder.
    const std::string comment = "timestamp:" + std::to_string(std::time(nullptr)) +
                                "\tfile:" + fs::path(file).filename().string() + "\thashed";
    if (!writeText(file + ".minisig", signatureFileText(*key, *data, comment), false)) {
        return failWith("cannot write " + file + ".minisig");
    }
    std::cout << "signed " << file << " -> " << file << ".minisig\n";
    return 0;
}

int verify(const std::string& keyFile, const std::string& file) {
    std::optional<std::string> key = readText(keyFile);
    std::optional<std::string> signature = readText(file + ".minisig");
    std::optional<std::vector<std::uint8_t>> data = readBytes(file);
    if (!key || !signature || !data)
        return failWith("cannot read " + keyFile + ", " + file + " and its .minisig");
    std::string error;
    if (!verifyPackage(*key, *signature, *data, error)) return failWith(file + ": " + error);
    std::cout << "verified " << file << "\n";
    return 0;
}

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    // With a four-digit year the text takes 20 characters and a terminator, so 32 bytes are
    // enough. The Z in the format is literal and holds because gmtime_r gives UTC.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Builds one platform's entry and merges it into the output file. The options, package and
// signature are checked before anything is written, so a refused run leaves an existing manifest
// as it was.
int manifest(int argc, char** argv) {
    std::map<std::string, std::string> options = {{"--platform", kThisPlatform},
                                                  {"--out", "latest.json"}};
    // Options come as pairs of name and value from argv[2] on, so a name without a value ends in
    // usage(). A repeated option keeps its last value, which is also how the defaults above are
    // replaced.
    for (int i = 2; i < argc; i += 2) {
        const std::string name = argv[i];
        if (i + 1 >= argc || name.rfind("--", 0) != 0) return usage();
        options[name] = argv[i + 1];
    }
    for (const char* required : {"--version", "--url", "--package"}) {
        // count() asks without inserting; options[required] would create an empty entry and make a
        // missing option look present.
        if (!options.count(required)) return usage();
    }
    const std::string platform = options["--platform"];
    if (platform != "linux-x86_64" && platform != "windows-x86_64") {
        return failWith("unknown platform " + platform);
    }
    if (!parseVersion(options["--version"])) {
        return failWith(options["--version"] + " is not a semantic version (1.2.3)");
    }
    const std::string package = options["--package"];
    const std::string signatureFile =
        options.count("--signature") ? options["--signature"] : package + ".minisig";
    std::optional<std::vector<std::uint8_t>> bytes = readBytes(package);
    std::optional<std::string> signature = readText(signatureFile);
    if (!bytes || !signature) return failWith("cannot read " + package + " and " + signatureFile);
    if (bytes->empty() || bytes->size() > kMaxPackageBytes) {
        return failWith("the package's size is outside what the program accepts");
    }
    std::string error;
    // With a key, the signature is checked against the package's bytes. Without one only its form
    // is checked, which does not tell whether it belongs to this package.
    if (options.count("--key")) {
        std::optional<std::string> key = readText(options["--key"]);
        if (!key) return failWith("cannot read " + options["--key"]);
        if (!verifyPackage(*key, *signature, *bytes, error))
            return failWith(package + ": " + error);
    } else if (!parseSignature(*signature, error)) {
        return failWith(signatureFile + ": " + error);
    }

    // other platforms of the same version already in the manifest stay
    nlohmann::ordered_json document;
    // A manifest that is missing, does not parse or has another version leaves the document null,
    // and the assignments below then build a fresh one.
    if (std::optional<std::string> existing = readText(options["--out"])) {
        std::optional<ReleaseManifest> previous = parseReleaseManifest(*existing, error);
        if (previous && previous->version == options["--version"]) {
            document = nlohmann::ordered_json::parse(*existing);
        }
    }
    document["version"] = options["--version"];
    // New notes win; otherwise those in the kept document stay, so adding a second platform need
    // not repeat them.
    document["notes"] =
        options.count("--notes")
            ? options["--notes"]
            : (document.contains("notes") ? document["notes"].get<std::string>() : std::string());
    document["pub_date"] = utcNow();
    // Only this platform's entry is replaced: a linux-x86_64 run keeps the windows-x86_64 entry of
    // the same version. The signature file is encoded whole, comments and line ends included, into
    // one JSON string, a form that parseSignature() unwraps.
    document["platforms"][platform] = {
        {"url", options["--url"]},
        {"signature",
         toBase64(reinterpret_cast<const std::uint8_t*>(signature->data()), signature->size())},
        {"size", bytes->size()}};
    if (!writeText(options["--out"], document.dump(2) + "\n", false)) {
        return failWith("cannot write " + options["--out"]);
    }
    std::cout << "wrote " << options["--out"] << " (" << platform << " " << options["--version"]
              << ")\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    // argc counts the program name and the command too, so keygen with its one BASE makes 3. A
    // wrong count falls through to usage().
    if (command == "keygen" && argc == 3) return keygen(argv[2]);
    if (command == "sign" && argc == 4) return sign(argv[2], argv[3]);
    if (command == "verify" && argc == 4) return verify(argv[2], argv[3]);
    if (command == "manifest") return manifest(argc, argv);
    return usage();
}
