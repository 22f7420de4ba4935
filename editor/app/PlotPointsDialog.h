// The point coordinates window of plane plots: the coordinates of the point
// under the pointer (rectangular, or polar with the angle in degrees or
// radians), the list of points the author picked, and the picked points
// inserted into the document as a two-column matrix, one row a point. The
// main frame keeps one for the life of the program; closing only hides it.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class PlotPointsDialog : public QDialog {
public:
    static constexpr unsigned kFirstLabel = 6010, kFirstValue = 6011, kSecondLabel = 6012, kSecondValue = 6013;
    static constexpr unsigned kPoints = 6064, kInsert = 6068, kDelete = 6069, kSelectAll = 6070;
    static constexpr unsigned kDegrees = 6078, kRadians = 6079, kPolar = 6104;

    explicit PlotPointsDialog(QWidget* parent);
    // False when the template is missing.
    bool IsBuilt() const { return list_ != nullptr; }

    // Shows the window when it is hidden.
    void ShowWindow();
    // A point as its two numbers separated by a comma ("x,y"): shown as
    // the current point; recorded also adds it to the list.
    void ShowPoint(const std::string& text);
    void RecordPoint(const std::string& text);
    // The markup of the selected points (empty when none is selected), and
    // its insertion at the caret of the document requests go to.
    std::string SelectedPointsMarkup() const;
    void InsertSelected();
    void DeleteSelected();
    void SelectAll();

    // The markup of a two-column matrix of count values (v1 to vn, joined
    // by commas in text), one row a pair.
    static std::string PointsMatrixText(const std::string& text, int count);
    // A number's exponent as a power of ten: 1.5e+03 is 1.5\times 10^{03}.
    static std::string PowerOfTenForm(const std::string& number);

    // The named control of the dialog (its template id), or null.
    template <class W> W* Control(unsigned id) const { return findChild<W*>(QString::number(id)); }
    QListWidget* PointList() const { return list_; }
    QLabel* FirstValue() const { return first_; }
    QLabel* SecondValue() const { return second_; }

private:
    void SetPolar(bool polar);
    void UpdateButtons();

    QListWidget* list_ = nullptr;
    QLabel *first_ = nullptr, *second_ = nullptr, *firstLabel_ = nullptr, *secondLabel_ = nullptr;
    QCheckBox* polarBox_ = nullptr;
    QRadioButton *degrees_ = nullptr, *radians_ = nullptr;
    QPushButton *insert_ = nullptr, *delete_ = nullptr, *selectAll_ = nullptr;
    std::string labels_[4];  // polar first, second; rectangular first, second
    bool polar_ = false;
};
