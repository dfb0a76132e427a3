#include "NumericField.h"

#include <QEvent>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The number part of a field's text: without the field's prefix and suffix and the spaces
// around it.
QString Bare(const QString& prefix, const QString& suffix, QString text) {
    if (!prefix.isEmpty() && text.startsWith(prefix)) text.remove(0, prefix.size());
    if (!suffix.isEmpty() && text.endsWith(suffix)) text.chop(suffix.size());
    return text.trimmed();
}

// A decimal number with the locale's decimal point written as '.'.
QString WithDecimalPoint(const QLocale& locale, QString text) {
    const QString point = locale.decimalPoint();
    if (point != QLatin1String(".")) text.replace(point, QStringLiteral("."));
    return text;
}

// What may still become a number as the operator goes on typing.
bool IsPartialInteger(const QString& text) {
    static const QRegularExpression kPattern(QStringLiteral("^[+-]?[0-9]*$"));
    return kPattern.match(text).hasMatch();
}

bool IsPartialDecimal(const QString& text) {
    static const QRegularExpression kPattern(QStringLiteral("^[+-]?[0-9]*\\.?[0-9]*$"));
    return kPattern.match(text).hasMatch();
}

}  // namespace

bool TypedIntegerInRange(const QString& text, int min, int max, int& value) {
    static const QRegularExpression kPattern(QStringLiteral("^([+-]?)0*([0-9]+)$"));
    const QRegularExpressionMatch match = kPattern.match(text.trimmed());
    if (!match.hasMatch()) return false;
    const bool negative = match.captured(1) == QLatin1String("-");
    const QString digits = match.captured(2);
    // Ten digits or fewer fit a 64-bit number; more lie past any limit of an int field.
    long long number = 0;
    if (digits.size() > 10) {
        number = negative ? static_cast<long long>(min) - 1 : static_cast<long long>(max) + 1;
    } else {
        number = digits.toLongLong();
        if (negative) number = -number;
    }
    value = static_cast<int>(std::clamp<long long>(number, min, max));
    return true;
}

bool TypedDecimalInRange(const QString& text, double min, double max, double& value) {
    static const QRegularExpression kPattern(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString number = text.trimmed();
    if (!kPattern.match(number).hasMatch()) return false;
    bool ok = false;
    double typed = number.toDouble(&ok);
    // Only a number too long for a double fails to convert: it lies beyond the limit on its
    // side.
    if (!ok) typed = number.startsWith(QLatin1Char('-')) ? min : max;
    value = std::clamp(typed, min, max);
    return true;
}

namespace {

class FocusedWheelFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const auto* control = qobject_cast<QWidget*>(watched);
        if (!control || control->hasFocus()) return false;
        // Ignored and held back: the event goes on to the parents, up to the scroll area.
        event->ignore();
        return true;
    }
};

}  // namespace

void WheelOnlyWhenFocused(QWidget* control) {
    static auto* filter = new FocusedWheelFilter;
    if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(filter);
}

QValidator::State NumericField::validate(QString& input, int& pos) const {
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid) return state;
    return IsPartialInteger(Bare(prefix(), suffix(), input)) ? QValidator::Intermediate
                                                             : QValidator::Invalid;
}

void NumericField::fixup(QString& input) const {
    int value = 0;
    if (TypedIntegerInRange(Bare(prefix(), suffix(), input), minimum(), maximum(), value)) {
        input = prefix() + textFromValue(value) + suffix();
        return;
    }
    QSpinBox::fixup(input);
}

QValidator::State NumericFieldDouble::validate(QString& input, int& pos) const {
    const QValidator::State state = QDoubleSpinBox::validate(input, pos);
    if (state != QValidator::Invalid) return state;
    const QString bare = WithDecimalPoint(locale(), Bare(prefix(), suffix(), input));
    return IsPartialDecimal(bare) ? QValidator::Intermediate : QValidator::Invalid;
}

void NumericFieldDouble::fixup(QString& input) const {
    const QString bare = WithDecimalPoint(locale(), Bare(prefix(), suffix(), input));
    double value = 0.0;
    if (TypedDecimalInRange(bare, minimum(), maximum(), value)) {
        // Shown with the field's decimals; a limit is kept exactly.
        input = prefix() + textFromValue(value) + suffix();
        return;
    }
    QDoubleSpinBox::fixup(input);
}

NumericCellDelegate::NumericCellDelegate(int min, int max, QObject* parent)
    : EditTrackingDelegate(parent), min_(min), max_(max) {}

QWidget* NumericCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex&) const {
    auto* editor = new NumericField(parent);
    editor->setRange(min_, max_);
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editor->setFrame(false);
    return editor;
}

void NumericCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
    // The view takes the editor's value when the edit ends, which may come before the field
    // has read its text (leaving the cell): read it first, so a typed number past a limit
    // arrives as that limit and not as the last value typed within the limits.
    if (auto* field = qobject_cast<QAbstractSpinBox*>(editor)) field->interpretText();
    EditTrackingDelegate::setModelData(editor, model, index);
}
