'use strict';
// ADA's lessons as they ship: the built-in tutorial the game falls back to
// when the preset file is missing or malformed. web/presets/tutorial-config.json
// is written from this table (scripts/write-tutorial-config.js), and a test
// checks every puzzle here can be solved within its move limit.
(function (root) {
  const P1 = 'player1';
  const P2 = 'player2';

  // Player 1's and player 2's camps in the standard setup, for highlights.
  const OWN_CAMP = ['r5-s6', 'r5-s7', 'r5-s8', 'r5-s9', 'r5-s10', 'r4-s7', 'r4-s8', 'r4-s9', 'r3-s8'];
  const ENEMY_CAMP = ['r5-s14', 'r5-s15', 'r5-s0', 'r5-s1', 'r5-s2', 'r4-s15', 'r4-s0', 'r4-s1', 'r3-s0'];

  const piece = (node, type, player, extra) => ({ node, type, player: player || P1, ...extra });
  const board = (...pieces) => ({ pieces });
  const beat = (text, highlight) => (highlight ? { text, highlight } : { text });

  const SCREENS = [
    {
      id: 'intro1', board: null, puzzle: null,
      beats: [
        beat('Welcome aboard, commander.\nI am ADA, the mind of this fleet.'),
        beat('I will teach you ZORVAN: a battle between two fleets of starships on a round board.\n\nClick this panel whenever you are ready to go on.'),
      ],
    },
    {
      id: 'intro2', board: null, puzzle: null,
      beats: [
        beat('Each fleet has nine ships and one treasure: its Relicor.'),
        beat('There are two ways to win:\n\u2022 carry the enemy\'s Relicor to the centre of the board, or\n\u2022 destroy every enemy ship.'),
      ],
    },
    {
      id: 'board', board: null, puzzle: null,
      beats: [
        beat('This is the board. It has five rings.\nRing 1 is the smallest, ring 5 the outermost.', { rings: [1, 2, 3, 4, 5] }),
        beat('Sixteen straight lines cross the rings like the spokes of a wheel. They all meet at the centre, which we call the hub.', { lines: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15] }),
        beat('Ships stand on the nodes where rings and lines cross, or on the hub itself: 81 places in all.', { allNodes: true }),
      ],
    },
    {
      id: 'pieces', puzzle: null,
      board: board(
        piece('r5-s6', 'bear'), piece('r5-s7', 'cruiser'), piece('r5-s8', 'cannon'), piece('r5-s9', 'cruiser'),
        piece('r5-s10', 'bear'), piece('r4-s7', 'dragon'), piece('r4-s8', 'judge', P1, { nativeRelicor: true }),
        piece('r4-s9', 'dragon'), piece('r3-s8', 'bear'),
        piece('r5-s14', 'bear', P2), piece('r5-s15', 'cruiser', P2), piece('r5-s0', 'cannon', P2), piece('r5-s1', 'cruiser', P2),
        piece('r5-s2', 'bear', P2), piece('r4-s15', 'dragon', P2), piece('r4-s0', 'judge', P2, { nativeRelicor: true }),
        piece('r4-s1', 'dragon', P2), piece('r3-s0', 'bear', P2),
      ),
      beats: [
        beat('Your fleet starts at the bottom of the board: three Bears, two Dragons, two Cruisers, one Judge and one Cannon.', { nodes: OWN_CAMP }),
        beat('The enemy fleet faces you from the top, set out the same way.', { nodes: ENEMY_CAMP }),
        beat('Each kind of ship moves in its own way. Let us meet them one by one.'),
      ],
    },
    {
      id: 'bearExplain', puzzle: null,
      board: board(piece('r4-s8', 'bear')),
      beats: [
        beat('First, the Bear: a sturdy little ship.\nIt moves one node at a time, in any direction: in, out, or along its ring.', { moveFrom: 'r4-s8' }),
        beat('The glowing dots show where the selected ship may go. To move, click your ship, then click one of its dots.', { moveFrom: 'r4-s8' }),
      ],
    },
    {
      id: 'bearPuzzle', puzzle: { kind: 'free', count: 3 },
      board: board(piece('r4-s8', 'bear')),
      beats: [beat('Your turn. Fly the Bear anywhere you like: make three moves.', { moveFrom: 'r4-s8' })],
    },
    {
      id: 'dragonExplain', puzzle: null,
      board: board(piece('r4-s8', 'dragon')),
      beats: [
        beat('The Dragon always travels exactly two nodes, like two Bear steps taken at once. It may turn between the steps.', { moveFrom: 'r4-s8' }),
        beat('It leaps: a ship on the node in between, friend or foe, does not stop it.', { moveFrom: 'r4-s8' }),
      ],
    },
    {
      id: 'dragonPuzzle', puzzle: { kind: 'reach', target: 'center', moveLimit: 2 },
      board: board(piece('r4-s8', 'dragon')),
      beats: [beat('Bring the Dragon to the hub in two moves.', { moveFrom: 'r4-s8', nodes: ['center'] })],
    },
    {
      id: 'dragonNotice', puzzle: null,
      board: board(piece('center', 'dragon')),
      beats: [
        beat('Well flown. From the hub, two nodes reach every node of rings 1 and 2: thirty-two places.', { moveFrom: 'center' }),
        beat('The hub is the most powerful place on the board. Remember that.', { moveFrom: 'center', nodes: ['center'] }),
      ],
    },
    {
      id: 'cruiserExplain', puzzle: null,
      board: board(piece('r4-s8', 'cruiser')),
      beats: [
        beat('The Cruiser races around its ring as far as it likes, until a ship blocks the way. In or out along its line it moves only one node.', { moveFrom: 'r4-s8' }),
        beat('To destroy an enemy ship, move onto it. Every ship but the Cannon destroys this way.', { moveFrom: 'r4-s8' }),
      ],
    },
    {
      id: 'cruiserPuzzle', puzzle: { kind: 'captureAll', moveLimit: 2 },
      board: board(piece('r4-s8', 'cruiser'), piece('r3-s0', 'bear', P2)),
      beats: [beat('An enemy Bear has strayed into range. Destroy it with your Cruiser in two moves.', { moveFrom: 'r4-s8' })],
    },
    {
      id: 'judgeExplain', puzzle: null,
      board: board(piece('r4-s8', 'judge')),
      beats: [
        beat('The Judge slides along its line as far as it likes, in or out. Around its ring it moves only one node.', { moveFrom: 'r4-s8' }),
        beat('Its line runs on through the hub to the far side of the board, so a Judge can cross the whole board in one move, if nothing blocks it.', { moveFrom: 'r4-s8', lines: [8] }),
      ],
    },
    {
      id: 'judgePuzzle', puzzle: { kind: 'captureAll', moveLimit: 2 },
      board: board(piece('r4-s8', 'judge'), piece('r3-s12', 'bear', P2)),
      beats: [beat('Destroy the enemy Bear with your Judge in two moves.', { moveFrom: 'r4-s8' })],
    },
    {
      id: 'cannonExplain', puzzle: null,
      board: board(piece('r4-s8', 'cannon')),
      beats: [
        beat('The Cannon slides any distance along its line and around its ring.', { moveFrom: 'r4-s8' }),
        beat('But it never destroys a ship it touches. It fires over exactly one ship, of either side, and destroys the first ship behind it, if that ship is an enemy.', { moveFrom: 'r4-s8' }),
      ],
    },
    {
      id: 'cannonExplain2', puzzle: null,
      board: board(piece('r4-s8', 'cannon'), piece('center', 'cruiser'), piece('r4-s0', 'dragon', P2)),
      beats: [
        beat('Here your Cruiser on the hub stands between the Cannon and an enemy Dragon far away on the same line.', { nodes: ['center', 'r4-s0'] }),
        beat('The Cannon fires over the Cruiser. Empty nodes past the ship it fires over do not matter: the first ship behind it is the target.', { moveFrom: 'r4-s8' }),
      ],
    },
    {
      id: 'cannonPuzzle1', puzzle: { kind: 'captureAll', moveLimit: 1 },
      board: board(piece('r4-s8', 'cannon'), piece('center', 'cruiser'), piece('r4-s0', 'dragon', P2)),
      beats: [beat('Fire! Destroy the Dragon in one move.', { moveFrom: 'r4-s8' })],
    },
    {
      id: 'cannonPuzzle2', puzzle: { kind: 'captureAll', moveLimit: 3 },
      board: board(
        piece('r4-s8', 'cannon'), piece('r1-s8', 'bear'), piece('r2-s4', 'cruiser'),
        piece('center', 'dragon', P2), piece('r4-s4', 'bear', P2),
      ),
      beats: [beat('A harder one. Destroy both enemy ships within three moves. Your own ships make good ships to fire over.', { moveFrom: 'r4-s8' })],
    },
    {
      id: 'relicorExplain', puzzle: null,
      board: board(piece('r4-s8', 'cruiser', P1, { nativeRelicor: true })),
      beats: [
        beat('Now, the Relicor. The ring spinning around this Cruiser shows it carries your Relicor.', { nodes: ['r4-s8'] }),
        beat('At the start of a game each side\'s Relicor rides on its Judge. Any ship can carry it.'),
      ],
    },
    {
      id: 'relicorExplain2', puzzle: null,
      board: board(piece('r4-s8', 'cruiser', P1, { nativeRelicor: true })),
      beats: [
        beat('Destroy a ship that carries a Relicor and your ship takes that Relicor. A Relicor is never lost.'),
        beat('Bring the enemy\'s Relicor to the hub and you win the game at once.', { nodes: ['center'] }),
      ],
    },
    {
      id: 'relicorPuzzle', puzzle: { kind: 'win', moveLimit: 2 },
      board: board(
        piece('r4-s8', 'judge', P1, { nativeRelicor: true }),
        piece('r1-s0', 'judge', P2, { nativeRelicor: true }), piece('r5-s4', 'bear', P2),
      ),
      beats: [beat('The enemy Judge holds its Relicor. Take the Relicor and carry it to the hub within two moves.', { nodes: ['r1-s0', 'center'] })],
    },
    {
      id: 'relicorPassPuzzle', puzzle: { kind: 'pass' },
      board: board(piece('r4-s8', 'cruiser', P1, { nativeRelicor: true }), piece('r4-s7', 'cannon')),
      beats: [
        beat('Instead of moving, a carrier may pass its Relicor to one of your ships right next to it. A pass uses your turn.', { nodes: ['r4-s8', 'r4-s7'] }),
        beat('Select the Cruiser, choose PASS YOUR RELICOR in the box at the corner of the board, then click the Cannon.'),
        beat('After a pass your next turn must be a move: you cannot pass on two turns in a row. The box shows COOL DOWN until you have moved.'),
      ],
    },
    {
      id: 'specialIntro', board: null, puzzle: null,
      beats: [
        beat('You know every ship. Now for three special powers that win battles.'),
        beat('A Bear\'s first leap, the supernova, and the Star.'),
      ],
    },
    {
      id: 'flyingBearPuzzle', puzzle: { kind: 'captureAll', moveLimit: 2 },
      board: board(piece('r4-s8', 'bear', P1, { hasMoved: false }), piece('r2-s8', 'cruiser', P2), piece('r1-s8', 'dragon', P2)),
      beats: [
        beat('A Bear that has never moved may make its first move one or two nodes long, and may leap over a ship on the way.', { moveFrom: 'r4-s8' }),
        beat('Destroy both enemy ships in two moves.'),
      ],
    },
    {
      id: 'supernovaPuzzle', puzzle: { kind: 'captureAll', moveLimit: 3 },
      board: board(piece('r2-s8', 'dragon', P1, { nativeRelicor: true }), piece('r3-s0', 'cruiser', P2), piece('r5-s0', 'cruiser', P2)),
      beats: [
        beat('Supernova: a ship that carries a Relicor and stands on the hub also slides out along every line, like a Judge, as far as it likes.', { nodes: ['center'] }),
        beat('Your Dragon carries your Relicor. Destroy both Cruisers within three moves.', { moveFrom: 'r2-s8' }),
      ],
    },
    {
      id: 'superstarPuzzle', puzzle: { kind: 'captureAll', moveLimit: 3 },
      board: board(
        piece('r4-s8', 'cruiser', P1, { nativeRelicor: true, capturedRelicor: true }),
        piece('r4-s0', 'dragon', P2), piece('r4-s4', 'cannon', P2), piece('r1-s4', 'bear', P2),
      ),
      beats: [
        beat('The Star: a ship that carries both Relicors slides any distance along its line, through the hub, and around its ring, and destroys by touch. It loses its own special moves.', { moveFrom: 'r4-s8' }),
        beat('Your Cruiser is a Star. Destroy all three enemy ships within three moves.'),
      ],
    },
    {
      id: 'botBattle', board: null, puzzle: { kind: 'bot', difficulty: 'easy' },
      beats: [beat('Training is over. Now a real game: your fleet against mine. I will go easy on you.\n\nYou move first. Good luck, commander.')],
    },
    {
      id: 'graduation', board: null, puzzle: null,
      beats: [
        beat('Victory! You have beaten me, and you are ready for any opponent.'),
        beat('Play a friend on this screen, take me on at a harder level, or find players online. See you among the stars, commander.'),
      ],
    },
  ];

  const TUTORIAL = {
    typeSpeedMs: 64,
    narrator: 'ADA',
    avatar: 'drone',
    avatarGapVmin: 6,
    arrowScale: 2,
    arrowGapVmin: 4,
    menuBtnHoverColor: '#ffffff',
    screens: SCREENS,
  };

  // A fresh deep copy, so a caller may change what it gets.
  const builtIn = () => JSON.parse(JSON.stringify(TUTORIAL));

  const ZorvanTutorialScreens = { builtIn };
  root.ZorvanTutorialScreens = ZorvanTutorialScreens;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanTutorialScreens;
})(globalThis);
