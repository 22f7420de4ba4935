/*
 * Loads, checks and stores the settings of computations and plots, shown as pages of property
 * sheets. A page built with a document shows either the user's settings or the document's own and
 * keeps both sets while the user switches between them; a page built without one edits the user's
 * settings. Data comes in through OnInitDialog, is checked where needed in OnKillActive, and goes
 * out in OnOK, which relies on the numbers that OnKillActive left behind. A document's values are
 * one comma-separated text in a slot, normally led by a flag that is 1 while the defaults apply.
 * The pages of an engine's own setup write to that engine's section and tell the engine of each
 * changed option.
 */
#include "ComputeSettings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "AppAlerts.h"
#include "AppResources.h"
#include "ColourCombo.h"
#include "DialogHelpers.h"
#include "DocumentHost.h"
#include "DocumentProperties.h"
#include "EngineManager.h"
#include "PlotColour.h"
#include "PlotDefaults.h"
#include "PlotRangeDialog.h"
#include "ResIdTable.h"
#include "SpinEdit.h"
#include "TextConvert.h"
#include "ViewDialogs.h"
#include "ViewFiles.h"
#include "platform/afx/Afx.h"
#include "AlertIds.h"
#include "DialogIds.h"

using namespace viewfiles;

namespace compsettings {

namespace {
// One set of callbacks shared by the pages of every sheet. A callback may be left unset: the pages
// test changeEngine and rebuildComputeMenu before calling them.
Services gServices;
}  // namespace

// Replaces the whole set, so a caller who wants to change one callback must pass the others again.
void SetServices(Services services) { gServices = std::move(services); }
Services& CurrentServices() { return gServices; }

// Reads the digits between commas as numbers and skips any other character, so a minus sign is
// lost: "1,20,-5" gives 1, 20, 5. An empty text gives no numbers, while an empty place between
// commas gives 0: "3,,7" gives 3, 0, 7.
std::vector<int> ParseSlotNumbers(const std::string& text)
{
    // Bounds the result whatever the length of the stored text; numbers past the sixteenth are
    // dropped.
    constexpr std::size_t kMost = 16;
    std::vector<int> numbers;
    long current = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // A number too long for the value stops growing rather than
            // wrapping round.
            current = std::min<long>(current * 10 + (c - '0'), 0x7FFFFFFF);
        } else if (c == ',') {
            if (numbers.size() < kMost) numbers.push_back(static_cast<int>(current));
            current = 0;
        }
    }
    // The last number has no comma after it and is added here. A text that ends in a comma
    // therefore gives a final 0: "4," gives 4, 0.
    if (!text.empty() && numbers.size() < kMost) numbers.push_back(static_cast<int>(current));
    return numbers;
}

// The reverse of ParseSlotNumbers for numbers that are not negative: 0, 30, 10 gives "0,30,10",
// and an empty list gives an empty text. A negative number would be written with its sign, which
// ParseSlotNumbers skips.
std::string JoinSlotNumbers(const std::vector<int>& numbers)
{
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(numbers[i]);
    }
    return text;
}

// Replaces the plain edit of the template by a spin field in the same place. The old edit is
// deleted, so a pointer to it taken earlier is no longer valid. Gives null when the page has no
// such edit, which is why the pages test their spin pointers before use.
CSpinEdit* AttachSpin(QWidget* page, unsigned editId, unsigned arrowsId, int low, int high, int value, int maxLength)
{
    constexpr int kPlainNumber = 5;  // the spin edit's unit of whole numbers
    auto* edit = page->findChild<QLineEdit*>(QString::number(editId));
    if (!edit) return nullptr;
    // Copied now because the edit is gone by the time the new field is placed.
    const QRect place = edit->geometry();
    auto* spin = new CSpinEdit(page);
    // The field keeps the edit's place in the order of the Tab key, and its
    // label's Alt+letter.
    QWidget::setTabOrder(edit, spin);
    // Has to happen while the edit still exists: the labels are recognised by comparing their
    // buddy with it.
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->buddy() == edit) label->setBuddy(spin);
    delete edit;
    spin->CreateSpinButton(editId, page, arrowsId);
    // The value is brought into the range first, since it may come from a setting that was never
    // stored: 0 with a range of 1 to 9999 is passed on as 1.
    spin->SetRange(low, high, std::clamp(value, low, high), false, 0, kPlainNumber);
    spin->setMaxLength(maxLength);
    // The arrows take room of their own at the field's right.
    spin->Holder()->setGeometry(place.x(), place.y(), place.width() + 18, place.height());
    spin->Holder()->show();
    return spin;
}

// Makes one exclusive choice of the radios named. Without groups Qt treats all radios of one
// parent as a single choice, so a click in one row would clear the other rows. Ids the page lacks
// are skipped, and the page owns the group.
void GroupRadios(QWidget* page, std::initializer_list<unsigned> ids)
{
    // The template's radios are all children of the page: each set of
    // choices is a group of its own.
    auto* group = new QButtonGroup(page);
    for (unsigned id : ids)
        if (auto* radio = page->findChild<QRadioButton*>(QString::number(id))) group->addButton(radio);
}

}  // namespace compsettings

namespace {

// Holds the user's values of the pages that can also serve a document, and the choice of engine.
// The setup of an engine lies in sections 980 and 964 instead.
constexpr int kSection = 953;
constexpr int kEngineKey = 954;

int Setting(int section, int key, int fallback = 0) { return ReadInt(section, key, fallback); }

using dlgitem::Check;
using dlgitem::Checked;
using dlgitem::Item;

// The text of a label, cut to limit characters. The cut is made before the conversion to UTF-8, so
// the result can have more bytes than limit. A missing label gives an empty text.
std::string ControlText(QWidget* page, unsigned id, int limit)
{
    auto* label = Item<QLabel>(page, id);
    return label ? label->text().left(limit).toStdString() : std::string();
}

// Ids without a control on the page are skipped, so one list can serve templates that differ.
void Enable(QWidget* page, std::initializer_list<unsigned> ids, bool on)
{
    for (unsigned id : ids)
        if (QWidget* w = afx::GetDlgItem(page, id)) w->setEnabled(on);
}

// False stands alike for no document, no stored string and an empty one; text is then left as it
// was. Callers take false to mean that the document has no values of its own. True promises at
// least one character, which MarkSlotDefaults needs.
bool SlotText(DocumentProperties* document, int slot, std::string& text)
{
    TextString value;
    if (!document || !document->GetSlotString(slot, value) || value.IsEmpty()) return false;
    text = value.c_str();
    return true;
}

void WriteSlotText(DocumentProperties* document, int slot, const std::string& text)
{
    if (document) document->SetSlot(slot, text.c_str(), static_cast<int>(text.size()), DocumentProperties::kKindText, true);
}

// The document goes back to the defaults: the stored values stay for the
// next time, only their flag turns to 1.
void MarkSlotDefaults(DocumentProperties* document, int slot)
{
    // Without a stored text nothing is written, so a document that has followed the defaults from
    // the start gets no slot of its own.
    std::string text;
    if (!SlotText(document, slot, text)) return;
    // The flag is a single digit at the start, so one character is replaced and the values behind
    // it stay as written: "0,30,10" becomes "1,30,10".
    text[0] = '1';
    WriteSlotText(document, slot, text);
}

// The engine's own limit on the significant digits (0: none).
int DigitsLimit(int kind)
{
    if (kind == 1) return Setting(980, 981);
    if (kind == 4) return Setting(964, 965);
    return 0;
}

}  // namespace

// ---- Numbers and switches ----------------------------------------------------------------------------

namespace {
constexpr unsigned kFirstEdit = 6039, kFirstArrows = 6212, kSecondEdit = 6040, kSecondArrows = 6213;
constexpr unsigned kSwitches[4] = {6105, 6106, 6107, 6108};
// These two radios are common to the document forms of the pages below, which all switch between
// the user's values and the document's through them.
constexpr unsigned kUseDefaults = 6087, kDocumentValues = 6088;
constexpr unsigned kFirstLabel = 6179, kSecondLabel = 6180, kOrderText = 6184, kLimitText = 6185;
}  // namespace

