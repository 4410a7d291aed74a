#include "app/UApplicationWindows.h"

#include "dialogs/FCategory.h"
#include "dialogs/FEvent.h"
#include "import/FImport.h"
#include "import/FImportHelp.h"
#include "search/FSearch.h"
#include "upcoming/FUpcoming.h"

TApplicationWindows::TApplicationWindows(TPlatform& platform) : frmMain(std::make_unique<TfrmMain>(platform))
{
    QWidget* owner = frmMain.get();
    frmCategory = new TfrmCategory(platform, owner);
    frmEvent = new TfrmEvent(platform, *frmCategory, owner);
    frmImportHelp = new TfrmImportHelp(platform, owner);
    frmImport = new TfrmImport(platform, *frmCategory, *frmImportHelp, owner);
    frmSearch = new TfrmSearch(platform, *frmEvent, owner);
    frmUpcoming = new TfrmUpcoming(platform, *frmEvent, owner);
    frmMain->SetDialogs({frmCategory, frmEvent, frmImport, frmSearch, frmUpcoming});
}

TApplicationWindows::~TApplicationWindows() = default;
