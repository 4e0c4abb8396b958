#pragma once

#include "core/RecordSnapshot.h"
#include "core/UserRights.h"

#include "platform/db/Query.h"
#include "platform/ui/UnsavedChanges.h"

#include <QDialog>
#include <QDate>
#include <QPixmap>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace platform {
class DBGrid;
class DBText;
class FieldLink;
struct ResourceString;
}  // namespace platform

// The user manager: the people of the current site on four tabs (users with their details and
// rights, experts with their trainings, groups as rights templates, departments). Created once and
// reused; every opening reloads every list. Controls are members whose Qt object names are their
// names here.
class TUserManagerForm : public QDialog {
    Q_OBJECT
public:
    explicit TUserManagerForm(QWidget* parent = nullptr);
    ~TUserManagerForm() override;

    // Grid ids of the five lists.
    static constexpr int UsersGridId = 210;
    static constexpr int ExpertsGridId = 220;
    static constexpr int TrainingsGridId = 221;
    static constexpr int GroupsGridId = 230;
    static constexpr int AreasGridId = 240;

    // The pictures of the account and expert icons.
    enum class Picture { None, AccountPending, AccountActive, ExpertActive, ExpertInactive };
    static QPixmap picture(Picture kind);

    QTabWidget* PageControl = nullptr;
    QStatusBar* StatusBar = nullptr;  // what a save just stored
    QWidget* TabSheet_User = nullptr;
    QWidget* TabSheet_Experts = nullptr;
    QWidget* TabSheet_Groups = nullptr;
    QWidget* TabSheet_Areas = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "Schließen"

    // Users tab: list.
    QGroupBox* GroupBox_UserList = nullptr;
    QToolBar* ToolBar_Users = nullptr;
    QToolButton* ToolButton_UserNew = nullptr;
    QToolButton* ToolButton_UserAccount = nullptr;
    QToolButton* ToolButton_UserExpert = nullptr;
    QToolButton* ToolButton_UserSave = nullptr;
    QToolButton* ToolButton_UserRefresh = nullptr;
    QLabel* Label_UserSearch = nullptr;
    QComboBox* ComboBox_UserSearchField = nullptr;
    QLineEdit* SearchUser_Edit = nullptr;
    QComboBox* ComboBox_UserSort = nullptr;
    QCheckBox* CheckBox_UserSortOption = nullptr;
    QComboBox* ComboBox_UserFilter = nullptr;
    QCheckBox* CheckBox_ViewID = nullptr;
    platform::DBGrid* DBGrid_Users = nullptr;
    platform::Query ZQuery_Users;

    // Users tab: details of the selected user.
    QTabWidget* PageControl_UserDetails = nullptr;
    QWidget* TabSheet_UDetails = nullptr;
    QWidget* TabSheet_UAdmin = nullptr;
    QWidget* TabSheet_UMods = nullptr;
    QWidget* TabSheet_UStamm = nullptr;
    QLabel* Label_Login = nullptr;
    QLineEdit* Edit_Login = nullptr;
    QLabel* Label_Vorname = nullptr;
    QLineEdit* Edit_Vorname = nullptr;
    QLabel* Label_Nachname = nullptr;
    QLineEdit* Edit_Nachname = nullptr;
    QLabel* Label_email = nullptr;
    QLineEdit* Edit_Email = nullptr;
    QLabel* Label_Area = nullptr;
    QComboBox* ComboBox_Areas = nullptr;   // each entry carries the department id, the first none (0)
    QLabel* Label_Group = nullptr;
    QComboBox* ComboBox_Groups = nullptr;  // each entry carries the group id, the first none (0)
    QLabel* Image_UserAccount = nullptr;
    QLabel* Image_UserExpert = nullptr;
    platform::DBText* DBText2 = nullptr;  // user id
    platform::DBText* DBText1 = nullptr;  // last login
    QGroupBox* GroupBox_UserFunctions = nullptr;  // "Funktionen"
    QToolButton* SpeedButton_DelUserSettings = nullptr;
    QToolButton* SpeedButton_DelUserPasswort = nullptr;
    QToolButton* SpeedButton_DisableUser = nullptr;

