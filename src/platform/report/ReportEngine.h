#pragma once

#include "ReportDataSource.h"
#include "ReportLayout.h"
#include "ReportModel.h"
#include "ReportPrepared.h"

#include <QString>

#include <array>
#include <cstddef>
#include <memory>

class QPrinter;
class QWidget;

namespace platform {
class DataSet;
}

namespace platform::report {

// The one report object a caller fills and drives, in this order: load a
// template, clear and set variables, bind the master and detail bands, set
// the title, prepare, then preview, print, export as PDF or open the designer.
// Bound data sets are borrowed; they must outlive their binding.
class ReportEngine {
public:
    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Template. A file that cannot be read or is broken is refused with a
    // message (line and column for a broken one); the loaded template stays.
    bool loadFromFile(const QString& path);
    bool saveToFile(const QString& path);
    const QString& fileName() const { return m_fileName; }
    ReportTemplate& reportTemplate() { return m_template; }
    const ReportTemplate& reportTemplate() const { return m_template; }
    void setTemplate(const ReportTemplate& report, const QString& fileName = {});

    // Variables, by name without regard to case.
    void clearVariables() { m_variables.clear(); }
    void setVariable(const QString& name, const QVariant& value) { m_variables.set(name, value); }
    const ReportVariables& variables() const { return m_variables; }

    // Bands: the master data band and detail bands 1 to 3; nullptr unbinds.
    void bindMaster(DataSet* dataSet);
    void bindDetail(int detail, DataSet* dataSet);
    void bindMaster(ReportDataSource* source);
    void bindDetail(int detail, ReportDataSource* source);
    void bindMaster(std::nullptr_t) { bindMaster(static_cast<ReportDataSource*>(nullptr)); }
    void bindDetail(int detail, std::nullptr_t) { bindDetail(detail, static_cast<ReportDataSource*>(nullptr)); }
    void unbindAll();
    const ReportBindings& bindings() const { return m_bindings; }

    void setTitle(const QString& title) { m_title = title; }
    const QString& title() const { return m_title; }

    // The printer that print() uses and whose paper a template may take;
    // empty: the interaction's current printer.
    void setPrinterName(const QString& name) { m_printerName = name; }
    QString printerName() const;

    // Success or failure, no message either way; the reason of a failure stays for the caller.
    bool prepare();
    const QString& prepareError() const { return m_prepareError; }
    // Title, the printer's paper and the like, as prepare() uses them.
    PrepareOptions prepareOptions() const;
    const PreparedReport& prepared() const { return m_prepared; }
    bool isPrepared() const { return !m_prepared.isEmpty(); }

    // Output of the prepared report. Print and PDF report their failures in a message.
    void showPreview(QWidget* parent = nullptr);
    bool print(const QString& pageList, int copies);
    bool print(QPrinter& printer, const QString& pageList, int copies);
    bool exportPdf(const QString& path);

    // The designer on the loaded template; its file dialogs start in `folder`.
    void setDesignerFolder(const QString& folder) { m_designerFolder = folder; }
    const QString& designerFolder() const { return m_designerFolder; }
    void design(QWidget* parent = nullptr);

private:
    ReportTemplate m_template;
    QString m_fileName;
    ReportVariables m_variables;
    ReportBindings m_bindings;
    std::array<std::unique_ptr<ReportDataSource>, 4> m_ownedSources;
    QString m_title;
    QString m_printerName;
    QString m_designerFolder;
    PreparedReport m_prepared;
    QString m_prepareError;
};

}  // namespace platform::report
