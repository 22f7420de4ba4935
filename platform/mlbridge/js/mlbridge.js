// The converter process behind the mlbridge library: TeX formulas in,
// MathML out, one process for a whole run.
//
// Protocol over standard input and output, all counts in bytes:
//   request:  "<kind> <length>\n" followed by <length> bytes, where kind is
//             "O" (options: the prefix, then the option texts, each ended
//             by a line feed), "P" (the LaTeX packages the document loads,
//             comma-separated), "I" (an inline formula) or "D" (a display
//             formula). Formulas are UTF-8.
//   reply:    any number of "R <code> <length>\n" + bytes, then "E\n".
// Code 0 carries MathML; code 1000 carries a message that is not MathML.
'use strict';

let mathjax, TeX, liteAdaptor, RegisterHTMLHandler, AllPackages, SerializedMmlVisitor, STATE;
try {
  ({mathjax} = require('mathjax-full/js/mathjax.js'));
  ({TeX} = require('mathjax-full/js/input/tex.js'));
  ({liteAdaptor} = require('mathjax-full/js/adaptors/liteAdaptor.js'));
  ({RegisterHTMLHandler} = require('mathjax-full/js/handlers/html.js'));
  ({AllPackages} = require('mathjax-full/js/input/tex/AllPackages.js'));
  ({SerializedMmlVisitor} = require('mathjax-full/js/core/MmlTree/SerializedMmlVisitor.js'));
  ({STATE} = require('mathjax-full/js/core/MathItem.js'));
} catch (e) {
  process.stderr.write('mlbridge: the MathJax package is not installed: ' + e.message + '\n');
  process.exit(3);
}

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
// Packages on for every document, and those switched on only when the
// document loads the LaTeX package of that name (they redefine commands
// other documents use in their usual sense).
const basePackages = AllPackages.filter((p) => p !== 'bussproofs' && p !== 'autoload' && p !== 'require');
const onRequest = {physics: 'physics', bussproofs: 'bussproofs'};
for (const name of new Set(Object.values(onRequest))) {
  const file = name === 'physics' ? 'physics/PhysicsConfiguration.js' : 'bussproofs/BussproofsConfiguration.js';
  try {
    require('mathjax-full/js/input/tex/' + file);
  } catch (e) {
    delete onRequest[name];
  }
}
const visitor = new SerializedMmlVisitor();
let doc = null;
let docPackages = null;
function useDocument(extra) {
  const key = extra.join(',');
  if (doc && key === docPackages) return;
  const tex = new TeX({packages: basePackages.concat(extra), formatError: (jax, err) => jax.formatError(err)});
  doc = mathjax.document('', {InputJax: tex});
  docPackages = key;
}
useDocument([]);

let prefix = 'mml:';
let options = [];

// Element names get the namespace prefix; text never holds a bare "<".
function addPrefix(xml) {
  if (!prefix) return xml;
  return xml.replace(/<(\/?)([A-Za-z][\w.-]*)/g, (m, slash, name) => '<' + slash + prefix + name);
}

// Characters outside Latin-1 become character references, so the reply
// fits the document's bytes.
function toBytes(text) {
  let out = '';
  for (const ch of text) {
    const cp = ch.codePointAt(0);
    out += cp < 0x80 ? ch : '&#x' + cp.toString(16).toUpperCase() + ';';
  }
  return Buffer.from(out, 'latin1');
}

function stripDelimiters(text, display) {
  let t = text.trim();
  if (display) {
    if (t.startsWith('$$') && t.endsWith('$$') && t.length >= 4) return t.slice(2, -2);
  }
  if (t.startsWith('$') && t.endsWith('$') && t.length >= 2) return t.slice(1, -1);
  return t;
}

function convert(text, display) {
  const source = stripDelimiters(text, display);
  const node = doc.convert(source, {display: display, end: STATE.CONVERT});
  const replies = [];
  let error = null;
  node.walkTree((n) => {
    if (!error && n.isKind && n.isKind('merror')) error = n.attributes.get('data-mjx-error') || 'TeX error';
  });
  let inner = node.childNodes.map((child) => visitor.visitTree(child)).join('');
  // One line per formula, without MathJax's own bookkeeping attributes.
  inner = inner.replace(/>\s*\n\s*</g, '><').replace(/ data-mjx-[\w-]+="[^"]*"/g, '');
  const undefinedName = /<mtext mathcolor="red">(\\[^<]*)<\/mtext>/.exec(inner);
  if (!error && undefinedName) error = 'Undefined control sequence ' + undefinedName[1];
  if (error) replies.push([1000, Buffer.from(String(error), 'latin1')]);
  replies.push([0, toBytes(addPrefix(inner))]);
  return replies;
}

function send(replies) {
  const parts = [];
  for (const [code, bytes] of replies) {
    parts.push(Buffer.from('R ' + code + ' ' + bytes.length + '\n', 'latin1'), bytes);
  }
  parts.push(Buffer.from('E\n', 'latin1'));
  process.stdout.write(Buffer.concat(parts));
}

let pending = Buffer.alloc(0);
function pump() {
  for (;;) {
    const nl = pending.indexOf(10);
    if (nl < 0) return;
    const header = pending.subarray(0, nl).toString('latin1');
    const m = /^([OPID]) (\d+)$/.exec(header);
    if (!m) {
      process.stderr.write('mlbridge: bad request header\n');
      process.exit(4);
    }
    const length = Number(m[2]);
    if (pending.length < nl + 1 + length) return;
    const bytes = pending.subarray(nl + 1, nl + 1 + length);
    const body = bytes.toString(m[1] === 'O' ? 'latin1' : 'utf8');
    pending = pending.subarray(nl + 1 + length);
    if (m[1] === 'P') {
      const extra = [];
      for (const name of body.split(',')) {
        const p = onRequest[name.trim()];
        if (p && !extra.includes(p)) extra.push(p);
      }
      useDocument(extra);
      send([]);
    } else if (m[1] === 'O') {
      // The prefix argument wins; without it the option table's entry 3.
      // A first option "html" asks for MathML as an HTML page holds it:
      // elements without a namespace prefix.
      const lines = body.split('\n');
      options = lines.slice(1);
      prefix = options[0] === 'html' ? '' : lines[0] || options[3] || '';
      send([]);
    } else {
      let replies;
      try {
        replies = convert(body, m[1] === 'D');
      } catch (e) {
        replies = [[1000, Buffer.from(String(e && e.message || e), 'latin1')]];
      }
      send(replies);
    }
  }
}

if (require.main === module) {
  process.stdin.on('data', (chunk) => {
    pending = pending.length ? Buffer.concat([pending, chunk]) : chunk;
    pump();
  });
  process.stdin.on('end', () => process.exit(0));
} else {
  // Required as a module (the benchmark's MathJax-alone baseline): the same
  // conversion, without the pipe.
  module.exports = {convert, useDocument};
}
