// SPDX-License-Identifier: GPL-3.0-or-later
// Reads one DWG drawing and writes it to stdout as newline-delimited JSON records, one per header, table entry,
// block, layout, image definition and entity. Runs as its own process because the reading library is GPL: the
// control only starts it and reads its output. A library instance reads one drawing only (a second read in the
// same instance can fail inside the library), so this script reads exactly one file and ends.
//
// Usage: node convert.mjs <drawing.dwg>
//        node convert.mjs -      (started ahead: the library is loaded first, "ready" goes to stderr, then the
//                                 drawing's path is read from stdin up to its end; an empty stdin ends quietly)
// Exit 0 on success; warnings (read codes below 128) go to stderr as "warning: ..." lines; anything else ends with
// exit code 1 after an "error: ..." line on stderr.
import { Dwg_Object_Type, LibreDwg } from '@mlightcad/libredwg-web';
import { closeSync, readFileSync, readSync, writeSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

const here = dirname(fileURLToPath(import.meta.url));
const kCritical = 128;

function fail(text) {
  writeAll(2, `error: ${text}\n`);
  process.exit(1);
}

// The members of a record the mapper reads; everything else the library converted (writing all of it took longer
// than the mapping), previews and extended data among it, is left out. Their values are written whole: a replacer
// that looks at every nested member (every vertex of a polyline) cost more than the members it left out. "rec",
// the owner, the header's figures and a viewport's frozen layers are added by emit, "rec" first: the reader looks
// for it at the start of a line.
const kWritten = [
  'type', 'handle', 'name', 'layer', 'colorIndex', 'color', 'lineType', 'lineweight', 'isVisible',
  // header and tables
  'off', 'frozen', 'plotFlag', 'description', 'pattern', 'elementLength', 'font', 'bigFont', 'fixedTextHeight',
  'widthFactor', 'obliqueAngle', 'center', 'viewHeight', 'aspectRatio', 'layoutName', 'paperSpaceTableId', 'tabOrder', 'fileName',
  'size', 'basePoint', 'flags',
  // geometry
  'x', 'y', 'z', 'w', 'bulge', 'flag', 'weight', 'point', 'elevation', 'vertices', 'startPoint', 'endPoint',
  'position', 'firstPoint', 'unitDirection', 'majorAxisEndPoint', 'axisRatio', 'startAngle', 'endAngle', 'radius',
  'extrusionDirection', 'degree', 'fitPoints', 'controlPoints', 'knots', 'corner1', 'corner2', 'corner3', 'corner4',
  // texts, inserts and attributes
  'text', 'insertionPoint', 'rectWidth', 'rotation', 'direction', 'attachmentPoint', 'xScale', 'yScale', 'zScale',
  'halign', 'valign', 'textHeight', 'tag', 'styleName', 'columnCount', 'rowCount', 'columnSpacing', 'rowSpacing',
  'attribs', 'blockRecordHandle',
  // hatches
  'patternName', 'solidFill', 'boundaryPaths', 'edges', 'start', 'end', 'isCCW', 'lengthOfMinorAxis', 'fitDatum',
  'isRational', 'patternAngle', 'patternScale', 'definitionLines', 'angle', 'base', 'offset', 'dashLengths',
  // viewports, leaders, multilines, tolerances, images, proxies
  'width', 'height', 'displayCenter', 'viewTwistAngle', 'viewportId', 'status', 'statusBitFlags', 'viewportCenter',
  'leaderSections', 'lastLeaderLinePoint', 'leaderLines', 'doglegVector', 'doglegLength',
  'doglegEnabled', 'hasMText', 'textContent', 'textRotation', 'textWidth', 'textDirection', 'textAnchor', 'vertex',
  'miterDirection', 'lines', 'segmentParams', 'xAxisDirection', 'imageSize', 'uPixel', 'vPixel', 'clipping',
  'clippingBoundaryPath', 'imageDefHandle', 'graphicsData',
];
// 64-bit values arrive as BigInt, which JSON cannot hold.
BigInt.prototype.toJSON = function () { return Number(this); };

// Output goes straight to the descriptors with blocking writes: the pipe's own back-pressure holds the converter
// when the reader lags, and no stream is made for stdout or stderr (making one loads a good part of Node's stream
// code, milliseconds on every drawing). A descriptor some library code made non-blocking answers EAGAIN when its
// pipe is full: the write is then tried again shortly.
const kRetry = new Int32Array(new SharedArrayBuffer(4));
function writeBytes(fd, bytes, length = bytes.length) {
  for (let at = 0; at < length;) {
    try {
      at += writeSync(fd, bytes, at, length - at);
    } catch (e) {
      if (e.code !== 'EAGAIN')
        throw e;
      Atomics.wait(kRetry, 0, 0, 1);
    }
  }
}

function writeAll(fd, text) {
  writeBytes(fd, Buffer.from(text, 'utf8'));
}

// Records are put together in one buffer, made (and its memory touched) before the drawing arrives, and written
// from it in chunks. Joining them as strings instead allocated several times the records' size on the collected
// heap, right after the library's convert had filled it: a collection then copied the whole converted drawing.
const kOutBytes = 1 << 20, kChunkBytes = 1 << 16;
const out = Buffer.alloc(kOutBytes);
let used = 0;
function flush() {
  if (used)
    writeBytes(1, out, used);
  used = 0;
}
function put(text) {
  const most = text.length * 3; // UTF-8 bytes of a UTF-16 string at most
  if (used + most > kOutBytes) {
    flush();
    if (most > kOutBytes) {
      writeAll(1, text);
      return;
    }
  }
  used += out.utf8Write(text, used);
}
// Text known to be ASCII (base64), copied as it is.
function putAscii(text) {
  if (used + text.length > kOutBytes) {
    flush();
    if (text.length > kOutBytes) {
      writeAll(1, text);
      return;
    }
  }
  used += out.latin1Write(text, used);
}

const kWrittenSet = new Set(kWritten);

// A light polyline of many vertices has them packed: its points (x and y of each) and its bulges, each as base64
// of the little-endian doubles the library holds, copied from its memory as they are. Written as JSON, a long curved
// outline took most of the time of writing a drawing (turning numbers into text, which the mapper turned back), and
// reading each vertex of the converted polyline allocated more than all the other records together. Bulges past the
// last one stored are 0, as in the library's conversion. Short polylines, and any whose stored points are not those
// of the converted one, are written as they are.
//
// The vertices of the longest go ahead of every other record, in a "vertices" record of their own (with the handle,
// flag and elevation of their polyline), each written at once: making the outline of a long curved polyline (the
// points of the arcs of its bulges) is most of the mapper's work on such a drawing, and it is done while the rest
// is written instead of after it. The polyline's entity record then comes without its vertices.
const kPackedFrom = 32, kAheadFrom = 512;
let source = null; // the library and the drawing it read
function packedLightPolyline(e) {
  if (!source || typeof e.handle !== 'string')
    return null;
  const { lib, data } = source;
  const wasm = lib.wasmInstance;
  const absref = parseInt(e.handle, 16);
  const obj = Number.isSafeInteger(absref) ? wasm.dwg_resolve_handle_silent(data, absref) : 0;
  if (!obj || wasm.dwg_object_get_fixedtype(obj) !== Dwg_Object_Type.DWG_TYPE_LWPOLYLINE ||
      handleText(wasm.dwg_object_get_handle_object(obj).value) !== e.handle)
    return null;
  const tio = wasm.dwg_object_to_entity_tio(obj);
  const count = tio ? lib.dwg_dynapi_entity_data(tio, 'num_points') : 0;
  const points = count === e.vertices.length ? lib.dwg_dynapi_entity_data(tio, 'points') : 0;
  if (!points)
    return null;
  const bulgeCount = Math.min(lib.dwg_dynapi_entity_data(tio, 'num_bulges') || 0, count);
  const bulges = bulgeCount > 0 ? lib.dwg_dynapi_entity_data(tio, 'bulges') : 0;
  const memory = wasm.HEAPU8.buffer;
  return {
    points: Buffer.from(memory, points, count * 16).toString('base64'),
    bulges: bulges ? Buffer.from(memory, bulges, bulgeCount * 8).toString('base64') : '',
  };
}

// The handles of the light polylines whose vertices were sent ahead.
const sentAhead = new Set();
function sendVerticesAhead(e) {
  if (e.type !== 'LWPOLYLINE' || !Array.isArray(e.vertices) || e.vertices.length < kAheadFrom ||
      sentAhead.has(e.handle))
    return;
  const pack = packedLightPolyline(e);
  if (!pack)
    return;
  put(recordStart('vertices'));
  for (const key of ['handle', 'flag', 'elevation']) {
    const text = json(e[key]);
    if (text !== undefined) {
      put(memberStart(key));
      put(text);
    }
  }
  put(',"packedPoints":"');
  putAscii(pack.points);
  put('","packedBulges":"');
  putAscii(pack.bulges);
  put('"}\n');
  flush();
  sentAhead.add(e.handle);
}

// The texts that start a record and each of its members, made once.
const kRecordStarts = new Map(), kMemberStarts = new Map();
function recordStart(rec) {
  let text = kRecordStarts.get(rec);
  if (text === undefined)
    kRecordStarts.set(rec, text = `{"rec":${JSON.stringify(rec)}`);
  return text;
}
function memberStart(key) {
  let text = kMemberStarts.get(key);
  if (text === undefined)
    kMemberStarts.set(key, text = `,${JSON.stringify(key)}:`);
  return text;
}

// A value as JSON.stringify writes it (undefined for what it leaves out); booleans, null and numbers without the
// allocations of a call to it.
function json(value) {
  switch (typeof value) {
  case 'boolean':
    return value ? 'true' : 'false';
  case 'number':
    return Number.isFinite(value) ? String(value) : 'null';
  default:
    return value === null ? 'null' : JSON.stringify(value);
  }
}

// One record: "rec" and what the caller adds first, then the object's members the mapper reads. The object itself
// is written as it is, not copied into a record first.
function emit(rec, object = {}, more = {}) {
  put(recordStart(rec));
  for (const key in more) {
    const text = json(more[key]);
    if (text !== undefined) {
      put(memberStart(key));
      put(text);
    }
  }
  const ahead = object.type === 'LWPOLYLINE' && sentAhead.has(object.handle);
  const pack = !ahead && object.type === 'LWPOLYLINE' && Array.isArray(object.vertices) &&
               object.vertices.length >= kPackedFrom ? packedLightPolyline(object) : null;
  if (pack) {
    put(',"packedPoints":"');
    putAscii(pack.points);
    put('","packedBulges":"');
    putAscii(pack.bulges);
    put('"');
  }
  // By for-in, not Object.keys: an entity has a hundred members and more, and an array of their names for each
  // record added up to more than the records themselves.
  for (const key in object) {
    if (!kWrittenSet.has(key) || !Object.hasOwn(object, key) || ((ahead || pack) && key === 'vertices'))
      continue;
    const text = json(object[key]);
    if (text !== undefined) {
      put(memberStart(key));
      put(text);
    }
  }
  put('}\n');
  if (used >= kChunkBytes)
    flush();
}

// The wrapper reads and only prints the code; the code is read here so that critical errors fail.
function readDwg(lib, bytes) {
  const wasm = lib.wasmInstance;
  const fileName = 'drawing.dwg';
  wasm.FS.writeFile(fileName, new Uint8Array(bytes));
  try {
    const result = wasm.dwg_read_file(fileName);
    return result;
  } finally {
    wasm.FS.unlink(fileName);
  }
}

// The library converts every object of the drawing into its database. Of its objects the mapper reads the
// tables of layers, line types, text styles and viewports, the blocks with their entities, the layouts and the image
// definitions, and of its header four figures: the rest (dictionaries and extension records above all, a quarter of
// the library's convert on a drawing of some size), the header's other variables, the preview image and each
// entity's extended data and extension dictionary are kept from its conversion by answering its questions for them
// as for an object that has none.
const kUnread = new Set([
  Dwg_Object_Type.DWG_TYPE_APPID, Dwg_Object_Type.DWG_TYPE_DIMSTYLE, Dwg_Object_Type.DWG_TYPE_DICTIONARY,
  Dwg_Object_Type.DWG_TYPE_LAYERFILTER, Dwg_Object_Type.DWG_TYPE_LAYER_INDEX, Dwg_Object_Type.DWG_TYPE_MLEADERSTYLE,
  Dwg_Object_Type.DWG_TYPE_SPATIAL_FILTER, Dwg_Object_Type.DWG_TYPE_XRECORD,
].filter(type => type !== undefined));
const kHeaderRead = new Set(['ACADVER', 'INSUNITS', 'TILEMODE', 'CTAB']);
const kNoType = -1, kNoReference = { absolute_ref: 0 };
function convertRead(lib, data) {
  const fixedtype = lib.dwg_object_get_fixedtype.bind(lib), headerData = lib.dwg_dynapi_header_data.bind(lib);
  lib.dwg_object_get_fixedtype = obj => {
    const type = fixedtype(obj);
    return kUnread.has(type) ? kNoType : type;
  };
  lib.dwg_dynapi_header_data = (d, name) => kHeaderRead.has(name) ? headerData(d, name) : undefined;
  lib.dwg_bmp = () => null;
  lib.dwg_object_entity_get_xdata = () => undefined;
  lib.dwg_object_entity_get_xdicobjhandle_object = () => kNoReference;
  try {
    return lib.convert(data);
  } finally {
    for (const name of ['dwg_object_get_fixedtype', 'dwg_dynapi_header_data', 'dwg_bmp', 'dwg_object_entity_get_xdata',
                        'dwg_object_entity_get_xdicobjhandle_object'])
      delete lib[name];
  }
}

function handleText(value) {
  return value === undefined || value === null ? '' : value.toString(16).toUpperCase();
}

// What the library's conversion leaves out: the stored paths of external references (block headers) and the
// layers each viewport freezes, by the object's handle.
function extras(lib, data) {
  const wasm = lib.wasmInstance;
  const xrefPaths = new Map();
  const frozen = new Map();
  const count = wasm.dwg_get_num_objects(data);
  for (let i = 0; i < count; i++) {
    const obj = wasm.dwg_get_object(data, i);
    if (!obj) continue;
    const type = wasm.dwg_object_get_fixedtype(obj);
    try {
      if (type === Dwg_Object_Type.DWG_TYPE_BLOCK_HEADER) {
        const tio = wasm.dwg_object_to_object_tio(obj);
        const path = tio ? lib.dwg_dynapi_entity_data(tio, 'xref_pname') : '';
        if (path) xrefPaths.set(handleText(wasm.dwg_object_get_handle_object(obj).value), path);
      } else if (type === Dwg_Object_Type.DWG_TYPE_VIEWPORT) {
        const tio = wasm.dwg_object_to_entity_tio(obj);
        const n = tio ? lib.dwg_dynapi_entity_data(tio, 'num_frozen_layers') : 0;
        const ptr = n > 0 ? lib.dwg_dynapi_entity_data(tio, 'frozen_layers') : 0;
        if (ptr) {
          const layers = lib.dwg_ptr_to_object_ref_ptr_array(ptr, n).map(ref => handleText(lib.dwg_ref_get_absref(ref)));
          frozen.set(handleText(wasm.dwg_object_get_handle_object(obj).value), layers);
        }
      }
    } catch (e) {
      writeAll(2, `warning: object ${i}: ${e && e.message ? e.message.split('\n')[0] : e}\n`);
    }
  }
  return { xrefPaths, frozen };
}

// The drawing's path, read from stdin up to its end. Read with blocking reads, so that the converter wakes as soon
// as it arrives; a stdin some code made non-blocking is read as a stream instead.
async function pathFromStdin() {
  const parts = [];
  const buffer = Buffer.alloc(4096);
  for (;;) {
    let n;
    try {
      n = readSync(0, buffer, 0, buffer.length, null);
    } catch (e) {
      if (e.code !== 'EAGAIN')
        throw e;
      for await (const part of process.stdin) parts.push(part);
      break;
    }
    if (n === 0)
      break;
    parts.push(Buffer.from(buffer.subarray(0, n)));
  }
  return Buffer.concat(parts).toString('utf8');
}

async function main() {
  const ahead = process.argv[2] === '-';
  let path = ahead ? '' : process.argv[2];
  if (!ahead && !path) return fail('no drawing named');
  const started = performance.now();
  const lib = await LibreDwg.create(join(here, 'node_modules/@mlightcad/libredwg-web/wasm/'));
  const wasmReady = performance.now();
  if (ahead) {
    writeAll(2, 'ready\n');
    path = await pathFromStdin();
    if (!path) return; // the program that started it ended without a drawing for it
  }
  const readStarted = performance.now();
  let bytes;
  try {
    bytes = readFileSync(path);
  } catch (e) {
    return fail(`cannot read ${path}: ${e.message}`);
  }
  const result = readDwg(lib, bytes);
  if (result.error >= kCritical || !result.data)
    return fail(`the drawing cannot be read (code ${result.error})`);
  if (result.error)
    writeAll(2, `warning: read code ${result.error}\n`);
  const db = convertRead(lib, result.data);
  const libraryDone = performance.now();
  source = { lib, data: result.data };
  const t = db.tables || {};
  const records = t.BLOCK_RECORD?.entries ?? [];
  for (const b of records)
    for (const e of b.entities ?? []) sendVerticesAhead(e);
  for (const e of db.entities ?? []) sendVerticesAhead(e);
  const more = extras(lib, result.data);
  const converted = performance.now();

  const h = db.header || {};
  const version = h.ACADVER || (lib.dwg_get_version_type(result.data)?.hdr ?? '');
  emit('header', {}, { version, insunits: h.INSUNITS ?? 0, tilemode: h.TILEMODE ?? 1, clayout: h.CTAB ?? '',
                       wasmMs: wasmReady - started, readMs: converted - readStarted,
                       libraryMs: libraryDone - readStarted });
  for (const e of t.LTYPE?.entries ?? []) emit('ltype', e);
  for (const e of t.LAYER?.entries ?? []) emit('layer', e);
  for (const e of t.STYLE?.entries ?? []) emit('style', e);
  for (const e of t.VPORT?.entries ?? []) emit('vport', e);
  // Blocks first (their entities are not among the members written), so every entity finds its owner however the
  // records are ordered.
  for (const b of records)
    emit('block', b, { xrefPath: more.xrefPaths.get(b.handle) });
  for (const l of db.objects?.LAYOUT ?? []) emit('layout', l);
  for (const d of db.objects?.IMAGEDEF ?? []) emit('imagedef', d);
  // The library lists the entities of model space twice (under their block and among the drawing's): each handle is
  // written once.
  const written = new Set();
  const entity = (owner, e) => {
    if (e.handle !== undefined) {
      if (written.has(e.handle))
        return;
      written.add(e.handle);
    }
    const frozenLayers = e.type === 'VIEWPORT' ? more.frozen.get(e.handle) : undefined;
    emit('entity', e, { owner, frozenLayers });
  };
  for (const b of records)
    for (const e of b.entities ?? []) entity(b.handle, e);
  for (const e of db.entities ?? []) entity(e.ownerBlockRecordSoftId, e);
  emit('end', {}, { convertMs: performance.now() - converted });
  flush();
  // Everything is written: both streams are closed at once, so that the reader need not wait for this process to
  // free its memory and end. Left to itself, Node lingered for a second or more after the drawing.
  closeSync(1);
  closeSync(2);
  process.exit(0);
}

main().catch(e => fail(e && e.message ? e.message.split('\n')[0] : String(e)));
