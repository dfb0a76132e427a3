#include "Panels.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "AppState.h"
#include "Build.h"
#include "Controls.h"
#include "HistoryCombo.h"
#include "Internal.h"
#include "PasswordField.h"
#include "Wait.h"

UiRecords g_ui;

namespace {

// The memory-target and parameter-set selectors: the chosen one lit like a lamp, the others
// plain; a dimmed selector keeps its lamp, pale.
const QString kSelectorStyle = QStringLiteral(
    "QPushButton { background-color: #e4e4e4; color: #202020; border: 1px solid #909090;"
    " border-radius: 2px; padding: 1px 3px; }"
    "QPushButton:checked { background-color: #30d020; color: #000000; font-weight: bold;"
    " border: 1px solid #106010; }"
    "QPushButton:disabled { color: #909090; }"
    "QPushButton:checked:disabled { background-color: #a8e0a0; }");

// The logo area's texts: position in the panel, point size.
struct LogoText {
    const char* text;
    int left;
    int top;
    int pointSize;
};
constexpr LogoText kLogoTitle = {"KOLVEX-Dodid V1.1", 323, 29, 19};
constexpr LogoText kLogoMaker = {"Brivane GmbH", 15, 6, 11};
// The maker's contact lines are placeholders that cannot reach anybody: a number of zeros
// and a name under the reserved ".example" domain.
constexpr LogoText kLogoPhone = {"Tel. +00 (0) 0000 0000-0", 15, 22, 11};
constexpr LogoText kLogoWeb = {"www.brivane-sensors.example", 15, 36, 11};
// Room beside a selector's text: its padding (3 px each side), border (1 px each side) and a
// pixel each side to spare.
constexpr int kSelectorTextMargin = 10;
// Left edge of the command buttons in the top band: right of the logo texts.
constexpr int kCommandLeft = 540;
constexpr int kTopBandHeight = 63;
// Width the tab control needs beyond its tab bar's: its frame, and a little to spare.
constexpr int kTabBarSlack = 8;

QLabel* MakeLogoText(QWidget* band, const LogoText& t, const QString& role) {
    auto* label = new QLabel(QString::fromUtf8(t.text), band);
    build::Name(label, QStringLiteral("MAINP.Logo.") + role, QString::fromUtf8(t.text));
    // The system's dialog font, so the logo texts match the rest of the desktop.
    QFont f = QApplication::font();
    f.setPointSize(t.pointSize);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ColorFromRgb(0xFFFFFF));
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    label->adjustSize();
    label->move(t.left, t.top);
    return label;
}

QString FindLogoFile() {
    // The picture is loaded by its relative name; the program's own directory comes first so
    // that the picture shipped beside the executable is found from any working directory,
    // then the data folder of an installed program (bin/../share/kolvex-dodid).
    const QString name = QStringLiteral("logoBV.bmp");
    const QDir programDir(QCoreApplication::applicationDirPath());
    for (const QString& path :
         {programDir.filePath(name),
          programDir.filePath(QStringLiteral("../share/kolvex-dodid/") + name)}) {
        if (QFile::exists(path)) return QDir::cleanPath(path);
    }
    return name;
}

