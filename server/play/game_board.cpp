/*
 * Answers whether a side may take an action on the current position, and carries it out through
 * the engine. The check methods leave board_ alone and give the first refusal that applies; the
 * apply methods check nothing, so they must follow a successful check with the same arguments.
 * Node names become squares in nodeOf on both paths.
 */
#include "play/game_board.h"

#include "movegen.h"
#include "node_id.h"
#include "outcome.h"

namespace zorvan::server {
namespace {

using zorvan::Sq;

// Only the canonical spelling of a node: the engine would also read
// "r1-s16" as "r1-s0", which the history must never hold.
Sq nodeOf(const std::string& id) {
    // The square is turned back into text and compared, so a name that parses but is spelled
    // differently is refused like an unreadable one.
    const Sq s = zorvan::str_sq(id);
    if (s < 0 || zorvan::sq_str(s) != id) return -1;
    return s;
}

}  // namespace

void GameBoard::reset(zorvan::Side starter) {
    board_ = zorvan::standard_setup(starter);
}

std::optional<std::string> GameBoard::checkMove(zorvan::Side side, const std::string& from,
                                                const std::string& to) const {
    if (outcome()) return "The game is over.";
    if (side != board_.to_move) return "It is not your turn.";
    const Sq f = nodeOf(from), t = nodeOf(to);
    if (f < 0 || t < 0) return "That is not a node of the board.";
    const zorvan::Piece mover = board_.at(f);
    if (!mover.present() || mover.player() != side) return "That node holds none of your ships.";
    const zorvan::ValidMoves moves = zorvan::generate_moves(board_, f);
    // Quiet moves and captures come as separate sets, and a target in either is legal.
    if (!(moves.quiet | moves.captures).has(t)) return "That ship cannot move there.";
    return std::nullopt;
}

std::optional<std::string> GameBoard::checkPass(zorvan::Side side, const std::string& from,
                                                const std::string& to,
                                                const std::string& which) const {
    if (outcome()) return "The game is over.";
    if (side != board_.to_move) return "It is not your turn.";
    zorvan::PassWhich w = zorvan::PassWhich::Both;
    if (!zorvan::pass_which_from_name(which, w)) return "Unknown Relicor choice.";
    const Sq f = nodeOf(from), t = nodeOf(to);
    if (f < 0 || t < 0) return "That is not a node of the board.";
    const zorvan::Piece carrier = board_.at(f);
    if (!carrier.present() || carrier.player() != side)
        return "That node holds none of your ships.";
    if (!carrier.carrier()) return "That ship carries no Relicor.";
    if (board_.pass_blocked[zorvan::idx(side)]) return "You passed on your last turn.";
    if (!zorvan::get_pass_targets(board_, f).has(t)) return "The Relicor cannot be passed there.";
    // The earlier carrier test only shows that some Relicor is aboard; this refuses naming one
    // that the ship does not hold.
    if (zorvan::passed_relicors(carrier, w) == 0) return "That ship does not carry that Relicor.";
    return std::nullopt;
}

void GameBoard::applyMove(const std::string& from, const std::string& to) {
    board_ = zorvan::apply_move(board_, nodeOf(from), nodeOf(to));
}

void GameBoard::applyPass(const std::string& from, const std::string& to,
                          const std::string& which) {
    // An unknown word was already refused by checkPass, so the result of the lookup is not tested
    // again.
    zorvan::PassWhich w = zorvan::PassWhich::Both;
    zorvan::pass_which_from_name(which, w);
    board_ = zorvan::apply_pass_move(board_, nodeOf(from), nodeOf(to), w);
}

void GameBoard::skip() {
    zorvan::pass_turn(board_);
}

std::optional<BoardOutcome> GameBoard::outcome() const {
    const std::optional<zorvan::Side> winner = zorvan::decided_winner(board_);
    if (!winner) return std::nullopt;
    // A winner without an enemy Relicor on the center square is reported as a fleet win.
    const zorvan::Piece hub = board_.at(zorvan::CENTER);
    const bool relicor = hub.present() && hub.enemy_relicor();
    return BoardOutcome{*winner, relicor ? "relicor" : "fleet"};
}

int GameBoard::material(zorvan::Side side) const {
    // Indexed by piece type, so the order must match the engine's. A dragon and two bears count 3
    // + 1 + 1 = 5.
    static constexpr int worth[zorvan::NTYPES] = {1, 3, 4, 4,
                                                  2};  // Bear Dragon Judge Cannon Cruiser
    int sum = 0;
    for (Sq s = 0; s < zorvan::NSQ; ++s) {
        const zorvan::Piece p = board_.at(s);
        if (p.present() && p.player() == side) sum += worth[zorvan::idx(p.type())];
    }
    return sum;
}

}  // namespace zorvan::server
