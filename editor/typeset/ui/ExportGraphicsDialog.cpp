/*
 * Edits how pictures of different types are exported. ExportGraphicsRecord loads and saves one
 * export's values through PassSettings, and its key array decides which of them are stored. The
 * export dialog works on its own copy of the record: CurrentRule picks the rule the controls stand
 * for, shown_ points at it, TakeValues copies the controls into it and ShowValues does the
 * reverse, so TakeValues has to run before shown_ moves. The type sets dialog edits a copy of the
 * sets, which the export dialog takes over only on OK. The naming dialog turns one of five radio
 * buttons into a template text.
 */
#include "ExportGraphicsDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QFocusEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QRadioButton>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "AppAlerts.h"
#include "AsciiText.h"
#include "DialogControls.h"
#include "NoticeDialog.h"
#include "DialogIds.h"

using typesetui::Control;

// The four arrays are indexed by Key, so their entries have to keep that enum's order. A 0 means
// this export has no such setting: Load then takes the default and Save writes nothing for it.
const std::array<int, ExportGraphicsRecord::kKeyCount> ExportGraphicsRecord::kHtmlKeys = {769, 776, 779, 781, 780, 782, 775, 773,
                                                                                          786, 784, 785, 783, 787, 774, 788};
const std::array<int, ExportGraphicsRecord::kKeyCount> ExportGraphicsRecord::kRtfKeys = {789, 796, 799, 800, 801, 802, 804, 805,
                                                                                         0,   0,   0,   0,   0,   803, 806};
const std::array<int, ExportGraphicsRecord::kKeyCount> ExportGraphicsRecord::kPdfKeys = {807, 808, 811, 813, 812, 814, 809, 0,
                                                                                         816, 815, 0,   817, 818, 810, 819};
const std::array<int, ExportGraphicsRecord::kKeyCount> ExportGraphicsRecord::kLatexKeys = {751, 756, 757, 759, 758, 760, 755, 0,
                                                                                           762, 761, 0,   763, 764, 754, 765};

namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    // There is at least one field, even for an empty text, which is why ReadRule may use fields[0]
    // unchecked. Empty fields are kept: a,,b gives a, an empty text and b.
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = text.find(separator, at);
        fields.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) return fields;
        at = next + 1;
    }
}

std::string Trim(const std::string& text) { return asciitext::Trimmed(text, asciitext::kWhiteSpace); }

bool SameNoCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts are needed since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "target,type": a rule as stored.
void ReadRule(const std::string& text, ExportGraphicsRule& rule)
{
    const std::vector<std::string> fields = Split(text, ',');
    rule.target = Trim(fields[0]);
    if (fields.size() > 1) {
        const std::string type = Trim(fields[1]);
        // Just a single digit from 0 to 2 is taken. Otherwise rule.type keeps what the caller put
        // there, so .png,7 sets the target to .png and leaves the type alone.
        if (type.size() == 1 && type[0] >= '0' && type[0] <= '2') rule.type = type[0] - '0';
    }
}

std::string RuleText(const ExportGraphicsRule& rule) { return rule.target + "," + std::to_string(rule.type); }

void Group(QWidget* dialog, std::initializer_list<unsigned> ids)
{
    // Radio buttons with the same parent exclude one another by default. A group of their own lets
    // each set of choices keep its own checked button. The dialog owns the group.
    auto* group = new QButtonGroup(dialog);
    for (unsigned id : ids)
        if (auto* radio = Control<QRadioButton>(dialog, id)) group->addButton(radio);
}

void Show(QWidget* dialog, unsigned id, bool shown)
{
    if (QWidget* control = afx::GetDlgItem(dialog, id)) control->setVisible(shown);
}

void Enable(QWidget* dialog, unsigned id, bool on)
{
    if (QWidget* control = afx::GetDlgItem(dialog, id)) control->setEnabled(on);
}

bool Checked(QWidget* dialog, unsigned id)
{
    // A missing control counts as not checked.
    auto* button = Control<QAbstractButton>(dialog, id);
    return button && button->isChecked();
}

void SetChecked(QWidget* dialog, unsigned id, bool on)
{
    if (auto* button = Control<QAbstractButton>(dialog, id)) button->setChecked(on);
}

void BuildFromTemplate(QDialog& dialog, lwp::ModuleHandle templates, unsigned id)
{
    // When the template can't be loaded the dialog stays without controls, so code after this call
    // has to reckon with null from Control and GetDlgItem.
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(templates, id, layout)) {
        dialog.setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        dialog.resize(afx::BuildDialogControls(layout, &dialog));
    }
    typesetui::ConnectOkCancel(&dialog);
}

constexpr unsigned kDefaultCombo = 6139, kAlternateCombo = 6138, kSetCombo = 6136, kTargetCombo = 6137, kFolderEdit = 6038;
// The ids from kBitmapRule to kNamedSet and from kKeepType to kConvert have to stay consecutive:
// the code adds selector_ or a rule's type, 0 to 2, to the first of them. Type 2 is thus kKeepType
// + 2, which is kConvert.
constexpr unsigned kOneRule = 6079, kSeparateRules = 6080, kBitmapRule = 6081, kMetafileRule = 6082, kNamedSet = 6083;
constexpr unsigned kKeepType = 6084, kNoExport = 6085, kConvert = 6086, kFlag1Box = 6104, kFlag2Box = 6105, kSetsButton = 6068;
// Characters that accept refuses in the folder name.
constexpr const char* kFolderForbidden = ".\\#%|<>:*?\"";

}  // namespace

// ---- Record --------------------------------------------------------------------------------------

