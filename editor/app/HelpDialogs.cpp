/*
 * Builds a dialog for typing or picking a location and one for finding a help topic by keyword,
 * and reads the index file the second one works from. The location dialog fills its list from
 * stored instances, and its accept moves the accepted text to the top before storing the list
 * again. In the help dialog, control runs in a chain: search text selects a keyword row, that row
 * fills the topic list, and a current topic enables OK. Settings may be null in both; nothing is
 * then remembered.
 */
#include "HelpDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>

#include "AsciiText.h"
#include "DialogHelpers.h"
#include "settings/IniDbase.h"
#include "settings/IniKey.h"
#include "settings/RegistryStore.h"
#include "DialogIds.h"

namespace {

constexpr int kLimitSection = 1282, kLimitKey = 1283;
constexpr int kHistorySection = 1284, kHistoryKey = 1285;
constexpr int kIndexSection = 1265, kLastKeyword = 1266;
constexpr int kRead = RegistryStore::kHiveUserThenMachine;
constexpr int kWrite = RegistryStore::kHiveUser;
// Passed to the converter for keywords and topic titles but not for targets. Keywords that convert
// to the same text share one index entry.
constexpr int kTextLimit = 80;

QString Q(const std::string& text) { return QString::fromUtf8(text.c_str()); }

// The connection names QDialog::accept, but accept is virtual, so OK runs the override of the
// dialog passed in. The button handed back lets the caller enable and disable it.
QDialogButtonBox* OkCancel(QDialog* dialog, QPushButton*& ok)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The stored locations in instance order (empty ones included).
std::vector<std::string> StoredLocations(IniDbase& settings)
{
    std::vector<std::string> stored;
    std::unique_ptr<InstanceSet> set = settings.CollectInstances(IniKey(kHistorySection, 0), IniKey(kHistorySection, kHistoryKey));
    if (!set) return stored;
    // The current instance is read before stepping to the next, so the first one is not skipped.
    // An instance that cannot be read is left out.
    do {
        TextString text;
        if (settings.ReadInstance(*set, text)) stored.emplace_back(text.c_str());
    } while (settings.NextInstance(*set) == IniDbase::kInstanceFound);
    settings.FreeInstances(set);
    return stored;
}

std::string Trimmed(const std::string& text) { return asciitext::Trimmed(text, " \t"); }

}  // namespace

COpenLocationDlg::COpenLocationDlg(QWidget* parent, IniDbase* settings) : QDialog(parent), settings_(settings)
{
    const DialogTexts texts(dialogid::kOpenLocationDlg);
    setWindowTitle(Q(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QString::number(kLocation));
    combo_->setEditable(true);
    // Enter in the edit field must not add an item by itself; accept inserts the trimmed text at
    // the position it needs.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMinimumWidth(420);
    column->addWidget(texts.MakeLabel(6137, this, combo_));
    column->addWidget(combo_);
    column->addWidget(OkCancel(this, ok_));
    ok_->setEnabled(false);
    if (settings_) {
        if (!settings_->GetInt(kLimitSection, kLimitKey, limit_, kRead)) limit_ = 10;
        // A negative stored limit, say -3, becomes 0: no location is listed then, and accept
        // writes none.
        limit_ = std::max(limit_, 0);
        bool beyond = false;
        for (const std::string& location : StoredLocations(*settings_)) {
            if (location.empty()) continue;
            if (combo_->count() >= limit_) {
                beyond = true;
                break;
            }
            combo_->addItem(Q(location));
        }
        // More than may be kept: the list goes, and OK writes back the
        // ones shown.
        if (beyond) settings_->DeleteInstances(IniKey(kHistorySection, 0), IniKey(kHistorySection, kHistoryKey));
    }
    combo_->setCurrentIndex(combo_->count() > 0 ? 0 : -1);
    // The index was set before the signals below are connected, so the first state of OK has to be
    // worked out here.
    UpdateOk();
    connect(combo_, &QComboBox::editTextChanged, this, [this] { UpdateOk(); });
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });
}

void COpenLocationDlg::UpdateOk() { ok_->setEnabled(!combo_->currentText().isEmpty()); }

void COpenLocationDlg::accept()
{
    // Taken before the list is touched, because removing the current item can change the edit
    // text.
    const std::string typed = combo_->currentText().toStdString();
    if (typed.empty()) return;
    location_ = Trimmed(typed);
    const int found = combo_->findText(Q(location_), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found == 0) {
        QDialog::accept();
        return;
    }
    // Removing the old entry first keeps the list free of duplicates: with A, B, C listed and C
    // accepted, found is 2 and the list becomes C, A, B.
    if (found > 0) combo_->removeItem(found);
    combo_->insertItem(0, Q(location_));
    if (settings_) {
        // All instances go before the new ones are written from 1 upward, so none is left over
        // from a longer list. With a limit of 10 and 11 items after the insert, the last item is
        // dropped.
        settings_->DeleteInstances(IniKey(kHistorySection, 0), IniKey(kHistorySection, kHistoryKey));
        for (int i = 0; i < std::min(limit_, combo_->count()); ++i) {
            IniKey key(kHistorySection, kHistoryKey);
            key.SetPart(IniKey::kKey, nullptr, i + 1);
            settings_->WriteKey(key, TextString(combo_->itemText(i).toUtf8().constData()), kWrite);
        }
    }
    QDialog::accept();
}

