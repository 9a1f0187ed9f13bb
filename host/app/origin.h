// Which pages the host trusts: its own embedded pages and the game server's.
// Only those get the page script and may run host commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::host {

// "scheme://host[:port]" of an absolute URL, lower-cased, with the scheme's
// default port dropped; nullopt for URLs without a host (data:, about:blank).
std::optional<std::string> originOf(std::string_view url);

// True for "scheme://host" or "scheme://host:port" with nothing after it.
bool isBareOrigin(std::string_view text);

class OriginPolicy {
  public:
    OriginPolicy() = default;
    explicit OriginPolicy(std::vector<std::string> trusted);

    bool trustsUrl(std::string_view url) const;
    const std::vector<std::string>& trustedOrigins() const { return trusted_; }

  private:
    std::vector<std::string> trusted_;
};

}  // namespace zorvan::host
