#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

// What the layout needs of a data set: a cursor over its rows as the data set
// stands (filter included) and fields by name. Moving the cursor is the data
// set's own business, so whatever it does on a move (detail queries that
// follow their master) happens while the report walks it.
namespace platform::report {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;

    virtual QString name() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // nullopt when the data set has no such field (names compare without case).
    virtual std::optional<QVariant> value(const QString& field) const = 0;

    // The report puts the cursor back where it stood before the walk.
    virtual void savePosition() {}
    virtual void restorePosition() {}
};

// Rows held in memory, for tests, benchmarks and the designer's sample data.
class MemoryDataSource : public ReportDataSource {
public:
    MemoryDataSource(QString name, QStringList fields, QList<QVariantList> rows = {});

    void appendRow(QVariantList row) { m_rows.append(std::move(row)); }
    int rowCount() const { return int(m_rows.size()); }
    int moveCount() const { return m_moves; }

    QString name() const override { return m_name; }
    QStringList fieldNames() const override { return m_fields; }
    void first() override;
    void next() override;
    bool eof() const override { return m_row >= m_rows.size(); }
    std::optional<QVariant> value(const QString& field) const override;
    void savePosition() override { m_saved = m_row; }
    void restorePosition() override;

    // Called after each move, as a data set's after-scroll.
    std::function<void(MemoryDataSource&)> afterScroll;

private:
    QString m_name;
    QStringList m_fields;
    QList<QVariantList> m_rows;
    qsizetype m_row = 0;
    qsizetype m_saved = 0;
    int m_moves = 0;
};

}  // namespace platform::report
