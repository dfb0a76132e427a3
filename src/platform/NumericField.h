#pragma once
// Numeric entry fields and the table-cell editor built on them. A typed number is taken whole:
// while the operator types, any number with its sign is accepted, also one past the field's
// limits; on commit (Enter, leaving the field or the cell) a number outside the limits is
// brought to the nearest limit, and the field shows that limit. Keystrokes are never dropped
// and the sign is never lost: 99999 in a field of 0..4095 becomes 4095, -5 in a field of
// 0..65535 becomes 0. Text that is no number at all is refused as the operator types it.

#include <QDoubleSpinBox>
#include <QSpinBox>

#include "Events.h"

// The typed text brought to [min, max]: the nearest limit for a number outside, the number
// itself inside. False (and value untouched) when text is not a whole number with an optional
// sign; a number too long for any integer counts as beyond the limit on its side.
bool TypedIntegerInRange(const QString& text, int min, int max, int& value);
// The same for a decimal number (digits with at most one decimal point, optional sign).
bool TypedDecimalInRange(const QString& text, double min, double max, double& value);

// The mouse wheel changes the control's value only while the control has the keyboard focus;
// otherwise the wheel scrolls the page the control sits on, as the operator meant. A click or
// Tab gives the focus; the wheel alone does not.
void WheelOnlyWhenFocused(QWidget* control);

class NumericField : public QSpinBox {
  public:
    using QSpinBox::QSpinBox;

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

class NumericFieldDouble : public QDoubleSpinBox {
  public:
    using QDoubleSpinBox::QDoubleSpinBox;

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// Cell editor for numeric table cells of [min, max]: a NumericField without arrows. What the
// operator typed is brought into the range before it reaches the cell, however the edit ends.
class NumericCellDelegate : public EditTrackingDelegate {
  public:
    NumericCellDelegate(int min, int max, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

  private:
    int min_;
    int max_;
};
