#include "documents/TemplateFiles.h"

#include "platform/files/Paths.h"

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

}  // namespace documents