void ExportGraphicsRecord::Load(lw::typeset::PassSettings& settings)
{
    const int section = keys[kSection];
    // A key of 0 gives false without asking the settings, so the fallback at each use covers both
    // a value this export lacks and one not stored yet.
    auto read = [&](Key key, std::string& out) { return keys[key] != 0 && settings.Read(section, keys[key], 0, out); };
    std::string text;
    mode = read(kMode, text) && std::atoi(text.c_str()) == 1 ? 1 : 0;
    // A missing or blank value leaves defaultType as it was. This has to come before the next two
    // steps, which fall back on it.
    if (read(kDefault, text) && !Trim(text).empty()) defaultType = Trim(text);
    alternateType = read(kAlternate, text) && !Trim(text).empty() ? Trim(text) : defaultType;
    // ReadRule may leave the type untouched, so the rule first gets type 0 and the default target.
    rules[0] = ExportGraphicsRule{0, defaultType};
    if (read(kAll, text)) ReadRule(text, rules[0]);
    // Bitmaps and metafiles follow the rule for all pictures until they
    // have rules of their own (as the export reads them).
    for (int i = 1; i < 3; ++i) {
        rules[i] = rules[0];
        // With .png,2 stored for all pictures and nothing for bitmaps, rules[1] is .png with type
        // 2. If .jpg alone is stored for bitmaps, the target becomes .jpg and type 2 is still
        // inherited.
        if (read(i == 1 ? kBitmap : kMetafile, text)) ReadRule(text, rules[i]);
    }
    const Key templateKeys[3] = {kTemplate1, kTemplate2, kTemplate3};
    // An empty template counts as missing. Unlike the types and the folder, a template isn't
    // trimmed.
    for (int i = 0; i < 3; ++i) templates[i] = read(templateKeys[i], text) && !text.empty() ? text : std::string(kDefaultTemplate);
    folder = read(kFolder, text) ? Trim(text) : std::string();
    flag1 = read(kFlag1, text) && std::atoi(text.c_str()) != 0;
    flag2 = read(kFlag2, text) && std::atoi(text.c_str()) != 0;
    number = read(kNumber, text) ? std::atoi(text.c_str()) : 0;
    sets.clear();
    if (keys[kSets] != 0)
        for (const auto& [instance, value] : settings.Instances(section, keys[kSets])) {
            (void)instance;
            // "name,members,target,type"
            const std::vector<std::string> fields = Split(value, ',');
            // Entries with fewer than four fields or a blank name are skipped. For example,
            // Web,.png|.jpg,.png,2 gives the set Web with the members .png|.jpg and a rule with
            // target .png and type 2. Members are separated by | because the comma already
            // separates the fields.
            if (fields.size() < 4 || Trim(fields[0]).empty()) continue;
            ExportTypeSet set;
            set.name = Trim(fields[0]);
            set.members = Trim(fields[1]);
            // Target and type are joined again so that ReadRule applies the same check of the type
            // as for the other rules.
            ReadRule(fields[2] + "," + fields[3], set.rule);
            sets.push_back(set);
        }
}

void ExportGraphicsRecord::Save(lw::typeset::PassSettings& settings) const
{
    const int section = keys[kSection];
    auto write = [&](Key key, const std::string& text) {
        if (keys[key] != 0) settings.Write(section, keys[key], 0, text);
    };
    write(kMode, std::to_string(mode));
    write(kDefault, defaultType);
    write(kAlternate, alternateType);
    write(kAll, RuleText(rules[0]));
    write(kBitmap, RuleText(rules[1]));
    write(kMetafile, RuleText(rules[2]));
    write(kTemplate1, templates[0]);
    write(kTemplate2, templates[1]);
    write(kTemplate3, templates[2]);
    write(kFolder, folder);
    write(kFlag1, flag1 ? "1" : "0");
    write(kFlag2, flag2 ? "1" : "0");
    write(kNumber, std::to_string(number));
    if (keys[kSets] != 0) {
        // Without this, a shorter list would leave old sets behind under the higher instance
        // numbers. The sets are then numbered from 1 in their present order.
        settings.DeleteAll(section, keys[kSets]);
        int instance = 0;
        for (const ExportTypeSet& set : sets)
            settings.Write(section, keys[kSets], ++instance, set.name + "," + set.members + "," + RuleText(set.rule));
    }
}

void ExportGraphicsRecord::CopyValues(const ExportGraphicsRecord& other)
{
    // The keys say where a record is stored, so they are set aside before the assignment
    // overwrites them. Values taken from one export can then be saved under another's keys.
    const std::array<int, kKeyCount> kept = keys;
    *this = other;
    keys = kept;
}

// ---- Export graphics dialog ----------------------------------------------------------------------

