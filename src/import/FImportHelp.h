#pragma once
// The import help window: explains, in Japanese, how an import works and the form
// of the CSV file. Shown without waiting, beside the import dialog.
#include "platform/UForm.h"

#include <memory>

namespace Ui {
class TfrmImportHelp;
}

class TfrmImportHelp : public TForm {
    Q_OBJECT
public:
    explicit TfrmImportHelp(TPlatform& platform, QWidget* parent = nullptr);
    ~TfrmImportHelp() override;
    Q_DISABLE_COPY_MOVE(TfrmImportHelp)

    // The help text, one entry per line.
    static QStringList HelpLines();

private:
    void FormCreate();
    void btnCloseClick();

    const std::unique_ptr<Ui::TfrmImportHelp> ui;
};
