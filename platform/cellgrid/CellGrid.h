#pragma once
// A matrix of small coloured squares, one per item (a worker, a host of a /24): the model behind
// the engine's worker cells, the IP map and the two sweep maps. Each cell has a background colour and an
// optional mark (a key of the grid's mark icon list). No text, headers or scrolling: a view paints
// the squares and nothing else.
//
// Rows and columns are 1-based. Reading outside the matrix gives an invalid colour and an empty
// mark; writing outside it returns false and changes nothing, so callers can skip a failing step.
//
// Changes are announced as signals. Outside an update bracket every single cell change is
// announced at once (CellChanged); inside one, changes are collected and announced once, as
// Repainted, when the outermost bracket closes, so a whole-matrix repaint redraws once. Brackets
// nest. A layout change (size, background) is always announced as LayoutChanged.

#include <QColor>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class CellGrid : public QObject {
    Q_OBJECT
public:
    // The two tones an activity flash alternates between.
    struct FlashTones {
        QColor First;
        QColor Second;
    };

    explicit CellGrid(QString name, QObject* parent = nullptr);

    // The grid's name ("ThrdStatGrid", "MiniIPGrid", ...), for logs and views.
    const QString& Name() const { return GridName; }

    int RowCount() const { return Rows; }
    int ColCount() const { return Columns; }
    int CellSize() const { return CellPixels; }
    // Shown in the lines between cells and around the matrix.
    QColor Background() const { return BackgroundColour; }
    // The icon list the cell marks come from ("" when the grid has no marks).
    const QString& MarkList() const { return MarkListName; }
    // The tones of an activity flash; a grid without them ignores flash reports.
    const std::optional<FlashTones>& Flash() const { return FlashPair; }
    void SetFlash(std::optional<FlashTones> tones) { FlashPair = std::move(tones); }
    void SetMarkList(const QString& list) { MarkListName = list; }

    // Gives the matrix its size and background; every cell takes `cellColour` and loses its mark.
    // Sizes below 0 count as 0.
    void Layout(int rows, int columns, int cellSize, const QColor& background, const QColor& cellColour);

    bool Contains(int row, int column) const;
    QColor CellColour(int row, int column) const;
    bool SetCellColour(int row, int column, const QColor& colour);
    QString CellMark(int row, int column) const;
    // An empty key removes the mark.
    bool SetCellMark(int row, int column, const QString& key);

    // The caption shown with the matrix (the IP map's "192.168.1.x").
    const QString& Caption() const { return CaptionText; }
    void SetCaption(const QString& caption);

    void BeginUpdate();
    void EndUpdate();
    int BeginUpdateCount() const { return UpdateCount; }

signals:
    void CellChanged(int row, int column);
    void Repainted();
    void LayoutChanged();
    void CaptionChanged(const QString& caption);

private:
    struct Cell {
        QColor Colour;
        QString Mark;
    };
    Cell* At(int row, int column);
    const Cell* At(int row, int column) const;
    void Touched(int row, int column);

    QString GridName;
    int Rows = 0;
    int Columns = 0;
    int CellPixels = 0;
    QColor BackgroundColour;
    QString MarkListName;
    std::optional<FlashTones> FlashPair;
    QString CaptionText;
    std::vector<Cell> Cells;
    int UpdateCount = 0;
    bool Dirty = false;
};
