/*
 * Carries the program's prompts, process starts and program end through Qt's standard dialogs,
 * translating the program's request kinds, buttons and answers to Qt's enums and back. The
 * message, input, file and print dialogs are parented to whatever window is active and run modally
 * with exec. File filters arrive in a pipe-separated form and are turned into Qt's ";;" form, with
 * the filter index 1-based on both sides. Once requestEnd has run, m_endRequested makes every
 * prompt return its empty, closed or rejected result without showing anything. The printer a print
 * dialog accepted is remembered in m_printerChosen and m_printerName and proposed by the next one.
 */
#include "platform/ui/QtInteraction.h"

#include "platform/files/Paths.h"
#include "platform/ui/Mnemonics.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>

#include <algorithm>

namespace platform {

namespace {

QWidget* dialogParent()
{
    // Null when none of the program's windows is active; the dialog then opens without a parent.
    return QApplication::activeWindow();
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Confirmation: return QMessageBox::Question;
    }
    // Reached only for a value outside the enum's cases.
    return QMessageBox::Warning;
}

// Qt takes a box's picture from the desktop's icon theme, which draws a kind otherwise than the
// program's other places do: the box shows the kind's one picture (platform::standardIcon).
void showKindPicture(QMessageBox& box, QMessageBox::Icon icon)
{
    QStyle::StandardPixmap picture = QStyle::SP_MessageBoxInformation;
    switch (icon) {
    case QMessageBox::Critical: picture = QStyle::SP_MessageBoxCritical; break;
    case QMessageBox::Warning: picture = QStyle::SP_MessageBoxWarning; break;
    case QMessageBox::Information: picture = QStyle::SP_MessageBoxInformation; break;
    case QMessageBox::Question: picture = QStyle::SP_MessageBoxQuestion; break;
    case QMessageBox::NoIcon: return;
    }
    // Qt's message box names its icon label so; without one, the box keeps Qt's own picture.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    if (!label)
        return;
    // Sized by the style's message box icon metric and drawn at the box's device pixel ratio, so
    // it stays sharp on scaled screens.
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    label->setPixmap(standardIcon(picture).pixmap(QSize(size, size), box.devicePixelRatio()));
}

// Qt makes a box as wide as its title's text, without the icon and buttons of the title bar, which
// then cuts the title down: a row as wide as the whole bar keeps the box that wide.
void makeRoomForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    // The margins are taken off because the spacer sits inside them; spacer plus margins then make
    // up the title bar's width.
    const int width = titleBarWidth(box, box.windowTitle()) - margins.left() - margins.right();
    // A new last row spanning every column, zero high, widens the box without adding height of its
    // own.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

QMessageBox::StandardButtons buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton buttonOf(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Ignore: return QMessageBox::Ignore;
    // Closed has no button, so message() then sets no default.
    case Answer::Closed: break;
    }
    return QMessageBox::NoButton;
}

Answer answerOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Abort: return Answer::Abort;
    case QMessageBox::Retry: return Answer::Retry;
    case QMessageBox::Ignore: return Answer::Ignore;
    // NoButton, or any button the program's enum lacks, counts as closed.
    default: return Answer::Closed;
    }
}

QString bareExtension(const QString& extension)
{
    // ".pdf" gives "pdf"; "pdf" is returned unchanged.
    return extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
}

}  // namespace