// Without a document the user's template is taken whatever was passed. With one, the user's
// template id is replaced by the document's, and any other id is used as given.
CDefVarsPage::CDefVarsPage(DocumentProperties* document, unsigned templateId)
    : CLWZPropertyPage(document ? (templateId == dialogid::kDefVarsPageUser ? dialogid::kDefVarsPageDocument : templateId)
                                : dialogid::kDefVarsPageUser,
                       0),
      document_(document)
{}

// Loads the user's six values in either form of the page, because the document's form needs them
// for its "use defaults" state and as the starting values of a document that has none.
void CDefVarsPage::OnInitDialog()
{
    // Set again at each start of the page, so the warning about too many digits can appear once
    // per opening.
    warnOnce_ = true;
    limit_ = DigitsLimit(EngineManager::Instance().EngineKind());
    // The first two values are the numbers of the spin fields, the other four the switches; Show,
    // ReadSwitches and the document's slot rely on that order.
    for (int i = 0; i < 6; ++i) user_[i] = Setting(kSection, kKeys[i]);
    first_ = compsettings::AttachSpin(this, kFirstEdit, kFirstArrows, 1, 9999, user_[0], 4);
    second_ = compsettings::AttachSpin(this, kSecondEdit, kSecondArrows, 1, 9999, user_[1], 4);
    // Gives working_ a full set before any check has run. OnKillActive later replaces the two
    // numbers and OnOK the four switches.
    working_ = user_;
    if (first_) first_->FocusAndSelect();
    if (!IsDocument()) {
        Show(user_);
    } else {
        std::string text;
        // The slot holds the flag and then the six values, so value i is number i + 1:
        // "0,30,10,1,0,0,1" gives flag 0, the numbers 30 and 10, and switches on, off, off, on.
        if (SlotText(document_, kSlot, text)) {
            const std::vector<int> numbers = compsettings::ParseSlotNumbers(text);
            // Missing numbers read 0.
            useDefaults_ = !numbers.empty() && numbers[0] == 1;
            for (int i = 0; i < 6; ++i) document_values_[i] = i + 1 < static_cast<int>(numbers.size()) ? numbers[i + 1] : 0;
        } else {
            // The document starts from a copy of the user's values, so choosing its own values for
            // the first time shows the same numbers as before.
            document_values_ = user_;
            useDefaults_ = true;
        }
        compsettings::GroupRadios(this, {kUseDefaults, kDocumentValues});
        Show(useDefaults_ ? user_ : document_values_);
        Check(this, kUseDefaults, useDefaults_);
        Check(this, kDocumentValues, !useDefaults_);
        EnableValues(!useDefaults_);
        // Connected to clicked, which QAbstractButton sends for the user's clicks but not for
        // setChecked, so setting the radios from code does not run the handlers.
        if (auto* b = Item<QRadioButton>(this, kUseDefaults)) connect(b, &QRadioButton::clicked, this, [this] { UseDefaultsClicked(); });
        if (auto* b = Item<QRadioButton>(this, kDocumentValues))
            connect(b, &QRadioButton::clicked, this, [this] { DocumentValuesClicked(); });
    }
    if (EngineManager::Instance().EngineKind() == 2) {
        static const unsigned kHidden[] = {6038, 6211, 6001, 6041, 6214, 6004, 6042, 6215, 6005, 0};
        HideDlgItems(this, kHidden);
    }
}

// Puts a set of values into the controls without changing any stored set. Numbers are brought into
// 1 to 9999, so a number missing from a document's slot, read as 0, appears as 1; any switch value
// but 0 shows as checked.
void CDefVarsPage::Show(const std::array<int, 6>& values)
{
    if (first_) first_->SetValue(std::clamp(values[0], 1, 9999), true);
    if (second_) second_->SetValue(std::clamp(values[1], 1, 9999), true);
    for (int i = 0; i < 4; ++i) Check(this, kSwitches[i], values[i + 2] != 0);
}

// Fills places 2 to 5 and leaves the two numbers in places 0 and 1 alone; those are read from the
// spin fields elsewhere.
void CDefVarsPage::ReadSwitches(std::array<int, 6>& values) const
{
    for (int i = 0; i < 4; ++i) values[i + 2] = Checked(const_cast<CDefVarsPage*>(this), kSwitches[i]) ? 1 : 0;
}

// The spin fields are switched through their holders, not by id, so that the arrows beside each
// field follow it.
void CDefVarsPage::EnableValues(bool enable)
{
    Enable(this, {6002, 6011, 6003, 6012, 6013, 6014, 6015, 6016, 6105, 6106, 6107, 6108}, enable);
    if (first_) first_->Holder()->setEnabled(enable);
    if (second_) second_->Holder()->setEnabled(enable);
}

// Checks the two numbers and hands them to OnOK through working_. False keeps the user on the page
// after a message. When the defaults are chosen the fields show the user's numbers, so those are
// what is checked.
bool CDefVarsPage::OnKillActive()
{
    if (!first_ || !second_) return true;
    int first = 0, second = 0;
    first_->ParseText();
    if (!first_->GetValue(&first)) {
        first_->ReportInvalidValue(this, kFirstLabel);
        return false;
    }
    // With a limit of 20 and 30 typed, the first attempt to leave is refused and names 20; the
    // next attempt with 30 passes, because warnOnce_ has been turned off. A limit of 0 skips the
    // test.
    if (limit_ != 0 && warnOnce_ && first > limit_) {
        // Told once: leaving again with the same number is allowed.
        const std::string format = ControlText(this, kLimitText, 100);
        // The message comes from the page's template, which is expected to hold %d for the limit;
        // without one the bare number is shown. snprintf cuts a message that does not fit.
        char text[160];
        std::snprintf(text, sizeof text, format.find("%d") != std::string::npos ? format.c_str() : "%d", limit_);
        warnOnce_ = false;
        ShowAlert(AlertWarning, alertid::kBadValue, text);
        return false;
    }
    second_->ParseText();
    if (!second_->GetValue(&second)) {
        second_->ReportInvalidValue(this, kSecondLabel);
        return false;
    }
    // The second number may equal the first but not exceed it: 10 and 10 pass, 5 and 10 are
    // refused.
    if (first < second) {
        ShowAlert(AlertWarning, alertid::kBadValue, ControlText(this, kOrderText, 100).c_str());
        second_->FocusAndSelect();
        return false;
    }
    // Stored together after the last check, so a refused page leaves the previous pair in working_
    // unchanged.
    working_[0] = first;
    working_[1] = second;
    return true;
}

void CDefVarsPage::UseDefaultsClicked()
{
    // What the fields show is kept as the document's values (each number
    // only when it reads).
    int value = 0;
    if (first_ && first_->ParseText() && first_->GetValue(&value)) document_values_[0] = value;
    if (second_ && second_->ParseText() && second_->GetValue(&value)) document_values_[1] = value;
    // The reading has to come before Show(user_) below, which overwrites every control with the
    // user's values.
    ReadSwitches(document_values_);
    useDefaults_ = true;
    Show(user_);
    EnableValues(false);
}

// Brings back the values kept in document_values_, so switching to the defaults and back within
// one opening keeps what was typed, provided it could be read.
void CDefVarsPage::DocumentValuesClicked()
{
    useDefaults_ = false;
    Show(document_values_);
    EnableValues(true);
}

// Expects OnKillActive to have put the two numbers in working_; the switches need no check and are
// read here.
void CDefVarsPage::OnOK()
{
    if (!IsDocument()) {
        ReadSwitches(working_);
        for (int i = 0; i < 6; ++i) {
            // Unchanged values are neither sent to the engine nor written. Slot i of the array
            // goes with kOptions[i] and kKeys[i], so the three must keep the same order.
            if (working_[i] == user_[i]) continue;
            EngineManager::Instance().SetOption(kOptions[i], working_[i]);
            WriteInt(kSection, kKeys[i], working_[i]);
        }
        return;
    }
    if (!useDefaults_) {
        ReadSwitches(working_);
        // The leading 0 is the flag that says the document uses its own values. The numbers go to
        // the document's slot alone; the engine and the user's settings are not touched here.
        std::vector<int> numbers{0};
        numbers.insert(numbers.end(), working_.begin(), working_.end());
        WriteSlotText(document_, kSlot, compsettings::JoinSlotNumbers(numbers));
    } else {
        MarkSlotDefaults(document_, kSlot);
    }
}

// ---- Definitions options -------------------------------------------------------------------------------

