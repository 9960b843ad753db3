// The viewer's gallery of a folder against the native thumbnailer over the same files
// (`vexlora-thumbnailer -s 256`, one run a file, as a file manager runs it): the time from
// the files being picked to the last thumbnail shown, and the thumbnailer's total.
// Usage: node web/bench/gallery.mjs FOLDER [RUNS]   prints JSON: the median ms of each
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';

import { launch, serve } from '../test/browser_support.js';
import { native_build } from '../test/support.js';

const [folder, runs = '3'] = process.argv.slice(2);
const files = readdirSync(folder)
  .map((name) => join(folder, name))
  .filter((path) => statSync(path).isFile() && !/\.(tsv|md)$/.test(path));
const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];

const out = mkdtempSync(join(tmpdir(), 'vexlora-gallery-'));
const native = [];
for (let run = 0; run < Number(runs); run += 1) {
  const start = performance.now();
  files.forEach((file, i) => spawnSync(join(native_build, 'vexlora-thumbnailer'), ['-s', '256', file, join(out, `${i}.png`)]));
  native.push(performance.now() - start);
}
rmSync(out, { recursive: true, force: true });

const server = await serve();
const browser = await launch();
const page_times = [];
for (let run = 0; run < Number(runs); run += 1) {
  const page = await browser.newPage();
  await page.goto(server.url);
  // The workers are ready before the clock starts, as they are once the page has loaded.
  await page.waitForTimeout(500);
  await page.setInputFiles('#pick-files', files);
  await page.waitForFunction(() => document.querySelector('#gallery').dataset.pending === '0', null, { timeout: 120000 });
  page_times.push(Number(await page.$eval('#gallery', (gallery) => gallery.dataset.elapsed)));
  await page.close();
}
await browser.close();
await server.close();
console.log(JSON.stringify({ files: files.length, page: median(page_times), thumbnailer: median(native) }));
