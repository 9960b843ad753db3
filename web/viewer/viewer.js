// The viewer page: a gallery of dropped or picked files, and one picture at a time with its
// frames played at their own durations. Every picture is decoded in a worker
// (decode_worker.js), so the page never waits on the library.

const thumbnail_side = 256;
// Frames are kept once decoded while all of them fit this; past it each is asked for anew.
const frame_cache_bytes = 256 * 2 ** 20;
// The shortest a frame is shown, as Amiga software never showed one for less than a field.
const shortest_frame_ms = 1000 / 60;

const $ = (selector) => document.querySelector(selector);
const status_line = $('#status');
const gallery = $('#gallery');
const viewer = $('#viewer');
const canvas = $('#picture');
const context = canvas.getContext('2d');

// ---- Workers -------------------------------------------------------------------------

// One worker and the replies it owes, in order: it answers each message before the next.
function start_worker() {
  const worker = new Worker(new URL('decode_worker.js', import.meta.url), { type: 'module' });
  const self = { worker, waiting: [], ready: null };
  self.ready = new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => {
      if (data.type === 'ready') {
        resolve();
        return;
      }
      self.waiting.shift()?.resolve(data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      const error = new Error(`The decoder stopped: ${event.message || 'no reason given'}`);
      reject(error);
      for (const job of self.waiting.splice(0)) {
        job.reject(error);
      }
      self.broken = true;
    };
  });
  return self;
}

async function ask(slot, message, transfer = []) {
  if (!slot.current || slot.current.broken) {
    slot.current?.worker.terminate();
    slot.current = start_worker();
  }
  const decoder = slot.current;
  await decoder.ready;
  return new Promise((resolve, reject) => {
    decoder.waiting.push({ resolve, reject });
    decoder.worker.postMessage(message, transfer);
  });
}

const thumbnail_slots = Array.from({ length: Math.max(1, Math.min(navigator.hardwareConcurrency || 2, 4)) }, () => ({}));
const viewer_slot = {};
// Started now, so that the page needs nothing from the network once it is loaded.
ask(viewer_slot, { type: 'close' }).catch(() => {});
for (const slot of thumbnail_slots) {
  ask(slot, { type: 'close' }).catch(() => {});
}

// ---- Pictures as the machine showed them -----------------------------------------------

// Pixels x_aspect wide to y_aspect tall, widened or heightened; aspects past 8:1 are damage.
function pixel_scale(info) {
  const { xAspect: x, yAspect: y } = info;
  if (!x || !y || x > 8 * y || y > 8 * x) {
    return { x: 1, y: 1 };
  }
  return x > y ? { x: x / y, y: 1 } : { x: 1, y: y / x };
}

function image_data(image, opaque) {
  const data = new Uint8ClampedArray(image.data);
  if (opaque) {
    for (let i = 3; i < data.length; i += 4) {
      data[i] = 255;
    }
  }
  return new ImageData(data, image.width, image.height);
}

function describe(info) {
  const what = [`${info.kind}, ${info.width} × ${info.height}`];
  if (info.frames === 'animation') {
    what.push(`animation of up to ${info.frameBound} frames`);
  } else if (info.frames === 'cycling') {
    what.push('colour cycling');
  }
  return what.join(' · ');
}

// ---- The gallery ---------------------------------------------------------------------

const entries = [];
let skipped = [];
let batch = { started: 0, pending: 0, failed: 0 };

function update_status() {
  const shown = entries.length;
  const pieces = [`${shown} ${shown === 1 ? 'picture' : 'pictures'}`];
  if (batch.failed) {
    pieces.push(`${batch.failed} could not be shown`);
  }
  if (skipped.length) {
    pieces.push(skipped.length === 1 ? '1 file is not an IFF picture' : `${skipped.length} files are not IFF pictures`);
  }
  if (batch.pending) {
    pieces.push(`${batch.pending} to go…`);
  } else if (batch.started) {
    const elapsed = performance.now() - batch.started;
    gallery.dataset.elapsed = elapsed.toFixed(1);
    pieces.push(`shown in ${(elapsed / 1000).toFixed(2)} s`);
  }
  status_line.textContent = pieces.join(' · ');
  status_line.title = skipped.join('\n');
  gallery.dataset.pending = String(batch.pending);
}

