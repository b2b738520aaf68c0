// Morvane's page in Debian's Chromium, headless: it starts and draws, a dropped tone lights
// the screen far beyond silence, F1 shows the help screen (read back through the font), two
// dropped songs make a CD that the CD screen shows and whose sound, chosen there with the
// mouse, Morvane draws; the I key's line outlives a reload, and
// Chromium's beeping stand-in microphone reaches the line input. The Demo button lights the
// screen with no file, a phone held upright gets the picture on top, a refused picture in the
// settings folder is mended with the page's own controls, songs too long or too many are
// named, a 20-minute song is held once, the page installs and opens with no network, and a
// video made in the page has the frames of the Linux program's render of the same song.
// Screenshots and the measured figures (start-up, sound to picture, frame rate, CPU, memory,
// page size) go to the output folder.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { loadFont, readScreen } from './screen_text.mjs';
import { serve } from './server.mjs';
import { songWav, toneWav, wavHeader, writeLongToneWav } from './tone.mjs';

const site = process.env.MORVANE_WEB_SITE;
const output = process.env.MORVANE_WEB_OUTPUT;
const font = loadFont(process.env.MORVANE_FONT_SOURCE);
// Generous: a loaded machine is slow, never wrong.
const WAIT = { timeout: 120_000, polling: 100 };
const figures = {};
// Random changes locked out, the first wave and flame, and blank idle messages (from a file
// dropped in the settings folder before): silence is a black screen, whatever its length.
const LOCKED = '-L -l -w 0 -f 0 -q QUIET.TXT';

let server, browser, profile;

before(async () => {
  mkdirSync(output, { recursive: true });
  server = await serve(site);
  profile = mkdtempSync(join(tmpdir(), 'morvane-chromium-'));
  browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
      // A microphone that beeps, granted without asking.
      '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
  });
  // The settings folder takes a dropped file and keeps it for the pages after.
  const page = await openPage();
  const kept = await page.evaluate(() => window.morvanePage.settingsKept);
  await drop(page, [{ name: 'QUIET.TXT', type: 'text/plain', bytes: Buffer.from('\n'.repeat(19)) }]);
  await page.waitForFunction((n) => window.morvanePage.settingsKept >= n, WAIT, kept + 2);
  await page.close();
});

after(async () => {
  writeFileSync(join(output, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
  await browser?.close();
  await server?.stop();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

async function openPage(args, viewport = { width: 1000, height: 800 }, query = '', owner = browser) {
  const page = await owner.newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  page.problems = problems;
  await page.goto(args ? `${server.url}?args=${encodeURIComponent(args)}${query}` : server.url);
  await page.waitForFunction(() => window.morvanePage?.firstPictureMs !== null, WAIT);
  return page;
}

// The canvas as Morvane drew it: its size, its RGBA bytes and how many pixels are not black.
async function canvas(page) {
  const { width, height, bytes } = await page.evaluate(() => {
    const screen = document.getElementById('screen');
    const data = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode(...data.subarray(i, i + 8192));
    return { width: screen.width, height: screen.height, bytes: btoa(text) };
  });
  const rgba = Buffer.from(bytes, 'base64');
  let lit = 0;
  for (let i = 0; i < rgba.length; i += 4) if (rgba[i] | rgba[i + 1] | rgba[i + 2]) lit++;
  return { width, height, rgba, lit };
}

// The picture with the most lit pixels of five, `apart` pictures apart.
async function mostLit(page, apart = 15) {
  let most = null;
  for (let i = 0; i < 5; i++) {
    if (i > 0) await pictures(page, apart);
    const picture = await canvas(page);
    if (!most || picture.lit > most.lit) most = picture;
  }
  return most;
}

async function screenText(page) {
  const { width, height, rgba } = await canvas(page);
  return width === 640 && height === 350 ? readScreen(font, rgba, width, height).join('\n') : '';
}

async function waitForText(page, text) {
  await page.waitForFunction(() => document.getElementById('screen').width === 640, WAIT);
  for (let tries = 0; tries < 600; tries++) {
    const screen = await screenText(page);
    if (screen.includes(text)) return screen;
    await page.waitForFunction((n) => window.morvanePage.pictures > n, WAIT,
      await page.evaluate(() => window.morvanePage.pictures));
  }
  throw new Error(`"${text}" never showed on the screen`);
}

// Waits until Morvane has drawn `count` more pictures.
async function pictures(page, count) {
  const start = await page.evaluate(() => window.morvanePage.pictures);
  await page.waitForFunction((n) => window.morvanePage.pictures >= n, WAIT, start + count);
}

async function inGraphics(page) {
  await page.waitForFunction(() => document.getElementById('screen').width !== 640 ||
    document.getElementById('screen').height !== 350, WAIT);
}

async function drop(page, files) {
  const sent = files.map((file) => ({ name: file.name, type: file.type ?? 'audio/wav', data: file.bytes.toString('base64') }));
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const file of files) {
      const bytes = Uint8Array.from(atob(file.data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], file.name, { type: file.type }));
    }
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
  }, sent);
}

