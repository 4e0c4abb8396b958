/*
 * A table view over a DataSetModel that attaches its model and delegate only when first needed,
 * keeping column geometry and the current cell in pending members until then. Column settings
 * (field, title, width, visibility) are held in m_columns; applyColumns binds them to the model,
 * and applyGeometry gives their widths and hidden states to the header, or to m_pendingGeometry
 * before set-up, which setUpView replays. The data set's cursor and the view's current cell follow
 * each other through followCursor and currentChanged, with m_syncing stopping each from echoing
 * the other, while m_applying keeps the header's resize and move signals from being taken for user
 * changes when the code sets the geometry itself. Cells are painted by a nested delegate from a
 * CellPaint built in cellPaint, which an optional hook can alter or paint itself. Layouts are
 * saved to and loaded from a line-based text file.
 */
#include "platform/ui/DBGrid.h"

#include "platform/db/DataSet.h"
#include "platform/ui/FlagGuard.h"
#include "platform/ui/Legibility.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextStream>
#include <QTimer>

namespace platform {

namespace {

// loadLayout rejects any file whose first line differs from this exactly.
const QString layoutMagic = QStringLiteral("KarvexGridLayout 1");
// Stored widths above this are clamped in applyGeometry and rejected in loadLayout.
constexpr int maxColumnWidth = 10000;

// "clWhite", "$00D7FFFF", "$00C08000": the settings file's defaults.
const GridColors settingsDefaults{QColor(255, 255, 255), QColor(255, 255, 215), QColor(0, 128, 192)};

// One set of default colours for all grids in the process, initialised on first use.
GridColors& sharedColors()
{
    static GridColors colors = settingsDefaults;
    return colors;
}

// Escaping tab and line feeds keeps a field name or title from splitting a layout line or its
// tab-separated parts. Example: a title with a tab in it is written as a backslash followed by
// "t".
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// Reverses escaped. A backslash at the end or before any other letter gives nullopt, which makes
// loadLayout reject the whole file.
std::optional<QString> unescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\')) {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i].unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

// What a grid without its model may receive and pass to the view unchanged: building, laying
// out, styling and timers. Anything else (input, focus, showing, painting, ...) sets the view up.
bool eventNeedsNoModel(QEvent::Type type)
{
    switch (type) {
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
    case QEvent::ParentAboutToChange:
    case QEvent::ParentChange:
    case QEvent::DeferredDelete:
    case QEvent::MetaCall:
    case QEvent::Timer:
    case QEvent::LayoutRequest:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::HideToParent:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::ModifiedChange:
    case QEvent::ToolTipChange:
    case QEvent::ReadOnlyChange:
    case QEvent::MouseTrackingChange:
    case QEvent::ContentsRectChange:
    case QEvent::DynamicPropertyChange:
    case QEvent::ZOrderChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::StyleAnimationUpdate:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The raw value, as opposed to the display text that cellPaint takes for the cell.
QVariant CellPaint::value() const
{
    return index.data(DataSetModel::ValueRole);
}

// Reads any field of the cell's record by name, not only the cell's own column; it gives an empty
// value for no data set, an invalid index, an unknown field or a row past recordCount.
QVariant CellPaint::value(const QString& name) const
{
    if (!dataSet || !index.isValid())
        return {};
    const int field = dataSet->fieldIndex(name);
    if (field < 0 || index.row() >= dataSet->recordCount())
        return {};
    return dataSet->valueAt(index.row(), field);
}

class DBGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The current cell counts as selected even if the selection model does not mark it, so the
        // cursor's cell stays highlighted.
        const bool selected = (option.state & QStyle::State_Selected) || index == m_grid->currentIndex();
        CellPaint cell = m_grid->cellPaint(index, selected, painter, option.rect);
        // A hook that sets handled has drawn the cell itself through cell.painter.
        if (cell.handled)
            return;
        // The same painter draws every cell, so the font and pen set here are restored for the
        // next one.
        painter->save();
        painter->fillRect(cell.rect, cell.background);
        if (!cell.picture.isNull()) {
            // Shrunk to fit with its proportions kept but never enlarged. Example: a 64×32 picture
            // in a 200×20 cell is drawn at 40×20; in a 200×100 cell it stays 64×32.
            QSize size = cell.picture.size().scaled(cell.rect.size(), Qt::KeepAspectRatio).boundedTo(cell.picture.size());
            QRect target(QPoint(), size);
            target.moveCenter(cell.rect.center());
            painter->drawPixmap(target, cell.picture);
        } else {
            painter->setFont(cell.font);
            painter->setPen(cell.textColor);
            const QRect textRect = cell.rect.adjusted(3, 0, -3, 0);
            // Elided to the cell width minus a 3-pixel inset on each side, so text never runs into
            // the next cell.
            const QString shown = QFontMetrics(cell.font).elidedText(cell.text, Qt::ElideRight, textRect.width());
            painter->drawText(textRect, int(cell.alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
        }
        painter->restore();
    }

private:
    DBGrid* m_grid;
};

DBGrid::DBGrid(QWidget* parent) : QTableView(parent)
{
    // Created without a data set; grid and delegate own their children through their parents.
    m_model = new DataSetModel(nullptr, this);
    m_delegate = new Delegate(this);
    // The model and the delegate that paints its cells are attached in setUpView; everything else
    // is the view's from the start (sorting is off in a new view).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Base-class accessors are called here and throughout, because DBGrid's overrides would set
    // the view up.
    QHeaderView* rows = QTableView::verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row heights from the font, so rows never need measuring.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* titles = QTableView::horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);

    connect(m_model, &DataSetModel::currentRowChanged, this, &DBGrid::followCursor);
    // The handle is kept so setUpView can reconnect it after the view's own reset handlers.
    m_resetConnection = connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::modelWasReset);
    connect(titles, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Only user resizes of columns the grid has settings for are recorded; a width of 0 is
        // skipped, and widths set while m_applying is held are ignored.
        if (!m_applying && column >= 0 && column < m_columns.size() && width > 0)
            m_columns[column].width = width;
    });
    connect(titles, &QHeaderView::sectionMoved, this, [this] {
        // Deferred to the next event-loop turn, because adoptMovedColumns resets the model and
        // moves sections, which should not happen while the header is still handling the drag.
        if (!m_applying)
            QTimer::singleShot(0, this, &DBGrid::adoptMovedColumns);
    });
    connect(titles, &QHeaderView::sectionClicked, this, [this](int column) {
        // Reports the logical column with its field name.
        Q_EMIT titleClicked(column, m_model->fieldNameOfColumn(column));
    });
}

DBGrid::~DBGrid() = default;

// Attaching the model costs more than all the rest of a grid, and most grids of the program start
// on pages that are not shown; so the view takes it here, at the first need, in the state it would
// have reached with it: the geometry and the current cell kept meanwhile.
void DBGrid::setUpView() const
{
    if (m_viewSetUp)
        return;
    // Set-up is started from const accessors too, so the flag and the view are changed through a
    // cast.
    auto* self = const_cast<DBGrid*>(this);
    self->m_viewSetUp = true;
    const FlagGuard syncing(self->m_syncing);  // the view takes the cursor's row; the cursor stays
    // The view scrolled to the current cell at the size the grid had then (on a page never shown,
    // one where no row fits, which puts the cell at the top); it keeps that place when shown.
    const PendingCurrent current = m_pendingCurrent;
    // Rows may have changed since the cell was recorded, so only a row still in range is restored.
    const bool hasCurrent = current.row >= 0 && current.row < m_model->rowCount();
    const QSize size = this->size();
    // Only a hidden grid is resized for a moment, to the size it had when the cell was chosen, so
    // scrollTo places the cell as it would have then; a shown grid would visibly jump.
    const bool resized = hasCurrent && !isVisible() && current.gridSize != size;
    if (resized)
        self->resize(current.gridSize);
    self->QTableView::setItemDelegate(m_delegate);
    self->QTableView::setModel(m_model);
    // After the view's own handlers, which clear the current cell on a reset.
    disconnect(m_resetConnection);
    self->m_resetConnection = connect(m_model, &QAbstractItemModel::modelReset, self, &DBGrid::modelWasReset);
    {
        // Widths given here are not written back into m_columns by the sectionResized handler.
        const FlagGuard applying(self->m_applying);
        for (int column = 0; column < m_pendingGeometry.size(); ++column) {
            self->QTableView::setColumnHidden(column, m_pendingGeometry[column].hidden);
            self->QTableView::setColumnWidth(column, m_pendingGeometry[column].width);
        }
    }
    // After set-up, geometry goes straight to the header.
    self->m_pendingGeometry.clear();
    if (hasCurrent) {
        const QModelIndex target = m_model->index(current.row, current.column);
        const auto flags = QItemSelectionModel::ClearAndSelect
            | (current.selectedAsRow ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
        QTableView::selectionModel()->setCurrentIndex(target, flags);
        self->QTableView::scrollTo(target);
    }
    if (resized)
        self->resize(size);
}

void DBGrid::modelWasReset()
{
    // followCursor below picks the row again from the model's current row.
    if (!m_viewSetUp)
        m_pendingCurrent.row = -1;  // as the view's selection does on a reset
    applyGeometry();
    followCursor(m_model->currentRow());
}

bool DBGrid::columnHiddenNow(int column) const
{
    // Before set-up the answers come from the pending geometry; a column outside it is shown and 0
    // wide.
    if (!m_viewSetUp)
        return column >= 0 && column < m_pendingGeometry.size() && m_pendingGeometry[column].hidden;
    return QTableView::isColumnHidden(column);
}

int DBGrid::columnWidthNow(int column) const
{
    if (!m_viewSetUp) {
        // A hidden pending column reports 0, as the view does for a hidden column.
        if (column < 0 || column >= m_pendingGeometry.size() || m_pendingGeometry[column].hidden)
            return 0;
        return m_pendingGeometry[column].width;
    }
    return QTableView::columnWidth(column);
}

void DBGrid::setDataSet(DataSet* dataSet)
{
    m_model->setDataSet(dataSet);
}

DataSet* DBGrid::dataSet() const
{
    return m_model->dataSet();
}

QList<DBGrid::Column> DBGrid::columns() const
{
    // In the order shown: a column the user dragged counts at its new place until adopted.
    QList<Column> shown;
    const int count = m_model->columnCount();
    for (int visual = 0; visual < count; ++visual) {
        // Before set-up nothing can have been dragged, so visual and logical indices agree.
        const int logical = m_viewSetUp ? QTableView::horizontalHeader()->logicalIndex(visual) : visual;
        shown.append(gridColumn(logical));
    }
    return shown;
}

DBGrid::Column DBGrid::gridColumn(int column) const
{
    // An index outside the model gives a default Column.
    if (column < 0 || column >= m_model->columnCount())
        return {};
    Column c;
    if (column < m_columns.size()) {
        c = m_columns[column];
    } else {
        c.fieldName = m_model->fieldNameOfColumn(column);
        c.title = m_model->headerData(column, Qt::Horizontal).toString();
    }
    c.visible = !columnHiddenNow(column);
    if (c.visible)
        c.width = columnWidthNow(column);  // a hidden column keeps the width it will come back with
    return c;
}

void DBGrid::setColumns(const QList<Column>& columns)
{
    m_columns = columns;
    applyColumns();
}

int DBGrid::columnCount() const
{
    return m_model->columnCount();
}

void DBGrid::setColumnTitle(int column, const QString& title)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    // The first change on a grid with model-chosen columns snapshots them all in the shown order,
    // so each column has an entry to change; the same holds for visibility and width below.
    if (m_columns.isEmpty())
        m_columns = columns();
    m_columns[column].title = title;
    // A title goes to the model directly, without the reset that applyColumns causes.
    m_model->setColumnTitle(column, title);
}

void DBGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    if (m_columns.isEmpty())
        m_columns = columns();
    m_columns[column].visible = visible;
    applyGeometry();
}

