/*
 * Lets the user choose, edit, add and remove named settings records for one kind of typesetting
 * pass. The page lists the records of its output kind and opens the record editor on the selected
 * one. Both work through the list's cursor: the page sets it before the editor runs, the editor
 * may move it to a replaced or added record, and the page reads it again after OK. The combo box
 * holds raw pointers to records the list keeps, so items and records must be removed together.
 * chosenId_ carries the choice by id, and modified_ tells whether anything changed.
 */
#include "TypesetChoicesDlg.h"

#include "AsciiText.h"
#include "FileNameField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cctype>
#include <filesystem>

#include "AppAlerts.h"
#include "TypesetStrings.h"
#include "DialogControls.h"
#include "platform/afx/Afx.h"
#include "platform/proc/Process.h"
#include "AlertIds.h"

namespace fs = std::filesystem;
using namespace lw::typeset;

namespace {

// Here and in the two functions below, a kind that is neither print nor preview gets the
// formatter's number.
unsigned DialogTemplateOf(int kind) { return kind == kPrintPass ? 6470 : kind == kPreviewPass ? 6471 : 6469; }
unsigned PageTemplateOf(int kind) { return kind == kPrintPass ? 6467 : kind == kPreviewPass ? 6468 : 6466; }
unsigned KindNameId(int kind) { return kind == kPrintPass ? 4374 : kind == kPreviewPass ? 4373 : 4375; }
// The field of the program path (what leaving a page checks).
int ProgramField(int kind) { return kind == kFormatterPass ? 3 : 2; }

// Field 0, subfield 0 is the name; without a record the name is empty.
std::string RecordName(const TypesetPass* record)
{
    std::string name;
    if (record) record->GetField(name, 0, 0);
    return name;
}

// "/usr/bin/tex" gives "/usr/bin"; a bare "tex" has no folder and gives an empty string.
std::string FolderPart(const std::string& path)
{
    if (path.empty()) return {};
    return fs::path(path).parent_path().string();
}

bool IsFolder(const std::string& path)
{
    // With the error code, a path that can't be examined counts as no folder instead of throwing.
    std::error_code e;
    return !path.empty() && fs::is_directory(path, e);
}

// "description|pattern|..." as the file dialog's ";;"-separated filter.
TypesetPassList::Entries::iterator Position(TypesetPassList& list, const TypesetPass* record)
{
    // Compares addresses, not contents. A null record or one the list doesn't hold gives end(),
    // which as a cursor means no current record.
    auto& records = list.Records();
    for (auto it = records.begin(); it != records.end(); ++it)
        if (it->get() == record) return it;
    return records.end();
}

// Null stands both for no list and for a cursor at the end, so callers need one test.
TypesetPass* Cursor(TypesetPassList* list)
{
    if (!list || list->Cursor() == list->Records().end()) return nullptr;
    return list->Cursor()->get();
}

}  // namespace

// ---- The record editor -------------------------------------------------------------

CTypesetChoicesDlg::CTypesetChoicesDlg(QWidget* parent, lwp::ModuleHandle templates, int kind, const std::string& outputKind,
                                       PassSettings* settings)
    : QDialog(parent), kind_(kind), settings_(settings), working_(MakePass(kind, 0))
{
    // Lower case, because the code below compares with "pdf".
    outputKind_ += asciitext::Lowered(outputKind);
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates, DialogTemplateOf(kind), layout)) {
        resize(afx::BuildDialogControls(layout, this));
        // Kept whole; RefreshControls picks the part for the output kind.
        caption_ = layout.caption;
    }
    // Each pair belongs to one pass kind, one control per output kind. All start hidden and
    // RefreshControls shows the one that fits.
    for (unsigned id : {6017u, 6018u, 6021u, 6022u, 6232u, 6233u})
        if (QWidget* w = afx::GetDlgItem(this, id)) w->hide();
    codePages_ = qobject_cast<QComboBox*>(afx::GetDlgItem(this, 6136));
    if (codePages_) {
        codePages_->setEditable(false);
        connect(codePages_, &QComboBox::currentIndexChanged, this, [this] {
            // Filling the controls also sends this signal; started_ keeps that from counting as a
            // user's change.
            if (started_) modified_ = true;
        });
    }
    // Edits nested in another control, such as the one inside an editable combo box, have a
    // different parent and are passed over.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        if (edit->parent() == this)
            connect(edit, &QLineEdit::textChanged, this, [this] {
                if (started_) modified_ = true;
            });
    for (unsigned id : {6104u, 6105u}) {
        QCheckBox* box = Check(id);
        if (!box) continue;
        // clicked comes from the user and not from setChecked, so no started_ test is needed, and
        // clearing the other box below doesn't call back into this handler.
        connect(box, &QCheckBox::clicked, this, [this, id](bool on) {
            modified_ = true;
            // A formatter runs through the launcher or in its own window,
            // never both.
            if (kind_ == kFormatterPass && on)
                if (QCheckBox* other = Check(id == 6104 ? 6105 : 6104)) other->setChecked(false);
        });
    }
    typesetui::ConnectOkCancel(this);
    if (auto* defaults = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 6070)))
        connect(defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    for (unsigned button : {6068u, 6069u})
        if (auto* browse = qobject_cast<QPushButton*>(afx::GetDlgItem(this, button)))
            connect(browse, &QPushButton::clicked, this, [this, button] {
                // Button 6068 browses for the program and 6069 for the second file; the filter
                // follows the button.
                std::string filter, extension;
                if (button == 6068) ProgramFileFilter(filter, extension);
                else SecondFileFilter(filter, extension);
                const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), QString::fromStdString(BrowseFolder(button)),
                                                                    NameFiltersFromText(filter).join(QStringLiteral(";;")));
                if (!chosen.isEmpty()) ChooseFile(button, chosen.toStdString());
            });
}

