#pragma once

#include "platform/ui/DBControls.h"

#include <QByteArray>
#include <QTextEdit>

namespace platform {

// A rich-text memo for RTF texts (descriptions, remarks, mail template bodies, help documents).
//
// Data-aware: with a data set and the name of a blob field it shows that field's RTF for the
// current record and follows the cursor; what the user edits stays in the editor (also across a
// refresh that leaves the record and its bytes as they were) until the record changes. The caller
// takes rtf() and plainText() and stores them. Without a data set it is loaded and saved by hand.
class DBRichMemo : public QTextEdit, public FieldControl {
    Q_OBJECT
public:
    explicit DBRichMemo(QWidget* parent = nullptr);


    // Loading replaces the content; bytes that are not RTF (also empty ones) leave the memo empty
    // and give false. The loaded text counts as unmodified.
    bool loadRtf(const QByteArray& rtf);
    // A missing or unreadable file leaves the memo empty and gives false. The file is only read,
    // so other programs may hold it open.
    bool loadRtfFile(const QString& path);

    QByteArray rtf() const; // the content as RTF, at its stored size whatever the zoom
    bool saveRtfFile(const QString& path) const;
    QString plainText() const { return toPlainText(); }
    bool isBlank() const { return toPlainText().trimmed().isEmpty(); }

    // Shows the text larger (2) or at its stored size (1); rtf() is not affected.
    void setZoomFactor(double factor);
    double zoomFactor() const { return m_zoom; }

Q_SIGNALS:
    // The field's content of a new current record was loaded.
    void recordLoaded();

private:
    void refresh();
    void scaleFonts(QTextDocument& document, double factor) const;

    bool m_fromField = false;
    int m_loadedRow = -1;
    QByteArray m_loadedBytes;
    double m_zoom = 1;
};

}
