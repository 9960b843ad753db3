// The WebAssembly build's decoding time under Node.js on the pictures of
// bench/face_decode.cpp (written there with `bench_face_decode write DIR`): each decoded to
// RGBA through the module, the copy out of WebAssembly memory included: into the same
// array each time, as the native benchmark decodes into the same buffer ("into"), and
// into a new array each time ("new").
// Usage: node web/bench/decode.mjs DIR [REPETITIONS]   prints JSON: the median ms of each
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';

import { wasm_build } from '../test/support.js';

const [folder, repetitions = '15'] = process.argv.slice(2);
const { load } = await import(join(wasm_build, 'npm/vexlora.js'));
const library = await load();

function median(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function still(bytes, reuse) {
  const picture = library.open(bytes);
  const into = reuse ? picture.decode().data : undefined;
  const times = [];
  for (let i = 0; i < Number(repetitions); i += 1) {
    const start = performance.now();
    picture.decode({ into });
    times.push(performance.now() - start);
  }
  picture.close();
  return median(times);
}

function frame(bytes, reuse) {
  const picture = library.open(bytes);
  let reader = picture.frameReader();
  const into = reuse ? picture.decode().data : undefined;
  const times = [];
  while (times.length < Number(repetitions) * 10) {
    const start = performance.now();
    const read = reader.next({ into });
    const took = performance.now() - start;
    if (!read) {
      reader.close();
      reader = picture.frameReader();
      continue;
    }
    // The first frame is a whole picture, not a delta.
    if (read.index > 0) {
      times.push(took);
    }
  }
  picture.close();
  return median(times);
}

const results = {};
for (const name of ['4096x4096x24.iff', '1920x1080ham8.iff', '640x512op5.anim']) {
  const bytes = readFileSync(join(folder, name));
  const measure = name.endsWith('.anim') ? frame : still;
  results[name] = { into: measure(bytes, true), new: measure(bytes, false) };
}
console.log(JSON.stringify(results));
