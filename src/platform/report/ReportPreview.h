#pragma once

#include "ReportPrepared.h"

#include "platform/ui/Interaction.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

namespace platform::report {

class PreviewPageView;

// The preview window of a prepared report: zoom, page navigation, find text,
// print, save as PDF, load and save a prepared report, close. Every prompt
// goes through the interaction seam.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(const PreparedReport& report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    void setPrinterName(const QString& name) { m_printerName = name; }

    const PreparedReport& report() const { return m_report; }
    int currentPage() const { return m_page; }  // from 0
    void goToPage(int page);

    enum class ZoomMode { Factor, PageWidth, WholePage };
    void setZoom(double factor);  // 1.0 is 100 %
    void setZoomMode(ZoomMode mode);
    double zoom() const { return m_zoom; }

    // Finds the next text box containing `text` (without regard to case) after
    // the last hit, wrapping around; shows a message when there is none.
    bool findNext(const QString& text);
    int highlightedBox() const { return m_foundBox; }

    void printReport();
    void saveAsPdf();
    void openPrepared();
    void savePrepared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildUi();
    void refresh();
    void applyZoomMode();
    QString proposedName(const QString& extension) const;
    // A file chosen in the documents folder ("" when cancelled); a save proposes the report's name.
    QString chooseFile(FileDialogKind kind, const QString& title, const QString& filterText, const QString& extension) const;

    PreparedReport m_report;
    QString m_printerName;
    int m_page = 0;
    double m_zoom = 1.0;
    ZoomMode m_zoomMode = ZoomMode::PageWidth;
    int m_foundPage = -1;
    int m_foundBox = -1;
    QString m_lastSearch;

    PreviewPageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpinBox* m_pageSpin = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QComboBox* m_zoomCombo = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QAction* m_firstAction = nullptr;
    QAction* m_priorAction = nullptr;
    QAction* m_nextAction = nullptr;
    QAction* m_lastAction = nullptr;
};

}  // namespace platform::report
