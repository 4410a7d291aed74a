/*
 * Builds the help window that shows the import instructions. The constructor sets up the generated
 * form, puts every entry of HelpLines into memHelp joined by line breaks, and routes the close
 * button through Guard. It then runs FormCreate, which makes the text wrap at the widget's width
 * so long lines need no sideways scrolling. Closing the window gives mrCancel, because the window
 * reports no other result.
 */
#include "import/FImportHelp.h"

#include "ui_FImportHelp.h"

#include <QPlainTextEdit>
#include <QPushButton>

QStringList TfrmImportHelp::HelpLines()
{
    return {
        QStringLiteral("■データインポート機能"),
        QString(),
        QStringLiteral("イベントデータを一括で登録する機能です。データはCSV形式のファイルを使います。"),
        QString(),
        QStringLiteral("■利用手順"),
        QString(),
        QStringLiteral("1.開くボタンでデータのファイルを選択する"),
        QStringLiteral("2.エラーがなくなるまで一覧のデータを修正する。あるいは、元のファイルを修正して開き直す"),
        QStringLiteral("3.インポートボタンで一覧のデータを登録する"),
        QString(),
        QStringLiteral("■CSV形式"),
        QString(),
        QStringLiteral("以下の形式でデータを作成してください。"),
        QString(),
        QStringLiteral("文字エンコーディング：UTF8"),
        QStringLiteral("ヘッダ行\u3000\u3000\u3000\u3000\u3000\u3000：不要"),
        QStringLiteral("項目\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000：日付、タイトル、詳細"),
        QString(),
        QStringLiteral("日付は年月日をハイフン、スラッシュ、ピリオドのいずれかで区切ってください。"),
        QStringLiteral("例：2024-10-20"),
        QString(),
        QStringLiteral("年は1\uFF5E9999の範囲で利用できます。"),
        QString(),
        QStringLiteral("詳細は省略できます。"),
        QString(),
        QStringLiteral("項目が4つ以上ある場合は、4つ目以降を無視します。"),
        QString(),
        QStringLiteral("■データ例"),
        QString(),
        QStringLiteral("2023-01-01,タイトル1,詳細"),
        QStringLiteral("2023/02/01,タイトル2,"),
        QStringLiteral("2023.03.01,\"タイトル2,1\","),
    };
}

TfrmImportHelp::TfrmImportHelp(TPlatform& platform, QWidget* parent)
    : TForm(platform, parent), ui(std::make_unique<Ui::TfrmImportHelp>())
{
    ui->setupUi(this);
    // Joining with '\n' turns each entry into exactly one line, and the text ends without a
    // trailing line break.
    ui->memHelp->setPlainText(HelpLines().join(u'\n'));
    connect(ui->btnClose, &QPushButton::clicked, this, [this] { Guard([this] { btnCloseClick(); }); });

    // This comes after setupUi because FormCreate works on memHelp, which setupUi creates.
    FormCreate();
}

TfrmImportHelp::~TfrmImportHelp() = default;

void TfrmImportHelp::FormCreate() { ui->memHelp->setLineWrapMode(QPlainTextEdit::WidgetWidth); }

void TfrmImportHelp::btnCloseClick() { Close(mrCancel); }
