#include "ItemParamsView.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "StyleBase.h"
#include "StyleItem.h"
#include "StyleParams.h"
#include "CounterDialogs.h"
#include "ItemControls.h"
#include "ParaSheet.h"
#include "StyleItems.h"

CItemParamsView::CItemParamsView(int kind, std::string fixedName, QWidget* parent)
    : CWYRFormView(100 + kind, parent), kind_(kind), fixedName_(std::move(fixedName))
{
    // Every view previews the program's sample document.
    m_strSampleFile = "stylesmithsample.tex";
    auto* outer = new QVBoxLayout(this);
    caption_ = new QLabel(this);
    caption_->setObjectName("itemCaption");
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    outer->addWidget(caption_);
    buttons_ = new QHBoxLayout;
    outer->addLayout(buttons_);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    form_ = new QFormLayout(inner);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);
}

void CItemParamsView::OnInitialUpdate()
{
    if (m_bInitialized) return;
    CWYRFormView::OnInitialUpdate();
}

std::string CItemParamsView::ValueText(CParameter& parameter)
{
    StyleOutput out;
    parameter.Write(out);
    std::string line = out.Text();
    // "   \Name{value}" and the line end: the text between the first "{"
    // after the name and the last "}".
    const std::size_t open = line.find('{');
    const std::size_t close = line.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return line.substr(open + 1, close - open - 1);
}

