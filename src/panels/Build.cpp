/*
 * Builds the standard controls of the panels together with their caption labels. Each builder
 * creates a widget under the given parent and names it through NameControl. Most builders then
 * call AttachCaption, which creates a QLabel beside the control, stores it in the control's
 * kolvexCaption property and installs a CaptionFollower, so the label tracks the control's hidden
 * and enabled state. The layout helpers place a control and its caption in a grid. DefaultRowColor
 * supplies teach row colours from a fixed table of fifteen.
 */
#include "Build.h"

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <array>

#include "Controls.h"
#include "Events.h"
#include "NumericField.h"
#include "PanelControls.h"

namespace build {
namespace {

// Keeps a caption label in step with its control: hidden, shown, dimmed and undimmed with it,
// so that a label never describes a control that is not there or not usable.
class CaptionFollower : public QObject {
  public:
    // The follower is parented to the control, so it is deleted with it. The label is held through
    // a QPointer because it can be deleted earlier, for example by DetachCaption.
    CaptionFollower(QWidget* control, QLabel* label) : QObject(control), label_(label) {
        // The label may be deleted before the control (it belongs to the panel).
        control->installEventFilter(this);
    }

  protected:
    // Only ShowToParent and HideToParent are handled. Qt sends these for explicit show() and
    // hide() on the control, not when an ancestor is hidden, so the label mirrors the control's
    // own hidden flag.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = static_cast<QWidget*>(watched);
        // A deleted label leaves the pointer null, and the filter then does nothing.
        if (!label_) return false;
        switch (event->type()) {
            case QEvent::ShowToParent:
                label_->setVisible(true);
                break;
            case QEvent::HideToParent:
                label_->setVisible(false);
                break;
            case QEvent::EnabledChange:
                label_->setEnabled(control->isEnabled());
                break;
            default:
                break;
        }
        // The filter always returns false, so the control still receives every event it watches.
        return false;
    }

  private:
    QPointer<QLabel> label_;
};

// Fifteen colours in the same order as the first fifteen entries of the COLOR ring on the
// attributes page.
constexpr std::array<std::uint32_t, 15> kDefaultRowColors = {
    0xFF0000, 0x80FF00, 0x0000FF, 0x000000, 0xFF80C0, 0xFFFF00, 0x808000, 0x800080,
    0x80FFFF, 0xFF0080, 0x400080, 0xFF00FF, 0x008000, 0x408080, 0x800000};

QFont SmallFont() {
    QFont f;
    f.setPointSize(7);
    return f;
}

}  // namespace

// The table cycles every fifteen rows: row 17 gives index 2, blue.
std::uint32_t DefaultRowColor(int r) {
    return kDefaultRowColors[static_cast<std::size_t>(r) % kDefaultRowColors.size()];
}

void Name(QWidget* w, const QString& objectName, const QString& accessibleName) {
    NameControl(w, objectName, accessibleName);
}

QLabel* AttachCaption(QWidget* control, const QString& text) {
    // The label's parent is the control's parent, so a layout of that parent can place it next to
    // the control.
    auto* label = new QLabel(text, control->parentWidget());
    label->setObjectName(control->objectName() + QStringLiteral(".Caption"));
    label->setBuddy(control);
    // This property is the link that DetachCaption clears before deleting the label.
    control->setProperty("kolvexCaption", QVariant::fromValue<QObject*>(label));
    // Uses isHidden rather than isVisible. While a page is still being built nothing is visible
    // yet, but only a control hidden on purpose should hide its label.
    label->setVisible(!control->isHidden());
    label->setEnabled(control->isEnabled());
    new CaptionFollower(control, label);
    return label;
}

void DetachCaption(QWidget* control) {
    QLabel* label = CaptionOf(control);
    // The property is cleared before the delete so it never holds a dangling pointer. Deleting the
    // label also nulls the follower's QPointer, so the follower stops acting.
    control->setProperty("kolvexCaption", QVariant());
    delete label;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    Name(b, name, caption);
    // Without auto-default, Enter in a dialog field does not press this button. TabFocus keeps a
    // mouse click from pulling focus away from the field being edited.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QPushButton* SelectButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = Button(parent, name, caption);
    b->setCheckable(true);
    return b;
}

