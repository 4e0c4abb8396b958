/*
 * Binds keys to the main window's icon-only tool buttons from one constant table. For each tab
 * page, AddMainWindowKeys builds a ListKeys over that page and adds every row's button, key and
 * the object names of the widgets the button works from. The shared key constants give the same
 * action the same key on every page. Afterwards the F7 key is only named in the add-inbox button's
 * tool tip, and F9 gets a window shortcut that clicks the side-bar button.
 */
#include "core/MainWindowKeys.h"

#include "core/Karvex_MainPrg.h"

#include "platform/ui/ListKeys.h"

#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>

namespace {

// A page's icon-only command: its key, and the lists (or fields) it works from. Insert adds, Return
// edits (as a double click does), Delete deletes; the others take a Ctrl key no window command has
// (F1 is help, F2 a picker, F7 a new damage report, Ctrl+L the login, Ctrl+Tab the next page).
struct ListCommand {
    // The tool button's object name, looked up through PageControl.
    const char* button;
    QKeyCombination key;
    // Object names of the grids or fields the command works from; they are handed to ListKeys as a
    // QStringList.
    std::initializer_list<const char*> lists;
};

// Show and hide details differ only by Shift, so each pair shares one letter.
constexpr QKeyCombination Insert{Qt::Key_Insert}, Edit{Qt::Key_Return}, Delete{Qt::Key_Delete},
    Done{Qt::CTRL | Qt::Key_Return}, Print{Qt::CTRL | Qt::Key_P}, Refresh{Qt::Key_F5},
    ShowDetails{Qt::CTRL | Qt::Key_D}, HideDetails{Qt::CTRL | Qt::SHIFT | Qt::Key_D}, Save{Qt::CTRL | Qt::Key_S},
    Open{Qt::CTRL | Qt::Key_O};

// Pages are held as pointers to members, so the table is constant data tied to no form instance
// and is resolved against the given form in AddMainWindowKeys. Within one page a key may appear on
// several rows: Delete on the Kontrollen page goes to three buttons, each working from a different
// grid.
const struct PageCommands {
    QWidget* TKarvex_MainForm::*page;
    std::initializer_list<ListCommand> commands;
} PageKeys[] = {
    {&TKarvex_MainForm::TabSheet_Info,
     {{"ToolButton_InboxEdit", Edit, {"DBGrid_Inbox"}},
      {"ToolButton_InboxPrint", Print, {"DBGrid_Inbox"}},
      {"ToolButton_InboxEmptying", Qt::CTRL | Qt::Key_E, {"DBGrid_InboxEmptying"}},
      {"ToolButton_InboxEmptyListDone", Done, {"DBGrid_InboxEmptying"}},
      {"ToolButton_InboxEmptyPrint", Print, {"DBGrid_InboxEmptying"}}}},
    {&TKarvex_MainForm::TabSheet_Kontrollen,
     {{"ToolButton_KontrollenAdd", Insert, {"DBGrid_Kontrollen"}},
      {"ToolButton_KontrollenEdit", Edit, {"DBGrid_Kontrollen"}},
      {"ToolButton_KontrollenDelete", Delete, {"DBGrid_Kontrollen"}},
      {"ToolButton_KontrollenDone", Done, {"DBGrid_Kontrollen"}},
      {"ToolButton_KontrollenPrint", Print, {"DBGrid_Kontrollen"}},
      {"ToolButton_KontrollenRefresh", Refresh, {"DBGrid_Kontrollen"}},
      {"ToolButton_Kontrollen_ViewDetails", ShowDetails, {"DBGrid_Kontrollen"}},
      {"ToolButton_Kontrollen_ViewDetailsOff", HideDetails, {"DBGrid_Kontrollen"}},
      {"ToolButton_ViewPDF", Qt::CTRL | Qt::SHIFT | Qt::Key_P, {"DBGrid_Kontrollen"}},
      {"ToolButton_KontrolleAnmerkungOffice", Open, {"DBGrid_Kontrollen", "RichMemo1"}},
      {"ToolButton_ViewKontrollDetails", ShowDetails, {"DBGrid_KontrollList"}},
      {"ToolButton_PrintKontrollDetails", Print, {"DBGrid_KontrollList"}},
      {"ToolButton_KontrollAnlageAdd", Insert, {"DBGrid_KontrollAnlagen"}},
      {"ToolButton_KontrollAnlageDelete", Delete, {"DBGrid_KontrollAnlagen"}},
      {"ToolButton_KontrollenExpertAdd", Insert, {"DBGrid_KontrollUsers"}},
      {"ToolButton_KontrollenExpertDelete", Delete, {"DBGrid_KontrollUsers"}},
      {"ToolButton_KontrollenExpertValidity", Edit, {"DBGrid_KontrollUsers"}},
      {"ToolButton_KontrollenExternSave", Save, {"Edit_Firma", "Edit_FirmaMitarbeiter"}},
      {"ToolButton_KontrollenExternClear", Qt::CTRL | Qt::Key_R, {"Edit_Firma", "Edit_FirmaMitarbeiter"}}}},
    {&TKarvex_MainForm::TabSheet_Anlagen,
     {{"ToolButton_AnlagenAdd", Insert, {"DBGrid_Anlagen"}},
      {"ToolButton_AnlagenEdit", Edit, {"DBGrid_Anlagen"}},
      {"ToolButton_AnlagenDel", Delete, {"DBGrid_Anlagen"}},
      {"ToolButton_AnlagenRowSave", Save, {"DBGrid_AnlagenRows", "Edit_AnlagenRowStart", "Edit_AnlagenRowEnde"}},
      {"ToolButton_AnlagenRowDel", Delete, {"DBGrid_AnlagenRows"}},
      {"ToolButton_Anlagen_DeskOffice", Open, {"RichMemo2"}},
      {"ToolButton_Anlagen_DeskSave", Save, {"RichMemo2"}}}},
    {&TKarvex_MainForm::TabSheet_Teile,
     {{"ToolButton_PartAdd", Insert, {"DBGrid_Teile"}},
      {"ToolButton_PartEdit", Edit, {"DBGrid_Teile"}},
      {"ToolButton_PartDel", Delete, {"DBGrid_Teile"}},
      {"ToolButton_LieferantList", Qt::CTRL | Qt::Key_U, {"DBGrid_Teile"}},
      {"ToolButton_PartGroupList", Qt::CTRL | Qt::Key_G, {"DBGrid_Teile"}}}},
    {&TKarvex_MainForm::TabSheet_Reparaturen,
     {{"ToolButton_RepAdd", Insert, {"DBGrid_Mandate"}},
      {"ToolButton_RepEdit", Edit, {"DBGrid_Mandate"}},
      {"ToolButton_RepDel", Delete, {"DBGrid_Mandate"}},
      {"ToolButton_RepPrint", Print, {"DBGrid_Mandate"}},
      {"ToolButton_RepRefresh", Refresh, {"DBGrid_Mandate"}},
      {"ToolButton_RepDetailsVisible", ShowDetails, {"DBGrid_Mandate"}},
      {"ToolButton_RepDetailsVisibleOff", HideDetails, {"DBGrid_Mandate"}},
      {"ToolButton_RepMessageListDel", Delete, {"DBGrid_RepStatusMeldeList"}},
      {"ToolButton_RepMessageListDone", Done, {"DBGrid_RepStatusMeldeList"}},
      {"ToolButton_RepMessageListPrint", Print, {"DBGrid_RepStatusMeldeList"}},
      {"ToolButton_RepMessageListDetailsVisible", ShowDetails, {"DBGrid_RepStatusMeldeList"}},
      {"ToolButton_RepMessageListDetailsVisibleOff", HideDetails, {"DBGrid_RepStatusMeldeList"}}}},
    {&TKarvex_MainForm::TabSheet_MailLog,
     {{"ToolButton_MailLogRefresh", Refresh, {"DBGrid_MailLog"}},
      {"ToolButton_MailLogViewDetailsVisible", ShowDetails, {"DBGrid_MailLog"}},
      {"ToolButton_MailLogViewDetailsVisibleOff", HideDetails, {"DBGrid_MailLog"}}}},
};

}  // namespace