void DBGrid::setGridColumnWidth(int column, int width)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    if (m_columns.isEmpty())
        m_columns = columns();
    m_columns[column].width = width;
    applyGeometry();
}

int DBGrid::columnIndexOfField(const QString& fieldName) const
{
    // The index is in the shown order; the first matching field wins, and -1 means none.
    const QList<Column> shown = columns();
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i].fieldName == fieldName)
            return i;
    return -1;
}

void DBGrid::applyColumns()
{
    {
        // While held, the resize signals fired by the model reset and the geometry it re-applies
        // do not overwrite the widths in m_columns.
        const FlagGuard applying(m_applying);
        QList<DataSetModel::Column> bound;
        for (const Column& c : m_columns)
            bound.append({c.fieldName, c.title, c.width});
        m_model->setColumns(bound);  // resets the model, which re-applies the geometry
    }
    applyGeometry();
}

void DBGrid::applyGeometry()
{
    const int count = m_model->columnCount();
    QHeaderView* header = QTableView::horizontalHeader();
    QList<ColumnGeometry> geometry;
    geometry.reserve(count);
    for (int column = 0; column < count; ++column) {
        const bool own = column < m_columns.size();
        // A column's own positive width is capped at maxColumnWidth; a width of 0 or a column
        // without settings gets defaultWidth.
        const int width = own && m_columns[column].width > 0 ? qMin(m_columns[column].width, maxColumnWidth) : defaultWidth(column);
        // The width the title row gives the column: it keeps within its section limits.
        geometry.append({own && !m_columns[column].visible, qBound(header->minimumSectionSize(), width, header->maximumSectionSize())});
    }
    // Before set-up the geometry waits for setUpView.
    if (!m_viewSetUp) {
        m_pendingGeometry = geometry;
        return;
    }
    const FlagGuard applying(m_applying);
    // The model's column order is the order shown.
    for (int logical = 0; logical < count; ++logical) {
        const int visual = header->visualIndex(logical);
        if (visual != logical)
            header->moveSection(visual, logical);
    }
    for (int column = 0; column < count; ++column) {
        QTableView::setColumnHidden(column, geometry[column].hidden);
        QTableView::setColumnWidth(column, geometry[column].width);
    }
}

