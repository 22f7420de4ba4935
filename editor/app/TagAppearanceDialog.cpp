/*
 * Lets the author view and change how tags look, then keep the changes in the document's tag store
 * or write them to a screen tag file. RunTagAppearance opens the main dialog on the store and,
 * after an OK or a save, redraws the document. In the dialog, SelectEntry makes one table entry
 * current, FillProperties lists what can be edited on it, and OnEdit opens the matching value
 * dialog. Edits stay in the table until ApplyToStore moves them to the store. Whatever changes the
 * entry, the scope or a value must end in UpdateEnabled, which alone sets the buttons.
 */
#include "TagAppearanceDialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <cstdio>

#include "AlertSink.h"
#include "AppAlerts.h"
#include "AppResources.h"
#include "DocumentProperties.h"
#include "FileUtil.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "PlotFrameNode.h"
#include "ScreenTagFileDialog.h"
#include "TagOwnerDialogs.h"
#include "TagValueDialogs.h"
#include "TagPropertyStore.h"
#include "TextConvert.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"
#include "AlertIds.h"

using namespace tagappearance;

namespace {

// Besides being a text, this string is the name under which OnScope looks up the defaults entry in
// the table, so the two must agree.
constexpr unsigned kDefaultsName = 4277;
constexpr unsigned kCloseText = 4234;
constexpr unsigned kFileFilter = 4347;
// One bit per kind. Bit 11 is clear here and in the single masks below, so an entry of kind 11 is
// listed under no filter; kinds 0, 2 and 10 appear only under this one.
constexpr int kAllKinds = 0x17FF;

// Kind filter: mask and label, all kinds first.
constexpr std::pair<int, unsigned> kKindLabels[] = {{kAllKinds, 4262}, {0x2, 4263},  {0x8, 4264},   {0x10, 4265},  {0x20, 4266},
                                                    {0x40, 4267},      {0x80, 4268}, {0x200, 4269}, {0x100, 4270}, {0x1000, 4271}};
// The property codes the dialog edits and their names.
constexpr std::pair<int, unsigned> kPropertyNames[] = {{kPropertyFont, 4278},    {kPropertyMathStyle, 4305}, {kPropertyParagraph, 4279},
                                                       {kPropertyOwner, 4281},   {kPropertyMath, 4280},      {kPropertyComponents, 4308},
                                                       {kPropertyDocument, 4633}};
// The components it edits: the list labels, the spacings and the elements.
constexpr std::pair<int, unsigned> kComponentNames[] = {{1, 4282}, {2, 4283}, {3, 4284}, {4, 4293},  {5, 4294},  {6, 4295},
                                                        {7, 4287}, {8, 4288}, {9, 4289}, {10, 4290}, {11, 4291}, {12, 4292}};

// Null when the control is of another class than T, so callers test the result before use.
template <typename T> T* Item(QWidget* parent, unsigned id) { return qobject_cast<T*>(afx::GetDlgItem(parent, id)); }

QString Shown(const TextString& text) { return QString::fromUtf8(text.c_str()); }
TextString Typed(const QString& text) { return TextString(text.toUtf8().constData()); }
QString ResText(unsigned id) { return Shown(GetResText(id)); }

// When the template cannot be loaded the dialog simply stays without these controls. Controls 1
// and 2 are wired to the virtual accept and reject, so a dialog's own accept override runs on OK.
void BuildFromTemplate(QDialog& dialog, unsigned templateId)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), templateId, layout)) {
        dialog.setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        dialog.resize(afx::BuildDialogControls(layout, &dialog));
    }
    if (auto* ok = Item<QPushButton>(&dialog, 1)) QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (auto* cancel = Item<QPushButton>(&dialog, 2)) QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

// The templates carry message texts in labels. They are hidden from the layout but stay in the
// dialog, where Ask and the name dialog's refuse read them later by the same id.
QString HiddenText(QWidget* parent, unsigned id)
{
    auto* label = Item<QLabel>(parent, id);
    if (!label) return {};
    label->hide();
    return label->text();
}

// Turns the kind number into its mask bit and looks that up: kind 3 gives 1 << 3 = 0x8, which is
// text 4264. A kind without a line of its own, such as 0 or 2, gives an empty label.
QString KindLabel(int kind)
{
    for (const auto& [mask, text] : kKindLabels)
        if (mask != kAllKinds && mask == (1 << (kind % 32))) return ResText(text);
    return {};
}