CExportGraphicsDlg::CExportGraphicsDlg(QWidget* parent, lwp::ModuleHandle templates, lw::typeset::PassSettings& settings,
                                       const ExportGraphicsRecord& record, int kind, bool pdfOnly, bool enableDefault,
                                       std::vector<ExportPictureType> types)
    : QDialog(parent), settings_(settings), templates_(templates), record_(record), enableDefault_(enableDefault),
      allTypes_(std::move(types))
{
    BuildFromTemplate(*this, templates, dialogid::kExportGraphicsDlg);
    // The targets this export can take.
    std::vector<std::string> allowed;
    // pdfOnly goes before kind, here and for the caption and state keys below. An empty allowed
    // list means no restriction, which is what the other kinds get.
    if (pdfOnly) {
        std::string list;
        if (!settings_.Read(807, 821, 0, list) || list.empty()) list = ".jpg|.tif|.png|.pdf|.mps";
        allowed = Split(list, '|');
    } else if (kind == 3) {
        allowed = {".png", ".emf", ".jpg"};
    }
    for (const ExportPictureType& type : allTypes_)
        if (allowed.empty() ||
            std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) { return SameNoCase(Trim(a), type.extension); }))
            types_.push_back(type);
    // The type lists are filled in this order, so they show the types by extension.
    std::sort(types_.begin(), types_.end(),
              [](const ExportPictureType& a, const ExportPictureType& b) { return a.extension < b.extension; });
    // The title comes from a label of the template. The three numbers chosen with it are where the
    // selector and the set name are remembered between uses, kept apart for each of these cases.
    unsigned caption = 0;
    if (pdfOnly) caption = 6178, stateSection_ = 1295, selectorKey_ = 1296, setNameKey_ = 1297;
    else if (kind == 2) caption = 6180, stateSection_ = 1292, selectorKey_ = 1293, setNameKey_ = 1294;
    else if (kind == 3) caption = 6179, stateSection_ = 1289, selectorKey_ = 1290, setNameKey_ = 1291;
    if (caption != 0)
        if (auto* label = Control<QLabel>(this, caption)) setWindowTitle(label->text());

    std::string stored;
    // Clamped because selector_ is added to kBitmapRule to find a radio button.
    if (settings_.Read(stateSection_, selectorKey_, 0, stored)) selector_ = std::clamp(std::atoi(stored.c_str()), 0, 2);
    if (settings_.Read(stateSection_, setNameKey_, 0, stored)) setName_ = stored;
    // With no name remembered, the first set is taken, so that the named-set rule has something to
    // show.
    if (setName_.empty() && !record_.sets.empty()) setName_ = record_.sets.front().name;

    using R = ExportGraphicsRecord;
    for (unsigned id : {6153u, 6014u, kDefaultCombo, 6071u}) Show(this, id, record_.Has(R::kDefault));
    Show(this, kFlag1Box, record_.Has(R::kFlag1));
    for (unsigned id : {kFolderEdit, 6011u}) Show(this, id, record_.Has(R::kFolder));
    Show(this, 6069, record_.Has(R::kTemplate1));
    Show(this, 6070, record_.Has(R::kTemplate2));
    // 6071 is the third template button. The loop above showed it whenever there is a default
    // type; it also needs a third template, so this has to follow that loop.
    if (!record_.Has(R::kTemplate3)) Show(this, 6071, false);
    if (!record_.Has(R::kFlag2)) Show(this, kFlag2Box, false);
    if (!record_.Has(R::kAlternate)) Show(this, kAlternateCombo, false);

    for (QComboBox* combo :
         {Control<QComboBox>(this, kDefaultCombo), Control<QComboBox>(this, kAlternateCombo), Control<QComboBox>(this, kTargetCombo)})
        FillTypeCombo(combo);
    if (auto* sets = Control<QComboBox>(this, kSetCombo)) {
        // Editable, so a name that no set has yet can be typed. EditSets then starts a new set.
        sets->setEditable(true);
        for (const ExportTypeSet& set : record_.sets) sets->addItem(QString::fromStdString(set.name));
        // The activated signal comes from the user's choice and not from setCurrentText, so
        // ShowValues doesn't lead back into Switch.
        connect(sets, QOverload<int>::of(&QComboBox::activated), this, [this] { Switch(); });
    }
    Group(this, {kOneRule, kSeparateRules});
    Group(this, {kBitmapRule, kMetafileRule, kNamedSet});
    Group(this, {kKeepType, kNoExport, kConvert});
    // These buttons change which rule is shown, so they go through Switch. The clicked signal
    // isn't sent by setChecked, which keeps ShowValues from starting another round.
    for (unsigned id : {kOneRule, kSeparateRules, kBitmapRule, kMetafileRule, kNamedSet})
        if (auto* radio = Control<QAbstractButton>(this, id)) connect(radio, &QAbstractButton::clicked, this, [this] { Switch(); });
    // These change no rule pointer but only what can be used, so Refresh is enough. TakeValues
    // picks their state up later.
    for (unsigned id : {kKeepType, kNoExport, kConvert, kFlag2Box})
        if (auto* button = Control<QAbstractButton>(this, id)) connect(button, &QAbstractButton::clicked, this, [this] { Refresh(); });
    // Held as a function so that the way the sets dialog is run can be replaced; EditSets treats
    // an empty one like Cancel.
    runSets = [](CExportGraphicsModifySetsDlg& dialog) { return dialog.exec(); };
    if (auto* button = Control<QPushButton>(this, kSetsButton)) connect(button, &QPushButton::clicked, this, [this] { EditSets(); });
    editTemplate = [this](std::string& text, bool allowFileNames) {
        NoticeSetting shown;
        // Returning false tells the notice code that no value is stored; an empty text counts as
        // none.
        shown.read = [this](int& value) {
            std::string stored;
            if (!settings_.Read(721, 725, 0, stored) || stored.empty()) return false;
            value = std::atoi(stored.c_str());
            return true;
        };
        shown.write = [this](int value) { settings_.Write(721, 725, 0, std::to_string(value)); };
        CExportGraphicsNamingDlg naming(this, templates_, allowFileNames, text, [this, shown] {
            return ShowDismissableNotice(CNoticeDlg::kWithCancel, CExportGraphicsNamingDlg::kNoticeCaption,
                                         CExportGraphicsNamingDlg::kNoticeMessage, shown, this);
        });
        if (naming.exec() != QDialog::Accepted) return false;
        text = naming.Text();
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (auto* button = Control<QPushButton>(this, 6069 + static_cast<unsigned>(i)))
            connect(button, &QPushButton::clicked, this, [this, i] {
                std::string text = record_.templates[i];
                // Only the first template may be built from the pictures' file names. The text is
                // edited as a copy and stored when the editor returns true, so a cancelled edit
                // changes nothing.
                if (editTemplate && editTemplate(text, i == 0)) record_.templates[i] = text;
            });
    // Has to come before ShowValues and Refresh, which both go by shown_.
    shown_ = CurrentRule();
    ShowValues();
    Refresh();
}

