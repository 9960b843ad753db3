// The JavaScript module's own behaviour under Node.js: what it reads without decoding,
// the layouts, frames, errors and limits, the handles' lifetimes.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { bmhd, chunk, corpus, form, latin1, vexlora } from './support.js';

const v = await vexlora();
const library = await v.load();
const seed = (name) => readFileSync(join(corpus, name));

// 2 x 1, one plane, raw: a white pixel and a black one, with three texts.
const texted = form('ILBM', [
  chunk('BMHD', bmhd(2, 1, { planes: 1, compression: 0 })),
  chunk('CMAP', [0, 0, 0, 255, 255, 255]),
  chunk('NAME', latin1('Sunrise')),
  chunk('AUTH', latin1('J\u00f6rg\u0000ignored')),
  chunk('(c) ', latin1('1991')),
  chunk('BODY', [0x80, 0x00]),
]);
// Two pictures in a CAT: the second's white is red.
const two = chunk('CAT ', [
  ...latin1('    '),
  ...texted,
  ...form('ILBM', [
    chunk('BMHD', bmhd(2, 1, { planes: 1, compression: 0 })),
    chunk('CMAP', [0, 0, 0, 255, 0, 0]),
    chunk('BODY', [0x80, 0x00]),
  ]),
]);
// A header that claims 65535 x 65535 over a few bytes.
const huge = form('ILBM', [chunk('BMHD', bmhd(65535, 65535)), chunk('CMAP', [0, 0, 0]), chunk('BODY', [0, 0])]);

describe('info', () => {
  const cases = [
    ['sunset.iff', { kind: 'ILBM', width: 160, height: 100, frames: 'still', frameBound: 1, hasAlpha: false }],
    ['anim_op5.anim', { kind: 'ILBM', width: 20, height: 6, frames: 'animation' }],
    ['cycle_crng.iff', { kind: 'ILBM', frames: 'cycling', frameBound: 48 }],
    ['masked_3_planes.iff', { hasAlpha: true }],
    ['cat.iff', { pictureCount: 1, pictureIndex: 0 }],
    ['rgfx_rgb24.iff', { kind: 'RGFX' }],
    ['cdi_dyuv.iff', { kind: 'CD-i IMAG' }],
    ['maya_rgba8_runs.iff', { kind: 'Maya IFF', hasAlpha: true }],
    ['deep_0.deep', { kind: 'DEEP' }],
    ['pbm.lbm', { kind: 'PBM' }],
  ];
  for (const [name, expected] of cases) {
    test(name, () => {
      const picture = library.open(seed(name));
      const info = picture.info;
      for (const [key, value] of Object.entries(expected)) {
        assert.equal(info[key], value, key);
      }
      picture.close();
    });
  }

  test('texts in file order, from Latin-1, up to a NUL; aspect and version', () => {
    const picture = library.open(texted);
    assert.deepEqual(picture.info.texts, [
      { key: 'NAME', value: 'Sunrise' },
      { key: 'AUTH', value: 'J\u00f6rg' },
      { key: '(c)', value: '1991' },
    ]);
    assert.deepEqual([picture.info.xAspect, picture.info.yAspect], [10, 11]);
    assert.deepEqual([...picture.decode({ layout: 'rgb' }).data], [255, 255, 255, 0, 0, 0]);
    assert.match(library.version, /^\d+\.\d+\.\d+$/);
    picture.close();
  });

  test('a later picture of a CAT by its number', () => {
    const first = library.open(two);
    const second = library.open(two, { index: 1 });
    assert.deepEqual([first.info.pictureCount, second.info.pictureCount, second.info.pictureIndex], [2, 2, 1]);
    assert.deepEqual([...first.decode({ layout: 'rgb' }).data], [255, 255, 255, 0, 0, 0]);
    assert.deepEqual([...second.decode({ layout: 'rgb' }).data], [255, 0, 0, 0, 0, 0]);
    assert.deepEqual(second.info.texts, [], 'the first picture\'s texts are its own');
    first.close();
    second.close();
  });
});

