// The viewer's decoding, off the page's thread: thumbnails for the gallery, and the picture
// on show with its frames read one at a time as the page asks for them.
import { load } from './vexlora.js';

const library = await load();
// A hostile header is refused before anything big is allocated; the viewer takes less than
// the module's own default, since several workers share the tab. A download cut short shows
// the rows it holds, as a browser shows a cut PNG, with the library's note saying so.
const limits = { maxMemory: 512 * 2 ** 20, readCutChunks: true };

let shown = null; // { id, picture, reader, next } of the picture on show

function failure(id, error) {
  if (error?.name !== 'VexloraError') {
    return { type: 'error', id, message: String(error?.message ?? error), status: 'internal', info: null, notes: [] };
  }
  return { type: 'error', id, message: error.message, status: error.statusName, info: error.info, notes: error.notes };
}

// A canvas cannot hold a picture without pixels.
function drawable(image) {
  if (image.width === 0 || image.height === 0) {
    throw new Error(`The picture is ${image.width} × ${image.height}: it has no pixels to show.`);
  }
  return image;
}

// value * numerator / denominator to the nearest whole number, at least 1.
function scaled(value, numerator, denominator) {
  return Math.max(1, Math.floor((value * numerator + Math.floor(denominator / 2)) / denominator));
}

// The thumbnailer's size: the picture at its pixel aspect (x_aspect wide to y_aspect tall;
// aspects past 8:1 are damage), shrunk along one side, then scaled down until its longer
// side is at most `longest`.
function thumbnail_size(info, longest) {
  const { xAspect: x, yAspect: y } = info;
  let width = info.width;
  let height = info.height;
  if (x && y && x <= 8 * y && y <= 8 * x) {
    if (x > y) {
      height = scaled(height, y, x);
    } else {
      width = scaled(width, x, y);
    }
  }
  const longer = Math.max(width, height);
  if (longer > longest) {
    width = scaled(width, longest, longer);
    height = scaled(height, longest, longer);
  }
  return { width, height };
}

// For each output pixel of a side: the source pixels it covers and the share of each.
function coverage(source, target) {
  const step = source / target;
  const spans = [];
  for (let i = 0; i < target; i += 1) {
    const start = i * step;
    const end = start + step;
    const span = [];
    for (let s = Math.floor(start); s < Math.min(source, Math.ceil(end)); s += 1) {
      span.push(s, (Math.min(end, s + 1) - Math.max(start, s)) / step);
    }
    spans.push(span);
  }
  return spans;
}

// Area averaging: each output pixel the mean of the source area it covers, colours weighted
// by their alpha so that transparent pixels lend no colour.
function reduce(image, width, height) {
  const across = coverage(image.width, width);
  const down = coverage(image.height, height);
  const rows = new Float64Array(width * image.height * 4);
  const source = image.data;
  for (let y = 0; y < image.height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const span = across[x];
      let r = 0;
      let g = 0;
      let b = 0;
      let a = 0;
      for (let k = 0; k < span.length; k += 2) {
        const at = (y * image.width + span[k]) * 4;
        const weight = span[k + 1] * source[at + 3];
        r += source[at] * weight;
        g += source[at + 1] * weight;
        b += source[at + 2] * weight;
        a += weight;
      }
      const out = (y * width + x) * 4;
      rows[out] = r;
      rows[out + 1] = g;
      rows[out + 2] = b;
      rows[out + 3] = a;
    }
  }
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y += 1) {
    const span = down[y];
    for (let x = 0; x < width; x += 1) {
      let r = 0;
      let g = 0;
      let b = 0;
      let a = 0;
      for (let k = 0; k < span.length; k += 2) {
        const at = (span[k] * width + x) * 4;
        const weight = span[k + 1];
        r += rows[at] * weight;
        g += rows[at + 1] * weight;
        b += rows[at + 2] * weight;
        a += rows[at + 3] * weight;
      }
      const out = (y * width + x) * 4;
      if (a > 0) {
        data[out] = r / a;
        data[out + 1] = g / a;
        data[out + 2] = b / a;
      }
      data[out + 3] = a;
    }
  }
  return { width, height, data };
}

function thumbnail(message) {
  let picture = null;
  try {
    picture = library.open(message.bytes, limits);
    const info = picture.info;
    const image = drawable(picture.decode());
    const size = thumbnail_size(info, message.longest);
    const small = size.width === image.width && size.height === image.height ? image : reduce(image, size.width, size.height);
    return [{ type: 'thumbnail', id: message.id, info, notes: picture.notes, image: small }, [small.data.buffer]];
  } catch (error) {
    return [failure(message.id, error), []];
  } finally {
    picture?.close();
  }
}

function forget_shown() {
  shown?.picture.close();
  shown = null;
}

function show(message) {
  forget_shown();
  try {
    const picture = library.open(message.bytes, limits);
    shown = { id: message.id, picture, reader: null, next: 0 };
    const info = picture.info;
    const image = drawable(picture.decode());
    return [{ type: 'picture', id: message.id, info, notes: picture.notes, image }, [image.data.buffer]];
  } catch (error) {
    forget_shown();
    return [failure(message.id, error), []];
  }
}

// Frame `n` of the picture on show: the next one read, or the reader started again
// and walked up to it.
function frame(message) {
  if (!shown || shown.id !== message.id) {
    return [{ type: 'error', id: message.id, message: 'That picture is no longer open.', status: 'not_open' }, []];
  }
  try {
    if (!shown.reader || message.n < shown.next) {
      shown.reader?.close();
      shown.reader = shown.picture.frameReader();
      shown.next = 0;
    }
    let read = null;
    while (shown.next <= message.n) {
      read = shown.reader.next();
      if (!read) {
        break;
      }
      shown.next += 1;
    }
    const base = { type: 'frame', id: message.id, n: message.n, count: shown.reader.count, notes: shown.reader.notes };
    if (!read) {
      return [{ ...base, end: true }, []];
    }
    const { width, height, data, duration, milliseconds } = read;
    return [{ ...base, frame: { width, height, data, duration, milliseconds } }, [data.buffer]];
  } catch (error) {
    return [failure(message.id, error), []];
  }
}

const handlers = { thumbnail, show, frame, close: () => (forget_shown(), [{ type: 'closed' }, []]) };

self.onmessage = ({ data }) => {
  const [reply, transfer] = handlers[data.type](data);
  self.postMessage(reply, transfer);
};
self.postMessage({ type: 'ready', version: library.version });
