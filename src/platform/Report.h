#pragma once
// The report: lines of text, empty lines and images with captions, laid out on pages with a
// header (date left, time right) and a footer (page n of m), printed on a printer chosen
// with PrintDialogPopup or written to a PDF file.
//
// Header/footer fields take the placeholders "<shortdate>" (MM-DD-YYYY), "<time>"
// (HH:MM:SS) and "<pagenofm>" ("Page n of m"); field 0 is the header's left, field 1 the
// header's right and field 2 the footer's centre.

#include <QColor>
#include <QString>
#include <vector>

class QPrinter;

struct ReportBlock {
    enum Kind { Line, EmptyLine, Image } kind = Line;
    QString text;  // Line: the text; Image: the caption
    QString imagePath;
    QString fontFamily;
    double pointSize = 10.0;
    bool bold = false;
    QColor color = Qt::black;
};

struct Report {
    QString headerFooter[3];
    QString fontFamily = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;
    QColor color = Qt::black;
    std::vector<ReportBlock> blocks;
};

// The text style for the lines appended after the call.
void Report_SetFont(Report& report, const QString& family, double pointSize);
void Report_SetBold(Report& report, bool bold);
void Report_SetTextColor(Report& report, const QColor& color);

// Sets one header/footer field (0..2, see above); other indexes are ignored.
void Report_SetHeaderFooter(Report& report, int field, const QString& text);

void Report_AppendLine(Report& report, const QString& text);
void Report_NewLine(Report& report);
// An image file scaled to fit the page, with its caption below. A file that cannot be read
// is printed as its caption alone.
void Report_AppendImageFile(Report& report, const QString& path, const QString& caption);

// Number of pages the report takes on printer.
int Report_PageCount(const Report& report, QPrinter& printer);

// Prints on the set-up printer: 0 on success, -1 on failure.
int Report_Print(const Report& report, QPrinter& printer);

// Writes the report to a PDF file (A4): 0 on success, -1 on failure (an existing file at
// pdfPath is then left as it was).
int Report_PrintToPdf(const Report& report, const QString& pdfPath);
