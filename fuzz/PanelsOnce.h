#pragma once
// Common ground of the fuzz targets for the file readers that fill the panels: one offscreen
// Qt application with every panel built once, and popups answered by a script that never
// blocks. Input files go to the process's work folder (WorkFolder.h).

#include <QString>
#include <cstddef>
#include <cstdint>

// Builds the application and the panels on the first call; clears the popup record each call.
void PanelsSetUp();

// Writes bytes[0..size) to `name` in the private folder and returns its full path.
QString WriteInputFile(const char* name, const std::uint8_t* bytes, std::size_t size);