QWidget* BuildTopBand(QWidget* mainp, const QFont& font) {
    auto* band = new QFrame(mainp);
    build::Name(band, QStringLiteral("MAINP.Logo.Decoration"), QStringLiteral("Logo area"));
    band->setFixedHeight(kTopBandHeight);
    SetBackgroundColor(band, kLogoDecorationColor);
    g_ui.main.logoDecoration = band;

    g_ui.main.logoTitle = MakeLogoText(band, kLogoTitle, QStringLiteral("Title"));
    g_ui.main.logoMaker = MakeLogoText(band, kLogoMaker, QStringLiteral("Maker"));
    g_ui.main.logoPhone = MakeLogoText(band, kLogoPhone, QStringLiteral("Phone"));
    g_ui.main.logoWeb = MakeLogoText(band, kLogoWeb, QStringLiteral("Web"));

    auto* picture = new QLabel(band);
    build::Name(picture, QStringLiteral("MAINP.Logo.Picture"), QStringLiteral("Logo"));
    picture->move(325, 6);
    QPixmap pixmap(FindLogoFile());  // a missing picture leaves the control empty
    if (!pixmap.isNull()) {
        picture->setPixmap(pixmap);
        picture->resize(pixmap.size());
    }
    picture->setVisible(true);
    g_ui.main.logoPicture = picture;

    // Command buttons on the right of the band, clear of the title.
    const QRect title = g_ui.main.logoTitle->geometry();
    const int commandLeft = qMax(kCommandLeft, title.x() + title.width() + 6);
    // Never wider than the size the window is restored to (a right double click).
    band->setMinimumWidth(qMin(commandLeft + 220, kMainWidth));
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(commandLeft, 4, 4, 4);
    layout->addStretch(1);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(3);
    layout->addLayout(grid);

    MainUi& m = g_ui.main;
    m.send = build::Button(band, QStringLiteral("MAINP.SEND"), QStringLiteral("SEND"));
    m.get = build::Button(band, QStringLiteral("MAINP.GET"), QStringLiteral("GET"));
    m.go = build::Button(band, QStringLiteral("MAINP.GO"), QStringLiteral("GO"));
    m.stop = build::Button(band, QStringLiteral("MAINP.STOP"), QStringLiteral("STOP"));
    // Shortcut objects of their own: a button's own shortcut is replaced whenever its caption
    // changes (SEND's caption shows unsent work), a QShortcut stays. A dimmed button ignores
    // its key, as it ignores a click.
    const std::pair<QPushButton*, Qt::Key> keys[] = {
        {m.send, Qt::Key_F9}, {m.get, Qt::Key_F10}, {m.go, Qt::Key_F11}, {m.stop, Qt::Key_F12}};
    for (const auto& entry : keys) {
        QPushButton* const button = entry.first;
        const Qt::Key key = entry.second;
        auto* shortcut = new QShortcut(QKeySequence(key), button);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled() && button->isVisible()) button->click();
        });
        button->setToolTip(QKeySequence(key).toString());
    }

    m.memRam = build::SelectButton(band, QStringLiteral("MAINP.RAM"), QStringLiteral("RAM"));
    m.memEeprom =
        build::SelectButton(band, QStringLiteral("MAINP.EEPROM"), QStringLiteral("EEPROM"));
    m.memFile = build::SelectButton(band, QStringLiteral("MAINP.FILE"), QStringLiteral("FILE"));
    m.memRam->setChecked(true);  // memory target RAM at start
    m.paraSet0 = build::SelectButton(band, QStringLiteral("MAINP.SET0"), QStringLiteral("SET 0"));
    m.paraSet1 = build::SelectButton(band, QStringLiteral("MAINP.SET1"), QStringLiteral("SET 1"));
    m.paraSet0->setChecked(true);  // parameter set 0 at start
    // One exclusive group each, so that every way of checking a selector (a click, a key, an
    // accessibility action, setChecked) leaves exactly one of it checked.
    auto* memoryGroup = new QButtonGroup(band);
    memoryGroup->setObjectName(QStringLiteral("MAINP.MEMORY"));
    for (QPushButton* b : {m.memRam, m.memEeprom, m.memFile})
        memoryGroup->addButton(b);
    auto* setGroup = new QButtonGroup(band);
    setGroup->setObjectName(QStringLiteral("MAINP.PARASET"));
    for (QPushButton* b : {m.paraSet0, m.paraSet1})
        setGroup->addButton(b);

    int col = 0;
    for (QPushButton* b : {m.send, m.get, m.go, m.stop}) {
        b->setMinimumWidth(40);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        grid->addWidget(b, 0, col++);
    }
    auto* selectors = new QHBoxLayout;
    selectors->setSpacing(2);
    for (QPushButton* b : {m.memRam, m.memEeprom, m.memFile})
        selectors->addWidget(b);
    selectors->addSpacing(6);
    for (QPushButton* b : {m.paraSet0, m.paraSet1})
        selectors->addWidget(b);
    QFont selectorFont = font;
    selectorFont.setPointSize(7);
    // The chosen selector's text is bold, and wider: every selector has room for that.
    QFont chosenFont = selectorFont;
    chosenFont.setBold(true);
    for (QPushButton* b : {m.memRam, m.memEeprom, m.memFile, m.paraSet0, m.paraSet1}) {
        // SEND writes to the chosen target: it is lit, not a shade darker than the others.
        b->setStyleSheet(kSelectorStyle);
        b->setFont(selectorFont);
        b->setMinimumWidth(QFontMetrics(chosenFont).horizontalAdvance(b->text()) +
                           kSelectorTextMargin);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    grid->addLayout(selectors, 1, 0, 1, 4);
    return band;
}

// Short tab texts so that every page's tab fits the tab control at the window's base size;
// the tooltips give the full names.
const char* const kPageTabs[kMainPageCount] = {"Link",  "Param", "Grp/Hold", "Teach", "Rec",
                                               "Calib", "Attr",  "Scope",    "Offset"};
