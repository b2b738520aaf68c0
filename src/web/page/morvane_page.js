// The page around Morvane: draws its pictures on the canvas at the display's refresh, hands
// it dropped or picked songs (one: the line input, played to the speakers; several: a CD),
// Morvane's own tune, the microphone on request, and a settings folder kept in IndexedDB
// that the page lists and mends.
'use strict';

const SETTINGS_FOLDER = '/morvane';
const CD_RATE = 44100;
const CD_TRACKS = 99;
// The speakers are fed from the program's memory a block at a time: the song is held once.
const SPEAKER_BLOCK = 2048;  // frames
const SONG_NAME = /\.(wav|flac|mp3|ogg|oga|opus|m4a|aac|webm|aiff?)$/i;
// Songs live in the program's memory as 16-bit stereo frames: at most an hour at a time.
const LONGEST_SECONDS = 3600;
// The F1 key as the BIOS gives it: Morvane's help.
const HELP_KEY = 0x3b00;

const canvas = document.getElementById('screen');
const context2d = canvas.getContext('2d', { alpha: false });
const statusLine = document.getElementById('status');
const address = new URLSearchParams(location.search);
// Started once without the kept settings files (after Morvane ended at start-up).
const bare = address.has('bare');

// Measured for the page's test and the curious: when the first picture was drawn, how many,
// when the last song started and (while `litWatch` is set) when a picture first had more
// than `litWatch.pixels` lit pixels.
const page = {
  firstPictureMs: null, pictures: 0, running: false, ended: null, settingsKept: 0,
  songStartedMs: null, litWatch: null, songBytes: 0,
};
window.morvanePage = page;

function say(text, title = '') {
  statusLine.textContent = text;
  statusLine.title = title || text;
}

// Morvane's options come from the address: index.html?args=-D%20-D (default: the line input).
function programArguments() {
  const given = address.get('args');
  return given ? given.split(/\s+/).filter(Boolean) : ['-L'];
}

function duration(seconds) {
  const minutes = Math.round(seconds / 60);
  return minutes >= 60 ? `${Math.floor(minutes / 60)} h ${minutes % 60} min` : `${minutes} min`;
}

// The sound of the page, made at the first song, tune or microphone, at the CD's rate: the
// speakers take the drive's audio and the song from the program a block at a time.
let audio = null;
function audioContext() {
  if (!audio) {
    audio = new AudioContext({ sampleRate: CD_RATE, latencyHint: 'interactive' });
    const speakers = audio.createScriptProcessor(SPEAKER_BLOCK, 0, 2);
    speakers.onaudioprocess = (event) => {
      if (!page.running) return;
      const out = event.outputBuffer;
      const frames = out.length;
      const at = Module._morvane_speakers(frames, audio.sampleRate) / 4;
      const left = out.getChannelData(0), right = out.getChannelData(1);
      const heap = Module.HEAPF32;
      for (let i = 0; i < frames; i++) {
        left[i] = heap[at + i * 2];
        right[i] = heap[at + i * 2 + 1];
      }
    };
    speakers.connect(audio.destination);
  }
  audio.resume();
  return audio;
}
// How long after its start a song is heard: the speakers' block and the audio output.
page.audioLatency = () => (audio ? SPEAKER_BLOCK / audio.sampleRate + audio.baseLatency + (audio.outputLatency || 0) : 0);

// An AudioBuffer's channels as 16-bit stereo frames at `pointer` in the program's memory
// (a mono song on both sides).
function copyStereo16(buffer, pointer) {
  const left = buffer.getChannelData(0);
  const right = buffer.numberOfChannels > 1 ? buffer.getChannelData(1) : left;
  toStereo16(left, right, new Int16Array(Module.HEAP16.buffer, pointer, buffer.length * 2));
}

// Bytes of a file from `at`, at most `count`.
async function fileBytes(file, at, count) {
  return new DataView(await file.slice(at, at + count).arrayBuffer());
}

function tag(view, at) {
  return String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3));
}

