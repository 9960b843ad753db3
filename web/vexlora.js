// IFF pictures in WebAssembly: the library's C face (include/vexlora/vexlora.h), called
// from JavaScript in browsers and in Node.js. Nothing thrown inside the library crosses
// here: failures come back as statuses and notes, and leave as VexloraError.

/** The face's statuses (vexlora_status). */
export const Status = Object.freeze({
  OK: 0,
  END: 1,
  NOT_A_PICTURE: 2,
  UNSUPPORTED: 3,
  DAMAGED: 4,
  TOO_LARGE: 5,
  OUT_OF_MEMORY: 6,
  INVALID_ARGUMENT: 7,
  NOT_OPEN: 8,
});

const status_names = [
  'ok', 'end', 'not_a_picture', 'unsupported', 'damaged', 'too_large', 'out_of_memory', 'invalid_argument',
  'not_open',
];
const note_code_names = [
  'general', 'missing_chunk', 'damaged_line_palette', 'empty_rows', 'not_a_picture', 'unsupported', 'too_large',
  'cut_chunk', 'out_of_memory', 'internal',
];
const frames_kinds = ['still', 'animation', 'cycling'];
const layouts = { rgb: 0, rgba: 1 };

const mebibyte = 2 ** 20;
/** What decoding may hold when the caller says nothing: the face's own default, 1 GiB. */
export const DEFAULT_MAX_MEMORY = 1024 * mebibyte;
// 32-bit addresses reach 4 GiB; the file's bytes, the library's own small buffers and a
// picture's decoding stay under 3 GiB together, so that the limits are what refuse a
// picture, not an allocation failing halfway.
const memory_ceiling = 3 * 1024 * mebibyte;
/** The largest file taken: its bytes live in WebAssembly memory beside the decoding. */
export const MAX_FILE_BYTES = 1024 * mebibyte;
// A module whose memory has grown past this is made anew once nothing is open in it:
// WebAssembly memory never shrinks, and one large picture would otherwise keep it all.
const memory_kept = 256 * mebibyte;

/** A failure of the library, with its message (the first error note) and status. */
export class VexloraError extends Error {
  constructor(message, status, notes = [], info = null) {
    super(message);
    this.name = 'VexloraError';
    this.status = status;
    this.statusName = status_names[status] ?? 'unknown';
    this.notes = notes;
    this.info = info;
  }
}

const utf8 = new TextDecoder('utf-8');
const is_node = typeof process === 'object' && typeof process.versions?.node === 'string';

async function wasm_bytes(source) {
  if (source instanceof WebAssembly.Module || source instanceof ArrayBuffer || ArrayBuffer.isView(source)) {
    return source;
  }
  const url = source instanceof URL ? source : new URL(source, import.meta.url);
  if (url.protocol === 'file:' && is_node) {
    // A variable name keeps bundlers for the browser from following Node's modules.
    const fs_name = 'node:fs/promises';
    const url_name = 'node:url';
    const [{ readFile }, { fileURLToPath }] = await Promise.all([import(fs_name), import(url_name)]);
    return readFile(fileURLToPath(url));
  }
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`vexlora: cannot load ${url.href}: HTTP ${response.status}`);
  }
  return response.arrayBuffer();
}

let compiled = null;

async function compiled_module(source) {
  if (!compiled) {
    compiled = wasm_bytes(source ?? new URL('./vexlora.wasm', import.meta.url)).then((bytes) =>
      bytes instanceof WebAssembly.Module ? bytes : WebAssembly.compile(bytes),
    );
    compiled.catch(() => {
      compiled = null;
    });
  }
  return compiled;
}

// One instance of the library: its exports and the pictures open in it.
class runtime {
  constructor(module) {
    this.stopped = null;
    const imports = {
      env: { emscripten_notify_memory_growth() {} },
      wasi_snapshot_preview1: {
        proc_exit: (code) => {
          this.stopped = `the library stopped (exit ${code})`;
          throw new WebAssembly.RuntimeError(this.stopped);
        },
      },
    };
    this.x = new WebAssembly.Instance(module, imports).exports;
    this.x._initialize();
    this.open_count = 0;
    this.scratch_pointer = 0;
    this.scratch_size = 0;
  }

