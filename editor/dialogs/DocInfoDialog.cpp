/*
 * Lets the user edit a private copy of a document's properties on a sheet of pages, and assigns
 * the copy to the document only when the sheet closes with OK. Each page fills its controls from
 * the copy in OnInitDialog and stores them back in OnOK; some also refuse to be left, through
 * OnKillActive, while a field holds bad input. The pages reach the copy and the caller's context
 * through the sheet. Two effects bypass the copy: the summary page hands the title to the
 * context's setTitle, and the print page writes its defaults to the settings at once.
 */
#include "DocInfoDialog.h"

#include "FileNameField.h"
#include "StringIds.h"
#include "UnitCombos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "AppAlerts.h"
#include "DialogHelpers.h"
#include "DocumentLink.h"
#include "DocumentProperties.h"
#include "TextConvert.h"
#include "platform/afx/Afx.h"
#include "settings/IniDbase.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

// Slots of the document information.
constexpr int kSlotHeadText = 0;
constexpr int kSlotDescription = 9;
constexpr int kSlotCreated = 10;
constexpr int kSlotRevised = 11;
constexpr int kSlotLanguage = 14;
constexpr int kSlotViewSettings = 30;
constexpr int kSlotLinks = 33;
constexpr int kSlotPrintOptions = 34;
constexpr int kSlotPrintPercent = 35;
constexpr int kSlotViewPercent = 41;
constexpr int kSlotGraphicsSave = 75;
constexpr int kSlotTitle = 76;
constexpr int kSlotShell = 78;
constexpr int kSlotNoteViewSettings = 82;
constexpr int kSlotNoteViewPercent = 83;

// Settings: the default print options; the note views' defaults.
constexpr int kPrintSection = 706;
constexpr int kPrintDefaultKey = 720;
constexpr int kViewSection = 680;
constexpr int kViewZoomKey = 682;
constexpr int kNoteFlagsKey = 683;
constexpr int kNoteZoomKey = 684;

// Null when the control is of another class, so callers test the result before using it.
template <typename T> T* Item(QWidget* page, unsigned id) { return qobject_cast<T*>(afx::GetDlgItem(page, id)); }

// A slot that cannot be read as text gives an empty string, the same as an empty text.
std::string SlotText(const DocumentProperties& properties, int slot)
{
    TextString text;
    if (!properties.GetSlotString(slot, text)) return {};
    return text.c_str();
}

// A text that ends with a carriage return and one more byte loses both.
std::string WithoutLineEnd(std::string text)
{
    // Five bytes made of abc, carriage return and line feed become abc; a text whose very last
    // byte is the carriage return is left as it is.
    if (text.size() >= 2 && text[text.size() - 2] == '\r') text.resize(text.size() - 2);
    return text;
}

// A number is kept in the slot's length, with no data behind it. When the slot is missing or of
// another kind, value is left untouched, so callers can preset a default and ignore the result.
bool SlotValue(const DocumentProperties& properties, int slot, std::int32_t& value)
{
    const void* data = nullptr;
    int length = 0;
    int kind = 0;
    if (!properties.GetSlot(slot, data, length, kind) || kind != DocumentProperties::kKindValue) return false;
    value = length;
    return true;
}

void SetSlotValue(DocumentProperties& properties, int slot, std::int32_t value)
{
    properties.SetSlot(slot, nullptr, value, DocumentProperties::kKindValue, false);
}