void CTypesetChoicesDlg::AttachList(TypesetPassList* list)
{
    list_ = list;
    // The defaults belong to the record under the cursor, so the cursor must be set before the
    // list is attached, and the list attached before the dialog runs.
    TypesetPass* current = CurrentRecord();
    defaults_ = current ? current->DefaultDefinition() : std::string();
}

TypesetPass* CTypesetChoicesDlg::CurrentRecord() const { return Cursor(list_); }

std::string CTypesetChoicesDlg::KindName() const { return UiText(KindNameId(kind_)); }

void CTypesetChoicesDlg::Start()
{
    // Off while the controls are filled, so the signals this causes don't mark the record as
    // modified.
    started_ = false;
    if (kind_ == kFormatterPass) FillCodePages();
    RefreshControls(false);
    modified_ = false;
    started_ = true;
}

int CTypesetChoicesDlg::DoModal()
{
    Start();
    return exec() == QDialog::Accepted ? 1 : 2;
}


unsigned CTypesetChoicesDlg::ControlForField(int field, int sub, bool keepName) const
{
    // Zero means no control. With keepName the name is treated that way too, so a refresh leaves
    // the typed name alone.
    if (field == 0) return keepName || sub != 0 ? 0 : 6038;
    struct Entry {
        int field;
        unsigned controls[2];
    };
    // Each row holds a field and the controls of its two subfields. A print pass's field 5,
    // subfield 1 is control 6043, while a formatter's field 3, subfield 0 is 6039. The same
    // control number serves different fields in different kinds.
    static const Entry preview[] = {{2, {6039, 0}}, {3, {6041, 0}}, {4, {6040, 0}}, {7, {6042, 6043}}, {8, {6044, 0}}, {9, {6045, 0}}};
    static const Entry print[] = {{2, {6039, 0}},    {3, {6041, 0}},    {4, {6040, 0}}, {5, {6042, 6043}},
                                  {6, {6044, 6045}}, {7, {6046, 6047}}, {8, {6048, 0}}, {9, {6049, 0}}};
    static const Entry formatter[] = {{2, {6043, 0}}, {3, {6039, 0}}, {4, {6041, 0}}, {5, {6042, 0}}, {6, {6040, 0}}};
    auto look = [&](const auto& table) -> unsigned {
        for (const Entry& e : table)
            if (e.field == field) return sub >= 0 && sub < 2 ? e.controls[sub] : 0;
        return 0;
    };
    return kind_ == kPrintPass ? look(print) : kind_ == kPreviewPass ? look(preview) : look(formatter);
}

void CTypesetChoicesDlg::FillCodePages()
{
    if (!codePages_) return;
    for (unsigned id = 4724; id <= 4735; ++id) {
        const std::string text = UiText(id);
        if (text.empty()) continue;
        // The text is a number, a blank and a label: "1250 Central" would give the number 1250 and
        // the label "Central". Without a blank the whole text is the label.
        const std::size_t blank = text.find(' ');
        const int number = std::atoi(text.substr(0, blank).c_str());
        const std::string label = blank == std::string::npos ? text : text.substr(blank + 1);
        // The number goes in as item data, by which RefreshControls finds the entry and
        // ReadControls reads it back.
        codePages_->addItem(QString::fromStdString(label), number);
    }
}