// Edits a font value in the tag font dialog; true with the edited value on OK.
bool EditFont(QWidget* parent, FontValue& font, const CTagFontDlg::Context& context)
{
    CTagFontDlg dialog(font, context, parent);
    if (RunViewModal(dialog) != QDialog::Accepted) return false;
    // The caller's font is assigned only after OK, so Cancel leaves it as it was.
    font = dialog.Font();
    return true;
}

}  // namespace

// ---- Tag appearance dialog ------------------------------------------------------------

CTagAppearanceDlg::CTagAppearanceDlg(TagPropertyStore& store, QWidget* parent)
    : QDialog(parent), store_(store), table_(std::make_unique<TagAppearanceTable>(store))
{
    BuildFromTemplate(*this, dialogid::kTagAppearanceDlg);
    // Changes applied to the document before count until they are saved.
    table_->ReadStyleFile();
    for (TagAppearanceEntry& entry : table_->Entries()) table_->Prepare(entry);
    // These three labels are the questions for OK, Save and Revert All, in that order; Ask fetches
    // them by id.
    for (unsigned id : {6178u, 6179u, 6180u}) HiddenText(this, id);
    tagScope_ = Item<QRadioButton>(this, 6078);
    defaultsScope_ = Item<QRadioButton>(this, 6079);
    kinds_ = Item<QComboBox>(this, 6136);
    tags_ = Item<QListWidget>(this, 6064);
    properties_ = Item<QListWidget>(this, 6065);
    components_ = Item<QComboBox>(this, 6137);
    changed_ = Item<QListWidget>(this, 6066);
    path_ = Item<QLineEdit>(this, 6038);
    if (!tags_ || !properties_ || !components_ || !changed_ || !kinds_ || !tagScope_ || !defaultsScope_) return;
    // The kinds and the components are chosen, never typed.
    kinds_->setEditable(false);
    components_->setEditable(false);
    if (path_) {
        path_->setReadOnly(true);
        path_->setText(Shown(store_.FileName().DisplayText()));
    }
    // The scope, the kinds and the tags are set up before any signal is connected, so none of this
    // runs OnScope or SelectEntry. The first entry is therefore selected by hand at the end of the
    // constructor.
    tagScope_->setChecked(true);
    FillKinds();
    FillTags();
    // Switching scope toggles both radio buttons, one off and one on. Reacting only to the one
    // going on makes OnScope run once per switch.
    connect(tagScope_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) OnScope(0);
    });
    connect(defaultsScope_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) OnScope(1);
    });
    // The activated signal comes only from a choice by the user, so filling the box or setting its
    // index in code does not refill the tags.
    connect(kinds_, qOverload<int>(&QComboBox::activated), this, [this](int) { FillTags(); });
    // An empty name means that no row is current. In the defaults scope the list must not take the
    // selection away from the defaults entry.
    connect(tags_, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        if (scope_ == 0 && !name.isEmpty()) SelectEntry(Typed(name));
    });
    connect(properties_, &QListWidget::currentRowChanged, this, [this](int) { UpdateEnabled(); });
    connect(properties_, &QListWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(components_, qOverload<int>(&QComboBox::activated), this, [this](int) { UpdateEnabled(); });
    // Handlers in this table must take nothing and return void. OnSave and OnSaveAs return bool,
    // so they are connected through lambdas below.
    const std::pair<unsigned, void (CTagAppearanceDlg::*)()> buttons[] = {
        {6071, &CTagAppearanceDlg::OnEdit}, {6072, &CTagAppearanceDlg::OnRestore}, {6076, &CTagAppearanceDlg::OnRevertAll}};
    for (const auto& [id, handler] : buttons)
        if (QPushButton* button = Button(id)) connect(button, &QPushButton::clicked, this, handler);
    if (QPushButton* save = Button(6073)) connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    if (QPushButton* saveAs = Button(6074)) connect(saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    if (QPushButton* rename = Button(6068)) connect(rename, &QPushButton::clicked, this, [this] { OnRename(); });
    if (QPushButton* made = Button(6069)) connect(made, &QPushButton::clicked, this, [this] { OnNewTag(); });
    if (tags_->currentItem()) SelectEntry(Typed(tags_->currentItem()->text()));
    UpdateChanged();
    UpdateEnabled();
}

CTagAppearanceDlg::~CTagAppearanceDlg() = default;

// The const_cast is there because Item takes a plain QWidget pointer; the lookup itself changes
// nothing. The result is null when the template has no such button.
QPushButton* CTagAppearanceDlg::Button(unsigned id) const { return Item<QPushButton>(const_cast<CTagAppearanceDlg*>(this), id); }

// Each item carries its mask as data, which FillTags reads back. The table's first line covers all
// kinds, so index 0 starts with the widest filter.
void CTagAppearanceDlg::FillKinds()
{
    for (const auto& [mask, text] : kKindLabels) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, GetResText(alertid::kPlainMessage).c_str(), GetResText(text).c_str());
        kinds_->addItem(QString::fromUtf8(buffer), mask);
    }
    kinds_->setCurrentIndex(0);
}