QCheckBox* Switch(QWidget* parent, const QString& name, const QString& caption) {
    auto* c = new QCheckBox(caption, parent);
    Name(c, name, caption);
    return c;
}

QComboBox* Ring(QWidget* parent, const QString& name, const QString& caption,
                const RingItems& items, int initialValue) {
    auto* ring = new QComboBox(parent);
    Name(ring, name, caption);
    for (const auto& [text, value] : items)
        ring->addItem(text, value);
    // An initialValue that no item carries gives -1, and the ring then falls back to its first
    // item.
    const int index = ring->findData(initialValue);
    ring->setCurrentIndex(index >= 0 ? index : 0);
    WheelOnlyWhenFocused(ring);
    AttachCaption(ring, caption);
    return ring;
}

QSpinBox* Numeric(QWidget* parent, const QString& name, const QString& caption, int min, int max,
                  int value) {
    auto* n = new NumericField(parent);
    Name(n, name, caption);
    // The range is set before the value so that a value outside QSpinBox's default 0..99 is not
    // clamped.
    n->setRange(min, max);
    n->setValue(value);
    n->setAccelerated(true);
    WheelOnlyWhenFocused(n);
    AttachCaption(n, caption);
    return n;
}

QDoubleSpinBox* NumericDouble(QWidget* parent, const QString& name, const QString& caption,
                              double min, double max, double value, int decimals) {
    auto* n = new NumericFieldDouble(parent);
    Name(n, name, caption);
    // Decimals come first because QDoubleSpinBox rounds its range and value to the current number
    // of decimals.
    n->setDecimals(decimals);
    n->setRange(min, max);
    n->setValue(value);
    WheelOnlyWhenFocused(n);
    AttachCaption(n, caption);
    return n;
}

namespace {

// A number the operator reads but cannot change: no arrows, no focus, right-aligned.
template <typename Box>
Box* NewDisplay(QWidget* parent, const QString& name, const QString& caption) {
    auto* d = new Box(parent);
    Name(d, name, caption);
    d->setReadOnly(true);
    d->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // NoFocus keeps Tab from stopping on a display.
    d->setFocusPolicy(Qt::NoFocus);
    d->setAlignment(Qt::AlignRight);
    AttachCaption(d, caption);
    return d;
}

}  // namespace

QSpinBox* Display(QWidget* parent, const QString& name, const QString& caption, int min, int max) {
    auto* d = NewDisplay<QSpinBox>(parent, name, caption);
    d->setRange(min, max);
    // Starts at 0, or at min when min is above 0 (min 5 gives 5).
    d->setValue(qMax(min, 0));
    return d;
}

QDoubleSpinBox* DisplayDouble(QWidget* parent, const QString& name, const QString& caption,
                              int decimals, double max) {
    auto* d = NewDisplay<QDoubleSpinBox>(parent, name, caption);
    d->setDecimals(decimals);
    // No value is set, so the display starts at 0, the lower end of its range.
    d->setRange(0.0, max);
    return d;
}

QLineEdit* TextField(QWidget* parent, const QString& name, const QString& caption, int maxLength,
                     bool readOnly) {
    auto* t = new QLineEdit(parent);
    Name(t, name, caption);
    t->setMaxLength(maxLength);
    t->setReadOnly(readOnly);
    if (readOnly) {
        // A display, not an entry: the window's colour behind the text says it cannot be
        // typed into; a click still selects the text for copying.
        t->setFocusPolicy(Qt::ClickFocus);
        QPalette palette = t->palette();
        // Base is the colour behind the text. Copying the Window colour into it makes the field
        // blend with the window background.
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        t->setPalette(palette);
    }
    AttachCaption(t, caption);
    return t;
}

QProgressBar* Bar(QWidget* parent, const QString& name, const QString& caption,
                  std::uint32_t color) {
    auto* bar = new QProgressBar(parent);
    Name(bar, name, caption);
    // Qt ignores a later setValue outside 0..4095 and leaves the bar unchanged.
    bar->setRange(0, 4095);
    bar->setValue(0);
    bar->setOrientation(Qt::Vertical);
    bar->setTextVisible(false);
    // The chunk colour is the given 0xRRGGBB written as a #rrggbb name, so each bar fills in its
    // own colour.
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #808080; background: #F0F0F0; }"
                       "QProgressBar::chunk { background: %1; }")
            .arg(ColorFromRgb(color).name()));
    AttachCaption(bar, caption);
    return bar;
}