// Loads the current record into the controls, or blanks without one. keepName is false on the
// first fill, which also sets the title, and true after the defaults are loaded, when title and
// name must stay.
void CTypesetChoicesDlg::RefreshControls(bool keepName)
{
    TypesetPass* current = CurrentRecord();
    auto field = [&](int f) { return current ? current->Value(f) : std::string(); };
    if (!keepName) {
        // The caption's parts: "|dvi caption|pdf caption".
        std::size_t start = caption_.find('|');
        // In "|A|B" the first bar gives "A"; for pdf the search moves to the second bar and gives
        // "B".
        if (start != std::string::npos && outputKind_ == "pdf") start = caption_.find('|', start + 1);
        if (start != std::string::npos) {
            const std::size_t end = caption_.find('|', start + 1);
            const std::string part = caption_.substr(start + 1, end == std::string::npos ? end : end - start - 1);
            setWindowTitle(QString::fromStdString(part.substr(0, 517)));
        }
        const unsigned shown[][2] = {{6232, 6233}, {6021, 6022}, {6017, 6018}};
        // The pass kind picks the row, so it must be from 1 to 3 in the order of this table.
        if (QWidget* w = afx::GetDlgItem(this, shown[kind_ - 1][outputKind_ == "pdf" ? 1 : 0])) w->show();
    }
    if (kind_ != kFormatterPass) {
        // rfind from position 0 looks at the first character alone: "1" ticks the box, while "0"
        // and an empty field clear it.
        if (QCheckBox* box = Check(6105)) box->setChecked(field(12).rfind('1', 0) == 0);
    } else {
        if (auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(this, 6016)))
            label->setText(QString::fromStdString(IndexArgument(settings_)));
        const bool launcher = field(7).rfind('1', 0) == 0;
        if (QCheckBox* box = Check(6104)) box->setChecked(launcher);
        if (QCheckBox* box = Check(6105)) {
            // Without the launcher the box follows field 8. With it, the box is cleared just on a
            // refresh after the defaults; the first fill leaves it as the template made it.
            if (!launcher) box->setChecked(field(8).rfind('1', 0) == 0);
            else if (keepName) box->setChecked(false);
        }
        if (codePages_) {
            const int page = std::atoi(field(9).c_str());
            int at = codePages_->findData(page);
            // A page missing from the list is added under its number, so OK doesn't replace it
            // with another. An empty field reads as 0 and adds the entry "0", which ReadControls
            // turns back into an empty field.
            if (at < 0) {
                codePages_->addItem(QString::number(page), page);
                at = codePages_->count() - 1;
            }
            codePages_->setCurrentIndex(at);
        }
    }
    // working_ supplies the number of fields and subfields, so the loop also runs without a
    // current record and then empties the edits.
    for (int f = 0; f < working_->FieldCount(); ++f)
        for (int s = 0; s < working_->SubfieldCount(f); ++s) {
            const unsigned id = ControlForField(f, s, keepName);
            QLineEdit* edit = id ? Edit(id) : nullptr;
            if (!edit) continue;
            std::string text;
            if (current) current->GetField(text, f, s);
            edit->setText(QString::fromStdString(text));
        }
    if (QWidget* defaults = afx::GetDlgItem(this, 6070)) defaults->setEnabled(HasDefaultDefinition());
}

// Builds one text per field, in field order, from the controls. It also reads the current record,
// so it must run before the cursor moves.
std::vector<std::string> CTypesetChoicesDlg::ReadControls() const
{
    const int count = working_->FieldCount();
    std::vector<std::string> texts(static_cast<std::size_t>(count));
    for (int f = 0; f < count; ++f) {
        const int subs = working_->SubfieldCount(f);
        // A field without subfields keeps its empty text unless it is filled further down.
        if (subs == 0) continue;
        std::vector<std::string> parts;
        for (int s = 0; s < subs; ++s) {
            const unsigned id = ControlForField(f, s, false);
            QLineEdit* edit = id ? Edit(id) : nullptr;
            // A subfield without a control still takes its place as an empty part, so the parts
            // stay in order for the join.
            parts.push_back(edit ? edit->text().toStdString() : std::string());
        }
        std::string& text = texts[static_cast<std::size_t>(f)];
        if (subs == 1) text = parts[0];
        else working_->JoinSubfields(f, parts, text);
    }
    TypesetPass* current = CurrentRecord();
    // Copies a field that has no control from the current record; it would otherwise leave here
    // empty.
    auto carried = [&](int f) { texts[static_cast<std::size_t>(f)] = current ? current->Value(f) : std::string(); };
    auto flag = [&](unsigned id) { return Check(id) && Check(id)->isChecked() ? "1" : "0"; };
    if (kind_ != kFormatterPass) {
        texts[12] = flag(6105);
        carried(13);
        carried(1);
    } else {
        texts[7] = flag(6104);
        texts[8] = flag(6105);
        // No selection and page 0 both end as an empty field.
        const int page = codePages_ && codePages_->currentIndex() >= 0 ? codePages_->currentData().toInt() : 0;
        texts[9] = page > 0 ? std::to_string(page) : std::string();
        carried(10);
        carried(1);
    }
    return texts;
}

