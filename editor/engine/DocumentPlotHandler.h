// The document plot handler of an engine kind: the object through which
// documents and plot objects tell the engine side about the plot files an
// engine keeps beside documents. An engine kind has at most one; the
// handler is made above this layer and registered here by kind.
#pragma once

#include <cstdint>
#include <string>

class DocumentGraphics;

class DocumentPlotHandler {
public:
    explicit DocumentPlotHandler(int engineKind) : engineKind_(engineKind) {}
    virtual ~DocumentPlotHandler();
    int EngineKind() const { return engineKind_; }

    // A plot's file key read with a document: an alias is rehomed into the
    // document's store, a path becomes a new entry there; key becomes the
    // document-wide key.
    virtual bool ResolvePlotKey(int engineKind, std::string& key, bool isAlias, DocumentGraphics* document) = 0;
    // Clears the key's working file; true when the entry existed.
    virtual bool ReleaseWorkingFile(int engineKind, const std::string& key) = 0;
    // While another engine kind runs, the working file is parked / back.
    virtual void ParkWorkingFile(int currentKind, std::string& key) = 0;
    virtual void UnparkWorkingFile(int currentKind, std::string& key) = 0;
    virtual bool CreateStore(int engineKind, DocumentGraphics* graphics, const std::string& documentPath, int documentKind) = 0;
    virtual void DeleteStore(int engineKind, DocumentGraphics* graphics) = 0;
    // What the document writes for the plot's file.
    virtual std::string PathTextForKey(std::string& key, bool& copied) = 0;
    // The working file as a document's text names it: relative to the
    // document's folder when it lies there, else the full path; empty for
    // an unknown key.
    virtual std::string DocumentPathText(const std::string& key) = 0;
    virtual bool WorkingFileTime(const std::string& key, std::int64_t& time) = 0;
    virtual bool EditCopyTime(const std::string& key, std::int64_t& time) = 0;

private:
    int engineKind_;
};

// The handler of an engine kind (null: none); handlers live to the end of
// the program.
DocumentPlotHandler* GetDocumentPlotHandler(int engineKind);
void SetDocumentPlotHandler(int engineKind, DocumentPlotHandler* handler);
