/*
 * Turns the request text into a SearchRequest, checking one field after another and stopping at
 * the first bad one with its message in `error`. `out` is reset at the start and filled along the
 * way, so after a failure it can hold half a request and must not be used. Required fields come
 * first, then the optional ones, where null counts as absent.
 */
#include "request_json.h"

#include <algorithm>

#include "node_id.h"

namespace zorvan {

namespace {

// An optional unsigned integer; null counts as absent.
bool read_unsigned(const Json& j, const char* key, std::optional<uint64_t>& out,
                   std::string& error) {
    out.reset();
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    // A negative number or one written as 5.0 is refused too, not converted.
    if (!it->is_number_unsigned()) {
        error = std::string("\"") + key + "\" must be an unsigned integer";
        return false;
    }
    out = it->get<uint64_t>();
    return true;
}

}  // namespace

bool read_request(std::string_view text, SearchRequest& out, std::string& error) {
    out = SearchRequest();
    Json j;
    if (!parse_json(text, j, error)) return false;
    if (!j.is_object()) {
        error = "the request must be an object";
        return false;
    }
    const auto type = j.find("type");
    if (type == j.end() || !type->is_string()) {
        error = "the request needs a \"type\" text";
        return false;
    }
    const auto state = j.find("gameState");
    if (state == j.end()) {
        error = "the request needs a \"gameState\"";
        return false;
    }
    if (!json_to_state(*state, out.game, error)) return false;
    const auto role = j.find("botRole");
    if (role == j.end() || !role->is_string()) {
        error = "the request needs a \"botRole\" text";
        return false;
    }
    // Only the field's type is checked here; an unknown name raises no error.
    out.bot = side_from_name(role->get_ref<const std::string&>());
    const auto difficulty = j.find("difficulty");
    if (difficulty == j.end() || !difficulty->is_number_unsigned()) {
        error = "the request needs a \"difficulty\" unsigned integer";
        return false;
    }
    // Capped while still 64 bits wide: 4294967297 becomes 1000, where a bare cast to int could
    // turn it into 1.
    out.difficulty = static_cast<int>(std::min<uint64_t>(difficulty->get<uint64_t>(), 1000));
    const auto human = j.find("humanMove");
    if (human != j.end() && !human->is_null() && !human->is_object()) {
        error = "\"humanMove\" must be a move object or null";
        return false;
    }
    const auto recent = j.find("recentPositions");
    if (recent != j.end() && !recent->is_null()) {
        // The length is tested before any item is read, so an overlong list costs no state
        // parsing.
        if (!recent->is_array() || recent->size() > MAX_RECENT_POSITIONS) {
            error = "\"recentPositions\" must be a list of at most 16 game states";
            return false;
        }
        for (const Json& item : *recent) {
            GameRecord earlier;
            if (!json_to_state(item, earlier, error)) {
                error = "\"recentPositions\": " + error;
                return false;
            }
            // Only the board is kept, in the order of the list.
            out.recent.push_back(earlier.state.board);
        }
    }
    std::optional<uint64_t> request_id;
    // `requestId` is checked but its value is dropped. The && keeps the first failure's message
    // from being overwritten.
    return read_unsigned(j, "requestId", request_id, error) &&
           read_unsigned(j, "timeLimitMs", out.time_limit_ms, error) &&
           read_unsigned(j, "seed", out.seed, error);
}

}  // namespace zorvan
