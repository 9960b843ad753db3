// The viewer page in a real browser: a static server on localhost over the built site,
// and Debian's Chromium driven by playwright-core (never a browser of its own).
import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { chromium } from 'playwright-core';

import { wasm_build } from './support.js';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves `root` on 127.0.0.1 at a free port; resolves to { url, close }.
export function serve(root = join(wasm_build, 'site')) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://localhost').pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = join(root, path);
    if (existsSync(file) && statSync(file).isDirectory()) {
      file = join(file, 'index.html');
    }
    if (!file.startsWith(root) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((done) => server.close(done)) });
    });
  });
}

// The Chromium of VEXLORA_CHROMIUM, or the first on PATH.
export function chromium_path() {
  if (process.env.VEXLORA_CHROMIUM) {
    return process.env.VEXLORA_CHROMIUM;
  }
  for (const folder of (process.env.PATH ?? '').split(':')) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      if (folder && existsSync(join(folder, name))) {
        return join(folder, name);
      }
    }
  }
  throw new Error('No Chromium on PATH: install Debian\'s chromium, or set VEXLORA_CHROMIUM');
}

export function launch() {
  return chromium.launch({
    executablePath: chromium_path(),
    args: [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
    ],
  });
}

// The canvas's sides and the SHA-256 of its RGB (or RGBA) bytes, worked out in the page.
export async function canvas_digest(page, selector = '#picture', channels = 3) {
  return page.evaluate(
    async ([selector, channels]) => {
      const canvas = document.querySelector(selector);
      const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const bytes = new Uint8Array((rgba.length / 4) * channels);
      for (let i = 0, j = 0; j < rgba.length; j += 4) {
        for (let c = 0; c < channels; c += 1) {
          bytes[i++] = rgba[j + c];
        }
      }
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      return { width: canvas.width, height: canvas.height, digest: [...digest].map((b) => b.toString(16).padStart(2, '0')).join('') };
    },
    [selector, channels],
  );
}
