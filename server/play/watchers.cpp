/*
 * Keeps the names of a room's spectators by account id and builds the messages about them, along
 * with the JSON form of a move list. Lists come out in account id order, because the map is
 * sorted.
 */
#include "play/watchers.h"

namespace zorvan::server {

bool Spectators::add(std::int64_t accountId, const std::string& name) {
    // True only for a newcomer; adding someone again just updates the name.
    return names_.insert_or_assign(accountId, name).second;
}

bool Spectators::remove(std::int64_t accountId) {
    return names_.erase(accountId) > 0;
}

std::string Spectators::nameOf(std::int64_t accountId) const {
    auto it = names_.find(accountId);
    return it == names_.end() ? std::string() : it->second;
}

// Returns a copy, so the list stays valid if spectators come or go while it is used.
std::vector<std::int64_t> Spectators::ids() const {
    std::vector<std::int64_t> out;
    for (const auto& [id, name] : names_) out.push_back(id);
    return out;
}

Json Spectators::names() const {
    Json list = Json::array();
    for (const auto& [id, name] : names_) list.push_back(name);
    return list;
}

void Spectators::sendTo(const std::vector<std::int64_t>& ids, const Json& message) const {
    for (const std::int64_t id : ids) links_.sendTo(id, message);
}

Json moveHistoryJson(const std::vector<MoveRow>& rows) {
    Json history = Json::array();
    for (const MoveRow& row : rows) {
        Json entry{{"type", row.type}, {"player", row.player}};
        // A skip moves nothing, so it has no squares to list.
        if (row.type != "skip") {
            entry["from"] = row.from;
            entry["to"] = row.to;
        }
        if (row.type == "pass") entry["which"] = row.which;
        history.push_back(std::move(entry));
    }
    return history;
}

Json Spectators::countMessage(const std::string& joined, const std::string& left) const {
    Json message{{"type", "spectator_count"}, {"count", count()}, {"names", names()}};
    // Readers must expect these keys to be absent when nobody came or went.
    if (!joined.empty()) message["joined"] = joined;
    if (!left.empty()) message["left"] = left;
    return message;
}

}  // namespace zorvan::server
