// The viewer page in Debian's Chromium, from a static server on localhost: every fixture
// kind (and, with VEXLORA_REAL_FILES=FOLDER, real files) shown with the converter's pixels,
// thumbnails of the thumbnailer's sizes, frames and durations of vexlora-frames, colour
// cycling live, errors that leave the page working, PNG downloads, the keyboard, and no
// request beyond the page's own origin.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { canvas_digest, launch, serve } from './browser_support.js';
import {
  bmhd, chunk, convert_natively, corpus, form, frames_natively, native_build, pictures, read_png, vexlora,
} from './support.js';

const { open } = await vexlora();
const work = mkdtempSync(join(tmpdir(), 'vexlora-browser-'));
const huge_file = join(work, 'huge_header.iff');
writeFileSync(huge_file, form('ILBM', [chunk('BMHD', bmhd(65535, 65535)), chunk('CMAP', [0, 0, 0]), chunk('BODY', [0, 0])]));

let server;
let browser;
const requests = [];

before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

async function new_page({ autoplay = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
  context.on('request', (request) => requests.push(request.url()));
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(server.url);
  if (!autoplay) {
    await page.uncheck('#autoplay');
  }
  page.errors = errors;
  return page;
}

async function add_files(page, files) {
  await page.setInputFiles('#pick-files', files);
  await page.waitForFunction(() => document.querySelector('#gallery').dataset.pending === '0');
}

// The viewer on the card named `name`, once shown or refused.
async function view(page, name) {
  if (await page.isVisible('#viewer')) {
    await page.keyboard.press('Escape');
  }
  await page.click(`.card:has(.name:text-is("${name}"))`);
  await page.waitForFunction(
    (name) => document.querySelector('#picture-name').textContent === name && document.querySelector('#viewer').dataset.state !== 'loading',
    name,
  );
  return page.$eval('#viewer', (viewer) => viewer.dataset.state);
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// A picture its file's end cuts short, read as far as it goes as the viewer reads it; null for any other file.
async function read_as_far_as_it_goes(file) {
  let picture = null;
  try {
    picture = await open(readFileSync(file), { readCutChunks: true });
    if (!picture.notes.some((note) => note.code === 'cut_chunk')) {
      return null;
    }
    const image = picture.decode({ layout: 'rgb' });
    return { width: image.width, height: image.height, rgb: image.data };
  } catch {
    return null;
  } finally {
    picture?.close();
  }
}

// The names the page gives the files: their own.
const all_files = pictures();

describe('every picture as the converter has it', () => {
  test('canvas pixels and size, or the converter\'s reason, for every file', async () => {
    const page = await new_page();
    await add_files(page, all_files);
    const names = await page.$$eval('.card .name', (cards) => cards.map((card) => card.textContent));
    assert.ok(names.length >= all_files.length - 2, `${names.length} cards`);
    let compared = 0;
    let cut_shown = 0;
    for (const file of all_files) {
      const native = convert_natively(file);
      const name = basename(file);
      if (!names.includes(name)) {
        await assert.rejects(open(readFileSync(file)), { statusName: 'not_a_picture' }, `${name} is left out of the gallery`);
        assert.ok(native.errors.length > 0);
        continue;
      }
      const state = await view(page, name);
      if (await page.isChecked('#transparency')) {
        // The converter's RGB, alpha dropped: 't' shows every picture opaque from here on.
        await page.keyboard.press('t');
      }
      const cut = native.image ? null : await read_as_far_as_it_goes(file);
      if (cut) {
        // A file its end cuts short: the rows it holds, as the module reads them with the converter's colours.
        assert.equal(state, 'shown', name);
        assert.deepEqual(await canvas_digest(page), { width: cut.width, height: cut.height, digest: sha256(cut.rgb) }, name);
        cut_shown += 1;
        continue;
      }
      if (!native.image) {
        assert.equal(state, 'error', name);
        const shown = await page.textContent('#viewer-error');
        assert.ok(shown === native.errors[0] || /has no pixels to show/.test(shown), `${name}: ${shown}`);
        continue;
      }
      assert.equal(state, 'shown', name);
      const digest = await canvas_digest(page);
      assert.deepEqual(digest, { width: native.image.width, height: native.image.height, digest: sha256(native.image.rgb) }, name);
      compared += 1;
    }
    assert.ok(compared > 100, `${compared} pictures compared`);
    assert.ok(cut_shown > 0, 'no picture cut by its file\'s end');
    assert.deepEqual(page.errors, []);
  });

  test('thumbnails of the thumbnailer\'s sizes', async () => {
    const page = await new_page();
    await add_files(page, all_files);
    const sizes = await page.$$eval('.card', (cards) =>
      Object.fromEntries(
        cards.map((card) => [card.querySelector('.name').textContent, card.querySelector('canvas') && [card.querySelector('canvas').width, card.querySelector('canvas').height]]),
      ),
    );
    let checked = 0;
    for (const file of all_files) {
      const output = join(work, 'thumbnail.png');
      rmSync(output, { force: true });
      const run = spawnSync(join(native_build, 'vexlora-thumbnailer'), ['-s', '256', file, output]);
      const size = sizes[basename(file)];
      if (run.status !== 0 || !size) {
        continue;
      }
      const png = read_png(output);
      assert.deepEqual(size, [png.width, png.height], basename(file));
      checked += 1;
    }
    assert.ok(checked > 100, `${checked} thumbnails`);
  });

  test('transparency: the alpha of the library where the picture has it', async () => {
    const page = await new_page();
    const names = ['pbm_transparent_colour.lbm', 'deep_0.deep', 'rgfx_argb16.iff', 'transparent_colour_masking.iff'];
    await add_files(page, names.map((name) => join(corpus, name)));
    for (const name of names) {
      await view(page, name);
      const picture = await open(readFileSync(join(corpus, name)));
      const { data } = picture.decode();
      picture.close();
      const alpha = data.filter((_, i) => i % 4 === 3);
      assert.ok(alpha.some((value) => value < 255), name);
      const shown = await page.evaluate(() => {
        const canvas = document.querySelector('#picture');
        return [...canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data].filter((_, i) => i % 4 === 3);
      });
      assert.deepEqual(shown, [...alpha], name);
      await page.keyboard.press('t');
      const opaque = await page.evaluate(() => {
        const canvas = document.querySelector('#picture');
        return [...canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data].filter((_, i) => i % 4 === 3);
      });
      assert.ok(opaque.every((value) => value === 255), `${name} without transparency`);
      await page.keyboard.press('t');
    }
  });
});

describe('frames', () => {
  const animated = all_files.filter((file) => /\.anim$/i.test(file) || /cycle_/.test(basename(file)));

  test('each frame as the page shows it, and its duration, as vexlora-frames has them', async () => {
    const page = await new_page();
    await add_files(page, animated);
    let frames_checked = 0;
    for (const file of animated) {
      const native = frames_natively(file);
      if (!native || native.length < 2) {
        continue;
      }
      assert.equal(await view(page, basename(file)), 'shown');
      // Frame 0 is shown first without its duration: step through them all and back round to it.
      for (let step = 1; step <= native.length; step += 1) {
        const n = step % native.length;
        await page.keyboard.press('.');
        await page.waitForFunction((n) => document.querySelector('#picture').dataset.frame === String(n), n);
        const digest = await canvas_digest(page);
        const expected = native[n];
        assert.deepEqual(digest, { width: expected.width, height: expected.height, digest: sha256(expected.rgb) }, `${basename(file)} frame ${n + 1}`);
        const milliseconds = Number(await page.$eval('#picture', (canvas) => canvas.dataset.milliseconds));
        assert.ok(Math.abs(milliseconds / 1000 - expected.seconds) < 5e-7, `${basename(file)} frame ${n + 1}: ${milliseconds} ms, not ${expected.seconds} s`);
        frames_checked += 1;
      }
    }
    assert.ok(frames_checked > 50, `${frames_checked} frames`);
    assert.deepEqual(page.errors, []);
  });

  test('colour cycling plays live: the still first, then the canvas changes and loops', async () => {
    const page = await new_page({ autoplay: false });
    const file = join(corpus, 'cycle_crng.iff');
    await add_files(page, [file]);
    await view(page, 'cycle_crng.iff');
    const native = convert_natively(file).image;
    const still = await canvas_digest(page);
    assert.equal(still.digest, sha256(native.rgb));
    await page.keyboard.press(' ');
    const seen = new Set();
    const frames = [];
    const started = Date.now();
    while (Date.now() - started < 3000 && !(frames.length > 2 && frames.at(-1) < frames.at(-2))) {
      await page.waitForTimeout(40);
      seen.add((await canvas_digest(page)).digest);
      frames.push(Number(await page.$eval('#picture', (canvas) => canvas.dataset.frame)));
    }
    assert.ok(seen.size > 3, `${seen.size} different canvases while playing`);
    assert.ok(frames.at(-1) < frames.at(-2), `the loop starts again: ${frames.slice(-5)}`);
    // 48 frames of 1/60 s: the loop takes at least 0.8 s.
    assert.ok(Date.now() - started >= 700, `${Date.now() - started} ms for a loop`);
    await page.keyboard.press(' ');
    assert.equal(await page.textContent('#play'), 'Play');
  });
});

describe('damage', () => {
  test('a damaged file and a 65535 x 65535 header show errors; the page goes on', async () => {
    const page = await new_page();
    const files = [join(corpus, 'no_body.iff'), huge_file, join(corpus, 'sunset.iff')];
    await add_files(page, files);
    const failed = await page.$$eval('.card.failed .frame', (frames) => frames.map((frame) => frame.textContent));
    assert.deepEqual(failed.length, 2);
    assert.ok(failed.includes('BODY chunk missing! Cannot decode image.'), failed.join(' | '));
    assert.ok(failed.some((text) => /65535 x 65535/.test(text)), failed.join(' | '));
    assert.equal(await view(page, 'huge_header.iff'), 'error');
    assert.match(await page.textContent('#viewer-error'), /The picture needs \d+ MiB to decode, more than the limit of 512 MiB: 65535 x 65535\./);
    // The gallery's order is by name: the damaged file, then the good one.
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelector('#picture-name').textContent === 'no_body.iff' && document.querySelector('#viewer').dataset.state === 'error');
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelector('#picture-name').textContent === 'sunset.iff' && document.querySelector('#viewer').dataset.state === 'shown');
    assert.equal((await canvas_digest(page)).digest, sha256(convert_natively(join(corpus, 'sunset.iff')).image.rgb));
    await add_files(page, [join(corpus, 'ham8.iff')]);
    assert.equal(await page.$$eval('.card:not(.failed) canvas', (canvases) => canvases.length), 2);
    assert.deepEqual(page.errors, []);
  });
});

