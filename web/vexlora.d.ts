// Types of vexlora.js: IFF pictures decoded in WebAssembly.

/** The library's statuses (vexlora_status). */
export declare const Status: Readonly<{
  OK: 0;
  END: 1;
  NOT_A_PICTURE: 2;
  UNSUPPORTED: 3;
  DAMAGED: 4;
  TOO_LARGE: 5;
  OUT_OF_MEMORY: 6;
  INVALID_ARGUMENT: 7;
  NOT_OPEN: 8;
}>;

export type StatusName =
  | 'ok'
  | 'end'
  | 'not_a_picture'
  | 'unsupported'
  | 'damaged'
  | 'too_large'
  | 'out_of_memory'
  | 'invalid_argument'
  | 'not_open';

/** What decoding may hold when the caller says nothing: 1 GiB. */
export declare const DEFAULT_MAX_MEMORY: number;
/** The largest file taken, 1 GiB. */
export declare const MAX_FILE_BYTES: number;

export type NoteCode =
  | 'general'
  | 'missing_chunk'
  | 'damaged_line_palette'
  | 'empty_rows'
  | 'not_a_picture'
  | 'unsupported'
  | 'too_large'
  | 'cut_chunk'
  | 'out_of_memory'
  | 'internal';

/** A warning about damage the library read past, or the error a call failed with. */
export interface Note {
  severity: 'warning' | 'error';
  code: NoteCode;
  /** Plain text; for an 'empty_rows' note, its first line. */
  text: string;
  /** The lines the note stands for: 1, or an 'empty_rows' run's rows times planes. */
  lines: number;
}

/** A failure of the library: `message` is its reason (vexlora_notes_first_error). */
export declare class VexloraError extends Error {
  name: 'VexloraError';
  status: number;
  statusName: StatusName | 'unknown';
  notes: Note[];
  /** For a picture beyond the limits: what its header says. */
  info: { kind: string; width: number; height: number } | null;
}

export interface PictureInfo {
  /** "ILBM", "PBM", "ACBM", "RGBN", "RGB8", "DEEP", "TVPP", "RGFX", "CD-i IMAG" or "Maya IFF". */
  kind: string;
  width: number;
  height: number;
  /** The pixel's width to its height; both 0 when the file does not say (square). */
  xAspect: number;
  yAspect: number;
  /** A mask, a transparent colour or an alpha channel. */
  hasAlpha: boolean;
  /** The pictures in the file (a CAT or LIST may hold several), and the one open. */
  pictureCount: number;
  pictureIndex: number;
  frames: 'still' | 'animation' | 'cycling';
  /** The most frames there can be. */
  frameBound: number;
  /** NAME, AUTH, "(c)", ANNO, TEXT... in file order. */
  texts: { key: string; value: string }[];
}

export type Layout = 'rgba' | 'rgb';

export interface Image {
  width: number;
  height: number;
  /** Rows top to bottom, packed: RGBA (not premultiplied, 255 opaque) or RGB. */
  data: Uint8ClampedArray | Uint8Array;
}

export interface RgbaImage extends Image {
  data: Uint8ClampedArray;
}

export interface Frame extends Image {
  /** From 0. */
  index: number;
  /** count / perSecond seconds; 0 / 1 for a still. */
  duration: { count: number; perSecond: number };
  milliseconds: number;
}

export interface OpenOptions {
  /** Picture number in the file, from 0 (default). */
  index?: number;
  /** The most bytes decoding may hold; 1 GiB by default; 0 for as much as WebAssembly has room for. */
  maxMemory?: number;
  /** The largest width or height; 0 (default) for any. */
  maxSide?: number;
  /** Show an image chunk cut short by the end of the file as far as it goes (a warning note). */
  readCutChunks?: boolean;
}

export interface LayoutOptions {
  layout?: Layout;
  /** The caller's array of width x height x 4 (or 3) bytes to copy the pixels into, and give back. */
  into?: Uint8ClampedArray | Uint8Array;
}

export declare class FrameReader {
  /** A bound until the first frame is read, exact from then on. */
  readonly count: number;
  readonly notes: Note[];
  /** The next frame, or null after the last; its pixels copied into `into` when given. */
  next(options?: { into?: Uint8ClampedArray | Uint8Array }): Frame | null;
  close(): void;
}

export declare class Picture {
  readonly info: PictureInfo;
  readonly notes: Note[];
  /** Bytes decoding holds at most in the layout, the image included. */
  memoryNeed(layout?: Layout): number;
  decode(options?: { layout?: 'rgba'; into?: Uint8ClampedArray }): RgbaImage;
  decode(options: LayoutOptions): Image;
  frameReader(options?: { layout?: Layout }): FrameReader;
  /** Every frame with its duration: an animation's, one loop of colour cycling, or a still's one. */
  frames(options?: { layout?: Layout }): Generator<Frame, void, undefined>;
  /** Frees the picture and its readers; its WebAssembly memory is reused. */
  close(): void;
}

export interface Vexlora {
  /** The library's version, "2.0.0". */
  version: string;
  /** Opens a picture of the file's bytes; throws VexloraError when it cannot. */
  open(bytes: ArrayBuffer | ArrayBufferView, options?: OpenOptions): Picture;
  /** The bytes of WebAssembly memory the library holds now (it is made anew, smaller, once a
   * large picture is closed and nothing else is open). */
  readonly memoryBytes: number;
}

/** Loads vexlora.wasm (from `source`, or beside vexlora.js) once; later calls share it. */
export declare function load(source?: string | URL | ArrayBuffer | ArrayBufferView | WebAssembly.Module): Promise<Vexlora>;

/** load(), then open(). */
export declare function open(bytes: ArrayBuffer | ArrayBufferView, options?: OpenOptions): Promise<Picture>;