void CExportGraphicsDlg::FillTypeCombo(QComboBox* combo)
{
    if (!combo) return;
    combo->setUpdatesEnabled(false);
    for (const ExportPictureType& type : types_) combo->addItem(QString::fromStdString(DisplayText(type.extension)));
    combo->setUpdatesEnabled(true);
}

std::string CExportGraphicsDlg::DisplayText(const std::string& extension) const
{
    // A type .png described as PNG gives *.png (PNG). An extension that isn't among types_ gives
    // an empty text, which the lists don't contain.
    for (const ExportPictureType& type : types_)
        if (SameNoCase(type.extension, extension)) return "*" + type.extension + " (" + type.description + ")";
    return {};
}

std::string CExportGraphicsDlg::ExtensionOf(const std::string& display) const
{
    // The inverse of DisplayText: it builds the display text of each type and compares, so the two
    // can't drift apart. Text matching no type gives an empty extension.
    for (const ExportPictureType& type : types_)
        if (SameNoCase(DisplayText(type.extension), display)) return type.extension;
    return {};
}

ExportGraphicsRule* CExportGraphicsDlg::CurrentRule()
{
    // The result points into record_, either at one of the three fixed rules or into the sets
    // vector. Replacing the sets makes a pointer to a set's rule invalid, so shown_ has to be
    // fetched again after that. Null means that the named-set rule is selected but no set has that
    // name.
    if (record_.mode == 0) return &record_.rules[0];
    if (selector_ == 0) return &record_.rules[1];
    if (selector_ == 1) return &record_.rules[2];
    for (ExportTypeSet& set : record_.sets)
        if (SameNoCase(set.name, setName_)) return &set.rule;
    return nullptr;
}

void CExportGraphicsDlg::ShowValues()
{
    auto showType = [this](unsigned id, const std::string& extension) {
        if (auto* combo = Control<QComboBox>(this, id))
            combo->setCurrentIndex(combo->findText(QString::fromStdString(DisplayText(extension))));
    };
    using R = ExportGraphicsRecord;
    if (record_.Has(R::kDefault)) showType(kDefaultCombo, record_.defaultType);
    SetChecked(this, kFlag2Box, record_.flag2);
    if (record_.Has(R::kAlternate)) showType(kAlternateCombo, record_.alternateType);
    SetChecked(this, record_.mode == 1 ? kSeparateRules : kOneRule, true);
    SetChecked(this, kBitmapRule + static_cast<unsigned>(selector_), true);
    if (auto* sets = Control<QComboBox>(this, kSetCombo)) sets->setCurrentText(QString::fromStdString(setName_));
    if (shown_) {
        SetChecked(this, kKeepType + static_cast<unsigned>(std::clamp(shown_->type, 0, 2)), true);
        showType(kTargetCombo, shown_->target);
    }
    SetChecked(this, kFlag1Box, record_.flag1);
    if (auto* folder = Control<QLineEdit>(this, kFolderEdit)) folder->setText(QString::fromStdString(record_.folder));
}

// The selector and the set name are read for the new state, but the rule's controls go into
// shown_, which is still the old rule. Going from bitmaps to metafiles sets selector_ to 1 while
// the type and target still land in rules[1], the bitmap rule. Callers therefore fetch CurrentRule
// after this call, not before.
void CExportGraphicsDlg::TakeValues()
{
    auto typeOf = [this](unsigned id) {
        auto* combo = Control<QComboBox>(this, id);
        return combo ? ExtensionOf(combo->currentText().toStdString()) : std::string();
    };
    using R = ExportGraphicsRecord;
    if (record_.Has(R::kDefault)) record_.defaultType = typeOf(kDefaultCombo);
    record_.flag2 = Checked(this, kFlag2Box);
    if (record_.Has(R::kAlternate)) record_.alternateType = typeOf(kAlternateCombo);
    record_.mode = Checked(this, kSeparateRules) ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        if (Checked(this, kBitmapRule + static_cast<unsigned>(i))) selector_ = i;
    if (auto* sets = Control<QComboBox>(this, kSetCombo)) setName_ = sets->currentText().toStdString();
    if (shown_) {
        for (int i = 0; i < 3; ++i)
            if (Checked(this, kKeepType + static_cast<unsigned>(i))) shown_->type = i;
        shown_->target = typeOf(kTargetCombo);
    }
    record_.flag1 = Checked(this, kFlag1Box);
    if (auto* folder = Control<QLineEdit>(this, kFolderEdit)) record_.folder = Trim(folder->text().toStdString());
}

void CExportGraphicsDlg::Refresh()
{
    for (unsigned id : {6153u, 6014u, kDefaultCombo, 6071u}) Enable(this, id, enableDefault_);
    Enable(this, kAlternateCombo, Checked(this, kFlag2Box));
    const bool separate = Checked(this, kSeparateRules);
    for (unsigned id : {kBitmapRule, kMetafileRule, kNamedSet}) Enable(this, id, separate);
    Enable(this, kSetCombo, separate && Checked(this, kNamedSet));
    Enable(this, kSetsButton, separate && Checked(this, kNamedSet));
    // shown_ is null when the chosen name is no set's; there is no rule to edit then. The target
    // list also needs kConvert, since a target matters for type 2 alone.
    for (unsigned id : {kKeepType, kNoExport, kConvert}) Enable(this, id, shown_ != nullptr);
    Enable(this, kTargetCombo, shown_ != nullptr && Checked(this, kConvert));
}

