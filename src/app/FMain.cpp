#include "app/FMain.h"
#include "ui_FMain.h"

#include "app/UAutostart.h"
#include "app/UCalendarHeader.h"
#include "app/UReminderTimer.h"
#include "backup/FRestore.h"
#include "backup/UDamagedFile.h"
#include "common/UCalendar.h"
#include "common/UDataFolder.h"
#include "common/UDatePattern.h"
#include "common/UHolidays.h"
#include "common/UMeasure.h"
#include "common/UVersion.h"
#include "common/UWidthText.h"
#include "dialogs/FCategory.h"
#include "dialogs/FEvent.h"
#include "formats/UDateText.h"
#include "import/FImport.h"
#include "keyring/UPasswordStore.h"
#include "keyring/USessionPasswords.h"
#include "platform/UBusyCursor.h"
#include "platform/UColumnWidth.h"
#include "platform/UFilledColumn.h"
#include "platform/UForm.h"
#include "search/FSearch.h"
#include "storage/MBackup.h"
#include "storage/MEvent.h"
#include "storage/MOccasion.h"
#include "storage/MSettings.h"
#include "storage/MSync.h"
#include "syncui/FSyncConflict.h"
#include "syncui/FSyncSettings.h"
#include "syncui/UDavSetupActions.h"
#include "syncui/USyncWindowRun.h"
#include "upcoming/FUpcoming.h"
#include "upcoming/UCalendarMarks.h"
#include "views/UEventListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

TfrmMain::TfrmMain(TPlatform& platform, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfrmMain>()), FPlatform(platform)
{
    ui->setupUi(this);
    PlaceToolbarItems();
    FModel = new TEventListModel(this);
    FModel->SetShowOccasions(true);
    ui->grdEvent->setModel(FModel);
    // The title takes the room the window gains beside the date and the category.
    FTitleColumn = new TFilledColumn(*ui->grdEvent, TEventListModel::colTitle);
    ui->grdEvent->installEventFilter(this);
    // Only a width the user gives the column 節目 is kept: the first width comes from the settings.
    connect(ui->grdEvent->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column != TEventListModel::colOccasion || width == FOccasionWidth) return;
        FOccasionWidth = width;
        FOccasionWidthDragged = true;
    });
    // The detail pane stays out of the Tab chain; reached with its shortcut, its text
    // can be scrolled, selected and copied by keyboard.
    ui->memContent->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ui->grdEvent->verticalHeader()->setDefaultSectionSize(ui->grdEvent->fontMetrics().height() + 4);
    // The selected day shows in the highlight colour only while the calendar has the
    // focus, and in grey otherwise, so that a keyboard user sees where the keys go.
    FCalendarDays = ui->calDate->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    if (FCalendarDays) {
        // The days take the focus for the calendar, so they carry its name.
        FCalendarDays->setAccessibleName(ui->calDate->accessibleName());
        FCalendarDays->installEventFilter(this);
        ShowCalendarFocus(false);
    }
    new TCalendarHeader(*ui->calDate);
    // The calendar takes no typed dates (its form turns date editing off): the
    // calendar's own typing turns a month typed with a leading zero into no date at
    // all and then jumps to the first day of year 1.
    // 180 x 160 where the font leaves every day legible, else the smallest size that
    // shows the whole month; the panel keeps 8 around it.
    ui->calDate->setFixedSize(ui->calDate->minimumSizeHint().expandedTo(QSize(180, 160)));
    ui->Panel1->setFixedHeight(std::max(177, ui->calDate->height() + 17));
    // On or off as the reminders timer is enabled or the autostart entry is there;
    // nothing in the settings.
    ui->actNotifyAtLogin->setChecked(RemindersEnabled());
    CreateSync();
    ConnectActions();
    ConnectControls();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FPlatform.SetFailureHook({});
    // The run and the settings' calls end before the keyring and the access manager go.
    delete FSyncRun;
    delete FSyncSetup;
    if (DbConnection() == &FDbMain) SetDbConnection(nullptr);
}

void TfrmMain::SetDialogs(const TMainDialogs& dialogs)
{
    FDialogs = dialogs;
    FSyncRun->SetConflictForm(FDialogs.SyncConflict);
    // The window of what is coming reads its own list again after its editor closes.
    if (FDialogs.Upcoming)
        connect(FDialogs.Upcoming, &TfrmUpcoming::EventEditorClosed, this,
                [this] { FPlatform.Guard([this] { RefreshDayView(); }); });
}

