/*
 * Turns the program's arguments into TUpcomingOptions and gives the help text, throwing
 * ECommandError with an exit status at the first argument it cannot accept. ParseUpcomingArguments
 * reads the list once, splits "--name=value", refuses a repeated name, and hands each value to
 * ParseDay, ParseDays or ParseFormat. Clashes between options are checked only after the whole
 * list has been read. Status 1 is used only for a date or a number of days that is not valid;
 * every other refusal uses 2.
 */
#include "cli/UUpcomingOptions.h"

#include "common/UCalendar.h"

#include <QRegularExpression>

// toStdString encodes the message as UTF-8, which Message() decodes again with fromUtf8, so the
// Japanese text survives the std::runtime_error.
ECommandError::ECommandError(int status, const QString& message)
    : std::runtime_error(message.toStdString()), FStatus(status)
{
}

namespace {

constexpr int UsageStatus = 2;
constexpr int ErrorStatus = 1;

QDate ParseDay(const QString& text)
{
    // \z ends the match at the very end of the text, where $ would also accept a trailing newline.
    // A match such as "2025-13-01" still has to pass IsValidDate.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})\\z"));
    const QRegularExpressionMatch m = iso.match(text);
    if (m.hasMatch()) {
        const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
        if (IsValidDate(year, month, day)) return QDate(year, month, day);
    }
    throw ECommandError(ErrorStatus,
                        QStringLiteral("--from の日付が正しくありません (YYYY-MM-DD で、実在する日付): %1").arg(text));
}

int ParseDays(const QString& text)
{
    // At most three digits keeps toInt within range and rules out a sign. "0" and "400" match the
    // pattern but fail the range check, while "07" is read as 7.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,3}\\z"));
    if (digits.match(text).hasMatch()) {
        const int days = text.toInt();
        if (days >= 1 && days <= 366) return days;
    }
    throw ECommandError(ErrorStatus,
                        QStringLiteral("--days には 1 から 366 までの整数を指定してください: %1").arg(text));
}

TUpcomingFormat ParseFormat(const QString& text)
{
    if (text == QLatin1String("text")) return TUpcomingFormat::Text;
    if (text == QLatin1String("tsv")) return TUpcomingFormat::Tsv;
    if (text == QLatin1String("json")) return TUpcomingFormat::Json;
    throw ECommandError(UsageStatus,
                        QStringLiteral("--format には text、tsv、json のどれかを指定してください: %1").arg(text));
}

} // namespace

