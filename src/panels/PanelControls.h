#pragma once
// Small helpers shared by the panel builders and by every subsystem that relabels or
// recolours the controls: captions, cell colours and the fixed colour values of the panels.

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <cstdint>

class QLabel;

// Colours as the program stores them: 24-bit 0xRRGGBB.
inline QColor ColorFromRgb(std::uint32_t rgb) {
    return QColor::fromRgb(rgb & 0xFFFFFFu);
}
inline std::uint32_t RgbFromColor(const QColor& c) {
    return static_cast<std::uint32_t>(c.rgb()) & 0xFFFFFFu;
}

// Colour every button has when nothing marks it (the START buttons return to it).
inline constexpr std::uint32_t kButtonGrey = 0xE0E0E0;
// Colour of the logo-area decoration.
inline constexpr std::uint32_t kLogoDecorationColor = 0x0080FF;

// The caption label that the builder placed beside a control, or nullptr when the control
// has none. The caption follows the control: it is hidden, shown, dimmed and undimmed with
// it.
QLabel* CaptionOf(const QWidget* control);

// Changes the caption text of a control (and its accessible name, which screen readers and
// tests use). A control without a caption label only gets the accessible name.
void SetCaption(QWidget* control, const QString& text);
QString Caption(const QWidget* control);

// Background colour of a widget that shows a colour (LEDs, colour indicator, coordinate
// displays, buttons): sets the palette roles Base, Window and Button together.
void SetBackgroundColor(QWidget* widget, std::uint32_t rgb);
std::uint32_t BackgroundColor(const QWidget* widget);

// Second colour of a coordinate display: its frame colour beside the background.
void SetFrameColor(QWidget* widget, std::uint32_t rgb);
std::uint32_t FrameColor(const QWidget* widget);

// A round LED: a checkable button that shows its on colour when checked (fixed when it is
// built: green for the trigger LED, red for the output LEDs) and black when not. The
// operator cannot switch it: clicks do not toggle it (they still reach a bound callback).
class Led : public QAbstractButton {
  public:
    explicit Led(std::uint32_t onColor, QWidget* parent = nullptr);
    void setOn(bool on) { setChecked(on); }
    bool isOn() const { return isChecked(); }
    std::uint32_t onColor() const { return onColor_; }
    QSize sizeHint() const override { return {18, 18}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint&) const override { return false; }

  private:
    std::uint32_t onColor_;
};
