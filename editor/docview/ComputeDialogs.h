// The dialogs of the computation commands: the small modal ones that only
// collect values for the view's request (a probability, a count and bound,
// a dimension, the rule and bounds of an approximate integral, the answer
// of a substitution), and those that stay open beside the document and
// send their own request when confirmed (the argument of a computation
// typed as mathematics).
//
// Each takes its texts from its dialog template (the hidden texts name
// the fields in the messages) and lays its controls out itself. Controls
// are named by their template ids (objectName "6038"), OK is "1" and
// Cancel "2", so that a script can answer a dialog the way a person does.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "platform/afx/Afx.h"

class EngineRequest;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class ComputeDialog : public QDialog {
public:
    ComputeDialog(QWidget* parent, unsigned templateId);

    unsigned TemplateId() const { return templateId_; }
    // The template's text of a control (hidden ones included); empty when
    // the template has no such control.
    std::string TemplateText(unsigned id) const;
    QPushButton* OkButton() const { return ok_; }
    // The named control of the dialog, or null.
    template <class W> W* Control(unsigned id) const { return findChild<W*>(QString::number(id)); }

protected:
    // OK was pressed: true closes the dialog with OK; false keeps it open
    // (the dialog has said why).
    virtual bool Confirm() = 0;

    // Builders: each control named by its id and placed in the form.
    QLabel* AddLabel(unsigned id);
    QLineEdit* AddEdit(unsigned id, unsigned labelId, const std::string& text);
    // A whole number within its range, in a plain field.
    QLineEdit* AddNumberField(unsigned id, unsigned labelId, int value);
    QListWidget* AddList(unsigned id, unsigned labelId);
    QRadioButton* AddRadio(unsigned id);
    QVBoxLayout* Layout() const { return layout_; }
    QFormLayout* Form() const { return form_; }
    // Adds OK and Cancel below the fields; call once, last.
    void AddButtons();

