// SPDX-License-Identifier: GPL-3.0-or-later
// The DWG converter library on its own: reads one drawing and converts it whole with the library's own convert, as
// the library's users do, and prints the milliseconds from reading the file to the converted database as JSON. The
// anchor of the DWG open benchmark; run with the engine flags the reader gives the converter.
//
// Usage: node dwg_library.mjs <library's dist/libredwg-web.js> <library's wasm folder> <drawing.dwg>
import { readFileSync, writeSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [module, wasmDir, path] = process.argv.slice(2);
const { LibreDwg } = await import(pathToFileURL(module).href);
const lib = await LibreDwg.create(wasmDir);
const started = performance.now();
const wasm = lib.wasmInstance;
wasm.FS.writeFile('drawing.dwg', new Uint8Array(readFileSync(path)));
const result = wasm.dwg_read_file('drawing.dwg');
if (result.error >= 128 || !result.data) {
  writeSync(2, `error: the drawing cannot be read (code ${result.error})\n`);
  process.exit(1);
}
const db = lib.convert(result.data);
const libraryMs = performance.now() - started;
writeSync(1, JSON.stringify({ libraryMs, entities: db.entities.length }) + '\n');
process.exit(0);
