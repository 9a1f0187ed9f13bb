/*
 * Answers a page request from files compiled into the program. A request path is first turned into
 * a table key, the key is looked up by binary search in an index sorted once at construction, and
 * the match is decompressed afresh for that request. A bad path, an unknown key and damaged data
 * all end as nullopt, so the caller cannot tell them apart. The index holds pointers only, so the
 * array given to the constructor must outlive the table.
 */
#include "app/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace zorvan::host {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Must order paths as the constructor's strcmp does, or the binary search in find would miss
// entries. Both compare bytes as unsigned values.
bool pathLess(const EmbeddedAsset* a, std::string_view key) {
    return a->path < key;
}

}  // namespace

AssetTable::AssetTable(const EmbeddedAsset* assets, std::size_t count) {
    index_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) index_.push_back(&assets[i]);
    std::sort(index_.begin(), index_.end(), [](const EmbeddedAsset* a, const EmbeddedAsset* b) {
        return std::strcmp(a->path, b->path) < 0;
    });
}

const EmbeddedAsset* AssetTable::find(std::string_view key) const {
    auto at = std::lower_bound(index_.begin(), index_.end(), key, pathLess);
    // lower_bound stops at the first path not below the key, which may be a different, later path,
    // hence the equality test.
    return at != index_.end() && (*at)->path == key ? *at : nullptr;
}

std::optional<ServedAsset> AssetTable::serve(std::string_view requestPath) const {
    std::optional<std::string> key = assetKeyFor(requestPath);
    if (!key) return std::nullopt;
    const EmbeddedAsset* asset = find(*key);
    if (asset == nullptr) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes = decompressAsset(*asset);
    if (!bytes) return std::nullopt;
    // The type comes from the key, not the raw request, so a query such as "?v=2" cannot hide the
    // extension.
    return ServedAsset{contentTypeFor(*key), std::move(*bytes)};
}

// Decodes and checks in one order that matters: percent escapes are resolved first, so "/%2e%2e/x"
// becomes "../x" and is refused by the segment check like its plain form. Decoding happens once;
// "%2541" yields the text "%41", not "A".
std::optional<std::string> assetKeyFor(std::string_view requestPath) {
    std::string key;
    for (std::size_t i = 0; i < requestPath.size(); ++i) {
        char c = requestPath[i];
        if (c == '?' || c == '#') break;
        if (c == '%') {
            // Both hex digits must exist: "a%4" has size 3 with the sign at 1, and 1 + 2 >= 3
            // refuses it.
            if (i + 2 >= requestPath.size()) return std::nullopt;
            int high = hexValue(requestPath[i + 1]);
            int low = hexValue(requestPath[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0' || c == '\\') return std::nullopt;
        key += c;
    }
    while (!key.empty() && key.front() == '/') key.erase(key.begin());
    // every segment must name something: no "..", ".", or empty steps
    std::size_t start = 0;
    // The bound includes key.size() so that a trailing slash leaves one last empty segment: for
    // "bot/" the second round starts at 4, equal to the size, and is refused. An empty key, as
    // from "/", is refused the same way.
    while (start <= key.size()) {
        std::size_t end = key.find('/', start);
        if (end == std::string::npos) end = key.size();
        std::string_view segment(key.data() + start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
        start = end + 1;
    }
    return key;
}

std::string contentTypeFor(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".m4a", "audio/mp4"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
    };
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot counts only in the last segment, so "v1.2/readme" has no extension and gets the
    // fallback type.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string extension(path.substr(dot));
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& [suffix, type] : kTypes) {
            if (extension == suffix) return std::string(type);
        }
    }
    return "application/octet-stream";
}

std::optional<std::vector<std::uint8_t>> decompressAsset(const EmbeddedAsset& asset) {
    std::vector<std::uint8_t> bytes(asset.size);
    // Goes in as the buffer's capacity and comes back as the number of bytes written. Data longer
    // than asset.size fails in the decoder; shorter data is caught by comparing the two sizes.
    std::size_t decoded = bytes.size();
    // an empty output buffer needs a valid pointer all the same
    std::uint8_t spare = 0;
    BrotliDecoderResult result = BrotliDecoderDecompress(
        asset.compressedSize, asset.compressed, &decoded, bytes.empty() ? &spare : bytes.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) return std::nullopt;
    return bytes;
}

}  // namespace zorvan::host
