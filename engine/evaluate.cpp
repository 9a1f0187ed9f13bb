#include "evaluate.h"

#include <algorithm>

#include "movegen.h"
#include "topology.h"

namespace zorvan {

namespace {

Sq lowest(BB b) {
    return b.any() ? first_sq(b) : NO_SQ;
}

bool holds(const BB& set, Sq s) {
    return s != NO_SQ && set.has(s);
}

// Every piece's capture set, generated once per position. A side's attackers
// of a square are exactly its pieces whose capture set holds the square, so
// counting them here gives what attackers_of gives, without the scans.
class CaptureSets {
  public:
    explicit CaptureSets(const GameState& g) {
        for (Side side : {Side::Player1, Side::Player2}) {
            List& l = lists_[idx(side)];
            l.size = 0;
            l.any = BB();
            for_each_sq(g.board.side(side), [&](Sq s) {
                const BB c = g.valid_moves(s).captures;
                l.slots[l.size++].captures = c;
                l.any |= c;
            });
        }
    }

    // Whether the side can capture on s at all.
    bool attacks(Sq s, Side side) const { return lists_[idx(side)].any.has(s); }

    int count_attackers(Sq s, Side side) const {
        const List& l = lists_[idx(side)];
        if (!l.any.has(s)) return 0;
        int n = 0;
        for (int i = 0; i < l.size; ++i) n += l.slots[i].captures.has(s);
        return n;
    }

