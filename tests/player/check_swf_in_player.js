#!/usr/bin/env node
// Opens every NAME.swf of a folder in the Ruffle player inside headless Chromium and compares a
// screenshot of the stage with NAME.bmp, the picture the screen renderer drew for the same scene.
// One browser serves all files; each file is shown at 1:1 in a player the size of its stage.
//
// Pixels whose whole neighbourhood of EDGE pixels is one colour in the reference lie inside a fill
// and must match it exactly; the others, along edges, must lie within the range of the colours of
// their neighbourhood (the player smooths edges, and the two renderers round vertices their own way).
//
// usage: check_swf_in_player.js FOLDER [MODULES]
//   MODULES: the folder holding node_modules with puppeteer-core and @ruffle-rs/ruffle
//   CHROMIUM: the browser to drive (default /usr/bin/chromium)
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const EDGE = 2;
const SETTLE_MS = 15000;  // how long a loaded movie may take to show as drawn

const folder = path.resolve(process.argv[2] || '.');
const modules = path.resolve(process.argv[3] || __dirname);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

function fail(message) {
  console.log(message);
  console.log('0 passed, 1 failed');
  process.exit(1);
}

let puppeteer;
try {
  puppeteer = require(path.join(modules, 'node_modules', 'puppeteer-core'));
} catch (e) {
  fail(`puppeteer-core is missing under ${modules} (scripts/setup.sh installs it): ${e.message}`);
}
const ruffleDir = path.join(modules, 'node_modules', '@ruffle-rs', 'ruffle');
if (!fs.existsSync(path.join(ruffleDir, 'ruffle.js')))
  fail(`@ruffle-rs/ruffle is missing under ${modules} (scripts/setup.sh installs it)`);
if (!fs.existsSync(chromium))
  fail(`${chromium} is missing (scripts/setup.sh installs Debian's chromium)`);

// A 24- or 32-bit uncompressed .bmp as {width, height, rgb} with rows top first.
function readBmp(file) {
  const b = fs.readFileSync(file);
  if (b.toString('latin1', 0, 2) !== 'BM') throw new Error(`${file} is no .bmp`);
  const offset = b.readUInt32LE(10), width = b.readInt32LE(18), stored = b.readInt32LE(22);
  const bits = b.readUInt16LE(28), height = Math.abs(stored);
  if (bits !== 24 && bits !== 32) throw new Error(`${file}: ${bits} bits`);
  const row = Math.floor((bits * width + 31) / 32) * 4, step = bits / 8;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const from = offset + (stored > 0 ? height - 1 - y : y) * row;
    for (let x = 0; x < width; ++x) {
      const s = from + x * step, d = (y * width + x) * 3;
      rgb[d] = b[s + 2]; rgb[d + 1] = b[s + 1]; rgb[d + 2] = b[s];
    }
  }
  return {width, height, rgb};
}

// An 8-bit RGB or RGBA, non-interlaced .png (as the browser writes screenshots) as {width, height, rgb}.
function readPng(b) {
  let at = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (at < b.length) {
    const length = b.readUInt32BE(at), kind = b.toString('latin1', at + 4, at + 8);
    const body = b.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error('unexpected PNG kind');
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const channels = type === 6 ? 4 : 3, stride = width * channels;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[y * stride + i - channels] : 0;
      const up = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? out[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += up;
      else if (filter === 3) v += (a + up) >> 1;
      else if (filter === 4) {
        const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
      }
      out[y * stride + i] = v & 255;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; ++p)
    for (let k = 0; k < 3; ++k) rgb[p * 3 + k] = out[p * channels + k];
  return {width, height, rgb};
}

// The pixels where the screenshot leaves what the reference allows, with a few of them named.
function compare(reference, shot) {
  const {width, height} = reference;
  let inside = 0, edges = 0;
  const examples = [];
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const p = (y * width + x) * 3;
      const low = [255, 255, 255], high = [0, 0, 0];
      let uniform = true;
      for (let v = Math.max(0, y - EDGE); v <= Math.min(height - 1, y + EDGE); ++v)
        for (let u = Math.max(0, x - EDGE); u <= Math.min(width - 1, x + EDGE); ++u) {
          const q = (v * width + u) * 3;
          for (let k = 0; k < 3; ++k) {
            const c = reference.rgb[q + k];
            if (c !== reference.rgb[p + k]) uniform = false;
            low[k] = Math.min(low[k], c);
            high[k] = Math.max(high[k], c);
          }
        }
      let bad = false;
      for (let k = 0; k < 3; ++k) {
        const c = shot.rgb[p + k];
        bad = bad || (uniform ? c !== reference.rgb[p + k] : c < low[k] || c > high[k]);
      }
      if (!bad) continue;
      if (uniform) ++inside; else ++edges;
      if (examples.length < 5) {
        const hex = (b, i) => [0, 1, 2].map(k => b[i + k].toString(16).padStart(2, '0')).join('');
        examples.push(`(${x},${y}) shows ${hex(shot.rgb, p)}, drawn ${hex(reference.rgb, p)}${uniform ? ' inside a fill' : ' on an edge'}`);
      }
    }
  }
  return {inside, edges, examples};
}