void CExportGraphicsDlg::EditSets()
{
    // The rule shown keeps what its controls say before the sets change.
    TakeValues();
    // A name typed into the list may have changed setName_, so the rule is looked up again before
    // it serves as the start of a new set.
    shown_ = CurrentRule();
    ExportTypeSet start;
    bool named = false;
    for (const ExportTypeSet& set : record_.sets)
        if (SameNoCase(set.name, setName_)) {
            start = set;
            named = true;
        }
    if (!named) {
        // A new set starts with the rule shown (the rule for all pictures
        // when none is).
        const ExportGraphicsRule& rule = shown_ ? *shown_ : record_.rules[0];
        // A type outside 0 to 2 has no radio button and is replaced by 2.
        start.rule.type = rule.type >= 0 && rule.type <= 2 ? rule.type : 2;
        start.rule.target = rule.target;
    }
    // The dialog gets copies, so Cancel leaves record_.sets alone. Members are chosen from
    // memberTypes_ or, when that is empty, from allTypes_ and not types_: a set may hold types
    // this export can't write. An empty start name says that no present set was meant.
    CExportGraphicsModifySetsDlg dialog(this, templates_, start, record_.sets, named ? setName_ : std::string(),
                                        memberTypes_.empty() ? allTypes_ : memberTypes_);
    if (!runSets || runSets(dialog) != QDialog::Accepted) return;
    // The assignment replaces the vector, and shown_ may have pointed into the old one. It must
    // not be used until it is fetched again below.
    record_.sets = dialog.Sets();
    setName_ = dialog.ChosenName();
    if (auto* sets = Control<QComboBox>(this, kSetCombo)) {
        sets->clear();
        for (const ExportTypeSet& set : record_.sets) sets->addItem(QString::fromStdString(set.name));
    }
    shown_ = CurrentRule();
    Refresh();
    ShowValues();
    // ShowValues may have checked other buttons, and what is enabled depends on them, so this has
    // to follow it.
    Refresh();
}

void CExportGraphicsDlg::Switch()
{
    // The rule that was shown keeps what its controls say.
    TakeValues();
    // Only now may shown_ move, because TakeValues has written the old rule through it. The
    // Refresh after ShowValues is needed since that changes the checked buttons.
    shown_ = CurrentRule();
    Refresh();
    ShowValues();
    Refresh();
}

bool CExportGraphicsDlg::Exportable(const std::string& extension) const
{
    return std::any_of(types_.begin(), types_.end(), [&](const ExportPictureType& t) { return SameNoCase(t.extension, extension); });
}

bool CExportGraphicsDlg::ValidateType(const std::string& extension, QWidget* focus)
{
    if (Exportable(extension)) return true;
    // The alert names the refused extension, or a question mark when no type is chosen. The
    // controls are then filled from the record again and the focus goes to the list at fault, if
    // there is one.
    ShowAlert(AlertWarning, kCannotExportAs, extension.empty() ? "?" : extension.c_str());
    ShowValues();
    if (focus) focus->setFocus();
    return false;
}

void CExportGraphicsDlg::accept()
{
    TakeValues();
    // ValidateType may call ShowValues, which has to show the rule now selected and not the one
    // shown before.
    shown_ = CurrentRule();
    using R = ExportGraphicsRecord;
    if (record_.Has(R::kFolder) && record_.folder.find_first_of(kFolderForbidden) != std::string::npos) {
        ShowAlert(AlertWarning, kBadFolderName, record_.folder.c_str());
        if (QWidget* folder = afx::GetDlgItem(this, kFolderEdit)) folder->setFocus();
        return;
    }
    if (record_.Has(R::kDefault) && !ValidateType(record_.defaultType, afx::GetDlgItem(this, kDefaultCombo))) return;
    // The alternate type is checked only when its box is on, as its list is disabled otherwise.
    if (record_.Has(R::kAlternate) && record_.flag2 && !ValidateType(record_.alternateType, afx::GetDlgItem(this, kAlternateCombo))) return;
    QWidget* target = afx::GetDlgItem(this, kTargetCombo);
    // Types 0 and 1 don't convert, so their target may be anything.
    auto validRule = [&](const ExportGraphicsRule& rule) { return rule.type != 2 || ValidateType(rule.target, target); };
    // With separate rules, both fixed rules and the rule of every set have to be valid, not just
    // the one on screen. With one rule for all, the others aren't looked at.
    if (record_.mode == 1) {
        if (!validRule(record_.rules[1]) || !validRule(record_.rules[2])) return;
        for (const ExportTypeSet& set : record_.sets)
            if (!validRule(set.rule)) return;
    } else if (!validRule(record_.rules[0])) {
        return;
    }
    // Reached only when every check has passed; each failed one returns with the dialog still
    // open. Just the selector and the set name are written here, while the edited values stay in
    // record_.
    settings_.Write(stateSection_, selectorKey_, 0, std::to_string(selector_));
    settings_.Write(stateSection_, setNameKey_, 0, setName_);
    QDialog::accept();
}

// ---- Naming dialog -------------------------------------------------------------------------------

const char* const CExportGraphicsNamingDlg::kTemplates[5] = {"%s__%d|<documentName>|<graphicsIndex>", "%s|<generatedName>",
                                                             "%s__%s|<documentName>|<generatedName>", "%s|<graphicsFilename>",
                                                             "%s__%d|<graphicsFilename>|<graphicsIndex>"};

int CExportGraphicsNamingDlg::IndexOf(const std::string& text, bool allowFileNames)
{
    // A text equal to one of the five templates gives its index. The last two are built from file
    // names, so they give 0 where those aren't allowed.
    for (int i = 0; i < 5; ++i)
        if (SameNoCase(text, kTemplates[i])) return (!allowFileNames && i >= 3) ? 0 : i;
    // Other texts are matched by the fields they mention, as bits 1, 2, 4, 8 and 16 in the order
    // of the list. A text with documentName and generatedName has bits 5 and gives template 2. One
    // with graphicsFilename and graphicsIndex has bits 10: the first three tests fail, 10 & 8 and
    // 10 & 7 are both set, and it gives 4.
    int bits = 0;
    const char* const fields[5] = {"documentName", "graphicsIndex", "generatedName", "graphicsFilename", "origExtension"};
    for (int i = 0; i < 5; ++i)
        if (text.find(fields[i]) != std::string::npos) bits |= 1 << i;
    if ((bits & 3) == 3) return 0;
    // Has to come before the test for bit 4 alone, which would also catch this pair.
    if ((bits & 5) == 5) return 2;
    if (bits & 4) return 1;
    if (!allowFileNames) return 0;
    // 18 is graphicsIndex with origExtension. It gives template 4 just as graphicsFilename does
    // together with one of the first three fields.
    if ((bits & 18) == 18 || ((bits & 8) && (bits & 7))) return 4;
    if (bits & 8) return 3;
    return 0;
}

