// Fetching the manifest and the package: https only (plain http only to the
// loopback address, for tests), no redirects, and never more than a limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::host::updater {

// received so far, and the announced length (0 when none was announced)
using FetchProgress = std::function<void(std::uint64_t received, std::uint64_t announced)>;

struct FetchResult {
    bool ok = false;
    std::vector<std::uint8_t> body;
    std::uint64_t announced = 0;
    std::string error;
};

class Fetcher {
  public:
    virtual ~Fetcher() = default;
    // Both the announced length and the bytes received are held to `limit`.
    virtual FetchResult fetch(const std::string& url, std::uint64_t limit,
                              const FetchProgress& progress) = 0;
    // Ends transfers under way, and refuses new ones (the program is ending).
    virtual void cancel() {}
};

// https://anything, or http:// to 127.0.0.1, [::1] or localhost.
bool isFetchableUrl(std::string_view url);

class CurlFetcher final : public Fetcher {
  public:
    CurlFetcher();
    ~CurlFetcher() override;
    FetchResult fetch(const std::string& url, std::uint64_t limit,
                      const FetchProgress& progress) override;
    void cancel() override { cancelled_ = true; }

  private:
    std::atomic<bool> cancelled_{false};
};

}  // namespace zorvan::host::updater
