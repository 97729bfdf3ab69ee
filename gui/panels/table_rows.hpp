#pragma once

// Tables whose rows scroll below a header row that stays, showing whole rows only: as tall as their
// header and the whole rows that fit, and moved a whole number of rows by a wheel notch, which
// ImGui makes five lines or two thirds of the view, so that it stopped between rows.

namespace aerovant::gui {

// The height of a row of text in a table, the header's too: a line and the cells' padding.
float tableRowPitch();

// The outer height of such a table in `room` px: its header and the whole rows that fit, at least
// `leastRows` of them, above its sideways scroll bar where it has one.
float wholeRowsHeight(float room, bool sideways, int leastRows = 1);

// Before BeginTable of the table of that id in the current window: a scroll of its rows asked for
// in this frame (a wheel notch) lands on the edge of a row, at least a row on.
void scrollByWholeRows(const char* tableId);

// Whether the table of that id in the current window had its sideways scroll bar when last drawn,
// as ImGui decides it again from what it held then.
bool scrolledSideways(const char* tableId);

}  // namespace aerovant::gui
