// The page's files, embedded in the program brotli-compressed, and the lookup
// the shell serves them through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::host {

// One embedded file; the build's generated table lists them all.
struct EmbeddedAsset {
    const char* path;  // relative to web/, with forward slashes
    const unsigned char* compressed;
    std::size_t compressedSize;
    std::size_t size;  // after decompression
};

struct ServedAsset {
    std::string contentType;
    std::vector<std::uint8_t> bytes;
};

class AssetTable {
  public:
    AssetTable() = default;
    AssetTable(const EmbeddedAsset* assets, std::size_t count);

    // The asset behind a request path ("/bot/engine.wasm"); nullopt when there
    // is none or its data is damaged.
    std::optional<ServedAsset> serve(std::string_view requestPath) const;
    const EmbeddedAsset* find(std::string_view key) const;
    std::size_t size() const { return index_.size(); }

  private:
    std::vector<const EmbeddedAsset*> index_;  // sorted by path
};

// The table key for a request path: percent-decoded, without the leading
// slash; nullopt for paths that climb out ("..") or are malformed.
std::optional<std::string> assetKeyFor(std::string_view requestPath);
std::string contentTypeFor(std::string_view path);
std::optional<std::vector<std::uint8_t>> decompressAsset(const EmbeddedAsset& asset);

// The build's own table (generated from web/).
const EmbeddedAsset* embeddedAssets();
std::size_t embeddedAssetCount();

}  // namespace zorvan::host
