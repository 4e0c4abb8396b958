#pragma once

// The events at which the subsystems add their own steps to the core's routines. Each subsystem
// library registers its callbacks in its registerModule(), which src/app/main.cpp calls once after
// the data module and the main window exist and before the first start-up step (dialogs are made
// on their first use, core/DialogOnDemand.h).
// Callbacks of one event run in the order they were added; the core never includes a subsystem
// header. An exception thrown by a callback leaves the event at once and reaches the routine that
// fired it, which handles it as it handles its own errors (usually RunGuarded).

#include <QList>

#include <array>
#include <functional>

// A list of callbacks for one event.
template <typename... Args>
class Hook {
public:
    using Callback = std::function<void(Args...)>;

    void add(Callback callback) { m_callbacks.append(std::move(callback)); }
    // Every callback, in registration order.
    void run(Args... args) const
    {
        for (const Callback& callback : m_callbacks)
            callback(args...);
    }
    bool isEmpty() const { return m_callbacks.isEmpty(); }
    void clear() { m_callbacks.clear(); }

private:
    QList<Callback> m_callbacks;
};

// A list of callbacks that answer a question with yes or no.
template <typename... Args>
class Question {
public:
    using Callback = std::function<bool(Args...)>;

    void add(Callback callback) { m_callbacks.append(std::move(callback)); }
    // True when every callback says yes; the first no ends the round (later callbacks are not asked).
    bool allAgree(Args... args) const
    {
        for (const Callback& callback : m_callbacks)
            if (!callback(args...))
                return false;
        return true;
    }
    // True when one callback says yes; the first yes ends the round.
    bool anyAgrees(Args... args) const
    {
        for (const Callback& callback : m_callbacks)
            if (callback(args...))
                return true;
        return false;
    }
    bool isEmpty() const { return m_callbacks.isEmpty(); }
    void clear() { m_callbacks.clear(); }

private:
    QList<Callback> m_callbacks;
};

// The main window's tab pages by their index in MainPageControl.
enum class MainPage { Info = 0, Kontrollen = 1, Anlagen = 2, Teile = 3, Reparaturen = 4, MailLog = 5 };
inline constexpr int MainPageCount = 6;

// What the main window runs for one of its pages.
struct PageHooks {
    // The page became the active page (side-bar item, Ctrl+Tab, a closed neighbour, the login);
    // its grids' layout files are loaded before. The page's tab module opens its lists here.
    Hook<> show;
    // The page stops being the active page (another page activated, or its tab hidden) and, for
    // the inspections, installations and repairs pages, at the close of the program while its tab
    // is shown. Its grids' layout files are stored after. The tab module stores its settings here.
    Hook<> leave;
    // F5 while the page is active. Pages without callbacks do nothing.
    Hook<> refresh;
};

struct CoreHooks {
    // --- Start-up ---
    // After StartMainSystem (automatic login and session display done), with or without a
    // database connection, unless the program is to end: the info board applies and stores its
    // grid layouts, the mail system loads its settings and shows its state.
    Hook<> started;

    // --- Session ---
    // At the end of AutoLoginWindowsUser (start-up, logout, change of site, account application, saved
    // options), after the grid settings were opened and the session shown: the info board fits
    // its grid columns. Not run when the Windows user's account is deactivated.
    Hook<> automaticLogin;
    // LoginUser, after the user's row, grid settings, language and expert state are in
    // CurrentUser and before the session display: the user's active inspection is found.
    Hook<> loginLoaded;
    // LoginUser, after the status bar, menus and side bar show the new user and before the
    // questions about trainings and account applications: the info board is shown.
    Hook<> loginShown;
    // LoginUser, after those questions and before the service menus are applied: the info
    // board's page handler and the report-list notice.
    Hook<> loginFinished;

    // The logout questions, asked after the core's own (pending account applications), in order.
    // A callback asks its question and answers false to keep the user logged in; nothing is
    // changed then and the later callbacks are not asked. A callback that answers true may do its
    // part of the work first (reporting pending clearings). Also asked before a change of site
    // and before the logout that follows saved program options.
    Question<> logoutQuestions;
    // The logout, after the rights were cleared and before the pages are hidden: windows that
    // need a login close (the SQL viewer).
    Hook<> loggingOut;
    // The end of the logout, after the automatic login and the program language are back and
    // before the info board is made the active page.
    Hook<> loggedOut;

    // The change of site when the system id has two or more sites: the sites dialog lets the user
    // choose and sets the chosen site's id (it stays -1 when nothing was chosen).
    Hook<int&> chooseSite;
    // After a change of site: AppConfig.LocationId is the new site's id and the explicit login
    // has ended. Lists of the site reload (damage reports, clearings).
    Hook<int> siteChanged;

    // --- Close of the program ---
    // Whether tasks are pending (open report lists for this user): any yes puts "Es sind noch
    // Aufgaben zu erledigen" before the close question and makes No its default button.
    Question<> closePendingTasks;
    // The first close steps, only while connected and before the pages' leave steps: the info
    // board's settings.
    Hook<> closeSaveSettings;
    // The last close steps, after the pages' leave steps and before the connection closes:
    // clearings confirmed and not yet reported are reported.
    Hook<> closeReportPending;

    // --- The main window's pages ---
    PageHooks& page(MainPage p) { return m_pages[size_t(p)]; }

    // Every callback removed (tests start each case without any).
    void clear();

private:
    std::array<PageHooks, MainPageCount> m_pages;
};

// The program's one set of hooks.
CoreHooks& hooks();
