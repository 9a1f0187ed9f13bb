/*
 * Reads an opening book into a map from position key to ranked moves, and picks a reply from it.
 * Loading checks only the form of a candidate; whether a move is legal is settled later, when
 * lookup() matches the list against the legal moves it is given. The order of the candidates in
 * the file is kept all the way through, because pick_book_move() treats the first choice as the
 * best. book_move() ties the steps together and returns nothing when no listed move survives.
 */
#include "book.h"

#include <algorithm>

#include "game_json.h"
#include "node_id.h"

namespace zorvan {

std::string position_key(const Board& b) {
    // Indexed by idx() of the piece type, so the letters have to follow the order of PType.
    static constexpr char letter[NTYPES] = {'b', 'd', 'j', 'c', 'c'};
    std::vector<std::string> pieces;
    for_each_sq(b.occupied(), [&](Sq s) {
        const Piece p = b.at(s);
        std::string text = sq_str(s);
        text += ':';
        text += letter[idx(p.type())];
        text += p.player() == Side::Player1 ? ":1:" : ":2:";
        text += p.own_relicor() ? '1' : '0';
        text += p.enemy_relicor() ? '1' : '0';
        pieces.push_back(std::move(text));
    });
    // The order is that of the text, not of the squares: "r1-s10:" sorts before "r1-s2:" because
    // '1' is less than '2'. Keys in a book file must be sorted the same way or they are never
    // found.
    std::sort(pieces.begin(), pieces.end());
    std::string key = side_name(b.to_move);
    key += '|';
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) key += ',';
        key += pieces[i];
    }
    return key;
}

