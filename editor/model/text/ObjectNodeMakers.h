// The makers of the inline object kinds (links, targets, labels, TeX
// objects, index entries, notes and form fields), registered with the node
// factory in one call.
#pragma once

void RegisterObjectNodeMakers();