void SetSlotText(DocumentProperties& properties, int slot, const std::string& text)
{
    // An empty text is stored as the empty kind, not as a text of length zero.
    if (text.empty()) properties.SetSlot(slot, nullptr, 0, DocumentProperties::kKindEmpty, false);
    else properties.SetSlot(slot, text.data(), static_cast<int>(text.size()), DocumentProperties::kKindText, true);
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

void SetChecked(QWidget* page, unsigned id, bool on)
{
    if (auto* box = Item<QCheckBox>(page, id)) box->setChecked(on);
}
// A missing box reads as unchecked.
bool Checked(QWidget* page, unsigned id)
{
    auto* box = Item<QCheckBox>(page, id);
    return box && box->isChecked();
}
void Enable(QWidget* page, unsigned id, bool on)
{
    if (QWidget* control = afx::GetDlgItem(page, id)) control->setEnabled(on);
}

// False when there is no settings store or the read fails; callers supply their own fallback.
bool SettingInt(int section, int key, int& out)
{
    IniDbase* settings = CLWZPropertySheet::Settings();
    return settings && settings->GetInt(section, key, out, 6);
}

// ---- Summary ----------------------------------------------------------------------

class SummaryPage : public CLWZPropertyPage {
public:
    SummaryPage(CDocInfoDlg& sheet) : CLWZPropertyPage(dialogid::kDocInfoSummaryPage, 0), sheet_(sheet) {}

    void OnInitDialog() override
    {
        const DocInfoContext& context = sheet_.Context();
        const DocumentProperties& copy = sheet_.Copy();
        QLineEdit* title = Item<QLineEdit>(this, 6044);
        // Without a path there are no file details to show, and the title cannot be edited.
        if (!context.path.empty()) {
            const std::filesystem::path path(context.path);
            SetLabel(6038, path.filename().string());
            SetLabel(6039, path.parent_path().string());
            SetLabel(6040, WithoutLineEnd(SlotText(copy, kSlotCreated)));
            SetLabel(6041, WithoutLineEnd(SlotText(copy, kSlotRevised)));
        } else if (title) {
            title->setEnabled(false);
        }
        SetLabel(6042, WithoutLineEnd(SlotText(copy, kSlotLanguage)));
        std::string shell = SlotText(copy, kSlotShell);
        // Strips spaces, control bytes and bytes from 128 up off the end, stopping at the first
        // byte from 33 to 127. The name article followed by a blank and a line end is shown as
        // article.
        while (!shell.empty()) {
            const auto last = static_cast<unsigned char>(shell.back());
            if (last > 32 && last < 128) break;
            shell.pop_back();
        }
        SetLabel(6043, shell);
        TextString stored;
        if (title && copy.GetSlotString(kSlotTitle, stored)) {
            title->setText(QString::fromUtf8(WithoutLineEnd(stored.c_str()).c_str()));
            title->setFocus();
        }
        // Comes last so that it holds whatever the title handling above has done.
        if (title && context.loading) title->setEnabled(false);
    }

    // The title is where the user types: it takes the focus whenever the
    // page is shown and it may be edited.
    void OnSetActive() override
    {
        if (QLineEdit* title = Item<QLineEdit>(this, 6044); title && title->isEnabled()) title->setFocus();
    }

    // False keeps the user on this page until the title is acceptable.
    bool OnKillActive() override { return TitleIsPlain(); }

    void OnOK() override
    {
        // The title is tested again here, and a refused one leaves both the copy and the caller's
        // title alone.
        if (!TitleIsPlain()) return;
        QLineEdit* title = Item<QLineEdit>(this, 6044);
        const std::string text = title ? Utf8(title->text()) : std::string();
        SetSlotText(sheet_.Copy(), kSlotTitle, text);
        const DocInfoContext& context = sheet_.Context();
        if (!context.setTitle) return;
        // With the title emptied, the path takes its place; with neither, setTitle is not called.
        if (!text.empty()) context.setTitle(text);
        else if (!context.path.empty()) context.setTitle(context.path);
    }

private:
    void SetLabel(unsigned id, const std::string& text)
    {
        if (auto* label = Item<QLabel>(this, id)) label->setText(QString::fromUtf8(text.c_str()));
    }
    bool TitleIsPlain()
    {
        QLineEdit* title = Item<QLineEdit>(this, 6044);
        // An empty title is allowed, since it simply clears the slot.
        if (!title || title->text().isEmpty() || IsPlainLinkText(Utf8(title->text()), false)) return true;
        ShowAlert(AlertInfo, alertid::kBadLinkText);
        title->setFocus();
        return false;
    }

    CDocInfoDlg& sheet_;
};

// ---- Description ------------------------------------------------------------------

class DescriptionPage : public CLWZPropertyPage {
public:
    DescriptionPage(CDocInfoDlg& sheet) : CLWZPropertyPage(dialogid::kDocInfoDescriptionPage, 0), sheet_(sheet) {}

    void OnInitDialog() override
    {
        if (auto* edit = Item<QLineEdit>(this, 6038)) edit->setText(QString::fromUtf8(SlotText(sheet_.Copy(), kSlotDescription).c_str()));
        if (auto* edit = Item<QLineEdit>(this, 6039)) edit->setText(QString::fromUtf8(SlotText(sheet_.Copy(), kSlotHeadText).c_str()));
    }

    bool OnKillActive() override
    {
        auto* edit = Item<QLineEdit>(this, 6038);
        if (!edit) return true;
        const std::string text = Utf8(edit->text());
        // No per cent sign or brace (they would reach the typeset file as
        // markup), no control character but a carriage return.
        const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
            // All bytes of a non-ASCII letter in UTF-8 are 128 or more, so accented text passes,
            // while a tab (9) or a line feed (10) is refused.
            const auto byte = static_cast<unsigned char>(c);
            return c == '%' || c == '{' || c == '}' || (byte >= 1 && byte < 32 && byte != 13);
        });
        if (plain) return true;
        ShowAlert(AlertInfo, alertid::kBadDescription);
        edit->setFocus();
        return false;
    }

    void OnOK() override
    {
        if (auto* edit = Item<QLineEdit>(this, 6038)) SetSlotText(sheet_.Copy(), kSlotDescription, Utf8(edit->text()));
        if (auto* edit = Item<QLineEdit>(this, 6039)) SetSlotText(sheet_.Copy(), kSlotHeadText, Utf8(edit->text()));
    }