CExportGraphicsNamingDlg::CExportGraphicsNamingDlg(QWidget* parent, lwp::ModuleHandle templates, bool allowFileNames, std::string text,
                                                   std::function<int()> confirmFileNames)
    : QDialog(parent), allowFileNames_(allowFileNames), text_(std::move(text)), confirm_(std::move(confirmFileNames))
{
    BuildFromTemplate(*this, templates, dialogid::kExportGraphicsNamingDlg);
    Group(this, {6079, 6080, 6081, 6082, 6083});
    if (!allowFileNames_) {
        Show(this, 6082, false);
        Show(this, 6083, false);
    }
    // The radio ids follow the template indexes, 6079 for 0 up to 6083 for 4. When file names
    // aren't allowed IndexOf stays below 3, so neither of the hidden buttons gets checked.
    SetChecked(this, 6079 + static_cast<unsigned>(IndexOf(text_, allowFileNames_)), true);
}

void CExportGraphicsNamingDlg::accept()
{
    int index = 0;
    for (int i = 0; i < 5; ++i)
        if (Checked(this, 6079 + static_cast<unsigned>(i))) index = i;
    // Naming exported files by the pictures' own names may overwrite one
    // picture's file with another's: the author is told once.
    if (index == 3 && confirm_ && confirm_() != 1) return;
    // The text becomes the chosen template itself, so a text that IndexOf matched only by its
    // fields isn't kept as it was written.
    text_ = kTemplates[index];
    QDialog::accept();
}

// ---- Type sets dialog ----------------------------------------------------------------------------

namespace {

// Ids are looked up within one dialog, so the same numbers mean other controls elsewhere: 6068 is
// the up button here and the sets button in the export dialog.
constexpr unsigned kSetList = 6064, kOtherTypes = 6065, kSetTypes = 6066, kSetName = 6038;
constexpr unsigned kUp = 6068, kDown = 6069, kModifySet = 6070, kNewSet = 6071, kDeleteSet = 6072, kAddTypes = 6073, kRemoveTypes = 6074;
// Labels of the template whose texts serve as the alert for a refused name.
constexpr unsigned kEmptyNameText = 6178, kNameTakenText = 6179;

QListWidget* List(QWidget* dialog, unsigned id) { return Control<QListWidget>(dialog, id); }

}  // namespace

CExportGraphicsModifySetsDlg::CExportGraphicsModifySetsDlg(QWidget* parent, lwp::ModuleHandle templates, const ExportTypeSet& entry,
                                                           std::vector<ExportTypeSet> sets, const std::string& startName,
                                                           std::vector<ExportPictureType> types)
    : QDialog(parent), template_(entry), sets_(std::move(sets)), types_(std::move(types))
{
    BuildFromTemplate(*this, templates, dialogid::kExportGraphicsModifySetsDlg);
    QListWidget* list = List(this, kSetList);
    QListWidget* others = List(this, kOtherTypes);
    QListWidget* members = List(this, kSetTypes);
    auto* name = Control<QLineEdit>(this, kSetName);
    // Without these four controls nothing below is connected; OK and Cancel already are.
    if (!list || !others || !members || !name) return;
    others->setSelectionMode(QAbstractItemView::ExtendedSelection);
    members->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUpdatesEnabled(false);
    for (const ExportTypeSet& set : sets_) list->addItem(QString::fromStdString(set.name));
    list->setUpdatesEnabled(true);
    // The first row beginning with this text is taken, in either case of letters. An empty text
    // matches the first row.
    const QString start = QString::fromStdString(startName.empty() ? template_.name : startName);
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->text().startsWith(start, Qt::CaseInsensitive)) {
            SetChosen(row);
            current_ = row;
            break;
        }
    FillTypes();
    ShowName();
    Refresh();
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        // The order matters. The controls still show the old set, so they are stored while mode_
        // and current_ still name it. The mode then leaves kNew, because FollowSelection does
        // nothing in that mode, and the new row's set is loaded.
        StoreCurrent();
        mode_ = kBrowse;
        FollowSelection();
        Refresh();
        ShowName();
    });
    for (QListWidget* types : {others, members}) connect(types, &QListWidget::itemSelectionChanged, this, [this] { Refresh(); });
    // The name is checked as the field is left.
    name->installEventFilter(this);
    auto button = [this](unsigned id, auto action) {
        if (auto* b = Control<QPushButton>(this, id)) connect(b, &QPushButton::clicked, this, action);
    };
    button(kUp, [this] { Move(-1); });
    button(kDown, [this] { Move(1); });
    button(kModifySet, [this] { Modify(); });
    button(kNewSet, [this] { New(); });
    button(kDeleteSet, [this] { Delete(); });
    button(kAddTypes, [this] { MoveTypes(true); });
    button(kRemoveTypes, [this] { MoveTypes(false); });
}

std::string CExportGraphicsModifySetsDlg::DisplayText(const std::string& extension) const
{
    for (const ExportPictureType& type : types_)
        if (SameNoCase(type.extension, extension)) return "*" + type.extension + " (" + type.description + ")";
    return {};
}

