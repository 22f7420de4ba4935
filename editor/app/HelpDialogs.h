// Two small dialogs of the application's commands: Open Location (a typed
// file name or internet address, with the locations typed before) and
// Search Help (a word of the help documents' index, then one of its
// topics).
#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class IniDbase;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class COpenLocationDlg : public QDialog {
public:
    static constexpr unsigned kLocation = 6136;

    // The earlier locations come from the settings, most recent first; OK
    // writes them back with the new one on top.
    COpenLocationDlg(QWidget* parent, IniDbase* settings);
    // The accepted location, blanks at both ends removed.
    const std::string& Location() const { return location_; }
    QComboBox* Combo() const { return combo_; }
    QPushButton* OkButton() const { return ok_; }

    void accept() override;

private:
    void UpdateOk();

    IniDbase* settings_;
    QComboBox* combo_ = nullptr;
    QPushButton* ok_ = nullptr;
    int limit_ = 10;
    std::string location_;
};

// The index of the help documents: keyword -> its topics (title, target)
// in file order; keywords in plain byte order.
using HelpIndex = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;
// Markup of a line to plain text of at most limit characters.
using HelpTextConverter = std::function<std::string(const std::string& markup, int limit)>;

// Reads an index file: a line that does not begin with a blank names a
// keyword; the lines after it that begin with a blank are its topics,
// "title,%target" (the first comma followed by "%" ends the title; a line
// without one is skipped). False when the file cannot be read.
bool LoadHelpIndex(const std::string& path, const HelpTextConverter& convert, HelpIndex& index);

class CHelpIndexDlg : public QDialog {
public:
    static constexpr unsigned kSearch = 6038;
    static constexpr unsigned kKeywords = 6064;
    static constexpr unsigned kTopics = 6065;

    // searchText: the word to look for first (empty: the keyword chosen
    // last time).
    CHelpIndexDlg(QWidget* parent, IniDbase* settings, HelpIndex index, const std::string& searchText);
    // The chosen topic's target (empty when none was chosen).
    const std::string& Target() const { return target_; }
    QLineEdit* Search() const { return search_; }
    QListWidget* Keywords() const { return keywords_; }
    QListWidget* Topics() const { return topics_; }
    QPushButton* OkButton() const { return ok_; }

    void accept() override;

private:
    void SearchChanged(const QString& text);
    void KeywordChanged();

    IniDbase* settings_;
    HelpIndex index_;
    QLineEdit* search_ = nullptr;
    QListWidget* keywords_ = nullptr;
    QListWidget* topics_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::string target_;
};
