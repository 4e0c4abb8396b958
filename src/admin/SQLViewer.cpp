/*
 * The SQL viewer window, built in code. Each show that the program makes refills the database,
 * table and column lists from "show" statements on the program's one shared connection. The user's
 * text runs either as a query, whose rows go to the result window, or as a plain statement. Window
 * activation and deactivation move the shared connection between the database picked in
 * ComboBox_Database and the configured DBConfig.Datenbank through selectDatabase. runOwnModal
 * raises m_ownModal while the viewer's own dialogs are open, and event() reads that counter to
 * ignore the deactivation those dialogs cause. SQL text is loaded from and saved to files through
 * the platform's file dialog.
 */
#include "admin/SQLViewer.h"

#include "admin/SQLViewer_resstrings.h"
#include "admin/ShowQuery.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/WriteGuard.h"
#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/text/AtomicFile.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"
#include "platform/ui/QtInteraction.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

using namespace SQLViewerTexts;

// The constructor sets this pointer. The destructor clears it only while it still names that same
// window, so an older window being destroyed never clears a newer one.
TSQLViewerForm* SQLViewerForm = nullptr;

std::vector<const platform::ResourceString*> sqlviewer_ResourceStrings()
{
    // Each X(name, text) entry of SQLVIEWER_STRINGS goes through KARVEX_RS_POINTER, so this list
    // always follows the text list without a second enumeration.
    return {SQLVIEWER_STRINGS(KARVEX_RS_POINTER)};
}

using platform::named;

namespace {

// Databases of the server itself, never listed.
bool isSystemDatabase(const QString& name)
{
    // An exact, case-sensitive match against these three names only; every other name the server
    // returns goes into the combo box.
    return name == QLatin1String("information_schema") || name == QLatin1String("performance_schema")
        || name == QLatin1String("mysql");
}

// Positions within rssqlfilefilter, counted from 1: the first entry is the *.sql filter and the
// second the *.txt filter. BitBtn3Click compares the chosen filter with TextFilterIndex to pick
// the extension.
constexpr int SqlFilterIndex = 1;
constexpr int TextFilterIndex = 2;

// The dialog of SQL files, in the export folder (created when missing).
platform::FileDialogRequest sqlFileRequest(platform::FileDialogKind kind, const QString& title)
{
    platform::FileDialogRequest request;
    request.kind = kind;
    request.title = title;
    request.startFolder = ExportFolder();
    // The folder is created before the dialog opens, so the dialog always starts in a folder that
    // exists.
    platform::forceDirectories(request.startFolder);
    request.filter = rssqlfilefilter;
    request.filterIndex = SqlFilterIndex;
    return request;
}

}  // namespace

bool IsResultQuery(const QString& text)
{
    // Matches a substring anywhere in the text, with letter case counting. For example "show
    // tables" or "update t set a = 'select'" count as result queries, while "SELECT 1" runs
    // through execSql.
    return text.contains(QLatin1String("select"), Qt::CaseSensitive)
        || text.contains(QLatin1String("show"), Qt::CaseSensitive);
}

