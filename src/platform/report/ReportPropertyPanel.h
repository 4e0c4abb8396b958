#pragma once

#include "ReportModel.h"

#include <QWidget>

class QFormLayout;
class QPlainTextEdit;

namespace platform::report {

// Edits the properties of the selected object, of the selected band, or of
// the page when nothing is selected. Every edit is written to the template at
// once and announced with changed(), which names the property's editor.
class ReportPropertyPanel : public QWidget {
    Q_OBJECT
public:
    explicit ReportPropertyPanel(ReportTemplate& report, QWidget* parent = nullptr);

    // Shows the object (when not null), else the band, else the page.
    void showTarget(Band* band, ReportObject* object);

    // Inserts text at the cursor of the text object's editor (a field
    // reference offered by the designer); false when no text object is shown.
    bool insertIntoText(const QString& text);

Q_SIGNALS:
    void changed(const QString& property);
    void geometryChanged();  // the canvas must lay out again (band height, page)

private:
    void announceChange();
    void clear();
    void buildObject(ReportObject& o);
    void buildBand(Band& b);
    void buildPage();
    void loadImage(ReportObject& o);

    ReportTemplate& m_report;
    QWidget* m_body = nullptr;
    QFormLayout* m_form = nullptr;
    QPlainTextEdit* m_textEdit = nullptr;
    ReportObject* m_object = nullptr;
};

}  // namespace platform::report