void CTypesetChoicesDlg::OnDefaults()
{
    TypesetPass* current = CurrentRecord();
    if (!HasDefaultDefinition() || !current) return;
    // The record takes the defaults at once, not on OK. The refresh then reloads the controls, and
    // since started_ is set, edits whose text changes there mark the dialog as modified.
    current->LoadDefinition(defaults_, true, 0, false);
    RefreshControls(true);
}

std::string CTypesetChoicesDlg::BrowseFolder(unsigned button) const
{
    const unsigned editId = button == 6068 ? 6039 : 6040;
    // Candidates go in by preference and the first existing folder wins: the path in the button's
    // own edit, for the second file also the program's edit, then the record's stored value. The
    // application's folder is the last resort.
    std::vector<std::string> candidates;
    if (QLineEdit* edit = Edit(editId)) candidates.push_back(FolderPart(edit->text().toStdString()));
    if (button == 6069)
        if (QLineEdit* first = Edit(6039)) candidates.push_back(FolderPart(first->text().toStdString()));
    if (TypesetPass* current = CurrentRecord()) {
        const int field = kind_ == kFormatterPass ? (button == 6068 ? 3 : 6) : (button == 6068 ? 2 : 4);
        const std::string value = current->Value(field);
        if (!value.empty()) {
            // A formatter's value may be a folder or a file; a folder is used as it stands and a
            // file gives its parent.
            candidates.push_back(kind_ == kFormatterPass && !IsFolder(value) ? FolderPart(value) : value);
        } else if (button == 6069) {
            candidates.push_back(FolderPart(current->Value(ProgramField(kind_))));
        }
    }
    for (const std::string& folder : candidates)
        if (IsFolder(folder)) return folder;
    return QCoreApplication::applicationDirPath().toStdString();
}

void CTypesetChoicesDlg::ChooseFile(unsigned button, const std::string& path)
{
    if (QLineEdit* edit = Edit(button == 6068 ? 6039 : 6040)) edit->setText(QString::fromStdString(path));
    // Set directly, so picking the path already shown counts as a change too.
    modified_ = true;
}

void CTypesetChoicesDlg::SetCurrentRecord(TypesetPass* record)
{
    // A record that isn't in the list leaves the cursor at the end.
    if (list_) list_->SetCursor(Position(*list_, record));
}

TypesetPass* CTypesetChoicesDlg::FindRecord(const std::vector<std::string>& texts, std::uint32_t mask) const
{
    TypesetPass* current = CurrentRecord();
    // The current record is tried first, so it wins over an earlier record in the list that
    // matches as well.
    if (current && current->MatchesFields(texts, mask)) return current;
    if (!list_) return nullptr;
    for (auto& record : list_->Records())
        if (record->MatchesFields(texts, mask)) return record.get();
    return nullptr;
}

void CTypesetChoicesDlg::StoreIntoCurrent(const std::vector<std::string>& texts)
{
    if (TypesetPass* current = CurrentRecord()) current->SetFields(texts, 0, false);
}

