/*
 * Builds and runs the editing views for several kinds of style item, and maps a kind number to a
 * new view. Constructors lay out the controls, the first OnInitialUpdate attaches those that need
 * it, LoadItem fills them and SaveItem writes them back. A view either casts the item it is given
 * to its own type or looks its item up by name in the current style; a null result disables the
 * controls and makes saving a no-op. Views whose values can be rejected catch LogicError in
 * SaveItem and answer 0, so that the frame stays on the item.
 */
#include "ItemKindViews.h"

#include "FormViewTools.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "ItemNameDialogs.h"
#include "SectionViews.h"
#include "StyleBase.h"
#include "StyleItems.h"
#include "StyleParams.h"
#include "StyleSettings.h"

using namespace formview;

// Each call makes a new view without a parent, so the caller has to place it in a window or delete
// it. An unknown kind gives null, which the caller must test for.
CWYRFormView* CreateItemKindView(int kind)
{
    switch (kind) {
    case kKindRule: return new CVRule;
    case kKindShellDescriptor: return new FVShell;
    case kKindStyleVariable: return new CVStyVar;
    case kKindTextTag: return new CVTextTag;
    case kKindDisplay: return new CVDisplay;
    case kKindDocumentVariable: return new CVDocVar;
    case kKindVertical: return new CVertical;
    case kKindGlobalParams: return new FVExternals;
    case kKindDummy: return new CVDummy;
    case kKindList: return new CVCusList;
    case kKindBibliography: return new FVBibliog;
    case kKindDivision: return new CVDivision;
    case kKindEnvironment: return new CVenvirnment;
    case kKindException: return new CVEXPage;
    default: return nullptr;
    }
}

// ---- Rule ------------------------------------------------------------------------------

CVRule::CVRule() : CWYRFormView(124)
{
    // The base class uses these two fields: ShowHelp opens this topic and Preview passes this file
    // name to the runner. A view that sets no file name passes an empty one.
    m_nHelpId = 101;
    m_strSampleFile = "samprule.tex";
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox("Rule", this);
    auto* grid = new QGridLayout(box);
    AddRow(*grid, 0, "&Length:", &length);
    AddRow(*grid, 1, "&Height:", &height);
    AddRow(*grid, 2, "&Vertical shift:", &shift);
    AddRow(*grid, 3, "Print color:", &color);
    grid->setColumnStretch(2, 1);
    outer->addWidget(box);
    outer->addStretch(1);
}

void CVRule::OnInitialUpdate()
{
    // The guard keeps the controls from being attached again when the view is shown a second time.
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    color.Attach(nullptr);
}

LRESULT CVRule::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    rule_ = ItemOfKind<CRule>(m_pItem);
    // Without a rule the fields keep their last texts but are disabled, and SaveItem stores
    // nothing because it tests the same pointer.
    setEnabled(rule_ != nullptr);
    if (!rule_) return 1;
    ShowDimension(length, rule_->Length);
    ShowDimension(height, rule_->Height);
    ShowDimension(shift, rule_->Shift);
    // WriteText takes no argument, so the control depends on the target handed over here; ReadText
    // has to run for each newly loaded item before a save.
    color.ReadText(&rule_->Color);
    return 1;
}

LRESULT CVRule::SaveItem(WPARAM, LPARAM)
{
    if (!rule_) return 1;
    // The first LogicError ends the sequence: if the height is rejected, neither the shift nor the
    // color is written, and the answer is 0.
    try {
        StoreDimension(length, rule_->Length);
        StoreDimension(height, rule_->Height);
        StoreDimension(shift, rule_->Shift);
        color.WriteText();
        setFocus();
        return 1;
    } catch (const LogicError&) {
        return 0;
    }
}

// ---- Shell file ------------------------------------------------------------------------

namespace {

// The list edit: Enter makes a new line, and gaining the focus is told.
class ShellListEdit : public QPlainTextEdit {
public:
    ShellListEdit(FVShell& view, QWidget* parent) : QPlainTextEdit(parent), view_(view) {}

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // Qt's own focus handling runs first, so OnListFocus clears whatever selection that
        // handling leaves behind.
        QPlainTextEdit::focusInEvent(event);
        view_.OnListFocus();
    }

private:
    FVShell& view_;
};

}  // namespace

