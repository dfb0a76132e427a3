// kolvex-panels-view [--page N] [--child NAME] [--data-page N] [--size WxH] [--shot FILE]
//                    [--panel NAME]
// Shows MAINP with main tab page N and the child panel NAME (DATAP, GRAPHP, TEACHP1, TEACHP2,
// SCOPEP). --panel COLBIGP, GRPBIGP or PASSWORDP shows that top-level panel instead. With
// --shot the window is grabbed into FILE (PNG) once it has been laid out, and the program
// ends.
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QFrame>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "Panels.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption page("page", "Main tab page 0..8.", "N", "1");
    QCommandLineOption child("child", "Child panel to show.", "NAME", "DATAP");
    QCommandLineOption dataPage("data-page", "DATAP tab page 0..3.", "N", "3");
    QCommandLineOption size("size", "Window size.", "WxH", "790x548");
    QCommandLineOption shot("shot", "Grab the window into a PNG file and quit.", "FILE");
    QCommandLineOption panel("panel", "Top-level panel to show instead of MAINP.", "NAME");
    QCommandLineOption sizes("sizes", "Print the minimum size of every page and panel.");
    parser.addOptions({page, child, dataPage, size, shot, panel, sizes});
    parser.process(app);

    if (LoadPanels() != 0) {
        std::fprintf(stderr, "kolvex-panels-view: the panels could not be built\n");
        return 1;
    }
    if (parser.isSet(sizes)) {
        auto print = [](QWidget* w) {
            const QSize s = w->minimumSizeHint();
            std::printf("%-22s %4d x %4d\n", qPrintable(w->objectName()), s.width(), s.height());
        };
        for (QWidget* w : g_ui.main.pages)
            print(w);
        for (QWidget* w : g_ui.data.pages)
            print(w);
        for (QWidget* w : std::initializer_list<QWidget*>{g_ui.main.logoDecoration, g_ui.main.tab,
                                                          g_ui.datap, g_ui.graphp, g_ui.teachp1,
                                                          g_ui.teachp2, g_ui.scopep, g_ui.mainp}) {
            print(w);
        }
    }
    const int pageIndex = parser.value(page).toInt();
    if (pageIndex == kPageOffset) g_ui.main.tab->setTabVisible(kPageOffset, true);
    g_ui.main.tab->setCurrentIndex(pageIndex);
    g_ui.data.tab->setCurrentIndex(parser.value(dataPage).toInt());

    const QString childName = parser.value(child).toUpper();
    QWidget* const children[] = {g_ui.datap, g_ui.graphp, g_ui.teachp1, g_ui.teachp2, g_ui.scopep};
    QWidget* chosen = g_ui.datap;
    for (QWidget* c : children) {
        if (c->objectName() == childName) chosen = c;
    }
    ShowChildPanel(chosen);

    const QStringList wh = parser.value(size).split(QLatin1Char('x'));
    QWidget* window = g_ui.mainp;
    const QString panelName = parser.value(panel).toUpper();
    if (panelName == QLatin1String("COLBIGP")) window = g_ui.colbigp;
    if (panelName == QLatin1String("GRPBIGP")) window = g_ui.grpbigp;
    if (panelName == QLatin1String("PASSWORDP")) window = g_ui.passwordp;
    if (window == g_ui.mainp && wh.size() == 2) window->resize(wh[0].toInt(), wh[1].toInt());
    window->show();

    if (parser.isSet(shot)) {
        const QString file = parser.value(shot);
        QTimer::singleShot(300, window, [window, file] {
            const bool ok = window->grab().save(file, "PNG");
            QApplication::exit(ok ? 0 : 1);
        });
    }
    const int rc = app.exec();
    DiscardPanels();
    return rc;
}
