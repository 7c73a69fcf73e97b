// Renders every figure of a korvel HTML page headless, under Node, with the
// Vega library that the page itself inlines (no browser, no network):
//
//   node plots_render.js PAGE.html
//
// Prints one JSON line per figure:
//   {"kind": "residuals", "svg": <length of the SVG>,
//    "marks": [{"name": "points", "type": "symbol", "data": 37, "drawn": 37}, ...]}
// where "data" is the number of items the mark's data set holds (a line is one
// path whatever its points) and "drawn" the number of elements the SVG has in
// the mark's group. A figure whose view fails prints {"kind": ..., "error": ...}.
'use strict';
const fs = require('fs');
const vm = require('vm');

const page = fs.readFileSync(process.argv[2], 'utf8');
const library = /<script>\/\* Vega [^*]*\*\/\n([\s\S]*?)\n<\/script>/.exec(page);
if (!library) {
  console.log(JSON.stringify({error: 'the page holds no Vega library'}));
  process.exit(1);
}
// The bundle sets globalThis.vega when neither `module` nor `define` exists.
vm.runInThisContext(library[1]);
const vega = globalThis.vega;

// The elements Vega's SVG renderer writes for one item of each mark type.
const element = {symbol: '<path', rect: '<path', line: '<path', area: '<path', rule: '<line', text: '<text'};

function drawn(svg, type, name) {
  const open = `<g class="mark-${type} role-mark ${name}"`;
  const at = svg.indexOf(open);
  if (at < 0) return 0;
  const end = svg.indexOf('</g>', at);
  const inner = svg.slice(at, end);
  return inner.split(element[type]).length - 1;
}

function expected(spec, mark) {
  if (!mark.from || !mark.from.data) return 1;
  const data = spec.data.find((d) => d.name === mark.from.data);
  const n = data && data.values ? data.values.length : 0;
  return mark.type === 'line' || mark.type === 'area' ? Math.min(n, 1) : n;
}

async function main() {
  const figure = /<figure class="plot" data-plot="([a-z]+)">[\s\S]*?<script type="application\/json" class="spec">([\s\S]*?)<\/script>/g;
  let m;
  let failed = false;
  while ((m = figure.exec(page)) !== null) {
    const kind = m[1];
    try {
      const spec = JSON.parse(m[2]);
      const view = new vega.View(vega.parse(spec), {renderer: 'none'});
      const svg = await view.toSVG();
      const marks = spec.marks.filter((k) => k.name).map((k) => ({
        name: k.name, type: k.type, data: expected(spec, k), drawn: drawn(svg, k.type, k.name),
      }));
      console.log(JSON.stringify({kind, svg: svg.length, marks}));
      view.finalize();
    } catch (e) {
      failed = true;
      console.log(JSON.stringify({kind, error: String(e)}));
    }
  }
  process.exit(failed ? 1 : 0);
}
main();
