#include "BibDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "AppAlerts.h"
#include "AppResources.h"
#include "AsciiText.h"
#include "AutoSubstDialog.h"
#include "DialogHelpers.h"
#include "DocumentProperties.h"
#include "EngineRequest.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "SpinEdit.h"
#include "TextString.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

constexpr int kReadChoice = RegistryStore::kHiveUserThenMachine, kWriteChoice = RegistryStore::kHiveUser;
constexpr int kWholeNumberUnit = 5;

// What the browser offers when the settings name nothing: the entry types
// and fields of BibTeX's standard styles.
constexpr const char* kStandardTypes =
    "article,book,booklet,conference,inbook,incollection,inproceedings,manual,mastersthesis,misc,phdthesis,proceedings,techreport,"
    "unpublished";
constexpr const char* kStandardFields =
    "author,title,year,journal,booktitle,editor,publisher,school,institution,organization,series,volume,number,pages,month,note,key";

std::vector<std::string> SplitCommas(const std::string& text, bool stopAtEmpty)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string item = text.substr(start, comma - start);
        if (item.empty() && stopAtEmpty) break;
        items.push_back(item);
        start = comma + 1;
    }
    if (!items.empty() && items.back().empty() && !stopAtEmpty) items.pop_back();
    return items;
}

std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += ',';
        text += item;
    }
    return text;
}

std::string Trimmed(const std::string& text) { return asciitext::Trimmed(text, asciitext::kWhiteSpace); }

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string ResString(unsigned id)
{
    char buffer[256] = {};
    if (LoadResString(GetAppResourceHandle(), id, buffer, static_cast<int>(sizeof buffer)) <= 0) return std::string();
    return buffer;
}

// A printf format of the templates filled with texts or numbers.
template <class... Args> std::string Formatted(const std::string& format, Args... args)
{
    char buffer[1200] = {};
    std::snprintf(buffer, sizeof buffer, format.c_str(), args...);
    return buffer;
}

// Builds a template's controls on the dialog; its caption is returned.
std::string BuildFromTemplate(QDialog& dialog, unsigned templateId)
{
    afx::DialogTemplate layout;
    if (!afx::LoadDialogTemplate(GetAppResourceHandle(), templateId, layout)) return std::string();
    dialog.resize(afx::BuildDialogControls(layout, &dialog));
    dialog.setFixedSize(dialog.size());
    if (auto* ok = qobject_cast<QPushButton*>(afx::GetDlgItem(&dialog, 1)))
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (auto* cancel = qobject_cast<QPushButton*>(afx::GetDlgItem(&dialog, 2)))
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return layout.caption;
}

template <class W> W* Item(const QWidget* dialog, unsigned id)
{
    return qobject_cast<W*>(afx::GetDlgItem(const_cast<QWidget*>(dialog), id));
}

// The first item beginning with text, ignoring case; -1 when none.
int FindPrefix(const QListWidget& list, const std::string& text)
{
    const QString prefix = QString::fromStdString(text);
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->text().startsWith(prefix, Qt::CaseInsensitive)) return i;
    return -1;
}

void FillList(QListWidget& list, const std::vector<std::string>& items)
{
    for (const std::string& item : items) list.addItem(QString::fromStdString(item));
}

}  // namespace

// ---- Settings and folders ---------------------------------------------------------

int bib::DocumentScheme(const DocumentProperties* properties)
{
    const void* data = nullptr;
    int length = 0, kind = 0;
    if (!properties || !properties->GetSlot(kSchemeSlot, data, length, kind)) return -1;
    if (kind == DocumentProperties::kKindNumber || kind == DocumentProperties::kKindValue)
        return static_cast<int>(reinterpret_cast<std::uintptr_t>(data));
    TextString text;
    if (properties->GetSlotString(kSchemeSlot, text) && !text.IsEmpty()) return std::atoi(text.c_str());
    return -1;
}

std::string bib::ReadSetting(IniDbase* settings, int section, int key)
{
    TextString text;
    if (!settings || !settings->GetString(section, key, text, kReadChoice)) return std::string();
    return text.c_str();
}