    // The fifteen user rights.
    QCheckBox* CheckBox_U_admin = nullptr;
    QCheckBox* CheckBox_U_System = nullptr;
    QCheckBox* CheckBox_U_usermanager = nullptr;
    QCheckBox* CheckBox_U_FormDesigner = nullptr;
    QCheckBox* CheckBox_U_MailTemplate = nullptr;
    QCheckBox* CheckBox_U_AuditsV = nullptr;
    QCheckBox* CheckBox_U_AuditsE = nullptr;
    QCheckBox* CheckBox_U_RepV = nullptr;
    QCheckBox* CheckBox_U_RepE = nullptr;
    QCheckBox* CheckBox_U_Checkin = nullptr;
    QCheckBox* CheckBox_U_EmptyD = nullptr;
    QCheckBox* CheckBox_U_AnlagenV = nullptr;
    QCheckBox* CheckBox_U_AnlagenE = nullptr;
    QCheckBox* CheckBox_U_TeileV = nullptr;
    QCheckBox* CheckBox_U_TeileE = nullptr;

    // Experts tab.
    QGroupBox* GroupBox_ExpertList = nullptr;
    QLabel* Label_ExpertSearch = nullptr;
    QComboBox* ComboBox_ExpertSearchField = nullptr;
    QLineEdit* SearchExpert_Edit = nullptr;
    QToolButton* SpeedButton_DeleteExperte = nullptr;
    QComboBox* ComboBox_ExpertSort = nullptr;
    QCheckBox* CheckBox_ExpertSortOption = nullptr;
    QComboBox* ComboBox_ExpertFilter = nullptr;
    QToolButton* ToolButton_ExpertDisable = nullptr;
    QLabel* Label_ExpertSwitchNeeds = nullptr;  // beside the switch: what it needs while disabled
    QLabel* Label_Schulungen = nullptr;
    platform::DBText* DBText_Schulungen = nullptr;  // counted trainings
    QLabel* Label_Letzte = nullptr;
    platform::DBText* DBText_LastSeminar = nullptr;
    platform::DBGrid* DBGrid_Experts = nullptr;
    platform::Query ZQuery_Experts;
    QGroupBox* GroupBox3 = nullptr;  // "Schulungen"
    QToolBar* ToolBar_Schulung = nullptr;
    QToolButton* ToolButton_SchulungNew = nullptr;
    QToolButton* ToolButton_SchulungDelete = nullptr;
    QToolButton* ToolButton_SchulungEdit = nullptr;
    QToolButton* ToolButton_SchulungAddFile = nullptr;
    QToolButton* ToolButton_SchulungDownloadFile = nullptr;
    QToolButton* ToolButton_SchulungRemoveFile = nullptr;
    QLabel* Label_Status = nullptr;
    platform::DBGrid* DBGrid_Schulung = nullptr;
    platform::Query ZQuery_Schulungen;

    // Groups tab.
    QLabel* Label_GroupSearch = nullptr;
    QLineEdit* SearchGroup_Edit = nullptr;
    QToolBar* ToolBar_Groups = nullptr;
    QToolButton* ToolButton_GroupNew = nullptr;
    QToolButton* ToolButton_GroupSave = nullptr;
    QToolButton* ToolButton_GroupEdit = nullptr;
    QToolButton* ToolButton_GroupDelete = nullptr;
    platform::DBGrid* DBGrid_Groups = nullptr;
    platform::Query ZQuery_Groups;
    QGroupBox* GroupBox2 = nullptr;  // "Details"
    QTabWidget* PageControl_UserGroups = nullptr;
    QWidget* TabSheet_Admin = nullptr;
    QWidget* TabSheet_Mods = nullptr;
    QWidget* TabSheet_Stamm = nullptr;

