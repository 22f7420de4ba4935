// The baseline of the mathprep benchmark: MathJax alone, warm, in one Node
// process, converting the same formulas with the converter's own function.
//   node mathjax_alone.js <mlbridge.js> <formulas file, one per line> <passes>
// Prints the milliseconds per formula of the timed passes.
'use strict';
const fs = require('fs');
const [script, file, passesText] = process.argv.slice(2);
const {convert} = require(script);
const formulas = fs.readFileSync(file, 'utf8').split('\n').filter((l) => l.length > 0);
const passes = Number(passesText) || 3;
for (const f of formulas) convert(f, false);  // warm up
const start = process.hrtime.bigint();
for (let p = 0; p < passes; ++p) for (const f of formulas) convert(f, false);
const ns = Number(process.hrtime.bigint() - start);
process.stdout.write(String(ns / 1e6 / (passes * formulas.length)) + '\n');
