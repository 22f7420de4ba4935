/*
 * Carries out the shared work of the item forms: converting list text, laying out captioned rows,
 * and showing, editing and storing parameters. The typed font and paragraph functions are thin
 * fronts for two private templates, which keeps the template code out of the header.
 */
#include "FormViewParts.h"

#include <QLabel>

#include "StyleItems.h"

namespace formview {

QString ListLines(const std::string& text) { return Local(text).replace("\r\n", "\n"); }

std::string ListText(const QString& lines)
{
    QString text = lines;
    // Existing pairs are reduced first; otherwise their line feed would gain a second carriage
    // return. "a\r\nb\nc" becomes "a\nb\nc", then "a\r\nb\r\nc".
    return Local(text.replace("\r\n", "\n").replace("\n", "\r\n"));
}

void AddRow(QGridLayout& grid, int row, const char* caption, QWidget* control)
{
    auto* label = new QLabel(caption);
    label->setBuddy(control);
    grid.addWidget(label, row, 0);
    grid.addWidget(control, row, 1);
}

namespace {

template <class Shown>
void ShowShared(QPushButton& control, CRefParam& param)
{
    if (auto* shown = dynamic_cast<Shown*>(param.Item())) {
        std::string text;
        shown->Describe(text);
        control.setText(QString::fromLatin1(text.c_str()));
    }
}

template <class Control, class Param>
void EditShared(Control& control, Param& param)
{
    // Taken before the press, since the dialog may leave the parameter pointing at a private copy;
    // an equal copy is swapped back for this.
    const ItemCell shared = param.GetRef();
    control.SetParam(&param);
    control.OnPress();
    if (shared && *shared && param.GetRef() != shared && param.Item() && SameParameters(*param.Item(), **shared))
        param.SetRef(shared);
    else
        MarkStyleModified();
}

}  // namespace

void ShowFont(QPushButton& control, CRefParam& param) { ShowShared<CFontNFSS>(control, param); }
void ShowParagraph(QPushButton& control, CRefParam& param) { ShowShared<CParagraph>(control, param); }
void EditFont(CFontControl& control, CFontParam& param) { EditShared(control, param); }
void EditParagraph(CParControl& control, CParagraphParam& param) { EditShared(control, param); }

void OnPress(QPushButton& button, QWidget* owner, std::function<void()> press)
{
    // Drops every clicked connection, including one made here earlier, so a button ends up with a
    // single handler.
    QObject::disconnect(&button, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(&button, &QPushButton::clicked, owner, std::move(press));
}

void StoreList(CCompListParam& param, const std::string& text)
{
    std::string before;
    param.GetText(before);
    if (text == before) return;
    param.SetText(text);
    MarkStyleModified();
}

void CheckList(const std::string& text)
{
    ComponentList::Check(text);
}

}  // namespace formview