private:
    CDocInfoDlg& sheet_;
};

// ---- Print options ----------------------------------------------------------------

constexpr unsigned kShowChecks[5] = {6104, 6105, 6106, 6108, 6107};

class PrintOptionsPage : public CLWZPropertyPage {
public:
    PrintOptionsPage(CDocInfoDlg& sheet) : CLWZPropertyPage(dialogid::kDocInfoPrintOptionsPage, 0), sheet_(sheet)
    {
        // The template's combo gives its place to the percentage combo.
        if (QComboBox* placeholder = Item<QComboBox>(this, 6136)) {
            // The new combo takes over the place, the name and the tab position before the
            // placeholder is deleted, because setTabOrder needs both widgets alive.
            combo_ = new CPercentCombo(this, 100, 50, 400);
            combo_->setGeometry(placeholder->geometry());
            combo_->setObjectName(placeholder->objectName());
            QWidget::setTabOrder(placeholder, combo_);
            delete placeholder;
            combo_->Fill();
            // Four characters are enough for 400%, the longest value in range.
            combo_->lineEdit()->setMaxLength(4);
        }
        // The clicked signal comes from the user only, not from setChecked, so Show can set the
        // boxes without running these handlers again.
        for (unsigned id : {6114u, 6115u})
            if (auto* box = Item<QCheckBox>(this, id)) connect(box, &QCheckBox::clicked, this, [this, id] { OnCheck(id); });
        if (auto* box = Item<QCheckBox>(this, 6116)) connect(box, &QCheckBox::clicked, this, [this] { OnViewZoom(); });
        if (auto* save = Item<QPushButton>(this, 6068))
            connect(save, &QPushButton::clicked, this, [this] {
                // Force is true so that the visible choices are saved even while the defaults box
                // is checked, when the word would otherwise leave them out. The write happens at
                // once and is not undone by cancelling the sheet.
                if (IniDbase* settings = CLWZPropertySheet::Settings())
                    settings->WriteInt(kPrintSection, kPrintDefaultKey, static_cast<int>(PrintOptionsFromChoices(Read(), true) & 0xFFFF),
                                       2);
            });
    }

    void OnInitDialog() override
    {
        std::int32_t value = 0;
        // A stored zero counts as nothing stored. Zero is also what PrintOptionsFromChoices yields
        // when the defaults box is checked and the view zoom box is not.
        const bool stored = SlotValue(sheet_.Copy(), kSlotPrintOptions, value) && value != 0;
        if (!stored) value = DefaultValue();
        PrintChoices choices = ChoicesFromPrintOptions(static_cast<std::uint32_t>(value), sheet_.Context().viewFlags);
        // Set after the conversion, because the option word itself does not carry this choice.
        choices.useDefaults = !stored;
        std::int32_t percent = 0;
        // With the view zoom chosen, the field shows that zoom and the stored percentage is not
        // consulted.
        if (choices.atViewZoom) percent = ViewZoom();
        else if (!SlotValue(sheet_.Copy(), kSlotPrintPercent, percent) || percent == 0) percent = 100;
        if (combo_) combo_->SetValue(percent);
        Show(choices);
    }

    void OnOK() override
    {
        const PrintChoices choices = Read();
        const std::uint32_t value = PrintOptionsFromChoices(choices, false);
        SetSlotValue(sheet_.Copy(), kSlotPrintOptions, static_cast<std::int32_t>(value));
        // Bit 0x2000 says that the view zoom applies; the percentage slot then keeps what it held
        // before.
        if (!(value & 0x2000)) SetSlotValue(sheet_.Copy(), kSlotPrintPercent, combo_ ? combo_->GetValue() : 100);
    }