namespace {

// "FROM>TO" or "FROM=TO".
std::optional<BookMove> read_text(const Json& j) {
    if (!j.is_string()) return std::nullopt;
    const std::string& text = j.get_ref<const std::string&>();
    size_t cut = text.find('>');
    MoveKind kind = MoveKind::Move;
    if (cut == std::string::npos) {
        cut = text.find('=');
        kind = MoveKind::Pass;
    }
    if (cut == std::string::npos) return std::nullopt;
    std::string to = text.substr(cut + 1);
    // Only a move has its "!" removed; in a pass the mark stays in the text handed to str_sq.
    if (kind == MoveKind::Move) to.erase(std::remove(to.begin(), to.end(), '!'), to.end());
    const Sq from_sq = str_sq(std::string_view(text).substr(0, cut)), to_sq = str_sq(to);
    if (from_sq < 0 || to_sq < 0) return std::nullopt;
    return BookMove{from_sq, to_sq, kind, std::nullopt};
}

// An absent score is fine; one that is not an integer spoils the candidate.
bool read_score(const Json& j, const char* key, std::optional<int64_t>& out) {
    const auto it = j.find(key);
    if (it == j.end()) return true;
    // The JSON library stores non-negative integers as unsigned, so a plain 120 is read here and a
    // negative score further down. Values above INT64_MAX are refused before the cast could change
    // them.
    if (it->is_number_unsigned()) {
        if (it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
        out = static_cast<int64_t>(it->get<uint64_t>());
        return true;
    }
    if (!it->is_number_integer()) return false;
    out = it->get<int64_t>();
    return true;
}

std::optional<BookMove> read_candidate(const Json& j) {
    if (j.is_string()) return read_text(j);
    if (!j.is_object()) return std::nullopt;
    // An "m" entry takes precedence over "from" and "to", and only "s" is read as its score.
    if (j.contains("m")) {
        std::optional<BookMove> m = read_text(j["m"]);
        if (m && !read_score(j, "s", m->score)) return std::nullopt;
        return m;
    }
    const auto from = j.find("from"), to = j.find("to");
    if (from == j.end() || to == j.end() || !from->is_string() || !to->is_string())
        return std::nullopt;
    BookMove m;
    m.from = str_sq(from->get_ref<const std::string&>());
    m.to = str_sq(to->get_ref<const std::string&>());
    if (m.from < 0 || m.to < 0) return std::nullopt;
    if (const auto type = j.find("type"); type != j.end()) {
        if (!type->is_string()) return std::nullopt;
        // Any string other than "pass" counts as a move. With no type at all the kind stays unset.
        m.kind = type->get_ref<const std::string&>() == "pass" ? MoveKind::Pass : MoveKind::Move;
    }
    // When "score" is present it alone is read, so a malformed one spoils the candidate even if
    // "s" is valid.
    const char* score_key = j.contains("score") ? "score" : "s";
    if (!read_score(j, score_key, m.score)) return std::nullopt;
    return m;
}

std::vector<BookMove> read_candidates(const Json& value) {
    const Json* list = &value;
    if (value.is_object() && value.contains("moves")) list = &value["moves"];
    std::vector<BookMove> out;
    if (list->is_array()) {
        for (const Json& c : *list)
            if (auto m = read_candidate(c)) out.push_back(*m);
    } else if (list != &value) {
        return out;  // "moves" that is not a list
    } else if (auto m = read_candidate(value)) {
        out.push_back(*m);
    }
    return out;
}

}  // namespace

bool OpeningBook::load(std::string_view text, std::string& error) {
    Json j;
    if (!parse_json(text, j, error)) return false;
    if (!j.is_object()) {
        error = "an opening book must be a JSON object";
        return false;
    }
    // Cleared only once the text has parsed as an object, which is what keeps the old book after a
    // failed load.
    entries_.clear();
    for (const auto& [key, value] : j.items()) {
        std::vector<BookMove> moves = read_candidates(value);
        if (!moves.empty()) entries_[key] = std::move(moves);
    }
    return true;
}

// The pointer leads into the map, so it must not be used after the next load().
const std::vector<BookMove>* OpeningBook::find(const std::string& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<BookChoice> OpeningBook::lookup(const GameState& g,
                                            const std::vector<MoveCmd>& legal) const {
    std::vector<BookChoice> out;
    const std::vector<BookMove>* listed = find(position_key(g.board));
    if (!listed) return out;
    for (const BookMove& c : *listed) {
        // Each candidate yields at most one choice. If it has no kind and both a move and a pass
        // fit, the one that comes first in the legal list is taken.
        for (const MoveCmd& m : legal) {
            if (m.from != c.from || m.to != c.to || (c.kind && *c.kind != m.kind)) continue;
            out.push_back({m, c.score});
            break;
        }
    }
    return out;
}

namespace {

// best - score <= BOOK_SPICE_MARGIN, without overflow for any scores a file holds.
bool within_spice_margin(int64_t best, int64_t score) {
    // Once score is known to be below best, the unsigned difference is exact even where a signed
    // one would overflow. With best 1000, a score of 400 is 600 below and passes, while 399 fails.
    return score >= best || static_cast<uint64_t>(best) - static_cast<uint64_t>(score) <=
                                static_cast<uint64_t>(BOOK_SPICE_MARGIN);
}

}  // namespace

MoveCmd pick_book_move(const std::vector<BookChoice>& choices, bool early, Rng& rng) {
    // front() needs a non-empty list, which book_move() makes sure of before calling.
    if (!early || choices.size() < 2) return choices.front().move;
    size_t count = choices.size();
    if (const auto best = choices.front().score) {
        // The run stops at the first choice that is unscored or too far below.
        count = 1;
        // Scores of 1000, 700, 300 and 900 give a count of 2: the run ends at 300, which is 700
        // below the first, and 900 is never looked at.
        while (count < choices.size() && choices[count].score &&
               within_spice_margin(*best, *choices[count].score))
            ++count;
    }
    return choices[rng.weighted_below(count)].move;
}

std::optional<MoveCmd> book_move(const OpeningBook& book, const GameState& g,
                                 const std::vector<MoveCmd>& legal, bool early, Rng& rng) {
    const std::vector<BookChoice> choices = book.lookup(g, legal);
    if (choices.empty()) return std::nullopt;
    return pick_book_move(choices, early, rng);
}

}  // namespace zorvan