// Lists the tags whose kind bit is in the chosen mask: kind 9 has bit 0x200 and shows under the
// 0x200 filter and under all kinds. The defaults entry is left out, since it is reached through
// its own scope.
void CTagAppearanceDlg::FillTags()
{
    const int mask = kinds_->currentData().toInt();
    const QString previous = tags_->currentItem() ? tags_->currentItem()->text() : QString();
    {
        // Keeps the list from selecting entries while it is being emptied and refilled. The block
        // ends with these braces because the selection below needs the signal.
        const QSignalBlocker quiet(tags_);
        tags_->clear();
        for (TagAppearanceEntry& entry : table_->Entries())
            if (!entry.IsDefaults() && (mask & (1 << (entry.Identity().kind % 32)))) tags_->addItem(Shown(entry.DisplayName()));
    }
    if (scope_ != 0) return;
    // The tag chosen before stays chosen if it passes the filter, else the first row is taken.
    // Either way the list's signal leads to SelectEntry.
    const QList<QListWidgetItem*> same = tags_->findItems(previous, Qt::MatchExactly);
    if (!same.isEmpty()) tags_->setCurrentItem(same.front());
    else if (tags_->count() > 0) tags_->setCurrentRow(0);
}

// Decides whether Save may write to the current file; UpdateEnabled and OnSave both test the
// result. Save As does not depend on it. A base longer than 127 is compared by its first 127 only.
void CTagAppearanceDlg::SetStyleBase(const TextString& styleBase)
{
    const TextString base = styleBase.GetLength() > 127 ? styleBase.Left(127) : styleBase;
    maySave_ = store_.FileName().GetText().SpansText(base.c_str()) && base != "stylesmithbase";
    UpdateEnabled();
}

// In the tag scope a change of the current row reaches SelectEntry through the list's signal. A
// name that is not in the list, perhaps because of the kind filter, is only remembered and the
// current entry stays.
void CTagAppearanceDlg::SetListSelection(const TextString& name)
{
    listSelection_ = name;
    const QList<QListWidgetItem*> found = tags_ ? tags_->findItems(Shown(name), Qt::MatchExactly) : QList<QListWidgetItem*>();
    if (!found.isEmpty()) tags_->setCurrentItem(found.front());
}

// Makes the named entry current and fills the controls from it. False when the name is unknown or
// the entry has no appearance after Prepare; the entry selected before then remains.
bool CTagAppearanceDlg::SelectEntry(const TextString& name)
{
    TagAppearanceEntry* entry = table_->Find(name);
    if (!entry) return false;
    // The entry belongs to the other scope. Checking its radio button runs OnScope, which calls
    // back here with the scope already switched. For a tag, OnScope first takes the list's own
    // row, so the wanted name is set afterwards, and the return value tells whether it really
    // became current.
    if (entry->IsDefaults() != (scope_ == 1)) {
        (entry->IsDefaults() ? defaultsScope_ : tagScope_)->setChecked(true);
        if (!entry->IsDefaults()) SetListSelection(name);
        return current_ == entry;
    }
    table_->Prepare(*entry);
    if (!entry->Appearance()) return false;
    current_ = entry;
    if (!entry->IsDefaults()) {
        listSelection_ = name;
        const QList<QListWidgetItem*> found = tags_->findItems(Shown(name), Qt::MatchExactly);
        if (!found.isEmpty() && tags_->currentItem() != found.front()) {
            // Without this the list would signal the new row and call SelectEntry again for the
            // entry that is being selected.
            const QSignalBlocker quiet(tags_);
            tags_->setCurrentItem(found.front());
        }
    }
    if (auto* label = Item<QLabel>(this, 6010)) label->setText(KindLabel(entry->Identity().kind));
    FillProperties();
    UpdateEnabled();
    return true;
}

