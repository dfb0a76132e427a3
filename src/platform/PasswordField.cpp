#include "PasswordField.h"

#include <QLineEdit>
#include <QProxyStyle>
#include <QSignalBlocker>

namespace {

// Qt takes the mask character from the style; a small proxy style per field lets each
// field carry its own mask whatever the desktop style would use.
class MaskStyle : public QProxyStyle {
  public:
    explicit MaskStyle(QChar mask) : mask_(mask) {}
    QChar mask() const { return mask_; }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return mask_.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

  private:
    QChar mask_;
};

MaskStyle* StyleOf(const QLineEdit* field) {
    return dynamic_cast<MaskStyle*>(field->style());
}

}  // namespace

void PasswordCtrl_ConvertFromString(QLineEdit* field, int maxLength, QChar mask) {
    if (!field) return;
    field->setEchoMode(QLineEdit::Password);
    PasswordCtrl_SetMaskCharacter(field, mask);
    PasswordCtrl_SetMaxLength(field, maxLength);
}

void PasswordCtrl_SetMaxLength(QLineEdit* field, int maxLength) {
    if (!field) return;
    const QSignalBlocker block(field);
    field->setMaxLength(maxLength > 0 ? maxLength : 1);
}

void PasswordCtrl_SetMaskCharacter(QLineEdit* field, QChar mask) {
    if (!field) return;
    // QLineEdit reads the mask only when its style changes, so a new mask needs a new style.
    // The style is owned by the field: it dies with it.
    MaskStyle* previous = StyleOf(field);
    auto* style = new MaskStyle(mask);
    style->setParent(field);
    field->setStyle(style);
    delete previous;
}

QChar PasswordCtrl_GetMaskCharacter(const QLineEdit* field) {
    if (!field) return {};
    if (const MaskStyle* style = StyleOf(field)) return style->mask();
    return QChar(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field));
}

void PasswordCtrl_SetValue(QLineEdit* field, const QString& value) {
    if (!field) return;
    const QSignalBlocker block(field);
    field->setText(value);  // QLineEdit cuts it to maxLength
}

QString PasswordCtrl_GetValue(const QLineEdit* field) {
    return field ? field->text() : QString();
}
