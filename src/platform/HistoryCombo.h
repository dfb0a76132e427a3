#pragma once
// The combo box with a history list: an editable QComboBox whose text the operator types or
// picks from the drop-down list. The list is kept by the program (Qt's own insertion on
// Enter is switched off), and every operation here leaves the typed text as it was and
// raises no event.
//
// Positions are 0-based; position 0 is the top of the list.

#include <QString>

class QComboBox;

// Makes combo an editable history combo box whose text holds at most maxTextLength
// characters. Existing entries stay.
void Combo_ConvertFromString(QComboBox* combo, int maxTextLength = 255);

// The text in the edit field (not necessarily an entry of the list).
QString Combo_GetText(const QComboBox* combo);
void Combo_SetText(QComboBox* combo, const QString& text);

// Inserts text as an entry at position; a position below 0 or past the end appends.
void Combo_InsertItem(QComboBox* combo, int position, const QString& text);

// Deletes count entries from position on; count < 0 deletes to the end. Positions outside
// the list are ignored.
void Combo_DeleteItems(QComboBox* combo, int position, int count = 1);

// Position of the first entry equal to text (exact, case-sensitive), or -1.
int Combo_FindItem(const QComboBox* combo, const QString& text);

// The entry at position, or "" when there is none.
QString Combo_GetItemText(const QComboBox* combo, int position);

int Combo_GetItemCount(const QComboBox* combo);