// What a file's header says of its length and rate, without decoding it: WAV and FLAC say
// it; other files are known only once decoded (null).
async function headerFacts(file) {
  const head = await fileBytes(file, 0, 64);
  if (head.byteLength >= 12 && tag(head, 0) === 'RIFF' && tag(head, 8) === 'WAVE') {
    let rate = 0, frameBytes = 0;
    for (let at = 12; at + 8 <= file.size;) {
      const chunk = await fileBytes(file, at, 24);
      if (chunk.byteLength < 8) break;
      const size = chunk.getUint32(4, true);
      if (tag(chunk, 0) === 'fmt ' && chunk.byteLength >= 24) {
        rate = chunk.getUint32(12, true);
        frameBytes = chunk.getUint16(20, true);
      } else if (tag(chunk, 0) === 'data') {
        // A data chunk that claims more than the file holds ends with the file.
        const bytes = Math.min(size, file.size - at - 8);
        return rate && frameBytes ? { seconds: bytes / frameBytes / rate, rate } : null;
      }
      at += 8 + size + (size & 1);
    }
    return null;
  }
  if (head.byteLength >= 26 && tag(head, 0) === 'fLaC' && (head.getUint8(4) & 0x7f) === 0) {
    const rate = (head.getUint8(18) << 12) | (head.getUint8(19) << 4) | (head.getUint8(20) >> 4);
    const samples = (head.getUint8(21) & 0x0f) * 2 ** 32 + head.getUint32(22);
    return rate && samples ? { seconds: samples / rate, rate } : null;
  }
  return null;
}

// Decoded by the browser at the file's own rate where its header tells it (a song at 8 kHz
// takes a fifth of the memory it would at the CD's rate), else at the CD's.
async function decode(file, facts, rate = facts && facts.rate >= 8000 && facts.rate <= 48000 ? facts.rate : CD_RATE) {
  const decoder = new OfflineAudioContext(2, 1, rate);
  return decoder.decodeAudioData(await file.arrayBuffer());
}

function playSong(buffer, name) {
  if (!buffer.length) return say(`${name} holds no sound.`);
  const pointer = Module._morvane_song_prepare(buffer.length, buffer.sampleRate);
  if (!pointer) return say(`There is no room in this tab for ${name} (${duration(buffer.duration)}).`);
  copyStereo16(buffer, pointer);
  page.songBytes = buffer.length * 4;
  audioContext();
  Module._morvane_song_start();
  page.songStartedMs = performance.now();
  say(`Line input: ${name}`);
}

function playDemo() {
  if (!page.running) return say('Morvane is not running.');
  audioContext();
  Module._morvane_demo_start(CD_RATE);
  page.songStartedMs = performance.now();
  say('Demo: Morvane\'s own tune, on the speakers and the line input. Drop a song of your own, or press ? for the keys.');
  canvas.focus();
}

function insertDisc(buffers, names, leftOut) {
  audioContext();
  // The disc takes the speakers: the line input's song stops.
  Module._morvane_song_stop();
  let tracks = 0;
  for (const buffer of buffers) {
    const pointer = Module._morvane_disc_prepare(buffer.length);
    if (!pointer) break;
    copyStereo16(buffer, pointer);
    tracks++;
  }
  Module._morvane_disc_insert();
  const missing = [...names.slice(tracks), ...leftOut];
  const told = `CD: ${tracks} tracks in the drive (C: the CD screen, where Morvane can listen to the CD; Ctrl+E ejects)`;
  if (!missing.length) return say(told);
  const list = missing.join(', ');
  say(`CD: ${tracks} tracks in the drive; left out, as a CD holds ${CD_TRACKS} tracks: ${list}`,
    `${told}\nLeft out (${missing.length}): ${list}`);
}

// The songs dropped last, for a video of them.
let lastSongs = [];

async function takeSongs(files) {
  if (!page.running) return say('Morvane is not running.');
  lastSongs = files.slice(0, CD_TRACKS);
  files.sort((a, b) => a.name.localeCompare(b.name, undefined, { numeric: true }));
  // A disc holds 99 tracks: the rest are not even decoded.
  const leftOut = files.slice(CD_TRACKS).map((file) => file.name);
  files = files.slice(0, CD_TRACKS);
  const facts = [];
  for (const file of files) facts.push(await headerFacts(file).catch(() => null));
  const told = facts.reduce((sum, fact) => sum + (fact ? fact.seconds : 0), 0);
  if (told > LONGEST_SECONDS) return tooLong(files, told);
  try {
    say(`Decoding ${files.length === 1 ? files[0].name : files.length + ' songs'}…`);
    const buffers = [];
    let seconds = 0;
    for (let i = 0; i < files.length; i++) {
      // The CD's tracks are at its own rate; a song on the line input at the file's.
      const buffer = await decode(files[i], facts[i], files.length > 1 ? CD_RATE : undefined);
      seconds += buffer.duration;
      if (seconds > LONGEST_SECONDS) return tooLong(files, seconds);
      buffers.push(buffer);
    }
    if (buffers.length === 1) playSong(buffers[0], files[0].name);
    else insertDisc(buffers, files.map((file) => file.name), leftOut);
  } catch (error) {
    say(`This browser cannot decode ${files.length === 1 ? files[0].name : 'one of those files'} (${error.message || error}).`);
  }
}

