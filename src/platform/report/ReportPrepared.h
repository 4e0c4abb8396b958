#pragma once

#include "ReportModel.h"
#include "ReportText.h"

#include <QSizeF>
#include <QStringList>

#include <memory>

// A prepared report: plain data, pages of placed boxes in page coordinates
// (mm from the paper's top-left corner). Everything that draws (PDF, printer,
// preview) reads only this.
namespace platform::report {

// What the boxes of one template object have in common. Placed boxes share one look per
// object, so a long report holds a template object's font, colours and name once.
struct BoxLook {
    QString objectName;
    TextStyle style;
    double lineHeight = 0;  // mm, text only
    int frameSides = 0;
    double frameWidth = 0.2;
    QColor frameColor = Qt::black;
    QColor fillColor;
    QByteArray imageData;
    bool keepAspect = true;
};

// The look of a template object's boxes; the default look, shared by every box made without one.
std::shared_ptr<const BoxLook> boxLookOf(const ReportObject& object);
const std::shared_ptr<const BoxLook>& defaultBoxLook();

struct PlacedBox {
    ObjectType type = ObjectType::Text;
    BandKind band = BandKind::MasterData;
    QRectF rect;            // a line runs from the top-left to the bottom-right
    std::shared_ptr<const BoxLook> look = defaultBoxLook();

    // The look of this box alone, copied first when other boxes share it.
    BoxLook& ownLook();

    // Text: the lines as laid out, drawn from the top padding one line height apart. They are
    // held as one string, a line break between two lines (a line itself holds none).
    qsizetype lineCount() const { return m_lineCount; }
    QStringList lines() const;
    void setLines(const QStringList& lines);
    const QString& text() const { return m_text; }
    // Calls `f(line)` for each line, without copying the text.
    template<typename F>
    void forEachLine(F&& f) const
    {
        if (m_lineCount == 1) {
            f(m_text);
            return;
        }
        qsizetype start = 0;
        for (qsizetype i = 0; i < m_lineCount; ++i) {
            qsizetype end = m_text.indexOf(u'\n', start);
            if (end < 0)
                end = m_text.size();
            f(QString::fromRawData(m_text.constData() + start, end - start));
            start = end + 1;
        }
    }

private:
    int m_lineCount = 0;
    QString m_text;
};

// The box of a template object placed with its band's top-left corner at `origin`, without
// lines yet. `look` is the object's (boxLookOf).
PlacedBox placedBox(const ReportObject& object, std::shared_ptr<const BoxLook> look, BandKind band, QPointF origin);
// `text` in lines laid out for the width of the text object; `budget` bounds the layout (see
// layoutLines).
QStringList objectLines(const ReportObject& object, const QString& text, const LineBudget& budget = {});

struct PreparedPage {
    QList<PlacedBox> boxes;

    // The texts of the page's boxes of one band kind, in placing order.
    QStringList texts(BandKind band) const;
    QStringList texts() const;
};

}  // namespace platform::report

// Plain values of Qt types: lists grow by moving their bytes, not by copying each box.
Q_DECLARE_TYPEINFO(platform::report::PlacedBox, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(platform::report::PreparedPage, Q_RELOCATABLE_TYPE);

namespace platform::report {

struct PreparedReport {
    QSizeF pageSize{210.0, 297.0};  // mm
    QString title;
    QList<PreparedPage> pages;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.isEmpty(); }
};

// Prepared reports saved for later viewing: a small versioned XML file.
// Loading refuses anything malformed with a message naming line and column,
// and a file larger than MaxPreparedFileBytes unread.
inline constexpr qint64 MaxPreparedFileBytes = qint64(256) * 1024 * 1024;
bool savePreparedReport(const PreparedReport& report, const QString& path, QString* error);
bool loadPreparedReport(PreparedReport& report, const QString& path, QString* error);
QByteArray preparedReportToXml(const PreparedReport& report);
bool preparedReportFromXml(PreparedReport& report, const QByteArray& xml, const QString& source, QString* error);

}  // namespace platform::report