// The tab's renderer process, while the page is the only one open: its resident memory (MB:
// the largest renderer's, as the others hold an empty page, the service worker or nothing)
// and the CPU time (s) of all renderers.
async function rendererUse() {
  const cdp = await browser.target().createCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  let residentKB = 0, cpuSeconds = 0;
  for (const process of processInfo.filter((p) => p.type === 'renderer')) {
    cpuSeconds += process.cpuTime;
    const status = readFileSync(`/proc/${process.id}/status`, 'utf8');
    residentKB = Math.max(residentKB, Number(status.match(/VmRSS:\s+(\d+)/)?.[1] ?? 0));
  }
  return { residentMB: residentKB / 1024, cpuSeconds };
}

async function status(page) {
  return page.evaluate(() => document.getElementById('status').textContent);
}

async function shot(page, name) {
  await page.screenshot({ path: join(output, `${name}.png`) });
}

test('the page is small and draws its first picture', async (t) => {
  let compressed = 0;
  for (const file of ['index.html', 'morvane_page.js', 'morvane.js', 'morvane.wasm']) {
    compressed += gzipSync(readFileSync(join(site, file)), { level: 9 }).length;
  }
  figures.pageBytesGzip = compressed;
  assert.ok(compressed <= 2 * 1024 * 1024, `${compressed} bytes compressed`);

  const page = await openPage();
  figures.firstPictureMs = Math.round(await page.evaluate(() => window.morvanePage.firstPictureMs));
  t.diagnostic(`page ${(compressed / 1024).toFixed(0)} KiB gzip; first picture ${figures.firstPictureMs} ms after navigation`);
  const first = await canvas(page);
  assert.ok(first.lit > 1000, `start-up picture has ${first.lit} lit pixels`);
  await shot(page, 'startup');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a dropped tone lights the screen far beyond silence, then F1 shows the help', async (t) => {
  const page = await openPage(LOCKED);
  await inGraphics(page);
  const silence = await mostLit(page);
  await shot(page, 'silence');

  await page.evaluate((pixels) => { window.morvanePage.litWatch = { pixels, atMs: null }; }, silence.lit + 300);
  await drop(page, [{ name: 'tone.wav', bytes: toneWav(220, 30) }]);
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('tone.wav'), WAIT);
  // Sound to screen: from the song's start to the first picture that shows it, and to the
  // moment it is heard (the page's delay of the speakers and its audio output's latency).
  await page.waitForFunction(() => window.morvanePage.litWatch.atMs !== null, WAIT);
  const { soundToPictureMs, heardMs } = await page.evaluate(() => ({
    soundToPictureMs: window.morvanePage.litWatch.atMs - window.morvanePage.songStartedMs,
    heardMs: 1000 * (window.morvanePage.audioLatency?.() ?? 0),
  }));
  figures.soundToPictureMs = Math.round(soundToPictureMs);
  figures.heardMs = Math.round(heardMs);
  t.diagnostic(`a song's start to its first picture ${figures.soundToPictureMs} ms, to its sound ${figures.heardMs} ms`);
  await pictures(page, 60);
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const cardFrames = () => page.evaluate(() => ({ frames: Module._morvane_song_card_frames(), ms: performance.now() }));
  const before = await metric();
  const useBefore = await rendererUse();
  const cardBefore = await cardFrames();
  const picturesBefore = await page.evaluate(() => window.morvanePage.pictures);
  await pictures(page, 180);
  const afterMetrics = await metric();
  const useAfter = await rendererUse();
  const cardAfter = await cardFrames();
  const picturesAfter = await page.evaluate(() => window.morvanePage.pictures);
  const seconds = afterMetrics.Timestamp - before.Timestamp;
  figures.framesPerSecond = +((picturesAfter - picturesBefore) / seconds).toFixed(1);
  figures.tabCpuPercent = +(100 * (afterMetrics.TaskDuration - before.TaskDuration) / seconds).toFixed(1);
  figures.rendererCpuPercent = +(100 * (useAfter.cpuSeconds - useBefore.cpuSeconds) / seconds).toFixed(1);
  t.diagnostic(`with the tone: ${figures.framesPerSecond} pictures/s, tab's main thread busy ${figures.tabCpuPercent}% of a core, its renderer process ${figures.rendererCpuPercent}%`);
  // The card takes the song at its programmed rate on the page's clock, however unevenly the
  // browser lets the program run: the card's clock is the page's, so this is no speed.
  const cardRate = await page.evaluate(() => Module._morvane_song_card_rate());
  figures.cardFramesPerSecond = Math.round(1000 * (cardAfter.frames - cardBefore.frames) / (cardAfter.ms - cardBefore.ms));
  t.diagnostic(`the card takes ${figures.cardFramesPerSecond} frames a second at ${cardRate} Hz`);
  assert.ok(Math.abs(figures.cardFramesPerSecond - cardRate) < cardRate * 0.02, `${figures.cardFramesPerSecond} at ${cardRate} Hz`);

  const tone = await mostLit(page);
  await shot(page, 'tone');
  figures.litPixels = { silence: silence.lit, tone: tone.lit, of: tone.width * tone.height };
  t.diagnostic(`lit pixels: silence ${silence.lit}, tone ${tone.lit} of ${tone.width * tone.height}`);
  // Effects change at random, so each side is its best picture of several.
  assert.ok(tone.lit > tone.width * tone.height / 20, `only ${tone.lit} lit pixels with the tone`);
  assert.ok(tone.lit > 3 * silence.lit, `tone ${tone.lit} against silence ${silence.lit}`);

  await page.keyboard.press('F1');
  const help = await waitForText(page, 'Press Any Key To Continue');
  await shot(page, 'help');
  writeFileSync(join(output, 'help.txt'), help + '\n');
  assert.match(help, /W {7}- Next Wave/);
  assert.match(help, /I {7}- Write settings to INI file/);
  assert.match(help, /MORVANE v5\.3/);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('two dropped songs make a CD that the CD screen shows and Morvane hears', async () => {
  const page = await openPage(LOCKED);
  await inGraphics(page);
  await drop(page, [{ name: '01 low.wav', bytes: toneWav(110, 8) }, { name: '02 high.wav', bytes: toneWav(880, 8) }]);
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('2 tracks'), WAIT);
  await page.keyboard.press('c');
  const screen = await waitForText(page, 'CD Player and Mixer');
  await shot(page, 'cd');
  writeFileSync(join(output, 'cd.txt'), screen + '\n');
  assert.match(screen.split('\n')[21], /T│ 1│ 2│  │/);
  // The mouse, clicking as quickly as a script clicks: the CD input (row 12), then Exit
  // (row 3); the silent screen lights up with the disc's tones.
  const box = await (await page.$('#screen')).boundingBox();
  const click = (column, row) => page.mouse.click(box.x + ((column + 0.5) / 80) * box.width,
    box.y + ((row + 0.5) / 25) * box.height);
  await click(4, 12);
  await waitForText(page, 'CD Player and Mixer');
  await pictures(page, 10);
  await page.evaluate(() => { window.morvanePage.litWatch = { pixels: 2000, atMs: null }; });
  await click(70, 3);
  await inGraphics(page);
  await page.waitForFunction(() => window.morvanePage.litWatch.atMs !== null, WAIT);
  await shot(page, 'cd-heard');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the settings key writes MORVANE.INI, kept across a reload; Esc ends Morvane', async () => {
  const page = await openPage();
  await inGraphics(page);
  const iniText = () => page.evaluate(() => {
    const name = FS.readdir('/morvane').find((file) => file.toUpperCase() === 'MORVANE.INI');
    return name ? new TextDecoder().decode(FS.readFile(`/morvane/${name}`)) : null;
  });
  const before = await iniText();
  await page.keyboard.press('i');
  await page.waitForFunction(() => FS.readdir('/morvane').some((file) => file.toUpperCase() === 'MORVANE.INI'), WAIT);
  const written = await iniText();
  assert.notEqual(written, before);
  // Kept once a keeping of the folder has started after the write and ended.
  const kept = await page.evaluate(() => window.morvanePage.settingsKept);
  await page.waitForFunction((n) => window.morvanePage.settingsKept >= n, WAIT, kept + 2);

  await page.reload();
  await page.waitForFunction(() => window.morvanePage?.firstPictureMs !== null, WAIT);
  assert.equal(await iniText(), written);

  await inGraphics(page);
  // Esc, then a key for each closing screen, as a user leaves.
  await page.keyboard.press('Escape');
  for (let keys = 0; keys < 20 && !(await page.evaluate(() => window.morvanePage.ended)); keys++) {
    const shown = await page.evaluate(() => window.morvanePage.pictures);
    await page.waitForFunction((n) => window.morvanePage.ended !== null || window.morvanePage.pictures > n + 30, WAIT, shown);
    if (!(await page.evaluate(() => window.morvanePage.ended))) await page.keyboard.press('Enter');
  }
  const ended = await page.evaluate(() => window.morvanePage.ended);
  assert.equal(ended.code, 0);
  await shot(page, 'ended');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the microphone, on request, feeds the line input', async () => {
  const page = await openPage(LOCKED);
  await inGraphics(page);
  const silence = await mostLit(page);
  assert.equal(silence.lit, 0);
  // Chromium's stand-in beeps once a second: a picture lights up with each beep.
  await page.evaluate(() => { window.morvanePage.litWatch = { pixels: 2000, atMs: null }; });
  await page.click('#mic');
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('microphone'), WAIT);
  await page.waitForFunction(() => window.morvanePage.litWatch.atMs !== null, WAIT);
  await shot(page, 'microphone');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the Demo button lights the screen with no file', async () => {
  const page = await openPage(LOCKED);
  await inGraphics(page);
  const silence = await mostLit(page);
  assert.equal(silence.lit, 0);
  await page.evaluate(() => { window.morvanePage.litWatch = { pixels: 2000, atMs: null }; });
  await page.click('#demo');
  await page.waitForFunction(() => window.morvanePage.litWatch.atMs !== null, WAIT);
  assert.match(await status(page), /^Demo: /);
  await shot(page, 'demo');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a phone held upright: the picture on top at full width, the buttons wrapped, ? opens the help', async () => {
  const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
  const page = await openPage(undefined, phone);
  await inGraphics(page);
  await page.tap('#demo');
  await pictures(page, 30);
  await shot(page, 'phone');
  const layout = await page.evaluate(() => {
    const box = (element) => element.getBoundingClientRect();
    const status = document.getElementById('status');
    return {
      screen: box(document.getElementById('screen')).toJSON(),
      controls: [...document.querySelectorAll('#bar button, #bar label')].map((element) => box(element).toJSON()),
      status: box(status).toJSON(),
      statusCut: status.scrollWidth > status.clientWidth + 1 || status.scrollHeight > status.clientHeight + 1,
    };
  });
  assert.ok(layout.screen.top < 1 && layout.screen.left < 1, JSON.stringify(layout.screen));
  assert.ok(Math.abs(layout.screen.width - phone.width) < 1, `picture ${layout.screen.width} px wide`);
  for (const control of [...layout.controls, layout.status]) {
    assert.ok(control.right <= phone.width + 0.5 && control.bottom <= phone.height, JSON.stringify(control));
    assert.ok(control.top >= layout.screen.bottom, 'the controls are below the picture');
  }
  assert.equal(layout.statusCut, false, 'the status line is cut off');
  await page.tap('#help');
  await waitForText(page, 'Press Any Key To Continue');
  await shot(page, 'phone-help');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a picture Morvane refuses, kept in the settings folder, is mended with the page\'s controls', async () => {
  const page = await openPage();
  const kept = await page.evaluate(() => window.morvanePage.settingsKept);
  const bad = Buffer.alloc(300);  // no PCX manufacturer byte: "Illegal PCX header"
  await drop(page, [{ name: 'BAD.PCX', type: 'image/x-pcx', bytes: bad }]);
  await page.waitForFunction((n) => window.morvanePage.settingsKept >= n, WAIT, kept + 2);
  const ended = async () => {
    await page.waitForFunction(() => window.morvanePage?.ended, WAIT);
    return page.evaluate(() => window.morvanePage.ended);
  };

  await page.reload();
  let end = await ended();
  assert.equal(end.code, 1);
  assert.match(end.text, /Illegal PCX header/);
  await shot(page, 'refused-picture');
  assert.ok(await page.$eval('#ended', (element) => getComputedStyle(element).display !== 'none'));
  assert.ok(await page.$('#ended-folder button[data-file="BAD.PCX"]'), 'the kept file is listed with a Remove button');

  // Once without the kept files: Morvane runs; the file is still kept.
  await Promise.all([page.waitForNavigation(), page.click('#restart-bare')]);
  await page.waitForFunction(() => window.morvanePage?.firstPictureMs !== null, WAIT);
  await inGraphics(page);
  assert.equal(await page.evaluate(() => window.morvanePage.ended), null);
  assert.match(await status(page), /without the kept settings files/);

  // The next plain start ends the same way; the file is removed there and Morvane starts.
  await page.goto(server.url);
  end = await ended();
  assert.equal(end.code, 1);
  await page.click('#ended-folder button[data-file="BAD.PCX"]');
  await page.waitForFunction(() => !FS.readdir('/morvane').includes('BAD.PCX'), WAIT);
  await Promise.all([page.waitForNavigation(), page.click('#restart')]);
  await page.waitForFunction(() => window.morvanePage?.firstPictureMs !== null, WAIT);
  await inGraphics(page);
  assert.equal(await page.evaluate(() => window.morvanePage.ended), null);
  assert.ok(!(await page.evaluate(() => FS.readdir('/morvane'))).includes('BAD.PCX'));
  // The folder's panel lists what it holds.
  await page.click('#folder-button');
  const listed = await page.$$eval('#folder-panel li span', (items) => items.map((item) => item.textContent));
  assert.ok(listed.some((text) => text.startsWith('QUIET.TXT')), listed.join(', '));
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('songs too long or beyond the CD\'s 99 tracks are named as such', async () => {
  const page = await openPage(LOCKED);
  await inGraphics(page);
  // 7.3 hours at 8 kHz, 8-bit mono: its header tells the length, so nothing is decoded.
  const frames = 8000 * 3600 * 7.3;
  const header = wavHeader(frames, { rate: 8000, channels: 1, bits: 8 });
  await page.evaluate(async (header, frames) => {
    const bytes = Uint8Array.from(atob(header), (c) => c.charCodeAt(0));
    const file = new File([bytes, new Uint8Array(frames).fill(128)], 'long night.wav', { type: 'audio/wav' });
    const transfer = new DataTransfer();
    transfer.items.add(file);
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
  }, header.toString('base64'), frames);
  await page.waitForFunction(() => /too long/.test(document.getElementById('status').textContent), WAIT);
  assert.match(await status(page), /^long night\.wav is too long: 7 h 18 min/);

  // 101 short songs: the CD takes 99 and the page names the other two.
  const songs = [];
  for (let i = 1; i <= 101; i++) songs.push({ name: `song ${i}.wav`, bytes: toneWav(220 + i, 0.2, 8000) });
  await drop(page, songs);
  await page.waitForFunction(() => /^CD: /.test(document.getElementById('status').textContent), WAIT);
  assert.match(await status(page), /^CD: 99 tracks in the drive; left out, as a CD holds 99 tracks: song 100\.wav, song 101\.wav$/);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a 20-minute song is held once: the tab\'s memory', async (t) => {
  const songPath = join(output, 'twenty-minutes.wav');
  assert.ok(!relative(site, songPath).startsWith('..'), 'the output folder is served with the page');
  writeLongToneWav(songPath, 330, 20 * 60);
  try {
    const page = await openPage(LOCKED);
    await inGraphics(page);
    await page.evaluate(async (address) => {
      const blob = await (await fetch(address)).blob();
      const transfer = new DataTransfer();
      transfer.items.add(new File([blob], 'twenty-minutes.wav', { type: 'audio/wav' }));
      window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
    }, server.url + relative(site, songPath));
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('Line input: twenty-minutes.wav'),
      { ...WAIT, timeout: 300_000 });
    await pictures(page, 60);
    const cdp = await page.createCDPSession();
    await cdp.send('HeapProfiler.collectGarbage');
    await pictures(page, 60);
    figures.tabMemoryMB = Math.round((await rendererUse()).residentMB);
    t.diagnostic(`with a 20-minute song playing the renderer holds ${figures.tabMemoryMB} MB`);
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    rmSync(songPath, { force: true });
  }
});

test('the page can be installed and opens again with no network', async () => {
  const page = await openPage();
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  await page.waitForFunction(async () => {
    const kept = await caches.open('morvane-page');
    return navigator.serviceWorker.controller !== null && (await kept.keys()).length >= 11;
  }, WAIT);
  // The server goes away: the page starts from what the browser kept.
  const port = server.port;
  await server.stop();
  try {
    await page.reload();
    await page.waitForFunction(() => window.morvanePage?.firstPictureMs !== null, WAIT);
    await inGraphics(page);
    await shot(page, 'offline');
  } finally {
    server = await serve(site, port);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

// Makes a video of the song dropped last in `format` at 640x480, 30 frames a second, and
// probes the saved file: its streams, its duration and the render's time.
async function makeVideo(page, format, quality = 'good') {
  await page.select('#video-size', '640x480');
  await page.select('#video-fps', '30');
  await page.select('#video-format', format);
  await page.select('#video-quality', quality);
  await page.evaluate(() => { window.morvanePage.video = null; });
  await page.click('#video-start');
  await page.waitForFunction(() => window.morvanePage.video?.finished || window.morvanePage.video?.failed,
    { ...WAIT, timeout: 600_000 });
  const video = await page.evaluate(async () => {
    const { blob, failed, started, finished } = window.morvanePage.video;
    if (failed) return { failed };
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return { data: btoa(text), seconds: (finished - started) / 1000 };
  });
  assert.equal(video.failed, undefined, video.failed);
  const path = join(output, `video.${format}`);
  writeFileSync(path, Buffer.from(video.data, 'base64'));
  const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-show_entries',
    'stream=codec_type,codec_name,width,height,nb_read_frames:format=duration', '-of', 'json', path]).toString());
  return { path, seconds: video.seconds, streams: Object.fromEntries(probe.streams.map((stream) => [stream.codec_type, stream])),
    duration: Number(probe.format.duration) };
}

// The PSNR (dB) of each frame of `video` against the frame of the same number in `reference`
// (frames paired by their number, not their time: the two containers round times unlike).
function framePsnr(video, reference, frames) {
  const pair = (input) => `[${input}:v]settb=1/30,setpts=N,setparams=range=pc,format=yuvj420p[v${input}]`;
  const stats = execFileSync('ffmpeg', ['-v', 'error', '-i', video, '-i', reference, '-lavfi',
    `${pair(0)};${pair(1)};[v0][v1]psnr=stats_file=-:eof_action=endall`, '-frames:v', String(frames), '-f', 'null', '-'],
  { maxBuffer: 64 << 20 }).toString();
  return stats.trim().split('\n').map((line) => {
    const value = line.match(/psnr_avg:(\S+)/)[1];
    return value === 'inf' ? Infinity : Number(value);
  });
}

test('a dropped song becomes a WebM video (and an MP4 one where the browser encodes H.264) made on virtual time; a render can be cancelled', async (t) => {
  const page = await openPage(LOCKED);
  await inGraphics(page);
  const seconds = 4;
  await drop(page, [{ name: 'tone.wav', bytes: toneWav(220, seconds) }]);
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('tone.wav'), WAIT);
  await page.click('#video-button');
  // Cancelled at once: the page goes on drawing and can make the next one.
  await page.click('#video-start');
  await page.waitForFunction(() => !document.getElementById('video-cancel').disabled, WAIT);
  await page.click('#video-cancel');
  assert.match(await status(page), /^Video cancelled/);
  await pictures(page, 10);

  const h264 = await page.evaluate(async () => (await VideoEncoder.isConfigSupported({ codec: 'avc1.420033', width: 640, height: 480 })).supported);
  const expected = { webm: 'vp9', ...(h264 ? { mp4: 'h264' } : {}) };
  figures.renderTimesRealTime = {};
  for (const [format, codec] of Object.entries(expected)) {
    const video = await makeVideo(page, format);
    figures.renderTimesRealTime[format] = +(seconds / video.seconds).toFixed(2);
    t.diagnostic(`a ${seconds} s song rendered to 640x480 ${format} in ${video.seconds.toFixed(1)} s: ${figures.renderTimesRealTime[format]} x real time`);
    assert.equal(video.streams.video?.codec_name, codec);
    assert.equal(video.streams.audio?.codec_name, 'opus');
    assert.equal(`${video.streams.video.width}x${video.streams.video.height}`, '640x480');
    assert.equal(Number(video.streams.video.nb_read_frames), seconds * 30);
    assert.ok(Math.abs(video.duration - seconds) <= 1 / 30 + 0.001, `${format} lasts ${video.duration} s`);
  }
  if (!h264) t.diagnostic('this browser encodes no H.264: no MP4');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a video made in the page has the pictures of the Linux renderer for the same song, options and epoch', async (t) => {
  const linux = process.env.MORVANE_LINUX;
  assert.ok(linux && existsSync(linux), `the Linux program (${linux}) is needed: build it with scripts/build.sh`);
  const args = '-L';
  const epoch = 1700000000;
  const seconds = 2;
  const song = songWav(seconds);
  const work = mkdtempSync(join(tmpdir(), 'morvane-linux-'));
  let context = null;
  try {
    const wav = join(work, 'song.wav');
    writeFileSync(wav, song);
    // A browser profile of its own: the settings folder holds none of the other tests' files.
    context = await browser.createBrowserContext();
    const page = await openPage(args, undefined, `&epoch=${epoch}`, context);
    // The Linux program reads the settings the page's folder holds.
    const settings = await page.evaluate(() => keptFiles().map((name) => {
      const bytes = FS.readFile(`${SETTINGS_FOLDER}/${name}`);
      let text = '';
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
      return { name, data: btoa(text) };
    }));
    mkdirSync(join(work, 'morvane'));
    for (const file of settings) writeFileSync(join(work, 'morvane', file.name), Buffer.from(file.data, 'base64'));
    const reference = join(work, 'song.y4m');
    execFileSync(linux, ['--headless', `--record=${reference}`, `--epoch=${epoch}`, '--from-first-picture',
      `--line=file:${wav}`, ...args.split(' ')], { cwd: work, env: { ...process.env, HOME: work, XDG_CONFIG_HOME: work }, stdio: 'ignore' });

    await drop(page, [{ name: 'song.wav', bytes: song }]);
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('song.wav'), WAIT);
    await page.click('#video-button');
    const h264 = await page.evaluate(async () => (await VideoEncoder.isConfigSupported({ codec: 'avc1.420033', width: 640, height: 480 })).supported);
    figures.psnrWithLinuxDb = {};
    for (const format of ['webm', ...(h264 ? ['mp4'] : [])]) {
      const video = await makeVideo(page, format, 'high');
      const frames = Number(video.streams.video.nb_read_frames);
      assert.equal(frames, seconds * 30);
      const psnr = framePsnr(video.path, reference, frames);
      assert.equal(psnr.length, frames);
      const worst = Math.min(...psnr);
      figures.psnrWithLinuxDb[format] = { worst: +worst.toFixed(1), mean: +(psnr.filter(Number.isFinite).reduce((a, b) => a + b, 0) / psnr.filter(Number.isFinite).length).toFixed(1) };
      t.diagnostic(`${format} at high quality against the Linux renderer's frames: worst ${worst.toFixed(1)} dB`);
      // WebM's VP9 takes a quantizer for each frame, so its loss is the quality's; the
      // browser's H.264 encoder takes only a bit rate, and its loss is reported.
      if (format === 'webm') assert.ok(worst >= 35, `frame ${psnr.indexOf(worst)} at ${worst} dB`);
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  } finally {
    await context?.close();
    rmSync(work, { recursive: true, force: true });
  }
});
