/*
 * Shows a prepared report one page at a time in a dialog, with paging, zoom, text search,
 * printing, PDF export and prepared-file open and save. ReportPreview keeps the current page,
 * zoom, zoom mode and last find. refresh is the single place that clamps the page and pushes this
 * state to the toolbar and to PreviewPageView. That view sizes itself to the paper at the current
 * zoom and paints it through paintPage. Page widths and whole-page zooms are recomputed from the
 * scroll area's viewport, including whenever that viewport is resized.
 */
#include "ReportPreview.h"

#include "ReportFileDialog.h"
#include "ReportPainter.h"
#include "ReportPrint.h"
#include "ReportStrings.h"
#include "ReportText.h"

#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/StandardIcons.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace platform::report {

namespace {

// Grey border around the paper in device pixels. It is added on all four sides of the view and
// offsets every box position.
constexpr int PaperMargin = 16;  // px of grey around the paper
// Zoom limits apply to typed and stepped zooms as well as fitted ones.
constexpr double MinZoom = 0.1;
constexpr double MaxZoom = 8.0;

// A printer, for desktops whose icon theme has none: no standard icon of the style shows one.
QIcon printerIcon(const QColor& ink)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Shapes are drawn on a 16-unit grid scaled by u, so the 16, 24 and 32 px pixmaps share
        // one drawing.
        const double u = size / 16.0;
        p.setPen(QPen(ink, u));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4 * u, 1.5 * u, 8 * u, 5 * u));     // paper going in
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(1.5 * u, 6 * u, 13 * u, 6 * u), u, u);  // the printer
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4 * u, 10 * u, 8 * u, 4.5 * u));    // the printed sheet
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

// Draws one page on its paper at the preview's zoom.
class PreviewPageView : public QWidget {
public:
    explicit PreviewPageView(QWidget* parent) : QWidget(parent) { setObjectName("PreviewPageView"); }

    // The view's fixed size is the paper plus the margin on each side, which is what makes the
    // scroll area scroll. The report pointer is kept, not copied, so the report must outlive the
    // next paint.
    void show(const PreparedReport* report, int page, double zoom, int highlight)
    {
        m_report = report;
        m_page = page;
        m_zoom = zoom;
        m_highlight = highlight;
        const QSizeF paper = paperPx();
        setFixedSize(int(paper.width()) + 2 * PaperMargin, int(paper.height()) + 2 * PaperMargin);
        update();
    }

    // For example, at 96 logical dpi and zoom 1 this gives 96 / 25.4, about 3.78 px per mm, so an
    // A4 width of 210 mm is about 794 px.
    double dotsPerMm() const { return m_zoom * logicalDpiX() / MmPerInch; }
    QSizeF paperPx() const { return m_report ? m_report->pageSize * dotsPerMm() : QSizeF(); }
    // The page and box indexes are not checked and must be valid. The rect is normalized so that
    // line boxes running up or left still give a positive area.
    QRectF boxRectPx(int box) const
    {
        const QRectF mm = m_report->pages[m_page].boxes[box].rect.normalized();
        const double d = dotsPerMm();
        return QRectF(mm.x() * d, mm.y() * d, mm.width() * d, mm.height() * d).translated(PaperMargin, PaperMargin);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        // The grey background is filled first, so an empty report or an out-of-range page still
        // shows it.
        if (!m_report || m_page < 0 || m_page >= m_report->pageCount())
            return;
        const QRectF paper(QPointF(PaperMargin, PaperMargin), paperPx());
        // A translucent copy offset by 3 px, drawn before the white paper, acts as its shadow.
        p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 80));
        p.fillRect(paper, Qt::white);
        p.translate(PaperMargin, PaperMargin);
        // The clip stops boxes that reach past the paper from drawing over the grey margin.
        p.setClipRect(QRectF(QPointF(0, 0), paperPx()));
        PaintOptions options;
        options.highlightBox = m_highlight;
        paintPage(p, m_report->pages[m_page], dotsPerMm(), options);
    }

private:
    const PreparedReport* m_report = nullptr;
    int m_page = 0;
    double m_zoom = 1.0;
    int m_highlight = -1;
};

