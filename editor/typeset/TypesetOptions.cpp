/*
 * Keeps the print, preview and formatter lists loaded from the settings and ties an option set's
 * DVI and PDF choices to records by id. The ids are both the storage instances of the records and
 * the values of the choices, so SaveList rewrites a list and its choices together.
 */
#include "TypesetOptions.h"

#include <cstdlib>

#include "TypesetStrings.h"

namespace lw::typeset {

TypesetOptions::TypesetOptions(PassSettings& settings, int optionSet)
    : settings_(settings), set_(optionSet), print_(kPrintPass, &settings), preview_(kPreviewPass, &settings),
      formatter_(kFormatterPass, &settings)
{
    print_.Load();
    preview_.Load();
    formatter_.Load();
}

TypesetPassList& TypesetOptions::List(int kind) { return kind == kPrintPass ? print_ : kind == kPreviewPass ? preview_ : formatter_; }

int TypesetOptions::Choice(int kind, bool pdf)
{
    // Each set takes two neighbouring keys, DVI first: set 1 with PDF gives offset 3, so its
    // preview choice is at key 865.
    const int offset = 2 * set_ + (pdf ? 1 : 0);
    std::string value;
    switch (kind) {
    case kPreviewPass: settings_.Read(861, 862 + offset, 0, value); return std::atoi(value.c_str());
    case kPrintPass: settings_.Read(887, 888 + offset, 0, value); return std::atoi(value.c_str());
    default: {
        if (!settings_.Read(824, 825 + offset, 1, value)) return 0;
        const std::size_t comma = value.find(',');
        return comma == std::string::npos ? 0 : std::atoi(value.c_str() + comma + 1);
    }
    }
}

void TypesetOptions::SaveList(int kind, int dviId, int pdfId)
{
    TypesetPassList& list = List(kind);
    // Looked up before the renumbering, because afterwards the same ids may belong to other
    // records.
    TypesetPass* chosen[2] = {list.Find(dviId), list.Find(pdfId)};
    int id = 1;
    for (auto& record : list.Records()) record->SetId(id++);
    int section = 0, key = 0;
    StorageKeys(kind, section, key);
    // Without this, a list that got shorter would leave old records behind the new ones.
    settings_.DeleteAll(section, key);
    for (auto& record : list.Records()) record->Save(section, key);
    for (int pdf = 0; pdf < 2; ++pdf) {
        if (chosen[pdf] == nullptr) continue;
        const int offset = 2 * set_ + pdf;
        const std::string newId = std::to_string(chosen[pdf]->Id());
        if (kind == kPreviewPass) {
            settings_.Write(861, 862 + offset, 0, newId);
        } else if (kind == kPrintPass) {
            std::string value;
            settings_.Read(887, 888 + offset, 0, value);
            // The text from the first comma on is kept: "2,x" with new id 5 becomes "5,x".
            const std::size_t comma = value.find(',');
            settings_.Write(887, 888 + offset, 0, newId + (comma == std::string::npos ? "" : value.substr(comma)));
        } else {
            // Built from UiText(4625), not from the stored value; the new id becomes its second
            // comma part, which Choice reads.
            std::string value = UiText(4625);
            const std::size_t comma = value.find(',');
            if (comma == std::string::npos) {
                value += "," + newId;
            } else {
                const std::size_t next = value.find(',', comma + 1);
                value.replace(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1, newId);
            }
            settings_.Write(824, 825 + offset, 1, value);
        }
    }
}

}  // namespace lw::typeset
