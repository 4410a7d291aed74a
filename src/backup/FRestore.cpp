/*
 * The restore dialog lists the backups in the open database's backup folder through
 * TBackupListModel, loading them on each show and clearing them on close. The restore button is
 * enabled only for a selected row whose summary was read. A click or a double-click asks for
 * confirmation, backs up the current data, restores the chosen file and closes with mrOk. The
 * restored event count is left in FRestoredEvents, which is otherwise -1.
 */
#include "backup/FRestore.h"
#include "ui_FRestore.h"

#include "backup/UBackupListModel.h"
#include "dialogs/UBackupFirst.h"
#include "platform/UBusyCursor.h"

#include <QHeaderView>

TfrmRestore::TfrmRestore(TPlatform& platform, QWidget* parent)
    : TForm(platform, parent), ui(std::make_unique<Ui::TfrmRestore>())
{
    ui->setupUi(this);
    FModel = new TBackupListModel(this);
    ui->grdBackups->setModel(FModel);
    // Each row is the font's height plus 4 pixels.
    ui->grdBackups->verticalHeader()->setDefaultSectionSize(ui->grdBackups->fontMetrics().height() + 4);
    connect(ui->grdBackups->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });
    // A double-click takes the same guarded path as the button.
    connect(ui->grdBackups, &QTableView::doubleClicked, this, [this] { Guard([this] { btnRestoreClick(); }); });
    connect(ui->btnRestore, &QPushButton::clicked, this, [this] { Guard([this] { btnRestoreClick(); }); });
    connect(ui->btnClose, &QPushButton::clicked, this, [this] { Close(mrCancel); });
}

TfrmRestore::~TfrmRestore() = default;

void TfrmRestore::FormShow()
{
    // Reset on every show, so a dialog closed without a restore reports -1.
    FRestoredEvents = -1;
    const TBusyCursor busy;
    const TBackupFolder folder = TBackupFolder::OfDbConnection();
    FModel->Load(folder);
    ui->lblFolder->setText(FModel->rowCount() > 0
                               ? QStringLiteral("バックアップのフォルダー: %1").arg(folder.Path())
                               : QStringLiteral("バックアップはまだありません (%1)。").arg(folder.Path()));
    ui->grdBackups->resizeColumnsToContents();
    // A row is selected at once, so the restore button is ready without a click.
    if (FModel->rowCount() > 0) ui->grdBackups->selectRow(0);
    UpdateButtons();
    ui->grdBackups->setFocus();
}

void TfrmRestore::FormClose() { FModel->Clear(); }

int TfrmRestore::SelectedRow() const
{
    const QModelIndexList rows = ui->grdBackups->selectionModel()->selectedRows();
    // Only the first selected row is used. The result is -1 when nothing is selected, and RowAt
    // gets that as it is.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TfrmRestore::UpdateButtons()
{
    const TBackupRow* row = FModel->RowAt(SelectedRow());
    // A row without a summary, whose backup could not be read, cannot be restored.
    ui->btnRestore->setEnabled(row && row->Summary);
}

void TfrmRestore::btnRestoreClick()
{
    const TBackupRow* row = FModel->RowAt(SelectedRow());
    if (!row || !row->Summary) return;
    const TBackupFile file = row->File;
    const TBackupSummary summary = *row->Summary;
    // An empty LatestChange is shown as なし.
    const QString latest =
        summary.LatestChange.isEmpty() ? QStringLiteral("なし") : LocalTimeText(summary.LatestChange);
    if (!Platform().Confirm(QStringLiteral("%1 のバックアップに戻しますか？\n"
                                           "イベント %2 件、カテゴリー %3 件 (最後の変更 %4)\n"
                                           "今のデータは、戻す前にバックアップします。")
                                .arg(file.Time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")))
                                .arg(summary.Events)
                                .arg(summary.Categories)
                                .arg(latest)))
        return;
    const TBusyCursor busy;
    // The chosen backup stays through the rotation of the backup made now.
    if (!BackUpFirst(Platform(), QStringLiteral("復元"), file.Path)) return;
    TBackup::RestoreFrom(file.Path);
    // Set only after RestoreFrom returns; if RestoreFrom throws, the value stays -1 and the dialog
    // stays open.
    FRestoredEvents = summary.Events;
    Close(mrOk);
}
