// Which web origins may call us with the player's credentials: the page's own
// origin, the desktop program's, and those the operator lists. Nothing else is
// ever echoed back.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zorvan::server {

inline constexpr const char* kDesktopOrigin = "zorvan://app";

class OriginRules {
  public:
    OriginRules(std::string publicOrigin, std::vector<std::string> allowed);

    // May a page of `origin` make credentialed cross-origin calls?
    bool allowsCors(const std::string& origin) const;
    // May a request carrying this Origin header act on a session? Same-origin
    // requests (Origin matching the Host they were sent to, or our public
    // origin) and the CORS list are trusted.
    bool trusts(const std::string& origin, const std::string& hostHeader) const;

    std::vector<std::pair<std::string, std::string>> corsHeaders(const std::string& origin) const;

    void setPublicOrigin(std::string origin) { publicOrigin_ = std::move(origin); }
    const std::string& publicOrigin() const { return publicOrigin_; }

  private:
    std::string publicOrigin_;
    std::vector<std::string> allowed_;
};

}  // namespace zorvan::server
