#pragma once
// Hiding the selected rows of a grid (the browser's "h" key).

class Grid;

// Hides every selected row in one update batch. The rows stay in the grid with all their data and
// can be shown again.
void HideSelectedRows(Grid& grid);