QString QuoteIdentifier(const QString& name)
{
    // Doubling the inner backticks keeps the name as one identifier; for example a`b becomes
    // `a``b`.
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

// With no Qt parent the viewer is a top-level window. Its lifetime is tied to the owner only
// through the destroyed connection below.
TSQLViewerForm::TSQLViewerForm(QWidget* owner) : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("SQLViewerForm"));
    SQLViewerForm = this;
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { delete this; });
    // The program ends with its main window, also while the viewer is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    SetHelpKeyword(this, QStringLiteral("html/SQLViewer.html"));
    ZQuery.setName(QStringLiteral("ZQuery"));
    ZQuery_Base.setName(QStringLiteral("ZQuery_Base"));

    auto* column = new QVBoxLayout(this);

    GroupBox_Server = named(new QGroupBox(this), "GroupBox_Server");
    auto* server = new QGridLayout(GroupBox_Server);
    Label_Databases = named(new QLabel(GroupBox_Server), "Label_Databases");
    ComboBox_Database = named(new QComboBox(GroupBox_Server), "ComboBox_Database");
    ListBox1 = named(new QListWidget(GroupBox_Server), "ListBox1");
    Label_Tables = named(new QLabel(GroupBox_Server), "Label_Tables");
    ComboBox_Tables = named(new QComboBox(GroupBox_Server), "ComboBox_Tables");
    ListBox2 = named(new QListWidget(GroupBox_Server), "ListBox2");
    for (QComboBox* box : {ComboBox_Database, ComboBox_Tables}) {
        box->setEditable(false);
        box->setMinimumContentsLength(20);
        platform::fitToContents(box);
    }
    server->addWidget(Label_Databases, 0, 0);
    server->addWidget(ComboBox_Database, 1, 0);
    server->addWidget(ListBox1, 2, 0);
    server->addWidget(Label_Tables, 0, 1);
    server->addWidget(ComboBox_Tables, 1, 1);
    server->addWidget(ListBox2, 2, 1);
    Label_Databases->setBuddy(ComboBox_Database);
    Label_Tables->setBuddy(ComboBox_Tables);
    column->addWidget(GroupBox_Server, 3);

    GroupBox_SQL = named(new QGroupBox(this), "GroupBox_SQL");
    auto* sql = new QVBoxLayout(GroupBox_SQL);
    SQLCommandEdit = named(new QPlainTextEdit(GroupBox_SQL), "SQLCommandEdit");
    SQLCommandEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    SQLCommandEdit->installEventFilter(this);
    sql->addWidget(SQLCommandEdit, 1);
    auto* sqlButtons = new QHBoxLayout();
    BitBtn4 = named(new QPushButton(GroupBox_SQL), "BitBtn4");
    BitBtn4->setIcon(platform::standardIcon(QStyle::SP_DialogOpenButton));
    BitBtn3 = named(new QPushButton(GroupBox_SQL), "BitBtn3");
    BitBtn3->setIcon(platform::standardIcon(QStyle::SP_DialogSaveButton));
    BitBtn2 = named(new QPushButton(GroupBox_SQL), "BitBtn2");
    BitBtn2->setIcon(platform::standardIcon(QStyle::SP_MediaPlay));
    BitBtn2->setToolTip(QStringLiteral("F9"));
    sqlButtons->addWidget(BitBtn4);
    sqlButtons->addWidget(BitBtn3);
    sqlButtons->addStretch(1);
    sqlButtons->addWidget(BitBtn2);
    sql->addLayout(sqlButtons);
    column->addWidget(GroupBox_SQL, 2);

    auto* closeRow = new QHBoxLayout();
    closeRow->addStretch(1);
    BitBtn1 = named(new QPushButton(this), "BitBtn1");
    BitBtn1->setIcon(platform::standardIcon(QStyle::SP_DialogCloseButton));
    closeRow->addWidget(BitBtn1);
    column->addLayout(closeRow);

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel_Protocol = named(new QLabel(StatusBar1), "StatusPanel_Protocol");
    StatusPanel_Server = named(new QLabel(StatusBar1), "StatusPanel_Server");
    StatusPanel_Database = named(new QLabel(StatusBar1), "StatusPanel_Database");
    for (QLabel* panel : {StatusPanel_Protocol, StatusPanel_Server, StatusPanel_Database}) {
        panel->setTextFormat(Qt::PlainText);
        StatusBar1->addWidget(panel, 1);
    }
    column->addWidget(StatusBar1);
    resize(820, 640);
    // The result window is made here with the viewer as its parent widget.
    new TShowQueryForm(this);

    // Only a person's choice runs the change handlers, not the filling of the lists.
    connect(ComboBox_Database, &QComboBox::activated, this, guarded(this, &TSQLViewerForm::ComboBox_DatabaseChange));
    connect(ComboBox_Tables, &QComboBox::activated, this, guarded(this, &TSQLViewerForm::ComboBox_TablesChange));
    // Every edit recomputes the group title and the enabled state of the run and save buttons.
    // FormShow clears the text with this signal blocked, so it sets those states itself.
    connect(SQLCommandEdit, &QPlainTextEdit::textChanged, this, [this] { SQLCommandEditChange(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    // close() hides the window, and the non-spontaneous hide then switches the shared connection
    // back to the configured database.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
}

TSQLViewerForm::~TSQLViewerForm()
{
    if (SQLViewerForm == this)
        SQLViewerForm = nullptr;
}

TSQLViewerForm& SQLViewerWindow()
{
    // The window is made on the first call. Later calls return the same window for as long as
    // SQLViewerForm is set.
    return OnFirstUse(SQLViewerForm);
}

bool TSQLViewerForm::connectedMySql() const
{
    // The "show" statements and the backtick quoting used here are MySQL syntax, so with any other
    // protocol the lists stay empty.
    return DataModul && DataModul->connected() && DBConfig.Protokoll == QLatin1String("MySQL");
}

void TSQLViewerForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show that the program itself makes rebuilds the lists and clears the SQL
    // text.
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

void TSQLViewerForm::hideEvent(QHideEvent* event)
{
    // A hide that the program makes, such as close(), hands the shared connection back to the
    // configured database.
    QWidget::hideEvent(event);
    // A hidden viewer is no longer the active window.
    if (!event->spontaneous())
        RunGuarded([this] { FormDeactivate(); });
}

bool TSQLViewerForm::event(QEvent* event)
{
    // Becoming active points the connection at the picked database. Losing activation points it
    // back at the configured one, except while m_ownModal is above zero: the viewer's own result
    // window or file dialog has then taken the activation, and the viewer still counts as the
    // user's window.
    if (event->type() == QEvent::WindowActivate) {
        RunGuarded([this] { FormActivate(); });
    } else if (event->type() == QEvent::WindowDeactivate && m_ownModal == 0) {
        RunGuarded([this] { FormDeactivate(); });
    }
    return QWidget::event(event);
}

void TSQLViewerForm::FormShow()
{
    // The captions are set again on each show, so texts loaded after the window was made still
    // appear.
    setWindowTitle(rsfsqlviewer);
    GroupBox_Server->setTitle(rsserver);
    Label_Databases->setText(rsdatabasen);
    Label_Tables->setText(rstables);
    GroupBox_SQL->setTitle(rssqlquery);
    BitBtn4->setText(rsopen);
    BitBtn3->setText(rssave);
    BitBtn2->setText(rsopenquery);
    BitBtn1->setText(rsclose);

    // The lists are emptied first. If there is no MySQL connection the method returns below, and
    // the window stays empty with running and saving disabled.
    ComboBox_Database->clear();
    ComboBox_Tables->clear();
    ListBox1->clear();
    ListBox2->clear();
    {
        const QSignalBlocker quiet(SQLCommandEdit);
        SQLCommandEdit->clear();
    }
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
    if (!connectedMySql())
        return;
    ZQuery.setConnection(&DataModul->ZConnection);
    ZQuery_Base.setConnection(&DataModul->ZConnection);
    LoadDatabaseList();
    LoadTableList();
    // The status bar always shows the configured server and database, not the database picked
    // later in the combo box.
    StatusPanel_Protocol->setText(DBConfig.Protokoll);
    StatusPanel_Server->setText(DBConfig.Server);
    StatusPanel_Database->setText(DBConfig.Datenbank);
}

void TSQLViewerForm::LoadDatabaseList()
{
    ComboBox_Database->clear();
    ZQuery_Base.close();
    ZQuery_Base.setSql(QStringLiteral("show databases"));
    ZQuery_Base.open();
    for (ZQuery_Base.first(); !ZQuery_Base.eof(); ZQuery_Base.next()) {
        const QString name = ZQuery_Base.field(0).asString();
        if (!isSystemDatabase(name))
            ComboBox_Database->addItem(name);
    }
    ZQuery_Base.close();
    // findText gives -1 when the configured database is not among the listed names. The combo box
    // then has no selection, and LoadTableList returns early.
    ComboBox_Database->setCurrentIndex(ComboBox_Database->findText(DBConfig.Datenbank, Qt::MatchExactly));
}

void TSQLViewerForm::LoadTableList()
{
    ListBox1->clear();
    ComboBox_Tables->clear();
    const QString database = ComboBox_Database->currentText();
    // With no database selected only the column list is cleared: LoadColumnList finds no table
    // selected and returns.
    if (ComboBox_Database->currentIndex() < 0)
        return LoadColumnList();
    // "show tables" lists the tables of the session's current database, so the session has to be
    // switched to the picked database before it runs.
    selectDatabase(database);
    ZQuery_Base.close();
    ZQuery_Base.setSql(QStringLiteral("show tables"));
    ZQuery_Base.open();
    for (ZQuery_Base.first(); !ZQuery_Base.eof(); ZQuery_Base.next()) {
        const QString name = ZQuery_Base.field(0).asString();
        ListBox1->addItem(name);
        ComboBox_Tables->addItem(name);
    }
    ZQuery_Base.close();
    // The first table is selected so that its columns appear at once; an empty database leaves no
    // selection and no columns.
    ComboBox_Tables->setCurrentIndex(ComboBox_Tables->count() > 0 ? 0 : -1);
    LoadColumnList();
}

void TSQLViewerForm::LoadColumnList()
{
    ListBox2->clear();
    if (ComboBox_Tables->currentIndex() < 0)
        return;
    ZQuery_Base.close();
    // "show columns" returns one row per column, and its first field is the column name.
    ZQuery_Base.setSql(QStringLiteral("show columns from ") + QuoteIdentifier(ComboBox_Tables->currentText()));
    ZQuery_Base.open();
    for (ZQuery_Base.first(); !ZQuery_Base.eof(); ZQuery_Base.next())
        ListBox2->addItem(ZQuery_Base.field(0).asString());
    ZQuery_Base.close();
}

void TSQLViewerForm::ComboBox_DatabaseChange()
{
    if (!DataModul || !DataModul->connected())
        return;
    ComboBox_Tables->clear();
    ListBox1->clear();
    ListBox2->clear();
    // LoadTableList calls selectDatabase again. That second call returns at once, because "SELECT
    // DATABASE()" already names the picked database.
    selectDatabase(ComboBox_Database->currentText());
    LoadTableList();
}

void TSQLViewerForm::ComboBox_TablesChange()
{
    if (connectedMySql())
        LoadColumnList();
}

void TSQLViewerForm::selectDatabase(const QString& name)
{
    platform::Connection& connection = DataModul->ZConnection;
    // This costs one round trip. Every activation calls it, and when the session already uses the
    // wanted database it sends no USE at all.
    if (connection.scalar(QStringLiteral("SELECT DATABASE()")).toString() == name)
        return;
    // The session itself stays (and with it its settings and the lists opened on it).
    connection.exec(QStringLiteral("USE ") + QuoteIdentifier(name));
    // Both the server session (through USE) and the connection object are given the new database
    // name.
    connection.setDatabase(name);
}

void TSQLViewerForm::FormActivate()
{
    // Without a selected database there is nothing to switch to, and the session stays where it
    // is.
    if (!DataModul || !DataModul->connected() || ComboBox_Database->currentIndex() < 0)
        return;
    selectDatabase(ComboBox_Database->currentText());
}

void TSQLViewerForm::FormDeactivate()
{
    if (!DataModul || !DataModul->connected())
        return;
    // When the viewer deactivates, the rest of the program works on the configured database again.
    selectDatabase(DBConfig.Datenbank);
}

void TSQLViewerForm::runOwnModal(const std::function<void()>& step)
{
    // This is a counter rather than a flag, so nested own steps keep it above zero until the
    // outermost one ends. event() ignores deactivation meanwhile, which is why the check after the
    // step repeats that deactivation when another window ended up active.
    ++m_ownModal;
    const bool ran = RunGuarded(step);
    --m_ownModal;
    // RunGuarded returns false when the step did not finish; only then is the connection checked.
    if (!ran)
        recoverLostConnection();
    // The modal step may have handed the focus to another window of the program.
    if (isVisible() && QApplication::activeWindow() && QApplication::activeWindow() != this)
        RunGuarded([this] { FormDeactivate(); });
}

void TSQLViewerForm::recoverLostConnection()
{
    // Nothing happens when there is no data module or the connection is still open.
    if (!DataModul || DataModul->connected())
        return;
    DataModul->ConnectDatabase();
    // After reconnecting, FormActivate points the new session back at the database picked in the
    // combo box.
    if (DataModul->connected())
        RunGuarded([this] { FormActivate(); });
}

void TSQLViewerForm::SQLCommandEditChange()
{
    const QString text = SQLCommandEdit->toPlainText();
    const bool any = !text.isEmpty();
    // An empty text or a result query keeps the title rssqlquery; any other text, for example
    // "delete from t", shows rssqlcommandexecute.
    GroupBox_SQL->setTitle(!any || IsResultQuery(text) ? rssqlquery : rssqlcommandexecute);
    BitBtn2->setEnabled(any);
    BitBtn3->setEnabled(any);
}

bool TSQLViewerForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SQLCommandEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is removed so that Ctrl with the keypad's Enter also runs the text.
        // Ctrl+Shift+Enter does not match.
        const Qt::KeyboardModifiers shifts = key->modifiers() & ~Qt::KeypadModifier;
        const bool ctrlEnter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && shifts == Qt::ControlModifier;
        // F9 runs the text whatever modifiers are held. Returning true swallows the key, so the
        // editor inserts no line break.
        if (ctrlEnter || key->key() == Qt::Key_F9) {
            BitBtn2Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSQLViewerForm::BitBtn2Click()
{
    // The super-admin check is made again on every run, not only when the window opens.
    if (!RequireSuperAdmin())
        return;
    // The text is read once, before the step; the lambda captures it by reference.
    const QString text = SQLCommandEdit->toPlainText();
    runOwnModal([&] {
        ZQuery.close();
        // The query is bound to the connection again on each run, because recoverLostConnection
        // may have reconnected since the last run.
        ZQuery.setConnection(&DataModul->ZConnection);
        ZQuery.setSql(text);
        if (IsResultQuery(text)) {
            ZQuery.open();
            // The result window opens inside runOwnModal, so its activation does not send the
            // connection back to the configured database while the rows are being read.
            ShowQueryResult(ZQuery, this);
        } else {
            ZQuery.execSql();
            GroupBox_SQL->setTitle(rssqlcommandexecute);
        }
    });
    // The query is closed whether the step finished or threw, because RunGuarded has already
    // handled any failure by this point.
    ZQuery.close();
}

void TSQLViewerForm::BitBtn3Click()
{
    runOwnModal([this] {
        platform::FileDialogRequest request = sqlFileRequest(platform::FileDialogKind::Save, rssave);
        request.proposedName = ProposedExportName(QStringLiteral(".sql"));
        // The extension follows the chosen file type, so the dialog adds none of its own.
        const platform::FileDialogResult chosen = platform::interaction().fileDialog(request);
        if (!chosen.accepted)
            return;
        const QString path = platform::withDefaultExtension(
            chosen.path, chosen.filterIndex == TextFilterIndex ? QStringLiteral("txt") : QStringLiteral("sql"));
        QString error;
        // The text is written as UTF-8 followed by one line end. Opening the file strips exactly
        // one final line end again, so saving and then opening returns the same text.
        if (!platform::writeFileAtomic(path, SQLCommandEdit->toPlainText().toUtf8() + '\n', &error))
            throw std::runtime_error((rssqlfilenotwritten.text() + QStringLiteral(": ") + path
                                      + QStringLiteral("\n\r") + error).toStdString());
    });
}

void TSQLViewerForm::BitBtn4Click()
{
    runOwnModal([this] {
        platform::FileDialogRequest request = sqlFileRequest(platform::FileDialogKind::Open, rsopen);
        request.defaultExtension = QStringLiteral("sql");
        const platform::FileDialogResult chosen = platform::interaction().fileDialog(request);
        if (!chosen.accepted)
            return;
        QFile file(chosen.path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error((rssqlfilenotread.text() + QStringLiteral(": ") + chosen.path
                                      + QStringLiteral("\n\r") + file.errorString()).toStdString());
        // Lines as the memo holds them: without carriage returns and the last line's end.
        QString text = QString::fromUtf8(file.readAll());
        // The file is read as UTF-8, CRLF becomes LF and one final line end is removed; for
        // example "select 1\r\n" becomes "select 1".
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        SQLCommandEdit->clear();
        // setPlainText emits textChanged, so the title and the button states follow the loaded
        // text.
        SQLCommandEdit->setPlainText(text);
    });
}

void ShowSQLViewer()
{
    // Without a connection there is nothing to browse, and the window is not made at all.
    if (!DataModul || !DataModul->connected())
        return;
    // Outside developer mode the menu's super-admin gate has asked already.
    if (!CurrentUser.SuperAdmin && (!AppConfig.DeveloperMode || !AskSuperAdminPassword()))
        return;
    // If the viewer is already open it is brought to the front. activateWindow leads to
    // FormActivate, which points the connection at the picked database.
    TSQLViewerForm& viewer = SQLViewerWindow();
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}

void CloseSQLViewer()
{
    // A viewer that was never made, or is hidden, is left alone, so logging out never creates the
    // window.
    if (SQLViewerForm && SQLViewerForm->isVisible())
        SQLViewerForm->close();
}