void TfrmMain::PlaceToolbarItems()
{
    // The toolbar's buttons carry the names of their commands; a gap of 8 comes
    // before the day buttons and the date label after them.
    const struct {
        QAction* action;
        const char* button;
    } buttons[] = {
        {ui->actAddEvent, "btnAddEvent"},
        {ui->actEditEvent, "btnEditEvent"},
        {ui->actDeleteEvent, "btnDeleteEvent"},
        {ui->actSearch, "btnSearchEvent"},
        {ui->actImportEvent, "btnImport"},
        {ui->actCategory, "btnGroup"},
        {ui->actSync, "btnSync"},
        {ui->actGoPreviousday, "btnPreviousDay"},
        {ui->actGoToday, "btnToday"},
        {ui->actGoNextDay, "btnNextDay"},
        {ui->actReload, "btnReload"},
        {ui->actSortAsc, "btnSortAsc"},
        {ui->actSortDesc, "btnSortDesc"},
    };
    for (const auto& b : buttons) {
        QWidget* button = ui->tlbMain->widgetForAction(b.action);
        button->setObjectName(QLatin1String(b.button));
        button->setFixedSize(32, 32);
    }
    auto* gap = new QWidget(ui->tlbMain);
    gap->setFixedWidth(8);
    ui->tlbMain->insertWidget(ui->actGoPreviousday, gap);
    lblDate = new QLabel(ui->tlbMain);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    QFont dateFont = lblDate->font();
    dateFont.setPixelSize(20);
    lblDate->setFont(dateFont);
    lblDate->setContentsMargins(8, 0, 8, 0);
    ui->tlbMain->insertWidget(ui->actReload, lblDate);
    // The holiday of the day on show, as large as the date and in the holidays' colour,
    // in the room beside the calendar: the toolbar has none to spare at the window's
    // default width.
    QFont holidayFont = ui->lblHoliday->font();
    holidayFont.setPixelSize(dateFont.pixelSize());
    ui->lblHoliday->setFont(holidayFont);
    QPalette holidayColour = ui->lblHoliday->palette();
    holidayColour.setColor(QPalette::WindowText, TCalendarMarks::HolidayColor());
    ui->lblHoliday->setPalette(holidayColour);
}

void TfrmMain::ConnectActions()
{
    const struct {
        QAction* action;
        void (TfrmMain::*handler)();
    } commands[] = {
        {ui->actAddEvent, &TfrmMain::actAddEventExecute},
        {ui->actEditEvent, &TfrmMain::actEditEventExecute},
        {ui->actDeleteEvent, &TfrmMain::actDeleteEventExecute},
        {ui->actSearch, &TfrmMain::actSearchExecute},
        {ui->actUpcoming, &TfrmMain::actUpcomingExecute},
        {ui->actImportEvent, &TfrmMain::actImportEventExecute},
        {ui->actCategory, &TfrmMain::actCategoryExecute},
        {ui->actGoPreviousday, &TfrmMain::actGoPreviousdayExecute},
        {ui->actGoToday, &TfrmMain::actGoTodayExecute},
        {ui->actGoNextDay, &TfrmMain::actGoNextDayExecute},
        {ui->actGoToDate, &TfrmMain::actGoToDateExecute},
        {ui->actSwitchToContent, &TfrmMain::actSwitchToContentExecute},
        {ui->actReload, &TfrmMain::actReloadExecute},
        {ui->actSortAsc, &TfrmMain::actSortAscExecute},
        {ui->actSortDesc, &TfrmMain::actSortDescExecute},
        {ui->actExit, &TfrmMain::actExitExecute},
        {ui->actNotifyAtLogin, &TfrmMain::actNotifyAtLoginExecute},
        {ui->actJapaneseEraDates, &TfrmMain::actJapaneseEraDatesExecute},
        {ui->actNotifyTime, &TfrmMain::actNotifyTimeExecute},
        {ui->actSaveBackup, &TfrmMain::actSaveBackupExecute},
        {ui->actRestoreBackup, &TfrmMain::actRestoreBackupExecute},
        {ui->actSyncSettings, &TfrmMain::actSyncSettingsExecute},
        {ui->actSync, &TfrmMain::actSyncExecute},
    };
    for (const auto& command : commands) {
        connect(command.action, &QAction::triggered, this,
                [this, handler = command.handler] { FPlatform.Guard([&] { (this->*handler)(); }); });
    }
}

