#pragma once
// The choice between the two versions of an event changed both on this computer and on
// the server since the last sync: each field side by side, the fields that differ
// marked, and three ways out: keep this computer's, keep the server's, or keep both as
// two events. Closing the window otherwise decides nothing; the event stays marked.
#include "platform/UForm.h"

#include <QString>
#include <memory>

namespace Ui {
class TfrmSyncConflict;
}

// One version of the event, each field as the user reads it (a date as the day list
// writes it, the 29 February rule, kind and notice as the event editor names them).
struct TSyncConflictSide {
    QString Date;
    QString Title;
    QString Detail;
    QString Category;
    QString LeapDayRule;
    QString Kind;
    QString Notice;
};

struct TSyncConflictView {
    TSyncConflictSide Local;  // この端末
    TSyncConflictSide Server; // サーバー
};

enum class ESyncConflictChoice { Undecided, KeepLocal, KeepServer, KeepBoth };

class TfrmSyncConflict : public TForm {
    Q_OBJECT
public:
    explicit TfrmSyncConflict(TPlatform& platform, QWidget* parent = nullptr);
    ~TfrmSyncConflict() override;
    TfrmSyncConflict(const TfrmSyncConflict&) = delete;
    TfrmSyncConflict& operator=(const TfrmSyncConflict&) = delete;

    // The conflict the next showing offers; the choice starts undecided.
    void SetConflict(const TSyncConflictView& conflict);
    // What the user chose; Undecided when the window was closed otherwise.
    ESyncConflictChoice Choice() const { return FChoice; }

    // Shows the conflict modally and gives the user's choice.
    static ESyncConflictChoice Ask(TfrmSyncConflict& form, const TSyncConflictView& conflict);

protected:
    void FormShow() override;

private:
    void Choose(ESyncConflictChoice choice);

    const std::unique_ptr<Ui::TfrmSyncConflict> ui;
    ESyncConflictChoice FChoice = ESyncConflictChoice::Undecided;
};