function serve() {
  const types = {'.js': 'text/javascript', '.wasm': 'application/wasm', '.swf': 'application/x-shockwave-flash',
                 '.html': 'text/html', '.map': 'application/json'};
  const server = http.createServer((request, response) => {
    const url = decodeURIComponent(request.url.split('?')[0]);
    let file = null;
    if (url === '/' || url === '/index.html') {
      response.writeHead(200, {'Content-Type': 'text/html'});
      response.end('<!doctype html><html><head><style>html,body{margin:0;padding:0;overflow:hidden;background:#808080}' +
                   '</style><script src="/ruffle/ruffle.js"></script></head><body></body></html>');
      return;
    }
    if (url.startsWith('/ruffle/')) file = path.join(ruffleDir, path.basename(url));
    else if (url.startsWith('/swf/')) file = path.join(folder, path.basename(url));
    if (file === null || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Loads the movie into a fresh player of the stage's size at the page's top-left corner.
async function show(page, name, width, height) {
  await page.setViewport({width, height, deviceScaleFactor: 1});
  await page.evaluate(async (url, width, height) => {
    document.body.innerHTML = '';
    const player = window.RufflePlayer.newest().createPlayer();
    player.style.width = `${width}px`;
    player.style.height = `${height}px`;
    player.style.display = 'block';
    document.body.appendChild(player);
    await player.ruffle().load({
      url, autoplay: 'on', unmuteOverlay: 'hidden', splashScreen: false, letterbox: 'off',
      contextMenu: 'off', scale: 'noScale', forceScale: true, allowScriptAccess: false,
      warnOnUnsupportedContent: false, logLevel: 'error', openUrlMode: 'deny', showSwfDownload: false,
    });
  }, `/swf/${name}.swf`, width, height);
}

async function main() {
  const names = fs.readdirSync(folder).filter(f => f.endsWith('.swf')).map(f => f.slice(0, -4))
      .filter(n => fs.existsSync(path.join(folder, `${n}.bmp`))).sort();
  if (names.length === 0) fail(`no SWF files with their pictures in ${folder}`);
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zfx-player-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    ignoreDefaultArgs: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           `--user-data-dir=${profile}`, '--hide-scrollbars', '--mute-audio', 'about:blank'],
    timeout: 60000,
  });
  let passed = 0, failed = 0;
  try {
    const page = await browser.newPage();
    page.on('pageerror', e => console.log(`page: ${e.message}`));
    await page.goto(`${base}/`, {waitUntil: 'load'});
    await page.waitForFunction(() => window.RufflePlayer && window.RufflePlayer.newest, {timeout: 30000});
    for (const name of names) {
      const started = Date.now();
      const reference = readBmp(path.join(folder, `${name}.bmp`));
      let result = null;
      try {
        await show(page, name, reference.width, reference.height);
        // The player draws when it is ready: look again until the stage matches or time runs out.
        const shown = Date.now();
        for (;;) {
          const png = await page.screenshot({type: 'png', clip: {x: 0, y: 0, width: reference.width, height: reference.height}});
          const shot = readPng(Buffer.from(png));
          result = shot.width === reference.width && shot.height === reference.height
              ? compare(reference, shot) : {inside: -1, edges: -1, examples: [`screenshot ${shot.width}x${shot.height}`]};
          if ((result.inside === 0 && result.edges === 0) || Date.now() - shown > SETTLE_MS) break;
          await new Promise(resolve => setTimeout(resolve, 200));
        }
      } catch (e) {
        result = {inside: -1, edges: -1, examples: [e.message]};
      }
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      if (result.inside === 0 && result.edges === 0) {
        ++passed;
        console.log(`${name}: as drawn (${reference.width}x${reference.height}, ${seconds}s)`);
      } else {
        ++failed;
        console.log(`${name}: ${result.inside} pixels differ inside fills, ${result.edges} along edges (${seconds}s)`);
        for (const e of result.examples) console.log(`  ${e}`);
        if (process.env.ZFX_PLAYER_SHOTS) {
          const png = await page.screenshot({type: 'png'});
          fs.writeFileSync(path.join(folder, `${name}.player.png`), png);
        }
      }
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch(e => fail(`player check: ${e.stack || e}`));
