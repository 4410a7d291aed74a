// The command line: every option in both spellings, defaults, and the arguments it
// refuses with the status and a message that names them.
#include "cli/UUpcomingOptions.h"

#include <gtest/gtest.h>

namespace {

QStringList Args(const char* text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); }

} // namespace

TEST(UpcomingOptionsTest, NoArgumentsGiveTheDefaults)
{
    const TUpcomingOptions o = ParseUpcomingArguments({});
    EXPECT_FALSE(o.From.has_value());
    EXPECT_EQ(o.Days, 7);
    EXPECT_FALSE(o.Category.has_value());
    EXPECT_EQ(o.Format, TUpcomingFormat::Text);
    EXPECT_TRUE(o.Database.isEmpty());
    EXPECT_FALSE(o.Notify || o.Help || o.Version);
}

TEST(UpcomingOptionsTest, EveryOptionIsReadWithItsValueApartOrAfterAnEqualsSign)
{
    for (const char* line : {"--from 2024-02-29 --days 366 --category 家族 --format json --db /x/a.db",
                             "--from=2024-02-29 --days=366 --category=家族 --format=json --db=/x/a.db"}) {
        SCOPED_TRACE(line);
        const TUpcomingOptions o = ParseUpcomingArguments(Args(line));
        EXPECT_EQ(o.From, QDate(2024, 2, 29));
        EXPECT_EQ(o.Days, 366);
        EXPECT_EQ(o.Category, QStringLiteral("家族"));
        EXPECT_EQ(o.Format, TUpcomingFormat::Json);
        EXPECT_EQ(o.Database, QStringLiteral("/x/a.db"));
        EXPECT_FALSE(o.Notify);
    }
    const TUpcomingOptions notify = ParseUpcomingArguments(Args("--notify --from 2024-02-29 --days 3 --category 家族"));
    EXPECT_TRUE(notify.Notify);
    EXPECT_EQ(notify.Days, 3);
    EXPECT_EQ(ParseUpcomingArguments(Args("--days 1")).Days, 1);
    EXPECT_EQ(ParseUpcomingArguments(Args("--from 0001-01-01")).From, QDate(1, 1, 1));
    EXPECT_EQ(ParseUpcomingArguments({QStringLiteral("--category"), QString()}).Category, QString());
    const TUpcomingOptions due = ParseUpcomingArguments(Args("--notify --due --from 2024-02-29 --category 家族"));
    EXPECT_TRUE(due.Notify && due.Due);
    EXPECT_FALSE(ParseUpcomingArguments({}).Due);
    EXPECT_TRUE(ParseUpcomingArguments(Args("--help")).Help);
    EXPECT_TRUE(ParseUpcomingArguments(Args("--version")).Version);
}

TEST(UpcomingOptionsTest, ArgumentsItCannotUseFailWithTheirStatusAndAMessageNamingThem)
{
    struct {
        const char* line;
        int status;
        const char* named; // the message names this
    } cases[] = {
        // Usage errors: the command line itself cannot be read.
        {"--frm 2024-01-01", 2, "--frm"},
        {"-d 3", 2, "-d"},
        {"extra", 2, "extra"},
        {"--days", 2, "--days"},
        {"--db", 2, "--db"},
        {"--db=", 2, "--db"},
        {"--format xml", 2, "xml"},
        {"--notify=yes", 2, "--notify"},
        // An option given twice: which one was meant cannot be told.
        {"--days 1 --days 2", 2, "--days"},
        {"--days=1 --days 1", 2, "--days"},
        {"--format tsv --format text", 2, "--format"},
        {"--from 2024-01-01 --db /x/a.db --from=2024-01-01", 2, "--from"},
        {"--category 家族 --category 仕事", 2, "--category"},
        {"--notify --notify", 2, "--notify"},
        {"--help --help", 2, "--help"},
        // A notification has no output format, whichever comes first.
        {"--notify --format text", 2, "--format"},
        {"--format=json --notify", 2, "--notify"},
        // The due events look as far ahead as each event's notice days, not a span.
        {"--due --days 3", 2, "--days"},
        {"--days=3 --due", 2, "--days"},
        {"--due=yes", 2, "--due"},
        {"--due --due", 2, "--due"},
        // Values that are not a real date or an allowed number.
        {"--from 2023-02-29", 1, "2023-02-29"},
        {"--from 2024-13-01", 1, "2024-13-01"},
        {"--from 2024-1-01", 1, "2024-1-01"},
        {"--from 0000-01-01", 1, "0000-01-01"},
        {"--from 20240101", 1, "20240101"},
        {"--from 2025-06-01\n", 1, "2025-06-01"},
        {"--from 2025-06-01x", 1, "2025-06-01x"},
        {"--from=", 1, "--from"},
        {"--days 0", 1, "0"},
        {"--days 367", 1, "367"},
        {"--days -1", 1, "-1"},
        {"--days +5", 1, "+5"},
        {"--days 7d", 1, "7d"},
        {"--days 0x10", 1, "0x10"},
        {"--days 7\n", 1, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            ParseUpcomingArguments(Args(c.line));
            ADD_FAILURE() << "no error";
        } catch (const ECommandError& e) {
            EXPECT_EQ(e.Status(), c.status);
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.named))) << e.Message().toStdString();
        }
    }
}
