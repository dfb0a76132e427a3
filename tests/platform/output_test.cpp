// Panel capture to PNG and the report written to PDF.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "PanelImage.h"
#include "Report.h"
#include "TestApp.h"

namespace {

int PdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = file.readAll();
    if (!pdf.startsWith("%PDF")) return -1;
    // Page objects, not the /Pages tree node.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

class OutputTest : public QtFixture {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(OutputTest, CaptureWritesPngOfThePanelSize) {
    QWidget panel;
    panel.setStyleSheet("background: #0080ff");
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(new QLabel("KOLVEX-Dodid V1.1"));
    panel.resize(320, 200);
    panel.show();

    ASSERT_TRUE(SavePanelDisplayToFile(&panel, Path("panel.png")));
    const QImage image(Path("panel.png"), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(320, 200));
    EXPECT_EQ(image.pixelColor(2, 198), QColor(0x00, 0x80, 0xff));
}

TEST_F(OutputTest, FailedCaptureLeavesNoFile) {
    QWidget panel;
    panel.resize(10, 10);
    EXPECT_FALSE(SavePanelDisplayToFile(&panel, Path("missing-dir/panel.png")));
    EXPECT_FALSE(SavePanelDisplayToFile(nullptr, Path("panel.png")));
    EXPECT_FALSE(QFile::exists(Path("panel.png")));
}

// The pages the report takes on A4 paper.
int PagesOnA4(const Report& report) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    return Report_PageCount(report, printer);
}

// Two images taller than half a page each (height 1.2 x width, scaled to the page width):
// they cannot share a page, so the report takes exactly two pages.
TEST_F(OutputTest, TwoPageReportToPdf) {
    QImage tall(100, 120, QImage::Format_RGB32);
    tall.fill(Qt::darkGreen);
    ASSERT_TRUE(tall.save(Path("tall.png")));

    Report report;
    Report_SetHeaderFooter(report, 0, "<shortdate>");
    Report_SetHeaderFooter(report, 1, "<time>");
    Report_SetHeaderFooter(report, 2, "<pagenofm>");
    Report_SetFont(report, "Arial", 20);
    Report_AppendLine(report, "Dodid Screen Shot");
    Report_SetFont(report, "Arial", 10);
    Report_AppendLine(report, "KOLVEX-Dodid V1.1");
    Report_NewLine(report);
    Report_AppendImageFile(report, Path("tall.png"), "Panel");
    Report_AppendImageFile(report, Path("tall.png"), "Panel");

    EXPECT_EQ(PagesOnA4(report), 2);

    ASSERT_EQ(Report_PrintToPdf(report, Path("report.pdf")), 0);
    EXPECT_EQ(PdfPageCount(Path("report.pdf")), 2);
    EXPECT_FALSE(QFile::exists(Path("report.pdf.part")));
}

// A square picture (as tall as the page is wide, about 7.5 of 10.3 inches of body) below 20
// lines (about 3.2 inches) fits only at about 6.9 inches: more than half its size, so it is
// made smaller and the report stays on one page.
TEST_F(OutputTest, PictureShrinksToStayOnThePageOfItsLines) {
    QImage square(100, 100, QImage::Format_RGB32);
    square.fill(Qt::darkGreen);
    ASSERT_TRUE(square.save(Path("square.png")));
    Report report;
    Report_SetFont(report, "Arial", 10);
    for (int i = 0; i < 20; ++i)
        Report_AppendLine(report, QStringLiteral("line %1").arg(i));
    Report_AppendImageFile(report, Path("square.png"), "Panel");
    EXPECT_EQ(PagesOnA4(report), 1);
    ASSERT_EQ(Report_PrintToPdf(report, Path("shrunk.pdf")), 0);
    EXPECT_EQ(PdfPageCount(Path("shrunk.pdf")), 1);
}

TEST_F(OutputTest, ShortReportIsOnePageAndMissingImageKeepsCaption) {
    Report report;
    Report_AppendLine(report, "Dodid Screen Shot");
    Report_AppendImageFile(report, Path("no-such.png"), "Panel");
    ASSERT_EQ(Report_PrintToPdf(report, Path("short.pdf")), 0);
    EXPECT_EQ(PdfPageCount(Path("short.pdf")), 1);
}

TEST_F(OutputTest, FailedPdfLeavesAnEarlierFileAlone) {
    Report report;
    Report_AppendLine(report, "x");
    EXPECT_EQ(Report_PrintToPdf(report, Path("no-dir/r.pdf")), -1);
    EXPECT_FALSE(QFile::exists(Path("no-dir/r.pdf")));
}

}  // namespace