void CTagAppearanceDlg::OnScope(int scope)
{
    // Must come first: SelectEntry compares scope_ with the entry's scope. With the old value it
    // would check a button that is already checked, get no signal and select nothing.
    scope_ = scope;
    if (scope == 1) {
        SelectEntry(GetResText(kDefaultsName));
    } else if (tags_->currentItem()) {
        SelectEntry(Typed(tags_->currentItem()->text()));
    } else if (tags_->count() > 0) {
        // Selects through the list's signal, so no call of SelectEntry is needed here.
        tags_->setCurrentRow(0);
    }
    UpdateEnabled();
}

// Rebuilds both lists for the current entry but keeps the chosen property where it can: with the
// font row chosen on one tag, the next tag also opens on it if it offers a font. Signals are
// blocked throughout, so the caller must call UpdateEnabled afterwards.
void CTagAppearanceDlg::FillProperties()
{
    const int previous = properties_->currentItem() ? properties_->currentItem()->data(Qt::UserRole).toInt() : 0;
    const QSignalBlocker quiet(properties_);
    properties_->clear();
    components_->clear();
    if (!current_) return;
    TagAppearance* appearance = current_->Appearance();
    for (const auto& [code, text] : kPropertyNames) {
        // The components row depends on the appearance as a whole; which components can be edited
        // is decided one by one for the combo box below.
        const bool offered = code == kPropertyComponents ? appearance->SupportsProperty(code) : current_->CanEditProperty(code);
        if (!offered) continue;
        auto* item = new QListWidgetItem(ResText(text), properties_);
        item->setData(Qt::UserRole, code);
        if (code == previous) properties_->setCurrentItem(item);
    }
    for (const auto& [component, text] : kComponentNames)
        if (current_->CanEditComponent(component)) components_->addItem(ResText(text), component);
    if (!properties_->currentItem() && properties_->count() > 0) properties_->setCurrentRow(0);
}

// Chooses a property row by its code, and for the components row the component as well. False when
// the entry does not offer it; the components row may by then already be chosen.
bool CTagAppearanceDlg::ChooseProperty(int code, int component)
{
    for (int row = 0; row < properties_->count(); ++row) {
        if (properties_->item(row)->data(Qt::UserRole).toInt() != code) continue;
        properties_->setCurrentRow(row);
        if (code != kPropertyComponents) return true;
        const int index = components_->findData(component);
        if (index < 0) return false;
        components_->setCurrentIndex(index);
        // Setting the index in code does not send activated, so the buttons must be updated by
        // hand.
        UpdateEnabled();
        return true;
    }
    return false;
}