function card_for(entry) {
  const card = document.createElement('button');
  card.className = 'card';
  card.innerHTML = '<div class="frame"></div><div class="name"></div><div class="what"></div><div class="badge"></div>';
  card.querySelector('.name').textContent = entry.name;
  card.querySelector('.what').textContent = 'decoding…';
  card.addEventListener('click', () => open_viewer(entries.indexOf(entry)));
  return card;
}

function fill_card(entry, reply) {
  const card = entry.card;
  const frame = card.querySelector('.frame');
  if (reply.type === 'error') {
    card.classList.add('failed');
    frame.textContent = reply.message;
    card.querySelector('.what').textContent = reply.info ? describe({ ...reply.info, frames: 'still' }) : reply.status;
    return;
  }
  const thumbnail = document.createElement('canvas');
  thumbnail.width = reply.image.width;
  thumbnail.height = reply.image.height;
  thumbnail.getContext('2d').putImageData(image_data(reply.image, false), 0, 0);
  // Small pictures are shown enlarged by a whole factor, their pixels kept sharp.
  const factor = Math.max(1, Math.floor(thumbnail_side / Math.max(reply.image.width, reply.image.height)));
  if (factor > 1) {
    thumbnail.style.width = `${reply.image.width * factor}px`;
    thumbnail.style.height = `${reply.image.height * factor}px`;
    thumbnail.classList.add('enlarged');
  }
  if (reply.info.hasAlpha) {
    thumbnail.classList.add('checkered');
  }
  frame.replaceChildren(thumbnail);
  card.querySelector('.what').textContent = describe(reply.info);
  const warnings = reply.notes.filter((note) => note.severity === 'warning').length;
  card.querySelector('.badge').textContent = warnings ? `${warnings} ${warnings === 1 ? 'warning' : 'warnings'}` : '';
}

async function make_thumbnails(added) {
  let next = 0;
  const work = async (slot) => {
    while (next < added.length) {
      const entry = added[next++];
      let reply;
      try {
        const bytes = await entry.file.arrayBuffer();
        reply = await ask(slot, { type: 'thumbnail', id: entry.name, bytes, longest: thumbnail_side }, [bytes]);
      } catch (error) {
        reply = { type: 'error', message: error.message, status: 'damaged' };
      }
      batch.pending -= 1;
      if (reply.type === 'error' && reply.status === 'not_a_picture') {
        skipped.push(entry.name);
        entries.splice(entries.indexOf(entry), 1);
        entry.card.remove();
      } else {
        batch.failed += reply.type === 'error' ? 1 : 0;
        entry.info = reply.info ?? null;
        fill_card(entry, reply);
      }
      update_status();
    }
  };
  await Promise.all(thumbnail_slots.map(work));
}

function add_files(files) {
  const named = files
    .filter(({ name }) => !name.split('/').pop().startsWith('.'))
    .sort((a, b) => a.name.localeCompare(b.name, undefined, { numeric: true }));
  if (!named.length) {
    return;
  }
  if (!batch.pending) {
    batch = { started: performance.now(), pending: 0, failed: batch.failed };
  }
  const added = named.map(({ name, file }) => ({ name, file, info: null }));
  for (const entry of added) {
    entry.card = card_for(entry);
    gallery.append(entry.card);
  }
  entries.push(...added);
  batch.pending += added.length;
  update_status();
  make_thumbnails(added);
}

function read_directory(reader) {
  return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
}