FVShell::FVShell() : CWYRFormView(225)
{
    m_nHelpId = 169;
    m_strSampleFile = "sampshell.tex";
    auto* outer = new QVBoxLayout(this);
    auto* caption = new QLabel("List document variables and exceptional pages in their shell file order:", this);
    caption->setWordWrap(true);
    outer->addWidget(caption);
    list = new ShellListEdit(*this, this);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(list, 1);
    quickElement = new QPushButton("&Quick element...", this);
    outer->addWidget(quickElement, 0, Qt::AlignLeft);
    QObject::connect(quickElement, &QPushButton::clicked, this, [this] { OnQuickElement(); });
}

LRESULT FVShell::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    // The view of the one shell descriptor finds its item itself.
    StyleItemSet* style = GetCurrentStyle();
    // No current style, no item of that name, and an item of another type all end in null here,
    // since dynamic_cast passes null through.
    shell_ = style ? dynamic_cast<CShellDescriptor*>(style->FindItem("ShellDescriptor")) : nullptr;
    setEnabled(shell_ != nullptr);
    if (shell_) {
        // m_strList keeps the list in the item's text form, and OnListFocus later compares the
        // edit against it. It therefore has to be refreshed together with the edit.
        shell_->TheList.GetText(m_strList);
        list->setPlainText(ListLines(m_strList));
    }
    return 1;
}

LRESULT FVShell::SaveItem(WPARAM, LPARAM)
{
    // Without the item there is nothing the view could have changed.
    if (!shell_) return 1;
    try {
        // m_strList takes the typed text before StoreList can throw. When the failure path gives
        // the focus back to the edit, OnListFocus then finds the user's text in m_strList and does
        // not put the older list over it.
        m_strList = ListText(list->toPlainText());
        StoreList(shell_->TheList, m_strList);
        return 1;
    } catch (const LogicError&) {
        // The list's own message has been shown; the old list stays.
        list->setFocus();
        return 0;
    }
}

void FVShell::OnQuickElement()
{
    // The typed text is captured before the dialog opens. The edit is refilled from m_strList
    // afterwards, and even after a cancel the returning focus makes OnListFocus compare against
    // it, so a stale copy would wipe out recent typing.
    m_strList = ListText(list->toPlainText());
    CQuickEltDlg dialog(this);
    if (dialog.DoModal() != 1) return;
    // The name goes on a line of its own at the end: "A" plus "B" gives "A\r\nB". Only the view
    // changes; the shell item gets the new list at the next SaveItem.
    m_strList += "\r\n" + dialog.m_strDocVarName;
    list->setPlainText(ListLines(m_strList));
}

void FVShell::OnListFocus()
{
    // Nothing stays selected; the edit shows the list as last loaded or
    // updated.
    const QString text = ListLines(m_strList);
    // Setting the text resets the cursor and the undo history, so it is done only when the text
    // really differs.
    if (list->toPlainText() != text) list->setPlainText(text);
    // textCursor returns a copy, so the cleared selection takes effect only when the cursor is set
    // back.
    QTextCursor cursor = list->textCursor();
    cursor.clearSelection();
    list->setTextCursor(cursor);
}

// ---- Style variable --------------------------------------------------------------------

CVStyVar::CVStyVar() : CWYRFormView(109)
{
    m_nHelpId = 102;
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox("Style variable", this);
    auto* grid = new QGridLayout(box);
    value = new QLineEdit(box);
    AddRow(*grid, 0, "&Value:", value);
    grid->setColumnStretch(1, 1);
    outer->addWidget(box);
    outer->addStretch(1);
}

void CVStyVar::OnInitialUpdate()
{
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
}

