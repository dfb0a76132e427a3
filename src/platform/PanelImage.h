#pragma once
// Capture of a panel's image to a file.

#include <QString>

class QWidget;

// Saves an image of the whole panel (as it is drawn now, its children included) to path as
// PNG. The file is written beside its final name and renamed into place, so a failed save
// never leaves a half-written file. Returns false on failure.
bool SavePanelDisplayToFile(QWidget* panel, const QString& path);
