/*
 * Converts between JSON text and the engine's positions and moves. Reading takes two steps:
 * parse_json builds a JSON value from the text, then json_to_state checks its shape and fills a
 * GameRecord, piece by piece and then side by side. A reader that meets something it cannot use
 * sets the error text and returns false, and its caller passes both up unchanged. Writing goes the
 * other way: a record, a move or a message becomes a JSON value, which dump turns into text.
 */
#include "game_json.h"

#include "node_id.h"

namespace zorvan {

namespace {

// The DOM builder, keeping the parser's message instead of throwing it.
class MessageKeepingParser : public nlohmann::detail::json_sax_dom_parser<Json> {
  public:
    // The false turns off the base class's exceptions, so bad text ends in a false result and not
    // in a throw.
    explicit MessageKeepingParser(Json& root) : json_sax_dom_parser(root, false) {}

    // Hides the base's handler by name, not by a virtual call: sax_parse is a template on the
    // parser's own type and so finds this one. Returning false stops the parse.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& ex) {
        message = ex.what();
        return false;
    }

    std::string message;
};

// Words for error messages. Whatever matches no test falls through to "null".
const char* kind_name(const Json& j) {
    return j.is_object()    ? "an object"
           : j.is_array()   ? "an array"
           : j.is_string()  ? "a text"
           : j.is_boolean() ? "a boolean"
           : j.is_number()  ? "a number"
                            : "null";
}

// A missing or null flag counts as false. Anything else must be a real boolean: 1 or "true" is
// refused, not converted.
bool read_flag(const Json& piece, const char* key, bool& out, std::string& error,
               std::string_view node) {
    out = false;
    const auto it = piece.find(key);
    if (it == piece.end() || it->is_null()) return true;
    if (!it->is_boolean()) {
        error = "piece on " + std::string(node) + ": \"" + key + "\" must be a boolean, not " +
                kind_name(*it);
        return false;
    }
    out = it->get<bool>();
    return true;
}

// Unlike the flags, type and player have no default, so a piece without either is refused.
bool read_piece(const std::string& node, const Json& j, Piece& out, std::string& error) {
    if (!j.is_object()) {
        error = "piece on " + node + " must be an object, not " + kind_name(j);
        return false;
    }
    const auto type = j.find("type");
    const auto player = j.find("player");
    if (type == j.end() || !type->is_string()) {
        error = "piece on " + node + " needs a \"type\" text";
        return false;
    }
    if (player == j.end() || !player->is_string()) {
        error = "piece on " + node + " needs a \"player\" text";
        return false;
    }
    // Left unset here because read_flag assigns its output before it can return; the chain below
    // stops at the first failure, before any of the three is used.
    bool moved, own, enemy;
    if (!read_flag(j, "hasMoved", moved, error, node) ||
        !read_flag(j, "player1Relicor", own, error, node) ||
        !read_flag(j, "player2Relicor", enemy, error, node))
        return false;
    // The two Relicor flags go by the player number in the key, whichever side owns the piece.
    // state_to_json writes them back by the same pairing, so change both together.
    out = Piece::make(type_from_name(type->get_ref<const std::string&>()),
                      side_from_name(player->get_ref<const std::string&>()), moved, own, enemy);
    return true;
}

// An optional object with optional "player1" and "player2" keys.
template <class ReadSide>
bool read_per_side(const Json& state, const char* key, std::string& error, ReadSide read_side) {
    // Missing and null both mean that nothing was given, which leaves the record at its defaults.
    const auto it = state.find(key);
    if (it == state.end() || it->is_null()) return true;
    if (!it->is_object()) {
        error = std::string("\"") + key + "\" must be an object, not " + kind_name(*it);
        return false;
    }
    // A fixed order, so when both sides hold bad data the message is about player1. Other keys in
    // the object are ignored.
    for (Side s : {Side::Player1, Side::Player2}) {
        const auto v = it->find(side_name(s));
        if (v != it->end() && !v->is_null() && !read_side(s, *v)) return false;
    }
    return true;
}

}  // namespace

bool parse_json(std::string_view text, Json& out, std::string& error) {
    // Start from null, since the parser builds straight into out.
    out = Json();
    MessageKeepingParser parser(out);
    if (Json::sax_parse(text, &parser) && !parser.is_errored()) return true;
    error = parser.message.empty() ? "unreadable JSON" : parser.message;
    // Drop whatever was built before the error, so that a failed parse leaves null and not half a
    // document.
    out = Json();
    return false;
}