void bib::WriteSetting(IniDbase* settings, int section, int key, const std::string& text)
{
    if (settings) settings->WriteString(section, key, TextString(text.c_str()), kWriteChoice);
}

std::string bib::DatabaseFolder(IniDbase* settings, int& scheme)
{
    if (scheme == 3) {
        const std::string folder = ReadSetting(settings, kFolderSection, 667);
        if (!folder.empty()) return folder;
        scheme = 2;
    }
    return ReadSetting(settings, kFolderSection, 660);
}

std::string bib::StyleFolder(IniDbase* settings, int scheme) { return ReadSetting(settings, kFolderSection, scheme == 3 ? 666 : 659); }

std::vector<std::string> bib::FolderFiles(const std::string& folder, const std::string& extension, bool strip)
{
    std::vector<std::string> names;
    if (folder.empty() || extension.empty()) return names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const std::string name = it->path().filename().string();
        if (name.size() <= extension.size() || !SameIgnoringCase(name.substr(name.size() - extension.size()), extension)) continue;
        names.push_back(strip ? name.substr(0, name.size() - extension.size()) : name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> bib::OfferedTypes(IniDbase* settings, int scheme)
{
    std::string text = ReadSetting(settings, kFolderSection, scheme == 3 ? 669 : 662);
    if (text.empty()) text = kStandardTypes;
    return SplitCommas(text, true);
}

std::vector<std::string> bib::OfferedFields(IniDbase* settings, int scheme)
{
    std::string text = ReadSetting(settings, kFolderSection, scheme == 3 ? 670 : 663);
    if (text.empty()) text = kStandardFields;
    return SplitCommas(text, true);
}

namespace {

// The search setting: field, text, case ("1" or "0"); a never-written
// setting shows the authors of every entry.
std::vector<std::string> SearchParts(IniDbase* settings)
{
    TextString stored;
    std::string text = "author,,0";
    if (settings && settings->ReadValue(IniKey(bib::kBrowserSection, bib::kSearchKey), stored, kReadChoice)) text = stored.c_str();
    std::vector<std::string> parts = SplitCommas(text, false);
    parts.resize(3);
    return parts;
}

std::string ListedTypes(IniDbase* settings)
{
    TextString stored;
    if (settings && settings->ReadValue(IniKey(bib::kBrowserSection, bib::kTypesKey), stored, kReadChoice)) return stored.c_str();
    return kStandardTypes;
}

}  // namespace

BibFilter bib::FilterOf(IniDbase* settings)
{
    BibFilter filter;
    filter.types = SplitCommas(ListedTypes(settings), false);
    filter.types.erase(std::remove(filter.types.begin(), filter.types.end(), std::string()), filter.types.end());
    const std::vector<std::string> parts = SearchParts(settings);
    filter.field = parts[0];
    filter.text = parts[1];
    filter.caseSensitive = !parts[2].empty() && parts[2][0] == '1';
    return filter;
}

// ---- Scheme -----------------------------------------------------------------------

CBibSchemeDlg::CBibSchemeDlg(QWidget* parent, DocumentProperties* properties, IniDbase* settings)
    : QDialog(parent), properties_(properties), settings_(settings)
{
    setWindowTitle(QString::fromStdString(BuildFromTemplate(*this, dialogid::kBibSchemeDlg)));
    const int scheme = bib::DocumentScheme(properties_);
    unsigned checked = kManual;
    if (scheme == 2) checked = kFirst;
    else if (scheme == 3) checked = Item<QRadioButton>(this, kSecond) ? kSecond : kFirst;
    if (auto* radio = Item<QRadioButton>(this, checked)) radio->setChecked(true);
}

int CBibSchemeDlg::Scheme() const
{
    if (dlgitem::Checked(const_cast<CBibSchemeDlg*>(this), kSecond)) return 3;
    if (dlgitem::Checked(const_cast<CBibSchemeDlg*>(this), kFirst)) return 2;
    return 1;
}

void CBibSchemeDlg::accept()
{
    const int scheme = Scheme();
    if (properties_)
        properties_->SetSlot(bib::kSchemeSlot, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(scheme)), 0,
                             DocumentProperties::kKindNumber, false);
    if (settings_) settings_->WriteInt(bib::kBrowserSection, bib::kSchemeKey, scheme, kWriteChoice);
    QDialog::accept();
}

// ---- Bibliography object ----------------------------------------------------------

CBibTeXObjectDlg::CBibTeXObjectDlg(QWidget* parent, int scheme, IniDbase* settings, bool modify, const std::string& text)
    : QDialog(parent), scheme_(scheme), text_(text)
{
    BuildFromTemplate(*this, dialogid::kBibTeXObjectDlg);
    setWindowTitle(QString::fromStdString(DialogTexts(dialogid::kBibTeXObjectDlg).Caption(modify ? 1 : 0, 50)));
    QListWidget* databases = Databases();
    QListWidget* styles = Styles();
    if (!databases || !styles) return;
    databases->setSelectionMode(QAbstractItemView::MultiSelection);
    styles->setSelectionMode(QAbstractItemView::SingleSelection);
    const std::string databaseFolder = bib::DatabaseFolder(settings, scheme_);
    FillList(*databases, bib::FolderFiles(databaseFolder, ResString(bib::kDatabaseExtension), false));
    FillList(*styles, bib::FolderFiles(bib::StyleFolder(settings, scheme_), ResString(bib::kStyleExtension), true));
    if (text_.empty()) {
        if (databases->count() > 0) databases->item(0)->setSelected(true);
        if (styles->count() > 0) styles->setCurrentRow(0);
        return;
    }
    const std::vector<std::string> items = SplitCommas(text_, false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = Trimmed(items[i]);
        if (item.empty()) continue;
        if (i == 0) {
            const int row = FindPrefix(*styles, item);
            if (row >= 0) styles->setCurrentRow(row);
        } else {
            const int row = FindPrefix(*databases, item);
            if (row >= 0) databases->item(row)->setSelected(true);
        }
    }
}

QListWidget* CBibTeXObjectDlg::Databases() const { return Item<QListWidget>(this, kDatabases); }
QListWidget* CBibTeXObjectDlg::Styles() const { return Item<QListWidget>(this, kStyles); }

std::string CBibTeXObjectDlg::SelectionText() const
{
    QListWidget* databases = Databases();
    QListWidget* styles = Styles();
    if (!databases || !styles || styles->selectedItems().isEmpty()) return std::string();
    std::string text = styles->selectedItems().front()->text().toStdString();
    int count = 0;
    for (int i = 0; i < databases->count() && count < kMaxDatabases; ++i) {
        if (!databases->item(i)->isSelected()) continue;
        std::string name = databases->item(i)->text().toStdString();
        // The extension with its dot goes, whatever its length.
        name.resize(name.size() > 4 ? name.size() - 4 : 0);
        text += ',' + name;
        ++count;
    }
    return count == 0 ? std::string() : text;
}

void CBibTeXObjectDlg::accept()
{
    const std::string text = SelectionText();
    if (text.empty()) return;
    if (text.size() + 1 > kTextLimit) {
        ShowAlert(AlertInfo, alertid::kBibNamesTooLong);
        return;
    }
    text_ = text;
    QDialog::accept();
}

// ---- Search options ---------------------------------------------------------------

CBibSearchOptionsDlg::CBibSearchOptionsDlg(QWidget* parent, int scheme, IniDbase* settings) : QDialog(parent), settings_(settings)
{
    setWindowTitle(QString::fromStdString(BuildFromTemplate(*this, dialogid::kBibSearchOptionsDlg)));
    QListWidget* types = Types();
    QListWidget* fields = Fields();
    if (!types || !fields || !SearchText() || !MatchCase()) return;
    types->setSelectionMode(QAbstractItemView::MultiSelection);
    fields->setSelectionMode(QAbstractItemView::SingleSelection);
    FillList(*types, bib::OfferedTypes(settings, scheme));
    FillList(*fields, bib::OfferedFields(settings, scheme));
    types_ = ListedTypes(settings);
    for (const std::string& type : SplitCommas(types_, false))
        for (int i = 0; i < types->count(); ++i)
            if (SameIgnoringCase(types->item(i)->text().toStdString(), type)) types->item(i)->setSelected(true);
    const std::vector<std::string> parts = SearchParts(settings);
    field_ = parts[0];
    text_ = parts[1];
    caseSensitive_ = !parts[2].empty() && parts[2][0] == '1';
    for (int i = 0; i < fields->count(); ++i)
        if (SameIgnoringCase(fields->item(i)->text().toStdString(), field_)) fields->setCurrentRow(i);
    SearchText()->setMaxLength(static_cast<int>(kTextLimit));
    SearchText()->setText(QString::fromStdString(text_));
    MatchCase()->setChecked(caseSensitive_);
}

QListWidget* CBibSearchOptionsDlg::Types() const { return Item<QListWidget>(this, kTypes); }
QListWidget* CBibSearchOptionsDlg::Fields() const { return Item<QListWidget>(this, kFields); }
QLineEdit* CBibSearchOptionsDlg::SearchText() const { return Item<QLineEdit>(this, kText); }
QCheckBox* CBibSearchOptionsDlg::MatchCase() const { return Item<QCheckBox>(this, kCase); }

void CBibSearchOptionsDlg::accept()
{
    QListWidget* types = Types();
    QListWidget* fields = Fields();
    if (types && fields && SearchText() && MatchCase()) {
        std::string field;
        if (!fields->selectedItems().isEmpty()) field = fields->selectedItems().front()->text().toStdString();
        else if (fields->count() > 0) field = fields->item(0)->text().toStdString();
        std::string text = SearchText()->text().toStdString();
        if (text.size() > kTextLimit) text.resize(kTextLimit);
        const bool matchCase = MatchCase()->isChecked();
        if (!SameIgnoringCase(field, field_) || !SameIgnoringCase(text, text_) || matchCase != caseSensitive_) {
            bib::WriteSetting(settings_, bib::kBrowserSection, bib::kSearchKey, field + ',' + text + ',' + (matchCase ? '1' : '0'));
            changed_ = true;
        }
        std::vector<std::string> selected;
        for (int i = 0; i < types->count() && selected.size() < 24; ++i)
            if (types->item(i)->isSelected()) selected.push_back(types->item(i)->text().toStdString());
        const std::string joined = Join(selected);
        if (joined != types_) {
            bib::WriteSetting(settings_, bib::kBrowserSection, bib::kTypesKey, joined);
            changed_ = true;
        }
    }
    QDialog::accept();
}

// ---- Entry ------------------------------------------------------------------------

CBibEntryDlg::CBibEntryDlg(QWidget* parent, const std::vector<std::string>& lines) : QDialog(parent)
{
    setWindowTitle(QString::fromStdString(BuildFromTemplate(*this, dialogid::kBibEntryDlg)));
    if (QListWidget* list = Lines()) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        FillList(*list, lines);
    }
}

