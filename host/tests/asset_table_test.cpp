/*
 * Checks the path from a page's request to the bytes served for it: a request path becomes a key,
 * the key selects an embedded entry, and the entry is unpacked and given a content type. The first
 * two tests drive the key and type functions alone with tables of cases. The last two build small
 * tables from data compressed on the spot, one intact and one damaged, and go through serve.
 */
#include "app/asset_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>

namespace zorvan::host {
namespace {

// The variable size goes in as the room in out and comes back as the number of bytes written, so
// the final resize cuts the unused tail away.
std::vector<std::uint8_t> brotli(const std::string& text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

TEST(AssetTable, RequestPathsBecomeKeys) {
    // Query and fragment are cut off and percent escapes decoded before the segments are judged:
    // "/a/%2e%2e/b" is refused just like a plain "..", while "%20" becomes a space in the key.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/zorvan.html", "zorvan.html"},
        {"zorvan.html", "zorvan.html"},
        {"/bot/engine.wasm?v=3#x", "bot/engine.wasm"},
        {"/sfx/big%20boom.ogg", "sfx/big boom.ogg"},
        {"/../etc/passwd", std::nullopt},
        {"/a/%2e%2e/b", std::nullopt},
        {"/a//b", std::nullopt},
        {"/a/./b", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"/bad%2", std::nullopt},
        {"/bad%zz", std::nullopt},
        {"/nul%00", std::nullopt},
        {"/back\\slash", std::nullopt},
    };
    for (const auto& [path, key] : cases) EXPECT_EQ(assetKeyFor(path), key) << path;
}

TEST(AssetTable, ContentTypes) {
    // The extension counts in either case, as "ship.PNG" shows, and only in the last segment: the
    // dot in "dir.d/file" belongs to the folder.
    const std::pair<const char*, const char*> cases[] = {
        {"zorvan.html", "text/html; charset=utf-8"},
        {"zorvan_modules/events.js", "text/javascript; charset=utf-8"},
        {"bot/engine.wasm", "application/wasm"},
        {"presets/board-config.json", "application/json"},
        {"images/ship.PNG", "image/png"},
        {"images/logo.svg", "image/svg+xml"},
        {"fonts/a.woff2", "font/woff2"},
        {"sfx/move/1.ogg", "audio/ogg"},
        {"sfx/move/1.mp3", "audio/mpeg"},
        {"LICENSE", "application/octet-stream"},
        {"dir.d/file", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(contentTypeFor(path), type) << path;
}

TEST(AssetTable, ServesDecompressedFilesByPath) {
    const std::string page = "<!DOCTYPE html><title>Zorvan</title>";
    // The explicit length is needed because the literal starts with a zero byte; without it the
    // string would be empty.
    const std::string wasm("\0asm\1\0\0\0", 8);
    std::vector<std::uint8_t> packedPage = brotli(page);
    std::vector<std::uint8_t> packedWasm = brotli(wasm);
    std::vector<std::uint8_t> packedEmpty = brotli("");
    // Each entry gives path, packed bytes, packed length and unpacked length. The pointers lead
    // into the vectors above, which therefore have to outlive the entries.
    const EmbeddedAsset assets[] = {
        {"zorvan.html", packedPage.data(), packedPage.size(), page.size()},
        {"bot/engine.wasm", packedWasm.data(), packedWasm.size(), wasm.size()},
        {"empty.txt", packedEmpty.data(), packedEmpty.size(), 0},
    };
    AssetTable table(assets, 3);

    std::optional<ServedAsset> served = table.serve("/zorvan.html");
    ASSERT_TRUE(served);
    EXPECT_EQ(std::string(served->bytes.begin(), served->bytes.end()), page);
    EXPECT_EQ(served->contentType, "text/html; charset=utf-8");

    served = table.serve("/bot/engine.wasm");
    ASSERT_TRUE(served);
    EXPECT_EQ(std::string(served->bytes.begin(), served->bytes.end()), wasm);
    EXPECT_EQ(served->contentType, "application/wasm");

    // An empty file is still found: the result holds zero bytes, unlike the missing result for an
    // unknown path.
    served = table.serve("/empty.txt");
    ASSERT_TRUE(served);
    EXPECT_TRUE(served->bytes.empty());

    EXPECT_FALSE(table.serve("/missing.js"));
    EXPECT_FALSE(table.serve("/../zorvan.html"));
}

TEST(AssetTable, DamagedDataIsNotServed) {
    const std::string page = "<!DOCTYPE html>";
    std::vector<std::uint8_t> packed = brotli(page);
    std::vector<std::uint8_t> cut(packed.begin(), packed.begin() + packed.size() / 2);
    const unsigned char junk[] = {0xde, 0xad, 0xbe, 0xef};
    // Three kinds of damage: a stream cut in half, bytes that do not unpack to the 100 announced,
    // and an intact stream that yields 15 bytes where the entry announces 16.
    const EmbeddedAsset assets[] = {
        {"cut.html", cut.data(), cut.size(), page.size()},
        {"junk.html", junk, sizeof junk, 100},
        {"wrong-size.html", packed.data(), packed.size(), page.size() + 1},
    };
    AssetTable table(assets, 3);
    EXPECT_FALSE(table.serve("/cut.html"));
    EXPECT_FALSE(table.serve("/junk.html"));
    EXPECT_FALSE(table.serve("/wrong-size.html"));
}

}  // namespace
}  // namespace zorvan::host
