// The converter process behind the mlbridge library: TeX formulas in,
// MathML out, one process for a whole run.
//
// Protocol over standard input and output, all counts in bytes:
//   request:  "<kind> <length>\n" followed by <length> bytes, where kind is
//             "O" (options: the prefix, then the option texts, each ended
//             by a line feed), "P" (the LaTeX packages the document loads,
//             comma-separated), "I" (an inline formula) or "D" (a display
//             formula). Formulas are UTF-8. "i" and "d" are formulas whose
//             answer depends on nothing but the set-up and packages (they
//             define, label and read nothing, and none before them in the
//             session defined anything): they are answered from the
//             process's store of such answers when it holds one, and their
//             answer is kept there. "Q" asks the store alone about formulas,
//             given one after another as "<I or D> <length>\n" + bytes.
//   reply:    any number of "R <code> <length>\n" + bytes, then "E\n". To
//             "Q": for each formula in order, its stored replies (none when
//             the store lacks it), then "R 2000 0\n".
// Code 0 carries MathML; code 1000 carries a message that is not MathML.
'use strict';
//
// Start-up: a fresh Node process spends most of its start compiling and
// setting up MathJax's modules. The build makes a start-up snapshot of the
// process at the point where it is ready to convert (make-snapshot.sh:
// node --build-snapshot on this script); a process started from it with
// `node --snapshot-blob mlbridge.blob mlbridge.js ...` skips that work.
// The snapshot holds the texts of this script and of the installed package
// list it was made from: started for any other, it refuses (exit 6) and
// its starter starts the plain way.

// True while the build makes the snapshot: modules then come through
// loadModule below, as Node's own loader is not part of a snapshot.
const building = (() => {
  try {
    return require('v8').startupSnapshot.isBuildingSnapshot();
  } catch (e) {
    return false;
  }
})();

// A loader for the package's CommonJS modules, from the node_modules folder
// beside this script: each file once, by a path relative to the requiring
// file or to node_modules; Node's built-in modules come from Node.
function moduleLoader(root) {
  const fs = require('fs');
  const path = require('path');
  const loaded = new Map();
  function loadFile(file) {
    if (loaded.has(file)) return loaded.get(file).exports;
    const module = {exports: {}};
    loaded.set(file, module);
    const dir = path.dirname(file);
    const body = fs.readFileSync(file, 'utf8') + '\n//# sourceURL=' + file;
    const run = new Function('exports', 'require', 'module', '__filename', '__dirname', body);
    run.call(module.exports, module.exports, (name) => resolve(name, dir), module, file, dir);
    return module.exports;
  }
  function resolve(name, dir) {
    let file;
    if (name.startsWith('./') || name.startsWith('../')) file = path.resolve(dir, name);
    else if (name.includes('/') && !name.startsWith('node:')) file = path.join(root, 'node_modules', name);
    else return require(name);
    if (!file.endsWith('.js')) file += '.js';
    return loadFile(file);
  }
  return (name) => resolve(name, root);
}
const loadModule = building ? moduleLoader(__dirname) : require;

// What a snapshot was made from: this script's text and the list of the
// packages installed beside it.
function madeFrom(script) {
  const fs = require('fs');
  const path = require('path');
  try {
    return fs.readFileSync(script, 'latin1') + '\0' +
           fs.readFileSync(path.join(path.dirname(script), 'node_modules', '.package-lock.json'), 'latin1');
  } catch (e) {
    return null;
  }
}
const snapshotOf = building ? madeFrom(__filename) : null;