// Read by hand rather than with QCommandLineParser: its messages ("Unknown option ...") are
// Qt's English texts unless Qt's translation catalogue is loaded at run time, and then in Qt's
// wording, and its help text has a layout of its own. The program's messages name what is
// wrong and what is expected, in Japanese, and its help is written out whole.
TUpcomingOptions ParseUpcomingArguments(const QStringList& arguments)
{
    TUpcomingOptions options;
    QStringList given;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        std::optional<QString> inlineValue;
        // eq > 2 needs at least one character of name before '=', so "--=x" stays whole and is
        // refused later as an unknown option. A single-dash argument is never split.
        if (const qsizetype eq = name.indexOf(u'='); name.startsWith(QLatin1String("--")) && eq > 2) {
            inlineValue = name.mid(eq + 1);
            name.truncate(eq);
        }
        // The check runs on the name without its inline value, so "--days 3 --days=4" is refused
        // too.
        if (given.contains(name))
            throw ECommandError(UsageStatus, QStringLiteral("オプション %1 が2回以上指定されています").arg(name));
        given << name;
        // Without an inline value, the next argument is taken whatever it looks like: "--category
        // --notify" sets Category to "--notify". i moves past it so the loop skips it.
        const auto value = [&]() -> QString {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= arguments.size())
                throw ECommandError(UsageStatus, QStringLiteral("オプション %1 には値が必要です").arg(name));
            return arguments[++i];
        };
        // Refuses "--notify=yes" and similar, since a flag takes no value.
        const auto flag = [&](bool& target) {
            if (inlineValue)
                throw ECommandError(UsageStatus, QStringLiteral("オプション %1 は値をとりません").arg(name));
            target = true;
        };

        if (name == QLatin1String("--from"))
            options.From = ParseDay(value());
        else if (name == QLatin1String("--days"))
            options.Days = ParseDays(value());
        else if (name == QLatin1String("--category"))
            options.Category = value();
        else if (name == QLatin1String("--format"))
            options.Format = ParseFormat(value());
        else if (name == QLatin1String("--db")) {
            options.Database = value();
            if (options.Database.isEmpty())
                throw ECommandError(UsageStatus, QStringLiteral("--db にはファイルを指定してください"));
        } else if (name == QLatin1String("--notify"))
            flag(options.Notify);
        else if (name == QLatin1String("--due"))
            flag(options.Due);
        else if (name == QLatin1String("--help"))
            flag(options.Help);
        else if (name == QLatin1String("--version"))
            flag(options.Version);
        else if (name.startsWith(u'-'))
            throw ECommandError(UsageStatus, QStringLiteral("知らないオプションです: %1").arg(name));
        else
            throw ECommandError(UsageStatus, QStringLiteral("余分な引数があります: %1").arg(name));
    }
    // Checks given rather than Format, because an explicit "--format text" leaves Format at its
    // default value.
    if (options.Notify && given.contains(QLatin1String("--format"))) {
        throw ECommandError(
            UsageStatus, QStringLiteral("--notify と --format は一緒に指定できません (通知には出力形式がありません)"));
    }
    // Checks given for the same reason: "--days 7" leaves Days unchanged.
    if (options.Due && given.contains(QLatin1String("--days"))) {
        throw ECommandError(UsageStatus,
                            QStringLiteral("--due と --days は一緒に指定できません (何日先まで見るかは、"
                                           "イベントごとの通知の日数で決まります)"));
    }
    return options;
}

QString UpcomingUsage()
{
    return QStringLiteral(
        "使い方: marlune-upcoming [--from YYYY-MM-DD] [--days N] [--category 名前] [--format text|tsv|json]\n"
        "                         [--db ファイル] [--notify] [--due]\n"
        "Marlune に記録したイベントのうち、これから来る日に当たるものを一覧にします。\n"
        "データベースは読むだけで、何も書き換えません。ただ一つの例外として、Marlune が書き込みの途中で\n"
        "終わったためにファイルに書きかけの記録 (ジャーナル) が残っているときは、SQLite の決まりどおり\n"
        "それを取り消して最後に保存された状態に戻してから読みます。\n"
        "\n"
        "  --from YYYY-MM-DD   この日から数えます (省略時は今日)\n"
        "  --days N            一覧にする日数、1 から 366 まで (省略時は 7)\n"
        "  --category 名前     この名前のカテゴリーのイベントだけにします (名前は完全一致)\n"
        "  --format 形式       text (省略時)、tsv、json のどれか\n"
        "  --db ファイル       このデータベースファイルを読みます (省略時は Marlune のデータファイル)\n"
        "  --notify            一覧を表示する代わりに、デスクトップ通知を1件送ります\n"
        "  --due               --from の日に通知するイベントだけを、当たる日とあと何日かと一緒に\n"
        "                      一覧にします (イベントの「通知」の日数で決まります。--days とは一緒に\n"
        "                      指定できません)。--notify と一緒なら、まだ知らせていないものと、\n"
        "                      当日のもの、パソコンが切れていて知らせそこねた 7 日以内のものを\n"
        "                      1 回だけ通知し、知らせたことを $XDG_STATE_HOME/marlune/ に記録します\n"
        "  --help              この説明を表示します\n"
        "  --version           バージョンを表示します\n"
        "どのオプションも1回だけ指定できます。--notify と --format、--due と --days は一緒に指定できません。\n"
        "\n"
        "出力の項目と形式は man marlune-upcoming で確かめられます。\n"
        "終了ステータス: 0 成功 (Marlune のデータファイルがまだないときも)、1 エラー、\n"
        "                2 コマンドラインの誤り\n");
}