void TfrmMain::ConnectControls()
{
    // Paging the month with the header's arrows or menus moves the selected day to
    // the same day of the new month (the month's last day when it is shorter), so
    // that the calendar, the label and the list show one day.
    connect(ui->calDate, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        const QDate selected = ui->calDate->selectedDate();
        if (selected.year() == year && selected.month() == month) return;
        const QDate first(year, month, 1);
        ui->calDate->setSelectedDate(first.addDays(std::min(selected.day(), first.daysInMonth()) - 1));
    });
    // The list is rebuilt only when the calendar moves to another day.
    connect(ui->calDate, &QCalendarWidget::selectionChanged, this, [this] {
        if (ui->calDate->selectedDate() != FShownDate) FPlatform.Guard([this] { calDateChange(); });
    });
    connect(ui->grdEvent->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) FSelectedColumn = current.column();
                KeepCurrentRowSelected();
            });
    // A click below the rows or a Ctrl+click would leave the current row unselected.
    connect(ui->grdEvent->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { KeepCurrentRowSelected(); });
    connect(ui->grdEvent->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) FPlatform.Guard([&] { grdEventSelectCell(current.row()); });
            });
    connect(ui->grdEvent, &QTableView::doubleClicked, this,
            [this] { FPlatform.Guard([this] { grdEventCellDblClick(); }); });
}

void TfrmMain::FormCreate()
{
    FModel->Clear();

    // The data folder and the database.
    const QString dataFolder = DataFolderOf(HomePath());
    FDbMain.SetParam(QStringLiteral("DataBase"), DatabaseFileOf(dataFolder));
    ForceDirectories(dataFolder);
    FDbMain.Connect();
    SetDbConnection(&FDbMain);
    CreateSchema(FDbMain);

    // The stored settings, the list order and today's list.
    ui->actJapaneseEraDates->setChecked(TSettings::GetJapaneseEraDates());
    FModel->SetDatePattern(TSettings::ShownEventDateFormat());
    FTargetDateFormat = TSettings::ShownTargetDateFormat();
    const int contentHeight = TSettings::GetContentHeight();
    const int height = TSettings::GetFormMainHeight();
    const int width = TSettings::GetFormMainWidth();
    // A size stored on a larger screen (or at a smaller scale) is fitted into this one;
    // the stored size stays as it is unless the user resizes the window.
    FStoredSize = QSize(width, height);
    resize(FittedSize(*this, FStoredSize));
    ui->splContent->setSizes({qMax(0, this->height() - contentHeight), contentHeight});
    ui->grdEvent->setColumnWidth(TEventListModel::colDate, TSettings::GetEventDateWidth());
    ui->grdEvent->setColumnWidth(TEventListModel::colCategory, TSettings::GetEventCategoryWidth());
    FTitleColumn->SetWidth(TSettings::GetEventTitleWidth());
    FitDateColumnToEraDates();
    FOccasionWidth = TSettings::GetEventOccasionWidth();
    ui->grdEvent->setColumnWidth(TEventListModel::colOccasion, FOccasionWidth);
    FOccasionWidthDragged = false;
    ui->memContent->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ApplySortOrder(TSettings::GetEventSortOrder());

    {
        const QSignalBlocker quiet(ui->calDate); // the first day is loaded below, not by the change signal
        ui->calDate->setSelectedDate(FPlatform.Today());
    }
    FCalendarMarks = new TCalendarMarks(*ui->calDate, FPlatform);
    calDateChange();

    // The engine's check of the whole file runs after the window shows, beside it.
    FDamageCheck = new TDamageCheck(FDbMain.Param(QStringLiteral("DataBase")), this);
    connect(FDamageCheck, &TDamageCheck::Damaged, this,
            [this] { FPlatform.Guard([this] { OfferRestoreOfDamagedFile(); }); });
    // A command that the engine refused as damaged has the whole file checked again.
    FPlatform.SetFailureHook([this](const std::exception& failure) {
        const auto* refusal = dynamic_cast<const EDataBaseError*>(&failure);
        if (refusal && (refusal->IsDamaged() || refusal->IsNotADatabase()) && !FClosed) FDamageCheck->Start();
    });
}

void TfrmMain::KeepToolbarWhole()
{
    // The window never gets narrower than the toolbar, so that no command hides
    // behind the toolbar's overflow button. The label starts as wide as the widest
    // date of the pattern (two-digit month and day, every weekday), so that the
    // smallest width stays the same from day to day.
    if (lblDate->minimumWidth() == 0) {
        int widest = 0;
        for (int day = 25; day <= 31; ++day)
            widest = std::max(
                widest,
                lblDate->fontMetrics().horizontalAdvance(FormatDatePattern(FTargetDateFormat, QDate(2000, 12, day))));
        const QMargins margins = lblDate->contentsMargins();
        lblDate->setMinimumWidth(widest + margins.left() + margins.right());
    }
    setMinimumWidth(std::max(minimumWidth(), ui->tlbMain->sizeHint().width()));
}

