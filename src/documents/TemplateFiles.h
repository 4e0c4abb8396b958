#pragma once

#include <QDateTime>
#include <QString>

// The report template files: where they lie and which names may name one.
namespace documents {

inline constexpr char TemplateFolderName[] = ".formulare";
inline constexpr char TemplateExtension[] = ".lrf";

// A plain file name: not empty, not "." or "..", without "/", "\", ":" or control characters.
// Names typed by a user and names read from the table both pass here before they reach a path.
bool IsPlainTemplateName(const QString& name);

// The template folder of the installation: the configuration folder's ".formulare/".
QString TemplateFolder();

// folder + name + ".lrf"; empty for a name that is not plain.
QString TemplateFilePath(const QString& folder, const QString& name);
// A plain name whose file exists as a regular file in the folder.
bool TemplateFileExists(const QString& folder, const QString& name);

// The file name "PDF Druck" proposes: the entry, " - ", the template, "_", the date as
// "dd.mm.yyyy", "-", the time as "hh.mm.ss" and ".pdf".
QString ProposedPdfName(const QString& entryText, const QString& templateName, const QDateTime& now);

}  // namespace documents
