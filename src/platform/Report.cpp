/*
 * Builds a report as a list of styled blocks and prints it. Each append copies the report's
 * current font, boldness and colour into a new block, so a style call affects only the blocks
 * appended after it. LayOut measures every block with the printer's own fonts and gives it a page
 * and a top offset. Report_PageCount and Report_Print both call LayOut, so the "Page n of m" count
 * matches the pages actually drawn. Report_PrintToPdf runs Report_Print against a temporary PDF
 * and renames it into place.
 */
#include "Report.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "Clock.h"

namespace {

struct PlacedBlock {
    // Points into report.blocks, so a layout is valid only while that vector is left unchanged.
    const ReportBlock* block;
    int page;
    double top;        // in device pixels, from the top of the body
    double height;     // total height including the caption of an image
    QSizeF imageSize;  // an image as placed (it may be smaller than the page's width allows)
};

// body lies between a header band and a footer band of equal height; pages stays 1 for a report
// without blocks.
struct Layout {
    QRectF body;
    double headerHeight = 0;
    std::vector<PlacedBlock> placed;
    int pages = 1;
};

QFont BlockFont(const ReportBlock& block, const QPaintDevice* device) {
    QFont font(block.fontFamily);
    font.setPointSizeF(block.pointSize);
    font.setBold(block.bold);
    // Binding the font to the printer makes the metrics match what the painter draws at the
    // printer's resolution.
    return QFont(font, device);
}

QFont HeaderFont(const QPaintDevice* device) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.0);
    return QFont(font, device);
}

// Takes the body's full width with the image's aspect ratio, then shrinks both sides if the image
// is taller than the body less one caption line. Example: a 4000 x 5000 body, a caption of 100 and
// an 800 x 1200 image give a height of 6000, above 4900, so the result is about 3267 x 4900.
QSizeF ImageSize(const QImage& image, const QRectF& body, double captionHeight) {
    if (image.isNull()) return {0, 0};
    const double maxHeight = std::max(1.0, body.height() - captionHeight);
    double width = body.width();
    double height = width * image.height() / std::max(1, image.width());
    if (height > maxHeight) {
        width *= maxHeight / height;
        height = maxHeight;
    }
    return {width, height};
}

Layout LayOut(const Report& report, QPrinter& printer) {
    Layout layout;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QFontMetricsF header(HeaderFont(&printer), &printer);
    // Each band is two header lines tall; the text sits in one line's height of it.
    layout.headerHeight = header.height() * 2.0;
    layout.body =
        QRectF(0, layout.headerHeight, page.width(), page.height() - 2.0 * layout.headerHeight);
    int pageNo = 0;
    double y = 0;
    for (const ReportBlock& block : report.blocks) {
        const QFontMetricsF metrics(BlockFont(block, &printer), &printer);
        double height = metrics.height();
        QSizeF imageSize;
        if (block.kind == ReportBlock::Image) {
            const QImage image(block.imagePath);
            imageSize = ImageSize(image, layout.body, metrics.height());
            // An image that does not fit below the lines before it is made smaller to fit, down
            // to half its size, so a report of a few lines and a picture stays on one page.
            const double room = layout.body.height() - y - metrics.height();
            // Only a block below other blocks is shrunk, and only when at least half of it fits.
            // Example: with 1500 of room, an image 2400 tall shrinks to 1500, because 1500 >=
            // 1200. The caption and image then end exactly at the body's bottom, so no page break
            // follows.
            if (y > 0 && imageSize.height() > room && room >= imageSize.height() / 2.0)
                imageSize *= room / imageSize.height();
            height += imageSize.height();
        }
        // A block at the top of a page never moves on, so a block taller than the body stays where
        // it is.
        if (y > 0 && y + height > layout.body.height()) {
            ++pageNo;
            y = 0;
        }
        layout.placed.push_back({&block, pageNo, y, height, imageSize});
        y += height;
    }
    layout.pages = pageNo + 1;
    return layout;
}

QString Expand(const QString& field, int page, int pages) {
    QString text = field;
    // Date and time are read at each call, so every page and field shows the moment it was drawn;
    // page arrives 1-based.
    text.replace(QStringLiteral("<shortdate>"), DateStr());
    text.replace(QStringLiteral("<time>"), TimeStr());
    text.replace(QStringLiteral("<pagenofm>"),
                 QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    return text;
}

}  // namespace