namespace {
constexpr unsigned kFirstRadios[3] = {6079, 6080, 6081};
constexpr unsigned kSecondRadios[3] = {6082, 6083, 6084};
// The numbering runs crosswise: the first row of radios has the higher key and option 1, the
// second row the lower key and option 0. The document's slot also puts the second row before the
// first.
constexpr int kFirstKey = 959, kSecondKey = 958;
constexpr int kFirstOption = 1, kSecondOption = 0;
}  // namespace

// Chooses the template by the same rule as CDefVarsPage.
CDefOptsPage::CDefOptsPage(DocumentProperties* document, unsigned templateId)
    : CLWZPropertyPage(document ? (templateId == dialogid::kDefOptsPageUser ? dialogid::kDefOptsPageDocument : templateId)
                                : dialogid::kDefOptsPageUser,
                       0),
      document_(document)
{}

// Loads the user's two choices first, since the document's form shows them while the defaults
// apply and copies them when the document has no stored text.
void CDefOptsPage::OnInitDialog()
{
    userFirst_ = Setting(kSection, kFirstKey);
    userSecond_ = Setting(kSection, kSecondKey);
    // Three separate choices share the page, so each row of radios needs its own group.
    compsettings::GroupRadios(this, {kFirstRadios[0], kFirstRadios[1], kFirstRadios[2]});
    compsettings::GroupRadios(this, {kSecondRadios[0], kSecondRadios[1], kSecondRadios[2]});
    compsettings::GroupRadios(this, {kUseDefaults, kDocumentValues});
    if (!document_) {
        Show(userFirst_, userSecond_);
        return;
    }
    std::string text;
    // The slot is read in two forms: "2,1" means second row 2, first row 1, with the document's
    // own values in use; "1,0,2" means flag 1, second row 0, first row 2. In the longer form a
    // missing number counts as 0.
    if (SlotText(document_, kSlot, text)) {
        const std::vector<int> n = compsettings::ParseSlotNumbers(text);
        if (n.size() == 2) {
            // Two numbers: the document's own choices without their flag.
            useDefaults_ = false;
            docSecond_ = n[0];
            docFirst_ = n[1];
        } else {
            useDefaults_ = !n.empty() && n[0] == 1;
            docSecond_ = n.size() > 1 ? n[1] : 0;
            docFirst_ = n.size() > 2 ? n[2] : 0;
        }
    } else {
        useDefaults_ = true;
        docFirst_ = userFirst_;
        docSecond_ = userSecond_;
    }
    if (useDefaults_) Show(userFirst_, userSecond_);
    else Show(docFirst_, docSecond_);
    Check(this, kUseDefaults, useDefaults_);
    Check(this, kDocumentValues, !useDefaults_);
    EnableValues(!useDefaults_);
    if (auto* b = Item<QRadioButton>(this, kUseDefaults))
        connect(b, &QRadioButton::clicked, this, [this] {
            // Read before Show puts the user's choices on the radios, or the document's choices on
            // screen would be lost.
            Read(docFirst_, docSecond_);
            useDefaults_ = true;
            Show(userFirst_, userSecond_);
            EnableValues(false);
        });
    if (auto* b = Item<QRadioButton>(this, kDocumentValues))
        connect(b, &QRadioButton::clicked, this, [this] {
            useDefaults_ = false;
            Show(docFirst_, docSecond_);
            EnableValues(true);
        });
}

void CDefOptsPage::Show(int first, int second)
{
    for (int i = 0; i < 3; ++i) {
        Check(this, kFirstRadios[i], first == i);
        Check(this, kSecondRadios[i], second == i);
    }
}

// A row with no radio checked leaves its argument as it came in, so the caller must pass the value
// to keep.
void CDefOptsPage::Read(int& first, int& second) const
{
    auto* self = const_cast<CDefOptsPage*>(this);
    for (int i = 0; i < 3; ++i) {
        if (Checked(self, kFirstRadios[i])) first = i;
        if (Checked(self, kSecondRadios[i])) second = i;
    }
}

void CDefOptsPage::EnableValues(bool enable) { Enable(this, {6079, 6080, 6081, 6082, 6083, 6084, 6100, 6101, 6102}, enable); }

void CDefOptsPage::OnOK()
{
    if (!document_) {
        // Starting from the loaded values makes a row without a checked radio count as unchanged.
        int first = userFirst_, second = userSecond_;
        Read(first, second);
        if (first != userFirst_) {
            WriteInt(kSection, kFirstKey, first);
            EngineManager::Instance().SetOption(kFirstOption, first);
        }
        if (second != userSecond_) {
            WriteInt(kSection, kSecondKey, second);
            EngineManager::Instance().SetOption(kSecondOption, second);
        }
        return;
    }
    if (useDefaults_) {
        MarkSlotDefaults(document_, kSlot);
        return;
    }
    Read(docFirst_, docSecond_);
    // Flag, second row, first row, as OnInitDialog reads them: first row 2 and second row 0 are
    // written as "0,0,2".
    WriteSlotText(document_, kSlot, compsettings::JoinSlotNumbers({0, docSecond_, docFirst_}));
}

// ---- The engine ----------------------------------------------------------------------------------------

namespace {
constexpr unsigned kEngineList = 6136, kEngineButton = 6068;
struct EngineChoice {
    unsigned text;
    int kind;
};
// The order here is the order of the entries in the list, and the position of an entry is what
// OnOK turns back into a kind. An engine added here also needs the counts of 3 in OnInitDialog and
// OnOK changed.
constexpr EngineChoice kEngines[] = {{4241, 0}, {4242, 1}, {4244, 4}};
}  // namespace

CMapleEnginePage::CMapleEnginePage() : CLWZPropertyPage(dialogid::kMapleEnginePage, 0) {}

// Finds the entry whose kind is the stored one: kind 4 selects the third entry. A stored kind that
// is not in the table shows the first entry, whose kind is 0.
void CMapleEnginePage::OnInitDialog()
{
    auto* list = Item<QComboBox>(this, kEngineList);
    loaded_ = Setting(kSection, kEngineKey);
    if (list) {
        list->setEditable(false);
        list->clear();
        int selected = 0;
        for (int i = 0; i < 3; ++i) {
            list->addItem(QString::fromUtf8(GetResText(kEngines[i].text).c_str()));
            if (kEngines[i].kind == loaded_) selected = i;
        }
        list->setCurrentIndex(selected);
    }
    if (auto* button = Item<QPushButton>(this, kEngineButton))
        connect(button, &QPushButton::clicked, this, [this] {
            CUserCompSettingsDlg sheet(CUserCompSettingsDlg::kCaption, this);
            sheet.DoModal();
        });
}

// Turns the list position back into a kind, so position 2 gives 4; without a list or a selection
// the kind is 0.
void CMapleEnginePage::OnOK()
{
    auto* list = Item<QComboBox>(this, kEngineList);
    const int index = list ? list->currentIndex() : -1;
    const int kind = index >= 0 && index < 3 ? kEngines[index].kind : 0;
    WriteInt(kSection, kEngineKey, kind);
    // Runs after the new kind is stored, so a callback that reads the setting finds the new
    // choice. An unchanged choice does not bother the running engine.
    if (kind != loaded_ && compsettings::CurrentServices().changeEngine) compsettings::CurrentServices().changeEngine(kind);
}

// ---- The sheets ----------------------------------------------------------------------------------------

// ---- Plot defaults -------------------------------------------------------------------------------------