QCustomPlot* Plot(QWidget* parent, const QString& name, const QString& caption, double xMin,
                  double xMax, double yMin, double yMax, const QString& xLabel,
                  const QString& yLabel, bool withCaption) {
    auto* plot = new QCustomPlot(parent);
    Name(plot, name, caption);
    plot->xAxis->setRange(xMin, xMax);
    plot->yAxis->setRange(yMin, yMax);
    plot->xAxis->setLabel(xLabel);
    plot->yAxis->setLabel(yLabel);
    // Both axes get the same small font and about four ticks, which keeps the labels readable in
    // small plots.
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
        axis->setTickLabelFont(SmallFont());
        axis->setLabelFont(SmallFont());
        axis->ticker()->setTickCount(4);
    }
    plot->axisRect()->setAutoMargins(QCP::msAll);
    plot->setMinimumSize(80, 60);
    plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    plot->setNotAntialiasedElements(QCP::aeAll);
    if (withCaption) {
        AttachCaption(plot, caption);
        CaptionOf(plot)->setAlignment(Qt::AlignHCenter);
    }
    return plot;
}

QCustomPlot* StripChart(QWidget* parent, const QString& name, const QString& caption,
                        const std::vector<std::pair<QString, std::uint32_t>>& traces, double yMax) {
    QCustomPlot* chart = Plot(parent, name, caption, 0.0, 100.0, 0.0, yMax);
    for (const auto& [traceName, color] : traces) {
        // Graphs are added in the order of traces, so graph i of the chart is traces[i].
        QCPGraph* g = chart->addGraph();
        g->setName(traceName);
        g->setPen(QPen(ColorFromRgb(color), 1));
    }
    return chart;
}

QTableWidget* Table(QWidget* parent, const QString& name, const QString& caption, int rows,
                    const QStringList& headers, int colorColumn, int initialValue,
                    const QStringList& rowLabels) {
    // The column count comes from the headers, so an empty header string still makes a column; the
    // colour columns use one.
    auto* table = new QTableWidget(rows, static_cast<int>(headers.size()), parent);
    Name(table, name, caption);
    table->setHorizontalHeaderLabels(headers);
    QStringList labels = rowLabels;
    // Without explicit labels, rows are numbered from 0 instead of Qt's default of 1.
    if (labels.isEmpty()) {
        for (int r = 0; r < rows; ++r)
            labels << QString::number(r);
    }
    table->setVerticalHeaderLabels(labels);
    // One delegate serves every column and limits typed values to 0..65535. A page that keeps text
    // in a column sets its own delegate for that column.
    table->setItemDelegate(new NumericCellDelegate(0, 65535, table));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            auto* item = new QTableWidgetItem;
            if (c == colorColumn) {
                // The only flag is "enabled", so the colour cell can be neither selected nor
                // edited. It holds no value, only a background.
                item->setFlags(Qt::ItemIsEnabled);
            } else {
                // The value is stored as an int in EditRole so that the delegate edits a number.
                item->setData(Qt::EditRole, initialValue);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            table->setItem(r, c, item);
        }
    }
    QFont f = table->font();
    f.setPointSize(kPanelPointSize);
    table->verticalHeader()->setDefaultSectionSize(18);
    table->verticalHeader()->setMinimumSectionSize(16);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setMinimumSectionSize(20);
    table->horizontalHeader()->setDefaultSectionSize(44);
    table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // AnyKeyPressed lets the operator start typing over a cell without double-clicking it first.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    AttachCaption(table, caption);
    return table;
}

void AddRow(QGridLayout* grid, int row, int col, QWidget* control, int controlSpan) {
    // A control without a caption leaves cell col empty and still sits at col + 1.
    if (QLabel* caption = CaptionOf(control)) grid->addWidget(caption, row, col);
    grid->addWidget(control, row, col + 1, 1, controlSpan);
}

void AddStacked(QGridLayout* grid, int row, int col, QWidget* control) {
    if (QLabel* caption = CaptionOf(control)) grid->addWidget(caption, row, col);
    // Each stacked control takes two grid rows, so callers placing several in a row advance their
    // row by 2.
    grid->addWidget(control, row + 1, col);
}

}  // namespace build