describe('pixels', () => {
  test('RGBA is RGB with alpha: 255 where opaque, the mask elsewhere', () => {
    for (const name of ['sunset.iff', 'ham8.iff', 'pbm_transparent_colour.lbm', 'deep_0.deep', 'rgfx_argb16.iff']) {
      const picture = library.open(seed(name));
      const rgba = picture.decode();
      const rgb = picture.decode({ layout: 'rgb' });
      assert.ok(rgba.data instanceof Uint8ClampedArray, 'ready for ImageData');
      assert.equal(rgba.data.length, rgba.width * rgba.height * 4);
      const alphas = new Set();
      for (let i = 0; i < rgba.width * rgba.height; i += 1) {
        assert.deepEqual([...rgba.data.subarray(4 * i, 4 * i + 3)], [...rgb.data.subarray(3 * i, 3 * i + 3)], name);
        alphas.add(rgba.data[4 * i + 3]);
      }
      assert.equal([...alphas].some((alpha) => alpha < 255), picture.info.hasAlpha, `${name}: alpha ${[...alphas]}`);
      picture.close();
    }
  });

  test('decoding into the caller\'s array gives the same pixels; a wrong length is a TypeError', () => {
    const picture = library.open(seed('ham8.iff'));
    const fresh = picture.decode();
    const into = new Uint8ClampedArray(fresh.data.length);
    assert.equal(picture.decode({ into }).data, into);
    assert.deepEqual(into, fresh.data);
    const reader = picture.frameReader({ layout: 'rgb' });
    const rgb = new Uint8Array(fresh.width * fresh.height * 3);
    assert.equal(reader.next({ into: rgb }).data, rgb);
    assert.deepEqual(rgb, picture.decode({ layout: 'rgb' }).data);
    assert.throws(() => picture.decode({ into: new Uint8ClampedArray(7) }), TypeError);
    picture.close();
  });

  test('memory need grows with the layout', () => {
    const picture = library.open(seed('sunset.iff'));
    assert.ok(picture.memoryNeed('rgba') > picture.memoryNeed('rgb'));
    assert.ok(picture.memoryNeed('rgb') >= 160 * 100 * 3);
    picture.close();
  });
});

describe('frames', () => {
  test('an animation: each frame its duration, the count exact once read', () => {
    const picture = library.open(seed('anim_op5.anim'));
    const reader = picture.frameReader();
    const first = reader.next();
    assert.equal(first.index, 0);
    assert.equal(reader.count, 4);
    const rest = [];
    for (let frame = reader.next(); frame; frame = reader.next()) {
      rest.push(frame);
    }
    assert.deepEqual(rest.map((frame) => frame.index), [1, 2, 3]);
    assert.ok([first, ...rest].every((frame) => frame.milliseconds > 0 && frame.data.length === 20 * 6 * 4));
    assert.equal(reader.next(), null, 'stays at its end');
    reader.close();
    picture.close();
  });

  test('colour cycling: the first frame is the still, later ones differ', () => {
    const picture = library.open(seed('cycle_crng.iff'));
    const still = picture.decode();
    const frames = [...picture.frames()];
    assert.equal(frames.length, 48);
    assert.deepEqual(frames[0].data, still.data);
    assert.ok(frames.some((frame) => frame.data.some((byte, i) => byte !== still.data[i])));
    const loop = frames.reduce((sum, frame) => sum + frame.milliseconds, 0);
    assert.ok(loop > 0 && loop <= 20000, `${loop} ms`);
    picture.close();
  });

  test('a still gives one frame that lasts nothing', () => {
    const picture = library.open(seed('sunset.iff'));
    const frames = [...picture.frames()];
    assert.deepEqual(frames.map((frame) => [frame.duration.count, frame.milliseconds]), [[0, 0]]);
    picture.close();
  });

  test('closing the picture closes its readers; closing twice is harmless', () => {
    const picture = library.open(seed('anim_op5.anim'));
    const reader = picture.frameReader();
    reader.next();
    picture.close();
    picture.close();
    assert.equal(reader.next(), null);
    assert.throws(() => picture.info, /closed/);
    assert.throws(() => picture.decode(), /closed/);
  });
});

