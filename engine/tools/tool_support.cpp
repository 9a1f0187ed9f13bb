// Helpers shared by the tool's commands: options, requests and moves.
#include <cstdio>

#include "commands.h"
#include "node_id.h"

namespace zorvan::tool {

// Arguments are taken in pairs, a name with "--" and then its value, which is not checked here.
// Pairs are appended in the order given, repeats included, and those read before a bad option stay
// in out.
bool read_options(const std::vector<std::string>& args, const std::vector<std::string>& known,
                  std::vector<std::pair<std::string, std::string>>& out) {
    for (size_t i = 0; i < args.size(); i += 2) {
        bool ok = false;
        for (const std::string& k : known) ok = ok || args[i] == "--" + k;
        if (!ok || i + 1 >= args.size()) {
            std::fprintf(stderr, "unknown or incomplete option \"%s\"\n", args[i].c_str());
            return false;
        }
        out.push_back({args[i].substr(2), args[i + 1]});
    }
    return true;
}

bool read_count(const std::string& text, uint64_t& out) {
    // Eighteen digits always fit in 64 bits, so stoull cannot overflow, and the digit check shuts
    // out signs and spaces. On failure out is untouched and keeps the caller's default.
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoull(text);
    return true;
}

Json search_request(const char* type, const GameState& g, Side bot, int difficulty, uint64_t ms) {
    GameRecord record;
    record.state = g;
    Json request = Json::object();
    request["type"] = type;
    request["gameState"] = state_to_json(record);
    request["botRole"] = side_name(bot);
    request["difficulty"] = difficulty;
    request["timeLimitMs"] = ms;
    return request;
}

// A type other than "pass" is read as a normal move. Only a missing capture flag has a default.
MoveCmd read_move(const Json& m) {
    MoveCmd move;
    move.kind = m["type"] == "pass" ? MoveKind::Pass : MoveKind::Move;
    move.from = static_cast<uint8_t>(str_sq(m["from"].get<std::string>()));
    move.to = static_cast<uint8_t>(str_sq(m["to"].get<std::string>()));
    move.capture = m.value("capture", false);
    return move;
}

// The capture flag is not shown, so a quiet move and a capture between the same squares read
// alike.
std::string move_text(const MoveCmd& m) {
    return sq_str(m.from) + (m.kind == MoveKind::Pass ? "=" : ">") + sq_str(m.to);
}

}  // namespace zorvan::tool
