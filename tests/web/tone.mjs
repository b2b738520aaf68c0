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

// A short 16-bit stereo song: a chord whose notes swell and fade on each side, with a little
// noise that reaches the top of the band (so the sound card hears what a converter makes of
// it), the same every time.
export function songWav(seconds, rate = 44100) {
  const frames = Math.round(seconds * rate);
  const data = Buffer.alloc(44 + frames * 4);
  wavHeader(frames, { rate }).copy(data);
  let seed = 12345;
  const noise = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 1073741824 - 1;
  };
  for (let i = 0; i < frames; i++) {
    const t = i / rate;
    const swell = 0.5 + 0.5 * Math.sin(2 * Math.PI * 0.7 * t);
    const left = 0.35 * swell * Math.sin(2 * Math.PI * 110 * t) + 0.2 * Math.sin(2 * Math.PI * 440 * t + Math.sin(2 * Math.PI * 3 * t)) + 0.08 * noise();
    const right = 0.3 * Math.sin(2 * Math.PI * 165 * t) + 0.2 * (1 - swell) * Math.sin(2 * Math.PI * 880 * t) + 0.08 * noise();
    data.writeInt16LE(Math.round(left * 32767), 44 + i * 4);
    data.writeInt16LE(Math.round(right * 32767), 46 + i * 4);
  }
  return data;
}
