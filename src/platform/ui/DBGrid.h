#pragma once

#include "platform/db/DataSetModel.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QTableView>

#include <functional>
#include <optional>

namespace platform {

class DataSet;

// The three grid colours: odd record numbers (from 1) take row1, even ones row2, a selected
// or focused cell the selection colour. An invalid colour means the palette's; on a dark palette
// so does a colour that is the settings file's default. Text is the palette's on its colours,
// black or white on others, and a paint hook's text colour is made readable on the background.
struct GridColors {
    QColor row1;
    QColor row2;
    QColor selection;
};

// What a grid is about to paint in one cell; a paint hook may change any of it.
struct CellPaint {
    QPainter* painter = nullptr;
    QRect rect;
    QModelIndex index;
    const DataSet* dataSet = nullptr;
    int recNo = 0;          // record number of the row, from 1
    int column = 0;         // grid column
    QString fieldName;
    bool selected = false;  // selected or focused
    QColor background;
    QColor textColor;
    QFont font;
    QString text;
    Qt::Alignment alignment;
    QPixmap picture;        // when set: drawn centred in place of the text
    bool handled = false;   // the hook painted the cell itself; the grid draws nothing

    QVariant value() const;                          // this cell's value
    QVariant value(const QString& fieldName) const;  // any field of this row; invalid when none
};

// A read-only list of a data set's records, one row per record (filter and sort applied).
// Its selection follows the data set's cursor, and moving the selection moves the cursor.
// Columns bind fields by name and carry title, width and visibility; the layout can be
// saved to and loaded from a file of its own. Rows are coloured by record number.
//
// The view takes its model only when it is first needed: when it is about to be shown, gets an
// input event or a caller asks for something that needs it (the accessors below). Until then the
// grid keeps the column geometry and the current cell the view would have, and hands them over.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString title;      // empty: the field name
        int width = 0;      // pixels; 0: from the field's display width
        bool visible = true;
        bool operator==(const Column&) const = default;
    };

    using PaintHook = std::function<void(CellPaint&)>;

    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    // The grid id (the tag keying the user's grid settings and layout file).
    int gridId() const { return m_gridId; }
    void setGridId(int id) { m_gridId = id; }

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;
    DataSetModel* dataSetModel() const { return m_model; }

    // Columns in their order. Without columns of its own the grid shows every field.
    QList<Column> columns() const;
    void setColumns(const QList<Column>& columns);
    int columnCount() const;
    Column gridColumn(int column) const;
    void setColumnTitle(int column, const QString& title);
    void setColumnVisible(int column, bool visible);
    void setGridColumnWidth(int column, int width);
    // Index of the first column bound to the field (exact name), -1 when none.
    int columnIndexOfField(const QString& fieldName) const;

    // Writes the column layout (creating or replacing the file, which is left alone when it holds
    // the same layout already); false when it cannot be written.
    bool saveLayout(const QString& path) const;
    // Reads a layout written by saveLayout. A missing, foreign or broken file (or one written by
    // a grid with another id) changes nothing and gives false.
    bool loadLayout(const QString& path);

    // Colours of every grid, and of this one.
    static GridColors defaultColors();
    static void setDefaultColors(const GridColors& colors);  // repaints the grids shown
    GridColors colors() const { return m_colors.value_or(defaultColors()); }
    void setColors(const GridColors& colors);
    // The colours painted for `colors` on the palette: the palette's in place of invalid ones and,
    // on a dark palette, of the settings file's defaults.
    static GridColors shownColors(const GridColors& colors, const QPalette& palette);

    void setPaintHook(PaintHook hook);
    void setRowSelect(bool wholeRows);
    bool rowSelect() const { return selectionBehavior() == QAbstractItemView::SelectRows; }

    // Record number of the current row (0 when none).
    int currentRecNo() const;
    // Fills a CellPaint for the cell as the grid paints it (defaults, then the hook).
    // Without a painter the hook cannot paint the cell itself; it still sets colours, font and picture.
    CellPaint cellPaint(const QModelIndex& index, bool selected, QPainter* painter = nullptr, const QRect& rect = {}) const;

    // The grid's model, also before the view has taken it.
    QAbstractItemModel* model() const { return m_model; }

    // The view's accessors that are not virtual, hidden here: each sets the view up first, so a
    // grid that was never shown answers as a shown one. (Called through a QTableView pointer
    // they see a view without a model until it is set up.)
    QAbstractItemDelegate* itemDelegate() const;
    QItemSelectionModel* selectionModel() const;
    QModelIndex currentIndex() const;
    void setCurrentIndex(const QModelIndex& index);
    void clearSelection();
    void scrollToTop();
    void scrollToBottom();
    QHeaderView* horizontalHeader() const;
    QHeaderView* verticalHeader() const;
    QWidget* viewport() const;
    QScrollBar* horizontalScrollBar() const;
    QScrollBar* verticalScrollBar() const;
    int rowViewportPosition(int row) const;
    int rowAt(int y) const;
    int rowHeight(int row) const;
    int columnViewportPosition(int column) const;
    int columnAt(int x) const;
    int columnWidth(int column) const;
    bool isRowHidden(int row) const;
    bool isColumnHidden(int column) const;
    void setRowHidden(int row, bool hide);
    void setColumnHidden(int column, bool hide);
    void setRowHeight(int row, int height);
    void setColumnWidth(int column, int width);
    void hideRow(int row);
    void hideColumn(int column);
    void showRow(int row);
    void showColumn(int column);
    void selectRow(int row);
    void selectColumn(int column);
    void resizeRowToContents(int row);
    void resizeRowsToContents();
    void resizeColumnToContents(int column);
    void resizeColumnsToContents();
    QPixmap grab(const QRect& rectangle = QRect(QPoint(0, 0), QSize(-1, -1)));

    // The virtual ones set the view up too.
    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    int sizeHintForRow(int row) const override;
    int sizeHintForColumn(int column) const override;
    void keyboardSearch(const QString& search) override;
    void selectAll() override;
    void setVisible(bool visible) override;