QListWidget* CBibEntryDlg::Lines() const { return Item<QListWidget>(this, kLines); }

// ---- Browser ----------------------------------------------------------------------

CBibBrowserDlg::CBibBrowserDlg(QWidget* parent, int scheme, IniDbase* settings, const std::string& database)
    : QDialog(parent), scheme_(scheme), settings_(settings)
{
    const std::string caption = BuildFromTemplate(*this, dialogid::kBibBrowserDlg);
    setWindowTitle(QString::fromStdString(Formatted(caption, database.c_str())));
    countFormat_ = TemplateText(kCounts).left(64).toStdString();
    // The page edit with its arrows takes the template's place.
    if (QWidget* placed = afx::GetDlgItem(this, kPage)) {
        const QRect at = placed->geometry();
        delete placed;
        page_ = new CSpinEdit(this);
        page_->CreateSpinButton(kPage, this, kPageArrows);
        page_->Holder()->setGeometry(at.x(), at.y(), at.width() + 16, at.height());
        connect(page_, &QLineEdit::textChanged, this, [this] { OnPageText(); });
        if (auto* label = Item<QLabel>(this, kPageLabel)) label->setBuddy(page_);
    }
    QListWidget* list = List();
    if (list) {
        list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        connect(list, &QListWidget::itemSelectionChanged, this, [this] {
            if (QWidget* view = afx::GetDlgItem(this, kView)) view->setEnabled(!List()->selectedItems().isEmpty());
        });
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    }
    if (auto* search = Item<QPushButton>(this, kSearch)) connect(search, &QPushButton::clicked, this, [this] { SearchOptions(); });
    if (auto* view = Item<QPushButton>(this, kView)) connect(view, &QPushButton::clicked, this, [this] { ViewEntry(); });
    int folderScheme = scheme_;
    const std::string folder = bib::DatabaseFolder(settings_, folderScheme);
    scheme_ = folderScheme;
    LoadFilter();
    if (auto* counts = Item<QLabel>(this, kCounts)) {
        if (!database_.Filter().text.empty())
            counts->setText(QString::fromStdString(Formatted(TemplateText(6018).toStdString(), database_.Filter().text.c_str())));
        else counts->hide();
    }
    ShowPageControls(false);
    if (QWidget* view = afx::GetDlgItem(this, kView)) view->setEnabled(false);
    // The first file of the folder with that name.
    if (!folder.empty() && !database.empty()) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::path(folder) / database;
        if (std::filesystem::is_regular_file(path, error)) database_.Open(path.string());
    }
    Rescan();
}

