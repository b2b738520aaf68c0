// Morvane's page in Debian's Chromium, headless: it starts and draws, a dropped tone lights
// the screen far beyond silence, F1 shows the help screen (read back through the font), two
// dropped songs make a CD that the CD screen shows and whose sound, chosen there with the
// mouse, Morvane draws; the I key's line outlives a reload, and
// Chromium's beeping stand-in microphone reaches the line input. Screenshots and the
// measured figures (start-up, sound to picture, frame rate, CPU, page size) go to the
// output folder.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { loadFont, readScreen } from './screen_text.mjs';
import { serve } from './server.mjs';
import { toneWav } from './tone.mjs';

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
  server?.stop();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

async function openPage(args) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  page.problems = problems;
  await page.goto(args ? `${server.url}?args=${encodeURIComponent(args)}` : server.url);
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
  const before = await metric();
  const picturesBefore = await page.evaluate(() => window.morvanePage.pictures);
  await pictures(page, 180);
  const afterMetrics = await metric();
  const picturesAfter = await page.evaluate(() => window.morvanePage.pictures);
  const seconds = afterMetrics.Timestamp - before.Timestamp;
  figures.framesPerSecond = +((picturesAfter - picturesBefore) / seconds).toFixed(1);
  figures.tabCpuPercent = +(100 * (afterMetrics.TaskDuration - before.TaskDuration) / seconds).toFixed(1);
  t.diagnostic(`with the tone: ${figures.framesPerSecond} pictures/s, tab busy ${figures.tabCpuPercent}% of a core`);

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
