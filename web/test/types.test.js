// The module's declarations compile against a program that uses all of it, under
// tsc --strict, resolved as an installed package is ("vexlora" from the built package).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { repository, wasm_build } from './support.js';

test('vexlora.d.ts under tsc --strict', () => {
  const project = mkdtempSync(join(tmpdir(), 'vexlora-types-'));
  try {
    mkdirSync(join(project, 'node_modules'));
    symlinkSync(join(wasm_build, 'npm'), join(project, 'node_modules', 'vexlora'));
    writeFileSync(
      join(project, 'tsconfig.json'),
      JSON.stringify({
        compilerOptions: { strict: true, noEmit: true, module: 'nodenext', moduleResolution: 'nodenext', target: 'es2022', lib: ['es2022', 'dom'], types: [] },
        files: ['usage.ts'],
      }),
    );
    copyFileSync(join(repository, 'web/test/types_usage.ts'), join(project, 'usage.ts'));
    writeFileSync(join(project, 'package.json'), '{"type": "module"}\n');
    const run = spawnSync(join(repository, 'web/node_modules/.bin/tsc'), ['-p', project], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stdout + run.stderr);
  } finally {
    rmSync(project, { recursive: true, force: true });
  }
});