CBibBrowserDlg::~CBibBrowserDlg() = default;

QListWidget* CBibBrowserDlg::List() const { return Item<QListWidget>(this, kList); }

QString CBibBrowserDlg::TemplateText(unsigned id) const { return DialogTexts(dialogid::kBibBrowserDlg).QText(id); }

bool CBibBrowserDlg::PageControlsShown() const { return page_ && !page_->Holder()->isHidden(); }

void CBibBrowserDlg::ShowPageControls(bool shown)
{
    if (page_) page_->Holder()->setVisible(shown);
    if (QWidget* label = afx::GetDlgItem(this, kPageLabel)) label->setVisible(shown);
}

void CBibBrowserDlg::LoadFilter()
{
    database_.SetFilter(bib::FilterOf(settings_));
    if (auto* description = Item<QLabel>(this, kDescription)) {
        const BibFilter& filter = database_.Filter();
        description->setText(
            QString::fromStdString(Formatted(TemplateText(6001).toStdString(), filter.field.c_str(), filter.text.c_str())));
    }
}

void CBibBrowserDlg::Rescan()
{
    database_.Scan();
    current_ = -1;
    auto* counts = Item<QLabel>(this, kCounts);
    const BibFilter& filter = database_.Filter();
    if (!filter.text.empty() && database_.Total() == 0) {
        ShowPageControls(false);
        if (QListWidget* list = List()) list->clear();
        if (counts) {
            std::string text = filter.text;
            if (text.size() > 13) text = text.substr(0, 13) + "..\"";
            counts->setText(QString::fromStdString(Formatted(TemplateText(6017).toStdString(), text.c_str())));
            counts->show();
        }
        return;
    }
    if (counts) {
        counts->setText(QString::fromStdString(Formatted(countFormat_, database_.Total(), database_.PageCount())));
        counts->show();
    }
    if (database_.Total() < BibDatabase::kPageLines + 1) {
        ShowPageControls(false);
    } else {
        if (page_) {
            inPageText_ = true;
            page_->SetRange(1, database_.PageCount(), 1, false, 16, kWholeNumberUnit);
            page_->setText(QStringLiteral("1"));
            inPageText_ = false;
        }
        rangeSet_ = true;
        ShowPageControls(true);
        if (auto* label = Item<QLabel>(this, kPageLabel)) label->setText(TemplateText(database_.Sorted() ? 6016 : 6015));
    }
    ShowPage(0);
}