function tooLong(files, seconds) {
  const what = files.length === 1 ? `${files[0].name} is too long` : 'Those songs are too long together';
  say(`${what}: ${duration(seconds)}; the page plays up to an hour of sound at a time.`);
}

// ---- Videos: the songs dropped last rendered in a worker on virtual time (render_worker.js)
// and saved as a WebM file (VP9 and Opus).

// The first codec of the format's that the browser encodes at this size: VP9 for WebM,
// H.264 (High, Main, then Baseline, level 5.1) for MP4.
const VIDEO_CODECS = { webm: ['vp09.00.10.08'], mp4: ['avc1.640033', 'avc1.4d0033', 'avc1.420033'] };
async function videoCodecFor(format, width, height, fps) {
  for (const codec of VIDEO_CODECS[format]) {
    const answer = await VideoEncoder.isConfigSupported({ codec, width, height, framerate: fps }).catch(() => null);
    if (answer && answer.supported) return codec;
  }
  return null;
}

// Opus's own rate: the video's sound where the encoder takes no other.
const OPUS_RATE = 48000;

// The rate the video's songs are decoded at, once, for the card and the sound track: the
// first song's own where its header tells it and Opus takes it (the card then converts the
// file's own samples, as the window's renderer does), else the CD's.
async function videoSoundRate(file) {
  const facts = await headerFacts(file).catch(() => null);
  const rate = facts && facts.rate >= 8000 && facts.rate <= 96000 ? facts.rate : CD_RATE;
  const answer = await AudioEncoder.isConfigSupported({ codec: 'opus', sampleRate: rate, numberOfChannels: 2 })
    .catch(() => null);
  return answer && answer.supported ? rate : OPUS_RATE;
}
let renderer = null;
let preparing = null;  // the render whose songs are being decoded, before its worker starts

function videoControls(running) {
  document.getElementById('video-start').disabled = running;
  document.getElementById('video-cancel').disabled = !running;
}

async function makeVideo() {
  if (!lastSongs.length) return say('Drop a song first: the video is made of the song dropped last.');
  if (typeof VideoEncoder === 'undefined' || typeof AudioEncoder === 'undefined') {
    return say('This browser has no WebCodecs encoders, so the page cannot make videos here.');
  }
  const [width, height] = document.getElementById('video-size').value.split('x').map(Number);
  const fps = Number(document.getElementById('video-fps').value);
  const quality = document.getElementById('video-quality').value;
  const format = document.getElementById('video-format').value;
  const videoCodec = await videoCodecFor(format, width, height, fps);
  if (!videoCodec) return say(`This browser cannot encode ${format === 'mp4' ? 'H.264' : 'VP9'} at ${width}x${height}.`);
  videoControls(true);
  const progress = document.getElementById('video-progress');
  const left = document.getElementById('video-left');
  progress.value = 0;
  left.textContent = 'decoding…';
  // Cancel works while the songs are decoded too.
  const preparation = { cancelled: false };
  preparing = preparation;
  let channels, sampleRate;
  try {
    sampleRate = await videoSoundRate(lastSongs[0]);
    // An album: its songs one after another.
    const buffers = [];
    for (const file of lastSongs) buffers.push(await decode(file, null, sampleRate));
    const frames = buffers.reduce((sum, buffer) => sum + buffer.length, 0);
    channels = [new Float32Array(frames), new Float32Array(frames)];
    let at = 0;
    for (const buffer of buffers) {
      channels[0].set(buffer.getChannelData(0), at);
      channels[1].set(buffer.getChannelData(buffer.numberOfChannels > 1 ? 1 : 0), at);
      at += buffer.length;
    }
  } catch (error) {
    if (preparation.cancelled) return;
    preparing = null;
    videoControls(false);
    left.textContent = '';
    return say(`This browser cannot decode the song for the video (${error.message || error}).`);
  }
  if (preparation.cancelled) return;
  preparing = null;
  const seconds = channels[0].length / sampleRate;
  const settings = keptFiles().map((name) => ({ name, bytes: FS.readFile(`${SETTINGS_FOLDER}/${name}`) }));
  const epoch = Number(address.get('epoch')) || Math.floor(Date.now() / 1000);
  const started = performance.now();
  const worker = new Worker('render_worker.js');
  renderer = worker;
  const video = { seconds, started, finished: null, frames: 0, failed: null, blob: null };
  page.video = video;
  const finish = (text) => {
    worker.terminate();
    renderer = null;
    videoControls(false);
    left.textContent = '';
    say(text);
  };
  // A cancelled render's last words are not heard.
  worker.onmessage = (event) => {
    if (renderer !== worker) return;
    const message = event.data;
    if (message.done !== undefined) {
      const elapsed = (performance.now() - started) / 1000;
      progress.value = message.done;
      const remaining = message.done > 0 ? elapsed / message.done - elapsed : 0;
      left.textContent = `${Math.round(message.done * 100)}%, ${Math.ceil(remaining)} s left`;
    } else if (message.finished) {
      const blob = new Blob([message.finished], { type: format === 'mp4' ? 'video/mp4' : 'video/webm' });
      Object.assign(video, { finished: performance.now(), frames: message.frames, blob });
      progress.value = 1;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `${lastSongs[0].name.replace(/\.[^.]*$/, '')}.${format}`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
      finish(`Video made: ${link.download}, ${message.frames} pictures in ${((video.finished - started) / 1000).toFixed(1)} s`);
    } else if (message.failed) {
      video.failed = message.failed;
      finish(`The video could not be made: ${message.failed}`);
    }
  };
  worker.onerror = (event) => {
    if (renderer !== worker) return;
    video.failed = event.message;
    finish(`The video could not be made: ${event.message}`);
  };
  worker.postMessage({
    width, height, fps, quality, format, videoCodec, seconds, sampleRate, channels, settings, epoch,
    fromFirstPicture: document.getElementById('video-first-picture').checked, args: programArguments(),
  }, channels.map((channel) => channel.buffer));
  say(`Making a video of ${lastSongs.length === 1 ? lastSongs[0].name : lastSongs.length + ' songs'}…`);
}