describe('errors', () => {
  const failures = [
    ['not an IFF file', seed('not_iff.iff'), {}, 'open', 'not_a_picture', 'FORM signature not found.'],
    ['an unsupported kind', seed('rgfx_xpk.iff'), {}, 'open', 'unsupported', 'Unsupported RGFX compression: XPK.'],
    ['a body cut short', seed('truncated_in_body.iff'), {}, 'decode', 'damaged', 'BODY chunk missing! Cannot decode image.'],
    ['a 65535 x 65535 header', huge, {}, 'open', 'too_large', /^The picture needs \d+ MiB to decode, more than the limit of 1024 MiB: 65535 x 65535\.$/],
    ['beyond the room WebAssembly has', huge, { maxMemory: 0 }, 'open', 'too_large', /more than the limit of \d+ MiB/],
    ['beyond maxSide', seed('sunset.iff'), { maxSide: 99 }, 'open', 'too_large', 'The picture is 160 x 100, larger than the limit of 99 pixels a side.'],
    ['beyond maxMemory', seed('sunset.iff'), { maxMemory: 1000 }, 'open', 'too_large', /needs \d+ bytes to decode, more than the limit of 1000 bytes: 160 x 100\./],
    ['a picture number past the file', two, { index: 5 }, 'open', 'invalid_argument', 'The file holds 2 pictures: there is no picture 5.'],
  ];
  for (const [what, bytes, options, stage, status, message] of failures) {
    test(what, () => {
      const attempt = () => {
        const picture = library.open(bytes, options);
        try {
          picture.decode();
        } finally {
          picture.close();
        }
      };
      assert.throws(attempt, (error) => {
        assert.ok(error instanceof v.VexloraError && error instanceof Error);
        assert.equal(error.statusName, status);
        assert.equal(error.status, v.Status[status.toUpperCase()]);
        if (message instanceof RegExp) {
          assert.match(error.message, message);
        } else {
          assert.equal(error.message, message);
        }
        assert.equal(error.notes.at(-1).severity, 'error');
        return true;
      });
      if (stage === 'open') {
        assert.throws(() => library.open(bytes, options).close(), v.VexloraError);
      } else {
        library.open(bytes, options).close();
      }
    });
  }

  test('a picture beyond the limits still says what it is', () => {
    assert.throws(() => library.open(huge), (error) => {
      assert.deepEqual(error.info, { kind: 'ILBM', width: 65535, height: 65535 });
      return true;
    });
  });

  test('a body cut by the file end is read as far as it goes when asked', () => {
    const picture = library.open(seed('truncated_in_body.iff'), { readCutChunks: true });
    const image = picture.decode();
    assert.equal(image.data.length, picture.info.width * picture.info.height * 4);
    assert.ok(picture.notes.some((note) => note.code === 'cut_chunk' && note.severity === 'warning'));
    picture.close();
  });

  test('wrong arguments are TypeErrors, before the library is called', () => {
    const cases = [
      () => library.open('FORM'),
      () => library.open(seed('sunset.iff'), { maxMemory: -1 }),
      () => library.open(seed('sunset.iff'), { maxSide: 1.5 }),
      () => library.open(seed('sunset.iff'), { index: -1 }),
      () => library.open(seed('sunset.iff')).decode({ layout: 'bgr' }),
    ];
    for (const attempt of cases) {
      assert.throws(attempt, TypeError);
    }
  });

  test('a damaged file leaves the library working for the next', () => {
    for (let i = 0; i < 3; i += 1) {
      assert.throws(() => library.open(huge), v.VexloraError);
      const picture = library.open(seed('sunset.iff'));
      assert.equal(picture.decode().width, 160);
      picture.close();
    }
  });
});

test('closed pictures give their memory back', async () => {
  const bytes = seed('ham8.iff');
  const before = library.memoryBytes;
  for (let i = 0; i < 300; i += 1) {
    const picture = await v.open(bytes);
    picture.decode();
    [...picture.frames()];
    picture.close();
  }
  assert.equal(library.memoryBytes, before);
});

test('the same bytes as a Uint8Array, an ArrayBuffer or another view', () => {
  const bytes = seed('sunset.iff');
  const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  const views = [bytes, copy, new DataView(copy)];
  const decoded = views.map((view) => {
    const picture = library.open(view);
    const { data } = picture.decode();
    picture.close();
    return data;
  });
  assert.deepEqual(decoded[1], decoded[0]);
  assert.deepEqual(decoded[2], decoded[0]);
});