    bool OnKillActive() override
    {
        // A percentage that will not be used is not checked either.
        if (Checked(this, 6116) || !combo_) return true;
        const int percent = Percent();
        // Text that is no number arrives here as 0 and so fails the lower limit.
        if (percent >= 50 && percent <= 400) return true;
        // The numeric fields' out-of-range alert: field, lowest, highest, unit.
        ShowAlert(AlertInfo, alertid::kFieldValueRange, "Magnification", "50", "400", "%");
        combo_->setFocus();
        return false;
    }

private:
    // The typed percentage as it stands (0 when it is no number), so that
    // leaving the page can refuse one out of range.
    int Percent() const
    {
        if (!combo_) return 100;
        QString text = combo_->currentText().trimmed();
        text.remove(QLatin1Char('%'));
        bool ok = false;
        const int percent = text.trimmed().toInt(&ok);
        return ok ? percent : 0;
    }
    // Takes the low 16 bits of the open view's zoom; without a view the zoom from the settings,
    // and failing that 100.
    int ViewZoom() const
    {
        if (sheet_.Context().hasView) return sheet_.Context().zoom & 0xFFFF;
        int zoom = 100;
        return SettingInt(kViewSection, kViewZoomKey, zoom) ? zoom : 100;
    }
    static std::int32_t DefaultValue()
    {
        int value = 0;
        return SettingInt(kPrintSection, kPrintDefaultKey, value) ? value : 0;
    }
    PrintChoices Read() const
    {
        PrintChoices choices;
        choices.useDefaults = Checked(const_cast<PrintOptionsPage*>(this), 6115);
        // The cast is needed because the control lookup takes a non-const widget; nothing is
        // changed.
        auto* self = const_cast<PrintOptionsPage*>(this);
        choices.useView = Checked(self, 6114);
        // Index i is bit i of the option word, so the order of kShowChecks matters: box 6108
        // stands for bit 3 and box 6107 for bit 4.
        for (int i = 0; i < 5; ++i) choices.show[i] = Checked(self, kShowChecks[i]);
        for (int i = 0; i < 5; ++i) choices.extra[i] = Checked(self, static_cast<unsigned>(6109 + i));
        choices.atViewZoom = Checked(self, 6116);
        return choices;
    }
    void Show(const PrintChoices& choices)
    {
        SetChecked(this, 6115, choices.useDefaults);
        SetChecked(this, 6114, choices.useView);
        for (int i = 0; i < 5; ++i) SetChecked(this, kShowChecks[i], choices.show[i]);
        for (int i = 0; i < 5; ++i) SetChecked(this, static_cast<unsigned>(6109 + i), choices.extra[i]);
        SetChecked(this, 6116, choices.atViewZoom);
        // The enabling is derived from the boxes, so it is worked out once they are all set.
        UpdateEnabling();
    }
    void UpdateEnabling()
    {
        const bool useView = Checked(this, 6114);
        const bool useDefaults = Checked(this, 6115);
        // These five can be edited only when neither the view nor the defaults decide them.
        for (unsigned id : kShowChecks) Enable(this, id, !useView && !useDefaults);
        // The range takes in 6114, so checking the defaults also locks the box that follows the
        // view.
        for (unsigned id = 6109; id <= 6114; ++id) Enable(this, id, !useDefaults);
        Enable(this, 6136, !Checked(this, 6116));
    }
    void OnCheck(unsigned id)
    {
        if (id == 6114 && Checked(this, 6114)) {
            // Converting to the word and back swaps the five show boxes for the view's flags and
            // keeps the extras. The defaults box is not part of the word and is put back by hand.
            PrintChoices choices = ChoicesFromPrintOptions(PrintOptionsFromChoices(Read(), true), sheet_.Context().viewFlags);
            choices.useDefaults = Checked(this, 6115);
            Show(choices);
            return;
        }
        if (id == 6115 && Checked(this, 6115)) {
            // Checking the defaults box replaces the choices on the page with the saved defaults.
            PrintChoices choices = ChoicesFromPrintOptions(static_cast<std::uint32_t>(DefaultValue()), sheet_.Context().viewFlags);
            choices.useDefaults = true;
            Show(choices);
            return;
        }
        // Unchecking either box leaves the other boxes as they are and only frees them for
        // editing.
        UpdateEnabling();
    }
    void OnViewZoom()
    {
        // Checking the box puts the view's zoom in the field; unchecking it leaves that number as
        // the starting point.
        if (Checked(this, 6116) && combo_) combo_->SetValue(ViewZoom());
        UpdateEnabling();
    }

    CDocInfoDlg& sheet_;
    CPercentCombo* combo_ = nullptr;
};

// ---- Links ------------------------------------------------------------------------

