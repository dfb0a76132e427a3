/*
 * Grabs the widget into a pixmap and writes it as PNG through QSaveFile, which replaces the target
 * only on commit; every failure returns false.
 */
#include "PanelImage.h"

#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

bool SavePanelDisplayToFile(QWidget* panel, const QString& path) {
    if (!panel || path.isEmpty()) return false;
    const QPixmap image = panel->grab();
    if (image.isNull()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&file, "png");
    if (!writer.write(image.toImage())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
