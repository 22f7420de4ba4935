// The switches of the document manager's command line, one record for the
// whole process: filled once at the start, read by the operations.
#pragma once

#include "FileSpec.h"

namespace steward {

struct BatchOptions {
    bool quiet = false;
    bool listOnly = false;
    bool omitPictures = false;
    bool omitMacrosAndStyles = true;
    bool flat = false;
    bool relativeReferences = false;
    bool readOnly = false;
    bool overwrite = false;
    bool plotPicturesOnly = false;
    bool unwrap = false;
    bool wrap = false;
    FileSpec document;
    FileSpec output;
    FileSpec documentFolder;
    FileSpec macroFolder;
    FileSpec styleFolder;
    FileSpec listFile;
};

// The process's record (defaults until the command line is read).
inline BatchOptions& Options()
{
    static BatchOptions options;
    return options;
}

}  // namespace steward
