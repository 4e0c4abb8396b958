/*
 * These helpers are shared by the inspection windows. One saves a rich-text memo as an RTF file
 * chosen in a save dialog, then opens it. The other captures the snapshot of a shown record, taken
 * from the list row when that row is the record and otherwise read by its key.
 */
#include "inspections/InspectionsUi.h"

#include "core/RecordSnapshot.h"
#include "core/karvex_mainsys.h"

#include "platform/files/Paths.h"
#include "platform/ui/DBRichMemo.h"
#include "platform/ui/Interaction.h"

#include <QFile>

namespace inspectionsui {

void openRtfWithOffice(const platform::DBRichMemo& memo, const QString& proposedName)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = QStringLiteral("RTF Files (*.rtf)|*.rtf");
    request.defaultExtension = QStringLiteral("rtf");
    request.startFolder = platform::documentsFolder();
    request.proposedName = proposedName;
    const platform::FileDialogResult chosen = platform::interaction().fileDialog(request);
    if (!chosen.accepted)
        return;
    memo.saveRtfFile(chosen.path);  // a failure to write is ignored
    // The file is opened only when one exists at the chosen path after the save.
    if (QFile::exists(chosen.path))
        platform::interaction().openWrittenFile(chosen.path);
}

bool takeShownRow(RecordSnapshot& snapshot, const platform::DataSet& list, const QString& keyField, int key)
{
    if (list.active() && !list.isEmpty() && list.fieldByName(keyField).asInteger() == key) {
        snapshot.take(list, key);
        return true;
    }
    // When the list's current row is another record or there is none, the snapshot reads the
    // record itself. If that read fails, the record counts as changed elsewhere.
    if (snapshot.read(key))
        return true;
    platform::interaction().warning(rsrecordchangedelsewhere);
    return false;
}

}  // namespace inspectionsui