void CTagAppearanceDlg::OnEdit()
{
    // A double click in the list comes here without passing the Edit button, so the button's state
    // cannot be relied on.
    if (!current_ || !properties_->currentItem()) return;
    TagAppearance* appearance = current_->Appearance();
    const int code = properties_->currentItem()->data(Qt::UserRole).toInt();
    bool changed = false;
    switch (code) {
    case kPropertyFont:
        if (FontValue* font = appearance->Font()) {
            CTagFontDlg::Context context;
            context.base = &table_->Defaults().font;
            context.document = &table_->Defaults().document;
            context.defaults = current_->IsDefaults();
            context.entry = current_;
            changed = EditFont(this, *font, context);
        }
        break;
    case kPropertyMathStyle:
        // The dialogs edit copies; OK takes them back.
        if (MathStyleValue* style = appearance->MathStyle()) {
            MathStyleValue copy = *style;
            CTagColoursDlg dialog(copy, table_->Defaults(), *current_, *appearance, this);
            changed = RunViewModal(dialog) == QDialog::Accepted;
            if (changed) *style = copy;
        }
        break;
    case kPropertyMath:
        // The dialogs edit copies; OK takes them back.
        if (MathValue* math = appearance->Math()) {
            MathValue copy = *math;
            LumenwriteApp* app = GetShellApp();
            CTagMathDlg dialog(copy, table_->Defaults(), *current_, *appearance, app ? app->Fonts() : nullptr, this);
            changed = RunViewModal(dialog) == QDialog::Accepted;
            if (changed) *math = copy;
        }
        break;
    case kPropertyParagraph:
        if (ParagraphValue* paragraph = appearance->Paragraph()) {
            ParagraphValue copy = *paragraph;
            CTagParagraphDlg dialog(copy, table_->Defaults(), *current_, *appearance, this);
            changed = RunViewModal(dialog) == QDialog::Accepted;
            if (changed) *paragraph = copy;
        }
        break;
    case kPropertyOwner:
        if (OwnerValue* owner = appearance->Owner()) {
            // The dialog edits copies; OK takes them back.
            OwnerValue ownerCopy = *owner;
            // An owner value with list texts is edited together with them in one dialog. The texts
            // are taken back here, the owner value after the branch, so both change on OK or
            // neither does.
            if (ListTextsValue* texts = appearance->ListTexts()) {
                ListTextsValue textsCopy = *texts;
                CTagListTextsDlg dialog(ownerCopy, textsCopy, *table_->Defaults().Texts(texts->property), *current_, *table_, store_, this);
                changed = RunViewModal(dialog) == QDialog::Accepted;
                if (changed) *texts = textsCopy;
            } else {
                CTagOwnerDlg dialog(ownerCopy, *current_, *table_, this);
                changed = RunViewModal(dialog) == QDialog::Accepted;
            }
            if (changed) *owner = ownerCopy;
        }
        break;
    case kPropertyDocument:
        // Only the document defaults have it; the dialog edits a copy.
        if (auto* defaults = dynamic_cast<DefaultsTagAppearance*>(appearance)) {
            DocumentValue copy = defaults->document;
            CTagDocumentDlg dialog(copy, *table_, this);
            changed = RunViewModal(dialog) == QDialog::Accepted;
            if (changed) defaults->document = copy;
        }
        break;
    case kPropertyComponents: {
        const int component = components_->currentData().toInt();
        // The accessors are tried in turn and the first that has a value for the component picks
        // the dialog, so the order matters. Component 1 without a list value falls through to the
        // later ones. If none fits, changed stays false and nothing happens.
        if (ListValue* l = appearance->List(); l && component == 1) {
            // The dialog edits a copy; OK takes it back.
            ListValue copy = *l;
            CTagComponent1Dlg dialog(copy, table_->Defaults(), *current_, *appearance, this);
            changed = RunViewModal(dialog) == QDialog::Accepted;
            if (changed) *l = copy;
        } else if (ElementSpacingValue* e = appearance->ElementSpacing(component)) {
            ElementSpacingValue copy = *e;
            CTagComponent23Dlg dialog(copy, table_->Defaults(), *current_, *appearance, this);
            changed = RunViewModal(dialog) == QDialog::Accepted;
            if (changed) *e = copy;
        } else if (SpacingValue* spacing = appearance->Spacing(component)) {
            SpacingValue copy = *spacing;
            CTagComponent456Dlg dialog(copy, table_->Defaults(), *current_, this);
            changed = RunViewModal(dialog) == QDialog::Accepted;
            if (changed) *spacing = copy;
        } else if (ElementValue* element = appearance->Element(component)) {
            ElementValue copy = *element;
            CTagColoursDlg dialog(copy, table_->Defaults(), *current_, *appearance, this);
            changed = RunViewModal(dialog) == QDialog::Accepted;
            if (changed) *element = copy;
        }
        break;
    }
    default: break;
    }
    if (!changed) return;
    // Other entries can take values from the defaults, so an edit there goes to the whole table.
    // An edit of a single tag only resolves that tag's own inherited values again.
    if (current_->IsDefaults()) table_->DefaultsEdited();
    else appearance->ResolveInherited(table_->Defaults());
    UpdateChanged();
    UpdateEnabled();
}

void CTagAppearanceDlg::OnRestore()
{
    if (!current_ || !current_->RevertToStart()) return;
    if (current_->IsDefaults()) table_->DefaultsEdited();
    UpdateChanged();
    UpdateEnabled();
}

void CTagAppearanceDlg::OnRename()
{
    if (!current_ || current_->IsDefaults()) return;
    CTagNameDlg names(*current_, *table_, this);
    if (RunViewModal(names) != QDialog::Accepted) return;
    const TextString name = names.Name();
    // OK with the name unchanged counts as no rename.
    if (name == current_->DisplayName() || !current_->Rename(name)) return;
    listSelection_ = name;
    // FillTags searches for the row's old text, so it can settle on the first row and make that
    // tag current. SetListSelection then moves back to the renamed one, so this order must stay.
    FillTags();
    SetListSelection(name);
    UpdateChanged();
    UpdateEnabled();
}

