// A combo box filled from a list resource: RCDATA of zero-terminated texts
// each followed by a 16-bit value, ended by an empty text.
#pragma once

class QComboBox;

// Adds each entry's text to the combo with its value as the item's data, up
// to the empty text. False when the resource is missing.
bool FillComboFromRcData(QComboBox& combo, unsigned resourceId);
