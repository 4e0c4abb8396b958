#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <optional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QToolButton;
class QWidget;
class TKarvex_MainForm;

namespace platform {
class DBGrid;
class Query;
}  // namespace platform

// The mail number typed in the search field: digits that make an integer above 0, else none.
std::optional<int> MailSearchNumber(const QString& text);

// The filter of the loaded rows for a mail code and a context: empty without a code; with a code
// "func = <code>", and with a context also " and context = '<context>'" (quotes doubled).
QString MailLogFilterText(int mailCode, const QString& context);

// The statement of the mail log list of a site (parameters :locid, :von, :bis, the function
// texts and, with a number searched, :SearchMailID) in the order newest first.
void SetMailLogSql(platform::Query& q, bool withSearch);

// The mail log page: the site's sent mails within a date range, filtered by mail code and
// context or searched by mail number, with the selected mail's subject, body, attachments and
// program; the settings of grid 9000.
class uMainTabMailLog : public QObject {
    Q_OBJECT
public:
    static constexpr int GridId = 9000;

    explicit uMainTabMailLog(TKarvex_MainForm& mainForm);

    QWidget* TabSheet_MailLog = nullptr;
    QDateEdit* DateTimePicker5 = nullptr;  // from
    QDateEdit* DateTimePicker6 = nullptr;  // to
    QLabel* Label_MailID = nullptr;
    QLineEdit* Edit_MailFilterID = nullptr;
    QComboBox* ComboBox_FilterMailLog = nullptr;
    QLabel* Label_MailLogFilter = nullptr;
    QComboBox* ComboBox_Filter2MailLog = nullptr;
    QGroupBox* GroupBox3 = nullptr;  // the list with the record count as caption
    platform::DBGrid* DBGrid_MailLog = nullptr;
    QWidget* Panel_MailDetails = nullptr;
    QPlainTextEdit* Memo_MailSubject = nullptr;
    QPlainTextEdit* Memo_MailBody = nullptr;
    QLabel* Label_MailTool = nullptr;
    QGroupBox* GroupBox_MailAttached = nullptr;
    QListWidget* ListBox_MailLogFileAttached = nullptr;
    QToolButton* ToolButton_MailLogViewDetailsVisible = nullptr;
    QToolButton* ToolButton_MailLogViewDetailsVisibleOff = nullptr;
    QToolButton* ToolButton_MailLogRefresh = nullptr;

    void ShowMailLogTab();
    void OpenMailLog();
    void RefreshMailLog();
    void SaveMailLogSettings();
    void ShowMailLogCount();
    void ZQuery_MailLogAfterScroll();
    void DateTimePickerChange();
    void Edit_MailFilterIDChange();
    void ComboBox_FilterMailLogChange();
    void ComboBox_Filter2MailLogChange();
    void SetDetailsVisible(bool visible);

private:
    void setGridColumns();
    // The filter of the selected mail code on the loaded rows and its context list.
    void applyCodeFilter();
    // Empties the search field without its own change handling; true when it held text.
    bool clearSearch();
    int selectedCode() const;
    bool m_filling = false;
    int m_savedFilter = 0;
};
