/*
 * Parses the text as IPv4 first and then as IPv6, clears the host bits and prints what remains
 * with its prefix length.
 */
#include "security/address_block.h"

#include <arpa/inet.h>

#include <cstring>

namespace zorvan::server {

std::string addressBlock(const std::string& address) {
    unsigned char bytes[16];
    char text[INET6_ADDRSTRLEN];
    if (inet_pton(AF_INET, address.c_str(), bytes) == 1) {
        bytes[3] = 0;
        inet_ntop(AF_INET, bytes, text, sizeof text);
        return std::string(text) + "/24";
    }
    if (inet_pton(AF_INET6, address.c_str(), bytes) == 1) {
        static const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (std::memcmp(bytes, kMappedPrefix, sizeof kMappedPrefix) == 0) {
            unsigned char v4[4] = {bytes[12], bytes[13], bytes[14], 0};
            inet_ntop(AF_INET, v4, text, sizeof text);
            return std::string(text) + "/24";
        }
        std::memset(bytes + 8, 0, 8);
        inet_ntop(AF_INET6, bytes, text, sizeof text);
        return std::string(text) + "/64";
    }
    return address;
}

}  // namespace zorvan::server
