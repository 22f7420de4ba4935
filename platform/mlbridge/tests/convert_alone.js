// The converter's own function in one process, every formula converted
// afresh and in order: the answers the library must reproduce.
//   node convert_alone.js <mlbridge.js> <formulas file, one a line; "D " before a display>
// Prints one line a formula: "<code>:<text>|" for each reply.
'use strict';
const fs = require('fs');
const [script, file] = process.argv.slice(2);
const {convert} = require(script);
for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
  if (!line) continue;
  const display = line.startsWith('D ');
  const replies = convert(display ? line.slice(2) : line, display);
  process.stdout.write(replies.map(([code, bytes]) => code + ':' + bytes.toString('latin1') + '|').join('') + '\n');
}