bool LoadHelpIndex(const std::string& path, const HelpTextConverter& convert, HelpIndex& index)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    // Stays at end() until the first keyword, so topic lines before it are dropped. Inserting into
    // a map leaves its iterators valid, which lets this one be kept across lines.
    HelpIndex::iterator keyword = index.end();
    while (std::getline(in, line)) {
        // The stream is binary, so the carriage return of a CR LF line end has to be removed by
        // hand.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] != ' ' && line[0] != '\t') {
            // A keyword seen before yields its existing entry, and the topics that follow are
            // appended to it.
            keyword = index.try_emplace(convert(line, kTextLimit)).first;
            continue;
        }
        if (keyword == index.end()) continue;
        const std::size_t comma = line.find(",%");
        if (comma == std::string::npos) continue;
        // For " Tables,%tbl" the comma is at 7: the title is the 6 characters from 1, "Tables",
        // and the target is "%tbl", with its percent sign. Only one leading blank is cut off here.
        keyword->second.emplace_back(convert(line.substr(1, comma - 1), kTextLimit), line.substr(comma + 1));
    }
    return true;
}

CHelpIndexDlg::CHelpIndexDlg(QWidget* parent, IniDbase* settings, HelpIndex index, const std::string& searchText)
    : QDialog(parent), settings_(settings), index_(std::move(index))
{
    const DialogTexts texts(dialogid::kHelpIndexDlg);
    setWindowTitle(Q(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QString::number(kSearch));
    keywords_ = new QListWidget(this);
    keywords_->setObjectName(QString::number(kKeywords));
    topics_ = new QListWidget(this);
    topics_->setObjectName(QString::number(kTopics));
    column->addWidget(texts.MakeLabel(6039, this, search_));
    column->addWidget(search_);
    column->addWidget(keywords_, 2);
    column->addWidget(texts.MakeLabel(6066, this, topics_));
    column->addWidget(topics_, 1);
    column->addWidget(OkCancel(this, ok_));
    ok_->setEnabled(false);
    resize(420, 440);
    for (const auto& entry : index_) keywords_->addItem(Q(entry.first));
    connect(search_, &QLineEdit::textChanged, this, &CHelpIndexDlg::SearchChanged);
    connect(keywords_, &QListWidget::currentRowChanged, this, [this] { KeywordChanged(); });
    connect(topics_, &QListWidget::currentRowChanged, this, [this] {
        QListWidgetItem* topic = topics_->currentItem();
        // A topic with an empty title can be listed but does not enable OK.
        ok_->setEnabled(topic && !topic->text().isEmpty());
    });
    connect(topics_, &QListWidget::itemDoubleClicked, this, [this] {
        if (ok_->isEnabled()) accept();
    });
    std::string first = searchText;
    if (first.empty() && settings_) {
        TextString last;
        if (settings_->GetString(kIndexSection, kLastKeyword, last, kRead)) first = last.c_str();
    }
    // Must come after the keywords are added and the signals connected: setting the text runs
    // SearchChanged, which selects the first keyword and so fills the topics.
    search_->setText(Q(first));
    search_->setFocus();
}

// Selects the first keyword that begins with the text, ignoring case. Rows are in byte order, so
// "ta" finds "Table" before "tab". With empty text or no match the selection stays as it was.
void CHelpIndexDlg::SearchChanged(const QString& text)
{
    if (text.isEmpty()) return;
    for (int row = 0; row < keywords_->count(); ++row) {
        if (keywords_->item(row)->text().startsWith(text, Qt::CaseInsensitive)) {
            keywords_->setCurrentRow(row);
            keywords_->scrollToItem(keywords_->item(row));
            return;
        }
    }
}

void CHelpIndexDlg::KeywordChanged()
{
    topics_->clear();
    ok_->setEnabled(false);
    QListWidgetItem* item = keywords_->currentItem();
    if (!item) return;
    // The row's text converts back to the UTF-8 key it was made from, so it serves as the lookup
    // key.
    const auto found = index_.find(item->text().toStdString());
    if (found == index_.end()) return;
    for (const auto& topic : found->second) topics_->addItem(Q(topic.first));
}

void CHelpIndexDlg::accept()
{
    QListWidgetItem* keyword = keywords_->currentItem();
    QListWidgetItem* topic = topics_->currentItem();
    target_.clear();
    // The keyword is remembered even when no topic is chosen; the constructor looks for it next
    // time if it gets no search text.
    if (keyword && settings_) settings_->WriteString(kIndexSection, kLastKeyword, TextString(keyword->text().toUtf8().constData()), kWrite);
    if (keyword && topic) {
        const auto found = index_.find(keyword->text().toStdString());
        if (found != index_.end())
            for (const auto& entry : found->second)
                if (entry.first == topic->text().toStdString()) {
                    target_ = entry.second;
                    break;
                }
    }
    QDialog::accept();
}