// A column without a width of its own is as wide as its title and its texts (measured in the
// first rows, in the fonts they are drawn in), within 4 to 40 average characters of the field.
int DBGrid::defaultWidth(int column) const
{
    const QFontMetrics cells = fontMetrics();
    const int averageChar = cells.averageCharWidth();
    int chars = 0;
    if (const DataSet* data = m_model->dataSet()) {
        const int field = m_model->fieldIndexOfColumn(column);
        if (field >= 0 && field < data->fieldCount())
            chars = data->field(field).displayWidth();
    }
    constexpr int padding = 10;
    // Example: with an average character 7 pixels wide, widths run from 4×7+10 = 38 up to 40×7+10
    // = 290 before the title is considered.
    const int widest = 40 * averageChar + padding;
    int width = qBound(4, chars, 40) * averageChar + padding;
    // Cached text widths are valid only for one font and DPI, and the cache is emptied past 50000
    // entries to keep it bounded.
    if (m_textWidthsFont != font() || m_textWidthsDpi != cells.fontDpi() || m_textWidths.size() > 50000) {
        m_textWidths.clear();
        m_textWidthsFont = font();
        m_textWidthsDpi = cells.fontDpi();
    }
    // At most the first 200 rows are measured, and the loop stops as soon as the cap is reached.
    const int rows = qMin(m_model->rowCount(), 200);
    for (int row = 0; row < rows && width < widest; ++row) {
        const QString text = m_model->index(row, column).data(Qt::DisplayRole).toString();
        auto it = m_textWidths.constFind(text);
        if (it == m_textWidths.constEnd())
            it = m_textWidths.insert(text, cells.horizontalAdvance(text));
        width = qMax(width, *it + padding);
    }
    width = qMin(width, widest);
    const QHeaderView* header = QTableView::horizontalHeader();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QString title = m_model->headerData(column, Qt::Horizontal).toString();
    // The title always fits, even when it is wider than the 40-character cap.
    return qMax(width, QFontMetrics(header->font()).horizontalAdvance(title) + margins + padding);
}

