// What the running program installs for the layers below it at start-up,
// in one place: the node makers of every node kind the model reads, and the
// document file's factories (paragraph parts for the editing executor, form
// fields). The round-trip program installs the same, so that both read and
// write documents alike.
#pragma once

// The node makers of every text, mathematics and grid kind. Further kinds
// register here too, one line each.
void RegisterStartupNodeMakers();

// The document file's factories: parts handed to the editing executor and
// the form-field registry.
void InstallDocumentFactories();
void RemoveDocumentFactories();

// The view's lexicon pass loads the spelling lexicon library through the
// document layer's client.
void InstallLexiconLoader();

class IniDbase;

// The export settings of saves for typesetting and of exports are read from
// the program's settings (null: none, every value at its default).
void InstallExportSettings(IniDbase* settings);
// Plot colours find the user's colour names, and the plot lighting the
// user's schemes, in these settings (null: no names).
void InstallPlotSettings(IniDbase* settings);