void TfrmMain::FormClose()
{
    FSyncTimer->stop();
    // A running sync ends while the data file is still open.
    FSyncRun->Stop();
    // Whether the data changed, asked before the closing steps store the settings.
    BackUpAtClose(TBackup::ChangeCount() != 0);
    // A shown window of what is coming stores its measurements while the database is open.
    if (FDialogs.Upcoming && FDialogs.Upcoming->isVisible()) FDialogs.Upcoming->Close(mrCancel);
    FModel->Clear();
    TSettings::SetContentHeight(RoundHalfEven(ui->memContent->height()));
    const QSize kept = size() == FRestoredSize ? FStoredSize : size();
    TSettings::SetFormMainHeight(kept.height());
    TSettings::SetFormMainWidth(kept.width());
    TSettings::SetApplicationVersion(QStringLiteral(MARLUNE_VERSION));
    TSettings::SetEventDateWidth(RoundHalfEven(ui->grdEvent->columnWidth(TEventListModel::colDate)));
    TSettings::SetEventCategoryWidth(RoundHalfEven(ui->grdEvent->columnWidth(TEventListModel::colCategory)));
    // The title's own width, not the room it fills on screen.
    TSettings::SetEventTitleWidth(RoundHalfEven(FTitleColumn->Width()));
    TSettings::SetEventSortOrder(ui->actSortAsc->isChecked() ? TSortOrder::Asc : TSortOrder::Desc);
    // The column 節目 came after the ten keys: its key is written only once the user dragged it.
    if (FOccasionWidthDragged) TSettings::SetEventOccasionWidth(FOccasionWidth);
    FDbMain.Disconnect();
}

void TfrmMain::BackUpAtClose(bool changed)
{
    if (!changed && !TBackupFolder::OfDbConnection().Files().empty()) return;
    const TAutomaticBackupResult result = MakeAutomaticBackup(QDateTime::currentDateTime());
    if (result.Message.isEmpty()) return;
    if (!FClosingOnSignal) {
        FPlatform.ShowError(result.Message);
        return;
    }
    std::fputs(QStringLiteral("Marlune: %1\n").arg(result.Message).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FRestoredSize.isValid()) return;
    // The first showing: the check of the whole file starts once the window has painted
    // its first frame (paintEvent), so that it takes no time from the start; a window that
    // is not painted (kept off screen) has its file checked a moment later all the same.
    FCheckAfterFirstFrame = true;
    QTimer::singleShot(2000, this, [this] { StartCheckAfterShowing(); });
    // The sync of a stored account starts once the window shows, and then every 15 minutes.
    QTimer::singleShot(0, this, [this] {
        if (!FClosed) FPlatform.Guard([this] { FSyncRun->Start(TSyncWindowRun::ETrigger::Start); });
    });
    FSyncTimer->start();
    // Once shown the window knows its frame and its screen: the whole window stays on
    // the screen.
    resize(FittedSize(*this, size()));
    KeepOnScreen(*this);
    FRestoredSize = size();
}

void TfrmMain::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // Queued: the frame is complete and handed to the screen before the check starts.
    if (FCheckAfterFirstFrame) QTimer::singleShot(0, this, [this] { StartCheckAfterShowing(); });
}

void TfrmMain::StartCheckAfterShowing()
{
    if (!FCheckAfterFirstFrame) return;
    FCheckAfterFirstFrame = false;
    if (FDamageCheck) FDamageCheck->Start();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!FClosed) {
        FClosed = true;
        // One guard for every closing step: a failure skips the rest and is reported;
        // the window closes all the same.
        try {
            FormClose();
        } catch (const std::exception& failure) {
            ReportCloseFailure(FailureText(failure));
        } catch (...) {
            ReportCloseFailure(QStringLiteral("予期しないエラーが発生しました。"));
        }
    }
    event->accept();
}

void TfrmMain::ReportCloseFailure(const QString& text)
{
    FCloseFailed = true;
    if (!FClosingOnSignal) {
        FPlatform.ShowError(text);
        return;
    }
    std::fputs(
        QStringLiteral("Marlune: 終了時に設定を保存できませんでした。\n%1\n").arg(text).toLocal8Bit().constData(),
        stderr);
    std::fflush(stderr);
}

