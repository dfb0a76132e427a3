/*
 * Keeps per-widget extras in dynamic properties: a caption label object and a 24-bit frame colour.
 * Captions also go to the accessible name, which Caption reads when no label is attached.
 * Background colours live in the palette, but once a frame colour is stored the widget is drawn
 * from a style sheet built from both colours, so each setter re-applies that sheet. Led is a
 * checkable, unfocusable button painted as a circle.
 */
#include "PanelControls.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QVariant>

static const char* const kCaptionProperty = "kolvexCaption";
static const char* const kFrameColorProperty = "kolvexFrameColor";

QLabel* CaptionOf(const QWidget* control) {
    if (!control) return nullptr;
    // Null when the property is unset or its object is not a QLabel.
    return qobject_cast<QLabel*>(control->property(kCaptionProperty).value<QObject*>());
}

void SetCaption(QWidget* control, const QString& text) {
    if (!control) return;
    if (QLabel* label = CaptionOf(control)) label->setText(text);
    control->setAccessibleName(text);
}

QString Caption(const QWidget* control) {
    if (QLabel* label = CaptionOf(control)) return label->text();
    return control ? control->accessibleName() : QString();
}

namespace {

// A display with a frame colour is drawn through a style sheet (which ignores the palette),
// so both of its colours go into the sheet.
void ApplyFramedColors(QWidget* widget) {
    const QColor bg = ColorFromRgb(BackgroundColor(widget));
    const QColor frame = ColorFromRgb(FrameColor(widget));
    widget->setStyleSheet(
        QStringLiteral(
            "QAbstractSpinBox, QLineEdit { background-color: %1; border: 3px solid %2; }")
            .arg(bg.name(), frame.name()));
}

}  // namespace

void SetBackgroundColor(QWidget* widget, std::uint32_t rgb) {
    if (!widget) return;
    QPalette pal = widget->palette();
    const QColor c = ColorFromRgb(rgb);
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Button, c);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
    // The palette is updated first because the sheet reads the background back from its Base role.
    if (widget->property(kFrameColorProperty).isValid()) ApplyFramedColors(widget);
}

std::uint32_t BackgroundColor(const QWidget* widget) {
    return widget ? RgbFromColor(widget->palette().color(QPalette::Base)) : 0;
}

void SetFrameColor(QWidget* widget, std::uint32_t rgb) {
    if (!widget) return;
    // Masked to 24 bits, so 0x12FF0000 is stored as 0xFF0000; once set, this property marks the
    // widget as framed.
    widget->setProperty(kFrameColorProperty, static_cast<uint>(rgb & 0xFFFFFFu));
    ApplyFramedColors(widget);
}

std::uint32_t FrameColor(const QWidget* widget) {
    return widget ? widget->property(kFrameColorProperty).toUInt() : 0;
}

Led::Led(std::uint32_t onColor, QWidget* parent) : QAbstractButton(parent), onColor_(onColor) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(16, 16);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Led::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The diameter is two pixels less than the shorter side, centred: a 20x16 LED gets d = 14
    // drawn at (3, 1).
    const int d = qMin(width(), height()) - 2;
    QColor fill = isChecked() ? ColorFromRgb(onColor_) : QColor(Qt::black);
    if (!isEnabled()) fill = fill.lighter(160);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF((width() - d) / 2.0, (height() - d) / 2.0, d, d));
}