void CBibBrowserDlg::ShowPage(int page)
{
    QListWidget* list = List();
    if (!list) return;
    const std::vector<BibLine>& lines = database_.Page(page);
    list->clear();
    // The values start in one column, four blanks after the widest key:
    // the list shows a fixed-pitch font, and each item keeps its line.
    std::size_t widestKey = 0;
    for (const BibLine& line : lines) widestKey = std::max(widestKey, BibDatabase::KeyOfLine(line.text).size());
    for (const BibLine& line : lines) {
        std::string shown = line.text;
        const std::size_t tab = shown.find('\t');
        if (tab != std::string::npos) shown.replace(tab, 1, std::string(widestKey + 4 - tab, ' '));
        auto* item = new QListWidgetItem(QString::fromStdString(shown), list);
        item->setData(Qt::UserRole, QString::fromStdString(line.text));
    }
    current_ = page;
    if (QWidget* view = afx::GetDlgItem(this, kView)) view->setEnabled(false);
}

void CBibBrowserDlg::OnPageText()
{
    if (inPageText_ || !page_ || database_.PageCount() == 0) return;
    inPageText_ = true;
    const std::string text = Trimmed(page_->text().toStdString());
    bool number = !text.empty() &&
                  std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    const int value = number && text.size() < 7 ? std::atoi(text.c_str()) : 0;
    if (value >= 1 && value <= database_.PageCount()) {
        ShowPage(value - 1);
    } else if (!database_.Sorted()) {
        page_->setText(QString::number(current_ + 1));
    } else if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) {
        const int page = database_.LetterPage(text[0]);
        if (page >= 0) {
            ShowPage(page);
            page_->setText(QString::number(page + 1));
        }
    }
    inPageText_ = false;
}

