// EngineSettings: the settings database as the computation layer reads it
// (sections 953, 964 and 980). The application installs one; without it
// every value reads as absent.
#pragma once

#include <cstdint>

class TextString;

class EngineSettings {
public:
    virtual ~EngineSettings();
    virtual bool GetInt(int section, int key, std::int32_t& out) = 0;
    virtual bool GetText(int section, int key, TextString& out) = 0;
    // The program folder (folder id 10002) and the transcript folder (10003).
    virtual TextString ProgramFolder() = 0;
    virtual TextString TranscriptFolder() = 0;
};