LRESULT CVStyVar::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    variable_ = ItemOfKind<CStyleVariable>(m_pItem);
    setEnabled(variable_ != nullptr);
    if (!variable_) {
        // The field is emptied here so that no value of the previous variable stays visible in the
        // disabled view.
        value->clear();
        return 0;
    }
    // Local converts both ways: from the item's string to a QString here, and back again in
    // SaveItem.
    value->setText(Local(variable_->Value.Value()));
    return 1;
}

LRESULT CVStyVar::SaveItem(WPARAM, LPARAM)
{
    if (!variable_) return 1;
    // Marks the style modified only when the text changed.
    variable_->Value.SetValue(Local(value->text()));
    setFocus();
    return 1;
}

// ---- Text tag --------------------------------------------------------------------------

CVTextTag::CVTextTag() : CWYRFormView(126)
{
    m_nHelpId = 274;
    m_strSampleFile = "sampttag.tex";
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox("Text tag", this);
    auto* grid = new QGridLayout(box);
    AddRow(*grid, 0, "Print font", &font);
    AddRow(*grid, 1, "Print color", &color);
    grid->setColumnStretch(2, 1);
    outer->addWidget(box);
    outer->addStretch(1);
}

void CVTextTag::OnInitialUpdate()
{
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    font.Attach(nullptr);
    font.SetTitle("Print Font For Tagged Text");
    color.Attach(nullptr);
    // The handler is bound once and works on whatever tag_ points to when the button is pressed,
    // so loading another tag needs no new connection.
    OnPress(font, this, [this] { EditFont(true); });
}

LRESULT CVTextTag::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    tag_ = ItemOfKind<CTextTag>(m_pItem);
    setEnabled(tag_ != nullptr);
    if (!tag_) return 1;
    EditFont(false);
    color.ReadText(&tag_->PrintColor);
    return 1;
}

// Loading calls this with false, to show the tag's font on the button; a press calls it with true,
// to edit that font. The null test covers a press that comes while no tag is loaded.
void CVTextTag::EditFont(bool press)
{
    if (!tag_) return;
    if (press) EditShared(font, tag_->Font);
    else ShowShared<CFontControl, CFontNFSS>(font, tag_->Font);
}

LRESULT CVTextTag::SaveItem(WPARAM, LPARAM)
{
    if (!tag_) return 1;
    try {
        // The font dialog has stored the font already.
        color.WriteText();
        setFocus();
        return 1;
    } catch (const LogicError&) {
        return 0;
    }
}

// The tag name is put in as it stands. For a tag named Em the body line reads
// \shortsampleparA\QTR{Em}{Here is the tagged text. }\shortsampleparB.
std::string CVTextTag::SampleText(const std::string& tagName)
{
    return "\\documentclass{stylesmithbase}\n"
           "\\usepackage{stylesmithtemp}\n"
           "\\input wyrlatex\n"
           "\\begin{document}\n"
           "\n"
           "\\shortsampleparA\\QTR{" +
           tagName +
           "}{Here is the tagged text. }\\shortsampleparB\n"
           "\\end{document}\n";
}

// The sample has to be on disk before the base class runs, since that hands only the file name to
// the runner. The base call also saves the view, which may come after the writing because the
// sample depends on nothing but the tag's name. Each preview with a tag replaces the file left by
// the last one.
LRESULT CVTextTag::Preview(WPARAM wParam, LPARAM lParam)
{
    // Written without a check: the preview reports what TeX makes of it.
    if (tag_) WriteFileAtomically(JoinPath(GetProgramFolder(), m_strSampleFile), SampleText(tag_->Name()));
    return CWYRFormView::Preview(wParam, lParam);
}

// ---- Display element -------------------------------------------------------------------

CVDisplay::CVDisplay() : CWYRFormView(131), paragraph("Display Element Paragraph Format", 0, 2, nullptr)
{
    m_nHelpId = 240;
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddRow(*grid, 0, "&Components:", &components);
    AddRow(*grid, 1, "Paragraph", &paragraph);
    AddRow(*grid, 2, "Font", &font);
    AddRow(*grid, 3, "Color:", &color);
    grid->setColumnStretch(1, 1);
    paragraph.setMinimumHeight(48);
    paragraph.setStyleSheet("text-align: left; padding: 4px");
    font.setStyleSheet("text-align: left; padding: 2px 4px");
    color.setMaximumWidth(80);
    outer->addLayout(grid);
    outer->addStretch(1);
}

