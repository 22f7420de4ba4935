// The typesetting options: the three pass lists (print, preview,
// formatter) shared by both option sets, and the choice of each set and
// output kind, as the options sheet loads and saves them.
#pragma once

#include "TypesetPassList.h"

namespace lw::typeset {

class TypesetOptions {
public:
    TypesetOptions(PassSettings& settings, int optionSet);

    TypesetPassList& List(int kind);
    // The chosen record id of a kind for an output kind of this set; 0 when
    // none is stored.
    int Choice(int kind, bool pdf);
    // Saves a list whose pages changed: renumbers its records 1..n in list
    // order, rewrites every stored value of its key, and stores the new ids
    // of the records that were chosen (dviId, pdfId: ids before the
    // renumbering; a choice whose record is gone is not written).
    void SaveList(int kind, int dviId, int pdfId);

private:
    PassSettings& settings_;
    int set_;
    TypesetPassList print_, preview_, formatter_;
};

}  // namespace lw::typeset