void DBGrid::adoptMovedColumns()
{
    // Taking columns() in the shown order makes the dragged order the model's order; followCursor
    // then selects the cursor's row again after the reset.
    m_columns = columns();
    applyColumns();
    followCursor(m_model->currentRow());
}

bool DBGrid::saveLayout(const QString& path) const
{
    QString text;
    QTextStream out(&text);
    // A magic line, then "grid" with the id, then one line per column: escaped field, width, 0 or
    // 1 for visible and escaped title, separated by tabs.
    out << layoutMagic << '\n' << "grid " << m_gridId << '\n';
    for (const Column& c : columns())
        out << "column " << escaped(c.fieldName) << '\t' << c.width << '\t' << (c.visible ? 1 : 0) << '\t' << escaped(c.title) << '\n';
    out.flush();
    const QByteArray bytes = text.toUtf8();
    // A file that already holds this layout stays as it is: pages store their layouts each time
    // they are left, mostly unchanged, and a replacement costs a sync to the disk.
    if (QFile current(path); current.size() == bytes.size() && current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return true;
    QSaveFile file(path);
    // QSaveFile replaces the file only on commit, so a failed write leaves the old layout in
    // place.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool DBGrid::loadLayout(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads at most 1 MiB; anything left unread means the file is refused.
    const QByteArray bytes = file.read(1 << 20);
    if (!file.atEnd())
        return false;  // far too big for a layout
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // Split on line feeds, a file ending with one gives a final empty element, handled in the
    // loop.
    if (lines.isEmpty() || lines[0] != layoutMagic || lines.size() < 2)
        return false;
    const QString gridLine = lines[1];
    if (!gridLine.startsWith(QLatin1String("grid ")))
        return false;
    bool ok = false;
    const int id = gridLine.mid(5).toInt(&ok);
    // A layout saved by a grid with another id is refused.
    if (!ok || id != m_gridId)
        return false;

    QList<Column> loaded;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Only the last line may be empty; an empty line elsewhere fails the prefix test.
        if (line.isEmpty() && i == lines.size() - 1)
            break;  // the final line feed
        if (!line.startsWith(QLatin1String("column ")))
            return false;
        const QStringList parts = line.mid(7).split(QLatin1Char('\t'));
        if (parts.size() != 4)
            return false;
        const auto field = unescaped(parts[0]);
        const auto title = unescaped(parts[3]);
        bool widthOk = false;
        const int width = parts[1].toInt(&widthOk);
        // Any bad line refuses the whole file, so no partial layout is applied. Example: "column
        // name\t120\t1\tName" gives field "name", width 120, visible, title "Name".
        if (!field || field->isEmpty() || !title || !widthOk || width < 0 || width > maxColumnWidth
            || (parts[2] != QLatin1String("0") && parts[2] != QLatin1String("1")))
            return false;
        loaded.append({*field, *title, width, parts[2] == QLatin1String("1")});
    }
    // A file with no column lines leaves the grid's columns unchanged.
    if (loaded.isEmpty())
        return false;
    setColumns(loaded);
    return true;
}