std::string CExportGraphicsModifySetsDlg::ExtensionOf(const std::string& display) const
{
    for (const ExportPictureType& type : types_)
        if (SameNoCase(DisplayText(type.extension), display)) return type.extension;
    return {};
}

ExportTypeSet* CExportGraphicsModifySetsDlg::Current()
{
    // A new set isn't in sets_ until NameLeft accepts its name, so it is edited in new_. With no
    // row chosen, or current_ at -1 or -2, the result is null.
    if (mode_ == kNew) return &new_;
    return current_ >= 0 && current_ < static_cast<int>(sets_.size()) ? &sets_[static_cast<std::size_t>(current_)] : nullptr;
}

void CExportGraphicsModifySetsDlg::SetChosen(int row)
{
    if (QListWidget* list = List(this, kSetList)) {
        // Blocked so that the row handler doesn't store the controls and change the mode.
        const QSignalBlocker quiet(list);
        list->setCurrentRow(row);
    }
}

void CExportGraphicsModifySetsDlg::StoreCurrent()
{
    // Writes the name field and the member list into Current, so it has to run while those
    // controls still show that set, before current_, mode_ or the order of sets_ changes. Members
    // are joined as .png|.jpg, in the order of the list. The rule isn't touched, as this dialog
    // has no controls for it.
    ExportTypeSet* set = Current();
    if (!set) return;
    std::string members;
    if (QListWidget* list = List(this, kSetTypes))
        for (int i = 0; i < list->count(); ++i) {
            if (!members.empty()) members += '|';
            members += ExtensionOf(list->item(i)->text().toStdString());
        }
    set->members = members;
    if (auto* name = Control<QLineEdit>(this, kSetName)) set->name = name->text().toStdString();
}

void CExportGraphicsModifySetsDlg::FollowSelection()
{
    // A new set has no row to follow. When the row is unchanged the type lists are left alone,
    // since filling them again would drop moves that aren't stored yet.
    if (mode_ == kNew) return;
    QListWidget* list = List(this, kSetList);
    const int row = list ? list->currentRow() : -1;
    if (row == current_) return;
    current_ = row;
    FillTypes();
}

void CExportGraphicsModifySetsDlg::FillTypes()
{
    QListWidget* others = List(this, kOtherTypes);
    QListWidget* members = List(this, kSetTypes);
    if (!others || !members) return;
    others->clear();
    members->clear();
    // Each type starts on the left, and the set's members are then moved over one by one. With the
    // types .jpg, .png and .tif and the members .png|.jpg, .tif stays on the left while .png and
    // .jpg stand on the right in the set's order.
    for (const ExportPictureType& type : types_) others->addItem(QString::fromStdString(DisplayText(type.extension)));
    const ExportTypeSet* set = Current();
    if (!set || set->members.empty()) return;
    for (const std::string& member : Split(set->members, '|')) {
        const QString shown = QString::fromStdString(DisplayText(Trim(member)));
        if (shown.isEmpty()) continue;
        const QList<QListWidgetItem*> found = others->findItems(shown, Qt::MatchFixedString);
        // A member named twice was already taken out the first time and is skipped.
        if (found.isEmpty()) continue;
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete others->takeItem(others->row(found.front()));
        members->addItem(shown);
    }
}

void CExportGraphicsModifySetsDlg::ShowName()
{
    auto* name = Control<QLineEdit>(this, kSetName);
    if (!name) return;
    const ExportTypeSet* set = Current();
    name->setText(QString::fromStdString(set ? set->name : std::string()));
}

void CExportGraphicsModifySetsDlg::Refresh()
{
    QListWidget* list = List(this, kSetList);
    const int row = list ? list->currentRow() : -1, count = list ? list->count() : 0;
    const bool editing = mode_ == kModify || mode_ == kNew;
    const bool any = count > 0;
    Enable(this, kSetName, editing);
    Enable(this, kDown, row >= 0 && row < count - 1);
    Enable(this, kUp, row > 0);
    // A new set can be edited even while the list is still empty, hence the extra test for kNew.
    for (unsigned id : {kOtherTypes, kSetTypes, kAddTypes, kRemoveTypes}) Enable(this, id, editing && (any || mode_ == kNew));
    for (unsigned id : {kDeleteSet, kModifySet}) Enable(this, id, any);
    // While editing, the two arrow buttons get a narrower rule than the loop gave them: something
    // has to be selected on their side.
    if (editing) {
        QListWidget* others = List(this, kOtherTypes);
        QListWidget* members = List(this, kSetTypes);
        Enable(this, kAddTypes, others && !others->selectedItems().isEmpty());
        Enable(this, kRemoveTypes, members && !members->selectedItems().isEmpty());
    }
}

void CExportGraphicsModifySetsDlg::Move(int by)
{
    QListWidget* list = List(this, kSetList);
    const int row = list ? list->currentRow() : -1, other = row + by;
    if (row < 0 || other < 0 || other >= list->count()) return;
    // Stored before the swap, while current_ still matches the set on screen.
    StoreCurrent();
    std::swap(sets_[static_cast<std::size_t>(row)], sets_[static_cast<std::size_t>(other)]);
    {
        // Taking the item out and putting it back changes the current row more than once, and the
        // handler would store the controls into the wrong set. The signal is held back and
        // current_ is corrected by hand below.
        const QSignalBlocker quiet(list);
        QListWidgetItem* item = list->takeItem(row);
        list->insertItem(other, item);
        list->setCurrentRow(other);
    }
    // The set being edited keeps its controls and only changes its index: moving row 1 down makes
    // a current_ of 1 into 2.
    if (current_ == row) current_ = other;
    else if (current_ == other) current_ = row;
    ShowName();
    Refresh();
}