void CBibBrowserDlg::SearchOptions()
{
    CBibSearchOptionsDlg options(this, scheme_, settings_);
    if (RunViewModal(options) != QDialog::Accepted || !options.Changed()) return;
    if (auto* counts = Item<QLabel>(this, kCounts)) counts->hide();
    LoadFilter();
    Rescan();
}

void CBibBrowserDlg::ViewEntry()
{
    QListWidget* list = List();
    if (!list || list->selectedItems().isEmpty() || current_ < 0) return;
    const int row = list->row(list->selectedItems().front());
    const std::vector<BibLine>& lines = database_.Page(current_);
    if (row < 0 || row >= static_cast<int>(lines.size())) return;
    std::vector<std::string> text;
    if (!database_.EntryLines(lines[static_cast<std::size_t>(row)].offset, text)) return;
    CBibEntryDlg entry(this, text);
    RunViewModal(entry);
}

void CBibBrowserDlg::accept()
{
    QListWidget* list = List();
    if (!list || list->selectedItems().isEmpty()) {
        reject();
        return;
    }
    key_ = BibDatabase::KeyOfLine(list->selectedItems().front()->data(Qt::UserRole).toString().toStdString());
    QDialog::accept();
}

// ---- Citation ---------------------------------------------------------------------

CBibTeXCitationDlg::CBibTeXCitationDlg(LumenwriteView* ownerView, int scheme, IniDbase* settings, bool modify)
    : CDlgView(dialogid::kBibTeXCitationDlg, ownerView, 1), scheme_(scheme), settings_(settings), modify_(modify)
{}

void CBibTeXCitationDlg::BuildControls()
{
    const DialogTexts texts(dialogid::kBibTeXCitationDlg);
    setWindowTitle(QString::fromStdString(texts.Caption()));
    auto* column = new QVBoxLayout(this);
    keyEdit_ = new QLineEdit(this);
    keyEdit_->setObjectName(QString::number(kKey));
    keyEdit_->setMinimumWidth(320);
    column->addWidget(texts.MakeLabel(6020, this, keyEdit_));
    column->addWidget(keyEdit_);
    databases_ = new QListWidget(this);
    databases_->setObjectName(QString::number(kDatabases));
    databases_->setMaximumHeight(90);
    column->addWidget(texts.MakeLabel(6021, this, databases_));
    auto* row = new QHBoxLayout;
    row->addWidget(databases_, 1);
    browse_ = new QPushButton(texts.QText(kBrowse), this);
    browse_->setObjectName(QString::number(kBrowse));
    row->addWidget(browse_, 0, Qt::AlignTop);
    column->addLayout(row);
    noRemarkBox_ = new QCheckBox(texts.QText(kNoRemark), this);
    noRemarkBox_->setObjectName(QString::number(kNoRemark));
    column->addWidget(noRemarkBox_);
    remarkLabel_ = texts.MakeLabel(kRemarkLabel, this);
    column->addWidget(remarkLabel_);
    // The remark's editing view takes this placeholder's place.
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QString::number(kFirstViewControl));
    placeholder_->setMinimumSize(320, 70);
    placeholder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(placeholder_, 1);
    column->addWidget(MakeOkCancelButtons(texts, ok_, cancel_));
    connect(keyEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (ok_ && ok_->isEnabled() == text.isEmpty()) ok_->setEnabled(!text.isEmpty());
    });
    connect(databases_, &QListWidget::itemSelectionChanged, this, [this] { browse_->setEnabled(!databases_->selectedItems().isEmpty()); });
    connect(databases_, &QListWidget::itemDoubleClicked, this, [this] { Browse(); });
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    connect(noRemarkBox_, &QCheckBox::toggled, this, [this] { UpdateRemark(); });
}