void TfrmMain::CloseOnSignal()
{
    FClosingOnSignal = true;
    // The program's dialogs close without asking to discard what they hold: nobody
    // may be there to answer.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible()) continue;
        if (auto* form = qobject_cast<TForm*>(dialog))
            form->Cancel();
        else
            dialog->reject();
    }
    QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmMain::calDateChange()
{
    FShownDate = ui->calDate->selectedDate();
    lblDate->setText(FormatDatePattern(FTargetDateFormat, FShownDate));
    ui->lblHoliday->setText(HolidayName(FShownDate));
    ui->lblHoliday->setToolTip(HolidayToolTip(FShownDate));
    KeepToolbarWhole();
    LoadEvents(FShownDate);
    if (FDialogs.Upcoming) FDialogs.Upcoming->SetFirstDay(FShownDate);
}

void TfrmMain::LoadEvents(const QDate& date)
{
    ui->memContent->clear();
    const TSortOrder sortOrder = ui->actSortAsc->isChecked() ? TSortOrder::Asc : TSortOrder::Desc;
    FModel->Clear();
    FModel->SetShownDay(date);
    auto listed = TOccasion::SelectDay(date, sortOrder);
    FModel->Reset(std::move(listed.Events), std::move(listed.Occasions));
    SelectRow(-1);
    UpdateEditActions(false);
}

void TfrmMain::RefreshEvents()
{
    RefreshDayView();
    if (FDialogs.Upcoming) FDialogs.Upcoming->RefreshEvents();
}

void TfrmMain::RefreshDayView()
{
    int row = SelectedRow();
    LoadEvents(ui->calDate->selectedDate());
    const int last = FModel->rowCount() - 1;
    if (row >= last) row = last;
    SelectRow(row);
    ShowEventContent(row);
    UpdateEditActions(false);
    FCalendarMarks->Update();
}

int TfrmMain::SelectedRow() const
{
    const QModelIndex current = ui->grdEvent->selectionModel()->currentIndex();
    if (!current.isValid() || !ui->grdEvent->selectionModel()->isRowSelected(current.row(), QModelIndex())) return -1;
    return current.row();
}

