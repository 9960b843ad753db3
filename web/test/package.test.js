// The npm package as a user gets it: `npm pack` of the built package, installed offline into
// an empty project, and the README's script run there on real bytes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { convert_natively, corpus, first_difference, read_png, repository, wasm_build } from './support.js';

const work = mkdtempSync(join(tmpdir(), 'vexlora-package-'));
after(() => rmSync(work, { recursive: true, force: true }));

const npm = (args, cwd) => execFileSync('npm', [...args, '--no-audit', '--no-fund', '--loglevel=error'], { cwd, encoding: 'utf8' });

test('npm pack, an offline install into an empty project, and the README script there', () => {
  const tarball = npm(['pack', '--pack-destination', work, join(wasm_build, 'npm')], work).trim().split('\n').at(-1);
  const listing = execFileSync('tar', ['-tzf', join(work, tarball)], { encoding: 'utf8' }).split('\n').filter(Boolean);
  assert.deepEqual(listing.sort(), [
    'package/LICENSE', 'package/README.md', 'package/package.json', 'package/vexlora.d.ts', 'package/vexlora.js',
    'package/vexlora.wasm',
  ]);

  const project = join(work, 'project');
  execFileSync('mkdir', [project]);
  writeFileSync(join(project, 'package.json'), '{"name": "user-project", "version": "1.0.0", "private": true}\n');
  // pngjs comes from npm's cache, where `npm ci` of web/ put it: no network is asked.
  npm(['install', '--offline', join(work, tarball), 'pngjs@7.0.0'], project);
  assert.deepEqual(readdirSync(join(project, 'node_modules')).sort(), ['.package-lock.json', 'pngjs', 'vexlora']);

  const readme = readFileSync(join(repository, 'web/README.md'), 'utf8');
  const script = /<!-- web\/test\/package\.test\.js runs this script[^\n]*\n```js\n([\s\S]*?)```/.exec(readme)[1];
  writeFileSync(join(project, 'convert.mjs'), script);
  for (const name of ['sunset.iff', 'ham8.iff', 'rgfx_rgb24_zlib.iff']) {
    const output = join(project, `${name}.png`);
    execFileSync('node', ['convert.mjs', join(corpus, name), output], { cwd: project });
    const written = read_png(output);
    const native = convert_natively(join(corpus, name)).image;
    assert.deepEqual([written.width, written.height], [native.width, native.height]);
    assert.equal(first_difference(written.rgb, native.rgb, 3), -1, name);
  }

  const types = readFileSync(join(project, 'node_modules/vexlora/vexlora.d.ts'), 'utf8');
  assert.match(types, /export declare function open\(/);
  const manifest = JSON.parse(readFileSync(join(project, 'node_modules/vexlora/package.json'), 'utf8'));
  assert.equal(manifest.exports['.'].types, './vexlora.d.ts');
});
