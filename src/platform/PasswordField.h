#pragma once
// The masked password field: a QLineEdit that shows one mask character for every typed
// character while its value stays the real text. The field keeps its own signals, so the
// binder's commit on Enter works on it like on any text field.

#include <QChar>
#include <QString>

class QLineEdit;

// Turns a plain text field into a password field with the given maximum length and mask
// character. Calling it again only changes the length and the mask.
void PasswordCtrl_ConvertFromString(QLineEdit* field, int maxLength = 20, QChar mask = u'*');

// Maximum number of characters the operator can type (and a value set is cut to).
void PasswordCtrl_SetMaxLength(QLineEdit* field, int maxLength);

// The character shown in place of every character of the value.
void PasswordCtrl_SetMaskCharacter(QLineEdit* field, QChar mask);
QChar PasswordCtrl_GetMaskCharacter(const QLineEdit* field);

// Sets the real value without raising any event; "" clears the field.
void PasswordCtrl_SetValue(QLineEdit* field, const QString& value);

// The real (unmasked) value.
QString PasswordCtrl_GetValue(const QLineEdit* field);