struct Relation {
    // Written as the REL value when the page is stored.
    const char* keyword;
    // Selects the relation when the stored address is looked up.
    std::uint32_t bit;
};
constexpr Relation kRelations[16] = {
    {"end", 0x10},           {"top", 0x400},          {"next", 0x20},          {"first", 0x8},
    {"index", 0x2},          {"author", 0x10000},     {"editor", 0x80000},     {"parent", 0x80},
    {"contents", 0x1},       {"glossary", 0x8000},    {"previous", 0x40},      {"copyright", 0x20000},
    {"publisher", 0x200000}, {"trademark", 0x400000}, {"disclaimer", 0x40000}, {"bibliography", 0x1000},
};
// The relations' display names, in table order; a name that is missing
// leaves its row out and the rows after it move up.
constexpr unsigned kFirstRelationName = 4404;

// The list itself holds the data until OK: a row is a display name, followed by a tab and an
// address when it has one. The tab alone marks a row as having an address, so code that changes
// rows must keep this form.
class LinkPage : public CLWZPropertyPage {
public:
    LinkPage(CDocInfoDlg& sheet) : CLWZPropertyPage(dialogid::kDocInfoLinkPage, 0), sheet_(sheet)
    {
        list_ = Item<QListWidget>(this, 6064);
        edit_ = Item<QLineEdit>(this, 6038);
        set_ = Item<QPushButton>(this, 6069);
        remove_ = Item<QPushButton>(this, 6070);
        if (!list_ || !edit_ || !set_ || !remove_) return;
        connect(list_, &QListWidget::currentRowChanged, this, [this] { OnSelection(); });
        connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
        // The signal comes from typing only, so filling the field from the selected row does not
        // enable the set button.
        connect(edit_, &QLineEdit::textEdited, this, [this] { set_->setEnabled(!edit_->text().isEmpty() && list_->currentRow() >= 0); });
        connect(set_, &QPushButton::clicked, this, [this] { OnSet(); });
        connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
        if (auto* browse = Item<QPushButton>(this, 6068))
            connect(browse, &QPushButton::clicked, this, [this] {
                const std::string path = AskLinkFile();
                if (!path.empty()) edit_->setText(QString::fromUtf8(path.c_str()));
            });
        // Lets the Delete key in the list do the same as the remove button.
        list_->installEventFilter(this);
    }

    void OnInitDialog() override
    {
        if (!list_) return;
        names_.clear();
        for (unsigned id = kFirstRelationName; id < kFirstRelationName + 16; ++id) {
            const TextString name = GetResText(id);
            if (!name.IsEmpty()) names_.push_back(name.c_str());
        }
        const DocumentLink* links = sheet_.Copy().Links();
        const std::uint32_t relations = sheet_.Copy().LinkRelations();
        for (std::size_t i = 0; i < names_.size(); ++i) {
            const std::uint32_t bit = kRelations[i].bit;
            const std::string address = links && (relations & bit) ? DocumentLink::FindHref(links, bit).c_str() : "";
            if (!address.empty()) AddLinkRow(address, names_[i]);
            else list_->addItem(QString::fromUtf8(names_[i].c_str()));
        }
        list_->setCurrentRow(0);
        // Called directly as well, because an empty list has no row change to report and the field
        // and buttons still need their state.
        OnSelection();
    }

    void OnOK() override
    {
        if (!list_) return;
        std::string text;
        for (int row = 0; row < list_->count(); ++row) {
            const std::string line = Utf8(list_->item(row)->text());
            const std::size_t tab = line.find('\t');
            // A row without a tab has no address and writes no link.
            if (tab == std::string::npos) continue;
            const QString name = QString::fromUtf8(line.substr(0, tab).c_str());
            std::string keyword;
            // The row carries only the display name, so the keyword is found by comparing names
            // without regard to case.
            for (std::size_t i = 0; i < names_.size(); ++i)
                if (name.compare(QString::fromUtf8(names_[i].c_str()), Qt::CaseInsensitive) == 0) keyword = kRelations[i].keyword;
            // A row matched to the keyword next with the address ch2.tex adds one LINK element
            // whose REL is next and whose HREF is ch2.tex. The joined elements are then parsed
            // into the chain to be stored.
            text += "<LINK REL=\"" + keyword + "\" HREF=\"" + line.substr(tab + 1) + "\">";
        }
        std::unique_ptr<DocumentLink> chain = DocumentLink::ParseList(text.c_str(), static_cast<int>(text.size()));
        DocumentLink* owned = chain.release();
        // The raw chain passes to the properties when SetSlot succeeds; on failure it still
        // belongs here and must be deleted.
        if (!sheet_.Copy().SetSlot(kSlotLinks, owned, 0, DocumentProperties::kKindLinks, false)) delete owned;
    }

