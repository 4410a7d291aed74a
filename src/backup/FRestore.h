#pragma once
// The restore window: the automatic backups with what each holds, newest first, and
// the return of the data of the chosen one.
#include "platform/UForm.h"

#include <memory>

namespace Ui {
class TfrmRestore;
}
class TBackupListModel;

class TfrmRestore : public TForm {
    Q_OBJECT
public:
    explicit TfrmRestore(TPlatform& platform, QWidget* parent = nullptr);
    ~TfrmRestore() override;
    TfrmRestore(const TfrmRestore&) = delete;
    TfrmRestore& operator=(const TfrmRestore&) = delete;

    // How many events the data holds after the restore that closed the window with
    // OK; -1 before any.
    int RestoredEvents() const { return FRestoredEvents; }

protected:
    void FormShow() override;
    void FormClose() override;

private:
    int SelectedRow() const;
    void UpdateButtons();
    void btnRestoreClick();

    const std::unique_ptr<Ui::TfrmRestore> ui;
    TBackupListModel* FModel;
    int FRestoredEvents = -1;
};