namespace {
// The range buttons and the plot kinds they open: 2-D kinds 0-6, 3-D 7-12.
constexpr unsigned kRangeButtons2D[7] = {6068, 6069, 6070, 6076, 6071, 6072, 6073};
// The same button ids open different kinds in the two dimensions, and their numbers do not follow
// the order of the kinds: 6071 is kind 4 in 2-D, where 6076 comes before it, and kind 10 in 3-D.
constexpr unsigned kRangeButtons3D[6] = {6068, 6069, 6070, 6071, 6072, 6073};

// A field shown by a combo box: its control, the field (0-based) and the
// list of its keywords (the words shown are in the next list).
struct StyleCombo {
    // Show and Read both walk these entries, so a further keyword field needs a row in the table
    // and no code of its own.
    unsigned control;
    int field;
    unsigned keywords;
};
// Fields 0, 4 and 6 of the 2-D list are absent because they have controls of another sort: the
// lines or points radios, the colour and the discontinuities. In 3-D every one of the seven fields
// has a combo box.
constexpr StyleCombo kCombos2D[] = {{6138, 1, 10032}, {6143, 2, 10034}, {6139, 3, 10036}, {6136, 5, 10022}};
constexpr StyleCombo kCombos3D[] = {{6136, 0, 10032}, {6142, 1, 10034}, {6143, 2, 10036}, {6141, 3, 10030},
                                    {6137, 4, 10024}, {6138, 5, 10026}, {6139, 6, 10028}};
constexpr unsigned kCurveKeywords = 10020;
constexpr unsigned kLines = 6079, kPoints = 6080, kColour = 6137, kFindBreaks = 6106, kBreak = 6081, kMark = 6082;
constexpr int kColourField = 4, kBreaksField = 6;

const StyleCombo* Combos(int dimension, std::size_t& count)
{
    count = dimension == 3 ? std::size(kCombos3D) : std::size(kCombos2D);
    return dimension == 3 ? kCombos3D : kCombos2D;
}

// Turns the word stored in a field into its number in the keyword list; an empty field gives 0.
int KeywordValue(unsigned list, const std::string& word) { return word.empty() ? 0 : static_cast<int>(FindRcDataId(list, word.c_str())); }

// The reverse of KeywordValue. A number without an entry gives an empty text, which OnInitDialog
// uses to pass over gaps in a list.
std::string Keyword(unsigned list, int value)
{
    TextString text;
    return LoadRcDataText(list, static_cast<unsigned>(value), text) ? std::string(text.c_str()) : std::string();
}

// The plot's colour (0x00RRGGBB) as the colour combo's (0x00BBGGRR).
std::uint32_t SwapRedBlue(std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The colour a field names; 0 when it does not read.
std::uint32_t FieldColour(const std::string& text)
{
    // A value the plot's parser reads is turned into the combo's byte order, so 0xFF8000 becomes
    // 0x0080FF.
    PlotValueList list;
    list.ParseText(text);
    std::uint32_t rgb = 0;
    if (list.GetAt(rgb, 0)) return SwapRedBlue(rgb);
    // A name the plot's table lacks may be one of the colour combos'.
    std::uint32_t value = 0;
    // The values of this table are already in the combo's order and are returned without a swap. A
    // missing table or an unknown name gives 0.
    const ColourTable* table = ColourTable::Shared();
    return table && table->ValueOf(text, value) ? value : 0;
}
}  // namespace

CPlotDefaultsPage::CPlotDefaultsPage(int dimension, DocumentProperties* document)
    : CLWZPropertyPage(document ? (dimension == 3 ? kDocument3D : kDocument2D) : (dimension == 3 ? kUser3D : kUser2D), 0),
      dimension_(dimension), document_(document)
{}

// The offset passes over what stands before the fields: 0 for the user's list, 1 for a document's
// list, which begins with the flag. ListField counts from 1, so with offset 1 field 0 is the
// second entry.
CPlotDefaultsPage::Fields CPlotDefaultsPage::SplitFields(const std::string& list, int offset)
{
    Fields fields;
    for (int i = 0; i < 7; ++i) fields[static_cast<std::size_t>(i)] = plotrange::ListField(list, i + 1 + offset);
    return fields;
}

// An empty field still gets its comma, which keeps the fields after it in their places.
std::string CPlotDefaultsPage::JoinFields(const Fields& fields)
{
    std::string list;
    for (std::size_t i = 0; i < fields.size(); ++i) list += (i ? "," : "") + fields[i];
    return list;
}

// Gives -1 for a button that belongs to the other dimension, such as 6076 in 3-D; OnInitDialog
// leaves such a button unconnected.
int CPlotDefaultsPage::KindOfButton(unsigned id) const
{
    if (dimension_ == 3) {
        for (int i = 0; i < 6; ++i)
            if (kRangeButtons3D[i] == id) return 7 + i;
    } else {
        for (int i = 0; i < 7; ++i)
            if (kRangeButtons2D[i] == id) return i;
    }
    return -1;
}

void CPlotDefaultsPage::OnInitDialog()
{
    // The ids of both dimensions together; KindOfButton sorts out those that do not apply to this
    // page.
    for (unsigned id : {6068u, 6069u, 6070u, 6071u, 6072u, 6073u, 6076u}) {
        auto* button = Item<QPushButton>(this, id);
        if (button && KindOfButton(id) >= 0) connect(button, &QPushButton::clicked, this, [this, id] { OpenRanges(id); });
    }
    if (dimension_ != 3) {
        const std::pair<unsigned, CPlotStyleDefaultsDlg::Member> styles[] = {{6075, CPlotStyleDefaultsDlg::kApproxIntegral},
                                                                             {6074, CPlotStyleDefaultsDlg::kConformal},
                                                                             {6077, CPlotStyleDefaultsDlg::kInequality}};
        for (const auto& style : styles)
            if (auto* button = Item<QPushButton>(this, style.first))
                connect(button, &QPushButton::clicked, this, [this, member = style.second] {
                    CPlotStyleDefaultsDlg dialog(member, document_, this);
                    RunViewModal(dialog);
                });
    }
    user_ = SplitFields(ReadText(kSection, Key()), 0);
    std::size_t count = 0;
    const StyleCombo* combos = Combos(dimension_, count);
    for (std::size_t i = 0; i < count; ++i) {
        auto* combo = Item<QComboBox>(this, combos[i].control);
        if (!combo) continue;
        // The words of the values, with the values as the entries' data.
        for (int value = 0; value < 32; ++value) {
            // The words shown come from the list after the keywords. The value is stored with each
            // entry because the lists may have gaps: position and value can differ, so Show and
            // Read go by the data and not by the index.
            const std::string shown = Keyword(combos[i].keywords + 1, value);
            if (!shown.empty()) combo->addItem(QString::fromStdString(shown), value);
        }
    }
    if (dimension_ != 3) {
        if (auto* place = Item<QComboBox>(this, kColour)) {
            const QRect box = place->geometry();
            // The old control goes before the new one takes over its id as object name, so a
            // search by id finds the colour combo. In 3-D, or without the control, colour_ is not
            // set here, and its users test for that.
            delete place;
            colour_ = new CColorCombo(kColour, 20, 26, this);
            colour_->setObjectName(QString::number(kColour));
            colour_->Holder()->setGeometry(box.x(), box.y(), box.width(), std::max(box.height(), 22));
            colour_->Init(0);
            colour_->Holder()->show();
        }
        compsettings::GroupRadios(this, {kLines, kPoints});
        compsettings::GroupRadios(this, {kBreak, kMark});
        // Discontinuities are the first engine's to find.
        discontinuities_ = EngineManager::Instance().EngineKind() == 1;
        // Engines of another kind get no controls for discontinuities. Show then leaves them alone
        // and Read writes "0" for their field.
        if (!discontinuities_)
            for (unsigned id : {6004u, kFindBreaks, kBreak, kMark})
                if (QWidget* w = afx::GetDlgItem(this, id)) {
                    w->setEnabled(false);
                    w->hide();
                }
        if (auto* box = Item<QCheckBox>(this, kFindBreaks)) connect(box, &QCheckBox::clicked, this, [this] { DiscontinuityClicked(); });
    }
    if (!document_) {
        Show(user_);
        return;
    }
    std::string text;
    if (SlotText(document_, Slot(), text)) {
        // The flag is the first entry of the document's text and the seven fields follow it, hence
        // the offset of 1 on the next line.
        useDefaults_ = std::atoi(plotrange::ListField(text, 1).c_str()) != 0;
        documentValues_ = SplitFields(text, 1);
    } else {
        documentValues_ = user_;
        useDefaults_ = true;
    }
    compsettings::GroupRadios(this, {kUseDefaults, kDocumentValues});
    Show(useDefaults_ ? user_ : documentValues_);
    Check(this, kUseDefaults, useDefaults_);
    Check(this, kDocumentValues, !useDefaults_);
    // Comes after Show, because the state of the break and mark radios depends on the box that
    // Show has just set.
    EnableValues(!useDefaults_);
    // A checked radio still sends clicked when it is pressed again. The test of useDefaults_ in
    // the handler keeps such a second click from storing the user's values, then on screen, as the
    // document's.
    if (auto* b = Item<QRadioButton>(this, kUseDefaults))
        connect(b, &QRadioButton::clicked, this, [this] {
            // What the controls show stays as the document's values.
            if (!useDefaults_) documentValues_ = Read();
            useDefaults_ = true;
            Show(user_);
            EnableValues(false);
        });
    if (auto* b = Item<QRadioButton>(this, kDocumentValues))
        connect(b, &QRadioButton::clicked, this, [this] {
            useDefaults_ = false;
            Show(documentValues_);
            EnableValues(true);
        });
}

// Puts a set of fields into the controls; the stored sets do not change.
void CPlotDefaultsPage::Show(const Fields& fields)
{
    std::size_t count = 0;
    const StyleCombo* combos = Combos(dimension_, count);
    for (std::size_t i = 0; i < count; ++i) {
        auto* combo = Item<QComboBox>(this, combos[i].control);
        if (!combo) continue;
        // findData gives -1 for a value that is not in the list, and the combo box then has no
        // selection. Read skips such a combo, so a word the list does not know is kept as written.
        const int at = combo->findData(KeywordValue(combos[i].keywords, fields[static_cast<std::size_t>(combos[i].field)]));
        combo->setCurrentIndex(at);
    }
    if (dimension_ == 3) return;
    // Value 2 means points; any other value, an empty field included, is shown as lines.
    const bool points = KeywordValue(kCurveKeywords, fields[0]) == 2;
    Check(this, kPoints, points);
    Check(this, kLines, !points);
    if (colour_) colour_->SelectColour(FieldColour(fields[kColourField]));
    if (discontinuities_) {
        // The field is a set of bits: 2 marks the discontinuities, 4 breaks the curve there, and
        // either one checks the box. "4" shows the box with break, "2" the box with mark, and "0"
        // no box with mark preselected.
        const int breaks = std::atoi(fields[kBreaksField].c_str());
        Check(this, kFindBreaks, (breaks & 6) != 0);
        Check(this, kBreak, (breaks & 4) != 0);
        Check(this, kMark, (breaks & 4) == 0);
        DiscontinuityClicked();
    }
}

// Collects the controls into a set of fields, starting from the set on screen so that whatever has
// no usable control passes through unchanged.
CPlotDefaultsPage::Fields CPlotDefaultsPage::Read() const
{
    auto* self = const_cast<CPlotDefaultsPage*>(this);
    // useDefaults_ must still say which set is being shown, so the click handler calls Read before
    // it turns the flag.
    Fields fields = useDefaults_ ? user_ : documentValues_;
    std::size_t count = 0;
    const StyleCombo* combos = Combos(dimension_, count);
    for (std::size_t i = 0; i < count; ++i) {
        auto* combo = Item<QComboBox>(self, combos[i].control);
        if (!combo || combo->currentIndex() < 0) continue;
        fields[static_cast<std::size_t>(combos[i].field)] = Keyword(combos[i].keywords, combo->currentData().toInt());
    }
    if (dimension_ == 3) return fields;
    fields[0] = Keyword(kCurveKeywords, Checked(self, kPoints) ? 2 : 1);
    // A colour left as it was keeps the words it was written with.
    if (colour_ && colour_->currentIndex() >= 0 && colour_->GetComboSelectionData() != FieldColour(fields[kColourField])) {
        // Written as red, green, blue in six hexadecimal digits: the combo's 0x0080FF becomes
        // "#ff8000". The mask drops anything above the three colour bytes, which keeps the text at
        // seven characters.
        char text[16];
        std::snprintf(text, sizeof text, "#%06x", SwapRedBlue(colour_->GetComboSelectionData() & 0xFFFFFF));
        fields[kColourField] = text;
    }
    // One value is written, not a combination: a stored "6" is shown as break and comes back as
    // "4".
    fields[kBreaksField] = !discontinuities_ || !Checked(self, kFindBreaks) ? "0" : Checked(self, kBreak) ? "4" : "2";
    return fields;
}

// Break and mark can be used when the box is checked and the page can be edited, that is, for the
// user's settings or for a document with its own values. Reads both states itself, so Show and
// EnableValues can call it too.
void CPlotDefaultsPage::DiscontinuityClicked()
{
    const bool on = Checked(this, kFindBreaks) && (!document_ || !useDefaults_);
    Enable(this, {kBreak, kMark}, on);
}

void CPlotDefaultsPage::EnableValues(bool enable)
{
    // The break and mark radios (6081, 6082) are left out because DiscontinuityClicked decides
    // about them, and the colour combo because it is switched through its holder. The three style
    // buttons (6074, 6075, 6077) are not listed either and stay usable while the defaults apply.
    static const unsigned k2D[] = {6147, 6079, 6080, 6011, 6138, 6012, 6143, 6013, 6139, 6014, 6015,
                                   6136, 6001, 6068, 6069, 6070, 6071, 6072, 6073, 6076, 6004, 6106};
    static const unsigned k3D[] = {6011, 6136, 6017, 6142, 6018, 6143, 6012, 6137, 6013, 6138, 6014,
                                   6139, 6016, 6141, 6002, 6068, 6069, 6070, 6071, 6072, 6073};
    for (unsigned id :
         dimension_ == 3 ? std::vector<unsigned>(std::begin(k3D), std::end(k3D)) : std::vector<unsigned>(std::begin(k2D), std::end(k2D)))
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(enable);
    if (colour_) colour_->Holder()->setEnabled(enable);
    if (dimension_ != 3) DiscontinuityClicked();
}

void CPlotDefaultsPage::OnOK()
{
    // Stands before the branches so that the colour combo commits in both forms of the page, even
    // when no field has changed.
    if (colour_) colour_->CommitColours();
    if (!document_) {
        const std::string text = JoinFields(Read());
        // Both sides are joined the same way, so an untouched page compares equal and writes
        // nothing.
        if (text != JoinFields(user_)) WriteText(kSection, Key(), text);
        return;
    }
    if (!useDefaults_) WriteSlotText(document_, Slot(), "0," + JoinFields(Read()));
    else MarkSlotDefaults(document_, Slot());
}

// The first argument tells the range dialog whether it serves a document (2) or the user's
// settings (1). The kind is valid here, since only buttons that KindOfButton knows were connected.
void CPlotDefaultsPage::OpenRanges(unsigned button)
{
    auto* clicked = Item<QPushButton>(this, button);
    CPlotRangeDlg dialog(document_ ? 2 : 1, dimension_, KindOfButton(button), clicked ? clicked->text().toStdString() : std::string(),
                         document_, this);
    RunViewModal(dialog);
}

// ---- Frame and general plot defaults ---------------------------------------------------------------

namespace {
constexpr unsigned kWidthEdit = 6040, kHeightEdit = 6041, kOffsetEdit = 6042;
constexpr unsigned kWidthArrows = 6211, kHeightArrows = 6212, kOffsetArrows = 6213;
constexpr unsigned kWidthLabel = 6180, kHeightLabel = 6181, kOffsetLabel = 6182;
constexpr unsigned kUnitList = 6136, kUnitNamesShown = 10045;
// Each constant is the first id of a row of controls with consecutive ids; the helpers below add
// the position to it, so a row in the template must stay without gaps.
constexpr unsigned kAlignFirst = 6148, kXwFirst = 6079, kPlacementFirst = 6153, kFloatFirst = 6158;
constexpr unsigned kOffsetCaption = 6016;
constexpr std::uint16_t kWholeOrPoint = 2, kSignedOrPoint = 3;

// The checked radio of a row of count, 1-based; 0 when none is.
int CheckedChoice(QWidget* page, unsigned first, int count)
{
    for (int i = 0; i < count; ++i)
        if (Checked(page, first + static_cast<unsigned>(i))) return i + 1;
    // 0 lies outside the 1-based choices, so Read can test the result directly and keep the old
    // value.
    return 0;
}

// Sets a row from a 1-based choice: with the first id 6148, choice 3 checks 6150.
void CheckChoice(QWidget* page, unsigned first, int count, int choice)
{
    for (int i = 0; i < count; ++i) Check(page, first + static_cast<unsigned>(i), choice == i + 1);
}
}  // namespace

CPlotFramePage::CPlotFramePage(DocumentProperties* document)
    : CLWZPropertyPage(document ? dialogid::kPlotFramePageDocument : dialogid::kPlotFramePageUser, 0), document_(document)
{}

void CPlotFramePage::OnInitDialog()
{
    // The fields are created as plain numbers here; Show then gives them the range, value and unit
    // of the set it displays.
    width_ = compsettings::AttachSpin(this, kWidthEdit, kWidthArrows, 20, 31680, 4320, 12);
    height_ = compsettings::AttachSpin(this, kHeightEdit, kHeightArrows, 20, 31680, 3240, 12);
    offset_ = compsettings::AttachSpin(this, kOffsetEdit, kOffsetArrows, -31680, 31680, 0, 12);
    if (auto* units = Item<QComboBox>(this, kUnitList)) {
        units->setEditable(false);
        for (unsigned id = 1; id <= 4; ++id) {
            TextString name;
            if (LoadRcDataText(kUnitNamesShown, id, name)) units->addItem(QString::fromUtf8(name.c_str()), static_cast<int>(id));
        }
        // Connected after the entries are added: a QComboBox selects its first entry by itself and
        // would send this signal while the list was still being filled.
        connect(units, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, units](int) { SetUnit(units->currentData().toInt()); });
    }
    compsettings::GroupRadios(this, {6148, 6149, 6150, 6151});
    compsettings::GroupRadios(this, {6079, 6080, 6081, 6082});
    compsettings::GroupRadios(this, {6153, 6154, 6155});
    for (int placement = 1; placement <= 3; ++placement)
        if (auto* radio = Item<QRadioButton>(this, kPlacementFirst + static_cast<unsigned>(placement - 1)))
            connect(radio, &QRadioButton::clicked, this, [this, placement] { PlacementClicked(placement); });
    ParseFrameList(user_, ReadText(kSection, kKey), 0);
    // Runs after the parsing, here and for the document's list, so Show gets a set whose defaults
    // have been filled in.
    FillFrameDefaults(user_);
    if (!document_) {
        Show(user_);
        return;
    }
    std::string text;
    if (SlotText(document_, kSlot, text)) {
        useDefaults_ = std::atoi(plotrange::ListField(text, 1).c_str()) != 0;
        // The 1 passes over the flag at the start of the document's text; the user's list above
        // has none and is read from 0.
        ParseFrameList(documentValues_, text, 1);
        FillFrameDefaults(documentValues_);
    } else {
        documentValues_ = user_;
        useDefaults_ = true;
    }
    compsettings::GroupRadios(this, {kUseDefaults, kDocumentValues});
    Show(useDefaults_ ? user_ : documentValues_);
    Check(this, kUseDefaults, useDefaults_);
    Check(this, kDocumentValues, !useDefaults_);
    EnableValues(!useDefaults_);
    if (auto* b = Item<QRadioButton>(this, kUseDefaults))
        connect(b, &QRadioButton::clicked, this, [this] {
            // What the controls show stays as the document's values.
            if (!useDefaults_) documentValues_ = Read();
            // Turned before Show and EnableValues, since both reach PlacementClicked, which tests
            // it to decide what may be edited.
            useDefaults_ = true;
            Show(user_);
            EnableValues(false);
        });
    if (auto* b = Item<QRadioButton>(this, kDocumentValues))
        connect(b, &QRadioButton::clicked, this, [this] {
            useDefaults_ = false;
            Show(documentValues_);
            EnableValues(true);
        });
}

