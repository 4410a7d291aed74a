/*
 * Shows one conflicting event side by side, with one table row per field, the device's value in
 * one column and the server's in the other, and differing rows marked. It also records which of
 * three buttons the user pressed. Ask fills the form with SetConflict, shows it modally through
 * the platform, and then reads the choice. Each button goes through Choose, which stores the
 * choice and closes the form. SetConflict and FormShow both reset the choice, so only a button
 * press leaves anything but Undecided.
 */
#include "syncui/FSyncConflict.h"
#include "ui_FSyncConflict.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStringList>
#include <QTableWidgetItem>

namespace {

// The fields in the order of the form's rows.
constexpr QString TSyncConflictSide::*Fields[] = {
    &TSyncConflictSide::Date,     &TSyncConflictSide::Title,       &TSyncConflictSide::Detail,
    &TSyncConflictSide::Category, &TSyncConflictSide::LeapDayRule, &TSyncConflictSide::Kind,
    &TSyncConflictSide::Notice,
};
constexpr int LocalColumn = 0;
constexpr int ServerColumn = 1;

// A cell that shows its text and marks a difference: bold, tinted, and said in its tooltip.
QTableWidgetItem* Cell(const QString& text, bool differs)
{
    auto* item = new QTableWidgetItem(text);
    // ItemIsEditable is left out, so the values can be selected and copied but not changed.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (differs) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        item->setBackground(QColor(255, 236, 179));
        item->setToolTip(QStringLiteral("この端末とサーバーで違います"));
    }
    return item;
}

} // namespace

TfrmSyncConflict::TfrmSyncConflict(TPlatform& platform, QWidget* parent)
    : TForm(platform, parent), ui(std::make_unique<Ui::TfrmSyncConflict>())
{
    ui->setupUi(this);
    // Adding a field means changing this count and the form's rows together. The Q_ASSERT catches
    // a form whose row count differs.
    static_assert(std::size(Fields) == 7);
    Q_ASSERT(ui->grdFields->rowCount() == int(std::size(Fields)));
    ui->grdFields->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    connect(ui->btnKeepLocal, &QPushButton::clicked, this, [this] { Choose(ESyncConflictChoice::KeepLocal); });
    connect(ui->btnKeepServer, &QPushButton::clicked, this, [this] { Choose(ESyncConflictChoice::KeepServer); });
    connect(ui->btnKeepBoth, &QPushButton::clicked, this, [this] { Choose(ESyncConflictChoice::KeepBoth); });
}

TfrmSyncConflict::~TfrmSyncConflict() = default;

void TfrmSyncConflict::SetConflict(const TSyncConflictView& conflict)
{
    // A reused form must not return the choice made for the previous conflict.
    FChoice = ESyncConflictChoice::Undecided;
    QStringList differing;
    for (int row = 0; row < int(std::size(Fields)); ++row) {
        const QString& local = conflict.Local.*Fields[row];
        const QString& server = conflict.Server.*Fields[row];
        const bool differs = local != server;
        // The table owns the cells it is given.
        ui->grdFields->setItem(row, LocalColumn, Cell(local, differs));
        ui->grdFields->setItem(row, ServerColumn, Cell(server, differs));
        // The header item is used without a check, so the form must define one for every row; its
        // text names the field.
        QTableWidgetItem* name = ui->grdFields->verticalHeaderItem(row);
        QFont font = name->font();
        // Set to false as well as true, so a bold name left by an earlier conflict is cleared.
        font.setBold(differs);
        name->setFont(font);
        if (differs) differing << name->text();
    }
    ui->grdFields->resizeRowsToContents();
    ui->lblDifferences->setText(differing.isEmpty() ? QStringLiteral("違う項目はありません。")
                                                    : QStringLiteral("違う項目: %1").arg(differing.join(u'、')));
}

ESyncConflictChoice TfrmSyncConflict::Ask(TfrmSyncConflict& form, const TSyncConflictView& conflict)
{
    form.SetConflict(conflict);
    // ShowModal returns once the form is closed, so the choice is read only after the user has
    // acted.
    form.Platform().ShowModal(form);
    return form.Choice();
}

void TfrmSyncConflict::FormShow()
{
    FChoice = ESyncConflictChoice::Undecided;
    ui->grdFields->setFocus();
    ui->grdFields->selectRow(0);
}

void TfrmSyncConflict::Choose(ESyncConflictChoice choice)
{
    FChoice = choice;
    // mrOk is used for every choice; callers tell the choices apart by Choice(), not by the modal
    // result.
    Close(mrOk);
}