    // Sets the address of a row: a new row for displayName, or the selected
    // row's address when displayName is empty. False (with the alert) when
    // the address is refused.
    bool AddLinkRow(const std::string& address, const std::string& displayName)
    {
        std::string prefix = displayName;
        if (prefix.empty()) {
            // With no row selected there is nothing to set, and this refusal shows no alert.
            if (list_->currentRow() < 0) return false;
            prefix = Utf8(list_->currentItem()->text());
        }
        const std::size_t tab = prefix.find('\t');
        // Leaves the name and one tab in either case: a bare name gains the tab, and a row that
        // had an address loses the address.
        prefix = tab == std::string::npos ? prefix + '\t' : prefix.substr(0, tab + 1);
        // The part from # on is left out of the checks but stays in the row: ch2.tex#sec1 is
        // checked as ch2.tex and stored whole.
        const std::string checked = QString::fromUtf8(address.substr(0, address.find('#')).c_str()).trimmed().toUtf8().toStdString();
        // Only the last path component is tested for the forbidden characters, so a colon in an
        // earlier part passes. An address that ends in a slash has no file name and is refused.
        const std::string file = std::filesystem::path(checked).filename().string();
        if (file.empty() || file.find_first_of("|\"<>:*?") != std::string::npos) {
            ShowAlert(AlertWarning, alertid::kBadLinkFile);
            return false;
        }
        if (!IsPlainLinkText(checked, false)) {
            ShowAlert(AlertInfo, alertid::kBadLinkText);
            return false;
        }
        const QString row = QString::fromUtf8((prefix + address).c_str());
        if (!displayName.empty()) {
            list_->addItem(row);
            return true;
        }
        const int at = list_->currentRow();
        // Taking the row out moves the selection; with signals on, OnSelection would then
        // overwrite the address field in the middle of the exchange.
        QSignalBlocker block(list_);
        // takeItem gives up ownership of the item, so it is deleted here.
        delete list_->takeItem(at);
        list_->insertItem(at, row);
        list_->setCurrentRow(at);
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == list_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            OnRemove();
            // The key is consumed, whether or not the row had an address to remove.
            return true;
        }
        return CLWZPropertyPage::eventFilter(watched, event);
    }

private:
    static bool HasAddress(const QListWidgetItem* item) { return item && item->text().contains(QLatin1Char('\t')); }
    // Everything after the first tab; empty for a null item or a row without an address.
    std::string AddressOf(const QListWidgetItem* item) const
    {
        if (!HasAddress(item)) return {};
        const QString text = item->text();
        return Utf8(text.mid(text.indexOf(QLatin1Char('\t')) + 1));
    }
    void OnSelection()
    {
        edit_->setText(QString::fromUtf8(AddressOf(list_->currentItem()).c_str()));
        remove_->setEnabled(HasAddress(list_->currentItem()));
        // The field now matches the row, so there is nothing to set until the user types.
        set_->setEnabled(false);
    }
    void OnSet()
    {
        if (AddLinkRow(Utf8(edit_->text()), std::string())) {
            list_->setFocus();
            remove_->setEnabled(true);
        } else {
            // A refused address is cleared from the field, and the row keeps its old one.
            edit_->clear();
        }
        set_->setEnabled(false);
    }
    void OnRemove()
    {
        QListWidgetItem* item = list_->currentItem();
        if (!HasAddress(item)) return;
        const QString text = item->text();
        // The row stays in the list with its name alone, so an address can be set again; OnOK
        // skips it as it stands.
        item->setText(text.left(text.indexOf(QLatin1Char('\t'))));
        edit_->clear();
        set_->setEnabled(false);
        remove_->setEnabled(false);
        list_->setFocus();
    }
    void OnDoubleClick()
    {
        set_->setEnabled(false);
        remove_->setEnabled(false);
        const std::string path = AskLinkFile();
        // The chosen file goes into the row at once, with no need for the set button. A cancelled
        // choice or a refused address leaves row and field alone.
        if (!path.empty() && AddLinkRow(path, std::string())) edit_->setText(QString::fromUtf8(path.c_str()));
        set_->setEnabled(false);
        remove_->setEnabled(HasAddress(list_->currentItem()));
    }
    std::string AskLinkFile()
    {
        // String 4344: "description|patterns|..." pairs.
        const QStringList filters = NameFiltersFromText(GetResText(stringid::kLinkTargetFilter).c_str());
        QFileDialog dialog(this, QString::fromUtf8(GetResText(stringid::kLinkToCaption).c_str()));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(filters);
        if (filterIndex_ >= 0 && filterIndex_ < filters.size()) dialog.selectNameFilter(filters[filterIndex_]);
        // A cancelled dialog gives an empty string, which both callers treat as no choice.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        // Kept for the next time the dialog opens from this page. A filter that is not found gives
        // -1, which the range test above skips.
        filterIndex_ = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
        return Utf8(dialog.selectedFiles().front());
    }

    CDocInfoDlg& sheet_;
    QListWidget* list_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* set_ = nullptr;
    QPushButton* remove_ = nullptr;
    std::vector<std::string> names_;
    int filterIndex_ = 0;
};