  // A fresh view every time: growing the memory detaches the old buffer.
  heap() {
    return new Uint8Array(this.x.memory.buffer);
  }

  string(pointer) {
    if (!pointer) {
      return '';
    }
    const heap = this.heap();
    let end = pointer;
    while (heap[end] !== 0) {
      end += 1;
    }
    return utf8.decode(heap.subarray(pointer, end));
  }

  // Calls into the library; a trap (a fault in it, never a file's doing) leaves this
  // instance unusable, and the next picture opens in a new one.
  call(name, ...args) {
    if (this.stopped) {
      throw new VexloraError(`vexlora: ${this.stopped}`, Status.DAMAGED);
    }
    try {
      return this.x[name](...args);
    } catch (thrown) {
      this.stopped ??= `the library stopped: ${thrown.message ?? thrown}`;
      throw new VexloraError(`vexlora: ${this.stopped}`, Status.DAMAGED);
    }
  }

  allocate(size) {
    const pointer = this.call('malloc', Math.max(size, 1));
    if (!pointer) {
      throw new VexloraError(`Out of memory: ${size} bytes could not be had.`, Status.OUT_OF_MEMORY);
    }
    return pointer;
  }

  free(pointer) {
    if (pointer && !this.stopped) {
      this.x.free(pointer);
    }
  }

  // One buffer that pictures and frames decode into, kept between calls: decoding into
  // pages already in use saves as much time as a picture's decoding.
  scratch(size) {
    if (!this.scratch_pointer || this.scratch_size < size) {
      this.free(this.scratch_pointer);
      this.scratch_pointer = 0;
      this.scratch_pointer = this.allocate(size);
      this.scratch_size = size;
    }
    return this.scratch_pointer;
  }

  // Gives the buffer back when it holds more than a picture of 16 MiB needs.
  trim() {
    if (this.scratch_size > 16 * mebibyte) {
      this.free(this.scratch_pointer);
      this.scratch_pointer = 0;
      this.scratch_size = 0;
    }
  }

  notes(notes_pointer) {
    const count = this.call('vexlora_notes_count', notes_pointer);
    const notes = [];
    for (let i = 0; i < count; i += 1) {
      const code = this.call('vexlora_note_code_of', notes_pointer, i);
      notes.push({
        severity: this.call('vexlora_note_severity', notes_pointer, i) === 1 ? 'error' : 'warning',
        code: note_code_names[code] ?? 'general',
        text: this.string(this.call('vexlora_note_text', notes_pointer, i)),
        lines: Number(this.call('vexlora_note_lines', notes_pointer, i)),
      });
    }
    return notes;
  }

  error(status, notes_pointer, info = null) {
    const message =
      this.string(this.call('vexlora_notes_first_error', notes_pointer)) ||
      this.string(this.call('vexlora_status_text', status));
    return new VexloraError(message, status, this.notes(notes_pointer), info);
  }
}

let current = null;

function runtime_for_open(module) {
  if (!current || current.stopped || (current.open_count === 0 && current.x.memory.buffer.byteLength > memory_kept)) {
    current = new runtime(module);
  }
  return current;
}

function layout_of(name) {
  const layout = layouts[name ?? 'rgba'];
  if (layout === undefined) {
    throw new TypeError(`vexlora: layout must be "rgb" or "rgba", not ${JSON.stringify(name)}`);
  }
  return layout;
}

function bytes_of(input) {
  if (input instanceof Uint8Array) {
    return input;
  }
  if (input instanceof ArrayBuffer) {
    return new Uint8Array(input);
  }
  if (ArrayBuffer.isView(input)) {
    return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
  }
  throw new TypeError('vexlora: the file must be an ArrayBuffer or a typed array of its bytes');
}

function limits_of(options, file_size) {
  const room = memory_ceiling - file_size;
  const asked = options.maxMemory ?? DEFAULT_MAX_MEMORY;
  if (!(Number.isInteger(asked) && asked >= 0)) {
    throw new TypeError('vexlora: maxMemory must be a whole number of bytes (0: as much as there is room for)');
  }
  const side = options.maxSide ?? 0;
  if (!(Number.isInteger(side) && side >= 0)) {
    throw new TypeError('vexlora: maxSide must be a whole number of pixels (0: any)');
  }
  return { maxMemory: asked === 0 ? room : Math.min(asked, room), maxSide: side };
}