const char* const kPageTitles[kMainPageCount] = {"Connection",
                                                 "Parameters",
                                                 "Group and hold tables",
                                                 "Teach table",
                                                 "Data recorder",
                                                 "White calibration",
                                                 "Table attributes and temperature",
                                                 "Scope settings",
                                                 "Offset compensation"};

// A page or panel inside a scroll area of its own: on a small screen the window shrinks below
// what the page needs, and every control stays reachable by scrolling. With room enough, the
// content fills the area and no scroll bar shows.
QScrollArea* Scrolled(QWidget* content) {
    auto* scroll = new QScrollArea;
    build::Name(scroll, content->objectName() + QStringLiteral(".Scroll"),
                content->accessibleName());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    return scroll;
}

bool BuildMainPanel() {
    auto* mainp = new QWidget(nullptr, Qt::Window);
    build::Name(mainp, QStringLiteral("MAINP"), QString::fromUtf8(kProgramTitle));
    QFont font = QApplication::font();
    font.setPointSize(build::kPanelPointSize);
    mainp->setFont(font);
    g_ui.mainp = mainp;

    auto* outer = new QVBoxLayout(mainp);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(BuildTopBand(mainp, font));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(2, 2, 2, 2);
    body->setSpacing(3);
    outer->addLayout(body, 1);

    auto* tab = new QTabWidget(mainp);
    build::Name(tab, QStringLiteral("MAINP.Tab"), QStringLiteral("Main tab"));
    tab->setUsesScrollButtons(true);
    tab->setElideMode(Qt::ElideNone);
    tab->setDocumentMode(false);
    tab->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 2px 4px; font-size: 7pt; }"));
    g_ui.main.tab = tab;
    QWidget* (*const builders[kMainPageCount])() = {
        BuildConnectionPage, BuildParameterPage, BuildGroupHoldPage,
        BuildTeachPage,      BuildRecorderPage,  BuildCalibrationPage,
        BuildAttributesPage, BuildScopePage,     BuildOffsetPage};
    for (int p = 0; p < kMainPageCount; ++p) {
        QWidget* page = builders[p]();
        if (!page) return false;
        g_ui.main.pages[static_cast<std::size_t>(p)] = page;
        tab->addTab(Scrolled(page), QString::fromUtf8(kPageTabs[p]));
        tab->setTabToolTip(p, QString::fromUtf8(kPageTitles[p]));
    }
    // Room for every tab, the offset page's too, so the tab bar needs no scroll arrows (measured
    // with the style sheet's font).
    tab->tabBar()->ensurePolished();
    tab->setMinimumWidth(tab->tabBar()->sizeHint().width() + kTabBarSlack);
    tab->setTabVisible(kPageOffset, false);  // shown only after the password
    tab->setCurrentIndex(kPageParameters);
    body->addWidget(tab, 38);

    auto* area = new QWidget;
    build::Name(area, QStringLiteral("MAINP.ChildArea"), QStringLiteral("Child panel area"));
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    g_ui.main.childArea = area;
    body->addWidget(Scrolled(area), 62);
    mainp->setWindowTitle(QString::fromUtf8(kProgramTitle));
    mainp->resize(kMainWidth, kMainHeight);
    return true;
}

bool BuildChildPanels() {
    QWidget* area = g_ui.main.childArea;
    auto* stack = static_cast<QGridLayout*>(area->layout());
    g_ui.datap = BuildDataPanel(area);
    g_ui.graphp = BuildGraphPanel(area);
    g_ui.teachp1 = BuildTeachPanel1(area);
    g_ui.teachp2 = BuildTeachPanel2(area);
    g_ui.scopep = BuildScopePanel(area);
    for (QWidget* child : {g_ui.datap, g_ui.graphp, g_ui.teachp1, g_ui.teachp2, g_ui.scopep}) {
        if (!child) return false;
        stack->addWidget(child, 0, 0);  // one shared rectangle
    }
    return true;
}

}  // namespace

int LoadPanels() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return -1;
    DiscardPanels();
    if (!BuildMainPanel() || !BuildChildPanels()) {
        DiscardPanels();
        return -1;
    }
    g_ui.colbigp = BuildBigDisplayPanel(false);
    g_ui.grpbigp = BuildBigDisplayPanel(true);
    g_ui.passwordp = BuildPasswordPanel();
    if (!g_ui.colbigp || !g_ui.grpbigp || !g_ui.passwordp) {
        DiscardPanels();
        return -1;
    }
    g_ui.mainp->setWindowTitle(QString::fromUtf8(kProgramTitle));
    Combo_ConvertFromString(g_ui.conn.ipAddress, 255);
    PasswordCtrl_ConvertFromString(g_ui.password.password, 20, u'*');
    ShowChildPanel(g_ui.datap);
    return 0;
}

