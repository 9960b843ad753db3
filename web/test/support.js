// What the module's tests share: the built module, the native programs run on the same
// files in a temporary folder, PNGs read back, and the files to check.
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import pngjs from 'pngjs';

export const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const wasm_build = resolve(process.env.VEXLORA_WASM_BUILD ?? join(repository, 'build-wasm'));
export const native_build = resolve(process.env.VEXLORA_NATIVE_BUILD ?? join(repository, 'build'));
export const corpus = join(repository, 'fuzz/corpus');
// The seeds of every fixture kind: VEXLORA_SEEDS (scripts/test_web.sh writes them anew with
// fuzz/make_corpus.cpp), or the fuzzers' corpus as committed.
export const seeds = resolve(process.env.VEXLORA_SEEDS ?? corpus);

export async function vexlora() {
  return import(join(wasm_build, 'npm/vexlora.js'));
}

// The seeds, and the files of VEXLORA_REAL_FILES (a folder) when set.
export function pictures() {
  const files = readdirSync(seeds).map((name) => join(seeds, name));
  const real = process.env.VEXLORA_REAL_FILES;
  if (real) {
    for (const name of readdirSync(real)) {
      const path = join(real, name);
      if (statSync(path).isFile() && !name.endsWith('.tsv') && !name.endsWith('.md')) {
        files.push(path);
      }
    }
  }
  return files.sort();
}

export function read_png(path) {
  const png = pngjs.PNG.sync.read(readFileSync(path));
  const rgb = new Uint8Array(png.width * png.height * 3);
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
    rgb[i] = png.data[j];
    rgb[i + 1] = png.data[j + 1];
    rgb[i + 2] = png.data[j + 2];
  }
  return { width: png.width, height: png.height, rgb };
}

function work_folder(file) {
  const folder = mkdtempSync(join(tmpdir(), 'vexlora-web-'));
  // A plain name: the converter names its PNG after the file's stem.
  const name = `picture${extname(file).replace(/[^A-Za-z0-9.]/g, '') || '.iff'}`;
  copyFileSync(file, join(folder, name));
  return { folder, name, stem: basename(name, extname(name)) };
}

function lines_of(text, prefix) {
  return text
    .split('\n')
    .filter((line) => line.startsWith(prefix))
    .map((line) => line.slice(prefix.length));
}

// The converter on one file: its RGB PNG, or the reason it failed; its warnings.
export function convert_natively(file) {
  const { folder, name, stem } = work_folder(file);
  try {
    const run = spawnSync(join(native_build, 'vexlora'), [name], { cwd: folder, input: '', encoding: 'utf8' });
    const png = join(folder, 'decode_png', `${stem}.png`);
    return {
      image: existsSync(png) ? read_png(png) : null,
      errors: [...lines_of(run.stderr, '[ER] '), ...lines_of(run.stderr, '[EX] ')],
      warnings: lines_of(run.stderr, '[WARN] '),
    };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// vexlora-frames on one file: each frame's RGB and its seconds from the ffconcat script.
export function frames_natively(file) {
  const { folder, name, stem } = work_folder(file);
  try {
    spawnSync(join(native_build, 'vexlora-frames'), [name], { cwd: folder, input: '', encoding: 'utf8' });
    const script = join(folder, 'decode_png', stem, `${stem}.ffconcat`);
    if (!existsSync(script)) {
      return null;
    }
    const frames = [];
    for (const line of readFileSync(script, 'utf8').split('\n')) {
      const file_line = /^file '(.*)'$/.exec(line);
      const duration_line = /^duration (.*)$/.exec(line);
      if (file_line) {
        frames.push({ file: file_line[1], seconds: null });
      } else if (duration_line) {
        frames[frames.length - 1].seconds = Number(duration_line[1]);
      }
    }
    // ffconcat names the last frame again, without a duration, so that it is shown for its own.
    if (frames.length > 1 && frames.at(-1).seconds === null && frames.at(-1).file === frames.at(-2).file) {
      frames.pop();
    }
    return frames.map((frame) => ({ ...read_png(join(folder, 'decode_png', stem, frame.file)), seconds: frame.seconds }));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// RGB of an RGBA frame, to compare with the converter's RGB PNG.
export function rgb_of(rgba) {
  const rgb = new Uint8Array((rgba.length / 4) * 3);
  for (let i = 0, j = 0; j < rgba.length; i += 3, j += 4) {
    rgb[i] = rgba[j];
    rgb[i + 1] = rgba[j + 1];
    rgb[i + 2] = rgba[j + 2];
  }
  return rgb;
}

// The first differing pixel, for a message that says where; -1 when equal.
export function first_difference(a, b, channels) {
  if (a.length !== b.length) {
    return 0;
  }
  for (let i = 0; i < a.length; i += 1) {
    if (a[i] !== b[i]) {
      return Math.floor(i / channels);
    }
  }
  return -1;
}

// An IFF chunk: id, big-endian length, bytes, a pad byte to an even length.
export function chunk(id, bytes) {
  const body = Uint8Array.from(bytes);
  const out = new Uint8Array(8 + body.length + (body.length & 1));
  out.set([...id].map((c) => c.charCodeAt(0)), 0);
  new DataView(out.buffer).setUint32(4, body.length);
  out.set(body, 8);
  return out;
}

export function form(type, chunks) {
  const inner = [...type].map((c) => c.charCodeAt(0));
  for (const c of chunks) {
    inner.push(...c);
  }
  return chunk('FORM', inner);
}

// A BMHD: no mask, ByteRun1 (1) or raw (0), a 10:11 pixel.
export function bmhd(width, height, { planes = 8, compression = 1 } = {}) {
  const b = new Uint8Array(20);
  const v = new DataView(b.buffer);
  v.setUint16(0, width);
  v.setUint16(2, height);
  b[8] = planes;
  b[10] = compression;
  b[14] = 10;
  b[15] = 11;
  v.setUint16(16, width);
  v.setUint16(18, height);
  return b;
}

// Latin-1 text as a chunk's bytes.
export function latin1(text) {
  return [...text].map((c) => c.charCodeAt(0));
}