void Report_SetFont(Report& report, const QString& family, double pointSize) {
    report.fontFamily = family;
    if (pointSize > 0) report.pointSize = pointSize;
}

void Report_SetBold(Report& report, bool bold) {
    report.bold = bold;
}

void Report_SetTextColor(Report& report, const QColor& color) {
    report.color = color;
}

void Report_SetHeaderFooter(Report& report, int field, const QString& text) {
    // Indexes outside 0..2 are dropped without error.
    if (field >= 0 && field < 3) report.headerFooter[field] = text;
}

static ReportBlock StyledBlock(const Report& report, ReportBlock::Kind kind) {
    ReportBlock block;
    block.kind = kind;
    block.fontFamily = report.fontFamily;
    block.pointSize = report.pointSize;
    block.bold = report.bold;
    block.color = report.color;
    return block;
}

void Report_AppendLine(Report& report, const QString& text) {
    ReportBlock block = StyledBlock(report, ReportBlock::Line);
    block.text = text;
    report.blocks.push_back(block);
}

void Report_NewLine(Report& report) {
    report.blocks.push_back(StyledBlock(report, ReportBlock::EmptyLine));
}

void Report_AppendImageFile(Report& report, const QString& path, const QString& caption) {
    ReportBlock block = StyledBlock(report, ReportBlock::Image);
    block.imagePath = path;
    block.text = caption;
    report.blocks.push_back(block);
}

int Report_PageCount(const Report& report, QPrinter& printer) {
    return LayOut(report, printer).pages;
}

int Report_Print(const Report& report, QPrinter& printer) {
    const Layout layout = LayOut(report, printer);
    QPainter painter;
    if (!painter.begin(&printer)) return -1;
    const QFont headerFont = HeaderFont(&printer);
    // Every page redraws the three header and footer fields before its blocks.
    for (int page = 0; page < layout.pages; ++page) {
        if (page > 0 && !printer.newPage()) {
            painter.end();
            return -1;
        }
        painter.setFont(headerFont);
        painter.setPen(Qt::black);
        const QRectF top(0, 0, layout.body.width(), layout.headerHeight / 2.0);
        // The footer's text band starts half a band below the body, centred in the footer band.
        const QRectF bottom(0, layout.body.bottom() + layout.headerHeight / 2.0,
                            layout.body.width(), layout.headerHeight / 2.0);
        painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter,
                         Expand(report.headerFooter[0], page + 1, layout.pages));
        painter.drawText(top, Qt::AlignRight | Qt::AlignVCenter,
                         Expand(report.headerFooter[1], page + 1, layout.pages));
        painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignVCenter,
                         Expand(report.headerFooter[2], page + 1, layout.pages));

        for (const PlacedBlock& placed : layout.placed) {
            // Every page scans all placed blocks and keeps those assigned to it.
            if (placed.page != page) continue;
            const ReportBlock& block = *placed.block;
            const QFont font = BlockFont(block, &printer);
            const QFontMetricsF metrics(font, &printer);
            painter.setFont(font);
            painter.setPen(block.color);
            // EmptyLine blocks draw nothing; their height was already reserved in the layout.
            const double y = layout.body.top() + placed.top;
            if (block.kind == ReportBlock::Line) {
                painter.drawText(QRectF(0, y, layout.body.width(), metrics.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, block.text);
            } else if (block.kind == ReportBlock::Image) {
                const QImage image(block.imagePath);
                const QSizeF size = placed.imageSize;
                if (!image.isNull()) painter.drawImage(QRectF(QPointF(0, y), size), image);
                // The caption is drawn even when the image file cannot be read, right below the
                // space the layout gave the image (zero for a null image).
                painter.drawText(
                    QRectF(0, y + size.height(), layout.body.width(), metrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, block.text);
            }
        }
    }
    return painter.end() ? 0 : -1;
}

int Report_PrintToPdf(const Report& report, const QString& pdfPath) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Written beside the target and renamed into place: a failed print leaves any earlier
    // file as it was.
    const QString partial = pdfPath + QStringLiteral(".part");
    printer.setOutputFileName(partial);
    if (Report_Print(report, printer) != 0) {
        QFile::remove(partial);
        return -1;
    }
    // QFile::rename does not replace an existing file, so the old one is removed first.
    QFile::remove(pdfPath);
    return QFile::rename(partial, pdfPath) ? 0 : -1;
}
