// The makers of the text node kinds, registered with the node factory in
// one call at start (and by tests and tools that read paragraphs).
#pragma once

void RegisterTextNodeMakers();
