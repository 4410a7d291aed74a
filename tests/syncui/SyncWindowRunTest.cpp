// What the window's sync shows the user from the engine and the client: a conflict's
// fields in the words of the day list and the event editor, the question before a mass
// deletion, and each failure of the client as the settings window tells it.
#include "caldav/UDavServer.h"
#include "support/TestDatabase.h"
#include "sync/USyncConflicts.h"
#include "sync/USyncEngine.h"
#include "syncui/UDavSetupActions.h"
#include "syncui/USyncWindowRun.h"

#include <gtest/gtest.h>

namespace {

TEST(SyncWindowRunTest, ConflictSideIsWrittenAsTheDayListAndTheEventEditorWriteIt)
{
    const TTestDatabase database; // the day list's date pattern is a setting
    const struct {
        TCalDavFields fields;
        TSyncConflictSide shown;
    } cases[] = {
        // A 29 February date names its rule as the editor does.
        {{19920229, QStringLiteral("母の誕生日"), QStringLiteral("花"), QStringLiteral("家族"),
          TNonLeapYearProc::Display301, QStringLiteral("birthday"), 3},
         {QStringLiteral("1992-02-29"), QStringLiteral("母の誕生日"), QStringLiteral("花"), QStringLiteral("家族"),
          QStringLiteral("3月1日に表示する"), QStringLiteral("誕生日"), QStringLiteral("3日前")}},
        {{19920229, QString(), QString(), QString(), TNonLeapYearProc::Dispaly228, QStringLiteral("memorial"), 0},
         {QStringLiteral("1992-02-29"),
          {},
          {},
          {},
          QStringLiteral("2月28日に表示する"),
          QStringLiteral("命日"),
          QStringLiteral("当日")}},
        {{19920229, QString(), QString(), QString(), TNonLeapYearProc::Skip, QStringLiteral("other"), -1},
         {QStringLiteral("1992-02-29"),
          {},
          {},
          {},
          QStringLiteral("スキップする"),
          QStringLiteral("その他"),
          QStringLiteral("通知しない")}},
        // Any other date has no 29 February rule to show, so an unused rule never differs.
        {{20150601, QStringLiteral("結婚"), QString(), QString(), TNonLeapYearProc::Display301,
          QStringLiteral("wedding"), 30},
         {QStringLiteral("2015-06-01"),
          QStringLiteral("結婚"),
          {},
          {},
          {},
          QStringLiteral("結婚記念日"),
          QStringLiteral("30日前")}},
        // A kind of a later version reads as その他; a date that is no date keeps its digits.
        {{20230229, QString(), QString(), QString(), TNonLeapYearProc::Skip, QStringLiteral("graduation"), -1},
         {QStringLiteral("2023-02-29"),
          {},
          {},
          {},
          QStringLiteral("スキップする"),
          QStringLiteral("その他"),
          QStringLiteral("通知しない")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.Date);
        const TSyncConflictSide side = ConflictSideOf(c.fields);
        EXPECT_EQ(side.Date, c.shown.Date);
        EXPECT_EQ(side.Title, c.shown.Title);
        EXPECT_EQ(side.Detail, c.shown.Detail);
        EXPECT_EQ(side.Category, c.shown.Category);
        EXPECT_EQ(side.LeapDayRule, c.shown.LeapDayRule);
        EXPECT_EQ(side.Kind, c.shown.Kind);
        EXPECT_EQ(side.Notice, c.shown.Notice);
    }

    // A local event deleted since says so instead of showing empty fields as its version.
    TSyncConflictSides deleted;
    deleted.LocalExists = false;
    deleted.Server.Date = 20150601;
    deleted.Server.Title = QStringLiteral("結婚");
    const TSyncConflictView view = ConflictViewOf(deleted);
    EXPECT_EQ(view.Local.Title, QStringLiteral("（この端末では削除されています）"));
    EXPECT_EQ(view.Server.Title, QStringLiteral("結婚"));
}

TEST(SyncWindowRunTest, ConfirmationNamesTheCountsAndAFewTitlesOfEachSide)
{
    TSyncOutcome outcome;
    outcome.OverDeletionLimit = true;
    for (int i = 1; i <= 12; ++i) outcome.WouldDeleteOnServer << QStringLiteral("記念日%1").arg(i);
    outcome.WouldSend << QStringLiteral("新しい記念日");
    const QString text = ConfirmationText(outcome);
    EXPECT_TRUE(text.contains(QStringLiteral("多くの予定が削除されます")));
    EXPECT_TRUE(text.contains(QStringLiteral("サーバーへ送る予定: 1 件\n　・新しい記念日")));
    EXPECT_TRUE(text.contains(QStringLiteral("この端末から削除する予定: 0 件")));
    EXPECT_TRUE(text.contains(QStringLiteral("サーバーから削除する予定: 12 件\n　・記念日1\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("　・記念日10\n　ほか 2 件")));
    EXPECT_FALSE(text.contains(QStringLiteral("記念日11")));
    EXPECT_FALSE(text.contains(QStringLiteral("復元")));

    TSyncOutcome restored;
    restored.AfterRestore = true;
    EXPECT_TRUE(ConfirmationText(restored).contains(QStringLiteral("復元したあとの最初の同期")));
}

TEST(SyncWindowRunTest, ClientFailuresAreToldAsTheSettingsWindowTellsThem)
{
    const QString text = QStringLiteral("サーバーの中でエラーが起きました (500)。");
    const struct {
        EDavFailure failure;
        ESyncCheckFailure told;
        bool detail; // the client's own text is the detail
    } cases[] = {
        {EDavFailure::None, ESyncCheckFailure::None, false},
        {EDavFailure::HostNotFound, ESyncCheckFailure::HostNotFound, false},
        {EDavFailure::ConnectionFailed, ESyncCheckFailure::ConnectionFailed, false},
        {EDavFailure::Timeout, ESyncCheckFailure::ConnectionFailed, false},
        {EDavFailure::CertificateNotTrusted, ESyncCheckFailure::CertificateNotTrusted, false},
        {EDavFailure::Unauthorized, ESyncCheckFailure::WrongPassword, false},
        {EDavFailure::NotCalDav, ESyncCheckFailure::NotCalDav, false},
        {EDavFailure::Forbidden, ESyncCheckFailure::Other, true},
        {EDavFailure::NotFound, ESyncCheckFailure::Other, true},
        {EDavFailure::ServerError, ESyncCheckFailure::Other, true},
        {EDavFailure::InsufficientStorage, ESyncCheckFailure::Other, true},
        {EDavFailure::MalformedResponse, ESyncCheckFailure::Other, true},
        {EDavFailure::Other, ESyncCheckFailure::Other, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.failure));
        const TSyncCheckResult result = CheckResultOf({c.failure, 500, text});
        EXPECT_EQ(result.Failure, c.told);
        EXPECT_EQ(result.Detail, c.detail ? text : QString());
    }
}

TEST(SyncWindowRunTest, StoredAccountAndTheWindowsSetupAreTheSame)
{
    TSyncSetup setup;
    setup.Server = QUrl(QStringLiteral("https://dav.example.jp/"));
    setup.User = QStringLiteral("hanako@example.jp");
    setup.CalendarUrl = QUrl(QStringLiteral("https://dav.example.jp/hanako/anniv/"));
    setup.Category = QStringLiteral("家族の予定");
    setup.TrustedCertificate = "ab:cd";
    const TSyncSetup back = SetupOfAccount(AccountOfSetup(setup));
    EXPECT_EQ(back.Server, setup.Server);
    EXPECT_EQ(back.User, setup.User);
    EXPECT_EQ(back.CalendarUrl, setup.CalendarUrl);
    EXPECT_EQ(back.Category, setup.Category);
    EXPECT_EQ(back.TrustedCertificate, setup.TrustedCertificate);
}

} // namespace
