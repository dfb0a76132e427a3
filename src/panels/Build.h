#pragma once
// Builders for the controls of the panels (internal to this library). Each one names the
// control "PANEL.Role", gives it an accessible name and, where the control has a caption,
// a caption label that follows it (see CaptionOf).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace build {

using RingItems = std::vector<std::pair<QString, int>>;

void Name(QWidget* w, const QString& objectName, const QString& accessibleName);
QLabel* AttachCaption(QWidget* control, const QString& text);
// Removes the caption label of a control whose role the panel already names (the control
// keeps its accessible name).
void DetachCaption(QWidget* control);

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption);
QPushButton* SelectButton(QWidget* parent, const QString& name, const QString& caption);
QCheckBox* Switch(QWidget* parent, const QString& name, const QString& caption);
// A ring: item texts with their values in the item data; starts at initialValue.
QComboBox* Ring(QWidget* parent, const QString& name, const QString& caption,
                const RingItems& items, int initialValue);
QSpinBox* Numeric(QWidget* parent, const QString& name, const QString& caption, int min, int max,
                  int value);
QDoubleSpinBox* NumericDouble(QWidget* parent, const QString& name, const QString& caption,
                              double min, double max, double value, int decimals);
// Read-only numeric displays (no arrows, not editable).
QSpinBox* Display(QWidget* parent, const QString& name, const QString& caption, int min = 0,
                  int max = 65535);
QDoubleSpinBox* DisplayDouble(QWidget* parent, const QString& name, const QString& caption,
                              int decimals, double max = 9999999.0);
QLineEdit* TextField(QWidget* parent, const QString& name, const QString& caption, int maxLength,
                     bool readOnly = false);
QProgressBar* Bar(QWidget* parent, const QString& name, const QString& caption,
                  std::uint32_t color);
QCustomPlot* Plot(QWidget* parent, const QString& name, const QString& caption, double xMin,
                  double xMax, double yMin, double yMax, const QString& xLabel = {},
                  const QString& yLabel = {}, bool withCaption = true);
// A strip chart: x 0..100 (101 points per screen) with one trace per colour.
QCustomPlot* StripChart(QWidget* parent, const QString& name, const QString& caption,
                        const std::vector<std::pair<QString, std::uint32_t>>& traces,
                        double yMax = 4096.0);
// Table with rows of unsigned 16-bit cells (value columns) and, when colorColumn >= 0, a
// column that only shows a colour. Row labels are rowLabels (or 0, 1, ... when empty).
QTableWidget* Table(QWidget* parent, const QString& name, const QString& caption, int rows,
                    const QStringList& headers, int colorColumn, int initialValue,
                    const QStringList& rowLabels = {});

// Puts the caption of control at (row, col) and the control at (row, col + 1).
void AddRow(QGridLayout* grid, int row, int col, QWidget* control, int controlSpan = 1);
// Puts the caption above the control: caption at (row, col), control at (row + 1, col).
void AddStacked(QGridLayout* grid, int row, int col, QWidget* control);

// Default row colour of teach row r (the colour table repeats every 15 rows).
std::uint32_t DefaultRowColor(int r);
// Font size used on the panels, small enough for the 790 x 548 window.
inline constexpr int kPanelPointSize = 8;

}  // namespace build