    // The value of a number field, or false after the field's message
    // naming it by the text of labelId (the field then has the focus).
    bool ReadNumber(QLineEdit* field, int low, int high, unsigned labelId, int& value);
    // Refuses the value of field: the message names it (or the fault) by
    // the text of labelId, and the field is selected.
    void Refuse(QWidget* field, unsigned labelId);

private:
    unsigned templateId_;
    afx::DialogTemplate template_;
    QVBoxLayout* layout_ = nullptr;
    QFormLayout* form_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// The strings of an RCDATA list: zero-terminated texts one after another,
// ended by an empty one.
std::vector<std::string> LoadTextList(unsigned id);

// The approximate area of the selection (bounds asked) or of its integral
// (bounds its own): the rule, the number of subintervals, the bounds.
class AreaIntegralDialog : public ComputeDialog {
public:
    static constexpr int kEvenRule = 3;  // Simpson's rule takes pairs of subintervals
    AreaIntegralDialog(QWidget* parent, bool integralForm, int number, int method, const std::string& lower, const std::string& upper);
    int Number() const { return number_; }
    int Method() const { return method_; }
    const std::string& Lower() const { return lower_; }
    const std::string& Upper() const { return upper_; }

protected:
    bool Confirm() override;

private:
    void MethodChanged();
    void UpdateOk();
    bool integral_;
    int number_, method_;
    std::string lower_, upper_;
};

// A probability strictly between 0 and 1, as typed.
class ProbabilityDialog : public ComputeDialog {
public:
    ProbabilityDialog(QWidget* parent, const std::string& value);
    const std::string& Value() const { return value_; }

protected:
    bool Confirm() override;

private:
    std::string value_;
};

// A count and a bound: the literal "M" (no bound) or a number.
class CountBoundDialog : public ComputeDialog {
public:
    CountBoundDialog(QWidget* parent, int count, const std::string& bound);
    int Count() const { return count_; }
    const std::string& Bound() const { return bound_; }

protected:
    bool Confirm() override;

private:
    void UpdateOk();
    int count_;
    std::string bound_;
};

// One dimension, 1 to the largest matrix size.
class DimensionDialog : public ComputeDialog {
public:
    DimensionDialog(QWidget* parent, int value, int maximum);
    int Value() const { return value_; }

protected:
    bool Confirm() override;

private:
    int value_, maximum_;
};

// Random numbers of a distribution: how many (1 to 1000), which of the
// twelve distributions and its one or two parameters, each distribution
// checking its own (a probability between 0 and 1, degrees of freedom that
// are whole numbers, a range that is not reversed). A double click on a
// distribution is OK.
class RandomNumbersDialog : public ComputeDialog {
public:
    static constexpr int kDistributions = 12;
    RandomNumbersDialog(QWidget* parent, int distribution, int count, const std::string& first, const std::string& second);
    int Distribution() const { return distribution_; }
    int Count() const { return count_; }
    // The parameters kept: a distribution of one parameter keeps no second.
    const std::string& First() const { return first_; }
    const std::string& Second() const { return second_; }
    // Whether the distribution takes a second parameter.
    static bool TakesTwo(int distribution);

protected:
    bool Confirm() override;

private:
    void ShowDistribution(int distribution);
    void UpdateOk();
    int distribution_, count_;
    std::string first_, second_;
};

// A random matrix the engine makes: its rows and columns (1 to the
// largest matrix size), the range of its entries and its kind (1 any,
// 2 symmetric, 3 antisymmetric, 4 upper triangular). Bounds that are not
// both numbers are not kept (the engine's own range is taken); bounds
// whose whole parts are reversed are refused.
class RandomMatrixDialog : public ComputeDialog {
public:
    RandomMatrixDialog(QWidget* parent, int rows, int columns, int maxRows, int maxColumns, int kind, const std::string& lower,
                       const std::string& upper);
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int Kind() const { return kind_; }
    // Empty when not kept.
    const std::string& Lower() const { return lower_; }
    const std::string& Upper() const { return upper_; }

protected:
    bool Confirm() override;

private:
    int rows_, columns_, maxRows_, maxColumns_, kind_;
    std::string lower_, upper_;
};

// Which of two answers: 1 or 2.
class SubstitutionChoiceDialog : public ComputeDialog {
public:
    explicit SubstitutionChoiceDialog(QWidget* parent);
    int Choice() const { return choice_; }

protected:
    bool Confirm() override;

private:
    int choice_ = 1;
};

// Sends a dialog's request to the view that opened it (false when that
// view has gone); the dialog builds the request on its context.
struct ComputeSender {
    std::function<bool(EngineRequest&)> send;
    void* context = nullptr;  // the document's command target
};

// The argument of a computation typed as mathematics, in one of eight
// modes: three commands of their own (0 implicit differentiation, 1 the
// part of an integration by parts, 2 a change of variable) and the
// variables a computation asked for (3-7). Confirmed once, it sends the
// request with the field's mathematics in argument 6 and closes.
class ComputeArgumentDialog : public ComputeDialog {
public:
    static constexpr unsigned kField = 6219;
    // request: the one that asked (copied), or null for modes 0-2.
    ComputeArgumentDialog(QWidget* parent, int mode, const EngineRequest* request, ComputeSender sender);
    ~ComputeArgumentDialog() override;
    int Mode() const { return mode_; }

protected:
    bool Confirm() override;

private:
    int mode_;
    bool sent_ = false;
    std::unique_ptr<EngineRequest> request_;
    ComputeSender sender_;
};

class CSpinEdit;

// A matrix the engine fills: its kind (zero, identity, random, Jordan
// block, by a function, band), its rows and columns, and for the last
// three kinds the fill typed as mathematics. With a matrix selected (the
// probe that found it), the size is that matrix's and cannot change.
// Stays beside the document; OK sends the request once and closes.
class MatrixFillDialog : public ComputeDialog {
public:
    static constexpr unsigned kKinds = 6064, kRows = 6038, kColumns = 6039, kField = 6219, kPrompt = 6011;
    static constexpr int kFirstFilledKind = 3;
    // probe: the request that found the selected matrix (its bounds in
    // arguments 2 to 5), or null; remember keeps the size typed.
    MatrixFillDialog(QWidget* parent, const EngineRequest* probe, int rows, int columns, int maxRows, int maxColumns, ComputeSender sender,
                     std::function<void(int, int)> remember);
    ~MatrixFillDialog() override;
    int Kind() const;
    CSpinEdit* RowsField() const { return rows_; }
    CSpinEdit* ColumnsField() const { return columns_; }

protected:
    bool Confirm() override;

private:
    void KindChanged();
    void UpdateOk();
    std::unique_ptr<EngineRequest> probe_;
    CSpinEdit* rows_ = nullptr;
    CSpinEdit* columns_ = nullptr;
    int maxColumns_;
    bool columnsLimited_ = false;
    bool sent_ = false;
    ComputeSender sender_;
    std::function<void(int, int)> remember_;
};

// The variables of plots typed as mathematics ("x,y,z"): OK sends them to
// the engine (request ReqVectorBasis, operation kVectorBasis) and closes; a list the
// computation refuses (something other than names) keeps the dialog open.
// Stays beside the document.
class VariablesDialog : public ComputeDialog {
public:
    static constexpr unsigned kField = 6219;
    // initial: the list offered, as mathematics without "$".
    VariablesDialog(QWidget* parent, const std::string& initial, ComputeSender sender);
    ~VariablesDialog() override;
    // What was typed last (offered at the next opening); empty before.
    static std::string& LastTyped();

protected:
    bool Confirm() override;

private:
    ComputeSender sender_;
};

// The iterates of an expression typed as mathematics: how many, and the
// value (a number) they start from. Stays beside the document; OK sends
// the request once and closes.
class ExprCountDialog : public ComputeDialog {
public:
    static constexpr unsigned kCount = 6039, kValue = 6040, kField = 6219;
    static constexpr int kStartCount = 10;  // every opening starts here
    ExprCountDialog(QWidget* parent, ComputeSender sender);
    ~ExprCountDialog() override;
    CSpinEdit* CountField() const { return count_; }

protected:
    bool Confirm() override;

private:
    void UpdateOk();
    CSpinEdit* count_ = nullptr;
    bool sent_ = false;
    ComputeSender sender_;
};

// The check of a function head (its TeX text, "$f(x)$" or "\\func{name}(x)")
// against the engine's name for it ("g(x)", or "g"): 0 when they fit, else
// the alert that says why (5317 an unbalanced parenthesis, 5318 a name
// that cannot name a function (in name), 5300 argument lists that differ).
int CheckDefinitionHead(const std::string& head, const std::string& engineName, std::string* name = nullptr);
// A function's name: in the braced form letters and digits, not first a
// digit; otherwise one letter, or a command of letters (a last blank
// allowed).
bool IsValidFunctionHead(const std::string& name, bool braced);

class FileNameField;

// Binds a function of the document to a function of the engine: the head
// as the document writes it (TeX text), the engine's name for it, and
// where the engine finds it (nowhere further, for the first engine one of
// its libraries, or a file it reads). Stays beside the document; OK checks
// the head against the name, binds them and closes.
class EngineNameDialog : public ComputeDialog {
public:
    static constexpr unsigned kField = 6219, kEngineName = 6039, kFile = 6040, kBrowse = 6068, kLibraries = 6136;
    static constexpr unsigned kNoSource = 6079;
    // kind: the running engine's (1 the first engine, 4 the second).
    EngineNameDialog(QWidget* parent, int kind, ComputeSender sender);
    ~EngineNameDialog() override;

protected:
    bool Confirm() override;

private:
    void SourceChosen(unsigned id);
    void UpdateOk();
    unsigned FileSource() const;
    int kind_;
    unsigned source_ = kNoSource;
    std::unique_ptr<FileNameField> file_;
    ComputeSender sender_;
};
