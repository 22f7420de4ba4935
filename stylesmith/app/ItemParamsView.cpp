#include "ItemParamsView.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "StyleBase.h"
#include "StyleItem.h"
#include "StyleParams.h"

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
    rows_.clear();
    shown_ = item;
    if (!item) {
        caption_->setText("No item");
        return;
    }
    caption_->setText(QString::fromLocal8Bit(item->Name().c_str()));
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
