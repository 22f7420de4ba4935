#include "ItemKindViews.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "ItemNameDialogs.h"
#include "StyleBase.h"
#include "StyleItems.h"
#include "StyleParams.h"
#include "StyleSettings.h"

namespace {

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

// A component list keeps its line breaks as carriage return and line feed;
// the list edit shows them as plain line breaks.
QString ListLines(const std::string& text) { return Local(text).replace("\r\n", "\n"); }
std::string ListText(const QString& lines)
{
    QString text = lines;
    return Local(text.replace("\r\n", "\n").replace("\n", "\r\n"));
}

// The item a view of one kind was handed: an item of another kind is an
// internal fault of the caller, reported once and treated as no item.
template <class Item>
Item* ItemOfKind(CStyleItem* item)
{
    if (!item) return nullptr;
    auto* typed = dynamic_cast<Item*>(item);
    if (!typed) ReportWarning("Internal Style Editor Error.");
    return typed;
}

// One captioned row of a form: the caption's mnemonic names the control.
void AddRow(QGridLayout& grid, int row, const char* caption, QWidget* control)
{
    auto* label = new QLabel(caption);
    label->setBuddy(control);
    grid.addWidget(label, row, 0);
    grid.addWidget(control, row, 1);
}

// A dimension parameter into its edit, and back.
void ShowDimension(DimEdit& edit, CDimensionParam& param)
{
    std::string text;
    param.GetText(text);
    edit.SetValueText(text);
    edit.ShowValue();
}

void StoreDimension(DimEdit& edit, CDimensionParam& param)
{
    edit.TakeWindowText();
    param.SetText(edit.GetValueText());
}

}  // namespace

CWYRFormView* CreateItemKindView(int kind)
{
    switch (kind) {
    case kKindRule: return new CVRule;
    case kKindShellDescriptor: return new FVShell;
    case kKindStyleVariable: return new CVStyVar;
    case kKindTextTag: return new CVTextTag;
    default: return nullptr;
    }
}

// ---- Rule ------------------------------------------------------------------------------

CVRule::CVRule() : CWYRFormView(124)
{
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
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
    color.Attach(nullptr);
}

LRESULT CVRule::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    rule_ = ItemOfKind<CRule>(m_pItem);
    setEnabled(rule_ != nullptr);
    if (!rule_) return 1;
    ShowDimension(length, rule_->Length);
    ShowDimension(height, rule_->Height);
    ShowDimension(shift, rule_->Shift);
    color.ReadText(&rule_->Color);
    return 1;
}

LRESULT CVRule::SaveItem(WPARAM, LPARAM)
{
    if (!rule_) return 1;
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
    shell_ = style ? dynamic_cast<CShellDescriptor*>(style->FindItem("ShellDescriptor")) : nullptr;
    setEnabled(shell_ != nullptr);
    if (shell_) {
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
        m_strList = ListText(list->toPlainText());
        // An unchanged text keeps the list as the style file wrote it.
        std::string before;
        shell_->TheList.GetText(before);
        if (m_strList == before) return 1;
        shell_->TheList.SetText(m_strList);
        MarkStyleModified();
        return 1;
    } catch (const LogicError&) {
        // The list's own message has been shown; the old list stays.
        list->setFocus();
        return 0;
    }
}

void FVShell::OnQuickElement()
{
    m_strList = ListText(list->toPlainText());
    CQuickEltDlg dialog(this);
    if (dialog.DoModal() != 1) return;
    m_strList += "\r\n" + dialog.m_strDocVarName;
    list->setPlainText(ListLines(m_strList));
}

void FVShell::OnListFocus()
{
    // Nothing stays selected; the edit shows the list as last loaded or
    // updated.
    const QString text = ListLines(m_strList);
    if (list->toPlainText() != text) list->setPlainText(text);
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
        value->clear();
        return 0;
    }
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
    QObject::disconnect(&font, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(&font, &QPushButton::clicked, this, [this] { EditFont(true); });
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

void CVTextTag::EditFont(bool press)
{
    if (!tag_) return;
    // The font dialog edits a private copy of the font; a copy left as it
    // was goes again, and the tag keeps sharing the font it named.
    if (!press) {
        // Showing the font makes no copy.
        if (auto* shown = dynamic_cast<CFontNFSS*>(tag_->Font.Item())) {
            std::string text;
            shown->Describe(text);
            font.setText(QString::fromLatin1(text.c_str()));
        }
        return;
    }
    const ItemCell shared = tag_->Font.GetRef();
    font.SetParam(&tag_->Font);
    font.OnPress();
    if (shared && *shared && tag_->Font.GetRef() != shared && tag_->Font.Item() &&
        SameParameters(*tag_->Font.Item(), **shared))
        tag_->Font.SetRef(shared);
    else
        MarkStyleModified();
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

LRESULT CVTextTag::Preview(WPARAM wParam, LPARAM lParam)
{
    // Written without a check: the preview reports what TeX makes of it.
    if (tag_) WriteFileAtomically(JoinPath(GetProgramFolder(), m_strSampleFile), SampleText(tag_->Name()));
    return CWYRFormView::Preview(wParam, lParam);
}
