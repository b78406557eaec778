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
import { closeSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

const here = dirname(fileURLToPath(import.meta.url));
const kCritical = 128;

function fail(text) {
  process.stderr.write(`error: ${text}\n`, () => process.exit(1));
}

// Writes with back-pressure: waits for the pipe to drain instead of buffering the whole drawing in memory.
// Previews and extended data are not drawn; 64-bit values arrive as BigInt, which JSON cannot hold.
function replacer(key, value) {
  if (key === 'bmpPreview' || key === 'xdata') return undefined;
  return typeof value === 'bigint' ? Number(value) : value;
}

async function emit(record) {
  if (!process.stdout.write(JSON.stringify(record, replacer) + '\n'))
    await new Promise(resolve => process.stdout.once('drain', resolve));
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
      process.stderr.write(`warning: object ${i}: ${e && e.message ? e.message.split('\n')[0] : e}\n`);
    }
  }
  return { xrefPaths, frozen };
}

async function pathFromStdin() {
  let text = '';
  process.stdin.setEncoding('utf8');
  for await (const chunk of process.stdin) text += chunk;
  return text;
}

async function main() {
  const ahead = process.argv[2] === '-';
  let path = ahead ? '' : process.argv[2];
  if (!ahead && !path) return fail('no drawing named');
  const started = performance.now();
  const lib = await LibreDwg.create(join(here, 'node_modules/@mlightcad/libredwg-web/wasm/'));
  const wasmReady = performance.now();
  if (ahead) {
    process.stderr.write('ready\n');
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
    process.stderr.write(`warning: read code ${result.error}\n`);
  const db = lib.convert(result.data);
  const libraryDone = performance.now();
  const more = extras(lib, result.data);
  const converted = performance.now();

  const h = db.header || {};
  const version = h.ACADVER || (lib.dwg_get_version_type(result.data)?.hdr ?? '');
  await emit({ rec: 'header', version, insunits: h.INSUNITS ?? 0, tilemode: h.TILEMODE ?? 1,
               clayout: h.CTAB ?? '', wasmMs: wasmReady - started, readMs: converted - readStarted,
               libraryMs: libraryDone - readStarted });
  const t = db.tables || {};
  for (const e of t.LTYPE?.entries ?? []) await emit({ rec: 'ltype', ...e });
  for (const e of t.LAYER?.entries ?? []) await emit({ rec: 'layer', ...e });
  for (const e of t.STYLE?.entries ?? []) await emit({ rec: 'style', ...e });
  for (const e of t.VPORT?.entries ?? []) await emit({ rec: 'vport', ...e });
  // Blocks first without their entities, so every entity finds its owner however the records are ordered.
  const records = t.BLOCK_RECORD?.entries ?? [];
  for (const b of records) {
    const { entities, ...rest } = b;
    const xrefPath = more.xrefPaths.get(b.handle);
    await emit({ rec: 'block', ...rest, ...(xrefPath ? { xrefPath } : {}) });
  }
  for (const l of db.objects?.LAYOUT ?? []) await emit({ rec: 'layout', ...l });
  for (const d of db.objects?.IMAGEDEF ?? []) await emit({ rec: 'imagedef', ...d });
  const frozenOf = e => (e.type === 'VIEWPORT' && more.frozen.has(e.handle) ? { frozenLayers: more.frozen.get(e.handle) } : {});
  for (const b of records)
    for (const e of b.entities ?? []) await emit({ rec: 'entity', owner: b.handle, ...e, ...frozenOf(e) });
  for (const e of db.entities ?? [])
    await emit({ rec: 'entity', owner: e.ownerBlockRecordSoftId, ...e, ...frozenOf(e) });
  await emit({ rec: 'end', convertMs: performance.now() - converted });
  // Everything is written: both streams are closed at once, so that the reader need not wait for this process to
  // free its memory and end. Left to itself, Node lingered for a second or more after the drawing.
  process.stdout.write('', () => {
    closeSync(1);
    closeSync(2);
    process.exit(0);
  });
}

main().catch(e => fail(e && e.message ? e.message.split('\n')[0] : String(e)));