    // The fifteen group rights.
    QCheckBox* CheckBox_UG_gadmin = nullptr;
    QCheckBox* CheckBox_UG_gsystem = nullptr;
    QCheckBox* CheckBox_UG_UserManager = nullptr;
    QCheckBox* CheckBox_UG_FormDesigner = nullptr;
    QCheckBox* CheckBox_UG_MailTemplate = nullptr;
    QCheckBox* CheckBox_UG_AuditsV = nullptr;
    QCheckBox* CheckBox_UG_AuditsE = nullptr;
    QCheckBox* CheckBox_UG_RepV = nullptr;
    QCheckBox* CheckBox_UG_RepE = nullptr;
    QCheckBox* CheckBox_UG_CheckIn = nullptr;
    QCheckBox* CheckBox_UG_EmptyD = nullptr;
    QCheckBox* CheckBox_UG_AnlagenV = nullptr;
    QCheckBox* CheckBox_UG_AnlagenE = nullptr;
    QCheckBox* CheckBox_UG_TeileV = nullptr;
    QCheckBox* CheckBox_UG_TeileE = nullptr;

    // Departments tab.
    QGroupBox* GroupBox1 = nullptr;  // "Dateneingabe"
    QLabel* Label_AreaSearch = nullptr;
    QLineEdit* SearchArea_Edit = nullptr;
    QToolBar* ToolBar_Areas = nullptr;
    QToolButton* ToolButton_AreaNew = nullptr;
    QToolButton* ToolButton_AreaDel = nullptr;
    QToolButton* ToolButton_AreaEdit = nullptr;
    platform::DBGrid* DBGrid_Areas = nullptr;
    platform::Query ZQuery_Areas;

    // The rights of the users table by column name ("radmin") and their boxes; the group
    // column and box of each right at the same place.
    struct Right : UserRightEntry {
        QCheckBox* TUserManagerForm::*userBox;
        QCheckBox* TUserManagerForm::*groupBox;
        const char* userBoxName;
        const char* groupBoxName;
    };
    static const std::vector<Right>& rights();

    // Frame (window, tabs, closing).
    void FormShow();
    void FormCloseQuery();
    void BitBtn1Click();
    void SetUserManagerCaptions();
    void OpenUserManagerTabs();
    bool HasExperts();

    // Users list.
    void TabSheet_UserShow();
    void TabSheet_UserExit();
    void OpenUserList();
    void SearchUser_EditChange();
    void ComboBox_UserSearchFieldChange();
    void ComboBox_UserSortChange();
    void CheckBox_UserSortOptionChange();
    void ComboBox_UserFilterChange();
    void CheckBox_ViewIDChange();
    void ToolButton_UserRefreshClick();

    // User details.
    void ZQuery_UsersAfterScroll();
    void ToolButton_UserSaveClick();
    void ToolButton_UserNewClick();
    void ToolButton_UserAccountClick();
    void ToolButton_UserExpertClick();
    void ComboBox_AreasChange();
    void ComboBox_GroupsChange();
    void Edit_EmailExit();
    // The typed mail address is empty or valid; otherwise says so and puts the cursor into it.
    bool CheckEmail();
    void SpeedButton_DelUserPasswortClick();
    void SpeedButton_DelUserSettingsClick();
    void SpeedButton_DisableUserClick();
    void SetUserDisact();

    // Experts and trainings.
    void TabSheet_ExpertsShow();
    void TabSheet_ExpertsExit();
    void OpenExpertList();
    void RefreshExpertList();
    void ZQuery_ExpertsAfterScroll();
    void ZQuery_SchulungenAfterScroll();
    void SearchExpert_EditChange();
    void ComboBox_ExpertSearchFieldChange();
    void ComboBox_ExpertSortChange();
    void CheckBox_ExpertSortOptionChange();
    void ComboBox_ExpertFilterChange();
    void ToolButton_ExpertDisableClick();
    void SetExpertActive();
    void SpeedButton_DeleteExperteClick();
    void ToolButton_SchulungNewClick();
    void ToolButton_SchulungEditClick();
    void ToolButton_SchulungDeleteClick();
    void ToolButton_SchulungAddFileClick();
    void ToolButton_SchulungRemoveFileClick();
    void ToolButton_SchulungDownloadFileClick();