// ---- Options ----------------------------------------------------------------------

constexpr std::uint32_t kKeepStyleBit = 1u << 11;
// Works in reverse: box 6105 is checked when this bit is clear.
constexpr std::uint32_t kShellStyleOffBit = 1u << 12;

class OptionPage : public CLWZPropertyPage {
public:
    OptionPage(CDocInfoDlg& sheet) : CLWZPropertyPage(dialogid::kDocInfoOptionPage, 0), sheet_(sheet)
    {
        if (auto* keep = Item<QCheckBox>(this, 6104))
            connect(keep, &QCheckBox::clicked, this, [this] {
                // At least one of the two boxes stays checked. Clearing 6104 therefore turns 6105
                // on, and the next line locks it until 6104 is checked again.
                if (!Checked(this, 6104) && !Checked(this, 6105)) SetChecked(this, 6105, true);
                Enable(this, 6105, Checked(this, 6104));
            });
    }

    void OnInitDialog() override
    {
        const DocumentProperties& copy = sheet_.Copy();
        const DocInfoContext& context = sheet_.Context();
        const std::uint32_t flags = copy.Flags();
        SetChecked(this, 6104, (flags & kKeepStyleBit) != 0);
        // Unchecked only when both bits are set: flags 0x1800 show 6104 on and 6105 off, while
        // 0x1000 alone still shows 6105 on.
        SetChecked(this, 6105, !(flags & kShellStyleOffBit) || !(flags & kKeepStyleBit));
        // A non-zero result overrides the stored flags. OnOK reads disabled boxes too, so this
        // forced state is what it stores.
        if (context.lastClassDialogResult != 0) {
            SetChecked(this, 6105, true);
            SetChecked(this, 6104, false);
            Enable(this, 6104, false);
            Enable(this, 6105, false);
        }
        if (context.loading) Enable(this, 6108, false);
        // Either of these bits locks both style boxes but leaves their checks as they were set
        // above.
        if (flags & 0x220) {
            Enable(this, 6104, false);
            Enable(this, 6105, false);
        } else if (!Checked(this, 6104)) {
            Enable(this, 6105, false);
        }
        std::int32_t value = 0;
        // For view settings -1 stands for none, because 0 is a possible word of flags; for the
        // percentages 0 stands for none.
        SetChecked(this, 6106, SlotValue(copy, kSlotViewSettings, value) && value != -1);
        SetChecked(this, 6107, SlotValue(copy, kSlotViewPercent, value) && value != 0);
        // Reset because the reads above may have changed it; if the slot holds no number, box 6108
        // then shows unchecked.
        value = 0;
        SlotValue(copy, kSlotGraphicsSave, value);
        SetChecked(this, 6108, (value & 0x20) != 0);
        SetChecked(this, 6109, SlotValue(copy, kSlotNoteViewSettings, value) && value != -1);
        SetChecked(this, 6110, SlotValue(copy, kSlotNoteViewPercent, value) && value != 0);
    }

