// The release manifest: a server's answer is believed only when it is
// well-formed, and nothing in it can make the program hold unbounded data.
#include "updater/release_manifest.h"

#include <gtest/gtest.h>

namespace zorvan::host::updater {
namespace {

// Only the Linux entry states a size, so one text covers both the given and the omitted field.
const std::string kGood = R"({
  "version": "1.4.0", "notes": "v1.4.0-live: faster boards", "pub_date": "2025-01-02T03:04:05Z",
  "platforms": {
    "linux-x86_64": {"url": "https://play.example/updates/live/zorvan-1.4.0.tar.gz",
                     "signature": "dW50cnVzdGVk", "size": 1234},
    "windows-x86_64": {"url": "https://play.example/updates/live/zorvan-1.4.0.msi",
                       "signature": "dW50cnVzdGVk"}}})";

TEST(ReleaseManifest, AWellFormedManifestIsReadWhole) {
    std::string error;
    std::optional<ReleaseManifest> manifest = parseReleaseManifest(kGood, error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_EQ(manifest->version, "1.4.0");
    EXPECT_EQ(manifest->notes, "v1.4.0-live: faster boards");
    // at() throws when the key is absent, so this also requires kThisPlatform to name an entry of
    // kGood. The size of 1234 belongs to the linux-x86_64 entry, so the test expects a build for
    // that platform.
    const PlatformRelease& onLinux = manifest->platforms.at(kThisPlatform);
    EXPECT_EQ(onLinux.size.value_or(0), 1234u);
    // An omitted size stays empty and does not become zero.
    EXPECT_FALSE(manifest->platforms.at("windows-x86_64").size);
    // notes and the date may be left out
    EXPECT_TRUE(parseReleaseManifest(
        R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})", error));
}

TEST(ReleaseManifest, HostileManifestsAreRefusedWithAReason) {
    // The entry's own closing brace is left off so that a case can append a size. That is why the
    // cases end in three braces: one for the entry, one for platforms and one for the manifest.
    const std::string entry = R"("linux-x86_64":{"url":"https://x/p","signature":"s")";
    // Each case departs from a good manifest in one respect. The version of twenty nines exceeds
    // 18446744073709551615, the largest unsigned 64-bit number, which is itself used as the huge
    // size. The limit on size is tested with kMaxPackageBytes + 1, the first value above it. In
    // the last case the notes alone are kMaxManifestBytes long, so the text around them takes the
    // whole over the limit.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "<html>502 Bad Gateway</html>"},
        {"an array", "[]"},
        {"no version", R"({"platforms":{)" + entry + "}}}"},
        {"a number for version", R"({"version":140,"platforms":{)" + entry + "}}}"},
        {"null for version", R"({"version":null,"platforms":{)" + entry + "}}}"},
        {"a version that is no version", R"({"version":"latest","platforms":{)" + entry + "}}}"},
        {"a two-part version", R"({"version":"1.4","platforms":{)" + entry + "}}}"},
        {"a version with a leading zero", R"({"version":"1.04.0","platforms":{)" + entry + "}}}"},
        {"a version too large to hold",
         R"({"version":"99999999999999999999.0.0","platforms":{)" + entry + "}}}"},
        {"notes of the wrong type",
         R"({"version":"1.0.0","notes":7,"platforms":{)" + entry + "}}}"},
        {"no platforms", R"({"version":"1.0.0"})"},
        {"platforms as a list", R"({"version":"1.0.0","platforms":[]})"},
        {"a platform without url",
         R"({"version":"1.0.0","platforms":{"linux-x86_64":{"signature":"s"}}})"},
        {"a platform without signature",
         R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://x/p"}}})"},
        {"a platform that is text", R"({"version":"1.0.0","platforms":{"linux-x86_64":"x"}})"},
        {"a huge size",
         R"({"version":"1.0.0","platforms":{)" + entry + R"(,"size":18446744073709551615}}})"},
        {"a size just over the limit", R"({"version":"1.0.0","platforms":{)" + entry +
                                           R"(,"size":)" + std::to_string(kMaxPackageBytes + 1) +
                                           "}}}"},
        {"a negative size", R"({"version":"1.0.0","platforms":{)" + entry + R"(,"size":-1}}})"},
        {"a size in text", R"({"version":"1.0.0","platforms":{)" + entry + R"(,"size":"10"}}})"},
        {"a manifest larger than any real one", R"({"version":"1.0.0","notes":")" +
                                                    std::string(kMaxManifestBytes, 'x') +
                                                    R"(","platforms":{)" + entry + "}}}"},
    };
    for (const auto& [name, text] : cases) {
        std::string error;
        EXPECT_FALSE(parseReleaseManifest(text, error)) << name;
        // A refusal without a reason counts as a failure too.
        EXPECT_FALSE(error.empty()) << name;
    }
}

TEST(ReleaseManifest, VersionsOrderAsSemanticVersions) {
    // Numbers compare by value, so 1.10.0 is above 1.9.0 and rc.10 above rc.2, where text order
    // would say the opposite. A pre-release is below its release, a numeric part below a word, and
    // a shorter pre-release below a longer one that begins the same. A leading v and the build
    // part after + do not count.
    const std::vector<std::tuple<const char*, const char*, int>> cases = {
        {"1.0.0", "1.0.0", 0},
        {"1.0.1", "1.0.0", 1},
        {"1.10.0", "1.9.0", 1},
        {"2.0.0", "1.99.99", 1},
        {"v1.2.3", "1.2.3", 0},
        {"1.0.0-rc.1", "1.0.0", -1},
        {"1.0.0-alpha", "1.0.0-beta", -1},
        {"1.0.0-rc.2", "1.0.0-rc.10", -1},
        {"1.0.0-1", "1.0.0-alpha", -1},
        {"1.0.0-rc", "1.0.0-rc.1", -1},
        {"1.0.0+build.7", "1.0.0", 0},
    };
    for (const auto& [a, b, order] : cases) {
        std::optional<Version> va = parseVersion(a), vb = parseVersion(b);
        // Stops the test on a version that does not parse, since reading an empty optional below
        // would be undefined.
        ASSERT_TRUE(va && vb) << a << " " << b;
        EXPECT_EQ(compareVersions(*va, *vb), order) << a << " vs " << b;
        // Swapping the operands must flip the sign exactly, so the result has to be -1, 0 or 1 and
        // not just any negative or positive number.
        EXPECT_EQ(compareVersions(*vb, *va), -order) << b << " vs " << a;
    }
    // Exactly three numbers are required. A - or + must be followed by text, the parts between
    // dots may not be empty, and a trailing space is not trimmed.
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "a.b.c", "1.2.3-", "1.2.3+", "1.2.3-a..b",
                            "-1.2.3", "1.2.3 "}) {
        EXPECT_FALSE(parseVersion(bad)) << bad;
    }
}

}  // namespace
}  // namespace zorvan::host::updater