  private:
    // Left uninitialised: only the first `size` slots are ever written or read.
    union Slot {
        BB captures;
        Slot() {}
    };
    struct List {
        Slot slots[NSQ];
        int size;
        BB any;
    };
    List lists_[2];
};

// The side's ship values and count.
struct Fleet {
    int value = 0, ships = 0;
};

Fleet fleet(const Board& b, Side side) {
    Fleet f;
    for_each_sq(b.side(side), [&](Sq s) {
        f.value += piece_val(b.at(s).type());
        ++f.ships;
    });
    return f;
}

}  // namespace

bool clearly_ahead(const Board& b, Side side) {
    const Fleet own = fleet(b, side), enemy = fleet(b, other(side));
    const int lead = own.value - enemy.value;
    if (own.ships < enemy.ships + PRESS_SHIPS || lead <= 0) return false;
    return lead >= PRESS_LEAD || PRESS_FLEET_DEN * own.ships >= PRESS_FLEET_NUM * enemy.ships;
}

int carrier_room(const Board& b, Sq c, Side hunter) {
    const ValidMoves vm = generate_moves(b, c);
    int room = 0;
    for_each_sq(vm.quiet | vm.captures,
                [&](Sq d) { room += attackers_of(apply_move(b, c, d), d, hunter).none(); });
    return room;
}

namespace {

// How near the side's ships (its carrier aside) stand to the nearest target:
// PRESS_REACH less the steps, summed over the ships within reach.
int closing_steps(const Board& b, Side side, BB targets) {
    const auto& steps = topology().steps;
    int sum = 0;
    for_each_sq(b.side(side), [&](Sq s) {
        if (b.at(s).own_relicor()) return;
        int nearest = PRESS_REACH;
        for_each_sq(targets, [&](Sq t) { nearest = std::min<int>(nearest, steps[s][t]); });
        sum += PRESS_REACH - nearest;
    });
    return sum;
}

// A side far ahead has won the war of material but not the game: it must
// close on the enemy's carrier (or, with the enemy's Relicor already taken,
// on the enemy's ships) or the game runs to nothing. Each ship away from its
// own Relicor scores for every step nearer, and every square taken from the
// carrier's room counts, since a carrier with nowhere safe to go is lost.
// These are the terms of a side already known to be clearly ahead.
int press_terms(const Board& b, Side side) {
    const Sq target = native_carrier(b, other(side));
    const BB targets = target != NO_SQ ? BB::square(target) : b.side(other(side));
    int bonus = (FLEET_SIZE - b.side(other(side)).count()) * PRESS_TRADE;
    if (target != NO_SQ)
        bonus +=
            (PRESS_ROOM_CAP - std::min(PRESS_ROOM_CAP, carrier_room(b, target, side))) * PRESS_ROOM;
    return bonus + closing_steps(b, side, targets) * PRESS_STEP;
}

}  // namespace

int press_bonus(const Board& b, Side side) {
    return clearly_ahead(b, side) ? press_terms(b, side) : 0;
}

int siege_bonus(const Board& b, Side side) {
    const Sq target = native_carrier(b, other(side));
    return target != NO_SQ ? closing_steps(b, side, BB::square(target)) * SIEGE_STEP : 0;
}

Sq native_carrier(const Board& b, Side side) {
    return lowest(b.side(side) & b.own_relicor);
}

int hub_pressure(const GameState& g, Side side) {
    const Piece hub = g.board.at(CENTER);
    if (!hub.present() || hub.player() != side) return 0;
    return g.valid_moves(CENTER).captures.count();
}

EvalParts eval_components(const GameState& g, Side P) {
    const Board& b = g.board;
    const Side E = other(P);
    const bool p_to_move = b.to_move == P;
    const bool e_to_move = !p_to_move;
    int base = 0, R = 0;

    const Sq own_carrier = lowest(b.side(P) & b.own_relicor);
    const Sq enemy_carrier = lowest(b.side(E) & b.own_relicor);
    const Sq own_holder = lowest(b.side(P) & b.enemy_relicor);
    const Sq enemy_holder = lowest(b.side(E) & b.enemy_relicor);
    const bool developing = b.piece_count() >= 14;
    // At most one side can be this far ahead of the other.
    const bool p_ahead = clearly_ahead(b, P), e_ahead = !p_ahead && clearly_ahead(b, E);
    int mobility[2] = {0, 0};
    // Attackers are counted from every piece's capture set, made once here.
    const CaptureSets capture_sets(g);

    for_each_sq(b.occupied(), [&](Sq s) {
        const Piece p = b.at(s);
        const bool mine = p.player() == P;
        const int sign = mine ? 1 : -1;
        const int r = ring_of(s);
        const PType type = p.type();

        base += sign * piece_val(type);
        // A plain own carrier is placed for safety, not for activity.
        if (!(mine && p.own_relicor() && !p.enemy_relicor())) base += sign * PST[idx(type)][r];

        if (p.enemy_relicor()) {
            if (s == CENTER) {
                R += sign * 200000;
            } else {
                R += sign * (20000 + (5 - r) * 10000);
                if (mine) {
                    const int a = capture_sets.count_attackers(s, E);
                    if (a > 0) R -= 35000 + a * 10000;
                    if (r >= 3) R -= (r - 2) * 5000;
                }
            }
        }

        if (!p.carrier() && capture_sets.attacks(s, other(p.player()))) {
            const Side attacker = other(p.player());
            const int loss = best_see_against(b, s, attacker);
            if (loss > 0) {
                const int penalty = b.to_move == attacker ? loss * 100 / 100 : loss * 55 / 100;
                base += mine ? -penalty : penalty;
            }
        }

        const ValidMoves& vm = g.valid_moves(s);
        if (type == PType::Cannon) {
            if (mine) {
                if (holds(vm.captures, enemy_carrier)) R += 2500 + (p_to_move ? 1500 : 0);
                if (holds(vm.captures, enemy_holder)) R += 5000 + (p_to_move ? 3000 : 0);
                if (r <= 1) base += 200;
            } else {
                if (holds(vm.captures, own_carrier)) R -= 2500 + (e_to_move ? 1500 : 0);
                if (holds(vm.captures, own_holder)) R -= 5000 + (e_to_move ? 3000 : 0);
            }
        }

        if (developing && mine && p.has_moved() && !p.own_relicor()) base += 12 + (5 - r) * 4;

        mobility[mine ? 0 : 1] += vm.quiet.count() + 2 * vm.captures.count();
    });

    // A. Our own Relicor's carrier.
    if (own_carrier != NO_SQ) {
        const Sq c = own_carrier;
        const int r = ring_of(c);
        const int att = capture_sets.count_attackers(c, E);
        const int guards = count_guards(b, c, P);
        const bool star = b.at(c).star();
        if (att > 0) {
            if (c == CENTER) {
                // Losing the carrier on the hub loses on the spot: guards are no help.
                R -= e_to_move ? 950000 + att * 50000 : 350000 + att * 40000;
            } else if (e_to_move) {
                R -= 500000 + att * 50000;
            } else {
                R -= 200000 + att * 30000;
                R += std::min(guards, att) * 30000;
            }
        }
        if (!star && own_holder == NO_SQ) {
            if (r >= 4) {
                R += (r - 3) * 2000;
            } else if (r == 3) {
                R -= 5000;
            } else if (r == 2) {
                R -= 30000;
            } else if (r == 1) {
                R -= 120000;
            } else if (att == 0) {
                // An uncontested supernova.
                R += 6000 + hub_pressure(g, P) * 3000;
                if (guards == 0) R -= 30000;
            }
        }
        if (!star && own_holder != NO_SQ && r <= 1) R -= 80000;
        // Guards count only against ships that could come for the carrier:
        // with the enemy down to one ship, a second guard is a ship idling.
        // A few guards hold the carrier; more only keep ships from the
        // fight, and a side clearly ahead keeps one and sends the rest.
        int threats = std::min(b.side(E).count() - (enemy_carrier != NO_SQ ? 1 : 0),
                               p_ahead ? 1 : GUARDS_WANTED);
        R += std::min(guards, threats) * 5000;
        if (guards == 0 && threats > 0) R -= 20000;
    }

    // B. The enemy's own Relicor's carrier.
    if (enemy_carrier != NO_SQ) {
        const Sq c = enemy_carrier;
        const int m = capture_sets.count_attackers(c, P);
        if (c == CENTER && m > 0) {
            // Taking it on the hub wins on the spot.
            R += p_to_move ? 950000 + m * 50000 : 200000 + m * 30000;
        } else if (m > 0) {
            R += p_to_move ? 8000 + m * 2000 : 3000 + m * 800;
        }
        if (m > 0 && count_guards(b, c, E) == 0) R += 5000;
    }

    // C. The enemy holds our Relicor.
    if (enemy_holder != NO_SQ) {
        const int r = ring_of(enemy_holder);
        R -= 40000 + (5 - r) * 25000;
        if (r <= 3) R -= 30000;
        if (r <= 2) R -= 60000;
        if (r <= 1) R -= 100000;
        if (e_to_move) R -= 20000;
        const int i = capture_sets.count_attackers(enemy_holder, P);
        if (i > 0) {
            R += 40000 + i * 15000 + (p_to_move ? 30000 : 0);
        } else {
            R -= 50000;
        }
    }

    // D. We hold the enemy Relicor and still have our own.
    if (own_holder != NO_SQ && own_carrier != NO_SQ) {
        R += (5 - ring_of(own_holder)) * 200;
        if (capture_sets.count_attackers(own_carrier, E) == 0) R += 500;
    }

    // E. Stars win by reaching the hub, so closing in scores upward.
    for_each_sq(b.stars(), [&](Sq s) {
        const int power = 20000 + (5 - ring_of(s)) * 6000;
        if (b.at(s).player() == P) {
            R += power;
            const int att = capture_sets.count_attackers(s, E);
            if (att > 0) R -= e_to_move ? 400000 + att * 40000 : 150000 + att * 25000;
        } else {
            R -= power;
            const int m = capture_sets.count_attackers(s, P);
            if (m > 0) R += p_to_move ? 600000 + m * 50000 : 200000 + m * 30000;
        }
    });

    base += 2 * (mobility[0] - mobility[1]);
    if (p_ahead || e_ahead) {
        base += (p_ahead ? press_terms(b, P) : 0) - (e_ahead ? press_terms(b, E) : 0);
    } else {
        // Level play too must build towards the enemy's carrier, or both
        // sides sit behind their guards until the game runs out.
        base += siege_bonus(b, P) - siege_bonus(b, E);
    }
    return {base, R};
}

int leaf_eval(const GameState& g, Side bot, int difficulty) {
    const Board& b = g.board;
    const Piece hub = b.at(CENTER);
    if (hub.present() && hub.enemy_relicor()) return hub.player() == bot ? MATE : -MATE;
    const int n = b.piece_count();
    int contempt = 0;
    if (difficulty >= 3) {
        contempt = CONTEMPT_BASE + std::max(0, n - 12) * CONTEMPT_FACTOR;
    } else if (difficulty == 2) {
        contempt = std::max(0, n - 14) * 15;
    }
    // Keeping ships on the board is a way to play on, not a reason to
    // refuse the trades that finish a won game.
    if (contempt != 0 && clearly_ahead(b, bot)) contempt = 0;
    return bot_evaluate(g, bot) + contempt;
}

std::vector<MoveCmd> filter_carrier_hangs(const GameState& g, Side bot,
                                          const std::vector<MoveCmd>& candidates) {
    const Sq carrier = native_carrier(g.board, bot);
    if (carrier == NO_SQ) return candidates;
    std::vector<MoveCmd> kept;
    for (const MoveCmd& m : candidates) {
        const Board after = m.kind == MoveKind::Pass ? apply_pass_move(g.board, m.from, m.to)
                                                     : apply_move(g.board, m.from, m.to);
        const Sq relicor = m.from == carrier ? m.to : carrier;
        const Piece p = after.at(relicor);
        const bool hangs = p.present() && p.player() == bot && p.own_relicor() &&
                           attackers_of(after, relicor, other(bot)).any();
        if (!hangs) kept.push_back(m);
    }
    return kept.empty() ? candidates : kept;
}

}  // namespace zorvan