// Every file under a dropped entry, with its path inside the drop.
async function files_of(entry) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    return [{ name: entry.fullPath.replace(/^\//, ''), file }];
  }
  const found = [];
  const reader = entry.createReader();
  for (let batch_of = await read_directory(reader); batch_of.length; batch_of = await read_directory(reader)) {
    for (const child of batch_of) {
      found.push(...(await files_of(child)));
    }
  }
  return found;
}

document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
  if (!event.relatedTarget) {
    document.body.classList.remove('dragging');
  }
});
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  const items = [...event.dataTransfer.items].map((item) => item.webkitGetAsEntry?.()).filter(Boolean);
  if (items.length) {
    const found = await Promise.all(items.map(files_of));
    add_files(found.flat());
  } else {
    add_files([...event.dataTransfer.files].map((file) => ({ name: file.name, file })));
  }
});
for (const input of [$('#pick-files'), $('#pick-folder')]) {
  input.addEventListener('change', () => {
    add_files([...input.files].map((file) => ({ name: file.webkitRelativePath || file.name, file })));
    input.value = '';
  });
}

// ---- The viewer ----------------------------------------------------------------------

let current = null; // { index, entry, info, still, frames: [], count, n, playing, token, zoom }
let zoom = 'fit';
let token = 0;

function set_pressed() {
  for (const button of document.querySelectorAll('[data-zoom]')) {
    button.setAttribute('aria-pressed', String(button.dataset.zoom === zoom));
  }
  $('#play').setAttribute('aria-pressed', String(Boolean(current?.playing)));
  $('#play').textContent = current?.playing ? 'Pause' : 'Play';
}

function lay_out() {
  if (!current?.info) {
    return;
  }
  const scale = pixel_scale(current.info);
  let width = current.info.width * scale.x;
  let height = current.info.height * scale.y;
  if (zoom === 'fit') {
    const stage = $('#stage');
    const room = Math.min((stage.clientWidth - 32) / width, (stage.clientHeight - 32) / height);
    width *= room;
    height *= room;
  } else {
    width *= Number(zoom);
    height *= Number(zoom);
  }
  canvas.style.width = `${Math.max(1, width)}px`;
  canvas.style.height = `${Math.max(1, height)}px`;
}

function draw(image) {
  const transparent = $('#transparency').checked && current.info.hasAlpha;
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.classList.toggle('checkered', transparent);
  context.putImageData(image_data(image, !transparent), 0, 0);
  current.drawn = image;
}

function show_frame_label(n, frame) {
  const count = current.count ?? current.info.frameBound;
  canvas.dataset.frame = String(n);
  canvas.dataset.milliseconds = String(frame.milliseconds ?? 0);
  canvas.dataset.duration = frame.duration ? `${frame.duration.count}/${frame.duration.perSecond}` : '';
  $('#frame-label').textContent =
    current.info.frames === 'still' ? '' : `Frame ${n + 1} / ${count} · ${(frame.milliseconds ?? 0).toFixed(1)} ms`;
}

function fill_details(entry, info, notes, error) {
  $('#picture-name').textContent = entry.name;
  const rows = info
    ? [
        ['Kind', info.kind],
        ['Size', `${info.width} × ${info.height}`],
        ['Pixel aspect', info.xAspect && info.yAspect ? `${info.xAspect} : ${info.yAspect}` : 'square'],
        ['Alpha', info.hasAlpha ? 'yes' : 'no'],
        ['Frames', { still: 'a still', animation: `animation, up to ${info.frameBound}`, cycling: `colour cycling, ${info.frameBound}` }[info.frames] ?? ''],
        ['Pictures in the file', info.pictureCount ? String(info.pictureCount) : ''],
      ]
    : [];
  const list = (element, pairs) => {
    element.replaceChildren();
    for (const [key, value] of pairs) {
      const dt = document.createElement('dt');
      const dd = document.createElement('dd');
      dt.textContent = key;
      dd.textContent = value;
      element.append(dt, dd);
    }
  };
  list($('#picture-info'), rows.filter(([, value]) => value !== undefined && value !== ''));
  list($('#picture-texts'), (info?.texts ?? []).map(({ key, value }) => [key, value]));
  if (!info?.texts?.length) {
    $('#picture-texts').innerHTML = '<dd class="empty">none</dd>';
  }
  const notes_list = $('#picture-notes');
  notes_list.replaceChildren();
  for (const note of notes ?? []) {
    const item = document.createElement('li');
    item.className = note.severity;
    item.textContent = note.lines > 1 ? `${note.text} (and ${note.lines - 1} more like it)` : note.text;
    notes_list.append(item);
  }
  if (!notes_list.children.length) {
    notes_list.innerHTML = error ? '' : '<li class="empty">none</li>';
  }
}