document.getElementById('video-button').addEventListener('click', () => document.body.classList.toggle('video-open'));
document.getElementById('video-start').addEventListener('click', makeVideo);
document.getElementById('video-cancel').addEventListener('click', () => {
  if (preparing) {
    preparing.cancelled = true;
    preparing = null;
  } else if (renderer) {
    renderer.terminate();
    renderer = null;
  } else {
    return;
  }
  videoControls(false);
  document.getElementById('video-left').textContent = '';
  say('Video cancelled.');
});

// ---- The settings folder: settings, palettes, pictures and tables go into the folder
// Morvane reads, kept in IndexedDB; what Morvane writes there is kept too.

function keptFiles() {
  if (typeof FS === 'undefined') return [];
  try {
    return FS.readdir(SETTINGS_FOLDER).filter((name) => name !== '.' && name !== '..' &&
      FS.isFile(FS.stat(`${SETTINGS_FOLDER}/${name}`).mode)).sort();
  } catch {
    return [];
  }
}

function showFolder() {
  const files = keptFiles();
  for (const list of document.querySelectorAll('.folder-list')) {
    list.replaceChildren(...files.map((name) => {
      const item = document.createElement('li');
      const label = document.createElement('span');
      const size = FS.stat(`${SETTINGS_FOLDER}/${name}`).size;
      label.textContent = `${name}  (${size} bytes)`;
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Remove';
      remove.dataset.file = name;
      remove.addEventListener('click', () => removeSettings([name]));
      item.append(label, remove);
      return item;
    }));
    if (!files.length) {
      const item = document.createElement('li');
      item.textContent = bare ? '(not read this time: started without the kept files)' : '(empty)';
      list.append(item);
    }
  }
}

function removeSettings(names) {
  for (const name of names) {
    try {
      FS.unlink(`${SETTINGS_FOLDER}/${name}`);
    } catch {
      // already gone
    }
  }
  keepSettings();
  showFolder();
  say(names.length === 1 ? `${names[0]} removed from the settings folder` : 'The settings folder is empty');
}

async function takeSettings(files) {
  for (const file of files) {
    FS.writeFile(`${SETTINGS_FOLDER}/${file.name}`, new Uint8Array(await file.arrayBuffer()));
  }
  keepSettings();
  showFolder();
  say(`${files.length} file${files.length === 1 ? '' : 's'} in the settings folder (Morvane reads them when it starts)`);
}