void CPlotFramePage::SetUnit(int unit)
{
    // Points step by whole numbers, the other units by hundredths.
    const bool points = unit == 4;
    for (CSpinEdit* edit : {width_, height_, offset_})
        if (edit) {
            // The text typed so far has to be read in the unit it was typed in, before the field
            // changes to the new one.
            edit->ParseText();
            edit->SetUnit(unit, points ? "1.0" : "0.01", points ? -1 : 2);
        }
}

void CPlotFramePage::Show(const Values& v)
{
    if (auto* units = Item<QComboBox>(this, kUnitList)) units->setCurrentIndex(units->findData(static_cast<int>(v.unit)));
    const int unit = v.unit;
    // Width and height take the unsigned format from 20 up, the offset below the signed one, as it
    // may lie on either side of 0.
    if (width_) width_->SetRange(20, 31680, v.width, false, kWholeOrPoint, unit);
    if (height_) height_->SetRange(20, 31680, v.height, false, kWholeOrPoint, unit);
    if (offset_) offset_->SetRange(-31680, 31680, v.extraValue, false, kSignedOrPoint, unit);
    // Called directly as well, because the unit list sends no change when the unit is the one it
    // already shows.
    SetUnit(unit);
    CheckChoice(this, kAlignFirst, 4, v.verticalPlacement);
    CheckChoice(this, kXwFirst, 4, v.wrapPlacement);
    Check(this, kFloatFirst, v.here);
    Check(this, kFloatFirst + 1, v.page);
    Check(this, kFloatFirst + 2, v.top);
    Check(this, kFloatFirst + 3, v.bottom);
    // Comes last: it checks the placement radio and then enables the offset or the float boxes to
    // match.
    PlacementClicked(v.floatPlacement);
}

