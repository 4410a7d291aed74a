#pragma once
// The program's windows, one of each, created in this order: the main window
// (which opens the database), the category manager, the event editor, the import
// dialog, the import help, the search dialog, the window of what is coming, the restore,
// the sync settings and the conflict window. The
// dialogs belong to the main window and stay hidden until a command shows them.
#include "app/FMain.h"

#include <memory>

class TfrmImportHelp;
class TfrmRestore;
class TfrmUpcoming;
class TfrmSyncConflict;
class TfrmSyncSettings;

class TApplicationWindows {
public:
    // Fails, showing nothing, when the main window cannot start.
    explicit TApplicationWindows(TPlatform& platform);
    ~TApplicationWindows();

    std::unique_ptr<TfrmMain> frmMain;
    TfrmCategory* frmCategory = nullptr;
    TfrmEvent* frmEvent = nullptr;
    TfrmImport* frmImport = nullptr;
    TfrmImportHelp* frmImportHelp = nullptr;
    TfrmSearch* frmSearch = nullptr;
    TfrmUpcoming* frmUpcoming = nullptr;
    TfrmRestore* frmRestore = nullptr;
    TfrmSyncSettings* frmSyncSettings = nullptr;
    TfrmSyncConflict* frmSyncConflict = nullptr;
};

// Creates the windows. A data file that the engine finds damaged is offered to be
// replaced by the newest good backup, and the windows are created again on it. Any
// other failure, or a declined offer, is shown in the error box and gives nothing:
// the program then ends.
std::unique_ptr<TApplicationWindows> OpenApplicationWindows(TPlatform& platform);
