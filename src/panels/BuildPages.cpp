// The nine pages of the main tab control.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Build.h"
#include "Internal.h"
#include "NumericField.h"
#include "Panels.h"
#include "ParameterDescriptors.h"
#include "ScopeDescriptors.h"

using build::AddRow;
using build::AddStacked;

namespace {

// Cell editor of the row specifications: the file keeps at most 99 characters of each, so the
// operator cannot type more than the saved file will hold and screen and file agree.
class RowSpecificationDelegate : public QStyledItemDelegate {
  public:
    static constexpr int kMaxChars = 99;
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The base editor is a QLineEdit only for string data, which is why column 0 is filled
        // with QString. Any other editor is returned with no length limit.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(kMaxChars);
        return editor;
    }
};

// Builds object names such as MAINP.Tab.Conn.PROTOCOL from the page tag and the role.
QString N(const char* page, const char* role) {
    return QStringLiteral("MAINP.Tab.%1.%2").arg(QString::fromUtf8(page), QString::fromUtf8(role));
}

// The page is created without a parent. Its name, MAINP.Tab.<page>, is the prefix that every
// control name on the page extends.
QWidget* NewPage(const char* page, const QString& title) {
    auto* w = new QWidget;
    build::Name(w, QStringLiteral("MAINP.Tab.") + QString::fromUtf8(page), title);
    return w;
}

QFrame* Separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* Heading(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Writes the default colours into the colour cells of kTeachRowCount consecutive rows starting at
// firstRow. The table must therefore have at least firstRow + kTeachRowCount rows.
void SetRowColors(QTableWidget* table, int colorColumn, int firstRow) {
    for (int r = 0; r < kTeachRowCount; ++r) {
        table->item(firstRow + r, colorColumn)
            ->setBackground(ColorFromRgb(build::DefaultRowColor(r)));
    }
}

}  // namespace