void AddMainWindowKeys(TKarvex_MainForm& form)
{
    for (const PageCommands& page : PageKeys) {
        // One ListKeys per page, built on the page widget picked out of this form by the member
        // pointer. The same key therefore maps to different buttons on different pages.
        auto* keys = new platform::ListKeys(*(form.*page.page));
        for (const ListCommand& command : page.commands) {
            QStringList lists;
            // The char* names are converted to Latin-1 QStrings for each command.
            for (const char* list : command.lists)
                lists << QLatin1String(list);
            keys->add(*form.PageControl<QToolButton>(command.button), QKeySequence(command.key), lists);
        }
    }
    // Only the tool tip is set here; no shortcut is created for F7.
    platform::showKeyInToolTip(*form.ToolButton_Add_Inbox, QKeySequence(Qt::Key_F7));  // the menu item's key
    const QKeySequence sideBarKey(Qt::Key_F9);
    // Parented to the form, so the shortcut lives as long as the form and its captured reference
    // to the form stays valid.
    auto* toggle = new QShortcut(sideBarKey, &form);
    // Clicking the button runs the same path as a mouse click on it.
    QObject::connect(toggle, &QShortcut::activated, &form, [&form] { form.SpeedButton_MoveXPMenu->click(); });
    platform::showKeyInToolTip(*form.SpeedButton_MoveXPMenu, sideBarKey);
}
