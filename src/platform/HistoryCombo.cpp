/*
 * Free functions manage a program-kept history list on a QComboBox. Every change runs with the
 * combo's signals blocked, and list changes go through KeepingText so the typed text survives
 * them. A null combo is ignored, and reads of it give empty results.
 */
#include "HistoryCombo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

namespace {

// Runs a list operation without events and without letting Qt replace the typed text with
// the new current entry.
template <typename Op>
void KeepingText(QComboBox* combo, Op op) {
    // The blocker lasts until KeepingText returns, so the list change and the restoring of the
    // text both raise no signal.
    const QSignalBlocker block(combo);
    const QString text = combo->currentText();
    op();
    if (combo->isEditable()) {
        // Index -1 detaches the edit text from any entry before the saved text goes back; without
        // it the combo shows the entry that became current after an insert or a removal.
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    }
}

}  // namespace

void Combo_ConvertFromString(QComboBox* combo, int maxTextLength) {
    if (!combo) return;
    KeepingText(combo, [&] {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setDuplicatesEnabled(true);
        combo->setMaxVisibleItems(10);
        // A length of 0 or below becomes 1.
        combo->lineEdit()->setMaxLength(maxTextLength > 0 ? maxTextLength : 1);
    });
}

QString Combo_GetText(const QComboBox* combo) {
    return combo ? combo->currentText() : QString();
}

void Combo_SetText(QComboBox* combo, const QString& text) {
    if (!combo) return;
    const QSignalBlocker block(combo);
    if (combo->isEditable()) {
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    } else {
        // A combo that is not editable can only show an entry: text that is not in the list gives
        // index -1, so nothing is shown.
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

void Combo_InsertItem(QComboBox* combo, int position, const QString& text) {
    if (!combo) return;
    // With 3 entries, position 7 or -1 becomes 3, which appends.
    if (position < 0 || position > combo->count()) position = combo->count();
    KeepingText(combo, [&] { combo->insertItem(position, text); });
}

void Combo_DeleteItems(QComboBox* combo, int position, int count) {
    if (!combo || position < 0 || position >= combo->count() || count == 0) return;
    // With 5 entries, position 1 and count 2 give last 3, and the loop removes entries 2 and then
    // 1; working from the back keeps the positions still to be removed from shifting.
    int last = count < 0 ? combo->count() : std::min(combo->count(), position + count);
    KeepingText(combo, [&] {
        while (last-- > position)
            combo->removeItem(last);
    });
}

int Combo_FindItem(const QComboBox* combo, const QString& text) {
    if (!combo) return -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) return i;
    }
    return -1;
}

QString Combo_GetItemText(const QComboBox* combo, int position) {
    if (!combo || position < 0 || position >= combo->count()) return {};
    return combo->itemText(position);
}

int Combo_GetItemCount(const QComboBox* combo) {
    return combo ? combo->count() : 0;
}