// Placement 1 opens the offset, 3 the four float boxes, and 2 neither. While a document follows
// the defaults everything here stays disabled, whatever the placement.
void CPlotFramePage::PlacementClicked(int placement)
{
    CheckChoice(this, kPlacementFirst, 3, placement);
    const bool editable = !document_ || !useDefaults_;
    // The baseline offset belongs to frames in the line, the float
    // positions to floating ones.
    Enable(this, {kOffsetCaption}, editable && placement == 1);
    if (offset_) offset_->setEnabled(editable && placement == 1);
    Enable(this, {6158, 6159, 6160, 6161}, editable && placement == 3);
}

// Starts from the set on screen, so a field that does not read or a row without a checked radio
// keeps its former value.
CPlotFramePage::Values CPlotFramePage::Read() const
{
    auto* self = const_cast<CPlotFramePage*>(this);
    Values v = useDefaults_ ? user_ : documentValues_;
    if (auto* units = Item<QComboBox>(self, kUnitList); units && units->currentIndex() >= 0)
        v.unit = static_cast<std::uint16_t>(units->currentData().toInt());
    // One variable serves all three fields; it is copied when GetValue succeeds and otherwise
    // ignored.
    int n = 0;
    if (width_ && width_->GetValue(&n)) v.width = n;
    if (height_ && height_->GetValue(&n)) v.height = n;
    if (offset_ && offset_->GetValue(&n)) v.extraValue = n;
    if (int c = CheckedChoice(self, kAlignFirst, 4)) v.verticalPlacement = static_cast<std::uint16_t>(c);
    if (int c = CheckedChoice(self, kXwFirst, 4)) v.wrapPlacement = static_cast<std::uint16_t>(c);
    if (int c = CheckedChoice(self, kPlacementFirst, 3)) v.floatPlacement = static_cast<std::uint16_t>(c);
    v.here = Checked(self, kFloatFirst);
    v.page = Checked(self, kFloatFirst + 1);
    v.top = Checked(self, kFloatFirst + 2);
    v.bottom = Checked(self, kFloatFirst + 3);
    return v;
}

void CPlotFramePage::EnableValues(bool enable)
{
    for (unsigned id : {6003u, 6004u, 6013u, 6014u, 6015u, 6147u, 6152u, 6136u, 6148u, 6149u, 6150u, 6151u, 6079u, 6080u, 6081u, 6082u,
                        6153u, 6154u, 6155u})
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(enable);
    for (CSpinEdit* edit : {width_, height_})
        if (edit) edit->setEnabled(enable);
    // The offset and the float boxes are not in the list above because they depend on the
    // placement as well; this call settles them from the radio now checked.
    PlacementClicked(CheckedChoice(this, kPlacementFirst, 3));
}

// Stops at the first field that does not read or does not validate, names it by its label and
// keeps the page open.
bool CPlotFramePage::OnKillActive()
{
    // With the defaults chosen the fields are disabled and their numbers are not stored, so there
    // is nothing the user could be asked to correct.
    if (document_ && useDefaults_) return true;
    const std::pair<CSpinEdit*, unsigned> edits[] = {{width_, kWidthLabel}, {height_, kHeightLabel}, {offset_, kOffsetLabel}};
    for (const auto& [edit, label] : edits) {
        int n = 0;
        if (edit && (!edit->GetValue(&n) || !edit->Validate())) {
            edit->ReportOutOfRange(this, label);
            return false;
        }
    }
    return true;
}