void CExportGraphicsModifySetsDlg::Modify()
{
    mode_ = kModify;
    Refresh();
    if (auto* name = Control<QLineEdit>(this, kSetName)) name->setFocus();
}

void CExportGraphicsModifySetsDlg::New()
{
    // The set shown keeps its edits before the type lists are emptied for the new one.
    StoreCurrent();
    FollowSelection();
    // Set before FillTypes and ShowName, so that Current gives new_ to both.
    mode_ = kNew;
    new_ = ExportTypeSet{};
    // The new set inherits the rule the caller passed in, but neither its name nor its members.
    if (template_.rule.type >= 0 && template_.rule.type <= 2) new_.rule.type = template_.rule.type;
    new_.rule.target = template_.rule.target;
    FillTypes();
    Refresh();
    ShowName();
    if (auto* name = Control<QLineEdit>(this, kSetName)) name->setFocus();
}

void CExportGraphicsModifySetsDlg::Delete()
{
    QListWidget* list = List(this, kSetList);
    const int row = list ? list->currentRow() : -1;
    if (row < 0) return;
    // Rows and sets_ share their order, so the row is the index. The controls aren't stored first,
    // as they belong to the set that goes.
    sets_.erase(sets_.begin() + row);
    {
        const QSignalBlocker quiet(list);
        delete list->takeItem(row);
        // The set below moves up into the chosen place, or the new last one is taken. With the
        // list empty this gives -1, no row.
        list->setCurrentRow(std::min(row, list->count() - 1));
    }
    // What the deleted set's controls showed goes with it.
    if (mode_ != kNew) {
        mode_ = kBrowse;
        // After deleting row 1 of 3 the current row is 1 again but holds another set, and
        // FollowSelection would take it for unchanged. No row is ever -2, so the type lists are
        // filled anew.
        current_ = -2;
        FollowSelection();
    }
    Refresh();
    ShowName();
}

void CExportGraphicsModifySetsDlg::MoveTypes(bool add)
{
    QListWidget* from = List(this, add ? kOtherTypes : kSetTypes);
    QListWidget* to = List(this, add ? kSetTypes : kOtherTypes);
    if (!from || !to) return;
    std::vector<int> rows;
    // The rows are gathered before the list changes, and sorted because selectedItems promises no
    // order.
    for (QListWidgetItem* item : from->selectedItems()) rows.push_back(from->row(item));
    std::sort(rows.begin(), rows.end());
    // From the end, so that the rows left keep their places.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        QListWidgetItem* item = from->takeItem(*row);
        // With rows 0 and 2 selected, row 2 is appended first and then row 0. The set itself isn't
        // changed until StoreCurrent reads the list.
        to->addItem(item->text());
        delete item;
    }
    Refresh();
}

bool CExportGraphicsModifySetsDlg::NameLeft()
{
    // Returns true when the name may stand. While browsing the name can't be edited, so there is
    // nothing to check. The alert and the focus change below can make the field lose the focus
    // again, and checking_ stops that from starting a second check.
    if (mode_ == kBrowse || checking_) return true;
    checking_ = true;
    StoreCurrent();
    FollowSelection();
    ExportTypeSet* set = Current();
    auto* field = Control<QLineEdit>(this, kSetName);
    QListWidget* list = List(this, kSetList);
    if (!set || !field || !list) {
        checking_ = false;
        return true;
    }
    // Trimmed before the checks, so a name of blanks counts as empty and two names can't differ by
    // outer blanks alone.
    set->name = Trim(set->name);
    unsigned refused = 0;
    if (set->name.empty()) refused = kEmptyNameText;
    else
        for (int row = 0; row < static_cast<int>(sets_.size()); ++row)
            // The set's own name is no other set's.
            if ((mode_ == kNew || row != current_) && SameNoCase(sets_[static_cast<std::size_t>(row)].name, set->name))
                refused = kNameTakenText;
    if (refused != 0) {
        auto* label = Control<QLabel>(this, refused);
        // The refused name stays selected in the field for another try. checking_ is cleared only
        // after the focus is back.
        ShowAlert(AlertWarning, kNameAlert, label ? label->text().toUtf8().constData() : "");
        field->selectAll();
        field->setFocus();
        checking_ = false;
        return false;
    }
    if (mode_ == kNew) {
        // The new set goes to the front of both sets_ and the list, which keeps rows and indexes
        // equal. The row handler is held back since it would store the controls and switch to
        // browsing. Changing to kModify lets the editing go on in row 0 and keeps a second check
        // from inserting the set again.
        sets_.insert(sets_.begin(), new_);
        {
            const QSignalBlocker quiet(list);
            list->insertItem(0, QString::fromStdString(new_.name));
            list->setCurrentRow(0);
        }
        current_ = 0;
        mode_ = kModify;
    } else if (list->item(current_) && list->item(current_)->text().toStdString() != set->name) {
        list->item(current_)->setText(QString::fromStdString(set->name));
    }
    ShowName();
    Refresh();
    checking_ = false;
    return true;
}

bool CExportGraphicsModifySetsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == afx::GetDlgItem(this, kSetName)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // An alert or a menu taking the keyboard is no leaving; OK checks
        // the name itself.
        QWidget* next = QApplication::focusWidget();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next != afx::GetDlgItem(this, 1)) NameLeft();
    }
    // Passed on in either case, so the field still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

void CExportGraphicsModifySetsDlg::accept()
{
    // A refused name keeps the dialog open. An accepted new set has moved into sets_ by now.
    if (!NameLeft()) return;
    StoreCurrent();
    FollowSelection();
    const ExportTypeSet* set = Current();
    // Empty when no set is chosen. EditSets makes this its set name, so its rule controls are
    // disabled when the named-set rule is selected and no set goes by that name.
    chosenName_ = set && mode_ != kNew ? set->name : std::string();
    QDialog::accept();
}