QString qtFileFilter(const QString& pipeFilter)
{
    // "Text|*.txt; *.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)". A last description
    // without patterns is dropped, and an empty string gives an empty filter.
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        filters << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString qtFileFilterAt(const QString& qtFilter, int index)
{
    const QStringList filters = qtFilter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    // 1-based: index 2 of "A (*.a);;B (*.b)" is "B (*.b)"; 0 or past the end gives an empty
    // string.
    return index >= 1 && index <= filters.size() ? filters[index - 1] : QString();
}

QString withDefaultExtension(const QString& path, const QString& defaultExtension)
{
    const QString extension = bareExtension(defaultExtension);
    // Only a path with no suffix gains one: "report" with ".pdf" becomes "report.pdf",
    // "report.txt" stays.
    if (path.isEmpty() || extension.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + extension;
}

// After an end request no prompt is shown: each is answered as closed or cancelled, so the
// code still running on the way out cannot wait for a person.

Answer QtInteraction::message(const MessageRequest& request)
{
    if (m_endRequested)
        return Answer::Closed;
    // An empty title falls back to the application's display name.
    const QString title = request.title.isEmpty() ? QApplication::applicationDisplayName() : request.title;
    QMessageBox box(iconOf(request.kind), title, request.text, buttonsOf(request.buttons), dialogParent());
    box.setTextFormat(Qt::PlainText);  // texts carry data (names, paths), never markup
    showKindPicture(box, box.icon());
    makeRoomForTitle(box);
    // Only when the request names a default and the box really has that button: a Yes default on
    // an Ok box is ignored.
    if (const auto button = buttonOf(request.defaultButton); button != QMessageBox::NoButton && box.button(button))
        box.setDefaultButton(button);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // A box closed without a clicked button answers Closed.
    return clicked ? answerOf(box.standardButton(clicked)) : Answer::Closed;
}

InputResult QtInteraction::input(const InputRequest& request)
{
    if (m_endRequested)
        return {};
    QInputDialog dialog(dialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(literalText(request.prompt));  // a label with a buddy: a name's '&' stays a '&'
    dialog.setTextValue(request.defaultText);
    dialog.setTextEchoMode(request.masked ? QLineEdit::Password : QLineEdit::Normal);
    // Qt sizes the box by its line alone; the window manager would cut the title to fit. Its height
    // is fixed, its width free: window managers then draw a resize strip under the buttons. So the
    // box gets one fixed size, as a message box has.
    const QSize natural = dialog.sizeHint();
    // Without this the layout would impose its own size constraint over the fixed size set next.
    if (QLayout* layout = dialog.layout())
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    // At least as wide as the title bar needs, at the height Qt computed before the constraint was
    // dropped.
    dialog.setFixedSize(std::max(natural.width(), titleBarWidth(dialog, request.title)), natural.height());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {true, dialog.textValue()};
}

FileDialogResult QtInteraction::fileDialog(const FileDialogRequest& request)
{
    if (m_endRequested)
        return {};
    QFileDialog dialog(dialogParent(), request.title, nearestExistingFolder(request.startFolder));
    const QString filter = qtFileFilter(request.filter);
    const QStringList filters = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    switch (request.kind) {
    case FileDialogKind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogKind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // QFileDialog wants the suffix without its dot.
        dialog.setDefaultSuffix(bareExtension(request.defaultExtension));
        // The option is the inverse of the request's flag.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        break;
    case FileDialogKind::SelectFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    // A folder dialog takes no name filters.
    if (request.kind != FileDialogKind::SelectFolder && !filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // Preselects the request's 1-based filter when it exists.
        if (const QString first = qtFileFilterAt(filter, request.filterIndex); !first.isEmpty())
            dialog.selectNameFilter(first);
    }
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    FileDialogResult result;
    result.accepted = true;
    result.path = dialog.selectedFiles().constFirst();
    if (request.kind == FileDialogKind::Save)
        result.path = withDefaultExtension(result.path, request.defaultExtension);
    // indexOf gives -1 for an unknown filter, so 0 here, which falls back to the request's index;
    // the second filter gives 2.
    result.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (result.filterIndex < 1)
        result.filterIndex = request.filterIndex;
    return result;
}

PrintChoice QtInteraction::printDialog(const PrintRequest& request)
{
    if (m_endRequested)
        return {};
    QPrinter printer;
    // The request's printer, else the last accepted one, else the system default.
    const QString proposed = request.printerName.isEmpty() ? currentPrinterName() : request.printerName;
    if (!proposed.isEmpty())
        printer.setPrinterName(proposed);
    // Zero or negative copies become one.
    printer.setCopyCount(qMax(1, request.copies));
    QPrintDialog dialog(&printer, dialogParent());
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    if (request.kind == PrintDialogKind::PrinterSetup) {
        // Printer setup shows neither page range nor collation.
        dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    } else {
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies);
        // A page range is offered only when the request gives a positive last page.
        if (request.maxPage > 0)
            dialog.setMinMax(request.minPage, request.maxPage);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    PrintChoice choice;
    choice.accepted = true;
    choice.printerName = printer.printerName();
    // Pages are filled in only when the person chose a page range; otherwise they stay as default.
    if (printer.printRange() == QPrinter::PageRange)
        choice.pages = printer.pageRanges().toString();
    choice.copies = printer.copyCount();
    // Remembered so that currentPrinterName and the next print dialog propose it.
    setCurrentPrinterName(choice.printerName);
    return choice;
}

QStringList QtInteraction::printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString QtInteraction::currentPrinterName()
{
    // Before any print dialog was accepted, the system's default printer.
    return m_printerChosen ? m_printerName : QPrinterInfo::defaultPrinterName();
}

void QtInteraction::setCurrentPrinterName(const QString& name)
{
    m_printerChosen = true;
    m_printerName = name;
}

int QtInteraction::execDialog(QDialog& dialog)
{
    // After an end request the dialog is not shown and counts as rejected.
    if (m_endRequested)
        return QDialog::Rejected;
    return dialog.exec();
}

namespace {

// While it exists, a window's close button does nothing: the program is waiting and takes no input.
class CloseRefusal : public QObject {
public:
    // Filters every object's events for as long as it exists.
    CloseRefusal() { qApp->installEventFilter(this); }
    ~CloseRefusal() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only closes from the window system, such as the title bar button, are refused; a close()
        // called by code still goes through.
        if (event->type() != QEvent::Close || !event->spontaneous())
            return false;
        // Ignored and consumed, so the window stays open.
        event->ignore();
        return true;
    }
};

}  // namespace

ProcessResult QtInteraction::startProcess(const ProcessRequest& request)
{
    if (request.wait) {
        // Lives until runProcessAndWait returns, then removes its filter.
        const CloseRefusal waiting;
        return runProcessAndWait(request.program, request.arguments, request.workingDirectory);
    }
    ProcessResult result;
    // A start that fails leaves started false, with its error in result.error.
    result.started = startProcessDetached(request.program, request.arguments, request.workingDirectory, &result.error);
    return result;
}

bool QtInteraction::openDocument(const QString& pathOrUrl)
{
    // Only http and https are taken as links; anything else is a local path, made absolute against
    // the working folder.
    const bool web = pathOrUrl.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || pathOrUrl.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    return openWithDesktop(web ? QUrl(pathOrUrl) : QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath()));
}

bool QtInteraction::restartProgram()
{
    // The new instance is started first; the end is requested whether or not it started.
    const bool started = startProcessDetached(QCoreApplication::applicationFilePath(), {});
    requestEnd(0);
    return started;
}

void QtInteraction::requestEnd(int code)
{
    // Only the first call's code is kept; later calls exit again with that same code.
    if (!m_endRequested) {
        m_endRequested = true;
        m_endCode = code;
    }
    QCoreApplication::exit(m_endCode);
}

}  // namespace platform
