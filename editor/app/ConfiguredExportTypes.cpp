// Apart from the document commands, so that a program that only exports
// (the export driver) links it without the application object.
#include "ConfiguredExportTypes.h"

#include <fstream>

#include "FileTypeList.h"

int AddConfiguredExportTypes(FileTypeList& list, const std::string& folder)
{
    std::ifstream in(folder + (folder.empty() || folder.back() == '/' ? "" : "/") + "webemit.cfg");
    int added = 0;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        line.erase(0, start);
        if (line.front() == '[') {
            inSection = TextString(line.c_str()).CompareNoCase("[ExportFileTypes]") == 0;
            continue;
        }
        if (!inSection || line.front() == ';') continue;
        const int before = list.Count();
        list.Add(FileType(TextString(line.c_str()), 0), false);
        added += list.Count() - before;
    }
    return added;
}
