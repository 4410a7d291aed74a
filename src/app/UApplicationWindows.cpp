/*
 * Builds the main window first, then each dialog with the main window as its owner, and hands
 * later dialogs references to the ones made before them. The event editor gets the category
 * manager, the import dialog gets the category manager and the import help, and the search and
 * upcoming windows get the event editor. The main window then receives the list of dialogs.
 * OpenApplicationWindows wraps this construction in a loop that can put a good backup in place of
 * a damaged data file once and then build everything again.
 */
#include "app/UApplicationWindows.h"

#include "backup/FRestore.h"
#include "backup/UDamagedFile.h"
#include "common/UDataFolder.h"

#include "dialogs/FCategory.h"
#include "dialogs/FEvent.h"
#include "import/FImport.h"
#include "import/FImportHelp.h"
#include "search/FSearch.h"
#include "syncui/FSyncConflict.h"
#include "syncui/FSyncSettings.h"
#include "syncui/UDavSetupActions.h"
#include "upcoming/FUpcoming.h"

TApplicationWindows::TApplicationWindows(TPlatform& platform) : frmMain(std::make_unique<TfrmMain>(platform))
{
    // The dialogs are given the main window as owner, so the raw pointers below are never deleted
    // here.
    QWidget* owner = frmMain.get();
    frmCategory = new TfrmCategory(platform, owner);
    // The order of these lines matters: each dialog that takes a reference to another needs that
    // one built already, as the event editor does with the category manager.
    frmEvent = new TfrmEvent(platform, *frmCategory, owner);
    frmImportHelp = new TfrmImportHelp(platform, owner);
    frmImport = new TfrmImport(platform, *frmCategory, *frmImportHelp, owner);
    frmSearch = new TfrmSearch(platform, *frmEvent, owner);
    frmUpcoming = new TfrmUpcoming(platform, *frmEvent, owner);
    frmRestore = new TfrmRestore(platform, owner);
    frmSyncSettings = new TfrmSyncSettings(platform, frmMain->SyncSetup(), owner);
    frmSyncConflict = new TfrmSyncConflict(platform, owner);
    // The import help is not in this list; it reaches the user only through the import dialog,
    // which was given it above.
    frmMain->SetDialogs(
        {frmCategory, frmEvent, frmImport, frmSearch, frmUpcoming, frmRestore, frmSyncSettings, frmSyncConflict});
}

TApplicationWindows::~TApplicationWindows() = default;

std::unique_ptr<TApplicationWindows> OpenApplicationWindows(TPlatform& platform)
{
    // Makes sure the restore is offered at most once. If the data file still fails after a backup
    // was put in place, the second failure ends start-up.
    bool offered = false;
    // The loop only goes round again after a backup has replaced the file; every other path
    // returns.
    for (;;) {
        try {
            return std::make_unique<TApplicationWindows>(platform);
        } catch (const EDataBaseError& failure) {
            // Only these two kinds of database error lead to the offer; any other EDataBaseError
            // ends start-up straight away.
            const bool damaged = failure.IsDamaged() || failure.IsNotADatabase();
            if (!damaged || offered) {
                platform.ShowError(QStringLiteral("Marlune を起動できません。\n%1").arg(FailureText(failure)));
                return nullptr;
            }
            offered = true;
            const QString file = DatabaseFileOf(DataFolderOf(HomePath()));
            const TBackupFolder folder(TBackupFolder::OfDatabase(file));
            const QDateTime now = QDateTime::currentDateTime();
            const std::optional<TGoodBackup> backup =
                AskToRestoreDamagedFile(platform, file, folder, FailureText(failure), now);
            if (!backup) {
                // Declined, or nothing to offer: the file stays as it is and the program ends.
                const bool none = !NewestGoodBackup(folder);
                platform.ShowError(
                    QStringLiteral("Marlune を起動できません。\n%1%2")
                        .arg(FailureText(failure),
                             none ? QStringLiteral("\n戻せる正常なバックアップは見つかりませんでした (%1)。")
                                        .arg(folder.Path())
                                  : QString()));
                return nullptr;
            }
            try {
                // The text PutBackupInPlace returns is shown, and the loop then builds the windows
                // again on the replaced file. A refusal ends start-up instead.
                platform.ShowMessage(PutBackupInPlace(file, *backup, now));
            } catch (const std::exception& refusal) {
                platform.ShowError(QStringLiteral("Marlune を起動できません。\n%1").arg(FailureText(refusal)));
                return nullptr;
            }
        } catch (const std::exception& failure) {
            platform.ShowError(QStringLiteral("Marlune を起動できません。\n%1").arg(FailureText(failure)));
            return nullptr;
        }
    }
}