void DiscardPanels() {
    // Children go with MAINP; the three top-level panels are deleted on their own.
    delete g_ui.passwordp;
    delete g_ui.grpbigp;
    delete g_ui.colbigp;
    delete g_ui.mainp;
    g_ui = UiRecords{};
}

void ShowChildPanel(QWidget* panel) {
    QWidget* const children[] = {g_ui.datap, g_ui.graphp, g_ui.teachp1, g_ui.teachp2, g_ui.scopep};
    QWidget* target = g_ui.datap;
    for (QWidget* child : children) {
        if (child && child == panel) target = child;
    }
    for (QWidget* child : children) {
        if (child) child->hide();
    }
    if (target) target->show();
}

void ShowConnectionButtonsForLink() {
    const bool identified = g_app.sensorIdentified != 0;
    if (g_ui.conn.changeBaud) SetCtrlDimmed(g_ui.conn.changeBaud, !identified);
    if (g_ui.conn.genHwFile) SetCtrlDimmed(g_ui.conn.genHwFile, !identified);
    if (g_ui.conn.accept) SetCtrlDimmed(g_ui.conn.accept, !(identified && g_app.settingsInUse));
}

void SetButtonsDimmed(int keepTransfer, int dimmed) {
    const bool enable = dimmed == 0;
    auto setEnabled = [enable](std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) {
            if (w) SetCtrlDimmed(w, !enable);
        }
    };
    const MainUi& m = g_ui.main;
    if (keepTransfer == 0) setEnabled({m.send, m.get, m.memRam, m.memEeprom, m.memFile});
    setEnabled({m.go});
    setEnabled({g_ui.conn.tryConnect, g_ui.conn.baudRate});
    // Change baud rate and Generate hardware file: dimmed while an operation runs, then usable
    // again while the sensor the link identified is still there. Accept is left alone.
    if (!enable) {
        setEnabled({g_ui.conn.changeBaud, g_ui.conn.genHwFile});
    } else {
        for (QWidget* w : {g_ui.conn.changeBaud, g_ui.conn.genHwFile}) {
            if (w) SetCtrlDimmed(w, g_app.sensorIdentified == 0);
        }
    }
    setEnabled({g_ui.calib.sendCF, g_ui.calib.getCF, g_ui.calib.calcCF, g_ui.calib.selfCal});
    setEnabled({g_ui.offset.send, g_ui.offset.get, g_ui.offset.calc});
    setEnabled({g_ui.recorder.selectFile, g_ui.recorder.mode, g_ui.recorder.start,
                g_ui.recorder.startTrig});
    setEnabled({g_ui.scopeSet.getCycleTime, g_ui.scopeSet.scan, g_ui.scopeSet.breakScan});
    setEnabled({g_ui.tp2.start});
    ProcessSystemEvents();
}

void RunWithButtonsDimmed(void (*work)(), int keepTransfer) {
    SetButtonsDimmed(keepTransfer, 1);
    work();
    SetButtonsDimmed(0, 0);
}

QImage DrawLogoPicture() {
    // A small banner of our own: the letters BV in a rounded white badge with a wave.
    QImage image(150, 22, QImage::Format_RGB32);
    image.fill(ColorFromRgb(kLogoDecorationColor));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1, 1, 38, 20), 5, 5);
    QPainterPath b;  // a stylised B
    b.addRect(6, 4, 3, 14);
    b.addEllipse(QRectF(6, 4, 11, 7));
    b.addEllipse(QRectF(6, 10.5, 12, 7.5));
    QPainterPath hole;
    hole.addEllipse(QRectF(9, 6, 6, 3));
    hole.addEllipse(QRectF(9, 12.5, 7, 3.5));
    p.setBrush(ColorFromRgb(kLogoDecorationColor));
    p.drawPath(b.subtracted(hole));
    QPolygonF v;  // a V
    v << QPointF(20, 4) << QPointF(24, 4) << QPointF(27.5, 14) << QPointF(31, 4) << QPointF(35, 4)
      << QPointF(29.5, 18) << QPointF(25.5, 18);
    p.drawPolygon(v);
    QPen wave(Qt::white, 2);
    p.setPen(wave);
    p.setBrush(Qt::NoBrush);
    QPainterPath w;
    w.moveTo(44, 11);
    for (int x = 44; x < 148; x += 16) {
        w.cubicTo(x + 4, 3, x + 8, 3, x + 8, 11);
        w.cubicTo(x + 12, 19, x + 16, 19, x + 16, 11);
    }
    p.drawPath(w);
    return image;
}