QWidget* CBibTeXCitationDlg::ViewPlaceholder(unsigned index) { return index == 0 ? placeholder_ : nullptr; }

bool CBibTeXCitationDlg::OnInitDialog()
{
    if (!CDlgView::OnInitDialog()) return false;
    browse_->setEnabled(false);
    const std::string folder = bib::DatabaseFolder(settings_, scheme_);
    if (!folder.empty()) {
        FillList(*databases_, bib::FolderFiles(folder, ResString(bib::kDatabaseExtension), false));
        const std::string last = bib::ReadSetting(settings_, kSection, kLastDatabaseKey);
        const QList<QListWidgetItem*> found = databases_->findItems(QString::fromStdString(last), Qt::MatchExactly);
        if (!last.empty() && !found.isEmpty()) {
            databases_->setCurrentItem(found.front());
            browse_->setEnabled(true);
        }
    }
    if (!key_.empty()) keyEdit_->setText(QString::fromStdString(key_));
    ok_->setEnabled(!keyEdit_->text().isEmpty());
    noRemarkBox_->setChecked(noRemark_);
    UpdateRemark();
    if (LumenwriteView* view = GetEmbeddedView(0)) remarkLabel_->setBuddy(view);
    keyEdit_->setFocus();
    return true;
}

bool CBibTeXCitationDlg::RunInFrame(bool show, bool)
{
    if (!CDlgView::RunInFrame(show, true)) return false;
    TitleFrameWithPart(dialogid::kBibTeXCitationDlg, modify_ ? 1 : 0);
    RestoreFramePosition(kSection);
    keyEdit_->setFocus();
    return true;
}

void CBibTeXCitationDlg::UpdateRemark()
{
    const bool on = !noRemarkBox_->isChecked();
    remarkLabel_->setEnabled(on);
    if (LumenwriteView* view = GetEmbeddedView(0)) view->setEnabled(on);
}

void CBibTeXCitationDlg::Browse()
{
    if (databases_->selectedItems().isEmpty()) return;
    CBibBrowserDlg browser(this, scheme_, settings_, databases_->selectedItems().front()->text().toStdString());
    if (RunViewModal(browser) != QDialog::Accepted) return;
    keyEdit_->setText(QString::fromStdString(browser.Key()));
}

bool CBibTeXCitationDlg::IsValidKey(const std::string& key)
{
    if (key.empty()) return false;
    for (char c : key) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 1 && byte <= 31 && byte != 13) return false;
        if (std::string("#$%~\\{}").find(c) != std::string::npos) return false;
    }
    return true;
}