GridColors DBGrid::defaultColors()
{
    return sharedColors();
}

void DBGrid::setDefaultColors(const GridColors& colors)
{
    sharedColors() = colors;
    // Every DBGrid in the application repaints.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* grid = qobject_cast<DBGrid*>(widget))
            grid->QTableView::viewport()->update();
}

GridColors DBGrid::shownColors(const GridColors& colors, const QPalette& palette)
{
    // An invalid colour always falls back to the palette; on a dark palette a colour equal to the
    // light preset does too, so the light defaults do not show on dark themes. Example: a dark
    // palette with row2 (255,255,215) uses AlternateBase; a light palette keeps it.
    const bool dark = isDarkPalette(palette);
    auto shown = [&](const QColor& colour, const QColor& preset, QPalette::ColorRole role) {
        // rgb() leaves alpha out of the comparison.
        return !colour.isValid() || (dark && colour.rgb() == preset.rgb()) ? palette.color(role) : colour;
    };
    return {shown(colors.row1, settingsDefaults.row1, QPalette::Base),
            shown(colors.row2, settingsDefaults.row2, dark ? QPalette::AlternateBase : QPalette::Base),
            shown(colors.selection, settingsDefaults.selection, QPalette::Highlight)};
}

void DBGrid::setColors(const GridColors& colors)
{
    m_colors = colors;
    QTableView::viewport()->update();
}

