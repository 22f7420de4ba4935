/*
 * Turns key presses into a list choice or into a call on the parent. The combo's handler copies
 * the item texts and passes them with the current index to a static search that touches no widget,
 * and only then moves the selection. The edit's handler reports the key first and then decides
 * whether the line edit may act on it.
 */
#include "AuxControls.h"

#include <QKeyEvent>

#include <cctype>

int CFirstLetterCombo::NextByFirstLetter(const std::vector<std::string>& items, int selected, char typed)
{
    const int n = static_cast<int>(items.size());
    const int wanted = std::tolower(static_cast<unsigned char>(typed));
    const auto matches = [&](int i) {
        const std::string& text = items[static_cast<std::size_t>(i)];
        const auto first = text.find_first_not_of(' ');
        return first != std::string::npos && std::tolower(static_cast<unsigned char>(text[first])) == wanted;
    };
    if (selected < 0 || selected >= n) {
        for (int i = 0; i < n; ++i)
            if (matches(i)) return i;
        return -1;
    }
    // With items Alpha, Beta, Apple and Alpha selected, typing a gives 2 here; typing it again
    // wraps to 0 in the next loop. The selected item is not tried, so a lone match already
    // selected gives -1.
    for (int i = selected + 1; i < n; ++i)
        if (matches(i)) return i;
    for (int i = 0; i < selected; ++i)
        if (matches(i)) return i;
    return -1;
}

void CFirstLetterCombo::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Lets only one printable ASCII character through, so the cast to char below loses nothing.
    if (text.size() != 1 || !text.at(0).isPrint() || text.at(0).unicode() > 0x7F) {
        QComboBox::keyPressEvent(event);
        return;
    }
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i) items.push_back(itemText(i).toStdString());
    const int found = NextByFirstLetter(items, currentIndex(), static_cast<char>(text.at(0).unicode()));
    if (found >= 0 && found != currentIndex()) setCurrentIndex(found);
    event->accept();  // the character goes no further
}

void CKeyForwardEdit::keyPressEvent(QKeyEvent* event)
{
    if (auto* target = dynamic_cast<KeyForwardTarget*>(parentWidget()))
        target->OnForwardedKey(event->key(), event->modifiers(), event->isAutoRepeat());
    // Typed characters are swallowed; keys that make none (arrows, Home,
    // Delete) keep the edit's own handling.
    const QString text = event->text();
    const bool character = !text.isEmpty() && text.at(0).isPrint();
    if (character || event->key() == Qt::Key_Backspace) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