    void OnOK() override
    {
        DocumentProperties& copy = sheet_.Copy();
        const DocInfoContext& context = sheet_.Context();
        // Both style bits are rebuilt from the boxes, and the remaining flags pass through
        // unchanged.
        std::uint32_t flags = copy.Flags() & ~(kKeepStyleBit | kShellStyleOffBit);
        if (Checked(this, 6104)) flags |= kKeepStyleBit;
        if (!Checked(this, 6105)) flags |= kShellStyleOffBit;
        copy.SetFlags(flags);
        // Without a view there are no current flags or zoom to record, so the view slots and the
        // note view slots keep their contents.
        if (context.hasView) {
            // A checked box takes the flags the view has now, replacing any stored earlier. The
            // note views differ: their slots change only when the box no longer agrees with what
            // is stored.
            SetSlotValue(copy, kSlotViewSettings, Checked(this, 6106) ? static_cast<std::int32_t>(context.viewFlags) : -1);
            SetSlotValue(copy, kSlotViewPercent, Checked(this, 6107) ? (context.zoom & 0xFFFF) : 0);
            std::int32_t value = 0;
            const bool noteFlags = SlotValue(copy, kSlotNoteViewSettings, value) && value != -1;
            if (noteFlags && !Checked(this, 6109)) SetSlotValue(copy, kSlotNoteViewSettings, -1);
            if (!noteFlags && Checked(this, 6109)) {
                int setting = 0;
                SettingInt(kViewSection, kNoteFlagsKey, setting);
                // A negative setting becomes 0, since -1 in the slot would mean that nothing is
                // stored.
                SetSlotValue(copy, kSlotNoteViewSettings, std::max(setting, 0));
            }
            const bool noteZoom = SlotValue(copy, kSlotNoteViewPercent, value) && value != 0;
            if (noteZoom && !Checked(this, 6110)) SetSlotValue(copy, kSlotNoteViewPercent, 0);
            if (!noteZoom && Checked(this, 6110)) {
                int setting = 0;
                SettingInt(kViewSection, kNoteZoomKey, setting);
                // Zero would read as nothing stored, so a missing or non-positive setting becomes
                // 100.
                SetSlotValue(copy, kSlotNoteViewPercent, setting <= 0 ? 100 : setting);
            }
        }
        std::int32_t graphics = 0;
        SlotValue(copy, kSlotGraphicsSave, graphics);
        // Only bit 0x20 belongs to this box; the rest of the number is kept.
        graphics = Checked(this, 6108) ? (graphics | 0x20) : (graphics & ~0x20);
        SetSlotValue(copy, kSlotGraphicsSave, graphics);
    }

private:
    CDocInfoDlg& sheet_;
};

}  // namespace

// Packs the choices into the option word. With the defaults chosen and no force, only the view
// zoom bit can be set. Following the view gives 0x20 and no show bits.
std::uint32_t PrintOptionsFromChoices(const PrintChoices& choices, bool force)
{
    std::uint32_t value = 0;
    if (force || !choices.useDefaults) {
        if (choices.useView) {
            value = 0x20;
        } else {
            value = 0x40;
            // The low five bits mean hidden, not shown. With only show[1] off and only extra[0]
            // on, and the view not followed, the word is 0x40 + 0x02 + 0x80 = 0xC2.
            for (int i = 0; i < 5; ++i)
                if (!choices.show[i]) value |= 1u << i;
        }
        for (int i = 0; i < 5; ++i)
            if (choices.extra[i]) value |= 0x80u << i;
    }
    // Outside the test above, so the view zoom is recorded even when the defaults are in use.
    if (choices.atViewZoom) value |= 0x2000;
    return value;
}

PrintChoices ChoicesFromPrintOptions(std::uint32_t value, std::uint32_t viewFlags)
{
    // useDefaults is not read from the word; a caller that needs it sets it afterwards.
    PrintChoices choices;
    choices.useView = (value & 0x20) != 0;
    // When the view is followed, its own low five bits replace those in the word: 0x20 with view
    // flags 0x05 becomes 0x25, so show[0] and show[2] come out false.
    if (choices.useView) value = (value & ~0x1Fu) | (viewFlags & 0x1F);
    for (int i = 0; i < 5; ++i) choices.show[i] = !(value & (1u << i));
    for (int i = 0; i < 5; ++i) choices.extra[i] = (value & (0x80u << i)) != 0;
    choices.atViewZoom = (value & 0x2000) != 0;
    return choices;
}

// ---- Sheet ------------------------------------------------------------------------

CDocInfoDlg::CDocInfoDlg(QWidget* parent, const DocInfoContext& context)
    : CLWZPropertySheet(kCaption, parent), context_(context), copy_(std::make_unique<DocumentProperties>())
{
    copy_->Clear();
    // Without document properties the pages work on the cleared copy, and OnOK has nothing to
    // write back to.
    if (context_.properties) copy_->Assign(*context_.properties);
    AddPage(new SummaryPage(*this));
    if (context_.descriptionPage) AddPage(new DescriptionPage(*this));
    AddPage(new PrintOptionsPage(*this));
    AddPage(new LinkPage(*this));
    AddPage(new OptionPage(*this));
    SetPageMemory(kPageSection, kPageKey);
}

CDocInfoDlg::~CDocInfoDlg() = default;

void CDocInfoDlg::OnOK()
{
    // The base class comes first because result() tells only afterwards whether the sheet was
    // accepted.
    CLWZPropertySheet::OnOK();
    // The document takes the copy when the sheet has closed with OK.
    if (result() == QDialog::Accepted && context_.properties) context_.properties->Assign(*copy_);
}
