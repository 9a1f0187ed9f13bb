'use strict';
// The sound cues without any audio: which folder each cue reads, which cue a
// move plays (by ship type and the move's geometry), the shuffle bag that
// keeps a cue's variants from repeating, and the reading of the sound preset
// and of the stored settings.
(function (root) {
  // cue → folder under /sfx/ and how many files to guess when the preset
  // lists none
  const CUES = {
    select: { folder: 'select', guess: 10 },
    move: { folder: 'move', guess: 1 },
    judgeRing: { folder: 'judge-ring', guess: 10 },
    judgeLine: { folder: 'judge-line', guess: 10 },
    bearMove: { folder: 'bear-move', guess: 10 },
    bearFly: { folder: 'bear-fly', guess: 10 },
    cannonMove: { folder: 'cannon-move', guess: 10 },
    cannonKill: { folder: 'cannon-kill', guess: 10 },
    cruiserRing: { folder: 'cruiser-ring', guess: 10 },
    cruiserLine: { folder: 'cruiser-line', guess: 10 },
    dragonMove: { folder: 'dragon-move', guess: 10 },
    supernova: { folder: 'supernova', guess: 10 },
    explosion: { folder: 'explosion', guess: 4 },
    relicorPickup: { folder: 'relicor-pickup', guess: 10 },
    relicorPass: { folder: 'relicor-pass', guess: 10 },
    victory: { folder: 'victory', guess: 10 },
    surrender: { folder: 'surrender', guess: 10 },
    countdown: { folder: 'countdown', guess: 10 },
    myTurn: { folder: 'myturn', guess: 10 },
    // named for completeness; no moment of the game plays them
    capture: { folder: 'capture', guess: 10 },
    turnChange: { folder: 'turn-change', guess: 10 },
    missTurn: { folder: 'missturn', guess: 10 },
    click: { folder: 'click', guess: 10 },
    error: { folder: 'error', guess: 10 },
  };
  const CUE_NAMES = Object.keys(CUES);
  // only one explosion sounds at a time; a second one this soon is the same blast
  const SOLO_CUES = { explosion: { dropWithinMs: 80 } };

  const SFX_ROOT = '/sfx/';
  const PRESET_URL = '/presets/sound-config.json';
  const STORAGE_ENABLED = 'relicor-sfx-enabled';
  const STORAGE_VOLUME = 'relicor-sfx-volume';
  const DEFAULT_VOLUME_PERCENT = 50;
  const MAX_FILE_PERCENT = 200;

  const isCarrier = (piece) => !!piece && (!!piece.player1Relicor || !!piece.player2Relicor);

  // The movement cue of a move, read from the board before the move.
  function movementCue(pieces, from, to, board) {
    try {
      const piece = pieces && pieces[from];
      if (!piece) return 'move';
      if (from === 'center' && isCarrier(piece)) return 'supernova';
      const a = board.parseNode(from);
      const b = board.parseNode(to);
      const sameRing = a.ring > 0 && a.ring === b.ring;
      switch (piece.type) {
        case 'judge':
          // a same-ring Judge move farther than one node crosses the hub
          return sameRing && board.getCircularNeighbors(from).includes(to) ? 'judgeRing' : 'judgeLine';
        case 'cruiser':
          return sameRing ? 'cruiserRing' : 'cruiserLine';
        case 'cannon':
          return pieces[to] ? 'cannonKill' : 'cannonMove';
        case 'bear':
          return board.getAdjacentNodes(from).includes(to) ? 'bearMove' : 'bearFly';
        case 'dragon':
          return 'dragonMove';
        default:
          return 'move';
      }
    } catch (err) {
      return 'move';
    }
  }

  // A shuffle bag of variant indices: every variant is heard once before any
  // repeats, and a refill never starts with the variant that just played.
  function createShuffleBag(random) {
    const rnd = typeof random === 'function' ? random : Math.random;
    let bag = [];
    let last = null;
    function refill(indices) {
      bag = indices.slice();
      for (let i = bag.length - 1; i > 0; i--) {
        const j = Math.floor(rnd() * (i + 1));
        [bag[i], bag[j]] = [bag[j], bag[i]];
      }
      if (bag.length > 1 && bag[0] === last) {
        const j = 1 + Math.floor(rnd() * (bag.length - 1));
        [bag[0], bag[j]] = [bag[j], bag[0]];
      }
    }
    // indices: the variants that can play now; null when there are none
    function next(indices) {
      if (!indices || indices.length === 0) return null;
      bag = bag.filter((i) => indices.includes(i));
      if (bag.length === 0) refill(indices);
      last = bag.shift();
      return last;
    }
    return { next, size: () => bag.length };
  }

  // A volume percentage from the settings control or storage: a whole number,
  // anything unparsable counts as 0, clamped to 0..100.
  function parsePercent(value) {
    const n = typeof value === 'number' ? Math.trunc(value) : parseInt(String(value), 10);
    if (!Number.isFinite(n)) return 0;
    return Math.min(100, Math.max(0, n));
  }

  // The stored on/off and volume; absent keys give on and 50 %.
  function readSettings(storage) {
    let on = null;
    let vol = null;
    try {
      on = storage ? storage.getItem(STORAGE_ENABLED) : null;
      vol = storage ? storage.getItem(STORAGE_VOLUME) : null;
    } catch (err) {
      // blocked storage: the defaults apply
    }
    const percent = vol === null || vol === undefined || vol === '' ? DEFAULT_VOLUME_PERCENT : parsePercent(vol);
    return { enabled: on !== '0', percent };
  }

  function guessedFiles(cue) {
    const c = CUES[cue];
    if (!c) return [];
    const out = [];
    for (let n = 1; n <= c.guess; n++) out.push({ path: SFX_ROOT + c.folder + '/' + c.folder + n + '.wav', mult: 1 });
    return out;
  }

  // A file's volume percentage as a multiplier (100 = as recorded, at most 200).
  function fileMultiplier(volume) {
    const v = Number(volume);
    if (volume === undefined || volume === null || !Number.isFinite(v)) return 1;
    return Math.min(MAX_FILE_PERCENT, Math.max(0, v)) / 100;
  }

  // The files of a cue from the preset: the category whose name or id is the
  // cue's folder; null when the preset gives none (the caller then guesses).
  function presetFiles(config, cue) {
    const c = CUES[cue];
    if (!c || !config || !Array.isArray(config.categories)) return null;
    const cat = config.categories.find((k) => k && typeof k === 'object' && (k.name === c.folder || k.id === c.folder));
    if (!cat || !Array.isArray(cat.files)) return null;
    const files = [];
    for (const f of cat.files) {
      if (!f || typeof f !== 'object') continue;
      let path = typeof f.path === 'string' && f.path ? f.path : null;
      if (!path && typeof f.name === 'string' && f.name) path = SFX_ROOT + c.folder + '/' + f.name;
      if (path) files.push({ path, mult: fileMultiplier(f.volume) });
    }
    return files.length > 0 ? files : null;
  }

  const filesForCue = (config, cue) => presetFiles(config, cue) || guessedFiles(cue);

  const ZorvanSoundCues = {
    CUES, CUE_NAMES, SOLO_CUES, SFX_ROOT, PRESET_URL, STORAGE_ENABLED, STORAGE_VOLUME, DEFAULT_VOLUME_PERCENT,
    movementCue, createShuffleBag, parsePercent, readSettings, guessedFiles, presetFiles, filesForCue, fileMultiplier,
    isCarrier,
  };
  root.ZorvanSoundCues = ZorvanSoundCues;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSoundCues;
})(globalThis);