Q_SIGNALS:
    void dblClick();                                        // on a record
    void enterPressed();
    void titleClicked(int column, const QString& fieldName);  // sorting is the caller's

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QSize viewportSizeHint() const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Delegate;
    friend class Delegate;

    // Hidden state and width of one column as the grid applies them.
    struct ColumnGeometry {
        bool hidden = false;
        int width = 0;
    };
    // The view's current cell while it has no model: the row of the cursor it follows, the column
    // it keeps, whether it was selected as a row, and the grid's size when it was scrolled to.
    struct PendingCurrent {
        int row = -1;
        int column = 0;
        bool selectedAsRow = false;
        QSize gridSize;
    };

    void setUpView() const;
    void modelWasReset();
    void applyColumns();
    void applyGeometry();
    void followCursor(int row);
    void followCursorUnset(int row, bool reselect);
    int defaultWidth(int column) const;
    bool columnHiddenNow(int column) const;
    int columnWidthNow(int column) const;
    void adoptMovedColumns();

    // Made in the constructor's body: they announce themselves to event(), which reads the rest.
    DataSetModel* m_model = nullptr;
    Delegate* m_delegate = nullptr;
    int m_gridId = 0;
    QList<Column> m_columns;  // empty: every field
    std::optional<GridColors> m_colors;
    PaintHook m_paintHook;
    bool m_syncing = false;
    bool m_applying = false;
    bool m_viewSetUp = false;
    QList<ColumnGeometry> m_pendingGeometry;  // until the view is set up
    PendingCurrent m_pendingCurrent;
    QMetaObject::Connection m_resetConnection;
    // Widths of cell texts measured for defaultWidth(), in the font and resolution they were
    // measured in: a reset of the rows mostly shows the same texts again.
    mutable QHash<QString, int> m_textWidths;
    mutable QFont m_textWidthsFont;
    mutable qreal m_textWidthsDpi = 0;
};

}  // namespace platform