void CPlotFramePage::OnOK()
{
    if (!document_) {
        const std::string text = FormatFrameList(Read(), false);
        // The formatted texts are compared, not the values, so a difference that the stored form
        // does not show causes no write.
        if (text != FormatFrameList(user_, false)) WriteText(kSection, kKey, text);
        return;
    }
    if (!useDefaults_) WriteSlotText(document_, kSlot, FormatFrameList(Read(), true));
    else MarkSlotDefaults(document_, kSlot);
}

CPlotGeneralPage::CPlotGeneralPage(DocumentProperties* document)
    : CLWZPropertyPage(document ? dialogid::kPlotGeneralPageDocument : dialogid::kPlotGeneralPageUser, 0), document_(document)
{}

namespace {
// The position in this table is the position in the stored list: box 6108 is value 0, 6105 value 1
// and 6104 value 2.
constexpr unsigned kGeneralBoxes[3] = {6108, 6105, 6104};

// The numbers of the list: digits make them, commas part them, anything
// else is skipped.
CPlotGeneralPage::Values GeneralValues(const std::string& text, int offset, CPlotGeneralPage::Values values)
{
    const std::vector<int> numbers = compsettings::ParseSlotNumbers(text);
    // A number the text lacks keeps the value passed in. With offset 1, the text "0,1" sets the
    // first value to 1 and leaves the others as they were.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (i + static_cast<std::size_t>(offset) < numbers.size()) values[i] = numbers[i + static_cast<std::size_t>(offset)];
    return values;
}
}  // namespace

void CPlotGeneralPage::OnInitDialog()
{
    // The empty set passed in makes every number missing from the user's setting 0.
    user_ = GeneralValues(ReadText(kSection, kKey), 0, {});
    if (!document_) {
        Show(user_);
        return;
    }
    std::string text;
    if (SlotText(document_, kSlot, text)) {
        useDefaults_ = !compsettings::ParseSlotNumbers(text).empty() && compsettings::ParseSlotNumbers(text)[0] != 0;
        // Gaps in the document's list are filled from the user's values, not with 0.
        documentValues_ = GeneralValues(text, 1, user_);
    } else {
        documentValues_ = user_;
        useDefaults_ = true;
    }
    compsettings::GroupRadios(this, {kUseDefaults, kDocumentValues});
    Show(useDefaults_ ? user_ : documentValues_);
    Check(this, kUseDefaults, useDefaults_);
    Check(this, kDocumentValues, !useDefaults_);
    EnableValues(!useDefaults_);
    if (auto* b = Item<QRadioButton>(this, kUseDefaults))
        connect(b, &QRadioButton::clicked, this, [this] {
            if (!useDefaults_) documentValues_ = Read();
            useDefaults_ = true;
            Show(user_);
            EnableValues(false);
        });
    if (auto* b = Item<QRadioButton>(this, kDocumentValues))
        connect(b, &QRadioButton::clicked, this, [this] {
            useDefaults_ = false;
            Show(documentValues_);
            EnableValues(true);
        });
}

void CPlotGeneralPage::Show(const Values& values)
{
    for (std::size_t i = 0; i < 3; ++i) Check(this, kGeneralBoxes[i], values[i] != 0);
}

CPlotGeneralPage::Values CPlotGeneralPage::Read() const
{
    auto* self = const_cast<CPlotGeneralPage*>(this);
    // The snapshot resolution has no control: it goes through as it is.
    Values values = useDefaults_ ? user_ : documentValues_;
    // Any stored value but 0 shows as a checked box and is read back as 1.
    for (std::size_t i = 0; i < 3; ++i) values[i] = Checked(self, kGeneralBoxes[i]) ? 1 : 0;
    return values;
}

void CPlotGeneralPage::EnableValues(bool enable) { Enable(this, {6108, 6105, 6104}, enable); }

void CPlotGeneralPage::OnOK()
{
    // The values are copied into vectors because JoinSlotNumbers takes one; the value without a
    // control goes along and is written again with the rest.
    const Values read = Read();
    const std::vector<int> values(read.begin(), read.end());
    if (!document_) {
        const std::vector<int> loaded(user_.begin(), user_.end());
        if (values != loaded) WriteText(kSection, kKey, compsettings::JoinSlotNumbers(values));
        return;
    }
    if (!useDefaults_) WriteSlotText(document_, kSlot, "0," + compsettings::JoinSlotNumbers(values));
    else MarkSlotDefaults(document_, kSlot);
}

// The pages are members of the sheet, so the pointers given to AddPage hold as long as the sheet
// does.
CUserCompSettingsDlg::CUserCompSettingsDlg(unsigned captionId, QWidget* parent) : CLWZPropertySheet(captionId, parent)
{
    AddPage(&vars_);
    AddPage(&opts_);
    AddPage(&engine_);
    AddPage(&frame_);
    AddPage(&plot2d_);
    AddPage(&plot3d_);
    AddPage(&general_);
    SetPageMemory(kPageSection, kPageKey);
}

// Has no engine page, since the choice of engine is stored among the user's settings. The pages
// keep a pointer to the document, which therefore has to outlive the sheet.
CDocCompSettingsDlg::CDocCompSettingsDlg(unsigned captionId, QWidget* parent, DocumentProperties& document)
    : CLWZPropertySheet(captionId, parent), vars_(&document), opts_(&document), frame_(&document), plot2d_(2, &document),
      plot3d_(3, &document), general_(&document)
{
    AddPage(&vars_);
    AddPage(&opts_);
    AddPage(&frame_);
    AddPage(&plot2d_);
    AddPage(&plot3d_);
    AddPage(&general_);
    SetPageMemory(kPageSection, kPageKey);
}

// ---- The engine's own setup ----------------------------------------------------------------------------

namespace {
// first, second, menu switch, third, fourth switch, fifth switch
constexpr int kFirstEngineKeys[6] = {981, 982, 986, 989, 990, 991};
// The same position means the same setting in both tables, and each key here is 16 below that of
// the first engine, as section 964 is below 980. The constructor picks a table and the rest of the
// page works by position.
constexpr int kSecondEngineKeys[6] = {965, 966, 970, 973, 974, 975};
constexpr unsigned kGenFirst = 6038, kGenFirstArrows = 6211, kGenSecond = 6041, kGenSecondArrows = 6214;
constexpr unsigned kGenThird = 6039, kGenThirdArrows = 6212;
constexpr unsigned kMenuSwitch = 6104, kFourthSwitch = 6105, kFifthSwitch = 6106;
constexpr int kLogFolder = 10003;
}  // namespace

// Loads the six settings already at construction. For an engine that is neither kind 1 nor kind 4
// it returns before a section is set, and OnOK takes section 0 as nothing to store.
CEngGenPage::CEngGenPage(int engineKind) : CLWZPropertyPage(dialogid::kEngGenPage, 0), kind_(engineKind)
{
    const int* keys = kind_ == 1 ? kFirstEngineKeys : kind_ == 4 ? kSecondEngineKeys : nullptr;
    if (!keys) return;
    section_ = kind_ == 1 ? 980 : 964;
    for (int i = 0; i < 6; ++i) {
        keys_[i] = keys[i];
        loaded_[i] = Setting(section_, keys_[i]);
    }
    working_ = loaded_;
}

void CEngGenPage::OnInitDialog()
{
    first_ = compsettings::AttachSpin(this, kGenFirst, kGenFirstArrows, 1, 9999, loaded_[0], 4);
    second_ = compsettings::AttachSpin(this, kGenSecond, kGenSecondArrows, 1, 999, loaded_[1], 3);
    third_ = compsettings::AttachSpin(this, kGenThird, kGenThirdArrows, 1, 4, loaded_[3], 1);
    // A number never set shows empty and stays unset unless one is typed.
    const int lows[] = {1, 1, 0, 1};
    // AttachSpin has raised an unset 0 to 1, so the field is emptied again here. Places 0, 1 and 3
    // are the numbers; the 0 in lows fills the place of the menu switch, which has no spin field.
    for (auto [spin, slot] : {std::pair{first_, 0}, std::pair{second_, 1}, std::pair{third_, 3}})
        if (spin && loaded_[slot] < lows[slot]) spin->setText(QString());
    if (first_) first_->FocusAndSelect();
    Check(this, kMenuSwitch, loaded_[2] != 0);
    Check(this, kFourthSwitch, loaded_[4] != 0);
    Check(this, kFifthSwitch, loaded_[5] != 0);
    // The fifth switch is the second engine's only.
    Enable(this, {kFifthSwitch}, kind_ == 4);
}

