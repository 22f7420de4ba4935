// What the view's commands share: the settings they remember (read and
// written through the program's settings database) and files written
// whole, through a temporary file put in place at the end.
#pragma once

#include <string>

class CommandSettings;

namespace viewfiles {

int ReadInt(int section, int key, int fallback);
void WriteInt(int section, int key, int value);
std::string ReadText(int section, int key);
void WriteText(int section, int key, const std::string& text);
// The same settings for the records of the editing layer (the default
// frame).
CommandSettings& RecordSettings();

// Writes the bytes into temporary (beside path), then renames it to path:
// on failure the temporary file goes and path stays as it was.
bool WriteWhole(const std::string& path, const std::string& temporary, const std::string& bytes);

}  // namespace viewfiles