void CTagAppearanceDlg::OnNewTag()
{
    if (!current_ || !current_->IsTextKind()) return;
    CTagNameDlg names(*current_, *table_, this);
    names.AskForNewTag();
    if (RunViewModal(names) != QDialog::Accepted) return;
    const TextString name = names.Name();
    if (name == current_->DisplayName()) return;
    // The table may move its entries: the current one is found again by the
    // name it is shown under.
    const TextString source = current_->DisplayName();
    current_ = nullptr;
    TagAppearanceEntry* made = table_->CopyTag(name, source);
    if (!made) {
        ShowAlert(AlertInfo, alertid::kNameTaken, name.c_str());
        // The current entry was cleared before the copy, so the source has to be selected again or
        // the dialog would be left without one.
        SelectEntry(source);
        return;
    }
    // The kind filter shows the new tag's kind.
    FillTags();
    SetListSelection(name);
    // Called directly as well, because the list sends no signal when the name is filtered out or
    // its row is already current.
    SelectEntry(name);
    UpdateChanged();
    UpdateEnabled();
}

void CTagAppearanceDlg::UpdateChanged()
{
    changed_->clear();
    for (const TagAppearanceEntry& entry : table_->Entries())
        if (entry.IsModified()) changed_->addItem(Shown(entry.DisplayName()));
}

// Sets every button and list from the present state, so it can be called at any time and as often
// as needed.
void CTagAppearanceDlg::UpdateEnabled()
{
    const bool differs = table_->AnyDiffers();
    const auto enable = [this](unsigned id, bool on) {
        if (QPushButton* button = Button(id)) button->setEnabled(on);
    };
    enable(6073, differs && maySave_ && !store_.FileName().IsEmpty());
    // Save As copies the file the tags were read from: without one (it
    // could not be read) there is nothing to copy.
    enable(6074, !store_.FileName().IsEmpty());
    enable(6076, differs);
    // A tag created in this dialog can be neither restored nor renamed here.
    enable(6072, current_ && current_->IsModified() && !current_->IsCreated());
    enable(6068, current_ && !current_->IsDefaults() && !current_->IsCreated());
    enable(6069, current_ && current_->IsTextKind());
    const int code = properties_->currentItem() ? properties_->currentItem()->data(Qt::UserRole).toInt() : 0;
    // Code 0 stands for no property row. The components row also needs a component chosen: with an
    // empty box the index is -1 and Edit stays off.
    enable(6071, current_ && code != 0 && (code != kPropertyComponents || components_->currentIndex() >= 0));
    components_->setEnabled(code == kPropertyComponents);
    kinds_->setEnabled(scope_ == 0);
    tags_->setEnabled(scope_ == 0);
}

// Puts the question held in a hidden label and is true only for OK; callers drop their action on
// any other answer.
bool CTagAppearanceDlg::Ask(unsigned hiddenText)
{
    auto* label = Item<QLabel>(this, hiddenText);
    const TextString text = label ? Typed(label->text()) : TextString();
    return ShowAlert(AlertOkCancel, alertid::kPlainMessage, text.c_str()) == AlertAnswer::kOk;
}

// Moves the edits from the table into the store and, if asked, on to the store's file. Without
// writing it is always true. With writing, only the defaults and the tags that SaveAll reports as
// changed are written.
bool CTagAppearanceDlg::ApplyToStore(bool write)
{
    std::vector<int> changed;
    bool defaultsChanged = false;
    table_->SaveAll(changed, defaultsChanged);
    if (!write) return true;
    bool written = true;
    if (defaultsChanged) written = store_.WriteDefaults();
    // WriteTags stands before the && so that it runs even when writing the defaults failed; a
    // failure of either still makes the result false.
    if (!changed.empty()) written = store_.WriteTags(changed.data(), static_cast<int>(changed.size())) && written;
    return written;
}

// True only when the file was written; a declined question also gives false. The branches go from
// a writable file, through one that cannot even be read and one in a folder that cannot be
// written, to a read-only file, which is written only if the author agrees.
bool CTagAppearanceDlg::OnSave()
{
    if (!maySave_ || !table_->AnyDiffers() || !Ask(6179)) return false;
    const FileSpec& file = store_.FileName();
    bool saved = false;
    if (CheckFileAccess(file, kAccessWrite) == kPathOk) {
        saved = ApplyToStore(true);
    } else if (CheckFileAccess(file, 0) != kPathOk) {
        ShowAlert(AlertInfo, alertid::kScreenTagFileMissing, file.DisplayText().c_str());
        return false;
    } else if (!IsFolderWritable(file, true)) {
        ShowAlert(AlertInfo, alertid::kReadOnlyFolder, file.GetFileName(false).GetText().c_str(),
                  file.GetDirectory().DisplayText().c_str());
        return false;
    } else {
        if (ShowAlert(AlertOkCancel, alertid::kReadOnlyAsk, file.DisplayText().c_str()) != AlertAnswer::kOk) return false;
        // Written all the same, and read-only again afterwards.
        SetFileWritable(file, kAccessWrite);
        saved = ApplyToStore(true);
        // Done whether or not the write succeeded, so the file does not stay writable after a
        // failure.
        SetFileWritable(file, 0);
    }
    if (!saved) {
        // The tags in the store have the changes; the dialog keeps them as
        // changes, so that a later save can write them.
        ShowAlert(AlertInfo, alertid::kWriteFailed, file.DisplayText().c_str());
        return false;
    }
    Saved();
    return true;
}

