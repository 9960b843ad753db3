// The WebAssembly build against the native programs on the same bytes: every fixture kind
// (the fuzzers' seeds) and, with VEXLORA_REAL_FILES=FOLDER, real files. The pixels, the
// reasons for failing and the warnings of the converter; the frames and durations of
// vexlora-frames.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { test } from 'node:test';

import { convert_natively, first_difference, frames_natively, pictures, vexlora } from './support.js';

const { open } = await vexlora();

async function opened(file) {
  try {
    return { picture: await open(readFileSync(file)) };
  } catch (error) {
    assert.equal(error.name, 'VexloraError', error.stack);
    return { error };
  }
}

// The converter prints each line of a warning; a note stands for `lines` of them, its text the first.
function assert_warnings(notes, printed) {
  const warnings = notes.filter((note) => note.severity === 'warning');
  let line = 0;
  for (const note of warnings) {
    assert.equal(note.text, printed[line], `warning ${line}`);
    line += note.lines;
  }
  assert.equal(line, printed.length, `warnings: ${JSON.stringify(printed.slice(0, 5))}`);
}

for (const file of pictures()) {
  test(`converter: ${basename(file)}`, async () => {
    const native = convert_natively(file);
    const { picture, error } = await opened(file);
    if (!native.image) {
      assert.ok(native.errors.length > 0, 'the converter says why it failed');
      let failure = error;
      if (picture) {
        try {
          // A PNG cannot hold a picture without pixels; the library gives it as it is.
          const image = picture.decode({ layout: 'rgb' });
          assert.deepEqual([image.width * image.height, image.data.length], [0, 0], 'decoded, yet no PNG');
          return;
        } catch (thrown) {
          assert.equal(thrown.name, 'VexloraError', thrown.stack);
          failure = thrown;
        } finally {
          picture.close();
        }
      }
      assert.equal(failure.message, native.errors[0]);
      return;
    }
    assert.ok(picture, `the converter decodes it; the module: ${error?.message}`);
    try {
      const image = picture.decode({ layout: 'rgb' });
      assert.deepEqual([image.width, image.height], [native.image.width, native.image.height]);
      const at = first_difference(image.data, native.image.rgb, 3);
      assert.equal(at, -1, `pixel ${at % image.width}, ${Math.floor(at / image.width)} differs`);
      assert_warnings(picture.notes, native.warnings);
    } finally {
      picture.close();
    }
  });

  test(`frames: ${basename(file)}`, async () => {
    const native = frames_natively(file);
    const { picture, error } = await opened(file);
    if (!native) {
      assert.ok(error || picture, 'opened or refused');
      if (picture) {
        try {
          const frames = [...picture.frames({ layout: 'rgb' })];
          assert.deepEqual(frames.map((frame) => frame.data.length), [0], 'read, yet no PNG');
        } catch (thrown) {
          assert.equal(thrown.name, 'VexloraError', thrown.stack);
        } finally {
          picture.close();
        }
      }
      return;
    }
    assert.ok(picture, `vexlora-frames reads it; the module: ${error?.message}`);
    try {
      const frames = [...picture.frames({ layout: 'rgb' })];
      assert.equal(frames.length, native.length, 'frame count');
      frames.forEach((frame, i) => {
        assert.deepEqual([frame.width, frame.height], [native[i].width, native[i].height]);
        const at = first_difference(frame.data, native[i].rgb, 3);
        assert.equal(at, -1, `frame ${i + 1}: pixel ${at} differs`);
        const seconds = frame.duration.perSecond ? frame.duration.count / frame.duration.perSecond : 0;
        if (native[i].seconds === null) {
          assert.equal(seconds, 0, `frame ${i + 1} of a still lasts nothing`);
        } else {
          assert.ok(Math.abs(seconds - native[i].seconds) < 5e-7, `frame ${i + 1}: ${seconds} s, not ${native[i].seconds}`);
          assert.ok(Math.abs(frame.milliseconds - seconds * 1000) < 1e-9);
        }
      });
    } finally {
      picture.close();
    }
  });
}