void CVDisplay::OnInitialUpdate()
{
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    font.Attach(nullptr);
    font.SetTitle("Display Element Print Font");
    color.Attach(nullptr);
    paragraph.Attach(nullptr);
    components.Attach(63);
    // Both handlers look at element_ at the moment of the press, so they serve every element
    // loaded later and do nothing while there is none.
    OnPress(font, this, [this] {
        if (element_) EditShared(font, element_->Font);
    });
    OnPress(paragraph, this, [this] {
        if (element_) EditShared(paragraph, element_->ParagraphType);
    });
}

LRESULT CVDisplay::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    element_ = ItemOfKind<CDisplayElement>(m_pItem);
    setEnabled(element_ != nullptr);
    if (!element_) return 1;
    color.ReadText(&element_->Color);
    ShowShared<CFontControl, CFontNFSS>(font, element_->Font);
    ShowShared<CParControl, CParagraph>(paragraph, element_->ParagraphType);
    std::string text;
    element_->Components.GetText(text);
    components.setText(Local(text));
    return 1;
}

LRESULT CVDisplay::SaveItem(WPARAM, LPARAM)
{
    if (!element_) return 1;
    // Only the color and the components are stored here; the font and the paragraph format are
    // edited through the press handlers, which work on the element's own members.
    try {
        color.WriteText();
        StoreList(element_->Components, Local(components.text()));
        setFocus();
        return 1;
    } catch (const LogicError&) {
        // A refused component list sends the focus back to its field, and the answer 0 keeps the
        // element in the view for correction.
        components.setFocus();
        return 0;
    }
}

// ---- Document variable -----------------------------------------------------------------

CVDocVar::CVDocVar() : CWYRFormView(106)
{
    m_nHelpId = 85;
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox("Document Variable", this);
    auto* grid = new QGridLayout(box);
    defaultValue = new QPlainTextEdit(box);
    defaultValue->setMaximumHeight(64);
    tagLabel = new QLineEdit(box);
    frontMatter = new QCheckBox("&Front Matter", box);
    AddRow(*grid, 0, "&Default Value:", defaultValue);
    AddRow(*grid, 1, "LWZ Tag Label:", tagLabel);
    grid->addWidget(frontMatter, 2, 0, 1, 2);
    grid->setColumnStretch(2, 1);
    outer->addWidget(box);
    outer->addStretch(1);
}

void CVDocVar::OnInitialUpdate()
{
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
}

LRESULT CVDocVar::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    variable_ = ItemOfKind<CDocumentVariable>(m_pItem);
    setEnabled(variable_ != nullptr);
    if (!variable_) return 0;
    frontMatter->setChecked(variable_->Frontmatter.Value());
    // The default value may span several lines, so it goes through ListLines here and ListText on
    // saving; the one-line label needs only Local.
    defaultValue->setPlainText(ListLines(variable_->Default.Value()));
    tagLabel->setText(Local(variable_->Leadin.Value()));
    return 1;
}

LRESULT CVDocVar::SaveItem(WPARAM, LPARAM)
{
    if (!variable_) return 1;
    // The flag is compared first, so an unchanged box causes no SetValue call; the two texts are
    // handed over unconditionally.
    if (frontMatter->isChecked() != variable_->Frontmatter.Value()) variable_->Frontmatter.SetValue(frontMatter->isChecked());
    variable_->Default.SetValue(ListText(defaultValue->toPlainText()));
    variable_->Leadin.SetValue(Local(tagLabel->text()));
    setFocus();
    return 1;
}

// ---- Vertical material -----------------------------------------------------------------