// Pixels in WebAssembly memory copied out: into the caller's array when it gives one of the
// right length (a copy into memory already in use is several times faster than into new).
function copy_out(rt, pointer, size, layout, into) {
  if (into !== undefined) {
    if (!ArrayBuffer.isView(into) || into.byteLength !== size) {
      throw new TypeError(`vexlora: "into" must be a typed array of ${size} bytes`);
    }
    new Uint8Array(into.buffer, into.byteOffset, size).set(rt.heap().subarray(pointer, pointer + size));
    return into;
  }
  const copy = rt.x.memory.buffer.slice(pointer, pointer + size);
  return layout === layouts.rgba ? new Uint8ClampedArray(copy) : new Uint8Array(copy);
}

const finalizer =
  typeof FinalizationRegistry === 'function' ? new FinalizationRegistry((release) => release()) : null;

/** An opened picture: what it is without decoding, its pixels, its frames. */
export class Picture {
  #rt;
  #handle;
  #bytes;
  #readers = new Set();
  #limit;

  constructor(rt, handle, bytes, limit) {
    this.#rt = rt;
    this.#handle = handle;
    this.#bytes = bytes;
    this.#limit = limit;
    rt.open_count += 1;
    finalizer?.register(this, () => Picture.#release(rt, handle, bytes), this);
  }

  static #release(rt, handle, bytes) {
    if (!rt.stopped) {
      rt.x.vexlora_picture_free(handle);
    }
    rt.free(bytes);
    rt.open_count -= 1;
    if (rt.open_count === 0) {
      rt.trim();
    }
  }