// Writes the folder to the browser's storage: a keeping that starts after every change made
// so far; its promise settles when that one has ended.
let keeping = null;  // the keeping under way
let keepingNext = null;  // one more, after it
function keepSettings() {
  if (bare || typeof FS === 'undefined') return Promise.resolve();
  if (keepingNext) return keepingNext;
  const keep = () => new Promise((done) => FS.syncfs(false, (error) => {
    if (error) say(`The browser's storage refused the settings (${error}).`);
    else page.settingsKept++;
    done();
  })).then(() => { keeping = null; });
  if (!keeping) {
    keeping = keep();
    return keeping;
  }
  keepingNext = keeping.then(() => {
    keepingNext = null;
    keeping = keep();
    return keeping;
  });
  return keepingNext;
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
for (const id of ['songs', 'folder', 'folder-files']) {
  document.getElementById(id).addEventListener('change', (event) => {
    takeFiles([...event.target.files]);
    event.target.value = '';
  });
}
document.getElementById('folder-add-files').addEventListener('click', () => document.getElementById('folder-files').click());
document.getElementById('folder-button').addEventListener('click', () => {
  showFolder();
  document.body.classList.toggle('folder-open');
});
for (const button of document.querySelectorAll('.folder-empty')) {
  button.addEventListener('click', () => removeSettings(keptFiles()));
}
document.getElementById('demo').addEventListener('click', playDemo);
document.getElementById('help').addEventListener('click', () => {
  if (!page.running) return;
  Module._morvane_press_key(HELP_KEY);
  canvas.focus();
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
  Module._morvane_song_stop();
  const heard = context.createScriptProcessor(1024, 2, 2);
  heard.onaudioprocess = (event) => {
    if (!page.running) return;
    const input = event.inputBuffer;
    const pointer = Module._morvane_live_prepare(input.length);
    const frames = new Float32Array(Module.HEAPF32.buffer, pointer, input.length * 2);
    const left = input.getChannelData(0);
    const right = input.numberOfChannels > 1 ? input.getChannelData(1) : left;
    for (let i = 0; i < input.length; i++) {
      frames[i * 2] = left[i];
      frames[i * 2 + 1] = right[i];
    }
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

async function restart(withoutKeptFiles) {
  await keepSettings();
  const next = new URLSearchParams(location.search);
  if (withoutKeptFiles) next.set('bare', '1');
  else next.delete('bare');
  const query = next.toString();
  location.href = `${location.pathname}${query ? '?' + query : ''}`;
}
document.getElementById('restart').addEventListener('click', () => restart(false));
document.getElementById('restart-bare').addEventListener('click', () => restart(true));

function litPixels(rgba) {
  let lit = 0;
  for (let i = 0; i < rgba.length; i += 4) if (rgba[i] | rgba[i + 1] | rgba[i + 2]) lit++;
  return lit;
}

// Pictures at the display's refresh: a new one only when Morvane changed the screen.
let picture = null;
function draw() {
  if (page.running && Module._morvane_draw()) {
    const width = Module._morvane_width(), height = Module._morvane_height();
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    // One ImageData for each size, filled by copying: a new one for every picture left
    // garbage behind it 60 times a second.
    if (!picture || picture.width !== width || picture.height !== height) picture = new ImageData(width, height);
    const pixels = picture.data;
    pixels.set(new Uint8ClampedArray(Module.HEAPU8.buffer, Module._morvane_pixels(), width * height * 4));
    context2d.putImageData(picture, 0, 0);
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
    // Started without the kept files: the folder is empty this once, and nothing written
    // to it replaces what is kept.
    if (bare) return;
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
    if (bare) say('Started without the kept settings files (they are still kept: open Settings folder to mend them).');
    setInterval(keepSettings, 2000);
    window.addEventListener('pagehide', keepSettings);
  },
  programEnded(code, text) {
    page.running = false;
    page.ended = { code, text };
    keepSettings();
    const files = keptFiles();
    let advice = 'Start it again below.';
    if (code !== 0 && files.length) {
      advice = 'A file in the settings folder may be what stopped it: remove it below, or start once without the kept files.';
    }
    document.getElementById('ended-text').textContent = `${text}\nMorvane has ended (exit code ${code}). ${advice}`;
    document.getElementById('restart-bare').style.display = code !== 0 && files.length && !bare ? '' : 'none';
    document.getElementById('ended-folder').style.display = files.length ? '' : 'none';
    showFolder();
    document.getElementById('ended').style.display = 'block';
  },
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
};
requestAnimationFrame(draw);

// Installable, and started with no network once opened: the page's files are kept by a
// service worker.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('service_worker.js').catch((error) => console.warn(`Offline copy not kept: ${error}`));
}
