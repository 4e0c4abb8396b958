#include "documents/TemplateFiles.h"

#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"
#include "platform/files/Paths.h"

#include <QComboBox>
#include <QFileInfo>

namespace documents {

bool IsPlainTemplateName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString TemplateFolder()
{
    return platform::configFolder() + QLatin1String(TemplateFolderName) + u'/';
}

QString TemplateFilePath(const QString& folder, const QString& name)
{
    if (!IsPlainTemplateName(name))
        return {};
    return platform::includeTrailingPathDelimiter(folder) + name + QLatin1String(TemplateExtension);
}

bool TemplateFileExists(const QString& folder, const QString& name)
{
    const QString path = TemplateFilePath(folder, name);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString ProposedPdfName(const QString& entryText, const QString& templateName, const QDateTime& now)
{
    return entryText + QStringLiteral(" - ") + templateName + u'_' + now.toString(QStringLiteral("dd.MM.yyyy")) + u'-'
           + now.toString(QStringLiteral("hh.mm.ss")) + QStringLiteral(".pdf");
}

void OpenTemplateList(platform::Query& q, int hgroup, int ugroup, bool withPrivate, const QString& orderBy)
{
    q.close();
    q.sql().clear();
    q.sql() << QStringLiteral("select") << QStringLiteral("t.id as tid, t.hgroup, t.ugroup, t.template, t.public, t.std")
            << QStringLiteral("from templates t")
            << QStringLiteral("where locid = :locid and hgroup = :hgroup and ugroup = :ugroup");
    if (!withPrivate)
        q.sql() << QStringLiteral("and public = 1");
    q.sql() << orderBy;
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.setParam(QStringLiteral("hgroup"), hgroup);
    q.setParam(QStringLiteral("ugroup"), ugroup);
    q.open();
}

void FillTemplateBox(QComboBox& box, platform::DataSet& templates)
{
    box.clear();
    int selected = -1;
    if (templates.active()) {
        for (templates.first(); !templates.eof(); templates.next()) {
            box.addItem(templates.fieldByName(QStringLiteral("template")).asString(),
                        templates.fieldByName(QStringLiteral("tid")).asInteger());
            if (selected < 0 && templates.fieldByName(QStringLiteral("std")).asInteger() == 1)
                selected = box.count() - 1;
        }
    }
    if (selected < 0 && box.count() > 0)
        selected = 0;
    box.setCurrentIndex(selected);
}

}  // namespace documents
