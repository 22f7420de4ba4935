// The unit panel of the main frame: units of measure by category, inserted
// at the caret of the active document as unit objects (a function object
// of the unit form), or put in place of the unit at the caret. It stays
// beside the documents, hidden until asked for; a unit's Properties shows
// it with that unit chosen.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class DocumentCommandTarget;
class EngineRequest;
class QListWidget;

class CUnitNamePanel : public QDialog {
public:
    // The function form of unit objects.
    static constexpr int kUnitForm = 63231;
    static constexpr unsigned kFirstCategory = 4564, kLastCategory = 4591;

    // target: where the panel's edits go (the active document), null when
    // there is none.
    CUnitNamePanel(QWidget* parent, std::function<DocumentCommandTarget*()> target);
    bool IsBuilt() const { return categories_ && units_; }

    // The string ids of a category's units; false for an id that is no
    // category.
    static bool UnitRange(unsigned category, int& first, int& last);
    // The category of a unit id; 0 when it has none.
    static unsigned CategoryOfUnit(int unit);

    // Chooses the unit a properties request names (its text argument 1).
    void Synchronise(const EngineRequest& request);
    // The buttons.
    void Insert();
    void Replace();
    // The unit chosen: its string id (after the last of the category when
    // none), and its text in the document's markup.
    int ChosenUnit();
    std::string ChosenUnitText();

private:
    void CategoryChanged();
    QListWidget* categories_ = nullptr;
    QListWidget* units_ = nullptr;
    std::function<DocumentCommandTarget*()> target_;
    std::string pending_;
    int first_ = 0, last_ = 0;
};
