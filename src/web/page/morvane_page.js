// The page around Morvane: draws its pictures on the canvas at the display's refresh, hands
// it dropped or picked songs (one: the line input, played to the speakers; several: a CD),
// the microphone on request, and a settings folder kept in IndexedDB.
'use strict';

const SETTINGS_FOLDER = '/morvane';
const CD_RATE = 44100;
// A song reaches the speakers this much later than the card, about what the card's block,
// Morvane's frame and the next paint take (measured 35-110 ms from a song's start to its
// first picture, against some 40 ms of audio output): picture and sound then meet.
const SPEAKER_DELAY = 0.035;  // s
const SONG_NAME = /\.(wav|flac|mp3|ogg|oga|opus|m4a|aac|webm|aiff?)$/i;
// Decoded songs live in the program's memory as 32-bit stereo frames: at most an hour of
// them at a time (about 1.3 GB with the browser's own copy), well inside what a tab may use.
const LONGEST_FRAMES = 3600 * CD_RATE;

const canvas = document.getElementById('screen');
const context2d = canvas.getContext('2d', { alpha: false });
const statusLine = document.getElementById('status');

// Measured for the page's test and the curious: when the first picture was drawn, how many,
// when the last song started and (while `litWatch` is set) when a picture first had more
// than `litWatch.pixels` lit pixels.
const page = {
  firstPictureMs: null, pictures: 0, running: false, ended: null, settingsKept: 0,
  songStartedMs: null, litWatch: null,
};
window.morvanePage = page;

function say(text) {
  statusLine.textContent = text;
}

// Morvane's options come from the address: index.html?args=-D%20-D (default: the line input).
function programArguments() {
  const given = new URLSearchParams(location.search).get('args');
  return given ? given.split(/\s+/).filter(Boolean) : ['-L'];
}

// The sound of the page: made at the first song or microphone, at the CD's rate so the
// drive's audio plays as it is.
let audio = null;
function audioContext() {
  if (!audio) {
    audio = new AudioContext({ sampleRate: CD_RATE, latencyHint: 'interactive' });
    const cdSpeakers = audio.createScriptProcessor(2048, 0, 2);
    cdSpeakers.onaudioprocess = (event) => {
      if (!page.running) return;
      const out = event.outputBuffer;
      const frames = out.length;
      const at = Module._morvane_speakers(frames) / 4;
      const left = out.getChannelData(0), right = out.getChannelData(1);
      const heap = Module.HEAPF32;
      for (let i = 0; i < frames; i++) {
        left[i] = heap[at + i * 2];
        right[i] = heap[at + i * 2 + 1];
      }
    };
    cdSpeakers.connect(audio.destination);
  }
  audio.resume();
  return audio;
}
// How long after its start a song is heard.
page.audioLatency = () => (audio ? SPEAKER_DELAY + audio.baseLatency + (audio.outputLatency || 0) : 0);

// Copies an AudioBuffer's channels as stereo frames to `pointer` in the program's memory
// (a mono song on both sides).
function copyStereo(buffer, pointer) {
  const left = buffer.getChannelData(0);
  const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
  const frames = new Float32Array(Module.HEAPF32.buffer, pointer, buffer.length * 2);
  for (let i = 0; i < buffer.length; i++) {
    frames[i * 2] = left[i];
    frames[i * 2 + 1] = right[i];
  }
}

// Decoded by the browser at the CD's rate, whatever the file's own.
async function decode(file) {
  const decoder = new OfflineAudioContext(2, 1, CD_RATE);
  return decoder.decodeAudioData(await file.arrayBuffer());
}

let songPlaying = null;
function playSong(buffer, name) {
  const pointer = Module._morvane_song_prepare(buffer.length);
  if (!pointer) return;
  copyStereo(buffer, pointer);
  const context = audioContext();
  if (songPlaying) songPlaying.stop();
  songPlaying = context.createBufferSource();
  songPlaying.buffer = buffer;
  songPlaying.connect(context.destination);
  songPlaying.start(context.currentTime + SPEAKER_DELAY);
  Module._morvane_song_start(buffer.sampleRate);
  page.songStartedMs = performance.now();
  say(`Line input: ${name}`);
}

function insertDisc(buffers) {
  audioContext();
  // The disc takes the speakers: the line input's song stops.
  if (songPlaying) songPlaying.stop();
  songPlaying = null;
  Module._morvane_song_stop();
  for (const buffer of buffers) {
    const pointer = Module._morvane_disc_prepare(buffer.length);
    if (!pointer) break;  // a disc holds 99 tracks
    copyStereo(buffer, pointer);
  }
  const tracks = Module._morvane_disc_insert();
  say(`CD: ${tracks} tracks in the drive (C: the CD screen, where Morvane can listen to the CD; Ctrl+E ejects)`);
}

async function takeSongs(files) {
  if (!page.running) return say('Morvane is not running.');
  files.sort((a, b) => a.name.localeCompare(b.name));
  try {
    say(`Decoding ${files.length === 1 ? files[0].name : files.length + ' songs'}…`);
    const buffers = [];
    for (const file of files) buffers.push(await decode(file));
    const frames = buffers.reduce((sum, buffer) => sum + buffer.length, 0);
    if (frames > LONGEST_FRAMES) return say('That is more than an hour of sound: drop less at a time.');
    if (buffers.length === 1) playSong(buffers[0], files[0].name);
    else insertDisc(buffers);
  } catch (error) {
    say(`This browser cannot decode that file (${error.message || error}).`);
  }
}