void TfrmMain::KeepCurrentRowSelected()
{
    // One row rules: the current row, whose detail the pane shows, is always the
    // selected row that edit and delete act on.
    QItemSelectionModel* selection = ui->grdEvent->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && !selection->isRowSelected(current.row(), QModelIndex()))
        selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmMain::SelectRow(int row)
{
    QItemSelectionModel* selection = ui->grdEvent->selectionModel();
    if (row < 0) {
        selection->clear();
        return;
    }
    selection->setCurrentIndex(FModel->index(row, FSelectedColumn),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmMain::ShowEventContent(int row)
{
    if (row < 0) return;
    if (const TEvent* event = FModel->EventAt(row)) ui->memContent->setPlainText(event->Content());
}

void TfrmMain::UpdateEditActions(bool forceEnable)
{
    const bool enabled = forceEnable || SelectedRow() >= 0;
    ui->actEditEvent->setEnabled(enabled);
    ui->actDeleteEvent->setEnabled(enabled);
}

void TfrmMain::grdEventSelectCell(int row)
{
    ShowEventContent(row);
    UpdateEditActions(true);
}

void TfrmMain::ApplySortOrder(TSortOrder sortOrder)
{
    (sortOrder == TSortOrder::Asc ? ui->actSortAsc : ui->actSortDesc)->setChecked(true);
}

void TfrmMain::MoveDays(int days) { ui->calDate->setSelectedDate(ui->calDate->selectedDate().addDays(days)); }

void TfrmMain::actAddEventExecute()
{
    FDialogs.Event->SetFormMode(TFormMode::Add);
    if (FPlatform.ShowModal(*FDialogs.Event) == mrOk) RefreshEvents();
}

void TfrmMain::actEditEventExecute()
{
    const int row = SelectedRow();
    if (row < 0) return;
    FDialogs.Event->SetFormMode(TFormMode::Edit);
    FDialogs.Event->SetEventId(FModel->EventAt(row)->Id());
    if (FPlatform.ShowModal(*FDialogs.Event) == mrOk) RefreshEvents();
}

void TfrmMain::actDeleteEventExecute()
{
    const int row = SelectedRow();
    if (row < 0) return;
    const TEvent& event = *FModel->EventAt(row);
    if (!FPlatform.Confirm(QStringLiteral("%1 を削除しますか？").arg(event.Title()))) return;
    TEvent::DeleteById(event.Id());
    RefreshEvents();
    FPlatform.ShowMessage(QStringLiteral("削除しました。"));
}

void TfrmMain::actSearchExecute()
{
    FPlatform.ShowModal(*FDialogs.Search);
    RefreshEvents();
}

void TfrmMain::actUpcomingExecute()
{
    if (!FDialogs.Upcoming) return;
    FDialogs.Upcoming->SetFirstDay(ui->calDate->selectedDate());
    FPlatform.ShowModeless(*FDialogs.Upcoming);
}

void TfrmMain::actImportEventExecute()
{
    FPlatform.ShowModal(*FDialogs.Import);
    RefreshEvents();
}

void TfrmMain::actCategoryExecute()
{
    FPlatform.ShowModal(*FDialogs.Category);
    RefreshEvents();
}

void TfrmMain::actGoPreviousdayExecute() { MoveDays(-1); }

void TfrmMain::actGoTodayExecute() { ui->calDate->setSelectedDate(FPlatform.Today()); }

void TfrmMain::actGoNextDayExecute() { MoveDays(1); }

void TfrmMain::actGoToDateExecute()
{
    QString text = ui->calDate->selectedDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (!FPlatform.InputQuery(QStringLiteral("日付を指定"),
                              QStringLiteral("移動する日付を入力してください。(例: 2024-04-06)"), text))
        return;
    // Digits, signs and blanks typed with the input method on count as their ASCII forms.
    const std::optional<TDateParts> date = DateTextParts(NarrowDigits(text).trimmed());
    if (!date) {
        FPlatform.ShowMessage(QStringLiteral("'%1' は正しい日付ではありません。\n"
                                             "年-月-日 (例: 2024-04-06) の形で、1年1月1日から9999年12月31日までの"
                                             "日付を入力してください。")
                                  .arg(text));
        return;
    }
    ui->calDate->setSelectedDate(QDate(date->Year, date->Month, date->Day));
    ui->calDate->setFocus(Qt::ShortcutFocusReason);
}

void TfrmMain::ShowDay(const QDate& day)
{
    // The calendar's change runs the day view's loading, as a click on the day does.
    ui->calDate->setSelectedDate(day);
}

void TfrmMain::actSwitchToContentExecute()
{
    if (!ui->memContent->hasFocus()) {
        FFocusBeforeContent = QApplication::focusWidget();
        ui->memContent->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    QWidget* back = FFocusBeforeContent && FFocusBeforeContent->window() == this && FFocusBeforeContent->isVisible()
        ? FFocusBeforeContent.data()
        : ui->grdEvent;
    back->setFocus(Qt::ShortcutFocusReason);
}

void TfrmMain::ShowCalendarFocus(bool focused)
{
    const QPalette& calendar = ui->calDate->palette();
    QPalette days = FCalendarDays->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        days.setColor(
            group, QPalette::Highlight,
            calendar.color(focused ? group : QPalette::Active, focused ? QPalette::Highlight : QPalette::Mid));
        days.setColor(group, QPalette::HighlightedText,
                      calendar.color(group, focused ? QPalette::HighlightedText : QPalette::Text));
    }
    FCalendarDays->setPalette(days);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FCalendarDays && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        ShowCalendarFocus(event->type() == QEvent::FocusIn);
    if (event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (watched == ui->grdEvent && grdEventKeyPress(key)) return true;
        if (watched != ui->grdEvent && calDateKeyPress(key)) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::grdEventKeyPress(const QKeyEvent& key)
{
    if (key.modifiers() & ~Qt::KeypadModifier) return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: FPlatform.Guard([this] { actEditEventExecute(); }); return true;
    case Qt::Key_Delete: FPlatform.Guard([this] { actDeleteEventExecute(); }); return true;
    default: return false;
    }
}

bool TfrmMain::calDateKeyPress(const QKeyEvent& key)
{
    // Page Up and Page Down turn the month (the calendar's own keys); with Ctrl they
    // turn the year, keeping the day where the month allows.
    if (key.modifiers() != Qt::ControlModifier) return false;
    int years = 0;
    if (key.key() == Qt::Key_PageUp) years = -1;
    if (key.key() == Qt::Key_PageDown) years = 1;
    if (years == 0) return false;
    const QDate target = ui->calDate->selectedDate().addYears(years);
    if (target.isValid() && target >= ui->calDate->minimumDate() && target <= ui->calDate->maximumDate())
        ui->calDate->setSelectedDate(target);
    return true;
}

void TfrmMain::actReloadExecute() { LoadEvents(ui->calDate->selectedDate()); }

void TfrmMain::actSortAscExecute()
{
    ApplySortOrder(TSortOrder::Asc);
    LoadEvents(ui->calDate->selectedDate());
}

void TfrmMain::actSortDescExecute()
{
    ApplySortOrder(TSortOrder::Desc);
    LoadEvents(ui->calDate->selectedDate());
}

namespace {

// The reminders run by the session's own scheduler where there is one with the timer
// installed; elsewhere by the autostart entry, at login only.
bool UsesRemindersTimer() { return SystemdUserSessionRuns() && RemindersTimerInstalled(); }

} // namespace

bool TfrmMain::RemindersEnabled() const
{
    return NotifyAtLoginEnabled() || (SystemdUserSessionRuns() && RemindersTimerEnabled());
}

void TfrmMain::actNotifyAtLoginExecute()
{
    const bool enabled = ui->actNotifyAtLogin->isChecked();
    try {
        if (UsesRemindersTimer()) {
            SetRemindersTimer(enabled, TSettings::GetNotifyTime());
            // An entry written where there was no timer would remind a second time at login.
            SetNotifyAtLogin(false, UpcomingProgram());
        } else {
            SetNotifyAtLogin(enabled, UpcomingProgram());
        }
    } catch (...) {
        // The check mark keeps showing whether the reminders are on.
        ui->actNotifyAtLogin->setChecked(RemindersEnabled());
        throw;
    }
}

void TfrmMain::actJapaneseEraDatesExecute()
{
    try {
        TSettings::SetJapaneseEraDates(ui->actJapaneseEraDates->isChecked());
    } catch (...) {
        // The check mark keeps showing what is stored.
        ui->actJapaneseEraDates->setChecked(!ui->actJapaneseEraDates->isChecked());
        throw;
    }
    FModel->SetDatePattern(TSettings::ShownEventDateFormat());
    FTargetDateFormat = TSettings::ShownTargetDateFormat();
    FitDateColumnToEraDates();
    lblDate->setText(FormatDatePattern(FTargetDateFormat, FShownDate));
    lblDate->setMinimumWidth(0); // measured again for the new pattern
    KeepToolbarWhole();
    if (FDialogs.Upcoming && FDialogs.Upcoming->isVisible()) FDialogs.Upcoming->RefreshEvents();
}

void TfrmMain::FitDateColumnToEraDates()
{
    // Era dates are longer than the Western ones the column's width was chosen for: the
    // column grows to show a long one whole, and never shrinks.
    if (!ui->actJapaneseEraDates->isChecked()) return;
    WidenColumnToShow(*ui->grdEvent, TEventListModel::colDate, LongestEraDate(EraColumnPattern()));
}

void TfrmMain::actNotifyTimeExecute()
{
    QString text = TSettings::GetNotifyTime().toString(QStringLiteral("H:mm"));
    if (!FPlatform.InputQuery(QStringLiteral("通知の時刻"), QStringLiteral("毎日お知らせする時刻 (例 9:00)"), text))
        return;
    const auto time = ParseReminderTime(text);
    if (!time) {
        FPlatform.ShowMessage(QStringLiteral("時刻は 0:00 から 23:59 までの「時:分」で入力してください。"));
        return;
    }
    TSettings::SetNotifyTime(*time);
    if (UsesRemindersTimer()) {
        SetRemindersTime(*time);
        return;
    }
    FPlatform.ShowMessage(QStringLiteral("時刻を保存しました。このデスクトップには毎日決まった時刻に動かす仕組み "
                                         "(systemd のユーザーセッション) がないため、お知らせはログイン時だけです。"));
}

void TfrmMain::actSaveBackupExecute()
{
    TFileDialogOptions options;
    options.Title = QStringLiteral("バックアップを保存");
    options.Filter = QStringLiteral("Marlune のデータ|*.db|ALL|*.*");
    options.DefaultExt = QStringLiteral("db");
    const std::optional<QString> file = FPlatform.SaveFileName(options);
    if (!file) return;
    try {
        const TBusyCursor busy;
        TBackup::CopyTo(*file);
    } catch (const std::exception& failure) {
        throw std::runtime_error(QStringLiteral("バックアップを保存できませんでした。データベースはそのままで、"
                                                "書きかけのファイルは残していません。\n%1")
                                     .arg(FailureText(failure))
                                     .toStdString());
    }
    FPlatform.ShowMessage(QStringLiteral("バックアップを保存しました。\n%1").arg(*file));
}

void TfrmMain::actRestoreBackupExecute()
{
    if (!FDialogs.Restore || FPlatform.ShowModal(*FDialogs.Restore) != mrOk) return;
    // Every window shows the data that came back.
    RefreshEvents();
    FPlatform.ShowMessage(QStringLiteral("%1件のイベントを復元しました。").arg(FDialogs.Restore->RestoredEvents()));
}

void TfrmMain::OfferRestoreOfDamagedFile()
{
    if (FClosed) return;
    // Not over a dialog or a copy under way: asked again a moment later.
    if (QApplication::activeModalWidget() || TBackup::Running()) {
        QTimer::singleShot(1000, this, [this] { FPlatform.Guard([this] { OfferRestoreOfDamagedFile(); }); });
        return;
    }
    const QString file = FDbMain.Param(QStringLiteral("DataBase"));
    const TBackupFolder folder(TBackupFolder::OfDatabase(file));
    const QDateTime now = QDateTime::currentDateTime();
    const QString reason = QStringLiteral("起動後の点検で、データファイルに壊れた箇所が見つかりました。");
    const std::optional<TGoodBackup> backup = AskToRestoreDamagedFile(FPlatform, file, folder, reason, now);
    if (!backup) {
        if (!NewestGoodBackup(folder))
            FPlatform.ShowError(QStringLiteral("データファイル %1 が壊れています。\n%2\n"
                                               "戻せる正常なバックアップは見つかりませんでした (%3)。"
                                               "データファイルはそのままです。")
                                    .arg(file, reason, folder.Path()));
        return;
    }
    // The file is replaced while no connection has it open.
    QString message;
    FDbMain.Disconnect();
    try {
        message = PutBackupInPlace(file, *backup, now);
    } catch (...) {
        FDbMain.Connect();
        throw;
    }
    FDbMain.Connect();
    CreateSchema(FDbMain);
    RefreshEvents();
    FPlatform.ShowMessage(message);
}

void TfrmMain::actExitExecute() { close(); }

void TfrmMain::CreateSync()
{
    FNetwork = new QNetworkAccessManager(this);
    FKeyring = new TPasswordStore(this);
    FSessionPasswords = std::make_unique<TSessionPasswords>();
    FSyncSetup = new TDavSetupActions(*FNetwork, *FKeyring, *FSessionPasswords, this);
    FSyncRun = new TSyncWindowRun(FPlatform, *FNetwork, *FKeyring, *FSessionPasswords, this);
    // The sign of a running sync and its outcome stay at the status bar's right end,
    // where the commands' tips do not cover them.
    lblSync = new QLabel(ui->stbMain);
    lblSync->setObjectName(QStringLiteral("lblSync"));
    prgSync = new QProgressBar(ui->stbMain);
    prgSync->setObjectName(QStringLiteral("prgSync"));
    prgSync->setAccessibleName(QStringLiteral("同期中"));
    prgSync->setRange(0, 0); // runs without a known end
    prgSync->setTextVisible(false);
    prgSync->setMaximumWidth(80);
    prgSync->setMaximumHeight(lblSync->sizeHint().height());
    prgSync->hide();
    ui->stbMain->addPermanentWidget(prgSync);
    ui->stbMain->addPermanentWidget(lblSync);
    connect(FSyncRun, &TSyncWindowRun::BusyChanged, this, [this](bool busy) { ShowSyncBusy(busy); });
    connect(FSyncRun, &TSyncWindowRun::StatusChanged, lblSync, &QLabel::setText);
    connect(FSyncRun, &TSyncWindowRun::EventsChanged, this, [this] {
        if (!FClosed) FPlatform.Guard([this] { RefreshEvents(); });
    });
    FSyncTimer = new QTimer(this);
    FSyncTimer->setObjectName(QStringLiteral("tmrSync"));
    FSyncTimer->setInterval(SyncIntervalMs);
    connect(FSyncTimer, &QTimer::timeout, this, [this] {
        // Not over a dialog the user is in: the next time comes soon enough.
        if (FClosed || QApplication::activeModalWidget()) return;
        FPlatform.Guard([this] { FSyncRun->Start(TSyncWindowRun::ETrigger::Timer); });
    });
}

void TfrmMain::ShowSyncBusy(bool busy)
{
    ui->actSync->setEnabled(!busy);
    ui->actSyncSettings->setEnabled(!busy);
    prgSync->setVisible(busy);
}

void TfrmMain::actSyncSettingsExecute()
{
    if (!FDialogs.SyncSettings) return;
    // A newly stored account syncs at once.
    if (FPlatform.ShowModal(*FDialogs.SyncSettings) == mrOk) FSyncRun->Start(TSyncWindowRun::ETrigger::Command);
}

void TfrmMain::actSyncExecute()
{
    // Without an account the command opens the settings.
    if (!TSync::LoadAccount()) {
        actSyncSettingsExecute();
        return;
    }
    FSyncRun->Start(TSyncWindowRun::ETrigger::Command);
}

void TfrmMain::grdEventCellDblClick() { actEditEventExecute(); }