describe('the page as a person uses it', () => {
  test('keys zoom at the pixel aspect; a dropped file is added; the picture downloads as PNG', async () => {
    const page = await new_page();
    const file = join(corpus, 'sunset.iff'); // 160 x 100, pixels 10 wide to 11 tall
    const bytes = [...readFileSync(file)];
    await page.evaluate((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], 'dropped.iff'));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes);
    await page.waitForFunction(() => document.querySelector('#gallery').dataset.pending === '0');
    await page.focus('.card');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('#viewer').dataset.state === 'shown');
    const size = () => page.$eval('#picture', (canvas) => [canvas.style.width, canvas.style.height]);
    await page.keyboard.press('1');
    assert.deepEqual(await size(), ['160px', '110px']);
    await page.keyboard.press('2');
    assert.deepEqual(await size(), ['320px', '220px']);
    await page.keyboard.press('f');
    const [width, height] = (await size()).map(parseFloat);
    assert.ok(width > 320 && Math.abs(width / height - 160 / 110) < 0.01, `${width} x ${height}`);

    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('d')]);
    assert.equal(download.suggestedFilename(), 'dropped.png');
    const saved = join(work, 'downloaded.png');
    await download.saveAs(saved);
    const png = read_png(saved);
    const native = convert_natively(file).image;
    assert.deepEqual([png.width, png.height, sha256(png.rgb)], [native.width, native.height, sha256(native.rgb)]);

    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#viewer'), false);
  });

  test('a folder picked whole; a frame downloads under its number', async () => {
    const page = await new_page();
    const folder = join(work, 'folder');
    spawnSync('mkdir', ['-p', join(folder, 'inner')]);
    writeFileSync(join(folder, 'inner', 'walk.anim'), readFileSync(join(corpus, 'anim_op5.anim')));
    writeFileSync(join(folder, 'still.iff'), readFileSync(join(corpus, 'ham8.iff')));
    await page.setInputFiles('#pick-folder', folder);
    await page.waitForFunction(() => document.querySelector('#gallery').dataset.pending === '0');
    const names = await page.$$eval('.card .name', (cards) => cards.map((card) => card.textContent));
    assert.deepEqual(names, ['folder/inner/walk.anim', 'folder/still.iff']);
    await view(page, 'folder/inner/walk.anim');
    await page.keyboard.press('.');
    await page.keyboard.press('.');
    await page.waitForFunction(() => document.querySelector('#picture').dataset.frame === '2');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    assert.equal(download.suggestedFilename(), 'walk_0003.png');
    const saved = join(work, 'frame.png');
    await download.saveAs(saved);
    const expected = frames_natively(join(corpus, 'anim_op5.anim'))[2];
    assert.equal(sha256(read_png(saved).rgb), sha256(expected.rgb));
  });

  test('offline once loaded', async () => {
    const page = await new_page();
    await page.context().setOffline(true);
    await add_files(page, [join(corpus, 'rgfx_rgb24_zlib.iff')]);
    assert.equal(await view(page, 'rgfx_rgb24_zlib.iff'), 'shown');
    const native = convert_natively(join(corpus, 'rgfx_rgb24_zlib.iff')).image;
    assert.equal((await canvas_digest(page)).digest, sha256(native.rgb));
  });
});

test('nothing is asked of any origin but the page\'s own', () => {
  const origin = new URL(server.url).origin;
  const foreign = requests.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith('blob:') && !url.startsWith('data:'));
  assert.deepEqual(foreign, []);
  // The workers' own requests are among those seen.
  assert.ok(requests.includes(`${origin}/vexlora.wasm`), 'the WebAssembly request is recorded');
});
