#pragma once
// Table attributes: one indicator colour and one free-text specification per teach row. They
// live only on the PC, never in the sensor. The colours tint the rows of the teach, GROUP,
// HOLD and table-attributes tables and outline the taught regions in the graphs; the row
// colour list below is the master copy that the plots use.

#include <QString>
#include <array>
#include <cstdint>

#include "TableAttributesFile.h"

struct IniText;
class QWidget;

// Row colour list: 0xRRGGBB of teach row r in entry r.
extern std::array<std::int32_t, kRowColourCount> g_rowColours;
// The colour the taught regions of row r are outlined with (0 outside 0..63).
std::uint32_t RowColourLookup(int row);
// Full path of the last table-attributes file chosen; the file dialogs start in its directory
// (or in it, when it names a directory). The panel settings keep it across runs.
extern QString g_tableAttributesPath;

// The list takes the 64 default colours (the cells are left alone).
void ResetRowColourList();

// Gives the four cells that show teach row r's colour the background colour: teach table
// column 6, table-attributes column 2, GROUP column 2 (table row r + 1) and HOLD column 2
// (table row r + 2). Rows outside 0..63 are ignored. The list is left alone.
void SetRowCellColours(int row, std::int32_t colour);
// The four cells of every row from the list.
void ShowRowColours();

// Automatic colour mode dims the manual controls and shows the live colour indicator; manual
// mode undims them and hides it.
void ApplyColourMode();
// Colours the row chosen on the page with the chosen colour, in the cells and the list.
void SetRowColour();
// After a confirmation: default colours and empty specifications for all 64 rows.
void ResetTableAttributes();
// File dialog, then a "Table Attributes" file with the 64 row sections.
void SaveTableAttributes();
// File dialog, type and version checks (each may be overridden), then the row sections.
void LoadTableAttributes();

// Adds the 64 row sections to ini. The colour written for each row is first taken back from
// its table-attributes cell into the list, so both agree afterwards.
void WriteTableAttributeSections(IniText* ini);
// Reads the 64 row sections of ini into the list and the row-specification column. A row whose
// "Row color" is missing or not an integer gets its default colour; with report set, those
// rows are listed in an "Attention!" popup. The cells' colours are not touched. Returns the
// number of such rows.
int ReadTableAttributeSections(IniText* ini, bool report);

// Binds the seven controls of the table-attributes page; their help popups carry the title
// "Info".
void BindTableAttributeCallbacks();