  #live() {
    if (!this.#handle) {
      throw new Error('vexlora: the picture is closed');
    }
    return this.#handle;
  }

  // The library's own error for a call that checks the limits before it allocates.
  #refusal(code, name, handle) {
    const rt = this.#rt;
    const out = rt.allocate(4);
    try {
      const status = rt.call(name, handle, code, out);
      rt.call('vexlora_image_free', new Uint32Array(rt.x.memory.buffer, out, 1)[0]);
      return rt.error(status === Status.OK ? Status.TOO_LARGE : status, this.#notes_pointer);
    } finally {
      rt.free(out);
    }
  }

  get #notes_pointer() {
    return this.#rt.call('vexlora_picture_notes', this.#live());
  }

  /** What the header says: kind, size, pixel aspect, alpha, pictures in the file, frames, texts. */
  get info() {
    const rt = this.#rt;
    const handle = this.#live();
    const texts = [];
    const text_count = rt.call('vexlora_text_count', handle);
    for (let i = 0; i < text_count; i += 1) {
      texts.push({
        key: rt.string(rt.call('vexlora_text_key', handle, i)),
        value: rt.string(rt.call('vexlora_text_value', handle, i)),
      });
    }
    return {
      kind: rt.string(rt.call('vexlora_kind', handle)),
      width: rt.call('vexlora_width', handle) >>> 0,
      height: rt.call('vexlora_height', handle) >>> 0,
      xAspect: rt.call('vexlora_x_aspect', handle) >>> 0,
      yAspect: rt.call('vexlora_y_aspect', handle) >>> 0,
      hasAlpha: rt.call('vexlora_has_alpha', handle) !== 0,
      pictureCount: rt.call('vexlora_picture_count', handle) >>> 0,
      pictureIndex: rt.call('vexlora_picture_index', handle) >>> 0,
      frames: frames_kinds[rt.call('vexlora_frames_kind', handle)] ?? 'still',
      frameBound: rt.call('vexlora_frame_bound', handle) >>> 0,
      texts,
    };
  }

  /** The library's notes so far: warnings about damage read past, and errors. */
  get notes() {
    return this.#rt.notes(this.#notes_pointer);
  }

  /** The bytes decoding holds at most in the layout, the image included. */
  memoryNeed(layout = 'rgba') {
    return Number(this.#rt.call('vexlora_memory_need', this.#live(), layout_of(layout)));
  }

  /**
   * The picture's pixels: RGBA (a Uint8ClampedArray, ready for ImageData) or RGB, rows
   * packed; copied into `into` when given (a typed array of width x height x 4 or 3 bytes).
   */
  decode({ layout = 'rgba', into } = {}) {
    const rt = this.#rt;
    const handle = this.#live();
    const code = layout_of(layout);
    const width = rt.call('vexlora_width', handle) >>> 0;
    const height = rt.call('vexlora_height', handle) >>> 0;
    const stride = width * (code === layouts.rgba ? 4 : 3);
    const size = stride * height;
    if (rt.call('vexlora_memory_need', handle, code) > BigInt(this.#limit)) {
      // No buffer is made for a picture beyond the limits: the library says why.
      throw this.#refusal(code, 'vexlora_decode_image', handle);
    }
    const pixels = rt.scratch(size);
    const status = rt.call('vexlora_decode', handle, code, pixels, stride, size);
    if (status !== Status.OK) {
      throw rt.error(status, this.#notes_pointer);
    }
    return { width, height, data: copy_out(rt, pixels, size, code, into) };
  }

  /** A reader of the frames: an animation's, a colour-cycling loop's, or a still's one. */
  frameReader({ layout = 'rgba' } = {}) {
    return new FrameReader(this.#rt, this.#live(), layout_of(layout), this.#readers, this.#limit);
  }

  /** Every frame in turn, each with its duration; the reader is freed when the loop ends. */
  *frames(options = {}) {
    const reader = this.frameReader(options);
    try {
      for (let frame = reader.next(); frame; frame = reader.next()) {
        yield frame;
      }
    } finally {
      reader.close();
    }
  }

  /** Frees the picture, its readers and its copy of the file's bytes. */
  close() {
    if (!this.#handle) {
      return;
    }
    for (const reader of [...this.#readers]) {
      reader.close();
    }
    finalizer?.unregister(this);
    Picture.#release(this.#rt, this.#handle, this.#bytes);
    this.#handle = 0;
  }
}

/** Frames one after another; next() gives null after the last. */
export class FrameReader {
  #rt;
  #handle = 0;
  #layout;
  #owner;
  #index = 0;
  #limit;
  #size;

  constructor(rt, picture_handle, layout, owner, limit) {
    this.#rt = rt;
    this.#layout = layout;
    this.#limit = limit;
    this.#size = {
      width: rt.call('vexlora_width', picture_handle) >>> 0,
      height: rt.call('vexlora_height', picture_handle) >>> 0,
    };
    const out = rt.allocate(4);
    try {
      const status = rt.call('vexlora_frames_open', picture_handle, out);
      if (status !== Status.OK) {
        throw rt.error(status, rt.call('vexlora_picture_notes', picture_handle));
      }
      this.#handle = new Uint32Array(rt.x.memory.buffer, out, 1)[0];
    } finally {
      rt.free(out);
    }
    this.#owner = owner;
    owner.add(this);
  }

  /** The frames there are: a bound until the first frame is read, exact from then on. */
  get count() {
    return this.#handle ? this.#rt.call('vexlora_frames_count', this.#handle) >>> 0 : 0;
  }

  /** The reader's notes: a damaged frame that ended an animation early is a warning here. */
  get notes() {
    return this.#handle ? this.#rt.notes(this.#rt.call('vexlora_frames_notes', this.#handle)) : [];
  }

  /**
   * The next frame ({index, width, height, data, duration: {count, perSecond}, milliseconds}),
   * or null; its pixels copied into `into` when given, as Picture.decode does.
   */
  next({ into } = {}) {
    if (!this.#handle) {
      return null;
    }
    const rt = this.#rt;
    const { width, height } = this.#size;
    const stride = width * (this.#layout === layouts.rgba ? 4 : 3);
    const size = stride * height;
    const out = rt.allocate(12);
    try {
      let status;
      let pixels = 0;
      if (rt.call('vexlora_frames_memory_need', this.#handle, this.#layout) > BigInt(this.#limit)) {
        // The library refuses before it allocates, and says why.
        status = rt.call('vexlora_frames_next_image', this.#handle, this.#layout, out, out + 4);
        rt.call('vexlora_image_free', new Uint32Array(rt.x.memory.buffer, out, 1)[0]);
        status = status === Status.OK ? Status.TOO_LARGE : status;
      } else {
        pixels = rt.scratch(size);
        status = rt.call('vexlora_frames_next', this.#handle, this.#layout, pixels, stride, size, out + 4);
      }
      if (status === Status.END) {
        return null;
      }
      if (status !== Status.OK) {
        throw rt.error(status, rt.call('vexlora_frames_notes', this.#handle));
      }
      const words = new Uint32Array(rt.x.memory.buffer, out, 3);
      const duration = { count: words[1], perSecond: words[2] };
      const data = copy_out(rt, pixels, size, this.#layout, into);
      const milliseconds = duration.perSecond ? (duration.count * 1000) / duration.perSecond : 0;
      return { index: this.#index++, width, height, data, duration, milliseconds };
    } finally {
      rt.free(out);
    }
  }

  close() {
    if (!this.#handle) {
      return;
    }
    this.#rt.call('vexlora_frames_free', this.#handle);
    this.#handle = 0;
    this.#owner.delete(this);
  }
}

/**
 * Loads the library. `source` is where vexlora.wasm is (a URL or path, its bytes, or a
 * compiled WebAssembly.Module); beside this file when not given. Resolves to the library,
 * whose open() is synchronous.
 */
export async function load(source) {
  const module = await compiled_module(source);
  const rt = runtime_for_open(module);
  return {
    version: rt.string(rt.call('vexlora_version_string')),
    open: (bytes, options) => open_in(module, bytes, options),
    /** The bytes of WebAssembly memory the library holds now. */
    get memoryBytes() {
      return current && !current.stopped ? current.x.memory.buffer.byteLength : 0;
    },
  };
}

function open_in(module, input, options = {}) {
  const bytes = bytes_of(input);
  if (bytes.byteLength > MAX_FILE_BYTES) {
    throw new VexloraError(
      `The file is ${Math.ceil(bytes.byteLength / mebibyte)} MiB, more than the ${MAX_FILE_BYTES / mebibyte} MiB taken.`,
      Status.TOO_LARGE,
    );
  }
  const limits = limits_of(options, bytes.byteLength);
  const index = options.index ?? 0;
  if (!(Number.isInteger(index) && index >= 0 && index <= 0xffffffff)) {
    throw new TypeError('vexlora: index must be a picture number from 0');
  }
  const flags = options.readCutChunks ? 1 : 0;
  const rt = runtime_for_open(module);
  const handle = rt.call('vexlora_picture_new');
  if (!handle) {
    throw new VexloraError('Out of memory.', Status.OUT_OF_MEMORY);
  }
  let file = 0;
  let limits_pointer = 0;
  try {
    file = rt.allocate(bytes.byteLength);
    rt.heap().set(bytes, file);
    limits_pointer = rt.allocate(16);
    const view = new DataView(rt.x.memory.buffer, limits_pointer, 16);
    view.setBigUint64(0, BigInt(limits.maxMemory), true);
    view.setBigUint64(8, BigInt(limits.maxSide), true);
    const status = rt.call('vexlora_open', handle, file, bytes.byteLength, limits_pointer, index, flags);
    if (status !== Status.OK) {
      const info =
        status === Status.TOO_LARGE
          ? {
              kind: rt.string(rt.call('vexlora_kind', handle)),
              width: rt.call('vexlora_width', handle) >>> 0,
              height: rt.call('vexlora_height', handle) >>> 0,
            }
          : null;
      throw rt.error(status, rt.call('vexlora_picture_notes', handle), info);
    }
  } catch (failure) {
    if (!rt.stopped) {
      rt.x.vexlora_picture_free(handle);
    }
    rt.free(file);
    throw failure;
  } finally {
    rt.free(limits_pointer);
  }
  return new Picture(rt, handle, file, limits.maxMemory);
}

/** Opens a picture of the file's bytes: picture `index` (0), within `maxMemory` and `maxSide`. */
export async function open(bytes, options) {
  return (await load()).open(bytes, options);
}
