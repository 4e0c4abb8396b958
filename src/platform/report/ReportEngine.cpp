/*
 * Implements the engine's template, binding and output calls by handing its own state to the
 * report functions. Template files go through loadReportTemplate and saveReportTemplate, and
 * preparation through prepareReport with the bindings, variables and options held here. Preview,
 * print and PDF work on the stored prepared report, and the designer works on this engine. Loading
 * a file or setting a template empties the prepared report, so prepare() must run again before
 * output; saving leaves it alone. File and PDF errors are shown through the interaction's error
 * message, while prepare() only keeps its error text.
 */
#include "ReportEngine.h"

#include "ReportDesigner.h"
#include "ReportPainter.h"
#include "ReportPreview.h"
#include "ReportPrint.h"
#include "ReportStrings.h"
#include "ReportTemplateFile.h"

#include "platform/ui/Interaction.h"

#include <QPageSize>
#include <QPrinterInfo>

namespace platform::report {

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

bool ReportEngine::loadFromFile(const QString& path)
{
    QString error;
    if (!loadReportTemplate(m_template, path, &error)) {
        interaction().error(error);
        return false;
    }
    m_fileName = path;
    // The pages prepared from the previous template no longer match, so they are dropped and a new
    // prepare() is needed before any output.
    m_prepared = PreparedReport{};
    return true;
}

bool ReportEngine::saveToFile(const QString& path)
{
    QString error;
    if (!saveReportTemplate(m_template, path, &error)) {
        interaction().error(error);
        return false;
    }
    m_fileName = path;
    return true;
}

void ReportEngine::setTemplate(const ReportTemplate& report, const QString& fileName)
{
    m_template = report;
    m_fileName = fileName;
    m_prepared = PreparedReport{};
}

void ReportEngine::bindMaster(ReportDataSource* source)
{
    // Slot 0 of m_ownedSources belongs to the master band. Resetting it destroys any source the
    // engine owned for this band before the new pointer replaces it.
    m_ownedSources[0].reset();
    m_bindings.master = source;
}

void ReportEngine::bindDetail(int detail, ReportDataSource* source)
{
    // Detail numbers 1 to 3 map to owned slots 1 to 3 and to details[0] to details[2]; any other
    // number is ignored without a message.
    if (detail < 1 || detail > 3)
        return;
    m_ownedSources[detail].reset();
    m_bindings.details[detail - 1] = source;
}

void ReportEngine::unbindAll()
{
    bindMaster(nullptr);
    for (int detail = 1; detail <= 3; ++detail)
        bindDetail(detail, nullptr);
}

QString ReportEngine::printerName() const
{
    return m_printerName.isEmpty() ? interaction().currentPrinterName() : m_printerName;
}

PrepareOptions ReportEngine::prepareOptions() const
{
    PrepareOptions options;
    options.title = m_title;
    // The printer is looked up only when the template takes its paper from it. An unknown printer
    // leaves printerPaper unset.
    if (m_template.page.paperFromPrinter) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printerName());
        if (!info.isNull())
            options.printerPaper = info.defaultPageSize().size(QPageSize::Millimeter);
    }
    return options;
}

bool ReportEngine::prepare()
{
    return prepareReport(m_template, m_bindings, m_variables, prepareOptions(), m_prepared, &m_prepareError);
}

void ReportEngine::showPreview(QWidget* parent)
{
    ReportPreview preview(m_prepared, parent);
    preview.setPrinterName(printerName());
    interaction().execDialog(preview);
}

bool ReportEngine::print(const QString& pageList, int copies)
{
    return printWithMessages(m_prepared, printerName(), pageList, copies);
}

bool ReportEngine::print(QPrinter& printer, const QString& pageList, int copies)
{
    return printWithMessages(m_prepared, printerName(), pageList, copies, &printer);
}

bool ReportEngine::exportPdf(const QString& path)
{
    // Unlike print, an unprepared report fails here without any message.
    if (!isPrepared())
        return false;
    QString error;
    if (!platform::report::exportPdf(m_prepared, path, &error)) {
        interaction().error(error);
        return false;
    }
    return true;
}

void ReportEngine::design(QWidget* parent)
{
    ReportDesigner designer(*this, parent);
    interaction().execDialog(designer);
}

}  // namespace platform::report
