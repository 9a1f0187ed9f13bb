/*
 * Text checks for account names, email addresses, passwords and avatar ids. lowerAscii and trimmed
 * tidy a value, while the checks judge it exactly as given, so case folding has to come before
 * nameProblem, which treats capitals as bad characters. The problem functions test in a fixed
 * order and return the first reason that applies. Nothing here keeps state between calls.
 */
#include "accounts/account_rules.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zorvan::server {
namespace {

// Compared whole, so "admin" is refused but "admin1" is not. Entries must be in lower case to
// match, and the size in the type has to grow with the list.
constexpr std::array<std::string_view, 20> kReservedNames = {
    "ada",       "admin",   "administrator", "system",    "server",   "zorvan", "staff",
    "moderator", "mod",     "support",       "root",      "everyone", "nobody", "you",
    "player",    "player1", "player2",       "spectator", "guest",    "news"};

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::string lowerAscii(std::string text) {
    // Bytes outside A-Z, such as those of UTF-8 letters, pass through unchanged.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank text ends here; substr would throw if it were given npos as its start.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // Both positions are inclusive, hence the + 1: " ab " gives first 1 and last 2, so 2
    // characters are kept.
    return text.substr(first, last - first + 1);
}

// Leaves out the reserved list, so "admin" passes here although nameProblem refuses it.
bool isNameShape(const std::string& name) {
    return name.size() >= 3 && name.size() <= 12 &&
           std::all_of(name.begin(), name.end(), isNameChar);
}

std::optional<std::string> nameProblem(const std::string& name) {
    if (name.size() < 3 || name.size() > 12) return "Names are 3 to 12 characters long.";
    if (!std::all_of(name.begin(), name.end(), isNameChar)) {
        return "Names may use only letters, digits, \"_\" and \"-\".";
    }
    if (std::find(kReservedNames.begin(), kReservedNames.end(), name) != kReservedNames.end()) {
        return "That name is reserved.";
    }
    return std::nullopt;
}

std::optional<std::string> emailProblem(const std::string& email) {
    const std::string problem = "Please enter a valid email address.";
    if (email.size() < 3 || email.size() > 254) return problem;
    const auto at = email.find('@');
    // The index of the @ equals the length of the part before it, so 1 to 64 characters are
    // accepted there.
    if (at == std::string::npos || at == 0 || at > 64 ||
        email.find('@', at + 1) != std::string::npos) {
        return problem;
    }
    const std::string domain = email.substr(at + 1);
    // The shortest domain that passes has the form "a.b".
    if (domain.size() < 3 || domain.find('.') == std::string::npos || domain.front() == '.' ||
        domain.back() == '.' || domain.find("..") != std::string::npos) {
        return problem;
    }
    // plain ASCII, and nothing that could end a mail header or quote an address
    for (unsigned char c : email) {
        if (c <= 0x20 || c >= 0x7f || c == '<' || c == '>' || c == '"' || c == ',' || c == ';' ||
            c == '\\' || c == '(' || c == ')' || c == '[' || c == ']' || c == ':') {
            return problem;
        }
    }
    return std::nullopt;
}

std::optional<std::string> passwordProblem(const std::string& password) {
    if (password.size() < 8) return "Passwords need at least 8 characters.";
    if (password.size() > 1024) return "That password is too long.";
    return std::nullopt;
}

bool isAvatarIdShape(const std::string& id) {
    return !id.empty() && id.size() <= 40 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

}  // namespace zorvan::server