function add_notes(notes) {
  const known = new Set(current.notes.map((note) => note.text));
  const fresh = notes.filter((note) => !known.has(note.text));
  if (fresh.length) {
    current.notes.push(...fresh);
    fill_details(current.entry, current.info, current.notes, null);
  }
}

async function open_viewer(index) {
  if (index < 0 || index >= entries.length) {
    return;
  }
  const mine = ++token;
  const entry = entries[index];
  stop_playing();
  current = { index, entry, info: null, frames: [], count: null, n: 0, playing: false, notes: [] };
  viewer.hidden = false;
  viewer.dataset.state = 'loading';
  $('#viewer-error').hidden = true;
  canvas.hidden = false;
  fill_details(entry, null, [], null);
  let reply;
  try {
    const bytes = await entry.file.arrayBuffer();
    reply = await ask(viewer_slot, { type: 'show', id: mine, bytes }, [bytes]);
  } catch (error) {
    reply = { type: 'error', message: error.message, status: 'damaged', notes: [] };
  }
  if (mine !== token) {
    return;
  }
  if (reply.type === 'error') {
    canvas.hidden = true;
    $('#viewer-error').hidden = false;
    $('#viewer-error').textContent = reply.message;
    fill_details(entry, reply.info ? { ...reply.info, frames: 'still', texts: [] } : null, reply.notes, reply);
    $('#frame-controls').hidden = true;
    viewer.dataset.state = 'error';
    return;
  }
  current.info = reply.info;
  current.notes = [...reply.notes];
  current.still = reply.image;
  const frame_bytes = reply.info.width * reply.info.height * 4;
  current.cache = reply.info.frames !== 'still' && frame_bytes * reply.info.frameBound <= frame_cache_bytes;
  fill_details(entry, reply.info, current.notes, null);
  $('#frame-controls').hidden = reply.info.frames === 'still';
  draw(reply.image);
  show_frame_label(0, { milliseconds: 0 });
  lay_out();
  set_pressed();
  viewer.dataset.state = 'shown';
  if (reply.info.frames !== 'still' && $('#autoplay').checked) {
    play();
  }
}

function close_viewer() {
  stop_playing();
  token += 1;
  current = null;
  viewer.hidden = true;
  ask(viewer_slot, { type: 'close' }).catch(() => {});
  entries.length && document.querySelectorAll('.card')[0]?.focus?.({ preventScroll: true });
}

// Frame n of the picture on show, from the cache or the worker; null past the last.
async function frame_at(n) {
  if (current.frames[n]) {
    return current.frames[n];
  }
  const mine = token;
  const reply = await ask(viewer_slot, { type: 'frame', id: mine, n });
  if (mine !== token || !current) {
    return null;
  }
  if (reply.type === 'error') {
    throw new Error(reply.message);
  }
  current.count = reply.count;
  add_notes(reply.notes);
  if (reply.end) {
    return null;
  }
  if (current.cache) {
    current.frames[n] = reply.frame;
  }
  return reply.frame;
}

