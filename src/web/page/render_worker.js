// The page's video maker: Morvane renders the song in this worker on virtual time (the same
// program as the page's, given a render job), its pictures are encoded with WebCodecs (VP9
// for WebM, H.264 for MP4) and the song itself with Opus, and webm-muxer or mp4-muxer puts
// both in the file. The page sends the
// job and gets progress, then the file or the reason it failed; it cancels by ending the
// worker.
'use strict';
importScripts('webm-muxer.js', 'mp4-muxer.js', 'sound_samples.js');

// Constant quality, as the window's renderer encodes (its VP9 and x264 CRF for each quality),
// where the browser's encoder takes a quantizer for each frame; else these bit rates.
const QUANTIZERS = { vp9: { small: 40, good: 33, high: 28 }, avc: { small: 26, good: 21, high: 18 } };
const QUALITY_BITS_PER_PIXEL = { small: 0.05, good: 0.1, high: 0.2 };
const SETTINGS_FOLDER = '/morvane';

// Morvane's exit ends the program's stack by throwing ExitStatus, which after a wait is
// thrown from the browser's timer: it is the end of the render, no error.
const isExit = (error) => error && (error.name === 'ExitStatus' || /ExitStatus/.test(String(error.message || error)));
self.addEventListener('error', (event) => {
  if (isExit(event.error) || isExit(event.message)) event.preventDefault();
});
self.addEventListener('unhandledrejection', (event) => {
  if (isExit(event.reason)) event.preventDefault();
});

function fail(error) {
  postMessage({ failed: String(error && error.message || error) });
  close();
}

self.onmessage = (event) => {
  render(event.data).catch(fail);
};

async function render(job) {
  const { width, height, fps, seconds, sampleRate } = job;
  const mp4 = job.format === 'mp4';
  const library = mp4 ? Mp4Muxer : WebMMuxer;
  const target = new library.ArrayBufferTarget();
  const muxer = new library.Muxer(mp4 ? {
    target,
    video: { codec: 'avc', width, height, frameRate: fps },
    audio: { codec: 'opus', sampleRate, numberOfChannels: 2 },
    fastStart: 'in-memory',
  } : {
    target,
    video: { codec: 'V_VP9', width, height, frameRate: fps },
    audio: { codec: 'A_OPUS', sampleRate, numberOfChannels: 2 },
  });
  const video = new VideoEncoder({ output: (chunk, meta) => muxer.addVideoChunk(chunk, meta), error: fail });
  const kind = mp4 ? 'avc' : 'vp9';
  const config = { codec: job.videoCodec, width, height, framerate: fps, ...(mp4 ? { avc: { format: 'avc' } } : {}) };
  const byQuantizer = { ...config, bitrateMode: 'quantizer' };
  const answer = await VideoEncoder.isConfigSupported(byQuantizer).catch(() => null);
  const frameOptions = answer && answer.supported ? { [kind]: { quantizer: QUANTIZERS[kind][job.quality] } } : {};
  video.configure(answer && answer.supported ? byQuantizer
    : { ...config, bitrate: Math.round(width * height * fps * QUALITY_BITS_PER_PIXEL[job.quality]) });
  const audio = new AudioEncoder({ output: (chunk, meta) => muxer.addAudioChunk(chunk, meta), error: fail });
  audio.configure({ codec: 'opus', sampleRate, numberOfChannels: 2, bitrate: 160000 });
  // The sound track is the song, from the video's start, a second at a time.
  const [left, right] = job.channels;
  for (let at = 0; at < left.length; at += sampleRate) {
    const count = Math.min(sampleRate, left.length - at);
    const planes = new Float32Array(count * 2);
    planes.set(left.subarray(at, at + count), 0);
    planes.set(right.subarray(at, at + count), count);
    const data = new AudioData({ format: 'f32-planar', sampleRate, numberOfFrames: count, numberOfChannels: 2,
      timestamp: Math.round(at / sampleRate * 1e6), data: planes });
    audio.encode(data);
    data.close();
  }

  let frames = 0;
  self.Module = {
    arguments: job.args,
    renderJob: { width, height, fps, seconds, fromFirstPicture: job.fromFirstPicture, epoch: job.epoch },
    preRun: [() => {
      FS.mkdir(SETTINGS_FOLDER);
      for (const file of job.settings) FS.writeFile(`${SETTINGS_FOLDER}/${file.name}`, file.bytes);
    }],
    // The song for the card's line input, as 16-bit frames in the program's memory.
    renderReady() {
      const pointer = Module._morvane_song_prepare(left.length, sampleRate);
      if (!pointer) throw new Error('no room for the song');
      toStereo16(left, right, new Int16Array(Module.HEAP16.buffer, pointer, left.length * 2));
    },
    async renderFrame(pixels, frameWidth, frameHeight, micros) {
      const frame = new VideoFrame(pixels, { format: 'RGBX', codedWidth: frameWidth, codedHeight: frameHeight,
        timestamp: Math.round(micros), duration: Math.round(1e6 / fps) });
      video.encode(frame, { keyFrame: frames % (fps * 2) === 0, ...frameOptions });
      frame.close();
      frames++;
      if (frames % 10 === 0) postMessage({ done: micros / 1e6 / seconds });
      // A few frames wait in the encoder at most: the render needs the song and no more.
      while (video.encodeQueueSize > 3) {
        await new Promise((resolve) => video.addEventListener('dequeue', resolve, { once: true }));
      }
    },
    async renderEnded(code, frameCount) {
      if (code !== 0 || frameCount === 0) return fail(`Morvane ended (exit code ${code}) before the video was made`);
      try {
        await video.flush();
        await audio.flush();
        muxer.finalize();
        const buffer = target.buffer;
        postMessage({ finished: buffer, frames: frameCount, code }, [buffer]);
      } catch (error) {
        fail(error);
      }
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: fail,
  };
  importScripts('morvane.js');
}
