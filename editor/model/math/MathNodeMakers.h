// The makers of the mathematics node kinds of this folder (scripts,
// operators, decorations), registered with the node factory in one call at
// start (and by tests and tools that read paragraphs).
#pragma once

void RegisterMathNodeMakers();
