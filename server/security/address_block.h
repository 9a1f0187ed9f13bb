// The block an address belongs to, for limits that one holder of many
// neighbouring addresses cannot dodge: the /24 of an IPv4 address, the /64 of
// an IPv6 one (an IPv4 address written as IPv6 counts as IPv4).
#pragma once

#include <string>

namespace zorvan::server {

// Answers "203.0.113.0/24", "2001:db8:1:2::/64", or the text itself when it is
// not an address.
std::string addressBlock(const std::string& address);

}  // namespace zorvan::server