// Settings, palettes, pictures and tables go into the folder Morvane reads, kept in
// IndexedDB; what Morvane writes there is kept too.
async function takeSettings(files) {
  for (const file of files) {
    FS.writeFile(`${SETTINGS_FOLDER}/${file.name}`, new Uint8Array(await file.arrayBuffer()));
  }
  keepSettings();
  say(`${files.length} file${files.length === 1 ? '' : 's'} in the settings folder`);
}

let keeping = false;
function keepSettings() {
  if (keeping || typeof FS === 'undefined') return;
  keeping = true;
  FS.syncfs(false, (error) => {
    keeping = false;
    if (error) say(`The browser's storage refused the settings (${error}).`);
    else page.settingsKept++;
  });
}

async function takeFiles(files) {
  const songs = files.filter((file) => file.type.startsWith('audio/') || SONG_NAME.test(file.name));
  const others = files.filter((file) => !songs.includes(file));
  if (others.length) await takeSettings(others);
  if (songs.length) await takeSongs(songs);
}

// The files of a dropped folder (its own files; a folder inside it is not read).
function folderFiles(entry) {
  return new Promise((resolve) => {
    entry.createReader().readEntries(async (entries) => {
      const files = [];
      for (const child of entries) {
        if (child.isFile) files.push(await new Promise((ok, fail) => child.file(ok, fail)));
      }
      resolve(files);
    }, () => resolve([]));
  });
}

async function droppedFiles(transfer) {
  const entries = [...transfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
  if (!entries.some((entry) => entry && entry.isDirectory)) return [...transfer.files];
  const files = [];
  for (const entry of entries) {
    if (entry && entry.isDirectory) files.push(...await folderFiles(entry));
    else if (entry && entry.isFile) files.push(await new Promise((ok, fail) => entry.file(ok, fail)));
  }
  return files;
}

window.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
window.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
window.addEventListener('drop', async (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  await takeFiles(await droppedFiles(event.dataTransfer));
});
document.getElementById('songs').addEventListener('change', (event) => {
  takeFiles([...event.target.files]);
  event.target.value = '';
});
document.getElementById('folder').addEventListener('change', (event) => {
  takeFiles([...event.target.files]);
  event.target.value = '';
});

document.getElementById('mic').addEventListener('click', async () => {
  const context = audioContext();
  let stream;
  try {
    stream = await navigator.mediaDevices.getUserMedia({
      audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
    });
  } catch (error) {
    return say(`No microphone (${error.message || error}).`);
  }
  if (songPlaying) songPlaying.stop();
  const heard = context.createScriptProcessor(1024, 2, 2);
  heard.onaudioprocess = (event) => {
    if (!page.running) return;
    const input = event.inputBuffer;
    const pointer = Module._morvane_live_prepare(input.length);
    copyStereo(input, pointer);
    Module._morvane_live_push(input.length, context.sampleRate);
  };
  context.createMediaStreamSource(stream).connect(heard);
  heard.connect(context.destination);  // silent: it only runs while connected
  say('Line input: the microphone');
});

function toggleFullscreen() {
  const stage = document.getElementById('stage');
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen().catch(() => say('The browser refused full screen.'));
  canvas.focus();
}
document.getElementById('full').addEventListener('click', toggleFullscreen);

function litPixels(rgba) {
  let lit = 0;
  for (let i = 0; i < rgba.length; i += 4) if (rgba[i] | rgba[i + 1] | rgba[i + 2]) lit++;
  return lit;
}

// Pictures at the display's refresh: a new one only when Morvane changed the screen.
function draw() {
  if (page.running && Module._morvane_draw()) {
    const width = Module._morvane_width(), height = Module._morvane_height();
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, Module._morvane_pixels(), width * height * 4);
    context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
    page.pictures++;
    if (page.firstPictureMs === null) page.firstPictureMs = performance.now();
    if (page.litWatch && page.litWatch.atMs === null && litPixels(pixels) > page.litWatch.pixels) {
      page.litWatch.atMs = performance.now();
    }
  }
  requestAnimationFrame(draw);
}

var Module = {
  arguments: programArguments(),
  canvas,
  toggleFullscreen,
  preRun: [() => {
    FS.mkdir(SETTINGS_FOLDER);
    FS.mount(IDBFS, {}, SETTINGS_FOLDER);
    addRunDependency('settings');
    FS.syncfs(true, (error) => {
      if (error) say(`The browser's storage could not be read (${error}); settings are not kept.`);
      removeRunDependency('settings');
    });
  }],
  onRuntimeInitialized() {
    page.running = true;
    canvas.focus();
    setInterval(keepSettings, 2000);
    window.addEventListener('pagehide', keepSettings);
  },
  programEnded(code, text) {
    page.running = false;
    page.ended = { code, text };
    keepSettings();
    const ended = document.getElementById('ended');
    ended.textContent = `${text}\nMorvane has ended (exit code ${code}). Reload the page to start it again.`;
    ended.style.display = 'block';
  },
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
};
requestAnimationFrame(draw);