CVertical::CVertical() : CWYRFormView(148)
{
    m_nHelpId = 106;
    auto* outer = new QVBoxLayout(this);
    auto* box = new QGroupBox("Vertical material", this);
    auto* inner = new QVBoxLayout(box);
    // material is a member of the view, yet the layout makes the box its parent. That does not
    // delete it twice: members are destroyed before the QWidget base deletes its children, and a
    // dying widget leaves its parent.
    inner->addWidget(&material);
    outer->addWidget(box);
    outer->addStretch(1);
}

void CVertical::OnInitialUpdate()
{
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    // F2 also offers display elements here.
    material.Attach(127);
}

LRESULT CVertical::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    vertical_ = ItemOfKind<CVertMaterial>(m_pItem);
    setEnabled(vertical_ != nullptr);
    // Without an item the old text stays in the disabled field, and the answer is 1 either way.
    if (vertical_) {
        std::string text;
        vertical_->Material.GetText(text);
        material.setText(Local(text));
    }
    return 1;
}

LRESULT CVertical::SaveItem(WPARAM, LPARAM)
{
    if (!vertical_) return 1;
    // StoreList throws before the view takes the focus, so after a refusal the focus goes to the
    // text to be corrected.
    try {
        StoreList(vertical_->Material, Local(material.text()));
        setFocus();
        return 1;
    } catch (const LogicError&) {
        material.setFocus();
        return 0;
    }
}

// ---- External files --------------------------------------------------------------------

FVExternals::FVExternals() : CWYRFormView(195)
{
    m_nHelpId = 47;
    auto* outer = new QVBoxLayout(this);
    before = new QLineEdit(this);
    after = new QLineEdit(this);
    macros = new QPlainTextEdit(this);
    macros->setMaximumHeight(90);
    // The type spelled out in the first entry sets the element type for the bare braces after it
    // and turns the different control pointers into QWidget*. The captions and controls appear in
    // the order of this list.
    for (const auto& [caption, control] : {std::pair<const char*, QWidget*>{"File(s) to be loaded before style:", before},
                                           {"File(s) to be loaded after style:", after},
                                           {"List of macros defined:", macros}}) {
        outer->addWidget(new QLabel(caption, this));
        outer->addWidget(control);
    }
    outer->addStretch(1);
}

namespace {

// The item is looked up again for every load and save and no pointer is kept, so nothing can
// dangle when the current style changes. Null means no style, no such item, or an item of another
// type.
CGlobalParams* FindGlobals()
{
    StyleItemSet* style = GetCurrentStyle();
    return style ? dynamic_cast<CGlobalParams*>(style->FindItem("GlobalParameters")) : nullptr;
}

CTrailer* FindTrailer()
{
    StyleItemSet* style = GetCurrentStyle();
    return style ? dynamic_cast<CTrailer*>(style->FindItem("Trailer")) : nullptr;
}

}  // namespace

LRESULT FVExternals::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    // The same two items whichever item the frame passed; a style without
    // one of them leaves its fields empty and disabled.
    CGlobalParams* globals = FindGlobals();
    CTrailer* trailer = FindTrailer();
    before->setEnabled(globals != nullptr);
    macros->setEnabled(globals != nullptr);
    after->setEnabled(trailer != nullptr);
    before->setText(globals ? Local(globals->ExternalFile.Value()) : QString());
    macros->setPlainText(globals ? ListLines(globals->ExtMacroNames.Value()) : QString());
    after->setText(trailer ? Local(trailer->ExternalFile.Value()) : QString());
    return 1;
}

LRESULT FVExternals::SaveItem(WPARAM, LPARAM)
{
    // Each item is stored on its own, and a missing one is skipped, in step with the fields
    // LoadItem disabled. The lookup uses the style that is current now, so a save has to come
    // before the switch to another style.
    if (CGlobalParams* globals = FindGlobals()) {
        globals->ExternalFile.SetValue(Local(before->text()));
        globals->ExtMacroNames.SetValue(ListText(macros->toPlainText()));
    }
    if (CTrailer* trailer = FindTrailer()) trailer->ExternalFile.SetValue(Local(after->text()));
    return 1;
}

// ---- Placeholder -----------------------------------------------------------------------

CVDummy::CVDummy() : CWYRFormView(272) {}
