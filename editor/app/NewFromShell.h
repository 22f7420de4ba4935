// The File New dialog: a category of the shells folder, then one of its
// shell documents; the choice is remembered relative to the folder.
#pragma once

#include <vector>

#include <QDialog>

#include "FileSpec.h"
#include "TextString.h"

class IniDbase;
class QListWidget;

// The category folders of a shells folder (in the folder's order) that
// hold ".shl" files at any depth, each with those files; shells lying in
// the folder itself are not offered.
struct ShellCategory {
    TextString name;
    std::vector<FileSpec> shells;
};
std::vector<ShellCategory> BuildShellMap(const FileSpec& root);

class NewFromShellDialog : public QDialog {
public:
    // root: the shells folder; the settings keep the last choice.
    NewFromShellDialog(QWidget* parent, IniDbase& settings, const FileSpec& root);
    // Runs the dialog; true with the chosen shell (empty when none was
    // selected). No shells: the warning, and false at once.
    bool Choose(FileSpec& chosen);
    QListWidget* Categories() const { return categories_; }
    QListWidget* Shells() const { return shells_; }

private:
    void FillShellList(int category);
    void Accept();

    IniDbase& settings_;
    FileSpec root_;
    std::vector<ShellCategory> map_;
    FileSpec chosen_;
    QListWidget* categories_;
    QListWidget* shells_;
};