void CTagAppearanceDlg::Saved()
{
    table_->ForgetChanges();
    // Tells RunTagAppearance to redraw even if the dialog is then closed by its Cancel button.
    // What was written can no longer be cancelled, which is why that button gets another text.
    applied_ = true;
    if (QPushButton* cancel = Button(2)) cancel->setText(ResText(kCloseText));
    if (path_) path_->setText(Shown(store_.FileName().DisplayText()));
    UpdateChanged();
    UpdateEnabled();
}

bool CTagAppearanceDlg::OnSaveAs()
{
    // A copy, not a reference: the store's file name changes below and must be put back from here
    // if the write fails.
    const FileSpec current = store_.FileName();
    if (current.IsEmpty()) return false;
    const std::string chosen = AskSaveFilePath(current.DisplayText().c_str(), windowTitle().toStdString(), GetResText(kFileFilter).c_str(),
                                               "cst");
    if (chosen.empty()) return false;
    const FileSpec target{TextString(chosen.c_str())};
    const TextString shown = target.DisplayText();
    // QFileInfo compares the files and not just the spelling of their paths. Choosing the current
    // file is a plain Save with all its checks; going on would copy the file onto itself.
    if (QFileInfo(QString::fromUtf8(chosen.c_str())) == QFileInfo(Shown(current.DisplayText()))) return OnSave();
    bool readOnlyAgain = false;
    if (CheckFileAccess(target, kAccessWrite) != kPathOk) {
        const int reading = CheckFileAccess(target, 0);
        if (reading == kPathOk) {
            // There and read-only: written when the author agrees, then
            // read-only again.
            if (!IsFolderWritable(target, true)) {
                ShowAlert(AlertInfo, alertid::kReadOnlyFolder, target.GetFileName(false).GetText().c_str(),
                          target.GetDirectory().DisplayText().c_str());
                return false;
            }
            if (ShowAlert(AlertOkCancel, alertid::kReadOnlyAsk, shown.c_str()) != AlertAnswer::kOk) return false;
            SetFileWritable(target, kAccessWrite);
            readOnlyAgain = true;
        } else if (reading != kPathNotFound) {
            ShowAlert(AlertInfo, alertid::kScreenTagFileMissing, shown.c_str());
            return false;
        }
    }
    // The tags the author did not change keep their sections in the copy.
    bool written = CopyFileTo(current, target) && SetFileWritable(target, kAccessWrite);
    if (written) {
        // The write calls take no path, so the store must name the copy before ApplyToStore runs.
        // On failure the old name returns and a later Save does not go to the failed copy.
        store_.SetFileName(target);
        // With no edits the copied file is already complete and nothing more is written.
        written = !table_->AnyDiffers() || ApplyToStore(true);
        if (!written) store_.SetFileName(current);
    }
    // Comes before the failure test so that the read-only state returns in both cases.
    if (readOnlyAgain) SetFileWritable(target, 0);
    if (!written) {
        ShowAlert(AlertInfo, alertid::kWriteFailed, shown.c_str());
        return false;
    }
    newStyleFile_ = chosen;
    Saved();
    return true;
}

void CTagAppearanceDlg::OnRevertAll()
{
    // Refused without a question when nothing differs, and left alone if the author does not
    // confirm.
    if (!table_->AnyDiffers() || !Ask(6180)) return;
    table_->RevertAll();
    UpdateChanged();
    UpdateEnabled();
}

// OK puts the edits into the store but not into the file; only Save and Save As write. Declining
// the question keeps the dialog open with its edits.
void CTagAppearanceDlg::accept()
{
    if (table_->AnyDiffers()) {
        if (!Ask(6178)) return;
        ApplyToStore(false);
    }
    QDialog::accept();
}

