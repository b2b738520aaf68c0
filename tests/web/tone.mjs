// WAV files of a sine tone (16-bit PCM), made here so the test needs no sample files.
import { closeSync, openSync, writeSync } from 'node:fs';

// A short mono one, whole in memory.
export function toneWav(hertz, seconds, rate = 44100) {
  const frames = Math.round(seconds * rate);
  const data = Buffer.alloc(44 + frames * 2);
  data.write('RIFF', 0);
  data.writeUInt32LE(36 + frames * 2, 4);
  data.write('WAVEfmt ', 8);
  data.writeUInt32LE(16, 16);
  data.writeUInt16LE(1, 20);  // PCM
  data.writeUInt16LE(1, 22);  // mono
  data.writeUInt32LE(rate, 24);
  data.writeUInt32LE(rate * 2, 28);
  data.writeUInt16LE(2, 32);
  data.writeUInt16LE(16, 34);
  data.write('data', 36);
  data.writeUInt32LE(frames * 2, 40);
  for (let i = 0; i < frames; i++) {
    data.writeInt16LE(Math.round(Math.sin((2 * Math.PI * hertz * i) / rate) * 0.6 * 32767), 44 + i * 2);
  }
  return data;
}

// The header of a PCM WAV file of `frames` frames (the data not included).
export function wavHeader(frames, { rate = 44100, channels = 2, bits = 16 } = {}) {
  const frameBytes = channels * bits / 8;
  const data = Buffer.alloc(44);
  data.write('RIFF', 0);
  data.writeUInt32LE(36 + frames * frameBytes, 4);
  data.write('WAVEfmt ', 8);
  data.writeUInt32LE(16, 16);
  data.writeUInt16LE(1, 20);
  data.writeUInt16LE(channels, 22);
  data.writeUInt32LE(rate, 24);
  data.writeUInt32LE(rate * frameBytes, 28);
  data.writeUInt16LE(frameBytes, 32);
  data.writeUInt16LE(bits, 34);
  data.write('data', 36);
  data.writeUInt32LE(frames * frameBytes, 40);
  return data;
}

// A long 16-bit stereo WAV file of a tone, written to `path` a second at a time.
export function writeLongToneWav(path, hertz, seconds, rate = 44100) {
  const second = Buffer.alloc(rate * 4);
  for (let i = 0; i < rate; i++) {
    const value = Math.round(Math.sin((2 * Math.PI * hertz * i) / rate) * 0.5 * 32767);
    second.writeInt16LE(value, i * 4);
    second.writeInt16LE(value, i * 4 + 2);
  }
  const file = openSync(path, 'w');
  writeSync(file, wavHeader(seconds * rate, { rate }));
  for (let s = 0; s < seconds; s++) writeSync(file, second);
  closeSync(file);
}