let mathjax, TeX, liteAdaptor, RegisterHTMLHandler, AllPackages, SerializedMmlVisitor, STATE;
let Configuration, CommandMap, CharacterMap, ParseMethods, TextMacrosMethods;
try {
  ({mathjax} = loadModule('mathjax-full/js/mathjax.js'));
  ({TeX} = loadModule('mathjax-full/js/input/tex.js'));
  ({liteAdaptor} = loadModule('mathjax-full/js/adaptors/liteAdaptor.js'));
  ({RegisterHTMLHandler} = loadModule('mathjax-full/js/handlers/html.js'));
  ({AllPackages} = loadModule('mathjax-full/js/input/tex/AllPackages.js'));
  ({SerializedMmlVisitor} = loadModule('mathjax-full/js/core/MmlTree/SerializedMmlVisitor.js'));
  ({STATE} = loadModule('mathjax-full/js/core/MathItem.js'));
  ({Configuration} = loadModule('mathjax-full/js/input/tex/Configuration.js'));
  ({CommandMap, CharacterMap} = loadModule('mathjax-full/js/input/tex/SymbolMap.js'));
  ParseMethods = loadModule('mathjax-full/js/input/tex/ParseMethods.js').default;
  ({TextMacrosMethods} = loadModule('mathjax-full/js/input/tex/textmacros/TextMacrosMethods.js'));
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
// (The library converts small formulas itself only while none of these is
// on: MlBridge.cpp's UsePackages names the same packages.)
const onRequest = {physics: 'physics', bussproofs: 'bussproofs'};
for (const name of new Set(Object.values(onRequest))) {
  const file = name === 'physics' ? 'physics/PhysicsConfiguration.js' : 'bussproofs/BussproofsConfiguration.js';
  try {
    loadModule('mathjax-full/js/input/tex/' + file);
  } catch (e) {
    delete onRequest[name];
  }
}
const visitor = new SerializedMmlVisitor();
// The editor's own mathematics commands (its native markup keeps them in
// formulas) as the LaTeX they stand for.
const editorMacros = {
  limfunc: ['\\operatorname*{#1}', 1],
  dint: '\\displaystyle\\int', tint: '\\textstyle\\int', toint: '\\textstyle\\oint',
  tsum: '\\mathop{\\textstyle\\sum}', tprod: '\\mathop{\\textstyle\\prod}',
  QATOP: ['\\genfrac{}{}{0pt}{}{#1}{#2}', 2], QABOVE: ['\\genfrac{}{}{#1}{}{#2}{#3}', 3],
  QTATOP: ['\\genfrac{}{}{0pt}{1}{#1}{#2}', 2], QTABOVE: ['\\genfrac{}{}{#1}{1}{#2}{#3}', 3],
  QDATOP: ['\\genfrac{}{}{0pt}{0}{#1}{#2}', 2], QDABOVE: ['\\genfrac{}{}{#1}{0}{#2}{#3}', 3],
  QATOPD: ['\\genfrac{#1}{#2}{0pt}{}{#3}{#4}', 4], QDATOPD: ['\\genfrac{#1}{#2}{0pt}{0}{#3}{#4}', 4],
  QTATOPD: ['\\genfrac{#1}{#2}{0pt}{1}{#3}{#4}', 4], QOVERD: ['\\genfrac{#1}{#2}{}{}{#3}{#4}', 4],
  QDOVERD: ['\\genfrac{#1}{#2}{}{0}{#3}{#4}', 4], QTOVERD: ['\\genfrac{#1}{#2}{}{1}{#3}{#4}', 4],
  QABOVED: ['\\genfrac{#1}{#2}{#3}{}{#4}{#5}', 5], QDABOVED: ['\\genfrac{#1}{#2}{#3}{0}{#4}{#5}', 5],
  QTABOVED: ['\\genfrac{#1}{#2}{#3}{1}{#4}{#5}', 5],
  BF: ['\\mathbf{#1}', 1], NEG: ['\\not#1', 1],
  // Commands classes and font packages define that MathJax's own packages
  // lack; none has another meaning in LaTeX, so they are on for every
  // document: REVTeX's relations and the upright capital Greek of the
  // Palatino math fonts (their slanted-Greek option).
  alt: '\\lesssim', agt: '\\gtrsim',
  // The white square brackets of stmaryrd (and the notation packages that
  // define them alike: semantic brackets).
  llbracket: '\\mathopen{\u27E6}', rrbracket: '\\mathclose{\u27E7}',
  // TeX's no-op, which a document's macros put in formulas (\relax before a
  // conditional, or ending a number): it sets nothing.
  relax: '',
  // bm's bold mathematics and nicefrac's slanted fraction (units, nicefrac),
  // as those packages set them: a bold symbol; a raised numerator, a slash
  // and a lowered denominator.
  bm: ['\\boldsymbol{#1}', 1],
  nicefrac: ['{}^{#2}\\!/\\!{}_{#3}', 3, ''],
  // amsmath's row of dots across columns; MathJax spans no columns, so the
  // dots fill the cell the command opens.
  hdotsfor: ['\\dotsb', 2, ''],
  // LaTeX's \ensuremath, which a document's own commands use to be right in
  // text and in formulas: in a formula its argument as it stands (in text
  // see textModeMacros).
  ensuremath: ['{#1}', 1],
  // REVTeX's symbols (revsymb): the identity operator, a 1 set over a
  // smaller 1 (the double-struck one), and the reduced wavelength, a lambda
  // crossed by a thin rule at three quarters of its height over its middle
  // half, as revsymb draws it.
  openone: '\\mathbb{1}',
  lambdabar: '{\\mathrlap{\\lambda}\\kern0.15em\\raise{0.49em}{\\rule{0.29em}{0.03em}}\\kern0.14em}',
  // Its relations with a "sim" below, its marks set over a symbol in the
  // script size, and its bold big delimiters.
  altsuccsim: '\\succsim', altprecsim: '\\precsim',
  tensor: ['\\mathord{\\overset{\\leftrightarrow}{#1}}', 1], overstar: ['\\mathord{\\overset{\\ast}{#1}}', 1],
  loarrow: ['\\mathord{\\overset{\\leftarrow}{#1}}', 1], roarrow: ['\\mathord{\\overset{\\rightarrow}{#1}}', 1],
  biglb: ['\\mathopen{\\boldsymbol{\\big#1}}', 1], Biglb: ['\\mathopen{\\boldsymbol{\\Big#1}}', 1],
  bigglb: ['\\mathopen{\\boldsymbol{\\bigg#1}}', 1], Bigglb: ['\\mathopen{\\boldsymbol{\\Bigg#1}}', 1],
  bigrb: ['\\mathclose{\\boldsymbol{\\big#1}}', 1], Bigrb: ['\\mathclose{\\boldsymbol{\\Big#1}}', 1],
  biggrb: ['\\mathclose{\\boldsymbol{\\bigg#1}}', 1], Biggrb: ['\\mathclose{\\boldsymbol{\\Bigg#1}}', 1],
  // amsmath's accents that take an accent inside them (\Hat{\Hat{H}}):
  // MathJax's own accents do.
  Hat: ['\\hat{#1}', 1], Check: ['\\check{#1}', 1], Tilde: ['\\tilde{#1}', 1], Acute: ['\\acute{#1}', 1],
  Grave: ['\\grave{#1}', 1], Dot: ['\\dot{#1}', 1], Ddot: ['\\ddot{#1}', 1], Breve: ['\\breve{#1}', 1],
  Bar: ['\\bar{#1}', 1], Vec: ['\\vec{#1}', 1],
  // LaTeX's \protect, before a fragile command in a moving argument, sets
  // nothing.
  protect: '',
  // Line break marks set nothing in a formula; LaTeX's text symbols and
  // font commands that a formula may hold too (\dag as a note mark);
  // eqnarray's row head that juts out to the left.
  nobreak: '', allowbreak: '',
  dag: '\\dagger', ddag: '\\ddagger', mathsection: '\\S', hdots: '\\ldots',
  textsl: ['\\textit{#1}', 1], textmd: ['\\text{#1}', 1], textsc: ['\\text{#1}', 1],
  lefteqn: ['\\mathrlap{\\displaystyle{#1}}', 1],
};
for (const name of ['Gamma', 'Delta', 'Theta', 'Lambda', 'Xi', 'Pi', 'Sigma', 'Upsilon', 'Phi', 'Psi', 'Omega']) {
  editorMacros['up' + name] = '\\Up' + name.toLowerCase();
}

// Text inside a formula (\text, \mbox, \textrm...) is read by MathJax's
// text parser, which knows few of LaTeX's text commands; a document's own
// command expanded there, or a kept one, brings others. These are the
// text commands as LaTeX sets them: textcomp's symbols (MathJax's textcomp
// package, read in text too), and below the font commands and characters
// it lacks. A command of neither stays an error: the formula is written as
// its TeX.
const textModeMacros = {
  // In text \ensuremath's argument is a formula.
  ensuremath: ['Macro', '$#1$', 1],
  ldots: ['Insert', '\u2026'], dots: ['Insert', '\u2026'],
  // Shapes and series MathJax has no font for are set upright (small
  // capitals) or italic (slanted); the letters are the same.
  textsc: ['Macro', '{#1}', 1], textsl: ['Macro', '{\\it #1}', 1], textmd: ['Macro', '{#1}', 1],
  textnormal: ['Macro', '{\\rm #1}', 1], mbox: ['Macro', '{#1}', 1],
  itshape: ['SetFont', '-tex-mathit'], slshape: ['SetFont', '-tex-mathit'], bfseries: ['SetFont', 'bold'],
  upshape: ['SetFont', 'normal'], rmfamily: ['SetFont', 'normal'], normalfont: ['SetFont', 'normal'],
  mdseries: ['SetFont', 'normal'], scshape: ['SetFont', 'normal'], sffamily: ['SetFont', 'sans-serif'],
  ttfamily: ['SetFont', 'monospace'],
  TeX: ['Insert', 'TeX'], LaTeX: ['Insert', 'LaTeX'], LaTeXe: ['Insert', 'LaTeX2\u03B5'],
  P: ['Insert', '\u00B6'], dag: ['Insert', '\u2020'], ddag: ['Insert', '\u2021'], copyright: ['Insert', '\u00A9'],
  pounds: ['Insert', '\u00A3'], ss: ['Insert', '\u00DF'], ae: ['Insert', '\u00E6'], AE: ['Insert', '\u00C6'],
  oe: ['Insert', '\u0153'], OE: ['Insert', '\u0152'], o: ['Insert', '\u00F8'], O: ['Insert', '\u00D8'],
  aa: ['Insert', '\u00E5'], AA: ['Insert', '\u00C5'], l: ['Insert', '\u0142'], L: ['Insert', '\u0141'],
  i: ['Insert', '\u0131'], j: ['Insert', '\u0237'],
  // A discretionary hyphen, the italic correction and the end-of-sentence
  // mark set nothing on a page.
  '-': ['Insert', ''], '/': ['Insert', ''], '@': ['Insert', ''],
};
new CommandMap('lw-text-macros', textModeMacros, TextMacrosMethods);
Configuration.create('lw-text', {handler: {macro: ['lw-text-macros']}});
const textPackages = ['text-base', 'textcomp', 'lw-text'];

// TeX's \backslash in a formula is the reverse solidus (U+005C), as its
// \left\backslash is; MathJax sets the set minus (U+2216), which is
// \setminus's sign. Found before MathJax's own symbols.
new CharacterMap('lw-symbols', ParseMethods.mathchar0mi, {backslash: ['\\', {mathvariant: 'normal'}]});
Configuration.create('lw-symbols', {handler: {macro: ['lw-symbols']}, priority: 1});

// Tagged runs inside formulas: the math font of the tag, or the text as it
// stands.
const runFonts = {bf: 'mathbf', Bold: 'mathbf', it: 'mathit', Italic: 'mathit', em: 'mathit', Emphasis: 'mathit',
  rm: 'mathrm', Roman: 'mathrm', sf: 'mathsf', Sans: 'mathsf', tt: 'mathtt', Typewriter: 'mathtt',
  cal: 'mathcal', frak: 'mathfrak', Bbb: 'mathbb'};

// The group opening at text[i] ("{"): [its content, the index after it];
// null when it does not close.
function groupAt(text, i) {
  if (text[i] !== '{') return null;
  let depth = 0;
  for (let k = i; k < text.length; ++k) {
    if (text[k] === '\\') ++k;
    else if (text[k] === '{') ++depth;
    else if (text[k] === '}' && --depth === 0) return [text.slice(i + 1, k), k + 1];
  }
  return null;
}

// count groups from text[i] on (blanks between them skipped).
function groupsAt(text, i, count) {
  const groups = [];
  for (let n = 0; n < count; ++n) {
    while (text[i] === ' ') ++i;
    const g = groupAt(text, i);
    if (!g) return null;
    groups.push(g[0]);
    i = g[1];
  }
  return [groups, i];
}

const equationKinds = {0: 'equation', 1: 'eqnarray', 2: 'align', 3: 'align', 4: 'gather', 5: 'multline',
  7: 'eqnarray*', 8: 'align*', 9: 'align*', 10: 'gather*', 11: 'multline*', 14: 'aligned'};

// A display equation of the editor, \EQN{kind}{numbering}{tag}{subequations}{rows}
// with rows \RD{cells}{type}{tag}{label}{row end} of \CELL{...} cells, as a
// LaTeX environment.
function equationLatex(kind, rows) {
  const lines = [];
  for (let i = rows.indexOf('\\RD'); i >= 0; i = rows.indexOf('\\RD', i)) {
    const parsed = groupsAt(rows, i + 3, 5);
    if (!parsed) break;
    const [[cells, type, tag], next] = parsed;
    const parts = [];
    for (let c = cells.indexOf('\\CELL'); c >= 0; c = cells.indexOf('\\CELL', c)) {
      const cell = groupsAt(cells, c + 5, 1);
      if (!cell) break;
      parts.push(nativeToLatex(cell[0][0]));
      c = cell[1];
    }
    let line = parts.join(kind === 2 || kind === 8 ? ' & ' : ' ');
    // A row's own tag is set after it (a labelled table row is not drawn
    // by every browser).
    if (type === '2') line += '\\qquad(\\text{' + tag + '})';
    else if (type === '3') line += '\\qquad\\text{' + tag + '}';
    lines.push(line);
    i = next;
  }
  const body = lines.join(' \\\\ ');
  const environment = equationKinds[kind];
  return environment ? '\\begin{' + environment + '}' + body + '\\end{' + environment + '}' : body;
}

const matrixKinds = {p: 'pmatrix', b: 'bmatrix', B: 'Bmatrix', v: 'vmatrix', V: 'Vmatrix', m: 'matrix',
  s: 'smallmatrix', c: 'cases'};

// A matrix of the editor, \MATRIX[kind]{columns,rows}{position}\VR{..}..\HR{..}
// followed by its \CELL{..} cells, as a LaTeX environment; [text, index
// after it] or null.
function matrixLatex(text, i) {
  let kind = '';
  if (text[i] === '[') {
    const close = text.indexOf(']', i);
    if (close < 0) return null;
    kind = text.slice(i + 1, close);
    i = close + 1;
  }
  const head = groupsAt(text, i, 2);
  if (!head) return null;
  const [columns, rows] = head[0][0].split(',').map((n) => parseInt(n, 10) || 0);
  i = head[1];
  const aligns = [];
  while (text[i] === ' ') ++i;
  if (text.startsWith('\\VR', i)) {
    i += 3;
    for (let g = groupAt(text, i); g; g = groupAt(text, i)) {
      aligns.push((g[0].split(',')[2] || '').trim() || 'c');
      i = g[1];
    }
  }
  while (text[i] === ' ') ++i;
  if (text.startsWith('\\HR', i)) {
    const g = groupAt(text, i + 3);
    if (!g) return null;
    i = g[1];
  }
  const cells = [];
  while (cells.length < columns * rows) {
    while (text[i] === ' ') ++i;
    if (!text.startsWith('\\CELL', i)) return null;
    i += 5;
    // A cell spanning columns (\multicolumn, its count first among the
    // options) stands in the first of them; MathJax has no spanning cell,
    // so the others are left empty.
    let span = 1;
    if (text[i] === '[') {
      const close = text.indexOf(']', i);
      if (close < 0) return null;
      span = Math.max(1, parseInt(text.slice(i + 1, close).split(',')[0], 10) || 1);
      i = close + 1;
    }
    const g = groupAt(text, i);
    if (!g) return null;
    cells.push(nativeToLatex(g[0]));
    for (let more = 1; more < span && cells.length % columns !== 0; ++more) cells.push('');
    i = g[1];
  }
  const lines = [];
  for (let r = 0; r < rows; ++r) lines.push(cells.slice(r * columns, (r + 1) * columns).join(' & '));
  let environment = 'array';
  for (const letter of Object.keys(matrixKinds)) {
    if (kind.includes(letter)) {
      environment = matrixKinds[letter];
      break;
    }
  }
  const spec = environment === 'array' ? '{' + aligns.slice(0, columns).join('') + '}' : '';
  return ['\\begin{' + environment + '}' + spec + lines.join(' \\\\ ') + '\\end{' + environment + '}', i];
}

// A text box holding \verb (\hbox{\verb|a b|}): MathJax reads the box's
// text without \verb, so each verbatim piece stands beside the box's
// other text instead of in it. Other text comes back unchanged.
function verbatimOutOfTextBox(latex) {
  const box = /^\\(hbox|mbox|text|textrm|textnormal)\s*/.exec(latex);
  const group = box && groupAt(latex, box[0].length);
  if (!group || group[1] !== latex.length || !group[0].includes('\\verb')) return latex;
  // Each piece of the box's text must be whole groups on its own.
  const balanced = (t) => t.replace(/\\[{}]/g, '').split('{').length === t.replace(/\\[{}]/g, '').split('}').length;
  let out = '';
  let rest = group[0];
  for (let verb = /\\verb(\*?)([^A-Za-z*\s])/.exec(rest); verb; verb = /\\verb(\*?)([^A-Za-z*\s])/.exec(rest)) {
    const close = rest.indexOf(verb[2], verb.index + verb[0].length);
    if (close < 0) return latex;
    const before = rest.slice(0, verb.index);
    if (!balanced(before)) return latex;
    if (before) out += '\\' + box[1] + '{' + before + '}';
    // \verb* shows its blanks (MathJax has no starred form).
    const body = rest.slice(verb.index + verb[0].length, close);
    out += '\\verb' + verb[2] + (verb[1] ? body.replace(/ /g, '\u2423') : body) + verb[2];
    rest = rest.slice(close + 1);
  }
  if (!balanced(rest)) return latex;
  if (rest) out += '\\' + box[1] + '{' + rest + '}';
  return out;
}

// The editor's native markup in a formula rewritten as LaTeX; standard
// LaTeX passes through unchanged.
function nativeToLatex(text) {
  let out = '';
  for (let i = 0; i < text.length;) {
    if (text.startsWith('\\EQN', i) && !/[A-Za-z]/.test(text[i + 4] || '')) {
      const parsed = groupsAt(text, i + 4, 5);
      if (parsed) {
        const [[kind, , , , rows], next] = parsed;
        out += equationLatex(Number(kind), rows);
        i = next;
        continue;
      }
    }
    if (text.startsWith('\\QTR', i) && !/[A-Za-z]/.test(text[i + 4] || '')) {
      const parsed = groupsAt(text, i + 4, 2);
      if (parsed) {
        const [[name, run], next] = parsed;
        const font = runFonts[name];
        out += font ? '\\' + font + '{' + nativeToLatex(run) + '}' : '{' + nativeToLatex(run) + '}';
        i = next;
        continue;
      }
    }
    if (text.startsWith('\\MATRIX', i) && !/[A-Za-z]/.test(text[i + 7] || '')) {
      const matrix = matrixLatex(text, i + 7);
      if (matrix) {
        out += matrix[0];
        i = matrix[1];
        continue;
      }
    }
    if ((text.startsWith('\\Sb', i) || text.startsWith('\\Sp', i)) && !/[A-Za-z]/.test(text[i + 3] || '')) {
      // A stacked script, \Sb{\CELL{row}\CELL{row}..} (\Sp above), as
      // amsmath's \substack.
      let open = i + 3;
      while (text[open] === ' ') ++open;
      const g = groupAt(text, open);
      if (g) {
        const rows = [];
        for (let c = g[0].indexOf('\\CELL'); c >= 0; c = g[0].indexOf('\\CELL', c)) {
          const cell = groupsAt(g[0], c + 5, 1);
          if (!cell) break;
          rows.push(nativeToLatex(cell[0][0]));
          c = cell[1];
        }
        out += (text[i + 2] === 'b' ? '_' : '^') + '{\\substack{' + rows.join('\\\\') + '}}';
        i = g[1];
        continue;
      }
    }
    if (text.startsWith('\\QTO', i) && !/[A-Za-z]/.test(text[i + 4] || '')) {
      // A kept command: its LaTeX is the second group.
      const parsed = groupsAt(text, i + 4, 2);
      if (parsed && parsed[0][0].trim() === 'penalty') {
        // A kept \penalty leaves its number after the group: it sets nothing.
        i = parsed[1] + /^\s*[-+]?\d*/.exec(text.slice(parsed[1]))[0].length;
        continue;
      }
      if (parsed) {
        out += verbatimOutOfTextBox(nativeToLatex(parsed[0][1]));
        i = parsed[1];
        continue;
      }
    }
    if (text.startsWith('\\QCOM', i) && !/[A-Za-z]/.test(text[i + 5] || '')) {
      // A comment kept in the formula ("%" to the line's end) sets nothing.
      const parsed = groupsAt(text, i + 5, 2);
      if (parsed) {
        i = parsed[1];
        continue;
      }
    }
    const verbatim = /^\\QTv(s?)\{(\d+)\}\{/.exec(text.slice(i, i + 24));
    if (verbatim) {
      // Verbatim text (\verb in a formula), its length counted in bytes
      // (its braces need not pair): \verb with a delimiter it does not hold.
      const from = i + verbatim[0].length;
      let end = from;
      for (let bytes = 0; end < text.length && bytes < Number(verbatim[2]);) {
        const character = String.fromCodePoint(text.codePointAt(end));
        bytes += Buffer.byteLength(character);
        end += character.length;
      }
      if (text[end] === '}') {
        // \verb* shows its blanks (MathJax has no starred form).
        const body = verbatim[1] ? text.slice(from, end).replace(/ /g, '\u2423') : text.slice(from, end);
        const delimiter = [...'|!+=/:;"\'@#~-.,_'].find((d) => !body.includes(d));
        if (delimiter) {
          out += '\\verb' + delimiter + body + delimiter;
          i = end + 1;
          continue;
        }
      }
    }
    // TeX's penalty and italic correction set nothing.
    const nothing = /^(\\penalty\s*[-+]?\d+|\\\/)/.exec(text.slice(i, i + 24));
    if (nothing) {
      i += nothing[0].length;
      continue;
    }
    if (text.startsWith('\\U', i) && !/[A-Za-z]/.test(text[i + 2] || '')) {
      const parsed = groupsAt(text, i + 2, 1);
      if (parsed && /^[0-9A-Fa-f]+$/.test(parsed[0][0])) {
        out += String.fromCodePoint(parseInt(parsed[0][0], 16));
        i = parsed[1];
        continue;
      }
    }
    if (text[i] === '\\') {
      out += text.slice(i, i + 2);
      i += 2;
      continue;
    }
    out += text[i++];
  }
  return out;
}

function newDocument(extra) {
  const tex = new TeX({packages: ['lw-symbols'].concat(basePackages, extra), macros: editorMacros,
                       textmacros: {packages: textPackages},
                       formatError: (jax, err) => jax.formatError(err)});
  return mathjax.document('', {InputJax: tex});
}

// Answers of formulas that depend on nothing but the set-up and packages,
// kept for every caller of the process (a server's next run asks for most of
// its document's formulas again): keyed by the set-up, the packages, the
// kind and the formula; the encoded replies without their end. Emptied when
// it grows past kStoreLimit bytes.
const kStoreLimit = 32 << 20;
const store = new Map();
let storeBytes = 0;
// The set-ups and package lists met, each by a short number of its own.
const setups = new Map();
function setupNumber(text) {
  let n = setups.get(text);
  if (n === undefined) {
    n = setups.size;
    setups.set(text, n);
  }
  return n;
}
const kEntryEnd = Buffer.from('R 2000 0\n', 'latin1');

// A server makes the document of its next caller while it waits for one
// (with the packages every document has), so a run does not wait for it;
// it is used by nobody before.
let spareDocument = null;
function prepareSpare() {
  if (!spareDocument) spareDocument = newDocument([]);
}

// What one caller has set up: its packages and definitions (the MathJax
// document), the namespace prefix and options, and the bytes of a request
// not yet complete. A pipe has one caller; a server has one per
// connection, so callers never see each other's definitions or labels,
// while the code they run stays compiled and warm.
class Session {
  constructor() {
    this.doc = null;
    this.docPackages = null;
    this.prefix = 'mml:';
    this.options = [];
    this.setupText = '';
    this.storeKey = '';
    this.pending = Buffer.alloc(0);
    this.useDocument([]);
  }

  // The store's key of a formula in this session's set-up and packages.
  keyOf(kind, body) {
    if (!this.storeKey) this.storeKey = setupNumber(this.setupText + '\0' + this.docPackages) + ':';
    return this.storeKey + kind + body;
  }

  // The encoded replies of a formula, without their end.
  answer(body, display) {
    let replies;
    try {
      replies = this.convert(body, display);
    } catch (e) {
      replies = [[1000, Buffer.from(String(e && e.message || e), 'latin1')]];
    }
    return encodeReplies(replies);
  }

  // A formula of kind "i" or "d": from the store, or converted and kept.
  stored(body, kind) {
    const key = this.keyOf(kind, body);
    let bytes = store.get(key);
    if (bytes === undefined) {
      bytes = this.answer(body, kind === 'D');
      storeBytes += bytes.length + key.length;
      if (storeBytes > kStoreLimit) {
        store.clear();
        storeBytes = bytes.length + key.length;
      }
      store.set(key, bytes);
    }
    return bytes;
  }

  // The replies to "Q": what the store holds of each formula asked about.
  query(bytes) {
    const parts = [];
    for (let at = 0; at < bytes.length;) {
      const nl = bytes.indexOf(10, at);
      const m = nl < 0 ? null : /^([ID]) (\d+)$/.exec(bytes.subarray(at, nl).toString('latin1'));
      if (!m || nl + 1 + Number(m[2]) > bytes.length) break;
      const body = bytes.subarray(nl + 1, nl + 1 + Number(m[2])).toString('utf8');
      const found = store.get(this.keyOf(m[1], body));
      if (found !== undefined) parts.push(found);
      parts.push(kEntryEnd);
      at = nl + 1 + Number(m[2]);
    }
    parts.push(kEnd);
    return Buffer.concat(parts);
  }

  useDocument(extra) {
    const key = extra.join(',');
    if (this.doc && key === this.docPackages) return;
    if (key === '' && spareDocument) {
      this.doc = spareDocument;
      spareDocument = null;
    } else {
      this.doc = newDocument(extra);
    }
    this.docPackages = key;
    this.storeKey = '';
  }

  // Element names get the namespace prefix; text never holds a bare "<".
  addPrefix(xml) {
    const prefix = this.prefix;
    if (!prefix) return xml;
    return xml.replace(/<(\/?)([A-Za-z][\w.-]*)/g, (m, slash, name) => '<' + slash + prefix + name);
  }

  convert(text, display) {
    const source = nativeToLatex(stripDelimiters(text, display));
    const node = this.doc.convert(source, {display: display, end: STATE.CONVERT});
    const replies = [];
    let error = null;
    node.walkTree((n) => {
      if (!error && n.isKind && n.isKind('merror')) error = n.attributes.get('data-mjx-error') || 'TeX error';
    });
    let inner = node.childNodes.map((child) => visitor.visitTree(child)).join('');
    // One line per formula, without MathJax's own bookkeeping attributes.
    inner = inner.replace(/>\s*\n\s*</g, '><').replace(/ data-mjx-[\w-]+="[^"]*"/g, '')
      .replace(/ id="mjx-eqn[^"]*"/g, '');
    const undefinedName = /<mtext mathcolor="red">(\\[^<]*)<\/mtext>/.exec(inner);
    if (!error && undefinedName) error = 'Undefined control sequence ' + undefinedName[1];
    if (error) replies.push([1000, Buffer.from(String(error), 'latin1')]);
    replies.push([0, toBytes(this.addPrefix(inner))]);
    return replies;
  }

  // Takes bytes of requests and answers each complete one through write;
  // false on a malformed request (the caller is dropped).
  take(chunk, write) {
    this.pending = this.pending.length ? Buffer.concat([this.pending, chunk]) : chunk;
    let ok = true;
    for (;;) {
      const nl = this.pending.indexOf(10);
      if (nl < 0) break;
      const header = this.pending.subarray(0, nl).toString('latin1');
      const m = /^([OPIDidQ]) (\d+)$/.exec(header);
      if (!m) {
        ok = false;
        break;
      }
      const length = Number(m[2]);
      if (this.pending.length < nl + 1 + length) break;
      const bytes = this.pending.subarray(nl + 1, nl + 1 + length);
      this.pending = this.pending.subarray(nl + 1 + length);
      if (m[1] === 'Q') {
        write(this.query(bytes));
        continue;
      }
      const body = bytes.toString(m[1] === 'O' ? 'latin1' : 'utf8');
      if (m[1] === 'i' || m[1] === 'd') {
        write(Buffer.concat([this.stored(body, m[1].toUpperCase()), kEnd]));
      } else if (m[1] === 'P') {
        const extra = [];
        for (const name of body.split(',')) {
          const p = onRequest[name.trim()];
          if (p && !extra.includes(p)) extra.push(p);
        }
        this.useDocument(extra);
        write(encode([]));
      } else if (m[1] === 'O') {
        // The prefix argument wins; without it the option table's entry 3.
        // A first option "html" asks for MathML as an HTML page holds it:
        // elements without a namespace prefix.
        const lines = body.split('\n');
        this.setupText = body;
        this.storeKey = '';
        this.options = lines.slice(1);
        this.prefix = this.options[0] === 'html' ? '' : lines[0] || this.options[3] || '';
        write(encode([]));
      } else {
        write(Buffer.concat([this.answer(body, m[1] === 'D'), kEnd]));
      }
    }
    return ok;
  }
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

// The replies of one request, each as "R <code> <length>\n" + bytes;
// kEnd ends them.
function encodeReplies(replies) {
  const parts = [];
  for (const [code, bytes] of replies) {
    parts.push(Buffer.from('R ' + code + ' ' + bytes.length + '\n', 'latin1'), bytes);
  }
  return Buffer.concat(parts);
}
const kEnd = Buffer.from('E\n', 'latin1');

function encode(replies) {
  return Buffer.concat([encodeReplies(replies), kEnd]);
}

// The warm converter: a server on a local socket, one session per
// connection, that stays up until it has had no caller for `idleSeconds`.
// A fresh Node process converts about half as fast as one that has
// converted a few hundred formulas, so every run that finds the server up
// converts at the warm speed. The socket lies in a folder only its user
// can enter (the caller checks that before it connects or starts one).
// Once it listens the server writes "ready" to file descriptor 3, which
// its starter waits on.
function serve(path, idleSeconds) {
  const net = require('net');
  const fs = require('fs');
  let connections = 0;
  let idle = null;
  const server = net.createServer((socket) => {
    ++connections;
    if (idle) clearTimeout(idle);
    idle = null;
    const session = new Session();
    socket.on('data', (chunk) => {
      if (!session.take(chunk, (bytes) => socket.write(bytes))) socket.destroy();
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      if (--connections === 0) armIdle();
      setImmediate(prepareSpare);
    });
  });
  function armIdle() {
    idle = setTimeout(() => {
      server.close();
      process.exit(0);
    }, idleSeconds * 1000);
  }
  function ready() {
    try {
      fs.writeSync(3, 'ready\n');
      fs.closeSync(3);
    } catch (e) {
      // Started by hand, without a starter waiting.
    }
    armIdle();
    setImmediate(prepareSpare);
  }
  let tries = 0;
  server.on('error', (e) => {
    if (e.code !== 'EADDRINUSE' || ++tries > 1) process.exit(5);
    // Another server may own the name, or a dead one left its socket.
    const probe = net.connect(path);
    probe.on('connect', () => process.exit(0));
    probe.on('error', () => {
      try {
        fs.unlinkSync(path);
      } catch (err) {
        // gone meanwhile
      }
      server.listen(path, ready);
    });
  });
  server.listen(path, ready);
}

const defaultSession = new Session();

function main() {
  const at = process.argv.indexOf('--serve');
  if (at >= 0) {
    serve(process.argv[at + 1], Number(process.argv[at + 2]) || 300);
  } else {
    process.stdin.on('data', (chunk) => {
      if (!defaultSession.take(chunk, (bytes) => process.stdout.write(bytes))) {
        process.stderr.write('mlbridge: bad request header\n');
        process.exit(4);
      }
    });
    process.stdin.on('end', () => process.exit(0));
  }
}

if (building) {
  // A fresh process compiles each function of MathJax the first time a
  // formula runs it, a few milliseconds for each of a page's first
  // formulas: formulas of the common kinds are converted once now, in a
  // session thrown away, so the snapshot holds that code compiled. Every
  // caller still gets a document of its own.
  {
    const warm = new Session();
    const formulas = ['x_{1}^2 + \\frac{a}{b} - \\sqrt{y}', '\\int_0^1 f(t)\\,\\mathrm{d}t = \\sum_{k=1}^{n} k^2',
      '\\left(\\frac{\\partial u}{\\partial t}\\right) \\le \\left\\lVert \\hat{\\mathbf{r}} \\right\\rVert',
      '\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix} \\vec{v} = \\mathbb{R}^{n} \\overline{z} \\tilde{w}',
      '\\text{if } \\alpha \\in \\mathcal{A}, \\operatorname{tr} A \\to \\infty',
      '\\begin{aligned} a &= b \\\\ c &\\ne d \\end{aligned}'];
    for (const packages of [[], ['physics']]) {
      warm.useDocument(packages);
      for (const formula of formulas) {
        warm.answer(formula, false);
        warm.answer(formula, true);
      }
    }
  }
  // The first caller's document is made now, into the snapshot.
  prepareSpare();
  require('v8').startupSnapshot.setDeserializeMainFunction(() => {
    // Started from the snapshot: the script named first must be the one it
    // was made from, with the same packages installed.
    if (!snapshotOf || madeFrom(process.argv[1] || '') !== snapshotOf) {
      process.stderr.write('mlbridge: the start-up snapshot was made from another converter\n');
      process.exit(6);
    }
    main();
  });
} else if (require.main === module) {
  main();
} else {
  // Required as a module (the benchmark's MathJax-alone baseline): the same
  // conversion, without the pipe.
  module.exports = {
    convert: (text, display) => defaultSession.convert(text, display),
    useDocument: (extra) => defaultSession.useDocument(extra),
  };
}