    // Groups.
    void TabSheet_GroupsShow();
    void TabSheet_GroupsExit();
    void OpenGroupList();
    void RefreshGroupList();
    void ZQuery_GroupsAfterScroll();
    void SearchGroup_EditChange();
    void ToolButton_GroupNewClick();
    void ToolButton_GroupSaveClick();
    void ToolButton_GroupDeleteClick();
    void SaveGroup();
    void EditGroup();
    // Copies the group's rights into one user (userId not 0) or every member at this site: a step
    // inside a write (showGroupRightsApplied reads the users list again after it).
    void ApplyGroupRights(int groupId, int userId);

    // Departments.
    void TabSheet_AreasShow();
    void TabSheet_AreasExit();
    void OpenAreaList();
    void RefreshAreaList();
    void ZQuery_AreasAfterScroll();
    void SearchArea_EditChange();
    void ToolButton_AreaNewClick();
    void ToolButton_AreaDelClick();
    void EditArea();

    // The proposed file name of a training's certificate.
    static QString CertificateFileName(int trainingId, const QString& firstName, const QString& lastName,
                                       const QString& title, const QDate& date);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A handler run under the default error handling, for a signal.
    std::function<void()> guarded(void (TUserManagerForm::*handler)());
    void buildUserTab();
    void buildUserDetails(QWidget* parent);
    void buildRightPages(QTabWidget* pages, QWidget* adminPage, QWidget* modsPage, QWidget* stammPage, bool groups);
    void buildExpertTab();
    void buildGroupTab();
    void buildAreaTab();
    void connectPairs(bool groups);
    void tabChanged(int index);
    void runTabShow(QWidget* tab);
    void runTabExit(QWidget* tab);
    void setUserDetailsEnabled(bool edits, bool group, bool rights);
    void saveUserListSettings();
    void saveExpertListSettings();
    void fillIdBox(QComboBox* box, const QString& table);
    // Selects the department or group `id` that the list read with `name`. One the box does not
    // hold under that name (made or renamed since the box was filled) fills the box again: the
    // box shows what the next change of the user compares with.
    void showInIdBox(QComboBox* box, const QString& table, int id, const QString& name);
    // False (after saying so and refreshing the list) when the selected user's row is gone.
    bool selectedUserExists();
    // A question about the selected user, named by the login.
    QString askedOfSelectedUser(const platform::ResourceString& question) const;
    // The same for the selected training.
    bool selectedTrainingExists();
    int selectedUserId() const;
    // The new name of a group or department from the input box; empty when nothing is to change.
    QString askName(const QString& title, const QString& prompt, const QString& current, bool renaming);
    // The users list read again after group rights were written.
    void showGroupRightsApplied();

    // The columns each save writes, as the window showed them (taken when a row is shown).
    RecordSnapshot m_userDetailsRead;
    RecordSnapshot m_userAreaRead;
    RecordSnapshot m_userGroupRead;
    RecordSnapshot m_groupNameRead;
    RecordSnapshot m_groupRightsRead;
    RecordSnapshot m_areaNameRead;
    RecordSnapshot m_trainingRead;

    // Remembered positions: kept for the life of the window, which is the program run.
    int m_userId = 0;
    int m_expertId = 0;
    int m_groupId = 0;
    int m_areaId = 0;
    QWidget* m_shownTab = nullptr;
    bool m_showing = false;
    // The user's details and rights, and the group's rights, as last read or saved.
    platform::UnsavedChanges m_unsavedUser;
    platform::UnsavedChanges m_unsavedGroup;
    std::unique_ptr<platform::FieldLink> m_userCount;
    std::unique_ptr<platform::FieldLink> m_expertCount;
};

extern TUserManagerForm* UserManagerForm;

// The user manager of the program, created on first use.
TUserManagerForm& UserManagerDialog();

// Shows the user manager modally (made on its first use) and hands back its result.
int ShowUserManagerForm();

class TKarvex_MainForm;
// Makes the main menu's user-manager command open the user manager for a user who holds the right
// (the main window's own handler refuses everyone else).
void RegisterUserManager(TKarvex_MainForm& mainForm);
