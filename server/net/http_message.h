// Requests and answers as the routes see them: plain values, no network types.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorvan::server {

struct HttpRequest {
    std::string method;  // upper case
    std::string path;    // percent-encoded, without the query
    std::string query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string clientAddress;

    std::optional<std::string> header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        if (it == headers.end()) return std::nullopt;
        return it->second;
    }
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string filePath;  // when set, the body is this file's content (sent by the listener)
};

}  // namespace zorvan::server