async function show_frame(n) {
  const mine = token;
  let frame = await frame_at(n);
  if (!frame && current && mine === token) {
    // Past the last: the loop starts again.
    n = 0;
    frame = await frame_at(0);
  }
  if (!frame || mine !== token) {
    return null;
  }
  current.n = n;
  draw(frame);
  show_frame_label(n, frame);
  return frame;
}

function wait(ms) {
  return new Promise((resolve) => setTimeout(resolve, Math.max(0, ms)));
}

async function play() {
  if (!current?.info || current.info.frames === 'still' || current.playing) {
    return;
  }
  const mine = token;
  current.playing = true;
  set_pressed();
  let n = current.n;
  let due = performance.now();
  try {
    while (current?.playing && mine === token) {
      const frame = await show_frame(n);
      if (!frame) {
        break;
      }
      due += Math.max(frame.milliseconds, shortest_frame_ms);
      n = current.count && current.n + 1 >= current.count ? 0 : current.n + 1;
      // The next frame is decoded while this one is on show.
      const next = frame_at(n).catch(() => null);
      await wait(due - performance.now());
      await next;
      if (performance.now() - due > 1000) {
        due = performance.now();
      }
    }
  } catch (error) {
    add_notes([{ severity: 'error', text: error.message, lines: 1 }]);
  }
  if (current && mine === token) {
    current.playing = false;
    set_pressed();
  }
}

function stop_playing() {
  if (current) {
    current.playing = false;
    set_pressed();
  }
}

async function step(by) {
  if (!current?.info || current.info.frames === 'still') {
    return;
  }
  stop_playing();
  // Keys pressed faster than frames arrive each count, from the frame last asked for.
  const count = current.count ?? current.info.frameBound;
  const n = ((current.wanted ?? current.n) + by + count) % count;
  current.wanted = n;
  await show_frame(n);
  if (current?.wanted === n) {
    current.wanted = null;
  }
}

function download() {
  if (!current?.drawn) {
    return;
  }
  const stem = current.entry.name.split('/').pop().replace(/\.[^.]*$/, '') || 'picture';
  const name = current.info.frames === 'still' ? `${stem}.png` : `${stem}_${String(current.n + 1).padStart(4, '0')}.png`;
  canvas.toBlob((blob) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }, 'image/png');
}

function set_zoom(value) {
  zoom = value;
  set_pressed();
  lay_out();
}

for (const button of document.querySelectorAll('[data-zoom]')) {
  button.addEventListener('click', () => set_zoom(button.dataset.zoom));
}
$('#previous').addEventListener('click', () => open_viewer(current.index - 1));
$('#next').addEventListener('click', () => open_viewer(current.index + 1));
$('#play').addEventListener('click', () => (current?.playing ? stop_playing() : play()));
$('#step-back').addEventListener('click', () => step(-1));
$('#step-forward').addEventListener('click', () => step(1));
$('#download').addEventListener('click', download);
$('#close').addEventListener('click', close_viewer);
$('#transparency').addEventListener('change', () => current?.drawn && draw(current.drawn));
window.addEventListener('resize', lay_out);

const keys = {
  Escape: close_viewer,
  ArrowLeft: () => open_viewer(current.index - 1),
  ArrowRight: () => open_viewer(current.index + 1),
  1: () => set_zoom('1'),
  2: () => set_zoom('2'),
  f: () => set_zoom('fit'),
  F: () => set_zoom('fit'),
  ' ': () => (current?.playing ? stop_playing() : play()),
  ',': () => step(-1),
  '.': () => step(1),
  t: () => $('#transparency').click(),
  T: () => $('#transparency').click(),
  d: download,
  D: download,
};
document.addEventListener('keydown', (event) => {
  if (viewer.hidden || event.ctrlKey || event.metaKey || event.altKey || !keys[event.key]) {
    return;
  }
  event.preventDefault();
  keys[event.key]();
});
set_pressed();
