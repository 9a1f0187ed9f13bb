'use strict';
// The learn pages' texts, HISTORY OF ZORVAN and FULL RULES, as blocks that
// are built into elements (never parsed as markup): {h} a heading, {p} a
// paragraph, {ul} a list. A paragraph or list item is a text or a list of
// pieces, where {b} is a bold piece.
(function (root) {
  const HISTORY = [
    { h: 'The board in the dark' },
    { p: 'Long before the first beacon was lit on the outer colonies, the salvage crews of the Veil Drift played a game on the backs of their star charts. Five orbits were scratched around a burning core and sixteen lanes cut across them, and two fleets of nine ships faced each other over the hub. They called it ZORVAN, after the dead sun that their charts were drawn around.' },
    { p: 'The crews played for the Relicor: a small glowing core, one for each side, that a fleet guarded the way old navies guarded their flag. Whoever carried the enemy core into the heart of the board had brought the enemy home as a prize, and the game was over.' },
    { h: 'The five hulls' },
    { p: 'Every ship on the board was named after a hull the crews knew. The heavy Bear tugs that crept from berth to berth. The Dragon jump-skiffs that never flew straight. The Cruisers that ran the orbit lanes. The Cannon, a gunship that could only fire over a screen of other hulls. And the Judge, the flagship that ruled the long lanes through the hub and carried the fleet\u2019s Relicor into battle.' },
    { h: 'From the docks to the net' },
    { p: 'The game crossed the Drift in cargo holds, carved into crate lids and painted on bulkheads. Dock masters banned it when shifts were missed; the bans never lasted. When the colonies were finally linked by the relay net, the first thing the operators sent after the test signal was a game of ZORVAN, move by move, between two stations forty light-minutes apart. It took eleven hours and ended with a supernova on the hub.' },
    { p: 'Today the board glows on every screen of the Drift. ADA, the navigation mind of the old relay, has learned to play it too, and waits for any captain who wants to practise. The rings are the same, the lanes are the same, and the Relicor still burns at the heart of every fleet.' },
  ];

  const RULES = [
    { h: 'The board' },
    { p: 'The board has five rings around a central hub, crossed by sixteen lines: 81 nodes in all. Each line continues through the hub into the line opposite it, so every pair of opposite lines forms one straight diameter.' },
    { p: 'Nodes are named by their ring, 1 (innermost) to 5 (outermost), and a letter a to p for the line; the hub is 0. Letter a is the line on which player 1\u2019s Judge starts; the letters run clockwise.' },
    { h: 'The fleets' },
    { p: 'Each side has nine ships: three Bears, two Dragons, one Judge, one Cannon and two Cruisers. Player 1 starts at the bottom, player 2 at the top, as mirror images: on the outer ring Bear, Cruiser, Cannon, Cruiser, Bear; in front of them Dragon, Judge, Dragon; and one Bear at the front. Each Judge starts carrying its side\u2019s Relicor.' },
    { p: 'The first player is drawn at random. Players take turns; on a turn you either move one ship or pass a Relicor.' },
    { h: 'Moving and capturing' },
    { p: 'A ship captures by moving onto a node held by an enemy ship, which leaves the board. No ship may end its move on one of its own ships. Sliding ships stop at the first ship in their way.' },
    {
      ul: [
        [{ b: 'Bear' }, ': steps one node in any direction: in or out along its line, or one node around its ring. On its first move it may instead go exactly two steps, turning between them if it likes and passing over a ship on the node between; it may capture at the end of either kind of move.'],
        [{ b: 'Dragon' }, ': always jumps exactly two steps, in any combination of directions, over whatever stands on the node between. It never makes a single step, although near the hub a two-step route can bring it to a node next to its start.'],
        [{ b: 'Judge' }, ': slides any distance along its line, outward, or inward through the hub and on along the opposite line; it also steps one node around its ring either way. From the hub it slides out along any of the sixteen lines.'],
        [{ b: 'Cruiser' }, ': slides any distance around its ring either way; it also steps one node in or out along its line. From the hub it steps to any node of ring 1.'],
        [{ b: 'Cannon' }, ': moves like a slider along its line (through the hub) and around its ring, but only onto empty nodes. To capture it must jump exactly one ship of either side, its screen, flying over any empty nodes behind it, and land on the next ship along that path if it is an enemy. A Cannon never captures the ship it touches and never makes a quiet move beyond its screen.'],
      ],
    },
    { p: 'A ship on the hub blocks the whole diameter: nothing slides across the hub past it.' },
    { h: 'The Relicors' },
    { p: 'Each side has one Relicor, and it is always carried by a ship. When you capture a ship, your capturing ship takes every Relicor it carried: the enemy\u2019s own Relicor becomes your prize, and your own Relicor, if the enemy had taken it, comes back to you.' },
    { p: 'Instead of moving, a ship that carries a Relicor may pass it to one of your own ships on a neighbouring node (the hub counts as a neighbour of every ring-1 node). Neither ship moves. A ship carrying both Relicors may pass both or only one of them.' },
    { p: 'After a pass your side has a cooldown: you may not pass again on your next turn. Any move clears it, so you can never pass on two turns in a row.' },
    { h: 'Supernova and Star' },
    { p: [{ b: 'Supernova' }, ': a ship standing on the hub with its own side\u2019s Relicor keeps its own moves and also gains the Judge\u2019s slide out along all sixteen lines.'] },
    { p: [{ b: 'Star' }, ': a ship that holds both Relicors becomes a Star. Whatever its type, it now slides any distance along its line (through the hub) and around its ring, and captures the first enemy it meets. This replaces its own moves: a Star Cannon captures by contact, and a Star Bear loses its two-step first move.'] },
    { h: 'Winning' },
    {
      ul: [
        [{ b: 'Bring the enemy Relicor home' }, ': a ship carrying the enemy Relicor that moves onto the hub, or that receives it by a pass while standing on the hub, wins at once. Capturing an enemy supernova on the hub therefore wins too.'],
        [{ b: 'Destroy the enemy fleet' }, ': capturing the last enemy ship wins.'],
      ],
    },
    { p: 'A game also ends when a player surrenders, when a Classic game timer runs out (that player loses), or, online, when a player leaves and does not come back in time. In Speed games every turn has six seconds; a turn that runs out is skipped.' },
    { h: 'Draws' },
    { p: 'There is no draw by repetition, no move limit and no stalemate rule. A draw happens only online, when both players agree to one. A side that has ships but no move and no pass cannot act; such a game ends only by a clock, a surrender, an agreed draw or leaving.' },
    { h: 'Matches' },
    { p: 'A match is one game, best of 3 or best of 5. From the second game on, the winner of the previous game moves first.' },
  ];

  const STRATEGY = [{ p: 'Coming soon' }];

  function inline(doc, parent, content) {
    const pieces = Array.isArray(content) ? content : [content];
    for (const piece of pieces) {
      if (piece && typeof piece === 'object' && typeof piece.b === 'string') {
        const b = doc.createElement('b');
        b.textContent = piece.b;
        parent.appendChild(b);
      } else if (typeof piece === 'string') {
        parent.appendChild(doc.createTextNode(piece));
      }
    }
  }

  // Builds the blocks into a rich-text slot; unknown blocks are skipped.
  function fill(slot, blocks) {
    if (!slot || !Array.isArray(blocks)) return 0;
    const doc = slot.ownerDocument;
    const out = [];
    for (const block of blocks) {
      if (!block || typeof block !== 'object') continue;
      let el = null;
      if (typeof block.h === 'string') {
        el = doc.createElement('h3');
        el.textContent = block.h;
      } else if (block.p !== undefined) {
        el = doc.createElement('p');
        inline(doc, el, block.p);
      } else if (Array.isArray(block.ul)) {
        el = doc.createElement('ul');
        for (const item of block.ul) {
          const li = doc.createElement('li');
          inline(doc, li, item);
          el.appendChild(li);
        }
      }
      if (el) out.push(el);
    }
    slot.replaceChildren(...out);
    return out.length;
  }

  const ZorvanLearnTexts = { HISTORY, RULES, STRATEGY, fill };
  root.ZorvanLearnTexts = ZorvanLearnTexts;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanLearnTexts;
})(globalThis);