void CTypesetChoicesDlg::accept()
{
    // With nothing changed, OK closes without writing to a record or asking about names.
    if (!modified_) {
        QDialog::accept();
        return;
    }
    // Read before the cursor can move below: the carried fields must come from the record that was
    // being edited, even if they are stored in another one.
    const std::vector<std::string> texts = ReadControls();
    const std::string name = Edit(6038) ? Edit(6038)->text().toStdString() : texts[0];
    const std::string kindName = KindName();
    // An unchanged name means the current record is simply overwritten.
    if (name == RecordName(CurrentRecord())) {
        StoreIntoCurrent(texts);
    } else if (TypesetPass* other = FindRecord(texts, 1u)) {
        // Any answer but Yes keeps the dialog open with nothing written.
        if (ShowAlert(AlertAskYesNo, alertid::kReplaceNamedSettings, kindName.c_str(), name.c_str()) != AlertAnswer::kYes) return;
        SetCurrentRecord(other);
        StoreIntoCurrent(texts);
    } else if (ShowAlert(AlertAskYesNo, alertid::kAddNamedSettings, kindName.c_str(), name.c_str(), kindName.c_str(), name.c_str()) ==
               AlertAnswer::kYes) {
        if (list_) {
            TypesetPass& added = list_->Insert(list_->NextFreeId(), std::string());
            added.SetFields(texts, 0, true);
            // The cursor moves to the new record so that the page finds and selects it after OK.
            SetCurrentRecord(&added);
        }
        StoreIntoCurrent(texts);
    } else {
        // Declining to add stores the texts, with the new name, in the current record. If "A" is
        // retyped as "B", Yes keeps A and adds B, while No turns A into B.
        StoreIntoCurrent(texts);
    }
    QDialog::accept();
}

// ---- The page -------------------------------------------------------------------------