std::unique_ptr<EngineRequest> CBibTeXCitationDlg::MakeRequest()
{
    LumenwriteView* owner = Owner();
    if (!owner) return nullptr;
    if (!databases_->selectedItems().isEmpty())
        bib::WriteSetting(settings_, kSection, kLastDatabaseKey, databases_->selectedItems().front()->text().toStdString());
    const std::string key = Trimmed(keyEdit_->text().toStdString());
    if (!IsValidKey(key)) {
        ShowAlert(AlertInfo, alertid::kBadLinkText);
        keyEdit_->setFocus();
        return nullptr;
    }
    const bool noRemark = noRemarkBox_->isChecked();
    auto request = std::make_unique<EngineRequest>(modify_ ? 14 : 11, owner->GetDocument().CommandTarget());
    request->SetPair(0, IdPair(12, 1));
    request->SetInteger(1, noRemark ? 16 : 2);
    request->SetTextString(2, TextString(key.c_str()));
    if (!noRemark) {
        ByteBuffer text;
        if (ConvertEmbeddedContent(0, text)) {
            const std::string remark = Trimmed(std::string(text.GetData() ? text.GetData() : "", text.GetLength()));
            if (!remark.empty()) request->SetTextString(3, TextString(remark.c_str()));
        }
    }
    return request;
}

void CBibTeXCitationDlg::OnOK()
{
    std::unique_ptr<EngineRequest> request = MakeRequest();
    if (!request) return;
    LumenwriteView* owner = Owner();
    SaveFramePosition(kSection);
    OnOkCancel();
    if (owner) owner->ExecuteRequest(*request);
}

// ---- Openers ----------------------------------------------------------------------

bool OpenBibTeXCitationDialog(LumenwriteView& view, const EngineRequest* request, int scheme, IniDbase* settings)
{
    TextString key, remark;
    std::int32_t subtype = 2;
    const bool modify = request != nullptr;
    if (request) {
        request->GetTextString(2, key);
        request->GetTextString(3, remark);
        request->GetInteger(1, subtype);
    }
    auto* dialog = new CBibTeXCitationDlg(&view, scheme, settings, modify);
    dialog->SetKeyText(key.c_str());
    dialog->SetNoRemark(modify && subtype == 16);
    dialog->DefineEmbeddedView(0, CBibTeXCitationDlg::kViewKind, nullptr, false);
    if (!dialog->RunInFrame(true, false)) {
        delete dialog;
        return false;
    }
    if (!remark.IsEmpty() && subtype != 16) {
        ByteBuffer empty;
        std::string header;
        if (dialog->ReadEmbeddedContent(0, empty))
            CAutoSubstDlg::ReplacementOf(std::string(empty.GetData() ? empty.GetData() : "", empty.GetLength()), &header);
        std::string escaped;
        for (char c : std::string(remark.c_str())) {
            if (c == '{' || c == '}' || c == '\\') escaped += '\\';
            escaped += c;
        }
        const std::string paragraph = CAutoSubstDlg::ParagraphsOf(header, escaped);
        dialog->SetEmbeddedContent(0, paragraph.data(), static_cast<std::uint32_t>(paragraph.size()));
    }
    return true;
}

bool RunBibSchemeDialog(LumenwriteView& view, IniDbase* settings)
{
    LumenwriteDoc& document = view.GetDocument();
    CBibSchemeDlg dialog(&view, document.GetDocumentProperties(), settings);
    if (view.DoModalFromView([&] { return RunViewModal(dialog); }) != QDialog::Accepted) return true;
    document.MarkPropertiesModified();
    return true;
}

bool RunBibTeXObjectDialog(LumenwriteView& view, const EngineRequest* request, IniDbase* settings)
{
    LumenwriteDoc& document = view.GetDocument();
    int scheme = bib::DocumentScheme(document.GetDocumentProperties());
    if (scheme != 2 && scheme != 3) scheme = 2;
    TextString initial;
    if (request) request->GetTextString(3, initial);
    std::string text = initial.c_str();
    if (text.size() >= CBibTeXObjectDlg::kTextLimit) text.resize(CBibTeXObjectDlg::kTextLimit - 1);
    CBibTeXObjectDlg dialog(&view, scheme, settings, request != nullptr, text);
    if (view.DoModalFromView([&] { return RunViewModal(dialog); }) != QDialog::Accepted) return true;
    EngineRequest change(request ? 14 : 11, document.CommandTarget());
    change.SetPair(0, IdPair(12, 1));
    change.SetInteger(1, 15);
    change.SetString(2, "BIBTEX", 7);
    change.SetString(3, dialog.Text().c_str(), static_cast<int>(dialog.Text().size() + 1));
    view.ExecuteRequest(change);
    return true;
}