QWidget* BuildConnectionPage() {
    // P is the page tag for every name here; for example, N(P, "ACCEPT") gives
    // MAINP.Tab.Conn.ACCEPT.
    const char* P = "Conn";
    QWidget* page = NewPage(P, QStringLiteral("Connection"));
    // Each control is stored in the global g_ui, so code outside this builder can reach it once
    // the page exists.
    ConnectionPageUi& c = g_ui.conn;
    c.protocol = build::Ring(page, N(P, "PROTOCOL"), QStringLiteral("PROTOCOL"),
                             {{QStringLiteral("RS232"), 0}, {QStringLiteral("TCP/IP"), 1}}, 0);
    c.comPort = build::Numeric(page, N(P, "COMPORT"), QStringLiteral("COM PORT"), 1, 256, 1);
    // The device box is built by hand rather than with build::Ring because it is editable: a typed
    // device name must be accepted, not only listed items.
    c.serialDevice = new QComboBox(page);
    build::Name(c.serialDevice, N(P, "DEVICE"), QStringLiteral("DEVICE"));
    c.serialDevice->setEditable(true);
    WheelOnlyWhenFocused(c.serialDevice);
#ifdef Q_OS_WIN
    // The placeholder only shows the form of a device name on each platform. The field itself
    // starts empty.
    c.serialDevice->lineEdit()->setPlaceholderText(QStringLiteral("COM1"));
#else
    c.serialDevice->lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyS0"));
#endif
    build::AttachCaption(c.serialDevice, QStringLiteral("DEVICE"));
    // The item values are indices 0..4, not baud rates; the initial value 4 selects 115200.
    c.baudRate = build::Ring(page, N(P, "BAUDRATE"), QStringLiteral("BAUDRATE"),
                             {{QStringLiteral("9600"), 0},
                              {QStringLiteral("19200"), 1},
                              {QStringLiteral("38400"), 2},
                              {QStringLiteral("57600"), 3},
                              {QStringLiteral("115200"), 4}},
                             4);
    c.ipAddress = new QComboBox(page);
    build::Name(c.ipAddress, N(P, "IPADDRESS"), QStringLiteral("IP ADDRESS"));
    c.ipAddress->setEditable(true);
    WheelOnlyWhenFocused(c.ipAddress);
    build::AttachCaption(c.ipAddress, QStringLiteral("IP ADDRESS"));
    // The port number is kept as text of up to 31 characters and starts as 10001.
    c.portNumber = build::TextField(page, N(P, "PORTNUMBER"), QStringLiteral("PORT NUMBER"), 31);
    c.portNumber->setText(QStringLiteral("10001"));
    c.sensorId = build::TextField(page, N(P, "ID"), QStringLiteral("SENSOR ID"), 99);
    c.tryConnect = build::Button(page, N(P, "TRYTOCONNECT"), QStringLiteral("TRY TO CONNECT"));
    c.accept = build::Button(page, N(P, "ACCEPT"), QStringLiteral("ACCEPT"));
    c.changeBaud = build::Button(page, N(P, "CHANGEBAUDRATE"), QStringLiteral("CHANGE BAUDRATE"));
    c.genHwFile = build::Button(page, N(P, "GENHWFILE"), QStringLiteral("GENERATE HW FILE"));
    // Usable only after a successful identification of the sensor.
    for (QPushButton* b : {c.accept, c.changeBaud, c.genHwFile})
        b->setEnabled(false);
    // A read-only log that wraps at the widget width, so long lines need no horizontal scrolling.
    c.log = new QPlainTextEdit(page);
    build::Name(c.log, N(P, "LOG"), QStringLiteral("CONNECTION LOG"));
    c.log->setReadOnly(true);
    c.log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    build::AttachCaption(c.log, QStringLiteral("CONNECTION LOG"));

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(3);
    // The grid has four columns: captions in 0 and 2, controls in 1 and 3. A span of 3 lets a
    // single control fill the rest of its row.
    AddRow(grid, 0, 0, c.protocol, 3);
    // COM PORT and DEVICE share row 1, each with its own caption.
    AddRow(grid, 1, 0, c.comPort);
    AddRow(grid, 1, 2, c.serialDevice);
    AddRow(grid, 2, 0, c.baudRate, 3);
    AddRow(grid, 3, 0, c.ipAddress, 3);
    AddRow(grid, 4, 0, c.portNumber, 3);
    AddRow(grid, 5, 0, c.sensorId, 3);
    grid->addWidget(Separator(page), 6, 0, 1, 4);
    grid->addWidget(c.tryConnect, 7, 0, 1, 2);
    grid->addWidget(c.accept, 7, 2, 1, 2);
    grid->addWidget(c.changeBaud, 8, 0, 1, 2);
    grid->addWidget(c.genHwFile, 8, 2, 1, 2);
    // The log's caption goes on its own full-width row above the log rather than beside it.
    grid->addWidget(CaptionOf(c.log), 9, 0, 1, 4);
    grid->addWidget(c.log, 10, 0, 1, 4);
    // Row 10, the log, takes all spare height. Column 3 takes twice the spare width of column 1.
    grid->setRowStretch(10, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    return page;
}

QWidget* BuildParameterPage() {
    const char* P = "Param";
    QWidget* page = NewPage(P, QStringLiteral("Parameter"));
    ParameterPageUi& p = g_ui.param;
    // Ranges, ring items and initial values come from the parameter descriptors: the initial
    // values are the defaults of a parameter file without any key.
    const auto ring = [page, P](const char* role, std::size_t word) {
        // Each call looks up the descriptor of the given parameter word and builds the ring from
        // its label/value items. Page and P are captured by value.
        const WordDescriptor& d = DescriptorOfWord(word);
        build::RingItems items;
        for (const RingItem& item : d.ring)
            items.emplace_back(QString::fromLatin1(item.label), item.value);
        return build::Ring(page, N(P, role), QString::fromLatin1(d.key), items, d.defaultValue);
    };
    const auto numeric = [page, P](const char* role, std::size_t word) {
        const WordDescriptor& d = DescriptorOfWord(word);
        return build::Numeric(page, N(P, role), QString::fromLatin1(d.key), d.min, d.max,
                              d.defaultValue);
    };
    const WordDescriptor& power = DescriptorOfWord(kPwPower);
    // POWER is a slider rather than a ring or numeric field, so it is built here from the same
    // descriptor's range and default.
    p.power = new QSlider(Qt::Horizontal, page);
    build::Name(p.power, N(P, "POWER"), QStringLiteral("POWER"));
    p.power->setRange(power.min, power.max);
    p.power->setSingleStep(1);
    // A page step of 50 gives larger jumps for PageUp/PageDown or a click on the groove.
    p.power->setPageStep(50);
    p.power->setValue(power.defaultValue);
    WheelOnlyWhenFocused(p.power);
    build::AttachCaption(p.power, QStringLiteral("POWER"));
    // The operator may type the power here as well as set it with the slider.
    p.powerValue = build::Numeric(page, N(P, "POWERVALUE"), QStringLiteral("POWER value"),
                                  power.min, power.max, power.defaultValue);
    p.powerValue->setButtonSymbols(QAbstractSpinBox::NoButtons);
    p.powerValue->setAlignment(Qt::AlignRight);
    // Without keyboard tracking, the field emits valueChanged only when editing finishes, not for
    // each typed digit.
    p.powerValue->setKeyboardTracking(false);
    p.powerValue->setMaximumWidth(48);
    build::DetachCaption(p.powerValue);  // the slider's caption names it
    // The readout shows the slider's value as the slider's own digital display would.
    QObject::connect(p.power, &QSlider::valueChanged, p.powerValue, &QSpinBox::setValue);

    // The role strings become object names; the captions come from the descriptor keys.
    p.powerMode = ring("POWER_MODE", kPwPowerMode);
    p.dynWinLo = numeric("DYNWIN_LO", kPwDynWinLo);
    p.dynWinHi = numeric("DYNWIN_HI", kPwDynWinHi);
    p.ledMode = ring("LED_MODE", kPwLedMode);
    p.gain = ring("GAIN", kPwGain);
    p.average = numeric("AVERAGE", kPwAverage);
    p.integral = numeric("INTEGRAL", kPwIntegral);
    p.intlim = numeric("INTLIM", kPwIntlim);
    p.evalMode = ring("EVALUATION_MODE", kPwEvalMode);
    p.calcMode = ring("CALCULATION_MODE", kPwCalcMode);
    p.maxVecNo = numeric("MAX_VEC_NO", kPwMaxVecNo);
    p.digOutmode = ring("DIGITAL_OUTMODE", kPwDigOutmode);
    p.trigger = ring("TRIGGER", kPwTrigger);
    p.exteach = ring("EXTERN_TEACH", kPwExteach);

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(3);
    int row = 0;
    // Three columns: caption, control, and the POWER readout in column 2. The other rows span
    // columns 1 and 2.
    grid->addWidget(Heading(page, QStringLiteral("Transmitter and receiver")), row++, 0, 1, 3);
    grid->addWidget(CaptionOf(p.power), row, 0);
    grid->addWidget(p.power, row, 1);
    grid->addWidget(p.powerValue, row++, 2);
    // The order here is display order only; it does not change which parameter a control edits.
    for (QWidget* w : std::initializer_list<QWidget*>{p.powerMode, p.dynWinLo, p.dynWinHi,
                                                      p.ledMode, p.gain, p.average, p.integral}) {
        AddRow(grid, row++, 0, w, 2);
    }
    grid->addWidget(Separator(page), row++, 0, 1, 3);
    grid->addWidget(Heading(page, QStringLiteral("Evaluation and outputs")), row++, 0, 1, 3);
    for (QWidget* w : std::initializer_list<QWidget*>{p.evalMode, p.calcMode, p.maxVecNo, p.intlim,
                                                      p.digOutmode, p.trigger, p.exteach}) {
        AddRow(grid, row++, 0, w, 2);
    }
    // The stretch row after the last control keeps the rows packed at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* BuildGroupHoldPage() {
    const char* P = "GroupHold";
    QWidget* page = NewPage(P, QStringLiteral("Group/Hold"));
    GroupHoldPageUi& g = g_ui.groupHold;
    g.colorGroup = build::Switch(page, N(P, "COLOR_GROUP"), QStringLiteral("COLOR GROUP"));
    // The group table has one row per teach row, with the colour in column 1 and values starting
    // at 0.
    g.groupTable = build::Table(page, N(P, "GROUP_TABLE"), QStringLiteral("GROUP TABLE"),
                                kTeachRowCount, {QStringLiteral("GROUP"), QString()}, 1, 0);
    // The HOLD table has a FAIL row before the teach rows, so teach row r sits at table row r + 1
    // and values start at 10.
    QStringList holdRows{QStringLiteral("FAIL")};
    for (int r = 0; r < kTeachRowCount; ++r)
        holdRows << QString::number(r);
    g.holdTable =
        build::Table(page, N(P, "HOLD_TABLE"), QStringLiteral("HOLD TABLE"), kTeachRowCount + 1,
                     {QStringLiteral("HOLD"), QString()}, 1, 10, holdRows);
    SetRowColors(g.groupTable, 1, 0);
    // The colours start at table row 1, which leaves the FAIL row without a colour.
    SetRowColors(g.holdTable, 1, 1);
    for (QTableWidget* t : {g.groupTable, g.holdTable}) {
        t->setColumnWidth(0, 52);
        t->setColumnWidth(1, 22);
        // Stretching the last section gives the colour column any width left over.
        t->horizontalHeader()->setStretchLastSection(true);
    }
    g.resetGroup = build::Button(page, N(P, "RESET_GROUP"), QStringLiteral("RESET GROUP"));
    g.resetHold = build::Button(page, N(P, "RESET_HOLD"), QStringLiteral("RESET HOLD"));
    g.resetHoldValue =
        build::Numeric(page, N(P, "RESET_HOLD_VALUE"), QStringLiteral("RESET VALUE"), 0, 65535, 10);
    g.hold = build::Numeric(page, N(P, "HOLD"), QStringLiteral("HOLD"), 0, 65535, 10);
    g.hold->hide();  // kept for binding; the HOLD table is what the operator edits

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(3);
    grid->addWidget(g.colorGroup, 0, 0, 1, 2);
    grid->addWidget(CaptionOf(g.groupTable), 1, 0);
    grid->addWidget(CaptionOf(g.holdTable), 1, 1);
    grid->addWidget(g.groupTable, 2, 0);
    grid->addWidget(g.holdTable, 2, 1);
    grid->addWidget(g.resetGroup, 3, 0);
    auto* holdRow = new QHBoxLayout;
    holdRow->addWidget(CaptionOf(g.resetHoldValue));
    holdRow->addWidget(g.resetHoldValue, 1);
    grid->addLayout(holdRow, 3, 1);
    grid->addWidget(g.resetHold, 4, 1);
    grid->addWidget(g.hold, 4, 0);
    // The caption shares cell (4, 0) with the field, and both stay hidden. AttachCaption showed
    // the label, but the hide() above sent HideToParent and the follower hid it again.
    grid->addWidget(CaptionOf(g.hold), 4, 0);
    // Row 2 holds both tables and takes the spare height.
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* BuildTeachPage() {
    const char* P = "Teach";
    QWidget* page = NewPage(P, QStringLiteral("Teach"));
    TeachPageUi& t = g_ui.teach;
    // Every teach value cell starts at 1.
    QTableWidget* table =
        build::Table(page, N(P, "TEACH_TABLE"), QStringLiteral("TEACH TABLE"), kTeachRowCount,
                     {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("CTO"),
                      QStringLiteral("INT"), QStringLiteral("ITO"), QString()},
                     kTeachColorColumn, 1);
    SetRowColors(table, kTeachColorColumn, 0);
    // Value columns are 40 pixels wide and the colour column is 20.
    for (int c = 0; c < kTeachValueColumns; ++c)
        table->setColumnWidth(c, 40);
    table->setColumnWidth(kTeachColorColumn, 20);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The table is also published as g_ui.teachTable for code that reads it directly.
    g_ui.teachTable = table;

    t.rowNo = build::Numeric(page, N(P, "NO"), QStringLiteral("No.:"), 0, 63, 0);
    t.autoInc = build::Switch(page, N(P, "AUTOINC"), QStringLiteral("AUTO INC"));
    t.teachDataTo = build::Button(page, N(P, "TEACH_DATA_TO"), QStringLiteral("TEACH DATA TO"));
    t.resetTable = build::Button(page, N(P, "RESET"), QStringLiteral("RESET"));
    t.teachMeanVal =
        build::Button(page, N(P, "TEACH_MEAN_VALUES"), QStringLiteral("TEACH MEAN VALUES"));
    t.teachRecVal =
        build::Button(page, N(P, "TEACH_REC_VALUES"), QStringLiteral("TEACH REC. VALUES"));

    // A red-text label with no caption that starts empty, so nothing shows until text is set.
    t.overlaps = new QLabel(page);
    build::Name(t.overlaps, N(P, "OVERLAPS"), QStringLiteral("OVERLAPPING ROWS"));
    t.overlaps->setWordWrap(true);
    t.overlaps->setStyleSheet(QStringLiteral("color: #c00000;"));
    t.replay = build::Button(page, N(P, "REPLAY"), QStringLiteral("REPLAY"));
    t.replayClear = build::Button(page, N(P, "REPLAY_CLEAR"), QStringLiteral("CLEAR REPLAY"));
    // CLEAR REPLAY starts disabled, and the summary and replay table below also start hidden.
    t.replayClear->setEnabled(false);
    t.replaySummary = new QLabel(page);
    build::Name(t.replaySummary, N(P, "REPLAY_SUMMARY"), QStringLiteral("REPLAY RESULT"));
    t.replaySummary->setWordWrap(true);
    // Built directly rather than with build::Table: it starts with no rows, has no numeric
    // delegate and is not editable.
    t.replayTable = new QTableWidget(0, kReplayColumns, page);
    build::Name(t.replayTable, N(P, "REPLAY_TABLE"), QStringLiteral("REPLAY TABLE"));
    t.replayTable->setHorizontalHeaderLabels(
        {QStringLiteral("ROW"), QStringLiteral("BEFORE"), QStringLiteral("AFTER")});
    t.replayTable->verticalHeader()->setVisible(false);
    t.replayTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t.replayTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table is fixed at 110 pixels tall, whatever its row count.
    t.replayTable->setFixedHeight(110);
    t.replaySummary->setVisible(false);
    t.replayTable->setVisible(false);
    t.statistics = build::Button(page, N(P, "STATISTICS"), QStringLiteral("STATISTICS"));

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(3);
    // The table spans all four columns in row 0, which is the row given the stretch.
    grid->addWidget(table, 0, 0, 1, 4);
    grid->addWidget(t.overlaps, 1, 0, 1, 4);
    grid->addWidget(CaptionOf(t.rowNo), 2, 0);
    grid->addWidget(t.rowNo, 2, 1);
    grid->addWidget(t.autoInc, 2, 2);
    grid->addWidget(t.teachDataTo, 3, 0, 1, 2);
    grid->addWidget(t.resetTable, 3, 2, 1, 2);
    grid->addWidget(t.teachMeanVal, 4, 0, 1, 2);
    grid->addWidget(t.teachRecVal, 4, 2, 1, 2);
    grid->addWidget(t.replay, 5, 0, 1, 2);
    grid->addWidget(t.replayClear, 5, 2, 1, 2);
    grid->addWidget(t.statistics, 6, 0, 1, 2);
    grid->addWidget(t.replaySummary, 7, 0, 1, 4);
    grid->addWidget(t.replayTable, 8, 0, 1, 4);
    // Detached after the grid is filled. The caption was never put into the grid, so deleting it
    // removes nothing from the layout.
    build::DetachCaption(table);  // the page title names the table
    grid->setRowStretch(0, 1);
    return page;
}

QWidget* BuildRecorderPage() {
    const char* P = "Recorder";
    QWidget* page = NewPage(P, QStringLiteral("Recorder"));
    RecorderPageUi& r = g_ui.recorder;
    r.selectFile = build::Button(page, N(P, "SELECT_FILE"), QStringLiteral("SELECT FILE"));
    r.filePath = build::TextField(page, N(P, "FILE"), QStringLiteral("RECORD FILE"), 259, true);
    // Shows what the operator typed on the connection page, which the record file's PANEL ID
    // line takes: the operator sees before a recording what its header will name.
    r.sensorId = build::TextField(page, N(P, "ID"), QStringLiteral("SENSOR ID"), 99, true);
    r.sensorId->setToolTip(QStringLiteral("Typed on the Connection page; written as PANEL ID"));
    // Values 0..3 follow the listed order; the ring starts at 0, FIXED NUMBER.
    r.mode = build::Ring(page, N(P, "MODE"), QStringLiteral("RECORD MODE"),
                         {{QStringLiteral("FIXED NUMBER"), 0},
                          {QStringLiteral("CONTINUOUS"), 1},
                          {QStringLiteral("MANUAL"), 2},
                          {QStringLiteral("TRIGGERED"), 3}},
                         0);
    // The interval runs from 0 to 86400 seconds with two decimals, starts at 1.0 and steps by
    // 0.25.
    r.interval = build::NumericDouble(page, N(P, "INTERVAL"), QStringLiteral("INTERVAL [s]"), 0.0,
                                      86400.0, 1.0, 2);
    r.interval->setSingleStep(0.25);
    r.values = build::Numeric(page, N(P, "VALUES"), QStringLiteral("VALUES"), 0, 65535, 100);
    r.days = build::Display(page, N(P, "DAYS"), QStringLiteral("DAYS"));
    r.hours = build::Display(page, N(P, "HOURS"), QStringLiteral("HOURS"));
    r.minutes = build::Display(page, N(P, "MINUTES"), QStringLiteral("MIN"));
    r.seconds = build::DisplayDouble(page, N(P, "SECONDS"), QStringLiteral("SEC"), 2);
    // The record-time displays start at 1 min 40 s, which is 100 values at 1 s each and matches
    // VALUES 100 with INTERVAL 1.0.
    r.minutes->setValue(1);
    r.seconds->setValue(40.0);  // 100 values at 1 s
    r.recordedValues = build::Display(page, N(P, "RECORDED"), QStringLiteral("RECORDED VALUES"));
    r.remaining = build::Display(page, N(P, "REMAINING"), QStringLiteral("REMAINING"));
    // REMAINING starts at 100, the same as the VALUES count.
    r.remaining->setValue(100);
    // Zero decimals, so the frame count shows as a whole number up to 9999999.
    r.frameCounter = build::DisplayDouble(page, N(P, "FRAMES"), QStringLiteral("FRAMES"), 0);
    // Narrowed from DisplayDouble's default maximum of 9999999 to 60, since this field holds only
    // the seconds part of the split time.
    r.seconds->setMaximum(60.0);
    r.start = build::Button(page, N(P, "START"), QStringLiteral("START"));
    r.stop = build::Button(page, N(P, "STOP"), QStringLiteral("STOP"));
    r.startTrig = build::Button(page, N(P, "START_TRIG"), QStringLiteral("START TRIG"));
    r.manual = build::Button(page, N(P, "MANUAL"), QStringLiteral("MANUAL"));

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(3);
    int row = 0;
    grid->addWidget(r.selectFile, row++, 0, 1, 4);
    // The file path's caption takes its own row above the path, which spans all four columns.
    grid->addWidget(CaptionOf(r.filePath), row++, 0, 1, 4);
    grid->addWidget(r.filePath, row++, 0, 1, 4);
    AddRow(grid, row++, 0, r.sensorId, 3);
    grid->addWidget(Separator(page), row++, 0, 1, 4);
    AddRow(grid, row++, 0, r.mode, 3);
    AddRow(grid, row++, 0, r.interval, 3);
    AddRow(grid, row++, 0, r.values, 3);
    r.recordTimeHeading = Heading(page, QStringLiteral("RECORD TIME"));
    grid->addWidget(r.recordTimeHeading, row++, 0, 1, 4);
    int col = 0;
    // Days, hours, minutes and seconds take columns 0..3, each with its caption above. AddStacked
    // uses two grid rows, hence the row += 2 below.
    for (QWidget* w : std::initializer_list<QWidget*>{r.days, r.hours, r.minutes, r.seconds}) {
        AddStacked(grid, row, col++, w);
    }
    row += 2;
    grid->addWidget(Separator(page), row++, 0, 1, 4);
    AddRow(grid, row++, 0, r.recordedValues, 3);
    AddRow(grid, row++, 0, r.remaining, 3);
    AddRow(grid, row++, 0, r.frameCounter, 3);
    // START/STOP and START TRIG/MANUAL fill two rows with two columns each.
    grid->addWidget(r.start, row, 0, 1, 2);
    grid->addWidget(r.stop, row++, 2, 1, 2);
    grid->addWidget(r.startTrig, row, 0, 1, 2);
    grid->addWidget(r.manual, row++, 2, 1, 2);
    grid->setRowStretch(row, 1);
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    // What a record mode hides keeps its place, so the page does not move under the operator's
    // eyes when the mode changes.
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    return page;
}

QWidget* BuildCalibrationPage() {
    const char* P = "Calib";
    QWidget* page = NewPage(P, QStringLiteral("Calibration"));
    CalibrationPageUi& c = g_ui.calib;
    // The frame is the parent of the calibration controls. Their captions are parented to the
    // control's parent, so they land in the frame too.
    c.decoration = new QFrame(page);
    build::Name(c.decoration, N(P, "DECORATION"), QStringLiteral("WHITE CALIBRATION"));
    c.decoration->setFrameShape(QFrame::StyledPanel);
    c.decoration->setFrameShadow(QFrame::Raised);
    // d is shorthand for the frame, used as the parent below.
    QWidget* d = c.decoration;
    // The CF values range from 0 to 4096 and start at 1024; SET VALUE and MAX DELTA range from 0
    // to 4095.
    c.cfRed = build::Numeric(d, N(P, "CF_RED"), QStringLiteral("CF RED"), 0, 4096, 1024);
    c.cfGreen = build::Numeric(d, N(P, "CF_GREEN"), QStringLiteral("CF GREEN"), 0, 4096, 1024);
    c.cfBlue = build::Numeric(d, N(P, "CF_BLUE"), QStringLiteral("CF BLUE"), 0, 4096, 1024);
    c.setValue = build::Numeric(d, N(P, "SET_VALUE"), QStringLiteral("SET VALUE"), 0, 4095, 2000);
    c.maxDelta = build::Numeric(d, N(P, "MAX_DELTA"), QStringLiteral("MAX DELTA"), 0, 4095, 200);
    c.rawRed = build::Display(d, N(P, "RAW_RED"), QStringLiteral("RAW RED"));
    c.rawGreen = build::Display(d, N(P, "RAW_GREEN"), QStringLiteral("RAW GREEN"));
    c.rawBlue = build::Display(d, N(P, "RAW_BLUE"), QStringLiteral("RAW BLUE"));
    c.rawDelta = build::Display(d, N(P, "RAW_DELTA"), QStringLiteral("RAW DELTA"));
    // The bars have one-letter captions, placed below each bar in the bars grid.
    c.rawBarRed = build::Bar(d, N(P, "RAW_BAR_RED"), QStringLiteral("R"), 0xFF0000);
    c.rawBarGreen = build::Bar(d, N(P, "RAW_BAR_GREEN"), QStringLiteral("G"), 0x00FF00);
    c.rawBarBlue = build::Bar(d, N(P, "RAW_BAR_BLUE"), QStringLiteral("B"), 0x0000FF);
    c.barRed = build::Bar(d, N(P, "BAR_RED"), QStringLiteral("R"), 0xFF0000);
    c.barGreen = build::Bar(d, N(P, "BAR_GREEN"), QStringLiteral("G"), 0x00FF00);
    c.barBlue = build::Bar(d, N(P, "BAR_BLUE"), QStringLiteral("B"), 0x0000FF);
    // The four buttons belong to the page, outside the frame.
    c.sendCF = build::Button(page, N(P, "SEND_CF"), QStringLiteral("SEND CF"));
    c.getCF = build::Button(page, N(P, "GET_CF"), QStringLiteral("GET CF"));
    c.calcCF = build::Button(page, N(P, "CALCULATE_CF"), QStringLiteral("CALCULATE CF"));
    c.selfCal =
        build::Button(page, N(P, "SELF_CALIBRATION"), QStringLiteral("START SELF CALIBRATION"));

    // This is the layout inside the frame; the outer page layout is built last.
    auto* grid = new QGridLayout(d);
    grid->setVerticalSpacing(2);
    grid->addWidget(Heading(d, QStringLiteral("CALIBRATION FACTORS")), 0, 0, 1, 3);
    AddStacked(grid, 1, 0, c.cfRed);
    AddStacked(grid, 1, 1, c.cfGreen);
    AddStacked(grid, 1, 2, c.cfBlue);
    AddStacked(grid, 3, 0, c.setValue);
    AddStacked(grid, 3, 1, c.maxDelta);
    grid->addWidget(Separator(d), 5, 0, 1, 3);

    // Raw values: bars with their numbers beneath; calibrated bars beside them.
    auto* bars = new QGridLayout;
    // All six bars share one grid: raw in columns 0..2, calibrated in 4..6, with column 3 left
    // empty as a gap at least 12 pixels wide.
    bars->setVerticalSpacing(1);
    bars->addWidget(Heading(d, QStringLiteral("RAW DATA")), 0, 0, 1, 3);
    bars->addWidget(Heading(d, QStringLiteral("CALIBRATED")), 0, 4, 1, 3);
    const std::array<QProgressBar*, 3> raw = {c.rawBarRed, c.rawBarGreen, c.rawBarBlue};
    const std::array<QProgressBar*, 3> cal = {c.barRed, c.barGreen, c.barBlue};
    // Row 1 holds the bars and row 2 their captions, each centred in its column.
    for (int i = 0; i < 3; ++i) {
        bars->addWidget(raw[static_cast<std::size_t>(i)], 1, i, Qt::AlignHCenter);
        bars->addWidget(CaptionOf(raw[static_cast<std::size_t>(i)]), 2, i, Qt::AlignHCenter);
        bars->addWidget(cal[static_cast<std::size_t>(i)], 1, 4 + i, Qt::AlignHCenter);
        bars->addWidget(CaptionOf(cal[static_cast<std::size_t>(i)]), 2, 4 + i, Qt::AlignHCenter);
    }
    for (QProgressBar* b :
         {c.rawBarRed, c.rawBarGreen, c.rawBarBlue, c.barRed, c.barGreen, c.barBlue}) {
        // Each bar is fixed at 18 pixels wide and at least 50 high. Row 1 of the bars grid
        // stretches, so the bars grow in height only.
        b->setFixedWidth(18);
        b->setMinimumHeight(50);
    }
    bars->setColumnMinimumWidth(3, 12);
    bars->setRowStretch(1, 1);
    grid->addLayout(bars, 6, 0, 1, 3);
    // Row 6, the bars, takes the frame's spare height. The numeric raw readouts follow in rows
    // 7..10.
    grid->setRowStretch(6, 1);
    AddStacked(grid, 7, 0, c.rawRed);
    AddStacked(grid, 7, 1, c.rawGreen);
    AddStacked(grid, 7, 2, c.rawBlue);
    AddStacked(grid, 9, 0, c.rawDelta);

    auto* outer = new QGridLayout(page);
    outer->setVerticalSpacing(3);
    outer->addWidget(c.decoration, 0, 0, 1, 2);
    outer->addWidget(c.sendCF, 1, 0);
    outer->addWidget(c.getCF, 1, 1);
    outer->addWidget(c.calcCF, 2, 0, 1, 2);
    outer->addWidget(c.selfCal, 3, 0, 1, 2);
    // The frame takes the page's spare height, which keeps the buttons packed below it.
    outer->setRowStretch(0, 1);
    return page;
}

QWidget* BuildAttributesPage() {
    const char* P = "Attr";
    QWidget* page = NewPage(P, QStringLiteral("Attributes"));
    AttributesPageUi& a = g_ui.attr;
    a.colorMode =
        build::Switch(page, N(P, "COLOR_MODE"), QStringLiteral("SET COLORS AUTOMATICALLY"));
    a.row = build::Numeric(page, N(P, "ROW"), QStringLiteral("ROW"), 0, 63, 0);
    a.color = new QComboBox(page);
    build::Name(a.color, N(P, "COLOR"), QStringLiteral("COLOR"));
    WheelOnlyWhenFocused(a.color);
    // The first fifteen entries equal DefaultRowColor's table in the same order, so every default
    // row colour can be picked; five more colours follow.
    const std::pair<const char*, std::uint32_t> colors[] = {
        {"Red", 0xFF0000},   {"Light green", 0x80FF00}, {"Blue", 0x0000FF},
        {"Black", 0x000000}, {"Pink", 0xFF80C0},        {"Yellow", 0xFFFF00},
        {"Olive", 0x808000}, {"Purple", 0x800080},      {"Light cyan", 0x80FFFF},
        {"Rose", 0xFF0080},  {"Indigo", 0x400080},      {"Magenta", 0xFF00FF},
        {"Green", 0x008000}, {"Teal", 0x408080},        {"Maroon", 0x800000},
        {"White", 0xFFFFFF}, {"Grey", 0x808080},        {"Orange", 0xFF8000},
        {"Cyan", 0x00FFFF},  {"Light grey", 0xE0E0E0}};
    for (const auto& [name, rgb] : colors) {
        QPixmap swatch(12, 12);
        swatch.fill(ColorFromRgb(rgb));
        // The item data is the 0xRRGGBB value as an int, and the icon is a 12 by 12 swatch of the
        // same colour.
        a.color->addItem(QIcon(swatch), QString::fromUtf8(name), static_cast<int>(rgb));
    }
    build::AttachCaption(a.color, QStringLiteral("COLOR"));
    a.setRowColor = build::Button(page, N(P, "SET"), QStringLiteral("SET"));
    a.save = build::Button(page, N(P, "SAVE"), QStringLiteral("SAVE"));
    a.load = build::Button(page, N(P, "LOAD"), QStringLiteral("LOAD"));
    a.reset = build::Button(page, N(P, "RESET"), QStringLiteral("RESET"));
    a.table = build::Table(page, N(P, "TABLE"), QStringLiteral("TABLE ATTRIBUTES"), kTeachRowCount,
                           {QStringLiteral("ROW SPECIFICATION"), QString()}, 1, 0);
    SetRowColors(a.table, 1, 0);
    for (int r = 0; r < kTeachRowCount; ++r) {
        // Column 0 holds free text, not a number.
        a.table->item(r, 0)->setData(Qt::EditRole, QString());
        a.table->item(r, 0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // This column delegate takes precedence over the numeric one that build::Table set for every
    // column, which would accept only numbers here.
    a.table->setItemDelegateForColumn(0, new RowSpecificationDelegate(a.table));
    // Column 0 stretches to fill the width while the colour column stays 22 pixels.
    a.table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    a.table->setColumnWidth(1, 22);
    a.temperature = build::Display(page, N(P, "TEMP"), QStringLiteral("TEMPERATURE"));

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(3);
    // The switch spans the whole row; the ROW field and the SET button share row 1.
    grid->addWidget(a.colorMode, 0, 0, 1, 4);
    AddRow(grid, 1, 0, a.row);
    grid->addWidget(a.setRowColor, 1, 2, 1, 2);
    AddRow(grid, 2, 0, a.color, 3);
    grid->addWidget(a.table, 3, 0, 1, 4);
    // The table sits in the grid without its caption, which is removed here.
    build::DetachCaption(a.table);
    grid->addWidget(a.save, 4, 0, 1, 2);
    grid->addWidget(a.load, 4, 2, 1, 2);
    grid->addWidget(a.reset, 5, 0, 1, 2);
    grid->addWidget(Separator(page), 6, 0, 1, 4);
    AddRow(grid, 7, 0, a.temperature, 3);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* BuildScopePage() {
    const char* P = "Scope";
    QWidget* page = NewPage(P, QStringLiteral("Scope"));
    ScopePageUi& s = g_ui.scopeSet;
    s.getCycleTime = build::Button(page, N(P, "GET_CYCLE_TIME"), QStringLiteral("GET CYCLE TIME"));
    // Cycle time shows two decimals and the scan frequency none.
    s.cycleTime =
        build::DisplayDouble(page, N(P, "CYCLE_TIME"), QStringLiteral("CYCLE TIME [ms]"), 2);
    s.scanFreq =
        build::DisplayDouble(page, N(P, "SCAN_FREQ"), QStringLiteral("SCAN FREQ. [Hz]"), 0);
    // Ranges, ring items and initial values come from the scan settings' descriptors, which
    // kolvex-cli scan checks its options against.
    const auto ring = [page, P](const char* role, std::uint16_t DodidSettings::*setting) {
        // Each lambda takes a pointer to a DodidSettings member and looks up that setting's
        // descriptor, so the control's caption, range, items and default all come from it.
        const ScanSettingDescriptor& d = DescriptorOfScanSetting(setting);
        build::RingItems items;
        for (const ScanSettingItem& item : d.items)
            items.emplace_back(QString::fromLatin1(item.label), item.value);
        return build::Ring(page, N(P, role), QString::fromLatin1(d.caption), items, d.defaultValue);
    };
    const auto numeric = [page, P](const char* role, std::uint16_t DodidSettings::*setting) {
        const ScanSettingDescriptor& d = DescriptorOfScanSetting(setting);
        return build::Numeric(page, N(P, role), QString::fromLatin1(d.caption), d.min, d.max,
                              d.defaultValue);
    };
    s.triggerMode = ring("TRIGGER_MODE", &DodidSettings::triggerMode);
    s.recSignal = ring("REC_SIGNAL", &DodidSettings::recSignal);
    s.preTrig = numeric("PRE_TRIGGER", &DodidSettings::preTrigger);
    s.triggerLevel = numeric("TRIGGER_LEVEL", &DodidSettings::triggerLevel);
    s.scanRate = numeric("SCAN_RATE", &DodidSettings::scanRate);
    s.scan = build::Button(page, N(P, "SCAN"), QStringLiteral("SCAN"));
    s.breakScan = build::Button(page, N(P, "BREAK"), QStringLiteral("BREAK"));
    s.print = build::Button(page, N(P, "PRINT"), QStringLiteral("PRINT"));
    s.comment = new QPlainTextEdit(page);
    build::Name(s.comment, N(P, "COMMENT"), QStringLiteral("COMMENT"));
    build::AttachCaption(s.comment, QStringLiteral("COMMENT"));

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(3);
    int row = 0;
    grid->addWidget(s.getCycleTime, row++, 0, 1, 2);
    AddRow(grid, row++, 0, s.cycleTime);
    AddRow(grid, row++, 0, s.scanFreq);
    grid->addWidget(Separator(page), row++, 0, 1, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{s.triggerMode, s.recSignal, s.preTrig,
                                                      s.triggerLevel, s.scanRate}) {
        AddRow(grid, row++, 0, w);
    }
    grid->addWidget(s.scan, row, 0);
    grid->addWidget(s.breakScan, row++, 1);
    grid->addWidget(Separator(page), row++, 0, 1, 2);
    // COMMENT's caption takes its own row above the text box, and the text box row takes the spare
    // height.
    grid->addWidget(CaptionOf(s.comment), row++, 0, 1, 2);
    grid->addWidget(s.comment, row, 0, 1, 2);
    grid->setRowStretch(row++, 1);
    // PRINT sits below the comment box, at the bottom of the page.
    grid->addWidget(s.print, row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* BuildOffsetPage() {
    const char* P = "Offset";
    QWidget* page = NewPage(P, QStringLiteral("Offset"));
    OffsetPageUi& o = g_ui.offset;
    // Editable offsets range from 0 to 65535 and start at 0; the DISP fields below only show
    // values.
    o.editRed = build::Numeric(page, N(P, "EDIT_RED"), QStringLiteral("RED"), 0, 65535, 0);
    o.editGreen = build::Numeric(page, N(P, "EDIT_GREEN"), QStringLiteral("GREEN"), 0, 65535, 0);
    o.editBlue = build::Numeric(page, N(P, "EDIT_BLUE"), QStringLiteral("BLUE"), 0, 65535, 0);
    o.dispRed = build::Display(page, N(P, "DISP_RED"), QStringLiteral("RED"));
    o.dispGreen = build::Display(page, N(P, "DISP_GREEN"), QStringLiteral("GREEN"));
    o.dispBlue = build::Display(page, N(P, "DISP_BLUE"), QStringLiteral("BLUE"));
    o.send = build::Button(page, N(P, "SEND"), QStringLiteral("SEND OFFSET"));
    o.get = build::Button(page, N(P, "GET"), QStringLiteral("GET OFFSET"));
    o.calc = build::Button(page, N(P, "CALCULATE"), QStringLiteral("CALCULATE OFFSET"));
    o.close = build::Button(page, N(P, "CLOSE"), QStringLiteral("CLOSE"));

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(3);
    grid->addWidget(Heading(page, QStringLiteral("OFFSET VALUES")), 0, 0, 1, 3);
    AddStacked(grid, 1, 0, o.editRed);
    AddStacked(grid, 1, 1, o.editGreen);
    AddStacked(grid, 1, 2, o.editBlue);
    grid->addWidget(Heading(page, QStringLiteral("DETECTED OFFSETS")), 3, 0, 1, 3);
    AddStacked(grid, 4, 0, o.dispRed);
    AddStacked(grid, 4, 1, o.dispGreen);
    AddStacked(grid, 4, 2, o.dispBlue);
    grid->addWidget(Separator(page), 6, 0, 1, 3);
    grid->addWidget(o.send, 7, 0, 1, 3);
    grid->addWidget(o.get, 8, 0, 1, 3);
    grid->addWidget(o.calc, 9, 0, 1, 3);
    // The empty row 10 stretches, which keeps CLOSE at the bottom.
    grid->setRowStretch(10, 1);
    grid->addWidget(o.close, 11, 0, 1, 3);
    return page;
}
