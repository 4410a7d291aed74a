/*
 * Turns the arguments after the program's name into TSyncOptions, throwing ESyncUsage at the first
 * argument it cannot accept. --help, -h and --version only set flags. The four valued options are
 * found through a table of member pointers, so each takes its value either as the next argument or
 * after "=", and the same checks apply to all of them. Once every argument is read, a given --url
 * is checked to be an http or https address with a host.
 */
#include "synccli/USyncOptions.h"

#include <QUrl>

namespace {

// A calendar's address the client can reach: http or https with a host.
bool UsableCalendarUrl(const QString& text)
{
    // StrictMode makes isValid false for text that tolerant parsing would have corrected.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

TSyncOptions ParseSyncArguments(const QStringList& arguments)
{
    TSyncOptions options;
    struct TValued {
        const char* Name;
        // A pointer to a member lets one loop fill whichever of the four string fields the
        // argument names.
        QString TSyncOptions::*Field;
    };
    static const TValued valued[] = {
        {"--db", &TSyncOptions::Database},
        {"--url", &TSyncOptions::CalendarUrl},
        {"--user", &TSyncOptions::User},
        {"--password-file", &TSyncOptions::PasswordFile},
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.Help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            options.Version = true;
            continue;
        }
        bool known = false;
        for (const TValued& option : valued) {
            const QString name = QString::fromLatin1(option.Name);
            QString value;
            if (argument == name) {
                // A valued option as the last argument is refused. The next argument is taken as
                // it is, so in "--db --url x" the data file is "--url" and then "x" is refused as
                // unknown.
                if (i + 1 >= arguments.size()) throw ESyncUsage(QStringLiteral("%1 の後に値がありません。").arg(name));
                value = arguments[++i];
            } else if (argument.startsWith(name + u'=')) {
                value = argument.mid(name.size() + 1);
            } else {
                continue;
            }
            known = true;
            // Empty values are refused just below, so a non-empty field can only mean the option
            // was already given.
            if (!(options.*option.Field).isEmpty())
                throw ESyncUsage(QStringLiteral("%1 が二度指定されています。").arg(name));
            if (value.isEmpty()) throw ESyncUsage(QStringLiteral("%1 の値が空です。").arg(name));
            options.*option.Field = value;
            break;
        }
        // Any argument matching no option is refused, including a bare word such as a file name
        // without --db.
        if (!known) throw ESyncUsage(QStringLiteral("知らない引数です: %1").arg(argument));
    }
    // Checked after the loop so it applies to both spellings of --url. Without --url nothing is
    // checked here, and the stored account is used.
    if (!options.CalendarUrl.isEmpty() && !UsableCalendarUrl(options.CalendarUrl)) {
        throw ESyncUsage(
            QStringLiteral("--url にはカレンダーのアドレスを https://dav.example.jp/calendars/anna/marlune/ "
                           "のような形で指定してください: %1")
                .arg(options.CalendarUrl));
    }
    return options;
}

QString SyncUsage()
{
    return QStringLiteral("使い方: marlune-sync [--db FILE] [--url CALENDAR_URL] [--user NAME] [--password-file FILE]\n"
                          "\n"
                          "Marlune のデータファイルを CalDAV サーバーのカレンダーと一度だけ同期します。\n"
                          "\n"
                          "  --db FILE             同期するデータファイル (省略時: Marlune のデータファイル)\n"
                          "  --url CALENDAR_URL    カレンダーのアドレス (省略時: 同期の設定で保存したもの)\n"
                          "  --user NAME           ユーザー名 (省略時: 同期の設定で保存したもの)\n"
                          "  --password-file FILE  パスワードをこのファイルの最初の行から読みます\n"
                          "                        (省略時: デスクトップのキーリング)\n"
                          "  --help                この説明を表示します\n"
                          "  --version             版を表示します\n"
                          "\n"
                          "終了コード: 0 両方が一致, 1 エラー, 2 コマンドラインの誤り, 3 競合が残っている\n");
}