ReportPreview::ReportPreview(const PreparedReport& report, QWidget* parent) : QDialog(parent), m_report(report)
{
    setObjectName("ReportPreview");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The widgets must exist before refresh, which writes to every one of them.
    buildUi();
    resize(900, 1000);
    refresh();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildUi()
{
    setWindowTitle(m_report.title.isEmpty() ? rsprevtitle.text() : rsprevtitle.text() + " - " + m_report.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName("PreviewToolBar");
    layout->addWidget(bar);

    // Creates a toolbar action with a standard icon, tooltip, optional shortcut and slot, and
    // returns it for the fields kept below.
    auto action = [&](const char* name, const QString& text, QStyle::StandardPixmap icon, const QKeySequence& key,
                      auto slot) {
        QAction* a = bar->addAction(platform::standardIcon(icon), text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action("actionPrint", rsprevprint, QStyle::SP_FileIcon, QKeySequence::Print, [this] { printReport(); })
        ->setIcon(QIcon::fromTheme("document-print", printerIcon(palette().color(QPalette::WindowText))));
    action("actionSavePdf", rsprevsavepdf, QStyle::SP_DriveFDIcon, QKeySequence(), [this] { saveAsPdf(); });
    action("actionOpen", rsprevopen, QStyle::SP_DialogOpenButton, QKeySequence::Open, [this] { openPrepared(); });
    action("actionSave", rsprevsave, QStyle::SP_DialogSaveButton, QKeySequence::Save, [this] { savePrepared(); });
    bar->addSeparator();

    m_firstAction = action("actionFirst", rsprevfirst, QStyle::SP_MediaSkipBackward, QKeySequence(Qt::CTRL | Qt::Key_Home),
                           [this] { goToPage(0); });
    m_priorAction = action("actionPrior", rsprevprior, QStyle::SP_MediaSeekBackward, QKeySequence(Qt::Key_PageUp),
                           [this] { goToPage(m_page - 1); });
    m_pageSpin = new QSpinBox(bar);
    m_pageSpin->setObjectName("PreviewPageSpin");
    // Without keyboard tracking, the value changes only when typing is finished, not on every
    // digit.
    m_pageSpin->setKeyboardTracking(false);
    bar->addWidget(m_pageSpin);
    // The spin box counts from 1 while pages count from 0.
    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int value) { goToPage(value - 1); });
    m_pageCountLabel = new QLabel(bar);
    m_pageCountLabel->setObjectName("PreviewPageCount");
    m_pageCountLabel->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(m_pageCountLabel);
    m_nextAction = action("actionNext", rsprevnext, QStyle::SP_MediaSeekForward, QKeySequence(Qt::Key_PageDown),
                          [this] { goToPage(m_page + 1); });
    m_lastAction = action("actionLast", rsprevlast, QStyle::SP_MediaSkipForward, QKeySequence(Qt::CTRL | Qt::Key_End),
                          [this] { goToPage(m_report.pageCount() - 1); });
    bar->addSeparator();

    action("actionZoomOut", rsprevzoomout, QStyle::SP_ArrowDown, QKeySequence::ZoomOut,
           [this] { setZoom(m_zoom / 1.25); });
    m_zoomCombo = new QComboBox(bar);
    m_zoomCombo->setObjectName("PreviewZoom");
    m_zoomCombo->setEditable(true);
    m_zoomCombo->setInsertPolicy(QComboBox::NoInsert);
    for (int percent : {50, 75, 100, 150, 200})
        m_zoomCombo->addItem(QStringLiteral("%1 %").arg(percent), percent / 100.0);
    m_zoomCombo->addItem(rsprevpagewidth.text(), -1.0);
    m_zoomCombo->addItem(rsprevwholepage.text(), -2.0);
    platform::fitToContents(m_zoomCombo);
    bar->addWidget(m_zoomCombo);
    connect(m_zoomCombo, &QComboBox::activated, this, [this](int index) {
        const double value = m_zoomCombo->itemData(index).toDouble();
        if (value == -1.0)
            setZoomMode(ZoomMode::PageWidth);
        else if (value == -2.0)
            setZoomMode(ZoomMode::WholePage);
        else
            setZoom(value);
    });
    connect(m_zoomCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // The percent sign is optional. For example, typing "120 %" or "120" both give a zoom of
        // 1.2.
        QString typed = m_zoomCombo->currentText();
        typed.remove(u'%');
        bool ok = false;
        const double percent = typed.trimmed().toDouble(&ok);
        if (ok)
            setZoom(percent / 100.0);
        else
            refresh();
    });
    action("actionZoomIn", rsprevzoomin, QStyle::SP_ArrowUp, QKeySequence::ZoomIn, [this] { setZoom(m_zoom * 1.25); });
    bar->addSeparator();

    m_findEdit = new QLineEdit(bar);
    m_findEdit->setObjectName("PreviewFindText");
    m_findEdit->setPlaceholderText(rsprevfindtext.text());
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setMaximumWidth(200);
    bar->addWidget(m_findEdit);
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { findNext(m_findEdit->text()); });
    QAction* find = action("actionFind", rsprevfind, QStyle::SP_FileDialogContentsView, QKeySequence::FindNext,
                           [this] { findNext(m_findEdit->text()); });
    Q_UNUSED(find);
    // Ctrl+F only moves focus to the find field, while the find action itself runs on FindNext.
    auto* focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    connect(focusFind, &QAction::triggered, this, [this] { m_findEdit->setFocus(); m_findEdit->selectAll(); });
    addAction(focusFind);
    bar->addSeparator();
    action("actionHelp", rsprevhelp, QStyle::SP_DialogHelpButton, QKeySequence::HelpContents,
           [this] { interaction().information(rsprevhelptext.text()); });
    action("actionClose", rsprevclose, QStyle::SP_DialogCloseButton, QKeySequence(), [this] { reject(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("PreviewScroll");
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PreviewPageView(m_scroll);
    m_scroll->setWidget(m_view);
    // The viewport's resizes are filtered so that fitting zooms follow it.
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll, 1);
}

void ReportPreview::refresh()
{
    const int count = m_report.pageCount();
    // The shown page is clamped into range, and an empty report stays at 0.
    m_page = count == 0 ? 0 : std::clamp(m_page, 0, count - 1);
    {
        // Blocking signals stops setValue from coming back through valueChanged into goToPage.
        const QSignalBlocker block(m_pageSpin);
        // An empty report gets the range 0 to 1, so the spin box is never given an empty range.
        m_pageSpin->setRange(count == 0 ? 0 : 1, std::max(1, count));
        m_pageSpin->setValue(m_page + 1);
    }
    m_pageCountLabel->setText(rsprevpageof.text().arg(count));
    m_firstAction->setEnabled(m_page > 0);
    m_priorAction->setEnabled(m_page > 0);
    m_nextAction->setEnabled(m_page + 1 < count);
    m_lastAction->setEnabled(m_page + 1 < count);
    if (m_zoomMode == ZoomMode::Factor)
        m_zoomCombo->setEditText(QStringLiteral("%1 %").arg(qRound(m_zoom * 100)));
    else
        m_zoomCombo->setEditText(m_zoomMode == ZoomMode::PageWidth ? rsprevpagewidth.text() : rsprevwholepage.text());
    // The find highlight is passed only while the found page is the one shown.
    m_view->show(&m_report, m_page, m_zoom, m_foundPage == m_page ? m_foundBox : -1);
}

void ReportPreview::goToPage(int page)
{
    if (m_report.isEmpty())
        return;
    const int target = std::clamp(page, 0, m_report.pageCount() - 1);
    // Nothing is done when the page is unchanged and the spin box already shows it. A spin value
    // that differs still gets a refresh to bring it back in line.
    if (target == m_page && m_pageSpin->value() == target + 1)
        return;
    m_page = target;
    refresh();
    // A new page is shown from its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double factor)
{
    m_zoomMode = ZoomMode::Factor;
    // Any explicit factor leaves the fitting modes, so later resizes no longer change the zoom.
    m_zoom = std::clamp(factor, MinZoom, MaxZoom);
    refresh();
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    applyZoomMode();
    refresh();
}

void ReportPreview::applyZoomMode()
{
    if (m_zoomMode == ZoomMode::Factor || m_report.pageSize.isEmpty())
        return;
    // The room is the viewport less the paper margins and 4 px more, so the fitted page does not
    // bring up scroll bars.
    const QSize room = m_scroll->viewport()->size() - QSize(2 * PaperMargin + 4, 2 * PaperMargin + 4);
    const double dotsPerMm100 = m_view->logicalDpiX() / MmPerInch;
    const double byWidth = room.width() / (m_report.pageSize.width() * dotsPerMm100);
    const double byHeight = room.height() / (m_report.pageSize.height() * dotsPerMm100);
    // For example, a viewport 800 px wide leaves 764 px, and A4 at about 3.78 px per mm is about
    // 794 px wide, so page width zooms to about 0.96.
    const double fit = m_zoomMode == ZoomMode::PageWidth ? byWidth : std::min(byWidth, byHeight);
    m_zoom = std::clamp(fit, MinZoom, MaxZoom);
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Fitting zooms follow the viewport, which gets its size after the window's.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_zoomMode != ZoomMode::Factor) {
        applyZoomMode();
        refresh();
    }
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    // Enter in the find or zoom field must not close the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

bool ReportPreview::findNext(const QString& text)
{
    if (text.isEmpty() || m_report.isEmpty())
        return false;
    // Searches ignore case. Repeating the same text, in any case, continues after the last match,
    // even if another page is shown meanwhile.
    if (text.compare(m_lastSearch, Qt::CaseInsensitive) != 0) {
        // A new search starts on the page shown.
        m_lastSearch = text;
        m_foundPage = m_page;
        m_foundBox = -1;
    }
    const int pages = m_report.pageCount();
    int page = m_foundPage < 0 ? m_page : m_foundPage;
    int box = m_foundBox + 1;
    // Pages plus one visits let the search wrap round to the starting page again from its first
    // box. This finds matches that come before the last one on that page.
    for (int visited = 0; visited <= pages; ++visited) {
        const QList<PlacedBox>& boxes = m_report.pages[page].boxes;
        for (; box < boxes.size(); ++box) {
            // Only text boxes are searched, through their newline-joined text. A match can
            // therefore run across a line break only if it contains that newline.
            if (boxes[box].type == ObjectType::Text && boxes[box].text().contains(text, Qt::CaseInsensitive)) {
                m_foundPage = page;
                m_foundBox = box;
                m_page = page;
                refresh();
                // Scrolls to the centre of the found box, keeping 50 px around it where the
                // viewport allows.
                m_scroll->ensureVisible(int(m_view->boxRectPx(box).center().x()),
                                        int(m_view->boxRectPx(box).center().y()), 50, 50);
                return true;
            }
        }
        page = (page + 1) % pages;
        box = 0;
    }
    // When nothing is found, the find state is cleared, so the next search starts again on the
    // page shown.
    m_foundPage = -1;
    m_foundBox = -1;
    refresh();
    interaction().information(rsprevnotfound.text().arg(text));
    return false;
}

QString ReportPreview::proposedName(const QString& extension) const
{
    QString name = m_report.title.isEmpty() ? rsprevtitle.text() : m_report.title;
    // Characters that Windows forbids in file names become underscores. For example, "Sales 1/2"
    // gives "Sales 1_2.pdf".
    for (QChar bad : QStringLiteral("\\/:*?\"<>|"))
        name.replace(bad, u'_');
    return name + u'.' + extension;
}

void ReportPreview::printReport()
{
    if (m_report.isEmpty())
        return;
    PrintRequest request;
    request.kind = PrintDialogKind::Print;
    request.title = rsprevprint.text();
    request.printerName = m_printerName;
    request.minPage = 1;
    request.maxPage = m_report.pageCount();
    const PrintChoice choice = interaction().printDialog(request);
    if (!choice.accepted)
        return;
    // The printer chosen is remembered for the next print dialog. An empty choice keeps the
    // printer used before.
    m_printerName = choice.printerName.isEmpty() ? m_printerName : choice.printerName;
    // At least one copy is printed, even when the dialog returns zero.
    printWithMessages(m_report, m_printerName, choice.pages, std::max(1, choice.copies));
}

void ReportPreview::saveAsPdf()
{
    const QString path = chooseFile(FileDialogKind::Save, rsprevsavepdf, rsprevpdffilter, QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    QString error;
    if (!exportPdf(m_report, path, &error))
        interaction().error(error);
}

void ReportPreview::openPrepared()
{
    const QString path = chooseFile(FileDialogKind::Open, rsprevopen, rsprevpreparedfilter, QStringLiteral("lrp"));
    if (path.isEmpty())
        return;
    QString error;
    PreparedReport loaded;
    if (!loadPreparedReport(loaded, path, &error)) {
        interaction().error(error);
        return;
    }
    // The shown report is replaced only after a successful load; on failure the one on screen
    // stays.
    m_report = std::move(loaded);
    m_page = 0;
    m_foundPage = m_foundBox = -1;
    setWindowTitle(m_report.title.isEmpty() ? rsprevtitle.text() : rsprevtitle.text() + " - " + m_report.title);
    // The new report may have another page size, so a fitting zoom is worked out again before
    // refreshing.
    applyZoomMode();
    refresh();
}

void ReportPreview::savePrepared()
{
    const QString path = chooseFile(FileDialogKind::Save, rsprevsave, rsprevpreparedfilter, QStringLiteral("lrp"));
    if (path.isEmpty())
        return;
    QString error;
    if (!savePreparedReport(m_report, path, &error))
        interaction().error(error);
}

QString ReportPreview::chooseFile(FileDialogKind kind, const QString& title, const QString& filterText,
                                  const QString& extension) const
{
    // Dialogs start in the user's documents folder, proposing a name made from the report title.
    return chooseReportFile(kind, title, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                            filterText, extension, proposedName(extension));
}

}  // namespace platform::report
