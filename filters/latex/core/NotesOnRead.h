// Notes, front matter and document commands on read: footnotes, margin and
// custom notes become nested paragraph groups gathered into one token;
// front-matter commands are collected into the front-matter list instead of
// the body; tag selection, child-document defaults, the bibliography, body
// definitions and bold text are handled here too.
#pragma once

// Registers the actions of these classes with the construct dispatch
// (64-68, 69-84, 85-90, 98, 107, 40, 44).
void InstallNoteActions();