// The record is reset first and then filled as reading goes on, so after a failure it may hold
// part of a position and must not be used.
bool json_to_state(const Json& j, GameRecord& out, std::string& error) {
    out = GameRecord();
    if (!j.is_object()) {
        error = std::string("the game state must be an object, not ") + kind_name(j);
        return false;
    }
    const auto turn = j.find("turn");
    if (turn == j.end() || !turn->is_string()) {
        error = "the game state needs a \"turn\" text";
        return false;
    }
    const auto pieces = j.find("pieces");
    if (pieces == j.end() || !pieces->is_object()) {
        error = "the game state needs a \"pieces\" object";
        return false;
    }
    Board& b = out.state.board;
    // Json keeps keys in the order of the text, which decides which of two ids for the same node
    // counts as the later one.
    for (const auto& [node, value] : pieces->items()) {
        const Sq s = str_sq(node);
        if (s < 0) {
            error = "\"" + node + "\" names no board node";
            return false;
        }
        Piece p;
        if (!read_piece(node, value, p, error)) return false;
        // Two ids may name one node ("r1-s0", "r1-s16"): the later one stands.
        if (b.at(s).present()) b.remove(s);
        b.put(s, p);
    }
    b.to_move = side_from_name(turn->get_ref<const std::string&>());

    const bool destroyed_ok =
        read_per_side(j, "destroyedPieces", error, [&](Side s, const Json& v) {
            if (!v.is_array()) {
                error = std::string("\"destroyedPieces\" of ") + side_name(s) + " must be a list";
                return false;
            }
            for (const Json& t : v) {
                if (!t.is_string()) {
                    error = std::string("\"destroyedPieces\" of ") + side_name(s) +
                            " must hold type names";
                    return false;
                }
                // The lists start empty from the reset above, so they end up in the order of the
                // text.
                out.destroyed[idx(s)].push_back(type_from_name(t.get_ref<const std::string&>()));
            }
            return true;
        });
    if (!destroyed_ok) return false;
    // The last part to be read, so its result is the result of the whole read.
    return read_per_side(j, "passCooldown", error, [&](Side s, const Json& v) {
        if (!v.is_boolean()) {
            error = std::string("\"passCooldown\" of ") + side_name(s) + " must be a boolean";
            return false;
        }
        b.pass_blocked[idx(s)] = v.get<bool>();
        return true;
    });
}

Json state_to_json(const GameRecord& g) {
    const Board& b = g.state.board;
    // Made an object at once: a default Json is null, and an empty board would then be written as
    // a null "pieces", which json_to_state refuses.
    Json pieces = Json::object();
    for (Sq s = 0; s < NSQ; ++s) {
        const Piece p = b.at(s);
        if (!p.present()) continue;
        pieces[sq_str(s)] = Json{{"type", type_name(p.type())},
                                 {"player", side_name(p.player())},
                                 {"hasMoved", p.has_moved()},
                                 {"player1Relicor", p.own_relicor()},
                                 {"player2Relicor", p.enemy_relicor()}};
    }
    Json destroyed = Json::object();
    Json cooldown = Json::object();
    for (Side s : {Side::Player1, Side::Player2}) {
        // An array from the start, so a side without captures gets [] and not null.
        Json list = Json::array();
        for (PType t : g.destroyed[idx(s)]) list.push_back(type_name(t));
        destroyed[side_name(s)] = std::move(list);
        cooldown[side_name(s)] = b.pass_blocked[idx(s)];
    }
    Json out = Json::object();
    out["turn"] = side_name(b.to_move);
    out["pieces"] = std::move(pieces);
    out["destroyedPieces"] = std::move(destroyed);
    out["passCooldown"] = std::move(cooldown);
    return out;
}

Json move_to_json(const MoveCmd& m) {
    Json j = Json::object();
    j["type"] = m.kind == MoveKind::Pass ? "pass" : "move";
    j["from"] = sq_str(m.from);
    j["to"] = sq_str(m.to);
    j["capture"] = m.capture;
    return j;
}

// An indent of -1 writes compact text on one line, and non-ASCII characters stay as they are. The
// library's default handler would throw on invalid UTF-8, which can get in here when an error
// message quotes a caller's node id.
std::string dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json error_object(std::string_view message) {
    Json j = Json::object();
    j["error"] = std::string(message);
    return j;
}

}  // namespace zorvan