// Moves the three numbers into working_ for OnOK and refuses to leave at the first one that does
// not read.
bool CEngGenPage::OnKillActive()
{
    struct Field {
        CSpinEdit* spin;
        int slot;
        unsigned label;
    };
    for (const Field& f : {Field{first_, 0, 6178}, Field{second_, 1, 6179}, Field{third_, 3, 6180}}) {
        if (!f.spin) continue;
        // An empty field passes if the number was unset before: working_ then equals loaded_ and
        // OnOK writes nothing. If a number had been set, the empty field goes on to the normal
        // check.
        if (f.spin->text().isEmpty() && loaded_[f.slot] < 1) {
            working_[f.slot] = loaded_[f.slot];
            continue;
        }
        int value = 0;
        f.spin->ParseText();
        if (!f.spin->GetValue(&value)) {
            f.spin->ReportInvalidValue(this, f.label);
            return false;
        }
        working_[f.slot] = value;
    }
    return true;
}

// Handles each setting by itself, so one changed number causes one option to be sent and one key
// to be written.
void CEngGenPage::OnOK()
{
    if (section_ == 0) return;
    EngineManager& engine = EngineManager::Instance();
    auto changed = [this](int slot) { return working_[slot] != loaded_[slot]; };
    if (changed(0)) {
        engine.SetEngineOption(8, working_[0]);
        WriteInt(section_, keys_[0], working_[0]);
    }
    if (changed(1)) {
        engine.SetEngineOption(9, working_[1]);
        WriteInt(section_, keys_[1], working_[1]);
    }
    // The menu switch concerns the program's menu and is not sent to the engine. It is stored
    // before the menu is rebuilt, so a callback that reads the setting finds the new value.
    working_[2] = Checked(this, kMenuSwitch) ? 1 : 0;
    if (changed(2)) {
        WriteInt(section_, keys_[2], working_[2]);
        if (compsettings::CurrentServices().rebuildComputeMenu) compsettings::CurrentServices().rebuildComputeMenu();
    }
    if (changed(3)) {
        engine.SetEngineOption(10, working_[3]);
        WriteInt(section_, keys_[3], working_[3]);
    }
    working_[4] = Checked(this, kFourthSwitch) ? 1 : 0;
    if (changed(4)) {
        WriteInt(section_, keys_[4], working_[4]);
        engine.SetEngineOption(11, working_[4]);
    }
    // For the first engine this box is disabled, so it is not read and the stored setting stays as
    // it is.
    if (kind_ == 4) {
        working_[5] = Checked(this, kFifthSwitch) ? 1 : 0;
        if (changed(5)) {
            WriteInt(section_, keys_[5], working_[5]);
            engine.SetEngineOption(12, working_[5]);
        }
    }
}

namespace {
constexpr unsigned kChoiceRadios = 6079, kLevelRadios = 6083;
constexpr unsigned kFlagBoxes[4] = {6104, 6105, 6106, 6107};
constexpr unsigned kLogStart = 6068, kLogStop = 6069, kLogClear = 6070, kErrDefaults = 6071;
}  // namespace

// Loads three settings: the choice of the first row, the level of the second row and a set of flag
// bits. Other engine kinds leave the section unset, and OnOK then does nothing.
CErrHdlrPage::CErrHdlrPage(int engineKind) : CLWZPropertyPage(dialogid::kErrHdlrPage, 0)
{
    if (engineKind != 1 && engineKind != 4) return;
    section_ = engineKind == 1 ? 980 : 964;
    keys_ = engineKind == 1 ? std::array<int, 3>{983, 984, 985} : std::array<int, 3>{967, 968, 969};
    for (int i = 0; i < 3; ++i) loaded_[i] = Setting(section_, keys_[i]);
}

// Joins folder and name with exactly one slash added when the folder lacks it. Without a host or a
// folder the result is the bare file name, which is relative to the current directory.
std::string CErrHdlrPage::LogPath()
{
    DocumentHost* host = GetDocumentHost();
    std::string folder = host ? host->FolderPath(kLogFolder).c_str() : std::string();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "engine.log";
}

void CErrHdlrPage::OnInitDialog()
{
    compsettings::GroupRadios(this, {6079, 6080, 6081, 6082});
    compsettings::GroupRadios(this, {6083, 6084, 6085});
    for (int i = 0; i < 4; ++i) Check(this, kChoiceRadios + static_cast<unsigned>(i), loaded_[0] == i);
    for (int i = 0; i < 3; ++i) Check(this, kLevelRadios + static_cast<unsigned>(i), loaded_[1] == i);
    // Box i stands for bit i: the value 5 checks the first and the third box.
    for (int i = 0; i < 4; ++i) Check(this, kFlagBoxes[i], (loaded_[2] >> i) & 1);
    const bool logging = EngineManager::Instance().IsTranscriptOn();
    // Start and stop are enabled in turn, so the usable button shows whether the log is running.
    Enable(this, {kLogStart}, !logging);
    Enable(this, {kLogStop}, logging);
    auto button = [this](unsigned id, auto action) {
        if (auto* b = Item<QPushButton>(this, id)) connect(b, &QPushButton::clicked, this, action);
    };
    // The log switch acts at once and is not undone by Cancel.
    button(kLogStart, [this] {
        EngineManager::Instance().SetTranscriptOn(true);
        Enable(this, {kLogStart}, false);
        Enable(this, {kLogStop}, true);
    });
    button(kLogStop, [this] {
        EngineManager::Instance().SetTranscriptOn(false);
        Enable(this, {kLogStart}, true);
        Enable(this, {kLogStop}, false);
    });
    button(kLogClear, [] {
        // Emptied in place; a folder that cannot be written changes nothing.
        std::ofstream log(LogPath(), std::ios::trunc);
    });
    // Changes the controls and nothing else: the second choice, the first level and no flags. They
    // take effect with OK and are dropped by Cancel.
    button(kErrDefaults, [this] {
        for (int i = 0; i < 4; ++i) Check(this, kChoiceRadios + static_cast<unsigned>(i), i == 1);
        for (int i = 0; i < 3; ++i) Check(this, kLevelRadios + static_cast<unsigned>(i), i == 0);
        for (unsigned id : kFlagBoxes) Check(this, id, false);
    });
}

// Counts from 0, as the stored values do, and gives -1 when nothing is checked; CheckedChoice of
// the frame page counts from 1 instead.
int CErrHdlrPage::ReadChoice(unsigned first, int count) const
{
    auto* self = const_cast<CErrHdlrPage*>(this);
    for (int i = 0; i < count; ++i)
        if (Checked(self, first + static_cast<unsigned>(i))) return i;
    return -1;
}

void CErrHdlrPage::OnOK()
{
    if (section_ == 0) return;
    EngineManager& engine = EngineManager::Instance();
    const int choice = ReadChoice(kChoiceRadios, 4);
    // Without a checked radio the result is -1, and the stored choice is left as it is.
    if (choice >= 0 && choice != loaded_[0]) {
        engine.SetEngineOption(13, choice);
        WriteInt(section_, keys_[0], choice);
    }
    const int level = ReadChoice(kLevelRadios, 3);
    if (level >= 0 && level != loaded_[1]) {
        engine.SetEngineOption(14, level);
        WriteInt(section_, keys_[1], level);
    }
    // Bit 4 (the log at engine start) is kept as it was.
    int flags = loaded_[2] & 16;
    // With 21 loaded (16 + 4 + 1) and the first two boxes now checked, the result is 16 + 1 + 2 =
    // 19: the third box's bit goes and the kept bit stays.
    for (int i = 0; i < 4; ++i)
        if (Checked(this, kFlagBoxes[i])) flags |= 1 << i;
    if (flags != loaded_[2]) {
        engine.SetEngineOption(15, flags);
        WriteInt(section_, keys_[2], flags);
    }
}

// Both pages get the same engine kind, so they read and write the same section.
CMapleSetDlg::CMapleSetDlg(unsigned captionId, QWidget* parent, int engineKind)
    : CLWZPropertySheet(captionId, parent), general_(engineKind), errors_(engineKind)
{
    AddPage(&general_);
    AddPage(&errors_);
    SetPageMemory(kPageSection, kPageKey);
}