CTypesetChoicesPage::CTypesetChoicesPage(QWidget* parent, lwp::ModuleHandle templates, int kind, const std::string& outputKind,
                                         PassSettings* settings)
    : QWidget(parent), templates_(templates), kind_(kind), settings_(settings)
{
    // Lower case, because FillList compares it with each record's output kind for an exact match.
    outputKind_ += asciitext::Lowered(outputKind);
    afx::DialogTemplate layout;
    // The controls are placed at fixed points: the page is never smaller
    // than its template, or the sheet shrinks around empty tabs.
    if (afx::LoadDialogTemplate(templates, PageTemplateOf(kind), layout)) setMinimumSize(afx::BuildDialogControls(layout, this));
    combo_ = qobject_cast<QComboBox*>(afx::GetDlgItem(this, 6136));
    // Substitutes for controls the template lacks; the rest of the page uses combo_ and remove_
    // without testing for null.
    if (!combo_) combo_ = new QComboBox(this);
    combo_->setEditable(false);
    remove_ = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 6069));
    if (!remove_) remove_ = new QPushButton(this);
    // activated comes from a choice by the user, so filling or selecting in code doesn't mark the
    // page as modified.
    connect(combo_, &QComboBox::activated, this, [this] { OnSelectionChanged(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    if (auto* modify = qobject_cast<QPushButton*>(afx::GetDlgItem(this, 6068)))
        connect(modify, &QPushButton::clicked, this, [this] { OnModify(); });
}

void CTypesetChoicesPage::LoadChoice(TypesetPassList* list, int chosenId)
{
    list_ = list;
    // An id of 0 means nothing is chosen yet; FillList then takes the first record that fits.
    chosenId_ = chosenId;
    FillList();
}

void CTypesetChoicesPage::FillList()
{
    combo_->clear();
    if (!list_) return;
    TypesetPass* chosen = nullptr;
    for (auto& record : list_->Records()) {
        // The list holds records of more than one output kind, so an item's position in the box
        // need not be its position in the list.
        if (record->OutputKind() != outputKind_) continue;
        // The item carries the record's address, which later tells records apart even where names
        // are alike.
        combo_->addItem(QString::fromStdString(RecordName(record.get())), QVariant::fromValue(static_cast<void*>(record.get())));
        if (chosenId_ == 0) {
            chosenId_ = record->Id();
            chosen = record.get();
        } else if (record->Id() == chosenId_ && !chosen) {
            chosen = record.get();
        }
    }
    if (combo_->count() == 0) {
        combo_->setCurrentIndex(-1);
    } else {
        int at = chosen ? combo_->findText(QString::fromStdString(RecordName(chosen)), Qt::MatchExactly | Qt::MatchCaseSensitive) : 0;
        if (at < 0) at = 0;
        combo_->setCurrentIndex(at);
        // If the id matches none of the listed records, chosen is null, and the first item's
        // record gets the selection and the cursor.
        TypesetPass* current = chosen ? chosen : static_cast<TypesetPass*>(combo_->itemData(at).value<void*>());
        list_->SetCursor(Position(*list_, current));
    }
    UpdateRemoveButton();
}

void CTypesetChoicesPage::OnSelectionChanged()
{
    const int at = combo_->currentIndex();
    if (at < 0) {
        // No selection also means no current record in the list.
        if (list_) list_->SetCursor(list_->Records().end());
    } else {
        auto* record = static_cast<TypesetPass*>(combo_->itemData(at).value<void*>());
        list_->SetCursor(Position(*list_, record));
        chosenId_ = record->Id();
    }
    modified_ = true;
    UpdateRemoveButton();
}

int CTypesetChoicesPage::OnModify()
{
    const int at = combo_->currentIndex();
    // Nothing to edit gives the same result as Cancel.
    if (at < 0 || !list_) return 2;
    auto* selected = static_cast<TypesetPass*>(combo_->itemData(at).value<void*>());
    // The editor works on the record under the cursor, which the page of the other output kind may
    // have moved, so it is set again here.
    list_->SetCursor(Position(*list_, selected));
    CTypesetChoicesDlg dialog(this, templates_, kind_, outputKind_, settings_);
    dialog.AttachList(list_);
    const int result = dialog.DoModal();
    // Taken before the result is tested: loading the defaults changes the record even if the
    // dialog is then cancelled.
    if (dialog.IsModified()) modified_ = true;
    if (result != 1) return result;
    TypesetPass* current = Cursor(list_);
    if (!current) return result;
    // After OK the cursor may be on another record, one that was replaced or added. FillList below
    // selects by this id, so it is set first.
    chosenId_ = current->Id();
    const QString name = QString::fromStdString(RecordName(current));
    combo_->setUpdatesEnabled(false);
    int select = at;
    if (current == selected) {
        // An edit in place touches the item only if the name changed; a different record needs the
        // whole box refilled.
        if (combo_->itemText(at) != name) {
            combo_->removeItem(at);
            combo_->insertItem(at, name, QVariant::fromValue(static_cast<void*>(current)));
        }
    } else {
        FillList();
        select = combo_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    combo_->setUpdatesEnabled(true);
    combo_->setCurrentIndex(select);
    combo_->repaint();
    UpdateRemoveButton();
    return result;
}

void CTypesetChoicesPage::OnRemove()
{
    const int at = combo_->currentIndex();
    // The last record can't be removed, so a page that has records keeps at least one.
    if (combo_->count() > 1 && at >= 0 && list_) {
        // Read before the item goes, as its data goes with it. The pointer must not be used once
        // the record is erased.
        auto* record = static_cast<TypesetPass*>(combo_->itemData(at).value<void*>());
        combo_->removeItem(at);
        const auto it = Position(*list_, record);
        if (it != list_->Records().end()) list_->Erase(it, std::next(it));
        combo_->setCurrentIndex(0);
        // Item 0 after the removal; if the first one was removed, this is the one that followed
        // it.
        auto* first = static_cast<TypesetPass*>(combo_->itemData(0).value<void*>());
        list_->SetCursor(Position(*list_, first));
        chosenId_ = first->Id();
        modified_ = true;
    }
    UpdateRemoveButton();
}

// The same condition as in OnRemove, so it must be renewed after each change to the items or the
// selection.
void CTypesetChoicesPage::UpdateRemoveButton() { remove_->setEnabled(combo_->currentIndex() >= 0 && combo_->count() > 1); }

bool CTypesetChoicesPage::OnKillActive()
{
    // The record selected on this page: the list's cursor is shared with
    // the page of the other output kind.
    const int at = combo_->currentIndex();
    TypesetPass* current = at < 0 ? nullptr : static_cast<TypesetPass*>(combo_->itemData(at).value<void*>());
    bool noProgram = false;
    // A pass that runs no program has no path to check.
    if (current && current->NeedsNoProgram(noProgram) && noProgram) return true;
    const std::string path = current ? current->Value(ProgramField(kind_)) : std::string();
    std::error_code e;
    // A path to an existing regular file is enough; whether it can be executed is not tested.
    if (!path.empty() && fs::is_regular_file(path, e)) return true;
    // A bare program name is run from the search path.
    if (!path.empty() && path.find('/') == std::string::npos && !lw::proc::FindProgram(path).empty()) return true;
    // A missing program, or no record at all, is a warning and not a bar: Yes lets the user leave
    // the page, any other answer keeps it active.
    return ShowAlert(AlertWarnYesNo, alertid::kProgramMissing, UiText(KindNameId(kind_)).c_str(), path.c_str()) == AlertAnswer::kYes;
}
