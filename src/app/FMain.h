#pragma once
// The main window: the day view (calendar, date label, the day's events, the
// selected event's detail) and the program's commands.
#include "platform/UPlatform.h"
#include "storage/MDataBaseCommon.h"
#include "storage/UTypes.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <memory>

class QAbstractItemView;
class QAction;
class QKeyEvent;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QTimer;
class TDavSetupActions;
class TPasswordStore;
class TSessionPasswords;
class TSyncWindowRun;
class TfrmSyncConflict;
class TfrmSyncSettings;
class TEventListModel;
class TfrmCategory;
class TfrmEvent;
class TfrmImport;
class TfrmSearch;
class TfrmUpcoming;
class TfrmRestore;
class TDamageCheck;
class TCalendarMarks;
class TFilledColumn;
namespace Ui {
class TfrmMain;
}

// The dialogs that the main window's commands show.
struct TMainDialogs {
    TfrmCategory* Category = nullptr;
    TfrmEvent* Event = nullptr;
    TfrmImport* Import = nullptr;
    TfrmSearch* Search = nullptr;
    TfrmUpcoming* Upcoming = nullptr;
    TfrmRestore* Restore = nullptr;
    TfrmSyncSettings* SyncSettings = nullptr;
    TfrmSyncConflict* SyncConflict = nullptr;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate: makes the data folder, opens the
    // database and fills the day view. A failure passes to the caller.
    explicit TfrmMain(TPlatform& platform, QWidget* parent = nullptr);
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    void SetDialogs(const TMainDialogs& dialogs);
    TDbConnection& dbMain() { return FDbMain; }
    // What the sync settings window acts on: the CalDAV client on the window's access
    // manager, the keyring with this session's passwords, and the stored account.
    TDavSetupActions& SyncSetup() { return *FSyncSetup; }
    // The keyring the sync reads its password from.
    TPasswordStore& Keyring() { return *FKeyring; }
    // How often the sync runs while the window is open.
    static constexpr int SyncIntervalMs = 15 * 60 * 1000;

    // The day view.
    void LoadEvents(const QDate& date);
    // Shows that day on the calendar and its events in the list.
    void ShowDay(const QDate& day);
    // Rebuilds the day list, the calendar's marks and a shown window of what is coming.
    void RefreshEvents();
    void ShowEventContent(int row);
    void UpdateEditActions(bool forceEnable);
    void ApplySortOrder(TSortOrder sortOrder);
    void MoveDays(int days);
    // The selected row of the list, -1 when none.
    int SelectedRow() const;

    // Ends the program on a signal: cancels the open dialogs and boxes, so that their
    // modal loops end, and closes the window the normal way once control is back in
    // the main loop. A failure of the closing steps then goes to stderr, as nobody
    // may be there to click a box away.
    void CloseOnSignal();
    // Whether the closing steps failed (the settings may not be stored).
    bool CloseFailed() const { return FCloseFailed; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectActions();
    void ConnectControls();
    void PlaceToolbarItems();
    void FormCreate();
    void FormClose();
    // The closing steps failed: the error box, or stderr when closing on a signal.
    void ReportCloseFailure(const QString& text);
    // The check of the whole file after the first showing, once.
    void StartCheckAfterShowing();
    void SelectRow(int row);
    // RefreshEvents without the window of what is coming.
    void RefreshDayView();
    void KeepCurrentRowSelected();
    void KeepToolbarWhole();
    // The keys of the day list (Enter edits, Delete deletes) and of the calendar
    // (Ctrl+Page Up/Down turn the year); false for any other key.
    bool grdEventKeyPress(const QKeyEvent& key);
    bool calDateKeyPress(const QKeyEvent& key);
    // The selected day in the highlight colour while the calendar has the focus, in
    // grey while it has not.
    void ShowCalendarFocus(bool focused);

    void calDateChange();
    void grdEventSelectCell(int row);
    void grdEventCellDblClick();
    void actAddEventExecute();
    void actEditEventExecute();
    void actDeleteEventExecute();
    void actSearchExecute();
    void actUpcomingExecute();
    void actImportEventExecute();
    void actCategoryExecute();
    void actGoPreviousdayExecute();
    void actGoTodayExecute();
    void actGoNextDayExecute();
    void actGoToDateExecute();
    void actSwitchToContentExecute();
    void actReloadExecute();
    void actSortAscExecute();
    void actSortDescExecute();
    void actNotifyAtLoginExecute();
    void actJapaneseEraDatesExecute();
    void FitDateColumnToEraDates();
    void actNotifyTimeExecute();
    // Whether the reminders are on: the timer enabled or the autostart entry there.
    bool RemindersEnabled() const;
    void actSaveBackupExecute();
    void actRestoreBackupExecute();
    void actExitExecute();
    void actSyncSettingsExecute();
    void actSyncExecute();
    // The sync's parts, its busy sign and outcome in the status bar, and its timer.
    void CreateSync();
    void ShowSyncBusy(bool busy);
    // The backup at close, when the data changed in this run or there is no backup
    // yet. Its failure is told and the close goes on.
    void BackUpAtClose(bool changed);
    // The check after start-up found the data file damaged: offers the newest good
    // backup, once no dialog and no copy is under way.
    void OfferRestoreOfDamagedFile();

    const std::unique_ptr<Ui::TfrmMain> ui;
    TPlatform& FPlatform;
    TDbConnection FDbMain;
    TMainDialogs FDialogs;
    TEventListModel* FModel;
    TCalendarMarks* FCalendarMarks = nullptr;
    TDamageCheck* FDamageCheck = nullptr;
    TFilledColumn* FTitleColumn; // the title column, filling the list
    // The width of the column 節目 as read or dragged, and whether the user dragged it.
    int FOccasionWidth = 0;
    bool FOccasionWidthDragged = false;
    QLabel* lblDate;
    QLabel* lblHoliday;                         // the name of the holiday on show, beside the date
    QAbstractItemView* FCalendarDays = nullptr; // the calendar's grid of days
    QString FTargetDateFormat;
    QDate FShownDate;
    QSize FStoredSize;   // the window size as stored
    QSize FRestoredSize; // as first shown: any other size at close is the user's
    // Where the focus was before it moved to the detail pane, to go back there.
    QPointer<QWidget> FFocusBeforeContent;
    int FSelectedColumn = 0; // the list's selected column, kept across loads
    bool FClosed = false;
    bool FCheckAfterFirstFrame = false; // shown, and the check of the file not yet started
    bool FClosingOnSignal = false;
    bool FCloseFailed = false;

    // The sync: the program's one access manager, the keyring, the passwords typed in this
    // session, the settings' actions and the window's run, all owned by the window.
    QNetworkAccessManager* FNetwork = nullptr;
    TPasswordStore* FKeyring = nullptr;
    std::unique_ptr<TSessionPasswords> FSessionPasswords;
    TDavSetupActions* FSyncSetup = nullptr;
    TSyncWindowRun* FSyncRun = nullptr;
    QTimer* FSyncTimer = nullptr;
    QLabel* lblSync = nullptr;
    QProgressBar* prgSync = nullptr;
};
