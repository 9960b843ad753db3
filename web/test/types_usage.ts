// Uses the module as a TypeScript program would; types.test.js compiles it with tsc --strict.
import { load, open, Status, VexloraError, type Frame, type Picture, type PictureInfo } from 'vexlora';

async function show(bytes: Uint8Array): Promise<number> {
  const picture: Picture = await open(bytes, { index: 0, maxMemory: 2 ** 28, maxSide: 8192, readCutChunks: true });
  const info: PictureInfo = picture.info;
  const kind: 'still' | 'animation' | 'cycling' = info.frames;
  const image = picture.decode();
  const clamped: Uint8ClampedArray = image.data;
  const rgb = picture.decode({ layout: 'rgb', into: new Uint8Array(info.width * info.height * 3) });
  let total = 0;
  for (const frame of picture.frames()) {
    const f: Frame = frame;
    total += f.milliseconds + f.duration.count / f.duration.perSecond;
  }
  const reader = picture.frameReader({ layout: 'rgba' });
  const next: Frame | null = reader.next({ into: new Uint8ClampedArray(clamped.length) });
  reader.close();
  picture.close();
  return total + rgb.data.length + (next?.index ?? 0) + kind.length + info.texts.length + picture.memoryNeed('rgb');
}

async function main(): Promise<void> {
  const library = await load(new URL('./vexlora.wasm', import.meta.url));
  const version: string = library.version;
  const memory: number = library.memoryBytes;
  try {
    library.open(new ArrayBuffer(4)).close();
  } catch (error) {
    if (error instanceof VexloraError) {
      const status: number = error.status;
      const reason: string = error.message + error.statusName + (error.info?.width ?? 0) + error.notes.length;
      console.log(status === Status.NOT_A_PICTURE, reason, version, memory);
    }
  }
  await show(new Uint8Array(8));
}

void main();
