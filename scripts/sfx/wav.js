'use strict';
// 16-bit PCM WAV files: writing one from samples in -1..1, and reading the
// header back (for checks).

const HEADER_BYTES = 44;

function encodeWav(channels, sampleRate) {
  const chans = Array.isArray(channels) ? channels : [channels];
  const n = chans[0].length;
  const count = chans.length;
  const dataBytes = n * count * 2;
  const out = Buffer.alloc(HEADER_BYTES + dataBytes);
  out.write('RIFF', 0, 'ascii');
  out.writeUInt32LE(36 + dataBytes, 4);
  out.write('WAVE', 8, 'ascii');
  out.write('fmt ', 12, 'ascii');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20); // PCM
  out.writeUInt16LE(count, 22);
  out.writeUInt32LE(sampleRate, 24);
  out.writeUInt32LE(sampleRate * count * 2, 28);
  out.writeUInt16LE(count * 2, 32);
  out.writeUInt16LE(16, 34);
  out.write('data', 36, 'ascii');
  out.writeUInt32LE(dataBytes, 40);
  let at = HEADER_BYTES;
  for (let i = 0; i < n; i++) {
    for (let c = 0; c < count; c++) {
      const v = Math.max(-1, Math.min(1, chans[c][i]));
      out.writeInt16LE(Math.round(v < 0 ? v * 32768 : v * 32767), at);
      at += 2;
    }
  }
  return out;
}

// The format of a WAV file written by encodeWav; throws on anything else.
function readWavHeader(buf) {
  if (buf.length < HEADER_BYTES || buf.toString('ascii', 0, 4) !== 'RIFF' || buf.toString('ascii', 8, 12) !== 'WAVE') {
    throw new Error('not a RIFF/WAVE file');
  }
  if (buf.toString('ascii', 12, 16) !== 'fmt ' || buf.toString('ascii', 36, 40) !== 'data') throw new Error('unexpected chunk layout');
  const header = {
    riffSize: buf.readUInt32LE(4),
    format: buf.readUInt16LE(20),
    channels: buf.readUInt16LE(22),
    sampleRate: buf.readUInt32LE(24),
    byteRate: buf.readUInt32LE(28),
    blockAlign: buf.readUInt16LE(32),
    bitsPerSample: buf.readUInt16LE(34),
    dataBytes: buf.readUInt32LE(40),
  };
  header.frames = header.dataBytes / header.blockAlign;
  header.seconds = header.frames / header.sampleRate;
  return header;
}

// The samples of a mono file as numbers in -1..1.
function readMonoSamples(buf) {
  const h = readWavHeader(buf);
  const out = new Float64Array(h.frames);
  for (let i = 0; i < h.frames; i++) out[i] = buf.readInt16LE(HEADER_BYTES + i * 2) / 32768;
  return out;
}

module.exports = { encodeWav, readWavHeader, readMonoSamples, HEADER_BYTES };