void CItemParamsView::Fill(CStyleItem* item)
{
    while (form_->rowCount() > 0) form_->removeRow(0);
    // A button may be the one whose click refills the view: it goes once
    // its click is over.
    while (QLayoutItem* old = buttons_->takeAt(0)) {
        if (QWidget* widget = old->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete old;
    }
    rows_.clear();
    shown_ = item;
    if (!item) {
        caption_->setText("No item");
        return;
    }
    caption_->setText(QString::fromLocal8Bit(item->Name().c_str()));
    AddDialogButtons(item);
    for (CParameter* parameter : item->Parameters()) {
        const std::string text = ValueText(*parameter);
        auto* edit = new QLineEdit(QString::fromLocal8Bit(text.c_str()));
        edit->setObjectName(parameter->Name());
        form_->addRow(QString::fromLatin1(parameter->Name()), edit);
        rows_.push_back({parameter, edit, text});
    }
}

LRESULT CItemParamsView::LoadItem(WPARAM wParam, LPARAM lParam)
{
    CWYRFormView::LoadItem(wParam, lParam);
    CStyleItem* item = m_pItem;
    if (!fixedName_.empty()) {
        StyleItemSet* style = GetCurrentStyle();
        item = style ? style->FindItem(fixedName_) : nullptr;
        // A style may give its one item of the kind another name.
        if (style && !item) {
            for (CStyleItem* candidate : *style) {
                if (candidate->GetKind() == kind_) {
                    item = candidate;
                    break;
                }
            }
        }
    }
    Fill(item);
    return 1;
}

LRESULT CItemParamsView::SaveItem(WPARAM, LPARAM)
{
    if (!shown_) return 1;
    // Every changed field is read as its parameter's line; when one fails,
    // the fields read before it get their old values back.
    std::vector<const Row*> done;
    // The reader's own message names a line of a file; the view says which
    // value failed instead.
    struct Quiet {
        bool was = WarningsEnabled();
        Quiet() { SetWarningsEnabled(false); }
        ~Quiet() { SetWarningsEnabled(was); }
    };
    for (const Row& row : rows_) {
        const std::string text = row.edit->text().toLocal8Bit().toStdString();
        if (text == row.loaded) continue;
        bool failed = false;
        try {
            const Quiet quiet;
            const std::string line = std::string("\\") + row.parameter->Name() + "{" + text + "}";
            StyleTokenizer tokenizer(line);
            row.parameter->Read(tokenizer);
            if (tokenizer.Kind() != StyleTokenizer::kEnd) tokenizer.ThrowStyleError();
            done.push_back(&row);
        } catch (const LogicError&) {
            failed = true;
            // The failing parameter may have taken part of its value too.
            done.push_back(&row);
            const Quiet quiet;
            for (const Row* back : done) {
                const std::string old = std::string("\\") + back->parameter->Name() + "{" + back->loaded + "}";
                try {
                    StyleTokenizer tokenizer(old);
                    back->parameter->Read(tokenizer);
                } catch (const LogicError&) {
                    // The old text was written by the parameter itself.
                }
            }
        }
        if (failed) {
            ReportWarning(std::string("The value of ") + row.parameter->Name() + " is not valid: " + text);
            row.edit->setFocus();
            return 0;
        }
    }
    if (!done.empty()) {
        MarkStyleModified();
        // The fields show the values as the parameters now hold them.
        for (Row& row : rows_) {
            row.loaded = ValueText(*row.parameter);
            row.edit->setText(QString::fromLocal8Bit(row.loaded.c_str()));
        }
    }
    return 1;
}

QLineEdit* CItemParamsView::Field(const std::string& parameter) const
{
    for (const Row& row : rows_) {
        if (parameter == row.parameter->Name()) return row.edit;
    }
    return nullptr;
}

void CItemParamsView::AddDialogButton(const char* text, std::function<bool()> run)
{
    auto* button = new QPushButton(text, this);
    buttons_->addWidget(button);
    button->show();
    QObject::connect(button, &QPushButton::clicked, this, [this, run] {
        // What was typed in the fields goes first; the fields then show
        // what the dialog left.
        if (!SaveItem(0, 0)) return;
        if (run()) {
            MarkStyleModified();
            Fill(shown_);
        }
    });
}

void CItemParamsView::AddDialogButtons(CStyleItem* item)
{
    if (auto* division = dynamic_cast<CDivision*>(item)) {
        AddDialogButton("Head &Paragraph...", [this, division] { return OnHeadParagraph(*division); });
        struct Override {
            const char* button;
            const char* title;
            const char* counter;
            CBoolParam CDivision::*reset;
            CWordParam CDivision::*appearance;
            CCompListParam CDivision::*label;
            CCompListParam CDivision::*xref;
        };
        static const Override overrides[] = {
            {"&Equation Counter...", "Equation Counter and Label Overrides", "equationCount", &CDivision::ResetEqnCnt,
             &CDivision::EqnAppearance, &CDivision::EqnLabelComponents, &CDivision::EqnXRefComponents},
            {"&Figure Counter...", "Figure Counter and Label Overrides", "figureCount", &CDivision::ResetFigCnt, &CDivision::FigAppearance,
             &CDivision::FigLabelComponents, &CDivision::FigXRefComponents},
            {"&Table Counter...", "Table Counter and Label Overrides", "tableCount", &CDivision::ResetTabCnt, &CDivision::TabAppearance,
             &CDivision::TabLabelComponents, &CDivision::TabXRefComponents},
        };
        for (const Override& o : overrides) {
            AddDialogButton(o.button, [this, division, &o] {
                CCountOverride dialog(o.title, o.counter, division->UseCounter.Value(), &(division->*o.reset), &(division->*o.appearance),
                                      &(division->*o.label), &(division->*o.xref), this);
                return dialog.DoModal() == 1;
            });
        }
        AddDialogButton("Cross &References...", [this, division] {
            StyleItemSet* style = GetCurrentStyle();
            auto* counter = style ? dynamic_cast<CCounter*>(style->FindItem(division->UseCounter.Value())) : nullptr;
            if (!counter) {
                ReportWarning("This division has no counter.");
                return false;
            }
            const ItemCell shared = counter->RefFont.GetRef();
            CXRefdlg dialog(counter, this);
            const bool ok = dialog.DoModal() == 1;
            // The dialog gave the counter its own copy of the font; a copy
            // nobody changed goes, and the counter shares the font again.
            if (shared && *shared && counter->RefFont.GetRef() != shared && counter->RefFont.Item() &&
                SameParameters(*counter->RefFont.Item(), **shared))
                counter->RefFont.SetRef(shared);
            return ok;
        });
    }
    buttons_->addStretch(1);
}

bool CItemParamsView::OnHeadParagraph(CDivision& division)
{
    const ItemCell shared = division.HeadParagraph.GetRef();
    auto* paragraph = dynamic_cast<CParagraph*>(MakeReferencePrivate(division.HeadParagraph));
    if (!paragraph) {
        ReportWarning("Internal Style Editor Error.");
        return false;
    }
    StyleItemSet* style = GetCurrentStyle();
    CStyleItem* counter = style ? style->FindItem(division.UseCounter.Value()) : nullptr;
    CParaSheet sheet(division.Name() + " Head Paragraph Format", paragraph, this, 0, 1, counter, 0, nullptr);
    const bool ok = sheet.DoModal() == 1;
    // A private copy the sheet left as it was goes again.
    if (shared && *shared && division.HeadParagraph.GetRef() != shared) {
        ShareUnchangedReferences(*paragraph, **shared);
        if (SameParameters(*paragraph, **shared)) division.HeadParagraph.SetRef(shared);
    }
    return ok;
}
