#pragma once

#include <string>

class FileTypeList;

// The export types a web export configuration adds: each line of the
// [ExportFileTypes] section of "webemit.cfg" in the folder is one file-type
// entry; one already in the list is not added twice. A missing file or
// section adds nothing. The number of entries added.
int AddConfiguredExportTypes(FileTypeList& list, const std::string& folder);