// ---- Tag name dialog ------------------------------------------------------------------------

CTagNameDlg::CTagNameDlg(const TagAppearanceEntry& entry, TagAppearanceTable& table, QWidget* parent)
    : QDialog(parent), entry_(entry), table_(table)
{
    BuildFromTemplate(*this, dialogid::kTagNameDlg);
    HiddenText(this, 6178);
    HiddenText(this, 6179);
    if (auto* label = Item<QLabel>(this, 6010)) label->setText(KindLabel(entry.Identity().kind));
    edit_ = Item<QLineEdit>(this, 6038);
    // Name and accept use the edit without a test, so one is made if the template did not supply
    // it.
    if (!edit_) edit_ = new QLineEdit(this);
    edit_->setText(Shown(entry.DisplayName()));
    edit_->selectAll();
    // OK only with a name.
    if (auto* ok = Item<QPushButton>(this, 1))
        connect(edit_, &QLineEdit::textChanged, ok, [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
}

TextString CTagNameDlg::Name() const { return Typed(edit_->text()); }

void CTagNameDlg::accept()
{
    const TextString name = Name();
    // The OK button is only switched when the text changes, so a name that was empty from the
    // start is caught here.
    if (name.IsEmpty()) return;
    const auto refuse = [this](unsigned text) {
        auto* label = Item<QLabel>(this, text);
        ShowAlert(AlertInfo, alertid::kPlainMessage, label ? label->text().toUtf8().constData() : "");
        edit_->setFocus();
    };
    // The mark is not allowed in a name. It is selected for the author to overtype: in "a!b" the
    // index is 1 and just that character is marked.
    const int bang = edit_->text().indexOf('!');
    if (bang >= 0) {
        refuse(6179);
        edit_->setSelection(bang, 1);
        return;
    }
    const TagIdentity& own = entry_.Identity();
    // A new tag's internal name must not be another tag's either.
    const TextString internal = forNewTag_ ? MakeInternalName(name) : TextString();
    // The entry's own alias or name passes without a search. Any other name is compared with both
    // the alias and the name of every other tag, since either would make it ambiguous.
    if (name != own.alias && name != own.name) {
        for (TagAppearanceEntry& other : table_.Entries()) {
            if (&other == &entry_ || other.IsDefaults()) continue;
            if (other.Identity().alias == name || other.Identity().name == name || (forNewTag_ && other.Identity().name == internal)) {
                refuse(6178);
                edit_->selectAll();
                return;
            }
        }
    }
    QDialog::accept();
}

// ---- The document command ---------------------------------------------------------------------

void RedrawWithTags(LumenwriteDoc& document)
{
    // The plots take their tags' fonts as they are laid out again.
    PlotFrameNode::TagsChanged(document.Tags());
    if (document.File()) document.File()->NotifyOpenParagraphs(PlotFrameNode::kNoticeTagFont, nullptr);
    // The views come last, after the plots and the open paragraphs have been told, so that the new
    // layout is made with the changed tags.
    for (LumenwriteView* view : document.Views()) view->RelayoutForNewLook();
}

// Runs the dialog on the document's tags, with the tag at the caret chosen if it is listed. True
// when the document was redrawn; false without a tag store or when the dialog was cancelled with
// nothing saved.
bool RunTagAppearance(LumenwriteView& view, const TextString& caretTag)
{
    LumenwriteDoc& document = view.GetDocument();
    TagPropertyStore* store = document.Tags();
    if (!store) return false;
    CTagAppearanceDlg dialog(*store, &view);
    TextString styleBase;
    if (DocumentProperties* properties = document.GetDocumentProperties()) properties->GetSlotString(32, styleBase);
    dialog.SetStyleBase(styleBase);
    dialog.SetListSelection(caretTag);
    const int result = RunViewModal(dialog);
    // Looked at before the dialog's result, because a Save As holds even if the dialog is
    // cancelled afterwards.
    if (!dialog.NewStyleFile().empty()) {
        // The document names its new screen tag file when it is saved next.
        if (DocumentProperties* properties = document.GetDocumentProperties()) {
            SetDocumentStyleFile(*properties, StyleFileName(dialog.NewStyleFile(), store->StyleFolder().c_str()),
                                 store->StyleFolder().c_str());
            document.MarkPropertiesModified();
        }
    }
    // A cancel after a save still redraws, since the saved changes are already in the store.
    if (result != QDialog::Accepted && !dialog.Applied()) return false;
    RedrawWithTags(document);
    return true;
}
