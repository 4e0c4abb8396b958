#pragma once

#include <QDateTime>
#include <QString>

class QComboBox;

namespace platform {
class Connection;
class DataSet;
class Query;
}  // namespace platform

// The report template files: where they lie and which names may name one.
namespace documents {

inline constexpr char TemplateFolderName[] = ".formulare";
inline constexpr char TemplateExtension[] = ".lrf";

// A plain file name: not empty, not "." or "..", without "/", "\", ":" or control characters.
// Names typed by a user and names read from the table both pass here before they reach a path.
bool IsPlainTemplateName(const QString& name);

// The template folder of the installation: the configuration folder's ".formulare/".
QString TemplateFolder();

// The starter templates that come beside the program: "templates/" holds the German ones,
// "templates/<code>/" those of another language. The folder of the language when it holds
// templates, else the German one.
QString StarterTemplateFolder(const QString& languageCode);
// A template folder that is missing is created, hidden, with the starter templates of the
// language; nothing happens without starters. A folder that exists is never touched, so a
// changed or archived template does not come back. True when the folder was created.
bool PlaceStarterTemplates(const QString& templateFolder, const QString& languageCode);

// folder + name + ".lrf"; empty for a name that is not plain.
QString TemplateFilePath(const QString& folder, const QString& name);
// A plain name whose file exists as a regular file in the folder.
bool TemplateFileExists(const QString& folder, const QString& name);
// The red line of a print window whose template file is missing, with where a template is bound;
// `unpublished`: the kind's templates are bound but not public, so a user without the designer
// right is told that they must be published, and by whom.
QString MissingTemplateText(bool unpublished = false);
// A user without the designer right sees no template of the kind and sub-kind although the site has
// one bound, only not public.
bool HiddenAsUnpublished(platform::Connection* connection, int hgroup, int ugroup);

// The file name "PDF Druck" proposes: the entry, " - ", the template, "_", the date as
// "dd.mm.yyyy", "-", the time as "hh.mm.ss" and ".pdf".
QString ProposedPdfName(const QString& entryText, const QString& templateName, const QDateTime& now);

// Opens the site's templates of the kind and sub-kind (tid, hgroup, ugroup, template, public,
// std): the public ones only unless `withPrivate`, in the order of `orderBy` ("order by ...").
void OpenTemplateList(platform::Query& q, int hgroup, int ugroup, bool withPrivate, const QString& orderBy);
// The box filled with the names of the rows, each entry with its tid; the first default template
// chosen, else the first entry.
void FillTemplateBox(QComboBox& box, platform::DataSet& templates);

}  // namespace documents