void DBGrid::setPaintHook(PaintHook hook)
{
    m_paintHook = std::move(hook);
    QTableView::viewport()->update();
}

void DBGrid::setRowSelect(bool wholeRows)
{
    setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Select the current record again, as a row or as a cell.
    if (!m_viewSetUp) {
        // reselect forces the pending cell to be recorded again with the new row-select mode.
        followCursorUnset(m_model->currentRow(), true);
        return;
    }
    // Clearing the old selection leaves the current cell unselected, so followCursor selects it
    // again as a row or as a cell.
    QTableView::selectionModel()->clearSelection();
    followCursor(m_model->currentRow());
}

int DBGrid::currentRecNo() const
{
    // The model's row is 0-based; no current row (-1) gives 0.
    return m_model->currentRow() + 1;
}

CellPaint DBGrid::cellPaint(const QModelIndex& index, bool selected, QPainter* painter, const QRect& rect) const
{
    CellPaint cell;
    cell.painter = painter;
    cell.rect = rect;
    cell.index = index;
    cell.dataSet = m_model->dataSet();
    // A record number of 0 or none falls back to row + 1; it drives the alternating colours.
    cell.recNo = index.data(DataSetModel::RecNoRole).toInt();
    if (cell.recNo <= 0)
        cell.recNo = index.row() + 1;
    cell.column = index.column();
    cell.fieldName = m_model->fieldNameOfColumn(index.column());
    cell.selected = selected;
    const QPalette& p = palette();
    const GridColors c = shownColors(colors(), p);
    if (selected) {
        cell.background = c.selection;
        // The palette's highlight pairs with its own text colour; a custom colour gets one from
        // textOn.
        cell.textColor = c.selection == p.color(QPalette::Highlight) ? p.color(QPalette::HighlightedText) : textOn(c.selection);
    } else {
        // Example: record 3 takes row1 and record 4 takes row2.
        cell.background = cell.recNo % 2 == 1 ? c.row1 : c.row2;
        const bool fromPalette = cell.background == p.color(QPalette::Base) || cell.background == p.color(QPalette::AlternateBase);
        cell.textColor = fromPalette ? p.color(QPalette::Text) : textOn(cell.background);
    }
    cell.font = font();
    cell.text = index.data(Qt::DisplayRole).toString();
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    // Only the horizontal part is kept; the delegate always centres vertically.
    cell.alignment = alignment.isValid() ? Qt::Alignment(alignment.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    if (!(cell.alignment & Qt::AlignHorizontal_Mask))
        cell.alignment = Qt::AlignLeft;
    // The hook may change anything, including colours, text and picture.
    if (m_paintHook)
        m_paintHook(cell);
    // Runs after the hook, so colours the hook chose are passed through readableOn as well.
    cell.textColor = readableOn(cell.textColor, cell.background);
    return cell;
}

void DBGrid::followCursor(int row)
{
    // When currentChanged moves the cursor, the model's currentRowChanged calls back here;
    // m_syncing ends that echo.
    if (m_syncing)
        return;
    if (!m_viewSetUp) {
        followCursorUnset(row, false);
        return;
    }
    const FlagGuard syncing(m_syncing);
    QItemSelectionModel* selection = QTableView::selectionModel();
    const QModelIndex current = selection->currentIndex();
    // No current record, or a row past the end, clears cell and selection.
    if (row < 0 || row >= m_model->rowCount()) {
        selection->clearCurrentIndex();
        selection->clearSelection();
    } else if (current.row() != row || !selection->isSelected(current)) {
        int column = current.isValid() ? current.column() : 0;
        // Moves right past hidden columns; the last column is taken even if hidden. Example: with
        // column 0 hidden and 1 shown, column 1 becomes current.
        while (column < m_model->columnCount() - 1 && QTableView::isColumnHidden(column))
            ++column;
        const QModelIndex target = m_model->index(row, column);
        const auto flags = QItemSelectionModel::ClearAndSelect
            | (rowSelect() ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
        selection->setCurrentIndex(target, flags);
        QTableView::scrollTo(target);
    }
}

// followCursor before the view is set up: the same choice of cell, kept for the view.
void DBGrid::followCursorUnset(int row, bool reselect)
{
    PendingCurrent& current = m_pendingCurrent;
    if (row < 0 || row >= m_model->rowCount()) {
        current.row = -1;
    } else if (current.row != row || reselect) {
        // Keeps the pending column when a pending row exists.
        int column = current.row >= 0 ? current.column : 0;
        while (column < m_model->columnCount() - 1 && columnHiddenNow(column))
            ++column;
        // The grid's size is recorded so setUpView can scroll to the cell at this size.
        current = {row, column, rowSelect(), size()};
    }
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Ignores an invalid index, the cursor's own row, and changes made while syncing.
    if (m_syncing || !current.isValid() || current.row() == m_model->currentRow())
        return;
    const FlagGuard syncing(m_syncing);
    m_model->setCurrentRow(current.row());  // moves the cursor; the after-scroll handler runs
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Only a left double-click on a cell counts, not one on empty space.
    if (event->button() == Qt::LeftButton && QTableView::indexAt(event->position().toPoint()).isValid())
        Q_EMIT dblClick();
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    // Where nothing listens to Return, Return on a record is a double click.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Checks for any connected slot at the time of the key press.
        if (isSignalConnected(QMetaMethod::fromSignal(&DBGrid::enterPressed)))
            Q_EMIT enterPressed();
        else if (currentIndex().isValid())
            Q_EMIT dblClick();
        // Accepted in both cases so the base class does not also act on Return.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::setVisible(bool visible)
{
    if (visible)
        setUpView();  // before the base lays out and paints it
    QTableView::setVisible(visible);
}

bool DBGrid::event(QEvent* event)
{
    // Events in eventNeedsNoModel pass without set-up, so building and laying out a hidden grid
    // stays cheap.
    if (!m_viewSetUp && !eventNeedsNoModel(event->type()))
        setUpView();
    return QTableView::event(event);
}

bool DBGrid::viewportEvent(QEvent* event)
{
    if (!m_viewSetUp && !eventNeedsNoModel(event->type()))
        setUpView();
    return QTableView::viewportEvent(event);
}

QSize DBGrid::viewportSizeHint() const
{
    setUpView();  // asked only when the grid adjusts its size to its contents
    return QTableView::viewportSizeHint();
}

QAbstractItemDelegate* DBGrid::itemDelegate() const
{
    // Each of the following overrides sets the view up first, so callers always see the view with
    // its model, geometry and current cell in place.
    setUpView();
    return QTableView::itemDelegate();
}

QItemSelectionModel* DBGrid::selectionModel() const
{
    setUpView();
    return QTableView::selectionModel();
}

QModelIndex DBGrid::currentIndex() const
{
    setUpView();
    return QTableView::currentIndex();
}

void DBGrid::setCurrentIndex(const QModelIndex& index)
{
    setUpView();
    QTableView::setCurrentIndex(index);
}

void DBGrid::clearSelection()
{
    setUpView();
    QTableView::clearSelection();
}

void DBGrid::scrollToTop()
{
    setUpView();
    QTableView::scrollToTop();
}

void DBGrid::scrollToBottom()
{
    setUpView();
    QTableView::scrollToBottom();
}

QHeaderView* DBGrid::horizontalHeader() const
{
    setUpView();
    return QTableView::horizontalHeader();
}

QHeaderView* DBGrid::verticalHeader() const
{
    setUpView();
    return QTableView::verticalHeader();
}

QWidget* DBGrid::viewport() const
{
    setUpView();
    return QTableView::viewport();
}

QScrollBar* DBGrid::horizontalScrollBar() const
{
    setUpView();
    return QTableView::horizontalScrollBar();
}

QScrollBar* DBGrid::verticalScrollBar() const
{
    setUpView();
    return QTableView::verticalScrollBar();
}

int DBGrid::rowViewportPosition(int row) const
{
    setUpView();
    return QTableView::rowViewportPosition(row);
}

int DBGrid::rowAt(int y) const
{
    setUpView();
    return QTableView::rowAt(y);
}

int DBGrid::rowHeight(int row) const
{
    setUpView();
    return QTableView::rowHeight(row);
}

int DBGrid::columnViewportPosition(int column) const
{
    setUpView();
    return QTableView::columnViewportPosition(column);
}

int DBGrid::columnAt(int x) const
{
    setUpView();
    return QTableView::columnAt(x);
}

int DBGrid::columnWidth(int column) const
{
    setUpView();
    return QTableView::columnWidth(column);
}

bool DBGrid::isRowHidden(int row) const
{
    setUpView();
    return QTableView::isRowHidden(row);
}

bool DBGrid::isColumnHidden(int column) const
{
    setUpView();
    return QTableView::isColumnHidden(column);
}

void DBGrid::setRowHidden(int row, bool hide)
{
    setUpView();
    QTableView::setRowHidden(row, hide);
}

void DBGrid::setColumnHidden(int column, bool hide)
{
    setUpView();
    QTableView::setColumnHidden(column, hide);
}

void DBGrid::setRowHeight(int row, int height)
{
    setUpView();
    QTableView::setRowHeight(row, height);
}

void DBGrid::setColumnWidth(int column, int width)
{
    setUpView();
    QTableView::setColumnWidth(column, width);
}

void DBGrid::hideRow(int row)
{
    setUpView();
    QTableView::hideRow(row);
}

void DBGrid::hideColumn(int column)
{
    setUpView();
    QTableView::hideColumn(column);
}

void DBGrid::showRow(int row)
{
    setUpView();
    QTableView::showRow(row);
}

void DBGrid::showColumn(int column)
{
    setUpView();
    QTableView::showColumn(column);
}

void DBGrid::selectRow(int row)
{
    setUpView();
    QTableView::selectRow(row);
}

void DBGrid::selectColumn(int column)
{
    setUpView();
    QTableView::selectColumn(column);
}

void DBGrid::resizeRowToContents(int row)
{
    setUpView();
    QTableView::resizeRowToContents(row);
}

void DBGrid::resizeRowsToContents()
{
    setUpView();
    QTableView::resizeRowsToContents();
}

void DBGrid::resizeColumnToContents(int column)
{
    setUpView();
    QTableView::resizeColumnToContents(column);
}

void DBGrid::resizeColumnsToContents()
{
    setUpView();
    QTableView::resizeColumnsToContents();
}

QPixmap DBGrid::grab(const QRect& rectangle)
{
    setUpView();
    return QTableView::grab(rectangle);
}

QModelIndex DBGrid::indexAt(const QPoint& point) const
{
    setUpView();
    return QTableView::indexAt(point);
}

QRect DBGrid::visualRect(const QModelIndex& index) const
{
    setUpView();
    return QTableView::visualRect(index);
}

void DBGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    setUpView();
    QTableView::scrollTo(index, hint);
}

int DBGrid::sizeHintForRow(int row) const
{
    setUpView();
    return QTableView::sizeHintForRow(row);
}

int DBGrid::sizeHintForColumn(int column) const
{
    setUpView();
    return QTableView::sizeHintForColumn(column);
}

void DBGrid::keyboardSearch(const QString& search)
{
    setUpView();
    QTableView::keyboardSearch(search);
}

void DBGrid::selectAll()
{
    setUpView();
    QTableView::selectAll();
}

}  // namespace platform
